// Drawing the route displays of the current map into its surface during a redraw: the route
// lines (ordinary and toll-road styles, alternative routes set beside the first), the crossing
// names and the route points' comments and markers.
#pragma once

#include <cstdint>

struct MapLayerHooks;

// The line width of a route (and the shift of alternative routes) at a scale step, in dots.
std::int32_t RouteLineWidth(std::int32_t scaleStep);
// Every how many points a route line keeps at a scale step (1: every point).
std::int32_t RouteSkipStep(std::int32_t scaleStep);
// The marker colours (0x00RRGGBB) of route point `index`: rim, face and glyph.
void RouteMarkerColours(int index, std::int32_t colours[3]);

// Draws every visible route display in its order. Needs an open drawing pass.
void RouteDrawAll();
// Sets the pipeline's route step.
void RouteInstallHooks(MapLayerHooks* hooks);
