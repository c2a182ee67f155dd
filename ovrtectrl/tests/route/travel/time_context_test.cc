// The time context of a calculation: the sources trv_time_init opens (forecast, statistics of
// day 1 and day 2, mesh index and row ranges), what is absent, what fails, and two calculations
// in a row.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "datakit/vics_forecast.h"
#include "travel/link_time.h"
#include "travel/vics_time.h"
#include "travel_fixture.h"

namespace {

using travelfix::At;

class TimeContext : public travelfix::TravelData {
protected:
    void SetUp() override {
        TravelData::SetUp();
        rte::trv_time_reset();
    }
    void TearDown() override {
        rte::trv_time_term();
        TravelData::TearDown();
    }
    static int DayType(int year, int month, int day) {
        if (travelfix::IsHoliday(year, month, day) || travelfix::WeekDay(year, month, day) == 0) return 2;
        return travelfix::WeekDay(year, month, day) == 6 ? 1 : 0;
    }
    // Statistics of every day type of a month, their first slot value 1000 x month + 10 x day type.
    void Statistics(int year, int month) {
        for (int t = 0; t < 3; ++t) {
            std::vector<std::vector<std::uint16_t>> rows(index_.rows, std::vector<std::uint16_t>(288, 50));
            rows[0][0] = static_cast<std::uint16_t>(1000 * month + 10 * t);
            datakit::writeStatistics(Folder(), year, month, t, rows);
        }
    }
    static std::uint16_t First(const std::uint8_t* rows) { return static_cast<std::uint16_t>(rows[0] | rows[1] << 8); }
    void Indexes() {
        datakit::writeMeshIndex(Folder(), index_);
        datakit::writeRowRanges(Folder(), index_);
    }
    void Forecast(std::int64_t time) {
        FillSegment(0x3002, 72 * index_.rows, datakit::buildForecastSegment(std::vector<std::vector<std::uint16_t>>(
                                                  index_.rows, std::vector<std::uint16_t>(36, 77))));
        datakit::writeSegmentList(Folder(), {{2, 0x3002, static_cast<long>(72 * index_.rows)}});
        datakit::writeForecastTime(Folder(), time);
    }
    datakit::TravelIndex index_ = datakit::assignTravelRows({{0x0102, {2, 1, 3, 0}}});
};

TEST_F(TimeContext, InitOpensEverySourceAndASecondInitOnlyAnswers) {
    Indexes();
    Statistics(year_, 3);
    // A departure on 10 March at 14:20; the forecast of 14:07:13 counts from 14:05.
    const std::int64_t departure = At(year_, 3, 10, 14, 20);
    Forecast(At(year_, 3, 10, 14, 7, 13));
    const std::int64_t before = std::time(nullptr);
    ASSERT_EQ(rte::trv_time_init(0, departure), 0);
    rte::TrafficTimeContext c;
    ASSERT_EQ(rte::trv_time_context(&c), 0);
    EXPECT_EQ(c.initialised, 1);
    EXPECT_GE(c.now, before);
    EXPECT_EQ(c.day1, At(year_, 3, 10));
    EXPECT_EQ(c.day2, At(year_, 3, 11));
    EXPECT_EQ(c.forecastTime, At(year_, 3, 10, 14, 5));
    ASSERT_NE(c.forecastRows, nullptr);
    EXPECT_EQ(First(c.forecastRows), 77);
    ASSERT_NE(c.day1Rows, nullptr);
    ASSERT_NE(c.day2Rows, nullptr);
    EXPECT_EQ(First(c.day1Rows), 3000 + 10 * DayType(year_, 3, 10));
    EXPECT_EQ(First(c.day2Rows), 3000 + 10 * DayType(year_, 3, 11));
    ASSERT_NE(c.meshIndex, nullptr);
    ASSERT_NE(c.meshRanges, nullptr);
    const std::uint32_t kinds[5] = {rte::kTtForecast, rte::kTtStatistics, rte::kTtStatistics, rte::kTtMeshIndex,
                                    rte::kTtMeshRanges};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(c.sources[i], nullptr) << i;
        EXPECT_EQ(c.sources[i]->kind, kinds[i]) << i;
    }
    EXPECT_EQ(c.sources[1]->time, c.day1);
    EXPECT_EQ(c.sources[2]->time, c.day2);
    // A second init answers the stored status and opens nothing.
    ASSERT_EQ(rte::trv_time_init(1, At(year_, 3, 20)), 0);
    rte::TrafficTimeContext again;
    ASSERT_EQ(rte::trv_time_context(&again), 0);
    EXPECT_EQ(again.day1, c.day1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(again.sources[i], c.sources[i]);
    rte::trv_time_term();
    EXPECT_EQ(rte::trv_time_context(&again), -1);
    EXPECT_EQ(rte::trv_time_context(nullptr), -1);
}

TEST_F(TimeContext, AnArrivalTimeTakesTheDayBeforeAsDayOne) {
    Indexes();
    Statistics(year_, 2);
    Statistics(year_, 3);
    // Arriving on 1 March: day 1 is the last day of February, day 2 is 1 March.
    ASSERT_EQ(rte::trv_time_init(1, At(year_, 3, 1, 9, 30)), 0);
    rte::TrafficTimeContext c;
    ASSERT_EQ(rte::trv_time_context(&c), 0);
    const int lastOfFebruary = (year_ % 4 == 0 && (year_ % 100 != 0 || year_ % 400 == 0)) ? 29 : 28;
    EXPECT_EQ(c.day1, At(year_, 2, lastOfFebruary));
    EXPECT_EQ(c.day2, At(year_, 3, 1));
    ASSERT_NE(c.day1Rows, nullptr);
    ASSERT_NE(c.day2Rows, nullptr);
    EXPECT_EQ(First(c.day1Rows), 2000 + 10 * DayType(year_, 2, lastOfFebruary));
    EXPECT_EQ(First(c.day2Rows), 3000 + 10 * DayType(year_, 3, 1));
}

TEST_F(TimeContext, AbsentForecastAndStatisticsAreAbsentData) {
    Indexes();
    const std::int64_t before = std::time(nullptr);
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 6, 3, 8)), 0);
    rte::TrafficTimeContext c;
    ASSERT_EQ(rte::trv_time_context(&c), 0);
    EXPECT_EQ(c.forecastRows, nullptr);
    EXPECT_EQ(c.day1Rows, nullptr);
    EXPECT_EQ(c.day2Rows, nullptr);
    EXPECT_EQ(c.sources[0], nullptr);
    // Without a forecast its time is the current time rounded down to five minutes.
    EXPECT_EQ(c.forecastTime % 300, 0);
    EXPECT_GE(c.forecastTime, before - before % 300);
    EXPECT_LE(c.forecastTime, std::time(nullptr));
}

