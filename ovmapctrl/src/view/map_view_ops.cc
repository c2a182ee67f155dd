#include "map_view_ops.h"

#include "geodata/mesh.h"
#include "map_instance.h"

void MapSelectScaleRecord() {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return;
    MapViewSettings& req = inst->view.request;
    MapViewTakeScaleRecord(&inst->draw.next, req.mapTypeRow, req.scaleStep, req.scaleDenominator);
    req.scaleRecord = inst->draw.next.scaleRecord;
}

void MapViewBuild() {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return;
    MapViewTransform& next = inst->draw.next;
    const MapDataLevel* row = MapDataLevelRow(next.dataLevel);
    if (!row) return;
    next.level = *row;
    next.levelRow = next.dataLevel + kMapDataLevels * MapGetDataKindSet();
    std::int32_t width = 0, height = 0;
    MapSurfaceTargetSize(&width, &height);
    MapViewBuildFor(&next, width, height);
    inst->draw.status = 0;
}

int MapViewUnchanged() {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return 0;
    MapViewTransform& current = inst->draw.current;
    bool hasView = current.state >= kMapViewCommitted;
    MapViewCompare(hasView ? &current : nullptr, &current.change, &inst->draw.next);
    return current.change.flags1 == 0 && current.change.flags2 == 0;
}

int MapAbsToWindow(const AbsolutePoint* p, MapDot* out) {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return 0;
    const MapViewTransform& v = inst->draw.current;
    if (v.state < kMapViewCommitted) return 0;
    MapDot s{};
    if (!MapAbsToSurface(&v, p, &s)) return 0;
    out->x = s.x - v.windowOffset.x;
    out->y = s.y - v.windowOffset.y;
    return 1;
}

int MapWindowToAbs(AbsolutePoint* out, const MapDot* q) {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return 0;
    const MapViewTransform& v = inst->draw.current;
    if (v.state < kMapViewCommitted) return 0;
    MapDot s{q->x + v.windowOffset.x, q->y + v.windowOffset.y};
    return MapSurfaceToAbs(&v, &s, out);
}
