// Map data kinds, mesh positions, ranges and codes: types and constants only, so that the public
// headers of the kit's libraries can name them; the operations on them are in geodata/mesh.h.
#pragma once

#include <cstdint>

// The kind of a piece of map data. The high half is 1 for all map data.
using MapDataKind = std::uint32_t;

inline constexpr MapDataKind kMapKindRootDirectory = 0x10000;   // root block of a data volume
inline constexpr MapDataKind kMapKindGroupDirectory = 0x10002;  // second-level directory block
inline constexpr MapDataKind kMapKindThirdDirectory = 0x10014;  // third-level directory block
// Map data of data levels 0 to 5 (kind set 0) and the same levels as quarter meshes (kind set 1).
inline constexpr MapDataKind kMapKindLevel0 = 0x10005;
inline constexpr MapDataKind kMapKindLevel1 = 0x10004;
inline constexpr MapDataKind kMapKindLevel2 = 0x10003;
inline constexpr MapDataKind kMapKindLevel3 = 0x10011;
inline constexpr MapDataKind kMapKindLevel4 = 0x10013;
inline constexpr MapDataKind kMapKindLevel5 = 0x10021;
inline constexpr MapDataKind kMapKindQuarterLevel0 = 0x10105;
inline constexpr MapDataKind kMapKindQuarterLevel1 = 0x10104;
inline constexpr MapDataKind kMapKindQuarterLevel2 = 0x10103;
inline constexpr MapDataKind kMapKindQuarterLevel3 = 0x10111;
inline constexpr MapDataKind kMapKindQuarterLevel4 = 0x10113;
inline constexpr MapDataKind kMapKindQuarterLevel5 = 0x10121;
// A quarter-mesh kind: a mesh grid four times finer each way than the kind without the bit, data
// stored raw in server blocks, and a sub-mesh number beside its mesh code.
inline constexpr MapDataKind kMapKindQuarterBit = 0x100;

inline constexpr bool MapDataKindIsQuarter(MapDataKind kind) {
    return (kind & kMapKindQuarterBit) != 0;
}

// Column and row of a mesh in the grid of one data level, counted from the level's origin.
struct MeshPosition {
    std::int32_t column;
    std::int32_t row;
};
static_assert(sizeof(MeshPosition) == 8);

// First column, first row, last column, last row, all inclusive, of meshes of one kind: the
// argument record of the download calls.
struct MeshRange {
    std::int32_t firstColumn;
    std::int32_t firstRow;
    std::int32_t lastColumn;
    std::int32_t lastRow;
};
static_assert(sizeof(MeshRange) == 16);

// The 32-bit key of one mesh of one kind: it keys the volume index, the mesh cache, the server
// requests and the server's disk cache.
using MeshCode = std::uint32_t;
