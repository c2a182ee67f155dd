// The link to route controls: AddRouteLayer and RemoveRouteLayer with the driver list, and the
// members a linked route control calls to hand its route points, its result and its visibility
// to the route display of its link.
#include <algorithm>

#include "drivers.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/route.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

constexpr std::uint32_t kMsgBadLinkRoute = 20020;
// The type names of the route records in a Variant.
constexpr const char* kRoutePointBlockType = "RoutePointBlock";
constexpr const char* kRouteResultType = "RouteResult";

}  // namespace

void CQMV20Ctrl::AddRouteLayer(IDispatch* routeControl) {
    if (!routeControl ||
        std::any_of(routeDrivers_.begin(), routeDrivers_.end(),
                    [&](const auto& d) { return d->Control() == routeControl; }))
        ThrowCtrlError(kScMapError, kMsgBadLinkRoute);
    const int routeId = OVMapGetRouteID(mapId_);
    if (routeId <= 0) ThrowCtrlError(kScMapError, kMsgBadLinkRoute);
    auto driver = std::make_shared<C_RouteCtrlDriver>(routeControl, routeId);
    try {
        if (!driver->LinkMap(Self())) ThrowCtrlError(kScMapError, kMsgBadLinkRoute);
        driver->SetRouteID(Self(), routeId);
    } catch (...) {
        // The link failed: the route display goes back, and a route control that was linked
        // already forgets the map again.
        OVMapDelRouteID(mapId_, routeId);
        OVMapUpdate(mapId_, 1);
        try {
            driver->DeleteLinkMap(Self());
        } catch (const AutomationError&) {
        }
        throw;
    }
    routeDrivers_.push_back(std::move(driver));
    InvalidateControl();
}

void CQMV20Ctrl::RemoveRouteLayer(IDispatch* routeControl) {
    const auto d = std::find_if(routeDrivers_.begin(), routeDrivers_.end(),
                                [&](const auto& x) { return routeControl && x->Control() == routeControl; });
    if (d == routeDrivers_.end()) return;
    // The driver keeps the route control alive until the call is over.
    const std::shared_ptr<C_RouteCtrlDriver> driver = *d;
    routeDrivers_.erase(d);
    // The display this map reserved for the link goes, whatever the route control answers.
    OVMapDelRouteID(mapId_, driver->RouteId());
    OVMapUpdate(mapId_, 1);
    driver->DeleteLinkMap(Self());
}

bool CQMV20Ctrl::SetRoutePointInMap(std::int32_t routeId, std::int32_t index, Variant* point) {
    if (!point) return false;
    const auto* block = point->RecordPtr<RoutePointBlock>(kRoutePointBlockType);
    if (!block) return false;
    return OVMapSetRoutePoint(mapId_, routeId, index, block) != 0;
}

bool CQMV20Ctrl::SetRouteResultInMap(std::int32_t routeId, Variant* result, std::int32_t size) {
    if (!result || size < 0) return false;
    const Variant v = result->Value();
    if (v.vt() != VT_RECORD || v.record().type != kRouteResultType) return false;
    const RecordRef& rec = v.record();
    // An absent record of size 0 is no result: the route's result goes. A present one is read
    // no further than the record holds.
    if (rec.data == nullptr ? size != 0 : size == 0 || static_cast<std::size_t>(size) > rec.size)
        return false;
    const bool ok =
        OVMapSetRouteResult(mapId_, routeId, static_cast<const RouteResult*>(rec.data), size) != 0;
    OVMapUpdate(mapId_, 1);
    return ok;
}

void CQMV20Ctrl::RouteResultVisibleInMap(std::int32_t routeId, bool visible) {
    OVMapSetRouteVisible(mapId_, routeId, visible ? 1 : 0);
    OVMapUpdate(mapId_, 1);
}

}  // namespace qmv20
