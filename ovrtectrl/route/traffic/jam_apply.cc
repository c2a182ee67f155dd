// Congestion in the search: the implementation.
#include "traffic/jam_apply.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "search/mesh_slots.h"
#include "search/section_data.h"
#include "traffic/traffic_cache.h"

namespace rte {

namespace {

constexpr std::size_t kMaxConnections = 20;
constexpr std::uint16_t kLastConnection = 0x4000;
constexpr std::uint16_t kCrossConnection = 0x8000;
constexpr std::uint16_t kContinuation = 0x8000;
constexpr std::uint32_t kMaxJamTime = 762;
constexpr std::uint32_t kTurnExtra = 180;

struct JamEntry {
    std::uint32_t key = 0xFFFFFFFF;
    std::uint16_t marks = 0xFFFF;
    std::uint16_t applied = 0xFFFF;
    bool used() const { return (key & 0xFFFF) != 0xFFFF; }
};

std::array<JamEntry, kJamTableEntries> g_table;
JamParameters g_params;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The jam table's verdict for a record: true when the link is to be applied now.
bool JamTableAdmits(std::uint32_t key, std::uint16_t marks, std::uint16_t q, std::uint64_t lengthMetres) {
    JamEntry* free = nullptr;
    for (JamEntry& e : g_table) {
        if (!e.used()) {
            if (free == nullptr) free = &e;
            continue;
        }
        if (e.key != key) continue;
        if (!(marks & kContinuation)) {
            if (!(e.marks & kContinuation)) return false;
            continue;
        }
        if (!(e.marks & kContinuation)) continue;
        if ((e.marks & 0x7FFF) == (marks & 0x7FFF) || std::uint32_t{e.applied} * 10 >= lengthMetres) return false;
        e.marks = marks;
        e.applied = static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{e.applied} + q, 0xFFFF));
        return true;
    }
    if (free == nullptr) return false;  // a full table applies nothing more
    *free = {key, marks, q};
    return true;
}

// 180 when the target of a connection has attribute bit 8 (bit 0 of its sixth byte), else 0.
std::uint32_t JamTurnExtra(const RteNetworkTables& own, const std::uint8_t* link, const std::uint8_t* connection) {
    const std::uint16_t target = Word(connection + 2);
    RteNetworkTables t = own;
    if (target & kCrossConnection) {
        const std::uint8_t adjacent = link[1];
        const MeshSlot* m = RteMeshSlotAt(adjacent);
        if (adjacent == 0xFF || m == nullptr || (m->kind & 0x3FFF) != kKindBaseNetwork ||
            RteSlotNetworkTables(adjacent, &t) != 0)
            return 0;
    }
    const std::uint16_t x = target & 0x3FFF;
    if (x >= t.linkCount) return 0;
    return (t.links[kLinkRecordBytes * x + 5] & 0x01) ? kTurnExtra : 0;
}

// The tables of the loaded block of a data kind and mesh word (prepared for the section before
// the pass runs). A mesh the section has not loaded is no error: its records are skipped.
bool JamLinkBlock(std::uint16_t dataKind, std::uint16_t mesh, RteNetworkTables* t) {
    for (std::uint16_t s = 0; s < kMeshSlots; ++s) {
        const MeshSlot* m = RteMeshSlotAt(s);
        if (m->state != kMeshLoaded || m->kind == kWorkSlotKind || (m->kind & 0x3FFF) != dataKind) continue;
        if (RteNormMeshKey(dataKind, m->key) != RteNormMeshKey(dataKind, mesh)) continue;
        return RteSlotNetworkTables(s, t) == 0;
    }
    return false;
}

}  // namespace

void jam_table_reset() { g_table.fill(JamEntry{}); }

