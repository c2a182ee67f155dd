// The penalties of an alternative route: the penalty lists, the cost multiplication in the
// loaded blocks and the closure over the successors of classed links.
#include "search/route_penalty.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "search/corridor.h"
#include "search/mesh_slots.h"
#include "search/section_data.h"

namespace rte {

namespace {

// Entry lists that the build step fills and RtePenalizePreviousRoute then reads. That pass walks
// both lists even when only list 0 was built for the section, so whatever list 1 holds at that
// time takes part too.
RtePenaltyList g_lists[2];

// The same two top bits are read in different words: here in a parcel word, where zero means a
// base-level parcel, and under kClassMask in link, length and connection cost words.
constexpr std::uint16_t kLevelBits = 0xC000;
constexpr std::uint16_t kClassMask = 0xC000;
constexpr std::uint16_t kNoConnection = 0xFFFF;
constexpr std::uint16_t kNoTarget = 0x3FFF;
constexpr std::uint16_t kDummyLength = 0xFFFF;
// One byte wide because a link record names its neighbouring block's slot in a single byte.
constexpr std::uint8_t kNoSlot = 0xFF;


// All four fields must be ones. A factor of 0xFFFF alone is a normal entry, since the upper links
// from NearStartPairs carry it.
bool IsEnd(const RtePenaltyEntry& e) {
    return e.factor == 0xFFFF && e.parcel == 0xFFFF && e.link == 0xFFFF && e.length == 0xFFFF;
}

std::uint16_t Capped(std::uint32_t v) { return static_cast<std::uint16_t>(v > kPenaltyCostCap ? kPenaltyCostCap : v); }

// Null when the link number lies outside the block's link table; callers test for it before
// touching the record.
std::uint8_t* LinkRecord(const RteNetworkTables& t, std::uint16_t link) {
    return link < t.linkCount ? t.links + kLinkRecordBytes * link : nullptr;
}

// Calls f(connection record) for each connection of a link's list, within the table.
template <typename F>
void ForEachConnection(const RteNetworkTables& t, const std::uint8_t* link, F f) {
    // The link record's second word is the index of its first connection. The list runs on from
    // there until bit 14 of a connection's second word marks the last one.
    for (std::uint32_t c = RteWord(link + 2); c != kNoConnection && c < t.connectionCount; ++c) {
        std::uint8_t* rec = t.connections + kConnectionBytes * c;
        const bool last = RteWord(rec + 2) & 0x4000;
        f(rec);
        if (last) break;
    }
}

// Multiplies a link's cost and its connections' costs by the factor, once per section.
void Penalise(const RteNetworkTables& t, std::uint16_t link, std::uint16_t factor) {
    std::uint8_t* rec = LinkRecord(t, link);
    // The mark keeps the factor from being applied twice when a link stands in both lists or
    // several times in one, as an upper-level entry shared by several stream links does.
    if (rec == nullptr || rec[0] == kPenalisedMark) return;
    RteSetWord(rec + 6, Capped(static_cast<std::uint32_t>(RteWord(rec + 6)) * factor));
    rec[0] = kPenalisedMark;
    // A connection's cost is a packed cost code: its value is multiplied and packed again; a
    // value past the largest code (a closed connection among them) packs as 0x3FFF, the cap,
    // as every cost does under the saturating factor 16,383.
    ForEachConnection(t, rec, [&](std::uint8_t* c) {
        const std::uint16_t w = RteWord(c);
        // The product is formed in 64 bits, as a decoded cost times the factor need not fit in 32.
        const std::uint64_t value = static_cast<std::uint64_t>(RteCostValue(w & 0x3FFFu)) * factor;
        const std::uint16_t code = value > kCostCodeMax || factor >= kPenaltyCostCap
                                       ? kCostCodeFull
                                       : RteCostCode(static_cast<std::uint32_t>(value));
        // Only the low 14 bits are the cost code; the two bits above it are carried over
        // unchanged.
        RteSetWord(c, static_cast<std::uint16_t>((w & kClassMask) | code));
    });
}

}  // namespace

RtePenaltyList& RtePenaltyListOf(std::uint16_t list) { return g_lists[list == 0 ? 0 : 1]; }

void RtePenaltyListsClear() {
    for (auto& l : g_lists) l.fill(RtePenaltyEntry{});
}

// Returns 2, not 1, for a known pair; RteBuildPenaltyList compares with exactly that value.
std::uint16_t RteBothKnown(std::uint16_t a, std::uint16_t b) { return a != 0xFFFF && b != 0xFFFF ? 2 : 0; }

// Exchanges the two 16-bit halves of the mesh word before the lookup, so 0x00120034 is passed as
// 0x00340012.
std::uint16_t RteUpperParcelOfCandidate(const RteCandidate& candidate) {
    return RteUpperParcelOf(candidate.mesh << 16 | candidate.mesh >> 16);
}

// Follows the connections out of a link, passing through dummy links and across block borders, and
// closes the first real links it meets if their class bits are 0x4000. It stops at real links,
// closed or not. Returns -1 for a missing slot or when a visited block's tables cannot be had;
// links closed by then stay closed.
int RteCloseClassSuccessors(std::uint16_t slot, std::uint16_t link) {
    if (slot == kNoSlot) return -1;
    RteNetworkTables first;
    if (RteSlotNetworkTables(slot, &first) != 0) return -1;
    // Dummy links still to pass through, and those passed already.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pending{{slot, link}};
    // Dummy links can lead back to each other; without this set the walk would not end.
    std::set<std::pair<std::uint16_t, std::uint16_t>> visited{{slot, link}};
    while (!pending.empty()) {
        const std::uint16_t s = pending.back().first, l = pending.back().second;
        pending.pop_back();
        RteNetworkTables t;
        if (RteSlotNetworkTables(s, &t) != 0) return -1;
        const std::uint8_t* rec = LinkRecord(t, l);
        if (rec == nullptr) continue;
        const std::uint8_t adjacent = rec[1];
        ForEachConnection(t, rec, [&](std::uint8_t* c) {
            const std::uint16_t target = RteWord(c + 2) & 0x3FFF;
            if (target == kNoTarget) return;
            std::uint16_t targetSlot = s;
            RteNetworkTables tt = t;
            // Bit 15 says the target lies in the neighbouring block whose slot the link record
            // names. If that block has no slot or no tables, the connection is passed over and the
            // walk goes on.
            if (RteWord(c + 2) & 0x8000) {
                if (adjacent == kNoSlot || RteSlotNetworkTables(adjacent, &tt) != 0) return;
                targetSlot = adjacent;
            }
            std::uint8_t* trec = LinkRecord(tt, target);
            if (trec == nullptr || RteWord(trec + 2) == kNoConnection) return;
            const std::uint16_t length = RteWord(trec + 8);
            if (length == kDummyLength) {
                if (visited.insert({targetSlot, target}).second) pending.push_back({targetSlot, target});
                return;
            }
            // A link that already has its penalty keeps the multiplied cost, so the penalty pass
            // over a list has to run before this closure.
            if (trec[0] == kPenalisedMark || (length & kClassMask) != 0x4000) return;
            RteSetWord(trec + 6, 32767);
            ForEachConnection(tt, trec, [](std::uint8_t* tc) { RteSetWord(tc, kPenaltyCostCap); });
        });
    }
    return 0;
}

// Applies the lists to the loaded blocks, each list from its start up to the limit. The limit
// counts steps of 250 length units, so 40 gives a threshold of 10,000. Returns -1 when a block's
// tables cannot be had; costs changed before that stay changed.
int RtePenalizePreviousRoute(std::uint16_t limit, const RteCandidate* origin) {
    const std::uint32_t threshold = static_cast<std::uint32_t>(limit) * 1000 / 4;
    std::uint32_t start = origin != nullptr && origin[0].parcel != kCandidateEnd ? origin[0].upperDistance : 0;
    // With a limit of 0 the threshold is 0, and a start of at least 1 makes the walk stop at the
    // first base-level entry.
    if (start == 0) start = 1;
    for (RtePenaltyList& list : g_lists) {
        std::size_t n = 0;
        while (n < list.size() && !IsEnd(list[n])) ++n;
        // Bit 15 marks an entry as not reached; the walk below clears it for the entries it
        // applies, and the closure loop reads it.
        for (std::size_t i = 0; i < n; ++i) list[i].factor |= 0xC000;

        std::uint32_t sum = start;
        for (std::size_t i = 0; i < n; ++i) {
            RtePenaltyEntry& e = list[i];
            const bool base = (e.parcel & kLevelBits) == 0;
            // The test comes before the length is added, so the link that crosses the threshold is
            // still penalised. With threshold 10,000, start 1 and four base links of 6,000, the
            // sum is 1, 1, 6,001 and 12,001 before each, so the first three are applied.
            // Upper-level entries neither stop the walk nor add length.
            if (sum > threshold && base) break;
            e.factor &= 0x7FFF;
            const int slot = RteFindMeshSlot(e.parcel);
            if (slot >= 0) {
                RteNetworkTables t;
                if (RteSlotNetworkTables(static_cast<std::uint16_t>(slot), &t) != 0) return -1;
                // Masking strips the flag bits; a factor stored as 0xFFFF becomes 16,383, the
                // saturating one.
                Penalise(t, e.link, e.factor & 0x3FFF);
            }
            if (i > 0 && base) sum += e.length == 0xFFFF ? 0 : RteCostValue(e.length & 0x3FFFu);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const RtePenaltyEntry& e = list[i];
            // Closure starts only from entries the walk reached and whose class bits, kept in the
            // top of the length word, are 0x8000.
            if ((e.factor & 0x8000) || (e.length & kClassMask) != 0x8000) continue;
            const int slot = RteFindMeshSlot(e.parcel);
            RteCloseClassSuccessors(slot < 0 ? kNoSlot : static_cast<std::uint16_t>(slot), e.link);
        }
        // Changes no cost; it only turns the result into -1 if a listed parcel's block has no
        // tables, entries beyond the threshold included.
        for (std::size_t i = 0; i < n; ++i) {
            const int slot = RteFindMeshSlot(list[i].parcel);
            RteNetworkTables t;
            if (slot >= 0 && RteSlotNetworkTables(static_cast<std::uint16_t>(slot), &t) != 0) return -1;
        }
    }
    return 0;
}

}  // namespace rte

