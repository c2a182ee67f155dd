// The late-bound drivers of the controls linked to a map view: a figure control or a route
// control, each called by member name, the name looked up at every call. A driver holds one
// reference on its control, dropped when the driver goes.
#pragma once

#include <cstdint>

#include "platform/dispatch.h"

namespace qmv20 {

// What both kinds of linked control answer.
class C_LinkedCtrlDriver {
public:
    explicit C_LinkedCtrlDriver(plat::IDispatch* control)
        : d_(plat::DispatchDriver::Owning(control)) {}

    plat::IDispatch* Control() const { return d_.get(); }
    // Puts "LinkMap" with the map view's dispatch interface: TRUE after the put, FALSE when the
    // control has no such member.
    bool LinkMap(plat::IDispatch* mapView) const;
    // Calls "DeleteLinkMap" with the map view's dispatch interface.
    void DeleteLinkMap(plat::IDispatch* mapView) const;

protected:
    // Calls a member by name and reads its result as a long; 0 when the member is not there.
    std::int32_t CallLong(const char* name, std::initializer_list<plat::Variant> args) const;

private:
    plat::DispatchDriver d_;
};

// A linked figure control.
class C_FigCtrlDriver : public C_LinkedCtrlDriver {
public:
    using C_LinkedCtrlDriver::C_LinkedCtrlDriver;
    // Tells the figure control the figure layer of its link; its BOOL.
    bool SetLayerID(plat::IDispatch* mapView, std::int32_t layer) const;
};

// A linked route control, with the route display the map view reserved for it.
class C_RouteCtrlDriver : public C_LinkedCtrlDriver {
public:
    C_RouteCtrlDriver(plat::IDispatch* control, std::int32_t routeId)
        : C_LinkedCtrlDriver(control), routeId_(routeId) {}
    std::int32_t RouteId() const { return routeId_; }
    // Tells the route control the route display of its link; its BOOL.
    bool SetRouteID(plat::IDispatch* mapView, std::int32_t routeId) const;

private:
    std::int32_t routeId_;
};

}  // namespace qmv20
