// The route-point markers, kept as generated data (route_bitmaps.py writes route_bitmaps.cc).
//
// Each marker is a symbol picture of 3 planes of 16 x 16 dots as the symbol blitter reads it:
// u8 plane count, u8 width, u8 height, then per plane 16 rows of 2 bytes, top row first, most
// significant bit the leftmost dot. Plane 0 is the rim, plane 1 the face, plane 2 the glyph.
#pragma once

#include <cstdint>

inline constexpr int kRouteMarkerCount = 12;
inline constexpr int kRouteMarkerSide = 16;
inline constexpr int kRouteMarkerPlanes = 3;

// Index 0 the start ("S"), 1 to 10 the via points (their numbers), 11 the goal ("G").
extern const std::uint8_t* const kRouteMarkerBitmaps[kRouteMarkerCount];
