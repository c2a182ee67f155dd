// Writer of mesh blocks: the decoded map data of one mesh, as the map engine draws it.
//
// Header (32 bytes, little-endian): u16 kind high half, u16 kind low half, u16 code high half,
// u16 code low half, u16 not read, u16 sub-mesh number, 12 bytes not read, then the u16 offsets
// of the road, area, name and symbol sections in 4-byte units (0 = absent).
//
// Two layouts, chosen by the kind's 0x100 bit. Packed (quarter kinds): sections start at
// block + 24 + 4 x offset, a point is one u16 (x low byte, y high byte). Wide (other kinds):
// sections start at block + 4 x offset, a point is two u16 (x, y). The data level comes from the
// kind (0..5).
//
// Road section: packed: u32 count N, N index entries; wide: u32 not read, u32 N, N entries.
// An index entry is u16 group offset (16-bit units from the section start) and u16 (road class
// << 12 | polyline count). Polylines:
//   packed:          attribute, [levels 3..5: 4 bytes if attribute bit 5, 4 bytes if bit 4],
//                    n, n points, u16 trailer
//   wide, level 0-2: attribute, u16 not read, n, n points (x, y in their low 10 bits), trailer
//   wide, level 3-5: attribute, flags, [flags bit 11: u16 not read, u16 L], [4 bytes if
//                    attribute bit 5, 4 if bit 4], n, then each point: x word (low 10 bits the
//                    coordinate, bits 10..15 each add one extra word), y word (low 10 bits, bit
//                    15 adds three words, bit 14 adds an extension), the x extra words, the three
//                    y words, the extension; then with flags bit 11 the next polyline starts L
//                    words after this one's first word, else a u16 trailer follows.
// Area section: u32 count N, N group entries (u16 e0: flags << 10 | element count, u16 e1: the
// group's first element at section start + 4 x e1; an entry with flags 0x3F or count 0 is
// skipped by readers). Element: u16 code word (bits 0..6 element code, bit 7 extension follows,
// bits 8..15 scale bits), u16 attribute (class << 8 | subtype), code - 35 extra words for codes
// 36..40, u16 n, n points, the extension.
// Name section: u16 count, records from section start + 2: u16 code word (bits 0..1 the number
// of extra words), x, y (packed: u8 each; wide: u16 each), u16 name kind, the extra words, u8
// text length, the text (CP932), and in the wide layout the extension when code bit 7 is set.
// Records follow each other without padding.
// Symbol section: u16 count, records from section start + 2: u16 code word, the point (packed:
// one u16; wide: x, y), u16 point kind, and in the wide layout the extension when code bit 7 is
// set.
// Extension: 4 bytes, or 6 when the top two bits of its third byte are both set.
//
// Sections are written in the header's order, each on a 4-byte boundary; area groups start on
// 4-byte boundaries from their section's start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

