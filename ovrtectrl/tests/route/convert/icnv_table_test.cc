// The ICNV table built from datakit's conversion blocks: the two list files, the segment's
// header, positions and copied blocks, and the failures of the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../traffic_tables_fixture.h"
#include "convert/icnv_main.h"
#include "convert/icnv_table.h"

namespace {

using datakit::Bytes;
using datakit::IcnvMesh;
using datakit::IcnvTable;
using datakit::IcnvVicsLink;
using trafficfix::Round16;
using trafficfix::U16;
using trafficfix::U32;

class IcnvTableBuild : public trafficfix::TrafficTables {};

IcnvVicsLink Link(std::uint16_t n, std::uint16_t len10m) {
    return IcnvVicsLink{n, len10m, {{0x0123, 7, 20, 0, 0xFFFF}}, {{0x4003, 2, 20, 0, 0xFFFF}}};
}

// Three secondary meshes with 2-layer blocks, two route meshes, and a mesh that only a 3-layer
// block names.
IcnvTable SampleTable() {
    IcnvTable t;
    t.meshes = {
        IcnvMesh{0x2430, {Link(4005, 30)}, 3, true},
        IcnvMesh{0x2030, {Link(5, 30), Link(6, 12)}, 3, true},
        IcnvMesh{0x2830, {Link(2001, 50)}, 109, true},
        IcnvMesh{0x2232, {Link(7, 9)}, 3, false},
    };
    return t;
}

Bytes MeshListBytes(std::vector<std::uint32_t> keys) {
    Bytes b;
    std::sort(keys.begin(), keys.end());
    keys.resize(rte::kMeshListEntries, 0xFFFFFFFF);
    for (std::uint32_t k : keys)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(k >> (8 * i)));
    return b;
}

