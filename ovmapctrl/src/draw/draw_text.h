// The text primitive: multi-line extents, the box of a text around its anchor point, and texts
// drawn with one of the frames (white halo, filled box, outline) and an optional selection mark.
#pragma once

#include <cstdint>
#include <string_view>

#include "draw_style.h"
#include "geodata/geometry.h"
#include "platform/gdi.h"

// Anchor kinds of a text box: where the anchor point lies on the box.
inline constexpr int kTextAnchorTop = 2;     // top centre: the text below the point
inline constexpr int kTextAnchorLeft = 4;    // left middle: the text right of the point
inline constexpr int kTextAnchorCentre = 5;  // centre
inline constexpr int kTextAnchorBottom = 9;  // bottom centre: the text above the point

// Frame kinds (the frame word and 7).
inline constexpr int kFrameNone = 0;
inline constexpr int kFrameHalo = 1;         // the text in white at the eight neighbour dots
inline constexpr int kFrameBox = 2;          // a box filled in Colour[1]
inline constexpr int kFrameOutline = 4;      // a box outlined in Colour[1]
inline constexpr int kFrameHaloOutline = 5;  // the halo, then the outline
inline constexpr int kFrameBoxOutline = 6;   // filled in Colour[1], outlined in Colour[0]

inline constexpr int kTextRecordBytes = 255;

// The text record of DrawFramedText.
struct DrawTextRecord {
    std::int32_t anchor;    // anchor kind
    std::int32_t selected;  // 1: focus rectangle and inverted box
    char text[kTextRecordBytes + 1];
};

// Width (the widest line) and height (the sum of the lines' heights) of a text whose lines are
// separated by CR LF, measured in the device context's current font; an empty line counts.
void TextExtent(const plat::Dc& dc, std::int32_t* width, std::int32_t* height,
                std::string_view text);

// The box of a text of width w and height h anchored at (x, y) by kind 2, 4, 5 or 9 (halves
// (w + 1) / 2 and (h + 1) / 2); any other kind puts the box's top-left corner on the point.
void TextAnchorRect(int kind, std::int32_t x, std::int32_t y, GeoRect* out, std::int32_t w,
                    std::int32_t h);

// Draws a text into dc, clipped to clip (edges inclusive). The text (length bytes, or less when
// it ends earlier; at most 255, not cutting a double-byte character) is copied into the record,
// measured in the current font and boxed by the record's anchor kind. style.Flags is the frame
// word: kind = Flags and 7 draws the frame; the text is drawn transparent, word-broken into the
// box, in Colour[0] when Flags has a bit besides 0x8000, else in Colour[1]. A selected record
// gets a focus rectangle and an inverted box. The context's clip, colours and mode are restored.
void DrawFramedTextOn(plat::Dc& dc, const GeoRect& clip, DrawTextRecord* record, std::int32_t x,
                      std::int32_t y, const DrawStyle& style, std::int32_t length,
                      const char* text);
