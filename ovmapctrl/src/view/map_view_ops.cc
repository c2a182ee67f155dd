// The view transform of the current map: the scale record of its request, building the new
// view, the comparison with the view last drawn, and the conversions between window points
// (worked out in 64 bits) and absolute positions.
#include "map_view_ops.h"

#include <limits>

#include "geodata/mesh.h"
#include "map_instance.h"

namespace {

bool FitsInt32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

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
    const std::int64_t x = std::int64_t(s.x) - v.windowOffset.x;
    const std::int64_t y = std::int64_t(s.y) - v.windowOffset.y;
    if (!FitsInt32(x) || !FitsInt32(y)) return 0;
    out->x = std::int32_t(x);
    out->y = std::int32_t(y);
    return 1;
}

int MapWindowToAbs(AbsolutePoint* out, const MapWideDot* q) {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return 0;
    const MapViewTransform& v = inst->draw.current;
    if (v.state < kMapViewCommitted) return 0;
    // The sum is taken wide; a surface point beyond 32 bits lies beyond every surface (the
    // conversion refuses far smaller distances from the origin).
    const std::int64_t x = q->x + v.windowOffset.x;
    const std::int64_t y = q->y + v.windowOffset.y;
    if (!FitsInt32(x) || !FitsInt32(y)) return 0;
    const MapDot s{std::int32_t(x), std::int32_t(y)};
    return MapSurfaceToAbs(&v, &s, out);
}

int MapWindowToAbs(AbsolutePoint* out, const MapDot* q) {
    const MapWideDot wide{q->x, q->y};
    return MapWindowToAbs(out, &wide);
}
