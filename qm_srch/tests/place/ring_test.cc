// The ring and polygon tests of the point-to-place lookup, and the decoding of hand-made
// region records and block outlines.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "outlines.h"
#include "regions.h"

using qmsrch::PolygonContainsPoint;
using qmsrch::RegionRing;
using qmsrch::RingContainsPoint;

namespace {

// The square 1..3 x 1..3, closed.
RegionRing Square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

}  // namespace

TEST(RegionRings, SouthRayCrossings) {
    const RegionRing sq = Square(1, 1, 3, 3);
    struct Case {
        double x, y;
        int expect;
    };
    for (const Case& c : {
             Case{2, 2, 1},    // inside
             Case{4, 2, 0},    // east of it
             Case{2, 0.5, 0},  // south of it
             Case{2, 3.5, 0},  // north of it: two crossings
             Case{2, 1, 2},    // on the southern edge
             Case{2, 3, 2},    // on the northern edge
             Case{1, 2, 0},    // on the western edge: that edge is vertical, the others
                               // count only east of their western end
             Case{3, 2, 1},    // on the eastern edge: the horizontal edges end there
         })
        EXPECT_EQ(RingContainsPoint(sq, c.x, c.y), c.expect) << c.x << "," << c.y;

    // The half-open rule on a slanted edge: the western end does not count, the eastern does.
    const RegionRing slant = {{0, 0}, {2, 1}};
    EXPECT_EQ(RingContainsPoint(slant, 0, 5), 0);
    EXPECT_EQ(RingContainsPoint(slant, 2, 5), 1);
    // No closing edge: an open ring of three sides is not the square.
    const RegionRing open = {{3, 1}, {3, 3}, {1, 3}, {1, 1}};  // the southern side missing
    EXPECT_EQ(RingContainsPoint(open, 2, 2), 0);
    EXPECT_EQ(RingContainsPoint({{1, 1}}, 1, 1), 0);
}

TEST(RegionRings, HolesAndTheirEdges) {
    const qmsrch::RegionPolygonRings polygon{Square(0, 0, 10, 10), {Square(4, 4, 6, 6)}};
    EXPECT_EQ(PolygonContainsPoint(polygon, 2, 2), 1);
    EXPECT_EQ(PolygonContainsPoint(polygon, 5, 5), 0);  // in the hole
    EXPECT_EQ(PolygonContainsPoint(polygon, 5, 4), 2);  // on the hole's edge: inside the region
    EXPECT_EQ(PolygonContainsPoint(polygon, 5, 0), 0);  // on the outer edge: outside
    EXPECT_EQ(PolygonContainsPoint(polygon, 11, 5), 0);
}

TEST(RegionRecords, DeltaWidthsAndShortRecords) {
    // Box 1..2 x 1..2 (in 1/10,000 degree: 10000..20000), region 7, one polygon whose outer
    // ring has width code 0 (three-byte deltas) and one hole with width code 1.
    const std::vector<std::uint8_t> record = {
        0x10, 0x27, 0x00, 0x10, 0x27, 0x00, 0x20, 0x4E, 0x00, 0x20, 0x4E, 0x00,  // box
        0x07, 0x00, 0x00, 0x00,                                                  // region 7
        0x01, 0x00,                                                              // 1 polygon
        0x03, 0x00, 0x10, 0x27, 0x00, 0x10, 0x27, 0x00,                          // 3 vertices, w 0
        0x10, 0x27, 0x00, 0x00, 0x00, 0x00,                                      // (+10000, 0)
        0xF0, 0xD8, 0xFF, 0x10, 0x27, 0x00,                                      // (-10000, +10000)
        0x01, 0x00,                                                              // 1 hole
        0x02, 0x40, 0x30, 0x75, 0x00, 0x30, 0x75, 0x00,                          // 2 vertices, w 1
        0xFF, 0x01,                                                              // (-1, +1)
    };
    std::size_t at = 0;
    qmsrch::RegionRecordData data;
    ASSERT_TRUE(qmsrch::ReadRegionRecord(record, at, data));
    EXPECT_EQ(at, record.size());
    EXPECT_EQ(data.number, 7u);
    EXPECT_DOUBLE_EQ(data.maxLat, 2.0);
    ASSERT_EQ(data.polygons.size(), 1u);
    const RegionRing& outer = data.polygons[0].outer;
    ASSERT_EQ(outer.size(), 3u);
    EXPECT_DOUBLE_EQ(outer[1].lon, 2.0);
    EXPECT_DOUBLE_EQ(outer[2].lon, 1.0);
    EXPECT_DOUBLE_EQ(outer[2].lat, 2.0);
    ASSERT_EQ(data.polygons[0].holes.size(), 1u);
    EXPECT_NEAR(data.polygons[0].holes[0][1].lon, 2.9999, 1e-12);
    EXPECT_NEAR(data.polygons[0].holes[0][1].lat, 3.0001, 1e-12);

    // Every cut of the record is read as far as it goes and matches nothing.
    for (std::size_t n = 0; n < record.size(); ++n) {
        const std::vector<std::uint8_t> cut(record.begin(),
                                            record.begin() + static_cast<std::ptrdiff_t>(n));
        std::size_t a = 0;
        EXPECT_FALSE(qmsrch::ReadRegionRecord(cut, a, data)) << n;
        EXPECT_EQ(qmsrch::FindRegionInBytes(cut, 1.5, 1.2), 0u);
    }
}

