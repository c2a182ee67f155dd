// The section driver: the loop over the sections of a request, its retries, and the writing of
// the route after the last section.
#include "calc/section_driver.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "access/access_paths.h"
#include "access/access_search.h"
#include "access/candidate_lengths.h"
#include "access/candidate_links.h"
#include "request/rte_error.h"
#include "result/result_slot.h"
#include "result/result_streams.h"
#include "search/area_grid.h"
#include "search/area_plan.h"
#include "search/corridor.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"
#include "search/section_loads.h"
#include "search/virtual_links.h"
#include "traffic/acc_check.h"
#include "traffic/jam_apply.h"
#include "traffic/traffic_cache.h"

namespace rte {

namespace {

constexpr std::uint16_t kKindGroupTable = 0x300A;
constexpr std::uint16_t kKindUpperParcels = 0x3010;
constexpr std::uint16_t kKindShapeBase = 0x2208;
constexpr std::uint16_t kKindShapeUpper = 0x2204;
constexpr std::uint16_t kKindUpperShape = 0x2108;  // upper-level link shapes
constexpr std::uint16_t kKindExpansion = 0x2110;   // upper-level links in base links
constexpr std::uint16_t kKindDetail = 0x13;
constexpr std::uint16_t kKindCoarse = 0x11;

// Retry flags of a section.
constexpr std::uint16_t kKeepCandidates = 0x8000;
constexpr std::uint16_t kSecondRetry = 0x4000;
constexpr std::uint16_t kRetryStart = 0x800;
constexpr std::uint16_t kRetryEnd = 0x400;
constexpr std::uint16_t kEndReduced = 0x100;

// Distance budget: each section's straight distance weighs 18, or 34 when toll roads are
// preferred (their searches reach further); the sum must stay within kDistanceBudget.
constexpr std::uint32_t kDistanceWeight = 18;
constexpr std::uint32_t kDistanceWeightTollPreferred = 34;
// A search that failed to leave the start after taking more than this many queue elements has
// its start side retried; any other failure its end side.
constexpr std::uint32_t kStartRetryPops = 20;
// The traffic cache takes at most this many parcels of the middle-level and the top-level list.
constexpr std::size_t kUpperTrafficMiddleLimit = 32;
constexpr std::size_t kUpperTrafficTopLimit = 80;

using CandidateArray = std::array<RteCandidate, kCandidatesPerSide>;

RteRoutePointTable g_points;
RteSearchMethod g_method;
RteDriverSummary g_run;

struct DriverState {
    CandidateArray o{}, d{};
    std::uint16_t oCount = 0, dCount = 0;
    std::array<std::uint32_t, kPlannedMax + 1> planned{};
    std::uint16_t accessResult = 0;
    CandidateArray savedEnd{};  // the end candidates before a retry reduced them
};
DriverState g_state;

void ClearCandidates(CandidateArray& a, std::uint16_t& n) {
    std::memset(a.data(), 0xFF, sizeof(RteCandidate) * a.size());
    for (auto& c : a) c.segment = nullptr;
    a[0].parcel = kCandidateEnd;
    n = 0;
}

std::uint16_t CountOf(const CandidateArray& a) {
    std::uint16_t n = 0;
    while (n < kCandidatesPerSide - 1 && a[n].parcel != kCandidateEnd) ++n;
    return n;
}

// Loads one nationwide block (key 0); false after a recorded load error.
bool LoadNationwide(std::uint16_t kind) {
    if (RteMeshIsLoaded(kind, 0) == 0) return true;
    return RteMeshLoadKind(kind, nullptr) == 0;
}

// The traffic cache of a far section's upper level: with the jam or regulation bit of the
// traffic mode, the cache slots of the middle-level and top-level parcels of the key lists, each
// located through the link-area table of the upper-parcel block (kind 0x3010: u16 word 8 the
// word offset of a u16 count and its 8-byte records). Without the block nothing is requested.
void RequestUpperLevelTraffic(const RteUpperLists& upper) {
    const std::uint8_t traffic = RteSearchConditions().trafficBits;
    if (!(traffic & 0x3)) return;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (RteReadBlockSized(kKindUpperParcels, 0, &data, &size) != 0 || data == nullptr || size < 18) return;
    const std::size_t at = 2u * RteWord(data + 16);
    if (at > size - 2) return;
    const std::size_t count = std::min<std::size_t>(RteWord(data + at), (size - at - 2) / 8);
    const std::span<const std::uint8_t> table(data + at + 2, 8 * count);
    vics_request_link_meshes(traffic, table, kUpperTrafficMiddleLimit, upper.middle.data());
    vics_request_link_meshes(traffic, table, kUpperTrafficTopLimit, upper.top.data());
}

// Every network block of the section unloaded (and evicted, since the search changed them).
void UnloadNetwork() {
    RteMeshUnloadKind(kKindBaseNetwork, nullptr);
    RteMeshUnloadKind(kKindMiddleNetwork, nullptr);
    RteMeshUnloadKind(kKindTopNetwork, nullptr);
}

// The candidate search of one side over its detailed, then its coarse mesh list, with the
// parameters relaxed as each attempt finds nothing; the count, 0 for none.
std::uint16_t FindCandidates(std::uint16_t side, const RteCellPosition& p, RteCandidateParams params,
                             CandidateArray& out) {
    auto& lists = RteSectionMeshes();
    RteMeshListEntry list[kAreaMeshListMax];
    const auto run = [&](std::uint16_t kind) -> std::uint16_t {
        if (kind == kKindDetail)
            RteAreaMeshes(lists.detail.data() + 16 * side, side ? lists.detailCodeD : lists.detailCodeO, list, &p,
                          kKindDetail);
        else
            RteAreaMeshes(lists.coarse.data() + 4 * side, side ? lists.coarseCodeD : lists.coarseCodeO, list, &p,
                          kKindCoarse);
        std::uint16_t n = RteFindCandidateLinks(list, params, out.data(), 0xFFFF, 0xFFFF, side, kind);
        if (n == kCandidateOverflow) {
            params.radius3 = 0x66;
            n = RteFindCandidateLinks(list, params, out.data(), 0xFFFF, 0xFFFF, side, kind);
        }
        if (n == kCandidateOverflow) {
            out[0].parcel = kCandidateEnd;
            return 0;
        }
        return n;
    };
    std::uint16_t n = run(kKindDetail);
    if (n == 0 && side == 0 && params.quota3 == 0) {
        params.quota3 = 6;
        params.radius3 = 0x100;
        n = run(kKindDetail);
    }
    if (n == 0) {
        params.radius2 = 0xCC;
        params.radius3 = side == 0 ? 0x33 : 0xCC;
        params.quota2 = 4;
        params.quota3 = 6;
        n = run(kKindCoarse);
    }
    return n;
}

// The access-search and candidate-search parameters of the start side by its road type.
RteCandidateParams StartParams(std::uint16_t section, bool retryStart) {
    RteCandidateParams p;
    std::uint16_t road = section == 0 ? g_method.startRoad : 0;
    switch (road) {
    case 1: p.radius1 = 0x33, p.radius2 = 0x100, p.radius3 = 0, p.quota1 = 6, p.quota2 = 4, p.quota3 = 0; break;
    case 2: p.radius1 = 0, p.radius2 = 0, p.radius3 = 0x100, p.quota1 = 0, p.quota2 = 0, p.quota3 = 6; break;
    default: p.radius1 = 0x33, p.radius2 = 0x100, p.radius3 = 0x100, p.quota1 = 6, p.quota2 = 4, p.quota3 = 6; break;
    }
    if (retryStart) p.radius3 = 0x180;
    if (section == 0 && g_method.startHeading) {
        p.rankMode = 2;
        p.direction = g_method.heading;
        p.nearLimit = 164;
        p.tolerance = 32;
    }
    return p;
}

RteCandidateParams EndParams(bool retryEnd) {
    RteCandidateParams p;
    p.radius1 = 0x33, p.radius2 = 0x100, p.radius3 = retryEnd ? 0x180 : 0x100;
    p.quota1 = 6, p.quota2 = 4, p.quota3 = 6;
    return p;
}

// The start or end part of a section record: the route point's tag, the candidate's mesh and
// foot, and (word 6) its length from the foot to the link's end in units of 4 metres; words 5
// and 6 are set to the parts before and after the foot once the section's links are known.
std::array<std::uint16_t, 7> EndHeader(std::uint16_t tag, const RteCandidate& c) {
    std::array<std::uint16_t, 7> h{};
    h[0] = tag;
    h[1] = static_cast<std::uint16_t>(c.mesh & 0xFFFF);
    h[2] = static_cast<std::uint16_t>(c.mesh >> 16);
    h[3] = c.footX;
    h[4] = c.footY;
    h[6] = static_cast<std::uint16_t>(c.upperDistance & 0x3FFF);
    return h;
}

// The length in 4-metre units of a network link as its route link entry holds it (the code of
// its length word).
std::uint16_t LinkQuarterMetres(const RteRouteLinkEntry& e) {
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(RteCostValue(e.length & 0x3FFF), 0x3FFF));
}

// A candidate whose passage bits are not one way stands for one direction of a two-way stretch
// and is followed by its partner, the other direction.
bool HasPartner(const RteCandidate& c) { return (c.flags & 0x7000) != 0x1000; }

// The ordinals of the candidates a section hands to the next one as its start candidates: the
// candidate the section arrived on (and its partner) 3, so that the next section leaves from
// where this one ended, every other candidate (with its partner) the next ordinal from 4 in
// array order. `last` is the section's last link, null when the section has no links.
void AssignOrdinals(CandidateArray& a, const RteRouteLinkEntry* last) {
    const std::uint16_t n = CountOf(a);
    const auto arrived = [&](const RteCandidate& c) {
        return last != nullptr && c.parcel == last->mesh && c.link == last->link;
    };
    std::uint16_t next = 4;
    for (std::uint16_t k = 0; k < n; ++k) {
        const bool pair = HasPartner(a[k]) && k + 1 < n;
        const bool here = arrived(a[k]) || (pair && arrived(a[k + 1]));
        const std::uint16_t ordinal = here ? 3 : next++;
        a[k].rank = ordinal;
        if (pair) a[++k].rank = ordinal;
    }
}

// Fills the writer's record of section i from the candidates the search used.
void RecordSection(std::uint16_t i, std::uint16_t first, std::uint16_t end) {
    RteResultSectionRecord& r = RteResultSections()[i];
    const auto& s = RteRouteLinks();
    r.start = {g_state.o[0], g_state.o[1]};
    r.end = {g_state.d[0], g_state.d[1]};
    r.startHeader = EndHeader(g_points.points[i].role, g_state.o[0]);
    r.endHeader = EndHeader(g_points.points[i + 1].role, g_state.d[0]);
    if (end > first) {
        // Start: word 6 the length driven from the foot to the first link's end, word 5 the rest.
        const std::uint16_t firstLength = LinkQuarterMetres(s.entries[first]);
        const std::uint16_t driven = std::min<std::uint16_t>(r.startHeader[6], firstLength);
        r.startHeader[6] = driven;
        r.startHeader[5] = static_cast<std::uint16_t>(firstLength - driven);
        // End: word 5 the length driven from the last link's start to the foot, word 6 the rest.
        const std::uint16_t lastLength = LinkQuarterMetres(s.entries[end - 1]);
        const std::uint16_t left = std::min<std::uint16_t>(r.endHeader[6], lastLength);
        r.endHeader[6] = left;
        r.endHeader[5] = static_cast<std::uint16_t>(lastLength - left);
    }
    if (r.start[1].parcel == kCandidateEnd) r.start[1].parcel = 0xFFFF;
    if (r.end[1].parcel == kCandidateEnd) r.end[1].parcel = 0xFFFF;
}

// The load plan of the shape data: every parcel of the route link string at its first entry.
struct ShapePlan {
    std::vector<RteLoadPlanMesh> meshes;
    std::vector<RteLoadPlanStep> steps;
};
void BuildShapePlan(const RteRouteLinkString& s, ShapePlan& plan) {
    std::vector<std::uint32_t> base, upper;
    for (std::size_t i = 0; i < kRouteLinkMax && s.entries[i].mesh != 0xFFFF; ++i) {
        const std::uint16_t m = s.entries[i].mesh;
        auto& list = (m & 0xC000) ? upper : base;
        const std::uint32_t key = (m & 0xC000) ? m : m & 0x3FFFu;
        if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
    }
    plan.meshes.clear();
    plan.meshes.reserve(base.size() + 2 * upper.size());
    for (std::uint32_t k : base) plan.meshes.push_back({nullptr, kKindShapeBase, k});
    for (std::uint32_t k : upper) {
        plan.meshes.push_back({nullptr, kKindUpperShape, k});
        plan.meshes.push_back({nullptr, kKindExpansion, k});
    }
    for (std::size_t i = 0; i + 1 < plan.meshes.size(); ++i) plan.meshes[i].next = &plan.meshes[i + 1];
    plan.steps.clear();
    if (!plan.meshes.empty()) plan.steps.push_back({&plan.meshes[0], nullptr, 0});
    plan.steps.push_back({nullptr, nullptr, 0xFFFF});
}

void ReleaseEverything() {
    RteMeshReleaseAll();
    RteWorkSlotFreeAll();
}

// The retry flags of the running attempt as the candidate search and the network search read
// them: the low half of the section state (its high half tells that a calculation runs).
void SetRetryState(std::uint16_t retry) {
    auto& s = RteSearchConditions().sectionState;
    s = (s & 0xFFFF0000u) | retry;
}

// The end of a failed driver: every slot released, the code returned.
std::uint16_t Fail(std::uint16_t code) {
    SetRetryState(0);
    ReleaseEverything();
    return code;
}

std::uint16_t Record(std::uint16_t code, std::uint32_t a = 0, std::uint32_t b = 0) {
    RteSetError(code, a, b);
    return Fail(code);
}

// The straight distances of the sections, summed into `plain`: true when their weighted sum
// is more than the search can take.
bool OverDistanceBudget(std::uint16_t sections, std::uint32_t* plain) {
    *plain = 0;
    for (std::uint16_t i = 0; i < sections; ++i)
        *plain += RtePosDistance(&g_points.points[i].position, &g_points.points[i + 1].position);
    const std::uint32_t weight = g_method.tollPreferred ? kDistanceWeightTollPreferred : kDistanceWeight;
    return static_cast<std::uint64_t>(*plain) * weight > kDistanceBudget;
}

// Loads the network blocks of the planned area (and of the upper level in a far section),
// prepares them for the search with the traffic mode's data and plans the shape data loading;
// `base` gets the base network keys (ended by the list end). False after a failed step.
bool LoadNetwork(std::uint16_t strategy, std::vector<std::uint32_t>& base) {
    const auto& upper = RteUpperLevelLists();
    for (std::uint32_t e : g_state.planned) {
        if (e == kPlannedEnd) break;
        base.push_back(e & 0xFFFF);
    }
    base.push_back(kKeyListEnd);
    if (RteMeshLoadKindWide(kKindBaseNetwork, base.data()) != 0) return false;
    std::vector<std::uint32_t> middle, top;
    if (strategy == 1) {
        // The keys keep their level bits: the route link string names upper-level links by them.
        for (std::uint32_t e : upper.middle) {
            if (e == kLevelListEnd) break;
            middle.push_back((e & 0x3FFF) | 0x4000);
        }
        for (std::uint32_t e : upper.top) {
            if (e == kLevelListEnd) break;
            top.push_back((e & 0x3FFF) | 0x8000);
        }
        middle.push_back(kKeyListEnd);
        top.push_back(kKeyListEnd);
        if (middle.size() > 1 && RteMeshLoadKind(kKindMiddleNetwork, middle.data()) != 0) return false;
        if (top.size() > 1 && RteMeshLoadKind(kKindTopNetwork, top.data()) != 0) return false;
    }
    std::vector<std::uint32_t> prepare;
    for (const auto* l : {&base, &middle, &top})
        for (std::uint32_t k : *l)
            if (k != kKeyListEnd) prepare.push_back(k);
    prepare.push_back(kKeyListEnd);
    if (RtePrepareMeshData(prepare.data()) != 0) return false;
    RtePlanMeshLoad(base.data(), middle.empty() ? nullptr : middle.data(), top.empty() ? nullptr : top.data());
    // The traffic mode: the section's traffic cache, congestion and regulations.
    if (const std::uint8_t traffic = RteSearchConditions().trafficBits; traffic & 0x3) {
        vics_request_mesh_list(traffic);
        if (traffic & 0x2) jam_apply_all();
        if ((traffic & 0x1) && RteSearchConditions().costAtSearch != 0) acc_attach_all();
    }
    return true;
}

// Moves the candidates whose parcel lies outside the searched area behind the others and ends
// both arrays there.
void DropCandidatesOutside(const std::vector<std::uint32_t>& base) {
    const auto inArea = [&](const RteCandidate& c) {
        return std::find(base.begin(), base.end(), static_cast<std::uint32_t>(c.parcel & 0x3FFF)) != base.end() ||
               (c.parcel & 0xC000) != 0;
    };
    for (auto* side : {&g_state.o, &g_state.d}) {
        auto end = std::stable_partition(side->begin(), side->begin() + CountOf(*side), inArea);
        for (auto it = end; it != side->end(); ++it) it->parcel = kCandidateEnd;
    }
    g_state.oCount = CountOf(g_state.o);
    g_state.dCount = CountOf(g_state.d);
}

// The next attempt at a section whose network search failed with `code`: a near section is
// repeated as a far one; a far one once more with its start side (it could not be left after a
// long search) or its end side retried. False when both retries are spent.
bool NextAttempt(std::uint16_t code, std::uint16_t& strategy, std::uint16_t& retry) {
    if (strategy == 0) {
        strategy = 1;
        retry = kKeepCandidates;
        return true;
    }
    if (retry & kSecondRetry) return false;
    retry |= kKeepCandidates | kSecondRetry;
    if (code == kErrStartUnleavable && RteLastSearchStats().pops > kStartRetryPops) {
        // The start side is searched again, wider, without the candidates that failed.
        retry |= kRetryStart;
        RteSaveRetryCandidates(g_state.o.data());
        return true;
    }
    // The end side: the best-ranked end candidates are dropped; when others remain only the
    // search runs again (all of them seeding it), else the end side is searched again, wider,
    // without the candidates that failed. The whole set is kept for the next section.
    retry |= kRetryEnd;
    RteSaveRetryCandidates(g_state.d.data());
    g_state.savedEnd = g_state.d;
    CandidateArray reduced = g_state.d;
    if (RteDropBestRank(reduced.data()) == 0 && CountOf(reduced) > 0) {
        g_state.d = reduced;
        g_state.dCount = CountOf(reduced);
        retry |= kEndReduced;
    }
    return true;
}

// The departure time of the section after one that left at `departure` and took `elapsed`
// seconds (the elapsed time of the link where its search ended, which the link string keeps
// per section). A departure time moves on by it: the route leaves the via point when it
// arrives there. An arrival time stays: it is the moment the route reaches the goal, at the end
// of the last section, and the sections are searched from the first one on, so no earlier
// section's time can be counted back from it.
std::uint32_t NextDeparture(std::uint32_t departure, std::uint32_t elapsed) {
    if (!RteSearchConditions().reverse || elapsed == 0xFFFFFFFFu) return departure;
    const std::uint64_t next = std::uint64_t{departure} + elapsed;
    return next > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(next);
}

// Writes the route after the last section: the link string copied into a work slot, the result
// streams written from it, the access area copied, the route kept in the result slot.
std::uint16_t WriteRoute() {
    RteRouteLinkString& s = RteRouteLinks();
    if (s.entryCount == 0) return Record(kErrNoRouteLinks);
    if (!LoadNationwide(kKindGroupTable)) return Fail(kDriverStepFailed);
    const std::uint16_t slot = RteWorkSlotAlloc(sizeof(RteRouteLinkString) + 256);
    if (slot == 0xFFFF) return Fail(kDriverStepFailed);
    void* data = nullptr;
    if (RteWorkSlotGet(slot, &data) != 0 || data == nullptr) return Fail(kErrWorkNoMemory);
    std::memcpy(data, &s, sizeof s);
    ShapePlan plan;
    BuildShapePlan(s, plan);
    RteCopyAccessArea();
    RteInitResultStreams();
    std::uint16_t done = 0;
    if (RteWriteResultStreams(slot, nullptr, plan.steps.data(), &done) != 0) return Fail(kDriverStepFailed);
    // The link stream's header tells whether any link of the string is a ferry (both class bits).
    RteMarkClassFlag(0, nullptr);
    RteMarkClassFlag(1, s.entries);
    RteMarkClassFlag(0xFFFF, RteResultStreamState(2).data);
    RteResultSlotStore(s);
    SetRetryState(0);
    ReleaseEverything();
    if (done != s.entryCount) return Record(kErrDistanceBudget, 20, s.entryCount >> 8);
    return 0;
}

}  // namespace

