// Work shared out between threads: the threads that draw, and large copies split by rows.
#pragma once

#include <pthread.h>

#include <functional>

namespace plat::gdi_detail {

// A thread for drawing work, on a stack far smaller than a thread's default: drawing needs
// little, and small stacks are kept by the C library for the next threads instead of being
// given back and made again, frame after frame. Joined at the latest when it goes.
class Worker {
public:
    Worker() = default;
    // Starts `work` on a thread of its own; throws std::system_error when no thread can be had.
    explicit Worker(std::function<void()> work);
    Worker(Worker&& other) noexcept;
    Worker& operator=(Worker&& other) noexcept;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

    bool joinable() const { return started_; }
    void join();

private:
    pthread_t id_{};
    bool started_ = false;
};

// Runs `part(k)` for k in [0, parts) at once: part 0 on the calling thread, the others on
// threads of their own (or on the calling thread, when no thread can be had); returns when all
// have returned. A part must not throw.
void RunParts(int parts, const std::function<void(int)>& part);

}  // namespace plat::gdi_detail
