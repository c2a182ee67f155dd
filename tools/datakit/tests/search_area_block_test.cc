// Tests of the area blocks of the finest map data level.
#include "datakit/search_area_block.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "byte_literals.h"

namespace {

using datakit::Bytes;
using datakit::MapAbsPoint;
using datakit::SearchAbsPoint;
using datakit_test::cat;
using datakit_test::H;

TEST(AreaCell, KeysOfBothPointKinds) {
    // 100 E, 0 N: AbsolutePoint (131,072,000, 176,947,200) = cell column 12,800, row 17,280.
    EXPECT_EQ(datakit::areaCellKey(SearchAbsPoint{0, 0}), (17280u << 16) | 12800u);
    EXPECT_EQ(datakit::mapAbsFromSearchAbs({0, 0}), (MapAbsPoint{131072000, 176947200}));
    // A cell's last unit and the next cell's first.
    EXPECT_EQ(datakit::areaCellKey(MapAbsPoint{10239, 20479}), 1u << 16);
    EXPECT_EQ(datakit::areaCellKey(MapAbsPoint{10240, 20480}), (2u << 16) | 1u);
    // Tokyo station (139.7671 E, 35.6812 N): AbsolutePoint (183,195,533, 247,099,293).
    const SearchAbsPoint station = datakit::searchAbsFromDegrees(139.7671, 35.6812);
    EXPECT_EQ(datakit::areaCellKey(station), (24130u << 16) | 17890u);
    EXPECT_EQ(datakit::areaCellOrigin((24130u << 16) | 17890u), (MapAbsPoint{17890 * 10240, 24130 * 10240}));
    EXPECT_THROW(datakit::areaCellKey(MapAbsPoint{-1, 0}), std::invalid_argument);
}

TEST(AreaCell, PointValuesRoundTripThroughTheReadersScale) {
    // A point v lies at (v x 5 + 1) / 2 units from the origin.
    EXPECT_EQ(datakit::areaCellPoint(0), 0);
    EXPECT_EQ(datakit::areaCellPoint(3), 1);
    EXPECT_EQ(datakit::areaCellPoint(5), 2);
    EXPECT_EQ(datakit::areaCellPoint(10240), 4096);
    for (int v = 0; v <= 4096; ++v) ASSERT_EQ(datakit::areaCellPoint((v * 5 + 1) / 2), v) << v;
    // Between two values: the nearer one.
    EXPECT_EQ(datakit::areaCellPoint(7), 3);  // 8 is 1 away, 5 is 2 away
    EXPECT_THROW(datakit::areaCellPoint(10241), std::invalid_argument);
    EXPECT_THROW(datakit::areaCellPoint(-1), std::invalid_argument);
}

TEST(AreaElement, FieldWordsByCode) {
    // 13101004001: prefecture 13, city 101 -> A = 13 << 10 | 101 = 0x3465; district 4, block 1.
    const datakit::AreaAddress a{"13101004001", 9, 1};
    using W = std::vector<std::uint16_t>;
    EXPECT_EQ(datakit::areaFieldWords(36, a), (W{0x3465}));
    EXPECT_EQ(datakit::areaFieldWords(37, a), (W{0x3465, 0x0404}));  // B | C << 10
    EXPECT_EQ(datakit::areaFieldWords(38, a), (W{0x3465, 4, 1}));
    EXPECT_EQ(datakit::areaFieldWords(39, a), (W{0x3465, 4, 1, 9}));
    EXPECT_EQ(datakit::areaFieldWords(40, a), (W{0x3465, 4, 1, 9, 1}));
    // District 171 (hex-ID text "0ab") is the number 171 in the field.
    EXPECT_EQ(datakit::areaFieldWords(38, {"47201171002"}), (W{47 << 10 | 201, 171, 2}));
    EXPECT_THROW(datakit::areaFieldWords(38, {"13101512001"}), std::invalid_argument);  // district > 511
    EXPECT_THROW(datakit::areaFieldWords(37, {"13101004064"}), std::invalid_argument);  // block > 63
    EXPECT_THROW(datakit::areaFieldWords(33, a), std::invalid_argument);
    EXPECT_THROW(datakit::areaFieldWords(38, {"1310100400"}), std::invalid_argument);
    EXPECT_THROW(datakit::areaFieldWords(38, {"1310100400a"}), std::invalid_argument);
}

TEST(AreaElement, RingsAreClippedToTheCell) {
    const std::uint32_t key = datakit::areaCellKey(SearchAbsPoint{0, 0});
    // A square from 2,000 to 12,000 units east of the origin: cut at the cell's east edge.
    const std::vector<SearchAbsPoint> ring{{2000, 1000}, {12000, 1000}, {12000, 5000}, {2000, 5000}};
    const datakit::AreaElement e =
        datakit::areaAddressElement(40, {"13101004001", 9, 1}, key, ring, 10, 5);
    EXPECT_EQ(e.code, 40);
    EXPECT_EQ(e.areaClass, 10);
    EXPECT_EQ(e.subtype, 5);
    ASSERT_GE(e.points.size(), 5u);
    EXPECT_EQ(e.points.front().x, e.points.back().x);
    EXPECT_EQ(e.points.front().y, e.points.back().y);
    std::uint16_t maxX = 0, minX = 0xFFFF;
    for (const auto& p : e.points) maxX = std::max(maxX, p.x), minX = std::min(minX, p.x);
    EXPECT_EQ(maxX, 4096);
    EXPECT_EQ(minX, 800);  // 2,000 units = point 800
    // Entirely in the next cell: nothing.
    const std::vector<SearchAbsPoint> east{{10300, 10}, {10400, 10}, {10400, 20}};
    EXPECT_TRUE(datakit::areaAddressElement(39, {"13101004001", 9}, key, east, 10, 4).points.empty());
    EXPECT_THROW(datakit::areaAddressElement(38, {"13101004001"}, key, ring, 10, 4), std::invalid_argument);
}

TEST(AreaBlock, BytesOfAWideBlockWithOneAddressElement) {
    const std::uint32_t key = (24130u << 16) | 17890u;  // 0x5E4245E2
    datakit::AreaElement e;
    e.code = 40;
    e.areaClass = 10;
    e.subtype = 5;
    e.extraWords = datakit::areaFieldWords(40, {"13101004001", 9, 1});
    e.points = {{1, 2}, {3, 2}, {3, 4}, {1, 2}};
    const datakit::MeshBlock b = datakit::areaBlock(key, {datakit::AreaGroup{{e}}});
    const Bytes bytes = datakit::writeMeshBlock(b);
    const Bytes expected = cat({
        H({0x01, 0x00, 0x21, 0x00, 0x42, 0x5E, 0xE2, 0x45}),  // kind 0x10021, key halves (u16 at 4, 6)
        Bytes(16, 0),
        H({0, 0, 8, 0, 0, 0, 0, 0}),       // area section at 4 x 8 = 32 (u16 at 26)
        H({1, 0, 0, 0}),                   // one group
        H({1, 0, 2, 0}),                   // one element, at 32 + 4 x 2
        H({40, 0xFF, 5, 10}),              // code word, attribute
        H({0x65, 0x34, 4, 0, 1, 0, 9, 0, 1, 0}),  // A, B, C, banchi, go
        H({4, 0, 1, 0, 2, 0, 3, 0, 2, 0, 3, 0, 4, 0, 1, 0, 2, 0}),
    });
    EXPECT_EQ(bytes, expected);

    // As a block file and as a volume block.
    const datakit::StdBlock s = datakit::areaStdBlock(b);
    EXPECT_EQ(s.data, bytes);
    EXPECT_EQ(datakit::stdFilePath(s.kind, s.code), "00010021/5E4045E0/5E4245E2.STD");
    const datakit::VolumeBlock v = datakit::areaVolumeBlock(b);
    EXPECT_EQ(v.data, bytes);
    EXPECT_EQ(datakit::indexBlockOf(v.kind, v.code), (datakit::BlockKey{0x10014, 0x5E4045E0}));
}

}  // namespace
