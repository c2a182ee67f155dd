// The link to figure controls: AddLinkLayer and RemoveLinkLayer with the driver list, and the
// members a linked figure control calls to fill, order, show and read its figure layer.
#include <algorithm>
#include <new>

#include "../core/ctrl_util.h"
#include "drivers.h"
#include "figconvert.h"
#include "ovmapctrl/figure.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/route.h"
#include "qmv20/figdata.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// Links figure controls to the map and serves the calls they make back. AddLinkLayer creates an
// engine layer, records control and layer in figLinks_ and keeps the driver in figDrivers_;
// RemoveLinkLayer undoes this for one control, DropLinks for all of them. Figure data runs from
// the caller's Variant through SetFigInfo and FigDataToRecord into a FigRecordCopy, and from there
// to the engine function for its type. The members that change figures or their order return the
// engine's answer as a bool, and an update they ask of the map is made even when that answer is
// false.
constexpr std::uint32_t kMsgBadLinkLayer = 20017;

using FigFn = int (*)(int, int, const FigRecord*);
// Indexed by figure type, so both tables must keep the same order and have a slot for each type
// FigDataToRecord accepts. Index 0 is no type.
constexpr FigFn kFigAdd[] = {nullptr,          OVFigAddRect,         OVFigAddCircle,
                             OVFigAddPolyline, OVFigAddPolygon,      OVFigAddString,
                             OVFigAddPoint,    OVFigAddPolylineArea, OVFigAddPolylineArrow};
constexpr FigFn kFigSet[] = {nullptr,          OVFigSetRect,         OVFigSetCircle,
                             OVFigSetPolyline, OVFigSetPolygon,      OVFigSetString,
                             OVFigSetPoint,    OVFigSetPolylineArea, OVFigSetPolylineArrow};

}  // namespace

// ---- Linking -----------------------------------------------------------------------------

void CQMV20Ctrl::AddLinkLayer(IDispatch* figureControl) {
    const auto linked = [&](const std::shared_ptr<C_FigCtrlDriver>& d) {
        return d->Control() == figureControl;
    };
    // The entry is made before the driver is listed, so this test is what catches the same control
    // being added again from inside its own SetLayerID call.
    const bool inTable = std::any_of(figLinks_.begin(), figLinks_.end(), [&](const FigLinkEntry& e) {
        return e.figureControl == figureControl;
    });
    if (!figureControl || inTable || std::any_of(figDrivers_.begin(), figDrivers_.end(), linked))
        ThrowCtrlError(kScMapError, kMsgBadLinkLayer);
    auto driver = std::make_shared<C_FigCtrlDriver>(figureControl);
    if (!driver->LinkMap(Self())) ThrowCtrlError(kScMapError, kMsgBadLinkLayer);
    const int layer = OVFigAddLayer(mapId_);
    if (layer <= 0) {
        // No layer for it (no map, or no memory): the figure control forgets the map again.
        try {
            // An automation error here is dropped so that the caller gets the link error below and
            // not one from the undoing.
            driver->DeleteLinkMap(Self());
        } catch (const AutomationError&) {
        }
        ThrowCtrlError(kScMapError, kMsgBadLinkLayer);
    }
    // The figure control fills its layer while it is told the id, so the entry comes first.
    AddFigLinkEntry(figureControl, layer);
    try {
        driver->SetLayerID(Self(), layer);
    } catch (...) {
        // The figure control refused its layer: the layer and the link go back.
        RemoveFigLinkEntry(figureControl);
        OVFigDelLayer(mapId_, layer);
        // Dropped for the same reason: the rethrow has to carry the exception that SetLayerID
        // raised.
        try {
            driver->DeleteLinkMap(Self());
        } catch (const AutomationError&) {
        }
        throw;
    }
    figDrivers_.push_back(std::move(driver));
    InvalidateControl();
}

void CQMV20Ctrl::RemoveLinkLayer(IDispatch* figureControl) {
    const auto entry = std::find_if(figLinks_.begin(), figLinks_.end(), [&](const FigLinkEntry& e) {
        return figureControl && e.figureControl == figureControl;
    });
    // A null control matches no entry, so it ends in the same error as a control that was never
    // linked.
    if (entry == figLinks_.end()) ThrowCtrlError(kScMapError, kMsgBadLinkLayer);
    OVFigDelLayer(mapId_, entry->layer);
    // The erase invalidates the iterator, so the layer id has to be read from the entry before
    // this.
    figLinks_.erase(entry);
    // The map shows the layer gone whatever the figure control answers.
    Redraw();
    const auto d = std::find_if(figDrivers_.begin(), figDrivers_.end(),
                                [&](const auto& x) { return x->Control() == figureControl; });
    if (d != figDrivers_.end()) {
        // The driver keeps the figure control alive until the call is over.
        const std::shared_ptr<C_FigCtrlDriver> driver = *d;
        // Off the list before the call, so that a call back into this object finds neither entry
        // nor driver, and an exception from DeleteLinkMap, which passes on to the caller, leaves
        // both lists already updated.
        figDrivers_.erase(d);
        driver->DeleteLinkMap(Self());
    }
}

