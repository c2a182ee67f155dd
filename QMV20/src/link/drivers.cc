// The drivers of linked figure and route controls. Exceptions the linked control raises pass on
// to the caller.
#include "drivers.h"

namespace qmv20 {

using namespace plat;

bool C_LinkedCtrlDriver::LinkMap(IDispatch* mapView) const {
    return d_.PutByName("LinkMap", {Variant::Dispatch(mapView)});
}

void C_LinkedCtrlDriver::DeleteLinkMap(IDispatch* mapView) const {
    d_.CallByName("DeleteLinkMap", {Variant::Dispatch(mapView)});
}

std::int32_t C_LinkedCtrlDriver::CallLong(const char* name,
                                          std::initializer_list<Variant> args) const {
    const std::optional<Variant> r = d_.CallByName(name, args);
    if (!r) return 0;
    return r->ToI4().value_or(0);
}

bool C_FigCtrlDriver::SetLayerID(IDispatch* mapView, std::int32_t layer) const {
    return CallLong("SetLayerID", {Variant::Dispatch(mapView), Variant::I4(layer)}) != 0;
}

bool C_RouteCtrlDriver::SetRouteID(IDispatch* mapView, std::int32_t routeId) const {
    return CallLong("SetRouteID", {Variant::Dispatch(mapView), Variant::I4(routeId)}) != 0;
}

}  // namespace qmv20
