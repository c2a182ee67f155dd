// The candidate scan on the synthetic route data: the candidates a route point gets are the
// roads of the graph near it, measured against the graph's own geometry, selected by road group,
// one or two directions each, ranked by the section's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "../synthetic_grid_fixture.h"
#include "access/candidate_links.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace {

using rte::RteCandidate;

struct RoadRef {
    std::uint32_t road = 0;
    bool forward = true;
};

class CandidateLinks : public routefix::SyntheticGrid {
protected:
    void SetUp() override {
        SyntheticGrid::SetUp();
        for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
            const auto& rl = data_.roads[r];
            if (!rl.network) continue;
            links_[{rl.parcel, rl.forward}] = {r, true};
            if (rl.backward) links_[{rl.parcel, *rl.backward}] = {r, false};
        }
    }

    // The mesh list of the 2 x 2 detailed meshes whose shared corner lies nearest the point.
    std::vector<rte::RteMeshListEntry> CornerList(int x, int y) const {
        const int cx = x / 512, cy = y / 512;
        const int ox = (x % 512) < 256 ? -1 : 1, oy = (y % 512) < 256 ? -1 : 1;
        std::vector<rte::RteMeshListEntry> list;
        for (int mx : {cx, cx + ox})
            for (int my : {cy, cy + oy}) {
                if (mx < 0 || my < 0) continue;
                list.push_back({data_.positionKey(mx * 512, my * 512), static_cast<std::int16_t>(x - mx * 512),
                                static_cast<std::int16_t>(y - my * 512)});
            }
        list.push_back({rte::kKeyListEnd, 0, 0});
        return list;
    }

    // The road a candidate names.
    RoadRef RoadOf(const RteCandidate& c) const {
        const auto it = links_.find({c.parcel, c.link});
        EXPECT_NE(it, links_.end()) << c.parcel << " " << c.link;
        return it == links_.end() ? RoadRef{} : it->second;
    }
    // The exact squared distance of a frame point from a road and the foot on it.
    double Dist2(std::uint32_t road, double px, double py, double* fx = nullptr, double* fy = nullptr) const {
        const auto& a = graph_.nodes[graph_.roads[road].from];
        const auto& b = graph_.nodes[graph_.roads[road].to];
        const double dx = b.x - a.x, dy = b.y - a.y;
        double t = ((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0, 1.0);
        const double qx = a.x + t * dx, qy = a.y + t * dy;
        if (fx) *fx = qx;
        if (fy) *fy = qy;
        return (qx - px) * (qx - px) + (qy - py) * (qy - py);
    }
    // True when the road (an axis-parallel one of the grid) passes through the open square of
    // side 2r around the point: the scan's window.
    bool CrossesSquare(std::uint32_t road, int px, int py, int r) const {
        const auto& a = graph_.nodes[graph_.roads[road].from];
        const auto& b = graph_.nodes[graph_.roads[road].to];
        const auto overlaps = [](int lo, int hi, int c, int r) { return std::min(lo, hi) < c + r && std::max(lo, hi) > c - r; };
        if (a.x == b.x) return std::abs(a.x - px) < r && overlaps(a.y, b.y, py, r);
        if (a.y == b.y) return std::abs(a.y - py) < r && overlaps(a.x, b.x, px, r);
        ADD_FAILURE() << "not an axis-parallel road";
        return false;
    }
    // The group of a road as the data draws it: highways and classes up to 4 are main roads.
    int GroupOf(const datakit::Road& r) const {
        const bool main = r.highway || r.roadClass <= 4;
        if (!main) return 3;
        const unsigned cls = r.roadClass << 10;
        return (cls > 0x800 && cls < 0x3C00) ? 2 : 1;
    }
    std::vector<RteCandidate> Find(int x, int y, const rte::RteCandidateParams& p,
                                   std::uint16_t reqParcel = 0xFFFF, std::uint16_t reqLink = 0xFFFF) {
        const auto list = CornerList(x, y);
        std::array<RteCandidate, rte::kCandidatesPerSide> out{};
        const std::uint16_t n = rte::RteFindCandidateLinks(list.data(), p, out.data(), reqParcel, reqLink, 0, 0x13);
        EXPECT_NE(n, rte::kCandidateOverflow);
        EXPECT_LE(n, 16);
        EXPECT_EQ(out[n].parcel, rte::kCandidateEnd);
        return {out.begin(), out.begin() + n};
    }
    // A candidate's foot in frame units.
    std::pair<int, int> FrameFoot(const RteCandidate& c) const {
        const auto origin = data_.position(0, 0);
        const int cx = static_cast<int>(c.mesh >> 16) - origin.xWord, cy = static_cast<int>(c.mesh & 0xFFFF) - origin.yWord;
        return {(cx >> 4) * 2560 + (cx & 15) * 512 + c.footX, (cy >> 4) * 2560 + (cy & 15) * 512 + c.footY};
    }

    std::map<std::pair<std::uint16_t, std::uint16_t>, RoadRef> links_;
};

