// The holiday calendars of the travel-time data and the day type of a moment.
//
// Travel times by time of day are kept apart for weekdays, Saturdays and Sundays or public
// holidays. The public holidays of a calendar year lie in "CAL/DJF028_<year>.bin" under the
// travel-time folder: a bare array of 4-byte records (u16 month, u16 day of month, little-
// endian) in any order, without a header; a remainder of fewer than 4 bytes is ignored. A
// calendar holds the lists of three years (last year, this year and next year, this year being
// the local calendar year at the moment of loading); a year whose file is missing or unreadable
// has no list, and its dates have no day type.
//
// Every byte of a calendar file is untrusted: a record is a month and a day and nothing else
// (records naming no date never match), and a file larger than kCalendarFileMax bytes is not
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rte {

// Day types.
inline constexpr std::int32_t kDayWeekday = 0;
inline constexpr std::int32_t kDaySaturday = 1;
inline constexpr std::int32_t kDayHoliday = 2;  // a Sunday or a public holiday
inline constexpr std::int32_t kDayUnknown = -1;

// The largest calendar file read (4,096 records).
inline constexpr std::size_t kCalendarFileMax = 16384;

struct HolidayRecord {
    std::uint16_t month = 0;  // 1..12
    std::uint16_t day = 0;    // 1..31
};

struct HolidayCalendarYear {
    std::uint32_t year = 0;
    std::uint32_t count = 0;  // records held; 0 when the file could not be read
    bool present = false;     // false: the file could not be read (no records)
    std::vector<HolidayRecord> records{};
};

struct HolidayCalendar {
    HolidayCalendarYear years[3]{};  // last year, this year, next year
};

// The whole file "<folder>/<relative name>" (the folder as kept in the travel-time settings,
// which may end in "\"), at most `maxBytes` long; nothing when the folder is empty, the file
// cannot be opened or measured, is empty or larger than `maxBytes`, or cannot be read.
std::optional<std::vector<std::uint8_t>> load_whole_file(std::string_view folder, std::string_view relativeName,
                                                         std::size_t maxBytes);

// The calendars of the years around the local year of `now` (seconds since 1 January 1970,
// 00:00 UTC) from the travel-time folder `folder`. Missing files leave their years without a
// list; null only when memory is short. Free with cal_free.
HolidayCalendar* cal_load(std::string_view folder, std::int64_t now);
// The same for the current time.
HolidayCalendar* cal_load(std::string_view folder);

// The day type of the local date of `time` (seconds since 1 January 1970, 00:00 UTC):
// kDayHoliday for a listed holiday or a Sunday, kDaySaturday, kDayWeekday, or kDayUnknown when
// the calendar holds no list for the date's year (or is null).
std::int32_t cal_day_type(std::int64_t time, const HolidayCalendar* calendar);

// Frees the calendar; null is ignored.
void cal_free(HolidayCalendar* calendar);

}  // namespace rte
