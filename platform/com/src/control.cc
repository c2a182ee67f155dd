// The control base: the container interface, the control window and its messages.
#include "platform/control.h"

#include <cassert>
#include <cstdio>
#include <mutex>

namespace PLAT_VISIBLE plat {

namespace {

constexpr WPARAM kMkShift = 0x0004;
constexpr WPARAM kMkControl = 0x0008;

// Packs the modifier keys into the shift argument of the mouse events: 1 for Shift, 2 for Control.
// With both held, keys contains 0x0004 and 0x0008 and the result is 3.
std::int16_t ShiftState(WPARAM keys) {
    return static_cast<std::int16_t>(((keys & kMkShift) ? 1 : 0) | ((keys & kMkControl) ? 2 : 0));
}

// Button mask for MouseMove: 1 for left, 2 for right, 3 while both are held. The button-down and
// button-up handlers pass a single button's number instead, since there the message itself names
// the button.
std::int16_t ButtonState(WPARAM keys) {
    return static_cast<std::int16_t>(((keys & MK_LBUTTON) ? 1 : 0) | ((keys & MK_RBUTTON) ? 2 : 0));
}

// The GET_ macros sign-extend the two halves of lp, so a position left of or above the client area
// stays negative: a low word of 0xFFFE gives x = -2, not 65534.
Point PointOf(LPARAM lp) { return Point{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

}  // namespace

// The window procedure of control windows: routes each message to the control kept in the
// window's user data.
struct ControlWindowProc {
    static LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_CREATE) {
            // CreateControlWindow passes the control as the creation parameter. Storing it and
            // hwnd_ before dispatching lets OnCreate and anything it calls use the window while
            // CreateWindow is still running.
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
            auto* c = static_cast<Control*>(cs->lpCreateParams);
            if (!c) return -1;
            SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
            c->hwnd_ = h;
        }
        auto* c = reinterpret_cast<Control*>(GetWindowLongPtr(h, GWLP_USERDATA));
        // Messages that arrive before WM_CREATE, or after the user data was cleared by
        // WM_NCDESTROY or by the destructor, have no control to go to and get the default
        // handling.
        if (!c) return DefWindowProc(h, msg, wp, lp);
        // The control stays alive while it handles a message, even if the container lets it
        // go from an event handler.
        ComPtr<IDispatch> keep(c->Self());
        LRESULT r = c->Dispatch(msg, wp, lp);
        // The link is cut after the control has handled the message, since WindowProc needs hwnd_
        // for it. This is where hwnd_ becomes null after a normal destruction; keep is released
        // later, on return, so c is still valid here.
        if (msg == WM_NCDESTROY) {
            SetWindowLongPtr(h, GWLP_USERDATA, 0);
            c->hwnd_ = nullptr;
        }
        return r;
    }

