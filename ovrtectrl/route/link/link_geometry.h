// Geometry on the points of detailed link data: the nearest point of a segment, the length and
// the search cost of a step between two points, the penalty of a turn at a node, and the
// direction of a vector in 256 steps per turn.
//
// Positions are the mesh-relative 10-bit coordinates of the points (0..512 each way), or
// differences of them; a point of a neighbouring mesh is given in this mesh's frame (shifted by
// 512 per mesh).
#pragma once

#include <array>
#include <cstdint>

#include "link/detail_link.h"

namespace rte {

// The point of the segment (x1, y1)-(x2, y2) nearest to the origin (the segment is given
// relative to the query point) and its squared distance.
std::int64_t RteNearestOnSegment(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                 std::int32_t y2, std::int32_t* fx, std::int32_t* fy);

// Metres between two positions of a block: the differences scaled by the block's width and
// height per 512 units; a block of kind 0x11, or one without both, counts 2260 by 1848 metres.
std::uint32_t RteDetailStepLength(const RteDetailBlock& block, int x1, int y1, int x2, int y2);
// The octagonal length of a step, max + min x 53 / 128 of the coordinate differences. Variants
// 2 and above would add a correction by direction that no data of this system defines: every
// caller passes variant 1, and any variant counts as 1.
std::uint32_t RteDetailStepCost(int x1, int y1, int x2, int y2, int variant, int dir);
// The penalty of going from a through `node` to b: 2 straight on, 15 turning back, 10 a turn.
std::uint16_t RteTurnPenalty(int ax, int ay, int bx, int by, int nodeX, int nodeY);

// A position of a coarse block (kind 0x11, units five times larger) as the fifth index (0..4) of
// the detailed mesh that holds it and the position inside that mesh.
void RteCoarseToDetail(int coarse, int* sub, int* position);

// The direction of (dx, dy) in 256 steps per turn (0 = +x, 64 = +y, 128 = -x, 192 = -y),
// rounded to the nearest step; (0, 0) gives 0.
std::uint8_t RteDirectionAngle(std::int32_t dx, std::int32_t dy);
// The table behind it: T[0] = 0, T[k] = round(65536 x tan((k - 0.5) x pi / 128)), k = 1..32,
// computed once from that definition.
const std::array<std::uint32_t, 33>& RteDirectionAngleTable();

}  // namespace rte
