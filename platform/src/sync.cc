/*
 * Emulates Win32-style events, mutexes and threads on top of the standard library. A handle is the
 * address of a KernelObject that a global table keeps alive until CloseHandle, and one mutex with
 * one condition variable guards the state of every object. Waits collect shared references to
 * their objects, then sleep until a condition over them holds, and take the objects in the same
 * locked step. Code that makes a condition true (setting an event, releasing a mutex, ending a
 * thread) changes the state under the lock and then notifies everyone. The manual clock shares
 * this lock and condition variable through the accessors in internal.
 */
#include "platform/sync.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "internal.h"
#include "platform/error.h"
#include "platform/testhooks.h"

namespace plat {

// One struct serves the three kinds; which fields mean anything depends on `kind`. Once the handle
// is out, the changing fields are read and written under SyncState::mu.
struct KernelObject {
    enum class Kind { Event, Mutex, Thread };
    explicit KernelObject(Kind k) : kind(k) {}
    // A std::thread destroyed while joinable ends the process, so a thread still attached when the
    // last reference goes is let loose here.
    ~KernelObject() {
        if (thread.joinable()) thread.detach();
    }

    Kind kind;
    // event
    bool manualReset = false;
    bool signalled = false;
    // mutex
    DWORD owner = 0;
    // How many times the owner has taken the mutex; 0 means free, whatever `owner` holds.
    DWORD recursion = 0;
    // thread
    std::thread thread;
    DWORD threadId = 0;
    bool finished = false;
    // GetExitCodeThread reports STILL_ACTIVE until the thread's body returns and its code is
    // stored.
    DWORD exitCode = STILL_ACTIVE;
};

namespace {

struct SyncState {
    std::mutex mu;
    std::condition_variable changed;
    // The table's reference keeps an object alive while its handle is open. Waits and running
    // threads hold references of their own, so closing a handle does not pull the object from
    // under them.
    std::unordered_map<KernelObject*, std::shared_ptr<KernelObject>> live;
    std::size_t blocked = 0;
    std::uint64_t wakes = 0;
};

// Never destroyed: threads that outlive main may still use it.
SyncState& state() {
    static SyncState* s = new SyncState;
    return *s;
}

// Ids start at 1 because 0 stands for "no id yet" in t_threadId and "no owner" in a mutex.
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// The caller must hold SyncState::mu. The handle is only compared with the keys, not dereferenced,
// so a null or unknown one gives null.
std::shared_ptr<KernelObject> lookup(HANDLE h) {
    auto& live = state().live;
    auto it = live.find(h);
    return it == live.end() ? nullptr : it->second;
}

HANDLE enter(std::shared_ptr<KernelObject> obj) {
    std::lock_guard lock(state().mu);
    // Read the address before the move in the next line empties `obj`.
    HANDLE h = obj.get();
    state().live.emplace(h, std::move(obj));
    return h;
}

// Tells whether a wait by thread `tid` could take the object now, without changing it. A mutex is
// also ready for its own owner, which makes it recursive.
bool ready(const KernelObject& o, DWORD tid) {
    switch (o.kind) {
        case KernelObject::Kind::Event:
            return o.signalled;
        case KernelObject::Kind::Mutex:
            return o.recursion == 0 || o.owner == tid;
        case KernelObject::Kind::Thread:
            return o.finished;
    }
    return false;
}

// Applies the effect of a successful wait; call it only after ready() said yes and under the same
// lock. An auto-reset event goes back to unsignalled, so one SetEvent lets one wait through. A
// mutex taken twice by its owner reaches recursion 2 and needs two ReleaseMutex calls.
void acquire(KernelObject& o, DWORD tid) {
    if (o.kind == KernelObject::Kind::Event && !o.manualReset) o.signalled = false;
    if (o.kind == KernelObject::Kind::Mutex) {
        o.owner = tid;
        ++o.recursion;
    }
}

HANDLE startThread(std::function<DWORD()> body, DWORD* threadId) {
    auto obj = std::make_shared<KernelObject>(KernelObject::Kind::Thread);
    obj->threadId = g_nextThreadId++;
    std::thread t;
    try {
        // The lambda holds its own reference, so the object outlives a handle closed while the
        // thread runs. An exception that escapes `body` ends the process, as with any std::thread.
        t = std::thread([obj, body = std::move(body)]() mutable {
            t_threadId = obj->threadId;
            const DWORD code = body();
            // The exit code and `finished` change under one lock, so a waiter that sees the thread
            // finished also reads its final code.
            std::lock_guard lock(state().mu);
            obj->finished = true;
            obj->exitCode = code;
            state().changed.notify_all();
        });
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = obj->threadId;
    {
        std::lock_guard lock(state().mu);
        // The std::thread must be in the object before enter() publishes the handle, since
        // CloseHandle decides from it whether to join or detach.
        obj->thread = std::move(t);
    }
    return enter(std::move(obj));
}

}  // namespace

namespace internal {
std::mutex& SyncMutex() { return state().mu; }
std::condition_variable& SyncChanged() { return state().changed; }
std::size_t& BlockedWaitCount() { return state().blocked; }
std::uint64_t& WaitWakeCount() { return state().wakes; }
}  // namespace internal

namespace testhooks {
std::size_t BlockedWaits() {
    std::lock_guard lock(state().mu);
    return state().blocked;
}

std::uint64_t WaitWakeups() {
    std::lock_guard lock(state().mu);
    return state().wakes;
}

// Wakes the sleepers without changing anything that their conditions look at.
void WakeWaits() {
    std::lock_guard lock(state().mu);
    state().changed.notify_all();
}
}  // namespace testhooks

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char* name) {
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto obj = std::make_shared<KernelObject>(KernelObject::Kind::Event);
    obj->manualReset = manualReset;
    obj->signalled = initialState;
    return enter(std::move(obj));
}

namespace {
// Notifies all sleepers, not one: the condition variable is shared by every object, so a single
// wake could go to a thread waiting for something else. Resetting makes no wait ready and needs no
// wake.
BOOL setEvent(HANDLE h, bool on) {
    std::lock_guard lock(state().mu);
    auto obj = lookup(h);
    if (!obj || obj->kind != KernelObject::Kind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    obj->signalled = on;
    if (on) state().changed.notify_all();
    return 1;
}
}  // namespace

BOOL SetEvent(HANDLE event) { return setEvent(event, true); }
BOOL ResetEvent(HANDLE event) { return setEvent(event, false); }

HANDLE CreateMutex(void*, BOOL initialOwner, const char* name) {
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto obj = std::make_shared<KernelObject>(KernelObject::Kind::Mutex);
    // No lock is needed yet, because no other thread can know the object before enter().
    if (initialOwner) acquire(*obj, GetCurrentThreadId());
    return enter(std::move(obj));
}

BOOL ReleaseMutex(HANDLE mutex) {
    const DWORD tid = GetCurrentThreadId();
    std::lock_guard lock(state().mu);
    auto obj = lookup(mutex);
    if (!obj || obj->kind != KernelObject::Kind::Mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (obj->recursion == 0 || obj->owner != tid) {
        SetLastError(ERROR_NOT_OWNER);
        return 0;
    }
    // Only the release that matches the first acquisition frees the mutex; the inner ones just
    // count down.
    if (--obj->recursion == 0) {
        obj->owner = 0;
        state().changed.notify_all();
    }
    return 1;
}

HANDLE CreateThread(void*, SIZE_T, THREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* threadId) {
    if (!start || flags != 0) {
        SetLastError(start ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return startThread([start, parameter] { return start(parameter); }, threadId);
}

HANDLE StartThread(std::function<void()> body) {
    if (!body) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return startThread(
        [body = std::move(body)]() -> DWORD {
            body();
            return 0;
        },
        nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    std::lock_guard lock(state().mu);
    auto obj = lookup(thread);
    if (!obj || obj->kind != KernelObject::Kind::Thread || !exitCode) {
        SetLastError(obj ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    *exitCode = obj->exitCode;
    return 1;
}

// Threads started here get their id before their body runs. Others, such as the main thread, draw
// one on their first call and keep it.
DWORD GetCurrentThreadId() {
    if (t_threadId == 0) t_threadId = g_nextThreadId++;
    return t_threadId;
}

// Waits for the thread and closes its handle on success; after a timeout the handle stays open for
// another try. The check has its own scope because the wait locks the same non-recursive mutex.
bool JoinThread(HANDLE thread, DWORD timeoutMs) {
    {
        std::lock_guard lock(state().mu);
        auto obj = lookup(thread);
        if (!obj || obj->kind != KernelObject::Kind::Thread) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
    }
    if (WaitForSingleObject(thread, timeoutMs) != WAIT_OBJECT_0) return false;
    CloseHandle(thread);
    return true;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs) {
    return WaitForMultipleObjects(1, &object, 0, timeoutMs);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD timeoutMs) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const DWORD tid = GetCurrentThreadId();
    std::unique_lock lock(state().mu);
    std::vector<std::shared_ptr<KernelObject>> objs;
    objs.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto obj = lookup(objects[i]);
        if (!obj) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // A wait for all refuses duplicates: ready() would pass an auto-reset event twice on one
        // signal.
        if (waitAll) {
            for (const auto& earlier : objs) {
                if (earlier == obj) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
            }
        }
        objs.push_back(std::move(obj));
    }
    DWORD index = 0;
    // Testing and taking happen under the lock in one step. In wait-all mode nothing is taken
    // until every object is ready, so a partly satisfied wait holds nothing. Otherwise the lowest
    // ready position wins: with objects 1 and 2 ready the result is WAIT_OBJECT_0 + 1.
    const bool signalled = internal::WaitUntil(lock, internal::DeadlineAfter(timeoutMs), [&] {
        if (waitAll) {
            for (const auto& o : objs) {
                if (!ready(*o, tid)) return false;
            }
            for (const auto& o : objs) acquire(*o, tid);
            return true;
        }
        for (DWORD i = 0; i < count; ++i) {
            if (ready(*objs[i], tid)) {
                acquire(*objs[i], tid);
                index = i;
                return true;
            }
        }
        return false;
    });
    return signalled ? WAIT_OBJECT_0 + index : WAIT_TIMEOUT;
}

// Closing a running thread's handle does not stop the thread; it is detached. A finished one is
// joined, except when a thread closes its own handle, as joining itself could not end.
BOOL CloseHandle(HANDLE object) {
    std::shared_ptr<KernelObject> obj;
    std::thread finished;
    {
        std::lock_guard lock(state().mu);
        auto it = state().live.find(object);
        if (it == state().live.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        obj = std::move(it->second);
        state().live.erase(it);
        if (obj->thread.joinable()) {
            if (obj->finished && obj->thread.get_id() != std::this_thread::get_id()) {
                finished = std::move(obj->thread);
            } else {
                obj->thread.detach();
            }
        }
    }
    // Joined after the lock is released: the ending thread still destroys what its body captured,
    // and a destructor there may need the same lock.
    if (finished.joinable()) finished.join();
    return 1;
}

}  // namespace plat
