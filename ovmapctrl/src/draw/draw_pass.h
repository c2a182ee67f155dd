// The drawing pass: binds a view record to the current map's surface for one redraw and runs
// the drawing calls of the base map, the overlays and the widgets against it. While the pass is
// open it holds the view, the clip rectangle (the drawn area with its margins, kept within the
// surface), the view's absolute rectangle, the current transform and the point buffer.
//
// Every call that draws into the surface needs an open pass over a surface that has its
// bitmaps; otherwise it draws nothing. GDI drawing is clipped to the clip rectangle.
#pragma once

#include <cstdint>

#include "draw_clip.h"
#include "draw_style.h"
#include "draw_text.h"
#include "geodata/coords.h"
#include "geodata/geometry.h"
#include "geodata/mesh.h"
#include "map_view.h"
#include "platform/gdi.h"

// The current transform: a point (u, v) of data points from the reference lands at
// X = a u + b v + cx, Y = c u + d v + cy in fixed dots (a mesh point is first taken relative to
// the mesh centre, halfW and halfH).
struct DrawTransform {
    std::int32_t a, b, c, d;  // fixed dots per data point
    std::int64_t cx, cy;      // the reference in fixed dots, plus half a dot
    std::int32_t halfW, halfH;
};

// Opens the pass over the current map's surface for a view; a pass already open is kept
// (nested begins are ignored). Resets the surface's blitter cursor, takes the clip rectangle
// and the view's absolute rectangle and sets the view-wide transform. 1 when a pass is open
// afterwards; 0 without a map, a view or the surface's bitmaps.
int DrawPassBegin(const MapViewTransform* view);
void DrawPassEnd();
int DrawPassIsOpen();
// The clip rectangle in dots (edges inclusive) and the view's absolute rectangle (left <= x <=
// right, top <= y <= bottom, y counted north as absolute positions are); zero rectangles
// without a pass.
GeoRect DrawPassClip();
GeoRect DrawPassViewRect();
// The pass's point buffer (5,120 points) that DrawLineParts and the fills read.
DrawParts* DrawPassParts();
const DrawTransform* DrawPassTransform();

// The view-wide transform: the view's matrix about its origin.
void DrawSetViewTransform();
// The transform of one mesh of the view's data level: its centre and the view's matrix.
void DrawSetMeshTransform(const MeshPosition* mesh);
// A point of the current transform (mesh points for a mesh transform) in fixed dots.
DrawFixedPoint DrawTransformPoint(std::int32_t u, std::int32_t v);
// 1 when the current mesh's centre lies in the clip rectangle widened by the drawing margin of
// the kind (0..5) and by half the mesh's extent on the surface.
int DrawMeshVisible(int marginKind);
// 1 and the position in fixed dots (view-wide transform); 0 outside the view's absolute
// rectangle (edges belong to it).
int DrawAbsToFixed(DrawFixedPoint* out, const AbsolutePoint* p);
// Clips a polyline (mode 0) or polygon (other modes) of absolute positions against the view's
// absolute rectangle (DrawClipShapeIn); 0 without a pass.
int DrawClipShape(int mode, std::int32_t count, const AbsolutePoint* points, DrawPointList* out,
                  DrawPointList* scratch);

// The pass's parts drawn as lines with a line template (and its overlay line).
void DrawLineParts(const LineTemplate& line);
// The first part filled with an area template.
void DrawFillParts(const AreaTemplate& area);
// The same moved by (dx, dy) dots, then the template's outline over the parts when its kind is
// 0, or when it is not and the view's city-block type is 1.
void DrawFillPartsShifted(std::int32_t dx, std::int32_t dy, const AreaTemplate& area);
// A rectangle of dots filled with an area template.
void DrawFillRect(const AreaTemplate& area, const GeoRect& rect);

// Every run drawn with PenPolyline (pen kind Flags, width Width, colour Colour[0], gap colour
// Colour[1]) / the first run filled with FillPolygon, whose fill word takes Flags bits 0..3 only
// when bit 6 or 7 is set and bits 8..15 when bit 15 is set (pen width Width, colour Colour[0],
// fill colour Colour[1]).
void DrawRunsLines(const DrawRuns& runs, const DrawStyle& style);
void DrawRunFill(const DrawRuns& runs, const DrawStyle& style);

// The text primitive on the surface (DrawFramedTextOn with the surface's context and clip).
void DrawFramedText(DrawTextRecord* record, std::int32_t x, std::int32_t y, const DrawStyle& style,
                    std::int32_t length, const char* text);

// The label of a figure or pin.
struct DrawLabelRecord {
    AbsolutePoint anchor;
    std::int32_t dx, dy;      // the box centre from the anchor, in dots
    std::int32_t textColour;  // 0x00BBGGRR
    std::int32_t boxColour;
    const char* text;  // CP932, terminated
    // 0: box and text, no line; 1: leader line from the anchor to the box centre; 2: leader
    // line to the box's edge, outlined box; 3: leader line to the box's edge, no box; 4: text
    // only.
    std::int32_t mode;
};
void DrawLabel(const DrawLabelRecord* label);

// A symbol at a dot, placed by its anchor bits (Flags bits 0..1 horizontal, 2..3 vertical) and
// hot spot, zoom 8 or 16; drawn only when its top-left corner lies in the clip rectangle.
void DrawSymbol(std::int32_t zoom, std::int32_t x, std::int32_t y, const DrawStyle& style);
// The route-number shield centred on (x, y).
void DrawRouteShield(std::int32_t zoom, std::int32_t x, std::int32_t y, std::int32_t count,
                     const std::int32_t* digits);
// A bitmap / an icon of w x h dots centred on (x, y).
void DrawBitmapAt(std::int32_t w, std::int32_t h, std::int32_t colour, std::int32_t x,
                  std::int32_t y, const plat::Dib& bitmap);
void DrawIconAt(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y,
                const plat::Icon& icon);
