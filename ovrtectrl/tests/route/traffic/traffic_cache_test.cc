// The search's traffic cache filled from converted files written by the data kit: both layers of
// congestion and regulations, the 256 slots, refills, damaged tables, and the link mesh ranges.
#include <gtest/gtest.h>

#include <fstream>

#include "converted_set_fixture.h"
#include "request/rte_error.h"
#include "traffic/traffic_cache.h"

namespace {

using namespace trafficfix;

constexpr std::uint32_t kMeshA = 0x52C03000, kMeshB = 0x52D03010;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

datakit::ConvertedJamRecord Jam(std::uint16_t mesh, std::uint16_t link, std::uint16_t time) {
    datakit::ConvertedJamRecord r;
    r.mesh = mesh;
    r.link = link;
    r.time = time;
    r.degree = 3;
    r.partLength = 20;
    return r;
}

datakit::ConvertedRegulation Reg(std::uint8_t type, std::vector<datakit::RegulationEntry> links) {
    datakit::ConvertedRegulation r;
    r.type = type;
    r.links = std::move(links);
    return r;
}

ConvertedSet Sample() {
    ConvertedSet s;
    s.meshList = {kMeshA, kMeshB};
    s.jam1 = {{0, {Jam(5, 1, 100), Jam(5, 2, 200), Jam(5, 3, 300)}}};
    s.jam2 = {{12, {{Jam(0x400C, 7, 10), Jam(0x400C, 8, 20)}, {Jam(0x400C, 9, 30)}}}};
    s.acc1 = {{1, {Reg(1, {{6, 4, 0, 0}}), Reg(2, {{6, 4, 0, 0}, {6, 5, 0, 0}})}}};
    s.acc2 = {{12, {Reg(7, {{0x400C, 3, 10, 0}})}}};
    return s;
}

std::int32_t State(std::int32_t slot) { return rte::vics_cache_ctl(rte::kVicsState, 0, nullptr, slot); }

TEST(TrafficCache, SlotsAreFilledFromBothLayersOfBothTables) {
    rte::RteResetError();
    ConvertedFiles files;
    files.Bind(Sample());
    // Mesh A: congestion in layer 1, no regulations (that slot ends emptied and free).
    auto key = Layer1Key(kMeshA);
    ASSERT_EQ(rte::vics_cache_request(0x3, rte::kCacheSearchMesh, 0x8005, key.data()), 0);
    EXPECT_EQ(State(0), 0);
    EXPECT_EQ(rte::vics_slot_data_kind(0), 0x3206);
    const rte::VicsSlotBuffer* b = rte::vics_cache_buffer(0);
    ASSERT_EQ(b->blockCount, 1u);
    ASSERT_EQ(b->counts[0], 3u);
    EXPECT_EQ(U16(b->blocks[0] + 44 * 2 + 2), 3);
    EXPECT_EQ(U16(b->blocks[0] + 44 * 2 + 6) & 0x1FFF, 300);
    EXPECT_EQ(State(1), 1);
    EXPECT_EQ(rte::vics_cache_slot(1)->kind, 0);

    // Mesh B: two regulations in layer 1.
    key = Layer1Key(kMeshB);
    ASSERT_EQ(rte::vics_cache_request(0x1, rte::kCacheSearchMesh, 0x8006, key.data()), 0);
    EXPECT_EQ(State(1), 0);
    EXPECT_EQ(rte::vics_cache_slot(1)->regulationCount, 2);
    EXPECT_EQ(rte::vics_cache_slot(1)->mesh, 0x8006);

    // Route mesh 12 in layer 2: two congestion blocks and one regulation.
    key = Layer2Key(12);
    ASSERT_EQ(rte::vics_cache_request(0x3, rte::kCacheMiddle, 0x400C, key.data()), 0);
    EXPECT_EQ(rte::vics_slot_data_kind(2), 0x3104);
    b = rte::vics_cache_buffer(2);
    ASSERT_EQ(b->blockCount, 2u);
    EXPECT_EQ(b->counts[0], 2u);
    EXPECT_EQ(b->counts[1], 1u);
    EXPECT_EQ(U16(b->blocks[1] + 2), 9);
    EXPECT_EQ(rte::vics_cache_slot(3)->regulationCount, 1);

    const std::uint8_t* r = nullptr;
    ASSERT_EQ(rte::ifmlib_acc_fetch(2, 12, 0, &r), 0);
    EXPECT_EQ(r[1] >> 4, 7);
    EXPECT_EQ(U16(r + 20 + 2), 3);
    EXPECT_EQ(rte::ifmlib_acc_fetch(2, 12, 1, &r), -1);
    EXPECT_EQ(r, nullptr);
    ASSERT_EQ(rte::ifmlib_acc_fetch(1, kMeshB, 1, &r), 0);
    EXPECT_EQ(U16(r + 2), 2);
    EXPECT_EQ(rte::ifmlib_acc_count(1, kMeshA), 0);
    EXPECT_EQ(rte::ifmlib_acc_count(3, kMeshA), -1);

    // Freeing gives the slot back; the next fill takes the first free slot.
    EXPECT_EQ(rte::vics_cache_ctl(rte::kVicsFree, 0, nullptr, 0), 0);
    EXPECT_EQ(State(0), 1);
    EXPECT_EQ(rte::RteGetError(), 0);
}

TEST(TrafficCache, WithoutTablesEveryFillEndsEmptied) {
    rte::ifm_lib_unbind();
    auto key = Layer1Key(kMeshA);
    ASSERT_EQ(rte::vics_cache_request(0x3, rte::kCacheSearchMesh, 1, key.data()), 0);
    EXPECT_EQ(State(0), 1);
    EXPECT_EQ(State(1), 1);
    EXPECT_EQ(rte::ifmlib_acc_count(1, kMeshA), -1);
    rte::VicsSlotBuffer out;
    EXPECT_EQ(rte::ifmlib_jam_fetch(1, kMeshA, &out), -1);

    // Bound, but the mesh list is missing from the folder VICSLIB names.
    ConvertedFiles files;
    files.Bind(Sample());
    rte::ifm_lib_unbind();
    setenv("VICSLIB", "/nonexistent-folder", 1);
    ASSERT_EQ(rte::ifm_lib_bind_files(files.Path("JAM.rte2").c_str(), files.Path("JAM.rte3").c_str(),
                                      files.Path("ACC.rte2").c_str(), files.Path("ACC.rte3").c_str()),
              0);
    EXPECT_EQ(rte::ifmlib_jam_fetch(1, kMeshA, &out), -1);
    EXPECT_EQ(rte::ifm_lib_bind_files("/nonexistent", nullptr, nullptr, nullptr), -1);
}

// Slots 0..255: the 257th request finds the cache full; nothing answers for slot 256.
TEST(TrafficCache, HoldsSlotsZeroTo255) {
    ConvertedFiles files;
    files.Bind(Sample());
    auto key = Layer1Key(kMeshA);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(rte::vics_cache_request(0x2, rte::kCacheSearchMesh, 1, key.data()), 0) << i;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(State(i), 0) << i;
    EXPECT_EQ(rte::vics_cache_request(0x2, rte::kCacheSearchMesh, 1, key.data()), -1);
    EXPECT_EQ(rte::vics_cache_ctl(rte::kCacheCongestion | rte::kCacheSearchMesh | rte::kVicsFill, 1, key.data(), -1), 2);
    EXPECT_EQ(State(256), 1);
    EXPECT_EQ(State(-1), 1);
    EXPECT_EQ(rte::vics_slot_data_kind(256), 0);
    EXPECT_EQ(rte::vics_cache_slot(256), nullptr);
    EXPECT_EQ(rte::vics_cache_ctl(rte::kVicsFree, 0, nullptr, 256), 0);
    rte::vics_cache_ctl(rte::kVicsFree, 0, nullptr, 200);
    ASSERT_EQ(rte::vics_cache_request(0x2, rte::kCacheSearchMesh, 1, key.data()), 0);
    EXPECT_EQ(State(200), 0);
}

// A refill of a given slot must match its level bits and first two key words.
TEST(TrafficCache, RefillOfAGivenSlot) {
    rte::RteResetError();
    ConvertedFiles files;
    files.Bind(Sample());
    auto key = Layer1Key(kMeshA);
    const std::uint16_t op = rte::kCacheCongestion | rte::kCacheSearchMesh | rte::kVicsFill;
    ASSERT_EQ(rte::vics_cache_ctl(op, 1, key.data(), -1), 0);
    EXPECT_EQ(rte::vics_cache_ctl(op, 1, key.data(), 0), 0);
    EXPECT_EQ(State(0), 0);
    EXPECT_EQ(rte::RteGetError(), 0);
    auto other = Layer1Key(kMeshB);
    EXPECT_EQ(rte::vics_cache_ctl(op, 1, other.data(), 0), 0);
    EXPECT_EQ(rte::RteGetError(), rte::kErrCacheRefill);
    EXPECT_EQ(State(0), 1);
    // A refill of a free slot, or of a slot number out of range, is refused the same way.
    EXPECT_EQ(rte::vics_cache_ctl(op, 1, key.data(), 5), 0);
    EXPECT_EQ(rte::vics_cache_ctl(op, 1, key.data(), 256), 0);
    EXPECT_EQ(State(5), 1);
}

// Damaged tables: counts, positions and entries that pass the end are refused; nothing is read
// outside the table.
TEST(TrafficCache, DamagedTablesFailTheFetch) {
    const auto set = Sample();
    const datakit::Bytes list = datakit::buildMeshListFile(set.meshList);
    const datakit::Bytes jam1 = datakit::buildConvertedJamLayer1(set.jam1);
    const datakit::Bytes jam2 = datakit::buildConvertedJamLayer2(set.jam2);
    const datakit::Bytes acc1 = datakit::buildConvertedAccLayer1(set.acc1);
    const datakit::Bytes acc2 = datakit::buildConvertedAccLayer2(set.acc2);
    rte::VicsSlotBuffer out;
    const std::uint8_t* r = nullptr;
    // Intact first.
    ASSERT_EQ(rte::ifm_lib_get_jamrte(jam1, list, 1, kMeshA, &out), 0);
    ASSERT_EQ(rte::ifm_lib_get_jamrte(jam2, list, 2, 12, &out), 0);
    ASSERT_EQ(rte::ifm_lib_get_accrte(acc1, list, 1, kMeshB, 1, &r), 0);
    ASSERT_EQ(rte::ifm_lib_get_accrte(acc2, list, 2, 12, 0, &r), 0);

    auto put32 = [](datakit::Bytes b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    auto put16 = [](datakit::Bytes b, std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        return b;
    };
    auto cut = [](datakit::Bytes b, std::size_t n) {
        b.resize(n);
        return b;
    };
    // Congestion.
    for (const datakit::Bytes& t : {cut(jam1, 20016 + 100), put32(jam1, 20016, 0x7FFFFFFF), put32(jam1, 4, 0xFFFFFFF0),
                                    cut(jam1, 100)})
        EXPECT_EQ(rte::ifm_lib_get_jamrte(t, list, 1, kMeshA, &out), -1);
    EXPECT_EQ(out.blockCount, 0u);
    for (const datakit::Bytes& t : {put16(jam2, 6, 257), put32(jam2, 12, 0x10000000), cut(jam2, 113088 + 50), cut(jam2, 50)})
        EXPECT_EQ(rte::ifm_lib_get_jamrte(t, list, 2, 12, &out), -1);
    EXPECT_EQ(rte::ifm_lib_get_jamrte(jam1, cut(list, 2), 1, kMeshA, &out), -1);
    // Regulations: a record offset past the end, a negative or too large entry count, a count of
    // records above the block's limit, a position past the end.
    const std::size_t block = 1251 * 16;
    for (const datakit::Bytes& t : {put32(acc1, block + 8, 0x00FFFFFF), put16(acc1, block + 832 + 2, 0x8001),
                                    put16(acc1, block + 832 + 2, 0x7FFF), put32(acc1, block, 201), cut(acc1, block + 850)})
        EXPECT_EQ(rte::ifm_lib_get_accrte(t, list, 1, kMeshB, 1, &r), -1);
    EXPECT_EQ(rte::ifm_lib_acc_count(put32(acc1, block, 201), list, 1, kMeshB), -1);
    for (const datakit::Bytes& t : {put32(acc2, 8, 0x0FFFFFFF), put16(acc2, 6, 1601), cut(acc2, 704448 + 10)})
        EXPECT_EQ(rte::ifm_lib_get_accrte(t, list, 2, 12, 0, &r), -1);
    EXPECT_EQ(rte::ifm_lib_acc_count(put16(acc2, 6, 1601), list, 2, 12), -1);
    EXPECT_EQ(rte::ifm_lib_acc_count(cut(acc2, 100), list, 2, 12), -1);
    EXPECT_EQ(rte::ifm_lib_acc_count(acc2, list, 2, 13), 0);
}

// The link-area table: a whole mesh (type 1), quarters (type 3), a range over several entries
// (type 2); a link no entry covers.
TEST(TrafficCache, LinkMeshRanges) {
    datakit::ByteWriter w;
    w.u16le(0x5200).u16le(0x3100).u8(1).u8(0).u16le(10);   // link 10: the whole mesh
    w.u16le(0x5300).u16le(0x3200).u8(3).u8(0).u16le(20);   // links 20..23: quarters
    w.u16le(0x5400).u16le(0x3500).u8(2).u8(0).u16le(30);   // link 30 over two entries
    w.u16le(0x5600).u16le(0x3300).u8(2).u8(0).u16le(30);
    const datakit::Bytes t = w.take();
    rte::VicsMeshCorner lo, hi;
    ASSERT_EQ(rte::vics_link_mesh_range(&lo, &hi, t, 10), 0);
    EXPECT_EQ(lo.first, 0x5200);
    EXPECT_EQ(lo.second, 0x3100);
    EXPECT_EQ(hi.first, 0x5270);
    EXPECT_EQ(hi.second, 0x3170);
    struct Quarter {
        std::uint16_t link, lf, ls, hf, hs;
    };
    for (const Quarter& q : {Quarter{20, 0x5300, 0x3200, 0x5330, 0x3230}, Quarter{21, 0x5300, 0x3240, 0x5330, 0x3270},
                             Quarter{22, 0x5340, 0x3200, 0x5370, 0x3230}, Quarter{23, 0x5340, 0x3240, 0x5370, 0x3270}}) {
        ASSERT_EQ(rte::vics_link_mesh_range(&lo, &hi, t, q.link), 0);
        EXPECT_EQ(lo.first, q.lf) << q.link;
        EXPECT_EQ(lo.second, q.ls) << q.link;
        EXPECT_EQ(hi.first, q.hf) << q.link;
        EXPECT_EQ(hi.second, q.hs) << q.link;
    }
    ASSERT_EQ(rte::vics_link_mesh_range(&lo, &hi, t, 30), 0);
    EXPECT_EQ(lo.first, 0x5600);
    EXPECT_EQ(lo.second, 0x3300);
    EXPECT_EQ(hi.first, 0x5670);
    EXPECT_EQ(hi.second, 0x3370);
    EXPECT_EQ(rte::vics_link_mesh_range(&lo, &hi, t, 24), -1);
    EXPECT_EQ(rte::vics_link_mesh_range(&lo, &hi, datakit::Bytes(7, 0), 0), -1);
}

// Link meshes are requested by their link-area key; a link without an area is left out.
TEST(TrafficCache, LinkMeshesAreRequestedByArea) {
    ConvertedFiles files;
    ConvertedSet set = Sample();
    files.Bind(set);
    datakit::ByteWriter w;
    w.u16le(0x5200).u16le(0x3100).u8(1).u8(0).u16le(12);
    const datakit::Bytes t = w.take();
    const std::uint32_t words[] = {0x4000 | 12, 0x4000 | 99, 0xFFFFFFFF};
    rte::vics_request_link_meshes(0x3, t, 32, words);
    // Link 12's layer-2 data (route mesh 12): one congestion and one regulation slot.
    EXPECT_EQ(rte::vics_slot_data_kind(0), 0x3104);
    EXPECT_EQ(rte::vics_cache_buffer(0)->blockCount, 2u);
    EXPECT_EQ(rte::vics_cache_slot(1)->regulationCount, 1);
    EXPECT_EQ(rte::vics_cache_slot(0)->key[2], 0x5200);
    EXPECT_EQ(rte::vics_cache_slot(0)->key[5], 0x3170);
    EXPECT_EQ(State(2), 1);
}

}  // namespace
