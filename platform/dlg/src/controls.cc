// The standard controls: their window classes, focus, injected keys and each control's model.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "dlg_paint.h"
#include "platform/dc.h"
#include "platform/dlg.h"
#include "platform/gdi_objects.h"

namespace plat {
namespace {

using namespace dlgpaint;
// Timer id for a held button's repeat steps. Button::Handle compares wParam with it, so other
// timers on the same window still reach the base handler.
constexpr UINT_PTR kRepeatTimer = 0x7A01;

// The focus is kept per thread. The handle can outlive its window, so read it through GetFocus,
// which drops a dead one.
thread_local HWND t_focus = nullptr;
thread_local bool t_shift = false;

// The right and bottom edges are outside: in a 60 by 20 window x = 59 is inside and x = 60 is not.
// Coordinates are signed, because a captured mouse can report points left of or above the window.
bool Inside(HWND h, LPARAM lp) {
    Rect r{};
    GetClientRect(h, &r);
    int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void Fill(Dc& dc, int l, int t, int r, int b, ColorRef c) { dlgpaint::Fill(dc, Rect{l, t, r, b}, c); }

// The window procedure of a control's window: make builds its model at WM_CREATE.
LRESULT ModelProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, DlgControl* (*make)(HWND)) {
    // The model is created with the window and its pointer is kept in GWLP_USERDATA, where
    // ControlOfWindow finds it. Without a maker, or when the maker returns null, -1 makes the
    // window's creation fail.
    if (msg == WM_CREATE) {
        DlgControl* c = make != nullptr ? make(h) : nullptr;
        if (c == nullptr) return -1;
        SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
        // Of the models here only a Static, or one derived from it, takes its text from the window
        // name.
        if (auto* s = dynamic_cast<Static*>(c)) {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
            s->SetText(cs->lpszName != nullptr ? cs->lpszName : "");
        }
        return 0;
    }
    auto* c = reinterpret_cast<DlgControl*>(GetWindowLongPtr(h, GWLP_USERDATA));
    // The window owns its model, which ends here. The pointer is cleared before the delete so that
    // a later message or ControlOfWindow finds null instead of freed memory, and the thread's
    // focus is dropped if it was on this window.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtr(h, GWLP_USERDATA, 0);
        if (t_focus == h) t_focus = nullptr;
        delete c;
        return 0;
    }
    if (c == nullptr) return DefWindowProc(h, msg, wp, lp);
    return c->Handle(msg, wp, lp);
}

// Gives each model class a plain function of the type ModelProc takes, since a constructor's
// address cannot be passed.
template <class T>
DlgControl* MakeModel(HWND h) {
    return new T(h);
}

template <class T>
LRESULT ControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return ModelProc(h, msg, wp, lp, &MakeModel<T>);
}

// The model makers of the classes registered with RegisterControlClass, by folded name.
struct Makers {
    std::mutex m;
    std::map<std::string, DlgControl* (*)(HWND)> byName;
};
// A local static, so the table is built on first use, even when a library registers its class
// during static initialization.
Makers& RegisteredMakers() {
    static Makers makers;
    return makers;
}
// Folds ASCII letters only, so class names match without regard to case: "MyList" and "MYLIST"
// share one entry.
std::string Fold(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One procedure serves every class added with RegisterControlClass and finds the maker by the
// window's class name. Only WM_CREATE needs the maker, so other messages pass null and take no
// lock. The lock is released before the maker runs, so a maker may itself register classes.
LRESULT RegisteredProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    DlgControl* (*make)(HWND) = nullptr;
    if (msg == WM_CREATE) {
        Makers& r = RegisteredMakers();
        std::lock_guard lk(r.m);
        auto it = r.byName.find(Fold(GetClassName(h)));
        if (it != r.byName.end()) make = it->second;
    }
    return ModelProc(h, msg, wp, lp, make);
}

// The bytes from 0xA0 to 0xDF between the two ranges are not lead bytes; the half-width katakana
// among them are characters of one byte.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

