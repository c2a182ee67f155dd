// Position texts of route result points.
#pragma once

#include <cstdint>

#include "ovrte_result.h"

namespace rte {

// Longest coordinate text the accessors write, without its NUL.
inline constexpr int kCoordTextMax = 11;

// Writes the longitude and latitude texts of shape point (x, y) on `base`: "E" / "N", degrees,
// ".", two digits each of minutes and seconds, and the hundredths of the second cut (not
// rounded) from the milliseconds. Each buffer receives at most 11 characters and a NUL.
void ShapePointTexts(const RouteBasePoint& base, std::uint16_t x, std::uint16_t y,
                     char* longitude, char* latitude);

}  // namespace rte
