// The virtual start and end links of a section: the implementation.
#include "search/virtual_links.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "request/rte_error.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/section_data.h"
#include "traffic/acc_check.h"

namespace rte {

namespace {

constexpr std::uint16_t kHeaderTemplate[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                               2,      0xFFFF, 0xFFFF, 0xFFFF, 16,     0,      1536,   0};
constexpr std::uint16_t kVirtualConnectionRoom = 1792;
constexpr std::size_t kClearedBytes = 2048;

std::uint16_t g_virtualSlot = 0xFFFF;

// The length parts of the section's split links, beside the time parts their cost fields hold,
// and for a virtual link the access length of the candidate a route starting or ending there
// takes (0 for a candidate link's own part).
struct LengthShare {
    std::uint16_t slot, link;
    std::uint32_t length;
    std::uint16_t access;
};
std::vector<LengthShare> g_lengthShares;

// The candidate links without connections that stand for themselves in the target table: the
// cost code of the part of their travel time that a route starting (searching forwards: ending)
// there drives.
struct UnconnectedShare {
    std::uint16_t slot, link;
    std::uint16_t timeCode;
};
std::vector<UnconnectedShare> g_unconnected;


RteVirtualLink EndEntry() {
    RteVirtualLink e;
    std::memset(&e, 0xFF, sizeof e);
    return e;
}

std::uint16_t Foot(const RteCandidate& c) { return c.upperDistance & 0x3FFF; }

// Selection sort by rank: ties keep the earlier entry unless an exchange moved it.
void SortByRank(RteVirtualLink* t, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t j = i + 1;
        for (std::size_t k = i + 2; k < n; ++k)
            if (t[k].rank < t[j].rank) j = k;
        if (t[j].rank < t[i].rank) std::swap(t[i], t[j]);
    }
    t[n] = EndEntry();
}

// The packed cost code of a share (a value that does not fit saturates).
std::uint16_t Packed(std::uint32_t value) { return RteCostCode(value); }

}  // namespace

std::uint16_t RteVirtualSlot() { return g_virtualSlot; }

std::uint32_t RteSplitLengthShare(std::uint16_t slot, std::uint16_t link) {
    for (const LengthShare& s : g_lengthShares)
        if (s.slot == slot && s.link == link) return s.length;
    return kCostImpassable;
}

std::uint16_t RteUnconnectedTimeCode(std::uint16_t slot, std::uint16_t link) {
    for (const UnconnectedShare& u : g_unconnected)
        if (u.slot == slot && u.link == link) return u.timeCode;
    return 0xFFFF;
}

bool RteAnyUnconnectedTarget() { return !g_unconnected.empty(); }

std::uint16_t RteSplitAccessLength(std::uint16_t slot, std::uint16_t link) {
    for (const LengthShare& s : g_lengthShares)
        if (s.slot == slot && s.link == link) return s.access;
    return 0;
}

