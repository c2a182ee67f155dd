// The route control's handle on one linked map view: the map view's three route members called
// by name with the route id that the map view gave. No call raises; a route id of 0 (none given
// yet), a member the map view lacks or an error it raised all answer false.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "ovmapctrl/route.h"
#include "platform/dispatch.h"

namespace qmrt {

// The type name of the route point block in a Variant, as the map view reads it.
inline constexpr const char* kRoutePointBlockType = "RoutePointBlock";
// The type name of the route result block in a Variant, as the map view reads it.
inline constexpr const char* kRouteResultType = "RouteResult";

class CLinkMapDriver {
public:
    // Takes a reference of its own on map.
    explicit CLinkMapDriver(plat::IDispatch* map) : map_(map) {}

    plat::IDispatch* Map() const { return map_.get(); }
    std::int32_t RouteId() const { return routeId_; }
    void SetRouteId(std::int32_t id) { routeId_ = id; }

    bool SetRoutePointInMap(std::int32_t index, const RoutePointBlock& block);
    // A null result with size 0 clears the map's route.
    bool SetRouteResultInMap(const void* result, std::uint32_t size);
    void RouteResultVisibleInMap(bool visible);

private:
    bool Call(std::string_view member, std::initializer_list<plat::Variant> args);

    plat::ComPtr<plat::IDispatch> map_;
    std::int32_t routeId_ = 0;
};

}  // namespace qmrt
