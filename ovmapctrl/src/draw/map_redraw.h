// The redraw of the current map: settles the view, collects its meshes (retrying with coarser
// map-type rows when detailed data is missing), posts the two map events, draws the layers into
// the surface, presents it and turns the outcome into a result code.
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
