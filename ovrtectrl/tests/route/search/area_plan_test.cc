// The search-area planning: growth toward the other point until a side weighs 8, the shrink
// order under a falling budget, the merge of the two sides' parcels, the traffic mesh list, the
// overlong plan and the widening rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "area_index_fixture.h"
#include "request/rte_error.h"
#include "search/area_grid.h"
#include "search/area_plan.h"

namespace {

using namespace areafix;

rte::RteCellPosition PositionOf(std::uint32_t detail, std::uint16_t x, std::uint16_t y) {
    return {static_cast<std::uint16_t>(detail & 0xFFFF), static_cast<std::uint16_t>(detail >> 16), x, y};
}

// The planned entries before the end mark.
std::vector<std::uint32_t> Entries(const std::uint32_t* planned) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i <= rte::kPlannedMax && planned[i] != rte::kPlannedEnd; ++i) out.push_back(planned[i]);
    return out;
}

std::set<std::uint16_t> Parcels(const std::vector<std::uint32_t>& entries) {
    std::set<std::uint16_t> out;
    for (std::uint32_t e : entries) out.insert(static_cast<std::uint16_t>(e));
    return out;
}

class AreaPlan : public AreaIndexData {
protected:
    // Builds a side's grid for a point at the south-west corner area of a detailed mesh.
    void Build(std::uint16_t side, std::uint32_t detail, std::uint32_t candidateMesh = kNone) {
        const auto cand = PointCandidates(detail, 100, 100);
        std::uint32_t meshes[16];
        std::fill(std::begin(meshes), std::end(meshes), kNone);
        meshes[0] = candidateMesh;
        ASSERT_EQ(rte::RteBuildAreaGrid(side, 1, kKeysQ1, meshes, cand.data(), nullptr), 0);
    }
    std::uint32_t planned_[rte::kPlannedMax + 1] = {};
};

// Both sides' indexes with every parcel of size 4 and weight `valueA`, changed by `edit`.
template <typename Edit>
std::vector<datakit::AreaIndex> Indexes(std::uint16_t valueA, Edit edit) {
    std::vector<datakit::AreaIndex> out;
    for (std::uint32_t primary : {kP, kWest, kSouth, kSouthWest}) {
        auto a = PlainIndex(primary);
        for (auto& r : a.records) {
            r.valueA = valueA;
            r.size = 4;
            edit(primary, r);
        }
        out.push_back(a);
    }
    return out;
}

// O at P's secondary mesh (1, 2), D far east and out of the plan; every parcel weighs 0 but
// those of P's column 4 (grid column 12). The first pass (5 x 5) weighs 0; the second widens
// toward the east, south and north (rows 2..8, columns 7..12). With column 4 weighing 8 a cell,
// O weighs 8 and stops: 42 parcels. With 1 a cell it weighs 6, grows again (weight 7) and once
// more (rows 0..10, columns 7..14, weight 8), then stops: 88 parcels.
TEST_F(AreaPlan, GrowthStopsAtWeightEight) {
    struct Case {
        std::uint16_t columnWeight;
        std::size_t parcels;
    };
    for (const Case c : {Case{8, 42}, Case{1, 88}}) {
        SCOPED_TRACE(c.columnWeight);
        TearDown();
        Open(Indexes(0, [&](std::uint32_t primary, datakit::AreaRecord& r) {
            if (primary == kP && (r.parcel - 100) % 8 == 4) r.valueA = c.columnWeight;
        }));
        Build(0, Detail(kP, 1, 2, 2, 3));
        rte::RteSetPlanPoints(PositionOf(Detail(kP, 1, 2, 2, 3), 100, 100), PositionOf(Detail(kP, 7, 2, 2, 3), 100, 100));
        const std::uint16_t total = rte::RtePlanSearchArea(0xFFFF, 0, 3468, planned_);
        const auto entries = Entries(planned_);
        EXPECT_EQ(entries.size(), c.parcels);
        EXPECT_EQ(total, 4 * c.parcels);
        for (std::uint32_t e : entries) EXPECT_EQ(e & 0xC00000, 0x400000u) << std::hex << e;
        EXPECT_EQ(rte::RteGetError(), 0);
    }
}

