// Basic types of the graphics layer: points, rectangles, colours.
#pragma once

#include <climits>
#include <cstdint>

#define PLAT_GDI_API __attribute__((visibility("default")))

namespace plat {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle of device pixels: left and top inside, right and bottom outside.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // Width and height, held to the 32-bit range.
    std::int32_t Width() const { return Span(left, right); }
    std::int32_t Height() const { return Span(top, bottom); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;

private:
    static std::int32_t Span(std::int32_t a, std::int32_t b) {
        std::int64_t d = std::int64_t(b) - a;
        return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : std::int32_t(d);
    }
};

// Colours handed to drawing calls are COLORREFs: 0x00BBGGRR, red in the low byte. With the top
// byte 0x01 the low 16 bits are an index into the device context's selected palette.
using ColorRef = std::uint32_t;

constexpr ColorRef Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}
constexpr ColorRef PaletteIndex(std::uint16_t index) { return 0x01000000u | index; }
constexpr bool IsPaletteIndex(ColorRef c) { return (c >> 24) == 0x01; }
constexpr std::uint8_t RedOf(ColorRef c) { return std::uint8_t(c); }
constexpr std::uint8_t GreenOf(ColorRef c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t BlueOf(ColorRef c) { return std::uint8_t(c >> 16); }

// A bitmap's pixel word is 0x00RRGGBB, blue in the low byte: the opposite order of a COLORREF.
constexpr std::uint32_t ColorRefToPixel(ColorRef c) {
    return (std::uint32_t(RedOf(c)) << 16) | (std::uint32_t(GreenOf(c)) << 8) | BlueOf(c);
}
constexpr ColorRef PixelToColorRef(std::uint32_t px) {
    return Rgb(std::uint8_t(px >> 16), std::uint8_t(px >> 8), std::uint8_t(px));
}

enum class BkMode { Transparent = 1, Opaque = 2 };
enum class FillMode { Alternate = 1, Winding = 2 };

}  // namespace plat
