// The mesh cache: 512 slots on a free list and a most-recently-used list, their data charged to
// one pool budget, found again by kind, mesh, sub-mesh and volume, and filled through DataLoad;
// beside each slot, the block check's result for its data as long as that data stays.
#include "mesh_cache.h"

#include "map_source.h"
#include "slot_lists.h"

namespace {

using Lists = SlotLists<kMeshCacheSlots>;

// The block check's results for a slot's data: bit n of `checked` says level n was checked, the
// same bit of `sound` what it found. The block and length are those the results were found on.
struct KeptCheck {
    // With level 2 found sound and level 3 found damaged, `checked` is 0xC and `sound` is 0x4.
    std::uint32_t checked = 0;
    std::uint32_t sound = 0;
    const MemPoolBlock* block = nullptr;
    std::uint32_t length = 0;
};
// One bit of a 32-bit word for each level; a larger value would need wider masks.
constexpr int kKeptLevels = 32;
// The heads are indices into the same link array as the slots, so a walk over a list ends when it
// comes back to its head.
constexpr int kFreeHead = Lists::kFreeHead;
constexpr int kUsedHead = Lists::kUsedHead;

struct MeshCache {
    MeshCacheSlot slots[kMeshCacheSlots];
    KeptCheck checks[kMeshCacheSlots];
    // Set exactly while the slot is on the used list; freeSlot and allocate change both together.
    bool used[kMeshCacheSlots];
    Lists lists;
    MemPool budget;
    std::uint64_t loads;

    MeshCache() { init(); }

    // Slots are blanked here without giving their blocks back; freeSlot does that, so
    // MeshCacheFree has to come first when slots hold data.
    void init() {
        for (int i = 0; i < kMeshCacheSlots; ++i) {
            slots[i] = MeshCacheSlot();
            checks[i] = KeptCheck();
            used[i] = false;
        }
        lists.reset();
        MemPoolInit(&budget, kMeshCacheBudget);
        loads = 0;
    }

    void freeSlot(int i) {
        // A second free of the same slot does nothing, so its block is not returned twice.
        if (!used[i]) return;
        MeshCacheSlot& s = slots[i];
        // The block goes back before the slot is blanked, because the slot holds the pointer to
        // it. The lock flag is not looked at here: callers that must respect it choose their slot
        // with oldestUnlocked.
        if (s.block) MemPoolFree(s.block);
        lists.toFront(i, kFreeHead);
        used[i] = false;
        s = MeshCacheSlot();
        checks[i] = KeptCheck();
    }

    // The least recently used unlocked slot, or -1.
    int oldestUnlocked() const {
        // Slots move to the front when they are allocated or found, so the walk starts at the back
        // of the list.
        for (int i = lists.links[kUsedHead].prev; i != kUsedHead; i = lists.links[i].prev) {
            if (!slots[i].locked) return i;
        }
        return -1;
    }

    int find(std::uint32_t kind, std::uint32_t code, std::int32_t sub, MeshVolumeId volume) const {
        for (int i = lists.links[kUsedHead].next; i != kUsedHead; i = lists.links[i].next) {
            const MeshCacheSlot& s = slots[i];
            // Only loaded slots match. A stale slot or one whose load failed is passed over, so
            // the next fetch of that mesh loads it again.
            if (s.kind == kind && s.code == code && s.sub == sub && s.volume == volume &&
                s.status == kMeshSlotLoaded) {
                return i;
            }
        }
        return kMeshCacheNoSlot;
    }

    int allocate(std::uint32_t kind, std::uint32_t code, std::int32_t sub) {
        // One eviction is enough, since freeSlot puts the victim at the front of the free list,
        // where it is taken next. When every used slot is locked, the allocation fails.
        if (lists.links[kFreeHead].next == kFreeHead) {
            int victim = oldestUnlocked();
            if (victim < 0) return kMeshCacheNoSlot;
            freeSlot(victim);
        }
        int i = lists.links[kFreeHead].next;
        lists.toFront(i, kUsedHead);
        used[i] = true;
        MeshCacheSlot& s = slots[i];
        s = MeshCacheSlot();
        checks[i] = KeptCheck();
        s.status = kMeshSlotNew;
        // The new slot is locked before its load starts: the load may call MeshCacheAllocData,
        // which evicts unlocked slots and could otherwise throw out the very slot being filled.
        s.locked = 1;
        s.kind = kind;
        s.code = code;
        s.sub = sub;
        return i;
    }

