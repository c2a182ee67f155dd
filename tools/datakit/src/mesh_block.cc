/*
 * Serialises one mesh block: a header, then up to four optional sections for roads, areas, names
 * and symbols. writeMeshBlock derives the layout from the block's kind, and the section writers
 * consult it through a shared Context. Offsets are reserved as zeros and patched once the data
 * they point at has a position. Values are checked before being packed into bit fields, because an
 * oversized one would change its neighbours; a failed check throws. Along the way the writers note
 * in MeshBlockLayout where each record landed.
 */
#include "datakit/mesh_block.h"

#include <bit>
#include <stdexcept>

#include "datakit/mesh_code.h"

namespace datakit {
namespace {

constexpr std::size_t kPackedBase = 24;
constexpr std::uint16_t kMaxWideRoadCoordinate = 0x3FF;
constexpr std::uint16_t kMaxPackedCoordinate = 0xFF;
constexpr std::uint16_t kLengthFormFlag = 0x800;

// The two settings are independent: packed makes points one word instead of two, and a level of 3
// or more selects the detailed polyline form.
struct Context {
    bool packed = false;
    int level = 0;
};

// Does not return, so code after a check can take the limit as met.
void fail(const std::string& what) { throw std::invalid_argument("mesh block: " + what); }

void writeExtension(ByteWriter& w, const MeshExtension& e) {
    // The extension tells its own length: if the top two bits of its third byte are set it has 6
    // bytes, otherwise 4. So 0xC5 there means 6 and 0x85 means 4. The size test comes first to
    // keep e[2] in range.
    const bool longForm = e.size() >= 3 && (e[2] & 0xC0) == 0xC0;
    if (e.size() != (longForm ? 6u : 4u)) fail("an extension of " + std::to_string(e.size()) + " bytes");
    w.raw(e);
}

// The max argument matters only for wide points; packed ones are limited to a byte each. Packed x
// 18 and y 52 are written as bytes 12 34 in hex.
void writePoint(ByteWriter& w, const Context& c, std::uint16_t x, std::uint16_t y, std::uint16_t max) {
    if (c.packed) {
        if (x > kMaxPackedCoordinate || y > kMaxPackedCoordinate) fail("a packed point above 255");
        w.u16le(x | (y << 8));
    } else {
        if (x > max || y > max) fail("a point beyond its field");
        w.u16le(x).u16le(y);
    }
}

// Three forms come out of this: packed at any level, wide below level 3 with word2, and wide from
// level 3 with a flags word. Only the last allows extra words per point and a stored length.
void writePolyline(ByteWriter& w, const Context& c, const Polyline& p) {
    const std::size_t first = w.size();
    const bool detailed = c.level >= 3;
    const bool wideDetailed = !c.packed && detailed;
    const bool lengthForm = wideDetailed && (p.flags & kLengthFormFlag) != 0;
    if (!wideDetailed && p.flags != 0) fail("a flags word outside the wide detailed layout");
    if (p.points.size() > 0xFFFF) fail("more than 65,535 points");

    w.u16le(p.attribute);
    if (!c.packed && !detailed) w.u16le(p.word2);
    std::size_t lengthAt = 0;
    if (wideDetailed) {
        w.u16le(p.flags);
        if (lengthForm) {
            w.u16le(p.lengthWord);
            // The length is known only after the points, so its place is remembered and patched at
            // the end.
            lengthAt = w.size();
            w.u16le(0);
        }
    }
    if (detailed) {
        // The attribute bits alone decide whether these bytes are present, so attribute and arrays
        // must agree. Both packed and wide detailed polylines carry them.
        if (p.attribute & 0x20) w.raw(p.bytes20.data(), p.bytes20.size());
        if (p.attribute & 0x10) w.raw(p.bytes10.data(), p.bytes10.size());
    }
    w.u16le(static_cast<std::uint32_t>(p.points.size()));
    for (const auto& pt : p.points) {
        const bool extras = pt.xBits != 0 || !pt.xWords.empty() || pt.yWords || pt.extension;
        if (!wideDetailed) {
            if (extras) fail("per-point extra words outside the wide detailed layout");
            writePoint(w, c, pt.x, pt.y, kMaxWideRoadCoordinate);
            continue;
        }
        if (pt.x > kMaxWideRoadCoordinate || pt.y > kMaxWideRoadCoordinate) fail("a road point above 1023");
        if (pt.xBits > 0x3F) fail("x bits beyond bits 10..15");
        // Each set x bit announces one extra word after the point: bits 000101 call for two. An
        // empty xWords stands for that many zero words, while any other count is refused.
        const int xExtra = std::popcount(static_cast<unsigned>(pt.xBits));
        if (!pt.xWords.empty() && pt.xWords.size() != static_cast<std::size_t>(xExtra))
            fail("x extra words that do not match the x bits");
        w.u16le(pt.x | (static_cast<std::uint32_t>(pt.xBits) << 10));
        // Coordinates end at 1023, which leaves the high bits free. The extra data has to follow
        // in the order x words, y words, extension.
        w.u16le(pt.y | (pt.yWords ? 0x8000u : 0u) | (pt.extension ? 0x4000u : 0u));
        for (int i = 0; i < xExtra; ++i) w.u16le(pt.xWords.empty() ? 0 : pt.xWords[static_cast<std::size_t>(i)]);
        if (pt.yWords)
            for (std::uint16_t v : *pt.yWords) w.u16le(v);
        if (pt.extension) writeExtension(w, *pt.extension);
    }
    if (lengthForm) {
        w.zeros(2u * p.padWords);
        // Counts from the attribute word through the padding, including the length word itself.
        // Two plain points without optional bytes or padding give 5 + 4 = 9 words. A supplied
        // length is written as it stands instead.
        const std::size_t words = (w.size() - first) / 2;
        if (!p.length && words > 0xFFFF) fail("a polyline longer than 65,535 words");
        w.putU16le(lengthAt, p.length ? *p.length : static_cast<std::uint32_t>(words));
    } else {
        if (p.padWords != 0 || p.length) fail("a polyline length without flags bit 11");
        w.u16le(p.trailer);
    }
}

void writeRoads(ByteWriter& w, const Context& c, const RoadSection& s, MeshBlockLayout& l) {
    const std::size_t start = w.size();
    if (!c.packed) w.u32le(s.word0);
    w.u32le(static_cast<std::uint32_t>(s.groups.size()));
    const std::size_t entries = w.size();
    // Entries are reserved ahead of the groups and filled in as each group's start becomes known.
    w.zeros(4 * s.groups.size());
    for (std::size_t g = 0; g < s.groups.size(); ++g) {
        const auto& group = s.groups[g];
        // In words from the start of the section, including its leading fields. With two groups
        // the first offset is (4 + 4 + 8) / 2 = 8 in the wide layout and 6 in the packed one,
        // which lacks word0.
        const std::size_t offsetWords = (w.size() - start) / 2;
        if (offsetWords > 0xFFFF) fail("a road group beyond a 16-bit word offset");
        // A given count is recorded even if it differs from the number of polylines written below.
        const std::size_t count = group.count ? *group.count : group.polylines.size();
        if (count > 0xFFF) fail("more than 4,095 polylines in a group");
        if (group.roadClass > 0xF) fail("a road class above 15");
        const std::size_t at = entries + 4 * g;
        w.putU16le(at, static_cast<std::uint32_t>(offsetWords));
        // The class takes the top four bits: class 3 with 5 polylines is 0x3005.
        w.putU16le(at + 2, (static_cast<std::uint32_t>(group.roadClass) << 12) | static_cast<std::uint32_t>(count));
        l.roadEntries.push_back(at);
        l.polylines.emplace_back();
        for (const auto& p : group.polylines) {
            l.polylines.back().push_back(w.size());
            writePolyline(w, c, p);
        }
    }
}

void writeAreas(ByteWriter& w, const Context& c, const AreaSection& s, MeshBlockLayout& l) {
    const std::size_t start = w.size();
    w.u32le(static_cast<std::uint32_t>(s.groups.size()));
    const std::size_t entries = w.size();
    w.zeros(4 * s.groups.size());
    for (std::size_t g = 0; g < s.groups.size(); ++g) {
        const auto& group = s.groups[g];
        while ((w.size() - start) % 4) w.u8(0);
        // Counted in 4-byte units, unlike road groups, which is why the loop above pads first.
        // With three groups the first offset is (4 + 12) / 4 = 4.
        const std::size_t offsetUnits = (w.size() - start) / 4;
        if (offsetUnits > 0xFFFF) fail("an area group beyond a 16-bit offset");
        const std::size_t count = group.count ? *group.count : group.elements.size();
        if (count > 0x3FF) fail("more than 1,023 elements in a group");
        if (group.flags > 0x3F) fail("group flags beyond bits 10..15");
        const std::size_t at = entries + 4 * g;
        // Here flags and count come before the offset, the reverse of a road entry. Flags 2 with 5
        // elements give 0x0805.
        w.putU16le(at, (static_cast<std::uint32_t>(group.flags) << 10) | static_cast<std::uint32_t>(count));
        w.putU16le(at + 2, static_cast<std::uint32_t>(offsetUnits));
        l.areaEntries.push_back(at);
        l.elements.emplace_back();
        for (const auto& e : group.elements) {
            l.elements.back().push_back(w.size());
            // Bit 7 of the same byte marks an extension, so the code must stay below it.
            if (e.code > 0x7F) fail("an element code above 127");
            w.u16le(e.code | (e.extension ? 0x80u : 0u) | (static_cast<std::uint32_t>(e.scaleBits) << 8));
            w.u16le((static_cast<std::uint32_t>(e.areaClass) << 8) | e.subtype);
            // Codes 36 to 40 carry 1 to 5 extra words, so code 38 has 3; other codes have none. If
            // the words are left empty, zeros are written in their place.
            const std::size_t extra = (e.code >= 36 && e.code <= 40) ? e.code - 35u : 0u;
            if (!e.extraWords.empty() && e.extraWords.size() != extra)
                fail("element code " + std::to_string(e.code) + " with " + std::to_string(e.extraWords.size()) +
                     " extra words");
            for (std::size_t i = 0; i < extra; ++i) w.u16le(e.extraWords.empty() ? 0 : e.extraWords[i]);
            if (e.points.size() > 0xFFFF) fail("more than 65,535 points");
            w.u16le(static_cast<std::uint32_t>(e.points.size()));
            for (const auto& p : e.points) writePoint(w, c, p.x, p.y, 0xFFFF);
            if (e.extension) writeExtension(w, *e.extension);
        }
    }
}

// In the wide layout bit 7 is set by the writer when an extension follows, so callers may not set
// it themselves. In the packed layout the bit passes through unchanged and no extension can be
// written.
void checkCodeWord(const Context& c, std::uint16_t code, bool hasExtension, const char* what) {
    if (!c.packed && (code & 0x80)) fail(std::string(what) + " code word with bit 7: give the extension");
    if (c.packed && hasExtension) fail(std::string(what) + " extension in the packed layout");
}

void writeNames(ByteWriter& w, const Context& c, const NameSection& s, MeshBlockLayout& l) {
    if (s.records.size() > 0xFFFF) fail("more than 65,535 names");
    w.u16le(static_cast<std::uint32_t>(s.records.size()));
    for (const auto& r : s.records) {
        l.nameRecords.push_back(w.size());
        checkCodeWord(c, r.code, r.extension.has_value(), "a name");
        // The low two bits hold the number of extra words, which also limits it to 3. Code 0x40
        // with two extra words and an extension becomes 0xC2.
        if (r.code & 0x3) fail("a name code word with bits 0..1: give the extra words");
        if (r.extraWords.size() > 3) fail("more than 3 extra words in a name");
        if (r.text.size() > 0xFF) fail("a name above 255 bytes");
        w.u16le(r.code | static_cast<std::uint32_t>(r.extraWords.size()) | (r.extension ? 0x80u : 0u));
        if (c.packed) {
            if (r.x > kMaxPackedCoordinate || r.y > kMaxPackedCoordinate) fail("a packed point above 255");
            w.u8(r.x).u8(r.y);
        } else {
            w.u16le(r.x).u16le(r.y);
        }
        w.u16le(r.kind);
        for (std::uint16_t v : r.extraWords) w.u16le(v);
        // The length is in bytes and nothing pads the text, so the next record may start at an odd
        // offset; alignment returns only with the next section.
        w.u8(static_cast<std::uint32_t>(r.text.size()));
        w.raw(r.text);
        if (r.extension) writeExtension(w, *r.extension);
    }
}

void writeSymbols(ByteWriter& w, const Context& c, const SymbolSection& s, MeshBlockLayout& l) {
    if (s.records.size() > 0xFFFF) fail("more than 65,535 symbols");
    w.u16le(static_cast<std::uint32_t>(s.records.size()));
    for (const auto& r : s.records) {
        l.symbolRecords.push_back(w.size());
        checkCodeWord(c, r.code, r.extension.has_value(), "a symbol");
        // Symbols have no extra-word count, so bits 0 and 1 of the code stay as the caller set
        // them.
        w.u16le(r.code | (r.extension ? 0x80u : 0u));
        writePoint(w, c, r.x, r.y, 0xFFFF);
        w.u16le(r.kind);
        if (r.extension) writeExtension(w, *r.extension);
    }
}

}  // namespace

// Packed blocks count from byte 24 and wide ones from 0, both in 4-byte units. A section at byte
// 32 is stored as 2 when packed and 8 when wide.
std::uint16_t meshSectionOffset(bool packed, std::size_t start) {
    const std::size_t base = packed ? kPackedBase : 0;
    if (start < base || (start - base) % 4 != 0) fail("a section off its 4-byte grid");
    const std::size_t units = (start - base) / 4;
    if (units > 0xFFFF) fail("a section beyond a 16-bit offset");
    return static_cast<std::uint16_t>(units);
}

Bytes writeMeshBlock(const MeshBlock& block, MeshBlockLayout* layoutOut) {
    Context c;
    c.level = dataLevelOf(block.kind);
    if (c.level < 0) fail("kind " + std::to_string(block.kind) + " is not map data");
    c.packed = (block.kind & kQuarterKindBit) != 0;

    MeshBlockLayout l;
    l.packed = c.packed;
    l.level = c.level;
    ByteWriter w;
    w.u16le(block.kind >> 16).u16le(block.kind & 0xFFFF);
    w.u16le(block.code >> 16).u16le(block.code & 0xFFFF);
    w.u16le(block.word8).u16le(block.sub);
    w.raw(block.reserved.data(), block.reserved.size());
    // The offsets are patched at bytes 24 to 30, so the fields before them must add up to exactly
    // 24 bytes. An absent section keeps offset 0, which no real one can have, since the first
    // starts at byte 32.
    w.zeros(8);  // section offsets, set below

    const auto section = [&](std::size_t headerAt, std::size_t& start, const auto& body, auto writer) {
        if (!body) return;
        // Aligning has to come before start is taken, or the offset would be off its grid after a
        // section of uneven length.
        w.align(4);
        start = w.size();
        w.putU16le(headerAt, meshSectionOffset(c.packed, start));
        writer(w, c, *body, l);
    };
    section(24, l.roads, block.roads, writeRoads);
    section(26, l.areas, block.areas, writeAreas);
    section(28, l.names, block.names, writeNames);
    section(30, l.symbols, block.symbols, writeSymbols);

    l.size = w.size();
    if (layoutOut) *layoutOut = std::move(l);
    return w.take();
}

}  // namespace datakit
