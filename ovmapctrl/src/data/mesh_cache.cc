// The mesh cache: 512 slots on a free list and a most-recently-used list, their data charged to
// one pool budget, found again by kind, mesh, sub-mesh and volume, and filled through DataLoad.
#include "mesh_cache.h"

#include "map_source.h"

namespace {

constexpr int kFreeHead = 512;
constexpr int kUsedHead = 513;

struct Link {
    int prev;
    int next;
};

struct MeshCache {
    MeshCacheSlot slots[kMeshCacheSlots];
    bool used[kMeshCacheSlots];
    // Two circular lists over the slots with sentinels: 512 heads the free list, 513 the used
    // list. The used list runs from the most recently used slot (next of 513) to the least
    // recently used (prev of 513).
    Link links[kMeshCacheSlots + 2];
    MemPool budget;
    std::uint64_t loads;

    MeshCache() { init(); }

    void init() {
        for (int i = 0; i < kMeshCacheSlots; ++i) {
            slots[i] = MeshCacheSlot();
            used[i] = false;
        }
        links[kFreeHead] = {kFreeHead, kFreeHead};
        links[kUsedHead] = {kUsedHead, kUsedHead};
        for (int i = 0; i < kMeshCacheSlots; ++i) insertBefore(i, kFreeHead);  // index order
        MemPoolInit(&budget, kMeshCacheBudget);
        loads = 0;
    }

    void unlink(int i) {
        links[links[i].prev].next = links[i].next;
        links[links[i].next].prev = links[i].prev;
        links[i] = {i, i};
    }
    // Inserts i just before `at`; before a sentinel means at the tail of its list.
    void insertBefore(int i, int at) {
        int p = links[at].prev;
        links[i] = {p, at};
        links[p].next = i;
        links[at].prev = i;
    }
    // Inserts i just after `at`; after a sentinel means at the head of its list.
    void insertAfter(int i, int at) { insertBefore(i, links[at].next); }

    void makeMostRecent(int i) {
        unlink(i);
        insertAfter(i, kUsedHead);
    }

    void freeSlot(int i) {
        if (!used[i]) return;
        MeshCacheSlot& s = slots[i];
        if (s.block) MemPoolFree(s.block);
        unlink(i);
        insertAfter(i, kFreeHead);
        used[i] = false;
        s = MeshCacheSlot();
    }

    // The least recently used unlocked slot, or -1.
    int oldestUnlocked() const {
        for (int i = links[kUsedHead].prev; i != kUsedHead; i = links[i].prev) {
            if (!slots[i].locked) return i;
        }
        return -1;
    }

    int find(std::uint32_t kind, std::uint32_t code, std::int32_t sub, MeshVolumeId volume) const {
        for (int i = links[kUsedHead].next; i != kUsedHead; i = links[i].next) {
            const MeshCacheSlot& s = slots[i];
            if (s.kind == kind && s.code == code && s.sub == sub && s.volume == volume &&
                s.status == kMeshSlotLoaded) {
                return i;
            }
        }
        return kMeshCacheNoSlot;
    }

    int allocate(std::uint32_t kind, std::uint32_t code, std::int32_t sub) {
        if (links[kFreeHead].next == kFreeHead) {
            int victim = oldestUnlocked();
            if (victim < 0) return kMeshCacheNoSlot;
            freeSlot(victim);
        }
        int i = links[kFreeHead].next;
        unlink(i);
        insertAfter(i, kUsedHead);
        used[i] = true;
        MeshCacheSlot& s = slots[i];
        s = MeshCacheSlot();
        s.status = kMeshSlotNew;
        s.locked = 1;
        s.kind = kind;
        s.code = code;
        s.sub = sub;
        return i;
    }

    int takeFound(int i) {
        slots[i].locked = 1;
        makeMostRecent(i);
        return i;
    }

    void load(int mode, int i) {
        ++loads;
        DataLoad(mode, i);
    }
};

MeshCache& Cache() {
    static MeshCache cache;
    return cache;
}

bool ValidIndex(int index) { return index >= 0 && index < kMeshCacheSlots; }

}  // namespace

void MeshCacheInit() { Cache().init(); }

void MeshCacheFree() {
    MeshCache& c = Cache();
    for (int i = 0; i < kMeshCacheSlots; ++i) c.freeSlot(i);
    DataCloseVolumes();
}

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
        for (std::size_t tries = 0; tries < volumes; ++tries) {
            if (failed != kMeshCacheNoSlot) {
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
    if (index == kMeshCacheNoSlot) {
        for (int i = c.links[kUsedHead].next; i != kUsedHead; i = c.links[i].next) {
            c.slots[i].locked = 0;
        }
        return;
    }
    if (!ValidIndex(index) || !c.used[index]) return;
    c.slots[index].locked = 0;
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
    return ValidIndex(index) ? &Cache().slots[index] : nullptr;
}

MemPoolBlock* MeshCacheAllocData(std::size_t n) {
    MeshCache& c = Cache();
    // A block the whole budget could not hold fails before any slot gives way for it.
    const std::uint32_t charge = MemPoolCharge(n);
    if (charge == 0 || charge > static_cast<std::uint32_t>(kMeshCacheBudget)) return nullptr;
    for (;;) {
        if (MemPoolBlock* b = MemPoolAlloc(&c.budget, n)) return b;
        if (!MeshCacheEvictOne()) return nullptr;
    }
}

void MeshCacheMarkStale() {
    MeshCache& c = Cache();
    for (int i = c.links[kUsedHead].next; i != kUsedHead; i = c.links[i].next) {
        c.slots[i].status = kMeshSlotStale;
    }
}

std::int32_t MeshCacheBudgetLeft() { return Cache().budget; }

int MeshCacheUsedCount() {
    const MeshCache& c = Cache();
    int n = 0;
    for (int i = c.links[kUsedHead].next; i != kUsedHead; i = c.links[i].next) ++n;
    return n;
}

std::uint64_t MeshCacheLoadCount() { return Cache().loads; }
