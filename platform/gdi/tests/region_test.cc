/*
 * Checks regions made from rectangles, by set operations and from polygons under both fill rules.
 * Random polygons are compared pixel by pixel with two small point-in-polygon functions that work
 * from the points alone, without Region. Fixed shapes then cover the cases where the fill rules
 * disagree, where no area is enclosed and where coordinates are huge.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/gdi.h"

using namespace plat;

namespace {

// Reference: crossing-number and winding-number tests of a pixel centre.
bool InsideEvenOdd(const std::vector<Point>& poly, double px, double py) {
    bool in = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        // Only an edge whose ends lie on different sides of py counts, so a flat edge never
        // reaches the division by yj - yi. Each crossing to the right of the point flips the
        // answer.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Looks at the edges that cross the point's row to its right: one with growing y adds one, one
// with falling y takes one away. Zero means outside.
int WindingNumber(const std::vector<Point>& poly, double px, double py) {
    int wn = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point& a = poly[i];
        const Point& b = poly[(i + 1) % poly.size()];
        double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
        if (a.y <= py && b.y > py && cross > 0) ++wn;
        if (a.y > py && b.y <= py && cross < 0) --wn;
    }
    return wn;
}

}  // namespace

TEST(Region, RectangleRegion) {
    Region r(Rect{2, 3, 6, 5});
    EXPECT_TRUE(r.Contains(2, 3));
    EXPECT_TRUE(r.Contains(5, 4));
    // The right and bottom edges are exclusive: x = 6 and y = 5 are already outside.
    EXPECT_FALSE(r.Contains(6, 4));
    EXPECT_FALSE(r.Contains(5, 5));
    EXPECT_EQ(r.Kind(), RegionKind::Simple);
    EXPECT_EQ(r.Bounds(), (Rect{2, 3, 6, 5}));
    EXPECT_EQ(Region(Rect{6, 5, 2, 3}), r);  // corners in either order
    EXPECT_TRUE(Region(Rect{3, 3, 3, 9}).IsEmpty());
    EXPECT_EQ(Region().Kind(), RegionKind::Null);
}

TEST(Region, Combinations) {
    Region a(Rect{0, 0, 10, 10});
    Region hole(Rect{3, 3, 6, 6});
    Region ring = a;
    ring.Subtract(hole);
    EXPECT_EQ(ring.Kind(), RegionKind::Complex);
    EXPECT_FALSE(ring.Contains(4, 4));
    EXPECT_TRUE(ring.Contains(2, 4));
    EXPECT_EQ(ring.Bounds(), (Rect{0, 0, 10, 10}));
    Region back = ring;
    // Filling the hole again must give a region equal to the plain rectangle, although it was
    // built in other steps.
    back.Union(hole);
    EXPECT_EQ(back, a);
    Region cut = a;
    cut.Intersect(Region(Rect{8, 8, 20, 20}));
    EXPECT_EQ(cut.Rects(), (std::vector<Rect>{{8, 8, 10, 10}}));
    cut.Offset(-8, 2);
    EXPECT_EQ(cut.Bounds(), (Rect{0, 10, 2, 12}));
}

// Polygon regions against independent point-in-polygon tests at pixel centres.
TEST(Region, PolygonRegionsMatchReferenceTests) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(-5, 45);
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<Point> poly;
        int n = 3 + trial % 6;
        for (int i = 0; i < n; ++i) poly.push_back({coord(rng), coord(rng)});
        Region alt = Region::FromPolygon(poly, FillMode::Alternate);
        Region wind = Region::FromPolygon(poly, FillMode::Winding);
        // Corners run from -5 to 45, so the scan also covers a margin where no pixel may be set.
        for (int y = -8; y < 48; ++y) {
            for (int x = -8; x < 48; ++x) {
                // Corners are whole numbers, so no corner lies on a row of pixel centres.
                double cx = x + 0.5, cy = y + 0.5;
                ASSERT_EQ(alt.Contains(x, y), InsideEvenOdd(poly, cx, cy))
                    << "trial " << trial << " at " << x << "," << y;
                ASSERT_EQ(wind.Contains(x, y), WindingNumber(poly, cx, cy) != 0)
                    << "trial " << trial << " at " << x << "," << y;
            }
        }
    }
}

// At the centre (50.5, 50.5) two edges cross to the right, near x = 64.8 and 70.9, both with
// growing y. Two is even, so Alternate leaves the pixel out; it is not zero, so Winding keeps it.
// Pixel (50, 20) in the top arm has one such crossing.
TEST(Region, PentagramCentreUnderBothRules) {
    std::vector<Point> star = {{50, 5}, {76, 85}, {8, 35}, {92, 35}, {24, 85}};
    EXPECT_FALSE(Region::FromPolygon(star, FillMode::Alternate).Contains(50, 50));
    EXPECT_TRUE(Region::FromPolygon(star, FillMode::Winding).Contains(50, 50));
    EXPECT_TRUE(Region::FromPolygon(star, FillMode::Alternate).Contains(50, 20));
}

TEST(Region, DegenerateAndHugePolygons) {
    std::vector<Point> two = {{0, 0}, {10, 10}};
    EXPECT_TRUE(Region::FromPolygon(two, FillMode::Alternate).IsEmpty());
    std::vector<Point> flat = {{0, 5}, {10, 5}, {20, 5}};
    EXPECT_TRUE(Region::FromPolygon(flat, FillMode::Alternate).IsEmpty());
    // Rows beyond the limit are left out, so a vast polygon is cut, not scanned.
    std::vector<Point> vast = {
        {-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
    // The top side is 4000000000 long, more than a 32-bit int holds.
    Region r = Region::FromPolygon(vast, FillMode::Alternate);
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_FALSE(r.Contains(0, Region::kPolygonRowLimit + 10));
}