// Safe to call repeatedly and from several threads: call_once runs the registrations once and
// makes concurrent callers wait until they are finished.
void RegisterDialogClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto reg = [](const char* name, WNDPROC proc) {
            WNDCLASS wc;
            wc.lpfnWndProc = proc;
            wc.lpszClassName = name;
            RegisterClass(wc);
        };
        reg(kButtonClass, ControlProc<Button>);
        reg(kStaticClass, ControlProc<Static>);
        reg(kEditClass, ControlProc<Edit>);
        reg(kListBoxClass, ControlProc<ListBox>);
        reg(kComboBoxClass, ControlProc<ComboBox>);
        reg(kTabControlClass, ControlProc<TabControl>);
        reg(kTrackBarClass, ControlProc<TrackBar>);
        reg(kProgressClass, ControlProc<ProgressBar>);
        RegisterDialogWindowClass();
    });
}

bool RegisterControlClass(const std::string& className, DlgControl* (*make)(HWND)) {
    if (className.empty() || make == nullptr) return false;
    // The standard classes go first, so that their names are already taken when a library asks for
    // one of them.
    RegisterDialogClasses();
    Makers& r = RegisteredMakers();
    {
        std::lock_guard lk(r.m);
        // The maker is stored before the class exists, because a window of the class could be
        // created as soon as RegisterClass returns. A name already in the table is refused and
        // keeps its first maker.
        if (!r.byName.emplace(Fold(className), make).second) return false;
    }
    WNDCLASS wc;
    wc.lpfnWndProc = RegisteredProc;
    wc.lpszClassName = className;
    if (RegisterClass(wc) != 0) return true;
    // The window system refused the name, so the entry made above is taken back; otherwise a later
    // attempt would fail on the leftover.
    std::lock_guard lk(r.m);
    r.byName.erase(Fold(className));
    return false;
}

// ---- Focus and keys -----------------------------------------------------------------------

HWND SetFocus(HWND h) {
    if (h != nullptr && (!IsWindow(h) || !IsWindowEnabled(h))) return nullptr;
    HWND old = GetFocus();
    if (old == h) return old;
    // The new focus is recorded before any message goes out, so GetFocus already answers h inside
    // the WM_KILLFOCUS handler. That handler may move the focus again or destroy h, hence the
    // second test of t_focus before WM_SETFOCUS is sent.
    t_focus = h;
    if (old != nullptr) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    if (h != nullptr && t_focus == h) SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    if (t_focus != nullptr && !IsWindow(t_focus)) t_focus = nullptr;
    return t_focus;
}

// The message is posted, not sent: the control reacts only when its thread's pump retrieves it.
bool InjectKey(HWND h, UINT msg, WPARAM code) {
    if (!IsWindow(h) || (msg != WM_KEYDOWN && msg != WM_KEYUP && msg != WM_CHAR)) return false;
    HWND target = GetFocus();
    return PostMessage(target != nullptr ? target : h, msg, code, 0);
}

bool InjectKeystroke(HWND h, WPARAM vk, char ch) {
    if (!InjectKey(h, WM_KEYDOWN, vk)) return false;
    // The cast keeps a CP932 byte such as 0x83 from being sign-extended to a huge wParam where
    // char is signed.
    if (ch != 0) InjectKey(h, WM_CHAR, static_cast<unsigned char>(ch));
    return InjectKey(h, WM_KEYUP, vk);
}

bool IsShiftDown() { return t_shift; }

// Follows Shift from the messages handed to it, so the state matches the point reached in the
// queue rather than the keys injected so far.
void NoteKeyState(const MSG& m) {
    if (m.wParam == VK_SHIFT && (m.message == WM_KEYDOWN || m.message == WM_KEYUP)) {
        t_shift = m.message == WM_KEYDOWN;
    }
}

// ---- DlgControl ------------------------------------------------------------------------------

DlgControl::~DlgControl() = default;

