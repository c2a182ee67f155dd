// Queues, posting across threads, sending, registered messages, the pump, paint and capture.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/win.h"
#include "window_scope.h"

using namespace plat;

namespace {

// Checks what windows receive against what was posted, sent, painted or captured. RecordProc logs
// each message it handles in g_seen with the thread that ran it, and Take and ClearSeen read and
// empty that log under g_mutex. The fixture creates a window on the test's own thread and then
// empties the log, so a test starts with its own messages. Posts and sends from other threads
// reach that window only while the test retrieves or pumps, so a test whose helper thread sends to
// it keeps the queue running before it joins the helper.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    std::thread::id thread;
};

// Guards g_seen, because RecordProc also runs off the main thread: the Orphan window is created by
// a worker, and its creation messages are logged there.
std::mutex g_mutex;
std::vector<Seen> g_seen;
// While false, RecordProc swallows WM_PAINT and the window stays due for painting. It is shared by
// the whole process, so a test that clears it must set it again before it ends.
bool g_validatePaint = true;

// The lock covers just the logging. DefWindowProc may send further messages that come back into
// this procedure on the same thread, and std::mutex can't be locked twice by one thread. WM_USER +
// 1 answers with twice its wParam, so a sender can tell a real reply from the 0 of a failed send.
LRESULT RecordProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    {
        std::lock_guard lk(g_mutex);
        g_seen.push_back({h, msg, wp, lp, std::this_thread::get_id()});
    }
    if (msg == WM_USER + 1) return static_cast<LRESULT>(wp * 2);
    if (msg == WM_PAINT && !g_validatePaint) return 0;
    return DefWindowProc(h, msg, wp, lp);
}

// Copies the logged messages numbered first to last, both ends included, in order of arrival. The
// log is left as it was, so a pump condition can call this again and again.
std::vector<Seen> Take(UINT first, UINT last) {
    std::lock_guard lk(g_mutex);
    std::vector<Seen> out;
    for (auto& s : g_seen) {
        if (s.msg >= first && s.msg <= last) out.push_back(s);
    }
    return out;
}

void ClearSeen() {
    std::lock_guard lk(g_mutex);
    g_seen.clear();
}

// Looks at the queue, which runs the messages other threads send to this one, until `done`: a
// thread that sends to this one before it goes on is never left waiting, however the call under
// test ended.
void AnswerSendsUntil(const std::atomic<bool>& done) {
    while (!done.load()) WaitMessageTimeout(1);
}

class MessageTest : public ::testing::Test {
protected:
    wintest::WindowScope scope_;
    void SetUp() override {
        WNDCLASS wc;
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = "Rec";
        ASSERT_NE(scope_.Register(wc), 0);
        win = scope_.Keep(CreateWindow("Rec", "", 0, 0, 0, 100, 80, nullptr, nullptr));
        ASSERT_NE(win, nullptr);
        // Creating the window has already logged messages of its own; they would upset the counts
        // the tests make.
        ClearSeen();
    }
    HWND win = nullptr;
};

TEST_F(MessageTest, PostsFromManyThreadsArriveInOrderPerThread) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each thread posts under its own message number and counts wParam from 0 to 499,
                // which lets the order be checked per thread. A failed assertion leaves just this
                // lambda; the pump below then misses its total and reports false.
                ASSERT_TRUE(PostMessage(win, WM_USER + 10 + t, static_cast<WPARAM>(i), 0));
            }
        });
    }
    bool all = PumpMessagesUntil(
        [] { return Take(WM_USER + 10, WM_USER + 10 + kThreads).size() == kThreads * kEach; },
        20000);
    // Joined before the result is asserted: a fatal assertion returns from the test, and
    // destroying a thread that is still joinable ends the process.
    for (auto& th : threads) th.join();
    ASSERT_TRUE(all);
    std::map<UINT, WPARAM> next;
    for (auto& s : Take(WM_USER + 10, WM_USER + 10 + kThreads)) {
        // A missing map entry starts at 0, so the first wParam expected of each number is 0 and
        // each later one is 1 higher. A lost, repeated or swapped post shows up as a mismatch.
        EXPECT_EQ(s.wp, next[s.msg]) << "message " << s.msg;
        next[s.msg] = s.wp + 1;
        EXPECT_EQ(s.thread, std::this_thread::get_id());
    }
}

