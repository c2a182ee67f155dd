// Geometry on detailed link data: the nearest point of a segment, step lengths and costs, the
// turn penalty and the direction angle, the last checked against atan2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "detail_blocks.h"
#include "link/link_geometry.h"

namespace {

// Checks the link geometry helpers against small tables of hand-worked inputs and expected
// results, one table per helper. Most tests loop over local case structs and put the case name or
// its inputs in the failure message. The direction angle gets a second check: a whole grid of
// vectors is compared with a floating-point angle worked out here, so the integer table and the
// lookup are tested independently of each other.
TEST(LinkGeometry, NearestPointOfASegment) {
    struct Case {
        const char* what;
        std::int32_t x1, y1, x2, y2;
        std::int32_t fx, fy;
        // Squared distance from the origin, which is the query point of every case. A vertical
        // segment from (5, 2) up to (5, 10) is nearest at its lower end, giving 25 + 4 = 29.
        std::int64_t d2;
    };
    for (const Case& c : {
             Case{"foot in the middle", -10, 5, 10, 5, 0, 5, 25},
             Case{"foot before the first end", 3, 4, 10, 4, 3, 4, 25},
             Case{"foot beyond the second end", -10, -4, -3, -4, -3, -4, 25},
             Case{"ends in the other order", 10, 4, 3, 4, 3, 4, 25},
             Case{"vertical, foot inside", 5, -10, 5, 10, 5, 0, 25},
             Case{"vertical, foot below", 5, 2, 5, 10, 5, 2, 29},
             Case{"vertical, foot above", 5, -10, 5, -2, 5, -2, 29},
             Case{"diagonal", 0, 10, 10, 0, 5, 5, 50},
             Case{"diagonal, reversed", 10, 0, 0, 10, 5, 5, 50},
             Case{"through the query point, beyond it", 1, 1, 5, 5, 1, 1, 2},
             Case{"the query point on the segment", -3, -3, 4, 4, 0, 0, 0},
             Case{"a segment of one point", 3, 4, 3, 4, 3, 4, 25},
             Case{"a long segment (scaled down)", -2000, 1000, 2000, 1000, 0, 1000, 1000000},
             Case{"a foot level with an end's x", 0, 3, 6, 9, 0, 3, 9},
         }) {
        SCOPED_TRACE(c.what);
        // No case expects 99, so an output that is left unwritten fails the checks below.
        std::int32_t fx = 99, fy = 99;
        EXPECT_EQ(rte::RteNearestOnSegment(c.x1, c.y1, c.x2, c.y2, &fx, &fy), c.d2);
        EXPECT_EQ(fx, c.fx);
        EXPECT_EQ(fy, c.fy);
    }
}

TEST(LinkGeometry, StepLengthInMetres) {
    detailfix::Block desc;
    desc.width = 1000;
    desc.height = 800;
    const detailfix::Built detail = detailfix::Build(desc);
    // The same description is changed between builds, so each build must come before the next
    // change. The coarse block still carries the width and height, which shows that its kind alone
    // selects the fixed scales.
    desc.kind = 0x11;
    const detailfix::Built coarse = detailfix::Build(desc);
    desc.kind = 0x13;
    desc.width = 0;
    const detailfix::Built unscaled = detailfix::Build(desc);
    // These blocks point into the built bytes, so the three built objects must outlive them.
    const rte::RteDetailBlock d{detail.bytes.data(), detail.bytes.size()};
    const rte::RteDetailBlock c{coarse.bytes.data(), coarse.bytes.size()};
    const rte::RteDetailBlock u{unscaled.bytes.data(), unscaled.bytes.size()};
    struct Case {
        const char* what;
        const rte::RteDetailBlock* block;
        int x1, y1, x2, y2;
        std::uint32_t metres;
    };
    // The block's width and height in metres span 512 units. For the oblique step, 300 * 1000 /
    // 512 gives 585 and 400 * 800 / 512 gives 625, and the root of 585² + 625² is cut to 856.
    // Without a width the height of 800 is ignored too, hence 1848 for a full step in y.
    for (const Case& k : {
             Case{"across the mesh", &d, 0, 0, 512, 0, 1000},
             Case{"half way up", &d, 0, 0, 0, 256, 400},
             Case{"backward", &d, 512, 0, 0, 0, 1000},
             Case{"oblique (585 and 625 metres)", &d, 0, 0, 300, 400, 856},
             Case{"a coarse block keeps the fixed scales", &c, 0, 0, 512, 0, 2260},
             Case{"a block without its width", &u, 0, 0, 0, 512, 1848},
             Case{"no step", &d, 7, 7, 7, 7, 0},
         }) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(rte::RteDetailStepLength(*k.block, k.x1, k.y1, k.x2, k.y2), k.metres);
    }
    // A block too short for its header counts with the fixed scales.
    EXPECT_EQ(rte::RteDetailStepLength(rte::RteDetailBlock{detail.bytes.data(), 8}, 0, 0, 512, 0),
              2260u);
}

