// The scale-step columns of a view record (element mask, detail, road row, symbol and name
// columns) and its road settings, gathered for the style lookups.
#include "map_scale.h"
#include "map_view.h"
#include "style_lookup.h"

StyleView StyleViewOf(const MapViewTransform& view, ViewTable* table) {
    StyleView v{};
    v.table = table;
    v.elementMask = static_cast<std::uint32_t>(view.switches[kMapElementMaskSwitch] & 0xFF) << 8;
    v.detailColumn = view.switches[7];
    v.roadRow = view.switches[8];
    v.symbolColumn = view.switches[9];
    v.nameColumn = view.switches[10];
    v.scaleStep = view.scaleStep;
    v.dataLevel = view.dataLevel;
    // The road tables exist for one-pass (0) and layered (1) drawing; any other stored road
    // type draws as one pass, as the redraw does.
    v.roadType = view.roadType == 1 ? 1 : 0;
    v.roadPass = 0;
    v.roadTemplates = nullptr;
    return v;
}
