// The national holidays of Japan by rule.
#include "datakit/japan_holidays.h"

#include <chrono>
#include <set>
#include <stdexcept>
#include <utility>

namespace datakit {

namespace {

using namespace std::chrono;

sys_days dayOf(int y, unsigned m, unsigned d) { return sys_days{year{y} / month{m} / day{d}}; }

// The n-th Monday of a month.
sys_days nthMonday(int y, unsigned m, unsigned n) { return sys_days{year{y} / month{m} / Monday[n]}; }

}  // namespace

std::vector<MonthDay> japaneseHolidays(int y) {
    if (y < kFirstHolidayYear || y > kLastHolidayYear) throw std::invalid_argument("holiday rules are kept for 2022 to 2099 only");
    const int n = y - 1980;
    const unsigned vernal = static_cast<unsigned>(20.8431 + 0.242194 * n) - static_cast<unsigned>(n / 4);
    const unsigned autumnal = static_cast<unsigned>(23.2488 + 0.242194 * n) - static_cast<unsigned>(n / 4);
    const std::set<sys_days> national{
        dayOf(y, 1, 1),   nthMonday(y, 1, 2), dayOf(y, 2, 11),    dayOf(y, 2, 23),  dayOf(y, 3, vernal),
        dayOf(y, 4, 29),  dayOf(y, 5, 3),     dayOf(y, 5, 4),     dayOf(y, 5, 5),   nthMonday(y, 7, 3),
        dayOf(y, 8, 11),  nthMonday(y, 9, 3), dayOf(y, 9, autumnal), nthMonday(y, 10, 2), dayOf(y, 11, 3),
        dayOf(y, 11, 23),
    };
    std::set<sys_days> all = national;
    // A day between two national holidays.
    for (const sys_days d : national)
        if (national.count(d + days{2}) && !national.count(d + days{1})) all.insert(d + days{1});
    // For a national holiday on a Sunday, the first following day that is no holiday.
    for (const sys_days d : national) {
        if (weekday{d} != Sunday) continue;
        sys_days s = d + days{1};
        while (all.count(s)) s += days{1};
        all.insert(s);
    }
    std::vector<MonthDay> out;
    for (const sys_days d : all) {
        const year_month_day ymd{d};
        if (int(ymd.year()) != y) continue;
        out.push_back({static_cast<std::uint16_t>(unsigned(ymd.month())), static_cast<std::uint16_t>(unsigned(ymd.day()))});
    }
    return out;
}

}  // namespace datakit