// Near the corner of four detailed meshes: every network road within its group's radius (and
// no other) gives its directed links once, measured as the graph's geometry says, twins of
// two-way roads side by side with equal rank and distance.
TEST_F(CandidateLinks, PointNearMeshCornerFindsTheNearRoadsOnce) {
    for (const auto& [x, y] : {std::pair{1000, 1010}, std::pair{1030, 1020}, std::pair{1300, 980}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        rte::RteCandidateParams p;
        const auto got = Find(x, y, p);
        std::set<std::pair<std::uint16_t, std::uint16_t>> seen;
        std::set<std::uint32_t> meshes;
        std::set<std::pair<std::uint32_t, bool>> found;
        for (const auto& c : got) {
            EXPECT_TRUE(seen.insert({c.parcel, c.link}).second) << "twice: " << c.link;
            const RoadRef r = RoadOf(c);
            found.insert({r.road, r.forward});
            meshes.insert(c.mesh);
            double fx = 0, fy = 0;
            const double d2 = Dist2(r.road, x, y, &fx, &fy);
            const auto [gx, gy] = FrameFoot(c);
            EXPECT_NEAR(gx, fx, 1.0);
            EXPECT_NEAR(gy, fy, 1.0);
            EXPECT_NEAR(c.distance, 2 * std::sqrt(d2), 2.0) << "plain class: no penalty for these";
            // Travel direction: from -> to agrees with the road's direction.
            const auto& a = graph_.nodes[graph_.roads[r.road].from];
            const auto& b = graph_.nodes[graph_.roads[r.road].to];
            const int sx = (b.x - a.x) * (r.forward ? 1 : -1), sy = (b.y - a.y) * (r.forward ? 1 : -1);
            EXPECT_GT(sx * (c.toX - c.fromX) + sy * (c.toY - c.fromY), 0);
        }
        std::set<std::pair<std::uint32_t, bool>> want;
        const int radius[4] = {0, p.radius1, p.radius2, p.radius3};
        for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
            const auto& road = graph_.roads[r];
            if (road.local || !CrossesSquare(r, x, y, radius[GroupOf(road)])) continue;
            want.insert({r, true});
            if (!road.oneWay) want.insert({r, false});
        }
        EXPECT_EQ(found, want);
        for (const std::uint32_t m : meshes) {
            bool listed = false;
            for (const auto& e : CornerList(x, y)) listed |= e.key == m;
            EXPECT_TRUE(listed) << std::hex << m;
        }
        for (std::size_t i = 0; i + 1 < got.size(); ++i)
            if (got[i + 1].link == got[i].link + 1 && got[i + 1].parcel == got[i].parcel) {
                EXPECT_EQ(got[i + 1].rank, got[i].rank);
                EXPECT_EQ(got[i + 1].distance, got[i].distance);
            }
        for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_LE(got[i].rank, got[i + 1].rank);
    }
}

// A one-way road gives one candidate, in its own direction; a two-way road its two twins.
TEST_F(CandidateLinks, OneWayRoadGivesOneCandidateTwoWayRoadTwo) {
    rte::RteCandidateParams p;
    p.radius1 = p.radius2 = p.radius3 = 30;
    // x = 1600 is a one-way road northwards (vertical road 2), x = 960 a two-way road.
    for (const auto& [x, want] : {std::pair{1590, 1u}, std::pair{970, 2u}}) {
        const auto got = Find(x, 1300, p);
        ASSERT_EQ(got.size(), want) << x;
        EXPECT_EQ(RoadOf(got[0]).forward, true);
        EXPECT_GT(got[0].toY, got[0].fromY);  // northwards first
        if (want == 2) {
            EXPECT_EQ(got[1].link, got[0].link + 1);
            EXPECT_LT(got[1].toY, got[1].fromY);
        }
    }
}

