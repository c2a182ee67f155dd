// The view transform: matrix, surface rectangles, conversions and the change decision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "../../src/view/map_scale.h"
#include "../../src/view/map_view.h"
#include "geodata/geometry.h"
#include "geodata/mesh.h"

namespace {

constexpr AbsolutePoint kTokyo{183200168, 247091718};

MapViewTransform MakeView(int row, int step, int direction, AbsolutePoint centre, int w = 640,
                          int h = 480) {
    MapViewTransform v{};
    MapViewTakeScaleRecord(&v, row, step, static_cast<std::int32_t>(MapScaleStepDenominator(step)));
    v.direction = direction;
    v.centre = centre;
    v.formWidth = w;
    v.formHeight = h;
    v.level = *MapDataLevelRow(v.dataLevel);
    v.levelRow = v.dataLevel;
    MapViewBuildFor(&v, (w + 155) & ~3, h + 212);
    v.state = kMapViewCommitted;
    return v;
}

TEST(ViewMatrix, LevelFiveAtOneToThousandNorthUp) {
    // Level 5 (4,096 points, 710 by 580 m per mesh) at 1:1,000: the mesh is 710 mm on paper,
    // 2,535 dots of 0.28 mm wide and 2,071 high. m0 = ((65,536 x 2,535) / 4,096) >> 3 = 5,070,
    // m3 = -(((65,536 x 2,071) / 4,096) >> 3, bit 0 cleared) = -4,142.
    MapViewTransform v = MakeView(0, 16, 0, kTokyo);
    EXPECT_EQ(v.m0, 5070);
    EXPECT_EQ(v.m1, 0);
    EXPECT_EQ(v.m2, 0);
    EXPECT_EQ(v.m3, -4142);
    EXPECT_EQ(v.determinant, -5070LL * 4142);
    EXPECT_EQ(v.meshPixelWidth, (5070 * 4096) >> 13);
    EXPECT_EQ(v.meshPixelHeight, (4142 * 4096) >> 13);
}

TEST(ViewMatrix, LevelThreeAtLargeScalesNeedsWideProducts) {
    // Record 30: level 3 (512 points, 11,360 by 9,280 m) at 1:1,000. The mesh is 40,571 dots
    // wide; 65,536 x 40,571 does not fit 32 bits, the term itself does:
    // (2,658,861,056 / 512) >> 3 = 649,136.
    MapViewTransform v = MakeView(2, 16, 0, kTokyo);
    ASSERT_EQ(v.scaleRecord, 30);
    EXPECT_EQ(v.m0, 649136);
    // 9,280,000 um / 280 = 33,142 dots; (65,536 x 33,142 / 512) >> 3 = 530,272.
    EXPECT_EQ(v.m3, -530272);
}

TEST(ViewMatrix, DirectionTurnsTheMap) {
    const MapViewTransform north = MakeView(0, 11, 0, kTokyo);
    const MapViewTransform east = MakeView(0, 11, 64, kTokyo);
    const AbsolutePoint nearNorth{kTokyo.x, kTokyo.y + 2000};
    MapDot c{}, n{};
    ASSERT_TRUE(MapAbsToSurface(&north, &kTokyo, &c));
    ASSERT_TRUE(MapAbsToSurface(&north, &nearNorth, &n));
    EXPECT_EQ(n.x, c.x);
    EXPECT_LT(n.y, c.y);  // north is up

    ASSERT_TRUE(MapAbsToSurface(&east, &kTokyo, &c));
    ASSERT_TRUE(MapAbsToSurface(&east, &nearNorth, &n));
    EXPECT_LT(n.x, c.x);  // a quarter turn: north points to the left
    EXPECT_EQ(n.y, c.y);
    const AbsolutePoint nearEast{kTokyo.x + 2000, kTokyo.y};
    ASSERT_TRUE(MapAbsToSurface(&east, &nearEast, &n));
    EXPECT_LT(n.y, c.y);  // and east up
}

TEST(ViewBuild, SurfaceRectangleAroundTheWindow) {
    MapViewTransform v = MakeView(0, 11, 0, kTokyo);
    EXPECT_EQ(v.surfaceRect.left, 0);
    EXPECT_EQ(v.surfaceRect.top, 0);
    EXPECT_EQ(v.surfaceRect.right, 639 + 128);
    EXPECT_EQ(v.surfaceRect.bottom, 479 + 128);
    EXPECT_EQ(v.windowBase.x, 64);
    EXPECT_EQ(v.windowBase.y, 64);
    EXPECT_EQ(v.collectRect.left, -116);
    EXPECT_EQ(v.collectRect.top, -64);
    EXPECT_EQ(v.collectRect.right, 767 + 216);
    EXPECT_EQ(v.collectRect.bottom, 607 + 64);
    EXPECT_EQ(v.state, kMapViewCommitted);

    // The requested centre stands at the window centre.
    MapDot c{};
    ASSERT_TRUE(MapAbsToSurface(&v, &kTokyo, &c));
    EXPECT_NEAR(c.x, 64 + 320, 1);
    EXPECT_NEAR(c.y, 64 + 240, 1);

    // The origin is the south-west corner of the centre's level-5 mesh (10,240 units a side).
    EXPECT_EQ(v.origin.x, kTokyo.x / 10240 * 10240);
    EXPECT_EQ(v.origin.y, kTokyo.y / 10240 * 10240);
}

TEST(ViewBuild, SmallBitmapTakesTheExcessOffTheMargins) {
    MapViewTransform v{};
    MapViewTakeScaleRecord(&v, 0, 11, 6200);
    v.centre = kTokyo;
    v.formWidth = 640;
    v.formHeight = 480;
    v.level = *MapDataLevelRow(v.dataLevel);
    MapViewBuildFor(&v, 700, 601);  // 68 and 7 dots short
    // Left moves in by 34, right by 34; top by 3, bottom by 4.
    EXPECT_EQ(v.windowBase.x, 64 - 34);
    EXPECT_EQ(v.windowBase.y, 64 - 3);
    EXPECT_EQ(v.surfaceRect.right, (639 + 64 - 34) - (-64 + 34));
    EXPECT_EQ(v.surfaceRect.bottom, (479 + 64 - 4) - (-64 + 3));
}

// Abs -> surface -> Abs: the position comes back within a dot (and the 1/8 data point that
// the transform cuts to) of where it was; where a dot is much coarser than a 1/8 point, the
// position it came back as gives the same dot again.
void CheckRoundTrips(const MapViewTransform& v) {
    const double meshX = double(v.level.pointsX) * v.level.unitNumX / v.level.unitDenX;
    const double meshY = double(v.level.pointsY) * v.level.unitNumY / v.level.unitDenY;
    // Dots per mesh along each axis of the map, whatever the direction.
    const double dotsX = std::hypot(double(v.m0), double(v.m2)) * v.level.pointsX / 8192;
    const double dotsY = std::hypot(double(v.m1), double(v.m3)) * v.level.pointsY / 8192;
    const double perDot = std::max(meshX / dotsX, meshY / dotsY);
    const double perEighth = std::max(double(v.level.unitNumX) / v.level.unitDenX,
                                      double(v.level.unitNumY) / v.level.unitDenY) / 8;
    // Cut to a 1/8 point, rounded to a dot (half its diagonal), rounded back to a unit.
    const double bound = perEighth + 0.75 * perDot + 1;
    std::mt19937 rng(v.direction * 7919 + v.dataLevel);
    std::uniform_real_distribution<double> dots(-300, 1000);
    for (int i = 0; i < 400; ++i) {
        // A position somewhere over the surface.
        AbsolutePoint p{};
        MapDot q{static_cast<int>(dots(rng)), static_cast<int>(dots(rng))};
        ASSERT_TRUE(MapSurfaceToAbs(&v, &q, &p));
        p.x += static_cast<int>(perDot * (i % 7) / 7);
        p.y -= static_cast<int>(perDot * (i % 5) / 5);

        MapDot s{};
        ASSERT_TRUE(MapAbsToSurface(&v, &p, &s));
        AbsolutePoint back{};
        ASSERT_TRUE(MapSurfaceToAbs(&v, &s, &back));
        EXPECT_LE(std::abs(back.x - p.x), bound) << "direction " << v.direction << " level " << v.dataLevel;
        EXPECT_LE(std::abs(back.y - p.y), bound) << "direction " << v.direction << " level " << v.dataLevel;
        if (perEighth * 2 <= perDot) {
            MapDot again{};
            ASSERT_TRUE(MapAbsToSurface(&v, &back, &again));
            EXPECT_EQ(again.x, s.x) << "direction " << v.direction << " level " << v.dataLevel;
            EXPECT_EQ(again.y, s.y) << "direction " << v.direction << " level " << v.dataLevel;
        }
    }
}

TEST(ViewConversion, RoundTripsAtQuarterTurnsAndOddAngles) {
    for (int direction : {0, 64, 128, 192, 1, 37, 101, 163, 255}) {
        CheckRoundTrips(MakeView(0, 11, direction, kTokyo));   // level 5
        CheckRoundTrips(MakeView(0, 16, direction, kTokyo));   // level 5 at 1:1,000
        CheckRoundTrips(MakeView(0, 7, direction, kTokyo));    // level 3
        CheckRoundTrips(MakeView(2, 16, direction, kTokyo));   // level 3 at 1:1,000
        CheckRoundTrips(MakeView(0, 0, direction, kTokyo));    // level 0
    }
}

TEST(ViewConversion, FarPointsFail) {
    const MapViewTransform v = MakeView(0, 11, 0, kTokyo);
    // Level 5 at 1:6,200: a mesh (10,240 units) is 408 dots, about 25 units a dot; a point
    // 40,000 dots east leaves the surface range.
    const AbsolutePoint far{kTokyo.x + 40000 * 25, kTokyo.y};
    MapDot out{7, 7};
    EXPECT_EQ(MapAbsToSurface(&v, &far, &out), 0);
    EXPECT_EQ(out.x, 7);  // untouched
    const AbsolutePoint wrapped{kTokyo.x - 2000000000, kTokyo.y};
    EXPECT_EQ(MapAbsToSurface(&v, &wrapped, &out), 0);

    // More than 131,072 dots from the origin's surface point fails; exactly that far works.
    AbsolutePoint p{};
    MapDot edge{v.originSurface.x + 131072, v.originSurface.y};
    EXPECT_EQ(MapSurfaceToAbs(&v, &edge, &p), 1);
    MapDot beyond{v.originSurface.x, v.originSurface.y - 131073};
    EXPECT_EQ(MapSurfaceToAbs(&v, &beyond, &p), 0);
}

// The steps as 32-bit integers, for comparison where no step leaves 32 bits.
bool Fits(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

bool Reference32(const MapViewTransform& v, const AbsolutePoint& p, MapDot* out) {
    std::int64_t dx = std::int64_t(p.x) - v.origin.x, dy = std::int64_t(p.y) - v.origin.y;
    std::int64_t tx = dx * v.level.unitDenX * 8, ty = dy * v.level.unitDenY * 8;
    if (!Fits(dx) || !Fits(dy) || !Fits(tx) || !Fits(ty)) return false;
    std::int32_t x8 = std::int32_t(tx) / v.level.unitNumX;
    std::int32_t y8 = std::int32_t(ty) / v.level.unitNumY;
    std::int32_t px = v.level.pointsX, py = v.level.pointsY;
    std::int32_t qx = x8 / px, rx = x8 % px, qy = y8 / py, ry = y8 % py;
    std::int64_t parts[] = {std::int64_t(v.m0) * rx,
                            std::int64_t(v.m1) * ry,
                            std::int64_t(v.m0) * qx + std::int64_t(v.m1) * qy,
                            (std::int64_t(v.m0) * qx + std::int64_t(v.m1) * qy) * px,
                            std::int64_t(v.m2) * rx,
                            std::int64_t(v.m3) * ry,
                            (std::int64_t(v.m2) * qx + std::int64_t(v.m3) * qy) * py};
    for (auto part : parts) {
        if (!Fits(part)) return false;
    }
    std::int64_t sumX = parts[0] + parts[1] + parts[3] + 32768;
    std::int64_t sumY = parts[4] + parts[5] + parts[6] + 32768;
    if (!Fits(sumX) || !Fits(sumY)) return false;
    out->x = (std::int32_t(sumX) >> 16) + v.originSurface.x;
    out->y = (std::int32_t(sumY) >> 16) + v.originSurface.y;
    return true;
}

TEST(ViewConversion, SameAsThirtyTwoBitStepsWhereTheyAreExact) {
    std::mt19937 rng(12345);
    int compared = 0;
    for (int direction : {0, 32, 64, 77, 128, 200}) {
        for (auto [row, step] : {std::pair{0, 11}, {0, 16}, {0, 5}, {2, 12}, {3, 6}}) {
            const MapViewTransform v = MakeView(row, step, direction, kTokyo);
            std::uniform_int_distribution<int> off(-400000, 400000);
            for (int i = 0; i < 300; ++i) {
                AbsolutePoint p{kTokyo.x + off(rng), kTokyo.y + off(rng)};
                MapDot ref{}, got{};
                if (!Reference32(v, p, &ref)) continue;
                if (ref.x < -32768 || ref.x > 32767 || ref.y < -32768 || ref.y > 32767) {
                    EXPECT_EQ(MapAbsToSurface(&v, &p, &got), 0);
                    continue;
                }
                ASSERT_EQ(MapAbsToSurface(&v, &p, &got), 1);
                EXPECT_EQ(got.x, ref.x);
                EXPECT_EQ(got.y, ref.y);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 2000);
}

TEST(ViewConversion, WideStepsGiveTheExactDotWhere32BitsOverflow) {
    // Level 3 at 1:1,000: m0 x rx alone exceeds 32 bits for most points of a mesh.
    const MapViewTransform v = MakeView(2, 16, 37, kTokyo);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> off(-300, 300);
    for (int i = 0; i < 200; ++i) {
        AbsolutePoint p{kTokyo.x + off(rng), kTokyo.y + off(rng)};
        MapDot got{};
        ASSERT_EQ(MapAbsToSurface(&v, &p, &got), 1);
        // The same transform unsplit, in exact arithmetic.
        __int128 x8 = (__int128(p.x) - v.origin.x) * v.level.unitDenX * 8 / v.level.unitNumX;
        __int128 y8 = (__int128(p.y) - v.origin.y) * v.level.unitDenY * 8 / v.level.unitNumY;
        __int128 sx = ((v.m0 * x8 + v.m1 * y8 + 32768) >> 16) + v.originSurface.x;
        __int128 sy = ((v.m2 * x8 + v.m3 * y8 + 32768) >> 16) + v.originSurface.y;
        EXPECT_EQ(got.x, static_cast<int>(sx));
        EXPECT_EQ(got.y, static_cast<int>(sy));
    }
}

// A view whose centre is moved by (dx, dy) window dots.
MapViewTransform Moved(const MapViewTransform& current, int dx, int dy) {
    MapViewTransform next = current;
    MapDot c{current.windowBase.x + current.formWidth / 2 + dx,
             current.windowBase.y + current.formHeight / 2 + dy};
    EXPECT_TRUE(MapSurfaceToAbs(&current, &c, &next.centre));
    return next;
}

TEST(ViewCompare, SmallMovesOnlyShiftTheWindow) {
    MapViewTransform current = MakeView(0, 11, 0, kTokyo);
    MapViewChange change{};

    // No current view: everything changed.
    MapViewTransform none{};
    MapViewCompare(&none, &change, &current);
    EXPECT_EQ(change.flags1, -1);
    EXPECT_EQ(change.flags2, -1);
    MapViewCompare(nullptr, &change, &current);
    EXPECT_EQ(change.flags1, -1);

    // Fewer dots than the 64-dot margin: no drawing, the window offset follows.
    MapViewTransform next = Moved(current, 40, -30);
    MapViewCompare(&current, &change, &next);
    EXPECT_EQ(change.flags1, 0);
    EXPECT_EQ(change.flags2, 0);
    EXPECT_EQ(current.windowOffset.x, 64 + 40);
    EXPECT_EQ(current.windowOffset.y, 64 - 30);
    EXPECT_EQ(current.centre.x, next.centre.x);

    // 70 dots: the window would leave the drawn surface.
    MapViewTransform cur2 = MakeView(0, 11, 0, kTokyo);
    MapViewTransform far = Moved(cur2, 70, 0);
    MapViewCompare(&cur2, &change, &far);
    EXPECT_EQ(change.flags1 & kMapChangeMoved, kMapChangeMoved);
    EXPECT_EQ(cur2.windowOffset.x, 64);  // unchanged
    // The centre that keeps the window on the surface lies 64 dots from the old one.
    MapDot kept{};
    ASSERT_TRUE(MapAbsToSurface(&cur2, &change.centre, &kept));
    EXPECT_EQ(kept.x, 64 + 320 + 64);
}

TEST(ViewCompare, PendingRedrawAndOtherDifferences) {
    MapViewTransform current = MakeView(0, 11, 0, kTokyo);
    MapViewChange change{};

    // A pending redraw level with the centre unchanged: flag word 2 carries it.
    current.redrawMask = 2;
    MapViewTransform same = current;
    MapViewCompare(&current, &change, &same);
    EXPECT_EQ(change.flags1, 0);
    EXPECT_EQ(change.flags2, 2);
    // With the centre moved as well, the move counts and the mask is dropped.
    MapViewTransform moved = Moved(current, 5, 5);
    MapViewCompare(&current, &change, &moved);
    EXPECT_EQ(change.flags1, kMapChangeMoved);
    EXPECT_EQ(current.redrawMask, 0u);

    struct Case {
        void (*edit)(MapViewTransform&);
        std::int32_t flags1;
        std::int32_t flags2;
    };
    const Case cases[] = {
        {[](MapViewTransform& v) { v.denominator = 6000; }, kMapChangeDenominator, 0},
        {[](MapViewTransform& v) { v.direction = 3; }, kMapChangeDirection, 0},
        {[](MapViewTransform& v) { v.meshGrid = 1; }, kMapChangeMeshGrid, 0},
        {[](MapViewTransform& v) { v.meshCode = 2; }, kMapChangeMeshCode, 0},
        {[](MapViewTransform& v) { v.blockType = 1; }, kMapChangeBlockType, 0},
        {[](MapViewTransform& v) { v.roadType = 0; }, kMapChangeRoadType, 0},
        {[](MapViewTransform& v) { MapViewTakeScaleRecord(&v, 1, 11, v.denominator); },
         kMapChangeDataLevel, (1 << 7) | (1 << kMapElementMaskSwitch)},
        {[](MapViewTransform& v) { v.centre = AbsolutePoint{100, 100}; },
         kMapChangeMoved | kMapChangeOutsideArea, 0},
    };
    for (const auto& c : cases) {
        MapViewTransform cur = MakeView(0, 11, 0, kTokyo);
        cur.roadType = 1;
        MapViewTransform next = cur;
        c.edit(next);
        MapViewCompare(&cur, &change, &next);
        EXPECT_EQ(change.flags1, c.flags1);
        EXPECT_EQ(change.flags2, c.flags2);
    }
    // The city-block type counts only at data level 5.
    MapViewTransform cur = MakeView(0, 9, 0, kTokyo);
    MapViewTransform next = cur;
    next.blockType = 2;
    MapViewCompare(&cur, &change, &next);
    EXPECT_EQ(change.flags1, 0);
}

}  // namespace
