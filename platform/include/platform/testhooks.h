// Hooks that let tests reach failure paths that a healthy machine never takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/api.h"

namespace PLAT_VISIBLE plat {
namespace testhooks {

// Called by every atomic replace (AtomicFile::Commit, the registry store) after the new
// content is written and forced to the disk, just before the rename, with the native paths of
// the temporary file and the target. Returning false makes the replace fail at that point,
// as if the machine had stopped there. An empty function removes the hook.
void SetBeforeReplaceHook(
    std::function<bool(const std::string& temp, const std::string& target)> hook);

// While set, AtomicFile::CommitPair finds no hard links on the file system (link() fails with
// ENOTSUP, as on file systems that have none), so that it keeps the first file's old content
// by a copy.
void SetNoHardLinks(bool noHardLinks);

// The number of threads now blocked in a wait on a platform object or in Sleep under a
// ManualClock, so that a test can advance the clock once its waiters are in place.
std::size_t BlockedWaits();

// How often a thread blocked as above has woken and looked again at its objects and the clock.
// A thread that has woken has, by the time this count shows it, either returned or blocked again,
// so that a test can tell when its waiters have seen a change.
std::uint64_t WaitWakeups();

// Wakes every thread blocked as above, so that each looks again (and, its wait unchanged, blocks
// again).
void WakeWaits();

}  // namespace testhooks
}  // namespace plat
