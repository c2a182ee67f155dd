// Area blocks: the map data blocks of kind 0x10021 (the finest data level) whose area elements
// carry place codes, banchi and go, as the search's map-data area lookup reads them.
//
// Cells. An area block covers one cell of 10,240 x 10,240 `AbsolutePoint` units (AbsolutePoint
// x = east longitude x 1,310,720 per degree, y = (north latitude + 90) x 1,966,080 per degree);
// its key, the `AreaCellKey`, is row (y / 10,240) << 16 | column (x / 10,240), which is also the
// block's mesh code. From a `SearchAbsPoint`: row = (y + 176,947,200) / 10,240, column =
// (x + 131,072,000) / 10,240.
//
// The block is a mesh block of the wide layout (mesh_block.h): u16 at 4 and 6 the key's halves,
// u16 at 26 the area section's offset in 4-byte units; the section is u32 m and m group entries
// {u16 a = flags << 10 | element count, u16 b = the group's first element at section start +
// 4 b}. An element is a code word (bits 0..6 the element code, bit 7: an extension of 4 bytes,
// or 6 when its third byte has both top bits set, follows the point list), an attribute word,
// code - 35 field words for codes 36..40, u16 point count and the points (x, y) in cell units:
// 4,096 per cell side, a point v lying at cell origin + (v x 5 + 1) / 2.
// Field words: 36: A; 37: A, BC (B in bits 0..8, C in bits 10..15); 38: A, B, C; 39: A, B, C,
// banchi; 40: A, B, C, banchi, go. A = prefecture << 10 | city; B = district, C = block (bits
// 0..8 each). Element codes 39 (banchi) and 40 (go) are the ones the lookup answers with.
//
// Where the lookup reads them: an installed data directory holds the block file
// "00010021/<key & 0xFFF0FFF0>/<key>.STD" (24-byte header, LzwBlock); a volume lists the block
// in its third-level index block (0x10014, key & 0xFFF0FFF0), stored as is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/mesh_block.h"
#include "datakit/mesh_cut.h"
#include "datakit/search_address_file.h"

namespace datakit {

inline constexpr std::uint32_t kAreaBlockKind = 0x10021;
inline constexpr std::int32_t kAreaCellUnits = 10240;   // AbsolutePoint units per cell side
inline constexpr std::int32_t kAreaCellPoints = 4096;   // element points per cell side
inline constexpr std::int32_t kAbsoluteOffsetX = 131072000;  // AbsolutePoint.x of SearchAbsPoint x 0
inline constexpr std::int32_t kAbsoluteOffsetY = 176947200;  // AbsolutePoint.y of SearchAbsPoint y 0
inline constexpr std::uint8_t kAreaCodeBanchi = 39;
inline constexpr std::uint8_t kAreaCodeGo = 40;
inline constexpr std::size_t kAreaGroupMaxElements = 1023;  // the group entry's 10-bit count

// A position in the map engine's `AbsolutePoint` units.
struct MapAbsPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const MapAbsPoint&, const MapAbsPoint&) = default;
};

MapAbsPoint mapAbsFromSearchAbs(SearchAbsPoint p);

// The `AreaCellKey` of an `AbsolutePoint` and of a `SearchAbsPoint`.
std::uint32_t areaCellKey(MapAbsPoint p);
std::uint32_t areaCellKey(SearchAbsPoint p);
// The cell's south-west corner.
MapAbsPoint areaCellOrigin(std::uint32_t key);

// The point value v (0..4,096) whose position origin + (v x 5 + 1) / 2 is nearest `offset`
// (AbsolutePoint units from the cell origin, 0..10,240). Throws std::invalid_argument outside.
std::uint16_t areaCellPoint(std::int32_t offset);

// The place fields of an area element.
struct AreaAddress {
    std::string_view placeId;  // 11 decimal digits (the district's number, also in hex-ID mode)
    std::uint16_t banchi = 0;
    std::uint16_t go = 0;
};

// The field words of element code 36..40 for an address. Throws std::invalid_argument for a
// malformed ID, a prefecture above 63, a city above 1,023, a district or block above 511 (and
// for code 37 a block above 63), or another code.
std::vector<std::uint16_t> areaFieldWords(std::uint8_t code, const AreaAddress& address);

// An element of code 39 (banchi; go ignored) or 40 (go) whose ring, given as `SearchAbsPoint`s,
// is clipped to the cell and turned into cell points, closed. Empty points when less than a
// triangle lies in the cell.
AreaElement areaAddressElement(std::uint8_t code, const AreaAddress& address, std::uint32_t key,
                               const std::vector<SearchAbsPoint>& ring, std::uint8_t areaClass,
                               std::uint8_t subtype);

// A block of kind 0x10021 for a key with the given area groups (and nothing else).
MeshBlock areaBlock(std::uint32_t key, std::vector<AreaGroup> groups);

// The block's bytes as a block file of an installed data directory (LzwBlock) and as a volume
// block (stored as is, listed by its third-level index block).
StdBlock areaStdBlock(const MeshBlock& block, StdForm form = StdForm::Lzw);
VolumeBlock areaVolumeBlock(const MeshBlock& block);

}  // namespace datakit
