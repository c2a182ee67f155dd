// The on-map widgets as the view exports reach them: the direction mark and the scale bar
// (tiles 0 and 1), the home mark and the distance rings. The tiles are not drawn yet, so no
// point hits them and no widget drag starts; the home mark and the rings are stored for the
// drawing.
#pragma once

#include <cstdint>

#include "geodata/coords.h"

inline constexpr int kMapWidgetDirection = 0;
inline constexpr int kMapWidgetScaleBar = 1;

// 1 when the window point lies on the widget's tile.
int WidgetHitTest(int tile, std::int32_t x, std::int32_t y);
// Starts, moves and ends a widget drag: the widget's answer (a move above 0 asks for a redraw,
// a stop of 1 asks for one).
int WidgetDragStart(int tile, std::int32_t x, std::int32_t y);
int WidgetDragMove(int tile, std::int32_t x, std::int32_t y);
int WidgetDragStop(int tile, std::int32_t x, std::int32_t y);

// Stores the current map's home mark; 1.
int HomeMarkSet(std::int32_t shown, const AbsolutePoint* position);
// Stores or clears the current map's distance rings.
void RangeRingsSet(const AbsolutePoint* centre, std::int32_t rangeMetres,
                   std::int32_t stepMetres);
void RangeRingsClear();
