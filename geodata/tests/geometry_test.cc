// Tests of the fixed-point geometry helpers.
#include "geodata/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oracle_files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

AbsolutePoint P(std::int32_t x, std::int32_t y) { return AbsolutePoint{x, y}; }

GeoRect R(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return GeoRect{l, t, r, b};
}

void ExpectRect(const GeoRect& r, std::int32_t l, std::int32_t t, std::int32_t rt, std::int32_t b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

// ---- sine table and fixed-point helpers ----

TEST(GeoSinTable, MatchesTheMathLibrary) {
    for (int i = 0; i < kGeoSinTableSize; ++i) {
        const long expected = std::lround(65536.0 * std::sin(2.0 * kPi * i / 256.0));
        EXPECT_EQ(GeoSinTable[i], expected) << "entry " << i;
    }
    EXPECT_EQ(GeoSinTable[0], 0);
    EXPECT_EQ(GeoSinTable[64], 65536);
    EXPECT_EQ(GeoSinTable[192], -65536);
    // The cosine of step i is entry i + 64, for every step without wrapping.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(GeoSinTable[i + 64], GeoSinTable[(i + 64) % 256]);
}

TEST(GeoSinMul, RoundsTheProductWithTheTable) {
    EXPECT_EQ(GeoSinMul(0, 1000), 0);
    EXPECT_EQ(GeoSinMul(64, 1000), 1000);
    EXPECT_EQ(GeoSinMul(192, 1000), -1000);
    EXPECT_EQ(GeoCosMul(0, 1000), 1000);
    EXPECT_EQ(GeoCosMul(128, 1000), -1000);
    // Only the low 8 bits of the step count.
    EXPECT_EQ(GeoSinMul(64 + 256, 1000), 1000);
    EXPECT_EQ(GeoCosMul(-256, 1000), 1000);
    EXPECT_EQ(GeoSinMul(-64, 1000), -1000);
    // 46,341 x 10,000 / 65,536 = 7,071.07.
    EXPECT_EQ(GeoSinMul(32, 10000), 7071);
    // The extreme product does not overflow.
    EXPECT_EQ(GeoSinMul(192, -32768), 32768);
    EXPECT_EQ(GeoCosMul(128, -32768), 32768);
    // Within one of the rounded true value for every step.
    for (int step = 0; step < 256; ++step) {
        for (int v : {-32768, -12345, -1, 1, 777, 32767}) {
            const double s = std::sin(2.0 * kPi * step / 256.0) * v;
            const double c = std::cos(2.0 * kPi * step / 256.0) * v;
            EXPECT_LE(std::abs(GeoSinMul(step, static_cast<std::int16_t>(v)) - s), 1.0);
            EXPECT_LE(std::abs(GeoCosMul(step, static_cast<std::int16_t>(v)) - c), 1.0);
        }
    }
}

TEST(GeoSinInterp, InterpolatesBetweenStepsAndScalesTheLength) {
    EXPECT_EQ(GeoSinInterp(0, 1000), 0);
    EXPECT_EQ(GeoSinInterp(64u << 16, 1000), 1000);
    EXPECT_EQ(GeoSinInterp(192u << 16, 1000), -1000);
    EXPECT_EQ(GeoCosInterp(0, 1000), 1000);
    EXPECT_EQ(GeoCosInterp(128u << 16, 1000), -1000);
    // Halfway between steps 0 and 1: (0 + 1,608 / 2) x 1,000,000 / 65,536 = 12,268.
    EXPECT_EQ(GeoSinInterp(0x8000, 1000000), 12268);
    // Negative sines floor: -1,608 x 1 / 65,536 = -0.02 -> -1.
    EXPECT_EQ(GeoSinInterp(255u << 16, 1), -1);
    // Only the low 24 bits of the angle count.
    EXPECT_EQ(GeoSinInterp(0xFF000000u | (64u << 16), 1000), 1000);
    EXPECT_EQ(GeoCosInterp(0x00C00000u, 5000), GeoSinInterp(0, 5000));
    // Linear interpolation between 1/256-turn steps is within 7.6e-5 of the true sine; the
    // rounded table and the cut interpolation add 2.3e-5.
    std::mt19937 rng(1);
    std::uniform_int_distribution<std::uint32_t> angles(0, 0xFFFFFF);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t a = angles(rng);
        const std::int32_t r = 2000000;
        const double turn = 2.0 * kPi * a / 16777216.0;
        ASSERT_NEAR(GeoSinInterp(a, r), r * std::sin(turn), r * 1e-4 + 2) << a;
        ASSERT_NEAR(GeoCosInterp(a, r), r * std::cos(turn), r * 1e-4 + 2) << a;
    }
}