    int takeFound(int i) {
        // The lock is a flag, not a count: two fetches of the same mesh are undone by a single
        // MeshCacheRelease.
        slots[i].locked = 1;
        lists.toFront(i, kUsedHead);
        return i;
    }

    void load(int mode, int i) {
        ++loads;
        DataLoad(mode, i);
    }
};

MeshCache& Cache() {
    // Built at first use, and the constructor runs init, so a call made before MeshCacheInit finds
    // an empty cache.
    static MeshCache cache;
    return cache;
}

bool ValidIndex(int index) { return index >= 0 && index < kMeshCacheSlots; }

}  // namespace

void MeshCacheInit() { Cache().init(); }

void MeshCacheFree() {
    MeshCache& c = Cache();
    // Locked slots go too, so no index or data pointer from an earlier fetch may be used after
    // this.
    for (int i = 0; i < kMeshCacheSlots; ++i) c.freeSlot(i);
    DataCloseVolumes();
}

// The returned slot is locked until MeshCacheRelease. It may also be one whose load failed, so the
// caller has to look at its status before using its data.
int MeshCacheFetch(std::uint32_t kind, std::uint32_t code, std::int32_t sub) {
    MeshCache& c = Cache();
    const int mode = DataSourceGetMode();
    switch (mode) {
    case kDataSourceDirectory:
    case kDataSourceServer: {
        int found = c.find(kind, code, sub, 0);
        if (found != kMeshCacheNoSlot) return c.takeFound(found);
        int slot = c.allocate(kind, code, sub);
        if (slot == kMeshCacheNoSlot) return kMeshCacheNoSlot;
        c.load(mode, slot);
        return slot;
    }
    case kDataSourceCdrom:
    case kDataSourceImage: {
        const std::size_t volumes = DataVolumeCount();
        if (volumes == 0) return kMeshCacheNoSlot;
        int failed = kMeshCacheNoSlot;
        // Each volume is tried once, beginning with the current one, which stays current after a
        // success so that the next fetch starts there. With three volumes and the second current,
        // the order is 2, 3, 1, and after a complete miss the second is current again.
        for (std::size_t tries = 0; tries < volumes; ++tries) {
            if (failed != kMeshCacheNoSlot) {
                // A failed slot is given up only when another volume is about to be tried; the
                // last failure stays allocated and is returned with its status.
                c.freeSlot(failed);
                failed = kMeshCacheNoSlot;
            }
            int found = c.find(kind, code, sub, DataCurrentVolumeId());
            if (found != kMeshCacheNoSlot) return c.takeFound(found);
            int slot = c.allocate(kind, code, sub);
            if (slot == kMeshCacheNoSlot) return kMeshCacheNoSlot;
            c.load(mode, slot);
            if (c.slots[slot].status == kMeshSlotLoaded) return slot;
            failed = slot;
            DataAdvanceVolume();
        }
        return failed;
    }
    default:
        return kMeshCacheNoSlot;
    }
}

int MeshCacheGetSlot(int index, MeshCacheSlot* out) {
    if (!ValidIndex(index)) return 0;
    *out = Cache().slots[index];
    return 1;
}

// Any valid index gives 1, even when the slot has no loaded data; the outputs are then left as
// they were, so the caller presets them or checks the status.
int MeshCacheLock(int index, const std::uint8_t** data, std::uint32_t* length) {
    if (!ValidIndex(index)) {
        if (data) *data = nullptr;
        return 0;
    }
    MeshCacheSlot& s = Cache().slots[index];
    if (s.status == kMeshSlotLoaded && s.block) {
        if (data) *data = static_cast<const std::uint8_t*>(MemPoolLock(s.block));
        if (length) *length = s.length;
    }
    return 1;
}

int MeshCacheUnlock(int index) {
    if (!ValidIndex(index)) return 0;
    MeshCacheSlot& s = Cache().slots[index];
    if (s.status == kMeshSlotLoaded && s.block) MemPoolUnlock(s.block);
    return 1;
}

