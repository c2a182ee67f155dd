// A route data folder with the travel-time data of the traffic time mode: the holiday
// calendars of the years around today, and the sources under the forecast folder written by the
// datakit writers. Dates are local dates in Japan's time zone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "calc/calculation.h"
#include "convert/process_services.h"
#include "datakit/holiday_calendar.h"
#include "datakit/japan_holidays.h"

namespace travelfix {

// Local time of a date and time of day.
inline std::int64_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

inline int WeekDay(int year, int month, int day) {
    const std::time_t t = static_cast<std::time_t>(At(year, month, day, 12));
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_wday;
}

inline int ThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

inline bool IsHoliday(int year, int month, int day) {
    for (const datakit::MonthDay& h : datakit::japaneseHolidays(year))
        if (h.month == month && h.day == day) return true;
    return false;
}

class TravelData : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
        year_ = ThisYear();
        // The statistics opener reads the calendars of the years around today.
        for (int y = year_ - 1; y <= year_ + 1; ++y)
            datakit::writeHolidayCalendar(dir_.path(), y, datakit::japaneseHolidays(y));
        // The engine's setting: the route data path followed by "\".
        rte::RteSetEnvTable(dir_.path().c_str());
        rte::shm_reset();
    }
    void TearDown() override {
        rte::shm_free_all();
        rte::shm_reset();
    }
    const std::string& Folder() const { return dir_.path(); }
    void WriteText(const std::string& relative, const std::string& text) {
        const std::filesystem::path p = std::filesystem::path(dir_.path()) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void WriteBytes(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path p = std::filesystem::path(dir_.path()) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Remove(const std::string& relative) { std::filesystem::remove(std::filesystem::path(dir_.path()) / relative); }
    // Puts bytes into the forecast segment of `key`, made with `size` bytes.
    void FillSegment(std::uint32_t key, std::size_t size, const std::vector<std::uint8_t>& bytes) {
        const std::int32_t slot = rte::shm_get(key, size);
        ASSERT_GE(slot, 0);
        std::uint8_t* data = rte::shm_attach(slot);
        ASSERT_NE(data, nullptr);
        ASSERT_LE(bytes.size(), size);
        std::copy(bytes.begin(), bytes.end(), data);
    }

    routefix::TempDir dir_;
    int year_ = 0;
};

}  // namespace travelfix
