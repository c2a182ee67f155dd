// Writers of the route data blocks that the search reads besides the network blocks: the
// detailed and coarse link blocks, the area index, the corridor block, the upper-parcel table,
// the expansion blocks, the regulation blocks, the toll bodies' name, gate-to-link and fare
// blocks, and the reverse network files.
//
// Every block but the link blocks opens with the 32-byte route block header of
// route_data_set.h (word 0 the class, word 1 the kind, words 2 and 3 the normalised mesh key).
//
// Detailed link block (kind 0x13, one per detailed mesh) and coarse link block (kind 0x11, one
// per coarse mesh), little-endian u16 words unless stated:
//   byte 0 u16 class (1), byte 2 u16 kind, bytes 4..7 u32 mesh code (column index in the high
//   half, row index in the low half; an index is coarse x 16 + sub, sub 0..4), byte 16 u16 mesh
//   width in metres, byte 20 u16 mesh height in metres, byte 24 u16 directory offset in 4-byte
//   units (0: no links).
//   Directory: u16 word offset (from the directory) of the boundary table, u16 word offset of the
//   parcel table, u32 group count, then one u32 per link group: bits 0..15 word offset of the
//   group's first link record, bits 16..27 number of records, bits 28..31 group class (15: a
//   group nobody reads).
//   Link record: u16 attr (bit 15 main road, bits 10..13 road class, 0x3C00 or bit 14 not
//   routable, bit 6 one extra word after every point, bits 5 and 4 four extra header bytes each),
//   u16 flags (bits 12..14 passage code, bit 10 conditional passage, bit 11 length field and
//   regulation trailer, bits 0..7 index of the link's regulation word); when flags bit 11: two
//   words, the second the record's whole length in words; the four bytes of attr bit 5, those of
//   attr bit 4; u16 point count; the points; u16 back link (word distance from the record's first
//   word to this word); when flags bit 11 the regulation trailer: u16 k, u16 m, (k + 1) / 2 words
//   of k index bytes (byte j in word j / 2, the high byte for even j), m regulation words (bits
//   12..15 class, bits 0..11 pattern).
//   Point: u16 xWord (bits 0..9 x, bits 10..15 presence of the optional x fields), u16 yWord (bits
//   0..9 y, bits 11..13 point code, 7 on the record's last point; bits 15 and 14 presence of the
//   y fields); the present x fields in the order of bits 15 (stretch link), 14 (reverse link),
//   13, 12, 11 (next node: signed word distance to the next point of the same node; the points
//   of a node form a circle), 10 (crossing: bits 13..15 direction 1 north, 2 west, 3 east,
//   4 south, bits 0..12 boundary number); three turn-regulation words when yWord bit 15; two
//   words when yWord bit 14, and a third when the second has bits 6 and 7 set; the extra word of
//   attr bit 6.
//   Boundary table: u32 count, then (u16 word offset of a point from the directory, u16 boundary
//   number). Parcel table: u32 count (at most 4), then u32 entries: parcel << 16 | (x limit / 4)
//   << 8 | (y limit / 4).
//   Point attributes (the two words of yWord bit 14): an attribute pair is a low word and a high
//   word; the low word and bits 0..1 of the high word make an 18-bit word offset from the
//   directory, bits 8..14 of the high word are the attribute's kind. A high word with bits 6..7
//   equal to 0x80 leads instead to a list of (bits 8..14) pairs; otherwise bits 6..7 are not 0
//   and the field is the only pair. A crossing name is a pair of kind 0x10 whose target is the
//   word 0x9F00, a length byte and the name's CP932 bytes. The name targets follow the parcel
//   table, each padded to whole words.
//
// Area index (kind 0x3103, one per primary mesh): header word 8 the word offset of the index
// area; there a u16 not read, 96 cell descriptors of 4 bytes (u16: low byte type, high byte
// division; i16 first parcel) for cell x digit + 12 x y digit, and at byte 386 of the area a u16
// record count and records of 14 bytes: u16 parcel, u16 value A, u16 area pattern, three u16 not
// read, u16 size.
//
// Corridor block (kind 0x3107, one per primary mesh): header word 8 the number n of middle-level
// parcels of the mesh; word 12 + p the word offset of part p's record list: a u16 count and
// records of u16 key low half, u16 key high half (the other primary mesh), u16 m, and per part q
// of the other mesh four u16: count, word offset of a list of count u16 top-level parcels, two
// words not read.
//
// Upper-parcel table (kind 0x3010, nationwide): header word 8 the word offset of a u16 count and
// records of four u16: key low half, key high half (a primary mesh), descriptor (low byte type:
// 0 none, 3 divided, other one parcel; for type 3 bits 8..11 and 12..15 the division), first
// parcel.
//
// Expansion blocks (kinds 0x2208 and 0x2108 level 1, 0x2110 level 2, one per parcel): header
// word 8 the number of links, from byte 24 one u16 word offset per link: an even offset o names
// the record at word o read forward, an odd offset the record at word o - 1 read backward.
// Level-1 record: u32 key, u16 n, n sub-records {u16 cell word, u16 m, m u16 point words}.
// Level-2 record: u16 n, n sub-records {u16 parcel word, u16 m, m pairs (u16 link, u16 length
// word)}.
//
// Regulation index (kind 0x1101, nationwide): header words 8 and 9 the word offsets of two
// tables, each a u16 count and u16 mesh numbers (the first for the upper levels, the second for
// the base level). Date regulation blocks (kinds 0x1111 and 0x1221, one per mesh): at word 8's
// offset a u16 count and records of three u16 (start, end, list offset; a date is month << 8 |
// day), at word 9's offset the link lists: list offset r gives a u16 count and link indexes at
// word (word 9's value + r).
//
// Toll name tables (class 5 kinds 0x1101 line names and 0x1291 gate names of a toll body's
// volume): u16 word 0 the class 5, word 1 the kind, words 2 and 3 the key's high and low half,
// word 12 the number of (u16 key, u16 word offset) pairs that start at word 14; at each offset a
// length byte and that many bytes of the name.
//
// Gate-to-link table (class 5 kind 0x1221 of a toll body's volume, key group << 16): words 0 to 3
// as the name tables, word 12 the number of entries, word 13 zero, from word 14 the entries of
// four u16 (route link key, gate id, position, flags: a bit of 0xC000 an entrance, of 0x3000 an
// exit), ascending by key.
//
// Fare block (class 5 kind 0x1293, key 0x6000 << 16 | the entrance gate's key, or 0x2000 << 16 |
// key): words 0 to 3 as the name tables, word 8 the word offset of the fare groups, word 9 the
// word offset of the gate list (a u16 count and the gate ids; a gate's 1-based place in it is its
// exit position). The fare groups: a u16 count, then per group u16 n (its number of gates), u16
// the entrance's 1-based position in it, u16 e, e entries of five u16 (value, mesh, link, mesh,
// link: the route links that lead into the group), and the fare table of (gate count) x n u16,
// the fare from entrance position i to exit position j at (j - 1) x n + (i - 1) (0xFFFF: none).
// A fare block prices only to the gates of its list: an entry's value is 0, or, for a link from
// which the toll road leads out of the block's fare area to a gate that is not listed (a fare
// boundary inside the toll road), the 1-based list position of the boundary gate, where the
// fare of this area ends and the route is priced on from that gate's own fare block.
//
// Special charges of a toll body ("BODYnn/OVCHG002.STD" beside its volume): u32 count n, n
// records of six i32 (entrance mesh, entrance link, exit mesh, exit link, charge, a word not
// read), then four bytes not read: 8 + 24 n bytes in all.
//
// Reverse network files: "REV/<class << 16 | kind>/<parcel << 16>.<ext>" in lower-case
// hexadecimal of eight digits, ext r2p for 0x3206, r3a for 0x3104, r3b for 0x3105. They list, per
// link of the network block of that kind and parcel, the links that may follow it in the
// direction of travel (the network block itself lists the links that lead into each link):
// u16 words, word 12 the word offset of the link table, word 13 the number of links, word 14 the
// word offset of the connection table, word 15 the number of connections (words 0 to 3 the route
// block header's class, kind and key, the rest of the first 16 words zero). A link entry is five
// u16: the mesh word of the block its other-mesh connections lead into (0xFFFF none), the index
// of its first connection (0xFFFF none), 0, its base connection code, 0. A connection is two u16:
// bits 0..13 its code (the base code plus 3 for a turn of class 1, 5 for class 2, 10 for class
// 3), then bits 0..13 the following link, bit 14 on the link's last connection, bit 15 when the
// following link lies in the other mesh.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"
#include "datakit/route_data_set.h"

