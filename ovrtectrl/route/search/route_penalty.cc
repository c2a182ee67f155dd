// The penalties of an alternative route: the penalty lists, the cost multiplication in the
// loaded blocks and the closure over the successors of classed links.
#include "route_penalty.h"

#include <set>
#include <utility>
#include <vector>

#include "corridor.h"
#include "mesh_slots.h"
#include "section_data.h"

namespace rte {

namespace {

RtePenaltyList g_lists[2];

constexpr std::uint16_t kLevelBits = 0xC000;
constexpr std::uint16_t kClassMask = 0xC000;
constexpr std::uint16_t kNoConnection = 0xFFFF;
constexpr std::uint16_t kNoTarget = 0x3FFF;
constexpr std::uint16_t kDummyLength = 0xFFFF;
constexpr std::uint8_t kNoSlot = 0xFF;


bool IsEnd(const RtePenaltyEntry& e) {
    return e.factor == 0xFFFF && e.parcel == 0xFFFF && e.link == 0xFFFF && e.length == 0xFFFF;
}

std::uint16_t Capped(std::uint32_t v) { return static_cast<std::uint16_t>(v > kPenaltyCostCap ? kPenaltyCostCap : v); }

std::uint8_t* LinkRecord(const RteNetworkTables& t, std::uint16_t link) {
    return link < t.linkCount ? t.links + kLinkRecordBytes * link : nullptr;
}

// Calls f(connection record) for each connection of a link's list, within the table.
template <typename F>
void ForEachConnection(const RteNetworkTables& t, const std::uint8_t* link, F f) {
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
    if (rec == nullptr || rec[0] == kPenalisedMark) return;
    RteSetWord(rec + 6, Capped(static_cast<std::uint32_t>(RteWord(rec + 6)) * factor));
    rec[0] = kPenalisedMark;
    ForEachConnection(t, rec, [&](std::uint8_t* c) {
        const std::uint16_t w = RteWord(c);
        RteSetWord(c, static_cast<std::uint16_t>((w & kClassMask) | Capped(static_cast<std::uint32_t>(w & 0x3FFF) * factor)));
    });
}

}  // namespace

RtePenaltyList& RtePenaltyListOf(std::uint16_t list) { return g_lists[list == 0 ? 0 : 1]; }

void RtePenaltyListsClear() {
    for (auto& l : g_lists) l.fill(RtePenaltyEntry{});
}

std::uint16_t RteBothKnown(std::uint16_t a, std::uint16_t b) { return a != 0xFFFF && b != 0xFFFF ? 2 : 0; }

std::uint16_t RteUpperParcelOfCandidate(const RteCandidate& candidate) {
    return RteUpperParcelOf(candidate.mesh << 16 | candidate.mesh >> 16);
}

int RteCloseClassSuccessors(std::uint16_t slot, std::uint16_t link) {
    if (slot == kNoSlot) return -1;
    RteNetworkTables first;
    if (RteSlotNetworkTables(slot, &first) != 0) return -1;
    // Dummy links still to pass through, and those passed already.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pending{{slot, link}};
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
            if (trec[0] == kPenalisedMark || (length & kClassMask) != 0x4000) return;
            RteSetWord(trec + 6, 32767);
            ForEachConnection(tt, trec, [](std::uint8_t* tc) { RteSetWord(tc, kPenaltyCostCap); });
        });
    }
    return 0;
}

int RtePenalizePreviousRoute(std::uint16_t limit, const RteCandidate* origin) {
    const std::uint32_t threshold = static_cast<std::uint32_t>(limit) * 1000 / 4;
    std::uint32_t start = origin != nullptr && origin[0].parcel != kCandidateEnd ? origin[0].upperDistance : 0;
    if (start == 0) start = 1;
    for (RtePenaltyList& list : g_lists) {
        std::size_t n = 0;
        while (n < list.size() && !IsEnd(list[n])) ++n;
        for (std::size_t i = 0; i < n; ++i) list[i].factor |= 0xC000;

        std::uint32_t sum = start;
        for (std::size_t i = 0; i < n; ++i) {
            RtePenaltyEntry& e = list[i];
            const bool base = (e.parcel & kLevelBits) == 0;
            if (sum > threshold && base) break;
            e.factor &= 0x7FFF;
            const int slot = RteFindMeshSlot(e.parcel);
            if (slot >= 0) {
                RteNetworkTables t;
                if (RteSlotNetworkTables(static_cast<std::uint16_t>(slot), &t) != 0) return -1;
                Penalise(t, e.link, e.factor & 0x3FFF);
            }
            if (i > 0 && base) sum += e.length & 0x3FFF;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const RtePenaltyEntry& e = list[i];
            if ((e.factor & 0x8000) || (e.length & kClassMask) != 0x8000) continue;
            const int slot = RteFindMeshSlot(e.parcel);
            RteCloseClassSuccessors(slot < 0 ? kNoSlot : static_cast<std::uint16_t>(slot), e.link);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const int slot = RteFindMeshSlot(list[i].parcel);
            RteNetworkTables t;
            if (slot >= 0 && RteSlotNetworkTables(static_cast<std::uint16_t>(slot), &t) != 0) return -1;
        }
    }
    return 0;
}

}  // namespace rte
