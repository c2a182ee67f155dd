// Window classes, window objects and their properties.
#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "win_internal.h"

namespace plat {

using namespace win_detail;

namespace win_detail {

Registry& Reg() {
    static Registry* registry = new Registry;
    return *registry;
}

// Takes no lock itself because the mutex is not recursive. The returned pointer keeps the Window
// object alive, but its fields are still guarded by the registry lock.
std::shared_ptr<Window> FindLocked(HWND h) {
    auto& reg = Reg();
    auto it = reg.windows.find(FromHwnd(h));
    if (it == reg.windows.end()) return nullptr;
    return it->second;
}

// f(window) under the registry lock, or `otherwise` for a handle that names no window.
template <class R, class F>
R WithWindow(HWND h, R otherwise, F f) {
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    auto w = FindLocked(h);
    // f runs with the mutex held, so it must not call anything that locks the registry again, such
    // as IsWindow.
    return w ? f(*w) : otherwise;
}

std::shared_ptr<Queue> QueueOf(HWND h) {
    return WithWindow(h, std::shared_ptr<Queue>(), [](const Window& w) { return w.queue; });
}

// Only the procedure pointer is read under the lock. The procedure itself runs unlocked, so it can
// call back into this layer, and a change made through GWLP_WNDPROC takes effect from the next
// message.
LRESULT CallProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC proc = nullptr;
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto w = FindLocked(h);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(h, msg, wp, lp) : 0;
}

}  // namespace win_detail

namespace {

// Zero is accepted, so a window may exist with an empty pixel buffer.
bool ValidSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= kMaxWindowSide && height <= kMaxWindowSide;
}

std::shared_ptr<PixelBuffer> NewPixels(int width, int height) {
    auto p = std::make_shared<PixelBuffer>();
    p->width = width;
    p->height = height;
    // Both sides are widened before multiplying so that the product is not computed in int. Every
    // pixel starts as 0.
    p->words.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    return p;
}

bool OnCallingThread(const Window& w) { return w.queue == CurrentQueue(); }

}  // namespace

ATOM RegisterClass(const WNDCLASS& wc) {
    if (wc.lpszClassName.empty() || wc.lpfnWndProc == nullptr) return 0;
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    // The folded name is the key, so two spellings that fold alike are one class and the second
    // registration fails.
    std::string key = FoldCp932(wc.lpszClassName);
    // Atoms count up from 0xC000. With a 16-bit ATOM, the one after 0xFFFF wraps to 0, which is
    // also the failure result, so registration stops there.
    if (reg.classes.count(key) || reg.nextAtom == 0) return 0;
    ClassRecord rec;
    rec.atom = reg.nextAtom++;
    rec.wc = wc;
    reg.classes.emplace(key, rec);
    return rec.atom;
}

bool UnregisterClass(const std::string& className) {
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    auto it = reg.classes.find(FoldCp932(className));
    // The count is raised by CreateWindow and lowered by DestroyWindow, so a class stays
    // registered while any of its windows is in the table.
    if (it == reg.classes.end() || it->second.windows > 0) return false;
    reg.classes.erase(it);
    return true;
}

