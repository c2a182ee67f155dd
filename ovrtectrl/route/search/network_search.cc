// The network search of one section: the implementation.
#include "search/network_search.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "request/rte_error.h"
#include "search/link_cost.h"
#include "search/section_data.h"
#include "search/virtual_links.h"
#include "traffic/acc_check.h"

namespace rte {

namespace {

constexpr std::uint16_t kLastConnection = 0x4000;
constexpr std::uint16_t kCrossConnection = 0x8000;
constexpr std::uint16_t kNoTarget = 0x3FFF;
constexpr std::uint16_t kQueued = 0x8000;
constexpr std::uint32_t kUnset = 0xFFFFFFFF;


// A block view: a slot and its link and connection tables.
struct View {
    std::uint16_t slot = 0xFFFF;
    RteNetworkTables t{};
    std::uint8_t* link(std::uint16_t i) const { return t.links + kLinkRecordBytes * i; }
    std::uint8_t* connection(std::uint16_t c) const { return t.connections + kConnectionBytes * c; }
};

// A slot's labels. The array outlives the search (its `capacity` entries all unset between
// searches); `count` is the number of links of the slot in the running search.
struct LabelArray {
    std::unique_ptr<RteLinkLabel[]> labels;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
};

struct State {
    View own, other;
    std::uint16_t requested = 0xFFFF;
    std::uint16_t curMesh = 0, curLink = 0, curLevel = 0, curAttr = 0, curNeighbour = 0xFF;
    std::uint32_t curCost = 0, curElapsed = 0;
    std::uint32_t newCost = 0, newElapsed = 0;
    std::uint32_t best = kUnset;
    std::uint32_t shift = 6;
    std::uint16_t targetCount = 0;
    const RteVirtualLink* targets = nullptr;
    const RteVirtualLink* seeds = nullptr;
    std::uint32_t queued = 0;
    std::uint16_t virtualSlot = 0xFFFF;  // the section's block of virtual links
    RteSearchStats stats{};
};

State g;
std::unique_ptr<RteSearchWork> g_work;

// The code of the error that stopped the running search (0 none): the record keeps only the
// first error of a calculation, the frame needs this search's own.
std::uint16_t g_abort = 0;

void SearchError(std::uint16_t code, std::uint32_t a, std::uint32_t b) {
    RteSetError(code, a, b);
    if (g_abort == 0) g_abort = code;
}
// The label arrays of every slot; live from RteLinkLabelAlloc to RteLinkLabelFree. The labels a
// search sets are listed, so that only they are unset again when it ends.
std::unique_ptr<std::array<LabelArray, kMeshSlots>> g_labels;
bool g_labelsLive = false;
struct LabelPlace {
    std::uint16_t slot;
    std::uint16_t link;
};
std::vector<LabelPlace> g_labelsSet;

// The buckets a search has put entries into (listed once each), so that only they are emptied
// for the next search; false until the queue has been built once.
std::vector<std::uint16_t> g_bucketsUsed;
std::unique_ptr<std::array<bool, kQueueBuckets>> g_bucketUsed;
bool g_queueBuilt = false;

RteRouteLinkString g_string;
std::array<std::uint16_t, kMaxSections> g_sectionEnds = [] {
    std::array<std::uint16_t, kMaxSections> a{};
    a.fill(0xFFFF);
    return a;
}();

RteSearchWork& Work() {
    if (!g_work) g_work = std::make_unique<RteSearchWork>();
    return *g_work;
}

std::uint32_t BucketOf(std::uint32_t cost) {
    return std::min<std::uint32_t>(cost >> g.shift, kQueueBuckets - 1);
}

bool IsNetworkKind(std::uint16_t kind) {
    const std::uint16_t k = kind & 0x3FFF;
    return k == kKindBaseNetwork || k == kKindMiddleNetwork || k == kKindTopNetwork;
}

// ---- bucket operations ----

std::uint16_t TakeFree() {
    RteSearchWork& w = Work();
    const std::uint16_t n = w.freeHead;
    w.freeHead = w.entries[n].next;
    ++g.queued;
    g.stats.peakQueued = std::max(g.stats.peakQueued, g.queued);
    return n;
}

void NoteBucket(std::uint32_t i) {
    if (!g_bucketUsed) return;  // no queue built yet: the first search builds it whole
    bool& used = (*g_bucketUsed)[i];
    if (used) return;
    used = true;
    g_bucketsUsed.push_back(static_cast<std::uint16_t>(i));
}

void Append(std::uint32_t i, std::uint16_t n) {
    NoteBucket(i);
    RteSearchWork& w = Work();
    w.entries[n].next = kBucketEnd;
    w.entries[w.buckets[i].tail].next = n;
    w.buckets[i].tail = n;
}

void InsertFront(std::uint32_t i, std::uint16_t n) {
    NoteBucket(i);
    RteSearchWork& w = Work();
    RteBucket& b = w.buckets[i];
    if (b.head == b.tail) b.tail = n;
    w.entries[n].next = w.entries[b.head].next;
    w.entries[b.head].next = n;
}

// Takes the first element of bucket i (not empty): the old sentinel goes to the free list and
// the taken element becomes the sentinel.
RteQueueEntry TakeFirst(std::uint32_t i) {
    RteSearchWork& w = Work();
    RteBucket& b = w.buckets[i];
    const std::uint16_t d = b.head;
    const std::uint16_t n = w.entries[d].next;
    w.entries[d].next = w.freeHead;
    w.freeHead = d;
    --g.queued;
    b.head = n;
    return w.entries[n];
}

bool FreeListEmpty() { return Work().freeHead == kFreeEnd; }

// ---- labels of a view's links ----

bool LabelOf(std::uint16_t slot, std::uint16_t link, std::uint32_t* cost, std::uint32_t* elapsed) {
    return RteLinkLabelGet(cost, elapsed, slot, link) == 0;
}

// The tables of the slots the running search has looked up, so that a mesh switch does not
// search the slot table again. Cleared when the label arrays are allocated (a new search).
std::array<RteNetworkTables, kMeshSlots> g_tables{};
std::array<bool, kMeshSlots> g_tablesKnown{};

// Sets the view for `slot` from the slot table.
bool LoadView(View& v, std::uint16_t slot) {
    if (slot < kMeshSlots && g_tablesKnown[slot]) {
        v.slot = slot;
        v.t = g_tables[slot];
        return true;
    }
    RteNetworkTables t;
    if (RteSlotNetworkTables(slot, &t) != 0) return false;
    // A work slot (the virtual block) grows while it is built: it is looked up every time.
    const MeshSlot* m = RteMeshSlotAt(slot);
    if (m != nullptr && m->kind != kWorkSlotKind) {
        g_tables[slot] = t;
        g_tablesKnown[slot] = true;
    }
    v.slot = slot;
    v.t = t;
    return true;
}

// The tables of a slot without making it a view (for the turn chain check).
bool TablesOf(std::uint16_t slot, View* v) {
    if (slot == g.own.slot) {
        *v = g.own;
        return true;
    }
    if (slot == g.other.slot) {
        *v = g.other;
        return true;
    }
    return LoadView(*v, slot);
}

// ---- queue update ----

int QueueUpdate(const View& v, std::uint16_t t, std::uint16_t flag, std::uint16_t errorArg) {
    std::uint8_t* rec = v.link(t);
    std::uint32_t oldCost = kUnset, oldElapsed = kUnset;
    RteLinkLabelGet(&oldCost, &oldElapsed, v.slot, t);
    RteLinkLabelPut(g.newCost, g.newElapsed, v.slot, t);
    const std::uint16_t pred = RteWord(rec + 6);
    RteSearchWork& w = Work();
    // Until a link is labelled its predecessor word still holds its raw cost from the data: its
    // bit 15 is a queued mark only on a link this search has labelled.
    if ((pred & kQueued) && oldCost != kUnset) {
        RteSetWord(rec + 6, static_cast<std::uint16_t>(g.curLink | kQueued));
        rec[0] = static_cast<std::uint8_t>(g.curMesh);
        const std::uint32_t oldBucket = BucketOf(oldCost), newBucket = BucketOf(g.newCost);
        RteBucket& ob = w.buckets[oldBucket];
        std::uint16_t prev = ob.head, cur = w.entries[ob.head].next;
        std::size_t steps = 0;
        while (cur != kBucketEnd && steps++ < kQueueEntries) {
            if (w.entries[cur].link == t && (w.entries[cur].mesh & 0x7FFF) == v.slot) break;
            prev = cur;
            cur = w.entries[cur].next;
        }
        if (cur == kBucketEnd || steps > kQueueEntries) {
            SearchError(kErrQueueEntryMissing, g.own.slot, t);
            return -1;
        }
        w.entries[cur].mesh = static_cast<std::uint16_t>((w.entries[cur].mesh & 0x7FFF) | (flag ? 0x8000 : 0));
        if (oldBucket == newBucket) return 0;
        w.entries[prev].next = w.entries[cur].next;
        if (ob.tail == cur) ob.tail = prev;
        InsertFront(newBucket, cur);
        return 0;
    }
    if (FreeListEmpty()) {
        SearchError(kErrQueueFull, errorArg, 0xFFFF);
        return -1;
    }
    RteSetWord(rec + 6, static_cast<std::uint16_t>(g.curLink | kQueued));
    rec[0] = static_cast<std::uint8_t>(g.curMesh);
    const std::uint16_t n = TakeFree();
    w.entries[n].mesh = static_cast<std::uint16_t>((v.slot & 0x7FFF) | (flag ? 0x8000 : 0));
    w.entries[n].link = t;
    if (oldCost == kUnset) Append(BucketOf(g.newCost), n);
    else InsertFront(BucketOf(g.newCost), n);
    return 0;
}

// ---- turn chain check ----

// 0xFFFF (no connection), 0 or 1 (a chain of plain single connections that comes back onto a
// link labelled from T over a turn with bit 15).
std::uint16_t TurnChainCheck(std::uint16_t t, const View& v, int depth) {
    std::uint16_t result = 0xFFFF;
    const std::uint8_t* rec = v.link(t);
    const std::uint16_t first = RteWord(rec + 2);
    if (first == 0xFFFF) return result;
    const std::uint8_t adjacent = rec[1];
    for (std::size_t j = 0; j < kMaxConnections; ++j) {
        const std::size_t c = first + j;
        if (c >= v.t.connectionCount) return result;
        const std::uint8_t* con = v.connection(static_cast<std::uint16_t>(c));
        const std::uint16_t word0 = RteWord(con), word1 = RteWord(con + 2);
        const bool last = word1 & kLastConnection;
        const std::uint16_t x = word1 & 0x3FFF;
        View xv = v;
        bool skip = x == kNoTarget;
        if (!skip && (word1 & kCrossConnection)) {
            if (adjacent == 0xFF || !TablesOf(adjacent, &xv)) skip = true;
        }
        if (!skip && x >= xv.t.linkCount) skip = true;
        if (!skip) {
            if (result == 0xFFFF) result = 0;
            if (word0 == 0 && j == 0 && last) {
                if (depth >= static_cast<int>(kMaxConnections)) return result;
                return TurnChainCheck(x, xv, depth + 1);
            }
            std::uint32_t xc = kUnset, xa = kUnset;
            if (RteLinkLabelGet(&xc, &xa, xv.slot, x) == 0 && (RteWord(xv.link(x) + 6) & 0x7FFF) == t) {
                if (word0 & 0x8000) result = 1;
                else return 0;
            }
        }
        if (last) return result;
    }
    RteSetError(kErrTooManyConnections, t, g.curNeighbour);
    return result;
}

// ---- the loop ----

// A virtual link of the target table: where a route ends in the search (the origin's end of a
// backward search, the head before the start link's real record).
bool IsVirtualTarget(std::uint16_t slot, std::uint16_t link) {
    if (slot != g.virtualSlot || g.virtualSlot == 0xFFFF || g.targets == nullptr) return false;
    for (std::size_t i = 0; g.targets[i].meshSlot != 0xFFFF; ++i)
        if (g.targets[i].meshSlot == slot && g.targets[i].link == link) return true;
    return false;
}

// The price of a virtual link's own part of its candidate link: a move onto it from a link like
// it over a plain connection (no change addend, no turn), 0 for a part of nothing; 0xFFFFFFFF
// impassable.
std::uint32_t OwnPrice(const View& v, std::uint16_t link) {
    if (link >= v.t.linkCount) return kUnset;
    const std::uint8_t* rec = v.link(link);
    std::uint16_t code = RteSearchLinkTime(rec, v.t.connections, v.t.connectionCount);
    // The distance method prices the virtual link's part of its candidate link's length.
    if (const std::uint32_t length = RteSplitLengthShare(v.slot, link);
        length != kUnset && (RteSearchConditions().condition & 0x0C00) == 0x0800)
        code = RteCostCode(length);
    const std::uint16_t attributes = RteWord(rec + 4);
    const std::uint32_t base = 4 * RteCostValue(code & 0x3FFF);
    const std::uint32_t price = RteLinkCost(base, 0, RteWord(rec + 8) & 0xC000, attributes, attributes);
    // A part of no length or time costs nothing, as the move onto it.
    return price != kUnset && base == 0 ? 0 : price;
}

// The price of the access path of the candidate that a virtual link of the tables stands for,
// paid once by a route that starts or ends there: as a part of the candidate link of that
// length (both methods: the access length counts as a time and as a length), or in the
// time-dependent mode as that mode prices a link without traffic times. 0 without an access
// path; 0xFFFFFFFF impassable.
std::uint32_t AccessPrice(const View& v, std::uint16_t link) {
    const std::uint16_t access = RteSplitAccessLength(v.slot, link);
    if (access == 0) return 0;
    if (link >= v.t.linkCount) return kUnset;
    const std::uint8_t* rec = v.link(link);
    const std::uint16_t attributes = RteWord(rec + 4);
    const RteSearchSettings& s = RteSearchConditions();
    if (s.costAtSearch != 0 && (s.trafficBits & 0x4)) return link_cost_weight(attributes, access);
    return RteLinkCost(4 * RteCostValue(RteCostCode(access)), 0, RteWord(rec + 8) & 0xC000, attributes, attributes);
}

// What a label of a target link is worth as the cost of a route. A route starts at the origin's
// foot point: in a backward search an origin head is not driven, so its own price is taken off
// its label again (its label is the start link's, from the foot point on, plus that price). The
// route starts (searching forwards: ends) on the target's candidate and pays its access path once.
// The price of the move that gave each virtual link of the running search its label (kUnset:
// none, the link's own price stands for it); a virtual link's index is below kWorkSlotLabels.
std::vector<std::uint32_t> g_partPrice;

std::uint32_t PartPrice(const View& v, std::uint16_t link) {
    if (link < g_partPrice.size() && g_partPrice[link] != kUnset) return g_partPrice[link];
    return OwnPrice(v, link);
}

// The turn term of the move that entered split candidate link `l` (a real link whose cross
// connections lead into the virtual block): the connection of its predecessor onto it, weighted
// from the predecessor. A route through the link pays it on every part of the link, as on the
// link whole. 0 when the link has no predecessor or the connection is not found.
std::uint32_t EnteringWeight(const View& lv, std::uint16_t l) {
    const std::uint8_t* rec = lv.link(l);
    const std::uint16_t x = RteWord(rec + 6) & 0x7FFF;
    View xv;
    if (x == kNoPredecessor || !TablesOf(rec[0], &xv) || x >= xv.t.linkCount) return 0;
    const std::uint8_t* xrec = xv.link(x);
    const std::uint16_t first = RteWord(xrec + 2);
    if (first == 0xFFFF) return 0;
    std::uint32_t weight = kUnset;
    for (std::size_t j = 0; j < kMaxConnections && first + j < xv.t.connectionCount; ++j) {
        const std::uint8_t* con = xv.connection(static_cast<std::uint16_t>(first + j));
        const std::uint16_t word0 = RteWord(con), word1 = RteWord(con + 2);
        const std::uint16_t slot = (word1 & kCrossConnection) ? xrec[1] : xv.slot;
        if ((word1 & 0x3FFF) == l && slot == lv.slot) weight = std::min(weight, RteTurnWeight(word0 & 0xC000, RteWord(xrec + 4)));
        if (word1 & kLastConnection) break;
    }
    return weight == kUnset ? 0 : weight;
}

// The turn term that moves from the current link onto the virtual links of its candidate link
// carry: the entering move's when the current link is a split candidate link, or a connector
// entered from one; else 0. The time-dependent costs weigh no turn; a forward search is left as
// it prices.
std::uint32_t PartWeight() {
    const RteSearchSettings& s = RteSearchConditions();
    if (g.virtualSlot == 0xFFFF || s.reverse || (s.costAtSearch != 0 && (s.trafficBits & 0x4))) return 0;
    if (g.curMesh != g.virtualSlot) return g.curNeighbour == g.virtualSlot ? EnteringWeight(g.own, g.curLink) : 0;
    const std::uint8_t* rec = g.own.link(g.curLink);
    const std::uint16_t l = RteWord(rec + 6) & 0x7FFF;
    View lv;
    if (l == kNoPredecessor || rec[0] == g.virtualSlot || !TablesOf(rec[0], &lv) || l >= lv.t.linkCount ||
        lv.link(l)[1] != g.virtualSlot)
        return 0;
    return EnteringWeight(lv, l);
}

// A start link without connections is a target itself: its label already prices only the part
// from the point on, and its access path is paid as at a virtual target. `price`, when given, is
// the price of the move onto a virtual target that gives it `label`.
std::uint32_t TargetValue(std::uint16_t slot, std::uint16_t link, std::uint32_t label, std::uint32_t price = kUnset) {
    if (label == kUnset) return label;
    const bool virtualTarget = IsVirtualTarget(slot, link);
    if (!virtualTarget && !(g.virtualSlot != 0xFFFF && RteAnyUnconnectedTarget() &&
                            RteUnconnectedTimeCode(slot, link) != 0xFFFF))
        return label;
    View v;
    if (!TablesOf(slot, &v)) return label;
    std::uint32_t value = label;
    if (virtualTarget && !RteSearchConditions().reverse) {
        if (price == kUnset) price = PartPrice(v, link);
        if (price != kUnset && price <= label) value = label - price;
    }
    const std::uint32_t access = AccessPrice(v, link);
    if (access == kUnset || value + access < value) return kUnset;
    return value + access;
}

int ExpandElement(const RteQueueEntry& e) {
    const bool popped = e.mesh != 0xFFFF && (e.mesh & 0x8000);
    const std::uint16_t slot = e.mesh & 0x7FFF;
    if (slot != g.own.slot) {
        g.requested = slot;
        const int r = RteSelectMesh();
        if (r != 0) return r;
    }
    if (e.link >= g.own.t.linkCount) return 0;
    std::uint8_t* rec = g.own.link(e.link);
    RteSetWord(rec + 6, static_cast<std::uint16_t>(RteWord(rec + 6) & ~kQueued));
    const std::uint16_t first = RteWord(rec + 2);
    if (first == 0xFFFF) return 0;
    std::uint32_t cost = kUnset, elapsed = kUnset;
    if (!LabelOf(slot, e.link, &cost, &elapsed)) return 0;
    if (cost >= g.best) return 0;
    g.curMesh = slot;
    g.curLink = e.link;
    g.curCost = cost;
    g.curElapsed = elapsed;
    g.curLevel = RteWord(rec + 8) & 0xC000;
    g.curAttr = RteWord(rec + 4);
    g.curNeighbour = rec[1];
    const bool withNeighbour = g.curNeighbour != 0xFF;
    if (withNeighbour && g.curNeighbour != g.own.slot) {
        const int r = RteSelectOtherLevelMesh(g.curNeighbour);
        if (r != 0) return r;
    }
    const View& own = g.own;
    const std::uint32_t partWeight = PartWeight();
    for (std::size_t j = 0;; ++j) {
        if (j >= kMaxConnections) {
            SearchError(kErrTooManyConnections, g.curLink, g.curNeighbour);
            return -1;
        }
        const std::size_t c = first + j;
        if (c >= own.t.connectionCount) break;
        const std::uint8_t* con = own.connection(static_cast<std::uint16_t>(c));
        const std::uint16_t word0 = RteWord(con), word1 = RteWord(con + 2);
        const bool last = word1 & kLastConnection;
        const std::uint16_t t = word1 & 0x3FFF;
        const bool cross = word1 & kCrossConnection;
        if (t != kNoTarget && !(cross && !withNeighbour)) {
            const View& tv = cross && g.curNeighbour != g.own.slot ? g.other : g.own;
            if (t < tv.t.linkCount) {
                const std::uint8_t* trec = tv.link(t);
                // The traffic mode: regulations in force at the passage, time-dependent costs, both at
                // the moment the elapsed seconds of the current link give.
                const std::uint8_t traffic = RteSearchConditions().trafficBits;
                std::uint32_t linkTime = kCostImpassable;
                // A start link without connections (searching forwards: an end link) is driven
                // from its point only: the move onto it prices that part of its time.
                const std::uint16_t drivenTime = g.virtualSlot != 0xFFFF && RteAnyUnconnectedTarget() &&
                                                         RteWord(trec + 2) == 0xFFFF
                                                     ? RteUnconnectedTimeCode(tv.slot, t)
                                                     : 0xFFFF;
                bool forbidden = (traffic & 0x1) && acc_time_check(g.curElapsed, g.curMesh, g.curLink, tv.slot, t) == -1;
                if (!forbidden && (traffic & 0x4)) {
                    const std::uint16_t code = drivenTime != 0xFFFF
                                                   ? drivenTime
                                                   : RteSearchLinkTime(trec, tv.t.connections, tv.t.connectionCount);
                    linkTime = trv_link_cost(static_cast<std::uint16_t>((code & 0x3FFF) | (word0 & 0xC000)),
                                             g.curElapsed, tv.slot, t, trec);
                    forbidden = linkTime == kCostImpassable;
                }
                // A candidate link split at its point and its virtual links: the distance method
                // prices their parts of the candidate link's length.
                const bool split = g.virtualSlot != 0xFFFF &&
                                   (tv.slot == g.virtualSlot || trec[1] == g.virtualSlot || drivenTime != 0xFFFF);
                const std::uint32_t length = split && (RteSearchConditions().condition & 0x0C00) == 0x0800
                                                 ? RteSplitLengthShare(tv.slot, t)
                                                 : kUnset;
                const RteMove m = forbidden ? RteMove{}
                                            : RteMoveCost(g.curCost, g.curElapsed, g.curAttr, popped, word0, trec,
                                                          tv.t.connections, tv.t.connectionCount, linkTime, length, split,
                                                          drivenTime, tv.slot == g.virtualSlot ? partWeight : 0);
                std::uint32_t tCost = kUnset, tElapsed = kUnset;
                if (m.passable && TargetValue(tv.slot, t, m.cost, m.cost - g.curCost) < g.best) {
                    LabelOf(tv.slot, t, &tCost, &tElapsed);
                    if (m.cost < tCost) {
                        std::uint16_t flag = 0;
                        bool skip = false;
                        if ((word0 & 0x8000) && (RteWord(trec + 8) & 0x3FFF) < 7) {
                            if (TurnChainCheck(t, tv, 0) == 1) skip = true;
                            else flag = 1;
                        } else if (popped && j == 0 && last && word0 == 0) {
                            flag = 1;
                        }
                        if (!skip) {
                            g.newCost = m.cost;
                            g.newElapsed = m.elapsed;
                            if (QueueUpdate(tv, t, flag, &tv == &g.own ? 1 : 2) != 0) return -1;
                            if (tv.slot == g.virtualSlot && t < g_partPrice.size()) g_partPrice[t] = m.cost - g.curCost;
                        }
                    }
                }
            }
        }
        if (last) break;
    }
    // The end links labelled so far lower the bound.
    for (std::uint16_t i = 0; g.targets != nullptr && i < g.targetCount; ++i) {
        const RteVirtualLink& te = g.targets[i];
        if (te.meshSlot == 0xFFFF) break;
        if (te.meshSlot != g.own.slot && te.meshSlot != g.other.slot) continue;
        std::uint32_t tc = kUnset, ta = kUnset;
        if (LabelOf(te.meshSlot, te.link, &tc, &ta) && TargetValue(te.meshSlot, te.link, tc) < g.best)
            g.best = TargetValue(te.meshSlot, te.link, tc);
    }
    return 0;
}

// Class smoothing of the backtrace: a single classed link shorter than 25 between two unclassed
// links becomes unclassed.
struct Smoothing {
    int state = 0;
    RteRouteLinkEntry* held = nullptr;
    void Apply(RteRouteLinkEntry* e) {
        if ((e->length & 0xC000) == 0) {
            if (state == 2 && held != nullptr && (held->length & 0x3FFF) < 25)
                held->length = static_cast<std::uint16_t>(held->length & 0x3FFF);
            state = 1;
        } else if (state == 1) {
            state = 2;
            held = e;
        } else if (state == 2) {
            state = 0;
        }
    }
};

// Clears the queued mark of every link still in the queue, so that the blocks carry no mark
// into the next search over them.
void ClearQueuedMarks() {
    RteSearchWork& w = Work();
    // Only the buckets the search put entries into can hold any.
    for (const std::uint16_t b : g_bucketsUsed) {
        std::size_t steps = 0;
        for (std::uint16_t e = w.entries[w.buckets[b].head].next; e != kBucketEnd && e < kQueueEntries && steps < kQueueEntries;
             e = w.entries[e].next, ++steps) {
            const std::uint16_t slot = w.entries[e].mesh & 0x7FFF;
            View v;
            if (slot >= kMeshSlots || !LoadView(v, slot) || w.entries[e].link >= v.t.linkCount) continue;
            std::uint8_t* rec = v.link(w.entries[e].link);
            RteSetWord(rec + 6, static_cast<std::uint16_t>(RteWord(rec + 6) & ~kQueued));
        }
    }
}

const RteVirtualLink* FindVirtual(const RteVirtualLink* table, std::uint16_t slot, std::uint16_t link) {
    for (std::size_t i = 0; table != nullptr && table[i].meshSlot != 0xFFFF; ++i)
        if (table[i].meshSlot == slot && table[i].link == link) return &table[i];
    return nullptr;
}

}  // namespace

RteRouteLinkString& RteRouteLinks() { return g_string; }
std::array<std::uint16_t, kMaxSections>& RteSectionEnds() { return g_sectionEnds; }
const RteSearchStats& RteLastSearchStats() { return g.stats; }

// ---------------------------------------------------------------------------------------------
// Labels

namespace {

// Unsets the labels the last search set: every entry of every array is unset again.
void UnsetLabels() {
    if (g_labels) {
        for (const LabelPlace& p : g_labelsSet) {
            LabelArray& a = (*g_labels)[p.slot];
            if (p.link < a.capacity) a.labels[p.link] = {kUnset, kUnset};
        }
    }
    g_labelsSet.clear();
}

}  // namespace

int RteLinkLabelAlloc() {
    g_tablesKnown.fill(false);
    UnsetLabels();
    g_labelsLive = false;
    if (!g_labels) {
        g_labels.reset(new (std::nothrow) std::array<LabelArray, kMeshSlots>());
        if (!g_labels) return -1;
    }
    std::array<LabelArray, kMeshSlots>& labels = *g_labels;
    for (std::uint16_t s = 0; s < kMeshSlots; ++s) {
        const MeshSlot* m = RteMeshSlotAt(s);
        std::uint32_t count = 0;
        if (m->state == kMeshLoaded && m->kind == kWorkSlotKind) {
            count = kWorkSlotLabels;
        } else if (m->state == kMeshLoaded && IsNetworkKind(m->kind)) {
            RteNetworkTables t;
            if (RteNetworkTablesOf(static_cast<std::uint8_t*>(m->data), m->size, &t)) count = t.linkCount;
        }
        LabelArray& a = labels[s];
        a.count = 0;
        if (count == 0) continue;
        // An array kept from an earlier search is all unset; only a larger one is made anew.
        if (count > a.capacity) {
            a.labels.reset(new (std::nothrow) RteLinkLabel[count]);
            a.capacity = a.labels ? count : 0;
            if (!a.labels) return -1;
            std::memset(a.labels.get(), 0xFF, sizeof(RteLinkLabel) * count);
        }
        a.count = count;
    }
    g_labelsSet.reserve(1024);
    g_labelsLive = true;
    return 0;
}

int RteLinkLabelFree() {
    // The search is over: its seed and target tables belong to its caller and are not kept.
    g.seeds = nullptr;
    g.targets = nullptr;
    if (!g_labelsLive) return -1;
    UnsetLabels();
    g_labelsLive = false;
    return 0;
}

int RteLinkLabelPut(std::uint32_t cost, std::uint32_t elapsed, std::uint16_t slot, std::uint16_t link) {
    link &= 0x3FFF;
    if (!g_labelsLive || slot >= kMeshSlots || link >= (*g_labels)[slot].count) return -1;
    RteLinkLabel& l = (*g_labels)[slot].labels[link];
    if (l.cost == kUnset && l.elapsed == kUnset) g_labelsSet.push_back({slot, link});
    l = {cost, elapsed};
    return 0;
}

int RteLinkLabelGet(std::uint32_t* cost, std::uint32_t* elapsed, std::uint16_t slot, std::uint16_t link) {
    link &= 0x3FFF;
    *cost = kUnset;
    *elapsed = kUnset;
    if (!g_labelsLive || slot >= kMeshSlots || link >= (*g_labels)[slot].count) return -1;
    const RteLinkLabel& l = (*g_labels)[slot].labels[link];
    if (l.cost == kUnset && l.elapsed == kUnset) return -1;
    *cost = l.cost;
    *elapsed = l.elapsed;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Queue and loop

void RteSetBucketShift(const RteCellPosition* origin, const RteCellPosition* destination) {
    const std::uint32_t d = RtePosDistance(origin, destination);
    const RteSearchSettings& s = RteSearchConditions();
    std::uint32_t shift = d < 500 ? 6 : d < 800 ? 7 : 8;
    if ((s.condition & 0xC000) != 0x4000) shift += 1;
    if ((s.condition & 0x0C00) == 0x0800) shift += 3;
    if (s.trafficBits & 0x06) shift += 1;
    g.shift = shift;
}

std::uint32_t RteBucketShift() { return g.shift; }
void RteSetTargetCount(std::uint16_t n) { g.targetCount = n; }
std::uint16_t RteTargetCount() { return g.targetCount; }
void RteSetBestCost(std::uint32_t cost) { g.best = cost; }
void RteRequestSlot(std::uint16_t slot) { g.requested = slot; }

int RteSelectMesh() {
    if (g.requested == g.other.slot && g.other.slot != 0xFFFF) {
        std::swap(g.own, g.other);
        return 0;
    }
    if (g.requested >= kMeshSlots) {
        SearchError(kErrSearchSlot, 2, g.requested);
        return -1;
    }
    View v;
    if (!LoadView(v, g.requested)) return -1;
    g.own = v;
    return 0;
}

int RteSelectOtherLevelMesh(std::uint16_t slot) {
    if (slot == g.other.slot && g.other.t.links != nullptr) return 0;
    if (slot >= kMeshSlots) {
        SearchError(kErrSearchSlot, 3, slot);
        return -1;
    }
    View v;
    if (!LoadView(v, slot)) return -1;
    g.other = v;
    return 0;
}

namespace {

// Builds the empty queue: every bucket its own sentinel, the other entries on the free list.
void BuildQueue() {
    RteSearchWork& w = Work();
    std::memset(w.buckets, 0xFF, sizeof w.buckets);
    std::memset(w.entries, 0xFF, sizeof w.entries);
    for (std::size_t i = 1; i < kQueueEntries; ++i) w.entries[i].next = static_cast<std::uint16_t>(i - 1);
    w.entries[0].next = kFreeEnd;
    w.freeHead = static_cast<std::uint16_t>(kQueueEntries - 1);
    for (std::size_t b = 0; b < kQueueBuckets; ++b) {
        const std::uint16_t n = w.freeHead;
        w.freeHead = w.entries[n].next;
        w.buckets[b].head = w.buckets[b].tail = n;
        w.entries[n].next = kBucketEnd;
    }
    g_bucketUsed->fill(false);
    g_bucketsUsed.clear();
    g_queueBuilt = true;
}

// Empties the queue the last search left: the entries still in the buckets it used go back to
// the free list, each bucket keeping its sentinel. The queue is built anew when that does not
// give back the full free list (a search that stopped on a broken queue).
void EmptyQueue() {
    if (!g_bucketUsed) g_bucketUsed = std::make_unique<std::array<bool, kQueueBuckets>>();
    if (!g_queueBuilt) {
        BuildQueue();
        return;
    }
    RteSearchWork& w = Work();
    for (const std::uint16_t b : g_bucketsUsed) {
        RteBucket& bucket = w.buckets[b];
        (*g_bucketUsed)[b] = false;
        if (bucket.head >= kQueueEntries) {
            g_queueBuilt = false;
            break;
        }
        std::uint16_t e = w.entries[bucket.head].next;
        for (std::size_t steps = 0; e != kBucketEnd && e < kQueueEntries && steps < kQueueEntries; ++steps) {
            const std::uint16_t next = w.entries[e].next;
            w.entries[e].next = w.freeHead;
            w.freeHead = e;
            e = next;
        }
        w.entries[bucket.head].next = kBucketEnd;
        bucket.tail = bucket.head;
    }
    g_bucketsUsed.clear();
    std::size_t free = 0;
    for (std::uint16_t e = w.freeHead; g_queueBuilt && e != kFreeEnd && free <= kQueueEntries; e = w.entries[e].next) {
        if (e >= kQueueEntries) break;
        ++free;
    }
    if (!g_queueBuilt || free != kQueueEntries - kQueueBuckets) BuildQueue();
}

}  // namespace

std::uint16_t RteInitBucketQueue(const RteVirtualLink* targets, const RteVirtualLink* seeds) {
    RteSearchWork& w = Work();
    EmptyQueue();
    g.queued = 0;
    g.other = View{};
    g.own = View{};
    g.targets = targets;
    g.seeds = seeds;
    g_partPrice.assign(kVirtualLinkRoom, kUnset);
    g.stats = RteSearchStats{};
    g.requested = seeds[0].meshSlot;
    if (g.requested >= kMeshSlots) {
        RteSetError(kErrSearchSlot, 1, g.requested);
        return 0;
    }
    if (!LoadView(g.own, g.requested)) return 0;

    const RteSearchSettings& s = RteSearchConditions();
    const bool all = (s.sectionState & 0x4000) && (s.sectionState & 0x400);
    std::uint16_t lastRank = 0xFFFF, count = 0;
    for (std::size_t i = 0; seeds[i].meshSlot != 0xFFFF; ++i) {
        const RteVirtualLink& e = seeds[i];
        if (!all && count > 0 && e.rank > lastRank) continue;
        g.requested = e.meshSlot;
        if (RteSelectMesh() != 0) return 0;
        if (e.link >= g.own.t.linkCount) continue;
        std::uint8_t* rec = g.own.link(e.link);
        const std::uint16_t first = RteWord(rec + 2);
        if (first == 0xFFFF) continue;
        bool anyTarget = false;
        for (std::size_t j = 0; j < kMaxConnections && first + j < g.own.t.connectionCount; ++j) {
            const std::uint16_t word1 = RteWord(g.own.connection(static_cast<std::uint16_t>(first + j)) + 2);
            if ((word1 & 0x3FFF) != kNoTarget) anyTarget = true;
            if (anyTarget || (word1 & kLastConnection)) break;
        }
        if (!anyTarget) continue;
        std::uint32_t cost = e.initialCost;
        if (s.costAtSearch != 0 && (s.trafficBits & 0x4)) {
            cost = trv_link_cost(0, e.initialCost, e.meshSlot, e.link, rec);
            if (cost == kUnset) continue;
        } else if (e.meshSlot == g.virtualSlot && g.virtualSlot != 0xFFFF && !s.reverse) {
            // A backward search starts at the destination's foot point: the seed, the part of
            // the end link up to the foot point (or the stretch between two foot points on one
            // link), is driven and priced as a move onto it without a turn.
            const std::uint32_t price = OwnPrice(g.own, e.link);
            if (price == kUnset || cost + price < cost) continue;
            cost += price;
        }
        if (e.meshSlot == g.virtualSlot && g.virtualSlot != 0xFFFF) {
            // The route ends (searching forwards: starts) on the seed's candidate and pays its
            // access path once.
            const std::uint32_t access = AccessPrice(g.own, e.link);
            if (access == kUnset || cost + access < cost) continue;
            cost += access;
        }
        if (RteLinkLabelPut(cost, 0, e.meshSlot, e.link) != 0) continue;
        if (FreeListEmpty()) break;
        const std::uint16_t n = TakeFree();
        w.entries[n].mesh = e.meshSlot & 0x7FFF;
        w.entries[n].link = e.link;
        Append(BucketOf(cost), n);
        RteSetWord(rec + 6, static_cast<std::uint16_t>(RteWord(rec + 6) | kQueued));
        ++count;
        lastRank = e.rank;
    }
    if (count == 0) return 0;
    std::uint16_t running = 0xFFFF, n = 0;
    for (std::size_t i = 0; targets[i].meshSlot != 0xFFFF; ++i) {
        if (targets[i].rank <= running) {
            ++n;
            running = targets[i].rank;
        }
    }
    g.targetCount = n;
    return count;
}

void RteSearchVirtualTables(const RteVirtualLink** seeds, const RteVirtualLink** targets) {
    *seeds = g.seeds;
    *targets = g.targets;
}

int RteExpand() {
    std::uint32_t limit = g.best >> g.shift;
    g.stats.pops = 0;
    RteSearchWork& w = Work();
    for (std::uint32_t i = 0; i < kQueueBuckets;) {
        if (w.buckets[i].head != w.buckets[i].tail) {
            const RteQueueEntry e = TakeFirst(i);
            ++g.stats.pops;
            const int r = ExpandElement(e);
            if (r != 0) return r;
            limit = g.best >> g.shift;
            continue;
        }
        ++i;
        if (i > limit) return 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The route link string

void RteResetRouteLinks() {
    std::memset(&g_string, 0xFF, sizeof g_string);
    g_string.entryCount = 0;
    g_string.lengthSum = 0;
    g_string.costSum = 0;
    g_sectionEnds.fill(0xFFFF);
}

std::uint16_t RteBacktraceRoute(RteRouteLinkString* string, std::uint16_t start, std::uint16_t section,
                                const RteVirtualLink* targets) {
    if (section >= kMaxSections) return 0;
    string->aux[section] = 0;
    std::uint32_t chosenRank = 0xFFFFFFFF, chosenCost = kUnset;
    std::uint16_t chosenSlot = 0xFFFF, chosenLink = 0;
    for (std::size_t i = 0; targets[i].meshSlot != 0xFFFF; ++i) {
        const std::uint32_t r = targets[i].rank;
        if (r < 3 ? !(r < chosenRank) : r > chosenRank) continue;
        g.requested = targets[i].meshSlot;
        if (RteSelectMesh() != 0) return 0;
        std::uint32_t c = kUnset, a = kUnset;
        if (RteLinkLabelGet(&c, &a, targets[i].meshSlot, targets[i].link) != 0) continue;
        c = TargetValue(targets[i].meshSlot, targets[i].link, c);
        if (c < chosenCost) {
            chosenCost = c;
            chosenSlot = targets[i].meshSlot;
            chosenLink = targets[i].link;
            chosenRank = r;
        }
    }
    if (RteSearchConditions().nearFar == 0 && targets[0].meshSlot != 0xFFFF && (targets[0].candidateLength & 0x8000) &&
        chosenRank != targets[0].rank)
        return 0;
    if (chosenSlot == 0xFFFF) return 0;
    g.stats.chosenCost = chosenCost;
    g.requested = chosenSlot;
    if (RteSelectMesh() != 0) return 0;
    std::uint16_t link = chosenLink;
    if (link >= g.own.t.linkCount) return 0;
    {
        const std::uint8_t* rec = g.own.link(link);
        if (RteWord(rec + 2) != 0xFFFF) {
            const std::uint16_t pred = RteWord(rec + 6) & 0x7FFF;
            if (pred == kNoPredecessor) return 0;
            g.requested = rec[0];
            if (RteSelectMesh() != 0) return 0;
            link = pred;
        }
    }
    std::uint32_t previous = chosenCost;
    Smoothing smooth;
    for (std::uint16_t index = start;;) {
        if (index >= kRouteLinkMax) {
            RteSetError(kErrRouteTooLong, static_cast<std::uint32_t>(kRouteLinkMax), 0);
            return 0;
        }
        if (link >= g.own.t.linkCount) return 0;
        const std::uint8_t* rec = g.own.link(link);
        const std::uint16_t lengthWord = RteWord(rec + 8);
        if (lengthWord != 0xFFFF) {
            RteRouteLinkEntry& e = string->entries[index];
            e.mesh = g.own.slot;
            e.link = link;
            e.length = (lengthWord & 0xC000) == 0xC000 ? 0xC000 : lengthWord;
            smooth.Apply(&e);
            std::uint32_t c = kUnset, a = kUnset;
            RteLinkLabelGet(&c, &a, g.own.slot, link);
            if (string->aux[section] == 0) string->aux[section] = a;
            e.delta = static_cast<std::uint16_t>((previous - c) >> 2);
            previous = c;
            ++index;
        }
        const std::uint16_t pred = RteWord(rec + 6) & 0x7FFF;
        if (pred == kNoPredecessor) {
            string->entries[index].mesh = 0xFFFF;
            return index;
        }
        g.requested = rec[0];
        if (RteSelectMesh() != 0) return 0;
        link = pred;
    }
}

std::uint32_t RteMergeRouteLinks(RteRouteLinkString* string, std::uint16_t start, const RteVirtualLink* targets,
                                 const RteVirtualLink* seeds, std::uint16_t virtualSlot) {
    if (virtualSlot != 0xFFFF) RteWorkSlotFree(virtualSlot);
    RteRouteLinkEntry* e = string->entries;
    for (std::size_t i = start; i < kRouteLinkMax && e[i].mesh != 0xFFFF; ++i) {
        if (e[i].mesh != virtualSlot || virtualSlot == 0xFFFF) {
            const std::uint32_t key = RteSlotKey(e[i].mesh);
            if (key != 0xFFFFFFFF) e[i].mesh = static_cast<std::uint16_t>(key);
            continue;
        }
        const RteVirtualLink* v = FindVirtual(targets, e[i].mesh, e[i].link);
        if (v == nullptr) v = FindVirtual(seeds, e[i].mesh, e[i].link);
        if (v == nullptr) continue;
        e[i].mesh = v->candidateParcel;
        e[i].link = v->candidateLink;
        e[i].length = v->candidateLength;
    }
    std::uint32_t count = 0, length = 0, cost = 0;
    for (std::size_t i = start; i < kRouteLinkMax && e[i].mesh != 0xFFFF;) {
        if (e[i + 1].mesh == e[i].mesh && e[i + 1].link == e[i].link) {
            e[i].delta = static_cast<std::uint16_t>(e[i].delta + e[i + 1].delta);
            std::size_t j = i + 1;
            for (; j < kRouteLinkMax && e[j].mesh != 0xFFFF; ++j) e[j] = e[j + 1];
            e[j].mesh = 0xFFFF;
            continue;
        }
        ++count;
        length += e[i].length & 0x3FFF;
        cost += e[i].delta;
        ++i;
    }
    if (count == 0) return 0;
    string->entryCount = static_cast<std::uint16_t>(string->entryCount + count);
    string->lengthSum += length;
    string->costSum += cost;
    return count;
}

std::uint16_t RteSearchSectionTables(RteVirtualLink* targets, RteVirtualLink* seeds,
                                     const RteCellPosition* origin, const RteCellPosition* destination,
                                     std::uint16_t virtualSlot, bool firstTargetOnly, std::uint16_t* size) {
    g.stats = RteSearchStats{};
    if ((RteSearchConditions().sectionState >> 16) == 0) {
        RteSetError(kErrNotRunning, 1, 0);
        return kErrNotRunning;
    }
    if (RteLinkLabelAlloc() != 0) return 0xFFFF;
    RteSetBucketShift(origin, destination);
    g.virtualSlot = virtualSlot;
    struct VirtualSlotReset {
        ~VirtualSlotReset() { g.virtualSlot = 0xFFFF; }
    } virtualSlotReset;
    if (RteInitBucketQueue(targets, seeds) == 0) {
        *size = 0;
        RteLinkLabelFree();
        return kErrEndUnreachable;
    }
    g.best = kUnset;
    if (firstTargetOnly) g.targetCount = 1;
    g_abort = 0;
    const int expanded = RteExpand();
    ClearQueuedMarks();
    if (expanded != 0) {
        // An aborted search found no route, whatever it labelled before it stopped: the section
        // fails with the code of the error (a slot that could not be made current without one
        // counts as a slot the search cannot use).
        const std::uint16_t code = g_abort != 0 ? g_abort : kErrSearchSlot;
        g.stats.bestCost = g.best;
        RteLinkLabelFree();
        return code;
    }
    const RteSearchStats stats = g.stats;
    std::uint16_t s = 0, start = 0;
    while (s < kMaxSections && g_sectionEnds[s] != 0xFFFF) start = g_sectionEnds[s++];
    if (s == kMaxSections) {
        RteSetError(kErrTooManySections, 10, 0);
        RteLinkLabelFree();
        return kErrTooManySections;
    }
    std::uint16_t result = 0;
    const std::uint16_t end = RteBacktraceRoute(&g_string, start, s, targets);
    g.stats.pops = stats.pops;
    g.stats.peakQueued = stats.peakQueued;
    g.stats.bestCost = g.best;
    if (end == 0) {
        result = kErrStartUnleavable;
    } else {
        const std::uint32_t kept = RteMergeRouteLinks(&g_string, start, targets, seeds, virtualSlot);
        g_sectionEnds[s] = static_cast<std::uint16_t>(start + kept);
    }
    *size = static_cast<std::uint16_t>(sizeof(RteRouteLinkString));
    RteLinkLabelFree();
    return result;
}

}  // namespace rte
