// Built-in pin pictures, kept as generated data (pin_bitmaps.py writes pin_bitmaps.cc): whole
// BMP files of 16 x 16 monochrome dots, a black shape on white, in icon index order, and the
// selection mark drawn around a selected pin as a whole ICO file.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kPinBuiltinPictures = 8;

struct PinBitmapFile {
    const std::uint8_t* bytes;
    std::size_t size;
};
// Pictures 0..7: filled circle, circle outline, filled square, square outline, filled triangle
// (point up), triangle outline, upright cross, diagonal cross.
extern const PinBitmapFile kPinBitmaps[kPinBuiltinPictures];

// Picture 6: the upright cross.
extern const std::uint8_t* const kPinBitmapUprightCross;
extern const std::size_t kPinBitmapUprightCrossSize;

// Icon 104: the selection mark, 32 x 32.
extern const std::uint8_t kPinSelectionMark[];
extern const std::size_t kPinSelectionMarkSize;
