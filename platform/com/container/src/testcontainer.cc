// The test container.
#include "platform/testcontainer.h"

#include <cstdio>
#include <mutex>

#include "platform/events.h"
#include "platform/picture.h"
#include "platform/server.h"

namespace PLAT_VISIBLE plat {

namespace {

constexpr const char* kFrameClass = "OvContainerFrame";

LRESULT FrameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

// Registers the window class on the first call only. Later calls, from any thread, return the
// stored result, so a failed registration is reported again and not retried.
bool RegisterFrame() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &FrameProc;
        wc.lpszClassName = kFrameClass;
        ok = RegisterClass(wc) != 0;
    });
    return ok;
}

}  // namespace

// The text comes back in CP932, not UTF-8. A string that cannot be converted becomes a quoted "?"
// as a whole, and quotes inside a string are not escaped.
std::string DescribeValue(const Variant& v) {
    switch (v.vt()) {
        case VT_EMPTY: return "empty";
        case VT_BSTR: return "\"" + v.bstr().ToCp932().value_or("?") + "\"";
        case VT_BOOL: return v.boolVal() ? "True" : "False";
        case VT_DISPATCH: return v.dispatch() ? "object" : "nothing";
        case VT_UNKNOWN: return v.unknown() ? "object" : "nothing";
        case VT_RECORD: return "record " + v.record().type;
        default: return v.ToText().value_or("?");
    }
}

// Joins the arguments in the order Record stored them. An event with no name shows its id: id 5
// with the arguments True and "a" gives 5(True, "a").
std::string RecordedEvent::Describe() const {
    std::string s = name.empty() ? std::to_string(id) : name;
    s += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) s += ", ";
        s += DescribeValue(args[i]);
    }
    s += ')';
    return s;
}

// ---- Site: the ambient properties ---------------------------------------------------------

class TestContainer::Site final : private RefCounted, public IDispatch {
public:
    explicit Site(TestContainer* owner) : owner_(owner) {}
    // The control may still hold a reference to the site after the container lets go of it.
    // Clearing owner_ keeps a late Invoke from reaching a closed container; it gets
    // DISP_E_MEMBERNOTFOUND instead.
    void Orphan() { owner_ = nullptr; }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Both accepted interfaces are answered with the same IDispatch pointer, so the object has
        // a single identity whichever way it is asked for.
        if (!(iid == IID_IUnknown) && !(iid == IID_IDispatch)) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return AddRefImpl(); }
    std::uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, const TypeInfo**) override { return DISP_E_BADINDEX; }
    // Names are not resolved here: a control has to ask for ambient properties by their fixed
    // DISPIDs.
    HRESULT GetIDsOfNames(const IID&, const char16_t* const*, std::uint32_t, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t flags, DispParams*, Variant* result,
                   ExcepInfo*, std::uint32_t*) override {
        // This is a bit test, so a caller that combines DISPATCH_METHOD with DISPATCH_PROPERTYGET
        // is served too.
        if (!(flags & DISPATCH_PROPERTYGET) || !owner_) return DISP_E_MEMBERNOTFOUND;
        Variant v;
        switch (id) {
            // Read from the container at each request, so a control that asks again after
            // SetUserMode sees the new mode.
            case DISPID_AMBIENT_USERMODE: v = Variant::Bool(owner_->userMode_); break;
            case DISPID_AMBIENT_UIDEAD: v = Variant::Bool(false); break;
            case DISPID_AMBIENT_LOCALEID: v = Variant::I4(0x0411); break;
            case DISPID_AMBIENT_DISPLAYNAME: v = Variant::Text("Control1"); break;
            default: return DISP_E_MEMBERNOTFOUND;
        }
        if (result) *result = std::move(v);
        return S_OK;
    }

private:
    // A plain pointer that holds no reference; it is null once Orphan has run.
    TestContainer* owner_;
};

// ---- Sink: the control's events -----------------------------------------------------------

class TestContainer::Sink final : private RefCounted, public IDispatch {
public:
    Sink(TestContainer* owner, const IID& events) : owner_(owner), events_(events) {}
    void Orphan() { owner_ = nullptr; }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // The event interface's own id is accepted as well, since a connection point may ask the
        // sink for exactly that interface. It still gets the IDispatch pointer, because events
        // arrive through Invoke.
        if (!(iid == IID_IUnknown) && !(iid == IID_IDispatch) && !(iid == events_)) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return AddRefImpl(); }
    std::uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, const TypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(const IID&, const char16_t* const*, std::uint32_t, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, std::uint16_t, DispParams* params, Variant*,
                   ExcepInfo*, std::uint32_t*) override {
        // Stands in for a missing parameter block, so that Record can take a reference. When the
        // control does pass a block, Record gets that block itself and not a copy.
        DispParams none;
        if (owner_) owner_->Record(id, params ? *params : none);
        // An event that arrives after Orphan is dropped, and the control still sees success.
        return S_OK;
    }

