// Headless windows and message queues.
//
// Window objects live in one process-wide table and are named by handles that are never reused,
// so a stale handle is recognised (IsWindow) instead of being dereferenced. Each window belongs
// to the thread that created it; every thread has one message queue, created on first use.
// Posting is thread-safe. Sending to a window of the calling thread calls its procedure
// directly; sending to a window of another thread hands the message to that thread, which runs
// it the next time it looks at its queue, while the sender waits (and meanwhile runs messages
// sent to its own thread). Timers run on the kernel's tick clock, so tests drive them by
// injecting the clock. Each window owns a 32-bit pixel buffer the size of its client area
// (0x00RRGGBB words, top row first, cleared to 0 when created or resized); GetDC gives a device
// context that draws into it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/gdi_types.h"

#define PLAT_WIN_API __attribute__((visibility("default")))

namespace plat {

using HWND = struct HWND__*;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ATOM = std::uint16_t;
using HCURSOR = std::int32_t;  // a cursor id; 0 = none

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::uint32_t time;  // tick of the kernel clock when the message was posted or generated
    Point pt;         // pointer position (screen) for injected mouse messages, else 0, 0
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, std::uint32_t);

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MOUSELAST = 0x0209;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
// RegisterWindowMessage hands out numbers from this range.
inline constexpr UINT kRegisteredMessageFirst = 0xC000;
inline constexpr UINT kRegisteredMessageLast = 0xFFFF;

// Window styles.
inline constexpr UINT WS_CHILD = 0x40000000;
inline constexpr UINT WS_VISIBLE = 0x10000000;
inline constexpr UINT WS_DISABLED = 0x08000000;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;

// Mouse key states in the wParam of mouse messages.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;

// Window data indices.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWLP_USERDATA = -21;

inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(lo))) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16)));
}
inline constexpr int GET_X_LPARAM(LPARAM lp) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(lp) & 0xFFFF);
}
inline constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(lp) >> 16) & 0xFFFF);
}

// ---- Window classes -----------------------------------------------------------------------

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HCURSOR hCursor = 0;
    std::string lpszClassName;  // CP932; compared without case for ASCII letters
};

// Registers a class; 0 when the name is empty, the procedure missing or the name taken.
PLAT_WIN_API ATOM RegisterClass(const WNDCLASS& wc);
// Removes a class; false when unknown or when a window of the class still exists.
PLAT_WIN_API bool UnregisterClass(const std::string& className);

// ---- Windows ------------------------------------------------------------------------------

// What WM_CREATE receives in its lParam.
struct CREATESTRUCT {
    void* lpCreateParams;
    HWND hwndParent;  // the parent of a child window, the owner of any other
    std::int32_t cy;
    std::int32_t cx;
    std::int32_t y;
    std::int32_t x;
    UINT style;
    const char* lpszName;
    const char* lpszClass;
};

// Largest client width or height a window may have.
inline constexpr int kMaxWindowSide = 16384;

// Creates a window of a registered class on the calling thread. With WS_CHILD, parent is the
// parent window; otherwise it is the owner (or none). Sends WM_CREATE (a result of -1 cancels
// the creation), then WM_SIZE and WM_MOVE. Returns none when the class is unknown, parent is not
// a window, a size is negative or above kMaxWindowSide, or WM_CREATE refused.
PLAT_WIN_API HWND CreateWindow(const std::string& className, const std::string& windowName,
                               UINT style, int x, int y, int width, int height, HWND parent,
                               void* createParams);
