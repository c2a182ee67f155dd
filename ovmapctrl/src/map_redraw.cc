/*
 * Settles the current map's view from its pending request: MapDrawView copies the request into
 * draw.next and, when the view differs, builds it and commits it as draw.current. The request
 * becomes view.current whether or not a build ran, the window origin follows the current view, and
 * the data status decides the return value.
 */
#include "map_redraw.h"

#include "map_instance.h"
#include "map_result.h"
#include "map_view_ops.h"

namespace {

// Drawing status bits and the codes they give when alone.
constexpr int kStatusOutsideData = 16;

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
    // Only a fresh commit advances; on a redraw without a build, a view already shown keeps its
    // state.
    if (current.state == kMapViewCommitted) current.state = kMapViewShown;
}

// Drops the outside-data bit from the stored status, so that bit alone still counts as success. A
// status of 18 becomes 2 and stores kMapMeshMissing; 1 and 2 together give 3, which matches no
// case, so 0 is returned with no code stored.
int MapDrawResult(MapInstance* inst) {
    int& status = inst->draw.status;
    status &= ~kStatusOutsideData;
    switch (status) {
        case 1:
            MapStoreResult(kMapMeshUnreadable);
            break;
        case 2:
            MapStoreResult(kMapMeshMissing);
            break;
        case 4:
            MapStoreResult(kMapMeshNoMemory);
            break;
        case 8:
            MapStoreResult(kMapMeshListFull);
            break;
        default:
            break;
    }
    return status == 0 ? 1 : 0;
}

}  // namespace

// Marks draw.next as well because MapViewCommit overwrites draw.current with it; level 3 sets the
// mask value 8.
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
    // Written back to the request so that view.current receives the resolved row too.
    view.request.mapTypeRow = MapTypeRowFor(view.request.roadMapType, 0, view.request.mapTypeRow);
    const bool build = MapViewPrepare(inst);
    if (build) MapViewCommit(inst);
    view.current = view.request;
    if (build) {
        view.drawnCentre = AbsolutePoint{view.current.centreX, view.current.centreY};
        MapViewUnchanged();
    }
    MapViewFinish(inst);
    return MapDrawResult(inst);
}