RteRoutePointTable& RteRoutePoints() { return g_points; }
RteSearchMethod& RteSearchMethodOf() { return g_method; }
const RteDriverSummary& RteLastDriverRun() { return g_run; }

std::uint16_t RteNoEndCandidateCode(std::uint16_t endKind) {
    switch (endKind) {
    case 2: return 32165;
    case 4: return 32164;
    case 8: return 32163;
    case 16: return 32162;
    case 32: return 32161;
    default: return kErrNoEndCandidate;
    }
}

std::uint16_t RteNoAreaCode(std::uint16_t startKind, std::uint16_t endKind) {
    std::uint16_t a = 0, b = 5;
    switch (startKind) {
    case 2: a = 30; break;
    case 4: a = 24; break;
    case 8: a = 18; break;
    case 16: a = 12; break;
    case 32: a = 6; break;
    default: a = 0; break;
    }
    switch (endKind) {
    case 2: b = 4; break;
    case 4: b = 3; break;
    case 8: b = 2; break;
    case 16: b = 1; break;
    case 32: b = 0; break;
    default: b = 5; break;
    }
    return static_cast<std::uint16_t>(kErrNoArea + a + b);
}

std::uint16_t RteRunSearch(std::uint16_t number) {
    (void)number;
    if (g_method.method != 3) {
        RteSetError(kErrSearchMethod, 1, g_method.method);
        return kErrSearchMethod;
    }
    if ((g_method.subMethod & 15) != 1) {
        RteSetError(kErrSearchMethod, 2, g_method.subMethod & 15);
        return kErrSearchMethod;
    }
    return RteSearchSection(1);
}