DlgControl* ControlOfWindow(HWND h) {
    if (!IsWindow(h)) return nullptr;
    return reinterpret_cast<DlgControl*>(GetWindowLongPtr(h, GWLP_USERDATA));
}

int DlgControl::id() const { return static_cast<int>(GetWindowLongPtr(hwnd_, GWLP_ID)); }

// The parent handles the message before this returns and may destroy the control, which deletes
// the model. A caller that goes on afterwards must keep a copy of the window handle and test it
// with IsWindow first, as Button::Press does.
void DlgControl::Notify(int code) {
    HWND parent = GetParent(hwnd_);
    if (parent != nullptr) {
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(id(), code), reinterpret_cast<LPARAM>(hwnd_));
    }
}

void DlgControl::Repaint() { InvalidateRect(hwnd_, nullptr, true); }

void DlgControl::Paint(Dc& dc, const Rect& r) { Fill(dc, r.left, r.top, r.right, r.bottom, kFace); }

// The fallback of the derived Handle methods. Painting goes through the virtual Paint, so a
// control changes its look by overriding that alone; a change of enabled state or focus repaints
// because Paint may depend on either.
LRESULT DlgControl::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            if (Dc* dc = BeginPaint(hwnd_, &ps)) {
                Rect r{};
                GetClientRect(hwnd_, &r);
                Paint(*dc, r);
                EndPaint(hwnd_, &ps);
            }
            return 0;
        }
        case WM_ENABLE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            Repaint();
            return 0;
        default:
            return DefWindowProc(hwnd_, msg, wp, lp);
    }
}

// ---- Button -------------------------------------------------------------------------------

UINT Button::Kind() const {
    // The mask removes flags that share the style word: BS_BITMAP with BS_AUTOCHECKBOX is 0x83,
    // and 0x83 & 0xF gives 3.
    return static_cast<UINT>(GetWindowLongPtr(hwnd_, GWL_STYLE)) & BS_TYPEMASK;
}

void Button::SetChecked(bool on) {
    if (checked_ != on) {
        checked_ = on;
        Repaint();
    }
}

// The box is toggled before the notification, so the parent reads the new state in its handler. A
// plain BS_CHECKBOX is left unchanged; its owner calls SetChecked.
void Button::Click() {
    if (Kind() == BS_AUTOCHECKBOX) SetChecked(!checked_);
    Notify(BN_CLICKED);
}

void Button::SetImages(Dib normal, Dib pressed, Dib focused, Dib disabled) {
    images_[0] = std::move(normal);
    images_[1] = std::move(pressed);
    images_[2] = std::move(focused);
    images_[3] = std::move(disabled);
    Repaint();
}

// Shared by mouse and space key; the caller sets held_ first. With a delay of 500 and a period of
// 100, BN_REPEAT comes at 0, 500, 600 and 700 ms. The timer starts before the notifications
// because their handlers may destroy the button, and after that only the copied handle may be
// used.
void Button::Press() {
    pressed_ = true;
    Repaint();
    if (repeatMs_ != 0) {
        delaying_ = delayMs_ != 0;
        SetTimer(hwnd_, kRepeatTimer, delaying_ ? delayMs_ : repeatMs_, nullptr);
        HWND self = hwnd_;
        Notify(BN_PUSHED);
        if (IsWindow(self)) Notify(BN_REPEAT);
    }
}

// Ends a hold of either kind. The state is cleared and the timer stopped before the parent is
// told, so its handler sees a released button. An auto-repeating button reports BN_UNPUSHED
// wherever the pointer is and does not click; an ordinary one clicks only when released inside.
void Button::Release(bool inside) {
    held_ = false;
    heldByKey_ = false;
    pressed_ = false;
    KillTimer(hwnd_, kRepeatTimer);
    Repaint();
    if (repeatMs_ != 0) {
        Notify(BN_UNPUSHED);
    } else if (inside) {
        Click();
    }
}

