// Test helper for readers that must never wait on a FIFO where a file is expected: runs a call on
// a thread and fails the test when it is still stuck after thirty seconds (a bound that only a
// hang reaches, however loaded the machine), after waking it by opening the FIFO for writing.
// Shared by the tests of every library that reads outside files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

namespace fifowatch {

// The result of `f()`, run while `fifo` lies where the reader expects a file.
template <class F>
auto NotBlockedBy(const std::string& fifo, F f) {
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked on " << fifo;
        const int w = ::open(fifo.c_str(), O_WRONLY);
        done.wait();
        if (w >= 0) ::close(w);
    }
    return done.get();
}

}  // namespace fifowatch
