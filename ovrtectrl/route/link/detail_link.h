// Detailed link data: the blocks of data kind 0x13 (detailed link data, one block per detailed
// mesh) and 0x11 (coarse link data, one block per coarse mesh) on which the route search finds
// the first and last metres of a route, and the small decoders and walkers that every reader of
// them uses.
//
// Block layout (little-endian u16 words unless stated):
//   byte 2       u16 data kind (0x13 or 0x11)
//   bytes 4-7    u32 mesh code of the block
//   bytes 16-17  u16 width of the mesh in metres; bytes 20-21 its height
//   byte 24      u16 directory offset in 4-byte units (0: the block holds no links)
//   directory    u16 boundary table offset, u16 parcel table offset (both in words from the
//                directory), u32 group count, then the u32 link-group entries: bits 0-15 the
//                word offset (from the directory) of the group's first link record, bits 16-27
//                the number of records, bits 28-31 the group class (15: a group no reader uses)
//   boundary table: u32 count, then (u16 word offset of a point from the directory, u16 13-bit
//                boundary number) pairs
//   parcel table: u32 count (at most 4), then u32 entries: bits 16-31 the parcel number, bits
//                8-15 the x limit / 4, bits 0-7 the y limit / 4
//
// A link record: u16 attr, u16 flags, [4 bytes when flags bit 11: the second word is the
// record's length in words], [4 bytes when attr bit 5], [4 bytes when attr bit 4], u16 point
// count, the points (each followed by one extra word when attr bit 6 is set), u16 back link (the
// word distance from the record's first word to this word), and when flags bit 11 is set the
// regulation trailer: u16 k, u16 m, (k + 1) / 2 words of k regulation index bytes (entry j in
// word j / 2, the high byte for even j), then m regulation words (bits 12-15 class, bits 0-11
// pattern).
//
// A point record: u16 xWord (bits 0-9 x, bits 10-15 the presence of the optional x fields),
// u16 yWord (bits 0-9 y, bits 11-13 the point code, 7 = last point of its record; bit 15: three
// turn-regulation words; bit 14: two words, plus a third when the second has bits 6 and 7
// set), the optional x fields in bit order 15..10 (stretch link, reverse link, two words not
// interpreted, next node: the signed word distance to the next point record at the same node,
// crossing: bits 13-15 the direction to the neighbouring mesh, bits 0-12 a boundary number),
// then the optional y fields. An absent field decodes as 0xFFFE. Positions run 0..512 each way
// inside the mesh (256 the middle line); coarse positions are five times larger.
//
// Every operation works in place on a loaded block, through an RteDetailBlock that gives the
// block's bytes and size: every offset the data holds (directory, groups, tables, back links,
// next-node distances) is checked against the block before it is followed, every walk is bounded
// by its count and by the block's end, and whatever does not lie inside the block answers "none"
// (a null address, 0, or 0xFFFF as each operation says).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rte {

inline constexpr std::uint16_t kDetailLinkKind = 0x13;
inline constexpr std::uint16_t kCoarseLinkKind = 0x11;
inline constexpr std::uint16_t kDetailFieldAbsent = 0xFFFE;
inline constexpr std::uint16_t kDetailMiddle = 256;   // the middle line of a mesh
inline constexpr std::uint16_t kDetailPointLast = 7;  // point code of a record's last point
inline constexpr int kDetailWalkLimit = 1000;         // points a record walk takes at most
inline constexpr int kDetailParcelWalkLimit = 256;    // steps of the parcel walk
inline constexpr std::size_t kDetailMaxParcels = 4;
inline constexpr std::uint16_t kGroupClassUnused = 15;

// Bits of a record's attr and flags words and of a point's words.
inline constexpr std::uint16_t kAttrMainRoad = 0x8000;
inline constexpr std::uint16_t kAttrNotRoutable = 0x4000;
inline constexpr std::uint16_t kAttrRoadClass = 0x3C00;  // 0x3C00: not routable
inline constexpr std::uint16_t kAttrPointExtraWord = 0x0040;
inline constexpr std::uint16_t kAttrExtra5 = 0x0020;
inline constexpr std::uint16_t kAttrExtra4 = 0x0010;
inline constexpr std::uint16_t kFlagsTrailer = 0x0800;
inline constexpr std::uint16_t kFlagsConditional = 0x0400;
inline constexpr std::uint16_t kXStretchLink = 0x8000;
inline constexpr std::uint16_t kXReverseLink = 0x4000;
inline constexpr std::uint16_t kXNextNode = 0x0800;
inline constexpr std::uint16_t kXCrossing = 0x0400;
inline constexpr std::uint16_t kYTurnRegulations = 0x8000;
inline constexpr std::uint16_t kYAttributes = 0x4000;

// Passage values: bit 1 usable in record order, bit 0 against it, bit 15 conditional.
inline constexpr std::uint16_t kPassForward = 0x0002;
inline constexpr std::uint16_t kPassBackward = 0x0001;
inline constexpr std::uint16_t kPassConditional = 0x8000;
inline constexpr std::uint16_t kPassAll = 0x8003;
// `mode` bit of a search that runs against the direction of travel: one-way values mirrored.
inline constexpr std::uint16_t kPassMirrored = 0x0800;
// `op` of RteLinkPassage that asks for the link's own passage.
inline constexpr std::uint16_t kPassOwn = 0x1000;

// A loaded block of kind 0x13 or 0x11.
struct RteDetailBlock {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // n bytes at p lie inside the block.
    bool Holds(const std::uint8_t* p, std::size_t n) const;
    // The u16 at p, or false when it does not lie inside the block.
    bool Word(const std::uint8_t* p, std::uint16_t* v) const;
};

