// The redraw of the current map (MapDrawView) with its load attempts, events and result code,
// and the redraw exports: OVMapUpdate, OVMapDraw, OVMapRedraw, OVMapRefresh and
// OVMapGetUsedDataKind.
#include "map_redraw.h"
#include "export_guard.h"

#include "map_instance.h"
#include "map_pipeline.h"
#include "map_result.h"
#include "map_source.h"
#include "map_surface.h"
#include "map_view_ops.h"
#include "ovmapctrl/map.h"

namespace {

// Load attempts of one redraw: the first with the road map type's row, then coarser rows.
constexpr int kMapLoadAttempts = 3;

// Hands the request to the new view and the drawing context; true when the view must be built
// and drawn, false when the window only moves over the drawn surface.
bool MapViewPrepare(MapInstance* inst) {
    MapSelectScaleRecord();
    const MapViewSettings& req = inst->view.request;
    MapViewTransform& next = inst->draw.next;
    next.formWidth = inst->surface.formWidth;
    next.formHeight = inst->surface.formHeight;
    next.centre = AbsolutePoint{req.centreX, req.centreY};
    next.direction = req.direction;
    next.meshGrid = req.meshGrid;
    next.meshCode = req.meshCode;
    next.blockType = req.blockType;
    next.roadType = req.roadType;
    inst->draw.namesLast = req.namesLast;
    inst->draw.layerAbove = req.layerAbove;
    MapSurfaceSetVisible(req.visible);
    inst->surface.tiles[kTileDirection].shown = req.directionVisible == 1 ? 1 : 0;
    inst->surface.tiles[kTileScaleBar].shown = req.scaleVisible == 1 ? 1 : 0;
    if (MapViewUnchanged()) return false;
    MapViewBuild();
    return true;
}

// The new view becomes the current view.
void MapViewCommit(MapInstance* inst) {
    inst->draw.current = inst->draw.next;
    inst->draw.current.state = kMapViewCommitted;
    inst->draw.currentMaskCopy = 0;
}

void MapViewFinish(MapInstance* inst) {
    MapViewTransform& current = inst->draw.current;
    MapSurfaceSetWindowOrigin(current.windowOffset.x, current.windowOffset.y);
    if (current.state == kMapViewCommitted) current.state = kMapViewShown;
    MapSurfacePresent();
}

// A view with several kinds of data errors stores one code for them: missing data first, which
// is the one a host acts on (it starts a download), then unreadable data, memory, the list.
int MapDrawResult(MapInstance* inst) {
    int& status = inst->draw.status;
    status &= ~kDrawStatusOutsideData;
    if (status & kDrawStatusMissing) {
        MapStoreResult(kMapMeshMissing);
    } else if (status & kDrawStatusFailed) {
        MapStoreResult(kMapMeshUnreadable);
    } else if (status & kDrawStatusNoMemory) {
        MapStoreResult(kMapMeshNoMemory);
    } else if (status & kDrawStatusListFull) {
        MapStoreResult(kMapMeshListFull);
    }
    return status == 0 ? 1 : 0;
}

bool AtDrawnCentre(const MapInstance* inst) {
    const MapViewSettings& req = inst->view.request;
    return req.centreX == inst->view.drawnCentre.x && req.centreY == inst->view.drawnCentre.y;
}

}  // namespace

void MapSetRedrawLevel(int level) {
    MapInstance* inst = MapCurrentInstance();
    if (!inst || level < 0 || level > 3) return;
    const std::uint32_t bit = 1u << level;
    inst->draw.current.redrawMask |= bit;
    inst->draw.currentMaskCopy |= bit;
    inst->draw.next.redrawMask |= bit;
}

