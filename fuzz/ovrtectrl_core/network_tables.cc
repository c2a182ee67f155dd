// Feeds damaged network blocks to the check of their table words (header words 12 to 15 against
// the block's size), directly and through a work slot laid out like a network block, and reads
// every link and connection the check lets through.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "request/rte_error.h"
#include "search/mesh_slots.h"

namespace {

// Reads every byte of the tables, so that a table the check wrongly lets through is caught.
std::uint32_t Touch(const rte::RteNetworkTables& t) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < std::size_t{t.linkCount} * rte::kLinkRecordBytes; ++i)
        sum += t.links[i];
    for (std::size_t i = 0; i < std::size_t{t.connectionCount} * rte::kConnectionBytes; ++i)
        sum += t.connections[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    // An exact copy, so that a read past the input's end is a read past the buffer.
    std::vector<std::uint8_t> block(data, data + size);
    rte::RteNetworkTables t;
    volatile std::uint32_t sink = 0;
    if (rte::RteNetworkTablesOf(block.data(), block.size(), &t)) sink = sink + Touch(t);

    // The same bytes as a work slot that the search lays out like a network block.
    rte::RteMeshSlotsInit();
    rte::RteResetError();
    const std::uint16_t slot = rte::RteWorkSlotAlloc(static_cast<std::uint32_t>(size));
    if (slot != 0xFFFF) {
        void* buffer = nullptr;
        if (rte::RteWorkSlotGet(slot, &buffer) == 0 && size != 0) std::memcpy(buffer, data, size);
        if (rte::RteSlotNetworkTables(slot, &t) == 0) sink = sink + Touch(t);
        rte::RteWorkSlotFree(slot);
    }
    (void)sink;
    return 0;
}