LRESULT Button::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        // A fast second press arrives as a double click and must count as a press too, or every
        // other quick click would be lost.
        case WM_LBUTTONDBLCLK:
            if (!IsWindowEnabled(hwnd_) || held_) return 0;
            SetFocus(hwnd_);
            SetCapture(hwnd_);
            held_ = true;
            Press();
            return 0;
        case WM_MOUSEMOVE:
            // Dragging off the button shows it raised and dragging back shows it pressed, while
            // the hold goes on. The repeat timer keeps running, but its steps are skipped while
            // pressed_ is false.
            if (held_ && !heldByKey_ && Inside(hwnd_, lp) != pressed_) {
                pressed_ = !pressed_;
                Repaint();
            }
            return 0;
        case WM_LBUTTONUP:
            if (held_ && !heldByKey_) {
                bool inside = Inside(hwnd_, lp);
                held_ = false;  // the capture change below is this release's own
                ReleaseCapture();
                held_ = true;
                Release(inside);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the capture, so the button-up will not arrive here; the hold
            // ends without a click.
            if (held_ && !heldByKey_ && reinterpret_cast<HWND>(lp) != hwnd_) Release(false);
            return 0;
        case WM_TIMER:
            if (wp == kRepeatTimer) {
                if (delaying_) {
                    delaying_ = false;
                    // The first delay has passed: setting the timer again under the same id
                    // replaces its interval with the regular period.
                    SetTimer(hwnd_, kRepeatTimer, repeatMs_, nullptr);
                }
                if (held_ && pressed_) Notify(BN_REPEAT);
                return 0;
            }
            break;
        case WM_KEYDOWN:
            // A key held down sends repeated WM_KEYDOWN messages; the test of held_ lets only the
            // first one press. It also keeps the space key from interfering with a mouse hold.
            if (wp == VK_SPACE && !held_ && IsWindowEnabled(hwnd_)) {
                held_ = heldByKey_ = true;
                Press();
            }
            return 0;
        case WM_KEYUP:
            if (wp == VK_SPACE && heldByKey_) Release(true);
            return 0;
        case WM_KILLFOCUS:
            if (heldByKey_) Release(false);
            break;
        case WM_ENABLE:
            if (wp == 0 && held_) {
                // Giving up the capture normally brings WM_CAPTURECHANGED, which already ends the
                // hold. The second test of held_ prevents a double release and covers a hold by
                // key, which has no capture.
                if (!heldByKey_ && GetCapture() == hwnd_) ReleaseCapture();
                if (held_) Release(false);
            }
            break;
        default:
            break;
    }
    return DlgControl::Handle(msg, wp, lp);
}