bool jam_apply_link(std::uint16_t dataKind, std::uint16_t /*levelBits*/, const std::uint8_t* record) {
    const std::uint16_t mesh = Word(record), index = Word(record + 2);
    const std::uint16_t d = Word(record + 4), timeWord = Word(record + 6);
    const std::uint16_t q = Word(record + 8) & 0x1FFF, marks = Word(record + 10);
    const std::uint32_t j = timeWord & 0x1FFF;
    const unsigned degree = (timeWord >> 13) & 3;

    RteNetworkTables t;
    if (!JamLinkBlock(dataKind, mesh, &t) || index >= t.linkCount) return false;
    std::uint8_t* l = t.links + kLinkRecordBytes * index;
    const std::uint16_t first = Word(l + 2), attributes = Word(l + 4);
    const std::uint64_t cost = Word(l + 6);
    const std::uint16_t lengthWord = Word(l + 8);
    if ((cost == 0 && lengthWord == 0xFFFF) || first == 0xFFFF) return false;
    if (!(attributes & 0x0008) && (attributes & 0x0200)) return false;
    const std::uint64_t length = RteCostValue(lengthWord & 0x3FFF);  // 4 m units
    const std::uint64_t metres = length * 4;

    // 64-bit arithmetic: no product of these 16- and 18-bit values can wrap.
    std::uint64_t time = 0;
    if (j > 0) {
        if (j > kMaxJamTime || length == 0 || g_params.divisor == 0) return false;
        if (std::uint64_t{j} * 10 < (cost * q * 40 / metres) / g_params.divisor) return false;
        const std::uint32_t key = std::uint32_t{mesh} | std::uint32_t{index} << 16;
        if (!JamTableAdmits(key, marks, q, metres)) return false;
        if (g_params.denominator == 0) return false;
        time = ((std::uint64_t{g_params.numerator} * j * 100 / 4) / g_params.denominator + 5) / 10;
        if (std::uint64_t{q} * 10 < metres) time += ((metres - std::uint64_t{q} * 10) * cost * 10 / metres + 5) / 10;
    } else {
        std::uint64_t v = 10;
        if (d != 0xFFFF) {
            const std::uint64_t x = std::uint64_t{d} * 10 / 4;
            if (x == 0) return false;
            if (x < 0xFFFF && x <= length) v = length * 10 / x;
        }
        if (degree < 1 || degree > 3) return false;
        const std::uint64_t s = g_params.speeds[degree - 1];
        // Without a speed for the degree the formula would price a congested link below its own
        // cost: nothing changes.
        if (s == 0) return false;
        time = (s * cost * 10 / v) / 100 + ((v * cost / 10 - cost) * 10) / v;
    }
    // A congestion time of 0 would make the link free: nothing changes.
    if (time == 0) return false;

    for (std::size_t k = 0; k < kMaxConnections && first + k < t.connectionCount; ++k) {
        std::uint8_t* con = t.connections + kConnectionBytes * (first + k);
        const std::uint16_t word0 = Word(con), word1 = Word(con + 2);
        const std::int64_t value = std::int64_t{RteCostValue(word0 & 0x3FFF)} - static_cast<std::int64_t>(cost) +
                                   static_cast<std::int64_t>(std::min<std::uint64_t>(time, 0x3FFFF));
        const std::uint32_t extra =
            degree == 3 && (attributes & 0x0008) && !(attributes & 0x0100) ? JamTurnExtra(t, l, con) : 0;
        std::uint16_t code = kCostCodeFull;
        if (time + extra < 0x4000) {
            const std::uint64_t v = static_cast<std::uint64_t>(value < 0 ? 0 : value) + extra;
            code = v >= 0x3FFF ? kCostCodeFull : RteCostCode(static_cast<std::uint32_t>(v));
        }
        RteSetWord(con, static_cast<std::uint16_t>((word0 & 0xC000) | code));
        if (word1 & kLastConnection) break;
    }
    return true;
}

std::int32_t jam_apply_slot(std::int32_t slot) {
    const std::uint16_t dataKind = vics_slot_data_kind(slot);
    if (dataKind == 0) return -1;
    const VicsCacheSlot* s = vics_cache_slot(slot);
    if ((s->kind & 0xC000) != kCacheCongestion) return 0;
    jam_table_reset();
    const VicsSlotBuffer* b = vics_cache_buffer(slot);
    for (std::uint32_t i = 0; i < b->blockCount && i < kJamBlocksMax; ++i)
        for (std::uint32_t r = 0; r < b->counts[i]; ++r)
            jam_apply_link(dataKind, s->mesh & 0xC000, b->blocks[i] + kJamRecordBytes * r);
    vics_cache_ctl(kVicsFree, 0, nullptr, slot);
    return 0;
}

void jam_apply_all() {
    jam_table_reset();
    g_params = JamParameters{};
    // One pass over the slots: a ready slot is applied (congestion) or kept (regulations); an
    // emptied slot carries nothing and is freed, so no slot is looked at twice.
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(kVicsCacheSlots); ++slot) {
        const std::int32_t state = vics_cache_ctl(kVicsState, 0, nullptr, slot);
        if (state == 0) jam_apply_slot(slot);
        else if (state == 3) vics_cache_ctl(kVicsFree, 0, nullptr, slot);
    }
}

}  // namespace rte
