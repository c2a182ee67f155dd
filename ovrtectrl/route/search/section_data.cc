// The search's section data: the implementation.
#include "search/section_data.h"

#include <array>

#include "request/rte_error.h"
#include "search/avoid_road.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"

namespace rte {

namespace {

// Brings the loaded network blocks of a section, in place, into the packed form the search reads.
// RtePrepareMeshData points the shared view g_view at the block of each key and runs the steps on
// it, so a step called alone works on whatever block was viewed last. The order matters:
// avoid-road entries need raw lengths and connection costs, packing turns these into cost codes,
// the slot lookup overwrites the adjacent mesh word, and weighting needs both codes and slots.
// Date regulations close links just before the weighting. Meshes listed in g_prepared by op 256
// are not packed again by op 512.
constexpr std::size_t kPreparedMax = 412;
// 0xFFFF marks a free place, so mesh 0xFFFF counts as listed for as long as one place is free.
std::array<std::uint16_t, kPreparedMax> g_prepared = [] {
    std::array<std::uint16_t, kPreparedMax> a{};
    a.fill(0xFFFF);
    return a;
}();

// The block being prepared.
struct PreparationView {
    std::uint8_t* block = nullptr;
    RteNetworkTables tables{};
};
// Shared by all the steps; it keeps pointing at the last block after RtePrepareMeshData returns.
PreparationView g_view;


std::uint8_t* LinkAt(std::uint16_t i) { return g_view.tables.links + kLinkRecordBytes * i; }
std::uint8_t* ConnectionAt(std::uint16_t c) { return g_view.tables.connections + kConnectionBytes * c; }

// Calls f(connection) for the list of a link from its first connection through the one with
// bit 14, at most `limit` entries and never past the table.
template <class F>
void ForEachConnection(std::uint16_t first, std::size_t limit, F f) {
    if (first == 0xFFFF) return;
    for (std::size_t n = 0; n < limit; ++n) {
        const std::size_t c = first + n;
        if (c >= g_view.tables.connectionCount) return;
        std::uint8_t* con = ConnectionAt(static_cast<std::uint16_t>(c));
        f(con);
        // The end bit is read after f has run, so f may rewrite word 0 but must leave bit 14 of
        // word 1 alone.
        if (RteWord(con + 2) & 0x4000) return;
    }
}

// Every connection of a list is packed: the search reads no raw word as a cost code. The search
// itself refuses a list longer than 20; this bound only keeps a damaged list inside its table.
constexpr std::size_t kPackLimit = 0xFFFF;

// With a null block the view's block is null too, and the steps then return without doing
// anything.
bool SetView(std::uint8_t* block, std::uint32_t size) {
    g_view.block = block;
    g_view.tables = {};
    return block != nullptr && RteNetworkTablesOf(block, size, &g_view.tables);
}

}  // namespace

// The code is a 3-bit exponent above an 11-bit mantissa. 5,003 is halved twice to 1,250, giving 2
// << 11 | 1,250 = 5,346, which decodes to 5,000. The largest value, 2,047 << 7, gets 0x3FFF
// itself, so only the return value tells it from an overflow.
int RteEncodeCost(std::uint32_t* code, std::uint32_t value) {
    if (value > kCostCodeMax) {
        *code = kCostCodeFull;
        return -1;
    }
    std::uint32_t e = 0;
    while (value > 2047) {
        value >>= 1;
        ++e;
    }
    *code = e << 11 | value;
    return 0;
}

// The mask must come before the shift, or class bits 14-15 would be read as part of the exponent.
void RteDecodeCost(std::uint32_t* value, std::uint32_t code) {
    *value = (code & 0x7FF) << ((code & 0x3FFF) >> 11);
}

int RteEncodeLinkValues(std::uint16_t* lengthCode, std::uint16_t* costCode, std::uint16_t length,
                        std::uint16_t cost, std::uint16_t attributes) {
    std::uint32_t l = length, c = cost;
    if (attributes & 0x0004) {
        // The raw length is not used here: the length comes from the already scaled and truncated
        // cost, so the two stay in a fixed ratio until they are coded.
        c = c * RteClassDivisor(3) / RteClassDivisor(10);
        l = RteClassDivisor(10) * c;
    }
    *lengthCode = RteCostCode(l);
    *costCode = RteCostCode(c);
    return 0;
}

// Works on raw values only. A second pass over the same block would take length codes for lengths
// and find no turn codes in the connections, which is why callers go through RtePrepareMeshOnce.
void RteEncodeMeshLinks() {
    if (g_view.block == nullptr) return;
    for (std::uint16_t i = 0; i < g_view.tables.linkCount; ++i) {
        std::uint8_t* l = LinkAt(i);
        const std::uint16_t attributes = RteWord(l + 4), cost = RteWord(l + 6), length = RteWord(l + 8);
        std::uint16_t lengthCode = 0, costCode = 0;
        RteEncodeLinkValues(&lengthCode, &costCode, length, cost, attributes);
        std::uint16_t lengthWord = lengthCode;
        // Attribute bit 2 wins over bit 3; bit 9 counts only together with bit 3.
        if (attributes & 0x0004) lengthWord |= 0xC000;
        else if (attributes & 0x0008) lengthWord |= (attributes & 0x0200) ? 0x4000 : 0x8000;
        RteSetWord(l + 8, lengthWord);
        if (cost == 0 && lengthWord == 0xFFFF) continue;
        ForEachConnection(RteWord(l + 2), kPackLimit, [&](std::uint8_t* con) {
            // The turn code is what the connection holds above the link's raw cost: 1,210 on a
            // link of cost 1,200 gives 10. It must be taken before word 0 is overwritten below.
            const std::uint16_t d = static_cast<std::uint16_t>(RteWord(con) - cost);
            const std::uint16_t target = RteWord(con + 2);
            std::uint16_t cls = 0;
            if (d == 3) {
                cls = 0x4000;
            } else if (d == 5) {
                cls = 0x8000;
            } else if (d == 10) {
                cls = 0x8000;
                // The attributes of a target in the adjacent mesh are not in this block, so code
                // 10 gets the highest class without looking at them.
                if (target & 0x8000) {
                    cls = 0xC000;
                } else if ((target & 0x3FFF) < g_view.tables.linkCount) {
                    const std::uint16_t t = RteWord(LinkAt(target & 0x3FFF) + 4);
                    // Inside the block, class 0xC000 needs both links to agree in attribute bit 3
                    // and at least one of them to have bit 12. Attributes are not changed by
                    // packing, so the order of the links does not matter.
                    if ((attributes & 0x0008) == (t & 0x0008) && ((attributes | t) & 0x1000)) cls = 0xC000;
                }
            }
            RteSetWord(con, static_cast<std::uint16_t>(costCode | cls));
        });
    }
}

void RtePrepareMeshOnce(std::uint16_t op, std::uint16_t mesh, std::uint8_t* block, std::uint32_t blockSize) {
    if (op == 1) {
        g_prepared.fill(0xFFFF);
        return;
    }
    if (op != 256 && op != 512) return;
    for (std::uint16_t m : g_prepared) {
        if (m == mesh) return;
    }
    if (op == 256) {
        // With a full list no place is found and the mesh stays unlisted, but its block is still
        // packed.
        for (std::uint16_t& m : g_prepared) {
            if (m == 0xFFFF) {
                m = mesh;
                break;
            }
        }
        if (!SetView(block, blockSize)) return;
    }
    RteEncodeMeshLinks();
}

void RteResetPreparedMeshes() { RtePrepareMeshOnce(1, 0, nullptr); }

// Must run before packing: it computes from the raw length and shifts raw connection costs.
// Entries for other meshes or for links beyond the table are passed over.
void RteApplyAvoidRoads() {
    if (g_view.block == nullptr) return;
    const std::uint16_t mesh = RteWord(g_view.block + 4);
    for (const AvoidRoadEntry& e : AvoidTable().entries()) {
        if (e.first != mesh || e.second >= g_view.tables.linkCount) continue;
        std::uint8_t* l = LinkAt(e.second);
        if (e.value == 0) {
            // A link without a first connection has no successors. Leaving here also keeps the
            // zero value out of the division below.
            RteSetWord(l + 2, 0xFFFF);
            continue;
        }
        // Length 1,000 with value 30 gives 36,000 / 300 = 120, then (12,000 / 28 + 5) / 10 = 43,
        // which is 120 / 2.8 rounded.
        std::uint32_t t = static_cast<std::uint32_t>(RteWord(l + 8)) * 36 / (static_cast<std::uint32_t>(e.value) * 10);
        t = (t * 100 / 28 + 5) / 10;
        if (t > 0xFFFF) t = 0xFFFF;
        // The difference may wrap, and the 16-bit addition wraps back. From cost 60 to 43 it is
        // 65,519, and a connection of 63 becomes 46, still 3 above the new cost, so its turn code
        // survives.
        const std::uint16_t diff = static_cast<std::uint16_t>(t - RteWord(l + 6));
        RteSetWord(l + 6, static_cast<std::uint16_t>(t));
        ForEachConnection(RteWord(l + 2), kPackLimit,
                          [&](std::uint8_t* con) { RteSetWord(con, static_cast<std::uint16_t>(RteWord(con) + diff)); });
    }
}

void RteSetAdjacentSlots(std::uint32_t key) {
    if (g_view.block == nullptr) return;
    std::uint32_t k = key & 0xC0C000;
    if (k == 0x8000 || k == 0xC00000) k = 0;
    const bool reverse = RteSearchConditions().reverse;
    std::uint32_t excluded = 0xFFFFFFFF;
    // Two pairs of key bits are kept apart, each in one direction only; a reverse search exchanges
    // the two sides of each pair.
    if (!reverse && k == 0x804000) excluded = 0x800000;
    if (!reverse && k == 0x400000) excluded = 0x404000;
    if (reverse && k == 0x404000) excluded = 0x400000;
    if (reverse && k == 0x800000) excluded = 0x804000;
    // No u16 equals 0x10000, so the first link always does a lookup. Later links with the same
    // mesh word as the one before reuse its slot.
    std::uint32_t lastWord = 0x10000, lastSlot = 0xFF;
    for (std::uint16_t i = 0; i < g_view.tables.linkCount; ++i) {
        std::uint8_t* l = LinkAt(i);
        const std::uint16_t w = RteWord(l);
        if (w != lastWord) {
            lastWord = w;
            const int slot = w == 0xFFFF ? -1 : RteFindMeshSlot(w);
            lastSlot = slot < 0 || slot >= static_cast<int>(kLinkSlotLimit) ? 0xFF : static_cast<std::uint32_t>(slot);
            if (lastSlot != 0xFF && excluded != 0xFFFFFFFF &&
                (RteSlotKey(static_cast<std::uint16_t>(lastSlot)) & 0xC0C000) == excluded)
                lastSlot = 0xFF;
        }
        // Both bytes of the adjacent mesh word are replaced here, so the word cannot be looked up
        // again from this block.
        l[0] = 0xFF;
        l[1] = static_cast<std::uint8_t>(lastSlot);
    }
}

// Needs packed costs and the adjacent slots in byte 1 of the links. Links closed earlier have no
// first connection and are skipped.
void RteWeightConnections() {
    if (g_view.block == nullptr) return;
    const RteNetworkTables& own = g_view.tables;
    for (std::uint16_t i = 0; i < own.linkCount; ++i) {
        std::uint8_t* s = LinkAt(i);
        const std::uint16_t first = RteWord(s + 2);
        if (first >= own.connectionCount) continue;
        ForEachConnection(first, kPackLimit, [&](std::uint8_t* con) {
            const std::uint16_t word0 = RteWord(con), word1 = RteWord(con + 2);
            const std::uint16_t t = word1 & 0x3FFF;
            RteNetworkTables tt = own;
            bool found = true;
            if (word1 & 0x8000) {
                const std::uint8_t adjacent = s[1];
                found = adjacent != 0xFF &&
                        RteSlotNetworkTables(adjacent, &tt) == 0;
            }
            if (!found || t >= tt.linkCount) {
                // Setting all 14 code bits keeps the turn class and marks the move as impassable.
                // A target of 0x3FFF ends here as well when the table has no such link.
                RteSetWord(con, static_cast<std::uint16_t>(word0 | kCostCodeFull));
                return;
            }
            const std::uint8_t* target = tt.links + kLinkRecordBytes * t;
            const std::uint16_t cls = word0 & 0xC000;
            const std::uint32_t cost = RteLinkCost(RteCostValue(word0 & 0x3FFF), cls, RteWord(target + 8) & 0xC000,
                                                   RteWord(s + 4), RteWord(target + 4));
            RteSetWord(con, static_cast<std::uint16_t>(cls | RteCostCode(cost)));
        });
    }
}

// Both ends of the window belong to it.
bool RteDateInWindow(std::uint8_t month, std::uint8_t day, std::uint8_t month1, std::uint8_t day1,
                     std::uint8_t month2, std::uint8_t day2) {
    if (month == 255 || day == 255) return true;
    if (month1 < month2) {
        return (month > month1 || (month == month1 && day >= day1)) &&
               (month < month2 || (month == month2 && day <= day2));
    }
    if (month1 > month2) {
        // The window runs over the turn of the year: from 10 December to 20 March, 5 January
        // passes, 21 March fails on its day, and June is ruled out here.
        if (month > month2 && month < month1) return false;
        if (month == month1) return day >= day1;
        if (month == month2) return day <= day2;
        return true;
    }
    if (month != month1) return false;
    if (day1 < day2) return day >= day1 && day <= day2;
    if (day1 > day2) return day >= day1 || day <= day2;
    return day == day1;
}

namespace {

// Compares the low 14 bits only, so level bits do not matter. A null list holds nothing.
bool Listed(const std::uint32_t* list, std::uint32_t key) {
    for (std::size_t i = 0; list != nullptr && i < 412 && list[i] != kKeyListEnd; ++i)
        if ((list[i] & 0x3FFF) == (key & 0x3FFF)) return true;
    return false;
}

// The u16 count and the words of the table at word offset `at` of a block; false when it does
// not lie inside.
bool Table(const std::uint8_t* block, std::size_t size, std::size_t at, std::uint16_t* count,
           const std::uint8_t** words) {
    // Checked first so that the subtraction below cannot wrap. With 40 bytes and word offset 10,
    // the count at byte 20 may be at most (40 - 22) / 2 = 9.
    if (2 * at + 2 > size) return false;
    *count = RteWord(block + 2 * at);
    if ((size - 2 * at - 2) / 2 < *count) return false;
    *words = block + 2 * at + 2;
    return true;
}

}  // namespace

// When the index cannot be used, the out lists are left untouched, without even an end mark.
// Otherwise both loads are tried, and the first one's failure is returned in preference to the
// second's.
int RteSelectNeededBlocks(const std::uint32_t* middleKeys, const std::uint32_t* topKeys,
                          const std::uint32_t* baseKeys, std::uint32_t* outA, std::uint32_t* outB,
                          std::size_t capacity) {
    const std::uint8_t* index = nullptr;
    std::size_t size = 0;
    std::uint16_t n1 = 0, n2 = 0;
    const std::uint8_t *t1 = nullptr, *t2 = nullptr;
    if (capacity == 0 || RteReadBlockSized(0x1101, 0, &index, &size) != 0 || size < 20 ||
        !Table(index, size, RteWord(index + 16), &n1, &t1) || !Table(index, size, RteWord(index + 18), &n2, &t2)) {
        RteSetError(kErrBlockMissing, 0x1101, 0);
        return -1;
    }
    std::size_t a = 0, b = 0;
    const auto pick = [&](const std::uint32_t* keys, std::uint16_t n, const std::uint8_t* t, std::uint32_t* out,
                          std::size_t& count) {
        // The test count + 1 < capacity keeps one place for the end mark; matches beyond that are
        // dropped.
        for (std::size_t i = 0; keys != nullptr && i < 412 && keys[i] != kKeyListEnd; ++i)
            for (std::uint16_t j = 0; j < n; ++j)
                if (RteWord(t + 2 * j) == RteNormMeshKey(kKindBaseNetwork, keys[i]) && count + 1 < capacity)
                    out[count++] = RteWord(t + 2 * j);
    };
    pick(middleKeys, n1, t1, outA, a);
    pick(topKeys, n1, t1, outA, a);
    pick(baseKeys, n2, t2, outB, b);
    outA[a] = kKeyListEnd;
    outB[b] = kKeyListEnd;
    const int ra = RteMeshLoadKind(0x1111, outA);
    const int rb = RteMeshLoadKind(0x1221, outB);
    return ra != 0 ? ra : rb;
}

// The key only chooses the regulation block; the links closed are those of the current view, which
// must therefore be the block of the same key.
int RteApplyDateRegulations(std::uint32_t key, const std::uint32_t* listA, const std::uint32_t* listB,
                            std::uint8_t month, std::uint8_t day) {
    if (g_view.block == nullptr) return 0;
    const std::uint16_t kind = Listed(listA, key) ? 0x1111 : Listed(listB, key) ? 0x1221 : 0;
    if (kind == 0) return 0;
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
    std::uint16_t count = 0;
    const std::uint8_t* records = nullptr;
    if (RteReadBlockSized(kind, key & 0x3FFF, &block, &size) != 0 || size < 20 ||
        !Table(block, size, RteWord(block + 16), &count, &records) || count > (size / 6)) {
        RteSetError(kErrBlockMissing, kind, key);
        return -1;
    }
    // Table checked the count as single words, but a record takes six bytes, so the end of the
    // records is checked here.
    if (static_cast<std::size_t>(records - block) + 6u * count > size) {
        RteSetError(kErrBlockMissing, kind, key);
        return -1;
    }
    for (std::uint16_t r = 0; r < count; ++r) {
        const std::uint8_t* rec = records + 6 * r;
        const std::uint16_t start = RteWord(rec), end = RteWord(rec + 2), list = RteWord(rec + 4);
        // The month is in bits 8-11 and the day in bits 0-4: 0x0C0A is month 12, day 10.
        if (!RteDateInWindow(month, day, (start >> 8) & 0xF, start & 0x1F, (end >> 8) & 0xF, end & 0x1F)) continue;
        std::uint16_t links = 0;
        const std::uint8_t* idx = nullptr;
        // The record's list offset counts in words from the word offset at byte 18: with 50 there
        // and a list offset of 7, the count is at word 57, byte 114.
        if (!Table(block, size, static_cast<std::size_t>(RteWord(block + 18)) + list, &links, &idx)) continue;
        for (std::uint16_t k = 0; k < links; ++k) {
            const std::uint16_t l = RteWord(idx + 2 * k);
            if (l < g_view.tables.linkCount) RteSetWord(LinkAt(l) + 2, 0xFFFF);
        }
    }
    return 0;
}

int RtePrepareMeshData(std::uint32_t* meshList, const std::uint32_t* regulationsA,
                       const std::uint32_t* regulationsB) {
    if (meshList == nullptr) return 0;
    for (std::size_t i = 0; meshList[i] != kKeyListEnd; ++i) {
        if (meshList[i] == 0x0000FFFF) continue;
        const std::uint32_t key = meshList[i];
        const std::uint16_t word = static_cast<std::uint16_t>(key);
        // Bit 15 of the mesh word adds 1 to the middle kind, which selects the top level.
        const std::uint16_t kind = word < 0x4000 ? kKindBaseNetwork : static_cast<std::uint16_t>(kKindMiddleNetwork | (word >> 15));
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        if (RteReadBlockSized(kind, key, &data, &size) != 0) {
            RteSetError(kErrBlockMissing, kind, key);
            return -1;
        }
        // The search writes its labels into the loaded block.
        if (!SetView(const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(size))) {
            RteSetError(kErrBlockMissing, kind, key);
            return -1;
        }
        // Consumed only once the block is in view, so a key whose block is missing stays in the
        // list. The mark differs from the end mark, so a later pass steps over it.
        meshList[i] = 0x0000FFFF;
        RteApplyAvoidRoads();
        RtePrepareMeshOnce(512, word & 0x3FFF, nullptr);
        RteSetAdjacentSlots(key);
        const RteSearchSettings& conditions = RteSearchConditions();
        if (conditions.costAtSearch == 0) {
            if ((conditions.condition & 0x00C0) == 0x00C0 &&
                RteApplyDateRegulations(key, regulationsA, regulationsB, conditions.month, conditions.day) != 0)
                return -1;
            RteWeightConnections();
        }
    }
    return 0;
}

}  // namespace rte
