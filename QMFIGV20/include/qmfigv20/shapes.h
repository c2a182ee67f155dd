// The outlines of figures as simple primitives in the coordinate pair of the extension library,
// and whether two lists of them meet: what the figure control's hit test and figure check use.
// Coordinates are held in 64 bits and tested in double precision, so that a large radius or
// band width scaled into the pair cannot overflow.
#pragma once

#include <cstdint>
#include <vector>

namespace qmfig {

struct ShapePoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const ShapePoint&, const ShapePoint&) = default;
};

enum : std::int32_t { SHAPE_POINT = 1, SHAPE_ELLIPSE = 2, SHAPE_POLYLINE = 3, SHAPE_POLYGON = 4 };

struct FigShape {
    std::int32_t kind = 0;
    ShapePoint point;                                       // a point
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;  // an ellipse's box; top the smaller y
    std::vector<ShapePoint> points;                         // a polyline, or a polygon (closed)

    static FigShape Point(ShapePoint p);
    static FigShape Ellipse(ShapePoint centre, std::int64_t hx, std::int64_t hy);
    static FigShape Line(std::vector<ShapePoint> pts, std::int32_t kind);
};
using FigShapes = std::vector<FigShape>;

// A length in metres (a radius or a band's half width) as half axes of the pair.
std::int64_t HalfAxisX(std::int32_t metres);
std::int64_t HalfAxisY(std::int32_t metres);

// The band around the segment p-q of half axes hx, hy: four corners; false (no band) for a
// segment of no length or a zero half axis.
bool BandPolygon(ShapePoint p, ShapePoint q, std::int64_t hx, std::int64_t hy, std::vector<ShapePoint>* out);

// Whether a primitive of a meets a primitive of b. A polyline of fewer than 2 points or a
// polygon of fewer than 3 reached in the walk ends it with false.
bool FigShapesIntersect(const FigShapes& a, const FigShapes& b);

// The single tests, for their own checks.
bool PointInEllipse(const FigShape& e, ShapePoint p);
bool PointOnSegment(ShapePoint a, ShapePoint b, ShapePoint p);
bool PointInPolygon(const std::vector<ShapePoint>& v, ShapePoint p);
bool SegmentMeetsEllipse(ShapePoint a, ShapePoint b, const FigShape& e);
bool SegmentsCross(ShapePoint p1, ShapePoint p2, ShapePoint p3, ShapePoint p4);

}  // namespace qmfig
