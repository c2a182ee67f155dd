// The route displays of a map: each with its route id, its copy of a route result block (and the
// routes decoded from it), visibility, crossing-name switch and twelve route points.
//
// A copy of a map (OVMapCopyWindow) shares the displays and the id counter with its source; the
// last map that holds them frees them.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "geodata/coords.h"
#include "ovmapctrl/route.h"
#include "route_block.h"

// A route point on the map: where it is, its comment and what of it is drawn.
struct RouteDisplayPoint {
    AbsolutePoint position{};
    std::int32_t commentX = 25;  // the comment box from the point, in dots
    std::int32_t commentY = -25;
    char comment[kRoutePointCommentBytes] = {};
    std::int32_t enabled = 0;
    std::int32_t markerVisible = 0;
    std::int32_t commentVisible = 0;
};

struct RouteDisplay {
    std::int32_t id = 0;
    RouteDisplayPoint points[kRoutePointCount];
    std::int32_t visible = 0;
    std::int32_t crossNamesShown = 0;
    bool hasResult = false;
    std::vector<std::uint8_t> result;  // the caller's block as it was handed over
    RouteDecoded routes;               // decoded from it
};

struct RouteDisplayState {
    std::int32_t lastId = 0;
    std::list<RouteDisplay> displays;  // in the order they were made
};
