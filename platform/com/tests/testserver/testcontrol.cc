// The test control: one of every kind of member, persisted property, event and window behaviour
// the control framework offers.
#include "testcontrol.h"

#include <cstdio>

#include "platform/control.h"
#include "platform/fontobj.h"
#include "platform/modal.h"
#include "platform/pictobj.h"
#include "platform/server.h"
#include "platform/text.h"

namespace platcomtest {

using namespace plat;

namespace {

// Implements a control that exercises the control framework, together with the tables that publish
// it. Calls arrive through TestControl::Table(), which ties dispatch ids to getters, setters and
// methods; events leave through FireEvent under the ids listed in TestControlEvents(). Setters of
// persisted properties mark the control modified, and DoPropExchange carries those same fields to
// and from storage. The tables are function-local statics shared by all instances, and
// TestControlClass() joins them to the class id for the type library. Since each is built on first
// use, they may call one another without depending on start-up order.
FontDesc DefaultFont() { return FontDesc{Sjis("ＭＳ ゴシック"), 90000, 400, 1, false, false, false}; }

class AboutDialog final : public ModalDialog {
public:
    int DialogId() const override { return 1; }
    std::string Title() const override { return "About the test control"; }
};

class TestControl final : public Control {
public:
    // font_ is the first member declared, so its callback captures this before the other members
    // are set; OnFontChanged uses only the base class, which is complete by then. The constructor
    // body runs after all members have their initial values.
    TestControl() : font_([this] { OnFontChanged(); }) {
        SetInitialSize(120, 80);
        font_.Init(DefaultFont());
    }

    // Properties.
    std::string GetCaption() const { return caption_; }
    // Repaints because OnDraw writes the caption. Setters of values that are not drawn, such as
    // Count and Enabled, only mark the control modified.
    void SetCaption(const std::string& v) {
        caption_ = v;
        InvalidateControl();
        SetModifiedFlag();
    }
    std::int32_t GetCount() const { return count_; }
    void SetCount(std::int32_t v) {
        // Accepts 0 to 100 inclusive. The throw comes before the assignment, so a refused value
        // such as 101 leaves the old count and the modified flag alone.
        if (v < 0 || v > 100) ThrowAutomationError(CTL_E_INVALIDPROPERTYVALUE);
        count_ = v;
        SetModifiedFlag();
    }
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool v) {
        enabled_ = v;
        SetModifiedFlag();
    }
    ComPtr<IDispatch> GetFont() const { return font_.Dispatch(); }
    void SetFont(IDispatch* f) {
        font_.SetFont(f, DefaultFont());
        InvalidateControl();
        SetModifiedFlag();
    }
    // A secret: stored and used, never shown.
    std::string GetPassword() const { return {}; }
    void SetPassword(const std::string& v) {
        password_ = v;
        SetModifiedFlag();
    }
    std::int32_t GetBackColor() const { return static_cast<std::int32_t>(backColor_); }
    void SetBackColor(std::int32_t v) {
        // Keeps the low 24 bits, so -1 is stored as 0x00FFFFFF. GetBackColor therefore does not
        // hand back a negative number.
        backColor_ = static_cast<ColorRef>(v) & 0x00FFFFFF;
        InvalidateControl();
        SetModifiedFlag();
    }
    std::int32_t GetVersion() const { return 7; }
    // The link is not part of DoPropExchange, so setting it does not mark the control modified.
    void SetLink(IDispatch* d) { link_ = ComPtr<IDispatch>(d); }
    std::int32_t GetItem(std::int32_t i) const {
        // Valid indexes are 0 to 3. The check must come before the array access; a bad index ends
        // in an automation error with a CP932 text.
        if (i < 0 || i >= 4) ThrowAutomationError(ControlScode(10002), Sjis("インデックスの値が有効範囲ではありません。"));
        return items_[i];
    }
    // The items are not persisted, so unlike the other setters this one leaves the modified flag
    // alone.
    void SetItem(std::int32_t i, std::int32_t v) {
        if (i < 0 || i >= 4) ThrowAutomationError(ControlScode(10002), Sjis("インデックスの値が有効範囲ではありません。"));
        items_[i] = v;
    }
    std::int32_t GetPictureCount() const { return static_cast<std::int32_t>(pictures_.size()); }
    bool GetUserMode() const { return userMode_; }

