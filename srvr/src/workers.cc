// The download workers' threads: their wake events, their start, and the bounded end of all
// of them when a client library ends.
#include "srvr/workers.h"

#include <chrono>
#include <system_error>

// Each worker thread sleeps on its own wake event, calls its work function once per wake and
// leaves when the client's shutdown flag is up. A stop raises that flag, wakes the started
// workers, then waits on a condition variable they share until they have finished or time runs
// out. The other functions hold no state: one posts a result to a window, the others list a mesh
// range's positions from the middle row outwards.
void SrvrWakeEvent::Set() {
    {
        std::lock_guard lock(m_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void SrvrWakeEvent::Wait() {
    std::unique_lock lock(m_);
    // The flag keeps a Set that came before this wait, but several Sets before one Wait give a
    // single wake, so wakes do not count jobs.
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

bool SrvrStartWorkerThread(SrvrWorkerThread& t, const SrvrClient& client, SrvrWorkerEnd& end,
                           std::function<void()> run) {
    try {
        // The thread keeps references to t, client and end, so all three must outlive it.
        t.thread = std::thread([&t, &client, &end, run = std::move(run)] {
            while (!client.shutdown.load()) {
                t.wake.Wait();
                if (client.shutdown.load()) break;
                run();
            }
            {
                // Stored under the mutex the stopper holds while it tests its condition; otherwise
                // the notify could fall between that test and its sleep and be missed.
                std::lock_guard lock(end.mutex);
                t.finished.store(true);
            }
            end.cv.notify_all();
        });
        t.started = true;
    } catch (const std::system_error&) {
        t.started = false;  // the other workers serve the queue
    }
    return t.started;
}

bool SrvrStopWorkerThreads(SrvrClient& client, SrvrWorkerEnd& end, SrvrWorkerThread* const* workers, int n,
                           int boundMs, bool* ended) {
    client.shutdown.store(true);
    for (int i = 0; i < n; ++i)
        if (workers[i] != nullptr && workers[i]->started) workers[i]->wake.Set();

    // Workers notice the flag at their next checkpoint; a network wait notices it within a
    // fraction of a second. They are waited for with a bound and never killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    {
        std::unique_lock lock(end.mutex);
        end.cv.wait_until(lock, deadline, [&] {
            for (int i = 0; i < n; ++i)
                if (workers[i] != nullptr && SrvrWorkerRunning(*workers[i])) return false;
            return true;
        });
    }
    bool all = true;
    for (int i = 0; i < n; ++i) {
        SrvrWorkerThread* w = workers[i];
        ended[i] = true;
        if (w == nullptr || !w->started) continue;
        if (w->finished.load()) {
            w->thread.join();
        } else {
            // A join could block past the bound, and destroying a joinable std::thread terminates
            // the process. The false in ended tells the caller that this thread may still use its
            // references.
            w->thread.detach();
            ended[i] = false;
            all = false;
        }
    }
    return all;
}

void SrvrPostResult(plat::HWND window, plat::UINT message, std::int32_t code, int queued) {
    if (window == nullptr || message == 0) return;
    plat::PostMessage(window, message, static_cast<plat::WPARAM>(static_cast<plat::LPARAM>(code)),
                      static_cast<plat::LPARAM>(queued));
}

std::vector<std::int32_t> SrvrRowOrder(std::int32_t h) {
    std::vector<std::int32_t> rows;
    if (h < 1) return rows;
    rows.reserve(static_cast<std::size_t>(h));
    const std::int32_t m = h / 2;
    rows.push_back(m);
    // Odd heights step down after up (m, m+1, m-1, ...), even heights up after down.
    const std::int32_t first = h % 2 == 1 ? 1 : -1;
    // Height 5 gives 2, 3, 1, 4, 0; height 4 gives 2, 1, 3, 0, where row 4 is dropped by the range
    // check.
    for (std::int32_t d = 1; static_cast<std::int32_t>(rows.size()) < h; ++d) {
        for (std::int32_t sign : {first, -first}) {
            std::int32_t r = m + sign * d;
            if (r >= 0 && r < h) rows.push_back(r);
        }
    }
    return rows;
}

bool SrvrRangePositions(const MeshRange* range, std::vector<MeshPosition>* out) {
    out->clear();
    if (range == nullptr) return false;
    const MeshRange r = *range;
    const std::int64_t w = static_cast<std::int64_t>(r.lastColumn) - r.firstColumn + 1;
    const std::int64_t h = static_cast<std::int64_t>(r.lastRow) - r.firstRow + 1;
    if (w < 1 || h < 1) return false;
    // Each side is checked before the product, which could overflow even 64 bits for extreme
    // corners.
    if (w > kSrvrMaxRangeMeshes || h > kSrvrMaxRangeMeshes || w * h > kSrvrMaxRangeMeshes) return false;
    out->reserve(static_cast<std::size_t>(w * h));
    for (std::int32_t row : SrvrRowOrder(static_cast<std::int32_t>(h)))
        for (std::int64_t c = 0; c < w; ++c)
            out->push_back({static_cast<std::int32_t>(r.firstColumn + c), r.firstRow + row});
    return true;
}