// The window is entered in the table first and gets its creation messages after the lock is
// released, so its procedure can already use the handle.
HWND CreateWindow(const std::string& className, const std::string& windowName, UINT style, int x,
                  int y, int width, int height, HWND parent, void* createParams) {
    if (!ValidSize(width, height)) return nullptr;
    auto queue = CurrentQueue();
    auto w = std::make_shared<Window>();
    HWND h = nullptr;
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto it = reg.classes.find(FoldCp932(className));
        if (it == reg.classes.end()) return nullptr;
        if (parent != nullptr && !FindLocked(parent)) return nullptr;
        if ((style & WS_CHILD) != 0 && parent == nullptr) return nullptr;
        w->handle = reg.nextHandle++;
        w->className = it->second.wc.lpszClassName;
        w->name = windowName;
        // The procedure is copied from the class, so replacing it later affects this window alone.
        w->proc = it->second.wc.lpfnWndProc;
        // The same argument becomes the parent of a child window or the owner of a top-level one.
        // DestroyWindow and ClientToScreen treat the two differently.
        if (style & WS_CHILD) {
            w->parent = parent;
        } else {
            w->owner = parent;
        }
        w->style = style;
        w->x = x;
        w->y = y;
        w->width = width;
        w->height = height;
        w->queue = queue;
        w->pixels = NewPixels(width, height);
        ++it->second.windows;
        h = ToHwnd(w->handle);
        reg.windows.emplace(w->handle, w);
    }
    // The structure and its strings are borrowed from this call, so a WM_CREATE handler must copy
    // whatever it wants to keep.
    CREATESTRUCT cs{createParams, parent, height, width, y, x, style, windowName.c_str(),
                    className.c_str()};
    // An answer of -1 refuses creation. The window is already in the table by then, so it goes
    // through the full DestroyWindow sequence.
    if (CallProc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    // The handler may have destroyed its own window and still returned something other than -1.
    if (!IsWindow(h)) return nullptr;
    // The width goes in the low word and the height in the high word: 640 by 480 gives 0x01E00280.
    CallProc(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    CallProc(h, WM_MOVE, 0, MAKELPARAM(x, y));
    if (style & WS_VISIBLE) InvalidateRect(h, nullptr, true);
    return h;
}

// Works only on the thread whose queue the window has. Owned windows go first, then WM_DESTROY is
// sent, then the children go, then WM_NCDESTROY is sent. The handle stays in the table until both
// messages have run.
bool DestroyWindow(HWND h) {
    std::vector<HWND> owned;
    std::vector<HWND> children;
    std::shared_ptr<Queue> queue;
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto w = FindLocked(h);
        if (!w || w->destroying || !OnCallingThread(*w)) return false;
        // Set under the lock, so a nested call from a handler returns false instead of starting
        // the sequence again.
        w->destroying = true;
        queue = w->queue;
        std::vector<std::shared_ptr<Window>> all;
        for (auto& [handle, other] : reg.windows) all.push_back(other);
        // The hash map has no useful order. Handles only count up, so sorting by them gives
        // creation order.
        std::sort(all.begin(), all.end(),
                  [](const auto& a, const auto& b) { return a->handle < b->handle; });
        for (auto& other : all) {
            if (other->owner == h) owned.push_back(ToHwnd(other->handle));
            if (other->parent == h) children.push_back(ToHwnd(other->handle));
        }
    }
    for (HWND o : owned) DestroyWindow(o);
    if (GetCapture() == h) ReleaseCapture();
    CallProc(h, WM_DESTROY, 0, 0);
    for (HWND c : children) DestroyWindow(c);
    CallProc(h, WM_NCDESTROY, 0, 0);
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        // Looked up afresh because handlers ran unlocked and may have changed the table, which can
        // invalidate iterators.
        auto it = reg.windows.find(FromHwnd(h));
        if (it != reg.windows.end()) {
            auto cls = reg.classes.find(FoldCp932(it->second->className));
            if (cls != reg.classes.end()) --cls->second.windows;
            reg.windows.erase(it);
        }
    }
    // Purging comes last so that anything the handlers queued for this window is dropped too. The
    // local queue pointer is needed because the table entry is gone.
    PurgeWindow(*queue, h);
    return true;
}

bool IsWindow(HWND h) {
    if (h == nullptr) return false;
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    return FindLocked(h) != nullptr;
}

// Null for a top-level window even if it has an owner; GetOwner reports that one.
HWND GetParent(HWND h) {
    return WithWindow(h, HWND{}, [](const Window& w) { return w.parent; });
}

HWND GetOwner(HWND h) {
    return WithWindow(h, HWND{}, [](const Window& w) { return w.owner; });
}

// Descends from h to the deepest visible child under the point, rewriting p into the coordinates
// of the window returned. With a child at (10,20), the point (50,40) becomes (40,20) and the
// search goes on inside that child. If no child is hit, h and p come back unchanged.
HWND ChildWindowFromPoint(HWND h, Point* p) {
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    if (!FindLocked(h)) return nullptr;
    for (bool found = true; found;) {
        found = false;
        std::shared_ptr<Window> best;
        for (auto& [handle, w] : reg.windows) {
            if (w->parent != h || w->destroying || (w->style & WS_VISIBLE) == 0) continue;
            // Right and bottom edges are outside: a child at x 10 with width 20 covers 10 to 29.
            if (p->x < w->x || p->y < w->y || p->x >= w->x + w->width || p->y >= w->y + w->height)
                continue;
            // Where siblings overlap, the highest handle wins, which is the one created last.
            if (!best || w->handle > best->handle) best = w;
        }
        if (best) {
            p->x -= best->x;
            p->y -= best->y;
            h = ToHwnd(best->handle);
            found = true;
        }
    }
    return h;
}

std::string GetClassName(HWND h) {
    return WithWindow(h, std::string(), [](const Window& w) { return w.className; });
}

std::string GetWindowText(HWND h) {
    return WithWindow(h, std::string(), [](const Window& w) { return w.name; });
}

// The client area is the whole window, with no frame subtracted.
bool GetClientRect(HWND h, Rect* r) {
    return r != nullptr && WithWindow(h, false, [r](const Window& w) {
               *r = Rect{0, 0, w.width, w.height};
               return true;
           });
}

