// Feeds damaged converter tables to their readers: a VICS-to-route sub-table to
// vics_link_length, a route-mesh record in an RTTG segment to rttg_route_mesh_record, and both
// tables with a mesh list to rte_to_vics_links. The segments' spare bytes past their size are
// poisoned, so that a read past a table's size is caught even where the memory exists.
//
// Input: byte 0 flags (bit 0: the record's route mesh is of layer 2; bits 1 to 4: the span's
// flags 0x1, 0x2, 0x10000, 0x20000), u16 route mesh, u16 route link, u16 start value, u16 end
// value, u16 record length, u16 mesh list length, then the record, the mesh list (u32 keys) and
// the 2-layer block that every listed mesh of the ICNV segment points to.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../fuzz_files.h"
#include "calc/calculation.h"
#include "convert/icnv_table.h"
#include "convert/process_services.h"
#include "convert/rttg_table.h"
#include "vics/vics_links.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define VT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef VT_POISON
#define VT_POISON(p, n) ((void)(p), (void)(n))
#define VT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// A segment of `bytes`, its spare bytes poisoned.
std::uint8_t* MakeSegment(std::uint32_t key, const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* seg = rte::shm_attach(rte::shm_get(key, bytes.size()));
    if (!seg) return nullptr;
    std::memcpy(seg, bytes.data(), bytes.size());
    VT_POISON(seg + bytes.size(), rte::kShmSlack);
    return seg;
}

volatile std::uint32_t g_sink = 0;

void Touch(const std::uint8_t* p, std::size_t n) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < n; ++i) s += p[i];
    g_sink = g_sink + s;
}

const std::string& Library() {
    static const std::string folder = fuzzfiles::MakeFolder("fuzz_vics_tables");
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13 || size > (1u << 18)) return 0;
    const std::uint8_t flags = data[0];
    const std::uint16_t mesh = static_cast<std::uint16_t>(U16(data + 1) % rte::RTEMESH_MAX);
    const std::uint16_t link = U16(data + 3);
    const std::uint16_t startValue = U16(data + 5), endValue = U16(data + 7);
    std::size_t recordLength = U16(data + 9), listLength = U16(data + 11);
    std::size_t at = 13;
    recordLength = std::min(recordLength, size - at);
    const std::vector<std::uint8_t> record(data + at, data + at + recordLength);
    at += recordLength;
    listLength = std::min({listLength, size - at, rte::kMeshListBytes});
    std::vector<std::uint8_t> meshList(data + at, data + at + listLength);
    at += listLength;
    const std::vector<std::uint8_t> block(data + at, data + size);

    // The sub-table reader on the block's bytes alone (an exact copy: a read past it is caught).
    {
        rte::VicsLinkLength len;
        if (rte::vics_link_length(block, endValue, &len) == 0) Touch(len.first, std::size_t{len.count} * 10);
        (void)rte::mesh_index_search(meshList, U16(data + 5) << 16 | endValue);
    }

    rte::RteSetEnvTable(Library().c_str());
    rte::shm_reset();
    rte::vics_link_reset();

    // The RTTG segment: a header naming the route mesh, then the record.
    std::vector<std::uint8_t> rttg(rte::kRttgHeaderBytes, 0);
    Put16(rttg.data(), 0xFFFF);
    Put16(rttg.data() + 2, 0xFFFF);
    Put16(rttg.data() + 4, 0xFFFF);
    Put16(rttg.data() + 6, 0xFFFF);
    Put16(rttg.data() + ((flags & 1) ? 4 : 0), mesh);
    Put16(rttg.data() + ((flags & 1) ? 6 : 2), mesh);
    Put32(rttg.data() + 8 + 4 * std::size_t{mesh}, static_cast<std::uint32_t>(rte::kRttgHeaderBytes));
    rttg.insert(rttg.end(), record.begin(), record.end());
    std::uint8_t* rttgSeg = MakeSegment(rte::IVCS_R2V_SHMKEY, rttg);

    // The ICNV segment: every listed mesh's 2-layer block is the input's block.
    std::vector<std::uint8_t> icnv(std::size_t{rte::kIcnvFirstBlock} * 16, 0xFF);
    Put16(icnv.data(), 0);
    Put16(icnv.data() + 2, 0);
    for (std::size_t i = 0; i < rte::kMeshListEntries; ++i) Put32(icnv.data() + rte::kIcnv2LayerPositions + 4 * i, rte::kIcnvFirstBlock);
    icnv.insert(icnv.end(), block.begin(), block.end());
    std::uint8_t* icnvSeg = MakeSegment(rte::IVCS_V2R_SHMKEY, icnv);

    // The mesh list file, its unused entries 0xFFFFFFFF.
    meshList.resize(rte::kMeshListBytes, 0xFF);
    fuzzfiles::WriteFile(Library() + "mesh_list.log", meshList.data(), meshList.size());

    rte::RttgRecord rec;
    if (rte::rttg_route_mesh_record(mesh, &rec) == 0 && rec.linkCount != 0)
        Touch(rec.record.data() + rec.linkIndex, 2 * std::size_t{rec.linkCount});
    const std::span<const std::uint8_t> sub = rte::icnv_mesh_subtable(meshList, U16(data + 5) << 16 | endValue, (flags & 1) ? 2 : 3);
    rte::VicsLinkLength len;
    if (!sub.empty() && rte::vics_link_length(sub, startValue, &len) == 0) Touch(len.first, std::size_t{len.count} * 10);

    rte::RouteLinkSpan span;
    span.mesh = mesh;
    span.link = link;
    span.length = startValue;
    span.flags = ((flags >> 1) & 1 ? 0x1u : 0) | ((flags >> 2) & 1 ? 0x2u : 0) | ((flags >> 3) & 1 ? 0x10000u : 0) |
                 ((flags >> 4) & 1 ? 0x20000u : 0);
    span.startValue = startValue;
    span.endValue = endValue;
    const rte::VicsLinkPart* list = nullptr;
    const std::int32_t n = rte::rte_to_vics_links(span, &list);
    if (n > 0) Touch(reinterpret_cast<const std::uint8_t*>(list), sizeof(rte::VicsLinkPart) * static_cast<std::size_t>(n));

    if (rttgSeg) VT_UNPOISON(rttgSeg + rttg.size(), rte::kShmSlack);
    if (icnvSeg) VT_UNPOISON(icnvSeg + icnv.size(), rte::kShmSlack);
    rte::shm_free_all();
    rte::shm_reset();
    rte::vics_link_free();
    return 0;
}
