// Message queues: posting, sending, retrieval, timers, painting, capture and mouse input.
#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "platform/text.h"
#include "platform/time.h"
#include "win_internal.h"

namespace plat {

using namespace win_detail;

namespace {

// Completes a message sent from another thread and wakes its sender.
void Complete(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
    // The sender's own mutex is taken, not the receiver's, because SendMessage tests `done` and
    // waits under that one. Setting the result first and notifying under the same lock means the
    // wake-up cannot be missed.
    std::lock_guard lk(sm->sender->m);
    sm->result = result;
    sm->done = true;
    sm->sender->cv.notify_all();
}

// Runs when the owning thread ends. SendMessage tests `alive` under this same lock, so a message
// either gets into `sent` before the swap and is completed below, or is turned away; no sender is
// left waiting.
void MarkDead(const std::shared_ptr<Queue>& q) {
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard lk(q->m);
        q->alive = false;
        pending.swap(q->sent);
        q->posted.clear();
        q->timers.clear();
        q->dirty.clear();
    }
    // Done after q->m is released, because Complete locks the sender's queue and two queue locks
    // must not be held at once.
    for (auto& sm : pending) Complete(sm, 0);
}

// Its destructor marks the queue dead at thread exit. Other threads may still hold the shared
// pointer, so the Queue object can outlive its thread, and `alive` is what tells them.
struct QueueHolder {
    std::shared_ptr<Queue> q;
    ~QueueHolder() {
        if (q) MarkDead(q);
    }
};

thread_local QueueHolder t_queue;

// Runs the messages other threads have sent to this queue; returns how many.
int RunSentMessages(Queue& q) {
    for (int count = 0;; ++count) {
        std::shared_ptr<SentMessage> sm;
        {
            // The lock covers only the removal. The procedure run below may post, send or set
            // timers on this same queue, which would lock q.m again.
            std::lock_guard lk(q.m);
            if (q.sent.empty()) return count;
            sm = q.sent.front();
            q.sent.pop_front();
        }
        Complete(sm, CallProc(sm->hwnd, sm->msg, sm->wp, sm->lp));
    }
}

bool InRange(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
}

bool TimerDue(const Timer& t, std::uint32_t now) {
    // The signed difference keeps the test right when the 32-bit tick count wraps, as long as the
    // two lie less than 2^31 ticks apart. With due = 0x10, now = 0xFFFFFFF8 gives -24 (not due)
    // and now = 0x12 gives 2 (due).
    return static_cast<std::int32_t>(now - t.due) >= 0;
}

// Takes (or, without remove, looks at) the next retrievable message; caller holds q.m.
bool TryTakeLocked(Queue& q, MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    // Scans from the oldest; messages that do not match stay queued in their order.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (filter != nullptr && it->hwnd != filter) continue;
        if (!InRange(it->message, first, last)) continue;
        *out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    // Neither filter nor first..last applies here: a pending quit is reported as soon as no posted
    // message matches.
    if (q.quit) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {0, 0}};
        if (remove) q.quit = false;
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        // `remove` has no effect on paint: the entry goes only through ValidateRect or
        // PurgeWindow, so a window that does not validate is reported again on the next call.
        for (auto& [handle, rect] : q.dirty) {
            HWND h = ToHwnd(handle);
            if (filter != nullptr && h != filter) continue;
            *out = MSG{h, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
            return true;  // stays until the window is validated
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        std::uint32_t now = GetTickCount();
        for (auto& t : q.timers) {
            if (filter != nullptr && t.hwnd != filter) continue;
            if (!TimerDue(t, now)) continue;
            *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {0, 0}};
            // Counted from the retrieval, not from the old due time, so missed periods merge. A
            // timer of 100 ticks due at 1000 but taken at 1350 is next due at 1450.
            if (remove) t.due = now + t.elapse;
            return true;
        }
    }
    return false;
}

using Clock = std::chrono::steady_clock;

