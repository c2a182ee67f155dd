// The find mark, icon 276, kept as generated data (find_mark_image.py writes
// find_mark_image.cc): a whole ICO file of 32 x 32 dots.
#pragma once

#include <cstdint>

extern const std::uint8_t kFindMarkIcon[326];
