// Traffic blocks: the writer, damaged copies, and the loopback traffic server's answers.
#include "datakit/traffic_block.h"

#include <cstdio>
#include <limits>
#include <set>
#include <stdexcept>

#include "server_json.h"

namespace datakit {

namespace {

// Serialises traffic descriptions into a block: a head of section offsets, then up to five
// optional sections, each with a group table and groups of items. writeTrafficBlock runs
// writeSection per section, which picks the writeItem overload by item type and notes byte
// positions in a layout. The trafficWith functions return altered copies of a finished block,
// finding the word to replace through the block's own offsets or that layout. The server functions
// wrap written blocks as answers, keyed by the mesh code from trafficMeshValue.
void checkRange(long long v, long long lo, long long hi, const char* what) {
    if (v < lo || v > hi)
        throw std::invalid_argument(std::string("traffic block: ") + what + " out of range: " +
                                    std::to_string(v));
}

// Callers put flags and kinds into the upper bits of the same words, as low as bit 10 of y, so an
// oversized offset would corrupt them.
void checkOffset(std::uint16_t x, std::uint16_t y) {
    checkRange(x, 0, kTrafficMaxOffset, "point offset x");
    checkRange(y, 0, kTrafficMaxOffset, "point offset y");
}

// A text field of 32 bytes, NUL-padded.
void text32(ByteWriter& w, std::string_view s) {
    if (s.size() > kTrafficTextSize)
        throw std::invalid_argument("traffic block: text above 32 bytes");
    // With NUL padding, an embedded NUL could not be told from the end of the text. A text of
    // exactly 32 bytes is allowed and has no terminator.
    if (s.find('\0') != std::string_view::npos)
        throw std::invalid_argument("traffic block: text with a NUL byte");
    w.fixed(s, kTrafficTextSize);
}

std::uint32_t checkedU32(std::size_t v) {
    // The cast below would silently drop high bits.
    if (v > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("traffic block: a count or offset does not fit 32 bits");
    return static_cast<std::uint32_t>(v);
}

// The head bits left free by the format: refused when they touch a field in use.
void checkFreeBits(std::uint32_t bits, std::uint32_t used) {
    if ((bits & used) != 0)
        throw std::invalid_argument("traffic block: free head bits touch a field in use");
}

std::uint32_t kindsAndRoad(int kindA, int kindB, int roadKind) {
    checkRange(kindA, 0, 15, "kind A");
    checkRange(kindB, 0, 15, "kind B");
    checkRange(roadKind, 0, 7, "road kind");
    // Kinds 1 and 2 with road kind 3 give 0x12300000.
    return static_cast<std::uint32_t>(kindA) << 28 | static_cast<std::uint32_t>(kindB) << 24 |
           static_cast<std::uint32_t>(roadKind) << 20;
}

// One byte per part, month highest: 15 March, 08:30 is 0x030F081E.
std::uint32_t timeWord(const TrafficTime& t) {
    return std::uint32_t{t.month} << 24 | std::uint32_t{t.day} << 16 | std::uint32_t{t.hour} << 8 |
           t.minute;
}

void writePoint(ByteWriter& w, std::uint32_t x, std::uint32_t y) {
    w.u16le(x);
    w.u16le(y);
}

// Count word and points of a regulation or obstacle record.
void writeLines(ByteWriter& w, const TrafficLines& lines, TrafficGroupLayout& gl) {
    checkRange(lines.countHighBits, 0, 3, "point count high bits");
    std::size_t count = 0;
    for (const auto& run : lines.runs) {
        // The end of a run is marked on its last point, so an empty run would have nothing to
        // carry the mark and would vanish unnoticed.
        if (run.empty()) throw std::invalid_argument("traffic block: a run without points");
        count += run.size();
    }
    if (count > kTrafficMaxPointCount)
        throw std::length_error("traffic block: point count above 30 bits");
    // The position is noted before the count word is written; trafficWithPointCount later
    // overwrites the word there.
    gl.pointCounts.push_back(w.size());
    // The count covers the points of all runs together, and the caller's two high bits sit above
    // it in bits 30 and 31.
    w.u32le(static_cast<std::uint32_t>(count) | lines.countHighBits << 30);
    for (const auto& run : lines.runs) {
        for (std::size_t i = 0; i < run.size(); ++i) {
            const TrafficLinePoint& p = run[i];
            checkOffset(p.x, p.y);
            std::uint32_t x = p.x;
            // Runs of 3 and 2 points give a count of 5, with this end bit on the third and fifth
            // points.
            if (i + 1 == run.size()) x |= 0x4000;
            if (p.mark) x |= 0x8000;
            writePoint(w, x, p.y);
        }
    }
}

// Section 0: the group's count is its number of points.
std::uint32_t writeItem(ByteWriter& w, const TrafficJam& jam, TrafficGroupLayout& gl) {
    checkRange(jam.level, 0, 3, "congestion level");
    checkRange(jam.roadKind, 0, 3, "congestion road kind");
    if (jam.points.empty()) throw std::invalid_argument("traffic block: a run without points");
    // A run has no length of its own in the block, so without one of these bits its points would
    // flow into the next run.
    if (!jam.endBit && !jam.head)
        throw std::invalid_argument("traffic block: a congestion run that does not end");
    gl.items.push_back(w.size());
    for (std::size_t i = 0; i < jam.points.size(); ++i) {
        const TrafficOffset& p = jam.points[i];
        checkOffset(p.x, p.y);
        std::uint32_t x = p.x;
        std::uint32_t y = p.y;
        // The level goes on the first point, the end bits and road kind on the last. A single
        // point carries them all: x 100, y 200, level 2, road kind 1 and endBit give x 0x6064 and
        // y 0x04C8.
        if (i == 0) x |= static_cast<std::uint32_t>(jam.level) << 12;
        if (i + 1 == jam.points.size()) {
            if (jam.endBit) x |= 0x4000;
            if (jam.head) x |= 0x8000;
            y |= static_cast<std::uint32_t>(jam.roadKind) << 10;
        }
        writePoint(w, x, y);
    }
    // The group count for this section is in points, whereas the other overloads return 1 per
    // item.
    return checkedU32(jam.points.size());
}

std::uint32_t writeItem(ByteWriter& w, const TrafficRegulation& r, TrafficGroupLayout& gl) {
    std::uint32_t head = kindsAndRoad(r.kindA, r.kindB, r.roadKind);
    std::uint32_t used = 0xFF770000u;  // kinds, road kind, bits 16..18
    if (r.values) {
        // The two values fill the low 16 bits. Without them those bits stay open to freeHeadBits,
        // which is why the used mask grows only here.
        head |= 1u << 16 | std::uint32_t{(*r.values)[0]} << 8 | (*r.values)[1];
        used |= 0xFFFFu;
    }
    if (r.period) head |= 1u << 17;
    if (r.text) head |= 1u << 18;
    checkFreeBits(r.freeHeadBits, used);
    head |= r.freeHeadBits;

    std::uint32_t t = 0;
    if (r.text) {
        const TrafficTextPart& tp = *r.text;
        // Each entry count gets one byte of the text word.
        if (tp.entries.size() > 255 || tp.codedEntries.size() > 255)
            throw std::invalid_argument("traffic block: more than 255 text entries");
        if (tp.text1) t |= 1u << 31;
        if (tp.text2) t |= 1u << 30;
        // With text 1, two plain entries and one coded entry, the word is 0x80000102.
        t |= static_cast<std::uint32_t>(tp.codedEntries.size()) << 8 |
             static_cast<std::uint32_t>(tp.entries.size());
    }

    gl.items.push_back(w.size());
    w.u32le(head);
    // The optional parts carry no tags. A reader finds them from the head bits alone, so period,
    // text and lines must keep this order.
    if (r.period) {
        w.u32le(timeWord((*r.period)[0]));
        w.u32le(timeWord((*r.period)[1]));
    }
    if (r.text) {
        const TrafficTextPart& tp = *r.text;
        w.u32le(t);
        if (tp.text1) text32(w, *tp.text1);
        if (tp.text2) text32(w, *tp.text2);
        for (const auto& e : tp.entries) text32(w, e);
        // Coded entries come after the plain ones, each followed by its code word.
        for (const auto& e : tp.codedEntries) {
            text32(w, e.text);
            w.u32le(e.code);
        }
    }
    writeLines(w, r.lines, gl);
    return 1;
}

std::uint32_t writeItem(ByteWriter& w, const TrafficObstacle& o, TrafficGroupLayout& gl) {
    std::uint32_t head = kindsAndRoad(o.kindA, o.kindB, o.roadKind);
    checkRange(o.extentKind, 0, 7, "extent kind");
    checkRange(o.extentUnit, 0, 3, "extent unit");
    checkRange(o.extentValue, 0, 63, "extent value");
    // Extent kind 1, unit 2 and value 10 give 0x208A in the low 16 bits.
    head |= static_cast<std::uint32_t>(o.extentKind) << 13 |
            static_cast<std::uint32_t>(o.extentUnit) << 6 |
            static_cast<std::uint32_t>(o.extentValue);
    if (o.timeWord) head |= 1u << 16;
    if (o.wordE) head |= 1u << 17;
    if (o.wordF) head |= 1u << 18;
    if (o.wordG) head |= 1u << 19;
    // The bits left free are 23 and 8 to 12; the fields above take up the rest whether or not they
    // are set.
    checkFreeBits(o.freeHeadBits, ~0x00801F00u);
    head |= o.freeHeadBits;

    // The text fields, in the order their texts follow.
    const std::uint32_t fields[4] = {o.w1 >> 19 & 31, o.w1 >> 14 & 31, o.w2 >> 19 & 31,
                                     o.w2 >> 14 & 31};
    // A text whose field is zero would be dropped without notice, so it is refused. The reverse is
    // allowed: a nonzero field with an empty text writes 32 NUL bytes.
    for (int i = 0; i < 4; ++i)
        if (fields[i] == 0 && !o.texts[i].empty())
            throw std::invalid_argument("traffic block: an obstacle text without its field");
    // Word E's presence alone does not bring a text; its low byte must also be nonzero.
    const bool hasTextE = o.wordE && (*o.wordE & 0xFF) != 0;
    if (!hasTextE && !o.textE.empty())
        throw std::invalid_argument("traffic block: text E without word E's low byte");

    gl.items.push_back(w.size());
    w.u32le(head);
    w.u32le(o.w1);
    w.u32le(o.w2);
    for (int i = 0; i < 4; ++i)
        if (fields[i] != 0) text32(w, o.texts[i]);
    // These parts follow in the order of head bits 16 to 19, with text E directly behind its word.
    if (o.timeWord) w.u32le(*o.timeWord);
    if (o.wordE) {
        w.u32le(*o.wordE);
        if (hasTextE) text32(w, o.textE);
    }
    if (o.wordF) w.u32le(*o.wordF);
    if (o.wordG) w.u32le(*o.wordG);
    writeLines(w, o.lines, gl);
    return 1;
}

// The u32 p of parking places and areas: x part in the high half with the kind in its bits
// 13..15, y part in the low half with its flags.
std::uint32_t placeWord(int kind, const TrafficOffset& p, std::uint32_t yFlags) {
    checkRange(kind, 0, 7, "kind");
    checkOffset(p.x, p.y);
    const std::uint32_t x = p.x | static_cast<std::uint32_t>(kind) << 13;
    // Kind 2, x 5, y 7 and flag 0x8000 give 0x40058007. Written as a little-endian u32, the y half
    // comes first in the block, unlike in writePoint.
    return x << 16 | p.y | yFlags;
}

std::uint32_t writeItem(ByteWriter& w, const TrafficParking& p, TrafficGroupLayout& gl) {
    std::uint32_t flags = 0;
    // Each flag announces one optional part, and the parts are written below in the same order.
    if (p.name) flags |= 0x8000;
    if (p.wordP) flags |= 0x4000;
    if (p.wordQ) flags |= 0x2000;
    const std::uint32_t word = placeWord(p.kind, p.point, flags);
    gl.items.push_back(w.size());
    w.u32le(word);
    if (p.name) text32(w, *p.name);
    if (p.wordP) w.u32le(*p.wordP);
    if (p.wordQ) w.u32le(*p.wordQ);
    return 1;
}

std::uint32_t writeItem(ByteWriter& w, const TrafficArea& a, TrafficGroupLayout& gl) {
    // Both flags share one word: either or both require it, and with neither set it must be
    // missing, or a reader would lose its place.
    if ((a.flag14 || a.flag13) != a.word.has_value())
        throw std::invalid_argument("traffic block: an area's word goes with y bit 14 or 13");
    std::uint32_t flags = 0;
    if (a.name) flags |= 0x8000;
    if (a.flag14) flags |= 0x4000;
    if (a.flag13) flags |= 0x2000;
    const std::uint32_t word = placeWord(a.kind, a.point, flags);
    gl.items.push_back(w.size());
    w.u32le(word);
    if (a.name) text32(w, *a.name);
    if (a.word) w.u32le(*a.word);
    return 1;
}

template <class Item>
void writeSection(ByteWriter& w, std::size_t headField,
                  const std::optional<TrafficSectionDesc<Item>>& section, TrafficSectionLayout& sl) {
    // An absent section leaves its head field zero, which sectionStart reports as absent.
    if (!section) return;
    const std::size_t start = w.size();
    sl.start = start;
    w.putU32le(headField, checkedU32(start));
    const auto& groups = section->groups;
    // The section opens with a zero word, then the group count at byte 4 and the offset table at
    // byte 8; the functions that patch blocks rely on these positions.
    w.u32le(0);
    w.u32le(checkedU32(groups.size()));
    const std::size_t table = w.size();
    // The table is reserved as zeros and filled in later, since a group's offset is known only
    // once the groups before it are written.
    w.zeros(4 * groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A missing group still gets a layout entry, so layout indexes match the table; its table
        // entry stays 0.
        sl.groups.emplace_back();
        if (!groups[g]) continue;
        TrafficGroupLayout gl;
        gl.start = w.size();
        // Offsets count 4-byte words from the section start. The division is exact because points,
        // words and 32-byte texts are all multiples of four. With a single group the table ends at
        // byte 12, so the offset is 3.
        w.putU32le(table + 4 * g, checkedU32((gl.start - start) / 4));
        w.u32le(groups[g]->base.longitude);
        w.u32le(groups[g]->base.latitude);
        const std::size_t countAt = w.size();
        // This placeholder is patched after the loop, because a congestion item adds its number of
        // points and not 1.
        w.u32le(0);
        std::size_t count = 0;
        for (const Item& item : groups[g]->items) count += writeItem(w, item, gl);
        w.putU32le(countAt, checkedU32(count));
        gl.end = w.size();
        sl.groups.back() = std::move(gl);
    }
    sl.end = w.size();
}

// Reads a u32 of a written block; throws when it lies past the end.
std::uint32_t wordAt(const Bytes& b, std::size_t at) {
    ByteReader r(b);
    r.seek(at);
    return r.u32le();
}

Bytes withWord(const Bytes& block, std::size_t at, std::uint32_t v) {
    // Testing at first keeps the unsigned subtraction from wrapping around.
    if (at > block.size() || block.size() - at < 4)
        throw std::invalid_argument("traffic block: the word lies past the block's end");
    ByteWriter w(block);
    w.putU32le(at, v);
    return w.take();
}

std::size_t sectionStart(const Bytes& block, TrafficSection s) {
    const int i = static_cast<int>(s);
    if (i < 0 || i >= static_cast<int>(kTrafficSections) || block.size() < kTrafficHeadSize)
        throw std::invalid_argument("traffic block: no such section");
    const std::uint32_t start = wordAt(block, 4 * static_cast<std::size_t>(i));
    // Eight bytes cover the zero word and the group count, so groupTableEntry can read the count
    // after this check.
    if (start == 0 || start > block.size() || block.size() - start < 8)
        throw std::invalid_argument("traffic block: the section is absent");
    return start;
}

// The byte offset of the word offset of group g in section s.
std::size_t groupTableEntry(const Bytes& block, TrafficSection s, std::size_t g) {
    const std::size_t start = sectionStart(block, s);
    if (g >= wordAt(block, start + 4))
        throw std::invalid_argument("traffic block: no such group");
    return start + 8 + 4 * g;
}

}  // namespace

TrafficBase TrafficBase::ofMesh(std::int32_t column, std::int32_t row) {
    // 1/8 degree = 450 seconds of longitude, 5 minutes = 300 seconds of latitude.
    const long long lon = static_cast<long long>(column) * 450;
    // Rows count from 90 degrees south: row 1508 is 452400 - 324000 = 128400 seconds, or 35
    // degrees 40 minutes north. Rows below 1080 turn negative and are refused.
    const long long lat = static_cast<long long>(row) * 300 - 90LL * 3600;
    if (column < 0 || lon * 2048 > std::numeric_limits<std::uint32_t>::max() || lat < 0 ||
        lat * 2048 > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("traffic block: mesh outside the base's range");
    return fromSeconds(static_cast<std::uint32_t>(lon), static_cast<std::uint32_t>(lat));
}

Bytes writeTrafficBlock(const TrafficBlockDesc& block, TrafficBlockLayout* layout) {
    TrafficBlockLayout l;
    ByteWriter w;
    w.zeros(kTrafficHeadSize);
    writeSection(w, 0, block.congestion, l.sections[0]);
    writeSection(w, 4, block.regulations, l.sections[1]);
    writeSection(w, 8, block.obstacles, l.sections[2]);
    writeSection(w, 12, block.parking, l.sections[3]);
    writeSection(w, 16, block.areas, l.sections[4]);
    // The layout is handed over after all sections are written, so an exception leaves the
    // caller's copy untouched.
    if (layout) *layout = std::move(l);
    return w.take();
}

Bytes trafficWithSectionOffset(const Bytes& block, TrafficSection s, std::uint32_t offset) {
    const int i = static_cast<int>(s);
    if (i < 0 || i >= static_cast<int>(kTrafficSections))
        throw std::invalid_argument("traffic block: no such section");
    // sectionStart is not consulted, so the offset of an absent section can be set as well.
    return withWord(block, 4 * static_cast<std::size_t>(i), offset);
}

Bytes trafficWithGroupCount(const Bytes& block, TrafficSection s, std::uint32_t count) {
    return withWord(block, sectionStart(block, s) + 4, count);
}

Bytes trafficWithGroupOffset(const Bytes& block, TrafficSection s, std::size_t g,
                             std::uint32_t wordOffset) {
    return withWord(block, groupTableEntry(block, s, g), wordOffset);
}

Bytes trafficWithGroupItemCount(const Bytes& block, TrafficSection s, std::size_t g,
                                std::uint32_t count) {
    const std::size_t entry = groupTableEntry(block, s, g);
    const std::uint32_t words = wordAt(block, entry);
    if (words == 0) throw std::invalid_argument("traffic block: the group is absent");
    // The item count follows the group's two base words, hence the 8. Widening words first keeps
    // the multiplication from wrapping at 32 bits where size_t is larger.
    return withWord(block, sectionStart(block, s) + 4 * std::size_t{words} + 8, count);
}

Bytes trafficWithPointCount(const Bytes& block, const TrafficBlockLayout& layout, TrafficSection s,
                            std::size_t g, std::size_t r, std::uint32_t word) {
    // Records vary in length and have no offset table, so their count words are found through the
    // layout, which must come from writing this same block. The given word replaces the two high
    // bits too.
    if (s != TrafficSection::Regulations && s != TrafficSection::Obstacles)
        throw std::invalid_argument("traffic block: only regulations and obstacles count points");
    const auto& groups = layout.sections[static_cast<std::size_t>(s)].groups;
    if (g >= groups.size() || !groups[g] || r >= groups[g]->pointCounts.size())
        throw std::invalid_argument("traffic block: no such record");
    return withWord(block, groups[g]->pointCounts[r], word);
}

Bytes trafficTruncated(const Bytes& block, std::size_t size) {
    if (size > block.size()) throw std::invalid_argument("traffic block: longer than the block");
    return Bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
}

std::string trafficMeshValue(std::int32_t column, std::int32_t row) {
    // Secondary meshes from 100 degrees east and 0 degrees north.
    const long long cx = static_cast<long long>(column) - 800;
    // Row 1080 is the equator and column 800 is 100 degrees east.
    const long long cy = static_cast<long long>(row) - 1080;
    // cx needs its own sign test because division truncates toward zero: -3 / 8 is 0. For cy the
    // lower limit of 10 already excludes negative values.
    if (cx < 0 || cx / 8 > 99 || cy / 8 < 10 || cy / 8 > 99)
        throw std::invalid_argument("traffic server: mesh outside the regional code's range");
    char buf[16];
    // Column 1118 and row 1508 give cx 318 and cy 428, so the code is 533946.
    std::snprintf(buf, sizeof buf, "%02d%02d%d%d", static_cast<int>(cy / 8),
                  static_cast<int>(cx / 8), static_cast<int>(cy % 8), static_cast<int>(cx % 8));
    return buf;
}

TrafficAnswer trafficDataAnswer(const std::vector<TrafficServedMesh>& meshes,
                                std::string_view meshValue) {
    // The first mesh with this code wins; a repeated mesh is not refused here, unlike in
    // trafficServerConfigJson.
    for (const auto& m : meshes)
        if (trafficMeshValue(m.column, m.row) == meshValue) return {0, writeTrafficBlock(m.block)};
    return {kTrafficMissingStatus, {}};
}

std::string trafficServerConfigJson(const std::vector<TrafficServedMesh>& meshes,
                                    std::string_view time, std::string_view path) {
    using server_json::hex;
    using server_json::jsonString;
    // An empty path leaves the condition out, so the routes then match on the query values alone.
    const std::string where = path.empty() ? "" : ", \"path\": " + jsonString(path);
    // The status travels as a header value, and the body as hex because a block holds arbitrary
    // bytes.
    auto answer = [](std::string_view header, int status, const Bytes& body) {
        return "{\"headers\": [[" + jsonString(header) + ", " +
               jsonString(std::to_string(status)) + "]], \"body_hex\": " +
               jsonString(hex(std::string_view(reinterpret_cast<const char*>(body.data()),
                                               body.size()))) +
               "}";
    };
    std::set<std::string> seen;
    std::string out = "{\"routes\": [";
    out += "{\"match\": {\"RCM\": \"51\", \"type\": \"0\"}" + where + ", \"response\": " +
           answer(kTrafficTimeStatusHeader, 0, Bytes(time.begin(), time.end())) + "}";
    for (const auto& m : meshes) {
        const std::string value = trafficMeshValue(m.column, m.row);
        // Two routes with the same match would leave one of the blocks unreachable or the answer
        // ambiguous.
        if (!seen.insert(value).second)
            throw std::invalid_argument("traffic server: mesh " + value + " served twice");
        out += ", {\"match\": {\"RCM\": \"50\", \"type\": \"100\", \"mesh\": " + jsonString(value) +
               "}" + where + ", \"response\": " +
               answer(kTrafficDataStatusHeader, 0, writeTrafficBlock(m.block)) + "}";
    }
    // This match names no mesh, so a request for a served mesh satisfies it too; it therefore
    // comes after the specific routes and gives the missing status with an empty body.
    out += ", {\"match\": {\"RCM\": \"50\"}" + where + ", \"response\": " +
           answer(kTrafficDataStatusHeader, kTrafficMissingStatus, {}) + "}";
    return out + "]}";
}

}  // namespace datakit
