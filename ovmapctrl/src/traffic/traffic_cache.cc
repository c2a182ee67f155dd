// The traffic cache: the free and most-recently-used lists of its 512 slots, the blocks copied
// out of the traffic client's cache into the pool, and eviction of slot and block together.
#include "traffic_cache.h"

#include "geodata/mempool.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "slot_lists.h"

namespace {

using Lists = SlotLists<kTrafficCacheSlots>;
// The two list heads are themselves entries in the links array, so a list is circular: a walk ends
// when it is back at its head, and a head whose next is itself marks an empty list.
constexpr int kFreeHead = Lists::kFreeHead;
constexpr int kUsedHead = Lists::kUsedHead;

// The arrays run parallel by slot index. used[i] is true exactly while slot i is on the used list,
// and blocks[i] is non-null only for a used slot whose load succeeded, even if it has since gone
// stale.
struct TrafficCache {
    TrafficCacheSlot slots[kTrafficCacheSlots];
    MemPoolBlock* blocks[kTrafficCacheSlots];
    bool used[kTrafficCacheSlots];
    Lists lists;
    MemPool budget;

    TrafficCache() { init(); }

    void init() {
        for (int i = 0; i < kTrafficCacheSlots; ++i) {
            slots[i] = TrafficCacheSlot();
            blocks[i] = nullptr;
            used[i] = false;
        }
        lists.reset();
        MemPoolInit(&budget, kTrafficCacheBudget);
    }

    // The slot goes back to the head of the free list with its block freed, so that neither is
    // handed out again while the other is gone.
    void freeSlot(int i) {
        if (!used[i]) return;
        MemPoolFree(blocks[i]);
        blocks[i] = nullptr;
        slots[i] = TrafficCacheSlot();
        used[i] = false;
        lists.toFront(i, kFreeHead);
    }

    // Walks backwards from the tail of the used list, since each fetch moves its slot to the
    // front. Gives -1 when every used slot is in use or none is used.
    int oldestNotInUse() const {
        for (int i = lists.links[kUsedHead].prev; i != kUsedHead; i = lists.links[i].prev) {
            if (!slots[i].inUse) return i;
        }
        return -1;
    }
    bool evictOne() {
        const int victim = oldestNotInUse();
        if (victim < 0) return false;
        freeSlot(victim);
        return true;
    }

    // The outcome is left in the slot's state; the slot stays used even on failure. The key and
    // inUse must be set beforehand, because making room here may evict, and inUse is what keeps
    // slot i itself from being chosen.
    void load(int i) {
        TrafficCacheSlot& s = slots[i];
        void* data = nullptr;
        int length = 0;
        if (!OVTrfSrvrGetCacheData(s.kind, s.code, s.sub, &data, &length)) {
            s.state = kTrafficSlotNotCached;
            return;
        }
        // Must come before the cast below, which would turn a negative length into a huge size.
        if (data == nullptr || length < 0) {
            OVTrfSrvrFreeData(data);
            s.state = kTrafficSlotNoMemory;
            return;
        }
        const auto n = static_cast<std::size_t>(length);
        MemPoolBlock* b = nullptr;
        const std::uint32_t charge = MemPoolCharge(n);
        // A block charged above the whole budget of 10485760 can never fit; without this test the
        // loop would empty the cache of every slot not in use and still fail.
        if (charge != 0 && charge <= static_cast<std::uint32_t>(kTrafficCacheBudget)) {
            // Evicts one slot per failed allocation, so no more cached blocks are lost than
            // needed; it ends when the block fits or nothing is left to evict.
            while ((b = MemPoolAlloc(&budget, n)) == nullptr && evictOne()) {
            }
        }
        if (b == nullptr) {
            OVTrfSrvrFreeData(data);
            s.state = kTrafficSlotNoMemory;
            return;
        }
        auto* dst = static_cast<std::uint8_t*>(MemPoolLock(b));
        const auto* src = static_cast<const std::uint8_t*>(data);
        for (std::size_t k = 0; k < n; ++k) dst[k] = src[k];
        MemPoolUnlock(b);
        OVTrfSrvrFreeData(data);
        blocks[i] = b;
        s.length = static_cast<std::uint32_t>(n);
        s.state = kTrafficSlotLoaded;
    }
};

TrafficCache& Cache() {
    static TrafficCache cache;
    return cache;
}

// The range test comes first and guards the array access; kTrafficCacheNoSlot (512) fails it, so
// callers may pass on a failed fetch's result.
bool Used(int index) { return index >= 0 && index < kTrafficCacheSlots && Cache().used[index]; }

}  // namespace