int RteSplitCandidateLinks(std::uint16_t side, std::uint16_t virtualSlot, RteCandidate* self,
                           RteCandidate* other, RteVirtualLink* out) {
    const bool reverse = RteSearchConditions().reverse;
    std::size_t n = 0;
    for (std::size_t pi = 0; pi < kCandidatesPerSide && self[pi].parcel != kCandidateEnd; ++pi) {
        RteCandidate& p = self[pi];
        std::uint32_t pos = Foot(p);
        int mode = 0;
        RteCandidate* q = nullptr;
        for (std::size_t k = 0; k < kCandidatesPerSide && other[k].parcel != kCandidateEnd; ++k)
            if (other[k].parcel == p.parcel && other[k].link == p.link) {
                q = &other[k];
                break;
            }
        if (q != nullptr) {
            const std::uint32_t qpos = Foot(*q);
            if (!reverse) {
                if (qpos < pos) {
                    mode = 1;
                    pos = qpos;
                } else if (pos < qpos) {
                    continue;
                } else if (side == 0) {
                    mode = 2;
                } else {
                    continue;
                }
            } else {
                if (qpos < pos) continue;
                if (pos < qpos) mode = 1;
                else if (side == 1) mode = 2;
                else continue;
            }
        }
        // The parcel's block (its level bits name the kind); a block that cannot be read cuts
        // the list here.
        const int realSlot = RteFindMeshSlot(p.parcel);
        RteNetworkTables real;
        if (realSlot < 0 || RteSlotNetworkTables(static_cast<std::uint16_t>(realSlot), &real) != 0 ||
            (RteMeshSlotAt(static_cast<std::uint16_t>(realSlot))->kind & 0x3FFF) !=
                ((p.parcel & 0xC000) == 0 ? kKindBaseNetwork : (p.parcel & 0x8000) ? kKindTopNetwork : kKindMiddleNetwork)) {
            p.parcel = kCandidateEnd;
            break;
        }
        if (p.link >= real.linkCount) continue;
        std::uint8_t* L = real.links + kLinkRecordBytes * p.link;
        const std::uint16_t lengthWord = RteWord(L + 8);
        // The length word holds the length code since the preparation.
        std::uint32_t len = std::min<std::uint32_t>(RteCostValue(lengthWord & 0x3FFF), 0x3FFF);
        if (len == 0) len = 1;
        pos = std::min(pos, len);
        const std::uint16_t foot = Foot(p);
        const std::uint32_t share = reverse ? (foot >= len ? 0 : len - foot) : pos;
        const std::uint16_t classBits = lengthWord & 0xC000;
        if (len < p.upperDistance) p.upperDistance = static_cast<std::uint16_t>(classBits | len);
        if (mode != 0 && len < q->upperDistance) q->upperDistance = static_cast<std::uint16_t>(classBits | len);
        const std::uint32_t footP = Foot(p);
        const std::uint32_t cost = RteWord(L + 6);
        const std::uint16_t first = RteWord(L + 2);

        if (first == 0xFFFF) {
            if (n >= kVirtualEntriesMax) continue;
            // The link cannot be entered, so it is not split: it stands for itself, as the
            // search's target where a route starts on it (searching forwards: ends). Such a
            // route drives only the part from the point to the link's end (forwards: from its
            // start to the point) and pays the candidate's access path once, as on a split link:
            // a move onto the link is priced by that part of its travel time (the time its
            // length gives at its class's speed) or, in the distance method, of its length.
            // The candidate is the other list's where the entry takes its rank from there.
            const RteCandidate& c = (mode != 0 && side == 1) ? *q : p;
            const std::uint32_t at = std::min<std::uint32_t>(Foot(c), len);
            const std::uint32_t driven = reverse ? len - at : at;
            const std::uint32_t time = RteCostValue(RteSearchLinkTime(L, real.connections, real.connectionCount) & 0x3FFF);
            // The entry goes to the target table unless it is one of the second list's own.
            if (mode != 0 || side == 0) {
                g_unconnected.push_back({static_cast<std::uint16_t>(realSlot), p.link, Packed(time * driven / len)});
                g_lengthShares.push_back({static_cast<std::uint16_t>(realSlot), p.link, driven, c.accessLength});
            }
            RteSetWord(L + 6, 0x7FFF);
            RteVirtualLink e{};
            e.side = mode != 0 ? side : 0;
            e.rank = (mode != 0 && side == 1) ? q->rank : p.rank;
            e.initialCost = static_cast<std::uint16_t>(p.distance);
            e.meshSlot = static_cast<std::uint16_t>(realSlot & 0xFF);
            e.link = p.link;
            e.candidateParcel = p.parcel;
            e.candidateLink = p.link;
            e.candidateLength = lengthWord;
            out[n++] = e;
            // Both points on the link: no route can enter it, so the stretch between them is
            // the only way from the one to the other on it. As on a split link, a connector that
            // stands for the other list's candidate, priced by the stretch, leads to a head of no
            // length that stands for this one.
            if (mode != 0) {
                void* vdata = nullptr;
                if (RteWorkSlotGet(virtualSlot, &vdata) != 0 || vdata == nullptr) return -1;
                std::uint8_t* vb = static_cast<std::uint8_t*>(vdata);
                const std::uint16_t linkCount = RteWord(vb + 26), connCount = RteWord(vb + 30);
                if (linkCount + 2 > kVirtualLinkRoom || connCount + 1 > kVirtualConnectionRoom || n + 2 > kVirtualEntriesMax)
                    continue;  // no room: as a candidate that gives no entry
                const auto record = [&](std::uint16_t index, std::uint16_t firstConn) {
                    std::uint8_t* r = vb + 32 + kLinkRecordBytes * index;
                    r[0] = 0xFF;
                    r[1] = static_cast<std::uint8_t>(virtualSlot);
                    RteSetWord(r + 2, firstConn);
                    RteSetWord(r + 4, RteWord(L + 4));
                    RteSetWord(r + 6, 0x7FFF);
                    RteSetWord(r + 8, classBits);
                };
                const std::uint16_t connector = linkCount, head = static_cast<std::uint16_t>(linkCount + 1);
                record(connector, connCount);
                record(head, 0xFFFF);
                std::uint8_t* con = vb + 3072 + kConnectionBytes * connCount;
                RteSetWord(con, Packed((footP - pos) * time / len));
                RteSetWord(con + 2, static_cast<std::uint16_t>(head | 0x4000));
                g_lengthShares.push_back({virtualSlot, connector, footP - pos, q->accessLength});
                g_lengthShares.push_back({virtualSlot, head, 0, p.accessLength});
                RteVirtualLink ce = e;
                ce.side = 1;
                ce.rank = q->rank;
                ce.initialCost = static_cast<std::uint16_t>(q->distance);
                ce.meshSlot = virtualSlot;
                ce.link = connector;
                ce.candidateParcel = q->parcel;
                ce.candidateLink = q->link;
                out[n++] = ce;
                RteVirtualLink he = e;
                he.side = 0;
                he.rank = p.rank;
                he.meshSlot = virtualSlot;
                he.link = head;
                out[n++] = he;
                RteSetWord(vb + 26, static_cast<std::uint16_t>(linkCount + 2));
                RteSetWord(vb + 30, static_cast<std::uint16_t>(connCount + 1));
            }
            continue;
        }

        // Copy the list and count its two groups.
        struct Copied {
            std::uint16_t word0, word1;
        };
        std::vector<Copied> copied;
        for (std::size_t j = 0; j < kMaxConnections && first + j < real.connectionCount; ++j) {
            const std::uint8_t* con = real.connections + kConnectionBytes * (first + j);
            copied.push_back({RteWord(con), RteWord(con + 2)});
            if (RteWord(con + 2) & 0x4000) break;
        }
        std::size_t same = 0, cross = 0;
        for (const Copied& c : copied) ((c.word1 & 0x8000) ? cross : same) += 1;

        void* vdata = nullptr;
        if (RteWorkSlotGet(virtualSlot, &vdata) != 0 || vdata == nullptr) return -1;
        std::uint8_t* vb = static_cast<std::uint8_t*>(vdata);
        std::uint16_t linkCount = RteWord(vb + 26), connCount = RteWord(vb + 30);
        const std::size_t groups = (same ? 1 : 0) + (cross ? 1 : 0);
        const std::size_t newLinks = groups * (mode != 0 ? 2 : 1);
        const std::size_t newConns = copied.size() + (mode != 0 ? groups : 0);
        const std::size_t newEntries = newLinks;
        if (groups == 0 || linkCount + newLinks > kVirtualLinkRoom || connCount + newConns > kVirtualConnectionRoom ||
            n + newEntries > kVirtualEntriesMax || first + groups > real.connectionCount)
            continue;  // no room: as a candidate that gives no entry

        const std::uint8_t oldAdjacent = L[1];
        L[1] = static_cast<std::uint8_t>(virtualSlot);
        const std::uint16_t v = linkCount;
        // The link's part up to the point, without the access length: a route that drives on
        // through the link does not walk the candidate's access path (the seeds and the targets
        // add it where a route starts or ends on the candidate).
        const std::uint16_t c0 = Packed(cost * share / len);
        // The distance method prices the same parts of the link's length.
        g_lengthShares.push_back({static_cast<std::uint16_t>(realSlot), p.link, share, 0});
        std::uint8_t* c = real.connections + kConnectionBytes * first;
        if (groups == 1) {
            RteSetWord(c, c0);
            RteSetWord(c + 2, static_cast<std::uint16_t>(v | 0xC000));
        } else {
            RteSetWord(c, c0);
            RteSetWord(c + 2, static_cast<std::uint16_t>(v | 0x8000));
            RteSetWord(c + 4, c0);
            RteSetWord(c + 6, static_cast<std::uint16_t>((mode != 0 ? v + 2 : v + 1) | 0xC000));
        }

        const auto link = [&](std::uint8_t adjacent, std::uint16_t firstConn) {
            std::uint8_t* r = vb + 32 + kLinkRecordBytes * linkCount;
            r[0] = 0xFF;
            r[1] = adjacent;
            RteSetWord(r + 2, firstConn);
            RteSetWord(r + 4, RteWord(L + 4));
            RteSetWord(r + 6, 0x7FFF);
            RteSetWord(r + 8, classBits);
            return linkCount++;
        };
        const auto connection = [&](std::uint16_t word0, std::uint16_t word1) {
            std::uint8_t* r = vb + 3072 + kConnectionBytes * connCount;
            RteSetWord(r, word0);
            RteSetWord(r + 2, word1);
            ++connCount;
        };
        for (int g = 0; g < 2; ++g) {
            const bool crossGroup = g == 1;
            if ((crossGroup ? cross : same) == 0) continue;
            if (mode != 0) {
                const std::uint16_t idx = link(static_cast<std::uint8_t>(virtualSlot), connCount);
                // The stretch between the two points; the two access lengths are paid where the
                // route starts (the connector seeds for q) and ends (at p's head).
                const std::uint32_t stretch = (footP - pos) * cost / len;
                connection(Packed(stretch), static_cast<std::uint16_t>((linkCount) | 0x4000));
                g_lengthShares.push_back({virtualSlot, idx, footP - pos, q->accessLength});
                RteVirtualLink e{};
                e.side = 1;
                e.rank = q->rank;
                e.initialCost = static_cast<std::uint16_t>(q->distance);
                e.meshSlot = virtualSlot;
                e.link = idx;
                e.candidateParcel = q->parcel;
                e.candidateLink = q->link;
                e.candidateLength = lengthWord;
                out[n++] = e;
            }
            const std::uint8_t adjacent = crossGroup ? oldAdjacent : static_cast<std::uint8_t>(realSlot);
            const std::uint16_t head = link(adjacent, connCount);
            RteVirtualLink e{};
            e.side = 0;
            e.rank = p.rank;
            e.initialCost = static_cast<std::uint16_t>(p.distance);
            e.meshSlot = virtualSlot;
            e.link = head;
            e.candidateParcel = p.parcel;
            e.candidateLink = p.link;
            e.candidateLength = lengthWord;
            out[n++] = e;
            // The link's part beyond the point (its access length as for the part up to it).
            const std::uint32_t rest = reverse ? cost * pos / len : cost - std::min(cost, footP * cost / len);
            g_lengthShares.push_back({virtualSlot, head, reverse ? pos : len - std::min(len, footP), p.accessLength});
            std::size_t left = crossGroup ? cross : same;
            // The cost field holds the packed cost of the head's part of the link, the whole of
            // the head's own time: no turn addend on top (the turn is priced by its class).
            for (const Copied& cc : copied) {
                if (((cc.word1 & 0x8000) != 0) != crossGroup) continue;
                const std::uint16_t turn = cc.word0 & 0xC000;
                const std::uint16_t word1 = static_cast<std::uint16_t>((cc.word1 & 0x3FFF) | 0x8000 | (--left == 0 ? 0x4000 : 0));
                connection(static_cast<std::uint16_t>(Packed(rest) | turn), word1);
            }
        }
        RteSetWord(vb + 26, linkCount);
        RteSetWord(vb + 30, connCount);
    }
    out[n] = EndEntry();
    return 0;
}

