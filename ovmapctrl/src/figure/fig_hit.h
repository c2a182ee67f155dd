// Figure hits in surface dots: lines, polygons, the shapes of the figure kinds and labels.
#pragma once

#include <cstdint>
#include <vector>

#include "fig_geometry.h"

struct FigItem;
struct MapInstance;

// A polyline of dots meets the click's square of width dots.
int FigHitDotsLine(const std::vector<MapDot>& dots, const MapDot& click, std::int32_t width);
// A polygon of dots holds the click (when filled: hatch not 0), or its outline meets it.
int FigHitDotsPolygon(const std::vector<MapDot>& dots, const MapDot& click, std::int32_t hatch,
                      std::int32_t width);
// The same for absolute positions, clipped to the frame first (polygons in clip mode 1 or 2).
int FigHitPolyline(const FigFrame& frame, const MapDot& click, const AbsolutePoint* points,
                   std::int32_t count, std::int32_t width);
int FigHitPolygon(const FigFrame& frame, int mode, const MapDot& click,
                  const AbsolutePoint* points, std::int32_t count, std::int32_t hatch,
                  std::int32_t width);
// The circle of radii r around c meets the view / the square inscribed in it covers the view.
int FigCircleMeetsView(const FigFrame& frame, const AbsolutePoint& c, const FigVector& r);
int FigCircleCoversView(const FigFrame& frame, const AbsolutePoint& c, const FigVector& r);
// The shape of a figure / its label holds the click; labels are measured in the font selected
// into the map's surface.
int FigHitShape(const FigFrame& frame, MapInstance* inst, const MapDot& click, const FigItem& it);
int FigHitLabel(const FigFrame& frame, MapInstance* inst, const MapDot& click, const FigItem& it);
