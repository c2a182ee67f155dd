// The calls of the route control into a linked map view.
#include "qmrtv20/linkdriver.h"

namespace qmrt {

using namespace plat;

// False stands for a missing route ID or map, a call that failed, and an answer that does not
// convert to true. Exceptions end here, so a failing map cannot break off the route control's own
// work.
bool CLinkMapDriver::Call(std::string_view member, std::initializer_list<Variant> args) {
    if (routeId_ == 0 || !map_) return false;
    try {
        const std::optional<Variant> r = DispatchDriver::Borrowing(map_.get()).CallByName(member, args);
        return r && r->ToBool().value_or(false);
    } catch (...) {
        return false;
    }
}

bool CLinkMapDriver::SetRoutePointInMap(std::int32_t index, const RoutePointBlock& block) {
    // Passed by reference below, so it has to live until Call returns.
    Variant rec = Variant::Record(kRoutePointBlockType, const_cast<RoutePointBlock*>(&block), sizeof block);
    return Call("SetRoutePointInMap", {Variant::I4(routeId_), Variant::I4(index), Variant::RefVariant(&rec)});
}

bool CLinkMapDriver::SetRouteResultInMap(const void* result, std::uint32_t size) {
    // A null result goes out as a record without data and size 0, whatever size the caller gave.
    Variant rec = Variant::Record(kRouteResultType, const_cast<void*>(result), result ? size : 0);
    return Call("SetRouteResultInMap", {Variant::I4(routeId_), Variant::RefVariant(&rec),
                                        Variant::I4(result ? static_cast<std::int32_t>(size) : 0)});
}

void CLinkMapDriver::RouteResultVisibleInMap(bool visible) {
    Call("RouteResultVisibleInMap", {Variant::I4(routeId_), Variant::Bool(visible)});
}

}  // namespace qmrt