private:
    TestContainer* owner_;
    IID events_;
};

// ---- Container ----------------------------------------------------------------------------

TestContainer::TestContainer() = default;

TestContainer::~TestContainer() { Close(); }

// If the lookup or the creation fails, a control attached earlier stays in place, because only
// Attach closes it.
HRESULT TestContainer::Create(std::string_view progIdOrClsid) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progIdOrClsid, &clsid);
    if (FAILED(hr)) return hr;
    ComPtr<IUnknown> obj;
    hr = CoCreateInstance(clsid, nullptr, IID_IUnknown, obj.put_void());
    if (FAILED(hr)) return hr;
    return Attach(obj.get());
}

HRESULT TestContainer::Attach(IUnknown* control) {
    // The old control goes before the new one is looked at, so Attach(nullptr) detaches and then
    // returns E_POINTER. The caller must hold its own reference to the control it passes.
    Close();
    if (!control) return E_POINTER;
    control_ = QueryInterface<IControl>(control);
    dispatch_ = QueryInterface<IDispatch>(control);
    // The two pointers are kept together or not at all, which lets the other methods test control_
    // alone.
    if (!control_ || !dispatch_) {
        control_.reset();
        dispatch_.reset();
        return E_NOINTERFACE;
    }
    site_ = new Site(this);
    // The control has its site from here on and can read the ambient properties before the caller
    // goes on to InitNew or a load.
    control_->SetClientSite(static_cast<IDispatch*>(site_));
    const TypeInfo* coclass = nullptr;
    // Events are optional. A control without class information, an event interface or a matching
    // connection point is still attached with S_OK, but no events are recorded for it.
    if (SUCCEEDED(control_->GetClassInfo(&coclass)) && coclass && coclass->eventInterface) {
        eventInfo_ = coclass->eventInterface;
        auto cpc = QueryInterface<IConnectionPointContainer>(control);
        if (cpc && SUCCEEDED(cpc->FindConnectionPoint(eventInfo_->guid, point_.put()))) {
            sink_ = new Sink(this, eventInfo_->guid);
            // A cookie of 0 means not connected; Close relies on this to decide whether to call
            // Unadvise.
            if (FAILED(point_->Advise(static_cast<IDispatch*>(sink_), &cookie_))) cookie_ = 0;
        }
    }
    return S_OK;
}

// May be called repeatedly, as each step tests and then clears what it releases. The recorded
// events, the handler and the user mode are kept, so the events of a control attached next are
// added after the old ones.
void TestContainer::Close() {
    if (frame_) {
        // The control's window is a child of the frame, so it is taken down through the control
        // before its parent is destroyed.
        if (control_) control_->DestroyControlWindow();
        DestroyWindow(frame_);
        frame_ = nullptr;
    }
    // Disconnecting comes before the control's own Close, so events fired while it closes are not
    // recorded. Those fired while its window is destroyed above still are.
    if (point_ && cookie_) point_->Unadvise(cookie_);
    cookie_ = 0;
    point_.reset();
    if (control_) control_->Close();
    if (sink_) {
        // Orphan must come before Release: if the control still holds a reference, the sink
        // outlives this call and must no longer point here.
        sink_->Orphan();
        sink_->Release();
        sink_ = nullptr;
    }
    if (site_) {
        site_->Orphan();
        site_->Release();
        site_ = nullptr;
    }
    eventInfo_ = nullptr;
    dispatch_.reset();
    control_.reset();
}

std::vector<CLSID> TestContainer::PropertyPages() const { return PropertyPagesOf(control_.get()); }

HRESULT TestContainer::ShowPropertyPages(int* answer) {
    // Set before any check, so every early return leaves the answer as cancelled.
    if (answer != nullptr) *answer = IDCANCEL;
    if (!control_) return E_UNEXPECTED;
    const std::vector<CLSID> pages = PropertyPages();
    if (pages.empty()) return E_NOTIMPL;
    std::string caption;
    const TypeInfo* info = nullptr;
    if (SUCCEEDED(control_->GetClassInfo(&info)) && info != nullptr) caption = info->name;
    return OleCreatePropertyFrame(frame_, caption, {control_.get()}, pages, answer);
}

