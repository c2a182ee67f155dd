// The walk over an area block's elements, their rings and the point-in-polygon test.
#include "area_block.h"

#include <cstdio>

#include "geodata/mesh.h"
#include "platform/bytes.h"

namespace qmsrch {
namespace {

// Searches a decoded map block for the element of one kind whose outline holds a point.
// FindAreaRecord takes the cell key from the block's head and follows the group index to the
// elements; the points of a matching element go through BuildAreaRing into absolute units and on
// to PointInPolygon, and the first hit's fields become the record. Elements vary in length and
// follow one another directly, so unwanted ones must be read past exactly too. No state is kept
// between calls.
constexpr std::size_t kGroupCountAt = 26;
constexpr std::int32_t kCellUnits = 10240;

// The bytes of the fields that follow an element's head, by kind.
std::size_t FieldBytes(int kind) {
    switch (kind) {
        case 36:
            return 2;
        case 37:
            return 4;
        case 38:
            return 6;
        case 39:
            return 8;
        case 40:
            return 10;
        default:
            return 0;
    }
}

std::string PlaceIdOf(std::uint16_t a, std::uint16_t b, std::uint16_t c, bool hexId) {
    char id[32];
    // The top six bits of a give two digits, its low ten bits three, and b and c three each from
    // their low nine bits: a = 0x3465, b = 5, c = 2 give "13101005002". With hexId only the b part
    // changes, 31 being "01f" instead of "031".
    std::snprintf(id, sizeof id, hexId ? "%02d%03d%03x%03d" : "%02d%03d%03d%03d", a >> 10,
                  a & 0x3FF, b & 0x1FF, c & 0x1FF);
    return id;
}

}  // namespace

int PointInPolygon(std::span<const AbsolutePoint> given, const AbsolutePoint& pt) {
    std::vector<AbsolutePoint> ring;
    ring.reserve(given.size());
    for (const AbsolutePoint& p : given)
        if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y) ring.push_back(p);
    // A closed triangle has four points, the first one repeated; fewer enclose no area.
    if (ring.size() < 4) return 0;
    const std::int64_t px = pt.x;
    const std::int64_t py = pt.y;
    // d0 is the side of the last vertex off the scan line. It is seeded from the ring's end,
    // because the ring may begin on the line and the first edge that leaves it needs the side it
    // came from.
    std::int64_t d0 = 0;
    for (std::size_t i = ring.size(); i-- > 0;) {
        if (ring[i].y != py) {
            d0 = ring[i].y - py;
            break;
        }
    }
    int count = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const AbsolutePoint& a = ring[i];
        const AbsolutePoint& b = ring[i + 1];
        // Ordering the ends by y makes the computed x independent of the edge's direction, so two
        // rings that share an edge get the same value.
        const AbsolutePoint& lo = a.y <= b.y ? a : b;
        const AbsolutePoint& hi = a.y <= b.y ? b : a;
        // Strict on both ends: vertices on the line are left to the branches below, which keeps
        // them from being counted twice. Only crossings west of the point are counted.
        if (lo.y < py && py < hi.y) {
            const double x = static_cast<double>(py - lo.y) / static_cast<double>(hi.y - lo.y) *
                                 static_cast<double>(std::int64_t{hi.x} - lo.x) +
                             static_cast<double>(lo.x);
            if (x == static_cast<double>(px)) return 1;
            if (x < static_cast<double>(px)) ++count;
            d0 = b.y - py;
        } else if (b.y == py) {
            if (b.x == px) return 1;
            if (a.y == py && ((a.x <= px && px <= b.x) || (b.x <= px && px <= a.x))) return 1;
        } else if (a.y == py) {
            const std::int64_t d = b.y - py;
            // An edge leaving the line counts only if the ring came from the other side. A tip or
            // flat run that returns to its old side adds nothing, while one that passes through
            // adds one.
            if ((d < 0) != (d0 < 0) && d != 0 && d0 != 0 && a.x <= px) ++count;
            d0 = d;
        }
    }
    return count % 2 == 1 ? 1 : 0;
}

