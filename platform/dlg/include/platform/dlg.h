// Headless dialogs and the standard controls.
//
// Dialog and menu resources are data: a dialog resource lists its items with ids, classes,
// styles, positions and texts (positions are client pixels of the dialog), a menu resource is a
// tree of items. A Dialog creates a headless window of the dialog class with one child window per
// item; each child is a control whose state lives in a model (Button, Static, Edit, ListBox,
// ComboBox, TabControl, TrackBar, or a library's own model registered with
// RegisterControlClass) reached through ControlOf<T>(hwnd). Controls answer injected mouse input
// and injected keys (key down, character, key up), notify their dialog through WM_COMMAND and
// WM_NOTIFY, take the focus on a click and draw their state into their window's pixels. Modal
// dialogs run through the process's modal hook (platform/modal.h); modeless ones live until
// destroyed and are served by the thread's message pump.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/modal.h"
#include "platform/win.h"

namespace PLAT_VISIBLE plat {

// ---- Messages, notifications, styles, keys ------------------------------------------------

inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;

// WM_COMMAND: wParam = MAKEWPARAM(item id, code), lParam = the control's window.
inline constexpr WPARAM MAKEWPARAM(int lo, int hi) {
    return (static_cast<WPARAM>(static_cast<std::uint16_t>(lo))) |
           (static_cast<WPARAM>(static_cast<std::uint16_t>(hi)) << 16);
}
inline constexpr int LOWORD(WPARAM w) { return static_cast<int>(w & 0xFFFF); }
inline constexpr int HIWORD(WPARAM w) { return static_cast<int>((w >> 16) & 0xFFFF); }

inline constexpr int BN_CLICKED = 0;
inline constexpr int BN_PUSHED = 2;    // an auto-repeating button was pressed
inline constexpr int BN_UNPUSHED = 3;  // an auto-repeating button was released
inline constexpr int BN_REPEAT = 0x0100;  // a step of an auto-repeating button (once on press)
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int LBN_DBLCLK = 2;  // a double click on a line (after its selection)
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int CBN_DROPDOWN = 7;
inline constexpr int CBN_CLOSEUP = 8;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int TCN_SELCHANGE = -551;

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    int code;
};

// What WM_DRAWITEM (wParam = item id) points to in lParam, for an owner-drawn button.
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;
struct DRAWITEMSTRUCT {
    int ctlId;
    UINT itemState;
    HWND hwndItem;
    Dc* hDC;
    Rect rcItem;
};

inline constexpr UINT WS_POPUP = 0x80000000;
inline constexpr UINT WS_CAPTION = 0x00C00000;
inline constexpr UINT WS_TABSTOP = 0x00010000;
inline constexpr UINT DS_MODALFRAME = 0x0080;
inline constexpr UINT WS_EX_TOOLWINDOW = 0x0080;
inline constexpr UINT BS_PUSHBUTTON = 0x0;
inline constexpr UINT BS_DEFPUSHBUTTON = 0x1;
inline constexpr UINT BS_CHECKBOX = 0x2;
inline constexpr UINT BS_AUTOCHECKBOX = 0x3;
inline constexpr UINT BS_OWNERDRAW = 0xB;
inline constexpr UINT BS_TYPEMASK = 0xF;
inline constexpr UINT BS_BITMAP = 0x80;
inline constexpr UINT CBS_DROPDOWNLIST = 0x3;
inline constexpr UINT LBS_NOTIFY = 0x1;
// Edit styles: a text of several lines (lines end with CR LF), and a text the user cannot
// change (a program still sets it).
inline constexpr UINT ES_MULTILINE = 0x0004;
inline constexpr UINT ES_READONLY = 0x0800;
// Track bar styles: ticks below or right by default, TBS_TOP (= TBS_LEFT) above or left,
// TBS_BOTH on both sides, TBS_NOTICKS none.
inline constexpr UINT TBS_HORZ = 0x0;
inline constexpr UINT TBS_VERT = 0x2;
inline constexpr UINT TBS_TOP = 0x4;
inline constexpr UINT TBS_LEFT = 0x4;
inline constexpr UINT TBS_BOTH = 0x8;
inline constexpr UINT TBS_NOTICKS = 0x10;
// What a track bar tells its parent in WM_HSCROLL or WM_VSCROLL (by its orientation):
// wParam = MAKEWPARAM(code, position for TB_THUMBTRACK and TB_THUMBPOSITION), lParam = its window.
inline constexpr int TB_LINEUP = 0;
inline constexpr int TB_LINEDOWN = 1;
inline constexpr int TB_PAGEUP = 2;
inline constexpr int TB_PAGEDOWN = 3;
inline constexpr int TB_THUMBPOSITION = 4;
inline constexpr int TB_THUMBTRACK = 5;
inline constexpr int TB_TOP = 6;
inline constexpr int TB_BOTTOM = 7;
inline constexpr int TB_ENDTRACK = 8;
inline constexpr int SB_THUMBTRACK = TB_THUMBTRACK;
// Progress bar messages (answered on the bar's thread, so another thread may send them).
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;  // lParam = MAKELPARAM(min, max); the old range
inline constexpr UINT PBM_SETPOS = WM_USER + 2;    // wParam = position; the old position
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;  // wParam = delta; the old position
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;   // wParam = step; the old step
inline constexpr UINT PBM_STEPIT = WM_USER + 5;    // the old position
inline constexpr UINT PBM_GETPOS = WM_USER + 8;
// Static texts (and any window whose model answers it): WM_GETTEXT copies at most wParam - 1
// bytes and a terminating zero to lParam and answers the length copied; WM_GETTEXTLENGTH answers
// the length. Sent from another thread they run on the window's thread.
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;

inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_SHIFT = 0x10;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_SPACE = 0x20;
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_END = 0x23;

// The control classes.
inline constexpr const char* kButtonClass = "Button";
inline constexpr const char* kStaticClass = "Static";
inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kListBoxClass = "ListBox";
inline constexpr const char* kComboBoxClass = "ComboBox";
inline constexpr const char* kTabControlClass = "SysTabControl32";
inline constexpr const char* kTrackBarClass = "msctls_trackbar32";
inline constexpr const char* kProgressClass = "msctls_progress32";
inline constexpr const char* kDialogClass = "#32770";
// Registers the dialog and control classes once per process (idempotent).
void RegisterDialogClasses();
void RegisterDialogWindowClass();

class DlgControl;
// Registers a window class whose windows are backed by the control model that make returns
// (a control class of a library's own, usually a standard control's model with behaviour
// added). False when the name is empty or taken.
bool RegisterControlClass(const std::string& className, DlgControl* (*make)(HWND));

// ---- Resources ----------------------------------------------------------------------------

struct DialogItem {
    int id = 0;
    std::string className;  // one of the control classes
    std::string text;       // CP932
    UINT style = 0;         // WS_* and the class's styles
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogResource {
    int id = 0;
    std::string title;  // CP932
    UINT style = 0;
    UINT exStyle = 0;
    std::string font;  // CP932
    int pointSize = 0;
    int cx = 0, cy = 0;  // client size
    std::vector<DialogItem> items;
};

struct MenuItem {
    int id = 0;            // 0 for a submenu or separator
    std::string text;      // CP932; empty for a separator
    std::vector<MenuItem> submenu;
};
struct MenuResource {
    int id = 0;
    std::vector<MenuItem> items;
};

// The process's resource table. Adding replaces a resource of the same id.
void AddDialogResource(DialogResource r);
const DialogResource* FindDialogResource(int id);
void AddMenuResource(MenuResource r);
const MenuResource* FindMenuResource(int id);

// ---- Focus and keyboard -------------------------------------------------------------------

// Per thread. SetFocus sends WM_KILLFOCUS to the window losing it and WM_SETFOCUS to h; it
// returns the previous focus window. A window that is gone or disabled is refused
// (null answered); a null h clears the focus.
HWND SetFocus(HWND h);
HWND GetFocus();
// Posts a key message (WM_KEYDOWN, WM_CHAR, WM_KEYUP) as the system would: to the focus window
// of h's thread when it has one, else to h. code is the virtual key (down, up) or the character
// byte (WM_CHAR). False when h is not a window or msg is not a key message.
bool InjectKey(HWND h, UINT msg, WPARAM code);
// Key down, character (when ch is nonzero) and key up for one keystroke.
bool InjectKeystroke(HWND h, WPARAM vk, char ch);
// Whether VK_SHIFT is down, as of the key messages the dialog pump has retrieved.
bool IsShiftDown();
void NoteKeyState(const MSG& m);

// ---- Controls -----------------------------------------------------------------------------

class DlgControl {
public:
    virtual ~DlgControl();
    HWND hwnd() const { return hwnd_; }
    int id() const;
    // Called with every message of the control's window; the default handles painting.
    virtual LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Notify(int code);  // WM_COMMAND to the parent
    void Repaint();

protected:
    explicit DlgControl(HWND h) : hwnd_(h) {}
    virtual void Paint(Dc& dc, const Rect& r);
    HWND hwnd_;
};

// The control model behind a window; null when h is no control of type T.
DlgControl* ControlOfWindow(HWND h);
template <class T>
T* ControlOf(HWND h) {
    return dynamic_cast<T*>(ControlOfWindow(h));
}

class Button : public DlgControl {
public:
    explicit Button(HWND h) : DlgControl(h) {}
    UINT Kind() const;
    bool Pressed() const { return pressed_; }
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    // As a click by the user: toggles an auto check box, then BN_CLICKED.
    void Click();
    // Bitmap button pictures: normal, pressed, focused, disabled (an empty one falls back to
    // normal). Drawn stretched to the window.
    void SetImages(Dib normal, Dib pressed, Dib focused, Dib disabled);
    // While held down (and the pointer is over it): BN_PUSHED and one BN_REPEAT at the press,
    // another BN_REPEAT every periodMs of the kernel clock (the first one firstDelayMs after the
    // press when that is nonzero), BN_UNPUSHED at the release. 0 stops.
    void SetAutoRepeat(UINT periodMs, UINT firstDelayMs = 0) {
        repeatMs_ = periodMs;
        delayMs_ = firstDelayMs;
    }
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void Paint(Dc& dc, const Rect& r) override;

private:
    void Press();
    void Release(bool inside);
    bool pressed_ = false;  // drawn pressed (held and pointer over it)
    bool held_ = false;     // the mouse or the space key holds it
    bool heldByKey_ = false;
    bool checked_ = false;
    UINT repeatMs_ = 0;
    UINT delayMs_ = 0;
    bool delaying_ = false;  // the repeat timer runs the first delay
    Dib images_[4];
};

class Static : public DlgControl {
public:
    explicit Static(HWND h) : DlgControl(h) {}
    const std::string& Text() const { return text_; }
    void SetText(std::string t);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    std::string text_;
};

// A progress bar: a position in Min()..Max() drawn as the filled part of the bar from the left.
// Positions are kept in the range; a step that passes the maximum starts again at the minimum.
class ProgressBar : public DlgControl {
public:
    explicit ProgressBar(HWND h) : DlgControl(h) {}
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Pos() const { return pos_; }
    int Step() const { return step_; }
    // Each answers the old value.
    int SetRange(int min, int max);  // the old range as MAKELPARAM(min, max)
    int SetPos(int pos);
    int DeltaPos(int delta);
    int SetStep(int step);
    int StepIt();
    // The filled width in pixels for the window's client width.
    int FilledWidth() const;
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void Paint(Dc& dc, const Rect& r) override;

private:
    int min_ = 0, max_ = 100, pos_ = 0, step_ = 10;
};

class Edit : public DlgControl {
public:
    explicit Edit(HWND h) : DlgControl(h) {}
    const std::string& Text() const { return text_; }
    void SetText(std::string t);  // no EN_CHANGE, as a program's change
    void SetLimit(std::size_t bytes) { limit_ = bytes; }
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    std::string text_;
    std::string lead_;  // a CP932 lead byte waiting for its trail byte
    std::size_t limit_ = 30000;
};

// A list of CP932 strings with one selection (-1 = none); rows kItemHeight pixels high.
class ListBox : public DlgControl {
public:
    static constexpr int kItemHeight = 16;
    explicit ListBox(HWND h) : DlgControl(h) {}
    int Add(std::string text);  // the new index
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Item(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    int Selection() const { return sel_; }
    bool Select(int i);  // as a program's change: no notification; false outside -1..Count-1
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void Paint(Dc& dc, const Rect& r) override;
    void UserSelect(int i, int code);
    // Down, Up, Home and End move the selection as the user's.
    void KeySelect(WPARAM key, int code);
    std::vector<std::string> items_;
    int sel_ = -1;
};

// A drop-down list: the top kFieldHeight pixels show the selection; a click there drops the
// list down below it (the rest of the window), where a click selects and closes it.
class ComboBox : public ListBox {
public:
    static constexpr int kFieldHeight = 20;
    explicit ComboBox(HWND h) : ListBox(h) {}
    bool Dropped() const { return dropped_; }
    void ShowDropDown(bool show);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void Paint(Dc& dc, const Rect& r) override;

private:
    bool dropped_ = false;
};

// Tabs kTabWidth x kTabHeight along the top; a click or Left/Right selects (TCN_SELCHANGE).
class TabControl : public DlgControl {
public:
    static constexpr int kTabWidth = 60;
    static constexpr int kTabHeight = 20;
    explicit TabControl(HWND h) : DlgControl(h) {}
    int Add(std::string text);
    int Count() const { return static_cast<int>(tabs_.size()); }
    int Selection() const { return sel_; }
    bool Select(int i);  // no notification
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void Paint(Dc& dc, const Rect& r) override;

private:
    void UserSelect(int i);
    std::vector<std::string> tabs_;
    int sel_ = -1;
};

// A slider over the range Min()..Max() with a position and tick marks. Its channel runs along
// the window (top to bottom with TBS_VERT, else left to right) from kMargin pixels after the
// start to kMargin pixels before the end; the thumb, kThumbLength pixels along the channel, is
// centred on PixelOf(position). A drag of the thumb tracks the pointer (TB_THUMBTRACK, then
// TB_THUMBPOSITION and TB_ENDTRACK at the release), a click on the channel pages towards the
// point, the arrow keys step by one, Home and End go to the ends.
class TrackBar : public DlgControl {
public:
    static constexpr int kMargin = 14;
    static constexpr int kThumbLength = 10;
    static constexpr int kPageSize = 10;
    explicit TrackBar(HWND h) : DlgControl(h) {}
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Pos() const { return pos_; }
    void SetRange(int min, int max, bool redraw);
    // Limited to the range.
    void SetPos(int pos, bool redraw);
    void ClearTicks(bool redraw);
    void SetTick(int pos);
    const std::vector<int>& Ticks() const { return ticks_; }
    bool Vertical() const;
    // The window's extent along the channel.
    int Length() const;
    // The coordinate along the channel of a position, and the position at a coordinate
    // (below kMargin the minimum, beyond Length() - kMargin the maximum, else rounded).
    int PixelOf(int pos) const;
    int PosAt(int coordinate) const;
    Rect ThumbRect() const;
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    void Paint(Dc& dc, const Rect& r) override;
    // WM_HSCROLL or WM_VSCROLL to the parent.
    void Scroll(int code);

private:
    void Step(int pos, int code);
    int min_ = 0, max_ = 100, pos_ = 0;
    std::vector<int> ticks_;
    bool dragging_ = false;
};

// ---- Dialogs ------------------------------------------------------------------------------

// A dialog built from a resource. Modeless: Create, then the thread's pump serves it until
// Destroy (or WM_CLOSE). Modal: DoModal runs it through the modal hook, which sees this object
// as the request's model and may drive its controls before answering.
class Dialog : public ModalDialog {
public:
    explicit Dialog(int resourceId);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Creates the window (hidden unless the resource has WS_VISIBLE) owned by owner (a child of
    // it when the resource has WS_CHILD), the items, then OnInitDialog; the focus goes to the first enabled tab stop. False when the resource
    // is unknown, a window cannot be created or OnInitDialog refuses.
    bool Create(HWND owner);
    void Destroy();
    int DoModal(HWND owner);
    // The dialog a modal request is for (null for another request).
    static Dialog* FromRequest(const ModalRequest& r);
    // A modal dialog's IDOK or IDCANCEL command (its OK or cancel button, Enter, Esc) is kept
    // here for the hook to answer; 0 while none came.
    int EndedWith() const { return ended_; }
    bool IsModal() const { return modal_; }
    HWND hwnd() const { return hwnd_; }
    HWND Item(int id) const;
    template <class T>
    T* ItemControl(int id) const {
        return ControlOf<T>(Item(id));
    }
    const DialogResource* Resource() const { return res_; }
    UINT ExStyle() const { return res_ != nullptr ? res_->exStyle : 0; }

    // ModalDialog.
    int DialogId() const override { return id_; }
    std::string Title() const override;

    // Messages of the dialog window not handled by the layer; WM_COMMAND of the items and
    // WM_NOTIFY come here first through OnCommand and OnNotify.
    virtual LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
    // An item's notification; IDOK and IDCANCEL commands end a modeless dialog by default
    // (OnOK/OnCancel, then Destroy). Returns true when handled.
    virtual bool OnCommand(int id, int code, HWND control);
    virtual bool OnNotify(const NMHDR& n);
    virtual void OnDestroy() {}
    // Keyboard navigation for a message of the dialog's thread: Tab and Shift+Tab move the
    // focus among enabled visible tab stops, Enter sends IDOK and Esc IDCANCEL. True when the
    // message was the dialog's and was handled.
    bool IsDialogMessage(const MSG& m);
    // Moves the focus to the next (or previous) enabled visible tab stop.
    void NextTabStop(bool backwards);

    // The dialog class's window procedure.
    static LRESULT DispatchToDialog(HWND h, UINT msg, WPARAM wp, LPARAM lp);

private:
    static LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    int id_;
    std::vector<HWND> items_;
    int ended_ = 0;
    const DialogResource* res_ = nullptr;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
};

// Dispatches the calling thread's pending messages, giving each dialog of the thread its
// keyboard navigation first; returns the number dispatched.
int PumpDialogMessages();

}  // namespace plat