TEST_F(TimeContext, AMissingIndexFailsTheContextUntilTheNextCalculation) {
    Statistics(year_, 3);
    Forecast(At(year_, 3, 10, 8));
    datakit::writeMeshIndex(Folder(), index_);  // the row ranges are missing
    EXPECT_EQ(rte::trv_time_init(0, At(year_, 3, 10, 8)), -1);
    rte::TrafficTimeContext c;
    EXPECT_EQ(rte::trv_time_context(&c), -1);
    EXPECT_EQ(c.initialised, 1);
    EXPECT_EQ(c.status, -1);
    // The stored status stands while the context lives, even once the file is there.
    datakit::writeRowRanges(Folder(), index_);
    EXPECT_EQ(rte::trv_time_init(0, At(year_, 3, 10, 8)), -1);
    // With no context a link is timed by its road class (no VICS sequence without tables).
    EXPECT_EQ(rte::trv_link_time(0, At(year_, 3, 10, 8), 5, 0x8001, 1000, 0, 1000), 60u);
    rte::trv_time_term();
    // The next calculation starts afresh and finds everything.
    rte::shm_free_all();
    rte::shm_reset();
    rte::trv_time_reset();
    Forecast(At(year_, 3, 10, 8));
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, 10, 8)), 0);
    ASSERT_EQ(rte::trv_time_context(&c), 0);
    EXPECT_NE(c.forecastRows, nullptr);
    EXPECT_NE(c.meshRanges, nullptr);
    rte::trv_time_term();
    // And once more: every source of the last run was closed (the mapping table has room).
    for (int run = 0; run < 10; ++run) {
        rte::trv_time_reset();
        ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, 10, 8)), 0) << run;
        rte::trv_time_term();
    }
}

