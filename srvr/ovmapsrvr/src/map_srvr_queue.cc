// The request queue, the four workers and the download messages.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "map_srvr.h"

namespace {

bool SameBlock(const SrvrQueueEntry& a, const SrvrQueueEntry& b) {
    return a.kind == b.kind && a.code == b.code && a.sub == b.sub;
}

bool SameRequest(const SrvrQueueEntry& a, const SrvrQueueEntry& b) {
    return SameBlock(a, b) && a.window == b.window && a.message == b.message;
}

// Inserts at index 0; the oldest entry is dropped, without a message, when the queue is full.
void PushFront(MapSrvrState& s, const SrvrQueueEntry& e) {
    int n = s.queueCount.load();
    if (n == kMapSrvrQueueSize) --n;
    std::memmove(&s.queue[1], &s.queue[0], static_cast<std::size_t>(n) * sizeof(SrvrQueueEntry));
    s.queue[0] = e;
    s.queueCount.store(n + 1);
}

void MoveToFront(MapSrvrState& s, int i) {
    SrvrQueueEntry e = s.queue[i];
    std::memmove(&s.queue[1], &s.queue[0], static_cast<std::size_t>(i) * sizeof(SrvrQueueEntry));
    s.queue[0] = e;
}

void Post(const SrvrQueueEntry& to, std::int32_t code, int queued) {
    if (to.window == nullptr || to.message == 0) return;
    plat::PostMessage(to.window, to.message, static_cast<plat::WPARAM>(static_cast<plat::LPARAM>(code)),
                      static_cast<plat::LPARAM>(queued));
}

// Takes entry 0 as the worker's job, and every other queued request for the same block as its
// waiters: false when the queue is empty.
bool TakeJob(MapSrvrState& s, MapSrvrWorker& w) {
    std::lock_guard lock(s.client.mutex);
    int n = s.queueCount.load();
    if (n == 0) return false;
    w.job = s.queue[0];
    w.waiterCount = 0;
    int kept = 0;
    for (int i = 1; i < n; ++i) {
        if (w.waiterCount < kMapSrvrMaxWaiters && SameBlock(s.queue[i], w.job)) {
            w.waiters[w.waiterCount++] = s.queue[i];
        } else {
            s.queue[kept++] = s.queue[i];
        }
    }
    s.queueCount.store(kept);
    return true;
}

void WorkerThread(MapSrvrState& s, MapSrvrWorker& w) {
    while (!s.client.shutdown.load()) {
        w.wake.Wait();
        if (s.client.shutdown.load()) break;
        MapSrvrWorkerRun(s, w);
    }
    {
        std::lock_guard lock(s.endMutex);
        w.finished.store(true);
    }
    s.endCv.notify_all();
}

}  // namespace

void MapSrvrWakeEvent::Set() {
    {
        std::lock_guard lock(m_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void MapSrvrWakeEvent::Wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

bool MapSrvrMeshCode(std::int32_t column, std::int32_t row, MapDataKind kind, MeshCode* code,
                     std::int32_t* sub) {
    // Only the mesh data kinds are fetched; the data volumes' directory kinds never are.
    switch (kind & ~kMapKindQuarterBit) {
        case 0x10003: case 0x10004: case 0x10005: case 0x10011: case 0x10013: case 0x10021: break;
        default: return false;
    }
    MeshPosition pos{column, row};
    return MeshCodeFromPosition(&pos, kind, code, sub) != 0;
}

std::vector<std::int32_t> MapSrvrRowOrder(std::int32_t h) {
    std::vector<std::int32_t> rows;
    if (h < 1) return rows;
    rows.reserve(static_cast<std::size_t>(h));
    const std::int32_t m = h / 2;
    rows.push_back(m);
    // Odd heights step down after up (m, m+1, m-1, ...), even heights up after down.
    const std::int32_t first = h % 2 == 1 ? 1 : -1;
    for (std::int32_t d = 1; static_cast<std::int32_t>(rows.size()) < h; ++d) {
        for (std::int32_t sign : {first, -first}) {
            std::int32_t r = m + sign * d;
            if (r >= 0 && r < h) rows.push_back(r);
        }
    }
    return rows;
}

int MapSrvrQueueMeshes(MapSrvrState& s, plat::HWND window, plat::UINT message, const MeshRange* range,
                       MapDataKind kind, int wake) {
    {
        std::lock_guard lock(s.client.mutex);
        if (!s.registryConfigured && !s.urlSet) return 0;
    }
    if (range == nullptr) return 0;
    const MeshRange r = *range;
    const std::int64_t w = static_cast<std::int64_t>(r.lastColumn) - r.firstColumn + 1;
    const std::int64_t h = static_cast<std::int64_t>(r.lastRow) - r.firstRow + 1;
    if (w < 1 || h < 1) return 0;
    // The list is bounded: a range far larger than any view is refused.
    if (w > kMapSrvrMaxRangeMeshes || h > kMapSrvrMaxRangeMeshes || w * h > kMapSrvrMaxRangeMeshes) return 0;

    std::vector<SrvrQueueEntry> list;
    list.reserve(static_cast<std::size_t>(w * h));
    for (std::int32_t row : MapSrvrRowOrder(static_cast<std::int32_t>(h))) {
        for (std::int64_t c = 0; c < w; ++c) {
            SrvrQueueEntry e;
            e.window = window;
            e.message = message;
            e.kind = kind;
            e.empty = !MapSrvrMeshCode(static_cast<std::int32_t>(r.firstColumn + c), r.firstRow + row, kind,
                                       &e.code, &e.sub);
            list.push_back(e);
        }
    }

    int count = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->empty) continue;
        std::lock_guard lock(s.client.mutex);
        const int n = s.queueCount.load();
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i)
            if (SameRequest(s.queue[i], *it)) found = i;
        if (found >= 0) {
            MoveToFront(s, found);
            continue;
        }
        if (MapSrvrLookupCache(s, it->kind, it->code, it->sub) >= 0) continue;
        PushFront(s, *it);
        ++count;
    }

    if (wake != 0 && s.queueCount.load() != 0) {
        for (MapSrvrWorker* worker : s.workers)
            if (worker != nullptr && worker->started && !worker->finished.load()) worker->wake.Set();
    }
    return count;
}