// Three ways to draw, tried in order: the parent draws an owner-drawn button without a normal
// picture, then pictures if a normal one is set, then plain fills.
void Button::Paint(Dc& dc, const Rect& r) {
    bool enabled = IsWindowEnabled(hwnd_);
    bool focused = GetFocus() == hwnd_;
    if (Kind() == BS_OWNERDRAW && images_[0].Width() == 0) {
        // The structure and the context it points to are valid only while the parent handles
        // WM_DRAWITEM; it must not keep the pointer.
        DRAWITEMSTRUCT dis{id(), 0, hwnd_, &dc, r};
        if (pressed_) dis.itemState |= ODS_SELECTED;
        if (!enabled) dis.itemState |= ODS_DISABLED;
        if (focused) dis.itemState |= ODS_FOCUS;
        HWND parent = GetParent(hwnd_);
        if (parent != nullptr) SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(id()),
                                           reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (images_[0].Width() != 0) {
        const Dib* img = &images_[0];
        // Disabled wins over pressed, and pressed over focused. A missing picture lets the next
        // test decide, so a pressed and focused button without a pressed picture shows the focused
        // one.
        if (!enabled && images_[3].Width() != 0) img = &images_[3];
        else if (enabled && pressed_ && images_[1].Width() != 0) img = &images_[1];
        else if (enabled && focused && images_[2].Width() != 0) img = &images_[2];
        dc.StretchDib(0, 0, r.right, r.bottom, *img, 0, 0, img->Width(), img->Height(),
                      Rop::SrcCopy);
        return;
    }
    UINT kind = Kind();
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) {
        Fill(dc, r.left, r.top, r.right, r.bottom, kFace);
        // The box is at most 13 pixels and centred vertically: at a height of 20 it covers rows 3
        // to 15, and the mark, inset by 3, rows 6 to 12.
        int side = std::min(13, r.bottom);
        int top = (r.bottom - side) / 2;
        Fill(dc, 0, top, side, top + side, enabled ? kWindow : kFace);
        if (checked_) Fill(dc, 3, top + 3, side - 3, top + side - 3, kText);
        return;
    }
    Fill(dc, r.left, r.top, r.right, r.bottom, pressed_ ? kShadow : kFace);
    if (focused) dc.DrawFocusRect(Rect{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
}

// ---- Static -------------------------------------------------------------------------------

void Static::SetText(std::string t) {
    text_ = std::move(t);
    Repaint();
}

LRESULT Static::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text_.size());
    if (msg == WM_GETTEXT) {
        auto* out = reinterpret_cast<char*>(lp);
        // A size of zero has no room even for the terminator, and wp - 1 would wrap to a huge
        // count.
        if (out == nullptr || wp == 0) return 0;
        // With "Hello" and wParam 4, three bytes and the zero are written and 3 is answered.
        const std::size_t n = std::min<std::size_t>(text_.size(), wp - 1);
        std::copy_n(text_.data(), n, out);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    return DlgControl::Handle(msg, wp, lp);
}

// ---- Edit ---------------------------------------------------------------------------------

void Edit::SetText(std::string t) {
    // The limit counts bytes, not characters. A lead byte still waiting is dropped below, so the
    // next typed byte does not pair with one from before the change.
    if (t.size() > limit_) t.resize(limit_);
    text_ = std::move(t);
    lead_.clear();
    Repaint();
}

LRESULT Edit::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            if (IsWindowEnabled(hwnd_)) SetFocus(hwnd_);
            return 0;
        // Each message carries one byte, so a double-byte character takes two. The text changes,
        // and EN_CHANGE is sent, only once the character is complete and fits.
        case WM_CHAR: {
            if (static_cast<UINT>(GetWindowLongPtr(hwnd_, GWL_STYLE)) & ES_READONLY) return 0;
            auto c = static_cast<unsigned char>(wp & 0xFF);
            if (c == VK_BACK) {
                lead_.clear();
                if (text_.empty()) return 0;
                // Find the start of the last character, walking from the front.
                std::size_t i = 0, last = 0;
                // The end of the text alone does not show where the last character starts, because
                // a trail byte can look like ASCII or like a lead byte. For the bytes 83 5C 41 the
                // walk stops at 0 and 2, so 41 is erased; for 83 5C it stops only at 0 and both
                // bytes go.
                while (i < text_.size()) {
                    last = i;
                    i += (IsLeadByte(static_cast<unsigned char>(text_[i])) && i + 1 < text_.size())
                             ? 2 : 1;
                }
                text_.erase(last);
            } else if (!lead_.empty()) {
                std::string ch = lead_ + static_cast<char>(c);
                lead_.clear();
                // Both bytes must fit or neither is added: with a limit of 5 and 4 bytes of text,
                // a double-byte character is refused while a single byte still fits.
                if (text_.size() + 2 > limit_) return 0;
                text_ += ch;
            } else if (c < 0x20) {
                return 0;
            } else if (IsLeadByte(c)) {
                lead_ = std::string(1, static_cast<char>(c));
                return 0;
            } else {
                if (text_.size() + 1 > limit_) return 0;
                text_ += static_cast<char>(c);
            }
            Repaint();
            Notify(EN_CHANGE);
            return 0;
        }
        default:
            return DlgControl::Handle(msg, wp, lp);
    }
}

