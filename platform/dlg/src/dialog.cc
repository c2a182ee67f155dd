// Dialogs built from resources, the resource table and the dialog-aware message pump.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/dlg.h"

namespace plat {
namespace {

// Turns registered resources into dialog windows and routes their messages. The resource table is
// shared between threads under one mutex, while the list of open dialogs is per thread. Create
// looks up the resource, builds the frame and its controls and lists the dialog; Proc then finds
// the Dialog through the window's user data. PumpDialogMessages offers messages to the listed
// dialogs, for Tab, Enter and Esc, before dispatching them. By default a modal dialog just records
// its closing command and DoModal destroys it, whereas a modeless one destroys itself.
struct Resources {
    std::mutex m;
    std::map<int, std::unique_ptr<DialogResource>> dialogs;
    std::map<int, std::unique_ptr<MenuResource>> menus;
};
Resources& Res() {
    static Resources r;
    return r;
}

// Dialogs of this thread that have a window, in order of creation. Create adds to it; WM_NCDESTROY
// and the destructor remove, so no entry outlives its object.
thread_local std::vector<Dialog*> t_dialogs;

bool IsChildOf(HWND parent, HWND h) {
    for (HWND p = GetParent(h); p != nullptr; p = GetParent(p)) {
        if (p == parent) return true;
    }
    return false;
}

// The model the modal hook sees for a Dialog: its id and title, its OK and cancel.
class ModalRun : public ModalDialog {
public:
    explicit ModalRun(Dialog& d) : d_(d) {}
    int DialogId() const override { return d_.DialogId(); }
    std::string Title() const override { return d_.Title(); }
    bool OnOK() override { return d_.OnOK(); }
    void OnCancel() override { d_.OnCancel(); }
    Dialog& d_;
};

LRESULT DialogWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace

// Resources are kept for the process's life: a dialog may hold a pointer to one.
template <class R>
void AddResource(std::map<int, std::unique_ptr<R>>& table, R r) {
    std::lock_guard lk(Res().m);
    auto& slot = table[r.id];
    // Assigning into the existing object keeps its address, so pointers given out by FindResource
    // stay valid when an id is registered again.
    if (slot) *slot = std::move(r);
    else slot = std::make_unique<R>(std::move(r));
}

template <class R>
const R* FindResource(std::map<int, std::unique_ptr<R>>& table, int id) {
    std::lock_guard lk(Res().m);
    auto it = table.find(id);
    return it == table.end() ? nullptr : it->second.get();
}

void AddDialogResource(DialogResource r) { AddResource(Res().dialogs, std::move(r)); }
const DialogResource* FindDialogResource(int id) { return FindResource(Res().dialogs, id); }
void AddMenuResource(MenuResource r) { AddResource(Res().menus, std::move(r)); }
const MenuResource* FindMenuResource(int id) { return FindResource(Res().menus, id); }

// ---- Dialog -------------------------------------------------------------------------------

Dialog* Dialog::FromRequest(const ModalRequest& r) {
    auto* run = dynamic_cast<ModalRun*>(r.dialog);
    return run != nullptr ? &run->d_ : nullptr;
}

Dialog::Dialog(int resourceId) : id_(resourceId) {}

Dialog::~Dialog() {
    Destroy();
    std::erase(t_dialogs, this);
}

std::string Dialog::Title() const {
    if (hwnd_ != nullptr) return GetWindowText(hwnd_);
    const DialogResource* r = FindDialogResource(id_);
    return r != nullptr ? r->title : std::string();
}

HWND Dialog::Item(int id) const {
    if (hwnd_ == nullptr || res_ == nullptr) return nullptr;
    for (std::size_t i = 0; i < res_->items.size() && i < items_.size(); ++i) {
        if (res_->items[i].id == id && IsWindow(items_[i])) return items_[i];
    }
    return nullptr;
}

bool Dialog::Create(HWND owner) {
    if (hwnd_ != nullptr) return false;
    RegisterDialogClasses();
    res_ = FindDialogResource(id_);
    if (res_ == nullptr) return false;
    ended_ = 0;
    // Created hidden, so that nothing shows while controls are added and OnInitDialog runs. The
    // last argument comes back in WM_CREATE, where Proc stores it.
    hwnd_ = CreateWindow(kDialogClass, res_->title, res_->style & ~WS_VISIBLE, 0, 0,
                         res_->cx, res_->cy, owner, this);
    if (hwnd_ == nullptr) return false;
    t_dialogs.push_back(this);
    items_.clear();
    for (const DialogItem& it : res_->items) {
        HWND c = CreateWindow(it.className, it.text, (it.style | WS_CHILD) & ~WS_VISIBLE, it.x,
                              it.y, it.cx, it.cy, hwnd_, nullptr);
        // One failed control undoes the whole dialog. Skipping it would shift items_ against the
        // resource's items, which Item matches by index.
        if (c == nullptr) {
            Destroy();
            return false;
        }
        SetWindowLongPtr(c, GWLP_ID, it.id);
        if (it.style & WS_VISIBLE) ShowWindow(c, SW_SHOW);
        items_.push_back(c);
    }
    // False here abandons the dialog; it does not mean, as in a Win32 dialog procedure, that the
    // focus has been set.
    if (!OnInitDialog()) {
        Destroy();
        return false;
    }
    // OnInitDialog may have closed the dialog and still returned true; WM_NCDESTROY has then
    // cleared hwnd_.
    if (hwnd_ == nullptr) return false;
    if (GetFocus() == nullptr || !IsChildOf(hwnd_, GetFocus())) NextTabStop(false);
    if (res_->style & WS_VISIBLE) ShowWindow(hwnd_, SW_SHOW);
    return true;
}

void Dialog::Destroy() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    items_.clear();
}

int Dialog::DoModal(HWND owner) {
    // Set before Create, so that an OK or cancel raised from OnInitDialog is recorded rather than
    // destroying the window.
    modal_ = true;
    if (!Create(owner)) {
        modal_ = false;
        // To the caller, a dialog that can't be created looks like a cancelled one.
        return IDCANCEL;
    }
    // A dialog that opens ends any capture of the mouse, as the system's modal dialogs do: its
    // clicks are its own, not those of the window that held the mouse.
    if (GetCapture() != nullptr) ReleaseCapture();
    ModalRun run(*this);
    int result = RunModalDialog(owner, run);
    Destroy();
    modal_ = false;
    return result;
}

LRESULT Dialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProc(hwnd_, msg, wp, lp);
}

