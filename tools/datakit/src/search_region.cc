// Writers of the region files a<PP><NN>.dat and the box index all.rcs.
#include "datakit/search_region.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "search_common.h"

namespace datakit {

namespace {

// Serialises region records into bytes: a record is a bounding box, a number and its polygons, and
// a ring is a count word, an absolute first vertex and signed deltas. regionFileBytes joins the
// output of regionRecordBytes, which gets its box from regionRecordBox and its rings from
// regionRingBytes. regionBoxLineOf uses the same regionRecordBox, so index lines and record
// headers agree on extents. Coordinates stay integers in 1/10000 degree until regionBoxLineOf
// divides them for the text index.
constexpr std::int32_t kMaxU24 = 0xFFFFFF;
// The vertex count shares a 16-bit word with a 2-bit width code, which leaves it 14 bits.
constexpr std::size_t kMaxRingVertices = 0x3FFF;

using search_detail::writeRingDeltas;

// The callers cast to unsigned before writing, so a negative coordinate would otherwise turn into
// a huge value.
void checkRingPoint(const GridPoint& p) {
    if (p.x < 0 || p.x > kMaxU24 || p.y < 0 || p.y > kMaxU24)
        throw std::invalid_argument("ring vertex outside the unsigned 24-bit range");
}

int parseGroup(std::string_view s, bool hex) {
    int v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else throw std::invalid_argument("malformed PlaceID group: " + std::string(s));
        // Most significant digit first: "1a3" in hex goes 1, 26, 419. Callers pass at most three
        // characters, so v cannot overflow.
        v = v * (hex ? 16 : 10) + d;
    }
    return v;
}

}  // namespace

GridPoint gridPoint(double longitude, double latitude) {
    // Rounding instead of truncating keeps a product that lands just below a whole number from
    // losing a grid unit: 35.68124 gives 356812.
    return {static_cast<std::int32_t>(std::llround(longitude * 10000.0)),
            static_cast<std::int32_t>(std::llround(latitude * 10000.0))};
}

Ring closedRing(Ring ring) {
    // An already closed ring, or one of a single vertex, passes unchanged, so closing twice is
    // harmless. The empty test must come first because front() needs an element.
    if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
    return ring;
}

