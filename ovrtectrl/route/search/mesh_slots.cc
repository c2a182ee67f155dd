// The network data slots of the route search: the implementation.
#include "search/mesh_slots.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "request/rte_error.h"
#include "store/block_cache.h"

namespace rte {

namespace {

// Keeps the data blocks that the route search reads in a fixed table of slots, each slot holding
// either a block of the block cache or a work buffer of its own. Loading picks a slot, opens the
// block and holds it in the cache; a data request finds the slot by kind and normalised key and
// checks the block's header on first use; unloading gives the hold back. On top of this stand a
// size estimate, a load list filled from the planned keys, and the splitting of a route's meshes
// into groups by the sizes in that list, so planning must come before grouping.
constexpr std::uint16_t kKindMask = 0x3FFF;
constexpr std::uint16_t kSideMask = 0xC000;
constexpr std::uint16_t kSizeUnknown = 32767;
constexpr std::uint16_t kOtherKindReason = 0xFFF8;

// Callers name a slot by its index here, and the table does not move, so a pointer to a slot stays
// valid although its contents may change.
std::array<MeshSlot, kMeshSlots> g_slots;
// The regulation list of each slot, apart from the records that every block lookup scans.
std::array<std::array<const void*, kMaxSlotRegulations>, kMeshSlots> g_regulations{};
// One entry more than the maximum, so that the end mark still fits behind a full list.
std::array<std::uint32_t, kLoadListMax + 1> g_loadList = {kKeyListEnd};
std::size_t g_loadCount = 0;

// These kinds have one block for the whole data set. RteNormMeshKey maps the same four kinds to
// one fixed key, and HeaderGood skips their key check, so the two lists must agree.
bool IsNationwide(std::uint16_t kind14) {
    return kind14 == 0x1101 || kind14 == 0x3009 || kind14 == 0x300A || kind14 == 0x3010;
}

bool IsNetwork(std::uint16_t kind14) {
    return kind14 == kKindBaseNetwork || kind14 == kKindMiddleNetwork ||
           kind14 == kKindTopNetwork;
}

// Kinds whose blocks may be absent from a data set: asking for them is not an error.
bool IsOptional(std::uint16_t kind14) {
    return kind14 == 0x3107 || kind14 == 0x3103 || kind14 == 0x13 || kind14 == 0x11;
}

// Slots keep keys in one order of halves and RteOpenBlock gets them in the other: the nationwide
// key 0x10000 goes out as 0x00000001.
std::uint32_t SwapHalves(std::uint32_t v) { return (v << 16) | (v >> 16); }

// Only wipes the record: it neither frees the data nor gives back the cache hold, so the caller
// must have done that first. The slot must be an element of g_slots, since its index comes from
// its address.
void ClearSlot(MeshSlot& m) {
    std::array<const void*, kMaxSlotRegulations>& list = g_regulations[static_cast<std::size_t>(&m - g_slots.data())];
    // Runs before regulationCount is zeroed, because that count says how many pointers there are
    // to wipe.
    for (std::size_t i = 0; i < m.regulationCount && i < kMaxSlotRegulations; ++i) list[i] = nullptr;
    m.state = kMeshFree;
    m.kind = 0;
    m.key = 0;
    m.check = 0;
    m.cacheSlot = 0;
    m.data = nullptr;
    m.size = 0;
    m.regulationCount = 0;
}

bool IsWorkSlot(const MeshSlot& m) { return m.kind == kWorkSlotKind; }

// Lets a loaded slot go: its hold on the block back to the cache (or its buffer freed), the
// slot free. The block stays until the last slot that holds it (the same block loaded for both
// sides) lets go.
void ReleaseSlot(std::size_t s, int evictMode) {
    MeshSlot& m = g_slots[s];
    m.state = kMeshReleasing;
    // A slot without a cache slot owns its heap buffer. Otherwise the data belongs to the cache,
    // and the hold is taken off before the slot's use of the block is released.
    if (m.cacheSlot != kNoCacheSlot) {
        RteCacheUnhold(m.cacheSlot, 0);
        RteCacheRelease(kUserCaller, m.cacheSlot, evictMode);
    } else {
        std::free(m.data);
    }
    ClearSlot(m);
}

// The cache is about to free every block: the slots that hand out its blocks forget them.
void ForgetCacheBlocks() {
    // No hold is given back here, as the cache itself is dropping the blocks. Work slots own their
    // buffers and stay as they are.
    for (MeshSlot& m : g_slots)
        if (m.state != kMeshFree && !IsWorkSlot(m) && m.cacheSlot != kNoCacheSlot) ClearSlot(m);
}

// The slots a kind may take: a link record names the slot of its predecessor and of its
// adjacent block in one byte, so network blocks and work slots (the virtual block of the
// search is one) take the slots below 255, every other kind the slots above.
struct SlotRange {
    std::size_t first;
    std::size_t end;
};
SlotRange RangeOf(std::uint16_t kind) {
    // The whole kind word is compared for work slots but only 14 bits for networks, so a network
    // block of either side lands in the low range.
    if (kind == kWorkSlotKind || IsNetwork(kind & kKindMask)) return {0, kLinkSlotLimit};
    return {kLinkSlotLimit, kMeshSlots};
}

// Ignores the side bits of the kind, so a request can be answered by a slot loaded for the other
// side. The caller passes the key already normalised.
bool Matches(const MeshSlot& m, std::uint16_t kind14, std::uint32_t norm) {
    return !IsWorkSlot(m) && (m.kind & kKindMask) == kind14 &&
           RteNormMeshKey(kind14, m.key) == norm;
}

// Loads one key into a slot: 0, or -1 with 32041 recorded when no slot is free.
int LoadOne(std::uint16_t kind, std::uint32_t fullKind, std::uint32_t key) {
    const std::uint16_t kind14 = kind & kKindMask;
    const std::uint32_t norm = RteNormMeshKey(kind14, key);
    // A slot whose load of this block failed before is tried again rather than doubled; else
    // the first free slot takes it.
    const SlotRange range = RangeOf(kind);
    std::size_t failedSlot = kMeshSlots, freeSlot = kMeshSlots;
    for (std::size_t i = 0; i < kMeshSlots; ++i) {
        const MeshSlot& m = g_slots[i];
        if (m.state == kMeshFree) {
            // The scan covers the whole table to find the block, but a free slot counts only
            // within the range of the kind.
            if (freeSlot == kMeshSlots && i >= range.first && i < range.end) freeSlot = i;
        } else if (m.kind == kind && Matches(m, kind14, norm)) {
            // Loads are not counted: asking again for a loaded block takes no second hold, so a
            // single unload lets it go. The whole kind must be equal, which gives each side its
            // own slot.
            if (m.state == kMeshLoaded) return 0;
            if (m.state == kMeshLoadFailed && failedSlot == kMeshSlots) failedSlot = i;
        }
    }
    const std::size_t s = failedSlot != kMeshSlots ? failedSlot : freeSlot;
    if (s == kMeshSlots) {
        RteSetError(kErrNoFreeSlot, kind, key);
        return -1;
    }

    MeshSlot& m = g_slots[s];
    ClearSlot(m);
    m.state = kMeshLoading;
    m.kind = kind;
    m.key = key;
    std::uint16_t cs = kCacheNoSlot;
    void* data = nullptr;
    // Set before a block is taken from the cache, because the slot's data pointer leads into cache
    // memory and must be forgotten when the cache frees it.
    RteCacheSetDropHook(ForgetCacheBlocks);
    if (RteOpenBlock(fullKind, SwapHalves(norm), &cs, &data) == 0 && RteCacheHold(cs) == 0) {
        RteCacheSlot record;
        RteCacheGetSlot(cs, &record);
        m.state = kMeshLoaded;
        m.cacheSlot = cs;
        m.data = data;
        m.size = record.size;
        // The header is not looked at yet; RteMeshGetData checks it on the first request and keeps
        // the verdict in the slot.
        m.check = kCheckPending;
    } else {
        // RteOpenBlock has let a failed cache slot go.
        m.state = kMeshLoadFailed;
        m.data = nullptr;
        m.cacheSlot = kNoCacheSlot;
    }
    // A block that could not be opened also ends here with 0. The failure stays in the slot's
    // state and comes out as reason 4 when the data is asked for.
    return 0;
}

int UnloadList(std::uint16_t kind, const std::uint32_t* keys) {
    const std::uint16_t kind14 = kind & kKindMask;
    const int mode = IsNetwork(kind14) ? 1 : 0;
    int result = 0;
    for (std::size_t i = 0; i < kKeyListMax && keys[i] != kKeyListEnd; ++i) {
        const std::uint32_t norm = RteNormMeshKey(kind14, keys[i]);
        bool found = false;
        for (std::size_t s = 0; s < kMeshSlots; ++s) {
            const MeshSlot& m = g_slots[s];
            // Unlike a data request, unloading compares the side bits too, so the other side's
            // hold on the same block survives.
            if (m.state == kMeshLoaded && m.kind == kind &&
                RteNormMeshKey(kind14, m.key) == norm) {
                ReleaseSlot(s, mode);
                found = true;
            }
        }
        // A missing key does not stop the list; the rest is still released and the result is -1. A
        // key given twice counts as missing the second time, since its slot is free by then.
        if (!found) result = -1;
    }
    return result;
}

// The slot that answers a request for (kind, key): a loaded one first, else one in any busy
// state; -1 when none.
int FindForData(std::uint16_t kind14, std::uint32_t key) {
    const std::uint32_t norm = RteNormMeshKey(kind14, key);
    int other = -1;
    for (std::size_t s = 0; s < kMeshSlots; ++s) {
        const MeshSlot& m = g_slots[s];
        if (m.state == kMeshFree || !Matches(m, kind14, norm)) continue;
        if (m.state == kMeshLoaded && m.data != nullptr) return static_cast<int>(s);
        if (other < 0) other = static_cast<int>(s);
    }
    return other;
}

// The block opens with four little-endian words, of which the second is the kind without side bits
// and the next two are the halves of the normalised key. For a kind whose keys keep 14 bits, the
// high half must therefore be 0.
bool HeaderGood(const MeshSlot& m, std::uint16_t kind14, std::uint32_t key) {
    plat::ByteReader r(m.data, m.size);
    std::uint16_t w0 = 0, kindWord = 0, low = 0, high = 0;
    r.u16le(w0);
    r.u16le(kindWord);
    r.u16le(low);
    r.u16le(high);
    if (!r.ok() || kindWord != kind14) return false;
    if (IsNationwide(kind14)) return true;
    const std::uint32_t norm = RteNormMeshKey(kind14, key);
    if (low != (norm & 0xFFFF) || high != (norm >> 16)) return false;
    // The search walks a network block's tables by the header's words: they must lie inside.
    return !IsNetwork(kind14) ||
           RteNetworkTablesOf(static_cast<std::uint8_t*>(m.data), m.size, nullptr);
}

// Saturates instead of wrapping: 65000 + 1000 gives 65535, not 464.
std::uint16_t AddSize(std::uint16_t sum, std::uint32_t size) {
    const std::uint32_t total = sum + size;
    return static_cast<std::uint16_t>(total > 0xFFFF ? 0xFFFF : total);
}

// Reads the size from the entry's top byte, as RtePlanMeshLoad packs it. The first entry with the
// same 14-bit parcel decides, and a mesh that is not listed counts as 0.
std::uint32_t LoadListSize(std::uint16_t meshWord) {
    for (std::size_t i = 0; i < kLoadListMax && g_loadList[i] != kKeyListEnd; ++i)
        if ((g_loadList[i] & kKindMask) == (meshWord & kKindMask)) return g_loadList[i] >> 24;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Slots

void RteMeshSlotsInit() {
    // Gives back what earlier use left behind: work buffers are freed and cache holds returned. A
    // slot whose load failed has no cache slot and is only cleared.
    for (MeshSlot& m : g_slots) {
        if (m.state == kMeshLoaded && IsWorkSlot(m)) {
            std::free(m.data);
        } else if (m.state != kMeshFree && m.cacheSlot != kNoCacheSlot) {
            RteCacheUnhold(m.cacheSlot, 0);
            RteCacheRelease(kUserCaller, m.cacheSlot, 0);
        }
        ClearSlot(m);
    }
}

const MeshSlot* RteMeshSlotAt(std::uint16_t slot) {
    return slot < kMeshSlots ? &g_slots[slot] : nullptr;
}

MeshSlot* RteMeshSlotMutable(std::uint16_t slot) {
    return slot < kMeshSlots ? &g_slots[slot] : nullptr;
}

const void* const* RteSlotRegulations(std::uint16_t slot) {
    return slot < kMeshSlots ? g_regulations[slot].data() : nullptr;
}

// ClearSlot wipes just the first regulationCount pointers, so whoever stores a pointer here must
// raise the slot's count with it.
const void** RteSlotRegulationsMutable(std::uint16_t slot) {
    return slot < kMeshSlots ? g_regulations[slot].data() : nullptr;
}

// The class becomes the high half of the kind under which the cache is asked for the block. A kind
// not listed is recorded as an error, and RteMeshLoadList then loads nothing.
std::uint16_t RteKindClass(std::uint16_t kind) {
    switch (kind & kKindMask) {
    case 0x0002: case 0x0011: case 0x0013:
        return 1;
    case 0x2104: case 0x2108: case 0x2110: case 0x2204: case 0x2208: case 0x3009: case 0x300A:
    case 0x3010: case 0x3103: case 0x3104: case 0x3105: case 0x3107: case 0x3206: case 0x3401:
        return 3;
    case 0x1101: case 0x1111: case 0x1141: case 0x1221:
        return 4;
    default:
        RteSetError(kErrUnknownKind, kind);
        return 0xFFFF;
    }
}

// Reduces a key to the part that identifies a block, so that keys differing only in finer digits
// or flag bits find the same slot. Loading, lookup, unloading and the header check all compare
// keys in this form.
std::uint32_t RteNormMeshKey(std::uint32_t kind, std::uint32_t key) {
    switch (kind & kKindMask) {
    case 0x1101: case 0x3009: case 0x300A: case 0x3010:
        return 0x10000;
    case 0x3103: case 0x3107:
        // Drops the low 7 bits of both halves, which leaves the primary mesh: 0x12B41A37 becomes
        // 0x12801A00.
        return key & ~0x7F007Fu;
    case 0x11: case 0x13:
        return key;
    default:
        // Keeps the 14-bit parcel number, so an entry of a level list can serve as a key with its
        // level, priority and size bits still set.
        return key & kKindMask;
    }
}

// The load and unload functions return 1 early or at their end when this gives 1; with the
// constant 0 they run through.
int RteLoadStopCheck() { return 0; }

int RteMeshLoadList(std::uint16_t kind, const std::uint32_t* keys, std::size_t limit) {
    const std::uint16_t cls = RteKindClass(kind);
    if (cls == 0xFFFF) return -1;
    // The side bits are left out here but kept in the kind given to LoadOne, so both sides share
    // one cache block while having a slot each: 0x3010 of class 3 becomes 0x33010.
    const std::uint32_t fullKind = static_cast<std::uint32_t>(cls) << 16 | (kind & kKindMask);
    static const std::uint32_t kNationwide[] = {0, kKeyListEnd};
    // Without a list a single key 0 is loaded, which suits the nationwide kinds, as their keys are
    // all normalised to the same value.
    if (keys == nullptr) keys = kNationwide;
    int result = 0;
    // Running out of slots for one key does not end the loop; the other keys are still tried,
    // since some may be loaded already.
    for (std::size_t i = 0; i < limit && keys[i] != kKeyListEnd; ++i)
        if (LoadOne(kind, fullKind, keys[i]) != 0) result = -1;
    return result;
}

namespace {

int LoadKind(std::uint16_t kind, const std::uint32_t* keys, std::size_t limit) {
    if (RteLoadStopCheck() == 1) return 1;
    // The pair kind stands for two kinds loaded over the same keys and for the same side. If the
    // first runs out of slots, the second is not started.
    if ((kind & kKindMask) == kKindPair) {
        const std::uint16_t side = kind & kSideMask;
        const int r = RteMeshLoadList(side | 0x2108, keys, limit);
        if (r != 0) return r;
        return RteMeshLoadList(side | 0x2110, keys, limit);
    }
    return RteMeshLoadList(kind, keys, limit);
}

}  // namespace

int RteMeshLoadKind(std::uint16_t kind, const std::uint32_t* keys) {
    return LoadKind(kind, keys, kKeyListMax);
}

int RteMeshLoadKindWide(std::uint16_t kind, const std::uint32_t* keys) {
    return LoadKind(kind, keys, kKeyListMaxWide);
}

int RteMeshUnloadKind(std::uint16_t kind, const std::uint32_t* keys) {
    int result = 0;
    if (keys == nullptr) {
        const int mode = IsNetwork(kind & kKindMask) ? 1 : 0;
        std::size_t done = 0;
        for (std::size_t s = 0; s < kMeshSlots && done < kKeyListMax; ++s) {
            // Without a key list, the slots of exactly this kind and side are released, up to
            // kKeyListMax of them in one call.
            if (g_slots[s].state == kMeshLoaded && g_slots[s].kind == kind) {
                ReleaseSlot(s, mode);
                ++done;
            }
        }
    } else if ((kind & kKindMask) == kKindPair) {
        const std::uint16_t side = kind & kSideMask;
        result = UnloadList(side | 0x2108, keys);
        if (result == 0) result = UnloadList(side | 0x2110, keys);
    } else {
        result = UnloadList(kind, keys);
    }
    if (RteLoadStopCheck() == 1) return 1;
    return result;
}

int RteMeshReleaseAll() {
    // Work slots keep their buffers, which RteWorkSlotFreeAll frees. Slots with a failed load also
    // stay, and LoadOne can take them up again.
    for (std::size_t s = 0; s < kMeshSlots; ++s)
        if (g_slots[s].state == kMeshLoaded && !IsWorkSlot(g_slots[s])) ReleaseSlot(s, 1);
    return RteCacheEvictClass(0);
}

// Returns 0 with the data, kErrBlockAbsent without a recorded error when an optional block has no
// slot, kErrBlockMissing when another kind has none, or 2 when the slot is there but unusable. The
// data pointer is null on every failure.
std::uint16_t RteMeshGetData(std::uint16_t kind, std::uint32_t key, void** data) {
    if (data != nullptr) *data = nullptr;
    const std::uint16_t kind14 = kind & kKindMask;
    const int s = FindForData(kind14, key);
    if (s < 0) {
        if (IsOptional(kind14)) return kErrBlockAbsent;
        RteSetError(kErrBlockMissing, kind, key);
        return kErrBlockMissing;
    }
    MeshSlot& m = g_slots[static_cast<std::size_t>(s)];
    if (m.state != kMeshLoaded || m.data == nullptr) {
        // Reason 1 is a loaded slot without data, 4 a failed load, and 5 a slot still loading or
        // being released.
        const std::uint32_t reason =
            m.state == kMeshLoaded ? 1 : m.state == kMeshLoadFailed ? 4 : 5;
        RteSetError(kErrSlotUnusable, kind, reason);
        return 2;
    }
    // The check runs once per load; later requests go by the stored result, so a changed header
    // would not be noticed.
    if (m.check == kCheckPending) m.check = HeaderGood(m, kind14, key) ? kCheckGood : kCheckFailed;
    if (m.check != kCheckGood) {
        // A block that failed its check is refused on every request.
        m.check = kCheckFailed;
        RteSetError(kErrSlotUnusable, kind, IsNationwide(kind14) ? 2 : 3);
        return 2;
    }
    if (data != nullptr) *data = m.data;
    return 0;
}

int RteReadBlock(std::uint16_t kind, std::uint32_t key, void** data) {
    return RteMeshGetData(kind, key, data) == 0 ? 0 : -1;
}

int RteReadBlockSized(std::uint16_t kind, std::uint32_t key, const std::uint8_t** data,
                      std::size_t* size) {
    void* d = nullptr;
    *data = nullptr;
    *size = 0;
    if (RteMeshGetData(kind, key, &d) != 0) return -1;
    // Finds the slot that RteMeshGetData has just answered from, since nothing changes the table
    // in between; the index is therefore valid.
    const int s = FindForData(kind & kKindMask, key);
    *data = static_cast<const std::uint8_t*>(d);
    *size = g_slots[static_cast<std::size_t>(s)].size;
    return 0;
}

bool RteNetworkTablesOf(std::uint8_t* block, std::size_t size, RteNetworkTables* out) {
    if (block == nullptr || size < kNetworkHeaderBytes) return false;
    plat::ByteReader r(block, size);
    std::uint16_t w[4] = {};
    // Four words from byte 24 give the offset and count of the links, then those of the
    // connections. Offsets count 16-bit words, so they are doubled to get bytes.
    r.seek(24);
    for (std::uint16_t& v : w) r.u16le(v);
    if (!r.ok()) return false;
    // A table lies behind the header and inside the block.
    auto inside = [size](std::uint16_t wordOffset, std::uint16_t count, std::size_t bytes) {
        // An empty table passes whatever its offset is, so a table pointer may be used only as far
        // as its count allows.
        if (count == 0) return true;
        const std::size_t at = 2u * wordOffset;
        // Comparing at <= size first keeps the subtraction from wrapping. With 800 bytes left and
        // 10-byte records, a count of 80 passes and 81 fails.
        return at >= kNetworkHeaderBytes && at <= size && (size - at) / bytes >= count;
    };
    if (!inside(w[0], w[1], kLinkRecordBytes) || !inside(w[2], w[3], kConnectionBytes))
        return false;
    if (out != nullptr) {
        out->links = block + 2u * w[0];
        out->linkCount = w[1];
        out->connections = block + 2u * w[2];
        out->connectionCount = w[3];
    }
    return true;
}

int RteSlotNetworkTables(std::uint16_t slot, RteNetworkTables* out) {
    if (slot >= kMeshSlots) {
        RteSetError(kErrSlotNumber, slot, 1);
        return -1;
    }
    MeshSlot& m = g_slots[slot];
    // Work slots are handled apart because the key lookup in RteMeshGetData passes over them.
    // Their tables are checked anew on each call.
    if (IsWorkSlot(m) && m.state == kMeshLoaded && m.data != nullptr) {
        if (RteNetworkTablesOf(static_cast<std::uint8_t*>(m.data), m.size, out)) return 0;
        RteSetError(kErrSlotUnusable, m.kind, 3);
        return -1;
    }
    if (m.state != kMeshLoaded || m.data == nullptr || !IsNetwork(m.kind & kKindMask)) {
        const std::uint32_t reason = m.state == kMeshLoadFailed         ? 4
                                     : m.state != kMeshLoaded           ? 5
                                     : !IsNetwork(m.kind & kKindMask)   ? 5
                                                                        : 1;
        RteSetError(kErrSlotUnusable, m.kind, reason);
        return -1;
    }
    void* data = nullptr;
    if (RteMeshGetData(m.kind, m.key, &data) != 0) return -1;
    // The lookup ignores the side and may answer from another slot. That is fine while both show
    // the same cache block; a different pointer means the header check was not made on this slot's
    // data.
    if (data != m.data || !RteNetworkTablesOf(static_cast<std::uint8_t*>(m.data), m.size, out)) {
        RteSetError(kErrSlotUnusable, m.kind, 3);
        return -1;
    }
    return 0;
}

// Returns 0 for loaded and -1 for not loaded, so the result must not be used as a truth value. The
// header is not checked, and RteMeshGetData may still refuse the block.
std::int16_t RteMeshIsLoaded(std::uint16_t kind, std::uint32_t key) {
    const std::uint16_t kind14 = kind & kKindMask;
    const std::uint32_t norm = RteNormMeshKey(kind14, key);
    for (const MeshSlot& m : g_slots)
        if (m.state == kMeshLoaded && m.data != nullptr && Matches(m, kind14, norm)) return 0;
    return -1;
}

std::uint32_t RteMeshLoading(std::uint16_t kind) {
    for (const MeshSlot& m : g_slots)
        if ((m.state == kMeshLoading || m.state == kMeshReleasing) &&
            (m.kind & kKindMask) == (kind & kKindMask))
            return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Work slots

std::uint16_t RteWorkSlotAlloc(std::uint32_t size) {
    // The buffer starts zeroed. A size of 0 asks for one byte, because calloc may return null for
    // nothing and that would look like a lack of memory.
    void* buffer = std::calloc(size != 0 ? size : 1, 1);
    if (buffer == nullptr) {
        RteSetError(kErrWorkNoMemory, 0xFFFF, size);
        return 0xFFFF;
    }
    // Only slots below the link slot limit are tried, since link records must be able to name a
    // work slot in one byte.
    for (std::size_t s = 0; s < kLinkSlotLimit; ++s) {
        MeshSlot& m = g_slots[s];
        if (m.state != kMeshFree) continue;
        ClearSlot(m);
        m.state = kMeshLoaded;
        m.kind = kWorkSlotKind;
        m.cacheSlot = kNoCacheSlot;
        m.data = buffer;
        m.size = size;
        return static_cast<std::uint16_t>(s);
    }
    // With no free slot the buffer has no owner yet, so it is freed here.
    std::free(buffer);
    RteSetError(kErrNoFreeSlot, 0xFFFF, size);
    return 0xFFFF;
}

int RteWorkSlotGet(std::uint16_t slot, void** data) {
    if (slot >= kMeshSlots) {
        RteSetError(kErrSlotNumber, slot, 1);
        return -1;
    }
    const MeshSlot& m = g_slots[slot];
    if (m.state != kMeshLoaded) {
        RteSetError(kErrSlotNotBusy, slot);
        return -1;
    }
    if (data != nullptr) *data = m.data;
    return 0;
}

void RteWorkSlotFree(std::uint16_t slot) {
    if (slot >= kMeshSlots) {
        RteSetError(kErrSlotNumber, slot, 2);
        return;
    }
    MeshSlot& m = g_slots[slot];
    if (m.state != kMeshLoaded) {
        RteSetError(kErrWorkSlotFree, 233, slot);
        return;
    }
    // Only a work slot's buffer may go to free; the data of other slots belongs to the cache and
    // is released through it.
    if (!IsWorkSlot(m) || m.data == nullptr) {
        RteSetError(kErrWorkSlotFree, 232, slot);
        return;
    }
    std::free(m.data);
    ClearSlot(m);
}

void RteWorkSlotFreeAll() {
    for (MeshSlot& m : g_slots) {
        if (m.state == kMeshLoaded && IsWorkSlot(m)) {
            std::free(m.data);
            ClearSlot(m);
        }
    }
}

// The state is not examined: a free slot or one whose load failed gives null because its data
// pointer was cleared.
void* RteSlotData(std::uint16_t slot) {
    return slot < kMeshSlots ? g_slots[slot].data : nullptr;
}

std::uint32_t RteSlotKey(std::uint16_t slot) {
    return slot < kMeshSlots ? g_slots[slot].key : 0xFFFFFFFFu;
}

// Compares only the 14-bit parcel, whatever the network level or side, and gives the lowest slot
// that fits. A slot still loading counts as found.
int RteFindMeshSlot(std::uint16_t key) {
    for (std::size_t s = 0; s < kMeshSlots; ++s) {
        const MeshSlot& m = g_slots[s];
        if ((m.state == kMeshLoading || m.state == kMeshLoaded) && !IsWorkSlot(m) &&
            IsNetwork(m.kind & kKindMask) && (m.key & kKindMask) == (key & kKindMask))
            return static_cast<int>(s);
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Sizes

bool RteSizeIndexLookup(const std::uint8_t* block, std::size_t size, std::uint16_t kind,
                        std::uint32_t key, std::uint32_t* meshSize) {
    std::size_t table = 0, entryBytes = 0;
    switch (kind & kKindMask) {
    case 0x3103: table = 0; entryBytes = 6; break;
    case 0x3104: table = 1; entryBytes = 4; break;
    case 0x3105: table = 2; entryBytes = 4; break;
    case 0x3107: table = 3; entryBytes = 6; break;
    default: return false;
    }
    plat::ByteReader r(block, size);
    std::uint16_t word = 0, count = 0;
    // Four word offsets from byte 16 lead to the four tables, so the one for 0x3107 is read at
    // byte 22. Each table starts with its entry count.
    r.seek(16 + 2 * table);
    r.u16le(word);
    r.seek(2u * word);
    r.u16le(count);
    // Tests the whole table against the bytes left before the loop, which is why the reads inside
    // it are not tested one by one.
    if (!r.ok() || r.remaining() / entryBytes < count) return false;
    const std::uint32_t norm = RteNormMeshKey(kind, key);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint32_t entryKey = 0;
        std::uint16_t key16 = 0, unread = 0, entrySize = 0;
        // The entry layouts differ: 0x3107 has a 32-bit key and a size, 0x3103 a 16-bit key, a
        // word passed over and a size, and the other two a 16-bit key and a size. Skipping a field
        // would shift every later entry.
        if (table == 3) {
            r.u32le(entryKey);
        } else {
            r.u16le(key16);
            entryKey = key16;
        }
        if (table == 0) r.u16le(unread);
        r.u16le(entrySize);
        if (RteNormMeshKey(kind, entryKey) == norm) {
            *meshSize = (static_cast<std::uint32_t>(entrySize) + 3u) & ~3u;
            return true;
        }
    }
    *meshSize = 0;
    // A mesh without an entry is a success with size 0; false is kept for a kind without a table
    // or an index that cannot be read.
    return true;
}

std::uint16_t RteMeshDataSize(std::uint16_t kind, RteSizeEntry* list) {
    if (list == nullptr) return 0;
    std::uint16_t sum = 0;
    switch (kind & kKindMask) {
    case 0x11: case 0x13: case 0x1111: case 0x1221:
        for (RteSizeEntry* e = list; e->key != kKeyListEnd; ++e) e->size = 0;
        return 0;
    case 0x2118: case 0x210C: case 0x211C: case 0x220C:
        for (RteSizeEntry* e = list; e->key != kKeyListEnd; ++e) {
            // A mesh already in a slot, or on its way into one, costs nothing more; any other
            // counts a flat 512.
            e->size = RteFindMeshSlot(static_cast<std::uint16_t>(e->key)) >= 0 ? 0 : 512;
            sum = AddSize(sum, e->size);
        }
        return sum;
    case 0x3103: case 0x3104: case 0x3105: case 0x3107: {
        // Makes sure that the index block is present and has passed its header check, so the slot
        // lookup that follows finds it.
        if (RteMeshGetData(kKindSizeIndex, 0, nullptr) != 0) {
            RteSetError(kErrBlockMissing, kind);
            return kSizeUnknown;
        }
        const int s = FindForData(kKindSizeIndex, 0);
        const MeshSlot& index = g_slots[static_cast<std::size_t>(s)];
        for (RteSizeEntry* e = list; e->key != kKeyListEnd; ++e) {
            std::uint32_t meshSize = 0;
            if (!RteSizeIndexLookup(static_cast<const std::uint8_t*>(index.data), index.size,
                                    kind, e->key, &meshSize)) {
                RteSetError(kErrBlockMissing, kind);
                return kSizeUnknown;
            }
            e->size = meshSize;
            sum = AddSize(sum, meshSize);
        }
        return sum;
    }
    default:
        RteSetError(kErrNoSizeRule, kOtherKindReason, kind);
        return kSizeUnknown;
    }
}

// ---------------------------------------------------------------------------------------------
// The load list

void RteLoadListReset() {
    // Only the count and the first entry are reset; older entries remain behind the end mark and
    // are not to be read.
    g_loadCount = 0;
    g_loadList[0] = kKeyListEnd;
}

const std::uint32_t* RteLoadList() { return g_loadList.data(); }

int RtePlanMeshLoad(const std::uint32_t* baseKeys, const std::uint32_t* middleKeys,
                    const std::uint32_t* topKeys) {
    std::vector<RteSizeEntry> meshes;
    for (const std::uint32_t* keys : {baseKeys, middleKeys, topKeys}) {
        if (keys == nullptr) continue;
        for (std::size_t i = 0; i < kKeyListMaxWide && keys[i] != kKeyListEnd; ++i)
            meshes.push_back(RteSizeEntry{keys[i], 0});
    }
    // The default entry closes the list for RteMeshDataSize and for the loop below, so its key
    // must be kKeyListEnd.
    meshes.push_back(RteSizeEntry{});
    RteMeshDataSize(0x220C, meshes.data());
    for (const RteSizeEntry& e : meshes) {
        // Entries are added behind those of earlier calls until a reset. Once the list is full,
        // the remaining meshes are left out and the result is still 0.
        if (e.key == kKeyListEnd || g_loadCount >= kLoadListMax) break;
        // The size keeps its low 8 bits in the entry's top byte.
        g_loadList[g_loadCount++] = (e.size & 0xFFu) << 24 | (e.key & 0xFFFFFFu);
        g_loadList[g_loadCount] = kKeyListEnd;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Mesh groups

int RteGroupMeshLoad(RteMeshGroupArea* area, std::uint16_t areaSize,
                     const RteRouteLinkEntry* links, std::size_t linkCount) {
    if (area == nullptr) {
        RteSetError(kErrTooManyGroups);
        return -1;
    }
    const std::size_t bytes = std::min<std::size_t>(areaSize, sizeof(RteMeshGroupArea));
    // Filling with 0xFF first leaves headers and blocks that are not used later recognisable by
    // all bits set.
    std::memset(area, 0xFF, bytes);
    const std::size_t headerBytes = sizeof area->groups;
    // Counts only whole 64-byte blocks behind the headers: 200 bytes there make 3 blocks. A
    // smaller area thus limits the number of blocks instead of being overrun.
    const std::size_t usableBlocks =
        bytes > headerBytes ? std::min(kGroupBlocks, (bytes - headerBytes) / 64) : 0;
    if (usableBlocks == 0) {
        RteSetError(kErrTooManyGroups);
        return -1;
    }

    std::size_t group = 0;
    std::size_t groupFirst = 0;  // the current group's first block
    std::size_t current = 0;     // the block being filled
    // Block 0 goes to the first group, so handing out starts at 1. Blocks are only handed out in
    // rising order and not returned.
    std::size_t nextFree = 1;
    std::int32_t budget = kGroupBudget;
    bool groupHasMesh = false;

    auto startBlock = [&](std::size_t b) {
        RteMeshGroupBlock& blk = area->blocks[b];
        blk.next = kNoGroupBlock;
        blk.count = 0;
    };
    auto openGroup = [&](std::size_t g, std::size_t first, std::uint32_t previous,
                         std::uint16_t link) {
        RteMeshGroupHeader& h = area->groups[g];
        h.firstBlock = static_cast<std::uint32_t>(first);
        h.previousFirstBlock = previous;
        h.firstLink = link;
        h.sizeSum = 0;
        startBlock(first);
    };
    openGroup(0, 0, kNoGroupBlock, 0);

    for (std::size_t i = 0; links != nullptr && i < linkCount && links[i].mesh != 0xFFFF; ++i) {
        const std::uint16_t w = links[i].mesh;
        bool inGroup = false;
        // Walks the current group's chain only, so a mesh of an earlier group is listed again in
        // this one. The mark kNoGroupBlock ends the walk by being no usable block number.
        for (std::size_t b = groupFirst; !inGroup && b < usableBlocks; b = area->blocks[b].next) {
            const RteMeshGroupBlock& blk = area->blocks[b];
            for (std::size_t k = 0; k < blk.count && k < kGroupBlockWords; ++k)
                if ((blk.meshes[k] & kKindMask) == (w & kKindMask)) inGroup = true;
        }
        // A repeated mesh uses no budget, and a closing mark on its link has no effect.
        if (inGroup) continue;

        const std::uint32_t size = LoadListSize(w);
        // A group is closed before the link when the link would overdraw its budget or
        // carries the closing mark; an empty group always takes the link.
        if (groupHasMesh && (budget - static_cast<std::int32_t>(size) < 0 || links[i].delta == 13)) {
            // A new group needs both a free header and a free block; when either is lacking the
            // whole call fails, with the earlier groups left in the area.
            if (group + 1 >= kMeshGroups || nextFree >= usableBlocks) {
                RteSetError(kErrTooManyGroups);
                return -1;
            }
            const std::size_t first = nextFree++;
            // The new header takes groupFirst as its link back, so this must come before
            // groupFirst moves on to the new block.
            openGroup(group + 1, first, static_cast<std::uint32_t>(groupFirst),
                      static_cast<std::uint16_t>(i));
            ++group;
            groupFirst = current = first;
            budget = kGroupBudget;
            groupHasMesh = false;
        }

        RteMeshGroupHeader& h = area->groups[group];
        h.sizeSum = static_cast<std::uint16_t>(h.sizeSum + size);
        // The first mesh of a group may push the budget below zero: 100 less 120 leaves -20, and
        // the next new mesh then opens another group.
        budget -= static_cast<std::int32_t>(size);

        const std::uint16_t level = w & kSideMask;
        const std::uint16_t shapeKind = level == 0 ? 0x2208 : kKindPair;
        // A block has one shape kind, so all its meshes share the level in the top two bits. A
        // full block or a change of level continues the group in a new block chained to this one.
        RteMeshGroupBlock* blk = &area->blocks[current];
        if (!groupHasMesh) {
            // The group's first block was opened before its first mesh was known, so its shape
            // kind is set only now.
            blk->shapeKind = shapeKind;
            blk->count = 0;
        } else if (blk->count >= kGroupBlockWords ||
                   (blk->meshes[0] & kSideMask) != level) {
            if (nextFree >= usableBlocks) {
                RteSetError(kErrTooManyGroups);
                return -1;
            }
            const std::size_t b = nextFree++;
            blk->next = static_cast<std::uint32_t>(b);
            startBlock(b);
            current = b;
            blk = &area->blocks[b];
            blk->shapeKind = shapeKind;
        }
        blk->meshes[blk->count++] = w;
        groupHasMesh = true;
    }
    return 0;
}

}  // namespace rte