TEST_F(MessageTest, GetMessageTimeoutWaitsForAPostFromAnotherThread) {
    MSG m{};
    // With nothing queued the short wait runs out and gives -1, which keeps a timeout apart from
    // the 1 of a retrieved message.
    EXPECT_EQ(GetMessageTimeout(&m, nullptr, 0, 0, 1), -1);
    std::atomic<bool> posted{false};
    std::thread poster([&] {
        // A sent message runs only inside the window thread's retrieval: once it has returned,
        // the call below is under way, and the post comes while it waits.
        SendMessage(win, WM_USER + 4, 0, 0);
        PostMessage(win, WM_USER + 3, 9, 10);
        posted = true;
    });
    int r = GetMessageTimeout(&m, nullptr, 0, 0, 20000);
    AnswerSendsUntil(posted);
    poster.join();
    ASSERT_EQ(r, 1);
    EXPECT_EQ(m.hwnd, win);
    EXPECT_EQ(m.message, WM_USER + 3);
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_EQ(m.lParam, 10);
    // The sent WM_USER + 4 ran without becoming a queue entry, so after the one post is taken
    // nothing is left to wait for.
    EXPECT_FALSE(WaitMessageTimeout(1));
}

TEST_F(MessageTest, PeekHonoursFiltersAndNoRemove) {
    HWND other = scope_.Keep(CreateWindow("Rec", "", 0, 0, 0, 10, 10, nullptr, nullptr));
    PostMessage(win, WM_USER + 1, 1, 0);
    PostMessage(other, WM_USER + 2, 2, 0);
    PostMessage(nullptr, WM_APP, 3, 0);
    MSG m{};
    // The window filter passes over the older message for win, and PM_NOREMOVE leaves the match in
    // the queue, where the last unfiltered retrieval finds it again.
    ASSERT_TRUE(PeekMessage(&m, other, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    // The range WM_APP to WM_APP picks the newest of the three posts ahead of the two older ones.
    // It belongs to no window, so its hwnd is null.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // A filter handle that names no window gives -1, a third outcome beside 1 for a message and 0
    // for WM_QUIT. A loop that merely tests for nonzero would take it for a message.
    EXPECT_EQ(GetMessage(&m, reinterpret_cast<HWND>(0x7654321), 0, 0), -1);
}

TEST_F(MessageTest, QuitComesAfterPostedMessages) {
    PostMessage(win, WM_USER, 0, 0);
    // Asked for between the two posts, yet delivered after both: the three retrievals give 1, 1
    // and 0, and the exit code 5 arrives in wParam.
    PostQuitMessage(5);
    PostMessage(win, WM_USER + 2, 0, 0);
    MSG m{};
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 5u);
    // Retrieving WM_QUIT uses it up, so it does not come a second time.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, PumpStopsAtQuitAndLeavesItForTheOuterLoop) {
    PostQuitMessage(3);
    // The condition is never true, so false comes from the quit, long before the time limit. The
    // GetMessage that follows still gets the quit with its code 3, which is how an enclosing loop
    // learns that it must end too.
    EXPECT_FALSE(PumpMessagesUntil([] { return false; }, 20000));
    MSG m{};
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MessageTest, SendOnTheSameThreadCallsDirectly) {
    // No pump runs here: the procedure is called inside SendMessage, which returns its 21 x 2 =
    // 42, and the log already holds the entry on the next line.
    EXPECT_EQ(SendMessage(win, WM_USER + 1, 21, 0), 42);
    auto seen = Take(WM_USER + 1, WM_USER + 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
}

TEST_F(MessageTest, SendFromAnotherThreadRunsOnTheWindowsThread) {
    std::atomic<LRESULT> result{0};
    std::thread sender([&] { result = SendMessage(win, WM_USER + 1, 50, 0); });
    ASSERT_TRUE(
        PumpMessagesUntil([&] { return Take(WM_USER + 1, WM_USER + 1).size() == 1; }, 20000));
    sender.join();
    // Read after the join, because the pump's condition can hold as soon as the message is logged,
    // before the sender has stored its reply. 50 doubled is 100.
    EXPECT_EQ(result.load(), 100);
    auto seen = Take(WM_USER + 1, WM_USER + 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
}

// A window on a second thread that, while handling a message sent from the main thread, sends
// one back: both sends complete.
HWND g_mainWindow = nullptr;

// Runs on the worker while the main thread is still blocked in its own SendMessage, so the nested
// send can finish just because a waiting sender goes on running sends addressed to it. With wParam
// 4, RecordProc answers 8 and this returns 9.
LRESULT EchoProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 5) return SendMessage(g_mainWindow, WM_USER + 1, wp, 0) + 1;
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(MessageTest, MutualSendsDoNotDeadlock) {
    WNDCLASS wc;
    wc.lpfnWndProc = EchoProc;
    wc.lpszClassName = "Echo";
    ASSERT_NE(scope_.Register(wc), 0);
    // Set before the worker starts, so that EchoProc reads the finished value on that thread
    // without a lock.
    g_mainWindow = win;
    std::atomic<HWND> echo{nullptr};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        echo = scope_.Keep(CreateWindow("Echo", "", 0, 0, 0, 1, 1, nullptr, nullptr));
        PumpMessagesUntil([&] { return stop.load(); }, 20000);
        // A window has to be destroyed by the thread that created it, so the worker does it before
        // it ends. The scope later sees that the handle is no longer a window and passes over it.
        DestroyWindow(echo);
    });
    while (echo.load() == nullptr) std::this_thread::yield();
    EXPECT_EQ(SendMessage(echo, WM_USER + 5, 4, 0), 9);
    stop = true;
    // Wakes the worker's pump so that it looks at its condition again. The flag is set first, so
    // the pump finds it true when the message arrives.
    PostMessage(echo, WM_NULL, 0, 0);
    worker.join();
}

