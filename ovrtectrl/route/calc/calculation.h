// The local calculation sequence: from the engine's request to the packed route result and the
// route summary. The data set is opened for the run (the last run's stays open while its files
// are the same); the search is prepared (work memory, route points, search conditions, avoid
// list), run section by section, and its route written into a route record, summarised and
// packed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "request/request_intake.h"
#include "result/stream_readers.h"
#include "search/area_geometry.h"
#include "store/block_cache.h"
#include "toll/toll_calc.h"

namespace rte {

inline constexpr std::size_t kSearchWorkBytes = 253680;
inline constexpr std::size_t kPackingBytes = 921616;
inline constexpr std::size_t kShapeScratchBytes = 307200;
inline constexpr std::size_t kSummaryRecordBytes = 116;
inline constexpr std::uint16_t kErrRoutePointMissing = 32072;
inline constexpr std::size_t kEnvValueMax = 255;

// The route summary: 37 words of times and distances.
//   0 highway time (s), 1 other time (s), 2 ferry time (s),
//   3 + 2 c + h the distance (m) on links of road class c with highway flag h, 35 and 36 zero.
struct RouteSummary {
    std::uint32_t words[37];
};
static_assert(sizeof(RouteSummary) == 148);
inline constexpr std::size_t kSummaryHighwayTime = 0;
inline constexpr std::size_t kSummaryOtherTime = 1;
inline constexpr std::size_t kSummaryFerryTime = 2;
inline constexpr std::size_t SummaryDistanceWord(unsigned roadClass, unsigned highway) {
    return 3 + 2 * roadClass + highway;
}

// What the calculation hands its caller.
struct RteOutputHeader {
    std::vector<std::uint8_t> packed;           // the packed result
    bool havePacked = false;
    std::array<std::uint32_t, 2> errors{};      // slot 2 (index 1): the search's error code
    RteTollBodyResults tolls{};                 // per-body toll results
};

// The memory of the calculation's large blocks (search work, summary record, packing area,
// final result). Tests may replace it to make an allocation fail; null restores the default.
using RteCalcAllocator = void* (*)(std::size_t size);
void RteSetCalcAllocator(RteCalcAllocator allocator);

// ---- path table ----
void RteSetEnvTable(const char* dataPath);
// The entry's value, or null for a name not in the table.
const char* RteGetEnv(const char* name);

// ---- route points and conditions ----
// A coordinate text pair in engine units (x 655,360 per degree east, y 983,040 per degree from
// 90 degrees south); both 0 when a text gives more than 180 (longitude) or 90 (latitude) degrees.
void RteParseCoordText(const RteInternalPoint& point, std::int32_t* x, std::int32_t* y);
void RteToMeshPosition(std::int32_t x, std::int32_t y, RteCellPosition* cell);
// Fills RteRoutePoints() from the request: 0, or 32072 recorded when the start or goal is missing.
std::uint16_t RteSetRoutePoints(const RteInternalRequest& request);
// The search conditions of search number `number` from the request.
void RteSetConditions(const RteInternalRequest& request, std::uint16_t number);
// The condition word that RteSetConditions derives from a request.
std::uint16_t RteConditionWord(const RteInternalRequest& request, std::uint16_t number);

// ---- summary and packing ----
// Loads the route data blocks of every parcel-group link of the stream as they are stored (the
// search's copies, whose words it re-encoded, are released before), for the summary's road
// classes; false when one cannot be read. Unloaded by RteUnloadRouteBlocks.
bool RteLoadRouteBlocks(RteStreamBytes stream2);
void RteUnloadRouteBlocks();
// The summary of the route in the link stream: per section its access path runs (class 10
// roads off the highway, timed at 20 km/h) and its links with the lengths and times of their
// stored records (the section's first and last links the length driven on them and the time in
// that share; the time of the connection from the link before, when the link has one, in place
// of its own), under the speed factors when `speedSwitch` (the route data number, 0 below route
// data version 20700) is not 0. `accessSeconds` receives the time of the access path runs. 0, or
// -1 when its work record cannot be had; a link whose block cannot be read ends the summary with
// what was added so far.
inline constexpr std::int32_t kSpeedFactorVersion = 20700;
int RteBuildRouteSummary(RteStreamBytes stream2, std::uint32_t speedSwitch, RouteSummary* summary,
                         std::uint32_t* accessSeconds = nullptr);
// Writes the route record of the stream (timed from the request time) and packs it behind the
// 16-byte route table. 0 or -1.
int RtePackResult(RteStreamBytes stream2, std::int64_t requestTime, std::vector<std::uint8_t>* packed);

// ---- the sequence ----
// The traffic mode the current (or last) calculation runs in: the request's mode, or 0 when the
// traffic time mode (2) could not be entered (the converter's tables or the travel-time sources
// could not be had).
std::uint8_t RteTrafficMode();
// Opens the data set (keeping the one of the last calculation while its files are the same),
// runs the calculation and frees the blocks it read: 0 or 1 (success), -1, or a search error
// code (32031 to 32243).
int RteCalculate(const RteInternalRequest& request, std::uint32_t* routeDataNo, const char* avoidText,
                 std::size_t avoidLength, RteOutputHeader* header, RouteSummary* summary);

}  // namespace rte
