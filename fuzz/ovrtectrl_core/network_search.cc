// Runs the network search over a damaged network block: the input's first four bytes name the
// seed and the target link, the rest is the block, put into a work slot, packed as the section
// preparation packs a loaded block and searched. Links, connections, adjacent slots and costs
// are whatever the bytes say; the search must stay inside the block and its queue.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "request/rte_error.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 1u << 16) return 0;
    // The search runs only while a calculation is under way.
    rte::RteSearchConditions().sectionState = 0x10000;
    rte::RteMeshSlotsInit();
    rte::RteResetError();
    rte::RteResetRouteLinks();
    rte::RteResetPreparedMeshes();
    const std::uint32_t blockSize = static_cast<std::uint32_t>(size - 4);
    const std::uint16_t slot = rte::RteWorkSlotAlloc(blockSize == 0 ? 1 : blockSize);
    if (slot == 0xFFFF) return 0;
    void* buffer = nullptr;
    if (rte::RteWorkSlotGet(slot, &buffer) != 0) return 0;
    if (blockSize != 0) std::memcpy(buffer, data + 4, blockSize);
    rte::RtePrepareMeshOnce(256, 1, static_cast<std::uint8_t*>(buffer), blockSize);

    rte::RteVirtualLink seeds[2] = {}, targets[2] = {};
    std::memset(&seeds[1], 0xFF, sizeof seeds[1]);
    std::memset(&targets[1], 0xFF, sizeof targets[1]);
    seeds[0].rank = targets[0].rank = 3;
    seeds[0].meshSlot = targets[0].meshSlot = slot;
    seeds[0].link = static_cast<std::uint16_t>((data[0] | data[1] << 8) & 0x3FFF);
    targets[0].link = static_cast<std::uint16_t>((data[2] | data[3] << 8) & 0x3FFF);
    const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
    std::uint16_t out = 0;
    rte::RteSearchSectionTables(targets, seeds, &pos, &pos, 0xFFFF, false, &out);
    rte::RteWorkSlotFreeAll();
    return 0;
}