TEST_F(MessageTest, SendToAWindowWhoseThreadEndedGivesZero) {
    // A window whose thread is gone can be destroyed by no thread, so it keeps its class: a class
    // of its own, registered once per process, leaves the test's classes free to go.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = "Orphan";
        return RegisterClass(wc) != 0;
    }();
    ASSERT_TRUE(registered);
    std::atomic<HWND> orphan{nullptr};
    std::thread worker([&] { orphan = CreateWindow("Orphan", "", 0, 0, 0, 1, 1, nullptr, nullptr); });
    worker.join();
    ASSERT_NE(orphan.load(), nullptr);
    // RecordProc would have answered 10. The 0 shows that the send gives up instead of waiting for
    // a thread that will not retrieve again.
    EXPECT_EQ(SendMessage(orphan, WM_USER + 1, 5, 0), 0);
    EXPECT_FALSE(PostMessage(orphan, WM_USER, 0, 0));
}

TEST(RegisteredMessages, UniqueAndStablePerName) {
    UINT a = RegisterWindowMessage("OVMapEvent0");
    UINT b = RegisterWindowMessage("OVMapEvent1");
    EXPECT_GE(a, kRegisteredMessageFirst);
    EXPECT_LE(a, kRegisteredMessageLast);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage("ovmapevent0"), a);
    EXPECT_EQ(RegisterWindowMessage("OVMapEvent1"), b);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    // Double-byte characters are not folded: "ア" (83 41) and "ャ" (83 61) stay apart.
    UINT ka = RegisterWindowMessage("\x83\x41");
    UINT kb = RegisterWindowMessage("\x83\x61");
    // The second bytes 41 and 61 are the ASCII codes of "A" and "a", so folding case byte by byte
    // would make the two names one.
    EXPECT_NE(ka, kb);

    // From several threads at once: one number per name.
    std::vector<std::thread> threads;
    std::mutex m;
    std::map<std::string, std::set<UINT>> seen;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // The threads walk through the same ten names, each starting one further on, so
                // they keep registering names that others are registering too. Thread 3, for
                // example, begins with shared3.
                std::string name = "shared" + std::to_string((i + t) % 10);
                UINT n = RegisterWindowMessage(name);
                // Locked after the registration, so the mutex guards the map alone and the
                // registrations themselves can overlap.
                std::lock_guard lk(m);
                seen[name].insert(n);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<UINT> numbers;
    for (auto& [name, set] : seen) {
        EXPECT_EQ(set.size(), 1u) << name;
        numbers.insert(*set.begin());
    }
    // Equal sizes mean that no two names were given the same number.
    EXPECT_EQ(numbers.size(), seen.size());
}

