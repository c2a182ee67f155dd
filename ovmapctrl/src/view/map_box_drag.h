// The drag of a text box on the map (a pin's comment, a figure's label): the box's size and its
// corner from the pointer, the start and last pointer positions, and the item dragged by its ids.
// While it moves, the surface shows the box's outline and the view is redrawn.
#pragma once

#include <cstdint>

struct MapBoxDrag {
    std::int32_t active;
    std::int32_t boxWidth;
    std::int32_t boxHeight;
    std::int32_t boxLeft;  // box left minus the pointer's x
    std::int32_t boxTop;
    std::int32_t startX, startY;
    std::int32_t lastX, lastY;
    std::uint32_t outline;
    std::int32_t layerId;
    std::int32_t itemId;  // the unit or figure
};

// Starts a drag at the pointer (x, y) of a text of w x h whose box is centred on (ax, ay) moved
// by (dx, dy), all in the pointer's dots; the box is 3 dots wider than the text.
void MapBoxDragStart(MapBoxDrag* drag, std::int32_t x, std::int32_t y, std::int64_t ax,
                     std::int64_t ay, std::int32_t dx, std::int32_t dy, std::int32_t w,
                     std::int32_t h, std::uint32_t outline, std::int32_t layerId,
                     std::int32_t itemId);
// The pointer moved to (x, y): the outline follows and the view is redrawn (nothing when the
// pointer stayed). 1, or 0 without a drag.
int MapBoxDragMove(MapBoxDrag* drag, std::int32_t x, std::int32_t y);
