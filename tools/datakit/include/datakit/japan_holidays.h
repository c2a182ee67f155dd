// The national holidays of Japan by the rules in force since 2022: the fixed days, the Mondays,
// the equinoxes (by the usual approximation, good from 1980 to 2099), the substitute holiday
// (the first following day that is not a holiday, for a holiday on a Sunday) and the citizens'
// holiday (a day between two holidays). For the holiday calendars of the sample data set.
#pragma once

#include <vector>

#include "datakit/holiday_calendar.h"

namespace datakit {

// The years the rules are kept for.
inline constexpr int kFirstHolidayYear = 2022;
inline constexpr int kLastHolidayYear = 2099;

// The holidays of `year` in date order. Throws std::invalid_argument for a year outside
// kFirstHolidayYear..kLastHolidayYear.
std::vector<MonthDay> japaneseHolidays(int year);

}  // namespace datakit
