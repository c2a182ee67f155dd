/*
 * Hands out heap blocks under handles and records them in one process-wide table. GlobalAlloc
 * files a record under its handle; the other calls look that handle up under the table's mutex, so
 * an unknown one yields ERROR_INVALID_HANDLE and is not dereferenced. A fixed block's handle is
 * its data address, while a moveable block's handle stays the same when its data moves, so callers
 * get that address from GlobalLock.
 */
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/error.h"

namespace plat {

// A live block. Fixed blocks are found by their address; a moveable block's handle is the
// address of its record.
struct GlobalMemoryBlock {
    void* data = nullptr;
    SIZE_T size = 0;      // size asked for
    // Unchanged when a block shrinks, so it can exceed size; growth up to it needs no realloc.
    SIZE_T capacity = 0;  // bytes allocated
    bool moveable = false;
    // Stays 0 for fixed blocks. Above 0, GlobalReAlloc moves the data only if called with
    // GMEM_MOVEABLE.
    DWORD locks = 0;
};

namespace {

struct Table {
    // Guards the map and the fields of the records in it.
    std::mutex mu;
    std::unordered_map<const void*, std::unique_ptr<GlobalMemoryBlock>> blocks;
};

// Never destroyed: blocks may be freed by static destructors of other libraries.
Table& table() {
    static Table* t = new Table;
    return *t;
}

constexpr UINT kKnownFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

GlobalMemoryBlock* find(Table& t, HGLOBAL mem) {
    auto it = t.blocks.find(mem);
    return it == t.blocks.end() ? nullptr : it->second.get();
}

void* allocate(SIZE_T bytes, bool zero) {
    // malloc(0) may return null, which GlobalAlloc would report as out of memory, so an empty
    // block still gets one byte.
    const SIZE_T n = bytes ? bytes : 1;
    return zero ? std::calloc(n, 1) : std::malloc(n);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (flags & ~kKnownFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bytes > GLOBAL_ALLOC_MAX) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_unique<GlobalMemoryBlock>();
    block->data = allocate(bytes, flags & GMEM_ZEROINIT);
    if (!block->data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->size = block->capacity = bytes;
    block->moveable = flags & GMEM_MOVEABLE;
    // Taken before the record is moved into the map; the record itself stays at the same heap
    // address.
    const void* key = block->moveable ? static_cast<const void*>(block.get()) : block->data;
    Table& t = table();
    std::lock_guard lock(t.mu);
    t.blocks.emplace(key, std::move(block));
    return static_cast<HGLOBAL>(const_cast<void*>(key));
}

void* GlobalLock(HGLOBAL mem) {
    Table& t = table();
    std::lock_guard lock(t.mu);
    GlobalMemoryBlock* b = find(t, mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (b->moveable) ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    Table& t = table();
    std::lock_guard lock(t.mu);
    GlobalMemoryBlock* b = find(t, mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (b->moveable && b->locks > 0) --b->locks;
    SetLastError(ERROR_SUCCESS);
    // With two locks held, the first unlock returns nonzero and the second 0; ERROR_SUCCESS tells
    // that 0 from a bad handle.
    return b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    Table& t = table();
    std::lock_guard lock(t.mu);
    GlobalMemoryBlock* b = find(t, mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    if (flags & ~kKnownFlags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bytes > GLOBAL_ALLOC_MAX) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Table& t = table();
    std::lock_guard lock(t.mu);
    auto it = t.blocks.find(mem);
    if (it == t.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    GlobalMemoryBlock* b = it->second.get();
    const SIZE_T old = b->size;
    // Shrinking keeps the memory: 100 bytes cut to 40 leave capacity at 100, so growing to 80
    // stays in place.
    if (bytes <= b->capacity) {
        b->size = bytes;
    } else {
        const bool mayMove = (flags & GMEM_MOVEABLE) || (b->moveable && b->locks == 0);
        if (!mayMove) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        void* moved = std::realloc(b->data, bytes);
        // A failed realloc leaves the old data valid, so the record is still right as it stands.
        if (!moved) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b->data = moved;
        b->size = b->capacity = bytes;
        if (!b->moveable) {
            // A fixed block's handle is its address: file it under the new one.
            auto node = t.blocks.extract(it);
            node.key() = moved;
            t.blocks.insert(std::move(node));
        }
    }
    // Also clears bytes left from before a shrink: going from 40 back to 80 zeroes offsets 40 to
    // 79.
    if ((flags & GMEM_ZEROINIT) && bytes > old) {
        std::memset(static_cast<char*>(b->data) + old, 0, bytes - old);
    }
    return b->moveable ? mem : static_cast<HGLOBAL>(b->data);
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    Table& t = table();
    std::unique_ptr<GlobalMemoryBlock> block;
    {
        std::lock_guard lock(t.mu);
        auto it = t.blocks.find(mem);
        if (it == t.blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return mem;
        }
        // The entry must leave the table before the memory is freed: malloc could otherwise give
        // the same address to another thread, whose new fixed block would collide with the old
        // key.
        block = std::move(it->second);
        t.blocks.erase(it);
    }
    std::free(block->data);
    return nullptr;
}

}  // namespace plat
