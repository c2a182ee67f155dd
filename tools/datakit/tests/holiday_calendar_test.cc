// Tests of the holiday calendar files.
#include "datakit/holiday_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "byte_literals.h"

namespace {

using datakit_test::H;

// Records of u16 month and u16 day; the 26th is the byte 0x1A like any other.
TEST(HolidayCalendar, BareMonthDayRecords) {
    // The records follow one another in the order given, low byte first: {12, 31} becomes 0C 00 1F
    // 00 and stays ahead of the November date, so the builder does not sort.
    EXPECT_EQ(datakit::buildHolidayCalendar({{1, 1}, {12, 31}, {11, 26}}),
              H({0x01, 0x00, 0x01, 0x00, 0x0C, 0x00, 0x1F, 0x00, 0x0B, 0x00, 0x1A, 0x00}));
    EXPECT_TRUE(datakit::buildHolidayCalendar({}).empty());
    // Each value lies one step outside 1 to 12 for the month or 1 to 31 for the day.
    for (const datakit::MonthDay bad : {datakit::MonthDay{0, 1}, datakit::MonthDay{13, 1},
                                        datakit::MonthDay{1, 0}, datakit::MonthDay{1, 32}})
        EXPECT_THROW(datakit::buildHolidayCalendar({bad}), std::invalid_argument)
            << bad.month << "/" << bad.day;
}

TEST(HolidayCalendar, OneFilePerYearUnderCal) {
    EXPECT_EQ(datakit::holidayCalendarPath(2026), "CAL/DJF028_2026.bin");
    EXPECT_THROW(datakit::holidayCalendarPath(999), std::invalid_argument);
    EXPECT_THROW(datakit::holidayCalendarPath(10000), std::invalid_argument);

    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and afterwards tmpl
    // holds the real folder name used below. That folder starts empty, so the writer has to make
    // CAL itself.
    std::string tmpl = (std::filesystem::temp_directory_path() / "calendarXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string path = datakit::writeHolidayCalendar(tmpl, 2027, {{1, 1}, {1, 11}});
    EXPECT_EQ(path, tmpl + "/CAL/DJF028_2027.bin");
    EXPECT_EQ(datakit::readFile(path), H({1, 0, 1, 0, 1, 0, 11, 0}));
    std::filesystem::remove_all(tmpl);
}

}  // namespace