HRESULT TestContainer::InitNew() { return control_ ? control_->InitNew() : E_UNEXPECTED; }

HRESULT TestContainer::LoadBag(const PropertyBag& bag) {
    return control_ ? control_->Load(bag) : E_UNEXPECTED;
}

HRESULT TestContainer::LoadBag(std::string_view text, BagReadReport* report) {
    // Parsing comes before the check for a control, so the parser gets the report even when the
    // load then returns E_UNEXPECTED.
    return LoadBag(PropertyBag::Parse(text, report));
}

HRESULT TestContainer::SaveBag(PropertyBag* bag, bool clearDirty) {
    return control_ ? control_->Save(bag, clearDirty) : E_UNEXPECTED;
}

// Both a failed save and a missing control give an empty string; use SaveBag where the error code
// matters.
std::string TestContainer::SaveBagText(bool clearDirty) {
    PropertyBag bag;
    if (FAILED(SaveBag(&bag, clearDirty))) return {};
    return bag.Serialize();
}

// Compares with S_OK exactly, because a clean control answers S_FALSE, which SUCCEEDED would also
// accept.
bool TestContainer::IsDirty() const { return control_ && control_->IsDirty() == S_OK; }

void TestContainer::SetUserMode(bool userMode) {
    if (userMode == userMode_) return;
    // Stored before the control is told, since it may read the mode back through the site during
    // the notification.
    userMode_ = userMode;
    if (control_) control_->AmbientPropertyChanged(DISPID_AMBIENT_USERMODE);
}

HWND TestContainer::ControlWindow() const { return control_ ? control_->GetControlWindow() : nullptr; }

// The frame's own pixels show only where the control's window leaves its area uncovered. Under a
// control that covers the whole area the frame keeps a client area of no size, and so no pixel
// buffer of its own: the control's window is the one drawn, read and given input.
void TestContainer::FitFrame(int width, int height) {
    if (!frame_) return;
    Rect r{};
    const HWND child = ControlWindow();
    // The frame sits at 0,0, so the child's window rectangle can be compared with the size
    // directly. For 200 by 150, a child reaching 200,150 shrinks the frame to nothing, while one
    // reaching only 180,150 gives the frame the full 200 by 150.
    const bool covered = child != nullptr && GetWindowRect(child, &r) && r.left <= 0 && r.top <= 0 &&
                         r.right >= width && r.bottom >= height;
    if (covered) MoveWindow(frame_, 0, 0, 0, 0, false);
    else MoveWindow(frame_, 0, 0, width, height, true);
}

HRESULT TestContainer::Show(int width, int height) {
    if (!control_) return E_UNEXPECTED;
    // One showing per attached control: Close has to run before Show can succeed again.
    if (frame_) return E_UNEXPECTED;
    if (!RegisterFrame()) return E_FAIL;
    if (width < 0 || height < 0 || width > kMaxWindowSide || height > kMaxWindowSide) return E_INVALIDARG;
    // Created with no size, because FitFrame can choose one only once the control's window exists.
    frame_ = CreateWindow(kFrameClass, "Container", WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr);
    if (!frame_) return E_INVALIDARG;
    HWND child = nullptr;
    HRESULT hr = control_->CreateControlWindow(frame_, Rect{0, 0, width, height}, &child);
    if (FAILED(hr)) {
        // Clearing the frame here lets the caller try Show again after a failure.
        DestroyWindow(frame_);
        frame_ = nullptr;
        return hr;
    }
    FitFrame(width, height);
    Repaint();
    return S_OK;
}

HRESULT TestContainer::Resize(int width, int height) {
    if (!control_) return E_UNEXPECTED;
    Size s{width, height};
    HRESULT hr = control_->SetExtent(&s);
    if (FAILED(hr)) return hr;
    // Uses the size as SetExtent left it in s, which the control may have changed from the one
    // asked for. Before Show there is no frame, and only the control's extent is set.
    FitFrame(s.cx, s.cy);
    Pump();
    return S_OK;
}

int TestContainer::Pump() { return PumpPendingMessages(); }

bool TestContainer::PumpUntil(const std::function<bool()>& done, std::uint32_t timeoutMs) {
    return PumpMessagesUntil(done, timeoutMs);
}

