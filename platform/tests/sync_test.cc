#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/error.h"
#include "platform/testhooks.h"
#include "platform/time.h"

namespace {

using namespace plat;

// Waits until `done` holds, looking again every millisecond. The bound is one that only a hang
// reaches: no test measures how long anything takes.
template <class F>
bool eventually(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until `n` threads are blocked in platform waits, so that their time-outs are counted
// from the clock's present value.
void untilBlocked(std::size_t n) {
    ASSERT_TRUE(eventually([n] { return testhooks::BlockedWaits() == n; }))
        << testhooks::BlockedWaits() << " blocked, not " << n;
}

// Makes `change` while the test's other threads are blocked in platform waits, then waits until
// each of them has looked again at its objects and the clock: one that the change released has
// returned from its wait by then, the others are blocked again. Returns how many still are.
// Checks that something did NOT happen read this instead of sleeping and hoping.
template <class F>
std::size_t blockedAfter(F change) {
    const std::uint64_t woken = testhooks::WaitWakeups();
    const std::size_t waiters = testhooks::BlockedWaits();
    change();
    testhooks::WakeWaits();
    EXPECT_TRUE(eventually([&] { return testhooks::WaitWakeups() >= woken + waiters; }));
    return testhooks::BlockedWaits();
}

TEST(Clock, ManualTicksAndLocalTime) {
    const SYSTEMTIME start{2024, 2, 0, 28, 23, 59, 59, 500};
    ManualClock clock(1000, start);
    EXPECT_EQ(GetTickCount(), 1000u);
    EXPECT_THROW(ManualClock second, std::logic_error);

    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wDay, 28);
    EXPECT_EQ(t.wDayOfWeek, 3);  // a Wednesday
    EXPECT_EQ(t.wMilliseconds, 500);

    clock.Advance(1000);
    EXPECT_EQ(GetTickCount64(), 2000u);
    GetLocalTime(&t);
    EXPECT_EQ((std::vector<int>{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute,
                                t.wSecond, t.wMilliseconds}),
              (std::vector<int>{2024, 2, 29, 4, 0, 0, 0, 500}));  // leap day, Thursday

    clock.Advance(0xFFFFFFFFull);
    EXPECT_EQ(GetTickCount(), 1999u);  // the 32-bit count wraps
}

TEST(Clock, InvalidStartIsRefused) {
    EXPECT_THROW(ManualClock(0, SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}), std::invalid_argument);
    ManualClock ok(5);  // the failed one left nothing installed
    EXPECT_EQ(GetTickCount(), 5u);
}

TEST(Clock, SystemTimeIsSane) {
    const DWORD a = GetTickCount();
    Sleep(2);
    EXPECT_GE(static_cast<DWORD>(GetTickCount() - a), 1u);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2024);
    EXPECT_TRUE(t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 &&
                t.wDayOfWeek <= 6);
}

TEST(Events, AutoAndManualReset) {
    HANDLE autoEv = CreateEvent(nullptr, false, true, nullptr);
    HANDLE manualEv = CreateEvent(nullptr, true, false, nullptr);
    ASSERT_TRUE(autoEv && manualEv);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);  // it reset itself

    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manualEv));
    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);  // stays set
    EXPECT_TRUE(ResetEvent(manualEv));
    EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_TIMEOUT);

    EXPECT_TRUE(CloseHandle(autoEv));
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(autoEv));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(autoEv));
    EXPECT_TRUE(CloseHandle(manualEv));

    EXPECT_EQ(CreateEvent(nullptr, false, false, "Global\\named"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Events, TimedWaitsFollowTheManualClock) {
    ManualClock clock;
    HANDLE ev = CreateEvent(nullptr, false, false, nullptr);
    std::atomic<DWORD> first{0xDEAD}, second{0xDEAD};
    HANDLE t = StartThread([&] {
        first = WaitForSingleObject(ev, 100);
        second = WaitForSingleObject(ev, INFINITE);
    });
    ASSERT_NE(t, nullptr);
    untilBlocked(1);
    EXPECT_EQ(blockedAfter([&] { clock.Advance(99); }), 1u);  // 99 ms of 100 have passed
    EXPECT_EQ(first.load(), 0xDEADu);
    clock.Advance(1);
    ASSERT_TRUE(eventually([&] { return first.load() != 0xDEAD; }));
    EXPECT_EQ(first.load(), WAIT_TIMEOUT);

    untilBlocked(1);
    EXPECT_EQ(blockedAfter([&] { clock.Advance(1000000); }), 1u);  // no time-out
    EXPECT_EQ(second.load(), 0xDEADu);
    SetEvent(ev);
    EXPECT_TRUE(JoinThread(t, INFINITE));
    EXPECT_EQ(second.load(), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);  // the waiter took the signal
    CloseHandle(ev);
}

TEST(Events, SleepFollowsTheManualClock) {
    ManualClock clock;
    std::atomic<bool> woke{false};
    HANDLE t = StartThread([&] {
        Sleep(50);
        woke = true;
    });
    untilBlocked(1);
    EXPECT_EQ(blockedAfter([&] { clock.Advance(49); }), 1u);
    EXPECT_FALSE(woke.load());
    clock.Advance(1);
    EXPECT_TRUE(JoinThread(t, INFINITE));
    EXPECT_TRUE(woke.load());
}

TEST(Events, RealTimeOutReturns) {
    HANDLE ev = CreateEvent(nullptr, true, false, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, 10), WAIT_TIMEOUT);
    CloseHandle(ev);
}

