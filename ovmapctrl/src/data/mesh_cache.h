// The mesh cache: every mesh block and volume index block the engine reads passes through one
// process-wide cache of 512 slots, ordered by recent use, whose data is charged to one memory
// pool budget of 10 MB. A fetched slot stays locked until it is released; the least recently
// used unlocked slot gives way when slots or memory run short. With each slot it keeps what the
// whole-block check of the mesh list found for the slot's data, per data level, until that data
// changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/mempool.h"

inline constexpr int kMeshCacheSlots = 512;
// The slot index that means "no slot".
inline constexpr int kMeshCacheNoSlot = 512;
// The pool budget of the slot data.
inline constexpr std::int32_t kMeshCacheBudget = 0xA00000;

// The status word of a slot.
enum MeshSlotStatus : std::int32_t {
    kMeshSlotNew = 0,
    kMeshSlotLoaded = 1,
    kMeshSlotNotFound = -2,  // not in the source
    kMeshSlotNoMemory = -3,  // reported by no source of this engine
    kMeshSlotStale = -4,     // left over from an earlier source
    kMeshSlotFailed = -5,    // read, decode or memory failure
};

// Identifies the data volume a block was read from; 0 for sources without volumes.
using MeshVolumeId = std::uint64_t;

struct MeshCacheSlot {
    std::int32_t status = kMeshSlotNew;
    std::int32_t locked = 0;   // 1 from the fetch until MeshCacheRelease: never evicted
    MeshVolumeId volume = 0;
    std::uint32_t kind = 0;    // MapDataKind
    std::uint32_t code = 0;    // MeshCode
    std::int32_t sub = 0;      // sub-mesh number (0 for kinds without bit 0x100)
    MemPoolBlock* block = nullptr;
    std::uint64_t position = 0;  // where the block lies in its volume, in logical bytes
    std::uint32_t length = 0;    // also the data length
};

// All slots free in index order, the used list empty, the budget set. Frees nothing: call it
// once at load, or after MeshCacheFree.
void MeshCacheInit();
// Frees the data of every used slot, then closes the data volumes of the source.
void MeshCacheFree();

// A locked slot holding (kind, code, sub) from the current data source, whatever its status,
// or kMeshCacheNoSlot when the source has nothing to read from or no slot can be had.
int MeshCacheFetch(std::uint32_t kind, std::uint32_t code, std::int32_t sub);

// Copies slot `index`: 1 for an index below 512, else 0.
int MeshCacheGetSlot(int index, MeshCacheSlot* out);

// Begins a data access: 0 (data none) for an invalid index; 1 with the data (and its length)
// when the slot is loaded; 1 without writing them otherwise.
int MeshCacheLock(int index, const std::uint8_t** data, std::uint32_t* length = nullptr);
// Ends the data access of a loaded slot; 1, or 0 for an invalid index.
int MeshCacheUnlock(int index);

// Clears the lock of one used slot and, with `free`, frees it; kMeshCacheNoSlot clears the lock
// of every used slot (and frees none). So a caller must never hand back the kMeshCacheNoSlot of
// a failed fetch as if it were its slot. Other indices change nothing.
void MeshCacheRelease(int index, bool free);
// Frees the slot's data and returns it, cleared, to the head of the free list.
void MeshCacheFreeSlot(int index);
// 1 after freeing the least recently used unlocked slot, 0 when every used slot is locked.
int MeshCacheEvictOne();

// ---- for the loaders of the data sources ----

// The slot itself, for a loader filling it; null for an invalid index.
MeshCacheSlot* MeshCacheSlotForLoad(int index);
// A pool block of n bytes, evicting least recently used unlocked slots one at a time until it
// fits; null when nothing is left to evict, and at once (evicting nothing) when its charge
// exceeds the whole budget.
MemPoolBlock* MeshCacheAllocData(std::size_t n);
// Every used slot becomes stale (-4): never found again, evicted in time.
void MeshCacheMarkStale();

// ---- the block check kept with a slot ----

// What the whole-block check found for slot `index` at data level `level`: 1 sound, 0 damaged,
// -1 when nothing is kept, because the slot was not checked at that level since its data last
// changed (loaded, freed, evicted, marked stale, handed to a loader, reused for another mesh, or
// the cache initialised or freed), or it is not loaded.
int MeshCacheCheckedAt(int index, int level);
// Keeps the check's result for the loaded data of slot `index` at `level`. Levels outside 0 to 31
// are not kept.
void MeshCacheKeepCheck(int index, int level, bool sound);

// ---- for tests and measurements ----

// The budget left, the number of used slots, and the number of loads (DataLoad calls).
std::int32_t MeshCacheBudgetLeft();
int MeshCacheUsedCount();
std::uint64_t MeshCacheLoadCount();
