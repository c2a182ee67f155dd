// The line and fill primitives: polylines in seven pen kinds (among them a wavy line and a fixed
// user dash drawn over an optional gap colour) and polygons with solid or hatch brushes and the
// eleven 8 x 8 fill patterns of the map; and a scope that keeps a device context's clip.
//
// Colours are in the Windows order 0x00BBGGRR; -1 means none.
#pragma once

#include <cstdint>

#include "geodata/geometry.h"
#include "platform/gdi.h"

// One period of the wavy line: its offset from the line, one entry per dot along it.
inline constexpr int kWavePeriod = 22;
extern const std::int8_t kWaveOffsets[kWavePeriod];

// The user dash of pen kind 7: 5 dots drawn, 12 dots gap.
inline constexpr std::uint32_t kUserDash[2] = {5, 12};

// Draws count dots as a polyline. With a gap colour (not -1) a solid line of the same width is
// drawn in it first. Pen kinds: 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 wavy line,
// 7 user dash; any other kind draws no line of its own. Kinds 1 to 5 and 7 are geometric pens
// with square ends and round joins. Fewer than two dots draw nothing.
void PenPolyline(plat::Dc& dc, const plat::Point* dots, int count, int width, int penKind,
                 std::int32_t colour, std::int32_t gapColour);

// The fill words of FillPolygon.
inline constexpr std::uint16_t kFillPenAndBrush = 0x8000;  // bits 8..14 pen, bits 0..3 brush
inline constexpr int kFillPatterns = 11;

// The 8 x 8 tiles of the fill patterns 0 to 10, top row first, most significant bit leftmost.
extern const std::uint8_t kFillPatternRows[kFillPatterns][8];

// Fills a polygon of count dots.
// - Bit 15 of the fill word set: the pen from bits 8..14 (0x100 solid, 0x200 dash, 0x300 dot,
//   0x400 dash-dot, 0x500 dash-dot-dot, anything else none) of width penWidth in colour; the
//   brush from bits 0..3 (1 solid, 2 back-diagonal, 3 cross, 4 diagonal-cross,
//   5 forward-diagonal, 6 horizontal, 7 vertical hatch) in fillColour; any other brush code
//   fills nothing.
// - Bit 15 clear: no pen, and the brush of pattern (fill word and 15): its 8 x 8 tile repeated
//   to 32 x 32, clear bits in colour and set bits in fillColour. The eleven pattern brushes are
//   made once, at the first pattern fill, and take their colours from the device context's
//   text and background colours, set for the call. Pattern numbers 11 to 15 have no tile and
//   fill solid in fillColour.
// A pen or brush colour of -1 draws no pen or brush; a pattern without a fill colour draws
// nothing, and one without a colour shows the fill colour only. Fewer than two dots draw
// nothing. The device context's colours and objects are restored afterwards.
void FillPolygon(plat::Dc& dc, const plat::Point* dots, int count, std::uint16_t fillWord,
                 int penWidth, std::int32_t colour, std::int32_t fillColour);

// A rectangle whose right and bottom edges are inside, as a rectangle that leaves them out.
plat::Rect InclusiveRect(const GeoRect& r);

// Keeps a device context's clip for a scope: on leaving, the clip found at construction is
// selected again, or the clip removed when there was none. The second form also selects the
// inclusive rectangle as the clip for the scope.
class ClipScope {
public:
    explicit ClipScope(plat::Dc& dc);
    ClipScope(plat::Dc& dc, const GeoRect& inclusive);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    plat::Dc& dc_;
    bool had_;
    plat::Region clip_;
};
