// The scale bar control: its dispatch and event interfaces, registration, persisted
// properties, the dialog it shows, and its side of the link to a map view control.
#include <cstdint>
#include <cstdio>

#include "platform/dispatch.h"
#include "platform/events.h"
#include "qmv20/qmv20ctrl.h"
#include "sbar.h"

namespace qmv20 {

using namespace plat;

namespace {

constexpr const char* kTypeName = "QMSBar Control";

// A value the bar refuses: the standard error of an invalid property value.
[[noreturn]] void Refuse() { ThrowAutomationError(kScInvalidPropertyValue); }

// The range ends are kept (and saved) as 32-bit denominators: a value whose denominator does
// not fit would come back from a saved set as another scale.
bool Persistable(std::int64_t denominator) {
    return denominator >= INT32_MIN && denominator <= INT32_MAX;
}

}  // namespace

const DispatchTable& DQMSBarTable() {
    using C = CQMSBarCtrl;
    static const DispatchTable table("_DQMSBar", kIidDQMSBar, [] {
        std::vector<Member> m{
            Property<&C::GetSBStyle, &C::SetSBStyle>("SBStyle", 1),
            Property<&C::GetScaleRangeTop, &C::SetScaleRangeTop>("ScaleRangeTop", 2),
            Property<&C::GetScaleRangeLast, &C::SetScaleRangeLast>("ScaleRangeLast", 3),
            PropertyPut<&C::SetMapScaleEx>("MapScaleEx", 4),
            PropertyPut<&C::SetTargetQMCtrl>("TargetQMCtrl", 5),
        };
        m.back().putParams = {VT_UNKNOWN};
        return m;
    }(), "Dispatch interface for QMSBar Control");
    return table;
}

const EventTable& DQMSBarEventTable() {
    static const EventTable events("_DQMSBarEvents", kIidDQMSBarEvents, {},
                                   "Event interface for QMSBar Control");
    return events;
}

const TypeInfo& QMSBarCoClass() {
    static const TypeInfo coclass =
        MakeCoClass(kClsidQMSBar, "QMSBar", kTypeName, DQMSBarTable(), DQMSBarEventTable());
    return coclass;
}

void AddScaleBarClass(ServerModule& module) {
    ClassDef c;
    c.clsid = kClsidQMSBar;
    c.progId = kSBarProgId;
    c.typeName = kTypeName;
    c.create = &CQMSBarCtrl::CreateInstance;
    c.control = true;
    c.insertable = true;
    c.miscStatus = kMiscStatus;
    c.threadingModel = "Apartment";
    module.classes.push_back(c);
}

void AddScaleBarTypes(std::vector<const TypeInfo*>& types) {
    types.push_back(&DQMSBarTable().Info());
    types.push_back(&DQMSBarEventTable().Info());
    types.push_back(&QMSBarCoClass());
}

// ---- The control --------------------------------------------------------------------------

CQMSBarCtrl::CQMSBarCtrl() {
    AddScaleBarResources();
    SetInitialSize(27, 336);
}

CQMSBarCtrl::~CQMSBarCtrl() = default;

std::uint32_t CQMSBarCtrl::MiscStatus() const { return kMiscStatus; }

CQMSBarCtrl* CQMSBarCtrl::FromDispatch(IDispatch* d) {
    // Only the bars of this library answer the bar's interface id; that interface is the
    // object's own dispatch interface.
    ComPtr<IDispatch> bar;
    if (d == nullptr || FAILED(d->QueryInterface(kIidDQMSBar, bar.put_void())) || !bar) return nullptr;
    return dynamic_cast<CQMSBarCtrl*>(static_cast<DispatchObject*>(bar.get()));
}

void CQMSBarCtrl::SetSBStyle(std::int32_t v) {
    if (v < 0 || v > 3) Refuse();
    dlg_.SetStyle(v);
    SetModifiedFlag();
}

void CQMSBarCtrl::SetScaleRangeTop(std::int32_t v) {
    const std::int64_t d = static_cast<std::int64_t>(v) * 100;
    if (!Persistable(d) || dlg_.SetRangeTop(d) == -1) Refuse();
    rangeTop_ = d;
    SetModifiedFlag();
}

void CQMSBarCtrl::SetScaleRangeLast(std::int32_t v) {
    const std::int64_t d = static_cast<std::int64_t>(v) * 100;
    if (!Persistable(d) || dlg_.SetRangeLast(d) == -1) Refuse();
    rangeLast_ = d;
    SetModifiedFlag();
}

void CQMSBarCtrl::SetMapScaleEx(std::int32_t v) { dlg_.SetPosition(v); }

// The target names itself by its CtrlPtr handle, which the table of live map view controls
// resolves; the object given must be that control.
void CQMSBarCtrl::SetTargetQMCtrl(const Variant& v) {
    const Variant value = v.Value();
    if (!value.IsEmpty() && value.vt() != VT_UNKNOWN && value.vt() != VT_DISPATCH) Refuse();
    IUnknown* given = value.vt() == VT_UNKNOWN    ? value.unknown()
                      : value.vt() == VT_DISPATCH ? static_cast<IUnknown*>(value.dispatch())
                                                  : nullptr;
    if (given == nullptr) {
        target_.reset();
        targetHandle_ = 0;
        return;
    }
    ComPtr<IUnknown> identity = plat::QueryInterface<IUnknown>(given);
    ComPtr<IDispatch> disp = plat::QueryInterface<IDispatch>(given);
    CQMV20Ctrl* ctrl = nullptr;
    std::int32_t handle = 0;
    if (disp) {
        auto id = DispatchDriver::Borrowing(disp.get()).IdOfName("CtrlPtr");
        if (id) {
            Variant h;
            try {
                h = DispatchDriver::Borrowing(disp.get()).Get(*id);
            } catch (const AutomationError&) {
                Refuse();
            }
            Variant n;
            if (SUCCEEDED(h.ChangeType(VT_I4, &n))) handle = n.i4();
            ctrl = CQMV20Ctrl::FromHandle(handle);
        }
    }
    if (ctrl == nullptr || plat::QueryInterface<IUnknown>(ctrl->Self()).get() != identity.get()) Refuse();
    target_ = identity;
    targetHandle_ = handle;
    dlg_.SetPosition(ctrl->mapScaleEx_);
}

CQMV20Ctrl* CQMSBarCtrl::Target() const {
    return target_ ? CQMV20Ctrl::FromHandle(targetHandle_) : nullptr;
}

void CQMSBarCtrl::Unlink(const CQMV20Ctrl* ctrl) {
    if (target_ && Target() == ctrl) {
        target_.reset();
        targetHandle_ = 0;
    }
}

HRESULT CQMSBarCtrl::Close() {
    // The container is done with the bar: it lets go of its map.
    target_.reset();
    targetHandle_ = 0;
    return Control::Close();
}

void CQMSBarCtrl::DoPropExchange(PropExchange& px) {
    Control::DoPropExchange(px);
    std::uint32_t version = 0;
    px.Version(version, 0x00020000);
    std::int32_t style = dlg_.Style();
    std::int32_t top = static_cast<std::int32_t>(rangeTop_);
    std::int32_t last = static_cast<std::int32_t>(rangeLast_);
    px.Long("SBStyle", style, 0);
    px.Long("ScaleRangeTop", top, 12800000);
    px.Long("ScaleRangeLast", last, 1000);
    if (!px.IsLoading()) return;
    dlg_.SetStyle(style >= 0 && style <= 3 ? style : 0);
    // Applied as by the properties; a value the bar refuses is left out.
    if (dlg_.SetRangeTop(top) != -1) rangeTop_ = top;
    if (dlg_.SetRangeLast(last) != -1) rangeLast_ = last;
}

void CQMSBarCtrl::OnDraw(Dc&, const Rect&, const Rect&) {
    HWND self = Window();
    if (self == nullptr) return;
    if (dlg_.hwnd() == nullptr) {
        if (!dlg_.Create(self)) {
            std::fprintf(stderr, "QMV20: the scale bar's dialog cannot be created\n");
            return;
        }
        SetWindowLongPtr(dlg_.hwnd(), GWLP_ID, kScaleBarDialog);
        ShowWindow(dlg_.hwnd(), SW_SHOW);
        EnableWindow(dlg_.hwnd(), true);
    }
    Rect r{};
    GetClientRect(self, &r);
    Rect now{};
    GetWindowRect(dlg_.hwnd(), &now);
    if (now.left != 0 || now.top != 0 || now.Width() != r.Width() || now.Height() != r.Height())
        MoveWindow(dlg_.hwnd(), 0, 0, r.Width(), r.Height(), true);
}

void CQMSBarCtrl::OnDestroy() {
    dlg_.Destroy();
    Control::OnDestroy();
}

}  // namespace qmv20