TEST(LinkGeometry, StepCostAndTurnPenalty) {
    struct Cost {
        int x1, y1, x2, y2;
        std::uint32_t cost;
    };
    // The expected cost is the larger difference plus 53/128 of the smaller, truncated: (10, 10)
    // gives 10 + 530 / 128 = 14.
    for (const Cost& c : {Cost{0, 0, 10, 0, 10}, Cost{0, 0, 10, 10, 14}, Cost{0, 0, 3, -128, 129},
                          Cost{5, 5, 5, 5, 0}, Cost{-512, 0, 512, 512, 1024 + 512 * 53 / 128}}) {
        EXPECT_EQ(rte::RteDetailStepCost(c.x1, c.y1, c.x2, c.y2, 1, 0), c.cost)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
    struct Turn {
        const char* what;
        int bx, by;
        std::uint16_t penalty;
    };
    // From (0, 0) through the node (10, 0).
    for (const Turn& t : {Turn{"straight on", 20, 0, 2}, Turn{"slightly off", 20, 5, 2},
                          Turn{"half right", 20, 10, 2}, Turn{"left", 10, 10, 10},
                          Turn{"sharp left", 15, 20, 10}, Turn{"back", 0, 0, 15},
                          Turn{"back at an angle", 0, 5, 15}, Turn{"right", 10, -10, 10}}) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(rte::RteTurnPenalty(0, 0, t.bx, t.by, 10, 0), t.penalty);
    }
}

TEST(LinkGeometry, CoarsePositionsInDetailedMeshes) {
    struct Case {
        int coarse, sub, position;
    };
    // One coarse unit is five detailed units and a detailed mesh spans 512: 103 * 5 = 515, which
    // is position 3 in mesh 1. The far edge, 512, lands at the start of mesh 5, one past the last.
    for (const Case& c : {Case{0, 0, 0}, Case{102, 0, 510}, Case{103, 1, 3}, Case{256, 2, 256},
                          Case{511, 4, 507}, Case{512, 5, 0}}) {
        int sub = -1, position = -1;
        rte::RteCoarseToDetail(c.coarse, &sub, &position);
        EXPECT_EQ(sub, c.sub) << c.coarse;
        EXPECT_EQ(position, c.position) << c.coarse;
    }
}

// The nearest of 256 steps per turn, computed in floating point.
int Atan2Steps(int dx, int dy, double* fraction) {
    double steps = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 128.0 /
                   std::numbers::pi;
    // atan2 returns negative angles below the x axis; adding a turn brings -32 to 224.
    if (steps < 0) steps += 256.0;
    *fraction = steps - std::floor(steps);
    // Values from 255.5 up round to 256, which the mask wraps to step 0.
    return static_cast<int>(std::lround(steps)) & 0xFF;
}

TEST(LinkGeometry, DirectionAngle) {
    const auto& t = rte::RteDirectionAngleTable();
    // Entry k, from 1 on, is the tangent of the boundary between steps k - 1 and k, scaled by
    // 65536 and rounded: tan(0.5 * pi / 128) * 65536 is about 804.3, stored as 804.
    EXPECT_EQ(t[0], 0u);
    EXPECT_EQ(t[1], 804u);
    EXPECT_EQ(t[2], 2414u);
    EXPECT_EQ(t[32], 63947u);
    struct Case {
        int dx, dy;
        std::uint8_t angle;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{1, 1, 32}, Case{0, 1, 64}, Case{-1, 1, 96},
                          Case{-1, 0, 128}, Case{-1, -1, 160}, Case{0, -1, 192}, Case{1, -1, 224},
                          Case{5, 0, 0}, Case{0, -5, 192}, Case{-3, 0, 128}, Case{0, 0, 0},
                          Case{-1, 2, 83}, Case{2, 1, 19}, Case{100000, 1, 0},
                          Case{-100000, -1, 128}, Case{1, -100000, 192}}) {
        EXPECT_EQ(rte::RteDirectionAngle(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
    }
    // Every direction of a grid agrees with atan2, apart from vectors that lie within a
    // hundredth of a step of a boundary between two steps.
    int compared = 0;
    for (int dx = -60; dx <= 60; ++dx) {
        for (int dy = -60; dy <= 60; ++dy) {
            if (dx == 0 && dy == 0) continue;
            double fraction = 0;
            const int expected = Atan2Steps(dx, dy, &fraction);
            // Steps change at a fraction of one half, where the rounded table entries and atan2
            // may fall on different sides.
            if (std::abs(fraction - 0.5) < 0.01) continue;
            ASSERT_EQ(rte::RteDirectionAngle(dx, dy), expected) << dx << "," << dy;
            ++compared;
        }
    }
    // The grid has 121 * 121 - 1 = 14640 vectors, so this fails if the boundary skip drops 640 or
    // more of them.
    EXPECT_GT(compared, 14000);
}

}  // namespace