TEST_F(MessageTest, PaintComesAfterPostedMessagesWithTheUnitedRectangle) {
    ShowWindow(win, SW_SHOW);
    // Showing the window made its whole client area invalid; without this the united rectangle
    // would be the full 100 x 80.
    ValidateRect(win, nullptr);
    Rect a{10, 10, 20, 20};
    Rect b{50, 5, 200, 15};  // clipped to the 100 x 80 client area
    InvalidateRect(win, &a, false);
    InvalidateRect(win, &b, false);
    PostMessage(win, WM_USER, 0, 0);
    Rect u{};
    // The union takes the smallest left and top and the largest right and bottom: left min(10, 50)
    // = 10, top min(10, 5) = 5, right 200 cut to 100, bottom max(20, 15) = 20.
    ASSERT_TRUE(GetUpdateRect(win, &u, false));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 5);
    EXPECT_EQ(u.right, 100);
    EXPECT_EQ(u.bottom, 20);
    MSG m{};
    // The window was invalid before WM_USER was posted, but a paint is handed out after the posted
    // messages.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    // Not removed by retrieval: the window must validate itself.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessage(&m);  // DefWindowProc validates
    EXPECT_FALSE(GetUpdateRect(win, nullptr, false));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, HiddenWindowsAreNotPaintedAndSpinningPaintStops) {
    ShowWindow(win, SW_HIDE);
    InvalidateRect(win, nullptr, false);
    MSG m{};
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    ShowWindow(win, SW_SHOW);  // showing invalidates
    g_validatePaint = false;
    // The paint stays due because RecordProc does not validate, yet the pump handles it once and
    // returns instead of looping on it. The next call, with validation back on, handles the same
    // paint and clears it, and the third finds nothing.
    EXPECT_EQ(PumpPendingMessages(), 1);
    g_validatePaint = true;
    EXPECT_EQ(PumpPendingMessages(), 1);
    EXPECT_EQ(PumpPendingMessages(), 0);
    InvalidateRect(win, nullptr, false);
    ClearSeen();
    // Calls the procedure directly: the paint is logged although nothing is pumped after the
    // invalidation.
    UpdateWindow(win);
    EXPECT_EQ(Take(WM_PAINT, WM_PAINT).size(), 1u);
    EXPECT_FALSE(GetUpdateRect(win, nullptr, false));
}

TEST_F(MessageTest, DestroyDropsPostedMessagesAndPaint) {
    ShowWindow(win, SW_SHOW);
    PostMessage(win, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(win));
    MSG m{};
    // Both the posted WM_USER and the paint that showing made due are gone with the window.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageTest, CaptureRoutesInjectedMouseInput) {
    HWND top = scope_.Keep(CreateWindow("Rec", "", 0, 100, 100, 400, 300, nullptr, nullptr));
    HWND child = scope_.Keep(CreateWindow("Rec", "", WS_CHILD, 40, 30, 100, 100, top, nullptr));
    ASSERT_TRUE(InjectMouse(child, WM_LBUTTONDOWN, MK_LBUTTON, 5, 6));
    EXPECT_EQ(SetCapture(child), nullptr);
    EXPECT_EQ(GetCapture(), child);
    // The child lies at (40, 30) in top's client area, so top's point (0, 0) becomes (-40, -30)
    // for the child, which holds the capture. Coordinates must therefore be read as signed values.
    ASSERT_TRUE(InjectMouse(top, WM_MOUSEMOVE, MK_LBUTTON, 0, 0));
    EXPECT_FALSE(InjectMouse(top, WM_USER, 0, 0, 0));
    PumpPendingMessages();
    auto mouse = Take(WM_MOUSEFIRST, WM_MOUSELAST);
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0].hwnd, child);
    EXPECT_EQ(GET_X_LPARAM(mouse[0].lp), 5);
    EXPECT_EQ(GET_Y_LPARAM(mouse[0].lp), 6);
    EXPECT_EQ(mouse[1].hwnd, child);  // captured: converted into the child's client area
    EXPECT_EQ(GET_X_LPARAM(mouse[1].lp), -40);
    EXPECT_EQ(GET_Y_LPARAM(mouse[1].lp), -30);

    EXPECT_EQ(SetCapture(top), child);
    ASSERT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // Nothing is pumped after the capture changes, so these notices were delivered during the
    // calls. The window that loses the capture gets one, with the new holder in lParam or 0 on
    // release; the first SetCapture took it from nobody and sent none.
    auto changed = Take(WM_CAPTURECHANGED, WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].hwnd, child);
    EXPECT_EQ(changed[0].lp, reinterpret_cast<LPARAM>(top));
    EXPECT_EQ(changed[1].hwnd, top);
    EXPECT_EQ(changed[1].lp, 0);

    EXPECT_EQ(SetCursor(273), 0);
    EXPECT_EQ(GetCursor(), 273);
    // The cursor is not tied to this test's windows, and the first SetCursor above expects 0 as
    // the previous value, so it is put back for a repeated run.
    SetCursor(0);
}

}  // namespace
