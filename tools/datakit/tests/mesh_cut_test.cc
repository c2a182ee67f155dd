#include "datakit/mesh_cut.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace datakit;

namespace {

using Pts = std::vector<std::pair<int, int>>;

Pts pts(const std::vector<MeshPoint>& v) {
    Pts out;
    for (const MeshPoint& p : v) out.emplace_back(p.x, p.y);
    return out;
}

// The same closed ring, whatever point it starts at.
bool sameRing(const Pts& a, const Pts& b) {
    if (a.size() != b.size() || a.size() < 2 || a.front() != a.back() || b.front() != b.back()) return false;
    const std::size_t n = a.size() - 1;
    for (std::size_t shift = 0; shift < n; ++shift) {
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) same = a[i] == b[(i + shift) % n];
        if (same) return true;
    }
    return false;
}

const PlaneRect kMesh{100, 200, 110, 210};  // 10 x 10 plane units, 10 points a unit

}  // namespace

TEST(MeshCut, PolylineRunsEndWhereTheLineLeavesTheMesh) {
    // In through the west edge, out through the north edge, back in through it, out east.
    const auto runs = cutPolyline({{95, 205}, {105, 205}, {105, 215}, {108, 215}, {108, 205}, {115, 205}}, kMesh, 10);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(pts(runs[0]), (Pts{{0, 50}, {50, 50}, {50, 100}}));
    EXPECT_EQ(pts(runs[1]), (Pts{{80, 100}, {80, 50}, {100, 50}}));
    // Wholly outside, or only touching a corner, gives nothing.
    EXPECT_TRUE(cutPolyline({{90, 190}, {99, 199}}, kMesh, 10).empty());
    EXPECT_TRUE(cutPolyline({{90, 190}, {100, 200}}, kMesh, 10).empty());
}

TEST(MeshCut, PolygonsAreClippedToTheMeshAndClosed) {
    // Covering the whole mesh: its outline.
    EXPECT_TRUE(sameRing(pts(cutPolygon({{0, 0}, {300, 0}, {300, 300}, {0, 300}}, kMesh, 10)),
                         Pts{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
    // A triangle over the south-east corner, its long side crossing the south edge at x = 105
    // and the east edge at y = 205.
    EXPECT_TRUE(sameRing(pts(cutPolygon({{100, 195}, {115, 195}, {115, 210}}, kMesh, 10)),
                         Pts{{50, 0}, {100, 0}, {100, 50}, {50, 0}}));
    // Outside, or reduced to a line on the edge: nothing.
    EXPECT_TRUE(cutPolygon({{120, 220}, {130, 220}, {130, 230}}, kMesh, 10).empty());
    EXPECT_TRUE(cutPolygon({{110, 200}, {120, 200}, {120, 210}, {110, 210}}, kMesh, 10).empty());
}

TEST(MeshCut, InsideRingUsesTheEvenOddRule) {
    const PlanePath ring{{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}};  // a notch from the top
    EXPECT_TRUE(insideRing(ring, {2, 2}));
    EXPECT_FALSE(insideRing(ring, {5, 8}));
    EXPECT_FALSE(insideRing(ring, {-1, 5}));
    EXPECT_FALSE(insideRing({{0, 0}, {1, 1}}, {0.5, 0.5}));
}