// The common retrieval loop. Returns 1 (message), 0 (WM_QUIT), -1 (nothing before the deadline,
// or a bad filter), 2 (messages sent from other threads were run, only with returnAfterSent).
// Without wait, looks once.
int Retrieve(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool wait,
             const Clock::time_point* deadline, bool returnAfterSent = false) {
    if (filter != nullptr && !IsWindow(filter)) return -1;
    auto q = CurrentQueue();
    for (;;) {
        // PumpMessagesUntil asks for this return because a sent message may have made its
        // condition true without leaving anything to retrieve.
        if (RunSentMessages(*q) > 0 && returnAfterSent) return 2;
        std::unique_lock lk(q->m);
        // A message may have been sent between the run above and this lock. From here on the lock
        // is held until the wait releases it, so no later arrival goes unnoticed.
        if (!q->sent.empty()) continue;
        MSG m{};
        if (TryTakeLocked(*q, &m, filter, first, last, remove)) {
            if (out) *out = m;
            return m.message == WM_QUIT ? 0 : 1;
        }
        if (!wait) return -1;
        auto wake = Clock::time_point::max();
        if (deadline) {
            // Tested only after a look at the queue, so a time-out of 0 still returns a message
            // that is already there.
            if (Clock::now() >= *deadline) return -1;
            wake = *deadline;
        }
        if (InRange(WM_TIMER, first, last)) {
            // Wake when the soonest timer becomes due (clock ticks taken as milliseconds).
            std::uint32_t now = GetTickCount();
            std::int64_t soonest = INT64_MAX;
            for (auto& t : q->timers) {
                if (filter != nullptr && t.hwnd != filter) continue;
                // Negative when the timer became due after the look above; the clamp below turns
                // that into a 1 ms wait. A timer due in 7 ticks waits 7 ms, one due in 200 waits
                // 50 and is looked at again.
                soonest = std::min<std::int64_t>(soonest, static_cast<std::int32_t>(t.due - now));
            }
            if (soonest != INT64_MAX) {
                // Looked at again at least every 50 ms, so that a clock moved by a test from
                // another thread is noticed.
                soonest = std::clamp<std::int64_t>(soonest, 1, 50);
                wake = std::min(wake, Clock::now() + std::chrono::milliseconds(soonest));
            }
        }
        // The maximum stands for no time limit: neither a deadline nor a matching timer exists, so
        // only a notification can end the wait.
        if (wake == Clock::time_point::max()) {
            q->cv.wait(lk);
        } else {
            q->cv.wait_until(lk, wake);
        }
    }
}

}  // namespace

namespace win_detail {

std::shared_ptr<Queue> CurrentQueue() {
    if (!t_queue.q) t_queue.q = std::make_shared<Queue>();
    return t_queue.q;
}

bool PostWithPoint(HWND h, UINT msg, WPARAM wp, LPARAM lp, Point pt) {
    std::shared_ptr<Queue> q;
    if (h == nullptr) {
        q = CurrentQueue();
    } else {
        q = QueueOf(h);
        if (!q) return false;
    }
    std::lock_guard lk(q->m);
    if (!q->alive) return false;
    q->posted.push_back(MSG{h, msg, wp, lp, GetTickCount(), pt});
    q->cv.notify_all();
    return true;
}

// Messages in q.sent are left alone: their senders are blocked until RunSentMessages or MarkDead
// completes them.
void PurgeWindow(Queue& q, HWND h) {
    std::lock_guard lk(q.m);
    std::erase_if(q.posted, [h](const MSG& m) { return m.hwnd == h; });
    std::erase_if(q.timers, [h](const Timer& t) { return t.hwnd == h; });
    q.dirty.erase(FromHwnd(h));
    if (q.capture == h) q.capture = nullptr;
}

}  // namespace win_detail

bool PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return PostWithPoint(h, msg, wp, lp, Point{0, 0});
}

void PostQuitMessage(int exitCode) {
    auto q = CurrentQueue();
    std::lock_guard lk(q->m);
    // A flag rather than a queued message, so posted messages go first. Two calls before retrieval
    // yield one WM_QUIT, with the later exit code.
    q->quit = true;
    q->quitCode = exitCode;
    q->cv.notify_all();
}

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto target = QueueOf(h);
    if (!target) return 0;
    auto me = CurrentQueue();
    // Each thread has one queue, so equal queues mean the window belongs to the calling thread.
    if (target == me) return CallProc(h, msg, wp, lp);

    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = h;
    sm->msg = msg;
    sm->wp = wp;
    sm->lp = lp;
    sm->sender = me;
    {
        std::lock_guard lk(target->m);
        if (!target->alive) return 0;
        target->sent.push_back(sm);
        target->cv.notify_all();
    }
    std::unique_lock lk(me->m);
    // The condition variable also signals posts, timers and invalidation, so each wake-up has to
    // test `done` again. `done` and `result` are guarded by me->m, not by the target's lock.
    while (!sm->done) {
        if (!me->sent.empty()) {
            // Another thread is sending to us meanwhile: run it, so that two threads sending to
            // each other do not wait for ever.
            lk.unlock();
            RunSentMessages(*me);
            lk.lock();
            continue;
        }
        me->cv.wait(lk);
    }
    return sm->result;
}

