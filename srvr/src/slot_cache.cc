// The copy of a cached block out to a caller of a client's GetCacheData export.
#include "srvr/slot_cache.h"

#include "platform/memory.h"

int SrvrCopyOut(MemPoolBlock* block, std::uint32_t length, void** data, int* outLength) {
    plat::HGLOBAL copy = plat::GlobalAlloc(plat::GMEM_FIXED, length);
    *data = copy;
    if (copy == nullptr) return 0;
    std::memcpy(copy, MemPoolLock(block), length);
    MemPoolUnlock(block);
    *outLength = static_cast<int>(length);
    return 1;
}