TEST(Events, AutoResetReleasesOneWaiterPerSignal) {
    HANDLE ev = CreateEvent(nullptr, false, false, nullptr);
    std::atomic<int> released{0};
    HANDLE a = StartThread([&] {
        if (WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0) ++released;
    });
    HANDLE b = StartThread([&] {
        if (WaitForSingleObject(ev, INFINITE) == WAIT_OBJECT_0) ++released;
    });
    untilBlocked(2);
    EXPECT_EQ(blockedAfter([&] { SetEvent(ev); }), 1u);  // one released, one still waiting
    ASSERT_TRUE(eventually([&] { return released.load() != 0; }));
    EXPECT_EQ(released.load(), 1);
    SetEvent(ev);
    EXPECT_TRUE(JoinThread(a, INFINITE));
    EXPECT_TRUE(JoinThread(b, INFINITE));
    EXPECT_EQ(released.load(), 2);
    CloseHandle(ev);
}

TEST(Waits, AnyAndAll) {
    HANDLE e[3] = {CreateEvent(nullptr, false, false, nullptr),
                   CreateEvent(nullptr, false, true, nullptr),
                   CreateEvent(nullptr, true, true, nullptr)};
    // Any: the lowest signalled index, and only that one is taken.
    EXPECT_EQ(WaitForMultipleObjects(3, e, false, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, e, false, 0), WAIT_OBJECT_0 + 2);
    // All: nothing is taken until every object is signalled together.
    EXPECT_EQ(WaitForMultipleObjects(3, e, true, 0), WAIT_TIMEOUT);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, true, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e[1], 0), WAIT_OBJECT_0);  // still set after the failed wait
    SetEvent(e[0]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, true, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e[1], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e[2], 0), WAIT_OBJECT_0);  // manual reset

    HANDLE twice[2] = {e[2], e[2]};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, true, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, false, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(0, e, false, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(65, e, false, 0), WAIT_FAILED);
    HANDLE bad[2] = {e[0], reinterpret_cast<HANDLE>(&twice)};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, false, 0), WAIT_FAILED);
    for (HANDLE h : e) CloseHandle(h);
}

TEST(Mutexes, OwnershipAndRecursion) {
    HANDLE m = CreateMutex(nullptr, true, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner takes it again
    std::atomic<DWORD> first{0xDEAD}, other{0xDEAD};
    std::atomic<BOOL> foreignRelease{1};
    HANDLE t = StartThread([&] {
        foreignRelease = ReleaseMutex(m);
        first = WaitForSingleObject(m, 0);
        if (first == WAIT_TIMEOUT) other = WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
    });
    ASSERT_TRUE(eventually([&] { return first.load() != 0xDEAD; }));
    EXPECT_EQ(foreignRelease.load(), 0);
    EXPECT_EQ(first.load(), WAIT_TIMEOUT);
    untilBlocked(1);  // the other thread now waits for the mutex
    BOOL released = 0;
    EXPECT_EQ(blockedAfter([&] { released = ReleaseMutex(m); }), 1u);  // still held once
    EXPECT_TRUE(released);
    EXPECT_EQ(other.load(), 0xDEADu);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(JoinThread(t, INFINITE));
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(m);
}

DWORD threadMain(void* p) {
    return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE) == WAIT_OBJECT_0 ? 42 : 1;
}

TEST(Threads, ExitCodeAndBoundedJoin) {
    HANDLE go = CreateEvent(nullptr, true, false, nullptr);
    DWORD tid = 0;
    HANDLE t = CreateThread(nullptr, 0, threadMain, go, 0, &tid);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(JoinThread(t, 20));  // not ended: the handle stays open
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(JoinThread(t, 0));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);  // closed by the join

    EXPECT_EQ(CreateThread(nullptr, 0, threadMain, go, 4 /* suspended */, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, go, 0, nullptr), nullptr);
    CloseHandle(go);
}

TEST(Threads, ClosingAHandleLeavesTheThreadRunning) {
    HANDLE go = CreateEvent(nullptr, true, false, nullptr);
    HANDLE done = CreateEvent(nullptr, true, false, nullptr);
    HANDLE t = StartThread([=] {
        WaitForSingleObject(go, INFINITE);
        SetEvent(done);
    });
    EXPECT_TRUE(CloseHandle(t));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);

    std::set<DWORD> ids;
    std::mutex mu;
    HANDLE ts[4];
    for (HANDLE& h : ts) {
        h = StartThread([&] {
            std::lock_guard lock(mu);
            ids.insert(GetCurrentThreadId());
        });
    }
    EXPECT_EQ(WaitForMultipleObjects(4, ts, true, INFINITE), WAIT_OBJECT_0);
    for (HANDLE h : ts) CloseHandle(h);
    EXPECT_EQ(ids.size(), 4u);
    CloseHandle(go);
    CloseHandle(done);
}

}  // namespace
