// The route shape tracer: for a link of a section's parcel groups, the stretches of detailed link
// records that carry the link's number, found at the cursor's node through the node ring and
// followed from mesh to mesh through the boundary tables; for a run of an access path, the points
// between its first and last point offsets. The points are collected as (mesh code, data level,
// point offset) entries and handed to the packing's point emitter, or, for the first and last
// links of a section and a link with both class bits, left to the caller.
//
// Detailed blocks are reached through the route block cache: one block per data level (1: kind
// 0x13, 2: kind 0x11), kept between calls. Every walk is bounded (8 ring steps, 32 mesh hops, 256
// points a record) and every offset is checked against the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/detail_link.h"
#include "result/stream_readers.h"

namespace rte {

// A cursor and a list entry: the mesh code high half first, the data level, the point's word
// offset from its block's directory.
struct RteTracePoint {
    std::uint16_t meshHigh = 0, meshLow = 0;
    std::uint16_t level = 1;
    std::uint16_t point = 0;
    friend bool operator==(const RteTracePoint&, const RteTracePoint&) = default;
};
static_assert(sizeof(RteTracePoint) == 8);

// The section's own start and end points for the trim (offset 0: none); mode 2 compares the
// mesh halves with their low 4 bits cleared.
struct RteTraceEnds {
    std::uint16_t startPoint = 0, startMeshHigh = 0, startMeshLow = 0, startMode = 1;
    std::uint16_t endPoint = 0, endMeshHigh = 0, endMeshLow = 0, endMode = 1;
};

// The point emitter: receives a link's points; 0 on success, another code ends the trace.
using RteShapeEmitter = std::uint16_t (*)(const RteLinkInfo& info, const RteTracePoint* points, std::size_t count,
                                          void* context);

inline constexpr int kTraceRingMax = 8;
inline constexpr int kTraceHopsMax = 32;
inline constexpr std::size_t kTraceTableMax = 256;
inline constexpr std::size_t kTraceListStep = 256;

// The route data block of a detailed mesh at level 1 (kind 0x13) or 2 (kind 0x11), one kept per
// level; false when the level is not 1 or 2 or the block cannot be had.
bool RteRouteBlock(std::uint16_t meshHigh, std::uint16_t meshLow, std::uint16_t level, RteDetailBlock* out);
// Releases the kept blocks.
void RteRouteBlocksRelease();

// Traces a link (info.where 0) or an access path run (where 1 or 2) from the cursor; `direction`
// 1 travels with the route, 0 against it. Codes: 0 done; 1 no directory, a ring longer than 8, more
// than 32 hops, a walk that left its record, a boundary without match, no memory; 2 the cursor's
// block missing; 3 the neighbour's block missing; 0xFFFF no stretch of the link at the first node;
// else the emitter's code. The list keeps what was collected and not emitted.
std::uint16_t RteTraceLinkShape(const RteLinkInfo& info, RteTracePoint* cursor, int direction,
                                const RteTraceEnds& ends, std::vector<RteTracePoint>* list,
                                RteShapeEmitter emit, void* context);

// The point where a link's whole extent begins in a block: a candidate query of the parcel and
// link on the mesh of `location` (its u32 at words 2-3) is located with op 2 in the data kind of
// the location's word 1. 0 with the point's word offset, or -1.
int RteLocateLinkAt(const std::uint16_t location[4], std::uint16_t parcel, std::uint16_t link, std::uint16_t* point);

// The neighbouring mesh across a crossing (bits 13-15: 1 row up, 2 column down, 3 column up, 4
// row down), one detailed mesh at level 1 and one coarse mesh (5) at level 2.
std::uint32_t RteNeighbourMesh(std::uint32_t mesh, std::uint16_t level, std::uint16_t crossing);

// The crossing name of the point at word offset `point` of a block: at most 16 bytes, cut before
// a double-byte character that would not fit; -1 when the point has none.
int RteCrossingName(const RteDetailBlock& block, std::uint16_t point, char name[16], std::uint16_t* length);

}  // namespace rte
