// What the route control's tests share: a recording map view (the three members a route control
// calls on a linked map view, each call logged with a copy of the route point block it was
// handed and the size of the result), calls by name as a script makes them, and a control in a
// container at run time.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch.h"
#include "platform/scriptcalls.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "qmrtv20/qmrtctrl.h"

namespace qmrt_test {

using namespace plat;
using qmrt::CQMRT20Ctrl;

inline const IID kIidRouteMapRecorder = Guid("{5A2C7E41-3D9B-4C16-8F70-2E1B9D4A6C52}");

class RouteMapRecorder : public DispatchObject {
public:
    static ComPtr<RouteMapRecorder> Make(std::string name = "") {
        auto m = ComPtr<RouteMapRecorder>::Adopt(new RouteMapRecorder);
        m->name = std::move(name);
        return m;
    }

    bool SetRoutePointInMap(std::int32_t routeId, std::int32_t index, Variant* slot) {
        const auto* b = slot ? slot->RecordPtr<RoutePointBlock>(qmrt::kRoutePointBlockType) : nullptr;
        if (!b) {
            ADD_FAILURE() << "no route point block";
            return false;
        }
        if (index >= 0 && index < 12) points[static_cast<std::size_t>(index)] = *b;
        Log("Pt", routeId, std::to_string(index));
        return true;
    }
    bool SetRouteResultInMap(std::int32_t routeId, Variant* slot, std::int32_t size) {
        const Variant v = slot ? slot->Value() : Variant();
        const bool ok = v.vt() == VT_RECORD && v.record().type == qmrt::kRouteResultType;
        EXPECT_TRUE(ok);
        resultSize = size;
        Log("Res", routeId, ok && v.record().data ? std::to_string(size) : "none");
        return true;
    }
    void RouteResultVisibleInMap(std::int32_t routeId, bool visible) { Log("Vis", routeId, visible ? "1" : "0"); }

    // The calls since the last Take(), joined by blanks: "Pt(3:0) Res(3:none)".
    std::string Take() {
        std::string s;
        for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
        log.clear();
        return s;
    }

    std::string name;
    std::vector<std::string>* shared = nullptr;  // a log shared with other maps, entries named
    std::vector<std::string> log;
    std::array<RoutePointBlock, 12> points{};
    std::int32_t resultSize = -1;

protected:
    ~RouteMapRecorder() override = default;
    const DispatchTable& DispTable() const override {
        using M = RouteMapRecorder;
        static const DispatchTable t("_DRouteMapRecorder", kIidRouteMapRecorder, {
            Method<&M::SetRoutePointInMap>("SetRoutePointInMap", 1),
            Method<&M::SetRouteResultInMap>("SetRouteResultInMap", 2),
            Method<&M::RouteResultVisibleInMap>("RouteResultVisibleInMap", 3),
        });
        return t;
    }

private:
    RouteMapRecorder() = default;
    void Log(const char* what, std::int32_t routeId, const std::string& args) {
        const std::string e = std::string(what) + "(" + std::to_string(routeId) + ":" + args + ")";
        log.push_back(e);
        if (shared) shared->push_back(name + e);
    }
};

// Calls by name as a script would (platform/scriptcalls.h).
using plat::script::Call;
using plat::script::ErrorOf;
using plat::script::Get;
using plat::script::Put;
using plat::script::TextOf;
inline Variant Text(const std::string& cp932) { return Variant::Text(cp932); }

// Route point `slot` of a control, as a script reaches it.
inline ComPtr<IDispatch> RoutePointOf(IDispatch* ctrl, int slot) {
    Variant v = DispatchDriver::Borrowing(ctrl).Get(54, {Variant::I4(slot)});
    return ComPtr<IDispatch>(v.dispatch());
}

// A route control in a container at run time, initialised with its defaults.
struct RunningCtrl {
    TestContainer container;
    ComPtr<CQMRT20Ctrl> ctrl = ComPtr<CQMRT20Ctrl>::Adopt(new CQMRT20Ctrl);
    RunningCtrl() {
        EXPECT_EQ(container.Attach(ctrl->Unknown()), S_OK);
        EXPECT_EQ(container.InitNew(), S_OK);
    }
    ~RunningCtrl() { container.Close(); }
    IDispatch* d() const { return ctrl.get(); }
    // The request as the control writes it now.
    RteCalcRequest Request(std::uint32_t* routeDataNo = nullptr) const {
        RteCalcRequest r;
        std::uint32_t no = 0;
        ctrl->BuildCalcRequest(r, no);
        if (routeDataNo) *routeDataNo = no;
        return r;
    }
    // Links a recording map and gives it a route id; the log cleared.
    void Link(RouteMapRecorder* map, std::int32_t routeId) {
        EXPECT_EQ(Put(d(), "LinkMap", Variant::Dispatch(map)), "");
        EXPECT_EQ(Call(d(), "SetRouteID", {Variant::Dispatch(map), Variant::I4(routeId)}), "True");
        map->Take();
    }
};

}  // namespace qmrt_test
