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

void PushFront(MapSrvrState& s, const SrvrQueueEntry& e) {
    SrvrQueuePushFront(s.queue, s.queueCount, kMapSrvrQueueSize, e);
}

void Post(const SrvrQueueEntry& to, std::int32_t code, int queued) {
    SrvrPostResult(to.window, to.message, code, queued);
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

}  // namespace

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
    for (std::int32_t row : SrvrRowOrder(static_cast<std::int32_t>(h))) {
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
            SrvrQueueMoveToFront(s.queue, found);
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
        MapSrvrWorker* self = worker;
        SrvrStartWorkerThread(*worker, s.client, s.workersEnd, [&s, self] { MapSrvrWorkerRun(s, *self); });
    }
}

void MapSrvrStopWorkers(MapSrvrState& s) {
    SrvrWorkerThread* threads[kMapSrvrWorkers];
    for (int i = 0; i < kMapSrvrWorkers; ++i) threads[i] = s.workers[i];
    bool ended[kMapSrvrWorkers];
    SrvrStopWorkerThreads(s.client, s.workersEnd, threads, kMapSrvrWorkers, kMapSrvrJoinMs, ended);
    for (int i = 0; i < kMapSrvrWorkers; ++i) {
        if (!ended[i]) continue;  // still inside a request after the bound: it keeps its state
        delete s.workers[i];
        s.workers[i] = nullptr;
    }
}