// ---- ListBox ------------------------------------------------------------------------------

int ListBox::Add(std::string text) {
    items_.push_back(std::move(text));
    Repaint();
    return Count() - 1;
}

void ListBox::Clear() {
    items_.clear();
    sel_ = -1;
    Repaint();
}

// Here -1 is valid and clears the selection, unlike in TabControl::Select.
bool ListBox::Select(int i) {
    if (i < -1 || i >= Count()) return false;
    if (sel_ != i) {
        sel_ = i;
        Repaint();
    }
    return true;
}

// The user's way to select: the parent is notified, but only of a real change. Rows beyond the end
// are ignored, so callers may pass a row computed from a coordinate unchecked.
void ListBox::UserSelect(int i, int code) {
    if (i < 0 || i >= Count() || i == sel_) return;
    sel_ = i;
    Repaint();
    Notify(code);
}

void ListBox::KeySelect(WPARAM key, int code) {
    if (Count() == 0) return;
    // Moves stop at the ends without wrapping, and UserSelect then sends nothing. With no
    // selection (-1), Down and Up both give row 0.
    if (key == VK_DOWN) UserSelect(std::min(sel_ + 1, Count() - 1), code);
    else if (key == VK_UP) UserSelect(std::max(sel_ - 1, 0), code);
    else if (key == VK_HOME) UserSelect(0, code);
    else if (key == VK_END) UserSelect(Count() - 1, code);
}

LRESULT ListBox::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            if (!IsWindowEnabled(hwnd_)) return 0;
            SetFocus(hwnd_);
            // Division rounds towards zero, so without the test y = -5 would select row 0. A click
            // at y = 40 gives row 2.
            if (GET_Y_LPARAM(lp) >= 0) UserSelect(GET_Y_LPARAM(lp) / kItemHeight, LBN_SELCHANGE);
            return 0;
        case WM_LBUTTONDBLCLK: {
            if (!IsWindowEnabled(hwnd_)) return 0;
            SetFocus(hwnd_);
            const int y = GET_Y_LPARAM(lp);
            // The row is checked here because the double click is reported even when UserSelect
            // finds nothing to change, as when the first click already selected the line.
            if (y < 0 || y / kItemHeight >= Count()) return 0;
            HWND self = hwnd_;
            UserSelect(y / kItemHeight, LBN_SELCHANGE);
            if (IsWindow(self)) Notify(LBN_DBLCLK);
            return 0;
        }
        case WM_KEYDOWN:
            KeySelect(wp, LBN_SELCHANGE);
            return 0;
        default:
            return DlgControl::Handle(msg, wp, lp);
    }
}

void ListBox::Paint(Dc& dc, const Rect& r) {
    Fill(dc, r.left, r.top, r.right, r.bottom, kWindow);
    if (sel_ >= 0) Fill(dc, 0, sel_ * kItemHeight, r.right, (sel_ + 1) * kItemHeight, kHighlight);
}

// ---- ComboBox -----------------------------------------------------------------------------

void ComboBox::ShowDropDown(bool show) {
    // Asking for the state it already has sends nothing, so WM_KILLFOCUS can close the list
    // unconditionally.
    if (dropped_ == show) return;
    dropped_ = show;
    Repaint();
    Notify(show ? CBN_DROPDOWN : CBN_CLOSEUP);
}

