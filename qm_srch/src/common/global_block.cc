// The global memory helpers of the search library.
#include "global_block.h"

#include <cstring>

namespace qmsrch {

// Wraps the platform's handle-based memory blocks and builds a growing record array on them. An
// append works out the slot count from the block's size, allocates or resizes for one more record,
// stores the handle, then locks, copies and unlocks.
plat::HGLOBAL GlobalBlockAlloc(std::size_t n) { return plat::GlobalAlloc(plat::GHND, n); }

void* GlobalBlockLock(plat::HGLOBAL h) { return h ? plat::GlobalLock(h) : nullptr; }

int GlobalBlockUnlock(plat::HGLOBAL h) {
    if (h) plat::GlobalUnlock(h);
    return 0;
}

void GlobalBlockFree(plat::HGLOBAL h) {
    if (!h) return;
    plat::GlobalFree(h);
}

std::size_t GlobalBlockSize(plat::HGLOBAL h) { return h ? plat::GlobalSize(h) : 0; }

plat::HGLOBAL GlobalBlockReAlloc(plat::HGLOBAL h, std::size_t n) {
    return h ? plat::GlobalReAlloc(h, n, plat::GMEM_MOVEABLE) : nullptr;
}

std::int16_t GlobalBlockAppend(const void* record, plat::HGLOBAL* h, std::size_t size) {
    constexpr std::int16_t kNoMemory = -21;
    if (size == 0) return 0;
    const std::size_t count = *h ? GlobalBlockSize(*h) / size : 0;
    // Dividing the limit by the record size keeps (count + 1) * size from overflowing before the
    // product is formed.
    if (count + 1 > plat::GLOBAL_ALLOC_MAX / size) return kNoMemory;
    const std::size_t bytes = (count + 1) * size;
    plat::HGLOBAL grown = *h ? GlobalBlockReAlloc(*h, bytes) : GlobalBlockAlloc(bytes);
    // *h is still the old handle here, so the caller keeps the earlier records.
    if (!grown) return kNoMemory;
    *h = grown;
    auto* base = static_cast<std::uint8_t*>(GlobalBlockLock(grown));
    if (!base) return kNoMemory;
    std::memcpy(base + count * size, record, size);
    GlobalBlockUnlock(grown);
    return 0;
}

}  // namespace qmsrch