int GetMessage(MSG* msg, HWND filter, UINT first, UINT last) {
    return Retrieve(msg, filter, first, last, true, true, nullptr);
}

int GetMessageTimeout(MSG* msg, HWND filter, UINT first, UINT last, std::uint32_t timeoutMs) {
    // Fixed once here, so repeated wake-ups inside Retrieve do not extend the time allowed.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return Retrieve(msg, filter, first, last, true, true, &deadline);
}

bool PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT removeFlags) {
    // WM_QUIT comes back as 0 and counts as a message; -1, for nothing found or a bad filter,
    // becomes false.
    return Retrieve(msg, filter, first, last, (removeFlags & PM_REMOVE) != 0, false, nullptr) >=
           0;
}

bool WaitMessageTimeout(std::uint32_t timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    MSG m{};
    return Retrieve(&m, nullptr, 0, 0, false, true, &deadline) >= 0;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) return 0;
    // Tested before the window check, because a thread timer has no window but may have a
    // procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (msg->hwnd == nullptr) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(h);
            return 0;
        case WM_PAINT:
            ValidateRect(h, nullptr);
            return 0;
        default:
            return 0;
    }
}

bool PumpMessagesUntil(const std::function<bool()>& done, std::uint32_t timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done && done()) return true;
        MSG m{};
        int r = Retrieve(&m, nullptr, 0, 0, true, true, &deadline, true);
        if (r == 2) continue;
        // A last check, since the condition may have become true during the wait, for instance
        // through another thread.
        if (r < 0) return done && done();
        if (r == 0) {
            PostQuitMessage(static_cast<int>(m.wParam));
            return done && done();
        }
        DispatchMessage(&m);
    }
}

int PumpPendingMessages() {
    int count = 0;
    std::set<HWND> painted;
    MSG m{};
    while (Retrieve(&m, nullptr, 0, 0, true, false, nullptr) >= 0) {
        if (m.message == WM_QUIT) {
            // Retrieval cleared the quit flag; setting it again lets the caller's own loop see it.
            // It is not counted.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.message == WM_PAINT && !painted.insert(m.hwnd).second) {
            break;  // the window did not validate itself: do not spin on it
        }
        DispatchMessage(&m);
        ++count;
    }
    return count;
}

UINT RegisterWindowMessage(const std::string& name) {
    if (name.empty()) return 0;
    auto& reg = Reg();
    std::lock_guard lk(reg.m);
    std::string key = FoldCp932(name);
    auto it = reg.messages.find(key);
    // Looked up before the range check, so names already registered keep their number once the
    // range is used up.
    if (it != reg.messages.end()) return it->second;
    if (reg.nextMessage > kRegisteredMessageLast) return 0;
    UINT number = reg.nextMessage++;
    reg.messages.emplace(key, number);
    return number;
}

// ---- Timers ---------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    constexpr UINT kMinimumElapse = 10;
    std::shared_ptr<Queue> q;
    if (h == nullptr) {
        q = CurrentQueue();
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        // The id passed in is ignored for a thread timer. The second draw below skips 0, which
        // callers read as failure.
        id = reg.nextThreadTimer++;
        if (id == 0) id = reg.nextThreadTimer++;
    } else {
        if (id == 0) return 0;
        q = QueueOf(h);
        if (!q) return 0;
    }
    UINT elapse = std::max(elapseMs, kMinimumElapse);
    std::lock_guard lk(q->m);
    if (!q->alive) return 0;
    Timer t{h, id, elapse, GetTickCount() + elapse, proc};
    // A timer is identified by window and id together, so two windows may use the same id.
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& x) { return x.hwnd == h && x.id == id; });
    if (it != q->timers.end()) {
        *it = t;
    } else {
        q->timers.push_back(t);
    }
    // The owning thread may be asleep with no limit or until a later timer; waking it makes it
    // work out its wait again.
    q->cv.notify_all();
    return id;
}

bool KillTimer(HWND h, UINT_PTR id) {
    auto q = h == nullptr ? CurrentQueue() : QueueOf(h);
    if (!q) return false;
    std::lock_guard lk(q->m);
    auto before = q->timers.size();
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    return q->timers.size() != before;
}

// ---- Painting -------------------------------------------------------------------------------

