// Place outlines and centres: the centre files "a<PP>3Nbl.cnt", the outlines of places
// without a block group ("hilA<PP>bl.idx" and "hilA<PP>BL.POL") and the block outlines
// ("a<PP>.idx" and the data files it names), drawn as one closed path whose rings stay apart
// under an even-odd fill.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qm_srch/place.h"

namespace qmsrch {

inline constexpr int kMaxOutlineRings = 300;

// The city, district and block groups of an id as one number; false for a malformed id.
bool NumericPlaceKey(std::string_view id, std::uint32_t& key);

// " %9.4lf %8.4lf" of the centre. 0; 1 no record; -1.
int PlaceIdToCentre(std::string_view id, std::string& out);

// The outline of an id. 1 with the vertices; 0 not in the index; -1.
int PlaceIdToOutline(std::string_view id, std::vector<PolygonVertex>& out);

// Decodes a block outline (polygon count, polygons) into one closed path. `bytes` start at the
// polygon count. false when they are cut short or hold more than 300 rings.
bool DecodeBlockOutline(std::span<const std::uint8_t> bytes, std::vector<PolygonVertex>& out);

}  // namespace qmsrch
