// Work shared out between threads: large copies split by rows.
#pragma once

#include <functional>

namespace plat::gdi_detail {

// Runs `part(k)` for k in [0, parts) at once: part 0 on the calling thread, the others on
// threads of their own (or on the calling thread, when no thread can be had); returns when all
// have returned. A part must not throw.
void RunParts(int parts, const std::function<void(int)>& part);

}  // namespace plat::gdi_detail
