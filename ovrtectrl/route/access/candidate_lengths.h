// The lengths of the candidate links: from a candidate's foot along its upper-level link to the
// link's end in the travel direction, walked on the detailed data across records and meshes,
// with the coarse data as the fallback; the points where the walk crosses mesh edges, kept in a
// pool shared by the candidates of a calculation; and the locator of a candidate's link in a
// block.
//
// Lengths: detailed walks count 4 metres a unit; coarse walks count octagonal coarse units,
// which the rating multiplies by 5. 0x7FFF is an unknown length.
#pragma once

#include <array>
#include <cstdint>

#include "search/candidate.h"

namespace rte {

inline constexpr std::uint16_t kLengthUnknown = 0x7FFF;
inline constexpr std::size_t kCandidatePointPool = 240;
inline constexpr std::size_t kWalkPointsMax = 20;
inline constexpr int kTraceStepLimit = 2000;

// One recorded point of a walk: the detailed mesh, the position in it, the point's word offset
// in its block, and the length walked up to it.
struct RteCandidatePoint {
    std::uint16_t meshLow, meshHigh;
    std::uint16_t x, y;
    std::uint16_t point;
    std::uint16_t length;
};
static_assert(sizeof(RteCandidatePoint) == 12);

// Empties the pool (the section driver does at the start of a calculation).
void RteCandidatePointsReset();
// The pool and the number of points it holds.
const RteCandidatePoint* RteCandidatePoints(std::uint16_t* count);
// The first pool index and the number of points that `upperAux` names (count 0 for 0xFFFF).
void RteCandidatePointsOf(std::uint16_t upperAux, std::uint16_t* first, std::uint16_t* count);

// Rates `count` candidates of a side (0 O, 1 D): each one's `upperDistance` from the detailed
// walk, or 5 x the coarse walk where the coarse rating gives one; `coarsePoint` is located.
void RteRateCandidates(std::uint16_t count, RteCandidate* array, std::uint16_t side);
// The coarse rating of one candidate (see RteRateCandidates): a coarse length or 0x7FFF.
std::uint16_t RteRateCoarse(std::uint16_t side, std::uint16_t length, RteCandidate* candidate);
// Follows the candidate's upper-level link from its foot (ops 1 and 2) or from its start point
// (op 3) in the travel direction on the blocks of `kind`: the summed length or 0x7FFF. Ops 1 and
// 3 record the mesh-edge points of the walk in the pool and set `upperAux`.
std::uint16_t RteTraceLink(int op, std::uint16_t kind, RteCandidate* candidate);
// Finds the candidate's link in the block of `kind` for its mesh and sets `fromPoint` and
// `toPoint`: op 1 the segment nearest the foot (or, with a match position other than 0xFFFF, the
// first segment that starts there), op 2 the ends of the link's whole extent. 0, or 0x7FFF when
// the link or the block is not found.
std::uint16_t RteLocateLink(int op, std::uint16_t kind, RteCandidate* candidate,
                            std::uint16_t matchX = 0xFFFF, std::uint16_t matchY = 0xFFFF);

}  // namespace rte