bool Dialog::OnCommand(int id, int, HWND) {
    if (id != IDOK && id != IDCANCEL) return false;
    // The window has to last until RunModalDialog returns, so the id is just noted here and
    // DoModal does the destroying.
    if (modal_) {
        ended_ = id;
        return true;
    }
    if (id == IDOK) {
        if (OnOK()) Destroy();
    } else {
        OnCancel();
        Destroy();
    }
    return true;
}

bool Dialog::OnNotify(const NMHDR&) { return false; }

void Dialog::NextTabStop(bool backwards) {
    std::vector<HWND> stops;
    for (HWND c : items_) {
        auto style = static_cast<UINT>(GetWindowLongPtr(c, GWL_STYLE));
        if ((style & WS_TABSTOP) && IsWindowEnabled(c) && IsWindowVisible(c)) stops.push_back(c);
    }
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), GetFocus());
    std::size_t n = stops.size();
    std::size_t next;
    if (it == stops.end()) next = backwards ? n - 1 : 0;
    else {
        auto i = static_cast<std::size_t>(it - stops.begin());
        // Adding n before taking 1 keeps the unsigned index from wrapping below zero: with three
        // stops, backwards from 0 gives (0 + 3 - 1) % 3 = 2, and forwards from 2 gives 0.
        next = backwards ? (i + n - 1) % n : (i + 1) % n;
    }
    SetFocus(stops[next]);
}

bool Dialog::IsDialogMessage(const MSG& m) {
    if (hwnd_ == nullptr || (m.hwnd != hwnd_ && !IsChildOf(hwnd_, m.hwnd))) return false;
    if (m.message != WM_KEYDOWN && m.message != WM_CHAR) return false;
    WPARAM k = m.wParam;
    if (k != VK_TAB && k != VK_RETURN && k != VK_ESCAPE) return false;
    if (auto* combo = ControlOf<ComboBox>(m.hwnd); combo != nullptr && combo->Dropped() &&
                                                   k != VK_TAB) {
        return false;  // Enter and Esc close the list
    }
    if (m.message == WM_CHAR) return true;  // the keystroke's character is the dialog's too
    if (k == VK_TAB) {
        NextTabStop(IsShiftDown());
    } else {
        // Enter means OK whichever control has the focus, even a Cancel button.
        int cmd = k == VK_RETURN ? IDOK : IDCANCEL;
        SendMessage(hwnd_, WM_COMMAND, MAKEWPARAM(cmd, BN_CLICKED), 0);
    }
    return true;
}

LRESULT Dialog::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return 0;
    }
    auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (d == nullptr) return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case WM_COMMAND:
            if (d->OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp))) return 0;
            break;
        case WM_NOTIFY:
            if (lp != 0 && d->OnNotify(*reinterpret_cast<const NMHDR*>(lp))) return 0;
            break;
        case WM_CLOSE:
            // Closing the frame takes the cancel path: by default a modal dialog records IDCANCEL,
            // and a modeless one runs OnCancel and is destroyed.
            d->OnCommand(IDCANCEL, BN_CLICKED, nullptr);
            return 0;
        case WM_DESTROY:
            d->OnDestroy();
            break;
        case WM_NCDESTROY:
            // Also reached when the window goes without a call to Destroy, for instance along with
            // its owner. Clearing the link first sends later messages to DefWindowProc.
            SetWindowLongPtr(h, GWLP_USERDATA, 0);
            d->hwnd_ = nullptr;
            d->items_.clear();
            std::erase(t_dialogs, d);
            return 0;
        default:
            break;
    }
    return d->OnMessage(msg, wp, lp);
}

namespace {
LRESULT DialogWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return Dialog::DispatchToDialog(h, msg, wp, lp);
}
}  // namespace

LRESULT Dialog::DispatchToDialog(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return Proc(h, msg, wp, lp);
}

void RegisterDialogWindowClass() {
    WNDCLASS wc;
    wc.lpfnWndProc = DialogWindowProc;
    wc.lpszClassName = kDialogClass;
    RegisterClass(wc);
}

int PumpDialogMessages() {
    int n = 0;
    MSG m{};
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Posted again for the loop outside this one, which would otherwise miss the quit; the
            // break keeps this loop from fetching it again.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        ++n;
        NoteKeyState(m);
        bool handled = false;
        // Works on a copy, since handling a key can destroy a dialog and change t_dialogs.
        // Stopping at the first taker also keeps the rest of the copy, which may by then be stale,
        // from being used.
        for (Dialog* d : std::vector<Dialog*>(t_dialogs)) {
            if (d->IsDialogMessage(m)) {
                handled = true;
                break;
            }
        }
        if (!handled) DispatchMessage(&m);
    }
    return n;
}

}  // namespace plat
