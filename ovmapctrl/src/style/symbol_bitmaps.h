// The engine's built-in symbol pictures, kept as generated data (symbol_bitmaps.py writes
// symbol_bitmaps.cc).
//
// Each picture is laid out as the symbol blitter reads it: u8 plane count, u8 width, u8 height
// (dots), then for each plane `height` rows of (width + 7) / 8 bytes, top row first, most
// significant bit the leftmost dot.
#pragma once

#include <cstdint>

// The pictures of the map symbols 0 to 243 (the symbol records name them by number).
inline constexpr int kMapSymbolCount = 244;
extern const std::uint8_t* const kMapSymbolBitmaps[kMapSymbolCount];

// The route-number shield: 2 planes of 21 x 19 dots, plane 0 the face, plane 1 the border.
extern const std::uint8_t kRouteShieldBitmap[3 + 2 * 19 * 3];
// The digits 0 to 9 drawn on the shield: one plane of 5 x 7 dots each.
extern const std::uint8_t kRouteDigitBitmaps[10][3 + 7];

// The home mark: one plane of 16 x 16 dots, a triangle pointing down with its tip at (7, 15).
extern const std::uint8_t kHomeMarkBitmap[3 + 16 * 2];
