// The memory cache that the server clients share: a fixed table of slots, each in exactly one of
// two circular doubly linked lists kept as arrays of slot indices (the free list and the used
// list, with one sentinel each), and the blocks' memory charged to one pool budget. The head of
// the used list is the slot stored or refreshed last, its tail the one stored or refreshed
// longest ago, which is evicted first. Finding, storing and evicting never allocate list nodes.
//
// Entry is the client's slot record; it must have the members `MemPoolBlock* block` and
// `std::uint32_t length`, and a default value that means "free". Every member function runs
// with the client's mutex held.
#pragma once

#include <cstdint>
#include <cstring>

#include "geodata/mempool.h"

template <class Entry, int N = 512>
struct SrvrSlotCache {
    static constexpr int kSlots = N;
    static constexpr int kFreeHead = N;      // sentinel of the free list
    static constexpr int kUsedHead = N + 1;  // sentinel of the used list
    static_assert(N + 2 <= INT16_MAX);

    Entry slots[N];
    std::int16_t prev[N + 2];
    std::int16_t next[N + 2];
    MemPool pool = 0;

    // Sets the budget; slots 0 to N-1 in order on the free list, the used list empty.
    void Init(std::int32_t budget) {
        MemPoolInit(&pool, budget);
        for (auto& e : slots) e = Entry{};
        prev[kFreeHead] = next[kFreeHead] = kFreeHead;
        prev[kUsedHead] = next[kUsedHead] = kUsedHead;
        for (int i = N - 1; i >= 0; --i) LinkAtHead(kFreeHead, i);
    }

    // The used list from the newest slot: for (i = First(); i != kUsedHead; i = next[i]).
    int First() const { return next[kUsedHead]; }
    bool FreeListEmpty() const { return next[kFreeHead] == kFreeHead; }

    // Moves a used slot to the head of the used list.
    void MoveToHead(int i) {
        Unlink(i);
        LinkAtHead(kUsedHead, i);
    }

    // Takes the head of the free list (evicting the oldest used slot when none is free), puts it
    // at the head of the used list and returns it, cleared.
    int AllocSlot() {
        if (FreeListEmpty()) EvictOldest();
        const int slot = next[kFreeHead];
        MoveToHead(slot);
        slots[slot] = Entry{};
        return slot;
    }

    // Frees the slot's block and puts it, cleared, at the head of the free list.
    void FreeSlot(int i) {
        MemPoolFree(slots[i].block);
        Unlink(i);
        LinkAtHead(kFreeHead, i);
        slots[i] = Entry{};
    }

    // Frees the tail of the used list: 1, or 0 when the used list is empty.
    int EvictOldest() {
        const int tail = prev[kUsedHead];
        if (tail == kUsedHead) return 0;
        FreeSlot(tail);
        return 1;
    }

    // Frees every used slot.
    void FreeAll() {
        while (EvictOldest()) {
        }
    }

    // A pool block of n bytes, evicting the oldest slots until it can be had; null when nothing
    // is left to evict and it still does not fit (the used list is then empty).
    MemPoolBlock* AllocEvicting(std::size_t n) {
        for (;;) {
            if (MemPoolBlock* b = MemPoolAlloc(&pool, n)) return b;
            if (!EvictOldest()) return nullptr;
        }
    }

    // Stores a copy of the data in a new slot at the head of the used list: the pool block
    // first, then the slot, so that a slot never exists without its block. Returns the slot
    // (its other members cleared, for the caller to fill), or -1 when the block cannot be had.
    int Keep(const std::uint8_t* data, std::uint32_t length) {
        MemPoolBlock* block = AllocEvicting(length);
        if (block == nullptr) return -1;
        if (length != 0) std::memcpy(MemPoolLock(block), data, length);
        MemPoolUnlock(block);
        const int slot = AllocSlot();
        slots[slot].block = block;
        slots[slot].length = length;
        return slot;
    }

private:
    void Unlink(int i) {
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
    }

    // Puts slot i directly after the sentinel `head`.
    void LinkAtHead(int head, int i) {
        prev[i] = static_cast<std::int16_t>(head);
        next[i] = next[head];
        prev[next[head]] = static_cast<std::int16_t>(i);
        next[head] = static_cast<std::int16_t>(i);
    }
};

// The export's copy of a cached block: a fixed global memory block of `length` bytes in *data
// (null when it cannot be had, and then 0) and the length in *outLength; 1 on success. Runs with
// the client's mutex held.
int SrvrCopyOut(MemPoolBlock* block, std::uint32_t length, void** data, int* outLength);
