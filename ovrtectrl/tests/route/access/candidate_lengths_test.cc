// Candidate link lengths on the synthetic data: the length from a candidate's foot to the end of
// its link, walked across mesh edges, against the graph's geometry; the coarse rating; the pool
// of recorded mesh-edge points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../synthetic_grid_fixture.h"
#include "access/candidate_lengths.h"
#include "access/candidate_links.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace {

using rte::RteCandidate;

class CandidateLengths : public routefix::SyntheticGrid {
protected:
    // The candidates at a point 10 units east of the two-way road x = 960 (both directions).
    std::vector<RteCandidate> Find(int x, int y, std::uint16_t side = 0, std::uint16_t kind = 0x13) {
        const int cx = x / 512, cy = y / 512;
        std::vector<rte::RteMeshListEntry> list;
        if (kind == 0x13) {
            list.push_back({data_.positionKey(cx * 512, cy * 512), static_cast<std::int16_t>(x - cx * 512),
                            static_cast<std::int16_t>(y - cy * 512)});
        } else {
            list.push_back({data_.positionKey(0, 0), static_cast<std::int16_t>(x / 5), static_cast<std::int16_t>(y / 5)});
        }
        list.push_back({rte::kKeyListEnd, 0, 0});
        rte::RteCandidateParams p;
        p.radius1 = p.radius2 = p.radius3 = kind == 0x13 ? 30 : 6;
        std::array<RteCandidate, rte::kCandidatesPerSide> out{};
        const std::uint16_t n = rte::RteFindCandidateLinks(list.data(), p, out.data(), 0xFFFF, 0xFFFF, side, kind);
        EXPECT_NE(n, rte::kCandidateOverflow);
        return {out.begin(), out.begin() + n};
    }
    // Metres along the vertical road x = 960 between two frame y positions.
    static double Metres(int y1, int y2) { return std::abs(y2 - y1) * datakit::kDetailHeightMetres / 512; }

};

// The road x = 960 runs from the crossing at y = 960 to the one at y = 1600 through the detailed
// meshes of rows 1, 2 and 3: from a foot at y = 1300 the walk crosses one mesh edge each way and
// ends at the crossing's node.
TEST_F(CandidateLengths, WalkAcrossAMeshEdgeToTheNode) {
    const auto got = Find(970, 1300);
    ASSERT_EQ(got.size(), 2u);
    for (const auto& c : got) {
        const bool north = c.toY > c.fromY;
        const double want = Metres(1300, north ? 1600 : 960) / 4;
        EXPECT_NEAR(c.upperDistance, want, 2.0) << (north ? "north" : "south");
        std::uint16_t first = 0, count = 0;
        rte::RteCandidatePointsOf(c.upperAux, &first, &count);
        ASSERT_EQ(count, 1u) << "one mesh edge on the way";
        std::uint16_t total = 0;
        const rte::RteCandidatePoint* pool = rte::RteCandidatePoints(&total);
        ASSERT_LE(first + count, total);
        EXPECT_EQ(pool[first].y, north ? 512 : 0);
        EXPECT_EQ(pool[first].x, 960 % 512);
        EXPECT_NEAR(pool[first].length, Metres(1300, north ? 1536 : 1024) / 4, 1.0);
    }
}

// A foot on the link's last segment before its node: only the piece left. The other way the
// link runs through three meshes, past the 3 x 3 blocks of the detailed walk, and the length
// falls back to the coarse data: 5 x the coarse length.
TEST_F(CandidateLengths, FootOnTheLastPieceAndTheCoarseFallback) {
    std::vector<RteCandidate> got;
    for (const auto& c : Find(970, 1580))  // the road x = 960 below its node at 1600 (64 in row 3)
        if (c.fromX == 448 && c.toX == 448 && std::max(c.fromY, c.toY) <= 64) got.push_back(c);
    ASSERT_EQ(got.size(), 2u);
    for (const auto& c : got) {
        if (c.toY > c.fromY) {
            EXPECT_NEAR(c.upperDistance, Metres(1580, 1600) / 4, 2.0);
        } else {
            EXPECT_NEAR(c.upperDistance, 5 * (1580 / 5 - 960 / 5), 5.0);
            EXPECT_NE(c.coarsePoint, 0xFFFF);
        }
    }
}

// A coarse candidate is rated on the coarse level only: 5 x the coarse length to the node.
TEST_F(CandidateLengths, CoarseCandidateRatedOnTheCoarseLevel) {
    const auto got = Find(970, 1300, 0, 0x11);
    ASSERT_EQ(got.size(), 2u);
    for (const auto& c : got) {
        EXPECT_EQ(c.fromPoint, 0xFFFF);
        const bool north = c.toY > c.fromY;
        // Coarse units are 5 detailed units; the foot lies at 1300 / 5 = 260.
        const double coarse = std::abs((north ? 1600 : 960) / 5 - 260);
        EXPECT_NEAR(c.upperDistance, 5 * coarse, 5.0);
    }
}

// A pool filled to its 240 points stores nothing more: the next walk names no points.
TEST_F(CandidateLengths, FullPoolStoresNoMorePoints) {
    std::uint16_t total = 0;
    for (int i = 0; i < 200 && total < rte::kCandidatePointPool; ++i) {
        Find(970, 1300);
        rte::RteCandidatePoints(&total);
    }
    ASSERT_EQ(total, rte::kCandidatePointPool);
    const auto got = Find(970, 1300);
    ASSERT_EQ(got.size(), 2u);
    for (const auto& c : got) {
        EXPECT_EQ(c.upperAux, 0xFFFF);
        EXPECT_NEAR(c.upperDistance, Metres(1300, c.toY > c.fromY ? 1600 : 960) / 4, 2.0);
    }
}

}  // namespace
