// Work shared out between threads. Each share gets a new thread: a new thread starts on an idle
// core, where a kept one woken by the caller is often started on the caller's own core first.
#include "workers.h"

#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace plat::gdi_detail {

namespace {

// The stack of a drawing thread: all the drawing here, text through the font rasteriser and
// image compositing included, runs in a small part of it.
constexpr std::size_t kStackBytes = std::size_t(1) << 20;

void* Start(void* arg) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(arg));
    (*work)();
    return nullptr;
}

}  // namespace

Worker::Worker(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    pthread_attr_t attr;
    int err = pthread_attr_init(&attr);
    if (err == 0) {
        pthread_attr_setstacksize(&attr, kStackBytes);
        err = pthread_create(&id_, &attr, Start, owned.get());
        pthread_attr_destroy(&attr);
    }
    if (err != 0) throw std::system_error(err, std::generic_category(), "thread");
    owned.release();  // the thread's now
    started_ = true;
}

Worker::Worker(Worker&& other) noexcept
    : id_(other.id_), started_(std::exchange(other.started_, false)) {}

Worker& Worker::operator=(Worker&& other) noexcept {
    if (this != &other) {
        join();
        id_ = other.id_;
        started_ = std::exchange(other.started_, false);
    }
    return *this;
}

Worker::~Worker() { join(); }

void Worker::join() {
    if (!started_) return;
    pthread_join(id_, nullptr);
    started_ = false;
}

void RunParts(int parts, const std::function<void(int)>& part) {
    std::vector<Worker> threads;
    std::vector<int> here;
    for (int k = 1; k < parts; ++k) {
        try {
            threads.emplace_back([&part, k] { part(k); });
        } catch (...) {
            here.push_back(k);
        }
    }
    if (parts > 0) part(0);
    for (int k : here) part(k);
    for (Worker& t : threads) t.join();
}

}  // namespace plat::gdi_detail
