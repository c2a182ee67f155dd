// The request queue, the four workers and the download messages.
#include <cstdio>
#include <mutex>

#include "trf_srvr.h"

namespace {

bool SameKey(const TrfSrvrQueueEntry& a, const TrfSrvrQueueEntry& b) {
    return a.kind == b.kind && a.code == b.code && a.type == b.type;
}

bool SameRequester(const TrfSrvrQueueEntry& a, const TrfSrvrQueueEntry& b) {
    return a.window == b.window && a.message == b.message;
}

enum class Offered { Counted, NotCounted };

// Offers one request, with the mutex held. A fetch in progress of the same key takes the
// requester as a waiter (once); a request of the same requester already queued moves to the
// front; a block cached for the current time needs nothing; anything else is queued at the
// front, the oldest of a full queue dropped.
Offered Offer(TrfSrvrState& s, TrfSrvrQueueEntry e, bool checkCache) {
    for (TrfSrvrWorker* w : s.workers) {
        if (w == nullptr || !w->busy || !SameKey(w->job, e)) continue;
        bool known = SameRequester(w->job, e);
        for (int i = 0; i < w->waiterCount && !known; ++i) known = SameRequester(w->waiters[i], e);
        if (known) return Offered::NotCounted;
        if (w->waiterCount < kTrfSrvrMaxWaiters) {
            w->waiters[w->waiterCount++] = e;
            return Offered::Counted;
        }
    }
    const int n = s.queueCount.load();
    for (int i = 0; i < n; ++i) {
        if (SameKey(s.queue[i], e) && SameRequester(s.queue[i], e)) {
            SrvrQueueMoveToFront(s.queue, i);
            return Offered::NotCounted;
        }
    }
    if (checkCache && TrfSrvrLookupValid(s, e.kind, e.code, e.type) >= 0) return Offered::NotCounted;
    e.mesh = e.type == kTrfSrvrTimeType ? 0 : TrfSrvrRegionalMeshCode(e.code);
    SrvrQueuePushFront(s.queue, s.queueCount, kTrfSrvrQueueSize, e);
    return Offered::Counted;
}

bool Configured(TrfSrvrState& s) {
    std::lock_guard lock(s.client.mutex);
    return s.registryConfigured || s.urlSet;
}

// Takes entry 0 as the worker's job, and every other queued request for the same key as its
// waiters: false when the queue is empty. A time request makes the time unknown until its
// answer arrives.
bool TakeJob(TrfSrvrState& s, TrfSrvrWorker& w) {
    std::lock_guard lock(s.client.mutex);
    const int n = s.queueCount.load();
    if (n == 0) return false;
    w.job = s.queue[0];
    w.busy = true;
    w.waiterCount = 0;
    int kept = 0;
    for (int i = 1; i < n; ++i) {
        if (w.waiterCount < kTrfSrvrMaxWaiters && SameKey(s.queue[i], w.job)) {
            w.waiters[w.waiterCount++] = s.queue[i];
        } else {
            s.queue[kept++] = s.queue[i];
        }
    }
    s.queueCount.store(kept);
    if (w.job.type == kTrfSrvrTimeType) s.time = kTrfSrvrTimeUnknown;
    return true;
}

// Posts the result to the job's requester and every waiter, and ends the job; under the mutex,
// so that no requester joins a job whose answer has gone out.
void Notify(TrfSrvrState& s, TrfSrvrWorker& w, std::int32_t code) {
    std::lock_guard lock(s.client.mutex);
    const int queued = s.queueCount.load();
    SrvrPostResult(w.job.window, w.job.message, code, queued);
    for (int i = 0; i < w.waiterCount; ++i) SrvrPostResult(w.waiters[i].window, w.waiters[i].message, code, queued);
    w.waiterCount = 0;
    w.busy = false;
}

// Writes the job's request URL; false when it would not fit a request.
bool WriteUrl(TrfSrvrState& s, const TrfSrvrQueueEntry& job, SrvrRequest& r) {
    std::lock_guard lock(s.client.mutex);
    return TrfSrvrWriteRequestUrl(s.timeUrl, s.dataUrl, s.accessId, s.accessPassword, job.type, job.mesh, r.url,
                                  sizeof r.url);
}

}  // namespace

