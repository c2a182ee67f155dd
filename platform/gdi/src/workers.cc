// Work shared out between threads. Each share gets a new thread: a new thread starts on an idle
// core, where a kept one woken by the caller is often started on the caller's own core first.
#include "workers.h"

#include <thread>
#include <vector>

namespace plat::gdi_detail {

void RunParts(int parts, const std::function<void(int)>& part) {
    std::vector<std::thread> threads;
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
    for (std::thread& t : threads) t.join();
}

}  // namespace plat::gdi_detail