int RteInsertVirtualLinks(RteCandidate* first, RteCandidate* second, RteVirtualLink* targets,
                          RteVirtualLink* seeds) {
    const std::uint16_t slot = RteWorkSlotAlloc(kVirtualBlockBytes);
    if (slot == 0xFFFF) return -1;
    void* data = nullptr;
    if (RteWorkSlotGet(slot, &data) != 0 || data == nullptr) return -1;
    g_virtualSlot = slot;
    g_lengthShares.clear();
    g_unconnected.clear();
    std::uint8_t* vb = static_cast<std::uint8_t*>(data);
    std::memset(vb, 0, kClearedBytes);
    for (int i = 0; i < 16; ++i) RteSetWord(vb + 2 * i, kHeaderTemplate[i]);

    std::vector<RteVirtualLink> buffer(kVirtualTableSlots);
    std::size_t nt = 0, ns = 0;
    const auto distribute = [&](bool sideToSeeds) {
        for (std::size_t i = 0; i < kVirtualEntriesMax && buffer[i].meshSlot != 0xFFFF; ++i) {
            const bool toSeeds = (buffer[i].side != 0) == sideToSeeds;
            if (toSeeds) {
                if (ns < kVirtualEntriesMax) seeds[ns++] = buffer[i];
            } else if (nt < kVirtualEntriesMax) {
                targets[nt++] = buffer[i];
            }
        }
    };
    if (RteSplitCandidateLinks(0, slot, first, second, buffer.data()) != 0) return -1;
    distribute(true);
    if (RteSplitCandidateLinks(1, slot, second, first, buffer.data()) != 0) return -1;
    distribute(false);
    targets[nt] = EndEntry();
    seeds[ns] = EndEntry();

    const bool reverse = RteSearchConditions().reverse;
    if (nt == 0) {
        RteSetError(reverse ? kErrEndUnreachable : kErrStartUnleavable, 0, 0);
        return kErrStartUnleavable;
    }
    std::size_t front = 0;
    for (std::size_t k = 0; k < kCandidatesPerSide && first[k].parcel != kCandidateEnd; ++k)
        for (std::size_t i = front; i < nt; ++i)
            if (targets[i].candidateParcel == first[k].parcel && targets[i].candidateLink == first[k].link)
                std::swap(targets[i], targets[front++]);
    SortByRank(targets, nt);
    if (ns == 0) {
        RteSetError(reverse ? kErrStartUnleavable : kErrEndUnreachable, 0, 0);
        return kErrEndUnreachable;
    }
    SortByRank(seeds, ns);
    if (RteSearchConditions().costAtSearch != 0 && (RteSearchConditions().trafficBits & 0x4)) {
        for (std::size_t i = 0; i < nt; ++i)
            targets[i].vicsLink = vics_link_of_route_link(targets[i].candidateParcel, targets[i].candidateLink,
                                                          targets[i].candidateLength);
        for (std::size_t i = 0; i < ns; ++i)
            seeds[i].vicsLink = vics_link_of_route_link(seeds[i].candidateParcel, seeds[i].candidateLink,
                                                        seeds[i].candidateLength);
    }
    return 0;
}