// Destroys a window of the calling thread: its owned windows, then WM_DESTROY to it, then its
// children, then WM_NCDESTROY. Its posted messages, timers and pending paint are dropped.
// False when h is not a window or belongs to another thread.
PLAT_WIN_API bool DestroyWindow(HWND h);
PLAT_WIN_API bool IsWindow(HWND h);
PLAT_WIN_API HWND GetParent(HWND h);
PLAT_WIN_API HWND GetOwner(HWND h);
PLAT_WIN_API std::string GetClassName(HWND h);
PLAT_WIN_API std::string GetWindowText(HWND h);
// Client rectangle: 0, 0, width, height.
PLAT_WIN_API bool GetClientRect(HWND h, Rect* r);
// Position in the parent's client coordinates (screen coordinates for a top-level window).
PLAT_WIN_API bool GetWindowRect(HWND h, Rect* r);
// Moves and resizes; a new size replaces the pixel buffer (cleared) and sends WM_SIZE, a new
// position sends WM_MOVE; repaint invalidates the whole client area.
PLAT_WIN_API bool MoveWindow(HWND h, int x, int y, int width, int height, bool repaint);
// Returns whether the window was visible before. Sends WM_SHOWWINDOW when the state changes;
// showing invalidates the window.
PLAT_WIN_API bool ShowWindow(HWND h, int cmd);
PLAT_WIN_API bool IsWindowVisible(HWND h);
// Returns whether the window was disabled before. Sends WM_ENABLE when the state changes.
PLAT_WIN_API bool EnableWindow(HWND h, bool enable);
PLAT_WIN_API bool IsWindowEnabled(HWND h);
// GWLP_USERDATA, GWLP_ID, GWLP_WNDPROC, GWL_STYLE. Set returns the previous value; an unknown
// window or index gives 0.
PLAT_WIN_API LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value);
PLAT_WIN_API LONG_PTR GetWindowLongPtr(HWND h, int index);
// Copies the window's pixel buffer (width x height words, top row first).
PLAT_WIN_API bool GetWindowPixels(HWND h, std::vector<std::uint32_t>* pixels, int* width,
                                  int* height);
// The deepest visible child of h whose rectangle holds p (h's client coordinates), the child
// made last winning among overlapping siblings; h itself when no child holds it; none when h is
// not a window. p becomes the point in the client coordinates of the window answered.
PLAT_WIN_API HWND ChildWindowFromPoint(HWND h, Point* p);

// ---- Messages -----------------------------------------------------------------------------

// Thread-safe. With a window: queued for the window's thread (false when h is not a window or
// its thread has ended). Without a window: queued for the calling thread.
PLAT_WIN_API bool PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
PLAT_WIN_API void PostQuitMessage(int exitCode);
// Runs the window procedure and returns its result; 0 when h is not a window or its thread has
// ended before running the message.
PLAT_WIN_API LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Order of retrieval: messages sent from other threads are run first; then posted messages in
// order; then WM_QUIT; then WM_PAINT for windows with an update region; then WM_TIMER for due
// timers. filter limits to one window of the thread (none = all, including thread messages);
// first..last limits the message numbers (0, 0 = all).
// Blocks; returns 1, 0 for WM_QUIT, -1 when filter is given and is not a window.
PLAT_WIN_API int GetMessage(MSG* msg, HWND filter, UINT first, UINT last);
// As GetMessage with a limit in real milliseconds: 1, 0 for WM_QUIT, -1 when the time ran out.
PLAT_WIN_API int GetMessageTimeout(MSG* msg, HWND filter, UINT first, UINT last,
                                   std::uint32_t timeoutMs);
PLAT_WIN_API bool PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT removeFlags);
// Waits up to timeoutMs real milliseconds until something can be retrieved; false on time-out.
PLAT_WIN_API bool WaitMessageTimeout(std::uint32_t timeoutMs);
// Runs the procedure of msg->hwnd (a WM_TIMER with a timer procedure runs that instead).
PLAT_WIN_API LRESULT DispatchMessage(const MSG* msg);
// WM_CLOSE destroys the window, WM_PAINT validates it; everything else gives 0.
PLAT_WIN_API LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Dispatches the calling thread's messages until done() holds (checked before each wait and
// after each message), WM_QUIT arrives (it is posted again so an outer loop sees it) or
// timeoutMs real milliseconds pass. True when done() held.
PLAT_WIN_API bool PumpMessagesUntil(const std::function<bool()>& done, std::uint32_t timeoutMs);
// Dispatches whatever can be retrieved now, without waiting; returns the number dispatched.
PLAT_WIN_API int PumpPendingMessages();

