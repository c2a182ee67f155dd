// The result blocks that this library has handed out and not yet freed: the implementation.
#include "result/result_store.h"

#include "platform/memory.h"
#include <unordered_map>

namespace rte {

namespace {

std::unordered_map<const void*, std::size_t>& Live() {
    static std::unordered_map<const void*, std::size_t> live;
    return live;
}

}  // namespace

void* ResultAlloc(std::size_t size) {
    if (size == 0) size = 1;
    // A fixed, zero-filled global block: its handle is its address.
    void* p = plat::GlobalAlloc(plat::GMEM_FIXED | plat::GMEM_ZEROINIT, size);
    if (!p) return nullptr;
    try {
        Live().emplace(p, size);
    } catch (...) {
        plat::GlobalFree(static_cast<plat::HGLOBAL>(p));
        return nullptr;
    }
    return p;
}

bool ResultFind(const void* handle, BlockSpan& out) {
    if (!handle) return false;
    auto it = Live().find(handle);
    if (it == Live().end()) return false;
    out.data = static_cast<const std::uint8_t*>(handle);
    out.size = it->second;
    return true;
}

bool ResultFree(void* handle) {
    if (!handle) return false;
    auto it = Live().find(handle);
    if (it == Live().end()) return false;
    Live().erase(it);
    plat::GlobalFree(static_cast<plat::HGLOBAL>(handle));
    return true;
}

std::size_t ResultLiveCount() { return Live().size(); }

}  // namespace rte
