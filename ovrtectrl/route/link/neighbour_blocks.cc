// The detailed blocks around a mesh: the implementation.
#include "link/neighbour_blocks.h"

#include <algorithm>
#include <functional>

#include "search/area_geometry.h"
#include "search/mesh_slots.h"

namespace rte {

namespace {

// Finds the loaded blocks around a mesh and maps a pointer back to the block that holds it. The
// loader fills a grid by position and a list sorted by address from the same blocks, and the
// pointer lookup relies on that order and on the loader's count. Mesh distances come from turning
// each code word into a running mesh number: 0x74 becomes 39 and 0x80 becomes 40, so they are
// neighbours.
std::int32_t Detailed(std::uint16_t word) {
    return static_cast<std::int32_t>(word >> 4) * 5 + (word & 15);
}

}  // namespace

void RteDetailMeshDelta(std::uint32_t a, std::uint32_t b, std::int32_t* dx, std::int32_t* dy) {
    *dx = Detailed(static_cast<std::uint16_t>(b >> 16)) - Detailed(static_cast<std::uint16_t>(a >> 16));
    *dy = Detailed(static_cast<std::uint16_t>(b)) - Detailed(static_cast<std::uint16_t>(a));
}

void RteLoadNeighbourBlocks(std::uint32_t mesh, std::uint16_t* count, RteNeighbourGrid* grid,
                            std::array<RteSortedBlock, kNeighbourSortedMax>* sorted) {
    *grid = RteNeighbourGrid{};
    *sorted = {};
    std::uint16_t n = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            std::uint32_t key = mesh;
            // A corner mesh takes two steps, first along x and then along y; the centre keeps the
            // code unchanged.
            if (column == 0) key = RteCellStep(key, kDirWest);
            if (column == 2) key = RteCellStep(key, kDirEast);
            if (row == 0) key = RteCellStep(key, kDirSouth);
            if (row == 2) key = RteCellStep(key, kDirNorth);
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            if (RteReadBlockSized(kDetailLinkKind, key, &data, &size) != 0) continue;
            const std::size_t slot = NeighbourSlot(column, row);
            grid->blocks[slot] = RteDetailBlock{data, size};
            grid->meshes[slot] = key;
            // Counting before storing leaves entry 0 empty, and nine blocks end at index 9, the
            // last of the list.
            ++n;
            (*sorted)[n] = RteSortedBlock{data, size, static_cast<std::uint16_t>(slot)};
        }
    }
    std::sort(sorted->begin() + 1, sorted->begin() + 1 + n,
              [](const RteSortedBlock& a, const RteSortedBlock& b) {
                  // std::less orders pointers into unrelated blocks consistently, which the
                  // built-in < does not guarantee.
                  return std::less<const std::uint8_t*>()(a.address, b.address);
              });
    *count = n;
}

std::uint16_t RteBlockIndexOf(std::uint16_t count, const std::uint8_t* pointer,
                              const std::array<RteSortedBlock, kNeighbourSortedMax>& sorted) {
    const std::size_t n = std::min<std::size_t>(count, kNeighbourSortedMax - 1);
    // The last block whose address is not above the pointer.
    const auto begin = sorted.begin() + 1, end = sorted.begin() + 1 + n;
    auto it = std::upper_bound(begin, end, pointer,
                               [](const std::uint8_t* p, const RteSortedBlock& b) {
                                   return std::less<const std::uint8_t*>()(p, b.address);
                               });
    // The pointer lies below every block, or the list is empty. Returning 0 is unambiguous because
    // filled slots start at 4.
    if (it == begin) return 0;
    --it;
    const RteDetailBlock block{it->address, it->size};
    // The start address alone proves nothing, since the pointer may lie past this block's end in a
    // gap before the next one.
    return block.Holds(pointer, 1) ? it->slot : 0;
}

}  // namespace rte
