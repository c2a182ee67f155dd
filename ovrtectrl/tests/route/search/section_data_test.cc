// The section data preparation outside the calculation's own mode: date regulations of the
// synthetic data set's closure and the weighting of connections (cost-at-search byte 0).
#include <gtest/gtest.h>

#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/section_data.h"
#include "store/block_cache.h"

namespace {

// Checks a date-window function on its own, then runs section preparation against synthetic route
// data written to a temporary directory. The fixture builds a road graph, opens its files and
// leaves the mesh slots empty. Each test then sets the shared search conditions, loads blocks,
// prepares them and reads the results back from the slots. That order matters because preparation
// edits the loaded blocks themselves, so a result can only be seen in the slot.
TEST(SectionData, DateWindows) {
    struct Case {
        // The date under test comes first, then the window's first and last day, both of which
        // belong to the window.
        int month, day;
        int m1, d1, m2, d2;
        bool inside;
    };
    // A window whose start lies after its end runs over the new year: 12/20 to 1/10 takes in 12/25
    // and 1/5 but not 6/1. This also holds within one month, so 3/25 to 3/5 contains 3/28 and 3/3
    // and leaves out 3/10. A month or day of 255 matches whatever the window is.
    for (const Case& c : {Case{12, 25, 12, 20, 1, 10, true}, Case{1, 5, 12, 20, 1, 10, true},
                          Case{6, 1, 12, 20, 1, 10, false}, Case{12, 19, 12, 20, 1, 10, false},
                          Case{1, 11, 12, 20, 1, 10, false}, Case{3, 28, 3, 25, 3, 5, true},
                          Case{3, 3, 3, 25, 3, 5, true}, Case{3, 10, 3, 25, 3, 5, false},
                          Case{4, 1, 3, 25, 3, 5, false}, Case{5, 10, 3, 1, 6, 30, true},
                          Case{3, 1, 3, 2, 6, 30, false}, Case{7, 7, 7, 7, 7, 7, true},
                          Case{7, 8, 7, 7, 7, 7, false}, Case{7, 9, 7, 5, 7, 10, true},
                          Case{255, 1, 3, 1, 3, 2, true}, Case{6, 255, 3, 1, 3, 2, true}})
        EXPECT_EQ(rte::RteDateInWindow(static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day),
                                       static_cast<std::uint8_t>(c.m1), static_cast<std::uint8_t>(c.d1),
                                       static_cast<std::uint8_t>(c.m2), static_cast<std::uint8_t>(c.d2)),
                  c.inside)
            << c.month << "/" << c.day;
}

class Preparation : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_);
        datakit::writeSyntheticRouteData(data_, dir_.path());
        rte::RteOpenDataSet(dir_.path().c_str(), data_.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        rte::RteResetPreparedMeshes();
    }
    void TearDown() override {
        // The search conditions outlive the fixture, so they go back to their defaults or the next
        // test would inherit this one's date and condition bits.
        rte::RteSearchConditions() = rte::RteSearchSettings{};
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
    }
    // Reads the word at byte 2 of the link's record, the index of its first connection, where
    // 0xFFFF means it has none. The link's parcel must already be loaded in a slot.
    std::uint16_t FirstConnection(const datakit::LinkId& l) {
        rte::RteNetworkTables t;
        EXPECT_EQ(rte::RteSlotNetworkTables(static_cast<std::uint16_t>(rte::RteFindMeshSlot(l.parcel)), &t), 0);
        return rte::RteWord(t.links + rte::kLinkRecordBytes * l.link + 2);
    }
    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

