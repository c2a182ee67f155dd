// Timing one VICS link from slot rows laid out here: slot values integrated across five-minute
// boundaries and midnight, forwards and backwards, the forecast's window, the marks and the
// default speeds. Every expected time is worked out by hand in the comments.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "travel/vics_time.h"
#include "travel_fixture.h"

namespace {

using travelfix::At;

constexpr std::int64_t kMin = 60;
constexpr std::int64_t kHour = 3600;

// Slot rows of one VICS link: forecast (36 values), day 1 and day 2 (288 values each).
struct Rows {
    std::vector<std::uint8_t> forecast = std::vector<std::uint8_t>(2 * 36, 0);
    std::vector<std::uint8_t> day1 = std::vector<std::uint8_t>(2 * 288, 0);
    std::vector<std::uint8_t> day2 = std::vector<std::uint8_t>(2 * 288, 0);
    static void Set(std::vector<std::uint8_t>& row, std::size_t slot, std::uint16_t v) {
        row.at(2 * slot) = static_cast<std::uint8_t>(v);
        row.at(2 * slot + 1) = static_cast<std::uint8_t>(v >> 8);
    }
};

class VicsSlots : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        day1_ = At(2026, 3, 4);
    }
    // A record of link number 1 of `roadClass`, statistics of both days present, the forecast
    // present only when `forecastTime` is given.
    rte::VicsSlotRecord Record(unsigned roadClass, std::uint32_t length, std::uint32_t net, std::int64_t clock,
                               std::int64_t forecastTime = 0) {
        rte::VicsSlotRecord r;
        r.clock = clock;
        r.mesh = 0x0102;
        r.link = static_cast<std::uint16_t>(roadClass << 12 | 1);
        r.length = length;
        r.remaining = net;
        r.rows[0] = forecastTime ? rows_.forecast.data() : nullptr;
        r.rows[1] = rows_.day1.data();
        r.rows[2] = rows_.day2.data();
        // Without a forecast its time is some later "now": every clock here lies before it.
        r.base[0] = forecastTime ? forecastTime : day1_ + 30 * 86400;
        r.base[1] = day1_;
        r.base[2] = day1_ + 86400;
        return r;
    }
    std::int64_t day1_ = 0;
    Rows rows_;
};

TEST_F(VicsSlots, ForwardsAcrossAFiveMinuteBoundary) {
    // 120 s for the whole 2,000 m link in the 08:00 slot, 240 s in the 08:05 slot; 1,500 m to go
    // from 08:04:30. The 08:00 slot leaves one minute: 1,500 x 120 / 2,000 = 90 s > 60, so 60 s
    // are taken (08:05:30) and 60 x 2,000 / 120 = 1,000 m are done; the last 500 m take
    // 500 x 240 / 2,000 = 60 s of the 08:05 slot (5 minutes of room). 120 s in all.
    Rows::Set(rows_.day1, 96, 120);
    Rows::Set(rows_.day1, 97, 240);
    const std::int64_t start = day1_ + 8 * kHour + 4 * kMin + 30;
    rte::VicsSlotRecord r = Record(2, 2000, 1500, start);
    rte::VicsWalkResult sums;
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 120u);
    EXPECT_EQ(sums.known, 120u);
    EXPECT_EQ(r.clock, start + 120);
    EXPECT_EQ(r.remaining, 0u);
    EXPECT_EQ(r.source, 1);
    EXPECT_EQ(r.slot, 97);
}

TEST_F(VicsSlots, BackwardsAcrossFiveMinuteBoundaries) {
    // Backwards from 08:02:00, 2,000 m, 600 s in the 08:00 slot, 200 s in the 07:55 slot.
    // 08:02: 2 minutes of room; 2,000 x 600 / 2,000 = 600 > 120: 120 s, 120 x 2,000 / 600 = 400 m
    //   done (1,600 left), clock 08:00:00.
    // 08:00:00: a whole slot of room (300 s) with the value at 08:00 (600): 1,600 x 600 / 2,000 =
    //   480 > 300: 300 s, 1,000 m done (600 left), clock 07:55:00.
    // 07:55:00: 600 x 200 / 2,000 = 60 s. 480 s in all.
    Rows::Set(rows_.day1, 96, 600);
    Rows::Set(rows_.day1, 95, 200);
    const std::int64_t start = day1_ + 8 * kHour + 2 * kMin;
    rte::VicsSlotRecord r = Record(2, 2000, 2000, start);
    rte::VicsWalkResult sums;
    rte::vics_slot_integrate(&r, -1, &sums);
    EXPECT_EQ(sums.total, 480u);
    EXPECT_EQ(r.clock, start - 480);
    EXPECT_EQ(r.slot, 95);
}

