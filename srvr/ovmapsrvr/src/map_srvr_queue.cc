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

bool MapSrvrWriteDataUrl(const std::string& dataUrl, MapDataKind kind, MeshCode code, std::int32_t sub,
                         char* out, std::size_t size) {
    const int written =
        std::snprintf(out, size, "%s&type=%08x&code=%08x&num=%02d", dataUrl.c_str(), kind, code, sub);
    return written >= 0 && static_cast<std::size_t>(written) < size;
}

int MapSrvrQueueMeshes(MapSrvrState& s, plat::HWND window, plat::UINT message, const MeshRange* range,
                       MapDataKind kind, int wake) {
    {
        std::lock_guard lock(s.client.mutex);
        if (!s.registryConfigured && !s.urlSet) return 0;
    }
    std::vector<MeshPosition> positions;
    if (!SrvrRangePositions(range, &positions)) return 0;

    // Positions of a kind without mesh codes are left out.
    std::vector<SrvrQueueEntry> list;
    list.reserve(positions.size());
    for (const MeshPosition& p : positions) {
        SrvrQueueEntry e;
        e.window = window;
        e.message = message;
        e.kind = kind;
        if (MapSrvrMeshCode(p.column, p.row, kind, &e.code, &e.sub)) list.push_back(e);
    }

    // Walked backwards with every request pushed at the front, so that the queue ends in list
    // order: the middle row first.
    int count = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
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
        SrvrQueuePushFront(s.queue, s.queueCount, kMapSrvrQueueSize, *it);
        ++count;
    }

    if (wake != 0) SrvrWakeWorkers(s.workers, s.queueCount);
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
        bool written;
        {
            std::lock_guard lock(s.client.mutex);
            written = MapSrvrWriteDataUrl(s.dataUrl, w.job.kind, w.job.code, w.job.sub, r.url, sizeof r.url);
        }
        if (!written) {
            // A request URL longer than a request can hold is never sent cut short.
            MapSrvrNotify(s, w, kSrvrNetworkFailure);
            continue;
        }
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
    SrvrPostResult(w.job.window, w.job.message, code, queued);
    for (int i = 0; i < w.waiterCount; ++i) SrvrPostResult(w.waiters[i].window, w.waiters[i].message, code, queued);
    w.waiterCount = 0;
}

void MapSrvrStartWorkers(MapSrvrState& s) {
    MapSrvrCacheInit(s);
    for (auto*& worker : s.workers) {
        worker = new MapSrvrWorker(&s.client);
        worker->request.statusName = "OvMap-StatusCode: ";
        MapSrvrWorker* self = worker;
        SrvrStartWorkerThread(*worker, s.client, s.workersEnd, [&s, self] { MapSrvrWorkerRun(s, *self); });
    }
}

void MapSrvrStopWorkers(MapSrvrState& s) {
    SrvrStopWorkers(s.client, s.workersEnd, s.workers, kMapSrvrJoinMs);
}
