// Shared state of the window layer: the window table, the per-thread queues and the clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win.h"

namespace plat::win_detail {

struct Queue;

struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> words;  // top row first
};

struct Window {
    std::uintptr_t handle = 0;
    std::string className;
    std::string name;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    UINT style = 0;  // WS_VISIBLE and WS_DISABLED follow ShowWindow and EnableWindow
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    std::shared_ptr<Queue> queue;
    std::shared_ptr<PixelBuffer> pixels;
    bool destroying = false;
};

struct ClassRecord {
    ATOM atom = 0;
    WNDCLASS wc;
    int windows = 0;  // windows of the class that exist
};

// A message sent from another thread, waiting to be run by the queue's thread.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    LRESULT result = 0;
    bool done = false;               // guarded by the sender's queue mutex
    std::shared_ptr<Queue> sender;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    std::uint32_t due = 0;
    TIMERPROC proc = nullptr;
};

struct Queue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    std::map<std::uintptr_t, Rect> dirty;  // update regions by handle (creation order)
    bool quit = false;
    int quitCode = 0;
    bool alive = true;
    HWND capture = nullptr;
    HCURSOR cursor = 0;
};

// A device context handed out by GetDC or BeginPaint, with the pixels it draws into.
struct DcRecord {
    HWND hwnd = nullptr;
    std::shared_ptr<PixelBuffer> pixels;  // declared before the context: freed after it
    std::unique_ptr<Dc> dc;
};

struct Registry {
    std::mutex m;
    std::unordered_map<Dc*, DcRecord> dcs;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
    std::map<std::string, ClassRecord> classes;  // by folded name
    std::map<std::string, UINT> messages;        // by folded name
    std::uintptr_t nextHandle = 0x10;
    ATOM nextAtom = 0xC000;
    UINT nextMessage = kRegisteredMessageFirst;
    UINT_PTR nextThreadTimer = 1;
};

// The table lives for the whole process (never destroyed, so late thread exits can use it).
Registry& Reg();

// The calling thread's queue, created on first use; marked dead when the thread ends.
std::shared_ptr<Queue> CurrentQueue();

// The window of a handle, or none (caller holds Reg().m).
std::shared_ptr<Window> FindLocked(HWND h);

inline HWND ToHwnd(std::uintptr_t handle) { return reinterpret_cast<HWND>(handle); }
inline std::uintptr_t FromHwnd(HWND h) { return reinterpret_cast<std::uintptr_t>(h); }

// The window's queue, or none.
std::shared_ptr<Queue> QueueOf(HWND h);

// Calls the window's current procedure on the calling thread; 0 when h is not a window.
LRESULT CallProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// Posts with an explicit pointer position.
bool PostWithPoint(HWND h, UINT msg, WPARAM wp, LPARAM lp, Point pt);

// Drops everything the queue holds for a window that is going away.
void PurgeWindow(Queue& q, HWND h);

}  // namespace plat::win_detail