// Quotas by road group: main roads only, minor roads only, and both with their limits.
TEST_F(CandidateLinks, QuotasByRoadGroup) {
    struct Case {
        std::uint16_t r1, r2, r3, q1, q2, q3;
        bool mainAllowed, minorAllowed;
    };
    for (const Case& k : {Case{51, 256, 0, 6, 4, 0, true, false}, Case{0, 0, 256, 0, 0, 6, false, true},
                          Case{256, 256, 256, 6, 4, 6, true, true}, Case{256, 256, 256, 2, 2, 2, true, true}}) {
        rte::RteCandidateParams p;
        p.radius1 = k.r1, p.radius2 = k.r2, p.radius3 = k.r3;
        p.quota1 = k.q1, p.quota2 = k.q2, p.quota3 = k.q3;
        // Near the crossing of the highway (y = 960, group 1) with the minor road x = 960: two
        // highway roads and two minor roads meet there.
        const auto got = Find(1000, 1000, p);
        int perGroup[4] = {};
        for (const auto& c : got) {
            const bool main = c.attr & 0x8000;
            EXPECT_TRUE(main ? k.mainAllowed : k.minorAllowed);
            ++perGroup[GroupOf(graph_.roads[RoadOf(c).road])];
        }
        EXPECT_LE(perGroup[1], k.q1);
        EXPECT_LE(perGroup[2], k.q2);
        EXPECT_LE(perGroup[3], k.q3);
        EXPECT_GT(got.size(), 0u);
    }
}

// Rank mode 1: the candidates that have the point on their left take distance 0 and the better
// rank; the others keep their doubled distance.
TEST_F(CandidateLinks, RankModeOnePrefersThePointOnTheLeft) {
    rte::RteCandidateParams p;
    p.rankMode = 1;
    const int x = 1000, y = 1010;
    const auto got = Find(x, y, p);
    ASSERT_GE(got.size(), 4u);
    for (const auto& c : got) {
        const auto [fx, fy] = FrameFoot(c);
        const long cross = static_cast<long>(c.toX - c.fromX) * (y - fy) - static_cast<long>(c.toY - c.fromY) * (x - fx);
        if (cross > 0) {
            EXPECT_EQ(c.distance, 0u) << c.link;
        } else if (cross < 0) {
            EXPECT_NE(c.distance, 0u) << c.link;
        }
    }
    EXPECT_EQ(got[0].distance, 0u);
}

// Rank mode 2: near the road, the direction wanted gets rank 1 and its opposite rank 2.
TEST_F(CandidateLinks, RankModeTwoFollowsTheWantedDirection) {
    for (const std::uint8_t dir : {std::uint8_t{64}, std::uint8_t{192}}) {
        rte::RteCandidateParams p;
        p.rankMode = 2;
        p.direction = dir;
        const auto got = Find(970, 1300, p);  // 10 units east of the two-way road x = 960
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0].rank, 1);
        EXPECT_EQ(got[1].rank, 2);
        EXPECT_EQ(got[0].toY > got[0].fromY, dir == 64);
        for (std::size_t i = 2; i < got.size(); ++i) EXPECT_GT(got[i].rank, 2);
    }
}

// Rank mode 0 by the point's class: at a site (class 0x200) main roads go behind every minor
// road; for a plain point they keep their distance order.
TEST_F(CandidateLinks, RankModeZeroSitePutsMainRoadsLast) {
    rte::RteCandidateParams p;
    p.pointClass = rte::RtePointKindClass(0x01);
    ASSERT_EQ(p.pointClass, rte::kPointClassSite);
    const auto got = Find(1000, 1010, p);  // the nearest road (x = 960) is minor, the highway main
    bool sawMain = false;
    for (const auto& c : got) {
        if (c.attr & 0x8000) {
            sawMain = true;
            EXPECT_GE(c.rank, 0x3000);
        } else {
            EXPECT_FALSE(sawMain) << "a minor road after a main road";
            EXPECT_LT(c.rank, 0x3000);
        }
    }
    EXPECT_TRUE(sawMain);
    p.pointClass = rte::kPointClassPlain;
    const auto plain = Find(1000, 1010, p);
    for (std::size_t i = 0; i + 1 < plain.size(); ++i) EXPECT_LE(plain[i].distance, plain[i + 1].distance);
}

// A requested link: only it, in one direction; nothing when it is out of reach.
TEST_F(CandidateLinks, RequestedLinkSurvivesAlone) {
    rte::RteCandidateParams p;
    const auto all = Find(1000, 1010, p);
    ASSERT_GE(all.size(), 4u);
    for (const auto& c : all) {
        const auto got = Find(1000, 1010, p, c.parcel, c.link);
        ASSERT_EQ(got.size(), 1u) << c.link;
        EXPECT_EQ(got[0].link, c.link);
        EXPECT_EQ(got[0].fromPoint, c.fromPoint);
        EXPECT_EQ(got[0].toPoint, c.toPoint);
    }
    // The one-way road x = 1600 is 600 units away.
    const auto oneWay = Find(1590, 1300, p);
    ASSERT_FALSE(oneWay.empty());
    EXPECT_TRUE(Find(1000, 1010, p, oneWay[0].parcel, oneWay[0].link).empty());
}

