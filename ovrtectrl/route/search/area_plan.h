// The search-area planning of a section: the rectangles of parcels selected in the two area
// grids around the start (O) and end (D) point, grown toward the other point while a side lacks
// weight, shrunk part by part (least important and farthest first) while the block budget is
// exceeded; the planned parcel list the section loads and the traffic mesh list of the section.
//
// An area pattern holds four nibbles: bits 12-15 cells east of the own cell, 8-11 west, 4-7
// south, 0-3 north. 0xFFFF asks for the default 0x2222 and growth, 0 takes the side out.
#pragma once

#include <array>
#include <cstdint>

#include "search/area_geometry.h"

namespace rte {

inline constexpr std::size_t kPlannedMax = 300;      // planned entries before the end mark
inline constexpr std::size_t kAreaListMax = 301;     // listed parcels per side
inline constexpr std::size_t kTrafficMeshListMax = 200; // traffic mesh list entries
inline constexpr std::uint32_t kPlannedEnd = 0xFFFFFFFF;
inline constexpr std::uint16_t kAreaDefaultPattern = 0x2222;
inline constexpr std::uint16_t kShrinkExhausted = 6;
inline constexpr std::uint16_t kErrPlanTooLong = 32129;

// One listed parcel of a side.
struct RteAreaParcel {
    std::uint16_t parcel = 0;
    std::uint16_t size = 0;
    std::uint16_t flags = 0;
    std::uint16_t valueA = 0;
    std::uint8_t col = 0, row = 0;
};

// One entry of the traffic mesh list: the parcel with 0x8000 (O) or 0x4000 (D), 0xFFFF free.
struct RteAreaMeshEntry {
    std::uint16_t parcel = 0xFFFF;
    std::uint32_t key = 0;
};

// The section's two points, from which the planner takes the direction of growth.
void RteSetPlanPoints(const RteCellPosition& o, const RteCellPosition& d);

// The planned parcels (at most 300 entries then 0xFFFFFFFF into `planned`, which holds 301):
// bits 0-15 the parcel, 16-21 its marks, 22 selected around O, 23 around D, 24-31 the low byte
// of its size; sorted by the marks, highest first. Returns the total rounded size, 0 for no
// plan. The grids of both sides must have been built.
std::uint16_t RtePlanSearchArea(std::uint16_t oPattern, std::uint16_t dPattern, std::uint16_t budget,
                                std::uint32_t* planned);

// The octant from O to D and its opposite.
void RteOppositeOctants(std::uint16_t* oDirection, std::uint16_t* dDirection);
std::uint16_t RteWidenPattern(std::uint16_t octant, std::uint16_t pattern);
// Selects every part of the pattern's rectangle around the side's own cell; 1 when a part was
// newly selected.
std::uint16_t RteGrowArea(std::uint16_t pattern, std::uint16_t side);
// Drops the least important selected part of step `step` from the rectangle's border inwards;
// the step it found (the requested one after a drop), 6 when none is left.
std::uint16_t RteShrinkArea(std::uint16_t side, std::uint16_t step, std::uint16_t pattern);
// Lists, cuts and emits the selected parcels of the sides whose weight pointer is given.
std::uint16_t RteCollectAreaUnits(std::uint16_t* oWeight, std::uint16_t* dWeight, std::uint32_t* planned);
// Adds a side's listed parcels to the traffic mesh list; `count` 0 starts a new list.
void RteBuildAreaMeshList(std::uint16_t* count, std::uint32_t parcelCount, std::uint16_t side);

// The listed parcels of a side (after the last collection) and their number.
const std::array<RteAreaParcel, kAreaListMax>& RteAreaParcels(std::uint16_t side);
std::uint16_t RteAreaParcelCount(std::uint16_t side);
// The traffic mesh list.
const std::array<RteAreaMeshEntry, kTrafficMeshListMax>& RteAreaMeshList();

}  // namespace rte