namespace rte {

namespace {

// The link word holds the class in its top two bits and the link number below; the length word
// holds a packed code in its low 14 bits.
struct StreamLink {
    std::uint16_t parcel, link, length;
};

// A length word's length: its length code decoded; a word of 0xFFFF has none.
std::uint32_t LengthOf(std::uint16_t lengthWord) { return lengthWord == 0xFFFF ? 0 : RteCostValue(lengthWord & 0x3FFFu); }

// The section's links in group order, as far as the block holds them.
std::vector<StreamLink> SectionLinks(const RtePenaltyRoute& r, std::uint32_t* sectionLength) {
    std::vector<StreamLink> out;
    *sectionLength = 0;
    const std::uint8_t* b = r.sectionBlock;
    const std::size_t size = r.sectionBlock ? r.sectionBlockSize : 0;
    // A block shorter than its 44-byte head gives no links and a section length of 0.
    if (size < 44) return out;
    *sectionLength = static_cast<std::uint32_t>(RteWord(b + 40)) | static_cast<std::uint32_t>(RteWord(b + 42)) << 16;
    std::size_t at = 44;
    // Each group is a parcel word and a count, then count pairs of link and length word; three
    // links take 16 bytes. A block that ends early yields the links read so far.
    for (std::uint16_t g = 0, groups = RteWord(b + 36); g < groups && at + 4 <= size; ++g) {
        const std::uint16_t parcel = RteWord(b + at), count = RteWord(b + at + 2);
        at += 4;
        for (std::uint16_t i = 0; i < count && at + 4 <= size; ++i, at += 4)
            out.push_back({parcel, RteWord(b + at), RteWord(b + at + 2)});
    }
    return out;
}

// Splits the section into A, the distance to penalise, and B, the stretch near the start to leave
// alone. Here d is the section length, a the length of the classed links and b the length before
// them. The first matching case decides, so the order matters. For d 10,000, a 6,000 and b 2,000
// the last case gives A 4,000 and B 2,000.
void Shares(std::uint32_t d, std::uint32_t a, std::uint32_t b, std::uint32_t* A, std::uint32_t* B) {
    if (d == 0) {
        *A = *B = 0;
    } else if (a == 0) {
        *A = 2 * d / 3, *B = d / 6;
    } else if (b == 0) {
        *A = a > 2500 ? (2 * a - 5000) / 3 : 0;
        *B = a > 2500 ? 2500 : 0;
    } else if (static_cast<std::uint64_t>(b) * 100 / d > 80) {
        *A = 2 * b / 3, *B = b / 6;
    } else if (static_cast<std::uint64_t>(a) * 100 / d < 10) {
        *A = 2 * d / 3, *B = d / 6;
    } else if (b > 375000) {
        *A = 2 * b / 3, *B = b / 6;
    } else {
        *A = 2 * a / 3, *B = b;
    }
}

// The near-start pairs from the level-2 expansion block of the first candidate's upper parcel.
// False when the block cannot be had.
bool NearStartPairs(const RtePenaltyRoute& r, const RteCandidate& first, std::vector<RtePenaltyEntry>& pairs) {
    const std::uint32_t parcel = RteUpperParcelOfCandidate(first);
    const std::uint32_t keys[] = {parcel, kKeyListEnd};
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
    // The unload also follows a failed load or read, and is left out only when there was no parcel
    // to load.
    if (parcel == 0xFFFF || RteMeshLoadKind(0x2110, keys) != 0 || RteReadBlockSized(0x2110, parcel, &block, &size) != 0 ||
        size < 24) {
        if (parcel != 0xFFFF) RteMeshUnloadKind(0x2110, keys);
        return false;
    }
    const std::uint16_t meshWord = RteWord(block + 4);
    const std::uint16_t linkCount = RteWord(block + 16);
    // The pair (link, length word) of sub-record parcel p with link l in the record of link i.
    auto find = [&](std::uint16_t i, std::uint16_t p, std::uint16_t l, std::uint16_t* length) {
        if (24 + 2u * i + 2 > size) return false;
        const std::uint16_t w = RteWord(block + 24 + 2u * i);
        // Bit 0 of the index word says the record stores link numbers one lower; the rest is an
        // offset in 16-bit words. An index word of 0x0031 means byte 96 and a search for l - 1.
        const std::uint16_t want = (w & 1) ? static_cast<std::uint16_t>(l - 1) : l;
        std::size_t at = 2u * (w & ~1u);
        if (at + 2 > size) return false;
        const std::uint16_t n = RteWord(block + at);
        at += 2;
        for (std::uint16_t k = 0; k < n && at + 4 <= size; ++k) {
            const std::uint16_t sp = RteWord(block + at), m = RteWord(block + at + 2);
            at += 4;
            for (std::uint16_t j = 0; j < m && at + 4 <= size; ++j, at += 4)
                if (sp == p && RteWord(block + at) == want) {
                    *length = RteWord(block + at + 2);
                    return true;
                }
        }
        return false;
    };
    // Each match adds two entries, the base link at an even index and the upper link containing it
    // right after, and the builder relies on that pairing. The first upper link that contains the
    // base link is taken.
    for (std::size_t e = r.firstEntry; e < r.entryCount && pairs.size() < kNearStartPairs; ++e) {
        const RteRouteLinkEntry& entry = r.entries[e];
        if (entry.mesh == 0xFFFF || (entry.mesh & 0x8000)) break;
        if (entry.mesh & kLevelBits) continue;
        for (std::uint16_t i = 0; i < linkCount; ++i) {
            std::uint16_t length = 0;
            if (!find(i, entry.mesh, entry.link, &length)) continue;
            pairs.push_back({kPenaltyFactorRoute, entry.mesh, entry.link, entry.length});
            pairs.push_back({0xFFFF, static_cast<std::uint16_t>(meshWord | 0x4000), i, length});
            break;
        }
    }
    // The block is read in place, so it is released only after the last lookup; the pairs hold
    // copies.
    RteMeshUnloadKind(0x2110, keys);
    return true;
}

}  // namespace

// Turns one section of an earlier route into a terminated list and returns the limit for
// RtePenalizePreviousRoute. Both early returns give 0 and leave the list as it was.
std::uint16_t RteBuildPenaltyList(const RtePenaltyRoute& r, const RteCandidate* candidates, RtePenaltyList& list,
                                  std::uint16_t /*section*/) {
    if (r.emptyMark == 1) return 0;
    const std::uint32_t u = candidates ? candidates[0].upperDistance : 0;

    std::uint32_t d = 0;
    const std::vector<StreamLink> links = SectionLinks(r, &d);
    std::uint32_t a = 0, b = 0;
    for (const StreamLink& l : links) {
        const std::uint16_t c = l.link & kClassMask;
        if (c == 0x4000 || c == 0x8000)
            a += LengthOf(l.length);
        else if (a == 0)
            b += LengthOf(l.length);
    }
    std::uint32_t A = 0, B32 = 0;
    Shares(d, a, b, &A, &B32);
    // Packs the distance in steps of 250, rounding down: 4,100 becomes 16, which is read back as
    // 4,000. The cap of 1,500 stands for 375,000.
    const std::uint16_t limit = static_cast<std::uint16_t>(std::min<std::uint32_t>(A * 4 / 1000, 1500));
    const std::uint16_t B = static_cast<std::uint16_t>(B32);

    std::vector<RtePenaltyEntry> pairs;
    if (r.firstEntry < r.endEntry && candidates && !NearStartPairs(r, candidates[0], pairs)) return 0;

    // The window of the earlier route that is to be avoided.
    std::size_t start = 0;
    bool empty = false;
    std::uint32_t s = 0;
    if (B != 0) {
        std::uint32_t sum = u;
        empty = true;
        for (std::size_t i = 0; i < links.size(); ++i) {
            sum += LengthOf(links[i].length);
            if (static_cast<std::uint16_t>(sum) > B) {
                // The link that crosses B is itself left out. With B 2,000, a start distance of
                // 100 and lengths 900, 1,200 and 800, the second link brings the sum to 2,200 and
                // the window begins at the third. If B is never passed, the list stays empty.
                start = i + 1;
                empty = false;
                break;
            }
        }
    } else {
        s = u;
    }
    std::size_t first = SIZE_MAX, last = SIZE_MAX;
    if (!empty)
        for (std::size_t i = start; i < links.size(); ++i) {
            if (RteBothKnown(links[i].parcel, links[i].link) == 2) {
                last = i;
                if (first == SIZE_MAX) first = i;
            }
            // Tested after the link is taken, so the window can run past 375,000 by the link that
            // crosses it.
            if (s > 375000) break;
            s += LengthOf(links[i].length);
        }
    // With nothing to leave alone, the list begins at the section's first link, even if its parcel
    // or link is unknown.
    if (B == 0 && last != SIZE_MAX) first = 0;

    std::size_t n = 0;
    auto append = [&](const RtePenaltyEntry& e) {
        if (n < kPenaltyEntries) list[n++] = e;
    };
    if (last != SIZE_MAX) {
        std::size_t e = r.firstEntry;
        // Starts at link 0 rather than at the window, because the route entry index must advance
        // in step with the links before it.
        for (std::size_t i = 0; i <= last && n < kPenaltyEntries; ++i) {
            const StreamLink& l = links[i];
            const bool inside = i >= first;
            const RtePenaltyEntry own{kPenaltyFactorRoute, l.parcel, static_cast<std::uint16_t>(l.link & 0x3FFF),
                                      static_cast<std::uint16_t>((l.link & kClassMask) | (l.length & 0x3FFF))};
            const RteRouteLinkEntry* entry = e < r.entryCount ? &r.entries[e] : nullptr;
            if (entry && l.parcel == (entry->mesh & 0x3FFF) && (l.link & 0x3FFF) == entry->link) {
                if (inside) {
                    append(own);
                    // The upper link paired with this base link goes in directly after it, so the
                    // penalty walk applies both together.
                    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
                        if (pairs[k].parcel == l.parcel && pairs[k].link == (l.link & 0x3FFF)) {
                            if (n < kPenaltyEntries) append(pairs[k + 1]);
                            break;
                        }
                }
                ++e;
            } else {
                if (inside) {
                    append(own);
                    if (entry && (entry->mesh & kLevelBits) && entry->mesh != 0xFFFF && n < kPenaltyEntries)
                        append({kPenaltyFactorRoute, entry->mesh, entry->link, entry->length});
                }
                // Several stream links can stand for one upper-level route entry; bit 14 of the
                // length word moves on to the next entry. Until then the same entry is appended
                // again for each of them, which the penalised mark makes harmless.
                if (l.length & 0x4000) ++e;
            }
        }
    }
    // A full list still needs its end, so the array has room for one entry beyond kPenaltyEntries.
    list[n < kPenaltyEntries ? n : kPenaltyEntries] = RtePenaltyEntry{};
    return limit;
}

// Collects what the builder needs from a result slot. The entries are pointed to, not copied, so
// the slot must stay unchanged while the result is in use.
RtePenaltyRoute RtePenaltyRouteOf(const RteResultSlotData& slot, std::uint16_t section) {
    RtePenaltyRoute r;
    r.emptyMark = slot.emptyMark;
    r.entries = slot.links.entries;
    r.entryCount = kRouteLinkSlots;
    if (section < kMaxSections && slot.sectionEnd[section] != 0xFFFF) {
        r.firstEntry = slot.sectionFirst[section];
        r.endEntry = slot.sectionEnd[section];
    }
    const RteStreamBytes s2 = RteResultSlotStream(slot);
    std::uint16_t first = 0, parts = 0;
    RteSectionEntryRange(s2, section, &first, &parts);
    // The stream's section entries are 8 bytes each after an 8-byte head, and their third word is
    // the block's offset in 16-bit words. Entry 2 starts at byte 24, and an offset of 100 means
    // byte 200.
    const std::size_t entry = 8u + 8u * first;
    if (parts > 0 && entry + 8 <= s2.size) {
        const std::uint16_t block = RteWord(s2.data + entry + 4);
        if (block != 0xFFFF && 2u * block < s2.size) {
            r.sectionBlock = s2.data + 2u * block;
            r.sectionBlockSize = s2.size - 2u * block;
        }
    }
    return r;
}

int RtePenalizeRoute2(std::uint16_t section, const RteCandidate* origin) {
    const std::uint16_t limit =
        RteBuildPenaltyList(RtePenaltyRouteOf(RteResultSlot(1), section), origin, RtePenaltyListOf(0), section);
    return RtePenalizePreviousRoute(limit, origin);
}

int RtePenalizeRoute3(std::uint16_t section, const RteCandidate* origin) {
    const std::uint16_t a =
        RteBuildPenaltyList(RtePenaltyRouteOf(RteResultSlot(1), section), origin, RtePenaltyListOf(0), section);
    const std::uint16_t b =
        RteBuildPenaltyList(RtePenaltyRouteOf(RteResultSlot(2), section), origin, RtePenaltyListOf(1), section);
    // One threshold serves both lists, so the shorter limit counts; if either build returns 0,
    // both walks stop at their first base-level entry.
    return RtePenalizePreviousRoute(std::min(a, b), origin);
}

}  // namespace rte
