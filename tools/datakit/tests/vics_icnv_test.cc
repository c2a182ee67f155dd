// Tests of the VICS-to-route conversion blocks against layouts worked out by hand.
#include "datakit/vics_icnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "byte_literals.h"
#include "datakit/vics_mesh.h"

namespace {

using datakit::Bytes;
using datakit::IcnvMesh;
using datakit::IcnvRouteRecord;
using datakit::IcnvTable;
using datakit::IcnvVicsLink;
using datakit_test::cat;
using datakit_test::W;

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// Links 5, 7 (class 0) and 2003 (class 1); number 6 is not described.
std::vector<IcnvVicsLink> sampleLinks() {
    IcnvVicsLink a{5, 30, {{0x0123, 7, 20, 0, 0xFFFF}, {0x0123, 8, 15, 0, 0xFFFF}}, {{0x4005, 1, 30, 0, 0xFFFF}}};
    IcnvVicsLink b{7, 12, {{0x0124, 3, 12, 5, 40}}, {}};
    IcnvVicsLink c{2003, 50, {}, {}};
    return {c, b, a};  // any order
}

// Sub-tables of sampleLinks, word by word: groups {5, 3 links} and {2003, 1 link}, the link
// indexes at words 10 and 16, the records at word 18.
const Bytes kSub2 = W({0, 2, 10, 5, 3, 16, 2003, 1, 18, 3,  // head, groups, record table
                       0, 30, 0xFFFF, 0, 2, 12,              // links 5, 6, 7
                       0xFFFF, 50,                           // link 2003
                       0x0123, 7, 20, 0, 0xFFFF, 0x0123, 0x8008, 15, 0, 0xFFFF, 0x0124, 0x8003, 12, 5, 40});
const Bytes kSub3 = W({0, 2, 10, 5, 3, 16, 2003, 1, 18, 1,  //
                       0, 30, 0xFFFF, 0, 0xFFFF, 12, 0xFFFF, 50, 0x4005, 0x8001, 30, 0, 0xFFFF});

TEST(VicsMesh, NumbersKeysAndRegionalCodes) {
    // Grid column 32, row 48: secondary column 1008 (126 degrees east), row 1424 (28 degrees 40
    // minutes north); from 100 degrees east and 0 north cx = 208, cy = 344: primary 43 and 26,
    // secondary digits 0 and 0.
    const std::uint16_t m = datakit::vicsMeshNumber(32, 48);
    EXPECT_EQ(m, 0x2030);
    EXPECT_EQ(datakit::vicsMeshKey(m), 0x59003F00u);
    EXPECT_EQ(datakit::vicsRegionalCode(m), (std::array<std::uint8_t, 4>{0x34, 0x62, 0x00, 0x00}));
    // Grid column 35, row 50: cx 211, cy 346: secondary digits 3 and 2, third digits 4 and 9.
    EXPECT_EQ(datakit::vicsRegionalCode(0x2332, 4, 9), (std::array<std::uint8_t, 4>{0x34, 0x62, 0x32, 0x49}));
    EXPECT_EQ(datakit::vicsDigitWord(0x2332, 4, 9), 0x4932);
    EXPECT_TRUE(datakit::vicsSamePrimary(0x2030, 0x2737));
    EXPECT_FALSE(datakit::vicsSamePrimary(0x2030, 0x2830));
    EXPECT_FALSE(datakit::vicsSamePrimary(0x2030, 0x2038));
    EXPECT_THROW(datakit::vicsRegionalCode(m, 10, 0), std::invalid_argument);
    // Link ids: class in bits 12 and 13, 0x8000 set; 8,000 and above have none.
    EXPECT_EQ(datakit::vicsLinkId(0x2030, 2003), 0x2030'9003u);
    EXPECT_EQ(datakit::vicsLinkId(0x2030, 7999), 0x2030'B7CFu);
    EXPECT_EQ(datakit::vicsLinkId(0x2030, 8000), datakit::kNoVicsLinkId);
    EXPECT_EQ(datakit::vicsPackedLink(15999), 7 * 4096 + 1999);
    EXPECT_THROW(datakit::vicsPackedLink(16000), std::invalid_argument);
}

TEST(IcnvSubTable, GroupsLinkIndexesAndRecords) {
    datakit::IcnvSubTableLayout l2, l3;
    EXPECT_EQ(datakit::buildIcnvSubTable(sampleLinks(), 2, &l2), kSub2);
    EXPECT_EQ(datakit::buildIcnvSubTable(sampleLinks(), 3, &l3), kSub3);
    EXPECT_EQ(l2.groups, 2u);
    EXPECT_EQ(l2.recordTable, 36u);
    EXPECT_EQ(l2.records, 3u);
    EXPECT_EQ(l2.linkEntry.at(7), 28u);
    EXPECT_EQ(l2.firstRecord.at(7), 2);
    EXPECT_EQ(l3.firstRecord.at(7), 0xFFFF);
    // No links: no groups, the record table right after the head.
    EXPECT_EQ(datakit::buildIcnvSubTable({}, 2), W({0, 0, 4, 0}));
}

TEST(IcnvBlocks, MeshBlockHoldsBothSubTables) {
    IcnvMesh mesh{0x2030, sampleLinks(), std::nullopt, true};
    datakit::IcnvMeshBlockLayout layout;
    const Bytes block = datakit::buildIcnvMeshBlock(mesh, &layout);
    // Header: class 3, kind 0x3211, key 0x59003F00; the 3-layer sub-table at position 2, the
    // 2-layer one at 32 + 46 rounded up to 80, position 5.
    const Bytes head = cat({W({3, 0x3211, 0x3F00, 0x5900, 0, 0, 0, 0, 2, 5}), zeros(12)});
    EXPECT_EQ(block, cat({head, kSub3, zeros(2), kSub2}));
    EXPECT_EQ(block.size(), 146u);
    EXPECT_EQ(layout.sub3, 32u);
    EXPECT_EQ(layout.sub2, 80u);
}

TEST(IcnvBlocks, RouteBlockRecordsPerPrimaryMesh) {
    // Route mesh 7 holds meshes 0x2030 (entry 0) and 0x2131 (entry 9) of the primary mesh whose
    // south-west secondary mesh is 0x2030, and 0x2830 (entry 0 of the next primary mesh east).
    IcnvTable table;
    table.meshes = {
        IcnvMesh{0x2830, {IcnvVicsLink{0, 10, {}, {{0x4007, 2, 10, 0, 0xFFFF}}}}, 7, true},
        IcnvMesh{0x2131, {}, 7, true},
        IcnvMesh{0x2030, sampleLinks(), 7, true},
        IcnvMesh{0x2232, {}, 8, true},  // another route mesh
        IcnvMesh{0x2333, {}, std::nullopt, true},
    };
    datakit::IcnvRouteBlockLayout layout;
    const Bytes block = datakit::buildIcnvRouteBlock(table, 7, &layout);
    // Records end at 32 + 2 x 134 = 300; sub-tables at 304 (46 bytes), 352 (8), 368 (28).
    Bytes recA = cat({W({0x5900, 0x3F00, 0, 19}), W({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}),
                      W({22})});
    while (recA.size() < 134) recA.push_back(0xFF);
    Bytes recB = cat({W({0x5900, 0x3F80, 0, 23})});
    while (recB.size() < 134) recB.push_back(0xFF);
    const Bytes head = cat({W({3, 0x3117, 0, 7, 0, 0, 0, 0, 0, 0, 2, 0}), zeros(8)});
    const Bytes sub2830 = W({0, 1, 7, 0, 1, 9, 1, 0, 10, 0x4007, 0x8002, 10, 0, 0xFFFF});
    EXPECT_EQ(block, cat({head, recA, recB, zeros(4), kSub3, zeros(2), W({0, 0, 4, 0}), zeros(8), sub2830}));
    EXPECT_EQ(layout.records, 2u);
    EXPECT_EQ(layout.subTable.at(0x59103F10), 352u);

    // Every block of the table: 0x33211 by ascending key, then 0x33117 by route mesh.
    const auto blocks = datakit::icnvRouteBlocks(table);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
    for (const auto& b : blocks) keys.emplace_back(b.kind, b.key);
    EXPECT_EQ(keys, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x33211, 0x59003F00},
                                                                          {0x33211, 0x59003F80},
                                                                          {0x33211, 0x59103F10},
                                                                          {0x33211, 0x59203F20},
                                                                          {0x33211, 0x59303F30},
                                                                          {0x33117, 0x00070000},
                                                                          {0x33117, 0x00080000}}));
    EXPECT_EQ(blocks[5].data, block);

