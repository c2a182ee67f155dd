// The point-to-place lookup through the region polygons.
#include "regions.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "dict_cache.h"
#include "le_fields.h"
#include "place_ids.h"
#include "platform/bytes.h"
#include "qm_srch/place.h"
#include "search_state.h"

namespace qmsrch {
namespace {

// Finds the region that holds a point and writes its number as a place id. The box index narrows
// the search to region files, each file is decoded record by record, and a record's own box is
// tested before its polygons. A point that hits nothing is tried again at small offsets, while a
// file that cannot be read ends the search at once. Coordinates are stored as integers in units of
// 0.0001 degree and compared as doubles in degrees.
constexpr std::size_t kIndexMax = 20480;
constexpr std::size_t kRegionFileMax = 256u << 20;
// The file name has two digits for the box, so positions 0 to 99 can be named.
constexpr int kMaxBoxLines = 100;

bool ReadRing(plat::ByteReader& c, RegionRing& ring) {
    std::uint32_t head = 0, x0 = 0, y0 = 0;
    if (!ReadUnsignedLe(c, 2, head) || !ReadUnsignedLe(c, 3, x0) || !ReadUnsignedLe(c, 3, y0))
        return false;
    // The low 14 bits hold the vertex count and the top 2 the width of the deltas. For example,
    // 0x4005 means 5 vertices with 1-byte deltas: a start point and 4 pairs, 8 bytes in all.
    const std::uint32_t n = head & 0x3FFF;
    const std::uint32_t code = head >> 14;
    const std::size_t w = code == 1 ? 1 : code == 2 ? 2 : 3;
    const std::size_t deltas = n > 0 ? n - 1 : 0;
    // Checked once for the whole ring, which is why the reads in the loop ignore their results. It
    // also bounds the reservation by the bytes really present.
    if (deltas * 2 * w > c.remaining()) return false;
    ring.clear();
    ring.reserve(deltas + 1);
    double lon = x0 * 0.0001, lat = y0 * 0.0001;
    ring.push_back({lon, lat});
    for (std::size_t i = 0; i < deltas; ++i) {
        std::int32_t dx = 0, dy = 0;
        ReadSignedLe(c, w, dx);
        ReadSignedLe(c, w, dy);
        lon += dx * 0.0001;
        lat += dy * 0.0001;
        ring.push_back({lon, lat});
    }
    return true;
}

}  // namespace

// Counts the edges that pass south of the point; an odd count means inside. No edge is added from
// the last vertex to the first, so a ring has to repeat its first vertex to be closed.
int RingContainsPoint(const RegionRing& ring, double px, double py) {
    if (ring.size() < 2) return 0;
    int crossings = 0;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        if (ring[i].lon - ring[i - 1].lon == 0) continue;
        const RegionVertex& a = ring[i].lon < ring[i - 1].lon ? ring[i] : ring[i - 1];
        const RegionVertex& b = ring[i].lon < ring[i - 1].lon ? ring[i - 1] : ring[i];
        const double dx = b.lon - a.lon;
        // Open at the west end and closed at the east end, so a vertex shared by two edges that
        // run on in the same direction is counted once.
        if (!(a.lon < px && px <= b.lon)) continue;
        // The sign tells where the edge lies at px. For an edge from (0,0) to (2,2) and the point
        // (1,3) it is 2*1 + (0-3)*2 = -4, so the edge is south of the point and counts.
        const double cross = (b.lat - a.lat) * (px - a.lon) + (a.lat - py) * dx;
        if (cross == 0) return 2;
        if (cross < 0) ++crossings;
    }
    return crossings % 2;
}

int PolygonContainsPoint(const RegionPolygonRings& polygon, double lon, double lat) {
    // A point on the outer edge (result 2) is not accepted here; the offset retries of
    // CoordToPlaceId give it another chance.
    if (RingContainsPoint(polygon.outer, lon, lat) != 1) return 0;
    for (const RegionRing& hole : polygon.holes) {
        const int r = RingContainsPoint(hole, lon, lat);
        if (r == 1) return 0;
        if (r == 2) return 2;
    }
    return 1;
}

// A record is a box of four 3-byte values, a 4-byte number, a 2-byte polygon count, then for each
// polygon its outer ring, a 2-byte hole count and the holes. On failure `at` stays put, but `out`
// may be partly filled.
bool ReadRegionRecord(std::span<const std::uint8_t> file, std::size_t& at, RegionRecordData& out) {
    plat::ByteReader c(file);
    std::uint32_t box[4] = {};
    std::uint32_t polygons = 0;
    if (!c.seek(at)) return false;
    for (std::uint32_t& v : box)
        if (!ReadUnsignedLe(c, 3, v)) return false;
    if (!c.u32le(out.number) || !ReadUnsignedLe(c, 2, polygons)) return false;
    out.minLon = box[0] * 0.0001;
    out.minLat = box[1] * 0.0001;
    out.maxLon = box[2] * 0.0001;
    out.maxLat = box[3] * 0.0001;
    out.polygons.clear();
    for (std::uint32_t p = 0; p < polygons; ++p) {
        RegionPolygonRings polygon;
        std::uint32_t holes = 0;
        if (!ReadRing(c, polygon.outer) || !ReadUnsignedLe(c, 2, holes)) return false;
        for (std::uint32_t h = 0; h < holes; ++h) {
            RegionRing ring;
            if (!ReadRing(c, ring)) return false;
            polygon.holes.push_back(std::move(ring));
        }
        out.polygons.push_back(std::move(polygon));
    }
    at = c.pos();
    return true;
}

