// Drawing the figure layers of the current map into its surface during a redraw.
#pragma once

struct FigItem;
struct MapLayerHooks;

// Draws the visible layers in their order, each figure in its drawing order: all figures
// (fromChanged 0), or those from the first one changed since it was last drawn (1). Needs an
// open drawing pass.
void FigDrawAll(int fromChanged);
// 1 when figures went, moved down or changed in a way a figure update cannot repaint over the
// current image, since this map last drew them all.
int FigDrawNeedsBase();
// Draws one figure item that no layer holds (the widgets' grid lines, rings and mesh codes) into
// the open pass: its shape, then its label.
void FigDrawItem(FigItem* item);
// Sets the pipeline's figure steps.
void FigInstallHooks(MapLayerHooks* hooks);
