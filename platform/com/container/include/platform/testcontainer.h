// A container for tests, tools and demos: places one control in a headless window, gives it a
// site with ambient properties, loads and saves its property bag, pumps messages, injects mouse
// input, records the events it fires and saves its window as PNG.
//
//   plat::TestContainer c;
//   c.Create("Lib.Ctrl.1");          // by ProgID (or "{class id}") from the registry store
//   c.LoadBag(text);                 // or c.InitNew()
//   c.Show(400, 300);                // the control's window inside a frame, then painted
//   c.Put("CenterX", plat::Variant::Text("E139.4535129"));
//   c.Click(10, 20);
//   for (auto& e : c.Events()) ...   // what the control fired
//   c.SaveWindowPng("out.png");
//   c.ShowPropertyPages(&answer);    // the control's pages, answered through the modal hook
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/control.h"
#include "platform/dib.h"
#include "platform/dispatch.h"
#include "platform/propbag.h"
#include "platform/proppage.h"
#include "platform/variant.h"
#include "platform/win.h"

namespace PLAT_VISIBLE plat {

// One event as the container's sink received it. By-reference arguments are kept as the values
// they pointed at.
struct RecordedEvent {
    DISPID id = 0;
    std::string name;  // from the control's event interface; empty when unknown
    std::vector<Variant> args;
    // "Name(arg, arg, ...)": texts in double quotes (CP932), numbers and booleans as they are.
    std::string Describe() const;
};

// A value as Describe shows it.
std::string DescribeValue(const Variant& v);

class TestContainer {
public:
    TestContainer();
    ~TestContainer();
    TestContainer(const TestContainer&) = delete;
    TestContainer& operator=(const TestContainer&) = delete;

    // Creates the control by ProgID or "{class id}", gives it the site and connects the event
    // sink. Fails when the object is no control.
    HRESULT Create(std::string_view progIdOrClsid);
    // The same for a control object the caller made.
    HRESULT Attach(IUnknown* control);

    HRESULT InitNew();
    HRESULT LoadBag(const PropertyBag& bag);
    // The text form of a bag (damaged lines are skipped, see propbag.h).
    HRESULT LoadBag(std::string_view text, BagReadReport* report = nullptr);
    // The control's properties as a bag, and in text form; clearDirty clears its modified flag.
    HRESULT SaveBag(PropertyBag* bag, bool clearDirty = true);
    std::string SaveBagText(bool clearDirty = true);
    bool IsDirty() const;

    // The ambient user mode the site reports (true by default); a change is told to the
    // control.
    void SetUserMode(bool userMode);
    bool UserMode() const { return userMode_; }

    // Creates a frame window and the control's window in it at that size, then pumps until the
    // first paint is done. The frame takes that client size only where the control's window
    // leaves part of it uncovered; under a covering control it has none (and no pixels).
    HRESULT Show(int width, int height);
    // Asks the control for a new extent and sizes the control's window (and the frame, as Show
    // does) to what it accepts.
    HRESULT Resize(int width, int height);
    HWND Frame() const { return frame_; }
    HWND ControlWindow() const;

    // Dispatches the messages waiting now; returns how many.
    int Pump();
    bool PumpUntil(const std::function<bool()>& done, std::uint32_t timeoutMs);
    // Invalidates the control's window and pumps until it has been painted.
    bool Repaint();

    // Mouse input at client coordinates of the control's window (to the child window under the
    // point when there is one), then a pump.
    bool Mouse(UINT msg, int x, int y, WPARAM keys = 0);
    bool Click(int x, int y);        // left button down and up
    bool RightClick(int x, int y);   // right button down and up
    bool DoubleClick(int x, int y);  // down, up, double click, up
    bool MoveMouse(int x, int y, WPARAM keys = 0);

    const std::vector<RecordedEvent>& Events() const { return events_; }
    std::vector<RecordedEvent> EventsNamed(std::string_view name) const;
    void ClearEvents() { events_.clear(); }
    // Called for each event as it arrives (before it is recorded), with the call's arguments
    // (by-reference ones can be written).
    void OnEvent(std::function<void(DISPID id, DispParams& params)> handler) {
        handler_ = std::move(handler);
    }

    // The control window's pixels.
    Dib Snapshot() const;
    bool SaveWindowPng(const std::string& path) const;

    IControl* Control() const { return control_.get(); }
    IDispatch* Dispatch() const { return dispatch_.get(); }
    DispatchDriver Driver() const { return DispatchDriver::Borrowing(dispatch_.get()); }
    // Late-bound access by member name; AutomationError on failure (an unknown name as
    // DISP_E_UNKNOWNNAME).
    Variant Get(std::string_view name, std::initializer_list<Variant> indices = {});
    void Put(std::string_view name, Variant value);
    Variant Call(std::string_view name, std::initializer_list<Variant> args = {});

    // The class ids of the control's property pages, in order; empty when it offers none.
    std::vector<CLSID> PropertyPages() const;
    // Opens the control's pages in the modal property frame (through the modal hook), owned
    // by the frame window when there is one and captioned with the control's class name.
    // S_OK with *answer IDOK (applied) or IDCANCEL; E_NOTIMPL when the control offers no page;
    // else why the frame could not be shown.
    HRESULT ShowPropertyPages(int* answer = nullptr);

    // Destroys the windows, disconnects the sink, closes and releases the control.
    void Close();

private:
    class Site;
    class Sink;
    friend class Sink;
    DISPID IdOf(std::string_view name) const;
    void FitFrame(int width, int height);
    void Record(DISPID id, DispParams& params);

    ComPtr<IControl> control_;
    ComPtr<IDispatch> dispatch_;
    Site* site_ = nullptr;
    Sink* sink_ = nullptr;
    ComPtr<IConnectionPoint> point_;
    std::uint32_t cookie_ = 0;
    const TypeInfo* eventInfo_ = nullptr;
    bool userMode_ = true;
    HWND frame_ = nullptr;
    std::vector<RecordedEvent> events_;
    std::function<void(DISPID, DispParams&)> handler_;
};

}  // namespace plat
