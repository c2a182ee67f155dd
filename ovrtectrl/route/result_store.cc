/*
 * Hands out zero-filled heap blocks and records each one's address and size in a single map until
 * it is freed. Lookup and release consult that map first, so a pointer it does not hold is refused
 * without being dereferenced.
 */
#include "result_store.h"

#include <cstdlib>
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
    void* p = std::calloc(1, size);
    if (!p) return nullptr;
    try {
        Live().emplace(p, size);
    } catch (...) {
        // Without its map entry the block could never be released through ResultFree.
        std::free(p);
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
    std::free(handle);
    return true;
}

std::size_t ResultLiveCount() { return Live().size(); }

}  // namespace rte
