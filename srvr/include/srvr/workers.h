// The download machinery that the server clients share: the workers' wake events and threads,
// their start, wake-up and bounded end, the request queue's front insertions, the download
// messages and the centre-out order of the positions of a mesh range.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "geodata/mesh.h"
#include "platform/win.h"
#include "srvr/request.h"

// The largest mesh range one download call takes: along either side, and in all.
inline constexpr std::int64_t kSrvrMaxRangeMeshes = 65536;

// A signal that releases one waiter and resets itself.
class SrvrWakeEvent {
public:
    void Set();
    void Wait();

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

// The thread part of one download worker.
struct SrvrWorkerThread {
    SrvrWakeEvent wake;
    std::thread thread;
    bool started = false;              // the thread was created
    std::atomic<bool> finished{false};  // the thread routine has returned
};

// Where ending workers announce themselves; one per client library.
struct SrvrWorkerEnd {
    std::mutex mutex;
    std::condition_variable cv;
};

// Starts the worker's thread: until the client's shutdown flag is set it waits for its wake
// event and then runs `run` (the job loop); on leaving it sets its finished flag. False, with
// the worker left without a thread, when the thread cannot be created.
bool SrvrStartWorkerThread(SrvrWorkerThread& t, const SrvrClient& client, SrvrWorkerEnd& end,
                           std::function<void()> run);

// True while the worker's thread runs.
inline bool SrvrWorkerRunning(const SrvrWorkerThread& t) {
    return t.started && !t.finished.load();
}

// Sets the client's shutdown flag, wakes every worker and waits for them at most `boundMs`.
// Workers that ended are joined and `ended[i]` set; a worker still inside a request after the
// bound is detached (never killed) and keeps its state, which its owner must then never free.
// A worker without a thread counts as ended. True when every worker ended.
bool SrvrStopWorkerThreads(SrvrClient& client, SrvrWorkerEnd& end, SrvrWorkerThread* const* workers, int n,
                           int boundMs, bool* ended);

// A client's workers (each a SrvrWorkerThread, allocated with new): stops them as
// SrvrStopWorkerThreads does and deletes those that ended. A worker still inside a request after
// the bound keeps its state and its place in the array.
template <class Worker, std::size_t N>
void SrvrStopWorkers(SrvrClient& client, SrvrWorkerEnd& end, Worker* (&workers)[N], int boundMs) {
    SrvrWorkerThread* threads[N];
    for (std::size_t i = 0; i < N; ++i) threads[i] = workers[i];
    bool ended[N];
    SrvrStopWorkerThreads(client, end, threads, static_cast<int>(N), boundMs, ended);
    for (std::size_t i = 0; i < N; ++i) {
        if (!ended[i]) continue;
        delete workers[i];
        workers[i] = nullptr;
    }
}

// Wakes every running worker of a client, unless its queue is empty.
template <class Worker, std::size_t N>
void SrvrWakeWorkers(Worker* const (&workers)[N], const std::atomic<int>& queueCount) {
    if (queueCount.load() == 0) return;
    for (Worker* w : workers)
        if (w != nullptr && SrvrWorkerRunning(*w)) w->wake.Set();
}

// Posts a download message (wParam the result, lParam the requests still queued) unless the
// window or the message is 0.
void SrvrPostResult(plat::HWND window, plat::UINT message, std::int32_t code, int queued);

// The rows 0..h-1 in the order in which a mesh range is queued: the middle row m = h / 2 first,
// then outward (odd heights m, m+1, m-1, ..., even heights m, m-1, m+1, ...).
std::vector<std::int32_t> SrvrRowOrder(std::int32_t h);

// The positions of a mesh range in the order in which it is queued: the rows as SrvrRowOrder
// gives them, each from its first column to its last. False, with *out empty, for a null or
// empty range and for one beyond kSrvrMaxRangeMeshes: the list is bounded, and a range far
// larger than any view is refused.
bool SrvrRangePositions(const MeshRange* range, std::vector<MeshPosition>* out);

// Inserts `e` at index 0 of a queue of `capacity` entries holding `count`; when it is full the
// oldest (the last) entry is dropped first. Runs with the client's mutex held.
template <class Entry>
void SrvrQueuePushFront(Entry* queue, std::atomic<int>& count, int capacity, const Entry& e) {
    int n = count.load();
    if (n == capacity) --n;
    std::memmove(&queue[1], &queue[0], static_cast<std::size_t>(n) * sizeof(Entry));
    queue[0] = e;
    count.store(n + 1);
}

// Moves entry i to index 0; the entries before it move down one place.
template <class Entry>
void SrvrQueueMoveToFront(Entry* queue, int i) {
    Entry e = queue[i];
    std::memmove(&queue[1], &queue[0], static_cast<std::size_t>(i) * sizeof(Entry));
    queue[0] = e;
}
