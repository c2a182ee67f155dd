// The map engine's route exports: route displays per map, each with its route id, its copy of a
// route result block and twelve route points (index 0 the start, 1 to 10 the via points, 11 the
// goal) with comments and markers.
//
// Route ids count up per map from 1 and are never reused, not even after OVMapAllClearRoute.
// Unknown maps give 0 (OVMapGetRouteID -1); unknown route ids give 0 and change nothing. No
// result codes are stored, and no export redraws: the host asks for a redraw.
//
// A route result block is read only during OVMapSetRouteResult: the engine checks its size and
// every offset and count in it against the block and keeps its own copy. A block that fails the
// check is refused (0) and the route keeps the result it had.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/coord_types.h"

#ifndef OVMAP_EXPORT
#define OVMAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A route result block: a route table or one bare route record, little-endian, of the byte size
// passed beside it. The engine reads it as bytes.
struct RouteResult;

inline constexpr std::size_t kRoutePointCommentBytes = 256;  // the field; 255 bytes are kept
inline constexpr int kRoutePointCount = 12;

// A route point as the route control hands it over (300 bytes).
struct RoutePointBlock {
    BearingPoint position;
    char comment[kRoutePointCommentBytes];  // CP932, terminated
    std::int32_t commentVisible;
    std::int32_t enabled;
    std::int32_t markerVisible;
};
static_assert(sizeof(RoutePointBlock) == 300);
static_assert(offsetof(RoutePointBlock, comment) == 32);
static_assert(offsetof(RoutePointBlock, commentVisible) == 288);
static_assert(offsetof(RoutePointBlock, enabled) == 292);
static_assert(offsetof(RoutePointBlock, markerVisible) == 296);

// A new route display, invisible, without a result and with its points disabled: its id, or -1.
OVMAP_EXPORT int OVMapGetRouteID(int id);
OVMAP_EXPORT int OVMapDelRouteID(int id, int routeId);
// Deletes every route display of the map; 1.
OVMAP_EXPORT int OVMapAllClearRoute(int id);
// Keeps a copy of the block as the route's result; a null block or a size of 0 removes the
// result (the route points stay). 0 for a block that fails the check or no memory.
OVMAP_EXPORT int OVMapSetRouteResult(int id, int routeId, const RouteResult* result, int size);
OVMAP_EXPORT int OVMapSetRouteVisible(int id, int routeId, int visible);
// The crossing names of the route shown or not.
OVMAP_EXPORT int OVMapGetCrossPoint(int id, int routeId, int* shown);
OVMAP_EXPORT int OVMapSetCrossPoint(int id, int routeId, int shown);
// Takes route point `index` (0..11) from the block; 0 for another index or a null block.
OVMAP_EXPORT int OVMapSetRoutePoint(int id, int routeId, int index, const RoutePointBlock* point);
