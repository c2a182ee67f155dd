// The map view control's side of the scale bar link: the table of live map view controls that
// CtrlPtr names them in, the QMSBar property, the late-bound driver of the linked bar, and the
// scale follow-up.
#include <map>
#include <mutex>

#include "../toolbox/toolbox.h"
#include "ovmapctrl/map.h"
#include "platform/dispatch.h"
#include "qmv20/qmv20ctrl.h"
#include "sbar.h"

namespace qmv20 {

using namespace plat;

namespace {

struct LiveTable {
    std::mutex m;
    std::map<std::int32_t, CQMV20Ctrl*> controls;
    std::int32_t next = 0x51000001;  // handles do not look like small numbers
};
LiveTable& Live() {
    static LiveTable t;
    return t;
}

// The map view's late-bound driver of its scale bar: each member is looked up by name at each
// call; a failed lookup sends nothing.
class C_ScaleBarDriver {
public:
    explicit C_ScaleBarDriver(IDispatch* bar) : d_(DispatchDriver::Borrowing(bar)) {}
    void SetTargetQMCtrl(IUnknown* ctrl) const {
        d_.PutByName("TargetQMCtrl", {Variant::Unknown(ctrl)});
    }
    void SetMapScaleEx(std::int32_t denominator) const {
        d_.PutByName("MapScaleEx", {Variant::I4(denominator)});
    }

private:
    DispatchDriver d_;
};

}  // namespace

LiveCtrlEntry::LiveCtrlEntry(CQMV20Ctrl* ctrl) {
    LiveTable& t = Live();
    std::lock_guard lk(t.m);
    handle_ = t.next++;
    if (t.next <= 0) t.next = 1;  // after two thousand million controls
    t.controls[handle_] = ctrl;
}

LiveCtrlEntry::~LiveCtrlEntry() {
    LiveTable& t = Live();
    std::lock_guard lk(t.m);
    t.controls.erase(handle_);
}

CQMV20Ctrl* CQMV20Ctrl::FromHandle(std::int32_t handle) {
    LiveTable& t = Live();
    std::lock_guard lk(t.m);
    auto it = t.controls.find(handle);
    return it == t.controls.end() ? nullptr : it->second;
}

std::int32_t CQMV20Ctrl::GetCtrlPtr() { return live_.handle(); }

void CQMV20Ctrl::DropScaleBar() {
    ComPtr<IDispatch> bar = std::move(sbar_);
    sbar_.reset();
    if (CQMSBarCtrl* b = CQMSBarCtrl::FromDispatch(bar.get())) b->Unlink(this);
}

void CQMV20Ctrl::SetQMSBar(IDispatch* bar) {
    DropScaleBar();
    if (bar == nullptr) return;
    ComPtr<IDispatch> held(bar);
    // The bar takes this control as its target; a bar that refuses stays unlinked.
    C_ScaleBarDriver(held.get()).SetTargetQMCtrl(Unknown());
    sbar_ = std::move(held);
    SetModifiedFlag();
}

void CQMV20Ctrl::ScaleChanged() {
    if (toolbox_) toolbox_->SelectScale(OVMapGetScale(mapId_));
    if (sbar_) {
        try {
            C_ScaleBarDriver(sbar_.get()).SetMapScaleEx(mapScaleEx_);
        } catch (const AutomationError&) {
            // A bar that fails to follow leaves the map's scale as it is.
        }
    }
}

HRESULT CQMV20Ctrl::Close() {
    // The container is done with the control: the link to its scale bar ends on both sides.
    DropScaleBar();
    return Control::Close();
}

}  // namespace qmv20
