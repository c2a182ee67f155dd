// The traffic cache: one process-wide cache of 512 slots holding the traffic blocks of secondary
// meshes as the traffic client delivered them, ordered by recent use, their data charged to a
// pool budget of 10 MB. A fetched slot stays in use until it is released; the least recently
// used slot not in use gives way, slot and block together, when slots or memory run short.
#pragma once

#include <cstdint>

inline constexpr int kTrafficCacheSlots = 512;
// The slot index that means "no slot".
inline constexpr int kTrafficCacheNoSlot = 512;
inline constexpr std::int32_t kTrafficCacheBudget = 0xA00000;

enum TrafficSlotState : std::int32_t {
    kTrafficSlotLoading = 0,
    kTrafficSlotLoaded = 1,
    kTrafficSlotNotCached = -2,  // the traffic client holds no such block
    kTrafficSlotStale = -4,      // from before the last download or delete
    kTrafficSlotNoMemory = -5,   // the block did not fit into the budget
};

struct TrafficCacheSlot {
    std::int32_t state = kTrafficSlotLoading;
    std::int32_t inUse = 0;
    std::uint32_t kind = 0;  // MapDataKind
    std::uint32_t code = 0;  // MeshCode
    std::int32_t sub = 0;
    std::uint32_t length = 0;
};

// All slots free in index order, the used list empty, the budget set. Frees nothing: call it
// once at load, or after TrafficCacheFreeAll.
void TrafficCacheInit();
// Frees every used slot with its block.
void TrafficCacheFreeAll();

// A slot in use holding (kind, code, sub), whatever its state, or kTrafficCacheNoSlot when every
// slot is in use. A loaded slot of that key is found again; otherwise the block is copied out of
// the traffic client's cache into a new slot.
int TrafficCacheFetch(std::uint32_t kind, std::uint32_t code, std::int32_t sub);
// Copies slot `index`: 1 for a used slot, else 0.
int TrafficCacheGetSlot(int index, TrafficCacheSlot* out);
// The block of a loaded slot (and its length), locked until TrafficCacheUnlock; null otherwise.
const std::uint8_t* TrafficCacheData(int index, std::uint32_t* length = nullptr);
void TrafficCacheUnlock(int index);
// Clears the in-use flag of a used slot; kTrafficCacheNoSlot clears it on every used slot.
void TrafficCacheRelease(int index);
// Every used slot becomes stale: never found again, evicted in time.
void TrafficCacheMarkStale();

// ---- for tests and measurements ----
std::int32_t TrafficCacheBudgetLeft();
int TrafficCacheUsedCount();
