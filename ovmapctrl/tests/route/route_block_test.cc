// The route overlay's block reader on blocks of the datakit writer: positions of shape points
// from their base entries (by the block format's own formula), the routes a table names, the
// access point counts, and the crossing names cut to their blocks.
#include <gtest/gtest.h>

#include <cstdint>

#include "../../src/route/route_block.h"
#include "datakit/route_result.h"

namespace {

// The position of a shape point by the block format's formula: lonSec and latSec are the base
// entry's whole arc-seconds.
AbsolutePoint Expected(std::int32_t lonSec, std::int32_t latSec, int ox, int oy) {
    return {16384 * (lonSec / 45) + (16384 * (lonSec % 45)) / 45 + 4 * ox,
            16384 * (latSec / 30 + 10800) + (16384 * (latSec % 30)) / 30 + 4 * oy};
}

datakit::RouteShapePoint Pt(int x, int y) {
    datakit::RouteShapePoint p;
    p.x = std::uint16_t(x);
    p.y = std::uint16_t(y);
    return p;
}

TEST(RouteBlock, PointsTakeTheirBaseEntries) {
    datakit::RouteSection s;
    // Tokyo station's mesh corner, and one off the mesh grid (the writer's bases lie on it, but
    // the formula takes any).
    s.bases = {datakit::RouteBasePoint::fromSeconds(503235, 128460),
               datakit::RouteBasePoint::fromSeconds(503251, 128477)};
    s.points = {Pt(0, 0), Pt(8191, 17), Pt(100, 200), Pt(5, 6)};
    s.points[2].nextBase = true;
    s.points[1].toll = true;
    s.points[3].lineEnd = true;
    s.leadingPoints = 1;
    s.trailingPoints = 3;  // written as 2
    datakit::RouteRecord r;
    r.sections = {s, s};
    const datakit::Bytes b = datakit::writeRouteRecord(r);

    RouteDecoded d;
    ASSERT_EQ(RouteBlockDecode(b.data(), b.size(), &d), 1);
    ASSERT_EQ(d.routes.size(), 1u);
    EXPECT_FALSE(d.routes[0].inTable);
    ASSERT_EQ(d.routes[0].sections.size(), 2u);
    for (const RouteDrawSection& sec : d.routes[0].sections) {
        EXPECT_EQ(sec.leading, 1u);
        EXPECT_EQ(sec.trailing, 3u);  // word 7 plus one
        ASSERT_EQ(sec.points.size(), 4u);
        const AbsolutePoint want[] = {Expected(503235, 128460, 0, 0), Expected(503235, 128460, 8191, 17),
                                      Expected(503251, 128477, 100, 200), Expected(503251, 128477, 5, 6)};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(sec.points[i].at.x, want[i].x) << i;
            EXPECT_EQ(sec.points[i].at.y, want[i].y) << i;
        }
        EXPECT_EQ(sec.points[1].y & kRouteToll, kRouteToll);
        EXPECT_EQ(sec.points[3].y & kRouteBreak, kRouteBreak);
        EXPECT_EQ(sec.points[2].x & kRouteNextBase, kRouteNextBase);
    }
}

TEST(RouteBlock, TableRoutesAndTheirNumbers) {
    datakit::RouteSection s;
    s.bases = {datakit::RouteBasePoint::fromSeconds(503235, 128460)};
    s.points = {Pt(0, 0), Pt(10, 10)};
    datakit::RouteRecord r;
    r.sections = {s};
    datakit::RouteTable t;
    t.routes.push_back({r});
    t.routes.push_back({std::nullopt, 0});
    t.routes.push_back({std::nullopt, datakit::kNoRoute});
    t.routes.push_back({r});
    const datakit::Bytes b = datakit::writeRouteTable(t);
    RouteDecoded d;
    ASSERT_EQ(RouteBlockDecode(b.data(), b.size(), &d), 1);
    ASSERT_EQ(d.routes.size(), 2u);
    EXPECT_EQ(d.routes[0].number, 0);
    EXPECT_EQ(d.routes[1].number, 3);
    EXPECT_TRUE(d.routes[1].inTable);

    // A section offset of 0 ends the record's sections, whatever its count says.
    datakit::RouteRecordLayout L;
    datakit::RouteRecord two;
    two.sections = {s, s};
    datakit::Bytes b2 = datakit::writeRouteRecord(two, &L);
    for (int i = 0; i < 4; ++i) b2[L.start + 32 + 4 + i] = 0;
    ASSERT_EQ(RouteBlockDecode(b2.data(), b2.size(), &d), 1);
    EXPECT_EQ(d.routes[0].sections.size(), 1u);
}

TEST(RouteBlock, CrossingNamesAreCutToTheirBlocks) {
    struct Case {
        const char* name;
        std::uint16_t blockSize;
        std::optional<std::uint16_t> length;
        const char* want;
        bool named;
    } cases[] = {
        {"SHINJUKU", 20, std::nullopt, "SHINJUKU", true},
        {"SHINJUKU", 20, 3, "SHI", true},
        {"SHINJUKU", 9, std::nullopt, "SHINJ", true},   // block size 9: five name bytes
        {"SHINJUKU", 2, std::nullopt, "", true},        // no room for a name
        {"ABCDEFGHIJKLMNOP", 20, 40, "ABCDEFGHIJKLMNOP", true},  // the 16-byte field at most
    };
    for (const Case& c : cases) {
        datakit::RouteSection s;
        s.bases = {datakit::RouteBasePoint::fromSeconds(503235, 128460)};
        s.points = {Pt(0, 0), Pt(10, 10), Pt(20, 20)};
        datakit::RouteCrossEntry e;
        e.name = datakit::RouteNameBlock{c.name, c.blockSize, c.length};
        s.points[1].cross = e;
        s.points[2].cross = datakit::RouteCrossEntry{};  // no name block
        datakit::RouteRecord r;
        r.sections = {s};
        const datakit::Bytes b = datakit::writeRouteRecord(r);
        RouteDecoded d;
        ASSERT_EQ(RouteBlockDecode(b.data(), b.size(), &d), 1) << c.want;
        const auto& x = d.routes[0].sections[0].crossings;
        ASSERT_EQ(x.size(), 2u);
        EXPECT_EQ(x[0].named, c.named);
        EXPECT_EQ(x[0].name, c.want);
        EXPECT_FALSE(x[1].named);
    }
}

TEST(RouteBlock, ShortOrEmptyInput) {
    RouteDecoded d;
    const std::uint8_t four[4] = {0x00, 0x00, 0x00, 0x80};  // a table of no routes
    EXPECT_EQ(RouteBlockDecode(four, 4, &d), 1);
    EXPECT_TRUE(d.routes.empty());
    EXPECT_EQ(RouteBlockDecode(four, 3, &d), 0);
    EXPECT_EQ(RouteBlockDecode(nullptr, 0, &d), 0);
    const std::uint8_t bare[4] = {3, 0, 0, 0};  // a record cut after its first word
    EXPECT_EQ(RouteBlockDecode(bare, 4, &d), 0);
}

}  // namespace
