// The drawing surface of a map: the off-screen bitmap the map is drawn into (larger than the
// drawn area, the form, by the room for the drawing margins), a print bitmap of the same size
// that receives a copy of every blit while the print copy is on (made when the print copy or
// its context is first asked for, so that a view never printed or saved keeps no second
// bitmap), the saved base image, the three widget tiles, and the drag preview and the one-shot
// drag outline.
//
// A failed resize leaves the surface without bitmaps; nothing is then drawn or copied (see
// MapSurfaceReady) until a later resize succeeds.
#pragma once

#include <cstdint>
#include <memory>

#include "draw_symbol.h"
#include "map_view.h"
#include "platform/gdi.h"
#include "platform/win.h"

// The widget tiles.
inline constexpr int kMapTiles = 3;
inline constexpr int kTileDirection = 0;  // 32 x 32
inline constexpr int kTileScaleBar = 1;   // 156 x 24
inline constexpr int kTileTraffic = 2;    // 156 x 20

struct MapTile {
    std::int32_t shown;        // copied onto the window
    std::int32_t pinned;       // pushed against the form's edge by a shrinking window
    std::int32_t rightOffset;  // the tile's left edge lies at formWidth - rightOffset
    std::int32_t top;
    std::int32_t savedRightOffset;  // the place to return to while pinned
    std::int32_t savedTop;
    std::int32_t savedFormWidth;
    std::int32_t savedFormHeight;
    RasterCursor cursor;       // over the tile's own target
    std::int32_t colourIndex;  // current colour of the tile's vector list
    plat::Dib bitmap;
    std::unique_ptr<plat::Dc> dc;  // with the bitmap selected
    DrawTarget target;
    std::int32_t width;
    std::int32_t height;
    // A widget drag: the size dragged, the pointer's offset from the tile's top-left, and the
    // start and last pointer positions.
    std::int32_t dragWidth;
    std::int32_t dragHeight;
    MapWideDot dragOffset;
    MapDot dragStart;
    MapDot dragLast;
};

// A rectangle drawn once over the next copy to a window, then forgotten.
struct MapDragOutline {
    std::int32_t pending;
    std::int32_t x;  // surface coordinates (form coordinates plus the window origin)
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::int32_t colour;  // 0x00BBGGRR
};

struct MapSurface {
    std::int32_t visible;  // the map-visible flag of the view, handed over at every draw
    plat::HWND window;
    std::int32_t formLeft;  // the form in the window's client coordinates
    std::int32_t formTop;
    std::int32_t formRight;
    std::int32_t formBottom;
    std::int32_t formWidth;
    std::int32_t formHeight;
    MapDot dragStart;  // window points of a map drag
    MapDot dragNow;
    std::int32_t bitmapWidth;   // the bitmaps' size for the form: (right + 155) rounded down
    std::int32_t bitmapHeight;  // to a multiple of 4, bottom + 212; 0 without bitmaps
    MapDot windowOrigin;        // where the form's top-left lies in the bitmap
    std::int32_t printCopy;     // every copy to a window is repeated into the print bitmap

    plat::Dib bitmap;                       // the main bitmap
    std::unique_ptr<plat::Dc> dc;           // its memory context, the bitmap selected
    std::unique_ptr<std::uint32_t[]> base;  // the saved base image, width x height words
    DrawTarget target;                      // main bitmap and base image for the symbol blitter
    RasterCursor cursor;                    // the blitter's cursor over the main bitmap
    MapTile tiles[kMapTiles];
    MapDragOutline dragOutline;
    plat::Dib printBitmap;  // the print copy, the main bitmap's size; none until first needed
    std::unique_ptr<plat::Dc> printDc;
};

// The size rule: bitmaps for a form whose right edge is right and bottom edge bottom.
inline constexpr std::int32_t MapSurfaceBitmapWidth(std::int32_t right) {
    return (right + 155) & ~3;
}
inline constexpr std::int32_t MapSurfaceBitmapHeight(std::int32_t bottom) { return bottom + 212; }

// The window point of a tile's top-left corner: its place in the form (formWidth - rightOffset,
// top) moved by the form start.
MapDot MapTileWindowCorner(const MapSurface* surface, const MapTile& tile);

// Sets the surface up for a window from its client rectangle: the main bitmap, the base image
// and the tiles; the window handle last. 0 when the window has no client rectangle or a bitmap,
// context or buffer cannot be made (everything made so far is released).
int MapSurfaceCreate(plat::HWND window, MapSurface* surface);
// Releases the tiles, the base image, the contexts and the bitmaps.
void MapSurfaceFree(MapSurface* surface);

// The current map's surface, or none.
MapSurface* MapSurfaceCurrent();
// 1 when the surface has its bitmaps (a failed resize leaves it without).
int MapSurfaceReady(const MapSurface* surface);

// The operations below act on the current map's surface.

// New form size; 1 when unchanged or resized, 0 for a negative size or when the new bitmaps
// cannot be made (the surface is then without bitmaps).
int MapSurfaceResize(std::int32_t width, std::int32_t height);
// New form start; 0 when x lies outside 0..formRight or y outside 0..formBottom.
int MapSurfaceSetFormStart(std::int32_t x, std::int32_t y);
int MapSurfaceGetFormStart(std::int32_t* x, std::int32_t* y);
int MapSurfaceGetFormSize(std::int32_t* width, std::int32_t* height);
// The size of the main bitmap (0, 0 without one).
void MapSurfaceTargetSize(std::int32_t* width, std::int32_t* height);
// Copies the main bitmap into the base image and back.
void MapSurfaceSaveBase();
// The same copy kept in the frame of the surface's context when it has one open: each band
// copies its own rows once it has drawn them. Outside a frame, MapSurfaceSaveBase.
void MapSurfaceSaveBaseInFrame();
void MapSurfaceRestoreBase();
void MapSurfaceSetVisible(std::int32_t flag);
void MapSurfaceSetWindowOrigin(std::int32_t x, std::int32_t y);
// Copies the form to a device context: the shown tiles first, cut out of the clip, then the
// main bitmap from the window origin, then the pending drag outline (tiles and outline placed
// relative to the form start). The context's clip is restored afterwards.
void MapSurfaceCopyTo(plat::Dc* dc);
// Copies into the window (and into the print bitmap while the print copy is on; the print
// bitmap is made, cleared, at the first such copy).
void MapSurfacePresent();
// Copies into the given context (and into the print bitmap while the print copy is on); nothing
// without bitmaps.
void MapSurfaceDrawTo(plat::Dc* dc);
// Invalidates the whole window without erasing.
void MapSurfaceInvalidate();
// Paints the drag preview into the window: the image moved by the drag, grey where it left.
void MapSurfaceDragPreview();
// Arms the drag outline: position in surface coordinates, size, colour (0x00BBGGRR).
void MapSurfaceSetDragOutline(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, std::int32_t colour);
void MapSurfaceSetPrintCopy(std::int32_t flag);
// The print bitmap's context with the form's place and size; none without bitmaps or when the
// print bitmap cannot be made. The bitmap, made cleared when there is none yet, keeps the last
// copy until the surface's bitmaps are remade (a resize) or freed.
plat::Dc* MapSurfacePrintContext(std::int32_t* left, std::int32_t* top, std::int32_t* width,
                                 std::int32_t* height);
