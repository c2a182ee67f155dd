// Timers on the kernel clock, driven by a manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/time.h"
#include "platform/win.h"
#include "window_scope.h"

using namespace plat;

namespace {

LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(h, msg, wp, lp); }

std::vector<UINT_PTR> g_fired;
void OnTimer(HWND, UINT msg, UINT_PTR id, std::uint32_t) {
    if (msg == WM_TIMER) g_fired.push_back(id);
}

class TimerTest : public ::testing::Test {
protected:
    wintest::WindowScope scope_;
    void SetUp() override {
        WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "Timed";
        ASSERT_NE(scope_.Register(wc), 0);
        g_fired.clear();
        win = scope_.Keep(CreateWindow("Timed", "", 0, 0, 0, 10, 10, nullptr, nullptr));
        ASSERT_NE(win, nullptr);
    }
    // The timer ids that can be retrieved now.
    std::vector<WPARAM> Due() {
        std::vector<WPARAM> ids;
        MSG m{};
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER) ids.push_back(m.wParam);
        }
        return ids;
    }
    ManualClock clock{1000};
    HWND win = nullptr;
};

TEST_F(TimerTest, DueAfterItsPeriodAndOnceHoweverLate) {
    ASSERT_EQ(SetTimer(win, 7, 100, nullptr), 7u);
    EXPECT_TRUE(Due().empty());
    clock.Advance(99);
    EXPECT_TRUE(Due().empty());
    clock.Advance(1);
    EXPECT_EQ(Due(), std::vector<WPARAM>{7});
    EXPECT_TRUE(Due().empty());
    clock.Advance(350);  // three periods late: one message
    EXPECT_EQ(Due(), std::vector<WPARAM>{7});
    clock.Advance(99);   // the next one counts from the retrieval
    EXPECT_TRUE(Due().empty());
    clock.Advance(1);
    EXPECT_EQ(Due(), std::vector<WPARAM>{7});
}

TEST_F(TimerTest, RestartKillAndBadArguments) {
    ASSERT_EQ(SetTimer(win, 1, 100, nullptr), 1u);
    ASSERT_EQ(SetTimer(win, 2, 30, nullptr), 2u);
    clock.Advance(60);
    ASSERT_EQ(SetTimer(win, 1, 100, nullptr), 1u);  // restarted: due at +100 from now
    clock.Advance(50);
    EXPECT_EQ(Due(), std::vector<WPARAM>{2});
    clock.Advance(50);
    EXPECT_EQ(Due(), std::vector<WPARAM>({1, 2}));
    EXPECT_TRUE(KillTimer(win, 2));
    EXPECT_FALSE(KillTimer(win, 2));
    clock.Advance(100);
    EXPECT_EQ(Due(), std::vector<WPARAM>{1});

    EXPECT_EQ(SetTimer(win, 0, 10, nullptr), 0u);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x5555), 3, 10, nullptr), 0u);
    // Periods below 10 count as 10.
    ASSERT_EQ(SetTimer(win, 4, 1, nullptr), 4u);
    KillTimer(win, 1);
    clock.Advance(9);
    EXPECT_TRUE(Due().empty());
    clock.Advance(1);
    EXPECT_EQ(Due(), std::vector<WPARAM>{4});
    // A destroyed window's timers go with it.
    DestroyWindow(win);
    clock.Advance(1000);
    EXPECT_TRUE(Due().empty());
}

TEST_F(TimerTest, ThreadTimersRunTheirProcedure) {
    UINT_PTR a = SetTimer(nullptr, 0, 50, OnTimer);
    UINT_PTR b = SetTimer(nullptr, 0, 80, OnTimer);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    clock.Advance(80);
    EXPECT_EQ(PumpPendingMessages(), 2);
    EXPECT_EQ(g_fired, std::vector<UINT_PTR>({a, b}));
    EXPECT_TRUE(KillTimer(nullptr, a));
    clock.Advance(80);
    PumpPendingMessages();
    EXPECT_EQ(g_fired, std::vector<UINT_PTR>({a, b, b}));
    EXPECT_TRUE(KillTimer(nullptr, b));
}

TEST_F(TimerTest, AClockMovedFromAnotherThreadWakesAWaitingPump) {
    ASSERT_EQ(SetTimer(win, 9, 500, nullptr), 9u);
    std::atomic<bool> moved{false};
    std::thread mover([&] {
        // A sent message runs only inside the window thread's retrieval: once it has returned,
        // the pump below is under way, and the clock moves while it waits.
        SendMessage(win, WM_USER, 0, 0);
        clock.Advance(500);
        moved = true;
    });
    MSG m{};
    int r = GetMessageTimeout(&m, nullptr, 0, 0, 20000);
    // However the pump ended, the mover's send is answered (a look at the queue runs it).
    while (!moved.load()) WaitMessageTimeout(1);
    mover.join();
    ASSERT_EQ(r, 1);
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_EQ(m.hwnd, win);
}

}  // namespace