TEST_F(TimeContext, RowsOfALinkComeFromTheMeshIndexAndItsRowRanges) {
    // Mesh 0x0102: class 0 rows 1 to 3, class 1 none, class 2 first above last, class 3 row 9;
    // mesh 0x0305: class 0 rows 10 to 12. Statistics of 12 rows, a forecast of 11.
    datakit::TravelIndex index;
    index.meshes = {{0x0102, {1, 0, 5, 9}, {3, 0, 4, 9}}, {0x0305, {10, 0, 0, 0}, {12, 0, 0, 0}}};
    index.rows = 12;
    datakit::writeMeshIndex(Folder(), index);
    datakit::writeRowRanges(Folder(), index);
    index_ = index;
    Statistics(year_, 3);
    FillSegment(0x3002, 72 * 11, {});
    datakit::writeSegmentList(Folder(), {{2, 0x3002, 72 * 11}});
    datakit::writeForecastTime(Folder(), At(year_, 3, 10, 8));
    ASSERT_EQ(rte::trv_time_init(0, At(year_, 3, 10, 8)), 0);
    rte::TrafficTimeContext c;
    ASSERT_EQ(rte::trv_time_context(&c), 0);
    struct Case {
        std::uint16_t mesh;
        unsigned roadClass, m;
        long row;  // -1: none
    };
    const Case cases[] = {
        {0x0102, 0, 1, 0}, {0x0102, 0, 3, 2},  {0x0102, 0, 4, -1}, {0x0102, 0, 0, -1}, {0x0102, 1, 1, -1},
        {0x0102, 2, 1, -1}, {0x0102, 3, 1, 8}, {0x0102, 3, 2, -1}, {0x0305, 0, 1, 9},  {0x0305, 0, 2, 10},
        // Row 11 lies beyond the forecast's 11 rows: a present source without the row.
        {0x0305, 0, 3, -1}, {0x0200, 0, 1, -1}, {0x0306, 0, 1, -1}, {0x0000, 0, 1, -1},
    };
    for (const Case& k : cases) {
        rte::VicsSlotRecord r;
        r.mesh = k.mesh;
        r.link = static_cast<std::uint16_t>(k.roadClass << 12 | k.m);
        const bool found = rte::vics_find_rows(c, &r);
        EXPECT_EQ(found, k.row >= 0) << k.mesh << " " << k.roadClass << " " << k.m;
        if (!found || k.row < 0) continue;
        EXPECT_EQ(r.rows[0], c.forecastRows + 72 * k.row);
        EXPECT_EQ(r.rows[1], c.day1Rows + 576 * k.row);
        EXPECT_EQ(r.rows[2], c.day2Rows + 576 * k.row);
        EXPECT_EQ(r.base[0], c.forecastTime);
        EXPECT_EQ(r.base[1], c.day1);
        EXPECT_EQ(r.base[2], c.day2);
    }
}

TEST_F(TimeContext, NoForecastFolderIsAnErrorTheCallerSees) {
    Indexes();
    const std::string longPath(300, 'x');
    rte::RteSetEnvTable(longPath.c_str());
    EXPECT_EQ(rte::trv_time_init(0, At(year_, 3, 10, 8)), -1);
    rte::TrafficTimeContext c;
    EXPECT_EQ(rte::trv_time_context(&c), -1);
    for (const auto* s : c.sources) EXPECT_EQ(s, nullptr);
}

}  // namespace
