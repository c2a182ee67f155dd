// The state of the plain place API: the kept outline, the place name list count and the hit
// limit of the result lists, and the bearing texts of a position.
#pragma once

#include <string>
#include <vector>

#include "qm_srch/place.h"
#include "search_coords.h"

namespace qmsrch {

// Keeps an outline for GetPoint (replacing the one kept).
void KeepPolygon(std::vector<PolygonVertex> vertices);

// "E%3.3d.%2.02d%2.02d%2.02d" and "N%2.2d.%2.02d%2.02d%2.02d" of a point (hundredths of a
// second).
void BearingTexts(const SearchAbsPoint& p, std::string& eText, std::string& nText);

}  // namespace qmsrch