std::vector<AbsolutePoint> BuildAreaRing(std::uint32_t cellKey, std::span<const std::int16_t> xy) {
    // The low half of the key is the cell's column and the high half its row: 0x00030002 starts at
    // x 20480, y 30720.
    const std::int32_t originX = static_cast<std::int32_t>(cellKey & 0xFFFF) * kCellUnits;
    const std::int32_t originY = static_cast<std::int32_t>(cellKey >> 16) * kCellUnits;
    std::vector<AbsolutePoint> ring;
    ring.reserve(xy.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        const MeshPoint mp{xy[i], xy[i + 1]};
        AbsolutePoint off{};
        MeshPointToAbs(&off, &mp, 0);
        ring.push_back({originX + off.x, originY + off.y});
    }
    // Closes the ring only if it is still open, as PointInPolygon does not add the closing edge
    // itself.
    if (!ring.empty() && (ring.back().x != ring.front().x || ring.back().y != ring.front().y))
        ring.push_back(ring.front());
    return ring;
}

std::optional<AreaRecord> FindAreaRecord(std::span<const std::uint8_t> block,
                                         const AbsolutePoint& point, int kind, bool hexId) {
    plat::ByteReader head(block);
    std::uint16_t keyHigh = 0, keyLow = 0, n = 0;
    if (!head.seek(4) || !head.u16le(keyHigh) || !head.u16le(keyLow) || !head.seek(kGroupCountAt) ||
        !head.u16le(n))
        return std::nullopt;
    // The key is stored as two little-endian words, high word first, so it cannot be read as a
    // single u32le.
    const std::uint32_t cellKey = std::uint32_t{keyHigh} << 16 | keyLow;
    const std::size_t indexAt = std::size_t{4} * n;
    plat::ByteReader index(block);
    std::uint32_t groups = 0;
    // Bounding the group count here means that the index reads in the loop cannot run short.
    if (!index.seek(indexAt) || !index.u32le(groups) || groups > index.remaining() / 4)
        return std::nullopt;
    std::vector<std::int16_t> xy;
    for (std::uint32_t g = 0; g < groups; ++g) {
        std::uint16_t a = 0, b = 0;
        index.u16le(a);
        index.u16le(b);
        if ((a & 0xFC00) == 0xFC00) continue;
        plat::ByteReader r(block);
        // Group offsets count 4-byte words from the start of the index: with the index at 40, b =
        // 5 leads to byte 60.
        if (!r.seek(indexAt + std::size_t{4} * b)) return std::nullopt;
        bool prefixed = false;
        for (int e = 0; e < (a & 0x3FF); ++e) {
            // Bit 0x80 of one element's word announces a prefix before the next element, so the
            // flag is carried over to the next round. The prefix is 4 bytes, or 6 when the top two
            // bits of its third byte are set.
            if (prefixed) {
                std::span<const std::uint8_t> prefix;
                if (!r.view(prefix, 4)) return std::nullopt;
                if ((prefix[2] & 0xC0) == 0xC0 && !r.skip(2)) return std::nullopt;
            }
            std::uint16_t word = 0;
            if (!r.u16le(word) || !r.skip(2)) return std::nullopt;
            const int elementKind = word & 0x7F;
            prefixed = (word & 0x80) != 0;
            std::span<const std::uint8_t> fields;
            if (!r.view(fields, FieldBytes(elementKind))) return std::nullopt;
            std::uint16_t count = 0;
            if (!r.u16le(count) || std::size_t{count} * 4 > r.remaining()) return std::nullopt;
            if (elementKind != kind || std::size_t{count} + 1 > kAreaRingMax) {
                // The points must still be skipped, or the next element would be read from the
                // middle of this one.
                r.skip(std::size_t{count} * 4);
                continue;
            }
            xy.resize(std::size_t{count} * 2);
            for (std::int16_t& v : xy) r.i16le(v);
            if (PointInPolygon(BuildAreaRing(cellKey, xy), point) != 1) continue;
            plat::ByteReader f(fields);
            AreaRecord rec;
            std::uint16_t fa = 0, fb = 0, fc = 0;
            f.u16le(fa);
            f.u16le(fb);
            f.u16le(fc);
            f.u16le(rec.banchi);
            if (kind == kAreaKindHouse) f.u16le(rec.go);
            rec.placeId = PlaceIdOf(fa, fb, fc, hexId);
            return rec;
        }
    }
    return std::nullopt;
}

}  // namespace qmsrch