void TrafficCacheInit() { Cache().init(); }

void TrafficCacheFreeAll() {
    TrafficCache& c = Cache();
    for (int i = 0; i < kTrafficCacheSlots; ++i) c.freeSlot(i);
}

int TrafficCacheFetch(std::uint32_t kind, std::uint32_t code, std::int32_t sub) {
    TrafficCache& c = Cache();
    // Only loaded slots match, so a key that failed or went stale is asked for again in a new slot
    // while the old one ages towards eviction.
    for (int i = c.lists.links[kUsedHead].next; i != kUsedHead; i = c.lists.links[i].next) {
        const TrafficCacheSlot& s = c.slots[i];
        if (s.state == kTrafficSlotLoaded && s.kind == kind && s.code == code && s.sub == sub) {
            c.slots[i].inUse = 1;
            c.lists.toFront(i, kUsedHead);
            return i;
        }
    }
    // Evicts only when no slot is free; the victim lands at the head of the free list, where the
    // next line picks it up.
    if (c.lists.links[kFreeHead].next == kFreeHead && !c.evictOne()) return kTrafficCacheNoSlot;
    const int i = c.lists.links[kFreeHead].next;
    c.lists.toFront(i, kUsedHead);
    c.used[i] = true;
    TrafficCacheSlot& s = c.slots[i];
    s = TrafficCacheSlot();
    s.inUse = 1;
    s.kind = kind;
    s.code = code;
    s.sub = sub;
    c.load(i);
    return i;
}

int TrafficCacheGetSlot(int index, TrafficCacheSlot* out) {
    if (!Used(index)) return 0;
    *out = Cache().slots[index];
    return 1;
}

const std::uint8_t* TrafficCacheData(int index, std::uint32_t* length) {
    if (!Used(index) || Cache().slots[index].state != kTrafficSlotLoaded) return nullptr;
    if (length) *length = Cache().slots[index].length;
    return static_cast<const std::uint8_t*>(MemPoolLock(Cache().blocks[index]));
}

void TrafficCacheUnlock(int index) {
    if (Used(index) && Cache().slots[index].state == kTrafficSlotLoaded)
        MemPoolUnlock(Cache().blocks[index]);
}

// inUse is a flag, not a count: after two fetches of one key, a single release already makes the
// slot evictable. Its block stays cached for later fetches.
void TrafficCacheRelease(int index) {
    TrafficCache& c = Cache();
    if (index == kTrafficCacheNoSlot) {
        for (int i = c.lists.links[kUsedHead].next; i != kUsedHead; i = c.lists.links[i].next)
            c.slots[i].inUse = 0;
    } else if (Used(index)) {
        c.slots[index].inUse = 0;
    }
}

// Changes only the state: blocks keep their share of the budget until their slots are evicted or
// freed.
void TrafficCacheMarkStale() {
    TrafficCache& c = Cache();
    for (int i = c.lists.links[kUsedHead].next; i != kUsedHead; i = c.lists.links[i].next)
        c.slots[i].state = kTrafficSlotStale;
}

std::int32_t TrafficCacheBudgetLeft() { return Cache().budget; }

// Includes stale slots and those whose load failed, as they stay on the used list too.
int TrafficCacheUsedCount() { return Cache().lists.count(kUsedHead); }
