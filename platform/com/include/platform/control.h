// The control framework: the interface between a container and a control, and the control base
// class that our controls derive from.
//
// A control is an automation object (its dispatch interface from a member table), an event
// source (its event table, one connection point), persistent (property exchange with a bag)
// and windowed (a child window of the container's, painted through OnDraw). A container:
//   1. creates it by ProgID and asks for IControl;
//   2. gives it a site (SetClientSite): an object whose IDispatch answers ambient properties
//      (DISPID_AMBIENT_USERMODE and others); tells it of changes (AmbientPropertyChanged);
//   3. advises its event sink on the connection point of the event interface;
//   4. initialises it (InitNew, or Load from a bag);
//   5. creates its window (CreateControlWindow) and pumps messages;
//      it may open the control's property pages (ISpecifyPropertyPages, platform/proppage.h);
//   6. saves it (Save), destroys its window and closes it (Close) before releasing it.
//
// A control class:
//
//   class MyCtrl : public plat::Control {
//   public:
//       static plat::IUnknown* CreateInstance() { return (new MyCtrl)->Unknown(); }
//   protected:
//       const plat::DispatchTable& DispTable() const override;   // properties and methods
//       const plat::EventTable& Events() const override;         // events
//       const plat::TypeInfo* ClassInfo() const override;        // its coclass
//       void DoPropExchange(plat::PropExchange& px) override {
//           Control::DoPropExchange(px);
//           std::uint32_t version;
//           px.Version(version, 0x00020000);
//           px.Bool("Visible", visible_, true);
//           ...
//       }
//       void OnDraw(plat::Dc& dc, const plat::Rect& bounds, const plat::Rect& invalid) override;
//   };
//
// and fires an event with FireEvent(id, args...): the arguments must match the event's entry in
// the event table (types as in events.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/dc.h"
#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/gdi_types.h"
#include "platform/propbag.h"
#include "platform/proppage.h"
#include "platform/typelib.h"
#include "platform/win.h"

namespace PLAT_VISIBLE plat {

inline constexpr IID IID_IControl = Guid("{41A4DB0F-9B1F-4DCE-89D3-6F79EEC0250F}");

// What a container uses of a control, besides its dispatch interface and its events.
struct IControl : IUnknown {
    static constexpr IID kIid = IID_IControl;

    // The container's site (null to drop it). The control asks the site's IDispatch for ambient
    // properties.
    virtual HRESULT SetClientSite(IUnknown* site) = 0;
    // An ambient property changed (DISPID_UNKNOWN: any of them).
    virtual HRESULT AmbientPropertyChanged(DISPID id) = 0;

    // Default values (as loading an empty bag).
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(const PropertyBag& bag) = 0;
    // Writes the persisted properties into bag; clearDirty clears the modified flag. E_FAIL, with
    // the bag unchanged and the flag kept, when a value cannot be written.
    virtual HRESULT Save(PropertyBag* bag, bool clearDirty) = 0;
    // S_OK when modified since the last load or clearing save, else S_FALSE.
    virtual HRESULT IsDirty() = 0;

    // The control's window as a child of parent at pos (pixels in the parent's client area).
    // E_FAIL when the control refuses its creation, E_UNEXPECTED when it already has one.
    virtual HRESULT CreateControlWindow(HWND parent, const Rect& pos, HWND* window) = 0;
    virtual HRESULT DestroyControlWindow() = 0;
    virtual HWND GetControlWindow() = 0;