// A given pattern of 3 x 3 cells around O in a falling budget: the parts go in step order
// (inner ring, candidate mesh, diagonal neighbour, direct neighbours), by least weight within a
// step, and the own parcel stays; a budget below the own parcel cannot be met.
TEST_F(AreaPlan, ShrinkOrderUnderTheBudget) {
    const std::map<std::uint16_t, std::uint16_t> weights = {
        {ParcelOf(kP, 1, 2), 1},  // own
        {ParcelOf(kP, 0, 2), 2},  // west neighbour
        {ParcelOf(kP, 1, 3), 7},  // north neighbour
        {ParcelOf(kP, 0, 3), 9},  // diagonal
        {ParcelOf(kP, 2, 1), 1},  // candidate mesh
        {ParcelOf(kP, 2, 3), 5}, {ParcelOf(kP, 2, 2), 3}, {ParcelOf(kP, 0, 1), 4}, {ParcelOf(kP, 1, 1), 6},
    };
    Open(Indexes(1, [&](std::uint32_t primary, datakit::AreaRecord& r) {
        if (primary == kP && weights.count(r.parcel)) r.valueA = weights.at(r.parcel);
    }));
    const std::vector<std::uint16_t> order = {ParcelOf(kP, 2, 2), ParcelOf(kP, 0, 1), ParcelOf(kP, 2, 3),
                                              ParcelOf(kP, 1, 1), ParcelOf(kP, 2, 1), ParcelOf(kP, 0, 3),
                                              ParcelOf(kP, 0, 2), ParcelOf(kP, 1, 3)};
    for (std::size_t dropped = 0; dropped <= order.size(); ++dropped) {
        const std::uint16_t budget = static_cast<std::uint16_t>(36 - 4 * dropped);
        SCOPED_TRACE(budget);
        Build(0, Detail(kP, 1, 2, 2, 3), Detail(kP, 2, 1, 1, 1));
        rte::RteSetPlanPoints(PositionOf(Detail(kP, 1, 2, 2, 3), 100, 100), PositionOf(Detail(kP, 7, 2, 2, 3), 100, 100));
        rte::RteResetError();
        EXPECT_EQ(rte::RtePlanSearchArea(0x1111, 0, budget, planned_), budget);
        std::set<std::uint16_t> want;
        for (const auto& [parcel, w] : weights) want.insert(parcel);
        for (std::size_t i = 0; i < dropped; ++i) want.erase(order[i]);
        EXPECT_EQ(Parcels(Entries(planned_)), want);
    }
    // Below the own parcel's size nothing is left to drop.
    Build(0, Detail(kP, 1, 2, 2, 3), Detail(kP, 2, 1, 1, 1));
    EXPECT_EQ(rte::RtePlanSearchArea(0x1111, 0, 3, planned_), 0);
}

// A participating side that ends without weight fails the plan once it had to shrink.
TEST_F(AreaPlan, SideWithoutWeightAfterShrinkingFails) {
    Open(Indexes(0, [](std::uint32_t, datakit::AreaRecord&) {}));
    Build(0, Detail(kP, 1, 2, 2, 3));
    rte::RteSetPlanPoints(PositionOf(Detail(kP, 1, 2, 2, 3), 100, 100), PositionOf(Detail(kP, 7, 2, 2, 3), 100, 100));
    EXPECT_EQ(rte::RtePlanSearchArea(0x1111, 0, 32, planned_), 0);
    // Within budget the same plan stands without weight.
    Build(0, Detail(kP, 1, 2, 2, 3));
    EXPECT_EQ(rte::RtePlanSearchArea(0x1111, 0, 36, planned_), 36);
}