// ---- integer square roots ----

std::uint32_t NearestRoot(std::uint64_t n) {
    std::uint64_t r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return static_cast<std::uint32_t>(r * (r + 1) < n ? r + 1 : r);  // round at r + 0.5
}

TEST(IntSqrt, SmallAndEdgeValues) {
    struct Case {
        std::uint32_t n, root;
    };
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {2, 1},
                          {3, 2},
                          {4, 2},
                          {6, 2},
                          {7, 3},
                          {16383, 128},
                          {16384, 128},
                          {65535, 256},
                          {65536, 256},
                          {1000000, 1000},
                          {0xFFFFFFFFu, 65536}};
    for (const Case& c : cases) EXPECT_EQ(IntSqrt(c.n), c.root) << c.n;
}

TEST(IntSqrt, NearestRootUpToTwoToTheTwenty) {
    for (std::uint32_t n = 0; n < (1u << 20); ++n) {
        ASSERT_EQ(IntSqrt(n), NearestRoot(n)) << n;
    }
}

TEST(IntSqrt, TwoRefinementStepsLeaveSomeLargeRootsHigh) {
    // Near 2^30 the starting estimate is lowest: 1,087,445,472 normalises to m = 16,593 with
    // s = 0, t = 64, e = 448 x 64 = 28,672; the two steps give 33,299 and then 32,978, and
    // 32,978 x 32,979 is not below n. The nearest root is 32,976.
    EXPECT_EQ(IntSqrt(1087445472u), 32978u);
    EXPECT_EQ(NearestRoot(1087445472u), 32976u);
    // m = 16,732, t = 65, e = 447 x 65 = 29,055 -> 33,397 -> 33,115; nearest 33,114.
    EXPECT_EQ(IntSqrt(1096561724u), 33115u);
    EXPECT_EQ(NearestRoot(1096561724u), 33114u);
    // Over the whole range the result is never below the nearest root and never more than two
    // above; about one input in a hundred is above.
    std::uint64_t high = 0;
    std::uint64_t total = 0;
    for (std::uint64_t n = 1u << 20; n <= 0xFFFFFFFFu; n += 9973) {
        const std::uint32_t r = IntSqrt(static_cast<std::uint32_t>(n));
        const std::uint32_t e = NearestRoot(n);
        ASSERT_GE(r, e) << n;
        ASSERT_LE(r, e + 2) << n;
        high += (r != e);
        ++total;
    }
    EXPECT_GT(high, total / 200);
    EXPECT_LT(high, total / 50);
}

TEST(IntSqrt64, UsesTheWindowAtTheHighestBitPair) {
    EXPECT_EQ(IntSqrt64(0), 0u);
    EXPECT_EQ(IntSqrt64(0xFFFFFFFFull), 65536u);  // high word 0: IntSqrt of the low word
    // IntSqrt(2^30) is 32,769 (28,672 -> 33,060 -> 32,769), so the exact squares whose window
    // is 2^30 come out a little high: 2^32 -> 32,769 << 1, 2^40 -> << 5, 2^62 -> << 16.
    EXPECT_EQ(IntSqrt(1u << 30), 32769u);
    EXPECT_EQ(IntSqrt64(1ull << 32), 32769u << 1);
    EXPECT_EQ(IntSqrt64(1ull << 40), 32769u << 5);
    EXPECT_EQ(IntSqrt64(1ull << 62), 32769u << 16);
    // 2^34: the window starts at bit pair 3..2 of the high word and is 2^32 >> 2.
    EXPECT_EQ(IntSqrt64(1ull << 34), IntSqrt(1u << 30) << 2);
    EXPECT_EQ(IntSqrt64(3ull << 32), IntSqrt(3u << 30) << 1);
    // Low bits below the window are dropped: 2^40 + 2^9 has the same root as 2^40.
    EXPECT_EQ(IntSqrt64((1ull << 40) + (1ull << 9)), IntSqrt64(1ull << 40));
    // The largest inputs would need a root of 2^32: it stays at the largest 32-bit value.
    EXPECT_EQ(IntSqrt64(std::numeric_limits<std::uint64_t>::max()), 0xFFFFFFFFu);
}

