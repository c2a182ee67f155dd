// The search conditions a calculation writes from its internal request: the flag byte with the
// traffic mode, the option byte, the traffic flag of each traffic mode, the request time and the
// request's link preference table.
#include <gtest/gtest.h>

#include <cstring>

#include "calc/calculation.h"
#include "request/request_intake.h"
#include "search/link_cost.h"

namespace {

class Conditions : public ::testing::Test {
protected:
    void SetUp() override { saved_ = rte::RteSearchConditions(); }
    void TearDown() override { rte::RteSearchConditions() = saved_; }
    static rte::RteInternalRequest Request() {
        rte::RteInternalRequest r;
        std::memset(&r, 0, sizeof r);
        r.turnWeightingOff = 1;
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        return r;
    }
    rte::RteSearchSettings saved_;
};

TEST_F(Conditions, TrafficModesGiveTheirFlags) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t flags;        // bits 2-3 always, bits 4-5 the mode
        std::uint8_t trafficFlag;  // bit 0 regulations, bit 2 time-dependent costs
    };
    for (const Case& c : {Case{0, 0x0C, 0x0}, Case{1, 0x1C, 0x1}, Case{2, 0x2C, 0x4}, Case{3, 0x3C, 0x5}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto r = Request();
        r.trafficMode = c.mode;
        r.requestTime = 1'780'000'000;
        rte::RteSetConditions(r, 1);
        const auto& s = rte::RteSearchConditions();
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(s.trafficBits, c.trafficFlag);
        EXPECT_EQ(s.costAtSearch, 1);
        EXPECT_EQ(s.time, 1'780'000'000u);
        EXPECT_EQ(s.month, 0xFF);
        EXPECT_EQ(s.day, 0xFF);
        EXPECT_FALSE(s.reverse);
        EXPECT_EQ(s.condition, 0x5404);  // turn weighting off, time priority, ferry 1, toll roads 1
    }
}

TEST_F(Conditions, OptionByteAndLinkPreferenceTable) {
    struct Case {
        std::uint8_t direction, narrow, goalRoad, startRoad;
        std::uint8_t options;
    };
    for (const Case& c : {Case{0, 0, 0, 0, 0x00}, Case{1, 0, 0, 0, 0x01}, Case{0, 1, 0, 0, 0x02},
                          Case{0, 0, 1, 0, 0x04}, Case{0, 0, 2, 0, 0x08}, Case{0, 0, 0, 1, 0x10},
                          Case{0, 0, 0, 2, 0x20}, Case{1, 1, 2, 1, 0x1B}, Case{0, 0, 3, 3, 0x00}}) {
        auto r = Request();
        r.directionEffective = c.direction;
        r.narrowWay = c.narrow;
        r.goalRoad = c.goalRoad;
        r.startRoad = c.startRoad;
        rte::RteSetConditions(r, 1);
        EXPECT_EQ(rte::RteSearchConditions().options, c.options)
            << int(c.direction) << int(c.narrow) << int(c.goalRoad) << int(c.startRoad);
    }
    // The table as given, its rows' first u32 the preferred VICS link ids; a second calculation
    // without a table leaves none of the first one's.
    auto r = Request();
    for (int row = 0; row < 12; ++row)
        for (int b = 0; b < 32; ++b) r.linkPreference[row][b] = static_cast<std::uint8_t>(row * 32 + b);
    rte::RteSetConditions(r, 1);
    const auto& s = rte::RteSearchConditions();
    EXPECT_EQ(std::memcmp(s.linkPreference, r.linkPreference, sizeof s.linkPreference), 0);
    EXPECT_EQ(s.vicsPreference[0], 0x03020100u);
    EXPECT_EQ(s.vicsPreference[11], 0x63626160u);  // bytes 352 to 355, low byte first
    rte::RteSetConditions(Request(), 1);
    for (std::uint32_t id : rte::RteSearchConditions().vicsPreference) EXPECT_EQ(id, 0u);
}

}  // namespace