bool TrfSrvrWriteRequestUrl(const std::string& timeUrl, const std::string& dataUrl, const std::string& accessId,
                            const std::string& accessPassword, std::int32_t type, std::uint32_t mesh, char* out,
                            std::size_t size) {
    std::string id = TrfSrvrQueryText(accessId);
    std::string password = TrfSrvrQueryText(accessPassword);
    int written;
    if (type == kTrfSrvrTimeType) {
        written = std::snprintf(out, size, "%s&accessid=%s&accesspasswd=%s&type=0", timeUrl.c_str(), id.c_str(),
                                password.c_str());
    } else {
        written = std::snprintf(out, size, "%s&accessid=%s&accesspasswd=%s&type=%d&mesh=%x", dataUrl.c_str(),
                                id.c_str(), password.c_str(), type, mesh);
    }
    SrvrWipe(password.data(), password.size());
    return written >= 0 && static_cast<std::size_t>(written) < size;
}

int TrfSrvrQueueMeshes(TrfSrvrState& s, plat::HWND window, plat::UINT message, const MeshRange* range) {
    if (!Configured(s)) return 0;
    std::vector<MeshPosition> positions;
    if (!SrvrRangePositions(range, &positions)) return 0;

    std::vector<TrfSrvrQueueEntry> list;
    list.reserve(positions.size());
    for (const MeshPosition& pos : positions) {
        TrfSrvrQueueEntry e;
        e.window = window;
        e.message = message;
        e.kind = kTrfDataKind;
        e.type = kTrfDataType;
        std::int32_t sub = 0;
        if (MeshCodeFromPosition(&pos, kTrfDataKind, &e.code, &sub)) list.push_back(e);
    }

    // Walked backwards with every request pushed at the front, so that the queue ends in list
    // order: the middle row first.
    int count = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        std::lock_guard lock(s.client.mutex);
        if (Offer(s, *it, true) == Offered::Counted) ++count;
    }
    SrvrWakeWorkers(s.workers, s.queueCount);
    return count;
}

int TrfSrvrQueueTime(TrfSrvrState& s, plat::HWND window, plat::UINT message) {
    if (!Configured(s)) return 0;
    TrfSrvrQueueEntry e;
    e.window = window;
    e.message = message;
    e.type = kTrfSrvrTimeType;
    {
        std::lock_guard lock(s.client.mutex);
        Offer(s, e, false);
    }
    SrvrWakeWorkers(s.workers, s.queueCount);
    return 1;
}

void TrfSrvrWorkerRun(TrfSrvrState& s, TrfSrvrWorker& w) {
    SrvrRequest& r = w.request;
    while (s.queueCount.load() != 0) {
        if (!TakeJob(s, w)) continue;
        if (r.session == nullptr && !SrvrOpenSession(&r)) {
            Notify(s, w, kSrvrNetworkFailure);
            continue;
        }
        const bool timeRequest = w.job.type == kTrfSrvrTimeType;
        if (!WriteUrl(s, w.job, r)) {
            // A request URL longer than a request can hold is never sent cut short.
            SrvrWipe(r.url, sizeof r.url);
            Notify(s, w, kSrvrNetworkFailure);
            continue;
        }
        r.statusName = timeRequest ? "GetVicsTime-Status:" : "GetVicsData-Status:";
        SrvrGetUrl(&r);
        SrvrWipe(r.url, sizeof r.url);
        std::int32_t result = r.result;
        if (result == kSrvrSuccess) {
            if (!r.response || r.length == 0) {
                result = kSrvrNoBody;
            } else if (timeRequest) {
                // An answer too short to hold a time leaves the time unknown.
                if (!TrfSrvrParseTime(s, r.response.get(), r.length)) result = kSrvrNetworkFailure;
            } else {
                TrfSrvrStoreBlock(s, w.job.mesh, w.job.kind, w.job.code, w.job.type, r.response.get(), r.length);
            }
        }
        SrvrFreeResponse(&r);
        Notify(s, w, result);
    }
    SrvrCloseSession(&r);
}

void TrfSrvrStartWorkers(TrfSrvrState& s) {
    s.cache.Init(kTrfSrvrBudget);
    for (auto*& worker : s.workers) {
        worker = new TrfSrvrWorker(&s.client);
        TrfSrvrWorker* self = worker;
        SrvrStartWorkerThread(*worker, s.client, s.workersEnd, [&s, self] { TrfSrvrWorkerRun(s, *self); });
    }
}

void TrfSrvrStopWorkers(TrfSrvrState& s) {
    SrvrStopWorkers(s.client, s.workersEnd, s.workers, kTrfSrvrJoinMs);
}
