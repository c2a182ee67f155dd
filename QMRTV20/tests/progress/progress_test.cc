// The progress window of a calculation, seen as a user and a host see it: no thread while it is
// hidden; the dialog on a thread of its own while the route server works, with its text and a
// bar that moves one step a second on the clock; Cancel clicked on the dialog ending the
// calculation with -1 (a message box for the plain method only) while the route stays held and
// unpushed; the bar filled step by step before the window closes unless cancelled; and no
// thread left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "../qmrt_fixture.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/testhooks.h"
#include "platform/time.h"
#include "qmrtv20/progress.h"
#include "route_server_double.h"

namespace {

using namespace qmrt_test;
namespace fs = std::filesystem;

// The ids of the process's threads. Tests compare sets, not counts: a thread joined just
// before (the last test's) may still be listed for a moment, since the kernel wakes the joiner
// before it takes the ended thread out of the task list.
std::set<std::string> Threads() {
    std::set<std::string> ids;
    for (const auto& e : fs::directory_iterator("/proc/self/task")) ids.insert(e.path().filename().string());
    return ids;
}

// The threads now running that were not there at `before`.
std::set<std::string> ThreadsSince(const std::set<std::string>& before) {
    std::set<std::string> added;
    for (const auto& id : Threads())
        if (!before.contains(id)) added.insert(id);
    return added;
}

// Waits (in real time) until `done` holds. The bound is one that only a hang reaches: on a loaded
// machine the dialog's thread may be long in coming.
template <class F>
bool Eventually(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// True once every thread started since `before` has gone (a joined one may linger a moment).
bool NoThreadLeftSince(const std::set<std::string>& before) {
    return Eventually([&] { return ThreadsSince(before).empty(); });
}


// The dialog's item with the given id, found where a user would see it.
HWND ItemOf(HWND dlg, int id) {
    for (int x = 0; x < 400; x += 4)
        for (int y = 0; y < 200; y += 4) {
            Point p{x, y};
            HWND h = ChildWindowFromPoint(dlg, &p);
            if (h != dlg && GetWindowLongPtr(h, GWLP_ID) == id) return h;
        }
    return nullptr;
}

// The text of a dialog item, answered by the dialog's thread.
std::string TextOfItem(HWND dlg, int id) {
    char buf[qmrt::kProgressTextBlock] = {};
    HWND item = ItemOf(dlg, id);
    if (!item) return "(no item)";
    SendMessage(item, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return buf;
}

int BarPos(HWND dlg) { return static_cast<int>(SendMessage(ItemOf(dlg, qmrt::kIdProgressBar), PBM_GETPOS, 0, 0)); }

// Clicks a button of the dialog as a user does: pressed and released over it.
void Click(HWND dlg, int id) {
    HWND b = ItemOf(dlg, id);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(InjectMouse(b, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5));
    ASSERT_TRUE(InjectMouse(b, WM_LBUTTONUP, 0, 5, 5));
}

// A timer of the test's own on the dialog, beside the bar's.
constexpr UINT_PTR kProbeTimer = 77;

// Moves a manual clock for whoever sleeps on it while the caller waits: whenever two threads
// are blocked on the platform (the calculating thread waiting for the progress thread, and that
// one pausing), the clock moves 5 ms. Counts the milliseconds it moved. A move and its count
// happen under one lock, so that Take() never sees a move whose count is still to come: the
// last pause of a fill may wake the sleeper, and the caller, before the mover runs on.
class ClockMover {
public:
    explicit ClockMover(ManualClock& clock)
        : thread_([this, &clock] {
              while (!stop_) {
                  if (testhooks::BlockedWaits() >= 2) {
                      std::lock_guard lock(mu_);
                      clock.Advance(qmrt::kProgressFillStepMs);
                      moved_ += qmrt::kProgressFillStepMs;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          }) {}
    ~ClockMover() {
        stop_ = true;
        thread_.join();
    }
    std::uint64_t Take() {
        std::lock_guard lock(mu_);
        return std::exchange(moved_, 0);
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::uint64_t moved_ = 0;  // guarded by mu_
    std::thread thread_;
};

class QMRTProgress : public ::testing::Test {
protected:
    void SetUp() override {
        RouteServer() = {};
        AnswerWith(ServerRouteBlock({{1500, 120}, {2000, 200}}), 2);
        ASSERT_EQ(Put(c.d(), "RouteServerUsed", Variant::Bool(true)), "");
        ASSERT_EQ(Put(c.d(), "RouteServerURL", Text("https://route.example/calc")), "");
        for (int slot : {0, 11}) {
            auto p = RoutePointOf(c.d(), slot);
            ASSERT_EQ(Put(p.get(), "Enabled", Variant::Bool(true)), "");
        }
        c.Link(map.get(), 1);
    }
    void TearDown() override { RouteServer() = {}; }

    std::int32_t Calc(const char* method) {
        std::int32_t t = -7, d = -7, ht = -7, hd = -7, s = -7;
        std::optional<Variant> r;
        if (std::string(method).find("Sep") != std::string::npos)
            r = DispatchDriver::Borrowing(c.d()).CallByName(
                method, {Variant::RefI4(&t), Variant::RefI4(&d), Variant::RefI4(&ht), Variant::RefI4(&hd),
                         Variant::RefI4(&s)});
        else
            r = DispatchDriver::Borrowing(c.d()).CallByName(
                method, {Variant::RefI4(&t), Variant::RefI4(&d), Variant::RefI4(&s)});
        EXPECT_TRUE(r);
        return r ? r->i4() : 99;
    }

    ModalScript modal;
    RunningCtrl c;
    ComPtr<RouteMapRecorder> map = RouteMapRecorder::Make();
};

TEST_F(QMRTProgress, HiddenProgressStartsNoThreadAndShowsNoWindow) {
    const auto before = Threads();
    std::size_t startedDuring = 99;
    HWND shown = reinterpret_cast<HWND>(1);
    RouteServer().whileCalculating = [&] {
        startedDuring = ThreadsSince(before).size();
        shown = c.ctrl->ProgressWindow();
    };
    EXPECT_EQ(Calc("CalcRoute"), 0);
    EXPECT_EQ(startedDuring, 0u);
    EXPECT_EQ(shown, nullptr);
    EXPECT_TRUE(modal.records().empty());
}

TEST_F(QMRTProgress, WindowRunsOnItsOwnThreadWithTextAndTimedBarThenFillsBeforeClosing) {
    ASSERT_EQ(Put(c.d(), "ProgressVisible", Variant::Bool(true)), "");
    ManualClock clock(100000);
    ClockMover mover(clock);
    const auto before = Threads();
    RouteServer().whileCalculating = [&] {
        // The handshake is over: the dialog exists, shown at the screen's corner, on a thread of
        // its own.
        const HWND dlg = c.ctrl->ProgressWindow();
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(IsWindowVisible(dlg));
        Rect r{};
        ASSERT_TRUE(GetWindowRect(dlg, &r));
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(ThreadsSince(before).size(), 1u);
        EXPECT_TRUE(Eventually([&] { return TextOfItem(dlg, qmrt::kIdProgressText) == Sjis("経路計算中......."); }));
        EXPECT_EQ(GetWindowText(ItemOf(dlg, qmrt::kIdProgressCancel)), Sjis("キャンセル"));
        // One step a second on the clock.
        EXPECT_EQ(BarPos(dlg), 0);
        for (int second = 1; second <= 3; ++second) {
            clock.Advance(qmrt::kProgressTimerMs);
            EXPECT_TRUE(Eventually([&] { return BarPos(dlg) == second; })) << second;
        }
        mover.Take();
    };
    EXPECT_EQ(Calc("CalcRoute"), 0);
    // Closing ran the bar from 3 to its end, 5 ms on the clock after each of the 177 steps.
    EXPECT_GE(mover.Take(), 177u * qmrt::kProgressFillStepMs);
    EXPECT_EQ(c.ctrl->ProgressWindow(), nullptr);
    EXPECT_TRUE(NoThreadLeftSince(before)) << ThreadsSince(before).size() << " thread(s) left";
    EXPECT_TRUE(modal.records().empty());
    EXPECT_EQ(map->Take(), "Res(1:none) Res(1:" + std::to_string(c.ctrl->HeldResultSize()) + ") Vis(1:1)");
}

TEST_F(QMRTProgress, CancelClickedOnTheDialogEndsTheCalculationWithMinusOne) {
    ASSERT_EQ(Put(c.d(), "ProgressVisible", Variant::Bool(true)), "");
    ManualClock clock(100000);
    ClockMover mover(clock);
    const auto before = Threads();
    int barAtCancel = -1, barLater = -1;
    bool openAfterCancel = false;
    RouteServer().whileCalculating = [&] {
        const HWND dlg = c.ctrl->ProgressWindow();
        ASSERT_NE(dlg, nullptr);
        clock.Advance(qmrt::kProgressTimerMs);
        ASSERT_TRUE(Eventually([&] { return BarPos(dlg) == 1; }));
        Click(dlg, qmrt::kIdProgressCancel);
        ASSERT_TRUE(Eventually([&] { return c.ctrl->IsCancelled(); }));
        barAtCancel = BarPos(dlg);
        // The bar stops, the window stays while the server works on. A probe timer, set on the
        // dialog after the bar's own and due with it, shows when the dialog's thread has taken
        // its due timers (in the order they were set) since the clock moved.
        static std::atomic<bool> probed;
        probed = false;
        ASSERT_EQ(SetTimer(dlg, kProbeTimer, qmrt::kProgressTimerMs,
                           [](HWND, UINT, UINT_PTR, std::uint32_t) { probed = true; }),
                  kProbeTimer);
        clock.Advance(3 * qmrt::kProgressTimerMs);
        ASSERT_TRUE(Eventually([&] { return probed.load(); }));
        KillTimer(dlg, kProbeTimer);
        barLater = BarPos(dlg);
        openAfterCancel = IsWindow(dlg) && IsWindowVisible(dlg);
        mover.Take();
    };
    EXPECT_EQ(Calc("CalcRoute"), -1);
    EXPECT_EQ(barAtCancel, 1);
    EXPECT_EQ(barLater, 1);
    EXPECT_TRUE(openAfterCancel);
    // Closed without the fill: the clock never had to move.
    EXPECT_EQ(mover.Take(), 0u);
    EXPECT_TRUE(NoThreadLeftSince(before)) << ThreadsSince(before).size() << " thread(s) left";
    // The user is told; the route the server sent stays held but is neither pushed nor read.
    ASSERT_EQ(modal.records().size(), 1u);
    EXPECT_EQ(modal.records()[0].text, Sjis("経路計算処理はキャンセルされました。"));
    EXPECT_NE(c.ctrl->HeldResult(), nullptr);
    EXPECT_EQ(map->Take(), "Res(1:none)");
    EXPECT_EQ(RouteServer().freed, RouteServer().handedOut);

    // The highway-figure method is cancelled without a message box; its route is released by
    // the next calculation.
    RouteServer().whileCalculating = [&] {
        const HWND dlg = c.ctrl->ProgressWindow();
        ASSERT_NE(dlg, nullptr);
        Click(dlg, qmrt::kIdProgressCancel);
        ASSERT_TRUE(Eventually([&] { return c.ctrl->IsCancelled(); }));
    };
    EXPECT_EQ(Calc("CalcRouteSep"), -1);
    EXPECT_EQ(modal.records().size(), 1u);
    EXPECT_EQ(map->Take(), "Res(1:none)");
    EXPECT_EQ(mover.Take(), 0u);

    // The next calculation starts with the flag cleared and goes through.
    RouteServer().whileCalculating = nullptr;
    EXPECT_EQ(Calc("CalcRoute2"), 0);
    EXPECT_EQ(c.ctrl->HeldResult(), nullptr);
    EXPECT_GE(mover.Take(), 180u * qmrt::kProgressFillStepMs);
    EXPECT_EQ(Calc("CalcRoute"), 0);
    EXPECT_EQ(map->Take(), "Res(1:none) Res(1:" + std::to_string(c.ctrl->HeldResultSize()) + ") Vis(1:1)");
    EXPECT_TRUE(NoThreadLeftSince(before)) << ThreadsSince(before).size() << " thread(s) left";
    EXPECT_EQ(modal.records().size(), 1u);
}

}  // namespace