// The block's directory and tables. `directory` is null for a block without links (directory
// offset 0) and for a block whose directory or tables do not lie inside it.
struct RteDetailSections {
    const std::uint8_t* directory = nullptr;
    std::uint32_t groupCount = 0;
    const std::uint8_t* groups = nullptr;      // groupCount u32 entries
    std::uint32_t boundaryCount = 0;
    const std::uint8_t* boundaries = nullptr;  // boundaryCount (u16, u16) pairs
    std::uint32_t parcelCount = 0;             // 0..4
    const std::uint8_t* parcels = nullptr;     // parcelCount u32 entries
};

struct RteLinkGroup {
    const std::uint8_t* first = nullptr;  // the group's first link record
    std::uint16_t count = 0;              // its number of records
    std::uint16_t groupClass = 0;
};

// The block's kind word, its mesh code, its width and height in metres: false when the block is
// shorter than its header.
bool RteDetailBlockHeader(const RteDetailBlock& block, std::uint16_t* kind, std::uint32_t* mesh,
                          std::uint16_t* width, std::uint16_t* height);
// The directory and tables. False (sections empty) for a block without links or with a
// directory, group list, boundary table or parcel table (more than 4 entries included) that does
// not lie inside it.
bool RteDetailBlockSections(const RteDetailBlock& block, RteDetailSections* out);
// Link group i of the sections; false when i is out of range or the group's first record does
// not lie inside the block.
bool RteDetailLinkGroup(const RteDetailBlock& block, const RteDetailSections& sections,
                        std::uint32_t i, RteLinkGroup* out);
// True unless the group class is 15.
bool RteGroupIsUsed(std::uint16_t groupClass);

// Reads a record's attr and flags at p and returns the address of its point count (behind the
// optional 4-byte fields); null when the header does not lie inside the block.
const std::uint8_t* RteReadLinkHeader(const RteDetailBlock& block, const std::uint8_t* p,
                                      std::uint16_t* attr, std::uint16_t* flags);
// False when the road class is 0x3C00 or attr bit 14 is set.
bool RteLinkIsRoutable(std::uint16_t attr);

// The optional x fields at p (right behind the point's two words): out[0] = x, out[1..6] the
// fields of bits 15..10 (0xFFFE when absent). The address behind the last present field, or
// null when a field does not lie inside the block.
const std::uint8_t* RteDecodeLinkFields(const RteDetailBlock& block, const std::uint8_t* p,
                                        std::uint16_t xWord, std::uint16_t out[7]);
// The optional y fields at p (behind the x fields): out[0] = y, out[1..3] the turn-regulation
// words (out[1] = 0xFFFE when absent), out[4] the second word of the bit 14 field (0xFFFE when
// absent), out[5] = yWord & 0x3800. The address behind them, or null.
const std::uint8_t* RteDecodePointY(const RteDetailBlock& block, const std::uint8_t* p,
                                    std::uint16_t yWord, std::uint16_t out[6]);
// Skips a record's points (with the extra word of attr bit 6), its back link and, with flags bit
// 11, its regulation trailer: the address of the next record, or null.
const std::uint8_t* RteSkipLinkBody(const RteDetailBlock& block, const std::uint8_t* body,
                                    std::uint16_t attr, std::uint16_t flags);
// Skips a regulation trailer at p: the address behind it, or null.
const std::uint8_t* RteSkipLinkTrailer(const RteDetailBlock& block, const std::uint8_t* p);

// The point walker (sizes and distances in words):
//   op 0  the size of the point;
//   op 1  the same, 0 for the last point of its record;
//   op 2  the negative size of the point before it in its record, 0 for the first point;
//   op 3  the next-node distance when the point has one, else 0;
//   op 4  the distance back to its record's first word (negative);
//   op 5  the distance to its record's regulation trailer (the word behind the back link).
// Walks take at most 1000 points; 0 when the limit is hit or the walk leaves the block.
int RteDetailPointStep(const RteDetailBlock& block, int op, const std::uint8_t* point);

// The point's x and y (10-bit fields); false when the point does not lie inside the block.
bool RteDetailPointXY(const RteDetailBlock& block, const std::uint8_t* point, int* x, int* y);

// The parcel number of the link at a point, walking forward (words > 0) or backward from it to
// find a position off the middle lines; 0xFFFF when no parcel entry contains it.
std::uint16_t RteDetailParcelOf(const RteDetailBlock& block, const std::uint8_t* point, int words);

// The directions in which the link of `point` may be used: op 0x1000 its own passage, another op
// j the passage under the regulation that the trailer's byte list names at position j. `mode`
// bit 0x800 mirrors one-way values.
std::uint16_t RteLinkPassage(const RteDetailBlock& block, std::uint16_t op,
                             const std::uint8_t* point, std::uint16_t mode);
// The permission to leave the node at point `to` after arriving at point `from` of the same
// node, for `dir` 0 (arrival in record order), 1 (against it), and the destination side's
// mirrored cases 2 and 3. 0 when `to` is not within 8 steps of the node circle. A regulation
// announced by the turn words is the passage of its byte-list entry (RteLinkPassage with op j),
// which has no one-way value for `mode` to mirror.
std::uint16_t RteTurnAllowed(const RteDetailBlock& block, const std::uint8_t* to,
                             const std::uint8_t* from, int dir, std::uint16_t mode);

}  // namespace rte
