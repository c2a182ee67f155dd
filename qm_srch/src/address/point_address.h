// Point to address: the house or city-block polygon of the mesh address files under a point,
// its place name with the banchi and go, and the fallback to the place dictionary's regions.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "mesh_file.h"
#include "search_coords.h"

namespace qmsrch {

// The address of the polygon under a point.
struct FoundAddress {
    AddressCode code{};
    std::uint16_t banchi = 0;
    std::uint16_t go = 0;  // 0xFFFF for a city block
};

// The x where the edge c -> d crosses the scan line y0, at least one unit from c.
std::int32_t EdgeCrossX(const MeshVertex& c, const MeshVertex& d, std::int32_t y0);
// 1 when the point lies inside the ring or on its boundary (scan-line crossings), else 0.
int MeshPolygonContains(std::span<const MeshVertex> vertices, std::int32_t x, std::int32_t y);

// 0 found; -1 no polygon holds the point; another negative status of the loader; 0 with an
// all-zero code when the mesh has no block.
std::int16_t FindAddressAtPoint(const SearchAbsPoint& p, FoundAddress& out);

// The address text of a point: the place name, then the banchi with "番地" and the go with "号"
// in full-width digits; else the name of the region under the point. 0; -1 none (`out` empty).
std::int16_t AbsPointToAddress(const SearchAbsPoint& p, std::string& out);

}  // namespace qmsrch
