// The route shape writer and the position conversions.
//
// The writer turns the result streams of a calculation into the route record of the result
// block: per section its distances and times, its base points, every detailed point of its links
// as a shape point (with the crossing, break and toll flags) and its crossing names. The points
// come from the shape tracer, link by link through the section's positions (start access path
// runs, the links of the parcel groups, end access path runs), and reach the record through the
// point emitter: each (mesh, level, point) is read from its detailed block, turned into an
// absolute position and written as the offset from the south-west corner of its third-level mesh,
// whose corner is the base point.
//
// Positions: a layer position is two u16 whose high 12 bits count secondary meshes from 0 degrees
// east and from 90 degrees south and whose low 4 bits give the cell for layers 0 and 1; a
// detailed point is the layer-1 position of its mesh with the point's coordinates as offsets, a
// coarse point the layer-2 position of its mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geodata/coords.h"
#include "geodata/mesh.h"
#include "result/shape_tracer.h"
#include "result/stream_readers.h"

namespace rte {

// ---- position conversions ----

// The south-west corner of a third-level mesh, and the third-level mesh that holds a point.
void RteMeshCodeToAbs(AbsolutePoint* point, const RegionalMeshCode& code);
void RteAbsToMeshCode(RegionalMeshCode* code, const AbsolutePoint& point);
// The mesh code of a point followed by its position inside the third-level mesh (x, y & 0x3FFF).
struct RteMeshCodeOffset {
    RegionalMeshCode code{};
    std::uint16_t x = 0, y = 0;
};
void RteAbsToMeshCodeOffset(RteMeshCodeOffset* out, const AbsolutePoint& point);

// The 256 x 256 grid of secondary meshes from 122 degrees east, 24 degrees 40 minutes north:
// index bytes column, row.
struct RteMesh2Index {
    std::uint8_t column = 0, row = 0;
};
void RteMesh2IndexToAbs(AbsolutePoint* point, RteMesh2Index index);
// -1 when a byte was clamped to 0..255, else 0.
int RteAbsToMesh2Index(RteMesh2Index* index, const AbsolutePoint& point);

struct RteLayerPosition {
    std::uint16_t x = 0, y = 0;
};
struct RteLayerPoint {
    RteLayerPosition position{};
    std::int16_t dx = 0, dy = 0;
};
inline constexpr std::uint16_t kLayerCount = 6;
// 0, or -1 for a layer above 5.
int RteLayerPosToAbs(AbsolutePoint* point, RteLayerPosition position, std::uint16_t layer);
int RteAbsToLayerPos(RteLayerPosition* position, const AbsolutePoint& point, std::uint16_t layer);
int RteLayerPointToAbs(AbsolutePoint* point, const RteLayerPoint& p, std::uint16_t layer);

// The absolute position of a detailed (level 1) or coarse (level 2) point of a route block;
// false when the block or the point cannot be read.
bool RteTracePointToAbs(const RteTracePoint& p, AbsolutePoint* out);
// The absolute position of (x, y) in the detailed (level 1) or coarse (level 2) mesh whose mesh
// code halves are given (x word first); false for another level.
bool RteMeshPointToAbs(std::uint16_t meshHigh, std::uint16_t meshLow, std::uint16_t level, int x, int y,
                       AbsolutePoint* out);

// ---- the shape writer ----

inline constexpr std::size_t kShapePointsMax = 65536;
inline constexpr std::size_t kShapeBasesMax = 8192;
inline constexpr std::size_t kShapeCrossingsMax = 4096;
inline constexpr std::size_t kShapeAreaBytes = 307200;
inline constexpr std::uint16_t kShapeErrRead = 1;     // a route block without link table
inline constexpr std::uint16_t kShapeErrBlock = 2;    // a route block could not be had
inline constexpr std::uint16_t kShapeErrMemory = 16;  // work buffers not available
inline constexpr std::uint16_t kShapeErrFull = 17;    // a limit or the area is full
inline constexpr std::uint16_t kShapeErrSection = 18; // a section could not be read
inline constexpr std::uint16_t kShapeErrTime = 0xFFFF;

// The travel time in seconds of a link or run of a section (its length in metres given), from
// the travel-time service of the calculation; false when it cannot be had.
using RteShapeLinkTime = bool (*)(const RteLinkInfo& info, std::uint32_t metres, std::uint32_t* seconds,
                                  void* context);

// Moves the clock of the time function on by `seconds` (a turn time).
using RteShapeAdvance = void (*)(std::uint32_t seconds, void* context);

// Writes the route record of the route in the result streams (stream 2 with the access path
// records behind it) into `record`: 0, or one of the writer's error codes above, or the code of
// a failed trace. Each link of a section's parcel groups is a piece of the drawn line: its
// points run from its own start point, and its last point carries the break flag; a section's
// first point is its start point's foot on the road and its last point its end point's. A link of a section's parcel groups adds the turn time of its entry in the
// section's link list (link_lists.h; none when the section has no list) to its time and moves
// the clock on by it through `advance`.
std::uint16_t RteMakeShape(RteStreamBytes stream2, std::vector<std::uint8_t>* record, RteShapeLinkTime time,
                           void* context, RteShapeAdvance advance = nullptr);

}  // namespace rte
