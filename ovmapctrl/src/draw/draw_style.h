// The resolved drawing style that every primitive takes, and the constant style templates the
// element style lookup resolves into it.
#pragma once

#include <cstdint>

// Colours that go to GDI are in the Windows order 0x00BBGGRR; the plane colours of a symbol
// drawn by the pixel blitter are in the surface's order 0x00RRGGBB. -1 means no colour.
struct DrawStyle {
    std::int32_t Colour[8];
    std::int32_t Width;       // pen width in dots
    std::uint16_t Flags;      // pen kind, fill word, frame word or anchor bits, by primitive
    std::uint8_t HotX;        // a symbol's hot spot
    std::uint8_t HotY;
    const std::uint8_t* Bitmap;  // a symbol bitmap (planes, width, height, rows), or null
};

// Line template: all fields unsigned 8-bit, in this order.
struct LineTemplate {
    std::uint8_t flags;
    std::uint8_t kind;
    std::uint8_t width;
    std::uint8_t segmentFlags;
    std::uint8_t dashKind;
    std::uint8_t overlayWidth;
    std::uint8_t overlayMarker;  // 10: an overlay line exists
    std::uint8_t overlayColour;  // palette index
    std::uint8_t colour;         // palette index, set per use
    std::uint8_t gapColour;      // palette index, 0 = none
};

struct AreaTemplate {
    std::uint8_t kind;        // 3 means outlined
    std::uint8_t fillCode;
    std::uint8_t fillColour;  // palette index, set per use
    std::uint8_t penColour;   // palette index
    LineTemplate* outline;    // or null
    AreaTemplate* shadow;     // or null
};

struct NameStyle {
    std::uint16_t frameWord;
    std::uint8_t colour;  // palette index, set per use
};
