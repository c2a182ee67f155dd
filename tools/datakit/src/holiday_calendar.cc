// The holiday calendar files: one bare array of month and day records per calendar year.
#include "datakit/holiday_calendar.h"

#include <stdexcept>

namespace datakit {

// Each holiday takes four bytes, month then day, in the order given. There is no header or count,
// so an empty list gives an empty file.
Bytes buildHolidayCalendar(const std::vector<MonthDay>& holidays) {
    ByteWriter w;
    for (const MonthDay& d : holidays) {
        if (d.month < 1 || d.month > 12) throw std::invalid_argument("a month outside 1..12");
        if (d.day < 1 || d.day > 31) throw std::invalid_argument("a day outside 1..31");
        w.u16le(d.month).u16le(d.day);
    }
    return w.take();
}

// The four-digit limit keeps the name at a fixed length: 2024 gives CAL/DJF028_2024.bin.
std::string holidayCalendarPath(int year) {
    if (year < 1000 || year > 9999)
        throw std::invalid_argument("a calendar year of other than four digits");
    return "CAL/DJF028_" + std::to_string(year) + ".bin";
}

std::string writeHolidayCalendar(const std::string& folder, int year,
                                 const std::vector<MonthDay>& holidays) {
    const std::string path = folder + "/" + holidayCalendarPath(year);
    // writeFile creates the CAL folder if needed; a bad date throws before the file is opened.
    writeFile(path, buildHolidayCalendar(holidays));
    return path;
}

}  // namespace datakit
