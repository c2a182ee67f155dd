// The face of the find window's preview area, bitmap 15001, kept as generated data
// (find_preview_image.py writes find_preview_image.cc): a bitmap resource, the bytes of a
// packed DIB.
#pragma once

#include <cstdint>

extern const std::uint8_t kFindPreviewBitmap[1000];