Ring rectangleRing(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The cap of 3 means a delta too wide for three bytes still yields 3; writeRingDeltas then throws.
int ringDeltaWidth(const Ring& ring) { return search_detail::deltaBytes(ring, 3); }

Bytes regionRingBytes(const Ring& ring, int widthCode) {
    if (ring.empty()) throw std::invalid_argument("empty ring");
    if (ring.size() > kMaxRingVertices) throw std::invalid_argument("ring of more than 16,383 vertices");
    if (widthCode < -1 || widthCode > 3) throw std::invalid_argument("width code outside 0..3");
    // A widthCode of -1 picks the narrowest width for this ring; 0 to 3 forces one.
    const int code = widthCode < 0 ? ringDeltaWidth(ring) : widthCode;
    // Codes 0 and 3 both mean three-byte deltas, but the automatic choice yields 3 and never 0.
    const int bytes = code == 0 ? 3 : code;
    ByteWriter w;
    // Five vertices with one-byte deltas give 0x4005.
    w.u16le(static_cast<std::uint32_t>(ring.size()) | (static_cast<std::uint32_t>(code) << 14));
    // Vertices after the first are stored as deltas, so their absolute range has to be checked
    // here.
    for (const auto& p : ring) checkRingPoint(p);
    w.u24le(static_cast<std::uint32_t>(ring[0].x)).u24le(static_cast<std::uint32_t>(ring[0].y));
    writeRingDeltas(w, ring, bytes);
    return w.take();
}

void regionRecordBox(const RegionRecord& record, GridPoint* min, GridPoint* max) {
    // An explicit box is taken as given and is not compared with the polygons.
    if (record.explicitBox) {
        *min = record.boxMin;
        *max = record.boxMax;
        return;
    }
    // The box starts inside out so that the first vertex replaces both corners.
    GridPoint lo{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
    GridPoint hi{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
    bool any = false;
    const auto take = [&](const Ring& r) {
        for (const auto& p : r) {
            lo.x = std::min(lo.x, p.x);
            lo.y = std::min(lo.y, p.y);
            hi.x = std::max(hi.x, p.x);
            hi.y = std::max(hi.y, p.y);
            any = true;
        }
    };
    for (const auto& poly : record.polygons) {
        take(poly.outer);
        for (const auto& h : poly.holes) take(h);
    }
    // Without vertices the inverted limits would fail the range check in regionRecordBytes; a box
    // of zeros passes it.
    if (!any) lo = hi = GridPoint{};
    *min = lo;
    *max = hi;
}

Bytes regionRecordBytes(const RegionRecord& record, int widthCode) {
    if (record.polygons.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 polygons");
    GridPoint lo, hi;
    regionRecordBox(record, &lo, &hi);
    // An explicit box has been through no vertex check, so both corners are tested before the
    // unsigned casts.
    checkRingPoint(lo);
    checkRingPoint(hi);
    ByteWriter w;
    w.u24le(static_cast<std::uint32_t>(lo.x)).u24le(static_cast<std::uint32_t>(lo.y));
    w.u24le(static_cast<std::uint32_t>(hi.x)).u24le(static_cast<std::uint32_t>(hi.y));
    w.u32le(record.number).u16le(static_cast<std::uint32_t>(record.polygons.size()));
    for (const auto& poly : record.polygons) {
        if (poly.holes.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 holes");
        w.raw(regionRingBytes(poly.outer, widthCode));
        w.u16le(static_cast<std::uint32_t>(poly.holes.size()));
        for (const auto& h : poly.holes) w.raw(regionRingBytes(h, widthCode));
    }
    return w.take();
}

Bytes regionFileBytes(const std::vector<RegionRecord>& records, int widthCode) {
    ByteWriter w;
    // Records follow each other without a count or separator, so the start of the next one is
    // known only by walking through the current one.
    for (const auto& r : records) w.raw(regionRecordBytes(r, widthCode));
    return w.take();
}

std::string regionFileName(int prefecture, int boxLine) {
    if (prefecture < 0 || prefecture > 99 || boxLine < 0 || boxLine > 99)
        throw std::invalid_argument("region file number outside 0..99");
    char buf[16];
    std::snprintf(buf, sizeof buf, "a%02d%02d.dat", prefecture, boxLine);
    return buf;
}

std::uint32_t regionNumberOf(std::string_view placeId, bool hexIds) {
    if (placeId.size() != 11) throw std::invalid_argument("PlaceID must be 11 characters: " + std::string(placeId));
    // The first two digits are validated but left out of the number, so IDs that differ only there
    // give the same result.
    parseGroup(placeId.substr(0, 2), false);
    const std::uint32_t city = static_cast<std::uint32_t>(parseGroup(placeId.substr(2, 3), false));
    const std::uint32_t district = static_cast<std::uint32_t>(parseGroup(placeId.substr(5, 3), hexIds));
    const std::uint32_t block = static_cast<std::uint32_t>(parseGroup(placeId.substr(8, 3), false));
    // A three-digit hex district needs 4096 values. For 13101001002 this gives 413697002, while
    // the decimal form below gives 101001002. The largest result, 4095999999, still fits 32 bits.
    if (hexIds) return (city * 4096 + district) * 1000 + block;
    return city * 1000000 + district * 1000 + block;
}

RegionBoxLine regionBoxLineOf(const std::vector<RegionRecord>& records, int tag) {
    RegionBoxLine line;
    line.tag = tag;
    bool first = true;
    for (const auto& r : records) {
        GridPoint lo, hi;
        regionRecordBox(r, &lo, &hi);
        // The first record sets all four sides, so the line's initial values cannot widen the box.
        if (first) {
            line.minLon = lo.x, line.minLat = lo.y, line.maxLon = hi.x, line.maxLat = hi.y;
            first = false;
        } else {
            line.minLon = std::min(line.minLon, double(lo.x));
            line.minLat = std::min(line.minLat, double(lo.y));
            line.maxLon = std::max(line.maxLon, double(hi.x));
            line.maxLat = std::max(line.maxLat, double(hi.y));
        }
    }
    // The corners are grid units up to here; dividing once after the loop keeps the comparisons on
    // whole numbers.
    line.minLon /= 10000.0, line.minLat /= 10000.0, line.maxLon /= 10000.0, line.maxLat /= 10000.0;
    return line;
}

std::string regionIndexText(const std::vector<RegionSection>& sections) {
    std::string out;
    for (const auto& s : sections) {
        if (s.prefecture < 0 || s.prefecture > 99)
            throw std::invalid_argument("region section prefecture outside 0..99");
        if (s.boxes.size() > 100) throw std::invalid_argument("region section of more than 100 box lines");
        char buf[160];
        std::snprintf(buf, sizeof buf, "#%02d\n", s.prefecture);
        out += buf;
        for (const auto& b : s.boxes) {
            // Four decimals match the 1/10000 degree grid, so no digit of a grid coordinate is
            // lost.
            std::snprintf(buf, sizeof buf, "%.4f %.4f %.4f %.4f %d\n", b.minLon, b.minLat, b.maxLon,
                          b.maxLat, b.tag);
            out += buf;
        }
    }
    if (out.size() > kRegionIndexMaxBytes) throw std::invalid_argument("all.rcs longer than 20,480 bytes");
    return out;
}

namespace search_detail {

int deltaBytes(const Ring& ring, int maxBytes) {
    // One width serves the whole ring and only ever grows: steps of 100 and 200 need two bytes,
    // because 200 exceeds a signed byte.
    int width = 1;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const std::int64_t dx = std::int64_t{ring[i].x} - ring[i - 1].x;
        const std::int64_t dy = std::int64_t{ring[i].y} - ring[i - 1].y;
        while (width < maxBytes && !(fitsSigned(dx, width) && fitsSigned(dy, width))) ++width;
    }
    return width;
}

void writeRingDeltas(ByteWriter& w, const Ring& ring, int bytes) {
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const std::int64_t d[2] = {std::int64_t{ring[i].x} - ring[i - 1].x, std::int64_t{ring[i].y} - ring[i - 1].y};
        for (std::int64_t v : d) {
            // A forced width that is too narrow is refused here instead of cutting off high bytes.
            if (!fitsSigned(v, bytes)) throw std::invalid_argument("ring delta does not fit its width");
            // Low byte first in two's complement: -2 in two bytes becomes FE FF.
            for (int b = 0; b < bytes; ++b) w.u8(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> (8 * b)));
        }
    }
}

void checkPrefectureDigits(std::string_view pp) {
    if (pp.size() != 2 || pp[0] < '0' || pp[0] > '9' || pp[1] < '0' || pp[1] > '9')
        throw std::invalid_argument("prefecture must be two digits: " + std::string(pp));
}

std::string folderFile(const std::string& folder, std::string_view name) {
    // The name is appended as it is, so a missing slash would merge it with the folder's last
    // part.
    if (folder.empty() || folder.back() != '/') throw std::invalid_argument("folder must end with '/': " + folder);
    return folder + std::string(name);
}

}  // namespace search_detail

}  // namespace datakit