TEST(IntSqrt64, HoldsAboutSixteenSignificantBits) {
    std::mt19937_64 rng(9);
    for (int i = 0; i < 50000; ++i) {
        const int bits = 33 + i % 29;  // up to 61 bits
        const std::uint64_t v = rng() >> (64 - bits);
        const long double root = std::sqrt(static_cast<long double>(v));
        ASSERT_NEAR(static_cast<long double>(IntSqrt64(v)), root, root * 1e-4L + 1) << v;
    }
}

// ---- interpolation and intersection ----

TEST(GeoInterpolate, PointsOnTheLineThroughTwoPoints) {
    struct Case {
        std::int32_t x0, y0, x1, y1, x, y;
    };
    const Case cases[] = {
        {0, 0, 10, 100, 5, 50},
        {0, 0, 10, 100, 15, 150},  // extended beyond the second point
        {0, 0, 10, 100, -5, -50},  // and before the first
        {0, 100, 10, 0, 5, 50},    // falling line
        {10, 0, 0, 100, 5, 50},    // points given right to left
        {0, 0, 3, 10, 1, 3},       // 3.33 truncates toward zero
        {0, 0, 3, -10, 1, -3},     // -3.33 too
        {0, 5, 3, 5, 100, 5},      // horizontal: y0
        {7, 3, 7, 9, 100, 7},      // vertical: x0, as callers never ask for it
        {5, 5, 15, 25, 5, 5},      // x at the first point
        {-1000000000, -1000000000, 1000000000, 1000000000, 12345, 12345},
        {0, 0, 1000000, 1000000000, 1, 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeoInterpolate(c.x0, c.y0, c.x1, c.y1, c.x), c.y)
            << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " at " << c.x;
    }
}

TEST(GeoInterpolate, QuotientsPastThirtyBitsGiveTheLargestValue) {
    // The quotient is built one bit at a time; a 1 bit that takes it to 2^30 or more ends it
    // with 2,147,483,647 in the line's direction.
    EXPECT_EQ(GeoInterpolate(0, 0, 1, (1 << 30) + 1, 1), 2147483647);
    EXPECT_EQ(GeoInterpolate(0, 0, 1, -((1 << 30) + 1), 1), -2147483647);
    EXPECT_EQ(GeoInterpolate(0, 0, 1, 1000, 10000000), 2147483647);
    EXPECT_EQ(GeoInterpolate(0, 0, 3, 2000000000, 2), 2147483647);  // 1,333,333,333: odd
    // A wide line: the quotient 2,000,012,345 from -2e9 passes 2^30 although y would fit.
    EXPECT_EQ(GeoInterpolate(-2000000000, -2000000000, 2000000000, 2000000000, 12345),
              -2000000000 + 2147483647);
    // Exactly 2^30 ends with 0 bits after its only 1 bit and stays as it is.
    EXPECT_EQ(GeoInterpolate(0, 0, 1, 1 << 30, 1), 1 << 30);
    // The sum with y0 stays within 32 bits.
    EXPECT_EQ(GeoInterpolate(0, 100, 1, 1100, 10000000), 2147483647);
    EXPECT_EQ(GeoInterpolate(0, -100, 1, -1100, 10000000), -2147483647 - 1);
    EXPECT_EQ(GeoInterpolate(0, -100, 1, 900, 10000000), 2147483547);
}

