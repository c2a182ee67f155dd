// The map data server as the engine's data source: mesh blocks come out of the map data
// client's cache and are unpacked into mesh cache slots.
#pragma once

// Fills cache slot `slot` (holding kind, code and sub) from the map data client's cache: status
// 1 with the mesh data; -2 when the client holds no such block; -5 when the block is damaged
// or no memory is left.
void ServerLoad(int slot);
