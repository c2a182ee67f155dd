// Map data kinds, data levels and mesh codes as the map data set names its blocks.
//
// A map data kind is a u32 whose high half is the data class (1 for map data). Six data levels
// carry map data, each in two kind sets: kind set 0 (0x10005, 0x10004, 0x10003, 0x10011, 0x10013,
// 0x10021 for levels 0 to 5) and kind set 1, the same kinds with bit 0x100 (quarter meshes, a grid
// four times finer each way, with a sub-mesh number beside the code). Kinds 0x10000, 0x10002 and
// 0x10014 are the three levels of the volume index.
//
// A mesh code packs a mesh's column and row on its level's grid into 32 bits by a rule per kind;
// quarter kinds pack column / 4 and row / 4 like their plain kind and carry
// sub = column mod 4 + 10 x (row mod 4).
#pragma once

#include <cstdint>
#include <optional>

namespace datakit {

inline constexpr std::uint32_t kMapClass = 1;
inline constexpr std::uint32_t kKindRootIndex = 0x10000;   // root index block of a map volume
inline constexpr std::uint32_t kKindIndex2 = 0x10002;      // second-level index block
inline constexpr std::uint32_t kKindIndex3 = 0x10014;      // third-level index block
inline constexpr std::uint32_t kQuarterKindBit = 0x100;

// Points per mesh side on a data level's grid (kind set 0; quarter kinds have a quarter of it).
inline constexpr int kLevelPoints[6] = {512, 512, 512, 512, 512, 4096};

// The map data kind of data level 0..5 in kind set 0 or 1. Throws std::invalid_argument for
// anything else.
std::uint32_t mapDataKind(int level, int kindSet = 0);

// The data level 0..5 of a map data kind of either kind set, or -1 for any other kind.
int dataLevelOf(std::uint32_t kind);

// True for the six quarter-mesh kinds.
bool isQuarterKind(std::uint32_t kind);

struct MeshKey {
    std::uint32_t kind = 0;
    std::uint32_t code = 0;
    int sub = 0;  // sub-mesh number of quarter kinds, 0 for others
    friend bool operator==(const MeshKey&, const MeshKey&) = default;
};

// The mesh code (and sub-mesh number) of the mesh at (column, row) of `kind`; nullopt for a kind
// without a packing rule. Divisions and remainders truncate toward zero.
std::optional<MeshKey> meshKey(std::uint32_t kind, std::int32_t column, std::int32_t row);

// The same for data level 0..5 in kind set 0 or 1.
MeshKey meshKeyAt(int level, int kindSet, std::int32_t column, std::int32_t row);

}  // namespace datakit
