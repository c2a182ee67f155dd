// The backgrounds of the widget tiles, kept as generated data (widget_bitmaps.py writes
// widget_bitmaps.cc): each is a whole BMP file, read with the platform's BMP reader when a tile
// is drawn.
#pragma once

#include <cstddef>
#include <cstdint>

// 101: the scale bar background, 156 x 24, 8 bits per pixel.
extern const std::uint8_t kWidgetBitmap101[];
extern const std::size_t kWidgetBitmap101Size;
// 103: the direction mark background, 32 x 32.
extern const std::uint8_t kWidgetBitmap103[];
extern const std::size_t kWidgetBitmap103Size;
// 123: the traffic time caption background, 156 x 20, 24 bits per pixel.
extern const std::uint8_t kWidgetBitmap123[];
extern const std::size_t kWidgetBitmap123Size;
