/*
 * Serialises routes into little-endian records and into a table that points at them.
 * writeRouteTable and writeRouteRecord both build on appendRecord, which passes each section to
 * writeSection. Offsets are first written as zeros and patched once the position of the part they
 * point to is known, so the order of writes fixes the format. Table entries are byte offsets from
 * the start of the buffer, while section offsets count words from the record and inner offsets
 * count words from the section. The layout structs report byte positions in the same buffer.
 */
#include "datakit/route_result.h"

#include <limits>
#include <stdexcept>

namespace datakit {
namespace {

constexpr std::uint32_t kRecordMarker = 3;
constexpr std::size_t kSectionHeaderWords = 11;
constexpr std::size_t kNameBlockBytes = 20;
constexpr std::size_t kNameBytes = 16;
constexpr std::size_t kSectionTrailerBytes = 32;
constexpr std::uint16_t kOffsetMax = 0x1FFF;

// Adds in 64 bits so that a carry is seen; a sum of exactly 0xFFFFFFFF still passes.
std::uint32_t checkedSum(std::uint64_t a, std::uint64_t b, const char* what) {
    const std::uint64_t s = a + b;
    if (s > std::numeric_limits<std::uint32_t>::max())
        throw std::overflow_error(std::string(what) + " does not fit 32 bits");
    return static_cast<std::uint32_t>(s);
}

std::uint32_t words(std::size_t bytes) { return static_cast<std::uint32_t>(bytes / 4); }

// Has to produce exactly kNameBlockBytes, 2 + 2 + 16, because writeSection works out block offsets
// before any block is written. A given nameLength is stored as it is, even if it differs from the
// name's size.
void writeNameBlock(ByteWriter& w, const RouteNameBlock& b) {
    if (b.name.size() > kNameBytes) throw std::invalid_argument("crossing name above 16 bytes: " + b.name);
    w.u16le(b.blockSize);
    w.u16le(b.nameLength ? *b.nameLength : static_cast<std::uint32_t>(b.name.size()));
    w.fixed(b.name, kNameBytes, 0);
}

// Writes one section at the writer's current position.
RouteSectionLayout writeSection(ByteWriter& w, const RouteSection& s) {
    RouteSectionLayout at;
    at.start = w.size();
    const auto rel = [&](std::size_t pos) { return words(pos - at.start); };

    w.u32le(checkedSum(s.highwayDistance, s.otherDistance, "section distance"));
    w.u32le(checkedSum(s.highwayTime, s.otherTime, "section time"));
    w.u32le(s.highwayDistance).u32le(s.highwayTime);
    w.u32le(s.otherDistance).u32le(s.otherTime);
    w.u32le(s.leadingPoints);
    // Stored less one, with zero kept at zero: 5 becomes 4, while 1 and 0 both become 0.
    w.u32le(s.trailingPoints != 0 ? s.trailingPoints - 1 : 0);
    const std::size_t tableWords = w.size();
    w.zeros(3 * 4);  // words 8 to 10, set below

    at.baseTable = w.size();
    w.u32le(static_cast<std::uint32_t>(s.bases.size()));
    for (const auto& b : s.bases) w.i32le(b.longitude).i32le(b.latitude);

    at.pointList = w.size();
    w.u32le(static_cast<std::uint32_t>(s.points.size()));
    std::size_t crossings = 0;
    for (const auto& p : s.points) {
        // Offsets must fit 13 bits to stay clear of the flags in bits 14 and 15. An x of 100 with
        // a crossing and a base change becomes 0xC064.
        if (p.x > kOffsetMax || p.y > kOffsetMax)
            throw std::invalid_argument("shape point offset above 8191");
        std::uint32_t x = p.x;
        std::uint32_t y = p.y;
        if (p.cross) {
            x |= 0x4000;
            ++crossings;
        }
        if (p.nextBase) x |= 0x8000;
        if (p.lineEnd) y |= 0x4000;
        if (p.toll) y |= 0x8000;
        w.u16le(x).u16le(y);
    }

    // Crossing table: the count, one entry per crossing point in point order, then the name
    // blocks of the entries that have them, in the same order.
    at.crossTable = w.size();
    w.u32le(static_cast<std::uint32_t>(crossings));
    // Where the first name block will land. With two crossings, of which only the second is named,
    // that is 4 + 16 = 20 bytes into the table, so its entry stores word offset 5.
    std::size_t blockPos = at.crossTable + 4 + 8 * crossings;
    for (const auto& p : s.points) {
        if (!p.cross) continue;
        const RouteCrossEntry& c = *p.cross;
        if (c.second && !c.name) throw std::invalid_argument("second name block without a first");
        std::uint32_t flags = 0;
        std::uint32_t offset = 0;
        if (c.name) {
            flags |= 0x8000;
            offset = words(blockPos - at.crossTable);
            at.nameBlocks.push_back(blockPos);
            blockPos += kNameBlockBytes;
            if (c.second) {
                flags |= 0x4000;
                blockPos += kNameBlockBytes;
            }
        } else {
            at.nameBlocks.push_back(std::nullopt);
        }
        w.u32le(flags).u32le(offset);
    }
    // Must visit the points in the same order and under the same conditions as the loop above, or
    // the stored offsets would point at the wrong blocks.
    for (const auto& p : s.points) {
        if (!p.cross || !p.cross->name) continue;
        writeNameBlock(w, *p.cross->name);
        if (p.cross->second) writeNameBlock(w, *p.cross->second);
    }
    w.zeros(kSectionTrailerBytes);
    at.end = w.size();

    // The base table directly follows the 11 header words, so its offset is that constant.
    w.putU32le(tableWords, kSectionHeaderWords);
    w.putU32le(tableWords + 4, rel(at.pointList));
    w.putU32le(tableWords + 8, rel(at.crossTable));
    return at;
}

// Appends a record to `w`; layout offsets are those in `w`.
RouteRecordLayout appendRecord(ByteWriter& w, const RouteRecord& r) {
    if (r.sections.size() > kRouteMaxSections) throw std::invalid_argument("more than 11 sections");
    RouteRecordLayout at;
    at.start = w.size();

    // Summed even when the record carries its own totals, so an overflow throws in that case too.
    std::uint32_t distance = 0;
    std::uint32_t time = 0;
    for (const auto& s : r.sections) {
        distance = checkedSum(distance, checkedSum(s.highwayDistance, s.otherDistance, "section distance"),
                              "route distance");
        time = checkedSum(time, checkedSum(s.highwayTime, s.otherTime, "section time"), "route time");
    }
    w.u32le(kRecordMarker);
    w.u32le(r.distance ? *r.distance : distance);
    w.u32le(r.time ? *r.time : time);
    w.u32le(r.sectionCount ? *r.sectionCount : static_cast<std::uint32_t>(r.sections.size()));
    w.zeros(4 * 4);               // words 4 to 7
    const std::size_t offsets = w.size();
    w.zeros(kRouteMaxSections * 4);  // words 8 to 18, set below; 0 = no section
    for (std::size_t i = 0; i < r.sections.size(); ++i) {
        RouteSectionLayout s = writeSection(w, r.sections[i]);
        // With 8 leading words and 11 slots, the first section always gets offset 19.
        w.putU32le(offsets + 4 * i, words(s.start - at.start));
        at.sections.push_back(std::move(s));
    }
    at.size = w.size() - at.start;
    return at;
}

}  // namespace

Bytes writeRouteRecord(const RouteRecord& record, RouteRecordLayout* layout) {
    ByteWriter w;
    RouteRecordLayout at = appendRecord(w, record);
    if (layout) *layout = std::move(at);
    return w.take();
}

Bytes writeRouteTable(const RouteTable& table, RouteTableLayout* layout) {
    // Keeps the count within 31 bits, apart from the top bit of the word it shares with
    // kRouteTableFlag.
    if (table.routes.size() > 0x7FFFFFFFu) throw std::invalid_argument("too many routes");
    ByteWriter w;
    w.u32le(kRouteTableFlag | static_cast<std::uint32_t>(table.routes.size()));
    const std::size_t entries = w.size();
    w.zeros(4 * table.routes.size());
    // Aligns the first record only; later ones follow directly. Four routes take 20 bytes, so the
    // first record starts at 32.
    w.align(16);

    RouteTableLayout at;
    for (std::size_t k = 0; k < table.routes.size(); ++k) {
        const RouteTableEntry& e = table.routes[k];
        if (!e.record) {
            w.putU32le(entries + 4 * k, e.noRouteEntry);
            // An empty layout keeps at.routes parallel to table.routes.
            at.routes.push_back(std::nullopt);
            continue;
        }
        RouteRecordLayout r = appendRecord(w, *e.record);
        if (r.start > std::numeric_limits<std::uint32_t>::max())
            throw std::overflow_error("record offset does not fit 32 bits");
        w.putU32le(entries + 4 * k, static_cast<std::uint32_t>(r.start));
        at.routes.push_back(std::move(r));
    }
    if (layout) *layout = std::move(at);
    return w.take();
}

}  // namespace datakit