void MeshCacheRelease(int index, bool free) {
    MeshCache& c = Cache();
    // This index unlocks every used slot and frees none, whatever `free` says.
    if (index == kMeshCacheNoSlot) {
        for (int i = c.lists.links[kUsedHead].next; i != kUsedHead; i = c.lists.links[i].next) {
            c.slots[i].locked = 0;
        }
        return;
    }
    if (!ValidIndex(index) || !c.used[index]) return;
    c.slots[index].locked = 0;
    // Without `free` the slot keeps its data and its place in the list: a later fetch can find it,
    // and eviction can take it.
    if (free) c.freeSlot(index);
}

void MeshCacheFreeSlot(int index) {
    if (ValidIndex(index)) Cache().freeSlot(index);
}

int MeshCacheEvictOne() {
    MeshCache& c = Cache();
    int victim = c.oldestUnlocked();
    if (victim < 0) return 0;
    c.freeSlot(victim);
    return 1;
}

MeshCacheSlot* MeshCacheSlotForLoad(int index) {
    if (!ValidIndex(index)) return nullptr;
    // The loader may give the slot other data: what was found for the old data goes.
    MeshCache& c = Cache();
    c.checks[index] = KeptCheck();
    return &c.slots[index];
}

MemPoolBlock* MeshCacheAllocData(std::size_t n) {
    MeshCache& c = Cache();
    // A block the whole budget could not hold fails before any slot gives way for it.
    const std::uint32_t charge = MemPoolCharge(n);
    if (charge == 0 || charge > static_cast<std::uint32_t>(kMeshCacheBudget)) return nullptr;
    // Each pass gives up one unlocked slot and tries again, so the loop ends with a block or when
    // only locked slots are left.
    for (;;) {
        if (MemPoolBlock* b = MemPoolAlloc(&c.budget, n)) return b;
        if (!MeshCacheEvictOne()) return nullptr;
    }
}

void MeshCacheMarkStale() {
    MeshCache& c = Cache();
    for (int i = c.lists.links[kUsedHead].next; i != kUsedHead; i = c.lists.links[i].next) {
        // The slot stays on the used list with its block and its charge; it is merely no longer
        // found, and its memory returns when it is evicted or freed.
        c.slots[i].status = kMeshSlotStale;
        c.checks[i] = KeptCheck();
    }
}

// Gives 1 for sound, 0 for damaged and -1 when nothing is known, in which case the caller has to
// run the check itself. The block and length are compared so that a result found on other data is
// not reported.
int MeshCacheCheckedAt(int index, int level) {
    if (!ValidIndex(index) || level < 0 || level >= kKeptLevels) return -1;
    const MeshCache& c = Cache();
    const MeshCacheSlot& s = c.slots[index];
    const KeptCheck& k = c.checks[index];
    const std::uint32_t bit = std::uint32_t{1} << level;
    if (!c.used[index] || s.status != kMeshSlotLoaded || !(k.checked & bit) || k.block != s.block ||
        k.length != s.length) {
        return -1;
    }
    return (k.sound & bit) ? 1 : 0;
}

void MeshCacheKeepCheck(int index, int level, bool sound) {
    if (!ValidIndex(index) || level < 0 || level >= kKeptLevels) return;
    MeshCache& c = Cache();
    const MeshCacheSlot& s = c.slots[index];
    if (!c.used[index] || s.status != kMeshSlotLoaded) return;
    KeptCheck& k = c.checks[index];
    // Results for several levels gather as long as the data is the same; with another block or
    // length, all of them are dropped before the new one is noted.
    if (k.block != s.block || k.length != s.length) k = KeptCheck{0, 0, s.block, s.length};
    const std::uint32_t bit = std::uint32_t{1} << level;
    k.checked |= bit;
    k.sound = sound ? (k.sound | bit) : (k.sound & ~bit);
}

std::int32_t MeshCacheBudgetLeft() { return Cache().budget; }

int MeshCacheUsedCount() { return Cache().lists.count(kUsedHead); }

// Counts attempts, not successes: a fetch that misses on three volumes adds 3, and one answered
// from the cache adds nothing.
std::uint64_t MeshCacheLoadCount() { return Cache().loads; }
