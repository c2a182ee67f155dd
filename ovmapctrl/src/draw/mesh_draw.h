// The drawing of the base map mesh by mesh: the callbacks that the pipeline runs over the mesh
// list, one per layer, and the whole-view steps around them.
#pragma once

#include "mesh_list.h"

// Clears the view table's used marks and fills the clip rectangle with the background.
void MeshDrawBackground();
// Opens the drawing pass over the new view (nested opens are ignored) and closes it.
void MeshPassBegin();
void MeshPassEnd();

// The road level (11 down to 1, or 0 without a level filter) and pass (0 casing, 1 fill) of the
// next road walk.
void MeshSetRoadPass(int level, int pass);

void MeshDrawMissing(const MeshVisit& visit);
void MeshDrawBlocks(const MeshVisit& visit);
void MeshDrawAreas(const MeshVisit& visit);
void MeshDrawRoads(const MeshVisit& visit);
void MeshDrawSymbols(const MeshVisit& visit);
void MeshDrawNames(const MeshVisit& visit);