TEST(BlockOutlines, RingsJoinedIntoOneEvenOddPath) {
    // One polygon: a 4-vertex outer ring (width 2) with one 4-vertex hole (width 1), both
    // stored open; then a second polygon whose ring is stored closed, with width 0 deltas for
    // a ring of repeated vertices.
    const std::vector<std::uint8_t> bytes = {
        0x02, 0x00,                                      // 2 polygons
        0x04, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 4 vertices, w 2, (0,0)
        0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00,
        0x9C, 0xFF, 0x00, 0x00,                          // (+100,0)(0,+100)(-100,0)
        0x01, 0x00,                                      // 1 hole
        0x04, 0x40, 0x0A, 0x00, 0x00, 0x0A, 0x00, 0x00,  // 4 vertices, w 1, (10,10)
        0x0A, 0x00, 0x00, 0x0A, 0xF6, 0x00,              // (+10,0)(0,+10)(-10,0)
        0x03, 0x00, 0xC8, 0x00, 0x00, 0xC8, 0x00, 0x00,  // 3 vertices, w 0, (200,200)
        0x00, 0x00,                                      // no holes
    };
    std::vector<PolygonVertex> out;
    ASSERT_TRUE(qmsrch::DecodeBlockOutline(bytes, out));
    const std::vector<std::pair<int, int>> expect = {
        {0, 0},     {100, 0},   {100, 100}, {0, 100}, {0, 0},    // outer, closed by the reader
        {10, 10},   {20, 10},   {20, 20},   {10, 20}, {10, 10},  // hole, closed
        {200, 200}, {200, 200}, {200, 200},  // the repeated vertex: already closed
        {10, 10},   {0, 0},                  // back over the ring starts
    };
    ASSERT_EQ(out.size(), expect.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].longitude, expect[i].first) << i;
        EXPECT_EQ(out[i].latitude, expect[i].second) << i;
    }
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(qmsrch::DecodeBlockOutline(std::span(bytes.data(), n), out)) << n;
}

TEST(BlockOutlines, MoreThan300RingsAreRefused) {
    std::vector<std::uint8_t> bytes = {0x2D, 0x01};  // 301 polygons of one vertex each
    for (int i = 0; i < 301; ++i)
        bytes.insert(bytes.end(), {0x01, 0x00, 1, 0, 0, 1, 0, 0, 0x00, 0x00});
    std::vector<PolygonVertex> out;
    EXPECT_FALSE(qmsrch::DecodeBlockOutline(bytes, out));
    bytes[0] = 0x2C;  // 300
    bytes.resize(bytes.size() - 10);
    EXPECT_TRUE(qmsrch::DecodeBlockOutline(bytes, out));
    EXPECT_EQ(out.size(), 300u + 299u);
}
