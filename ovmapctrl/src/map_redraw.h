// The redraw of the current map. Until the map data and the layers are drawn, a redraw settles
// the view (chooses the scale record, builds the new view when the request needs one and makes
// it the current view) and draws nothing.
#pragma once

// Redraw levels: bits of a view's redraw mask.
enum MapRedrawLevel : int {
    kMapRedrawFull = 0,
    kMapRedrawOverlays = 1,
    kMapRedrawPins = 2,
    kMapRedrawFigures = 3,
};

// Marks a redraw level pending in the current view, its kept copy and the new view.
void MapSetRedrawLevel(int level);
// Runs the redraw; 1 without data errors, else 0 (with the code stored when one kind of error
// occurred).
int MapDrawView();
