// The travel-time sources under the forecast folder: opening and closing their handles.
#include "travel/travel_sources.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "calc/calculation.h"
#include "convert/process_services.h"
#include "platform/file.h"
#include "travel/holiday_calendar.h"

namespace rte {

namespace {

// A whole file under the folder as the handle's data; its descriptor stays open.
std::int32_t OpenFile(const std::string& path, std::uint32_t kind, std::int64_t time, TravelTimeSource* source) {
    if (path.empty()) return -1;
    int descriptor = -1;
    std::uint8_t* buffer = nullptr;
    std::size_t size = 0;
    if (map_file(path, &descriptor, &buffer, &size) != 0) return -1;
    // The handle keeps the size in 32 bits and tt_close_file unmaps by that size, so a larger file
    // is released here instead of being stored with a cut size.
    if (size > UINT32_MAX) {
        unmap_file(buffer, size, descriptor);
        return -1;
    }
    // The handle is written only once nothing can fail any more. A failed call leaves it
    // untouched, and tt_open_statistics can try its next file with the same handle.
    source->kind = kind;
    source->size = static_cast<std::uint32_t>(size);
    source->data = buffer;
    source->time = time;
    source->descriptor = descriptor;
    return 0;
}

// "<folder>/tmp/<name>", or empty when the folder is not set or the name is too long.
std::string TmpName(std::string_view folder, std::string_view name) {
    std::string path = icnv_join(folder, std::string("tmp/").append(name));
    if (path.size() > kTmpNameMax) path.clear();
    return path;
}

// Both tables are indexed by the source kind, so their order must follow the kind constants, and
// the closer at a position must release what the opener at that position acquired.
constexpr TtOpener kOpeners[4] = {tt_open_mesh_index, tt_open_mesh_ranges, tt_open_forecast, tt_open_statistics};
constexpr TtCloser kClosers[4] = {tt_close_file, tt_close_file, tt_close_segment, tt_close_file};

}  // namespace

// Counts in calendar days, not in steps of 86400 seconds, because mktime normalises the fields: 31
// January with days = 1 becomes day 32, which is 1 February. A time that localtime_r cannot
// express comes back unchanged.
std::int64_t tt_local_midnight(std::int64_t time, int days) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return time;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_mday += days;
    // Lets mktime work out whether summer time holds at that midnight. The flag of the original
    // moment could be wrong there and move the result by an hour on a changeover day.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

std::string tt_statistics_path(std::string_view folder, std::int64_t time, std::int32_t dayType,
                               std::string_view ending) {
    static constexpr const char* kSuffixes[3] = {"_WEK", "_SAT", "_SUN"};
    // The day type indexes the suffixes, so kDayUnknown (-1) has to be turned away first. The
    // empty path makes OpenFile fail. For a Saturday in March 2024 and ".vst" the name is
    // "stt/202403_SAT.vst".
    if (dayType < 0 || dayType > 2) return {};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char name[48];
    std::snprintf(name, sizeof name, "stt/%04d%02d%s", local.tm_year + 1900, local.tm_mon + 1, kSuffixes[dayType]);
    return icnv_join(folder, std::string(name).append(ending));
}

std::int32_t tt_open_mesh_index(std::int64_t, std::string_view folder, TravelTimeSource* source) {
    return OpenFile(icnv_join(folder, "stt/DJF001"), kTtMeshIndex, 0, source);
}

std::int32_t tt_open_mesh_ranges(std::int64_t, std::string_view folder, TravelTimeSource* source) {
    return OpenFile(icnv_join(folder, "stt/DJF003"), kTtMeshRanges, 0, source);
}

std::int32_t tt_open_statistics(std::int64_t time, std::string_view folder, TravelTimeSource* source) {
    // The day type of the day, from the holiday calendars of the travel-time data.
    const char* calendarFolder = RteGetEnv("VICSLIB");
    // When the variable is not set, the empty folder makes load_whole_file find nothing for each
    // year. The day type is then unknown and the opening fails below.
    HolidayCalendar* calendar = cal_load(calendarFolder ? calendarFolder : "");
    if (!calendar) return -1;
    const std::int32_t dayType = cal_day_type(time, calendar);
    cal_free(calendar);
    if (dayType < 0) return -1;
    const std::int64_t midnight = tt_local_midnight(time);
    // The ".bak" file is tried only when the ".vst" file does not open. Either way the handle's
    // time is the local midnight of the day, not the moment asked for.
    for (const char* ending : {".vst", ".bak"})
        if (OpenFile(tt_statistics_path(folder, time, dayType, ending), kTtStatistics, midnight, source) == 0)
            return 0;
    return -1;
}

bool forecast_segment_lookup(std::string_view folder, std::uint32_t* key, std::size_t* size) {
    *key = 0;
    *size = 0;
    const std::string path = TmpName(folder, "shm_id.lst");
    if (path.empty()) return false;
    plat::TextReader reader = plat::TextReader::Open(path, kTmpNameMax);
    if (!reader.IsOpen()) return false;
    std::string line;
    while (reader.ReadLine(line)) {
        int id = 0, segmentKey = 0;
        long bytes = 0;
        // Lines that do not begin with three numbers, or that carry another id, are passed over,
        // so the list may hold entries of other sources.
        if (std::sscanf(line.c_str(), "%d %d %ld", &id, &segmentKey, &bytes) != 3 || id != kForecastSourceId)
            continue;
        // The first line of the forecast decides; a key of 0 or a size that no segment can have
        // names no forecast.
        if (segmentKey <= 0 || bytes <= 0 || static_cast<unsigned long>(bytes) > kShmSizeMax) return false;
        *key = static_cast<std::uint32_t>(segmentKey);
        *size = static_cast<std::size_t>(bytes);
        return true;
    }
    return false;
}

// Falls back to `now` whenever the file is missing, empty or does not hold a usable number, so the
// caller always gets a time and needs no error path.
std::int64_t forecast_time_read(std::string_view folder, std::int64_t now) {
    const std::string path = TmpName(folder, "tanki_time.txt");
    if (path.empty()) return now;
    plat::TextReader reader = plat::TextReader::Open(path, kTmpNameMax);
    std::string line;
    if (!reader.IsOpen() || !reader.ReadLine(line)) return now;
    // strtoll reports overflow only through errno and never clears it, so an old error has to be
    // wiped first. A line without digits gives 0 and is refused by the test for positive values.
    errno = 0;
    const long long value = std::strtoll(line.c_str(), nullptr, 10);
    if (errno != 0 || value <= 0 || value > static_cast<long long>(UINT32_MAX)) return now;
    return static_cast<std::int64_t>(value);
}

std::int32_t tt_open_forecast(std::int64_t, std::string_view folder, TravelTimeSource* source) {
    std::uint32_t key = 0;
    std::size_t size = 0;
    if (!forecast_segment_lookup(folder, &key, &size)) return -1;
    // The segment of the key; one that does not exist yet is made, zero-filled.
    const std::int32_t slot = shm_get(key, size);
    if (slot < 0) return -1;
    const std::uint8_t* data = shm_attach(slot);
    if (!data) return -1;
    // A segment made earlier keeps its own size: no row is read beyond it.
    const std::size_t held = shm_size(slot);
    if (held < size) size = held;
    if (size > UINT32_MAX) return -1;
    source->kind = kTtForecast;
    source->size = static_cast<std::uint32_t>(size);
    // The data pointer is stored before forecast_time_read, whose string work can run out of
    // memory: the handler in tt_source_open then sees the pointer and detaches the segment.
    source->data = data;
    source->time = forecast_time_read(folder, static_cast<std::int64_t>(std::time(nullptr)));
    source->descriptor = -1;
    return 0;
}

void tt_close_file(TravelTimeSource* source) {
    // With a descriptor the mapping and the descriptor are released together, without one only the
    // mapping. Resetting both fields afterwards makes a second call do nothing.
    if (source->descriptor != -1)
        unmap_file(source->data, source->size, source->descriptor);
    else if (source->data)
        file_unmap(source->data, source->size);
    source->data = nullptr;
    source->descriptor = -1;
}

void tt_close_segment(TravelTimeSource* source) {
    shm_detach(source->data);
    source->data = nullptr;
}

TravelTimeSource* tt_source_open(std::uint32_t kind, std::int64_t time) {
    // This bound keeps the kind inside the opener and closer tables.
    if (kind > kTtStatistics) return nullptr;
    const char* folder = RteGetEnv("FOREDIR");
    if (!folder || folder[0] == '\0') return nullptr;
    auto* source = new (std::nothrow) TravelTimeSource;
    if (!source) return nullptr;
    try {
        if (kOpeners[kind](time, folder, source) != 0) {
            delete source;
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        // Data is set only when an opener had already acquired its source before memory ran out,
        // so the closer runs just in that case, ahead of the delete that would lose the pointer.
        if (source->data) kClosers[kind](source);
        delete source;
        return nullptr;
    }
    return source;
}

void tt_source_close(TravelTimeSource* source) {
    if (!source) return;
    // The closer is chosen by the kind that the opener stored in the handle, so that field must
    // not change while the source is open.
    if (source->kind <= kTtStatistics) kClosers[source->kind](source);
    delete source;
}

}  // namespace rte
