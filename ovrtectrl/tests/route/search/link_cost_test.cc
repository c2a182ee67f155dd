// The price of one move of the network search: the turn class weighs and penalises a move in the
// plain mode; the time-dependent cost of the traffic mode has neither turn weighting nor turn
// penalty, and a turn of class 0xC000 between two links with attribute bit 9 stays closed.
#include <gtest/gtest.h>

#include <cstdint>

#include "search/link_cost.h"

namespace {

class MoveCost : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = rte::RteSearchConditions();
        rte::RteSearchConditions().condition = 0;
    }
    void TearDown() override { rte::RteSearchConditions() = saved_; }
    rte::RteSearchSettings saved_;
};

TEST_F(MoveCost, TurnsInThePlainAndTheTimeDependentMode) {
    // Target: road class 5, lane class 0, length code 200, its first connection holding its own
    // cost code 100. Weight with condition 0: type 17 + toll term 16 + class term 1 + lane term 2,
    // plus the turn term 2 for class 0xC000 when turns are weighed.
    struct Case {
        std::uint16_t fromAttributes, toAttributes;
        std::uint32_t linkTime;  // 0xFFFFFFFF: the plain mode
        std::uint32_t cost;      // 0: impassable
    };
    constexpr std::uint32_t kPlain = 0xFFFFFFFF;
    const Case cases[] = {
        {0x50, 0x50, kPlain, 400 * 38 + 3600},  // turn weighted and penalised
        {0x50, 0x50, 100, 400 * 36},            // neither in the time-dependent mode
        {0x50, 0x50, 150, 600 * 36},            // the time-dependent time in place of the code's
        {0x250, 0x250, kPlain, 0},              // bit 9 on both: closed
        {0x250, 0x250, 100, 0},                 // still closed
        {0x250, 0x50, 100, 400 * 36},
    };
    std::uint8_t target[10] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0x7F, 200, 0};
    std::uint8_t connections[4] = {100, 0, 0x05, 0x40};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.fromAttributes << " " << c.toAttributes << " " << c.linkTime);
        target[4] = static_cast<std::uint8_t>(c.toAttributes);
        target[5] = static_cast<std::uint8_t>(c.toAttributes >> 8);
        const rte::RteMove m = rte::RteMoveCost(1000, 50, c.fromAttributes, false, 0xC000 | 100, target, connections, 1,
                                                c.linkTime);
        EXPECT_EQ(m.passable, c.cost != 0);
        if (c.cost == 0) continue;
        EXPECT_EQ(m.cost, 1000 + c.cost);
        EXPECT_EQ(m.elapsed, 50 + 4 * (c.linkTime == kPlain ? 100 : c.linkTime));
    }
}

}  // namespace