TEST(GeoSegmentIntersect, CrossingsEndsAndParallels) {
    AbsolutePoint out{};
    AbsolutePoint a = P(0, 0), b = P(10, 10), c = P(0, 10), d = P(10, 0);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 1);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);

    // Touching at an end counts; a horizontal p keeps its y, a vertical q its x.
    a = P(0, 0), b = P(10, 0), c = P(10, -5), d = P(10, 5);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 1);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 0);

    // The lines meet beyond the segments: 0, but the crossing is written.
    a = P(0, 0), b = P(1, 1), c = P(10, 0), d = P(10, -5);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 0);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 10);

    // Truncation toward zero on both sides of the origin: (1.5, 0.5) and (-1.5, -0.5).
    a = P(0, 0), b = P(3, 1), c = P(0, 1), d = P(3, 0);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 1);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, 0);
    a = P(0, 0), b = P(-3, -1), c = P(0, -1), d = P(-3, 0);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 1);
    EXPECT_EQ(out.x, -1);
    EXPECT_EQ(out.y, 0);

    // A vertical p keeps its x exactly, a horizontal q its y.
    a = P(7, -100), b = P(7, 100), c = P(-3, 41), d = P(50, 41);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 1);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 41);

    // Parallel and collinear segments: 0 and out untouched.
    out = P(-99, -99);
    a = P(0, 0), b = P(10, 10), c = P(0, 1), d = P(10, 11);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 0);
    c = P(5, 5), d = P(20, 20);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 0);
    EXPECT_EQ(out.x, -99);
    EXPECT_EQ(out.y, -99);

    // Nearly parallel lines that cross at x = -6e9: the point stays at the end of the range.
    a = P(0, 0), b = P(2000000000, 1), c = P(0, 1), d = P(1500000000, 2);
    EXPECT_EQ(GeoSegmentIntersect(&a, &b, &c, &d, &out), 0);
    EXPECT_EQ(out.x, -2147483647 - 1);
    EXPECT_EQ(out.y, -3);
}

// ---- distance ----

TEST(GeoDistanceMetres, FactorsOfCentralJapan) {
    struct Case {
        AbsolutePoint a, b;
        std::uint32_t metres;
    };
    const Case cases[] = {
        {P(0, 0), P(65536, 0), 4520},
        {P(0, 0), P(0, 65536), 3696},
        {P(0, 0), P(65536, 65536), 5839},  // sqrt(4,520^2 + 3,696^2) = 5,838.7
        {P(100, 100), P(100, 100), 0},
        {P(1, 0), P(0, 0), 1},  // -4,520 >> 16 rounds down to -1
        {P(0, 0), P(1, 0), 0},  // 4,520 >> 16 is 0
        // One degree of longitude and one of latitude.
        {P(182190080, 245760000), P(182190080 + 1310720, 245760000), 90400},
        {P(182190080, 245760000), P(182190080, 245760000 + 1966080), 110880},
        // Across the service area, corner to corner: 2,892,800 m east and 2,956,800 m north,
        // 4,136,539 m exactly; the root of the 64-bit sum keeps about 16 bits.
        {P(kServiceAreaLeft, kServiceAreaBottom), P(kServiceAreaRight, kServiceAreaTop), 4136512},
    };
    for (const Case& c : cases) {
        std::uint32_t d = 12345;
        GeoDistanceMetres(&d, &c.a, &c.b);
        EXPECT_EQ(d, c.metres) << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y;
    }
    // Differences beyond 32 bits do not overflow.
    const AbsolutePoint lo = P(-2147483647 - 1, 0), hi = P(2147483647, 0);
    std::uint32_t d = 0;
    GeoDistanceMetres(&d, &lo, &hi);
    EXPECT_NEAR(d, 4520.0 * 4294967295.0 / 65536.0, 300000 * 1e-4);
}

struct DistanceVector {
    long lat1, lon1, lat2, lon2;
    double metres;
};

