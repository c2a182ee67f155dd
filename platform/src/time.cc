/*
 * Provides ticks, local time and sleeping, from either the system's clocks or a manual clock that
 * stands still until it is advanced. The installed manual clock is a global atomic pointer, null
 * when the system's clocks are in use, and readers load it without a lock. Installing, advancing
 * and removing it happen under the lock that the waits in sync use and then notify the sleepers,
 * so that they look at the time again.
 */
#include "platform/time.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "internal.h"

namespace plat {
namespace {

struct ManualState {
    std::atomic<std::uint64_t> now;
    std::uint64_t startTick;
    std::int64_t localStartMs;  // local date and time at startTick, ms since 1970-01-01 00:00
};

std::atomic<ManualState*> g_manual{nullptr};

// Monotonic time, so ticks do not jump when the system's date is set.
std::uint64_t systemTickMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// The day of the week is ignored. 2000-01-01 00:00 is day 10957, which gives 10957 * 86400000 =
// 946684800000.
std::int64_t toLocalMs(const SYSTEMTIME& t) {
    using namespace std::chrono;
    const year_month_day ymd{year{t.wYear}, month{t.wMonth}, day{t.wDay}};
    if (!ymd.ok() || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999) {
        throw std::invalid_argument("ManualClock: invalid local time");
    }
    const std::int64_t days = sys_days{ymd}.time_since_epoch().count();
    return days * 86400000 + ((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * 1000LL +
           t.wMilliseconds;
}

SYSTEMTIME fromLocalMs(std::int64_t ms) {
    using namespace std::chrono;
    // floor, unlike division, rounds down before 1970 too, so `rest` is not negative: -1 ms is day
    // -1 with 86399999 left, 1969-12-31 23:59:59.999.
    const sys_days day{floor<days>(milliseconds{ms})};
    const year_month_day ymd{day};
    std::int64_t rest = ms - day.time_since_epoch().count() * 86400000LL;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    t.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    t.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    t.wDayOfWeek = static_cast<WORD>(weekday{day}.c_encoding());
    t.wMilliseconds = static_cast<WORD>(rest % 1000);
    rest /= 1000;
    t.wSecond = static_cast<WORD>(rest % 60);
    rest /= 60;
    t.wMinute = static_cast<WORD>(rest % 60);
    t.wHour = static_cast<WORD>(rest / 60);
    return t;
}

// The third value is the day of the week: Saturday, 1 January 2000, midnight.
constexpr SYSTEMTIME kDefaultLocalStart{2000, 1, 6, 1, 0, 0, 0, 0};

}  // namespace

namespace internal {

std::uint64_t NowMs() {
    // Load the pointer once and test that copy; a second load could find the clock already
    // removed.
    ManualState* m = g_manual.load(std::memory_order_acquire);
    return m ? m->now.load(std::memory_order_acquire) : systemTickMs();
}

bool ClockIsManual() { return g_manual.load(std::memory_order_acquire) != nullptr; }

}  // namespace internal

// Keeps the low 32 bits, so it wraps to 0 after about 49.7 days. Compare such ticks by unsigned
// subtraction.
DWORD GetTickCount() { return static_cast<DWORD>(internal::NowMs()); }
std::uint64_t GetTickCount64() { return internal::NowMs(); }

void GetLocalTime(SYSTEMTIME* out) {
    if (!out) return;
    if (ManualState* m = g_manual.load(std::memory_order_acquire)) {
        const std::uint64_t elapsed = m->now.load() - m->startTick;
        *out = fromLocalMs(m->localStartMs + static_cast<std::int64_t>(elapsed));
        return;
    }
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    out->wYear = static_cast<WORD>(local.tm_year + 1900);
    out->wMonth = static_cast<WORD>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    out->wDay = static_cast<WORD>(local.tm_mday);
    out->wHour = static_cast<WORD>(local.tm_hour);
    out->wMinute = static_cast<WORD>(local.tm_min);
    // tm_sec can be 60 in a leap second, which is reported as 59.
    out->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    out->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

void Sleep(DWORD ms) {
    if (!internal::ClockIsManual()) {
        if (ms == 0) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        return;
    }
    std::unique_lock lock(internal::SyncMutex());
    // The condition is never true, so only the deadline can end this wait; under a manual clock
    // another thread has to advance the time.
    internal::WaitUntil(lock, internal::DeadlineAfter(ms), [] { return false; });
}

ManualClock::ManualClock(std::uint64_t startTick) : ManualClock(startTick, kDefaultLocalStart) {}

ManualClock::ManualClock(std::uint64_t startTick, const SYSTEMTIME& localStart) {
    auto* state = new ManualState;
    state->now = startTick;
    state->startTick = startTick;
    try {
        // An invalid start time throws before anything is installed, so the clock in use stays as
        // it was.
        state->localStartMs = toLocalMs(localStart);
    } catch (...) {
        delete state;
        throw;
    }
    std::lock_guard lock(internal::SyncMutex());
    ManualState* expected = nullptr;
    // Only one manual clock can exist at a time; a second one throws and leaves the first in
    // place.
    if (!g_manual.compare_exchange_strong(expected, state)) {
        delete state;
        throw std::logic_error("ManualClock: another manual clock is installed");
    }
    internal::SyncChanged().notify_all();
}

ManualClock::~ManualClock() {
    ManualState* state;
    {
        std::lock_guard lock(internal::SyncMutex());
        state = g_manual.exchange(nullptr);
        internal::SyncChanged().notify_all();
    }
    // Other threads may still be reading the state they loaded; it is small and is kept.
    static auto* retired = new std::vector<ManualState*>;
    retired->push_back(state);
}

void ManualClock::Advance(std::uint64_t ms) {
    // Changing the time under the lock keeps a sleeper from checking the old time and then missing
    // the notification before it falls asleep.
    std::lock_guard lock(internal::SyncMutex());
    if (ManualState* m = g_manual.load()) m->now += ms;
    internal::SyncChanged().notify_all();
}

std::uint64_t ManualClock::Now() const { return internal::NowMs(); }

}  // namespace plat