    // A mesh named only by its 3-layer block has no 0x33211 block and is not listed.
    table.meshes[1].block2 = false;
    EXPECT_EQ(datakit::icnvRouteBlocks(table).size(), 6u);
    const Bytes list = datakit::icnvMeshListFile(table);
    ASSERT_EQ(list.size(), 20000u);
    EXPECT_EQ(Bytes(list.begin(), list.begin() + 20),
              cat({W({0x3F00, 0x5900, 0x3F80, 0x5900, 0x3F20, 0x5920, 0x3F30, 0x5930}), Bytes(4, 0xFF)}));
    EXPECT_EQ(std::count(list.begin() + 16, list.end(), 0xFF), 19984);
    EXPECT_EQ(datakit::icnvRouteListFile(table), W({7, 8}));
}

TEST(IcnvBlocks, RefusesWhatTheConverterCannotRead) {
    const std::vector<std::pair<const char*, std::function<void(IcnvTable&)>>> cases = {
        {"a mesh east of the scan (column part 0x4B00)", [](IcnvTable& t) { t.meshes[0].vicsMesh = 0xE000; }},
        {"a mesh north of the scan (row part 0x65B0)", [](IcnvTable& t) { t.meshes[0].vicsMesh = 0x20FB; }},
        {"route mesh 110", [](IcnvTable& t) { t.meshes[0].routeMesh = 110; }},
        {"a mesh twice", [](IcnvTable& t) { t.meshes.push_back(t.meshes[0]); }},
        {"a link number twice", [](IcnvTable& t) { t.meshes[0].links.push_back(t.meshes[0].links[0]); }},
        {"link number 16,000", [](IcnvTable& t) { t.meshes[0].links[0].number = 16000; }},
        {"a route link index of 15 bits", [](IcnvTable& t) { t.meshes[0].links[2].layer2[0].link = 0x8000; }},
        {"5,001 meshes",
         [](IcnvTable& t) {
             t.meshes.clear();
             for (unsigned c = 0; c < 224 && t.meshes.size() < 5001; ++c)
                 for (unsigned r = 0; r < 251 && t.meshes.size() < 5001; ++r)
                     t.meshes.push_back(IcnvMesh{datakit::vicsMeshNumber(c, r)});
         }},
        {"65,536 records", [](IcnvTable& t) { t.meshes[0].links[0].layer2.resize(65536); }},
    };
    for (const auto& [what, change] : cases) {
        IcnvTable t;
        t.meshes = {IcnvMesh{0x2030, sampleLinks(), 7, true}};
        change(t);
        EXPECT_THROW(datakit::icnvRouteBlocks(t), std::invalid_argument) << what;
    }
    // The scan's corners are still written: column part 0x4AF0 (grid column 223), row part
    // 0x65A0 (grid row 250); 5,000 meshes and 65,535 records fit.
    IcnvTable edge;
    edge.meshes = {IcnvMesh{datakit::vicsMeshNumber(223, 250), sampleLinks(), 109, true}};
    edge.meshes[0].links[0].layer2.resize(65535 - 3);
    EXPECT_NO_THROW(datakit::icnvRouteBlocks(edge));
}

}  // namespace
