// The shape clipper, the point buffers, the part list and its conversion into runs of dots.
#include "../../src/draw/draw_clip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using plat::Point;

namespace {

using Abs = std::vector<AbsolutePoint>;

bool operator==(const AbsolutePoint& a, const AbsolutePoint& b) { return a.x == b.x && a.y == b.y; }

// Owns the result list and the work list that one clip call needs for a shape of n input points.
// The destructor frees both even when an ASSERT leaves the test early. Do not copy it: both copies
// would free the same points.
struct ClipBuffers {
    DrawPointList out{};
    DrawPointList scratch{};
    explicit ClipBuffers(int n) { EXPECT_EQ(PointBufferPairAlloc(n, &out, &scratch), 1); }
    ~ClipBuffers() { PointBufferPairFree(&out, &scratch); }
    Abs Result() const { return Abs(out.points, out.points + out.count); }
};

std::string Show(const Abs& pts) {
    std::string s;
    for (const AbsolutePoint& p : pts)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// A part list from dots (each dot turned into fixed dots, plus a fraction).
std::unique_ptr<DrawParts> PartsOf(const std::vector<std::vector<Point>>& parts,
                                   std::int32_t fraction = 0) {
    // The caller owns the result. The fraction is added after scaling, also to negative dots: dot
    // -2 with fraction kDrawFixedOne - 1 is stored as -kDrawFixedOne - 1, just below dot -1.
    auto out = std::make_unique<DrawParts>();
    DrawPartsClear(out.get());
    for (const auto& part : parts) {
        EXPECT_EQ(DrawPartsBegin(out.get()), 1);
        for (const Point& p : part) {
            EXPECT_EQ(DrawPartsAdd(out.get(), p.x * kDrawFixedOne + fraction,
                                   p.y * kDrawFixedOne + fraction),
                      1);
        }
    }
    return out;
}

// Cuts the flat dot list back into one vector per run, taking sizes[i] dots at a time: sizes {3,
// 2} give dots 0 to 2 and 3 to 4.
std::vector<std::vector<Point>> RunsOf(const DrawRuns& runs) {
    std::vector<std::vector<Point>> out;
    std::size_t at = 0;
    for (std::int32_t n : runs.sizes) {
        out.emplace_back(runs.dots.begin() + std::ptrdiff_t(at),
                         runs.dots.begin() + std::ptrdiff_t(at + std::size_t(n)));
        at += std::size_t(n);
    }
    EXPECT_EQ(at, runs.dots.size());
    return out;
}

}  // namespace

// Mode 0 clips an open line; modes 1 and 2 clip a closed ring, given with its first point repeated
// at the end. A ring that starts outside gets a new start: the one over the top-left corner begins
// at its crossing (10, 0), and that point is repeated to close the result.
TEST(DrawClipShape, ClipsAgainstTheRectangleInTwoPasses) {
    const GeoRect r{0, 0, 20, 20};
    struct Case {
        const char* what;
        int mode;
        Abs in;
        Abs want;
    };
    const Case cases[] = {
        {"open, inside", 0, {{2, 3}, {5, 6}, {10, 12}}, {{2, 3}, {5, 6}, {10, 12}}},
        {"open, enters from the left", 0, {{-10, 5}, {10, 5}}, {{0, 5}, {10, 5}}},
        // y at the edges by interpolation, truncated: 7.5 -> 7 and 12.5 -> 12.
        {"open, across both side edges", 0, {{-10, 5}, {30, 15}}, {{0, 7}, {20, 12}}},
        {"open, wholly left", 0, {{-10, 5}, {-1, 15}}, {}},
        {"open, leaves through the top", 0, {{5, 5}, {5, -10}}, {{5, 5}, {5, 0}}},
        // A last point on an edge is kept, and with it the last segment.
        {"open, ends on the right edge", 0, {{5, 5}, {20, 5}}, {{5, 5}, {20, 5}}},
        {"open, ends on the left edge", 0, {{5, 5}, {0, 9}}, {{5, 5}, {0, 9}}},
        {"open, ends on the top edge", 0, {{5, 5}, {9, 0}}, {{5, 5}, {9, 0}}},
        {"open, ends on the bottom-right corner", 0, {{5, 5}, {20, 20}}, {{5, 5}, {20, 20}}},
        {"open, runs along the bottom edge", 0, {{2, 20}, {8, 20}}, {{2, 20}, {8, 20}}},
        // Out and back onto the edge: the crossing is the last point, once.
        {"open, ends on the edge from outside", 0, {{5, 5}, {30, 5}, {20, 5}}, {{5, 5}, {20, 5}}},
        {"open, only touches the edge", 0, {{30, 5}, {20, 5}}, {{20, 5}}},
        {"open, repeated points dropped", 0, {{2, 2}, {2, 2}, {4, 4}, {4, 4}}, {{2, 2}, {4, 4}}},
        {"closed, inside", 1, {{2, 2}, {8, 2}, {8, 8}, {2, 2}}, {{2, 2}, {8, 2}, {8, 8}, {2, 2}}},
        {"closed, over the top-left corner",
         1,
         {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}, {-10, -10}},
         {{10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}},
        {"closed, wholly outside", 2, {{30, 30}, {40, 30}, {40, 40}, {30, 30}}, {}},
        {"closed, covers the rectangle",
         1,
         {{-5, -5}, {25, -5}, {25, 25}, {-5, 25}, {-5, -5}},
         {{20, 0}, {20, 20}, {0, 20}, {0, 0}, {20, 0}}},
    };
    for (const Case& c : cases) {
        // The pair gets twice the given count, so a shape of 5 points has room for 10, which
        // leaves space for points added where edges are crossed.
        ClipBuffers b(int(c.in.size()));
        ASSERT_EQ(
            DrawClipShapeIn(r, c.mode, std::int32_t(c.in.size()), c.in.data(), &b.out, &b.scratch),
            1)
            << c.what;
        // A shape wholly outside is a success too: the call returns 1, parts is 1 and only the
        // point list is empty.
        EXPECT_EQ(b.out.parts, 1) << c.what;
        EXPECT_EQ(Show(b.Result()), Show(c.want)) << c.what;
    }
}

TEST(DrawClipShape, ResultThatOutgrowsTheBuffersIsRefused) {
    Abs square{{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};
    DrawPointList out{}, scratch{};
    ASSERT_EQ(PointBufferAlloc(&out, 3), 1);
    ASSERT_EQ(PointBufferAlloc(&scratch, 10), 1);
    // The square lies inside the rectangle, so all 5 points survive clipping. They fit the scratch
    // list of 10 in the first pass but not the result list of 3 in the second, and the count must
    // then be 0 rather than that of a cut-off shape.
    EXPECT_EQ(DrawClipShapeIn(GeoRect{0, 0, 20, 20}, 1, 5, square.data(), &out, &scratch), 0);
    EXPECT_EQ(out.count, 0);
    // Too small for the first pass.
    EXPECT_EQ(DrawClipShapeIn(GeoRect{0, 0, 20, 20}, 1, 5, square.data(), &scratch, &out), 0);
    DrawPointList none{};
    EXPECT_EQ(DrawClipShapeIn(GeoRect{0, 0, 20, 20}, 0, 5, square.data(), &none, &scratch), 0);
    PointBufferFree(&out);
    PointBufferFree(&scratch);
}

TEST(PointBuffers, SizesAndLimits) {
    DrawPointList one{};
    ASSERT_EQ(PointBufferAlloc(&one, 10), 1);
    EXPECT_EQ(one.capacity, 10);
    EXPECT_EQ(one.count, 0);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE((one.points[i] == AbsolutePoint{0, 0}));
    PointBufferFree(&one);
    EXPECT_EQ(one.points, nullptr);
    EXPECT_EQ(PointBufferAlloc(&one, 0), 0);
    EXPECT_EQ(PointBufferAlloc(&one, kDrawMaxShapePoints + 1), 0);

    DrawPointList a{}, b{};
    ASSERT_EQ(PointBufferPairAlloc(7, &a, &b), 1);
    EXPECT_EQ(a.capacity, 14);
    EXPECT_EQ(b.capacity, 14);
    PointBufferPairFree(&a, &b);
    // Both pointers must be null after a refusal, since ClipBuffers frees the pair without looking
    // at the result.
    EXPECT_EQ(PointBufferPairAlloc(-1, &a, &b), 0);
    EXPECT_EQ(a.points, nullptr);
    EXPECT_EQ(b.points, nullptr);
}

TEST(DrawParts, StoreHolds5120PointsAndRefusesMore) {
    auto parts = std::make_unique<DrawParts>();
    DrawPartsClear(parts.get());
    EXPECT_EQ(DrawPartsAdd(parts.get(), 1, 1), 0);  // no part begun
    ASSERT_EQ(DrawPartsBegin(parts.get()), 1);
    for (int i = 0; i < kDrawPartPoints; ++i) ASSERT_EQ(DrawPartsAdd(parts.get(), i, i), 1);
    EXPECT_EQ(DrawPartsAdd(parts.get(), 0, 0), 0);
    // The literal pins the value of kDrawPartPoints, and both counts show that the refused add
    // stored nothing.
    EXPECT_EQ(parts->sizes[0], 5120);
    EXPECT_EQ(parts->points, 5120);
}

TEST(DrawLineRuns, ClampsFarEndsAlongTheSegment) {
    const GeoRect clip{0, 0, 700, 500};
    struct Case {
        const char* what;
        std::vector<Point> part;
        std::vector<std::vector<Point>> want;
    };
    // Ends are limited to 4,080 dots from 0 in each direction. In the fourth case x first moves to
    // -4,080, where y is -20,000 + trunc(20,100 x 5,920 / 10,100) = -8,219; y then moves to
    // -4,080, where x is -4,080 + trunc(4,180 x 4,139 / 8,319) = -2,001.
    const Case cases[] = {
        {"far left end", {{-10000, 100}, {100, 100}}, {{{-4080, 100}, {100, 100}}}},
        {"far right end", {{100, 100}, {10000, 100}}, {{{100, 100}, {4080, 100}}}},
        // y at x = -4,080: -5,000 + trunc(5,100 x 5,920 / 10,100) = -2,011.
        {"x moved, y follows", {{-10000, -5000}, {100, 100}}, {{{-4080, -2011}, {100, 100}}}},
        // After x, y is still beyond -4,080 (-8,219): moved again along the segment.
        {"x first, then y", {{-10000, -20000}, {100, 100}}, {{{-2001, -4080}, {100, 100}}}},
        {"far below", {{300, 200}, {300, 9000}}, {{{300, 200}, {300, 4080}}}},
    };
    for (const Case& c : cases) {
        auto parts = PartsOf({c.part});
        DrawRuns runs;
        DrawLineRuns(*parts, clip, &runs);
        EXPECT_EQ(RunsOf(runs), c.want) << c.what;
    }
}

TEST(DrawLineRuns, SplitsRunsAtSegmentsBeyondOneEdge) {
    const GeoRect clip{0, 0, 100, 100};
    auto parts = PartsOf({
        {{10, 10}, {50, 10}, {150, 20}, {160, 60}, {50, 60}, {40, 70}},  // out and back in
        {{10, 10}, {20, 20}, {20, 20}, {30, 30}},                        // wholly inside
        {{200, 10}, {300, 10}},                                          // wholly outside
        {{50, 50}},                                                      // one point
        {{-10, 50}, {50, -10}, {110, 50}},                               // corner cut
    });
    DrawRuns runs;
    DrawLineRuns(*parts, clip, &runs);
    // A segment is dropped when both its ends lie beyond the same edge. From (150, 20) to (160,
    // 60) both are right of 100, so one run ends and the next begins there. The corner cut has
    // ends beyond different edges and stays whole. Outer ends are not trimmed to the rectangle,
    // and a part of one point gives no run.
    std::vector<std::vector<Point>> want = {
        {{10, 10}, {50, 10}, {150, 20}},
        {{160, 60}, {50, 60}, {40, 70}},
        {{10, 10}, {20, 20}, {20, 20}, {30, 30}},
        {{-10, 50}, {50, -10}, {110, 50}},
    };
    EXPECT_EQ(RunsOf(runs), want);
}

TEST(DrawLineRuns, FixedDotsBecomeDotsByArithmeticShift) {
    auto parts = PartsOf({{{3, 4}, {-2, -1}}}, kDrawFixedOne - 1);
    DrawRuns runs;
    DrawLineRuns(*parts, GeoRect{-10, -10, 10, 10}, &runs);
    EXPECT_EQ(RunsOf(runs), (std::vector<std::vector<Point>>{{{3, 4}, {-2, -1}}}));
    auto negative = PartsOf({{{0, 0}, {5, 5}}}, -1);  // just below each dot
    // The list still holds the first result, so the call has to replace it and not append. The
    // shift rounds down: -1 becomes dot -1, where a division would give 0.
    DrawLineRuns(*negative, GeoRect{-10, -10, 10, 10}, &runs);
    EXPECT_EQ(RunsOf(runs), (std::vector<std::vector<Point>>{{{-1, -1}, {4, 4}}}));
}

TEST(DrawFillRuns, MergesRepeatedDotsAndDoublesASingleDot) {
    auto parts = PartsOf({{{1, 1}, {1, 1}, {5, 1}, {5, 5}, {5, 5}, {1, 1}}, {{7, 7}, {7, 7}}});
    DrawRuns runs;
    DrawFillRuns(*parts, &runs);
    // Only neighbours are merged: the closing (1, 1) equals the first dot but stays. The second
    // part shrinks to one dot, which is written twice to remain a run of two. Line runs, in
    // contrast, keep repeated dots.
    std::vector<std::vector<Point>> want = {{{1, 1}, {5, 1}, {5, 5}, {1, 1}}, {{7, 7}, {7, 7}}};
    EXPECT_EQ(RunsOf(runs), want);
}
