// The clock of the window layer's timers.
#include <chrono>

#include "win_internal.h"

namespace plat::win_detail {

std::uint32_t TickNow() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace plat::win_detail
