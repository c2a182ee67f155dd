// Drawing the traffic overlay of the current map during a redraw: congestion as coloured lines
// beside the road with heads in the direction of travel, regulations and obstacles as lines with
// their signs, parking places and service or parking areas as signs; and what the drawing and
// the traffic hit test share: the traffic scales, the blocks of the meshes of a range, and the
// display filters.
#pragma once

#include <cstdint>

#include "geodata/geometry.h"
#include "geodata/mesh.h"
#include "traffic_block.h"
#include "traffic_settings.h"

struct MapInstance;
struct MapLayerHooks;

// The drawing entries, in the order the overlay runs them. Each needs an open drawing pass and
// draws only at the traffic scales.
// Clears the map's traffic-drawn flag and takes the traffic client's time (-1 when it has none).
void TrafficDrawBegin();
void TrafficDrawCongestion();
void TrafficDrawParking();
void TrafficDrawAreas();
// The lines (marks 0) or the signs (marks 1) of the obstacles / the regulations.
void TrafficDrawObstacles(int marks);
void TrafficDrawRegulations(int marks);
// All of them in their order: the pipeline's traffic step.
void TrafficDrawAll();
// Sets the pipeline's traffic step.
void TrafficInstallHooks(MapLayerHooks* hooks);
// With 1 (from the start) each drawing entry leaves out the signs that cannot show (see the
// drawing); with 0 it draws every sign whose box meets the view, one after the other, as the
// reference the tests hold the thinned drawing to. Process-wide.
void TrafficSetSignThinning(int on);

// ---- shared with the hit test ----

// 1 when traffic is drawn and hit at the scale 1 : denominator.
int TrafficAtScale(std::int32_t denominator);
// Selects the map of `id` and returns it when it was last drawn at a traffic scale; else null.
MapInstance* TrafficMapAtScale(int id);
// The secondary meshes under a map's drawing surface (the drawn area with its margins) through
// its current view; false when the view cannot place a corner.
bool TrafficSurfaceMeshes(MapInstance* inst, MeshRange* out);
// The secondary meshes of an absolute rectangle (top the smaller y): the mesh positions of its
// corners, ordered.
MeshRange TrafficMeshesOf(const GeoRect& abs);
// Calls `visit` with the reader of the loaded block of every mesh of the range, each block
// fetched from the engine's traffic cache and released after its visit. Meshes without a loaded
// block are passed over.
void TrafficForEachBlock(const MeshRange& range, TrafficVisit<TrafficBlockReader> visit);
// 1 when the flags show a road kind at a data level: kinds 0..3 only, and no kind 2 at data
// level 2.
int TrafficRoadKindShown(const std::int32_t flags[kTrafficRoadKinds], std::uint32_t roadKind,
                         std::int32_t dataLevel);
