// The drawing surface of a map: the window it belongs to, the drawn area (the form) inside the
// window's client area, the size of the off-screen bitmaps that the form needs, the drag points
// and the switches that the view exports set. The bitmaps themselves, the saved base image and
// the widget tiles are not part of the surface yet: until they are, nothing is copied to the
// window and no print context exists.
#pragma once

#include <cstdint>

#include "map_view.h"
#include "platform/win.h"

struct MapSurface {
    std::int32_t visible;     // the map-visible flag of the view, handed over at every draw
    plat::HWND window;
    std::int32_t formLeft;    // the form in the window's client coordinates
    std::int32_t formTop;
    std::int32_t formRight;
    std::int32_t formBottom;
    std::int32_t formWidth;
    std::int32_t formHeight;
    MapDot dragStart;         // window points of a map drag
    MapDot dragNow;
    std::int32_t bitmapWidth;   // the bitmaps' size for the form: (right + 155) rounded down
    std::int32_t bitmapHeight;  // to a multiple of 4, bottom + 212
    MapDot windowOrigin;      // where the form's top-left lies in the bitmap
    std::int32_t printCopy;   // every copy to a window is repeated into the print bitmap
};

// Sets the surface up for a window from its client rectangle; 0 when the window has none.
int MapSurfaceCreate(plat::HWND window, MapSurface* surface);
void MapSurfaceFree(MapSurface* surface);

// The operations below act on the current map's surface.

// New form size; 1 when unchanged or resized.
int MapSurfaceResize(std::int32_t width, std::int32_t height);
// New form start; 0 when x lies outside 0..formRight or y outside 0..formBottom.
int MapSurfaceSetFormStart(std::int32_t x, std::int32_t y);
int MapSurfaceGetFormStart(std::int32_t* x, std::int32_t* y);
int MapSurfaceGetFormSize(std::int32_t* width, std::int32_t* height);
void MapSurfaceTargetSize(std::int32_t* width, std::int32_t* height);
void MapSurfaceSetVisible(std::int32_t flag);
void MapSurfaceSetWindowOrigin(std::int32_t x, std::int32_t y);
void MapSurfaceSetPrintCopy(std::int32_t flag);
// Invalidates the whole window without erasing.
void MapSurfaceInvalidate();
