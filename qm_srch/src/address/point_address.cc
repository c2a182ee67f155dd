// The polygon search of the mesh address files, the scan-line crossing test, and the address
// text of a point with its fallback to the region polygons.
#include "point_address.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "normalise.h"
#include "patch_tables.h"
#include "place_ids.h"
#include "platform/text.h"
#include "qm_srch/address.h"
#include "regions.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// Turns a point into address text. FindAddressAtPoint has the loader cache the block of the
// point's mesh and tests its polygons by scan-line crossings; AbsPointToAddress makes a place id
// of the code found, patches it, looks up the name and appends the numbers. When a step on that
// way gives no usable result, RegionAddress answers from the coordinates alone. The entry points
// into the block cache last only until the next load, so the hit is copied out at once.
constexpr std::uint16_t kNoNumber = 0xFFFF;

// Above the line, below it, or on it.
int SideOf(const MeshVertex& v, std::int32_t y0) { return v.y > y0 ? 1 : (v.y < y0 ? -1 : 0); }

// Keeps the list in descending order: after the values equal to v.
void InsertCrossing(std::vector<std::int32_t>& list, std::int32_t v) {
    const auto at = std::find_if(list.begin(), list.end(), [v](std::int32_t e) { return e < v; });
    list.insert(at, v);
}

std::string IdOfCode(const AddressCode& code) {
    if (!HexIdMode()) return AddressCodeToPlaceId(code, false);
    char id[16];
    // Only the upper half of the sixth byte is printed, which makes eleven hex digits.
    std::snprintf(id, sizeof id, "%02x%02x%02x%02x%02x%01x", code[0], code[1], code[2], code[3],
                  code[4], code[5] >> 4);
    return id;
}

// The patched id of a cell: the first row of the cell whose old id is `id`.
void ApplyMapPatch(const SearchAbsPoint& p, std::string& id) {
    const std::span<const MapPatchRow> rows = MapPatchTable();
    if (rows.empty()) return;
    const std::uint32_t cell = AreaCellKeyOf(p);
    for (const MapPatchRow& row : rows) {
        if (row.code != cell) continue;
        // strnlen, because an id that fills its field has no terminating zero.
        if (std::string_view(row.oldId, ::strnlen(row.oldId, sizeof row.oldId)) != id) continue;
        id.assign(row.newId, ::strnlen(row.newId, sizeof row.newId));
        return;
    }
}

std::int16_t RegionAddress(const SearchAbsPoint& p, std::string& out) {
    out.clear();
    char text[64];
    // One degree is 1310720 units in x and 1966080 in y, with x counted from 100 degrees east: x
    // 52428800 and y 68812800 give "140.0000 35.0000".
    std::snprintf(text, sizeof text, "%.4f %.4f", p.x * 45.0 / 16384 / 3600 + 100,
                  p.y * 30.0 / 16384 / 3600);
    std::string id;
    if (CoordToPlaceId(text, id) != 0) return -1;
    if (PlaceIdToName(id, out) == 0) return 0;
    out.clear();
    return -1;
}

}  // namespace

std::int32_t EdgeCrossX(const MeshVertex& c, const MeshVertex& d, std::int32_t y0) {
    // c and d must differ in y. A step shorter than one unit is widened to a whole one: from
    // (10,0) to (13,10) at y0 = 2 the step 0.6 becomes 1, and the result is 11.
    double dx = static_cast<double>(d.x - c.x) * (y0 - c.y) / (d.y - c.y);
    if (dx != 0 && std::fabs(dx) < 1) dx = dx < 0 ? -1 : 1;
    return ClampToInt32(c.x + dx);
}

