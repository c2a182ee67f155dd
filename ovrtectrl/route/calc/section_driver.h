// The section driver of a local route search: for each section between two consecutive route
// points the loads around its ends, the start and end candidate links (access search on the
// detailed data, then the candidate search), the search-area plan under the block budget, the
// network blocks prepared and searched, and the section recorded; a failed section repeated as a
// far section and then with the other side retried. After the last section the route link
// string is written into the result streams and kept in the result slot.
#pragma once

#include <array>
#include <cstdint>

#include "search/area_geometry.h"
#include "search/candidate.h"

namespace rte {

inline constexpr std::size_t kRoutePointsMax = 12;
inline constexpr std::uint16_t kRoleStart = 128;
inline constexpr std::uint16_t kRoleGoal = 64;

// Codes of the driver (recorded with RteSetError unless said otherwise).
inline constexpr std::uint16_t kDriverStepFailed = 0x8D02;   // a called step recorded its own error
inline constexpr std::uint16_t kErrSearchMethod = 32067;     // method or sub-method not supported
inline constexpr std::uint16_t kErrDistanceBudget = 32097;   // too long, or link counts differ
inline constexpr std::uint16_t kErrUpperBudgetMulti = 32178; // upper-level blocks over the budget
inline constexpr std::uint16_t kErrUpperBudgetSingle = 32176;
inline constexpr std::uint16_t kErrNoStartCandidate = 32168;
inline constexpr std::uint16_t kErrNoEndCandidate = 32160;   // 32160..32165 by the end point's kind
inline constexpr std::uint16_t kErrNoArea = 32208;           // 32208..32243 by both points' kinds
inline constexpr std::uint16_t kErrSectionFailed = 32089;
inline constexpr std::uint16_t kErrNoRouteLinks = 32087;
inline constexpr std::uint16_t kBlockBudget = 3468;
inline constexpr std::uint32_t kDistanceBudget = 136532;

// The route points of the calculation, in travel order (start, via points, goal).
struct RteRoutePointTable {
    std::array<RteRoutePoint, kRoutePointsMax> points{};
    std::uint16_t count = 0;
};
RteRoutePointTable& RteRoutePoints();

// The method selection of the search conditions the dispatch reads.
struct RteSearchMethod {
    std::uint8_t method = 3;     // bits 2-3 of the flag byte
    std::uint8_t subMethod = 1;  // bits 0-3 of the search number byte
    bool narrowWay = false;
    std::uint8_t startRoad = 0;  // 0, 1 or 2
    bool tollPreferred = false;  // toll-road preference 0x8000
    bool startHeading = false;   // direction effective
    std::uint8_t heading = 0;    // 1/256 turn counter-clockwise from east
};
RteSearchMethod& RteSearchMethodOf();

// The end code of the end point's kind when no end candidate is found (32160..32165), and of
// both points' kinds when no area can be planned (32208..32243).
std::uint16_t RteNoEndCandidateCode(std::uint16_t endKind);
std::uint16_t RteNoAreaCode(std::uint16_t startKind, std::uint16_t endKind);

// Dispatch by the search method: method 3 with sub-method 1 runs RteSearchSection(1). 0 or the
// driver's code; 32067 recorded for another method or sub-method.
std::uint16_t RteRunSearch(std::uint16_t number);
// The driver over the route points of RteRoutePoints(). 0, a recorded route-engine code, 0x8D02
// after a step that recorded its own error, or 32031 (not recorded) when the link string copy
// cannot be read. On success the result slot holds the route and its link stream; every loaded
// slot and work slot is released however the driver ends.
std::uint16_t RteSearchSection(std::uint16_t mode);

// What the driver leaves for the calculation: per section its start and end candidates as used
// and its strategy; the number of sections searched; the near-access flag.
struct RteDriverSummary {
    std::uint16_t sections = 0;
    std::array<std::uint16_t, 11> strategy{};
    std::uint32_t nearAccess = 0;
    std::uint16_t lastCode = 0;   // the last network search's answer
    std::uint16_t retries = 0;    // sections repeated
};
const RteDriverSummary& RteLastDriverRun();

}  // namespace rte
