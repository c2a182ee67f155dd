// Clipping of shapes: polylines and polygons of absolute positions against a rectangle of the
// view, the part list of fixed dots that the element drawing fills, and its conversion into
// runs of dots that stay within the range the line drawing is given.
#pragma once

#include <cstdint>
#include <vector>

#include "geodata/coords.h"
#include "geodata/geometry.h"
#include "platform/gdi_types.h"

// Surface dots carry 13 fraction bits in the fixed form: one dot is 8,192.
inline constexpr int kDrawFixedShift = 13;
inline constexpr std::int32_t kDrawFixedOne = 1 << kDrawFixedShift;
// Every coordinate handed to the line drawing lies within +-4,080 dots.
inline constexpr std::int32_t kDrawDotLimit = 4080;
// The point buffer of the drawing pass.
inline constexpr int kDrawPartPoints = 5120;

// A point in fixed dots.
struct DrawFixedPoint {
    std::int32_t x;
    std::int32_t y;
};

// The part list of the drawing pass: parts of fixed dots in one store of 5,120 points.
struct DrawParts {
    std::int32_t parts;                     // number of parts
    std::int32_t points;                    // points held by all parts together
    std::int32_t sizes[kDrawPartPoints];    // point count of each part
    DrawFixedPoint point[kDrawPartPoints];  // the parts' points, one part after the other
};

// Empties the list.
void DrawPartsClear(DrawParts* parts);
// Starts a new part; 0 when the store is full.
int DrawPartsBegin(DrawParts* parts);
// Appends a point to the last part; 0 (nothing appended) when the store is full or no part
// was begun.
int DrawPartsAdd(DrawParts* parts, std::int32_t x, std::int32_t y);

// Runs of dots for the drawing calls: runs one after the other in one store.
struct DrawRuns {
    std::vector<std::int32_t> sizes;  // point count of each run
    std::vector<plat::Point> dots;

    int Count() const { return int(sizes.size()); }
    void Clear() {
        sizes.clear();
        dots.clear();
    }
};

// Turns the parts into runs for lines. clip holds the clip rectangle in dots, all edges
// inclusive. Parts of fewer than two points give nothing; a part whose bounding box lies wholly
// outside the clip gives nothing, one wholly inside becomes one run. Otherwise, segment by
// segment: a segment whose ends both lie beyond the same edge of the clip (or beyond the same
// +-4,080 bound) is dropped and ends the run; an end beyond +-4,080 dots on an axis is moved
// along the segment to that bound (x first, then y); the remaining segments are chained into
// runs.
void DrawLineRuns(const DrawParts& parts, const GeoRect& clip, DrawRuns* runs);

// Turns the parts into runs for fills: every part's dots, with consecutive equal dots merged
// and a part of one dot doubled.
void DrawFillRuns(const DrawParts& parts, DrawRuns* runs);

// A one-part point list of absolute positions (the clipper's output and scratch, and the
// work buffers of figure and route shapes).
struct DrawPointList {
    std::int32_t capacity;  // points the list can hold
    std::int32_t parts;     // 1 once the clipper has written it
    std::int32_t count;     // points held
    std::int32_t flags;     // 0
    AbsolutePoint* points;  // zeroed when allocated
};

// The largest number of points a shape buffer may be asked for.
inline constexpr std::int32_t kDrawMaxShapePoints = 1 << 22;

// A zeroed buffer for n points; 1, or 0 when n is outside 1..kDrawMaxShapePoints or memory is
// short (the list is then empty).
int PointBufferAlloc(DrawPointList* out, std::int32_t n);
void PointBufferFree(DrawPointList* list);
// The two buffers that clipping an n-point shape writes into, each for 2n points: both, or
// neither (0).
int PointBufferPairAlloc(std::int32_t n, DrawPointList* out, DrawPointList* scratch);
void PointBufferPairFree(DrawPointList* out, DrawPointList* scratch);

// Clips a polyline (mode 0) or a polygon (any other mode) of count absolute positions against
// the rectangle r (left <= x <= right, top <= y <= bottom), first against the left and right
// edges into scratch, then against the top and bottom edges into out. The result is one part
// in out (possibly of no points). 1, or 0 when a buffer is missing or too small for the result
// (nothing of the shape is to be drawn then).
int DrawClipShapeIn(const GeoRect& r, int mode, std::int32_t count, const AbsolutePoint* points,
                    DrawPointList* out, DrawPointList* scratch);
