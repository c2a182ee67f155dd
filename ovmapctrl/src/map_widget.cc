/*
 * Replaces the home mark and the distance rings held in the current map's draw state; the four
 * tile functions answer 0 for any input.
 */
#include "map_widget.h"

#include "map_instance.h"

int WidgetHitTest(int, std::int32_t, std::int32_t) { return 0; }
int WidgetDragStart(int, std::int32_t, std::int32_t) { return 0; }
int WidgetDragMove(int, std::int32_t, std::int32_t) { return 0; }
int WidgetDragStop(int, std::int32_t, std::int32_t) { return 0; }

// The position must not be null when a map is current; without one nothing is stored and 0 is
// returned.
int HomeMarkSet(std::int32_t shown, const AbsolutePoint* position) {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return 0;
    inst->draw.home = MapHomeMark{shown, *position};
    return 1;
}

void RangeRingsSet(const AbsolutePoint* centre, std::int32_t rangeMetres,
                   std::int32_t stepMetres) {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return;
    inst->draw.rings = MapRangeRings{1, *centre, rangeMetres, stepMetres};
}

void RangeRingsClear() {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return;
    inst->draw.rings = MapRangeRings{};
}
