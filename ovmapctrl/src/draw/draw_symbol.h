// Map symbols: multi-plane bitmaps written dot by dot into a 32-bit pixel target, scalable in
// eighths, or drawn through a device context; the route-number shield; bitmaps and icons
// centred on a point.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

// A pixel target of the symbol blitter: 32-bit words 0x00RRGGBB, dot (x, y) the word
// (height - 1 - y) x width + x of the bottom-up bitmap, and the base-image buffer that goes with
// it (none for a tile).
struct DrawTarget {
    plat::Dib pixels;
    std::uint32_t* base;
    std::int32_t width;
    std::int32_t height;
};

// Zoom factors are eighths: 8 draws a symbol 1:1, 16 twice its size.
inline constexpr std::int32_t kZoomNormal = 8;
inline constexpr std::int32_t kZoomLarge = 16;

// Where the blitter draws: its target, the clip rectangle (inclusive, relative to the origin),
// the origin in the target and the zoom in both directions.
struct RasterCursor {
    const DrawTarget* target;
    std::int32_t clipLeft;
    std::int32_t clipTop;
    std::int32_t clipRight;
    std::int32_t clipBottom;
    std::int32_t originX;
    std::int32_t originY;
    std::int32_t zoomX;
    std::int32_t zoomY;
};

// Origin 0, 0, the clip the whole target, zoom 8/8.
void RasterCursorReset(RasterCursor* cursor, const DrawTarget* target);

// Placement flags of SymbolBlit: without them (x, y) is the top-left corner.
inline constexpr std::uint32_t kBlitCentreX = 0x100000;
inline constexpr std::uint32_t kBlitRight = 0x200000;
inline constexpr std::uint32_t kBlitCentreY = 0x400000;
inline constexpr std::uint32_t kBlitBottom = 0x800000;

// The scaled size of a symbol: (zoom x side + 7) / 8 each way.
std::int32_t SymbolScaled(std::int32_t side, std::int32_t zoom);

// Writes the set dots of every plane of the symbol bitmap (plane count, width, height, rows;
// at most eight planes) in the plane's colour (0x00RRGGBB; -1 draws nothing) into the cursor's
// target at (x, y) relative to its origin, scaled by the cursor's zoom. Zoom 8 copies every
// dot, 16 doubles it each way; other factors take for each dot the source dots that fall on it
// (any of them set sets the dot) or, enlarging, the nearest source dot. Nothing is drawn for a
// zoom outside 1..16 or when the box misses the clip; dots outside the clip are skipped.
void SymbolBlit(const RasterCursor* cursor, std::uint32_t flags, std::int32_t x, std::int32_t y,
                const std::int32_t* planeColours, const std::uint8_t* bitmap);

// While a device context is set here, symbols blitted into `pixels` are kept in the context's
// frame (see plat::Dc::StartFrame) and written when the frame is drawn; none stops it.
void SymbolBlitKeepIn(plat::Dc* dc, const plat::Dib& pixels);

// The same drawn into a device context: every set dot a one-dot line in the plane's colour
// (0x00BBGGRR), at the cursor's origin plus (x, y), within its clip.
void SymbolBlitToDC(plat::Dc& dc, const RasterCursor* cursor, std::uint32_t flags, std::int32_t x,
                    std::int32_t y, const std::int32_t* planeColours, const std::uint8_t* bitmap);

// The route-number shield centred on (x, y): the shield (face in palette colour 16, border in
// white) with its top-left at (x - 10, y - 7) and count (1 to 3) white digits of value 0..9 at
// y - 3, the first at x - 2, x - 6 or x - 8, the next 8 (two digits) or 6 (three digits) dots
// further right. Offsets grow with the zoom as the pictures do. Other counts or values draw
// nothing.
void DrawRouteShieldAt(RasterCursor* cursor, std::int32_t zoom, std::int32_t x, std::int32_t y,
                       std::int32_t count, const std::int32_t* digits);

// A bitmap stretched onto the w x h box centred on (x, y): copied with colour -1, otherwise
// painted in the colour (0x00BBGGRR) where it is black and left out where it is white.
void DrawBitmapOn(plat::Dc& dc, std::int32_t w, std::int32_t h, std::int32_t colour, std::int32_t x,
                  std::int32_t y, const plat::Dib& bitmap);
// An icon drawn at w x h on the box centred on (x, y).
void DrawIconOn(plat::Dc& dc, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y,
                const plat::Icon& icon);
