// The section's load requests on the synthetic data set: the detailed and coarse meshes around
// two route points are loaded under their sides, a second section loads and unloads only the
// difference, and the checks drop the meshes without blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "../synthetic_grid_fixture.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "search/section_loads.h"
#include "store/block_cache.h"

namespace {

using Loaded = std::map<std::pair<std::uint16_t, std::uint32_t>, std::uint16_t>;  // (kind, key) -> slot

class SectionLoads : public routefix::SyntheticGrid {
protected:
    SectionLoads() : SyntheticGrid(false) {}
    void SetUp() override {
        SyntheticGrid::SetUp();
        rte::RteSectionMeshesReset();
        for (const auto& d : data_.details) details_.insert(d.mesh);
        for (const auto& d : data_.coarse) coarse_.insert(d.mesh);
    }
    // Every loaded slot of the kinds 0x13 and 0x11 (either side) and 0x3103.
    static Loaded LoadedSlots() {
        Loaded out;
        for (std::uint16_t s = 0; s < rte::kMeshSlots; ++s) {
            const rte::MeshSlot* m = rte::RteMeshSlotAt(s);
            const std::uint16_t k = m->kind & 0x3FFF;
            if (m->state == rte::kMeshLoaded && (k == 0x13 || k == 0x11 || k == 0x3103)) out[{m->kind, m->key}] = s;
        }
        return out;
    }
    // The detailed meshes of the data around a point (the 4 x 4 square toward its corner), by
    // frame geometry.
    std::set<std::uint32_t> DetailedAround(int x, int y) const {
        const int cx = x / 512, cy = y / 512;
        const int c0 = (x % 512) < 256 ? cx - 2 : cx - 1, r0 = (y % 512) < 256 ? cy - 2 : cy - 1;
        std::set<std::uint32_t> out;
        for (int c = c0; c < c0 + 4; ++c)
            for (int r = r0; r < r0 + 4; ++r) {
                if (c < 0 || r < 0) continue;
                const std::uint32_t key = data_.positionKey(c * 512, r * 512);
                if (details_.count(key)) out.insert(key);
            }
        return out;
    }
    static std::set<std::uint32_t> KeysOf(const Loaded& l, std::uint16_t kind) {
        std::set<std::uint32_t> out;
        for (const auto& [k, slot] : l)
            if (k.first == kind) out.insert(k.second);
        return out;
    }