// The message number registered for a name: equal for equal names (ASCII letters compared
// without case), different for different names, in kRegisteredMessageFirst..Last. 0 for an
// empty name or when the range is used up.
PLAT_WIN_API UINT RegisterWindowMessage(const std::string& name);

// ---- Timers -------------------------------------------------------------------------------

// A timer of h (or, without a window, of the calling thread) that becomes due every elapseMs
// ticks of the kernel clock. Setting an existing id of h restarts it. Returns the id (for a
// thread timer a new one, never 0), 0 on failure (h not a window, or id 0 for a window timer).
// Periods below 10 ticks count as 10. A due timer yields one WM_TIMER (wParam id,
// lParam the procedure) however long it has been due; the next one is due elapseMs after it was
// retrieved.
PLAT_WIN_API UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
PLAT_WIN_API bool KillTimer(HWND h, UINT_PTR id);

// ---- Painting -----------------------------------------------------------------------------

// Adds the rectangle (none = the whole client area), clipped to the client area, to the
// window's update region (kept as its bounding rectangle).
PLAT_WIN_API bool InvalidateRect(HWND h, const Rect* r, bool erase);
// Removes the update region (any rectangle validates all of it).
PLAT_WIN_API bool ValidateRect(HWND h, const Rect* r);
// True when the window has an update region; its bounding rectangle goes to r.
PLAT_WIN_API bool GetUpdateRect(HWND h, Rect* r, bool erase);
// Sends WM_PAINT at once when the window has an update region.
PLAT_WIN_API bool UpdateWindow(HWND h);

// A device context drawing into the window's pixel buffer (client coordinates); none for an
// unknown window or an empty client area. The buffer it draws into stays valid until ReleaseDC,
// even when the window is resized or destroyed meanwhile.
PLAT_WIN_API Dc* GetDC(HWND h);
// Frees a context that GetDC or BeginPaint gave for h; 1, or 0 when it is not one of them.
PLAT_WIN_API int ReleaseDC(HWND h, Dc* dc);

struct PAINTSTRUCT {
    Dc* hdc;
    bool fErase;
    Rect rcPaint;  // the update region's bounding rectangle
};
// Takes the update region (the window is validated) and gives a device context clipped to it.
PLAT_WIN_API Dc* BeginPaint(HWND h, PAINTSTRUCT* ps);
PLAT_WIN_API bool EndPaint(HWND h, const PAINTSTRUCT* ps);

// ---- Mouse capture, cursor, input ---------------------------------------------------------

// Per thread. SetCapture returns the previous capture window; the window that loses the capture
// gets WM_CAPTURECHANGED with the new capture window in lParam.
PLAT_WIN_API HWND SetCapture(HWND h);
PLAT_WIN_API bool ReleaseCapture();
PLAT_WIN_API HWND GetCapture();
// Per thread: the cursor id shown; returns the previous one.
PLAT_WIN_API HCURSOR SetCursor(HCURSOR cursor);
PLAT_WIN_API HCURSOR GetCursor();
// Converts between a window's client coordinates and screen coordinates (the sum of the
// positions along its parent chain).
PLAT_WIN_API bool ClientToScreen(HWND h, Point* p);
PLAT_WIN_API bool ScreenToClient(HWND h, Point* p);
// Posts a mouse message as the system would: to the capture window of h's thread when there is
// one (coordinates converted into its client area), else to h; x, y are h's client
// coordinates. False when h is not a window or msg is not a mouse message.
PLAT_WIN_API bool InjectMouse(HWND h, UINT msg, WPARAM keys, int x, int y);

}  // namespace plat