TEST_F(IcnvTableBuild, ListFilesSegmentHeaderAndBlocks) {
    const IcnvTable table = SampleTable();
    WriteIcnv(table);
    ASSERT_EQ(rte::make_icnv_tbl(), 0);

    // mesh_list.log: the three meshes with 2-layer blocks, ascending, then unused entries.
    const std::uint32_t kA = datakit::vicsMeshKey(0x2030), kB = datakit::vicsMeshKey(0x2430),
                        kC = datakit::vicsMeshKey(0x2830), kD = datakit::vicsMeshKey(0x2232);
    ASSERT_TRUE(kA < kB && kB < kC);
    const Bytes meshList = datakit::readFile(Path("mesh_list.log"));
    EXPECT_EQ(meshList.size(), 20000u);
    EXPECT_EQ(meshList, MeshListBytes({kC, kA, kB}));
    // rte_list.log: the route meshes 3 and 109.
    EXPECT_EQ(datakit::readFile(Path("rte_list.log")), (Bytes{3, 0, 109, 0}));

    const trafficfix::SegmentView seg = trafficfix::Segment(rte::IVCS_V2R_SHMKEY);
    ASSERT_TRUE(seg.exists());
    EXPECT_EQ(U16(seg.data), rte::kIcnvReady);
    EXPECT_EQ(U16(seg.data + 2), 0);

    datakit::IcnvRouteBlockLayout l3, l109;
    const Bytes r3 = datakit::buildIcnvRouteBlock(table, 3, &l3);
    const Bytes r109 = datakit::buildIcnvRouteBlock(table, 109, &l109);
    const Bytes bA = datakit::buildIcnvMeshBlock(table.meshes[1]);
    const Bytes bB = datakit::buildIcnvMeshBlock(table.meshes[0]);
    const Bytes bC = datakit::buildIcnvMeshBlock(table.meshes[2]);
    EXPECT_EQ(seg.size, 60016 + Round16(r3.size()) + Round16(r109.size()) + Round16(bA.size()) +
                            Round16(bB.size()) + Round16(bC.size()));

    // The 3-layer blocks from position 3,751 in rte_list order, then the 2-layer blocks in
    // mesh_list order, each on a 16-byte boundary.
    const std::uint32_t p3 = 3751;
    const std::uint32_t p109 = p3 + static_cast<std::uint32_t>(Round16(r3.size()) / 16);
    const std::uint32_t pA = p109 + static_cast<std::uint32_t>(Round16(r109.size()) / 16);
    const std::uint32_t pB = pA + static_cast<std::uint32_t>(Round16(bA.size()) / 16);
    const std::uint32_t pC = pB + static_cast<std::uint32_t>(Round16(bB.size()) / 16);
    const auto blockAt = [&](std::uint32_t pos, std::size_t n) { return Bytes(seg.data + 16 * pos, seg.data + 16 * pos + n); };
    EXPECT_EQ(blockAt(p3, r3.size()), r3);
    EXPECT_EQ(blockAt(p109, r109.size()), r109);
    EXPECT_EQ(blockAt(pA, bA.size()), bA);
    EXPECT_EQ(blockAt(pB, bB.size()), bB);
    EXPECT_EQ(blockAt(pC, bC.size()), bC);

    // Mesh entries: 3-layer data position and route mesh; 2-layer positions.
    const auto entry3 = [&](std::size_t i) { return U32(seg.data + 4 + 8 * i); };
    const auto route = [&](std::size_t i) { return U16(seg.data + 8 + 8 * i); };
    const auto pos2 = [&](std::size_t i) { return U32(seg.data + 40004 + 4 * i); };
    EXPECT_EQ(entry3(0), p3 + l3.subTable.at(kA) / 16);
    EXPECT_EQ(route(0), 3);
    EXPECT_EQ(entry3(1), p3 + l3.subTable.at(kB) / 16);
    EXPECT_EQ(route(1), 3);
    EXPECT_EQ(entry3(2), p109 + l109.subTable.at(kC) / 16);
    EXPECT_EQ(route(2), 109);
    EXPECT_EQ(pos2(0), pA);
    EXPECT_EQ(pos2(1), pB);
    EXPECT_EQ(pos2(2), pC);
    // Mesh D (named by route mesh 3 only) is not listed and changes no entry.
    EXPECT_TRUE(l3.subTable.count(kD));
    for (std::size_t i = 3; i < rte::kMeshListEntries; ++i) {
        ASSERT_EQ(entry3(i), 0xFFFFFFFFu) << i;
        ASSERT_EQ(route(i), 0) << i;
        ASSERT_EQ(pos2(i), 0xFFFFFFFFu) << i;
    }

    // The list as the readers search it.
    EXPECT_EQ(rte::mesh_index_search(meshList, kA), 0u);
    EXPECT_EQ(rte::mesh_index_search(meshList, kC), 2u);
    EXPECT_EQ(rte::mesh_index_search(meshList, kD), rte::kMeshNotListed);
    EXPECT_EQ(rte::mesh_index_search(meshList, kC + 1), rte::kMeshNotListed);  // above every key
    EXPECT_EQ(rte::mesh_index_search(meshList, 0xFFFFFFFF), 3u);                // the first unused entry
    EXPECT_EQ(rte::mesh_index_search({}, kA), rte::kMeshNotListed);
    EXPECT_EQ(rte::mesh_index_search(std::span(meshList).first(6), kA), 0u);      // one whole entry
    EXPECT_EQ(rte::mesh_index_search(std::span(meshList).first(6), kB), rte::kMeshNotListed);
}

TEST_F(IcnvTableBuild, RouteFileVolumesOfTheCalculationsDataNumber) {
    // With volumes the converter reads the route file of the data set's route data number.
    const IcnvTable table = SampleTable();
    WriteIcnv(table, datakit::RouteDataForm::Volumes, 3);
    ASSERT_EQ(rte::make_icnv_tbl(), 0);
    EXPECT_EQ(datakit::readFile(Path("rte_list.log")), (Bytes{3, 0, 109, 0}));
    const trafficfix::SegmentView seg = trafficfix::Segment(rte::IVCS_V2R_SHMKEY);
    ASSERT_TRUE(seg.exists());
    const Bytes bC = datakit::buildIcnvMeshBlock(table.meshes[2]);
    const std::uint32_t pC = U32(seg.data + 40004 + 8);
    ASSERT_LT(16u * pC + bC.size(), seg.size);
    EXPECT_EQ(Bytes(seg.data + 16 * pC, seg.data + 16 * pC + bC.size()), bC);
}