// UpdateWindow paints the invalidated window at once; the pump then handles whatever messages are
// still waiting.
bool TestContainer::Repaint() {
    HWND h = ControlWindow();
    if (!h) return false;
    InvalidateRect(h, nullptr, true);
    UpdateWindow(h);
    Pump();
    return true;
}

bool TestContainer::Mouse(UINT msg, int x, int y, WPARAM keys) {
    HWND h = ControlWindow();
    if (!h) return false;
    // As the system does: to the window under the pointer, a child of the control's window
    // when one is there (the capture window takes it anyway).
    Point p{x, y};
    // Under capture the point stays relative to the control's window. Otherwise p goes in by
    // address, and the coordinates sent on are those the call leaves in it.
    HWND target = GetCapture() != nullptr ? h : ChildWindowFromPoint(h, &p);
    if (!target || !InjectMouse(target, msg, keys, p.x, p.y)) return false;
    Pump();
    return true;
}

bool TestContainer::Click(int x, int y) {
    // Mouse pumps after each message, so the press is fully handled before the release is sent. If
    // the press fails, no release follows.
    return Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON) && Mouse(WM_LBUTTONUP, x, y, 0);
}

bool TestContainer::RightClick(int x, int y) {
    return Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON) && Mouse(WM_RBUTTONUP, x, y, 0);
}

bool TestContainer::DoubleClick(int x, int y) {
    // Sends the system's sequence of down, up, double-click, up: the double-click message takes
    // the place of the second press.
    return Click(x, y) && Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON) && Mouse(WM_LBUTTONUP, x, y, 0);
}

bool TestContainer::MoveMouse(int x, int y, WPARAM keys) { return Mouse(WM_MOUSEMOVE, x, y, keys); }

void TestContainer::Record(DISPID id, DispParams& params) {
    // The handler runs first, on the control's own parameter block, so anything it writes there is
    // in place before the arguments are copied below.
    if (handler_) handler_(id, params);
    RecordedEvent e;
    e.id = id;
    if (eventInfo_) {
        // An id the type information does not know leaves the name empty, and Describe then prints
        // the id.
        if (const MemberInfo* m = eventInfo_->FindMember(id)) e.name = m->name;
    }
    // Dispatch arguments arrive last first, so they are walked backwards to store them in natural
    // order: with argCount 3, args[2], args[1] and args[0] are added. With 0 the loop does not
    // run.
    for (std::uint32_t i = params.argCount; i-- > 0;) e.args.push_back(params.args[i].Value());
    events_.push_back(std::move(e));
}

std::vector<RecordedEvent> TestContainer::EventsNamed(std::string_view name) const {
    std::vector<RecordedEvent> out;
    for (const RecordedEvent& e : events_)
        if (e.name == name) out.push_back(e);
    return out;
}

// Gives an empty Dib when there is no window, no pixels or no area; SaveWindowPng turns that into
// false. The top byte of each pixel is cleared, so 0xFF336699 is stored as 0x00336699.
Dib TestContainer::Snapshot() const {
    HWND h = ControlWindow();
    std::vector<std::uint32_t> pixels;
    int w = 0, ht = 0;
    if (!h || !GetWindowPixels(h, &pixels, &w, &ht) || w <= 0 || ht <= 0) return {};
    Dib d = Dib::Create(w, ht);
    if (!d) return {};
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) d.Row(y)[x] = pixels[static_cast<std::size_t>(y) * w + x] & 0x00FFFFFF;
    return d;
}

bool TestContainer::SaveWindowPng(const std::string& path) const {
    Dib d = Snapshot();
    return d && WritePngFile(d, path);
}

DISPID TestContainer::IdOf(std::string_view name) const {
    auto id = Driver().IdOfName(name);
    // An unknown name throws instead of returning a code, so Get, Put and Call throw as well,
    // before the control is invoked.
    if (!id) throw AutomationError(DISP_E_UNKNOWNNAME, StandardErrorText(DISP_E_UNKNOWNNAME) + ": " + std::string(name));
    return *id;
}

Variant TestContainer::Get(std::string_view name, std::initializer_list<Variant> indices) {
    return Driver().Invoke(IdOf(name), DISPATCH_PROPERTYGET, indices);
}

void TestContainer::Put(std::string_view name, Variant value) {
    Driver().Put(IdOf(name), {std::move(value)});
}

Variant TestContainer::Call(std::string_view name, std::initializer_list<Variant> args) {
    return Driver().Invoke(IdOf(name), DISPATCH_METHOD, args);
}

}  // namespace plat
