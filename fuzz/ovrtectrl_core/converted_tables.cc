// Feeds damaged converted congestion and regulation tables to the traffic cache's readers:
// ifm_lib_get_jamrte, ifm_lib_get_accrte and ifm_lib_acc_count of both layers, and touches every
// record they hand out over the bytes it declares.
//
// Input: byte 0 bit 0 the layer (1 or 2), bit 1 regulations instead of congestion; u32 mesh;
// u16 record index; u16 mesh list length in bytes; the mesh list; the rest is the table. Both
// are copied to buffers of exactly their size, so that a read past either is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "traffic/traffic_cache.h"

namespace {

volatile std::uint32_t g_sink = 0;

void Touch(const std::uint8_t* p, std::size_t n) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < n; ++i) s += p[i];
    g_sink = g_sink + s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    const int layer = (data[0] & 1) ? 2 : 1;
    const bool regulations = data[0] & 2;
    const std::uint32_t mesh = std::uint32_t{data[1]} | std::uint32_t{data[2]} << 8 | std::uint32_t{data[3]} << 16 |
                               std::uint32_t{data[4]} << 24;
    const std::uint16_t index = static_cast<std::uint16_t>(data[5] | data[6] << 8);
    std::size_t listBytes = static_cast<std::uint16_t>(data[7] | data[8] << 8);
    if (listBytes > size - 9) listBytes = size - 9;
    const std::vector<std::uint8_t> list(data + 9, data + 9 + listBytes);
    const std::vector<std::uint8_t> table(data + 9 + listBytes, data + size);
    if (regulations) {
        const std::uint8_t* record = nullptr;
        if (rte::ifm_lib_get_accrte(table, list, layer, mesh, index, &record) == 0) {
            const std::uint16_t n = static_cast<std::uint16_t>(record[2] | record[3] << 8);
            Touch(record, rte::kAccRecordHead + rte::kAccEntryBytes * n);
        }
        g_sink = g_sink + static_cast<std::uint32_t>(rte::ifm_lib_acc_count(table, list, layer, mesh));
    } else {
        rte::VicsSlotBuffer out;
        if (rte::ifm_lib_get_jamrte(table, list, layer, mesh, &out) == 0)
            for (std::uint32_t b = 0; b < out.blockCount; ++b) Touch(out.blocks[b], rte::kJamRecordBytes * out.counts[b]);
    }
    return 0;
}