TEST_F(IcnvTableBuild, RebuildReplacesTheSegment) {
    // A second table-mode run in one calculation: the new table is not squeezed into the old
    // segment.
    IcnvTable small;
    small.meshes = {IcnvMesh{0x2030, {Link(5, 30)}, 3, true}};
    WriteIcnv(small, datakit::RouteDataForm::Volumes);
    ASSERT_EQ(rte::make_icnv_tbl(), 0);
    const std::size_t before = trafficfix::Segment(rte::IVCS_V2R_SHMKEY).size;
    IcnvTable big = SampleTable();
    for (std::uint16_t n = 10; n < 400; ++n) big.meshes[2].links.push_back(Link(static_cast<std::uint16_t>(2000 + n), 5));
    datakit::writeIcnvDataSet(big, dir_.path(), datakit::RouteDataForm::Volumes);
    ASSERT_EQ(rte::make_icnv_tbl(), 0);
    const trafficfix::SegmentView seg = trafficfix::Segment(rte::IVCS_V2R_SHMKEY);
    EXPECT_GT(seg.size, before);
    const Bytes bC = datakit::buildIcnvMeshBlock(big.meshes[2]);
    const std::uint32_t pC = U32(seg.data + 40004 + 8);
    EXPECT_EQ(Bytes(seg.data + 16 * pC, seg.data + 16 * pC + bC.size()), bC);
}

TEST_F(IcnvTableBuild, FailuresOfTheBuild) {
    // No 3-layer block anywhere: checksize_3l fails and so does the build.
    IcnvTable no3;
    no3.meshes = {IcnvMesh{0x2030, {Link(5, 30)}, std::nullopt, true}};
    WriteIcnv(no3, datakit::RouteDataForm::Volumes);
    std::size_t size = 1;
    ASSERT_EQ(rte::make_mesh_list(), 0);
    ASSERT_EQ(rte::make_rte_list(), 0);
    EXPECT_EQ(rte::checksize_3l(&size), -1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(rte::checksize_2l(&size), 0);
    EXPECT_GE(size, Round16(datakit::buildIcnvMeshBlock(no3.meshes[0]).size()));  // volumes: whole 512-byte units
    EXPECT_EQ(rte::make_icnv_tbl(), -1);
    EXPECT_FALSE(trafficfix::Segment(rte::IVCS_V2R_SHMKEY).exists());
    // Missing VICSLIB: every step fails.
    rte::RteSetEnvTable("");
    EXPECT_EQ(rte::make_mesh_list(), -1);
    EXPECT_EQ(rte::make_rte_list(), -1);
    EXPECT_EQ(rte::checksize_2l(&size), -1);
    EXPECT_EQ(rte::make_icnv_tbl(), -1);
    int fd = -1;
    std::uint8_t* buf = nullptr;
    EXPECT_EQ(rte::read_2nd_mesh_list(&fd, &buf, &size), -1);
}

TEST_F(IcnvTableBuild, DamagedThreeLayerRecordsNameNothing) {
    // A 3-layer block whose record count runs past its end, and one whose offsets point past its
    // end: the blocks are still copied, but no mesh entry points into them.
    IcnvTable table;
    table.meshes = {IcnvMesh{0x2030, {Link(5, 30)}, 3, true}, IcnvMesh{0x2131, {Link(7, 30)}, 4, true}};
    std::vector<datakit::RouteBlock> blocks = datakit::icnvRouteBlocks(table);
    for (datakit::RouteBlock& b : blocks) {
        if (b.kind != rte::kIcnvKind3Layer) continue;
        if (b.key == (3u << 16)) {
            b.data[20] = 0xFF;  // record count 255
        } else {
            for (std::size_t j = 0; j < 64; ++j) b.data[32 + 6 + 2 * j] = b.data[32 + 7 + 2 * j] = 0x7F;
        }
    }
    datakit::RouteDataSet set;
    set.form = datakit::RouteDataForm::Volumes;
    set.routeDataNo = 0;
    set.blocks = blocks;
    set.mapVolumes = {datakit::Volume{}};
    set.mapVolumes[0].fileName = "MAPVOL01.DAT";
    datakit::writeRouteDataSet(set, dir_.path());
    rte::RteOpenDataSet(dir_.path().c_str(), 0);
    ASSERT_EQ(rte::make_icnv_tbl(), 0);
    const trafficfix::SegmentView seg = trafficfix::Segment(rte::IVCS_V2R_SHMKEY);
    ASSERT_TRUE(seg.exists());
    EXPECT_EQ(U32(seg.data + 4), 0xFFFFFFFFu);
    EXPECT_EQ(U32(seg.data + 12), 0xFFFFFFFFu);
    EXPECT_NE(U32(seg.data + 40004), 0xFFFFFFFFu);
    EXPECT_NE(U32(seg.data + 40008), 0xFFFFFFFFu);
}

}  // namespace