// The closure of the first road of column 0 (December 20 to January 10) takes its link's
// connections on December 25 and leaves them on June 1; only with both regulation bits.
TEST_F(Preparation, DateRegulationsCloseLinksInTheirWindow) {
    const datakit::LinkId closed = data_.link(graph_.closures.at(0).road);
    struct Case {
        std::uint8_t month, day;
        std::uint16_t condition;
        bool cut;
    };
    // 0xC0 sets both regulation bits and 0x40 only one, so the last case keeps the connections
    // although its date lies in the window.
    for (const Case& c : {Case{12, 25, 0xC0, true}, Case{6, 1, 0xC0, false}, Case{12, 25, 0x40, false}}) {
        // The preparation changes the blocks in place: every case reads them anew.
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
        rte::RteOpenDataSet(dir_.path().c_str(), data_.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetPreparedMeshes();
        rte::RteSearchConditions().costAtSearch = 0;
        rte::RteSearchConditions().condition = c.condition;
        rte::RteSearchConditions().month = c.month;
        rte::RteSearchConditions().day = c.day;
        std::vector<std::uint32_t> keys;
        for (const auto& n : data_.set.networks) keys.push_back(n.parcel);
        keys.push_back(rte::kKeyListEnd);
        ASSERT_EQ(rte::RteMeshLoadKindWide(rte::kKindBaseNetwork, keys.data()), 0);
        ASSERT_EQ(rte::RteMeshLoadKind(0x1101, nullptr), 0);  // the regulation index
        std::uint32_t a[8], b[8];
        ASSERT_EQ(rte::RteSelectNeededBlocks(nullptr, nullptr, keys.data(), a, b, 8), 0);
        // The expected lists are the same in all three cases: the closure's parcel is selected
        // whatever the date and bits, and only the preparation decides whether to cut.
        EXPECT_EQ(a[0], rte::kKeyListEnd);
        EXPECT_EQ(b[0], closed.parcel);
        EXPECT_EQ(b[1], rte::kKeyListEnd);
        // A link without connections from the start would make the check after preparation
        // meaningless.
        ASSERT_NE(FirstConnection(closed), 0xFFFF);
        ASSERT_EQ(rte::RtePrepareMeshData(keys.data(), a, b), 0);
        EXPECT_EQ(FirstConnection(closed) == 0xFFFF, c.cut) << int(c.month);
        EXPECT_EQ(rte::RteGetError(), 0);
    }
}

// Weighting: a cross connection into a parcel that is not loaded becomes impassable (0x3FFF);
// the others hold their turn class and a cost code that is not saturated.
TEST_F(Preparation, WeightingMarksConnectionsWithoutTarget) {
    rte::RteSearchConditions().costAtSearch = 0;
    const std::uint16_t parcel = data_.set.networks[0].parcel;
    // With just one parcel loaded, each connection that leaves it lacks its target.
    std::uint32_t keys[] = {parcel, rte::kKeyListEnd};
    ASSERT_EQ(rte::RteMeshLoadKind(rte::kKindBaseNetwork, keys), 0);
    ASSERT_EQ(rte::RtePrepareMeshData(keys), 0);
    rte::RteNetworkTables t;
    ASSERT_EQ(rte::RteSlotNetworkTables(static_cast<std::uint16_t>(rte::RteFindMeshSlot(parcel)), &t), 0);
    std::size_t cross = 0, own = 0;
    for (std::uint16_t c = 0; c < t.connectionCount; ++c) {
        // The low 14 bits of the first word are the cost code, so 0xBFFF and 0x3FFF both count as
        // impassable. Bit 0x8000 of the second word marks a connection into another parcel.
        const std::uint16_t w0 = rte::RteWord(t.connections + 4 * c), w1 = rte::RteWord(t.connections + 4 * c + 2);
        if (w1 & 0x8000) {
            ++cross;
            EXPECT_EQ(w0 & 0x3FFF, rte::kCostCodeFull);
        } else {
            ++own;
            EXPECT_NE(w0 & 0x3FFF, rte::kCostCodeFull);
            EXPECT_GT(rte::RteCostValue(w0 & 0x3FFF), 0u);
        }
    }
    // Both kinds must occur, otherwise the loop could pass without having checked one of them.
    EXPECT_GT(cross, 0u);
    EXPECT_GT(own, 0u);
}

}  // namespace
