// The map data server as the engine's data source: mesh blocks come out of the map data
// client's cache and are unpacked into mesh cache slots.
#pragma once

#include <cstdint>

#include "geodata/mesh.h"
#include "map_view.h"

// Fills cache slot `slot` (holding kind, code and sub) from the map data client's cache: status
// 1 with the mesh data; -2 when the client holds no such block; -5 when the block is damaged
// or no memory is left.
void ServerLoad(int slot);

// The meshes of data level `level` under a rectangle of window points of the current map: its
// corners through the current view, their bounding rectangle, and the mesh positions of that
// rectangle's corners, ordered. False when the view cannot convert a corner.
bool MapRangeFromWindowRect(const MapDotRect& area, std::int32_t level, MeshRange* out);
