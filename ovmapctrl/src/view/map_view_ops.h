// The view transform of the current map: the scale record, the new view, the comparison with
// the view last drawn, and the conversions between window points and absolute positions.
#pragma once

#include "geodata/coords.h"
#include "map_view.h"

// Loads the scale record of the request's map-type row and step into the new view (and its
// number into the request).
void MapSelectScaleRecord();
// Builds the new view from what the request handed to it.
void MapViewBuild();
// 1 when neither the view nor a pending redraw level needs drawing: the window only moves over
// the drawn surface (its new offset is left in the current view).
int MapViewUnchanged();
// Window point (of the drawn area) <-> absolute position through the current view; 0 when there
// is no current view or the conversion fails (a point further than any surface reaches among
// them).
int MapAbsToWindow(const AbsolutePoint* p, MapDot* out);
int MapWindowToAbs(AbsolutePoint* out, const MapDot* q);
int MapWindowToAbs(AbsolutePoint* out, const MapWideDot* q);
