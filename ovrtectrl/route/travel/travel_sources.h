// The travel-time sources under the forecast folder (FOREDIR).
//
// Four sources give time-dependent travel times of VICS links; each is opened as a
// TravelTimeSource handle and closed again:
//   0 the mesh index "stt/DJF001": a sorted array of u16 VICS mesh numbers; a mesh's position is
//     its row in the row ranges;
//   1 the row ranges "stt/DJF003": per mesh of the index, 8 u32 (for VICS road classes 0 to 3
//     the first and the last 1-based row of the class's links in the slot tables; 0 = none);
//   2 the short-term forecast: the shared segment whose key and size the line of id 2 of
//     "tmp/shm_id.lst" names ("%d %d %ld": id, key, bytes), rows of 36 u16 slot values, one per
//     VICS link; its time is the number on the first line of "tmp/tanki_time.txt" (the current
//     time when that is missing, empty, 0 or not a time the handle's u32 holds);
//   3 the statistics of a day: "stt/<YYYY><MM><suffix>.vst", else the same name ending ".bak",
//     rows of 288 u16 slot values (the five-minute slots of the day from local midnight), the
//     suffix by the day type of the day: "_WEK" weekday, "_SAT" Saturday, "_SUN" Sunday or
//     public holiday (holiday calendars under VICSLIB).
// All files are little-endian. The folder setting is joined with the names whether or not it
// ends with a separator; a missing setting fails every open.
//
// Every handle's size is the number of bytes its data holds: readers check each row against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rte {

// Source kinds.
inline constexpr std::uint32_t kTtMeshIndex = 0;
inline constexpr std::uint32_t kTtMeshRanges = 1;
inline constexpr std::uint32_t kTtForecast = 2;
inline constexpr std::uint32_t kTtStatistics = 3;

// Slot values per row: forecast rows and statistics rows.
inline constexpr std::size_t kForecastSlots = 36;
inline constexpr std::size_t kStatisticsSlots = 288;
// Bytes of one row-range entry (8 u32).
inline constexpr std::size_t kMeshRangeBytes = 32;

// The source id of the short-term forecast in "tmp/shm_id.lst".
inline constexpr std::int32_t kForecastSourceId = 2;
// The longest name of a file under "tmp" (the buffers of the list and the time file).
inline constexpr std::size_t kTmpNameMax = 255;

struct TravelTimeSource {
    std::uint32_t kind = 0;
    std::uint32_t size = 0;                // bytes of data
    const std::uint8_t* data = nullptr;    // the whole-file copy, or the forecast segment
    std::int64_t time = 0;                 // 2: forecast time; 3: local midnight of the day; else 0
    int descriptor = -1;                   // open until the source is closed; -1 for kind 2
};

// Opens a source of `kind` (`time` matters for the statistics only). Null for a kind above 3
// (nothing is touched), when FOREDIR is not set, when memory is short or when the opener fails.
TravelTimeSource* tt_source_open(std::uint32_t kind, std::int64_t time);
// Releases the source's data and descriptor and frees the handle; null is ignored.
void tt_source_close(TravelTimeSource* source);

// The openers (time, folder, handle) -> 0 or -1, and the closers, as the two tables by kind
// call them.
using TtOpener = std::int32_t (*)(std::int64_t time, std::string_view folder, TravelTimeSource* source);
using TtCloser = void (*)(TravelTimeSource* source);
std::int32_t tt_open_mesh_index(std::int64_t time, std::string_view folder, TravelTimeSource* source);
std::int32_t tt_open_mesh_ranges(std::int64_t time, std::string_view folder, TravelTimeSource* source);
std::int32_t tt_open_forecast(std::int64_t time, std::string_view folder, TravelTimeSource* source);
std::int32_t tt_open_statistics(std::int64_t time, std::string_view folder, TravelTimeSource* source);
void tt_close_file(TravelTimeSource* source);
void tt_close_segment(TravelTimeSource* source);

// The forecast segment's key and size from "<folder>/tmp/shm_id.lst" (the first line of id 2);
// false when the file is missing or has no such line (or its size is not a usable one).
bool forecast_segment_lookup(std::string_view folder, std::uint32_t* key, std::size_t* size);
// The forecast time from "<folder>/tmp/tanki_time.txt", or `now` when the file is missing, empty
// or holds 0. A number below 0 or above 0xFFFFFFFF (the handle's u32 time) is a damaged file and
// gives `now` as well: the time context adds spans of hours to the forecast time.
std::int64_t forecast_time_read(std::string_view folder, std::int64_t now);

// The local midnight of the day of `time` (seconds since 1 January 1970, 00:00 UTC), `days`
// days later (negative: earlier).
std::int64_t tt_local_midnight(std::int64_t time, int days = 0);

// The statistics file name "<folder>/stt/<YYYY><MM><suffix><ending>" of the local month of
// `time` for a day type (0 weekday, 1 Saturday, 2 Sunday or holiday); empty for another type.
std::string tt_statistics_path(std::string_view folder, std::int64_t time, std::int32_t dayType,
                               std::string_view ending);

}  // namespace rte