// Drops the links without calling DeleteLinkMap on the figure controls. The lists are emptied even
// when there is no map; only the engine calls depend on one.
void CQMV20Ctrl::DropLinks() {
    if (mapId_ != 0) OVMapAllClearRoute(mapId_);
    routeDrivers_.clear();
    figLinks_.clear();
    if (mapId_ != 0) OVFigDeleteAll(mapId_);
    figDrivers_.clear();
}

// ---- Members the figure control calls ----------------------------------------------------

bool CQMV20Ctrl::SetFigInfo(std::int32_t layer, std::int32_t figId, std::int32_t figType,
                            Variant* figData, std::int32_t setType) {
    const std::size_t size = FigDataBlockSize(figType);
    if (size == 0 || !figData) return false;
    const auto* block = static_cast<const FigDataBlock*>(figData->RecordData(kFigDataBlockType, size));
    if (!block) return false;
    // Has to live until the engine call returns, because the record inside it points at the points
    // and the font it holds.
    FigRecordCopy rec;
    try {
        if (!FigDataToRecord(*block, figType, figId, mapId_, static_cast<std::size_t>(UserPictureCount()), &rec)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // FigDataToRecord has refused types outside the tables by now, so the index is in range. A
    // setType of 0 adds and any other value replaces: type 2 with setType 1 calls OVFigSetCircle.
    return (setType == 0 ? kFigAdd : kFigSet)[figType](mapId_, layer, &rec.record) != 0;
}

bool CQMV20Ctrl::AddFigdata(std::int32_t layer, std::int32_t figId, std::int32_t figType,
                            Variant* figData, bool redraw) {
    const bool r = SetFigInfo(layer, figId, figType, figData, 0);
    if (redraw) OVMapUpdate(mapId_, 4);
    return r;
}

bool CQMV20Ctrl::SetFigdata(std::int32_t layer, std::int32_t redraw, std::int32_t figId,
                            std::int32_t figType, Variant* figData) {
    const bool r = SetFigInfo(layer, figId, figType, figData, 1);
    // Here redraw is not a flag: -1 leaves the map alone, 1 passes 4 to OVMapUpdate as AddFigdata
    // does, and any other value passes 1, so 0 still updates the map.
    if (redraw != -1) OVMapUpdate(mapId_, redraw == 1 ? 4 : 1);
    return r;
}

bool CQMV20Ctrl::DeleteFigdata(std::int32_t layer, std::int32_t figId, bool redraw) {
    const bool r = OVFigDeleteData(mapId_, layer, figId) != 0;
    if (redraw) OVMapUpdate(mapId_, 1);
    return r;
}

bool CQMV20Ctrl::SetFigInMapVisible(std::int32_t layer, bool visible) {
    const bool r = OVFigLayerDisp(mapId_, layer, visible ? 1 : 0) != 0;
    OVMapUpdate(mapId_, 1);
    return r;
}

bool CQMV20Ctrl::SetFigInMapActionEnabled(std::int32_t layer, bool enabled) {
    return OVFigSetHitCheckEnabled(mapId_, layer, enabled ? 1 : 0) != 0;
}

bool CQMV20Ctrl::MoveFigdata(std::int32_t layer, std::int32_t figId, std::int32_t prevId) {
    const bool r = OVFigMove(mapId_, layer, figId, prevId) != 0;
    OVMapUpdate(mapId_, 1);
    return r;
}

bool CQMV20Ctrl::MoveFigdataTop(std::int32_t layer, std::int32_t figId) {
    const bool r = OVFigMoveTop(mapId_, layer, figId) != 0;
    OVMapUpdate(mapId_, 1);
    return r;
}

bool CQMV20Ctrl::MoveFigdataBottom(std::int32_t layer, std::int32_t figId) {
    const bool r = OVFigMoveBottom(mapId_, layer, figId) != 0;
    OVMapUpdate(mapId_, 1);
    return r;
}

bool CQMV20Ctrl::GetFigArrowCrd(std::int32_t layer, std::int32_t figId, Variant* buffer) {
    if (!buffer) return false;
    // The engine is given the record's first and last members to fill, so the buffer must already
    // hold a record of this type; without one the answer is false and the engine is not asked.
    auto* out = buffer->RecordPtr<FigArrowPoints>(kFigArrowPointsType);
    if (!out) return false;
    return OVFigGetArrowCrd(mapId_, layer, figId, out->first, out->last) != 0;
}

}  // namespace qmv20