bool GetWindowRect(HWND h, Rect* r) {
    return r != nullptr && WithWindow(h, false, [r](const Window& w) {
               *r = Rect{w.x, w.y, w.x + w.width, w.y + w.height};
               return true;
           });
}

bool MoveWindow(HWND h, int x, int y, int width, int height, bool repaint) {
    if (!ValidSize(width, height)) return false;
    bool resized = false;
    bool moved = false;
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto w = FindLocked(h);
        if (!w) return false;
        resized = w->width != width || w->height != height;
        moved = w->x != x || w->y != y;
        w->x = x;
        w->y = y;
        if (resized) {
            w->width = width;
            w->height = height;
            // The new buffer starts at zero and the old picture is not copied. Contexts obtained
            // earlier keep the old buffer, so their drawing no longer reaches the window.
            w->pixels = NewPixels(width, height);
        }
    }
    if (resized) {
        ValidateRect(h, nullptr);  // the old update region may lie outside the new client area
        CallProc(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
    if (moved) CallProc(h, WM_MOVE, 0, MAKELPARAM(x, y));
    // A resize invalidates even when repaint is false, because the new buffer is blank.
    if (repaint || resized) InvalidateRect(h, nullptr, true);
    return true;
}

// The result is the previous visibility, not success. Every command except SW_HIDE shows the
// window.
bool ShowWindow(HWND h, int cmd) {
    bool before = false;
    bool show = cmd != SW_HIDE;
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto w = FindLocked(h);
        if (!w) return false;
        before = (w->style & WS_VISIBLE) != 0;
        if (show) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~WS_VISIBLE;
        }
    }
    if (before != show) {
        // A hidden window drops its pending update; showing it again invalidates the whole area.
        if (!show) ValidateRect(h, nullptr);
        CallProc(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
        if (show) InvalidateRect(h, nullptr, true);
    }
    return before;
}

bool IsWindowVisible(HWND h) {
    return WithWindow(h, false, [](const Window& w) { return (w.style & WS_VISIBLE) != 0; });
}

bool EnableWindow(HWND h, bool enable) {
    bool wasDisabled = false;
    {
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto w = FindLocked(h);
        if (!w) return false;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
        }
    }
    // Equality means a real change: a disabled window being enabled (true, true) or an enabled one
    // being disabled (false, false).
    if (wasDisabled == enable) CallProc(h, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND h) {
    return WithWindow(h, false, [](const Window& w) { return (w.style & WS_DISABLED) == 0; });
}

// Returns the old value. Zero is also the answer for an unknown handle or index, so it does not
// prove failure.
LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value) {
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    auto w = FindLocked(h);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_USERDATA:
            old = std::exchange(w->userData, value);
            break;
        case GWLP_ID:
            old = std::exchange(w->id, value);
            break;
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // Zero is ignored, so the window keeps a procedure to call.
            if (value != 0) w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(w->style);
            // Only the bits are stored: no message is sent, nothing is invalidated, and parent and
            // owner stay as they were.
            w->style = static_cast<UINT>(value);
            break;
        default:
            break;
    }
    return old;
}

LONG_PTR GetWindowLongPtr(HWND h, int index) {
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    auto w = FindLocked(h);
    if (!w) return 0;
    switch (index) {
        case GWLP_USERDATA:
            return w->userData;
        case GWLP_ID:
            return w->id;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        default:
            return 0;
    }
}

// Each output may be null. The size comes from the buffer itself, so it matches the copied words.
bool GetWindowPixels(HWND h, std::vector<std::uint32_t>* pixels, int* width, int* height) {
    return WithWindow(h, false, [&](const Window& w) {
        if (pixels) *pixels = w.pixels->words;
        if (width) *width = w.pixels->width;
        if (height) *height = w.pixels->height;
        return true;
    });
}

// Adds up the positions along the parent chain; owners do not count. For a child at (10,20) in a
// window at (100,50), the point (5,5) becomes (115,75).
bool ClientToScreen(HWND h, Point* p) {
    if (p == nullptr) return false;
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    auto w = FindLocked(h);
    if (!w) return false;
    int depth = 0;
    while (w) {
        p->x += w->x;
        p->y += w->y;
        // Stops at a top-level window; the counter bounds the walk whatever the chain looks like.
        if (w->parent == nullptr || ++depth > 1000) break;
        w = FindLocked(w->parent);
    }
    return true;
}

bool ScreenToClient(HWND h, Point* p) {
    if (p == nullptr) return false;
    // Converting (0,0) gives the window's screen origin, and subtracting that reverses
    // ClientToScreen. The point is left untouched if the handle is unknown.
    Point origin{0, 0};
    if (!ClientToScreen(h, &origin)) return false;
    p->x -= origin.x;
    p->y -= origin.y;
    return true;
}

}  // namespace plat