int MapDrawView() {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return 0;
    MapViewBlock& view = inst->view;
    view.redrawPending = 0;
    view.styleChangePending = 0;
    bool attempted = false;
    // The view on the surface now, its settings and the data kinds it was drawn from, which
    // stay when no attempt can be drawn.
    const MapViewTransform drawn = inst->draw.current;
    const std::int32_t drawnStatus = inst->draw.status;
    const MapViewSettings shown = view.current;
    const std::int32_t shownBaseKinds = view.usedBaseKinds;
    const std::int32_t shownLevel5Kind = view.usedLevel5Kind;
    bool gaveUp = false;
    for (int t = 0;; ++t) {
        view.request.mapTypeRow = MapTypeRowFor(view.request.roadMapType, t, view.request.mapTypeRow);
        if (!MapViewPrepare(inst)) {
            // Nothing to draw: the view drawn before is this row's. After a failed attempt the
            // window shows that view, whose data errors are the result, not the attempt's.
            if (t > 0) inst->draw.status = drawnStatus;
            break;
        }
        attempted = true;
        if (t == 0) MapPostEvent(0);
        const bool ok = MapCollectMeshes(inst);
        // Coarser data replaces missing detailed data (levels 4 and 5). A coarser row of a retry
        // that misses only some meshes is drawn with them missing, as that row is drawn without a
        // retry; one that holds no mesh of the view at all counts as failed, so that the third
        // attempt gives up.
        const bool retry = !ok && DataSourceGetMode() != kDataSourceServer &&
                           (inst->draw.next.dataLevel >= 4 ||
                            (t > 0 && !MeshListAnyLoaded(&inst->draw.meshes)));
        if (retry) {
            MeshListRelease(&inst->draw.meshes);
            inst->draw.current.redrawMask = inst->draw.currentMaskCopy;
            if (t + 1 < kMapLoadAttempts) continue;
            gaveUp = true;
            break;  // give up: the previous image stays
        }
        MapPostEvent(1);
        MapDrawLayers(inst);
        MapViewCommit(inst);
        break;
    }
    // Nothing drawn over a drawn view: the window keeps that view, and the whole request
    // (centre, scale, direction, map-type row) and the data kinds go back to it, so that the
    // getters, the widgets and the credit read what the window shows and the next redraw
    // starts from there. The call that asked reports the failure.
    const bool kept = gaveUp && drawn.state >= kMapViewCommitted;
    if (kept) {
        inst->draw.current = drawn;
        MapViewSettings& req = view.request;
        req.centreX = shown.centreX;
        req.centreY = shown.centreY;
        req.direction = shown.direction;
        req.scaleStep = shown.scaleStep;
        req.scaleRecord = shown.scaleRecord;
        req.scaleDenominator = shown.scaleDenominator;
        req.mapTypeRow = shown.mapTypeRow;
        view.usedBaseKinds = shownBaseKinds;
        view.usedLevel5Kind = shownLevel5Kind;
    }
    const MapLayerHooks& hooks = MapLayerHooksOf();
    if (view.request.direction != view.current.direction && hooks.directionWidget) {
        hooks.directionWidget(view.request.direction);
    }
    if (view.request.scaleDenominator != view.current.scaleDenominator && hooks.scaleBarWidget) {
        hooks.scaleBarWidget(view.request.scaleDenominator);
    }
    if (hooks.trafficCaption) hooks.trafficCaption();
    view.current = view.request;
    if (attempted && !kept) {
        view.drawnCentre = AbsolutePoint{view.current.centreX, view.current.centreY};
        MapViewUnchanged();
    }
    MapViewFinish(inst);
    const int result = MapDrawResult(inst);
    // The failed attempts' errors are this redraw's; the view kept reports its own again.
    if (kept) inst->draw.status = drawnStatus;
    return result;
}

OVMAP_EXPORT int OVMapUpdate(int id, int mode) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    int level;
    switch (mode) {
        case 0:
            level = kMapRedrawFull;
            break;
        case 2:
            level = kMapRedrawPins;
            break;
        case 3:
            if (!inst->view.styleChangePending) return 1;
            level = kMapRedrawFull;
            break;
        case 4:
            level = kMapRedrawFigures;
            break;
        default:
            level = kMapRedrawOverlays;
            break;
    }
    if (level != kMapRedrawFull && !AtDrawnCentre(inst)) level = kMapRedrawFull;
    MapSetRedrawLevel(level);
    MapSurfaceInvalidate();
    inst->view.redrawPending = 1;
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapDraw(int id, plat::Dc* dc) try {
    MapInstance* inst = MapSelect(id, 0);
    if (!inst) return 0;
    if (!inst->view.redrawPending) {
        MapSurfaceDrawTo(dc);
        return 1;
    }
    MapDrawView();
    return 1;
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapRedraw(int id) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    MapSetRedrawLevel(AtDrawnCentre(inst) ? kMapRedrawOverlays : kMapRedrawFull);
    return MapDrawView();
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapRefresh(int id) try {
    if (!MapSelect(id)) return 0;
    MapSetRedrawLevel(kMapRedrawFull);
    return MapDrawView();
} OVMAP_EXPORT_GUARD

OVMAP_EXPORT int OVMapGetUsedDataKind(int id, int* baseKinds, int* level5Kind) try {
    MapInstance* inst = MapSelect(id);
    if (!inst) return 0;
    if (baseKinds) *baseKinds = inst->view.usedBaseKinds;
    if (level5Kind) *level5Kind = inst->view.usedLevel5Kind;
    return 1;
} OVMAP_EXPORT_GUARD
