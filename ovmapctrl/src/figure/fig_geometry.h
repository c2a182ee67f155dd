// Figure geometry: conversions between metres, dots and absolute units, ellipse points and the
// circle polygon that figures and the distance rings share.
#pragma once

#include <cstdint>

#include "geodata/coords.h"

struct MapViewTransform;

// A per-axis pair of absolute units or dots.
struct FigVector {
    std::int32_t x;
    std::int32_t y;
};

// Metres as absolute units: x = m x 16,384 / 1,136 and y = m x 16,384 / 928, floored. 0 when
// m / 1,136 (or m / 928) exceeds 32,768.
int FigMetresToAbs(std::uint32_t metres, FigVector* out);
// Metres as dots at the view's scale denominator and data level (the level's metres per mesh
// side), signed, per axis.
FigVector FigMetresToDots(const MapViewTransform& view, std::int32_t metres);
// The point of an ellipse of radii r.x, r.y at an angle in degrees (counter-clockwise from east,
// y to the north).
FigVector FigEllipsePoint(const FigVector& r, std::int32_t degrees);

inline constexpr int kFigCirclePoints = 361;
// The closed circle polygon of radii r around the centre: point i at i degrees, the last point
// the first again.
void FigCirclePolygon(const AbsolutePoint& centre, const FigVector& r,
                      AbsolutePoint out[kFigCirclePoints]);
