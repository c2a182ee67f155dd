// The times of a benchmark's data set as a host would meet them. The route store keeps what it
// read from a file of the data set only when the file's last change (modification or status
// change) lay more than 2.1 s before it was noted; a file changed more recently is opened and
// read again on every use. A host's data set was written long before it calculates, so the
// settled cases wait, once after their data set was written, until every file and folder of it
// lies well behind that window; the cases of "just after a change" set every time of the data
// set to now before each timed step, so that each step really falls inside the window.
//
// Status change times cannot be set back, so waiting is the only way to a settled data set that
// uses no hook of the store. The bytes the process read through read calls (/proc/self/io)
// tell the two apart: a settled calculation takes its blocks from the data it kept.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace benchtimes {

// Past the store's window (2.1 s) with room for the lag of file times behind the clock.
inline constexpr std::int64_t kSettleNanoseconds = 2'600'000'000;

inline std::int64_t WallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline std::int64_t Nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The folder itself and everything below it.
inline std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> out{folder};
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        out.push_back(e.path().string());
    return out;
}

// The latest modification or status change of the folder and of everything below it.
inline std::int64_t LatestChange(const std::vector<std::string>& entries) {
    std::int64_t latest = 0;
    for (const std::string& p : entries) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        latest = std::max({latest, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)});
    }
    return latest;
}

// Sleeps until every file and folder of the data set has settled (at once when it has).
inline void WaitUntilSettled(const std::string& folder) {
    const std::int64_t due = LatestChange(EntriesOf(folder)) + kSettleNanoseconds;
    const std::int64_t now = WallNanoseconds();
    if (due > now) std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
}

// Sets the access and modification times of every entry to now (which makes their status
// change time now as well): the data set as it is right after it was written.
inline void TouchAll(const std::vector<std::string>& entries) {
    const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    for (const std::string& p : entries)
        if (::utimensat(AT_FDCWD, p.c_str(), now, AT_SYMLINK_NOFOLLOW) != 0) std::abort();
}

// The bytes this process has read through read calls so far (rchar of /proc/self/io); -1 when
// the system does not tell.
inline std::int64_t BytesRead() {
    std::FILE* f = std::fopen("/proc/self/io", "r");
    if (f == nullptr) return -1;
    char line[128];
    std::int64_t bytes = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        long long v = 0;
        if (std::sscanf(line, "rchar: %lld", &v) == 1) bytes = v;
    }
    std::fclose(f);
    return bytes;
}

}  // namespace benchtimes