int MeshPolygonContains(std::span<const MeshVertex> v, std::int32_t x0, std::int32_t y0) {
    const std::size_t n = v.size();
    if (n < 3) return 0;
    // The walk starts at the vertex with the largest x, the last one if several share it.
    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (v[i].x >= v[start].x) start = i;
    // The vertex before i that differs from it: a repeated vertex is no neighbour of its own.
    auto before = [&](std::size_t i) {
        std::size_t j = (i + n - 1) % n;
        for (std::size_t k = 1; k < n && v[j].x == v[i].x && v[j].y == v[i].y; ++k)
            j = (j + n - 1) % n;
        return v[j];
    };
    std::vector<std::int32_t> list;
    list.reserve(2 * n);
    MeshVertex p = before(start);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t ci = (start + k) % n;
        const MeshVertex c = v[ci];
        const MeshVertex d = v[(ci + 1) % n];
        // A closed ring repeats its first vertex. Such an edge has no length, and p stays on the
        // last vertex that was used.
        if (c.x == d.x && c.y == d.y) continue;
        if (c.y == y0) {
            if (p.y == y0 && d.y == y0) {
                // Inside a horizontal run the run's crossing moves to its western end.
                const auto at = std::find(list.begin(), list.end(), std::int32_t{p.x});
                if (c.x < p.x && at != list.end()) {
                    *at = c.x;
                    std::sort(list.begin(), list.end(), std::greater<>());
                    p = c;
                }
                continue;
            }
            const MeshVertex q = before(ci);
            const int sq = SideOf(q, y0);
            const int sd = SideOf(d, y0);
            InsertCrossing(list, c.x);
            // A tip that only touches the line counts twice, so it forms a pair of its own: for
            // (0,0), (5,10), (10,0) at y0 = 10 the list is 5, 5 and only x = 5 is inside. Where
            // the ring passes through the line, one crossing is enough.
            if (sq != 0 && sq == sd) InsertCrossing(list, c.x);
            p = c;
            continue;
        }
        const int sc = SideOf(c, y0);
        const int sd = SideOf(d, y0);
        // An edge that ends on the line adds nothing here, since its end vertex enters its own
        // crossing when its turn comes. Differing sides also mean that EdgeCrossX does not divide
        // by zero.
        if (sd != 0 && sc != sd) InsertCrossing(list, EdgeCrossX(c, d, y0));
        p = c;
    }
    // The list is descending, so pairs are taken from its end, smallest x first. Both ends belong
    // to the interval: a square from x 2 to 8 gives 8, 2, and x0 = 8 is inside.
    for (std::size_t k = list.size(); k >= 2; k -= 2) {
        const std::int32_t lower = list[k - 1];
        const std::int32_t upper = list[k - 2];
        if (lower <= x0 && x0 <= upper) return 1;
    }
    return 0;
}

std::int16_t FindAddressAtPoint(const SearchAbsPoint& p, FoundAddress& out) {
    out = FoundAddress{};
    const AddrMeshPoint m = AbsToAddrMesh(p);
    if (const std::int16_t st = LoadMeshBlocks(std::span(&m, 1)); st < 0) return st;
    const MeshBlockEntry* entry = FindMeshBlock(m);
    if (!entry) return kSrchNotFound;
    if (!entry->hasData) return kSrchOk;
    const MeshBlockData& data = entry->data;
    auto search = [&](const std::vector<MeshPolygon>& polygons) {
        for (const MeshPolygon& poly : polygons) {
            // A polygon without a usable code is passed over, so a later one can still supply the
            // address.
            if (poly.codeIndex == kNoNumber || poly.codeIndex >= data.codes.size()) continue;
            if (MeshPolygonContains(poly.vertices, m.xOffset, m.yOffset) != 1) continue;
            out.code = data.codes[poly.codeIndex];
            out.banchi = poly.banchi;
            out.go = poly.go;
            return true;
        }
        return false;
    };
    // Houses go first because their hit carries a go, which a city block lacks.
    if (search(data.houses) || search(data.blocks)) return kSrchOk;
    return kSrchNotFound;
}

std::int16_t AbsPointToAddress(const SearchAbsPoint& p, std::string& out) {
    out.clear();
    FoundAddress found;
    if (FindAddressAtPoint(p, found) != 0) return RegionAddress(p, out);
    const AddressCode& c = found.code;
    // FindAddressAtPoint reports a mesh without a block as success with an all-zero code, so that
    // case is caught here. The bytes cannot be negative, so a zero sum means that all of them are
    // zero.
    if (c[0] + c[1] + c[2] + c[3] + c[4] + (c[5] >> 4) == 0) return RegionAddress(p, out);
    std::string id = IdOfCode(c);
    // Must precede the name lookup, which then sees the new id.
    ApplyMapPatch(p, id);
    if (PlaceIdToName(id, out) != 0) return RegionAddress(p, out);
    // 0 and 0xFFFF both stand for no number, and a go is written only after a banchi: 12 and 3
    // append "番地" after the 12 and "号" after the 3.
    if (found.banchi != 0 && found.banchi != kNoNumber) {
        out += NumHanToZen(std::to_string(found.banchi)) + plat::Sjis("番地");
        if (found.go != 0 && found.go != kNoNumber)
            out += NumHanToZen(std::to_string(found.go)) + plat::Sjis("号");
    }
    return 0;
}

}  // namespace qmsrch

using namespace qmsrch;

QMSRCH_EXPORT std::int16_t AbsPointToAddress(const std::int32_t* point, char* out) {
    // Cleared before the other checks, so a failing call leaves an empty text. The buffer must
    // hold kAddressTextBytes bytes.
    if (out) out[0] = 0;
    if (!point || !out) return kSrchNotFound;
    try {
        std::string text;
        const std::int16_t st = AbsPointToAddress(SearchAbsPoint{point[0], point[1]}, text);
        if (st == 0) CopyBounded(text, out, kAddressTextBytes);
        return st;
    } catch (const std::bad_alloc&) {
        return kSrchNotFound;
    }
}
