// Holiday calendars: day types of real dates against the Japanese holidays of the oracle
// vectors, years without a calendar, and damaged calendar files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../geodata/tests/oracle_files.h"
#include "../route_store_fixture.h"
#include "datakit/holiday_calendar.h"
#include "travel/holiday_calendar.h"

namespace {

using routefix::TempDir;

// Local noon of a date in Japan's time zone.
std::int64_t Noon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

class HolidayCalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
    }
    // The travel-time folder as the route data path keeps it: ending in "\".
    std::string Folder() const { return dir_.path() + "\\"; }
    void WriteRaw(int year, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories(dir_.path() + "/CAL");
        const std::string path = dir_.path() + "/" + datakit::holidayCalendarPath(year);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    TempDir dir_;
};

struct Vectors {
    std::map<int, std::vector<datakit::MonthDay>> holidays;
    struct Day {
        int year, month, day, type;
    };
    std::vector<Day> days;
};

Vectors LoadVectors() {
    Vectors v;
    std::ifstream in(OracleFilePath("holiday_vectors.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        int y = 0, m = 0, d = 0, t = 0;
        ls >> tag >> y >> m >> d;
        if (tag == "H" && ls) v.holidays[y].push_back({static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(d)});
        if (tag == "D" && (ls >> t)) v.days.push_back({y, m, d, t});
    }
    return v;
}

TEST_F(HolidayCalendarTest, DayTypesOfThreeYearsMatchTheJapaneseHolidays) {
    const Vectors v = LoadVectors();
    ASSERT_EQ(v.holidays.size(), 3u);
    ASSERT_EQ(v.days.size(), 365u + 365u + 366u);
    for (const auto& [year, days] : v.holidays) datakit::writeHolidayCalendar(dir_.path(), year, days);
    rte::HolidayCalendar* calendar = rte::cal_load(Folder(), Noon(2019, 7, 1));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->years[0].year, 2018u);
    EXPECT_EQ(calendar->years[1].year, 2019u);
    EXPECT_EQ(calendar->years[2].year, 2020u);
    int holidaysSeen = 0;
    for (const auto& d : v.days) {
        EXPECT_EQ(rte::cal_day_type(Noon(d.year, d.month, d.day), calendar), d.type)
            << d.year << "-" << d.month << "-" << d.day;
        holidaysSeen += d.type == rte::kDayHoliday;
    }
    EXPECT_GT(holidaysSeen, 150);
    // Across the year ends, to the second: the last moment of a year and the first of the next.
    EXPECT_EQ(rte::cal_day_type(Noon(2018, 12, 31) + 12 * 3600 - 1, calendar), rte::kDayWeekday);
    EXPECT_EQ(rte::cal_day_type(Noon(2018, 12, 31) + 12 * 3600, calendar), rte::kDayHoliday);
    EXPECT_EQ(rte::cal_day_type(Noon(2019, 12, 31), calendar), rte::kDayWeekday);
    EXPECT_EQ(rte::cal_day_type(Noon(2020, 1, 1), calendar), rte::kDayHoliday);
    // Holidays on a Saturday are holidays: 4 May and 23 November 2019.
    EXPECT_EQ(rte::cal_day_type(Noon(2019, 5, 4), calendar), rte::kDayHoliday);
    EXPECT_EQ(rte::cal_day_type(Noon(2019, 11, 23), calendar), rte::kDayHoliday);
    // Years outside the three have no day type, even on a Sunday.
    EXPECT_EQ(rte::cal_day_type(Noon(2017, 12, 31), calendar), rte::kDayUnknown);
    EXPECT_EQ(rte::cal_day_type(Noon(2021, 1, 3), calendar), rte::kDayUnknown);
    rte::cal_free(calendar);
}

TEST_F(HolidayCalendarTest, MissingEmptyAndShortFilesLeaveTheirYearWithoutDayType) {
    datakit::writeHolidayCalendar(dir_.path(), 2019, {{1, 1}});
    WriteRaw(2020, {});  // empty
    // 2018 missing.
    rte::HolidayCalendar* calendar = rte::cal_load(Folder(), Noon(2019, 3, 1));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(rte::cal_day_type(Noon(2018, 6, 3), calendar), rte::kDayUnknown);  // a Sunday
    EXPECT_EQ(rte::cal_day_type(Noon(2020, 6, 6), calendar), rte::kDayUnknown);  // a Saturday
    EXPECT_EQ(rte::cal_day_type(Noon(2019, 6, 1), calendar), rte::kDaySaturday);
    EXPECT_EQ(rte::cal_day_type(Noon(2019, 1, 1), calendar), rte::kDayHoliday);
    rte::cal_free(calendar);
    EXPECT_EQ(rte::cal_day_type(Noon(2019, 1, 1), nullptr), rte::kDayUnknown);
    rte::cal_free(nullptr);
    // No folder: every year is without a list.
    calendar = rte::cal_load("", Noon(2019, 3, 1));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(rte::cal_day_type(Noon(2019, 6, 1), calendar), rte::kDayUnknown);
    rte::cal_free(calendar);
}

TEST_F(HolidayCalendarTest, DamagedFilesAreReadRecordByRecord) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int month, day, type;  // a date of 2019 and its day type
    };
    const std::vector<Case> cases = {
        // Byte 26 (a DOS end-of-file mark) is a day like any other.
        {"day 26", {2, 0, 26, 0}, 2, 26, rte::kDayHoliday},
        // 10 bytes: two records, the last two bytes ignored.
        {"remainder", {3, 0, 5, 0, 3, 0, 6, 0, 3, 0}, 3, 6, rte::kDayHoliday},
        {"remainder not a record", {3, 0, 5, 0, 3, 0, 6, 0, 3, 0}, 3, 7, rte::kDayWeekday},
        // Records naming no date match nothing; the real record still does.
        {"nonsense records", {0xFF, 0xFF, 0xFF, 0xFF, 13, 0, 40, 0, 0, 0, 0, 0, 7, 0, 1, 0}, 7, 1, rte::kDayHoliday},
        {"nonsense leaves weekdays", {0xFF, 0xFF, 0xFF, 0xFF, 13, 0, 40, 0}, 7, 2, rte::kDayWeekday},
        // Fewer than 4 bytes: no record, so the year has no list.
        {"three bytes", {1, 0, 1}, 1, 2, rte::kDayUnknown},
    };
    for (const Case& c : cases) {
        WriteRaw(2019, c.bytes);
        rte::HolidayCalendar* calendar = rte::cal_load(Folder(), Noon(2019, 3, 1));
        ASSERT_NE(calendar, nullptr) << c.what;
        EXPECT_EQ(rte::cal_day_type(Noon(2019, c.month, c.day), calendar), c.type) << c.what;
        rte::cal_free(calendar);
    }
    // A file larger than a calendar is not read.
    WriteRaw(2019, std::vector<std::uint8_t>(rte::kCalendarFileMax + 4, 1));
    rte::HolidayCalendar* calendar = rte::cal_load(Folder(), Noon(2019, 3, 1));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(rte::cal_day_type(Noon(2019, 1, 1), calendar), rte::kDayUnknown);
    rte::cal_free(calendar);
}

}  // namespace
