// Shared pieces of the platform library's implementation.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat::internal {

// ---- clock and waiting ----

// The one lock and condition that every synchronisation object and the manual clock share:
// any change of state notifies all waiters, which then look again.
std::mutex& SyncMutex();
std::condition_variable& SyncChanged();
// Threads now blocked in WaitUntil, and how often such a thread has woken and looked again;
// guarded by SyncMutex.
std::size_t& BlockedWaitCount();
std::uint64_t& WaitWakeCount();

inline constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();

std::uint64_t NowMs();  // platform clock, milliseconds
bool ClockIsManual();

inline std::uint64_t DeadlineAfter(DWORD timeoutMs) {
    return timeoutMs == 0xFFFFFFFF ? kNoDeadline : NowMs() + timeoutMs;
}

// With SyncMutex held through `lock`: waits until pred() holds (true) or the platform clock
// reaches `deadline` (false).
template <class Pred>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::uint64_t deadline, Pred pred) {
    for (;;) {
        if (pred()) return true;
        const std::uint64_t now = NowMs();
        if (deadline != kNoDeadline && now >= deadline) return false;
        ++BlockedWaitCount();
        if (deadline == kNoDeadline || ClockIsManual()) {
            SyncChanged().wait(lock);
        } else {
            SyncChanged().wait_for(lock, std::chrono::milliseconds(deadline - now));
        }
        --BlockedWaitCount();
        ++WaitWakeCount();
    }
}

// ---- native files ----

// Runs the test hook before an atomic rename; false when the hook asks to fail.
bool BeforeReplace(const std::string& temp, const std::string& target);

// Writes `data` to `target` through a temporary file in the same folder (mode `mode`, or the
// replaced file's mode, or 0666 less the umask when mode is negative): write, fsync, rename,
// fsync of the folder. Sets the last error and returns false on failure, leaving the old file.
bool WriteAtomicNative(const std::string& target, std::string_view data, int mode);

// A temporary file beside `target`, opened for writing; returns its descriptor and path.
int CreateTempBeside(const std::string& target, std::string& tempPath, mode_t createMode);
// fsync the temporary file, apply the mode, rename it over the target, fsync the folder.
bool CommitTemp(int fd, const std::string& temp, const std::string& target, int mode);

// Creates the folders of a native path as needed, each with `mode`.
bool MakeFolders(const std::string& folder, mode_t mode);

// ---- names ----

// `folder` + "/" + `name` (just `name` when folder is empty).
std::string JoinPath(const std::string& folder, const std::string& name);

bool EqualNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace plat::internal
