// Small fixed-point geometry on absolute and window coordinates: the sine table, integer square
// roots, line interpolation, segment intersection, metric distance, rectangles and the
// point-in-polygon test. None of these keeps state.
#pragma once

#include <cstdint>

#include "geodata/coords.h"

// A rectangle of absolute or window coordinates, window convention (in absolute space the top
// edge is the smaller y).
struct GeoRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
static_assert(sizeof(GeoRect) == 16);

// Angles count in steps of 1/256 turn. Entry i is round(65,536 x sin(2 pi i / 256)) for
// i = 0..319; the cosine of step i is entry i + 64, so steps 0..255 need no wrapping.
inline constexpr int kGeoSinTableSize = 320;
extern const std::int32_t GeoSinTable[kGeoSinTableSize];

// (sin(step) x v + 32,768) >> 16 and the same with the cosine; only the low 8 bits of the step
// count.
std::int32_t GeoSinMul(std::int32_t step, std::int16_t v);
std::int32_t GeoCosMul(std::int32_t step, std::int16_t v);

// Sine and cosine of a 24-bit angle (2^24 is a full turn; higher bits are ignored), interpolated
// linearly between table steps, times a non-negative length, floored: sin(a) x r / 65,536 in the
// table's units.
std::int32_t GeoSinInterp(std::uint32_t angle, std::int32_t length);
std::int32_t GeoCosInterp(std::uint32_t angle, std::int32_t length);

// Integer square root by a table-free estimate, two refinement steps and a last correction by
// e x (e + 1) < n (a 32-bit product). Below 2^20 the result is the nearest root; above, about one
// input in a hundred comes out one above it, and a few near 2^30 two above.
// IntSqrt(2) = 1, IntSqrt(3) = 2, IntSqrt(0xFFFFFFFF) = 65,536.
std::uint32_t IntSqrt(std::uint32_t n);

// Square root of a 64-bit value: IntSqrt of the 32-bit window that starts at its highest bit pair,
// shifted back. The result holds about 16 significant bits; a root of 2^32 or more (only for the
// very largest inputs) is kept at 0xFFFFFFFF.
std::uint32_t IntSqrt64(std::uint64_t v);

// The y of the line through (x0, y0) and (x1, y1) at x, extended beyond both ends, truncated
// toward zero. A horizontal line gives y0; a vertical line gives x0 (callers never ask for one).
// The quotient |y1 - y0| x |x - x0| / |x1 - x0| is built one bit at a time; when appending a 1
// bit brings it to 2^30 or more (or it outgrows 31 bits) it becomes 2,147,483,647. The sum with y0
// is kept within 32 bits.
std::int32_t GeoInterpolate(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                            std::int32_t x);

// Intersection of segments p0-p1 and q0-q1 in double precision. When the lines are parallel the
// result is 0 and out is left alone; otherwise out receives the crossing of the two lines
// (truncated; exact on a vertical or horizontal segment) and the result is 1 when it lies on both
// segments, ends included, else 0.
int GeoSegmentIntersect(const AbsolutePoint* p0, const AbsolutePoint* p1, const AbsolutePoint* q0,
                        const AbsolutePoint* q1, AbsolutePoint* out);

// Metres of an absolute offset at the latitude of central Japan: mx = (dx x 4,520) >> 16,
// my = (dy x 3,696) >> 16, rounded down.
inline constexpr std::int64_t kGeoMetresPerUnitsX = 4520;  // per 65,536 x units
inline constexpr std::int64_t kGeoMetresPerUnitsY = 3696;  // per 65,536 y units
void GeoAbsToMetres(std::int64_t dx, std::int64_t dy, std::int64_t* mx, std::int64_t* my);

// Distance in metres between two absolute points with the factors of GeoAbsToMetres, whatever
// the latitude.
void GeoDistanceMetres(std::uint32_t* out, const AbsolutePoint* a, const AbsolutePoint* b);

// Width (right - left) and height (bottom - top).
void RectSize(const GeoRect* r, std::int32_t* width, std::int32_t* height);

// 1 when left <= x <= right and top <= y <= bottom, else 0.
int RectContainsPoint(const GeoRect* r, const AbsolutePoint* p);

// 1 when the line through p0 and p1 meets the rectangle: an axis-parallel segment is tested by its
// extent, any other line by its crossings with the four edge lines. The extent of a sloping
// segment is not tested; callers test bounding rectangles first.
int RectCrossesLine(const AbsolutePoint* p0, const AbsolutePoint* p1, const GeoRect* r);

// The common part of two rectangles with a non-empty overlap (1); rectangles that only touch or
// do not meet give (0, 0, 0, 0) and 0.
int RectIntersect(GeoRect* out, const GeoRect* a, const GeoRect* b);

// The rectangle moved by dx and dy.
void RectOffset(GeoRect* out, const GeoRect* r, std::int32_t dx, std::int32_t dy);

// The bounding rectangle of n points with right and bottom exclusive (one more than the largest
// x and y). No points give (0, 0, 0, 0).
void RectBoundPoints(GeoRect* out, std::int32_t n, const AbsolutePoint* points);

// Exchanges left/right and top/bottom where needed so that left <= right and top <= bottom.
void RectNormalize(GeoRect* r);

// Results of GeoPointInPolygon.
inline constexpr int kGeoInside = 1;   // inside or on the boundary
inline constexpr int kGeoOutside = 2;  // outside, or a ring of fewer than 4 distinct-run points

// Even-odd test of point p against a closed ring of n points (first point repeated at the end).
// Repeated consecutive points are dropped first; fewer than 4 left (or no memory) is outside.
int GeoPointInPolygon(std::int32_t n, const AbsolutePoint* points, const AbsolutePoint* p);
