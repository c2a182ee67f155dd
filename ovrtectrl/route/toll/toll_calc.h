// Tolls of a calculated route, per toll body, and the merged toll records.
//
// The route is priced once for each toll body (BODY00 to BODY06 under the data path) whose
// fare volume is open: it is cut into toll sections (at most 12), the entrance and exit gates
// of each section are found in the gate-to-route-link tables, the fare is looked up in the fare
// block of the entrance gate (a section that passes a fare boundary is priced in segments, one
// pass each), gates and lines are named, and the body's special charges are added. The per-body results merge into one list of TollRecord entries that carries the charge
// of every body side by side (the fare x 10; 0 for a body without result).
//
// A body whose data is missing or damaged has no result (its run answers -1, or its file is not
// open, and its column stays 0) and, on a route with toll links, counts as failed: its tolls
// read as not priced, never as none. The route itself is never refused for its tolls. What a run finds goes to the
// toll log (RteTollSetLog) in the system's texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "result/stream_readers.h"
#include "toll/toll_blocks.h"

namespace rte {

inline constexpr std::size_t kTollSectionsMax = 12;
inline constexpr std::size_t kTollCandidatesMax = 15;
inline constexpr std::uint32_t kTollNearMetres = 5000;
inline constexpr int kTollPassesMax = 11;
inline constexpr std::size_t kTollRouteSectionsMax = 12;

// One link of the route's link string, in route order.
struct RteTollLink {
    std::uint16_t mesh = 0;     // the route mesh (parcel) of the link
    std::uint16_t link = 0;     // bits 0 to 13 of the link word
    std::uint16_t level = 0;    // bits 14 and 15: 0 ordinary road, 1 or 2 toll road, 3 neither
    std::uint16_t section = 0;  // route section number
    std::uint32_t metres = 0;   // the driven length
    bool present = true;        // false: an item whose data is missing (ends an open toll section)
};

// The link string of the route in the result streams (stream 2 with its access path records):
// the parcel-group links of the first 12 sections, each access path run an ordinary link that
// no gate lists (link number 0xFFFF). False when the stream holds no section.
bool RteTollRouteFromStream(RteStreamBytes stream2, std::vector<RteTollLink>* route);

// One priced fare segment of a toll section (60 bytes).
struct RteTollEntry {
    char entranceLine[kTollNameBytes] = {};
    char entranceGate[kTollNameBytes] = {};
    char exitLine[kTollNameBytes] = {};
    char exitGate[kTollNameBytes] = {};
    std::uint32_t charge = 0;  // fare table value
    std::uint16_t entranceMesh = 0, entranceLink = 0;
    std::uint16_t exitMesh = 0, exitLink = 0;
};
static_assert(sizeof(RteTollEntry) == 60);

// The result of one body: per toll section its entries.
struct RteTollBodyResult {
    std::vector<std::vector<RteTollEntry>> sections{};
};

// One body's run over the blocks of the selected toll body (RteSelectBody) and the special
// charges in `bodyDirectory`: 0 with the result (null when the route has no toll section), or
// -1 with `result` untouched.
int RteCalcToll(std::string_view bodyDirectory, const std::vector<RteTollLink>& route,
                std::unique_ptr<RteTollBodyResult>* result);

// Adds the special charges to the entries they apply to; the sum applied.
std::int64_t RteApplySpecialTolls(const std::vector<RteSpecialToll>& table, const std::vector<RteTollLink>& route,
                                  RteTollBodyResult* result);

// The merged output record (84 bytes).
struct TollRecord {
    char entranceLine[14] = {};
    char entranceGate[14] = {};
    char exitLine[14] = {};
    char exitGate[14] = {};
    std::uint32_t charge[7] = {};  // per toll body: fare x 10
};
static_assert(sizeof(TollRecord) == 84);

// The results of the seven bodies; `failed` marks a body whose run answered -1 (its data is
// there but the route's toll sections could not be priced with it).
struct RteTollBodyResults : std::array<std::unique_ptr<RteTollBodyResult>, 7> {
    std::array<bool, 7> failed{};
};

// The merged records of the body results: none when no body has a result or when two bodies
// split the route differently (other section counts, or other entry counts in a section).
std::vector<TollRecord> RteMergeTollRecords(const RteTollBodyResults& bodies);

// Per body: true when the route's tolls are not priced by it, so that its charges in the records
// do not stand for the route: its run failed, or the bodies split the route differently and
// none of their charges reach the `records` merged records.
std::array<bool, 7> RteTollUnpriced(const RteTollBodyResults& bodies, std::size_t records);

// Every body in turn: selects it, empties the block cache and runs RteCalcToll; then selects no
// body. A body whose file is not open has no result, and counts as failed when the route has a
// toll link (its tolls are not known, which is not "no toll"). The number of bodies with a result.
int RteCalcTollBodies(const std::vector<RteTollLink>& route, RteTollBodyResults* results);

// The toll log: every text a run reports (CP932), to one hook; null removes it.
using RteTollLogHook = void (*)(const std::string& text);
void RteTollSetLog(RteTollLogHook hook);

}  // namespace rte
