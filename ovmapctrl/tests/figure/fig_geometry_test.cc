// Figure geometry against hand-worked values: metres, dots and absolute units, directions, arrow
// heads and the offset line's sectors and shifts at the eight directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../../src/figure/fig_geometry.h"

namespace {

// A view at a denominator whose level has mesh sides of mx by my metres.
MapViewTransform View(std::int32_t denominator, std::int32_t mx, std::int32_t my) {
    MapViewTransform v{};
    v.denominator = denominator;
    v.level.metresX = mx;
    v.level.metresY = my;
    return v;
}

TEST(FigUnits, LargeMetresSplitIntoWholeStepsAndRest) {
    FigVector v{};
    ASSERT_EQ(FigMetresToAbs(1136, &v), 1);
    EXPECT_EQ(v.x, 16384);
    EXPECT_EQ(v.y, 20056);  // 18,612,224 / 928
    // 40,000 m: 35 x 16,384 + 240 x 16,384 / 1,136 and 43 x 16,384 + 96 x 16,384 / 928.
    ASSERT_EQ(FigMetresToAbs(40000, &v), 1);
    EXPECT_EQ(v.x, 576901);
    EXPECT_EQ(v.y, 706206);
}

TEST(FigUnits, MetresAndDotsAtTheViewsScale) {
    // 1:6,200 over secondary meshes of 11,360 x 9,280 m: the denominator reduces to 620 with
    // 10^5 micrometres per metre; a mesh side is floor(floor(10^5 x 11,360 / 620) / 280) = 6,543
    // dots across and floor(floor(10^5 x 9,280 / 620) / 280) = 5,345 dots high.
    const MapViewTransform v = View(6200, 11360, 9280);
    FigVector d = FigMetresToDots(v, 100);
    EXPECT_EQ(d.x, 57);  // 654,300 / 11,360
    EXPECT_EQ(d.y, 57);  // 534,500 / 9,280
    d = FigMetresToDots(v, -100);
    EXPECT_EQ(d.x, -57);
    EXPECT_EQ(d.y, -57);
    FigVector m = FigDotsToMetres(v, 57);
    EXPECT_EQ(m.x, 98);  // 647,520 / 6,543
    EXPECT_EQ(m.y, 98);  // 528,960 / 5,345
    m = FigDotsToMetres(v, 1);
    EXPECT_EQ(m.x, 1);
    EXPECT_EQ(m.y, 1);
    // 1:1,000 needs no reduction: 10^6 x 11,360 / 1,000 / 280 = 40,571 dots a side.
    EXPECT_EQ(FigMetresToDots(View(1000, 11360, 9280), 1000).x, 3571);
    // Sides of no whole dot: dots give 0 metres rather than a division by zero; no view gives 0.
    const MapViewTransform tiny = View(12800000, 10, 10);
    EXPECT_EQ(FigDotsToMetres(tiny, 5).x, 0);
    EXPECT_EQ(FigDotsToMetres(tiny, 5).y, 0);
    EXPECT_EQ(FigMetresToDots(View(0, 0, 0), 100).x, 0);
    EXPECT_EQ(FigDotsToMetres(View(0, 0, 0), 100).x, 0);
}

TEST(FigUnits, DirectionsInWholeDegrees) {
    struct Case {
        int dx, dy, degrees;
    };
    const Case cases[] = {{1, 0, 360},   {1, 1, 45},    {0, 1, 90},   {-1, 1, 135},
                          {-1, 0, 180},  {-1, -1, 225}, {0, -1, 270}, {1, -1, 315},
                          {100, 1, 1}, {100, -1, 360}, {0, 0, 90}};
    for (const Case& c : cases) EXPECT_EQ(FigDirection(c.dx, c.dy), c.degrees) << c.dx << "," << c.dy;
}

TEST(FigUnits, ArrowHeadsAtTheEightDirections) {
    const MapViewTransform v = View(6200, 11360, 9280);
    const AbsolutePoint tip{1000000, 2000000};
    const FigVector length{1000, 1000};
    for (int k = 0; k < 8; ++k) {
        // The shaft comes from direction k x 45 degrees; the barbs lie 30 degrees to each side.
        const double a = k * 45.0;
        const AbsolutePoint from{tip.x + int(std::lround(100 * std::cos(a * M_PI / 180))),
                                 tip.y + int(std::lround(100 * std::sin(a * M_PI / 180)))};
        auto barb = [&](double deg) {
            return AbsolutePoint{tip.x + int(std::lround(1000 * std::cos(deg * M_PI / 180))),
                                 tip.y + int(std::lround(1000 * std::sin(deg * M_PI / 180)))};
        };
        AbsolutePoint h[4];
        ASSERT_EQ(FigArrowHead(v, tip, from, length, 3, 30, 1, h), 1);
        const AbsolutePoint b1 = barb(a + 30), b2 = barb(a - 30);
        EXPECT_EQ(h[0].x, tip.x);
        EXPECT_EQ(h[3].y, tip.y);
        EXPECT_LE(std::abs(h[1].x - b1.x), 2) << k;
        EXPECT_LE(std::abs(h[1].y - b1.y), 2) << k;
        EXPECT_LE(std::abs(h[2].x - b2.x), 2) << k;
        EXPECT_LE(std::abs(h[2].y - b2.y), 2) << k;
        // The head at the first point has its barbs the other way round.
        ASSERT_EQ(FigArrowHead(v, tip, from, length, 3, 30, 0, h), 1);
        EXPECT_LE(std::abs(h[1].x - b2.x), 2) << k;
        EXPECT_LE(std::abs(h[2].y - b1.y), 2) << k;
        // Open head: barb, tip, barb, tip.
        ASSERT_EQ(FigArrowHead(v, tip, from, length, 0, 30, 1, h), 1);
        EXPECT_LE(std::abs(h[0].x - b1.x), 2) << k;
        EXPECT_EQ(h[1].x, tip.x);
        EXPECT_LE(std::abs(h[2].y - b2.y), 2) << k;
    }
}

TEST(FigUnits, HalfHeadsMoveTheMiddleByADot) {
    // Pointing west (shaft from the east): the middle of the barbs lies east of the tip,
    // direction 360, quadrant 4: no move. Pointing south (shaft from the north): the middle lies
    // north, quadrant 1: types 1 and 4 move it back by a dot, types 2 and 5 on by a dot.
    const MapViewTransform v = View(6200, 11360, 9280);
    FigVector dot{};
    ASSERT_EQ(FigMetresToAbs(std::uint32_t(FigDotsToMetres(v, 1).x), &dot), 1);
    ASSERT_EQ(dot.x, 14);  // 1 m
    const AbsolutePoint tip{1000000, 2000000};
    const FigVector length{1000, 1000};
    AbsolutePoint full[4], half[4];
    ASSERT_EQ(FigArrowHead(v, tip, {tip.x, tip.y + 100}, length, 3, 30, 1, full), 1);
    const AbsolutePoint m{(full[1].x + full[2].x) / 2, (full[1].y + full[2].y) / 2};
    ASSERT_EQ(FigArrowHead(v, tip, {tip.x, tip.y + 100}, length, 4, 30, 1, half), 1);
    EXPECT_EQ(half[1].x, full[1].x);
    EXPECT_EQ(half[2].x, m.x - dot.x);
    EXPECT_EQ(half[2].y, m.y - dot.y);
    ASSERT_EQ(FigArrowHead(v, tip, {tip.x, tip.y + 100}, length, 5, 30, 1, half), 1);
    EXPECT_EQ(half[1].x, full[2].x);
    EXPECT_EQ(half[2].x, m.x + dot.x);
    ASSERT_EQ(FigArrowHead(v, tip, {tip.x + 100, tip.y}, length, 4, 30, 1, half), 1);
    ASSERT_EQ(FigArrowHead(v, tip, {tip.x + 100, tip.y}, length, 3, 30, 1, full), 1);
    EXPECT_EQ(half[2].x, (full[1].x + full[2].x) / 2);
}

TEST(FigUnits, OffsetLineSectorsAndShiftsAtTheEightDirections) {
    // Screen directions (y down) and the shift at level 3: a quarter turn to the left of travel.
    struct Case {
        int dx, dy, sector, sx, sy;
    };
    const Case cases[] = {
        {10, 0, 0, 0, -3},    // east: shifted up
        {10, 10, 2, 2, -2},   // south-east
        {0, 10, 4, 3, 0},     // south: shifted east
        {-10, 10, 6, 2, 2},   // south-west
        {-10, 0, 8, 0, 3},    // west: shifted down
        {-10, -10, 10, -2, 2},
        {0, -10, 12, -3, 0},  // north: shifted west
        {10, -10, 14, -2, -2},
    };
    for (const Case& c : cases) {
        const int sector = FigSector(c.dx, c.dy);
        EXPECT_EQ(sector, c.sector) << c.dx << "," << c.dy;
        const MapDot s = FigSectorShift(sector, 3);
        EXPECT_EQ(s.x, c.sx) << c.dx << "," << c.dy;
        EXPECT_EQ(s.y, c.sy) << c.dx << "," << c.dy;
        // Left of travel: the cross product of the direction and the shift points up the screen.
        EXPECT_LT(std::int64_t(c.dx) * s.y - std::int64_t(c.dy) * s.x, 0);
    }
    // The band edges: 256 dx / dy at 1,287 and 383 for a vector going down.
    EXPECT_EQ(FigSector(1287, 256), 0);
    EXPECT_EQ(FigSector(1286, 256), 1);
    EXPECT_EQ(FigSector(383, 256), 1);
    EXPECT_EQ(FigSector(382, 256), 2);
    EXPECT_EQ(FigSector(0, 0), -1);
    // Level 0 and levels beyond 6 shift nothing.
    EXPECT_EQ(FigSectorShift(0, 0).y, 0);
    EXPECT_EQ(FigSectorShift(0, 7).y, 0);
    EXPECT_EQ(FigSectorShift(4, 6).x, 6);
}

}  // namespace