    // Registers the window class once per process, whichever thread comes first. The outcome is
    // kept, so a failed registration is not tried again and each later CreateControlWindow fails
    // too.
    static bool Register() {
        static std::once_flag once;
        static bool ok = false;
        std::call_once(once, [] {
            WNDCLASS wc;
            wc.lpfnWndProc = &Proc;
            wc.lpszClassName = Control::kWindowClass;
            ok = RegisterClass(wc) != 0;
        });
        return ok;
    }
};

// Builds the coclass description from the two member tables. It stores pointers to the tables' own
// TypeInfo, so both tables must outlive the returned value; in practice they need static lifetime.
TypeInfo MakeCoClass(const CLSID& clsid, std::string name, std::string help,
                     const DispatchTable& dispatch, const EventTable& events,
                     std::vector<CLSID> propertyPages) {
    TypeInfo t;
    t.kind = TypeKind::CoClass;
    t.guid = clsid;
    t.name = std::move(name);
    t.help = std::move(help);
    t.defaultInterface = &dispatch.Info();
    t.eventInterface = &events.Info();
    t.creatable = true;
    t.propertyPages = std::move(propertyPages);
    return t;
}

// The connection point starts out with IID_IDispatch as its interface; FindConnectionPoint puts
// the event table's id in its place on the first matching request.
Control::Control(ModuleRef module) : DispatchObject(module), events_(Self(), IID_IDispatch, true) {}

// Sinks are disconnected before the window is destroyed, so nothing that happens during the
// teardown reaches a container through a half-destroyed control.
Control::~Control() {
    events_.DisconnectAll();
    if (hwnd_) {
        // The derived object is gone: the window must not reach it any more.
        HWND h = hwnd_;
        // With the user data cleared first, the WM_DESTROY and WM_NCDESTROY sent by DestroyWindow
        // fall through to DefWindowProc instead of taking a reference on an object whose
        // destructor is running.
        SetWindowLongPtr(h, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        DestroyWindow(h);
    }
}

// Returns the pointer without a reference; DispatchObject::QueryInterface adds it. Each cast
// selects the base subobject whose address the client will use as that interface, so it must match
// the iid tested.
IUnknown* Control::QueryOther(const IID& iid) {
    if (iid == IID_IControl) return static_cast<IControl*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
    return nullptr;
}

// Hands out a copy of the coclass's page list. A control without class info reports an empty list
// and S_OK; copying the vector can throw, hence the try block.
HRESULT Control::GetPages(std::vector<CLSID>* pages) {
    if (!pages) return E_POINTER;
    try {
        const TypeInfo* info = ClassInfo();
        *pages = info != nullptr ? info->propertyPages : std::vector<CLSID>{};
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT Control::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    // A control has one event interface, the one of its event table; a request for another id is
    // refused and leaves *point null.
    if (!(iid == Events().iid())) return CONNECT_E_NOCONNECTION;
    // The id must be set before the point is handed out, so that the caller sees the event
    // interface and not the IID_IDispatch given at construction.
    if (!(events_.iid() == iid)) events_.SetInterface(iid);
    events_.AddRef();
    *point = &events_;
    return S_OK;
}

// ---- Site and ambients --------------------------------------------------------------------

HRESULT Control::SetClientSite(IUnknown* site) {
    // Replaces the site held so far; a null site detaches the control from its container.
    site_ = ComPtr<IUnknown>(site);
    return S_OK;
}

HRESULT Control::AmbientPropertyChanged(DISPID id) {
    try {
        OnAmbientPropertyChange(id);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

void Control::OnAmbientPropertyChange(DISPID) {}

// Asks the container for an ambient property through the site's dispatch interface. A site without
// one and a failing Invoke both give an empty Variant, so callers have to supply their own
// default.
Variant Control::Ambient(DISPID id) const {
    ComPtr<IDispatch> d = plat::QueryInterface<IDispatch>(site_.get());
    if (!d) return Variant();
    DispParams none;
    Variant r;
    if (FAILED(d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &r, nullptr,
                         nullptr)))
        return Variant();
    return r;
}

// True means the control is running rather than being designed. A container that does not answer,
// or answers with something not convertible to a boolean, counts as running.
bool Control::AmbientUserMode() const {
    Variant v = Ambient(DISPID_AMBIENT_USERMODE);
    if (v.IsEmpty()) return true;
    return v.ToBool().value_or(true);
}

// ---- Persistence --------------------------------------------------------------------------

void Control::DoPropExchange(PropExchange& px) {
    std::int32_t cx = extent_.cx, cy = extent_.cy;
    px.Long("_ExtentX", cx, extent_.cx);
    px.Long("_ExtentY", cy, extent_.cy);
    if (px.IsLoading() && cx > 0 && cy > 0 && cx <= kMaxWindowSide && cy <= kMaxWindowSide)
        extent_ = Size{cx, cy};
}

// A fresh start is a load from an empty bag, so the defaults given in DoPropExchange, including
// those of derived controls, also serve as the initial values.
HRESULT Control::InitNew() {
    PropertyBag empty;
    return Load(empty);
}

HRESULT Control::Load(const PropertyBag& bag) {
    try {
        // The exchange works on a copy, which keeps the caller's const bag untouched.
        PropertyBag copy = bag;
        PropExchange px(copy, PropExchange::Mode::Load);
        DoPropExchange(px);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    // Reached only after a complete load; a failed one leaves the modified flag as it was.
    modified_ = false;
    return S_OK;
}

HRESULT Control::Save(PropertyBag* bag, bool clearDirty) {
    if (!bag) return E_POINTER;
    try {
        // Written into a copy: a save that cannot write every value leaves the container's bag
        // as it was, and the control still modified.
        PropertyBag copy = *bag;
        PropExchange px(copy, PropExchange::Mode::Save);
        DoPropExchange(px);
        // Leaving here discards the copy, and modified_ is not cleared.
        if (!px.AllSaved()) return E_FAIL;
        *bag = std::move(copy);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    if (clearDirty) modified_ = false;
    return S_OK;
}

HRESULT Control::IsDirty() { return modified_ ? S_OK : S_FALSE; }

// ---- Window -------------------------------------------------------------------------------

HRESULT Control::CreateControlWindow(HWND parent, const Rect& pos, HWND* window) {
    if (window) *window = nullptr;
    // A control has at most one window; it must be destroyed before another can be created.
    if (hwnd_) return E_UNEXPECTED;
    if (!ControlWindowProc::Register()) return E_FAIL;
    Size size{pos.Width(), pos.Height()};
    // The control may adjust the size or refuse it. The adjusted value is what goes into extent_
    // and into the window, and extent_ is set before CreateWindow so that handlers run during
    // creation already see it.
    if (!OnSetExtent(size)) return E_FAIL;
    extent_ = size;
    HWND h = CreateWindow(kWindowClass, "", (parent ? WS_CHILD : 0) | WS_VISIBLE, pos.left, pos.top,
                          size.cx, size.cy, parent, this);
    if (!h) {
        // WM_CREATE may have set hwnd_ before the creation failed; a stale handle would make the
        // next attempt return E_UNEXPECTED.
        hwnd_ = nullptr;
        return E_FAIL;
    }
    if (window) *window = h;
    return S_OK;
}

// S_FALSE says there was no window. hwnd_ is not cleared here: ControlWindowProc does it on
// WM_NCDESTROY, after OnDestroy has run with the handle still valid.
HRESULT Control::DestroyControlWindow() {
    if (!hwnd_) return S_FALSE;
    DestroyWindow(hwnd_);
    return S_OK;
}

HRESULT Control::SetExtent(Size* size) {
    if (!size) return E_POINTER;
    if (size->cx < 0 || size->cy < 0 || size->cx > kMaxWindowSide || size->cy > kMaxWindowSide)
        return E_INVALIDARG;
    // OnSetExtent works on a copy, so a refusal leaves the caller's size and extent_ unchanged. On
    // success *size returns the size actually taken.
    Size s = *size;
    if (!OnSetExtent(s)) return E_FAIL;
    *size = s;
    extent_ = s;
    if (hwnd_) {
        Rect r;
        GetWindowRect(hwnd_, &r);
        MoveWindow(hwnd_, r.left, r.top, s.cx, s.cy, true);
    }
    return S_OK;
}

bool Control::OnSetExtent(Size&) { return true; }

HRESULT Control::GetExtent(Size* size) {
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
}

HRESULT Control::GetMiscStatus(std::uint32_t* status) {
    if (!status) return E_POINTER;
    *status = MiscStatus();
    return S_OK;
}

HRESULT Control::GetClassInfo(const TypeInfo** coclass) {
    if (!coclass) return E_POINTER;
    *coclass = ClassInfo();
    return *coclass ? S_OK : E_NOTIMPL;
}

HRESULT Control::Draw(Dc* dc, const Rect& bounds) {
    if (!dc) return E_POINTER;
    try {
        // There is no invalid region when a container asks for a drawing, so the whole bounds
        // serve as the area to repaint as well.
        OnDraw(*dc, bounds, bounds);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

void Control::OnDraw(Dc&, const Rect&, const Rect&) {}

// Freezes nest: two freezes need two unfreezes. A surplus unfreeze is ignored, so the count does
// not go below zero.
HRESULT Control::FreezeEvents(bool freeze) {
    if (freeze)
        ++frozen_;
    else if (frozen_ > 0)
        --frozen_;
    return S_OK;
}

HRESULT Control::Close() {
    // The window goes first, while sinks and site are still connected, so that OnDestroy can fire
    // events and read ambients. The site is released last.
    DestroyControlWindow();
    events_.DisconnectAll();
    site_.reset();
    return S_OK;
}

void Control::InvalidateControl(const Rect* rect, bool erase) {
    if (hwnd_) InvalidateRect(hwnd_, rect, erase);
}

// ---- Events -------------------------------------------------------------------------------

void Control::FireEventArgs(DISPID id, std::vector<Variant> args) {
    const EventDef* def = Events().Find(id);
    assert(def && "event not in the event table");
    if (!def) return;
    assert(def->params.size() == args.size() && "event fired with the wrong number of arguments");
    for (std::size_t i = 0; i < args.size() && i < def->params.size(); ++i)
        assert((def->params[i] == VT_VARIANT || def->params[i] == args[i].vt()) &&
               "event fired with an argument of the wrong type");
    // Events fired while frozen are dropped, not queued for later. The table checks above run
    // regardless, so a wrong call shows up even in a frozen control.
    if (frozen_ > 0) return;
    events_.FireDispatch(id, std::move(args));
}

void Control::FireStockMouse(DISPID id, WPARAM keys, Point p, std::int16_t button) {
    // Stock mouse events are optional: a control whose table does not list the id stays silent,
    // where FireEventArgs would assert. A table that lists it must declare four parameters:
    // button, shift state, x, y.
    if (!Events().Find(id)) return;
    FireEvent(id, button, ShiftState(keys), std::int32_t{p.x}, std::int32_t{p.y});
}

void Control::ThrowError(SCODE scode, std::string description) {
    throw AutomationError(scode, std::move(description));
}
// Property accessors call these two in place of returning a value. They throw, and
// DispatchObject::Invoke turns the exception into DISP_E_EXCEPTION for the caller.
void Control::SetNotSupported() { ThrowAutomationError(CTL_E_SETNOTSUPPORTED); }
void Control::GetNotSupported() { ThrowAutomationError(CTL_E_GETNOTSUPPORTED); }

// ---- Messages -----------------------------------------------------------------------------

LRESULT Control::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
    try {
        return WindowProc(msg, wp, lp);
    } catch (const std::exception& e) {
        // Nothing may leave a window procedure; a member's automation error raised from a
        // message handler has no caller to reach.
        std::fprintf(stderr, "control window: message 0x%X failed: %s\n", msg, e.what());
    } catch (...) {
        std::fprintf(stderr, "control window: message 0x%X failed\n", msg);
    }
    return 0;
}

LRESULT Control::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: return OnCreate(*reinterpret_cast<const CREATESTRUCT*>(lp));
        // lp carries the new width in its low word and the height in its high word: 0x00F00140
        // gives 320 x 240.
        case WM_SIZE: OnSize(static_cast<int>(lp & 0xFFFF), static_cast<int>((lp >> 16) & 0xFFFF)); return 0;
        case WM_DESTROY: OnDestroy(); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            Dc* dc = BeginPaint(hwnd_, &ps);
            if (dc) {
                Rect client;
                GetClientRect(hwnd_, &client);
                // OnDraw receives the full client rectangle for layout and the invalid part as the
                // area that needs painting.
                OnDraw(*dc, client, ps.rcPaint);
            }
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN: OnLButtonDown(wp, PointOf(lp)); return 0;
        case WM_LBUTTONUP: OnLButtonUp(wp, PointOf(lp)); return 0;
        case WM_LBUTTONDBLCLK: OnLButtonDblClk(wp, PointOf(lp)); return 0;
        case WM_RBUTTONDOWN: OnRButtonDown(wp, PointOf(lp)); return 0;
        case WM_RBUTTONUP: OnRButtonUp(wp, PointOf(lp)); return 0;
        case WM_RBUTTONDBLCLK: OnRButtonDblClk(wp, PointOf(lp)); return 0;
        case WM_MOUSEMOVE: OnMouseMove(wp, PointOf(lp)); return 0;
        default: return DefWindowProc(hwnd_, msg, wp, lp);
    }
}

int Control::OnCreate(const CREATESTRUCT&) { return 0; }
void Control::OnSize(int, int) {}
void Control::OnDestroy() {}

void Control::OnLButtonDown(WPARAM keys, Point p) { FireStockMouse(DISPID_MOUSEDOWN, keys, p, 1); }
void Control::OnLButtonUp(WPARAM keys, Point p) { FireStockMouse(DISPID_MOUSEUP, keys, p, 1); }
// Windows sends the double-click message in place of the second button-down, so it is reported as
// MouseDown; the container then sees down, up, down, up with no unmatched up.
void Control::OnLButtonDblClk(WPARAM keys, Point p) { FireStockMouse(DISPID_MOUSEDOWN, keys, p, 1); }
void Control::OnRButtonDown(WPARAM keys, Point p) { FireStockMouse(DISPID_MOUSEDOWN, keys, p, 2); }
void Control::OnRButtonUp(WPARAM keys, Point p) { FireStockMouse(DISPID_MOUSEUP, keys, p, 2); }
void Control::OnRButtonDblClk(WPARAM keys, Point p) { FireStockMouse(DISPID_MOUSEDOWN, keys, p, 2); }
void Control::OnMouseMove(WPARAM keys, Point p) { FireStockMouse(DISPID_MOUSEMOVE, keys, p, ButtonState(keys)); }

}  // namespace plat