namespace datakit {

inline constexpr std::uint16_t kKindDetailLinks = 0x13;
inline constexpr std::uint16_t kKindCoarseLinks = 0x11;
inline constexpr std::uint16_t kKindAreaIndex = 0x3103;
inline constexpr std::uint16_t kKindCorridor = 0x3107;
inline constexpr std::uint16_t kKindUpperParcels = 0x3010;
inline constexpr std::uint16_t kKindShapeBase = 0x2208;
inline constexpr std::uint16_t kKindShapeUpper = 0x2108;
inline constexpr std::uint16_t kKindExpansion = 0x2110;
inline constexpr std::uint16_t kKindRegulationIndex = 0x1101;
inline constexpr std::uint16_t kKindUpperRegulations = 0x1111;
inline constexpr std::uint16_t kKindBaseRegulations = 0x1221;

inline constexpr std::uint16_t kPointLast = 7;  // point code of a record's last point

// Crossing directions (bits 13..15 of a crossing field).
inline constexpr std::uint16_t kCrossNorth = 1;
inline constexpr std::uint16_t kCrossWest = 2;
inline constexpr std::uint16_t kCrossEast = 3;
inline constexpr std::uint16_t kCrossSouth = 4;

// ---- detailed and coarse link blocks ----

struct DetailPoint {
    std::uint16_t x = 0;  // 0..512
    std::uint16_t y = 0;
    // Point code 0..7; unset: 7 on the record's last point, 0 elsewhere.
    std::optional<std::uint16_t> code{};
    std::optional<std::uint16_t> stretchLink{};   // x field of bit 15
    std::optional<std::uint16_t> reverseLink{};   // bit 14
    std::optional<std::uint16_t> field13{};       // bit 13, not interpreted
    std::optional<std::uint16_t> field12{};       // bit 12, not interpreted
    // Bit 11. A point with a node id joins the circle of the block's points with that id: the
    // writer fills in the word distance to the next one (itself for a node of one point).
    std::optional<std::uint32_t> node{};
    std::optional<std::int16_t> nextNode{};       // bit 11 as given (instead of a node id)
    // Bit 10: direction (kCross*) << 13 | boundary number. The writer lists every crossing point
    // in the boundary table under its boundary number.
    std::optional<std::uint16_t> crossing{};
    std::optional<std::array<std::uint16_t, 3>> turnRegulations{};  // yWord bit 15
    // yWord bit 14: two words, or three when the second has bits 6 and 7 set.
    std::optional<std::vector<std::uint16_t>> yExtra{};
    // yWord bit 14 as a crossing name (CP932 bytes, at most 255): the field is the name's pair
    // (high word 0x1040), or, when `crossingNameListed`, leads to a list of two pairs, one of
    // kind 0x05 whose target is a word 0 and then the name's.
    std::optional<std::string> crossingName{};
    bool crossingNameListed = false;
    std::uint16_t extraWord = 0;  // written after the point when the record's attr has bit 6
};

inline constexpr std::uint16_t kAttributeCrossingName = 0x10;
inline constexpr std::uint16_t kCrossingNameMark = 0x9F00;

struct DetailLink {
    // Bits 4, 5 and 6 of attr and bit 11 of flags are set by the writer from the fields below.
    std::uint16_t attr = 0;
    std::uint16_t flags = 0;
    std::optional<std::array<std::uint8_t, 4>> field5{};  // attr bit 5
    std::optional<std::array<std::uint8_t, 4>> field4{};  // attr bit 4
    bool pointWords = false;                              // attr bit 6
    std::vector<DetailPoint> points{};
    // flags bit 11: the length field and the regulation trailer.
    bool trailer = false;
    std::vector<std::uint8_t> regulationIndexes{};  // k bytes
    std::vector<std::uint16_t> regulations{};       // m words
};

struct DetailGroup {
    std::uint8_t groupClass = 0;  // 15: a group nobody reads
    std::vector<DetailLink> links{};
};

struct DetailParcel {
    std::uint16_t parcel = 0;
    std::uint16_t xLimit = 512;  // multiples of 4, at most 1,020
    std::uint16_t yLimit = 512;
};

struct DetailBlock {
    std::uint16_t kind = kKindDetailLinks;  // 0x13 or 0x11
    std::uint32_t mesh = 0;                 // column index << 16 | row index
    std::uint16_t width = 0;                // metres; 0 leaves the reader's default
    std::uint16_t height = 0;
    bool noDirectory = false;               // directory offset 0: no links
    std::vector<DetailGroup> groups{};
    std::vector<DetailParcel> parcels{};
};

struct DetailBlockLayout {
    std::size_t directory = 0;  // byte offsets from the block's start
    std::size_t boundaryTable = 0;
    std::size_t parcelTable = 0;
    std::vector<std::vector<std::size_t>> records;               // [group][link]
    std::vector<std::vector<std::vector<std::size_t>>> points;   // [group][link][point]
};

// Throws std::invalid_argument for a kind other than 0x13 and 0x11, a coordinate above 1,023,
// a point code above 7, a record without points, more than 4 parcels or a limit that is not a
// multiple of 4 up to 1,020, a group of more than 4,095 records or a class above 15, a y field
// of the wrong length, a node id beside a next-node word, a crossing name beside other y fields
// or longer than 255 bytes, a block whose word offsets pass 16 bits, or a name target beyond an
// 18-bit word offset.
Bytes buildDetailBlock(const DetailBlock& block, DetailBlockLayout* layout = nullptr);

// ---- area index, corridor, upper parcels ----

struct AreaCell {
    std::uint8_t type = 0;      // 0 none, 3 divided, other one parcel
    std::uint8_t division = 0;  // type 3: columns << 4 | rows
    std::int16_t firstParcel = 0;
};

struct AreaRecord {
    std::uint16_t parcel = 0;
    std::uint16_t valueA = 0;
    std::uint16_t pattern = 0x2222;
    std::array<std::uint16_t, 3> unread{};
    std::uint16_t size = 0;
};

struct AreaIndex {
    std::uint32_t key = 0;  // any key of the primary mesh (position-key form)
    std::uint16_t lead = 0;  // the word before the descriptors, not read
    std::array<AreaCell, 96> cells{};  // [x digit + 12 x y digit]
    std::vector<AreaRecord> records{};
    static std::size_t cell(unsigned xDigit, unsigned yDigit) { return xDigit + 12 * yDigit; }
};

Bytes buildAreaIndex(const AreaIndex& index);

struct CorridorGroup {
    std::vector<std::uint16_t> topParcels{};
    std::array<std::uint16_t, 2> unread{};
};

struct CorridorRecord {
    std::uint32_t otherMesh = 0;               // written as its low half, then its high half
    std::vector<CorridorGroup> parts{};        // m = parts.size()
};

struct CorridorBlock {
    std::uint32_t key = 0;                     // a key of the primary mesh
    std::uint16_t parcelCount = 1;             // n
    std::vector<std::vector<CorridorRecord>> lists{};  // per part p, at most 4
};

// Throws std::invalid_argument for more than 4 part lists or offsets beyond 16 bits.
Bytes buildCorridorBlock(const CorridorBlock& block);

struct UpperParcelRecord {
    std::uint32_t key = 0;         // a primary mesh, position-key form
    std::uint16_t descriptor = 0;  // low byte type; type 3: bits 8..11 and 12..15 the division
    std::uint16_t firstParcel = 0;
};

Bytes buildUpperParcelTable(const std::vector<UpperParcelRecord>& records);

// ---- expansion blocks ----

struct ShapeSub {
    std::uint16_t cellWord = 0;
    std::vector<std::uint16_t> points{};
};

struct ExpandedLink {
    std::uint16_t link = 0;
    std::uint16_t lengthWord = 0;
};

struct ExpansionSub {
    std::uint16_t parcelWord = 0;
    std::vector<ExpandedLink> links{};
};

struct ExpansionRecord {
    std::uint32_t key = 0;                 // level 1 only
    std::vector<ShapeSub> shapes{};        // level 1
    std::vector<ExpansionSub> expansion{}; // level 2
};

// Link i of the block: record `record` read forward, or backward (its offset odd).
struct ExpansionRef {
    std::size_t record = 0;
    bool backward = false;
};

struct ExpansionBlock {
    std::uint16_t kind = kKindShapeBase;  // 0x2208, 0x2108 or 0x2110
    std::uint16_t parcel = 0;
    std::vector<ExpansionRecord> records{};
    std::vector<ExpansionRef> links{};
};

// Throws std::invalid_argument for another kind, a link naming no record, or offsets beyond
// 16 bits.
Bytes buildExpansionBlock(const ExpansionBlock& block, std::vector<std::size_t>* recordOffsets = nullptr);

// ---- regulation blocks ----

Bytes buildRegulationIndex(const std::vector<std::uint16_t>& upperMeshes,
                           const std::vector<std::uint16_t>& baseMeshes);

struct DateRegulation {
    std::uint8_t startMonth = 1, startDay = 1, endMonth = 12, endDay = 31;
    std::vector<std::uint16_t> links{};
};

// kind 0x1111 or 0x1221. Throws std::invalid_argument for another kind, a month above 15 or a
// day above 31.
Bytes buildDateRegulationBlock(std::uint16_t kind, std::uint32_t key,
                               const std::vector<DateRegulation>& regulations);

// ---- toll bodies ----

inline constexpr std::uint16_t kKindTollLineNames = 0x1101;
inline constexpr std::uint16_t kKindTollGateNames = 0x1291;

struct TollName {
    std::uint16_t key = 0;
    std::string name{};  // CP932 bytes, at most 255
};

// kind 0x1101 or 0x1291. Throws std::invalid_argument for another kind or a longer name.
Bytes buildTollNameTable(std::uint16_t kind, std::uint32_t key, const std::vector<TollName>& names);

struct SpecialCharge {
    std::int32_t entranceMesh = 0, entranceLink = 0;
    std::int32_t exitMesh = 0, exitLink = 0;
    std::int32_t charge = 0;
    std::int32_t unread = 0;
};

Bytes buildSpecialCharges(const std::vector<SpecialCharge>& charges);
// "BODYnn/OVCHG002.STD" of toll body 0..6. Throws std::invalid_argument out of range.
std::string specialChargesFile(int body);

inline constexpr std::uint16_t kKindTollGateLinks = 0x1221;
inline constexpr std::uint16_t kKindTollFares = 0x1293;
inline constexpr std::uint16_t kGateEntrance = 0xC000;  // bits of a gate entry's flags
inline constexpr std::uint16_t kGateExit = 0x3000;
inline constexpr std::uint16_t kNoFare = 0xFFFF;

struct TollGateLink {
    std::uint16_t key = 0;  // the route link
    std::uint16_t gate = 0;
    std::uint16_t position = 0;
    std::uint16_t flags = 0;
};

// Throws std::invalid_argument for keys that do not ascend or more entries than a u16 counts.
Bytes buildTollGateLinks(std::uint32_t key, const std::vector<TollGateLink>& entries);

struct TollFareEntry {
    std::uint16_t value = 0;  // 0, or the list position of the fare boundary the link leads to
    std::uint16_t mesh1 = 0, link1 = 0;
    std::uint16_t mesh2 = 0, link2 = 0;
};

struct TollFareGroup {
    std::uint16_t gates = 0;     // n
    std::uint16_t entrance = 1;  // 1-based position of the entrance in the group
    std::vector<TollFareEntry> entries{};
    std::vector<std::uint16_t> fares{};  // (gate list size) x n, row by exit position
};

// Throws std::invalid_argument for a group whose fare table is not (gate list size) x n, whose
// entrance position is 0 or above n, or a block whose counts or offsets pass 16 bits.
Bytes buildTollFares(std::uint32_t key, const std::vector<std::uint16_t>& gateList,
                     const std::vector<TollFareGroup>& groups);

// ---- reverse network files ----

// "REV/%08x/%08x.r2p" (or .r3a, .r3b). Throws std::invalid_argument for a kind that is not a
// network kind or a parcel above 0x3FFF.
std::string reverseNetworkPath(std::uint16_t kind, std::uint16_t parcel);

struct ReverseConnection {
    std::uint16_t code = 0;    // 14 bits
    std::uint16_t next = 0;    // the following link, 14 bits
    bool otherMesh = false;    // it lies in the link's other mesh
};

struct ReverseLink {
    std::uint16_t otherMesh = kNoMeshWord;
    std::uint16_t baseCode = 0;  // 14 bits
    std::vector<ReverseConnection> connections{};
};

struct ReverseNetwork {
    std::uint16_t kind = kKindBaseNetwork;
    std::uint16_t parcel = 0;
    std::vector<ReverseLink> links{};
};

// Throws std::invalid_argument for a kind that is not a network kind, a parcel above 0x3FFF, a
// code, base code or link above 14 bits, or more links or connections than the words count.
Bytes buildReverseNetworkFile(const ReverseNetwork& network);

// The reverse network of blocks[index] from the connections of all the blocks (each naming the
// links that lead into its link, with the turn code of that turn): every link lists the links
// of its own level (blocks of the same kind) it leads into, in the order of the blocks and
// their links, each with the code of its base code (its cost, at most 0x3FF0) plus the turn
// code. Throws std::invalid_argument when the links a link leads into lie in more than one
// other block.
ReverseNetwork reverseNetworkOf(const std::vector<NetworkBlock>& blocks, std::size_t index);

}  // namespace datakit
