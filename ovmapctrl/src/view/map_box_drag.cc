// The drag of a text box on the map: where the box starts and the outline that follows the
// pointer.
#include "map_box_drag.h"

#include "map_redraw.h"
#include "map_surface.h"

// Carries a box along at a fixed offset from the pointer. The start stores the box's corner minus
// the pointer's position, and each later move adds the new pointer position back to place the
// outline. A move needs a started drag, else it returns 0 and changes nothing.
void MapBoxDragStart(MapBoxDrag* drag, std::int32_t x, std::int32_t y, std::int64_t ax,
                     std::int64_t ay, std::int32_t dx, std::int32_t dy, std::int32_t w,
                     std::int32_t h, std::uint32_t outline, std::int32_t layerId,
                     std::int32_t itemId) {
    MapBoxDrag& d = *drag;
    d.active = 1;
    d.boxWidth = w + 3;
    d.boxHeight = h;
    // Half the text's width, rounded up, is taken off: with ax 100, dx 0, w 11 and x 90 the offset
    // is 100 - 6 - 90 = 4.
    d.boxLeft = std::int32_t(ax + dx - (w + 1) / 2 - x);
    d.boxTop = std::int32_t(ay + dy - (h + 1) / 2 - y);
    d.startX = d.lastX = x;
    d.startY = d.lastY = y;
    d.outline = outline;
    d.layerId = layerId;
    d.itemId = itemId;
}

int MapBoxDragMove(MapBoxDrag* drag, std::int32_t x, std::int32_t y) {
    MapBoxDrag& d = *drag;
    if (!d.active) return 0;
    if (x == d.lastX && y == d.lastY) return 1;
    d.lastX = x;
    d.lastY = y;
    MapSurfaceSetDragOutline(std::int32_t(std::int64_t(x) + d.boxLeft),
                             std::int32_t(std::int64_t(y) + d.boxTop), d.boxWidth, d.boxHeight,
                             std::int32_t(d.outline));
    MapDrawView();
    return 1;
}
