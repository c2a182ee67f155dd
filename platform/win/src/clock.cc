// The clock of the window layer's timers: the kernel's tick count, which tests can drive.
#include "platform/time.h"
#include "win_internal.h"

namespace plat::win_detail {

std::uint32_t TickNow() { return GetTickCount(); }

}  // namespace plat::win_detail