    std::set<std::uint32_t> details_, coarse_;
};

// Two sections in a row: the first loads the meshes around O under the O side and those around
// D under the D side (a mesh around both once, under D); the second, whose D moved one mesh east
// and whose O stayed, keeps every mesh still needed in its slot and loads only the new column.
TEST_F(SectionLoads, DetailedMeshesLoadByDifference) {
    const int ox = 1300, oy = 1300, dx = 2400, dy = 1350;
    ASSERT_EQ(rte::RteLoadDetailMeshes(At(ox, oy), At(dx, dy)), 0);
    std::uint32_t* list = rte::RteSectionMeshes().detail.data();
    ASSERT_EQ(rte::RteCheckMeshList(0x13, 0, list), 0);
    const Loaded first = LoadedSlots();
    const auto aroundO = DetailedAround(ox, oy), aroundD = DetailedAround(dx, dy);
    std::set<std::uint32_t> onlyO;
    std::set_difference(aroundO.begin(), aroundO.end(), aroundD.begin(), aroundD.end(), std::inserter(onlyO, onlyO.end()));
    ASSERT_LT(onlyO.size(), aroundO.size()) << "the two squares should overlap";
    EXPECT_EQ(KeysOf(first, 0x8013), onlyO);
    EXPECT_EQ(KeysOf(first, 0x4013), aroundD);
    // The checked list holds exactly the meshes with blocks, in their side's half.
    std::set<std::uint32_t> listO(list, list + 16), listD(list + 16, list + 32);
    listO.erase(rte::kNoMesh);
    listD.erase(rte::kNoMesh);
    EXPECT_EQ(listO, aroundO);
    EXPECT_EQ(listD, aroundD);
    EXPECT_EQ(list[32], rte::kNoMesh);

    const int dx2 = dx + 512;
    ASSERT_EQ(rte::RteLoadDetailMeshes(At(ox, oy), At(dx2, dy)), 0);
    const Loaded second = LoadedSlots();
    const auto aroundD2 = DetailedAround(dx2, dy);
    EXPECT_EQ(KeysOf(second, 0x4013), aroundD2);
    std::set<std::uint32_t> onlyO2;
    std::set_difference(aroundO.begin(), aroundO.end(), aroundD2.begin(), aroundD2.end(), std::inserter(onlyO2, onlyO2.end()));
    EXPECT_EQ(KeysOf(second, 0x8013), onlyO2);
    std::size_t kept = 0;
    for (const auto& [k, slot] : second) {
        const auto it = first.find(k);
        if (it == first.end()) continue;
        EXPECT_EQ(it->second, slot) << "reloaded " << std::hex << k.second;
        ++kept;
    }
    EXPECT_GT(kept, 0u);
}

// The coarse meshes: four around each point, the D side without the O side's meshes; a side
// outside the data has no coarse block, which the check reports with 32170, while an empty
// detailed side is no error.
TEST_F(SectionLoads, CoarseMeshesAndEmptySides) {
    const auto o = At(1300, 1300), d = At(6000, 3000);
    ASSERT_EQ(rte::RteLoadCoarseMeshes(0xC000, 1, o, d, o), 0);
    const Loaded l = LoadedSlots();
    const auto& coarse = rte::RteSectionMeshes().coarse;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(l.count({0x8011, coarse[i]}) || coarse[i] == rte::kNoMesh);
    for (int i = 4; i < 8; ++i) {
        if (std::find(coarse.begin(), coarse.begin() + 4, coarse[i]) != coarse.begin() + 4) {
            EXPECT_FALSE(l.count({0x4011, coarse[i]}));
        } else {
            EXPECT_TRUE(l.count({0x4011, coarse[i]}));
        }
    }
    std::array<std::uint32_t, 8> checked = coarse;
    ASSERT_EQ(rte::RteCheckMeshList(0x11, 0, checked.data()), 0);
    EXPECT_EQ(rte::RteGetError(), 0) << "meshes without blocks are no error of their own";
    for (std::uint32_t k : checked)
        if (k != rte::kNoMesh) {
            EXPECT_TRUE(coarse_.count(k)) << std::hex << k;
        }
    EXPECT_TRUE(coarse_.count(checked[0]));

    // A D point two primary meshes east of the data.
    rte::RteCellPosition far = d;
    far.xMesh = static_cast<std::uint16_t>(far.xMesh + 0x100);
    ASSERT_EQ(rte::RteLoadCoarseMeshes(0x4000, 1, o, far, o), 0);
    std::array<std::uint32_t, 8> farList = rte::RteSectionMeshes().coarse;
    rte::RteResetError();
    EXPECT_EQ(rte::RteCheckMeshList(0x11, 0x4000, farList.data()), -1);
    EXPECT_EQ(rte::RteGetError(), 32170);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(farList[i], rte::kNoMesh);
    EXPECT_NE(farList[0], rte::kNoMesh) << "the O side is not checked";

    ASSERT_EQ(rte::RteLoadDetailMeshes(At(1300, 1300), far), 0);
    std::uint32_t* list = rte::RteSectionMeshes().detail.data();
    EXPECT_EQ(rte::RteCheckMeshList(0x13, 0x4000, list), 0);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(list[i], rte::kNoMesh);
}

// The area keys: the four primary meshes around O and D, those without an area index dropped;
// a later section checks only D's.
TEST_F(SectionLoads, AreaKeysAroundBothPoints) {
    ASSERT_EQ(rte::RteRefreshAreaKeys(true, At(1300, 1300), At(6000, 3000)), 0);
    std::uint32_t keys[8];
    std::copy_n(rte::RteSectionMeshes().areaKeys.begin(), 8, keys);
    const std::set<std::uint32_t> primaries(data_.primaryKeys.begin(), data_.primaryKeys.end());
    ASSERT_EQ(rte::RteCheckAreaKeys(0, keys), 0);
    for (std::uint32_t k : keys)
        if (k != rte::kNoMesh) {
            EXPECT_TRUE(primaries.count(k)) << std::hex << k;
        }
    EXPECT_NE(keys[0], rte::kNoMesh);
    EXPECT_NE(keys[4], rte::kNoMesh);

    // No area index around either side: a later section looks at D only.
    std::uint32_t none[8];
    std::fill(none, none + 8, 0x12341234u);
    std::copy_n(keys + 4, 4, none + 4);
    EXPECT_EQ(rte::RteCheckAreaKeys(1, none), 0);
    EXPECT_EQ(none[0], 0x12341234u);
    rte::RteResetError();
    EXPECT_EQ(rte::RteCheckAreaKeys(0, none), -1);
    EXPECT_EQ(rte::RteGetError(), 32133);
    std::fill(none, none + 8, 0x12341234u);
    EXPECT_EQ(rte::RteCheckAreaKeys(0xFFFF, none), -1);
    std::fill(none, none + 8, 0x12341234u);
    EXPECT_EQ(rte::RteCheckAreaKeys(2, none), -1);
}

// The corridor's order of O's and D's primary meshes: the larger key with exchanged halves (rows
// first) comes first, each with its own second-level digits.
TEST(CorridorOrder, LargerKeyWithExchangedHalvesFirst) {
    struct Case {
        rte::RteCellPosition o, d;
        bool oFirst;
    };
    // {yMesh, xMesh, x, y}: primary row 53 or 54, column 39 or 40, second-level digits 2..5.
    const Case cases[] = {
        {{0x1AA2, 0x13A2, 1, 1}, {0x1B32, 0x13A2, 1, 1}, false},  // D a row further north
        {{0x1B32, 0x13A2, 1, 1}, {0x1AA2, 0x1422, 1, 1}, true},   // O north, D east
        {{0x1AA2, 0x1422, 1, 1}, {0x1AD2, 0x13B2, 1, 1}, true},   // one row: O east
        {{0x1AA2, 0x13A2, 1, 1}, {0x1AD2, 0x13D2, 1, 1}, true},   // one primary mesh: O
    };
    for (const Case& c : cases) {
        const auto e = rte::RteOrderCorridorEnds(c.o, c.d);
        const rte::RteCellPosition& f = c.oFirst ? c.o : c.d;
        const rte::RteCellPosition& g = c.oFirst ? c.d : c.o;
        const std::uint32_t fk = static_cast<std::uint32_t>(f.xMesh) << 16 | f.yMesh;
        const std::uint32_t gk = static_cast<std::uint32_t>(g.xMesh) << 16 | g.yMesh;
        EXPECT_EQ(e.firstPrimary, fk & 0xFF80FF80u);
        EXPECT_EQ(e.firstDigits, fk & 0x700070u);
        EXPECT_EQ(e.secondPrimary, gk & 0xFF80FF80u);
        EXPECT_EQ(e.secondDigits, gk & 0x700070u);
    }
}

// The corridor block of the first primary mesh stays loaded while the sections keep it, and the
// block loaded before is unloaded when the first mesh changes, so that one slot at most holds a
// loaded corridor block however often the sections change (a mesh without a block keeps the
// slot that records its failed load).
TEST_F(SectionLoads, CorridorBlockFollowsTheFirstPrimaryMesh) {
    auto corridorSlots = [] {
        std::vector<std::pair<std::uint16_t, std::uint32_t>> v;
        for (std::uint16_t s = 0; s < rte::kMeshSlots; ++s) {
            const rte::MeshSlot* m = rte::RteMeshSlotAt(s);
            if (m->state == rte::kMeshLoaded && (m->kind & 0x3FFF) == 0x3107) v.push_back({s, m->key});
        }
        return v;
    };
    const auto o = At(1300, 1300), d = At(6000, 3000);
    const std::uint32_t primary = rte::RteOrderCorridorEnds(o, d).firstPrimary;
    ASSERT_EQ(rte::RteRefreshCorridorBlock(o, d), 0);
    const auto first = corridorSlots();
    ASSERT_EQ(first.size(), 1u);
    void* block = nullptr;
    EXPECT_EQ(rte::RteReadBlock(0x3107, primary, &block), 0);
    ASSERT_EQ(rte::RteRefreshCorridorBlock(d, o), 0);
    EXPECT_EQ(corridorSlots(), first);  // kept, not loaded again

    // Another primary mesh (without data) and back: the old block goes each time.
    const rte::RteCellPosition far{0x1B32, 0x1422, 10, 10};
    for (int round = 0; round < 3; ++round) {
        rte::RteRefreshCorridorBlock(far, far);
        EXPECT_NE(rte::RteReadBlock(0x3107, primary, &block), 0);
        EXPECT_TRUE(corridorSlots().empty());
        ASSERT_EQ(rte::RteRefreshCorridorBlock(o, d), 0);
        EXPECT_EQ(rte::RteReadBlock(0x3107, primary, &block), 0);
        EXPECT_EQ(corridorSlots().size(), 1u);
    }
}

}  // namespace