struct MeshPoint {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

// An extension's bytes: 4, or 6 when (bytes[2] & 0xC0) == 0xC0.
using MeshExtension = Bytes;

struct RoadPoint {
    std::uint16_t x = 0;  // packed: 0..255; wide: 0..1023
    std::uint16_t y = 0;
    // Wide layout at data levels 3 to 5 only:
    std::uint8_t xBits = 0;                               // bits 10..15 of the x word (0..63)
    std::vector<std::uint16_t> xWords{};                  // one per set bit of xBits; zeros when empty
    std::optional<std::array<std::uint16_t, 3>> yWords{}; // y bit 15 and its three words
    std::optional<MeshExtension> extension{};             // y bit 14
};

struct Polyline {
    std::uint16_t attribute = 0;
    // Data levels 3 to 5: the four bytes that attribute bit 5 (0x20) and bit 4 (0x10) add.
    std::array<std::uint8_t, 4> bytes20{};
    std::array<std::uint8_t, 4> bytes10{};
    std::uint16_t word2 = 0;   // wide, levels 0 to 2: the word after the attribute
    // Wide, levels 3 to 5: the flags word. With bit 11 the polyline carries its length L in words.
    std::uint16_t flags = 0;
    std::uint16_t lengthWord = 0;          // length form: the word before L
    std::uint16_t padWords = 0;            // length form: zero words after the points, within L
    std::optional<std::uint16_t> length{}; // length form: L; counted by the writer unless given
    std::uint16_t trailer = 0;             // the word after the points (not in the length form)
    std::vector<RoadPoint> points{};
};

struct RoadGroup {
    std::uint8_t roadClass = 1;              // 4 bits; readers draw 1..11
    std::vector<Polyline> polylines{};
    std::optional<std::uint16_t> count{};    // 12 bits; polylines.size() unless given
};

struct RoadSection {
    std::uint32_t word0 = 0;  // wide layout: the u32 at the section start, not read
    std::vector<RoadGroup> groups{};
};

struct AreaElement {
    std::uint8_t code = 33;          // 32 line, 33 polygon, 36..40 polygon with extra words
    std::uint8_t scaleBits = 0xFF;   // bits 8..15 of the code word
    std::uint8_t areaClass = 0;      // attribute bits 8..15
    std::uint8_t subtype = 0;        // attribute bits 0..7
    std::vector<std::uint16_t> extraWords{};  // codes 36..40: code - 35 words; zeros when empty
    std::vector<MeshPoint> points{};          // packed: 0..255 each
    std::optional<MeshExtension> extension{}; // sets code word bit 7
};

struct AreaGroup {
    std::vector<AreaElement> elements{};
    std::uint8_t flags = 0;               // e0 bits 10..15; 0x3F marks the entry skipped
    std::optional<std::uint16_t> count{}; // e0 bits 0..9; elements.size() unless given
};

struct AreaSection {
    std::vector<AreaGroup> groups{};
};

struct NameSection {
    struct Record {
        // Code word: scale bits in 8..15; low byte 24 marks a name carrying its point's symbol.
        // Bits 0..1 come from extraWords and, in the wide layout, bit 7 from extension.
        std::uint16_t code = 0xFF00;
        std::uint16_t x = 0;                      // packed: 0..255
        std::uint16_t y = 0;
        std::uint16_t kind = 0;                   // name kind: class << 8 | subtype
        std::vector<std::uint16_t> extraWords{};  // 0..3
        std::string text{};                       // CP932, at most 255 bytes; lines split by CR LF
        std::optional<MeshExtension> extension{}; // wide layout only
    };
    std::vector<Record> records{};
};

struct SymbolSection {
    struct Record {
        std::uint16_t code = 0xFF00;              // code word; in the wide layout bit 7 comes from extension
        std::uint16_t x = 0;                      // packed: 0..255
        std::uint16_t y = 0;
        std::uint16_t kind = 0;                   // point kind: class << 8 | subtype
        std::optional<MeshExtension> extension{}; // wide layout only
    };
    std::vector<Record> records{};
};

struct MeshBlock {
    std::uint32_t kind = 0x10013;               // a map data kind: gives the layout and data level
    std::uint32_t code = 0;
    std::uint16_t sub = 0;                      // sub-mesh number (quarter kinds)
    std::uint16_t word8 = 0;                    // bytes 8..9, not read by the drawing
    std::array<std::uint8_t, 12> reserved{};    // bytes 12..23, not read by the drawing
    std::optional<RoadSection> roads{};         // absent sections get offset 0
    std::optional<AreaSection> areas{};
    std::optional<NameSection> names{};
    std::optional<SymbolSection> symbols{};
};

// Byte offsets from the block's start.
struct MeshBlockLayout {
    bool packed = false;
    int level = 0;
    std::size_t roads = 0;    // section starts, 0 when absent
    std::size_t areas = 0;
    std::size_t names = 0;
    std::size_t symbols = 0;
    std::vector<std::size_t> roadEntries;              // index entries
    std::vector<std::vector<std::size_t>> polylines;   // per group, per polyline: its first word
    std::vector<std::size_t> areaEntries;              // group entries
    std::vector<std::vector<std::size_t>> elements;    // per group, per element: its code word
    std::vector<std::size_t> nameRecords;
    std::vector<std::size_t> symbolRecords;
    std::size_t size = 0;
};

// The section offset stored in the header for a section starting at `start`.
std::uint16_t meshSectionOffset(bool packed, std::size_t start);

// Throws std::invalid_argument for a description the format cannot hold: a kind that is not
// map data, coordinates beyond their field, per-point extras or extensions where the layout has
// none, a wrong number of extra words, an extension of the wrong size, a text above 255 bytes,
// counts and offsets beyond their fields.
Bytes writeMeshBlock(const MeshBlock& block, MeshBlockLayout* layout = nullptr);

}  // namespace datakit