std::uint32_t FindRegionInBytes(std::span<const std::uint8_t> file, double lon, double lat) {
    std::size_t at = 0;
    RegionRecordData record;
    while (at < file.size()) {
        // Without a complete record the start of the next one is unknown, so the search of this
        // file ends.
        if (!ReadRegionRecord(file, at, record)) return 0;
        if (lon < record.minLon || lon > record.maxLon || lat < record.minLat ||
            lat > record.maxLat)
            continue;
        // A result of 2, the edge of a hole, counts as a hit too.
        for (const RegionPolygonRings& polygon : record.polygons)
            if (PolygonContainsPoint(polygon, lon, lat) != 0) return record.number;
    }
    return 0;
}

RegionHit FindRegionAtPoint(std::string_view folder, std::string_view index, double lon,
                            double lat) {
    RegionHit hit;
    int prefecture = -1;
    int box = 0;
    std::size_t at = 0;
    while (at < index.size()) {
        std::size_t lf = index.find('\n', at);
        if (lf == std::string_view::npos) lf = index.size();
        const std::string line(index.substr(at, lf - at));
        at = lf + 1;
        if (line.size() >= 3 && line[0] == '#' && line[1] >= '0' && line[1] <= '9' &&
            line[2] >= '0' && line[2] <= '9') {
            prefecture = (line[1] - '0') * 10 + (line[2] - '0');
            box = 0;
            continue;
        }
        if (prefecture < 0) continue;
        double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
        int tag = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %d", &minLon, &minLat, &maxLon, &maxLat,
                        &tag) != 5)
            continue;
        // Counted before the box is tested, because the position under the heading names the file:
        // the third box line after "#13" belongs to a1302.dat.
        const int k = box++;
        if (k >= kMaxBoxLines) continue;  // no region file name can be formed
        if (lon < minLon || lon > maxLon || lat < minLat || lat > maxLat) continue;
        char name[32];
        std::snprintf(name, sizeof name, "a%02d%02d.dat", prefecture, k);
        std::string bytes;
        const int st = ReadPlainFile(std::string(folder) + name, kRegionFileMax, bytes);
        if (st != kDictLoaded) {
            hit.status = -1;
            return hit;
        }
        const std::uint32_t number = FindRegionInBytes(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size()),
            lon, lat);
        // Boxes may overlap, so a file without a hit does not end the search; the next matching
        // box is tried.
        if (number != 0) {
            hit.status = 1;
            hit.number = number;
            hit.prefecture = prefecture;
            return hit;
        }
    }
    return hit;
}

int CoordToPlaceId(std::string_view coordText, std::string& out) {
    out.clear();
    double lon = 0, lat = 0;
    const std::string text(coordText);
    if (std::sscanf(text.c_str(), "%lf%lf", &lon, &lat) != 2) return -1;
    std::string index;
    if (ReadScrambledFile(SearchDataFolder() + "all.rcs", kIndexMax, index) != kDictLoaded)
        return -1;
    const std::string& folder = SearchDataFolder();
    RegionHit hit = FindRegionAtPoint(folder, index, lon, lat);
    double d = 0.001;
    // Five rounds step 0.001 to 0.005 degrees east, north, west and south, and the first hit wins.
    // A status of -1 stops the retries as well.
    for (int round = 0; round < 5 && hit.status == 0; ++round, d += 0.001) {
        const double tries[4][2] = {{lon + d, lat}, {lon, lat + d}, {lon - d, lat}, {lon, lat - d}};
        for (const auto& t : tries) {
            hit = FindRegionAtPoint(folder, index, t[0], t[1]);
            if (hit.status != 0) break;
        }
    }
    if (hit.status != 1) return -1;
    const std::uint32_t r = hit.number;
    char id[64];
    if (HexIdMode()) {
        // The number packs city * 4096000 + district * 1000 + block, the district being written as
        // three hex digits. With prefecture 13, 413722003 gives 101, 26 and 3, hence
        // "1310101a003". A city above 999 would make the id longer than 11 characters.
        if (r / 4096000 > 999) return -1;
        std::snprintf(id, sizeof id, "%02d%03lu%03lx%03lu", hit.prefecture,
                      static_cast<unsigned long>(r / 4096000),
                      static_cast<unsigned long>(r % 4096000 / 1000),
                      static_cast<unsigned long>(r % 1000));
    } else {
        // The same packing with a decimal district: 101002003 in prefecture 13 gives
        // "13101002003".
        if (r / 1000000 > 999) return -1;
        std::snprintf(id, sizeof id, "%02d%03lu%03lu%03lu", hit.prefecture,
                      static_cast<unsigned long>(r / 1000000),
                      static_cast<unsigned long>(r % 1000000 / 1000),
                      static_cast<unsigned long>(r % 1000));
    }
    out = id;
    return 0;
}

}  // namespace qmsrch

QMSRCH_EXPORT std::int16_t VandelCoor2PlaceID(const char* coordText, char* out) {
    if (!out) return -1;
    // Cleared first, so each later failure leaves an empty string in `out`.
    out[0] = 0;
    if (!coordText) return -1;
    try {
        std::string id;
        if (qmsrch::CoordToPlaceId(std::string_view(coordText, ::strnlen(coordText, 1024)), id) !=
            0)
            return -1;
        qmsrch::CopyBounded(id, out, qmsrch::kPlaceIdLength + 1);
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}