TEST_F(VicsSlots, AcrossMidnightFromDayOneToDayTwoAndBack) {
    // Forwards from 23:58 of day 1, 1,000 m: day 1's last slot 600 s, day 2's first 300 s.
    // 23:58: 2 minutes of room; 600 > 120: 120 s, 200 m done, clock 00:00 of day 2.
    // 00:00: 800 x 300 / 1,000 = 240 s. 360 s.
    Rows::Set(rows_.day1, 287, 600);
    Rows::Set(rows_.day2, 0, 300);
    std::int64_t start = day1_ + 23 * kHour + 58 * kMin;
    rte::VicsSlotRecord r = Record(0, 1000, 1000, start);
    rte::VicsWalkResult sums;
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 360u);
    EXPECT_EQ(r.clock, start + 360);
    EXPECT_EQ(r.source, 2);

    // Backwards from 00:01 of day 2: day 2's first slot 600 s, day 1's last 120 s.
    // 00:01: 1 minute; 600 > 60: 60 s, 100 m done, clock 00:00.
    // 00:00: 300 s of room at day 2's slot 0: 900 x 600 / 1,000 = 540 > 300: 300 s, 500 m done,
    //   clock 23:55 of day 1.
    // 23:55: 400 x 120 / 1,000 = 48 s. 408 s.
    Rows::Set(rows_.day2, 0, 600);
    Rows::Set(rows_.day1, 287, 120);
    start = day1_ + 86400 + 1 * kMin;
    r = Record(0, 1000, 1000, start);
    sums = {};
    rte::vics_slot_integrate(&r, -1, &sums);
    EXPECT_EQ(sums.total, 408u);
    EXPECT_EQ(r.clock, start - 408);
    EXPECT_EQ(r.source, 1);
    EXPECT_EQ(r.slot, 287);
}

TEST_F(VicsSlots, TheForecastServesItsWindowAndTheStatisticsTheRest) {
    // Forecast time 08:00 of day 1: its slot 0 begins at 07:45, slots 3 to 35 are read up to
    // 10:45. The statistics hold 999 everywhere, so that a value taken from them shows.
    for (std::size_t s = 0; s < 288; ++s) Rows::Set(rows_.day1, s, 999);
    const std::int64_t forecast = day1_ + 8 * kHour;
    // 08:04:30 lies in forecast slot (270 + 900) / 300 = 3, 08:05:30 in slot 4: the example of
    // the boundary above, 120 s.
    Rows::Set(rows_.forecast, 3, 120);
    Rows::Set(rows_.forecast, 4, 240);
    std::int64_t start = forecast + 4 * kMin + 30;
    rte::VicsSlotRecord r = Record(2, 2000, 1500, start, forecast);
    rte::VicsWalkResult sums;
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 120u);
    EXPECT_EQ(r.source, 0);
    EXPECT_EQ(r.slot, 4);

    // 10:44 lies in forecast slot (9,840 + 900) / 300 = 35 (600 s for 1,000 m): 1 minute of room,
    // 60 s, 100 m done; 10:45 is past the forecast: day 1's slot 129 (999 s):
    // 900 x 999 / 1,000 = 899 > 300: 300 s, 300 x 1,000 / 999 = 300 m done (600 left), 10:50:
    // slot 130 (999): 600 x 999 / 1,000 = 599 > 300: 300 s, 300 m done, 10:55: 300 x 999 / 1,000
    // = 299 s. 60 + 300 + 300 + 299 = 959 s.
    Rows::Set(rows_.forecast, 35, 600);
    start = forecast + 9900 - kMin;
    r = Record(2, 1000, 1000, start, forecast);
    sums = {};
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 959u);
    EXPECT_EQ(r.source, 1);
    EXPECT_EQ(r.slot, 131);

    // Before the forecast's time the statistics serve: 07:59:00, day 1's slot 95 (999 s for
    // 1,000 m), 50 m: 50 x 999 / 1,000 = 49 s.
    r = Record(2, 1000, 50, forecast - kMin, forecast);
    sums = {};
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 49u);
    EXPECT_EQ(r.source, 1);
    EXPECT_EQ(r.slot, 95);
}

