// The engine's fixed 256-colour palette. Style tables and view entries hold indices into it.
#pragma once

#include <array>
#include <cstdint>

struct PaletteColor {
    std::uint8_t index;
    std::uint32_t colour;  // 0x00RRGGBB
};

inline constexpr int kPaletteSize = 256;

// Entry i holds index i.
extern const std::array<PaletteColor, kPaletteSize> kPalette;

// The colour of a palette index in the surface's order 0x00RRGGBB.
inline std::uint32_t PaletteRgb(std::uint8_t index) { return kPalette[index].colour; }

// Swaps the red and blue bytes: 0x00RRGGBB <-> 0x00BBGGRR (the Windows order).
inline constexpr std::uint32_t SwapRedBlue(std::uint32_t c) {
    return (c & 0x0000FF00u) | ((c & 0x000000FFu) << 16) | ((c & 0x00FF0000u) >> 16);
}

// The colour of a palette index in the Windows order 0x00BBGGRR, as GDI takes it.
inline std::uint32_t PaletteWin(std::uint8_t index) { return SwapRedBlue(kPalette[index].colour); }

// The 0x00RRGGBB of the palette entry whose index byte is `index` (entry i holds index i).
std::int32_t PaletteFind(std::uint8_t index);