void MapSrvrWorkerRun(MapSrvrState& s, MapSrvrWorker& w) {
    SrvrRequest& r = w.request;
    while (s.queueCount.load() != 0) {
        if (!TakeJob(s, w)) continue;
        if (r.session == nullptr && !SrvrOpenSession(&r)) {
            MapSrvrNotify(s, w, kSrvrNetworkFailure);
            continue;
        }
        int written;
        {
            std::lock_guard lock(s.client.mutex);
            written = std::snprintf(r.url, sizeof r.url, "%s&type=%08x&code=%08x&num=%02d", s.dataUrl.c_str(),
                                    w.job.kind, w.job.code, w.job.sub);
        }
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof r.url) {
            // A request URL longer than a request can hold is never sent cut short.
            MapSrvrNotify(s, w, kSrvrNetworkFailure);
            continue;
        }
        r.result = 0;
        SrvrTakeTimeout(&r);
        SrvrGetUrl(&r);
        std::int32_t result = r.result;
        if (result == kSrvrSuccess || result == kSrvrSuccessMap) {
            if (!r.response || r.length == 0) {
                result = kSrvrNoBody;
            } else if (r.length < kMapSrvrBlockHeader) {
                // Shorter than its own header: no block, and no success to announce.
                result = kSrvrNetworkFailure;
            } else {
                MapSrvrStoreBlock(s, w.job.kind, w.job.code, w.job.sub, r.response.get(), r.length);
            }
        }
        SrvrFreeResponse(&r);
        MapSrvrNotify(s, w, result);
    }
    SrvrCloseSession(&r);
}

void MapSrvrNotify(MapSrvrState& s, MapSrvrWorker& w, std::int32_t code) {
    const int queued = s.queueCount.load();
    Post(w.job, code, queued);
    for (int i = 0; i < w.waiterCount; ++i) Post(w.waiters[i], code, queued);
    w.waiterCount = 0;
}

void MapSrvrStartWorkers(MapSrvrState& s) {
    MapSrvrCacheInit(s);
    s.client.timeoutMs = 60000;
    for (auto*& worker : s.workers) {
        worker = new MapSrvrWorker(&s.client);
        worker->request.statusName = "OvMap-StatusCode: ";
        try {
            MapSrvrWorker* self = worker;
            worker->thread = std::thread([&s, self] { WorkerThread(s, *self); });
            worker->started = true;
        } catch (const std::system_error&) {
            worker->started = false;  // the other workers serve the queue
        }
    }
}

void MapSrvrStopWorkers(MapSrvrState& s) {
    s.client.shutdown.store(true);
    for (MapSrvrWorker* worker : s.workers)
        if (worker != nullptr && worker->started) worker->wake.Set();

    // Workers notice the flag at their next checkpoint; a network wait notices it within a
    // fraction of a second. They are waited for with a bound and never killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMapSrvrJoinMs);
    {
        std::unique_lock lock(s.endMutex);
        s.endCv.wait_until(lock, deadline, [&s] {
            for (MapSrvrWorker* worker : s.workers)
                if (worker != nullptr && worker->started && !worker->finished.load()) return false;
            return true;
        });
    }
    for (auto*& worker : s.workers) {
        if (worker == nullptr) continue;
        if (!worker->started) {
            delete worker;
            worker = nullptr;
        } else if (worker->finished.load()) {
            worker->thread.join();
            delete worker;
            worker = nullptr;
        } else {
            // Still inside a request after the bound: it keeps its state, which is never freed.
            worker->thread.detach();
        }
    }
}