LRESULT ComboBox::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled(hwnd_)) return 0;
            SetFocus(hwnd_);
            int y = GET_Y_LPARAM(lp);
            if (!dropped_) {
                if (y >= 0 && y < kFieldHeight) ShowDropDown(true);
                return 0;
            }
            // Rows start below the field: y = 56 gives (56 - 20) / 16 = 2. A click on the field
            // itself gives -1 and only closes the list.
            int row = y >= kFieldHeight ? (y - kFieldHeight) / kItemHeight : -1;
            HWND self = hwnd_;
            // The list closes first, so the parent gets CBN_CLOSEUP before CBN_SELCHANGE. The
            // first handler may destroy the control, hence the test of the copied handle.
            ShowDropDown(false);
            if (IsWindow(self) && row >= 0) UserSelect(row, CBN_SELCHANGE);
            return 0;
        }
        case WM_KEYDOWN:
            if (dropped_ && (wp == VK_RETURN || wp == VK_ESCAPE)) {
                ShowDropDown(false);
                return 0;
            }
            // The movement keys change the selection whether the list is dropped or closed.
            KeySelect(wp, CBN_SELCHANGE);
            return 0;
        case WM_KILLFOCUS:
            ShowDropDown(false);
            return DlgControl::Handle(msg, wp, lp);
        default:
            // Goes past ListBox::Handle to the base, because the list box counts its rows from the
            // window's top and not from below the field.
            return DlgControl::Handle(msg, wp, lp);
    }
}

void ComboBox::Paint(Dc& dc, const Rect& r) {
    // The field is clipped to the window's height, and turns grey when disabled if kFace is drawn
    // so.
    Fill(dc, r.left, r.top, r.right, std::min(r.bottom, kFieldHeight),
         IsWindowEnabled(hwnd_) ? kWindow : kFace);
    if (!dropped_) return;
    Fill(dc, r.left, kFieldHeight, r.right, r.bottom, kWindow);
    if (sel_ >= 0) {
        int top = kFieldHeight + sel_ * kItemHeight;
        Fill(dc, 0, top, r.right, top + kItemHeight, kHighlight);
    }
}

// ---- TabControl ---------------------------------------------------------------------------

int TabControl::Add(std::string text) {
    tabs_.push_back(std::move(text));
    // The first tab becomes the selection without a notification, so a control with tabs has one
    // selected.
    if (sel_ < 0) sel_ = 0;
    Repaint();
    return Count() - 1;
}

bool TabControl::Select(int i) {
    if (i < 0 || i >= Count()) return false;
    if (i != sel_) {
        sel_ = i;
        Repaint();
    }
    return true;
}

void TabControl::UserSelect(int i) {
    if (i < 0 || i >= Count() || i == sel_) return;
    sel_ = i;
    Repaint();
    HWND parent = GetParent(hwnd_);
    if (parent == nullptr) return;
    // Tabs report through WM_NOTIFY rather than WM_COMMAND. The header lives on this stack frame,
    // so the parent may read it only during the call.
    NMHDR n{hwnd_, static_cast<UINT_PTR>(id()), TCN_SELCHANGE};
    SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(id()), reinterpret_cast<LPARAM>(&n));
}

LRESULT TabControl::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN: {
            if (!IsWindowEnabled(hwnd_)) return 0;
            SetFocus(hwnd_);
            int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            // A click at x = 130 gives tab 2. A point right of the last tab gives an index that
            // UserSelect ignores.
            if (x >= 0 && y >= 0 && y < kTabHeight) UserSelect(x / kTabWidth);
            return 0;
        }
        case WM_KEYDOWN:
            // Left on the first tab gives -1 and Right on the last gives Count(); UserSelect
            // ignores both, so the selection does not wrap.
            if (wp == VK_RIGHT) UserSelect(sel_ + 1);
            else if (wp == VK_LEFT) UserSelect(sel_ - 1);
            return 0;
        default:
            return DlgControl::Handle(msg, wp, lp);
    }
}

void TabControl::Paint(Dc& dc, const Rect& r) {
    Fill(dc, r.left, r.top, r.right, r.bottom, kFace);
    for (int i = 0; i < Count(); ++i) {
        // A pixel is left free on either side to separate the tabs: tab 1 fills x = 61 to 118.
        Fill(dc, i * kTabWidth + 1, 1, (i + 1) * kTabWidth - 1, kTabHeight,
             i == sel_ ? kWindow : kShadow);
    }
}

}  // namespace plat