std::uint16_t RteSearchSection(std::uint16_t mode) {
    (void)mode;
    g_run = {};
    const std::uint16_t sections = g_points.count >= 2 ? static_cast<std::uint16_t>(g_points.count - 1) : 0;
    if (sections == 0 || sections > kMaxSections) return Record(kErrNoRouteLinks);

    // Before the first section.
    RteMeshUnloadKind(kKindShapeUpper, nullptr);
    RteMeshUnloadKind(kKindShapeBase, nullptr);
    RteResetRouteLinks();
    RteResultSectionsReset();
    RteResultSlotClear();
    RteSectionMeshesReset();
    RteCandidatePointsReset();
    RteAccessInit();
    RteSaveRetryCandidates(nullptr);
    ClearCandidates(g_state.o, g_state.oCount);
    ClearCandidates(g_state.d, g_state.dCount);

    std::uint32_t plain = 0;
    if (OverDistanceBudget(sections, &plain)) return Record(kErrDistanceBudget, 17, plain >> 8);

    std::uint16_t strategy = 0, retry = 0;
    std::uint16_t i = 0;
    std::uint32_t departure = RteSearchConditions().time;
    while (i < sections) {
        const RteRoutePoint& sp = g_points.points[i];
        const RteRoutePoint& ep = g_points.points[i + 1];
        const RteCellPosition& o = sp.position;
        const RteCellPosition& d = ep.position;
        const bool second = (retry & kSecondRetry) != 0;
        // The regulations and time-dependent costs of the section are taken from its own
        // departure time (a repeated section keeps the time of its first attempt).
        if (!(retry & kKeepCandidates)) RteSearchConditions().time = departure;
        SetRetryState(retry);
        RteSetErrorSection(i);
        RteResetPreparedMeshes();
        if (strategy == 0) strategy = RteMeshNeighbourTest(&o, &d);
        RteSearchConditions().nearFar = strategy;

        // Nationwide blocks and the loads around both ends.
        if (strategy == 1 && !LoadNationwide(kKindSizeIndex)) return Fail(kDriverStepFailed);
        if (!LoadNationwide(kKindGroupTable) || !LoadNationwide(kKindUpperParcels)) return Fail(kDriverStepFailed);
        auto& lists = RteSectionMeshes();
        if (!second) {
            if (RteRefreshAreaKeys(i == 0, o, d) != 0) return Fail(kDriverStepFailed);
            if (strategy == 1) {
                if (RteRefreshCorridorBlock(o, d) != 0) return Fail(kDriverStepFailed);
            }
        }
        if (!(retry & kKeepCandidates) || second) {
            if (RteLoadDetailMeshes(o, d) != 0) return Fail(kDriverStepFailed);
            if (RteLoadCoarseMeshes(0xC000, 1, o, d, o) != 0) return Fail(kDriverStepFailed);
            RteCheckMeshList(kKindDetail, 0, lists.detail.data());
            RteCheckMeshList(kKindCoarse, 0, lists.coarse.data());
        }
        if (!second) {
            std::uint32_t keys[8];
            std::copy(lists.areaKeys.begin(), lists.areaKeys.begin() + 8, keys);
            if (RteCheckAreaKeys(i, keys) != 0) return Fail(kErrAreaIndexUnusable);
        }

        // The upper level of a far section and its share of the block budget.
        auto& upper = RteUpperLevelLists();
        std::uint16_t upperUse = 0;
        if (strategy == 1 && !second) {
            upper.middle.fill(kLevelListEnd);
            upper.top.fill(kLevelListEnd);
            upper.middleCount = upper.topCount = 0;
            const RteCorridorEnds ends = RteOrderCorridorEnds(o, d);
            const int c = RteSelectCorridor(lists.areaKeys.data(), ends.firstPrimary, ends.firstDigits,
                                            ends.secondPrimary, ends.secondDigits, lists.quadrantO, lists.quadrantD);
            if (c != 0) return Fail(kDriverStepFailed);
            RequestUpperLevelTraffic(upper);
            upperUse = static_cast<std::uint16_t>(RteSizeMiddleList(upper.middle.data()) +
                                                  RteSizeTopList(upper.top.data()));
        } else if (strategy == 1) {
            // A second retry keeps the corridor; its traffic cache slots were used up by the
            // attempt before.
            RequestUpperLevelTraffic(upper);
        } else if (strategy == 0) {
            upper.middle.fill(kLevelListEnd);
            upper.top.fill(kLevelListEnd);
            upper.middleCount = upper.topCount = 0;
        }
        if (upperUse > kBlockBudget) {
            if (sections > 1) return Record(kErrUpperBudgetMulti, i);
            return Record(kErrUpperBudgetSingle, 19, upperUse >> 8);
        }
        if (strategy == 1) RteMeshUnloadKind(kKindSizeIndex, nullptr);

        // A section found: recorded, its end side handed to the next section.
        const auto finish = [&](std::uint16_t first, std::uint16_t end) {
            RteMeshUnloadKind(kKindUpperParcels, nullptr);
            RecordSection(i, first, end);
            g_run.strategy[i] = strategy;
            // The end side's keys and lists become the next start side's.
            std::copy(lists.areaKeys.begin() + 4, lists.areaKeys.begin() + 8, lists.areaKeys.begin());
            lists.quadrantO = lists.quadrantD;
            std::vector<std::uint32_t> gone;
            for (std::size_t k = 0; k < 16; ++k)
                if (lists.detail[k] != kNoMesh) gone.push_back(lists.detail[k]);
            gone.push_back(kKeyListEnd);
            if (gone.size() > 1) RteMeshUnloadKind(kSideO | kKindDetail, gone.data());
            std::fill(lists.detail.begin(), lists.detail.begin() + 16, kNoMesh);
            // The end candidates become the next section's start candidates: after a retry that
            // only dropped some of them, the whole set again (the next section may leave over a
            // road this one could not arrive on); ranked so that it leaves from where this one
            // arrived. After a retry that searched the end side anew the new set stays: the
            // saved one holds none of the links the section arrived on.
            g_state.o = (retry & kEndReduced) ? g_state.savedEnd : g_state.d;
            g_state.oCount = CountOf(g_state.o);
            AssignOrdinals(g_state.o, end > first ? &RteRouteLinks().entries[end - 1] : nullptr);
            for (std::uint16_t k = 0; k < g_state.oCount; ++k) g_state.o[k].distance &= 0xFFFF0000u;
            ClearCandidates(g_state.d, g_state.dCount);
            strategy = 0;
            retry = 0;
            RteSaveRetryCandidates(nullptr);
            ++i;
            g_run.sections = i;
        };

        // Candidates: the access search, then the candidate search for the sides it left open.
        const bool retryStart = (retry & kRetryStart) != 0, retryEnd = (retry & kRetryEnd) != 0;
        if (!(retry & kKeepCandidates) || (second && !(retry & kEndReduced))) {
            const RteCandidateParams sParams = StartParams(i, retryStart);
            const RteCandidateParams eParams = EndParams(retryEnd);
            std::uint16_t sides = 0;
            const bool searchStart = i == 0 || (second && retryStart) || g_state.oCount == 0;
            if (!second || retryEnd) sides |= 2;
            if (searchStart) sides |= 1;
            RteAccessSection as;
            as.o = o;
            as.d = d;
            as.oTag = sp.role;
            as.dTag = ep.role;
            as.firstSection = i == 0;
            as.oCandidates = g_state.o.data();
            as.oCount = &g_state.oCount;
            as.dCandidates = g_state.d.data();
            as.dCount = &g_state.dCount;
            std::uint16_t settled = 0;
            if (!second) {
                const bool near = g_method.narrowWay && RteCellRelation(sp, ep) <= 1;
                if (near) {
                    settled = RteVicinitySearchNear(sides, i, sParams, as);
                    if (!(settled & 0x8000)) {
                        g_run.nearAccess = 1;
                        settled = RteVicinitySearch(sides, i, sParams, as);
                    }
                } else {
                    if (g_method.narrowWay) g_run.nearAccess = 1;
                    settled = RteVicinitySearch(sides, i, sParams, as);
                }
                if ((settled & 0x8000) && !near) settled = 0;  // only the near search joins a section
            } else {
                settled = static_cast<std::uint16_t>(g_state.accessResult & ~(retryStart ? 1 : 2));
            }
            g_state.accessResult = settled;
            if (settled & 0x8000) {
                // The access search joined the route points on the detailed level: the section
                // has no links of its own and ends where the previous one ended.
                std::uint16_t end = 0;
                for (std::uint16_t e : RteSectionEnds())
                    if (e != 0xFFFF) end = e;
                if (i < kMaxSections) RteSectionEnds()[i] = end;
                finish(end, end);
                continue;
            }
            if ((sides & 1) && !(settled & 1)) {
                g_state.oCount = FindCandidates(0, o, sParams, g_state.o);
                if (g_state.oCount == 0) return Record(kErrNoStartCandidate);
            } else if (!(sides & 1) && i > 0 && !second) {
                RteRateCandidates(g_state.oCount, g_state.o.data(), 0);
            }
            if ((sides & 2) && !(settled & 2)) {
                g_state.dCount = FindCandidates(1, d, eParams, g_state.d);
                if (g_state.dCount == 0) return Record(RteNoEndCandidateCode(ep.role));
            }
        }

        // Area planning under the budget left by the upper level.
        if (!second) {
            std::uint32_t oKeys[4], dKeys[4], oMeshes[16], dMeshes[16];
            std::copy(lists.areaKeys.begin(), lists.areaKeys.begin() + 4, oKeys);
            std::copy(lists.areaKeys.begin() + 4, lists.areaKeys.begin() + 8, dKeys);
            std::copy(lists.detail.begin(), lists.detail.begin() + 16, oMeshes);
            std::copy(lists.detail.begin() + 16, lists.detail.begin() + 32, dMeshes);
            std::uint16_t oPattern = kAreaNoPattern, dPattern = kAreaNoPattern;
            if (RteBuildAreaGrid(0, lists.quadrantO, oKeys, oMeshes, g_state.o.data(), &oPattern) != 0 ||
                RteBuildAreaGrid(1, lists.quadrantD, dKeys, dMeshes, g_state.d.data(), &dPattern) != 0)
                return Fail(RteGetError() ? RteGetError() : kDriverStepFailed);
            RteSetPlanPoints(o, d);
            g_state.planned.fill(kPlannedEnd);
            const std::uint16_t size = RtePlanSearchArea(oPattern, dPattern,
                                                         static_cast<std::uint16_t>(kBlockBudget - upperUse),
                                                         g_state.planned.data());
            if (size == 0) {
                if (sections == 1) return Record(kErrUpperBudgetSingle, 18);
                return Record(RteNoAreaCode(sp.role, ep.role));
            }
        }

        // Network data and search.
        std::vector<std::uint32_t> base;
        if (!LoadNetwork(strategy, base)) return Fail(kDriverStepFailed);
        // Candidates outside the searched area cannot be reached.
        if (!(retry & kKeepCandidates)) DropCandidatesOutside(base);
        std::uint16_t start = 0;
        for (std::uint16_t e : RteSectionEnds())
            if (e != 0xFFFF) start = e;
        std::uint16_t size = 0;
        const std::uint16_t code = g_state.oCount && g_state.dCount
                                       ? RteRunNetworkSearch(g_state.o.data(), g_state.d.data(), &o, &d, &size)
                                       : kErrEndUnreachable;
        g_run.lastCode = code;
        UnloadNetwork();
        RteWorkSlotFreeAll();
        if (code == 0) {
            std::uint16_t end = start;
            for (std::uint16_t e : RteSectionEnds())
                if (e != 0xFFFF) end = e;
            departure = NextDeparture(departure, RteRouteLinks().aux[i]);
            finish(start, end);
            continue;
        }
        // A search stopped by an error of its own (a link with too many connections, a queue
        // that ran out, a slot it could not use) is no section that found nothing: the
        // calculation fails with that code.
        if (code >= kErrTooManyConnections && code <= kErrSearchSlot) return Fail(code);
        // A failed section: repeated as a far section, then once with a side retried.
        ++g_run.retries;
        if (!NextAttempt(code, strategy, retry)) return Record(kErrSectionFailed, code, i);
        RteResetError();
    }
    return WriteRoute();
}

}  // namespace rte
