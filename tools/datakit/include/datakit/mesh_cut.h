// Cutting features drawn on a continuous plane into the meshes of a grid: polylines and
// polygons are clipped to one mesh's rectangle and turned into the mesh's own points, counted
// from its south-west corner.
#pragma once

#include <cstdint>
#include <vector>

#include "datakit/mesh_block.h"

namespace datakit {

struct PlanePoint {
    double x = 0;  // east
    double y = 0;  // north
};
using PlanePath = std::vector<PlanePoint>;

struct PlaneRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // west, south, east, north
};

// The runs of a polyline inside `r` (segment by segment, so a run ends where the line leaves
// the rectangle), as mesh points (x - r.x0) x scale, (y - r.y0) x scale, rounded. Runs that
// round to fewer than two distinct points are dropped.
std::vector<std::vector<MeshPoint>> cutPolyline(const PlanePath& path, const PlaneRect& r, double scale);

// A polygon (ring, closing edge implied) clipped to `r`, as mesh points like cutPolyline, the
// ring closed by repeating its first point. Empty when less than a triangle remains.
std::vector<MeshPoint> cutPolygon(const PlanePath& ring, const PlaneRect& r, double scale);

// True when p lies inside the ring (even-odd rule).
bool insideRing(const PlanePath& ring, PlanePoint p);

}  // namespace datakit
