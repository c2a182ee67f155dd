// The view transform: from a requested view (centre, direction, scale, drawn area, road map
// type) to the fixed-point matrix, the surface rectangles and the conversions between absolute
// positions and points of the off-screen surface; and the decision whether a request needs a
// new drawing or only a new window offset.
#pragma once

#include <cstdint>

#include "geodata/coords.h"
#include "geodata/mesh.h"
#include "map_scale.h"

// A point or rectangle of surface (or window) dots.
struct MapDot {
    std::int32_t x;
    std::int32_t y;
};
// A window point worked out from others (a drag's start less its end, a point plus an offset):
// carried in 64 bits so that it is never wrapped; whoever takes it refuses what no surface holds.
struct MapWideDot {
    std::int64_t x;
    std::int64_t y;
};
struct MapDotRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// States of a view record.
enum MapViewState : std::int32_t {
    kMapViewNone = 0,
    kMapViewBuilt = 1,
    kMapViewDrawn = 2,      // drawn into the surface (new view)
    kMapViewCommitted = 3,  // the current view
    kMapViewShown = 4,      // copied to the window: the view is ready
};

// Bits of the first change word.
enum : std::int32_t {
    kMapChangeMoved = 0x1,
    kMapChangeDenominator = 0x2,
    kMapChangeDataLevel = 0x4,
    kMapChangeDirection = 0x8,
    kMapChangeOutsideArea = 0x20,
    kMapChangeMeshGrid = 0x40,
    kMapChangeMeshCode = 0x80,
    kMapChangeBlockType = 0x100,
    kMapChangeRoadType = 0x200,
};

// The result of comparing the current view with a request.
struct MapViewChange {
    std::int32_t flags1;    // kMapChange* bits; -1 when there is no current view
    std::int32_t flags2;    // a bit per differing drawing switch, or the pending redraw mask
    AbsolutePoint centre;   // the centre that keeps the window on the drawn surface
};

// The view record: two per map (the current view and the new view being built).
struct MapViewTransform {
    std::int32_t state;
    // Copied from the request and the scale record.
    std::int32_t direction;     // 0..255 steps of 1/256 turn, clockwise from north
    std::int32_t scaleStep;
    std::int32_t scaleRecord;   // index into MapScaleTable
    std::int32_t denominator;
    std::int32_t dataLevel;
    std::int32_t switches[kMapDrawingSwitches];
    std::int32_t meshGrid;
    std::int32_t meshCode;
    std::int32_t blockType;
    std::int32_t roadType;
    std::int32_t formWidth;     // the drawn area the view is made for
    std::int32_t formHeight;
    // The matrix: 16.16 fixed point per 1/8 data point.
    std::int32_t m0, m1, m2, m3;
    std::int64_t determinant;   // m3 x m0 - m2 x m1
    std::int32_t meshPixelWidth;
    std::int32_t meshPixelHeight;
    std::int32_t levelRow;      // row of the data level table
    MapDataLevel level;         // that row, as it was when the view was built
    AbsolutePoint centre;
    AbsolutePoint origin;       // south-west corner of the centre's mesh
    MapDot originSurface;       // its surface point
    MapDotRect surfaceRect;     // the drawn area with its margins; starts at 0, 0
    MapDotRect collectRect;     // the surface rectangle widened by the widest margins
    MapDot windowBase;          // surface point of the window's top-left as built
    MapDot windowOffset;        // surface point of the window's top-left now
    std::uint32_t redrawMask;   // pending redraw levels
    MapViewChange change;
};

// The matrix of direction d, denominator s and data level table row L: mesh size on paper in
// micrometres, then in dots of 0.28 mm, turned by the sine table.
void MapViewMatrix(MapViewTransform* view);

// Absolute position -> surface point. 0 (and *out unchanged) when the point leaves
// -32,768..32,767.
int MapAbsToSurface(const MapViewTransform* view, const AbsolutePoint* p, MapDot* out);
// Surface point -> absolute position. 0 (and *out unchanged) when the point lies more than
// 131,072 dots from the origin's surface point.
int MapSurfaceToAbs(const MapViewTransform* view, const MapDot* q, AbsolutePoint* out);

// Builds the view from what the request put into it (direction, step, record, denominator,
// level, switches, centre, drawn area), for a surface bitmap of targetWidth x targetHeight.
void MapViewBuildFor(MapViewTransform* view, std::int32_t targetWidth, std::int32_t targetHeight);

// Fills change from comparing current (or none when it is not at least committed) with next;
// moves the current view's window offset and centre when the window stays on its surface.
void MapViewCompare(MapViewTransform* current, MapViewChange* change,
                    const MapViewTransform* next);

// Loads the scale record of map-type row and step into next (record number, data level,
// element mask and switches) and the denominator; true when the record or the denominator
// differed from what next held.
bool MapViewTakeScaleRecord(MapViewTransform* next, int row, int step, std::int32_t denominator);
