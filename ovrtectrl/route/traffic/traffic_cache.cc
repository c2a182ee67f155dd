// The traffic-information cache of the search and the converted-table set: the implementation.
#include "traffic/traffic_cache.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/icnv_table.h"
#include "convert/converted_stamp.h"
#include "request/rte_error.h"
#include "search/area_plan.h"

namespace rte {

namespace {

// Keeps a pool of traffic slots for the search and fills them from four converted tables held in
// memory, two layers each for congestion and regulations. A request turns an area mesh or a link
// number into a key, claims a free slot, and reads the bound table of the right layer at once. A
// congestion slot receives pointers to record blocks, a regulation slot only a record count, its
// records being looked up one by one. The tables have to be bound before slots are requested,
// because a slot whose data cannot be read is emptied again immediately.
constexpr std::size_t kListEntries = 5000;
constexpr std::size_t kRouteMeshes = 110;
// A layer-2 directory entry is a mesh word, a count word and an array of u32 positions: 1,028 = 4
// + 256 x 4 here and 6,404 = 4 + 1,600 x 4 for regulations, so an entry size and its record limit
// have to change together.
constexpr std::size_t kJamEntryBytes = 1028;
constexpr std::size_t kAccEntryBytesL2 = 6404;
constexpr std::size_t kAccLayer2Records = 1600;
constexpr std::size_t kAccBlockRecords = 200;
constexpr std::uint32_t kNoPosition = 0xFFFFFFFF;
constexpr const char* kDefaultVicsLib = "/usr/local/roadlore/vics/lib/";

using Span = std::span<const std::uint8_t>;

std::array<VicsCacheSlot, kVicsCacheSlots> g_slots{};
// Parallel to g_slots by index. The block pointers lead into the vectors of g_set and are no
// copies, so they hold only while that set stays bound; slots have to be filled again after a
// rebind or unbind.
std::array<VicsSlotBuffer, kVicsCacheSlots> g_buffers{};

struct TableSet {
    bool bound = false;
    std::vector<std::uint8_t> jam1, jam2, acc1, acc2;
};
TableSet g_set;
bool g_listLoaded = false;
std::vector<std::uint8_t> g_list;

// The size is compared by subtraction after `at` is known to lie inside the table, so a huge
// offset from a damaged table cannot wrap the sum. On false `*v` keeps its earlier value.
bool Read16(Span t, std::size_t at, std::uint16_t* v) {
    if (at > t.size() || t.size() - at < 2) return false;
    *v = static_cast<std::uint16_t>(t[at] | t[at + 1] << 8);
    return true;
}
bool Read32(Span t, std::size_t at, std::uint32_t* v) {
    if (at > t.size() || t.size() - at < 4) return false;
    *v = std::uint32_t{t[at]} | std::uint32_t{t[at + 1]} << 8 | std::uint32_t{t[at + 2]} << 16 |
         std::uint32_t{t[at + 3]} << 24;
    return true;
}
bool Fits(Span t, std::size_t at, std::size_t n) { return at <= t.size() && t.size() - at >= n; }

// Resets slot and buffer together, so no block pointer outlives the slot that requested it. The
// index is not checked here; callers have to do that first.
void Empty(std::int32_t slot) {
    g_slots[slot] = VicsCacheSlot{};
    g_slots[slot].state = kVicsEmptied;
    g_buffers[slot] = VicsSlotBuffer{};
}

// The byte offset of a mesh's layer-1 block, or false when the mesh has none.
bool Layer1Block(Span table, Span list, std::uint32_t mesh, std::size_t* at, bool* damaged) {
    *damaged = false;
    // The mesh list gives the index into the position directory, which starts after a 4-byte head.
    // Index 2 reads the position at byte 4 + 4 x 2 = 12; a position of 1,280 then means byte 1,280
    // x 16 = 20,480.
    const std::uint32_t index = mesh_index_search(list, mesh);
    if (index >= kListEntries) return false;
    std::uint32_t pos = 0;
    // Only a directory too short for the index counts as damage. An unlisted mesh or an empty
    // position returns false with `*damaged` still false, which lets ifm_lib_acc_count tell "none"
    // from "unreadable".
    if (!Read32(table, 4 + 4 * std::size_t{index}, &pos)) {
        *damaged = true;
        return false;
    }
    if (pos == kNoPosition) return false;
    *at = std::size_t{pos} * 16;
    return true;
}

// The byte offset of a route mesh's layer-2 directory entry of `entryBytes`, or false.
bool Layer2Entry(Span table, std::uint32_t mesh, std::size_t entryBytes, std::size_t* at, bool* damaged) {
    *damaged = false;
    // The directory is searched linearly from byte 4; with 1,028-byte entries, entry 2 starts at 4
    // + 2 x 1,028 = 2,060. A mesh word of 0xFFFF ends the used part, so entries behind it are not
    // seen.
    for (std::size_t i = 0; i < kRouteMeshes; ++i) {
        const std::size_t e = 4 + entryBytes * i;
        std::uint16_t m = 0;
        // The whole entry has to lie in the table, not just its mesh word. Callers rely on this
        // when they read the count and positions without testing the result.
        if (!Read16(table, e, &m) || !Fits(table, e, entryBytes)) {
            *damaged = true;
            return false;
        }
        if (m == 0xFFFF) return false;
        if (m == mesh) {
            *at = e;
            return true;
        }
    }
    return false;
}

// A congestion block at byte `at`: its count and first record, checked against the table.
bool JamBlock(Span table, std::size_t at, std::uint32_t* count, const std::uint8_t** first) {
    if (!Read32(table, at, count)) return false;
    // Dividing the remaining bytes avoids a multiplication by an unchecked count. The subtraction
    // cannot wrap, since Read32 has just proved that 4 bytes exist at `at`.
    if (*count > (table.size() - at - 4) / kJamRecordBytes) return false;
    *first = table.data() + at + 4;
    return true;
}

// A regulation record at byte `at`, whole inside the table.
const std::uint8_t* AccRecord(Span table, std::size_t at) {
    std::uint16_t n = 0;
    // The count is a signed word, so a set top bit means a negative number and the record is
    // refused before its size is computed.
    if (!Read16(table, at + 2, &n) || (n & 0x8000)) return nullptr;
    if (!Fits(table, at, kAccRecordHead + kAccEntryBytes * n)) return nullptr;
    return table.data() + at;
}

bool ReadWhole(const char* path, std::vector<std::uint8_t>* out) {
    if (path == nullptr) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    // Collected in a local vector and handed over only after a read without error, so a failing
    // read leaves `*out` as it was.
    std::vector<std::uint8_t> data;
    std::uint8_t buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (ok) *out = std::move(data);
    return ok;
}

Span TableOf(bool jam, std::int32_t layer) {
    if (jam) return layer == 1 ? Span(g_set.jam1) : Span(g_set.jam2);
    return layer == 1 ? Span(g_set.acc1) : Span(g_set.acc2);
}

// The table and the mesh list for a glue call, or false.
bool Glue(bool jam, std::int32_t layer, Span* table, Span* list) {
    if (!g_set.bound || (layer != 1 && layer != 2)) return false;
    // The mesh list is needed for layer 2 as well, although only layer 1 searches it: without a
    // readable list every glue call fails.
    if (ifmlib_get_hashlist(list) != 0) return false;
    *table = TableOf(jam, layer);
    return true;
}

// Fetches a slot's data: true when it is ready.
bool Fetch(std::int32_t slot) {
    VicsCacheSlot& s = g_slots[slot];
    const bool layer1 = (s.kind & kCacheSelectorMask) == kCacheSearchMesh;
    const std::int32_t layer = layer1 ? 1 : 2;
    // Layer 1 takes the 32-bit mesh key split by vics_request_mesh_list, low word first; layer 2
    // takes the link number that vics_request_link_meshes puts in key[1].
    const std::uint32_t mesh = layer1 ? (std::uint32_t{s.key[1]} << 16 | s.key[0]) : s.key[1];
    if ((s.kind & 0xC000) == kCacheRegulation) {
        const std::int32_t n = ifmlib_acc_count(layer, mesh);
        // No regulations (0) and a failed lookup (-1) are treated alike: the caller empties the
        // slot. The upper limit of 1,600 fits the 16-bit count.
        if (n < 1) return false;
        s.regulationCount = static_cast<std::uint16_t>(n);
        return true;
    }
    if ((s.kind & 0xC000) == kCacheCongestion) return ifmlib_jam_fetch(layer, mesh, &g_buffers[slot]) == 0;
    return false;
}

// Slot -1 claims the first free slot, while another number refills that slot. The result is 2 only
// when no slot is free; 0 does not promise data, so callers have to ask for the state afterwards.
std::int32_t Fill(std::uint16_t kind, std::uint16_t mesh, const std::uint16_t* key, std::int32_t slot) {
    if (slot == -1) {
        for (std::size_t i = 0; i < kVicsCacheSlots; ++i) {
            if (g_slots[i].kind != 0) continue;
            slot = static_cast<std::int32_t>(i);
            break;
        }
        if (slot == -1) return 2;
        VicsCacheSlot& s = g_slots[slot];
        s = VicsCacheSlot{};
        for (std::size_t w = 0; w < s.key.size(); ++w) s.key[w] = key != nullptr ? key[w] : 0;
        s.mesh = mesh;
        s.kind = kind;
        g_buffers[slot] = VicsSlotBuffer{};
    } else {
        const bool inRange = slot >= 0 && static_cast<std::size_t>(slot) < kVicsCacheSlots;
        const VicsCacheSlot* s = inRange ? &g_slots[slot] : nullptr;
        // A refill has to name the same traffic kind (top two bits) and the same first two key
        // words as the slot holds. Otherwise the error is recorded and the slot emptied, so data
        // of one mesh cannot appear under the key of another.
        if (s == nullptr || s->kind == 0 || ((s->kind ^ kind) & 0xC000) != 0 || key == nullptr ||
            s->key[0] != key[0] || s->key[1] != key[1]) {
            RteSetError(kErrCacheRefill, static_cast<std::uint32_t>(slot), 2);
            if (inRange) Empty(slot);
            return 0;
        }
    }
    g_slots[slot].state = kVicsReady;
    // The state is set to ready beforehand and withdrawn here if nothing could be fetched, which
    // also gives up the key and kind.
    if (!Fetch(slot)) Empty(slot);
    return 0;
}

}  // namespace

// The low 4 bits of `op` choose the operation and the upper 12 carry the kind, which only a fill
// uses. A state query answers 0 for ready, 1 for unused or out of range, and 3 for emptied.
std::int32_t vics_cache_ctl(std::uint16_t op, std::uint16_t mesh, const std::uint16_t* key, std::int32_t slot) {
    const std::uint16_t kind = op & 0xFFF0;
    const bool inRange = slot >= 0 && static_cast<std::size_t>(slot) < kVicsCacheSlots;
    switch (op & 0x000F) {
    case kVicsFill:
        return Fill(kind, mesh, key, slot);
    case kVicsState:
        if (!inRange || g_slots[slot].kind == 0) return 1;
        if (g_slots[slot].state == kVicsReady) return 0;
        if (g_slots[slot].state == kVicsEmptied) return 3;
        // A state that is neither ready nor emptied is recorded as an error, and the slot is reset
        // so that it can be used again.
        RteSetError(kErrCacheState, 2, static_cast<std::uint32_t>(g_slots[slot].state));
        Empty(slot);
        return 1;
    case kVicsFree:
        if (inRange) Empty(slot);
        return 0;
    default:
        return 0;
    }
}

const VicsCacheSlot* vics_cache_slot(std::int32_t slot) {
    return slot >= 0 && static_cast<std::size_t>(slot) < kVicsCacheSlots ? &g_slots[slot] : nullptr;
}
const VicsSlotBuffer* vics_cache_buffer(std::int32_t slot) {
    return slot >= 0 && static_cast<std::size_t>(slot) < kVicsCacheSlots ? &g_buffers[slot] : nullptr;
}

void vics_cache_reset() {
    for (std::size_t i = 0; i < kVicsCacheSlots; ++i) Empty(static_cast<std::int32_t>(i));
}

std::uint16_t vics_slot_data_kind(std::int32_t slot) {
    const VicsCacheSlot* s = vics_cache_slot(slot);
    if (s == nullptr || s->kind == 0) return 0;
    switch (s->kind & kCacheSelectorMask) {
    case kCacheSearchMesh: return 0x3206;
    case kCacheMiddle: return 0x3104;
    case kCacheTop: return 0x3105;
    default: return 0;
    }
}

std::int32_t vics_cache_request(std::uint8_t option, std::uint16_t kind, std::uint16_t mesh,
                                const std::uint16_t* key) {
    // Congestion and regulations take a slot each. The result is -1 only when the pool is full,
    // not when a mesh has no data; if the second claim fails, the first slot stays filled.
    if ((option & 0x2) && vics_cache_ctl(static_cast<std::uint16_t>(kind | kCacheCongestion | kVicsFill), mesh, key, -1) != 0)
        return -1;
    if ((option & 0x1) && vics_cache_ctl(static_cast<std::uint16_t>(kind | kCacheRegulation | kVicsFill), mesh, key, -1) != 0)
        return -1;
    return 0;
}

// Table entries are 8 bytes: two mesh parts, a type byte at 4 and a link value at 6. The first
// matching entry in table order decides, and an incomplete entry at the end is ignored. On -1 the
// corners are left unset.
std::int32_t vics_link_mesh_range(VicsMeshCorner* low, VicsMeshCorner* high, Span table, std::uint16_t link) {
    const std::size_t count = table.size() / 8;
    const auto entry = [&](std::size_t i, std::uint16_t* first, std::uint16_t* second, std::uint8_t* type,
                           std::uint16_t* value) {
        const std::uint8_t* p = table.data() + 8 * i;
        *first = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        *second = static_cast<std::uint16_t>(p[2] | p[3] << 8);
        *type = p[4];
        *value = static_cast<std::uint16_t>(p[6] | p[7] << 8);
    };
    const auto hi = [](std::uint16_t part, std::uint16_t lowByte) {
        return static_cast<std::uint16_t>((part & 0xFF00) | lowByte);
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t first, second, value;
        std::uint8_t type;
        entry(i, &first, &second, &type, &value);
        // Type 1 is a single mesh: the high corner keeps the upper bytes and sets both low bytes
        // to 0x70.
        if (type == 1 && value == link) {
            *low = {first, second};
            *high = {hi(first, 0x70), hi(second, 0x70)};
            return 0;
        }
        // Type 3 covers four consecutive link numbers starting at `value`, one per quarter. With
        // value 101, link 102 is q = 1: first part low bytes 0x00 to 0x30, second part 0x40 to
        // 0x70.
        if (type == 3 && link >= value && link - value < 4) {
            // Quarter q: the low-byte bits of (second part, first part) of both corners.
            static constexpr std::uint8_t kLow[4][2] = {{0, 0}, {0x40, 0}, {0, 0x40}, {0x40, 0x40}};
            static constexpr std::uint8_t kHigh[4][2] = {{0x30, 0x30}, {0x70, 0x30}, {0x30, 0x70}, {0x70, 0x70}};
            const unsigned q = link - value;
            *low = {hi(first, kLow[q][1]), hi(second, kLow[q][0])};
            *high = {hi(first, kHigh[q][1]), hi(second, kHigh[q][0])};
            return 0;
        }
        if (type == 2 && value == link) {
            // Every type-2 entry of the link: from the smallest second part to the largest first.
            VicsMeshCorner lo{first, second}, up{first, second};
            // Starting at i loses nothing, as an earlier type-2 entry of this link would have been
            // taken already. Corners are taken as whole pairs: (0x1000, 0x2100) and (0x1100,
            // 0x2200) give low (0x1000, 0x2100) and high (0x1170, 0x2270).
            for (std::size_t j = i; j < count; ++j) {
                std::uint16_t f, s, v;
                std::uint8_t t;
                entry(j, &f, &s, &t, &v);
                if (t != 2 || v != link) continue;
                if (s < lo.second) lo = {f, s};
                if (f > up.first) up = {f, s};
            }
            *low = lo;
            *high = {hi(up.first, 0x70), hi(up.second, 0x70)};
            return 0;
        }
    }
    return -1;
}

void vics_request_link_meshes(std::uint8_t option, Span table, std::size_t limit, const std::uint32_t* linkWords) {
    // The list ends at 0xFFFFFFFF or at `limit`, whichever comes first. A link without a mesh
    // range is skipped, but a full cache ends the whole loop.
    for (std::size_t i = 0; linkWords != nullptr && i < limit && linkWords[i] != 0xFFFFFFFF; ++i) {
        const std::uint32_t word = linkWords[i];
        const std::uint16_t link = static_cast<std::uint16_t>(word & 0x3FFF);
        VicsMeshCorner low, high;
        if (vics_link_mesh_range(&low, &high, table, link) != 0) continue;
        const std::uint16_t key[6] = {0, link, low.first, low.second, high.first, high.second};
        const std::uint16_t kind = (word & 0xC000) == 0x4000 ? kCacheMiddle : kCacheTop;
        // Bits 22-23 of the word move down to bits 14-15 above the link number. For 0x00804123 the
        // link is 0x0123, bits 14-15 select the middle kind, and the mesh word becomes 0x8123.
        const std::uint16_t mesh = static_cast<std::uint16_t>(((word >> 8) & 0xC000) | link);
        if (vics_cache_request(option, kind, mesh, key) != 0) return;
    }
}

void vics_request_mesh_list(std::uint8_t option) {
    const auto& list = RteAreaMeshList();
    for (const RteAreaMeshEntry& e : list) {
        if (e.parcel == 0xFFFF) break;
        // The 32-bit key is split low word first, the order in which Fetch joins it again. The
        // corner words are 0xFFFF because an area mesh has no corner range.
        const std::uint16_t key[6] = {static_cast<std::uint16_t>(e.key & 0xFFFF), static_cast<std::uint16_t>(e.key >> 16),
                                      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        if (vics_cache_request(option, kCacheSearchMesh, e.parcel, key) != 0) return;
    }
}

// ---- the converted-table set ----

std::int32_t ifm_lib_bind_files(const char* jam1, const char* jam2, const char* acc1, const char* acc2) {
    // Everything is read and checked in a local set that replaces g_set only at the end, so a
    // failed bind leaves the earlier set in use.
    TableSet set;
    if (!ReadWhole(jam1, &set.jam1) || !ReadWhole(jam2, &set.jam2) || !ReadWhole(acc1, &set.acc1) ||
        !ReadWhole(acc2, &set.acc2))
        return -1;
    // The two layers of a kind are of one conversion, or the set is refused as a damaged one.
    if (!converted_pair_matches(set.jam1, set.jam2, kJamEntryBytes, kRouteMeshes) ||
        !converted_pair_matches(set.acc1, set.acc2, kAccEntryBytesL2, kRouteMeshes))
        return -1;
    set.bound = true;
    g_set = std::move(set);
    return 0;
}

// Drops the mesh list too, so the next lookup reads VICSLIB and the file again; binding a new set
// alone keeps the loaded list.
void ifm_lib_unbind() {
    g_set = TableSet{};
    g_list.clear();
    g_listLoaded = false;
}

std::int32_t ifmlib_get_hashlist(Span* list) {
    // Read on first use and kept. A failed read is not remembered, so the next call tries again.
    // The returned span views g_list and ends with ifm_lib_unbind.
    if (!g_listLoaded) {
        const char* env = std::getenv("VICSLIB");
        std::string path = env != nullptr ? env : kDefaultVicsLib;
        path += "/mesh_list.log";
        std::vector<std::uint8_t> data;
        if (!ReadWhole(path.c_str(), &data)) return -1;
        g_list = std::move(data);
        g_listLoaded = true;
    }
    *list = Span(g_list);
    return 0;
}

std::int32_t ifmlib_acc_count(std::int32_t layer, std::uint32_t mesh) {
    Span table, list;
    if (!Glue(false, layer, &table, &list)) return -1;
    return ifm_lib_acc_count(table, list, layer, mesh);
}

std::int32_t ifmlib_acc_fetch(std::int32_t layer, std::uint32_t mesh, std::uint32_t index, const std::uint8_t** record) {
    *record = nullptr;
    Span table, list;
    if (!Glue(false, layer, &table, &list)) return -1;
    return ifm_lib_get_accrte(table, list, layer, mesh, index, record);
}

std::int32_t ifmlib_jam_fetch(std::int32_t layer, std::uint32_t mesh, VicsSlotBuffer* out) {
    *out = VicsSlotBuffer{};
    Span table, list;
    if (!Glue(true, layer, &table, &list)) return -1;
    return ifm_lib_get_jamrte(table, list, layer, mesh, out);
}

std::int32_t ifm_lib_get_jamrte(Span table, Span meshList, std::int32_t layer, std::uint32_t mesh, VicsSlotBuffer* out) {
    *out = VicsSlotBuffer{};
    bool damaged = false;
    if (layer == 1) {
        std::size_t at = 0;
        // Absent and damaged meshes both return -1 here; `damaged` is not passed on.
        if (!Layer1Block(table, meshList, mesh, &at, &damaged)) return -1;
        if (!JamBlock(table, at, &out->counts[0], &out->blocks[0])) {
            *out = VicsSlotBuffer{};
            return -1;
        }
        out->blockCount = 1;
        return 0;
    }
    if (layer != 2) return -1;
    std::size_t e = 0;
    if (!Layer2Entry(table, mesh, kJamEntryBytes, &e, &damaged)) return -1;
    std::uint16_t n = 0;
    // The result needs no test, because Layer2Entry has checked that the whole entry lies in the
    // table.
    Read16(table, e + 2, &n);
    if (n > kJamBlocksMax) return -1;
    for (std::size_t b = 0; b < n; ++b) {
        std::uint32_t pos = 0;
        Read32(table, e + 4 + 4 * b, &pos);
        // One unreadable block refuses the whole mesh, and the output is cleared so that no blocks
        // read before it remain.
        if (!JamBlock(table, std::size_t{pos} * 16, &out->counts[b], &out->blocks[b])) {
            *out = VicsSlotBuffer{};
            return -1;
        }
    }
    out->blockCount = n;
    return 0;
}

std::int32_t ifm_lib_get_accrte(Span table, Span meshList, std::int32_t layer, std::uint32_t mesh,
                                std::uint32_t index, const std::uint8_t** record) {
    *record = nullptr;
    bool damaged = false;
    std::size_t at = 0;
    if (layer == 1) {
        std::uint32_t n = 0, offset = 0;
        if (!Layer1Block(table, meshList, mesh, &at, &damaged) || !Read32(table, at, &n)) return -1;
        // Layer-1 offsets are in bytes from the start of the mesh's block, whereas layer-2
        // positions count 16-byte units from the start of the table: position 3 is byte 48.
        if (n > kAccBlockRecords || index >= n || !Read32(table, at + 4 + 4 * std::size_t{index}, &offset)) return -1;
        *record = AccRecord(table, at + offset);
    } else if (layer == 2) {
        std::uint16_t n = 0;
        std::uint32_t pos = 0;
        if (!Layer2Entry(table, mesh, kAccEntryBytesL2, &at, &damaged)) return -1;
        Read16(table, at + 2, &n);
        if (n > kAccLayer2Records || index >= n) return -1;
        Read32(table, at + 4 + 4 * std::size_t{index}, &pos);
        *record = AccRecord(table, std::size_t{pos} * 16);
    }
    return *record != nullptr ? 0 : -1;
}

std::int32_t ifm_lib_acc_count(Span table, Span meshList, std::int32_t layer, std::uint32_t mesh) {
    bool damaged = false;
    std::size_t at = 0;
    if (layer == 1) {
        std::uint32_t n = 0;
        // 0 means the mesh has no regulations, -1 that the table cannot be read or its count
        // exceeds the limit.
        if (!Layer1Block(table, meshList, mesh, &at, &damaged)) return damaged ? -1 : 0;
        if (!Read32(table, at, &n) || n > kAccBlockRecords) return -1;
        return static_cast<std::int32_t>(n);
    }
    if (layer != 2) return -1;
    std::uint16_t n = 0;
    if (!Layer2Entry(table, mesh, kAccEntryBytesL2, &at, &damaged)) return damaged ? -1 : 0;
    Read16(table, at + 2, &n);
    return n > kAccLayer2Records ? -1 : n;
}

}  // namespace rte
