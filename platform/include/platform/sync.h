// Synchronisation: events, mutexes, threads and the waits on them.
//
// Handles are opaque and checked against the table of live objects; a wait on a closed or
// foreign handle returns WAIT_FAILED. Time-outs follow the platform clock (platform/time.h).
// Named objects and security attributes are not supported: a name gives null with
// ERROR_NOT_SUPPORTED; the attributes pointer is ignored.
#pragma once

#include <functional>

#include "platform/api.h"
#include "platform/time.h"
#include "platform/types.h"

namespace PLAT_VISIBLE plat {

struct KernelObject;
using HANDLE = KernelObject*;

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD STILL_ACTIVE = 0x00000103;

// Events: a manual-reset event stays signalled until ResetEvent and releases every waiter; an
// auto-reset event releases one waiter and resets itself.
HANDLE CreateEvent(void* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A mutex owned by one thread at a time; its owner may take it again and must release it as
// often as it took it.
HANDLE CreateMutex(void* attributes, BOOL initialOwner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);  // fails with ERROR_NOT_OWNER unless the caller owns it

// Threads. The handle is signalled when the routine returns; the thread keeps running when
// its handle is closed. CREATE_SUSPENDED is not supported (flags must be 0).
using THREAD_START_ROUTINE = DWORD (*)(void* parameter);
HANDLE CreateThread(void* attributes, SIZE_T stackSize, THREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);  // STILL_ACTIVE while it runs
DWORD GetCurrentThreadId();

// Starts a thread running `body`; its exit code is 0.
HANDLE StartThread(std::function<void()> body);
// Waits at most `timeoutMs` for the thread to end; when it has, closes the handle and returns
// true. Otherwise returns false and the handle stays open (threads are never killed).
bool JoinThread(HANDLE thread, DWORD timeoutMs);

// WAIT_OBJECT_0 when the object is signalled (an auto-reset event is then reset, a mutex
// taken), WAIT_TIMEOUT, or WAIT_FAILED for an invalid handle.
DWORD WaitForSingleObject(HANDLE object, DWORD timeoutMs);
// With waitAll false: WAIT_OBJECT_0 + the lowest index of a signalled object, which alone is
// acquired. With waitAll true: WAIT_OBJECT_0 once all are signalled at the same moment, all
// acquired together. WAIT_FAILED for a bad count (0, more than MAXIMUM_WAIT_OBJECTS, or a
// handle given twice with waitAll) or an invalid handle.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD timeoutMs);

BOOL CloseHandle(HANDLE object);

}  // namespace plat
