// Drawing the pin layers of the current map into its surface during a redraw.
#pragma once

struct MapLayerHooks;

// Draws the visible layers in their order, each unit in its order: all units (changedOnly 0), or
// only those added since they were last drawn (1). Needs an open drawing pass.
void PinDrawAll(int changedOnly);
// 1 when units moved, changed or went since the pins were last drawn in full.
int PinDrawNeedsBase();
// Sets the pipeline's pin steps.
void PinInstallHooks(MapLayerHooks* hooks);