bool InvalidateRect(HWND h, const Rect* r, bool) {
    std::shared_ptr<Queue> q;
    Rect client{};
    {
        // Queue and size are read under the registry lock, which is released before the queue's
        // lock is taken.
        auto& reg = Reg();
        std::lock_guard lk(reg.m);
        auto w = FindLocked(h);
        if (!w) return false;
        if ((w->style & WS_VISIBLE) == 0) return true;  // hidden windows are not painted
        q = w->queue;
        client = Rect{0, 0, w->width, w->height};
    }
    Rect add = r ? *r : client;
    // In a 30 x 20 client area, {-5, 10, 50, 40} becomes {0, 10, 30, 20}. A rectangle wholly
    // outside ends up empty and adds nothing, yet the call succeeds.
    add.left = std::max(add.left, client.left);
    add.top = std::max(add.top, client.top);
    add.right = std::min(add.right, client.right);
    add.bottom = std::min(add.bottom, client.bottom);
    if (add.left >= add.right || add.top >= add.bottom) return true;
    std::lock_guard lk(q->m);
    auto [it, fresh] = q->dirty.emplace(FromHwnd(h), add);
    if (!fresh) {
        Rect& u = it->second;
        // Grows to the bounding rectangle: {0, 0, 10, 10} and {20, 20, 30, 30} give {0, 0, 30,
        // 30}.
        u.left = std::min(u.left, add.left);
        u.top = std::min(u.top, add.top);
        u.right = std::max(u.right, add.right);
        u.bottom = std::max(u.bottom, add.bottom);
    }
    q->cv.notify_all();
    return true;
}

bool ValidateRect(HWND h, const Rect*) {
    auto q = QueueOf(h);
    if (!q) return false;
    std::lock_guard lk(q->m);
    q->dirty.erase(FromHwnd(h));
    return true;
}

bool GetUpdateRect(HWND h, Rect* r, bool) {
    auto q = QueueOf(h);
    if (!q) return false;
    std::lock_guard lk(q->m);
    auto it = q->dirty.find(FromHwnd(h));
    if (it == q->dirty.end()) {
        // `r` is zeroed when nothing needs painting, but left untouched when the window is
        // unknown.
        if (r) *r = Rect{0, 0, 0, 0};
        return false;
    }
    if (r) *r = it->second;
    return true;
}

bool UpdateWindow(HWND h) {
    if (!IsWindow(h)) return false;
    if (GetUpdateRect(h, nullptr, false)) SendMessage(h, WM_PAINT, 0, 0);
    return true;
}

// ---- Capture, cursor, input -----------------------------------------------------------------

HWND SetCapture(HWND h) {
    auto q = CurrentQueue();
    // A stale window, or one of another thread, leaves the capture as it was.
    if (h != nullptr && QueueOf(h) != q) return nullptr;
    HWND previous;
    {
        std::lock_guard lk(q->m);
        previous = q->capture;
        q->capture = h;
    }
    // Sent after the new capture is stored and the lock dropped, so the handler sees the new
    // window from GetCapture and may call back into this queue.
    if (previous != nullptr && previous != h) {
        SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
    }
    return previous;
}

bool ReleaseCapture() {
    auto q = CurrentQueue();
    HWND previous;
    {
        std::lock_guard lk(q->m);
        previous = q->capture;
        q->capture = nullptr;
    }
    if (previous != nullptr) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() {
    auto q = CurrentQueue();
    std::lock_guard lk(q->m);
    return q->capture;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto q = CurrentQueue();
    std::lock_guard lk(q->m);
    return std::exchange(q->cursor, cursor);
}

HCURSOR GetCursor() {
    auto q = CurrentQueue();
    std::lock_guard lk(q->m);
    return q->cursor;
}

bool InjectMouse(HWND h, UINT msg, WPARAM keys, int x, int y) {
    if (msg < WM_MOUSEFIRST || msg > WM_MOUSELAST) return false;
    auto q = QueueOf(h);
    if (!q) return false;
    HWND target = h;
    {
        std::lock_guard lk(q->m);
        if (q->capture != nullptr) target = q->capture;
    }
    Point screen{x, y};
    if (!ClientToScreen(h, &screen)) return false;
    // Goes through screen coordinates because the two windows may lie anywhere. With h at 100, 50
    // and the capture window at 300, 50 on screen, the point 10, 5 becomes 110, 55 and then -190,
    // 5; GET_X_LPARAM restores the sign.
    Point local = screen;
    if (!ScreenToClient(target, &local)) return false;
    return PostWithPoint(target, msg, keys, MAKELPARAM(local.x, local.y), screen);
}

}  // namespace plat
