// Figure geometry: conversions between metres, dots and absolute units, directions, ellipse
// points and the circle polygon that figures and the distance rings share; the frame a figure is
// drawn or hit-tested in, arrow heads and the shifted line of an offset line.
#pragma once

#include <cstdint>
#include <vector>

#include "geodata/coords.h"
#include "geodata/geometry.h"
#include "map_view.h"

struct FigItem;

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
// Dots as metres, the other way; 0 on an axis where a mesh side spans no whole dot.
FigVector FigDotsToMetres(const MapViewTransform& view, std::int32_t dots);
// The direction of a vector (y to the north) in whole degrees 1..360: east 360, north 90, west
// 180, south 270; (0, 0) gives 90.
std::int32_t FigDirection(std::int64_t dx, std::int64_t dy);
// The point of an ellipse of radii r.x, r.y at an angle in degrees (counter-clockwise from east,
// y to the north).
FigVector FigEllipsePoint(const FigVector& r, std::int32_t degrees);

inline constexpr int kFigCirclePoints = 361;
// The closed circle polygon of radii r around the centre: point i at i degrees, the last point
// the first again.
void FigCirclePolygon(const AbsolutePoint& centre, const FigVector& r,
                      AbsolutePoint out[kFigCirclePoints]);

// The view a figure is drawn or hit-tested in: its absolute rectangle (top the smaller y) and its
// surface rectangle in dots (edges inclusive). Drawing converts through the open drawing pass,
// hit tests through the view last drawn.
struct FigFrame {
    const MapViewTransform* view = nullptr;
    GeoRect viewRect{};
    GeoRect dotRect{};
    int inPass = 0;

    // A position as a surface dot; 0 when it cannot be placed.
    int ToDot(const AbsolutePoint& p, MapDot* out) const;
    int ToAbs(const MapDot& d, AbsolutePoint* out) const;
    // 1 when the bounding rectangle of the points meets the view's rectangle.
    int Meets(const AbsolutePoint* points, std::int32_t count) const;
};
FigFrame FigDrawFrame(const MapViewTransform* view);
FigFrame FigHitFrame(const MapViewTransform* view);

// A shape clipped to the frame (mode 0 polyline, 1 polygon, 2 circle) as surface dots; 0 when
// nothing of it is left or no memory.
int FigClipToDots(const FigFrame& frame, int mode, const AbsolutePoint* points,
                  std::int32_t count, std::vector<MapDot>* dots);

// The arrow head length of an arrow figure as absolute units; 0 for no heads.
int FigArrowLength(const MapViewTransform& view, const FigItem& item, FigVector* length);
// The four points of an arrow head with its tip at `tip`, pointing away from `towards`; end 1 for
// the head at the last point, 0 for the one at the first. 0 when no head can be made.
int FigArrowHead(const MapViewTransform& view, const AbsolutePoint& tip,
                 const AbsolutePoint& towards, const FigVector& length, std::int32_t type,
                 std::int32_t angle, int end, AbsolutePoint out[4]);
// The heads an arrow figure asks for: bit 0 of the result the head at the first point, bit 1 the
// one at the last point.
int FigArrowHeads(const MapViewTransform& view, const FigItem& item, AbsolutePoint first[4],
                  AbsolutePoint last[4]);

// The band of a wide line's segment p -> q, r to each side: the closed five-point polygon.
int FigAreaBand(const AbsolutePoint& p, const AbsolutePoint& q, const FigVector& r,
                AbsolutePoint out[5]);

// The direction sector 0..15 of a vector of surface dots (y down): 0 east, 4 south, 8 west, 12
// north, in sixteen bands of unequal width; -1 for a zero vector.
int FigSector(std::int64_t dx, std::int64_t dy);
// The shift of a line of that sector at an offset level 1..6 (no shift at other levels).
MapDot FigSectorShift(int sector, std::int32_t level);

// The shifted line of an offset line and the head at its end, in surface dots.
struct FigOffsetLine {
    std::vector<MapDot> line;
    int hasHead = 0;
    MapDot head[4]{};
};
// 0 when nothing of the line is shown.
int FigOffsetLineBuild(const FigFrame& frame, const FigItem& item, FigOffsetLine* out);
// The same for a polyline of `count` points shifted at an offset level (1..6), with a head
// `headDots` long at its end when `endArrow` is not 0 (an offset line figure's head is 9 dots).
int FigOffsetLineBuild(const FigFrame& frame, const AbsolutePoint* points, std::int32_t count,
                       std::int32_t offsetLevel, std::int32_t endArrow, std::int32_t headDots,
                       FigOffsetLine* out);