std::vector<DistanceVector> LoadDistanceVectors() {
    std::vector<DistanceVector> out;
    std::ifstream in(OracleFilePath("distance_vectors.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        DistanceVector v{};
        ls >> v.lat1 >> v.lon1 >> v.lat2 >> v.lon2 >> v.metres;
        if (ls) out.push_back(v);
    }
    return out;
}

TEST(GeoDistanceMetres, AgreesWithGeodesicDistancesInCentralJapan) {
    // The factors are metres per unit at the latitude of central Japan (90,400 m per degree of
    // longitude, 110,880 per degree of latitude). Between 34.8 and 36.6 degrees north the true
    // length of a degree of longitude (89,475 to 91,509 m on GRS80) differs from that by at most
    // 1.22 %, of latitude by 0.1 %; the shifts and the square root lose a few metres more.
    const std::vector<DistanceVector> vectors = LoadDistanceVectors();
    ASSERT_GE(vectors.size(), 500u) << OracleFilePath("distance_vectors.txt");
    double worst = 0;
    for (const DistanceVector& v : vectors) {
        const AbsolutePoint a = AbsFromMilliseconds(v.lat1, v.lon1);
        const AbsolutePoint b = AbsFromMilliseconds(v.lat2, v.lon2);
        std::uint32_t d = 0;
        GeoDistanceMetres(&d, &a, &b);
        const double tolerance = v.metres * 0.0135 + 3.0;
        EXPECT_NEAR(d, v.metres, tolerance)
            << v.lat1 << " " << v.lon1 << " " << v.lat2 << " " << v.lon2;
        if (v.metres > 1000) worst = std::max(worst, std::abs(d - v.metres) / v.metres);
        std::uint32_t back = 0;
        GeoDistanceMetres(&back, &b, &a);
        // Reversed, the offsets round down the other way and the root may land a step apart.
        EXPECT_LE(std::abs(static_cast<double>(back) - d), d * 1e-4 + 2.0);
    }
    RecordProperty("worst_relative_error", std::to_string(worst));
}

// ---- rectangles ----

TEST(RectFunctions, SizeContainsOffsetNormalize) {
    const GeoRect r = R(10, 20, 110, 220);
    std::int32_t w = 0, h = 0;
    RectSize(&r, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 200);

    struct Case {
        AbsolutePoint p;
        int inside;
    };
    const Case cases[] = {{P(10, 20), 1},  {P(110, 220), 1}, {P(60, 120), 1}, {P(9, 20), 0},
                          {P(111, 20), 0}, {P(10, 19), 0},   {P(10, 221), 0}};
    for (const Case& c : cases) EXPECT_EQ(RectContainsPoint(&r, &c.p), c.inside);

    GeoRect moved{};
    RectOffset(&moved, &r, -15, 7);
    ExpectRect(moved, -5, 27, 95, 227);

    GeoRect n = R(110, 220, 10, 20);
    RectNormalize(&n);
    ExpectRect(n, 10, 20, 110, 220);
    n = R(10, 220, 110, 20);
    RectNormalize(&n);
    ExpectRect(n, 10, 20, 110, 220);
}

TEST(RectIntersect, OverlapOnlyWhenTheInteriorsMeet) {
    GeoRect out = R(1, 1, 1, 1);
    const GeoRect a = R(0, 0, 100, 100);
    GeoRect b = R(50, -10, 150, 60);
    EXPECT_EQ(RectIntersect(&out, &a, &b), 1);
    ExpectRect(out, 50, 0, 100, 60);
    b = R(10, 10, 20, 20);  // inside
    EXPECT_EQ(RectIntersect(&out, &a, &b), 1);
    ExpectRect(out, 10, 10, 20, 20);
    b = R(100, 0, 200, 100);  // shares the right edge only
    EXPECT_EQ(RectIntersect(&out, &a, &b), 0);
    ExpectRect(out, 0, 0, 0, 0);
    out = R(1, 1, 1, 1);
    b = R(0, 100, 100, 200);  // shares the bottom edge only
    EXPECT_EQ(RectIntersect(&out, &a, &b), 0);
    ExpectRect(out, 0, 0, 0, 0);
    b = R(300, 300, 400, 400);
    EXPECT_EQ(RectIntersect(&out, &a, &b), 0);
}

TEST(RectBoundPoints, RightAndBottomExclusive) {
    GeoRect out{};
    const AbsolutePoint one[] = {P(5, 7)};
    RectBoundPoints(&out, 1, one);
    ExpectRect(out, 5, 7, 6, 8);
    const AbsolutePoint many[] = {P(5, 7), P(-3, 20), P(12, -4), P(0, 0), P(12, 20)};
    RectBoundPoints(&out, 5, many);
    ExpectRect(out, -3, -4, 13, 21);
    RectBoundPoints(&out, 0, many);
    ExpectRect(out, 0, 0, 0, 0);
}

TEST(RectCrossesLine, AxisParallelSegmentsAndSlopingLines) {
    const GeoRect r = R(0, 0, 100, 100);
    struct Case {
        AbsolutePoint p0, p1;
        int crosses;
    };
    const Case cases[] = {
        {P(50, -10), P(50, 10), 1},     // vertical into the top
        {P(50, 10), P(50, -10), 1},     // the same reversed
        {P(50, -20), P(50, -10), 0},    // vertical above
        {P(100, 100), P(100, 300), 1},  // vertical touching a corner
        {P(101, -10), P(101, 300), 0},  // vertical just right of it
        {P(-10, 50), P(10, 50), 1},     // horizontal into the left
        {P(120, 50), P(300, 50), 0},    // horizontal to the right
        {P(-10, -10), P(110, 110), 1},  // diagonal through
        {P(-10, 50), P(50, -10), 1},    // cuts the top-left corner
        {P(150, 0), P(250, 100), 0},    // its line passes beside the rectangle
        // A short segment far away whose line passes through: its own extent is not tested.
        {P(1000, 1000), P(1001, 1001), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectCrossesLine(&c.p0, &c.p1, &r), c.crosses)
            << c.p0.x << "," << c.p0.y << " - " << c.p1.x << "," << c.p1.y;
    }
}

// ---- point in polygon ----

TEST(GeoPointInPolygon, SquareInsideOutsideAndBoundary) {
    const AbsolutePoint sq[] = {P(0, 0), P(10, 0), P(10, 10), P(0, 10), P(0, 0)};
    struct Case {
        AbsolutePoint p;
        int result;
    };
    const Case cases[] = {
        {P(5, 5), kGeoInside},   {P(15, 5), kGeoOutside},  {P(-1, 5), kGeoOutside},
        {P(5, 11), kGeoOutside}, {P(10, 5), kGeoInside},   {P(0, 5), kGeoInside},
        {P(0, 0), kGeoInside},   {P(10, 10), kGeoInside},  {P(5, 0), kGeoInside},
        {P(5, 10), kGeoInside},  {P(11, 10), kGeoOutside}, {P(-1, 0), kGeoOutside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeoPointInPolygon(5, sq, &c.p), c.result) << c.p.x << "," << c.p.y;
    }
}

TEST(GeoPointInPolygon, VerticesOnTheTestLine) {
    // A diamond: the left and right vertices lie on the line y = 5.
    const AbsolutePoint diamond[] = {P(5, 0), P(10, 5), P(5, 10), P(0, 5), P(5, 0)};
    AbsolutePoint p = P(7, 5);
    EXPECT_EQ(GeoPointInPolygon(5, diamond, &p), kGeoInside);
    p = P(12, 5);
    EXPECT_EQ(GeoPointInPolygon(5, diamond, &p), kGeoOutside);
    p = P(-2, 5);
    EXPECT_EQ(GeoPointInPolygon(5, diamond, &p), kGeoOutside);
    // A notch whose tip touches the line from above: the tip does not count as a crossing.
    const AbsolutePoint notch[] = {P(0, 0), P(10, 0), P(10, 10), P(5, 5), P(0, 10), P(0, 0)};
    p = P(8, 5);
    EXPECT_EQ(GeoPointInPolygon(6, notch, &p), kGeoInside);
    p = P(12, 5);
    EXPECT_EQ(GeoPointInPolygon(6, notch, &p), kGeoOutside);
    p = P(5, 5);
    EXPECT_EQ(GeoPointInPolygon(6, notch, &p), kGeoInside);
    // A horizontal edge on the line, approached from below and left above: one crossing.
    const AbsolutePoint step[] = {P(0, 0),   P(10, 0), P(10, 5), P(20, 5),
                                  P(20, 10), P(0, 10), P(0, 0)};
    p = P(25, 5);
    EXPECT_EQ(GeoPointInPolygon(7, step, &p), kGeoOutside);
    p = P(15, 5);
    EXPECT_EQ(GeoPointInPolygon(7, step, &p), kGeoInside);
    p = P(5, 5);
    EXPECT_EQ(GeoPointInPolygon(7, step, &p), kGeoInside);
}

TEST(GeoPointInPolygon, RepeatsAreDroppedAndShortRingsAreOutside) {
    const AbsolutePoint doubled[] = {P(0, 0),  P(0, 0),  P(10, 0), P(10, 0), P(10, 10),
                                     P(0, 10), P(0, 10), P(0, 0),  P(0, 0)};
    AbsolutePoint p = P(5, 5);
    EXPECT_EQ(GeoPointInPolygon(9, doubled, &p), kGeoInside);
    // Three distinct points once repeats are gone: degenerate.
    const AbsolutePoint line[] = {P(0, 0), P(0, 0), P(10, 0), P(10, 0), P(0, 0)};
    p = P(5, 0);
    EXPECT_EQ(GeoPointInPolygon(5, line, &p), kGeoOutside);
    EXPECT_EQ(GeoPointInPolygon(3, doubled, &p), kGeoOutside);
    EXPECT_EQ(GeoPointInPolygon(0, doubled, &p), kGeoOutside);
    EXPECT_EQ(GeoPointInPolygon(-1, doubled, &p), kGeoOutside);
}

TEST(GeoPointInPolygon, FlatRingOnTheTestLineStopsAtTheFirstPoint) {
    // Every point lies on the test line: the backward walk ends at the first point of the copy.
    const AbsolutePoint flat[] = {P(0, 5), P(10, 5), P(20, 5), P(0, 5)};
    AbsolutePoint p = P(5, 5);
    EXPECT_EQ(GeoPointInPolygon(4, flat, &p), kGeoInside);
    p = P(30, 5);
    EXPECT_EQ(GeoPointInPolygon(4, flat, &p), kGeoOutside);
}

// The classic even-odd crossing test, for points off every edge and off every vertex line.
bool EvenOddInside(const std::vector<AbsolutePoint>& ring, AbsolutePoint p) {
    bool inside = false;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const AbsolutePoint& a = ring[i - 1];
        const AbsolutePoint& b = ring[i];
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (static_cast<double>(p.y) - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

TEST(GeoPointInPolygon, AgreesWithTheEvenOddRuleOnRandomRings) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> coord(0, 999);
    std::uniform_int_distribution<int> count(3, 12);
    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<AbsolutePoint> ring(count(rng));
        for (AbsolutePoint& q : ring) q = P(coord(rng) * 2, coord(rng) * 2);  // even ordinates
        ring.push_back(ring.front());
        // Odd ordinates never meet a vertex line; skip points on an edge.
        const AbsolutePoint p = P(coord(rng) * 2 + 1, coord(rng) * 2 + 1);
        bool onEdge = false;
        for (std::size_t i = 1; i < ring.size(); ++i) {
            const AbsolutePoint &a = ring[i - 1], &b = ring[i];
            const long long cross = static_cast<long long>(b.x - a.x) * (p.y - a.y) -
                                    static_cast<long long>(b.y - a.y) * (p.x - a.x);
            if (cross == 0) onEdge = true;
        }
        if (onEdge) continue;
        const int expected = EvenOddInside(ring, p) ? kGeoInside : kGeoOutside;
        ASSERT_EQ(GeoPointInPolygon(static_cast<std::int32_t>(ring.size()), ring.data(), &p),
                  expected)
            << "round " << round;
        ++checked;
    }
    EXPECT_GT(checked, 2500);
}

}  // namespace
