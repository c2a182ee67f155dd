// Writer of the holiday calendar files of the travel-time data: "CAL/DJF028_<year>.bin" under
// the route data folder, one per calendar year, a bare array of 4-byte records (u16 month 1..12,
// u16 day of month 1..31, little-endian) without a header, in any order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

struct MonthDay {
    std::uint16_t month = 1;
    std::uint16_t day = 1;
};

// The file's bytes. Throws std::invalid_argument for a month outside 1..12 or a day outside
// 1..31.
Bytes buildHolidayCalendar(const std::vector<MonthDay>& holidays);

// "CAL/DJF028_<year>.bin". Throws std::invalid_argument for a year that is not four digits.
std::string holidayCalendarPath(int year);

// Writes the file of `year` under `folder` (creating "CAL") and returns its full path.
std::string writeHolidayCalendar(const std::string& folder, int year,
                                 const std::vector<MonthDay>& holidays);

}  // namespace datakit