    // Methods.
    void Fire(std::int32_t kind) {
        // Kind 1 sends fixed texts, one of them outside ASCII, and kind 2 sends the current count
        // and enabled state. Any other kind fires nothing and reports no error.
        if (kind == 1) FireEvent(kEvClicked, Sjis("東経"), std::string("N35"));
        if (kind == 2) FireEvent(kEvChanged, count_, enabled_);
    }
    // The cast keeps the low 16 bits of the code: 65537 is raised as 1.
    void Raise(std::int32_t code) { ThrowError(ControlScode(static_cast<std::uint16_t>(code)), Sjis("地図が表示できません。")); }
    bool GetInfo(std::string* s, std::int32_t* n, bool* b) {
        *s = caption_;
        *n = count_;
        *b = enabled_;
        return true;
    }
    // Gives the same three values as GetInfo, but each out parameter is a whole Variant, so the
    // method sets the type as well as the value.
    bool GetInfoVbs(Variant* s, Variant* n, Variant* b) {
        *s = Variant::Text(caption_);
        *n = Variant::I4(count_);
        *b = Variant::Bool(enabled_);
        return true;
    }
    // Calls the named member of the linked object with this control as its only argument. The
    // returned value is dropped; the caller learns only whether there was one.
    bool CallLinked(const std::string& name) {
        auto r = DispatchDriver::Borrowing(link_.get()).CallByName(name, {Variant::Dispatch(Self())});
        return r.has_value();
    }
    // The result is the id of the pressed button, IDYES or IDNO, since MB_YESNO offers no other.
    std::int32_t ShowMessage(const std::string& text) {
        return MessageBox(Window(), text, "", MB_YESNO | MB_ICONQUESTION);
    }
    std::int32_t ReadRecord(Variant* slot) {
        // RecordPtr checks the record's type name and size and gives null on a mismatch, which
        // becomes -1. A record holding 1 and 2 gives 3.
        auto* r = slot->RecordPtr<TestRecord>("TestRecord");
        return r ? r->a + r->b : -1;
    }
    bool AddPicture(IDispatch* pict) {
        // Other objects are refused before anything changes, so the list and the modified flag
        // stay as they were.
        if (!PictureObject::FromDispatch(pict)) return false;
        pictures_.push_back(ComPtr<IDispatch>(pict));
        SetModifiedFlag();
        return true;
    }
    void NoResult() {}
    void AboutBox() {
        // The dialog lives on the stack, so it must be finished when RunModalDialog returns.
        AboutDialog dlg;
        RunModalDialog(Window(), dlg);
    }

    // Built once, on the first call, and used by DispTable() for every instance and by
    // TestControlDispatch() for the type library. Property entries can be read and written,
    // PropertyGet entries only read, and Link only written. Names in braces are the parameter
    // names, in the order of the method's parameters.
    static const DispatchTable& Table() {
        static const DispatchTable table("_DTestControl", kIidControl, {
            Property<&TestControl::GetCaption, &TestControl::SetCaption>("Caption", kCaption),
            Property<&TestControl::GetCount, &TestControl::SetCount>("Count", kCount),
            Property<&TestControl::GetEnabled, &TestControl::SetEnabled>("Enabled", kEnabled),
            Property<&TestControl::GetFont, &TestControl::SetFont>("Font", kFont),
            Property<&TestControl::GetPassword, &TestControl::SetPassword>("Password", kPassword),
            Property<&TestControl::GetBackColor, &TestControl::SetBackColor>("BackColor", kBackColor),
            PropertyGet<&TestControl::GetVersion>("Version", kVersion),
            PropertyPut<&TestControl::SetLink>("Link", kLink),
            Property<&TestControl::GetItem, &TestControl::SetItem>("Item", kItem, {"nIndex"}),
            PropertyGet<&TestControl::GetPictureCount>("PictureCount", kPictureCount),
            PropertyGet<&TestControl::GetUserMode>("UserMode", kUserMode),
            Method<&TestControl::Fire>("Fire", kFire, {"nKind"}),
            Method<&TestControl::Raise>("Raise", kRaise, {"nCode"}),
            Method<&TestControl::GetInfo>("GetInfo", kGetInfo, {"sCaption", "nCount", "bEnabled"}),
            Method<&TestControl::GetInfoVbs>("GetInfoVbs", kGetInfoVbs, {"sCaption", "nCount", "bEnabled"}),
            Method<&TestControl::CallLinked>("CallLinked", kCallLinked, {"sName"}),
            Method<&TestControl::ShowMessage>("ShowMessage", kShowMessage, {"sText"}),
            Method<&TestControl::ReadRecord>("ReadRecord", kReadRecord, {"vpRecord"}),
            Method<&TestControl::AddPicture>("AddPicture", kAddPicture, {"pict"}),
            Method<&TestControl::NoResult>("NoResult", kNoResult),
            Method<&TestControl::AboutBox>("AboutBox", DISPID_ABOUTBOX),
        }, "Dispatch interface of the test control");
        return table;
    }

protected:
    const DispatchTable& DispTable() const override { return Table(); }

    const EventTable& Events() const override { return TestControlEvents(); }
    const TypeInfo* ClassInfo() const override { return &TestControlClass(); }
    // The same flags stand in the control's ClassDef in testserver.cc. Change both together, or
    // the registered status and the one the object reports will differ.
    std::uint32_t MiscStatus() const override {
        return OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT |
               OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
    }

