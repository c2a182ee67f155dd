// The detailed blocks around a mesh: the distance between two detailed mesh codes and the
// loader of the 3 x 3 detailed blocks centred on a mesh.
//
// A detailed mesh code is the route engine's cell key: the column word (x) in the high half,
// the row word (y) in the low half, each word primary index << 7 | secondary index << 4 | fifth
// index (0..4), so that a coarse mesh of kind 0x11 (a secondary mesh) holds 5 x 5 detailed
// meshes and its code is the detailed code with both fifth indexes 0. Stepping to a neighbour,
// across secondary and primary mesh edges and to the west and south as well, is the search
// grid's cell step (area_geometry.h). The block store files these blocks under the code with its
// halves exchanged (rows high), as it does every mesh key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/detail_link.h"

namespace rte {

// The distance in detailed meshes from mesh a to mesh b along x (columns) and y (rows).
void RteDetailMeshDelta(std::uint32_t a, std::uint32_t b, std::int32_t* dx, std::int32_t* dy);

// The grid of the 3 x 3 blocks: the block in column c (0 west .. 2 east) and row r (0 south ..
// 2 north) lies in slot c + 4 + 4r, so the centre is slot 9; a missing block leaves its slot
// empty.
inline constexpr std::size_t kNeighbourGridSlots = 19;
inline constexpr std::size_t kNeighbourCentre = 9;
inline constexpr std::size_t NeighbourSlot(int column, int row) {
    return static_cast<std::size_t>(column + 4 + 4 * row);
}

struct RteNeighbourGrid {
    std::array<RteDetailBlock, kNeighbourGridSlots> blocks{};
    std::array<std::uint32_t, kNeighbourGridSlots> meshes{};  // the code of each filled slot
};

// One entry of the blocks sorted by address; the list starts with an empty entry.
struct RteSortedBlock {
    const std::uint8_t* address = nullptr;
    std::size_t size = 0;
    std::uint16_t slot = 0;
};
inline constexpr std::size_t kNeighbourSortedMax = 10;

// Takes the 3 x 3 blocks of kind 0x13 centred on `mesh` from the network data slots (blocks the
// section has loaded) into `grid` and into `sorted` (ascending by address behind an empty entry);
// `count` is the number of blocks found.
void RteLoadNeighbourBlocks(std::uint32_t mesh, std::uint16_t* count, RteNeighbourGrid* grid,
                            std::array<RteSortedBlock, kNeighbourSortedMax>* sorted);
// The grid slot of the block that holds `pointer`, or 0 when no block of the list holds it.
std::uint16_t RteBlockIndexOf(std::uint16_t count, const std::uint8_t* pointer,
                              const std::array<RteSortedBlock, kNeighbourSortedMax>& sorted);

}  // namespace rte
