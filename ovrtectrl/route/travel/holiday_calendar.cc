// The holiday calendars of the travel-time data and the day type of a moment.
#include "travel/holiday_calendar.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "store/block_cache.h"

namespace rte {

namespace {

// Gives the calendar date in the process's local time zone. It is false when localtime_r cannot
// express the moment, which cal_load turns into null and cal_day_type into kDayUnknown.
bool LocalDate(std::int64_t time, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(time);
    return localtime_r(&t, out) != nullptr;
}

// The file's records; a remainder of fewer than 4 bytes is ignored.
std::vector<HolidayRecord> Records(const std::vector<std::uint8_t>& bytes) {
    std::vector<HolidayRecord> out(bytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The two fields are put together byte by byte, so neither the host's byte order nor the
        // alignment of the buffer matters: the bytes 05 00 03 00 give month 5, day 3.
        const std::uint8_t* p = bytes.data() + 4 * i;
        out[i].month = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        out[i].day = static_cast<std::uint16_t>(p[2] | p[3] << 8);
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> load_whole_file(std::string_view folder, std::string_view relativeName,
                                                         std::size_t maxBytes) {
    if (folder.empty()) return std::nullopt;
    std::string path(folder);
    path += '/';
    path += relativeName;
    // A file of the data set is found through its listed folders during a calculation.
    std::vector<std::uint8_t> bytes;
    if (RteReadDataSetFile(path, maxBytes, &bytes) != 1 || bytes.empty()) return std::nullopt;
    return bytes;
}

HolidayCalendar* cal_load(std::string_view folder, std::int64_t now) {
    std::tm local{};
    if (!LocalDate(now, &local)) return nullptr;
    HolidayCalendar* calendar = new (std::nothrow) HolidayCalendar;
    if (!calendar) return nullptr;
    try {
        const int thisYear = local.tm_year + 1900;
        for (int i = 0; i < 3; ++i) {
            HolidayCalendarYear& entry = calendar->years[i];
            // The year is set before the file is read, so a year without a file still has an entry
            // that cal_day_type finds and then rejects. Loaded in 2024, the entries are 2023, 2024
            // and 2025.
            entry.year = static_cast<std::uint32_t>(thisYear - 1 + i);
            char name[32];
            std::snprintf(name, sizeof name, "%s%d%s", "CAL/DJF028_", thisYear - 1 + i, ".bin");
            const auto bytes = load_whole_file(folder, name, kCalendarFileMax);
            if (!bytes) continue;
            entry.records = Records(*bytes);
            entry.count = static_cast<std::uint32_t>(entry.records.size());
            // A file of 1 to 3 bytes is read but yields no record, so its year counts as absent,
            // just like a missing file.
            entry.present = entry.count > 0;
        }
    } catch (const std::bad_alloc&) {
        // A calendar filled only in part is given up whole, so a caller gets either all three
        // years tried or null.
        delete calendar;
        return nullptr;
    }
    return calendar;
}

HolidayCalendar* cal_load(std::string_view folder) { return cal_load(folder, std::time(nullptr)); }

std::int32_t cal_day_type(std::int64_t time, const HolidayCalendar* calendar) {
    std::tm local{};
    if (!calendar || !LocalDate(time, &local)) return kDayUnknown;
    const std::uint32_t year = static_cast<std::uint32_t>(local.tm_year + 1900);
    const HolidayCalendarYear* entry = nullptr;
    for (int i : {1, 2, 0})
        if (calendar->years[i].year == year) {
            entry = &calendar->years[i];
            break;
        }
    // Without a list a public holiday could not be told from a plain weekday, so even a Sunday of
    // such a year stays unknown.
    if (!entry || !entry->present || entry->count == 0) return kDayUnknown;
    const auto month = static_cast<std::uint16_t>(local.tm_mon + 1);
    const auto day = static_cast<std::uint16_t>(local.tm_mday);
    // The list is searched before the day of the week is looked at, so a listed holiday that falls
    // on a Saturday is kDayHoliday and not kDaySaturday.
    for (const HolidayRecord& r : entry->records)
        if (r.month == month && r.day == day) return kDayHoliday;
    if (local.tm_wday == 0) return kDayHoliday;
    if (local.tm_wday == 6) return kDaySaturday;
    return kDayWeekday;
}

void cal_free(HolidayCalendar* calendar) { delete calendar; }

}  // namespace rte
