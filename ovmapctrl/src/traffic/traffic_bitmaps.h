// The traffic overlay's symbol pictures, kept as generated data (traffic_bitmaps.py writes
// traffic_bitmaps.cc).
//
// Each picture is a symbol picture of 3 planes of 15 x 11 dots as the symbol blitter reads it:
// u8 plane count, u8 width, u8 height, then per plane 11 rows of 2 bytes, top row first, most
// significant bit the leftmost dot. Plane 0 is the rim, plane 1 the face, plane 2 the glyph.
#pragma once

#include <cstdint>

inline constexpr int kTrafficSymbolBitmapCount = 88;
inline constexpr int kParkingSymbolBitmapCount = 5;
inline constexpr int kAreaSymbolBitmapCount = 2;
inline constexpr int kTrafficSymbolWidth = 15;
inline constexpr int kTrafficSymbolHeight = 11;

// The signs of regulations and obstacles, each showing its number.
extern const std::uint8_t* const kTrafficSymbolBitmaps[kTrafficSymbolBitmapCount];
// The parking signs 0 to 4 ("P" and the number).
extern const std::uint8_t* const kParkingSymbolBitmaps[kParkingSymbolBitmapCount];
// The area signs: 0 "SA", 1 "PA".
extern const std::uint8_t* const kAreaSymbolBitmaps[kAreaSymbolBitmapCount];
