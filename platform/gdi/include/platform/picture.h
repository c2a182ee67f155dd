// Picture files: BMP, ICO and CUR readers, the BMP writer and a PNG writer.
//
// The readers take untrusted bytes: every header size, dimension, offset and allocation is
// checked against the data before use, and anything they cannot read whole is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/gdi_objects.h"

namespace plat {

// Reader limits: a side of at most 16,384 pixels and at most 2^26 pixels in all.
constexpr int kPictureMaxSide = 16384;
constexpr std::int64_t kPictureMaxPixels = std::int64_t(1) << 26;

// A BMP file: 14-byte file header, then a packed DIB. Headers of 12 (core), 40, 52, 56, 108 and
// 124 bytes; 1, 4 and 8 bits per pixel with a colour table, 24 and 32 bits; uncompressed, or
// bit fields for 32 bits; bottom-up (positive height) and top-down (negative height) rows.
// Palette-based pictures take their colours from their table. Empty Dib when refused.
PLAT_GDI_API Dib ReadBmp(std::span<const std::uint8_t> bytes);
// A packed DIB (the header, the colour table, the pixels), as held in memory or on the
// clipboard. The pixels follow the colour table.
PLAT_GDI_API Dib ReadPackedDib(std::span<const std::uint8_t> bytes);
PLAT_GDI_API Dib ReadBmpFile(const std::string& path);

// An ICO (type 1) or CUR (type 2) file: the image with the greatest bit depth, then the largest,
// then the first in the directory. Images stored as PNG are not read. A cursor's hot spot comes
// from its directory entry. Empty Icon when refused.
PLAT_GDI_API Icon ReadIcon(std::span<const std::uint8_t> bytes);
PLAT_GDI_API Icon ReadIconFile(const std::string& path);

// A BMP file of the bitmap: 40-byte header, 24 or 32 bits per pixel, bottom-up rows, no colour
// table; the reserved byte of 32-bit pixels is 0. Empty when `bitsPerPixel` is neither.
PLAT_GDI_API std::vector<std::uint8_t> EncodeBmp(const Dib& dib, int bitsPerPixel = 24);
// The same without the 14-byte file header (a packed DIB).
PLAT_GDI_API std::vector<std::uint8_t> EncodePackedDib(const Dib& dib, int bitsPerPixel = 32);
PLAT_GDI_API bool WriteBmpFile(const Dib& dib, const std::string& path, int bitsPerPixel = 24);

// A PNG file of the bitmap (RGB, 8 bits a channel), for tests and the demo.
PLAT_GDI_API bool WritePngFile(const Dib& dib, const std::string& path);

}  // namespace plat