TEST_F(VicsSlots, MarksAndMissingValuesTakeTheDefaultSpeedOfTheRoadClass) {
    // Defaults: 60 km/h inter-city expressway, 40 urban expressway, 20 general road, 40 other;
    // 1,000 m: 1,000 x 18 / (speed x 5) = 60, 90, 180, 90 s; half of it for 500 m.
    const std::uint32_t whole[4] = {60, 90, 180, 90};
    const std::uint16_t marks[] = {0xFFFF, 0xFFFE, 0x8005, 0x8000, 0};
    const std::int64_t start = day1_ + 12 * kHour;
    for (std::uint16_t mark : marks)
        for (unsigned c = 0; c < 4; ++c) {
            Rows::Set(rows_.day1, 144, mark);
            rte::VicsSlotRecord r = Record(c, 1000, 500, start);
            rte::VicsWalkResult sums;
            rte::vics_slot_integrate(&r, 1, &sums);
            EXPECT_EQ(sums.total, whole[c] / 2) << mark << " " << c;
            EXPECT_EQ(sums.known, whole[c] / 2) << mark << " " << c;
            EXPECT_EQ(r.clock, start + whole[c] / 2);
        }
    for (unsigned c = 0; c < 4; ++c) {
        EXPECT_EQ(rte::vics_default_speed(rte::kVicsTableF, c), rte::vics_default_speed(rte::kVicsTableN, c));
        EXPECT_EQ(rte::vics_default_speed(rte::kVicsTableH, c), rte::vics_default_speed(rte::kVicsTableN, c));
    }
    EXPECT_EQ(rte::vics_default_speed(3, 0), 0u);
    EXPECT_EQ(rte::vics_default_speed(0, 4), 0u);
}

TEST_F(VicsSlots, AZeroSlotInTheMiddleFallsBackForWhatIsLeft) {
    // General road, 1,000 m from 08:04: 120 s in the 08:00 slot, zero-filled after it.
    // 1 minute of room; 120 > 60: 60 s, 500 m done; the 08:05 slot has no usable value: the
    // default for 500 m: 180 x 500 / 1,000 = 90 s. 150 s.
    Rows::Set(rows_.day1, 96, 120);
    const std::int64_t start = day1_ + 8 * kHour + 4 * kMin;
    rte::VicsSlotRecord r = Record(2, 1000, 1000, start);
    rte::VicsWalkResult sums;
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 150u);
    EXPECT_EQ(r.clock, start + 150);
}

TEST_F(VicsSlots, ClocksOutsideTheTwoDaysOrWithoutRowsHaveNoValue) {
    for (std::size_t s = 0; s < 288; ++s) Rows::Set(rows_.day1, s, 10), Rows::Set(rows_.day2, s, 10);
    const std::int64_t clocks[] = {day1_ - 1, day1_ + 2 * 86400, day1_ + 2 * 86400 + 3 * kHour, day1_ - 5 * 86400};
    for (std::int64_t clock : clocks) {
        rte::VicsSlotRecord r = Record(2, 1000, 1000, clock);
        std::uint16_t v = 0;
        EXPECT_FALSE(rte::vics_slot_value(&r, clock, &v)) << clock - day1_;
        rte::VicsWalkResult sums;
        rte::vics_slot_integrate(&r, 1, &sums);
        EXPECT_EQ(sums.total, 180u) << clock - day1_;  // general road, 1,000 m at 20 km/h
    }
    // The last moment of day 2 still has its value; day 2 without statistics has none.
    rte::VicsSlotRecord r = Record(2, 1000, 1000, 0);
    std::uint16_t v = 0;
    EXPECT_TRUE(rte::vics_slot_value(&r, day1_ + 2 * 86400 - 1, &v));
    EXPECT_EQ(r.slot, 287);
    r.rows[2] = nullptr;
    EXPECT_FALSE(rte::vics_slot_value(&r, day1_ + 86400 + 5, &v));
    EXPECT_TRUE(rte::vics_slot_value(&r, day1_ + 86400 - 1, &v));
}

TEST_F(VicsSlots, EveryInputEnds) {
    // 1 m of a 1 m link at 32,767 s: each slot's room covers less than a metre, so the clock
    // moves slot by slot to the end of day 2 (576 slots of 300 s), and the rest falls back to
    // the default (1 x 18 / 100 = 0 s).
    for (std::size_t s = 0; s < 288; ++s) Rows::Set(rows_.day1, s, 0x7FFF), Rows::Set(rows_.day2, s, 0x7FFF);
    rte::VicsSlotRecord r = Record(2, 1, 1, day1_);
    rte::VicsWalkResult sums;
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 576u * 300u);
    // Backwards from the last second of day 2: 23:59:59 is minute 1,439 (mod 5 = 4), 4 minutes of
    // room to 23:55:59, then whole slots while the clock is within the two days: from 23:55:59 of
    // day 2 down to 23:55:59 - 575 x 300 = 00:00:59 of day 1, 576 slots: 240 + 576 x 300.
    r = Record(2, 1, 1, day1_ + 2 * 86400 - 1);
    sums = {};
    rte::vics_slot_integrate(&r, -1, &sums);
    EXPECT_EQ(sums.total, 240u + 576u * 300u);
    // A link of no length with a slot value takes that value once.
    Rows::Set(rows_.day1, 10, 500);
    r = Record(2, 0, 0, day1_ + 10 * 300);
    sums = {};
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 500u);
    // Nothing left to go takes nothing.
    r = Record(2, 1000, 0, day1_ + 10 * 300);
    sums = {};
    rte::vics_slot_integrate(&r, 1, &sums);
    EXPECT_EQ(sums.total, 0u);
}

}  // namespace