// The coarse fallback: candidates found in the coarse data are moved into the detailed frame
// (the detailed mesh and position of the foot) and carry their coarse point only.
TEST_F(CandidateLinks, CoarseFallbackGivesDetailedFeet) {
    const int x = 1000, y = 1010;
    std::vector<rte::RteMeshListEntry> list{{data_.positionKey(0, 0), static_cast<std::int16_t>(x / 5),
                                             static_cast<std::int16_t>(y / 5)},
                                            {rte::kKeyListEnd, 0, 0}};
    rte::RteCandidateParams p;
    p.radius1 = 12, p.radius2 = 52, p.radius3 = 52;
    std::array<RteCandidate, rte::kCandidatesPerSide> out{};
    const std::uint16_t n = rte::RteFindCandidateLinks(list.data(), p, out.data(), 0xFFFF, 0xFFFF, 0, 0x11);
    ASSERT_GT(n, 0u);
    ASSERT_NE(n, rte::kCandidateOverflow);
    for (std::uint16_t i = 0; i < n; ++i) {
        const auto& c = out[i];
        EXPECT_EQ(c.fromPoint, 0xFFFF);
        EXPECT_NE(c.coarsePoint, 0xFFFF);
        const RoadRef r = RoadOf(c);
        double fx = 0, fy = 0;
        Dist2(r.road, x, y, &fx, &fy);
        const auto [gx, gy] = FrameFoot(c);
        EXPECT_NEAR(gx, fx, 5.0);
        EXPECT_NEAR(gy, fy, 5.0);
        EXPECT_LT(c.footX, 512);
        EXPECT_LT(c.footY, 512);
    }
}

// A retried section drops the candidates of the failed attempt; once the driver marked that it
// removed candidates itself (bit 0x100), nothing is dropped.
TEST_F(CandidateLinks, RetryDropsTheSavedCandidates) {
    rte::RteCandidateParams p;
    std::array<RteCandidate, rte::kCandidatesPerSide> first{};
    const auto all = Find(1000, 1010, p);
    ASSERT_GE(all.size(), 3u);
    std::copy(all.begin(), all.begin() + 2, first.begin());
    first[2].parcel = rte::kCandidateEnd;
    rte::RteSaveRetryCandidates(first.data());
    rte::RteSearchConditions().sectionState |= 0x4000;
    const auto retried = Find(1000, 1010, p);
    for (const auto& c : retried)
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(c.parcel == first[i].parcel && c.link == first[i].link);
    EXPECT_FALSE(retried.empty());
    rte::RteSearchConditions().sectionState |= 0x100;
    EXPECT_EQ(Find(1000, 1010, p).size(), all.size());
    rte::RteSearchConditions().sectionState &= ~0x4100u;
}

TEST(CandidateArrays, PointKindClasses) {
    const std::map<std::uint16_t, std::uint16_t> cases{{0x15, 0x100}, {0x17, 0x100}, {0x02, 0x300}, {0x4B, 0x300},
                                                       {0x01, 0x200}, {0x13, 0x200}, {0x3C, 0},     {0x64, 0x200},
                                                       {0x65, 0},     {0x00, 0},     {0x18, 0},     {0x42, 0x200}};
    for (const auto& [code, cls] : cases) EXPECT_EQ(rte::RtePointKindClass(code), cls) << code;
}

TEST(CandidateArrays, DropBestRankAndCoarseToDetail) {
    std::array<RteCandidate, rte::kCandidatesPerSide> a{};
    const std::uint16_t ranks[] = {2, 2, 5, 7};
    for (int i = 0; i < 4; ++i) {
        a[i].parcel = 1;
        a[i].link = static_cast<std::uint16_t>(i);
        a[i].rank = ranks[i];
    }
    a[4].parcel = rte::kCandidateEnd;
    EXPECT_EQ(rte::RteDropBestRank(a.data()), 0);
    EXPECT_EQ(a[0].link, 2);
    EXPECT_EQ(a[1].link, 3);
    EXPECT_EQ(a[2].parcel, rte::kCandidateEnd);
    a[1].rank = 5;
    EXPECT_EQ(rte::RteDropBestRank(a.data()), 0xFFFF);
    EXPECT_EQ(a[1].link, 3);

    RteCandidate c{};
    c.mesh = 0x01200340;
    c.footX = 300;  // x 5 = 1500: detailed column 2, position 476
    c.footY = 10;   // 50: column 0, position 50
    c.fromPoint = 77;
    rte::RteCoarseToDetail(1, &c);
    EXPECT_EQ(c.mesh, 0x01220340u);
    EXPECT_EQ(c.footX, 476);
    EXPECT_EQ(c.footY, 50);
    EXPECT_EQ(c.coarsePoint, 77);
    EXPECT_EQ(c.fromPoint, 0xFFFF);
}

}  // namespace