// O at P (1, 2) and D at P (3, 2), each with 3 x 3 cells: the column between them is listed
// once with both side bits; the traffic mesh list holds each secondary mesh once, O's first.
TEST_F(AreaPlan, MergesTheTwoSidesAndListsTheirMeshes) {
    Open(Indexes(1, [](std::uint32_t, datakit::AreaRecord&) {}));
    Build(0, Detail(kP, 1, 2, 2, 3));
    Build(1, Detail(kP, 3, 2, 2, 3));
    rte::RteSetPlanPoints(PositionOf(Detail(kP, 1, 2, 2, 3), 100, 100), PositionOf(Detail(kP, 3, 2, 2, 3), 100, 100));
    EXPECT_EQ(rte::RtePlanSearchArea(0x1111, 0x1111, 3468, planned_), 15 * 4);
    const auto entries = Entries(planned_);
    ASSERT_EQ(entries.size(), 15u);
    for (std::uint32_t e : entries) {
        const unsigned xd = (static_cast<std::uint16_t>(e) - 100) % 8;
        const std::uint32_t sides = e & 0xC00000;
        EXPECT_EQ(sides, xd == 2 ? 0xC00000u : xd < 2 ? 0x400000u : 0x800000u) << std::hex << e;
        EXPECT_EQ(e >> 24, 4u);
    }
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_GE((entries[i - 1] >> 16) & 0x3F, (entries[i] >> 16) & 0x3F);
    // A parcel met by both sides carries both marks: (2, 2) is O's inner ring (5) and D's west
    // neighbour (0x21), and leads; the own parcels (0x40 listed as 0x21) follow.
    EXPECT_EQ(static_cast<std::uint16_t>(entries[0]), ParcelOf(kP, 2, 2));
    EXPECT_EQ((entries[0] >> 16) & 0x3F, 0x25u);
    EXPECT_EQ((entries[1] >> 16) & 0x3F, 0x21u);

    const auto& meshes = rte::RteAreaMeshList();
    std::set<std::uint32_t> keys;
    std::size_t i = 0;
    for (; i < meshes.size() && meshes[i].parcel != 0xFFFF; ++i) {
        const unsigned xd = (meshes[i].key >> 20) & 7, yd = (meshes[i].key >> 4) & 7;
        EXPECT_EQ(meshes[i].key, Detail(kP, xd, yd));
        EXPECT_EQ(meshes[i].parcel & 0x3FFF, ParcelOf(kP, xd, yd));
        EXPECT_EQ(meshes[i].parcel & 0xC000, i < 9 ? 0x8000 : 0x4000) << i;
        keys.insert(meshes[i].key);
    }
    EXPECT_EQ(i, 15u);
    EXPECT_EQ(keys.size(), 15u);
    EXPECT_EQ(meshes[0].key, Detail(kP, 1, 2));
}

// More than 300 planned parcels: 32129, and the plan is 0.
TEST_F(AreaPlan, MoreThan300PlannedParcelsFail) {
    std::vector<datakit::AreaIndex> indexes;
    std::uint16_t first = 1000;
    for (std::uint32_t primary : {kP, kWest, kSouth, kSouthWest}) {
        datakit::AreaIndex a;
        a.key = primary;
        for (unsigned yd = 0; yd < 8; ++yd)
            for (unsigned xd = 0; xd < 8; ++xd, first = static_cast<std::uint16_t>(first + 4))
                Divide(a, xd, yd, 2, 2, first, 1, 0);
        indexes.push_back(a);
    }
    Open(indexes);
    Build(0, Detail(kP, 1, 2, 2, 3));
    rte::RteSetPlanPoints(PositionOf(Detail(kP, 1, 2, 2, 3), 100, 100), PositionOf(Detail(kP, 7, 2, 2, 3), 100, 100));
    EXPECT_EQ(rte::RtePlanSearchArea(0x7777, 0, 3468, planned_), 0);
    EXPECT_EQ(rte::RteGetError(), 32129);
}

TEST(AreaPlanRules, WidenPattern) {
    struct Case {
        std::uint16_t octant, pattern, widened;
    };
    const Case cases[] = {
        {1, 0x2222, 0x3233}, {2, 0x2222, 0x3223}, {3, 0x2222, 0x3323}, {4, 0x2222, 0x2323},
        {5, 0x2222, 0x2333}, {6, 0x2222, 0x2332}, {7, 0x2222, 0x3332}, {8, 0x2222, 0x3232},
        {0, 0x2222, 0x3232}, {7, 0xF0FF, 0xF1FF},
    };
    for (const Case& c : cases) EXPECT_EQ(rte::RteWidenPattern(c.octant, c.pattern), c.widened) << c.octant;
}

TEST(AreaPlanRules, OppositeOctants) {
    struct Case {
        std::uint32_t o, d;
        std::uint16_t oDir, dDir;
    };
    const Case cases[] = {
        {Detail(kP, 1, 2), Detail(kP, 6, 2), 1, 5},
        {Detail(kP, 6, 2), Detail(kP, 1, 6), 4, 8},
        {Detail(kP, 1, 6), Detail(kP, 1, 1), 7, 3},
    };
    for (const Case& c : cases) {
        rte::RteSetPlanPoints(PositionOf(c.o, 0, 0), PositionOf(c.d, 0, 0));
        std::uint16_t o = 0, d = 0;
        rte::RteOppositeOctants(&o, &d);
        EXPECT_EQ(o, c.oDir);
        EXPECT_EQ(d, c.dDir);
    }
}

}  // namespace