    // Extent in pixels. SetExtent may change the size asked (a fixed-size control) and answers
    // E_FAIL when the control refuses it; an accepted size is applied to the window.
    virtual HRESULT SetExtent(Size* size) = 0;
    virtual HRESULT GetExtent(Size* size) = 0;
    virtual HRESULT GetMiscStatus(std::uint32_t* status) = 0;
    // The coclass of the control: its default and event interfaces.
    virtual HRESULT GetClassInfo(const TypeInfo** coclass) = 0;
    // Draws the control into any device context, within bounds (printing, snapshots).
    virtual HRESULT Draw(Dc* dc, const Rect& bounds) = 0;
    // Events are not fired while frozen (counted: each freeze needs its thaw).
    virtual HRESULT FreezeEvents(bool freeze) = 0;
    // Drops the site and every event sink, and destroys the window: the container is done.
    virtual HRESULT Close() = 0;

protected:
    ~IControl() = default;
};

// A coclass description for ClassInfo(), with the property pages the control offers.
TypeInfo MakeCoClass(const CLSID& clsid, std::string name, std::string help,
                     const DispatchTable& dispatch, const EventTable& events,
                     std::vector<CLSID> propertyPages = {});

class Control : public DispatchObject,
                public IControl,
                public IConnectionPointContainer,
                public ISpecifyPropertyPages {
public:
    // IUnknown: one identity.
    HRESULT QueryInterface(const IID& iid, void** object) override {
        return DispatchObject::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return DispatchObject::AddRef(); }
    std::uint32_t Release() override { return DispatchObject::Release(); }

    // IConnectionPointContainer
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

    // ISpecifyPropertyPages: the pages of the control's coclass (ClassInfo()).
    HRESULT GetPages(std::vector<CLSID>* pages) override;

    // IControl
    HRESULT SetClientSite(IUnknown* site) override;
    HRESULT AmbientPropertyChanged(DISPID id) override;
    HRESULT InitNew() override;
    HRESULT Load(const PropertyBag& bag) override;
    HRESULT Save(PropertyBag* bag, bool clearDirty) override;
    HRESULT IsDirty() override;
    HRESULT CreateControlWindow(HWND parent, const Rect& pos, HWND* window) override;
    HRESULT DestroyControlWindow() override;
    HWND GetControlWindow() override { return hwnd_; }
    HRESULT SetExtent(Size* size) override;
    HRESULT GetExtent(Size* size) override;
    HRESULT GetMiscStatus(std::uint32_t* status) override;
    HRESULT GetClassInfo(const TypeInfo** coclass) override;
    HRESULT Draw(Dc* dc, const Rect& bounds) override;
    HRESULT FreezeEvents(bool freeze) override;
    HRESULT Close() override;

    // The control as IUnknown (for a class factory's create function).
    IUnknown* Unknown() { return static_cast<IDispatch*>(this); }
    // The control's own dispatch interface, without a reference (to hand to linked controls).
    IDispatch* Self() { return static_cast<IDispatch*>(this); }

    // The name of the window class of control windows.
    static constexpr const char* kWindowClass = "OvControlWindow";

protected:
    explicit Control(ModuleRef module = ThisModule());
    ~Control() override;

    // ---- What a control class provides ----
    virtual const EventTable& Events() const = 0;
    virtual const TypeInfo* ClassInfo() const { return nullptr; }
    virtual std::uint32_t MiscStatus() const { return 0; }

    // ---- Overridables ----
    // The base exchanges the extent ("_ExtentX", "_ExtentY", pixels).
    virtual void DoPropExchange(PropExchange& px);
    // Paints the control: bounds is its whole area, invalid the part to repaint.
    virtual void OnDraw(Dc& dc, const Rect& bounds, const Rect& invalid);
    // May change the size; false refuses it.
    virtual bool OnSetExtent(Size& size);
    virtual void OnAmbientPropertyChange(DISPID id);
    // The window procedure of the control's window: the base routes the messages below and
    // passes the rest to DefWindowProc. A control handles further messages by overriding this
    // and calling the base for what it leaves.
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // WM_CREATE: -1 fails the window's creation.
    virtual int OnCreate(const CREATESTRUCT& cs);
    virtual void OnSize(int cx, int cy);
    virtual void OnDestroy();
    // Mouse messages (client coordinates, MK_* keys). The base fires the stock MouseDown,
    // MouseUp and MouseMove events when the event table has them.
    virtual void OnLButtonDown(WPARAM keys, Point p);
    virtual void OnLButtonUp(WPARAM keys, Point p);
    virtual void OnLButtonDblClk(WPARAM keys, Point p);
    virtual void OnRButtonDown(WPARAM keys, Point p);
    virtual void OnRButtonUp(WPARAM keys, Point p);
    virtual void OnRButtonDblClk(WPARAM keys, Point p);
    virtual void OnMouseMove(WPARAM keys, Point p);

    // ---- Services ----
    HWND Window() const { return hwnd_; }
    // The container's ambient user mode; true when the container does not say.
    bool AmbientUserMode() const;
    // Any ambient property; empty when the container does not answer it.
    Variant Ambient(DISPID id) const;
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    bool IsModified() const { return modified_; }
    // Asks for a repaint of rect (null: the whole control) when the control has a window.
    void InvalidateControl(const Rect* rect = nullptr, bool erase = true);
    Size Extent() const { return extent_; }
    // The size before any exchange or container request (pixels).
    void SetInitialSize(int cx, int cy) { extent_ = Size{cx, cy}; }
    // Fires event `id` to every sink with the given arguments (see events.h).
    template <class... A>
    void FireEvent(DISPID id, A&&... args) {
        FireEventArgs(id, EventArgs(std::forward<A>(args)...));
    }
    void FireEventArgs(DISPID id, std::vector<Variant> args);
    ConnectionPoint& EventPoint() { return events_; }

    // Raises the framework's errors from a member.
    [[noreturn]] static void ThrowError(SCODE scode, std::string description);
    [[noreturn]] static void SetNotSupported();  // a read-only property was set
    [[noreturn]] static void GetNotSupported();  // a write-only property was read

    IUnknown* QueryOther(const IID& iid) override;

private:
    friend struct ControlWindowProc;
    LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp);
    void FireStockMouse(DISPID id, WPARAM keys, Point p, std::int16_t button);

    ConnectionPoint events_;
    ComPtr<IUnknown> site_;
    HWND hwnd_ = nullptr;
    Size extent_{100, 50};
    bool modified_ = false;
    int frozen_ = 0;
};

// Makes a new control of class T and returns it as IUnknown with one reference, for
// ClassDef::create.
template <class T>
IUnknown* CreateControl() {
    T* t = new T;
    return t->Unknown();
}

}  // namespace plat
