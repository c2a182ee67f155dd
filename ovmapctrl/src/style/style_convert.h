// Resolution of the style templates and records into the DrawStyle the primitives take.
// Palette colours are handed out in the Windows order 0x00BBGGRR, except the plane colours of
// a symbol, which stay in the surface's order 0x00RRGGBB for the pixel blitter.
#pragma once

#include "draw_style.h"
#include "style_symbols.h"

// Pen kinds of a resolved line style.
enum DrawPenKind : std::uint16_t {
    kPenNone = 0,
    kPenSolid = 1,
    kPenDash = 2,
    kPenDot = 3,
    kPenDashDot = 4,
    kPenDashDotDot = 5,
    kPenWavy = 6,
    kPenUserDash = 7,  // 5 dots drawn, 12 dots gap
};

// The line of a template. 1, or 0 when the template draws no line (the style then has no pen
// and no gap colour).
int StyleFromLineTemplate(const LineTemplate& t, DrawStyle* out);
// The overlay line of a template: 1, or 0 (style without pen) when the template has none.
int StyleFromOverlay(const LineTemplate& t, DrawStyle* out);
// The fill of an area template: Colour[0] the pen, Colour[1] the fill colour, Flags the fill
// word. 1.
int StyleFromAreaTemplate(const AreaTemplate& t, DrawStyle* out);
// The text style of a name: Colour[0] and Colour[1] its colour, Flags the frame word. 1.
int StyleFromNameStyle(const NameStyle& n, DrawStyle* out);
// A symbol: the plane colours, anchor bits, hot spot and bitmap. With `windowsOrder` the plane
// colours are given in the Windows order (for drawing through a device context). 1.
int StyleFromSymbol(const SymbolRecord& s, DrawStyle* out, bool windowsOrder = false);
