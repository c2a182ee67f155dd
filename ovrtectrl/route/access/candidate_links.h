// The start and end candidate links of a section: the scan of the detailed (or coarse) link data
// around a route point for road stretches within the search radii, the selection of a balanced
// set by road group, the two directions of each stretch and their ranking, and the small helpers
// the section driver uses on the candidate arrays (the class of a route point, dropping the best
// rank, moving coarse candidates into the detailed frame).
//
// Road groups: group 3 when the record's attr has bit 15 clear; with bit 15 set, group 2 when
// its road class (attr & 0x3C00) lies above 0x800 and below 0x3C00, else group 1.
#pragma once

#include <cstdint>

#include "search/area_geometry.h"
#include "search/candidate.h"

namespace rte {

inline constexpr std::uint16_t kCandidateOverflow = 0xFFFF;
inline constexpr std::size_t kRawCandidates = 4096;
inline constexpr std::size_t kNearestCandidates = 25;
inline constexpr std::size_t kDirectedCandidates = 16;  // the most an array holds
inline constexpr std::uint16_t kCandidateOneWay = 0x8000;  // link bit during the scan

// Route point classes.
inline constexpr std::uint16_t kPointClassPlain = 0;
inline constexpr std::uint16_t kPointClassFacility = 0x100;
inline constexpr std::uint16_t kPointClassSite = 0x200;
inline constexpr std::uint16_t kPointClassStation = 0x300;

struct RteCandidateParams {
    std::uint8_t rankMode = 0;    // 0, 1 or 2
    std::uint8_t direction = 0;   // wanted direction at the point (256 steps a turn), mode 2
    std::uint16_t radius1 = 51, radius2 = 256, radius3 = 256;  // per road group
    std::uint16_t quota1 = 6, quota2 = 4, quota3 = 6;          // directed candidates per group
    std::uint32_t nearLimit = 164;  // squared-distance limit of mode 2
    std::uint16_t tolerance = 32;   // direction tolerance of mode 2
    // Filled by the section driver for mode 0: the class of the route point (RtePointKindClass),
    // and whether another route point follows the D point within 5 units of it.
    std::uint16_t pointClass = kPointClassPlain;
    bool nearFollowing = false;
};

// The class of a route point from its kind code: 0x100, 0x200, 0x300 or 0.
std::uint16_t RtePointKindClass(std::uint16_t kindCode);

// Scans the blocks of `kind` (0x13 or 0x11) of the meshes in `meshList` (ended by key
// 0xFFFFFFFF; each entry gives the point in that mesh's frame) and fills `out` (17 slots) with
// the ranked directed candidates, end mark behind them. With a requested link (reqParcel,
// reqLink; both 0xFFFF for none) only that link survives, in one direction. `side` 0 is the O
// side, 1 the D side. Returns the count (0 = none, `out` starts with the end mark) or 0xFFFF
// when the raw candidates overflowed (`out` is then not valid).
std::uint16_t RteFindCandidateLinks(const RteMeshListEntry* meshList,
                                    const RteCandidateParams& params, RteCandidate* out,
                                    std::uint16_t reqParcel, std::uint16_t reqLink,
                                    std::uint16_t side, std::uint16_t kind);

// The candidates of a failed attempt, saved by the section driver before it retries a section
// with relaxed rules; the scan of the retry drops them (search state bit 0x4000 without 0x100).
// A null array forgets them.
void RteSaveRetryCandidates(const RteCandidate* array);

// When some candidate after the first has a larger rank than the first, removes all candidates
// before it and returns 0; else leaves the array and returns 0xFFFF.
std::uint16_t RteDropBestRank(RteCandidate* array);

// Moves `count` candidates found in coarse data into the detailed frame: the segment's start
// offset moves to `coarsePoint`, `fromPoint` becomes 0xFFFF, the mesh code gets the detailed
// mesh of the foot and the foot its position in that mesh.
void RteCoarseToDetail(std::uint16_t count, RteCandidate* array);

}  // namespace rte
