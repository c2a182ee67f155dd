// Time: the millisecond tick count, local time, sleeping, and a clock that tests drive.
//
// Everything in the platform that measures time (GetTickCount, GetLocalTime, Sleep and the
// time-outs of waits) reads one process-wide clock: the system's, or a ManualClock while one
// exists. A ManualClock moves only when Advance is called, and every wait whose time-out has
// then passed returns, so tests of time-outs need no real waiting.
#pragma once

#include <cstdint>

#include "platform/api.h"
#include "platform/types.h"

namespace PLAT_VISIBLE plat {

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1-12
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// Milliseconds since an arbitrary start, wrapping at 2^32 (GetTickCount) or not (64-bit form).
DWORD GetTickCount();
std::uint64_t GetTickCount64();

// The local date and time.
void GetLocalTime(SYSTEMTIME* out);

// Suspends the calling thread for `ms` milliseconds of the clock; 0 yields.
void Sleep(DWORD ms);

// A clock that tests move by hand. Constructing one installs it for the whole process until
// it is destroyed (one at a time: a second one while the first exists throws
// std::logic_error). The local time starts at `localStart` (wDayOfWeek is ignored and
// computed) and advances with the tick count.
class ManualClock {
public:
    explicit ManualClock(std::uint64_t startTick = 0);
    ManualClock(std::uint64_t startTick, const SYSTEMTIME& localStart);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Moves the clock forward and wakes every wait and sleep whose time has come.
    void Advance(std::uint64_t ms);
    std::uint64_t Now() const;
};

}  // namespace plat