std::uint16_t RteRunNetworkSearch(RteCandidate* first, RteCandidate* second, const RteCellPosition* origin,
                                  const RteCellPosition* destination, std::uint16_t* size) {
    if ((RteSearchConditions().sectionState >> 16) == 0) {
        RteSetError(kErrNotRunning, 1, 0);
        return kErrNotRunning;
    }
    static RteVirtualLink targets[kVirtualTableSlots], seeds[kVirtualTableSlots];
    g_virtualSlot = 0xFFFF;
    const int inserted = RteInsertVirtualLinks(first, second, targets, seeds);
    if (inserted != 0) return static_cast<std::uint16_t>(inserted);
    const bool firstOnly = first[0].parcel != kCandidateEnd && first[0].accessPath == 0;
    std::uint16_t start = 0;
    for (std::uint16_t e : RteSectionEnds())
        if (e != 0xFFFF) start = e;
    const std::uint16_t r = RteSearchSectionTables(targets, seeds, origin, destination, g_virtualSlot, firstOnly, size);
    if (r == 0) {
        // The candidates the route uses stand first, each followed by its twin.
        const auto& s = RteRouteLinks();
        std::uint16_t end = start;
        for (std::uint16_t e : RteSectionEnds())
            if (e != 0xFFFF) end = e;
        const auto reorder = [](RteCandidate* list, const RteRouteLinkEntry& at) {
            std::size_t count = 0;
            while (count < kCandidatesPerSide && list[count].parcel != kCandidateEnd) ++count;
            std::size_t found = count;
            for (std::size_t i = 0; i < count; ++i)
                if (list[i].parcel == at.mesh && list[i].link == at.link) {
                    found = i;
                    break;
                }
            if (found == count) return;
            std::swap(list[0], list[found]);
            const RteCandidate& f = list[0];
            for (std::size_t i = 1; i < count; ++i) {
                const RteCandidate& c = list[i];
                const bool twin = c.accessPath == 0 ? (c.fromPoint == f.toPoint && c.toPoint == f.fromPoint)
                                                    : (c.footX == f.footX && c.footY == f.footY);
                if (twin) {
                    std::swap(list[1], list[i]);
                    break;
                }
            }
        };
        if (end > start) {
            reorder(first, s.entries[start]);
            reorder(second, s.entries[end - 1]);
        }
    }
    return r;
}

}  // namespace rte