    // One routine serves loading and saving, so a key cannot be written under one name and read
    // under another. The defaults for Caption, Count, Enabled and BackColor repeat the member
    // initialisers; change them in both places.
    void DoPropExchange(PropExchange& px) override {
        Control::DoPropExchange(px);
        std::uint32_t version = 0;
        px.Version(version, 0x00020000);
        px.String("Caption", caption_, "hello");
        px.Long("Count", count_, 3);
        px.Bool("Enabled", enabled_, true);
        font_.Exchange(px, "Font", DefaultFont());
        // Exchanged through a signed copy because the property is a Long. Masking afterwards drops
        // the high byte of a loaded value, as SetBackColor does.
        std::int32_t color = static_cast<std::int32_t>(backColor_);
        px.Long("BackColor", color, 0x00FFFFFF);
        backColor_ = static_cast<ColorRef>(color) & 0x00FFFFFF;
        // The user pictures: a count, then one key per picture.
        std::int32_t n = static_cast<std::int32_t>(pictures_.size());
        px.Long("PicCount", n, 0);
        // Only loading changes the list. It is emptied first, since resize alone would keep old
        // pictures in the leading slots. A stored count outside 0 to 256 is taken as 0, not cut to
        // the limit: 257 loads no pictures.
        if (px.IsLoading()) {
            pictures_.clear();
            if (n < 0 || n > 256) n = 0;
            pictures_.resize(static_cast<std::size_t>(n));
        }
        // The loop runs over the list as just sized, so a loaded count of 2 reads Picture0 and
        // Picture1, the keys that saving two pictures writes.
        for (std::size_t i = 0; i < pictures_.size(); ++i)
            ExchangePicture(px, "Picture" + std::to_string(i), pictures_[i]);
        px.Secret("Password", password_);
    }

    void OnDraw(Dc& dc, const Rect& bounds, const Rect&) override {
        dc.FillRect(bounds, Brush::Solid(backColor_));
        // SelectFont returns the font selected before, which is put back after the text so that
        // the caller's drawing context does not keep the control's font.
        Font old = dc.SelectFont(font_.Object()->GdiFont());
        dc.SetBkMode(BkMode::Transparent);
        dc.SetTextColor(0);
        dc.TextOut(bounds.left + 2, bounds.top + 2, caption_);
        dc.SelectFont(old);
        FireEvent(kEvPainted, bounds.Width(), bounds.Height());
    }

    bool OnSetExtent(Size& size) override {
        // A width of 2000 is accepted and 2001 refused; the height is not checked, and the size is
        // not adjusted.
        if (size.cx > 2000) return false;
        return true;
    }

    int OnCreate(const CREATESTRUCT& cs) override {
        // Returning -1 from window creation makes it fail, so a caption of "fail", set before the
        // window exists, lets a test drive that path.
        if (caption_ == "fail") return -1;
        return Control::OnCreate(cs);
    }

    void OnAmbientPropertyChange(DISPID id) override {
        // DISPID_UNKNOWN means that several ambient properties may have changed, so the mode is
        // read again then too. GetUserMode returns this stored copy.
        if (id == DISPID_AMBIENT_USERMODE || id == DISPID_UNKNOWN) userMode_ = AmbientUserMode();
    }

    void OnLButtonDown(WPARAM keys, Point p) override {
        // The coordinates go out as text because the Clicked event is declared with two strings.
        // The event is fired before the base class handles the button.
        FireEvent(kEvClicked, std::to_string(p.x), std::to_string(p.y));
        Control::OnLButtonDown(keys, p);
    }

private:
    void OnFontChanged() {
        InvalidateControl();
        SetModifiedFlag();
    }

    FontHolder font_;
    std::string caption_ = "hello";
    std::int32_t count_ = 3;
    bool enabled_ = true;
    std::string password_;
    ColorRef backColor_ = 0x00FFFFFF;
    ComPtr<IDispatch> link_;
    std::int32_t items_[4] = {};
    std::vector<ComPtr<IDispatch>> pictures_;
    bool userMode_ = true;
};

}  // namespace

// The type lists must match the arguments of the FireEvent calls in number, order and type: two
// strings for Clicked, a number and a boolean for Changed, two numbers for Painted.
const EventTable& TestControlEvents() {
    static const EventTable events("_DTestControlEvents", kIidControlEvents, {
        Event<std::string, std::string>("Clicked", kEvClicked, {"sX", "sY"}),
        Event<std::int32_t, bool>("Changed", kEvChanged, {"nCount", "bEnabled"}),
        Event<std::int32_t, std::int32_t>("Painted", kEvPainted, {"nWidth", "nHeight"}),
        StockMouseDown(),
        StockMouseMove(),
        StockMouseUp(),
    });
    return events;
}

// TestControl is local to its source file, so this is how the type library code reaches its table.
const DispatchTable& TestControlDispatch() { return TestControl::Table(); }

const TypeInfo& TestControlClass() {
    static const TypeInfo coclass = MakeCoClass(kClsidControl, "TestControl", "Test control",
                                                TestControlDispatch(), TestControlEvents());
    return coclass;
}

IUnknown* CreateTestControl() { return (new TestControl)->Unknown(); }

}  // namespace platcomtest
