// Built-in pin pictures, kept as generated data (pin_bitmaps.py writes pin_bitmaps.cc): whole
// BMP files of 16 x 16 monochrome dots, a black shape on white.
#pragma once

#include <cstddef>
#include <cstdint>

// Picture 6: the upright cross.
extern const std::uint8_t kPinBitmapUprightCross[];
extern const std::size_t kPinBitmapUprightCrossSize;
