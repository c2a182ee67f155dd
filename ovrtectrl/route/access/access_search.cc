// The access search's heap, label pool, nearest links, upper-level test and runs, and the side
// procedures of the exit search and the near search.
#include "access/access_search.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "access/access_paths.h"
#include "access/candidate_lengths.h"
#include "access/detail_points.h"
#include "link/link_geometry.h"

namespace rte {

namespace {

// Finds how a route point connects to the upper-level road network by a least-cost search over the
// detailed road segments of the surrounding blocks. Search prepares the work area,
// RteExpandVicinity seeds labels on the nearest link and pops them cheapest first, and LeaveNode
// relaxes the segments that may be left from each node reached. A run ends at segments with an
// upper-level link, the exits, or at the other point's segment, the target; the results then
// become path records and candidates. One work area serves all runs, so its results must be taken
// out before the next prepare, and labels point straight into the loaded blocks.
std::unique_ptr<RteAccessWork> g_work;

using PointInfo = RteDetailPointInfo;

bool Info(const RteDetailBlock& b, const std::uint8_t* p, PointInfo* out) { return RteReadDetailPoint(b, p, out); }

const RteDetailBlock& BlockOf(const RteAccessWork& w, std::uint16_t slot) { return w.grid.blocks[slot]; }

// The grid frame position of a point of a block slot.
void GridPos(std::uint16_t slot, int x, int y, int* gx, int* gy) {
    // Puts points of different blocks into one frame, 512 units per block. Slot 9 is column 1, row
    // 1 and is not shifted; slot 10 adds 512 to x and slot 5 takes 512 from y.
    const int column = static_cast<int>(slot) % 4, row = static_cast<int>(slot) / 4 - 1;
    *gx = x + 512 * (column - 1);
    *gy = y + 512 * (row - 1);
}

// A cone of a direction sector: its two edge vectors.
struct Cone {
    // Edge a is the clockwise one and edge b the counter-clockwise one. The test below relies on
    // this order and on an opening of less than half a turn.
    int ax, ay, bx, by;
    // Two cross products place the vector strictly between the edges. With edges (45, -45) and
    // (45, 45), the vector (10, 0) gives 450 and -450 and is inside; (10, 10) gives 0 for the
    // second and is outside. A zero vector is never inside.
    bool Holds(int vx, int vy) const {
        return static_cast<long>(ax) * vy - static_cast<long>(ay) * vx > 0 &&
               static_cast<long>(bx) * vy - static_cast<long>(by) * vx < 0;
    }
};
// Sectors are 22.5 degrees wide, counted counter-clockwise from the x axis, and `half` is the
// opening to either side in degrees. The edges are scaled to 64 and rounded: sector 0 with 45
// degrees gives (45, -45) and (45, 45).
Cone ConeOf(int sector, double half) {
    const double pi = std::acos(-1.0);
    const double c = sector * 22.5 * pi / 180, h = half * pi / 180;
    return {static_cast<int>(std::lround(64 * std::cos(c - h))), static_cast<int>(std::lround(64 * std::sin(c - h))),
            static_cast<int>(std::lround(64 * std::cos(c + h))), static_cast<int>(std::lround(64 * std::sin(c + h)))};
}

// Adds the four low address bytes modulo 256 to choose a bucket. The word count is not mixed in,
// so the two directions leaving one node share a chain.
std::uint16_t HashOf(const std::uint8_t* node) {
    const auto a = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(node));
    return static_cast<std::uint16_t>((a + (a >> 8) + (a >> 16) + (a >> 24)) & 0xFF);
}

// The heap counts from 1, with the parent of i at i / 2. Each move also updates the label's
// heapIndex, which RteAccessRelax uses to find a label in the heap; 0 there means not queued.
// Equal costs do not swap.
void SiftUp(RteAccessWork& w, std::size_t i) {
    const std::uint32_t l = w.heap[i];
    while (i > 1 && w.labels[w.heap[i / 2]].cost > w.labels[l].cost) {
        w.heap[i] = w.heap[i / 2];
        w.labels[w.heap[i]].heapIndex = static_cast<std::uint16_t>(i);
        i /= 2;
    }
    w.heap[i] = l;
    w.labels[l].heapIndex = static_cast<std::uint16_t>(i);
}

// The far point of a label's segment.
const std::uint8_t* FarPoint(const RteAccessLabel& l) { return l.node + 2 * l.words; }

// The label's segment in the direction of travel: on the destination side the search runs
// against it.
void TravelSegment(const RteAccessWork& w, const RteAccessLabel& l, const std::uint8_t** start,
                   std::int16_t* words) {
    if (w.mode & kAccessDestination) {
        *start = FarPoint(l);
        *words = static_cast<std::int16_t>(-l.words);
    } else {
        *start = l.node;
        *words = l.words;
    }
}

// Tests the segment as it will be driven, since a stretch can have an upper-level link in one
// direction and none in the other.
std::int32_t UpperOfLabel(const RteAccessWork& w, const RteAccessLabel& l) {
    const std::uint8_t* s = nullptr;
    std::int16_t words = 0;
    TravelSegment(w, l, &s, &words);
    return RteUpperLinkOf(w, BlockOf(w, l.slot), words, s);
}

// The passage value of leaving `p` (its own), mirrored on the destination side.
std::uint16_t PassageOf(const RteAccessWork& w, std::uint16_t slot, const std::uint8_t* p) {
    return RteLinkPassage(BlockOf(w, slot), kPassOwn, p, static_cast<std::uint16_t>(w.mode & kPassMirrored));
}

// The node circle of a point: the point itself and the points its next-node fields lead to,
// at most 9. Code 2 for a circle point without a next-node field, 3 when it does not close.
std::uint16_t Circle(const RteDetailBlock& b, const std::uint8_t* p, std::array<const std::uint8_t*, 9>* out,
                     int* n) {
    (*out)[0] = p;
    *n = 1;
    // A point without a next-node field is no junction; the circle is then the point alone and
    // that is not an error.
    if (RteDetailPointStep(b, 3, p) == 0) return 0;
    const std::uint8_t* q = p;
    for (int k = 0; k < 9; ++k) {
        const int d = RteDetailPointStep(b, 3, q);
        if (d == 0) return kAccessBadRecord;
        q += 2 * d;
        if (q == p) return 0;
        // A circle of nine points still closes, because the ninth step leads back to p before this
        // test. A longer one, or one that loops without meeting p, ends in the bad-circle code.
        if (*n >= 9) break;
        (*out)[(*n)++] = q;
    }
    return kAccessBadCircle;
}

// Copies the exit link list of label `e` into list `i`.
void CopyExitLinks(RteAccessWork& w, std::size_t i, std::uint32_t e) {
    RteExitLinkList& list = w.exitLinks[i];
    list = RteExitLinkList{};
    const RteAccessLabel& l = w.labels[e];
    const RteDetailBlock& b = BlockOf(w, l.slot);
    std::array<const std::uint8_t*, 9> circle{};
    int n = 0;
    // The code is not looked at: with a damaged circle the points collected so far are used, at
    // least the label's own node.
    Circle(b, l.node, &circle, &n);
    const RteAccessLabel* parent = l.parent == kNoLabel ? nullptr : &w.labels[l.parent];
    PointInfo from{};
    // Turn rules compare points of one block, so they apply only if the parent lies in the same
    // slot. After a mesh crossing the turn is taken as allowed.
    const bool haveFrom = parent && parent->slot == l.slot && Info(b, FarPoint(*parent), &from);
    for (int k = 0; k < n; ++k) {
        const std::uint8_t* p = circle[k];
        const std::uint16_t pass = PassageOf(w, l.slot, p);
        // Leaving from the arrival point itself needs no turn check. Otherwise the third argument
        // encodes how the parent was travelled: 0 or 1 for its direction, plus 2 on the
        // destination side.
        const std::uint16_t turn = haveFrom && p != FarPoint(*parent)
                                       ? RteTurnAllowed(b, p, FarPoint(*parent), (parent->words > 0 ? 0 : 1) +
                                                                                    ((w.mode & kAccessDestination) ? 2 : 0),
                                                        static_cast<std::uint16_t>(w.mode & kPassMirrored))
                                       : kPassAll;
        for (int dir = 0; dir < 2; ++dir) {
            const std::uint16_t bit = dir == 0 ? kPassForward : kPassBackward;
            if (!(pass & bit) || !(turn & bit)) continue;
            const int words = RteDetailPointStep(b, dir == 0 ? 1 : 2, p);
            if (words == 0) continue;
            RteAccessLabel probe;
            probe.node = p;
            probe.words = static_cast<std::int16_t>(words);
            probe.slot = l.slot;
            // Keeps just the directions that have an upper-level link. In the near search none has
            // one, so the list stays empty.
            if (UpperOfLabel(w, probe) == -1) continue;
            if (list.count >= kExitLinksMax) return;
            RteExitLink& x = list.entries[list.count++];
            x.parent = l.parent;
            x.node = p;
            x.slot = l.slot;
            x.words = static_cast<std::int16_t>(words);
            // Counts from the parent's cost and adds the turn into this link; a seed label without
            // a parent starts at 0.
            std::int32_t cost = parent ? parent->cost : 0;
            PointInfo pi{}, ni{}, ai{};
            if (parent && Info(b, p, &pi) && Info(b, p + 2 * words, &ni) && Info(b, parent->node, &ai) &&
                parent->slot == l.slot)
                cost += RteTurnPenalty(ai.x, ai.y, ni.x, ni.y, pi.x, pi.y);
            x.cost = cost;
        }
    }
}

// True when the chain of parents of label `l` passes through `node`.
bool ChainPasses(const RteAccessWork& w, std::uint32_t l, const std::uint8_t* node) {
    // Label `l` itself is included. The counter bounds the walk should the parent links form a
    // loop.
    for (std::size_t k = 0; l != kNoLabel && k < kAccessLabels; ++k, l = w.labels[l].parent)
        if (w.labels[l].node == node) return true;
    return false;
}

// Leaves the node of point `arrival` (in block `slot`) after label `li`: relaxes a label for
// every point of the node circle and every direction its link may be left in, then continues the
// node across a mesh edge once. `fromX`, `fromY`: the point before the arrival, in this block's
// frame. 0, 0xFFFF when a label could not be had, or a run code.
std::uint16_t LeaveNode(RteAccessWork& w, std::uint32_t li, std::int32_t fcost, std::uint16_t slot,
                        const std::uint8_t* arrival, int fromX, int fromY, bool crossingDone) {
    // Taken by value, because relaxing below may rewrite entries of the label pool.
    const RteAccessLabel L = w.labels[li];
    const bool destination = w.mode & kAccessDestination;
    const RteDetailBlock& cb = BlockOf(w, slot);
    std::array<const std::uint8_t*, 9> circle{};
    int n = 0;
    const std::uint16_t code = Circle(cb, arrival, &circle, &n);
    if (code != 0) return code;
    const std::uint8_t* crossingAt = nullptr;
    PointInfo crossing;
    for (int k = 0; k < n; ++k) {
        const std::uint8_t* P = circle[k];
        PointInfo pi;
        if (!Info(cb, P, &pi)) return kAccessBadRecord;
        // Remembers the first circle point with a crossing field; the node is continued into the
        // neighbouring block after its own links are done.
        if (pi.crossing != kDetailFieldAbsent && !crossingAt) {
            crossingAt = P;
            crossing = pi;
        }
        const std::uint16_t pass = PassageOf(w, slot, P);
        const std::uint16_t turn =
            P == arrival ? kPassAll
                         : RteTurnAllowed(cb, P, arrival, (L.words > 0 ? 0 : 1) + (destination ? 2 : 0),
                                          static_cast<std::uint16_t>(w.mode & kPassMirrored));
        for (int dir = 0; dir < 2; ++dir) {
            const std::uint16_t bit = dir == 0 ? kPassForward : kPassBackward;
            if (!(pass & bit) || !(turn & bit)) continue;
            const int words = RteDetailPointStep(cb, dir == 0 ? 1 : 2, P);
            if (words == 0) continue;
            const std::uint8_t* far = P + 2 * words;
            // Stops the path from going straight back over the segment it came by. Other links of
            // the node are not affected, even if they lead to the same place.
            if ((w.mode & kAccessNoUTurn) && slot == L.slot && P == arrival && far == L.node) continue;
            PointInfo ni;
            if (!Info(cb, far, &ni)) return kAccessBadRecord;
            // The turn penalty is stored in the new label and added when that label is expanded,
            // so the heap order does not contain it. Points without the next-node flag have no
            // turn to price.
            const std::uint16_t aux = (pi.xWord & kXNextNode) ? RteTurnPenalty(fromX, fromY, ni.x, ni.y, pi.x, pi.y) : 0;
            if (!RteAccessRelax(w, P, slot, static_cast<std::int16_t>(words), li, fcost, pass, aux)) return 0xFFFF;
        }
    }
    // After one crossing the flag ends the matter; otherwise the boundary point's own crossing
    // field would send the search back and forth.
    if (!crossingAt || crossingDone) return 0;
    const int stepTo = RteCrossingSlotStep(crossing.crossing);
    if (stepTo == 0) return kAccessNoBoundary;
    const int next = static_cast<int>(slot) + stepTo;
    // A neighbour outside the grid or not loaded is the edge of the search area, not an error: the
    // path just does not go on there.
    if (next < 0 || next >= static_cast<int>(kNeighbourGridSlots) || !w.grid.blocks[next].data) return 0;
    const RteDetailBlock& nb = w.grid.blocks[static_cast<std::size_t>(next)];
    const std::uint8_t* q = RteBoundaryPoint(nb, w.sections[static_cast<std::size_t>(next)], crossing.crossing);
    PointInfo qi;
    if (!q || !Info(nb, q, &qi)) return kAccessNoBoundary;
    // The two points must be the same place seen from both blocks: one coordinate equal and the
    // other on a block edge on both sides, such as x 512 here and x 0 there.
    const auto onEdge = [](int v) { return v == 0 || v == 512; };
    const bool alongY = qi.y == crossing.y && onEdge(qi.x) && onEdge(crossing.x);
    const bool alongX = qi.x == crossing.x && onEdge(qi.y) && onEdge(crossing.y);
    if (!alongX && !alongY) return kAccessNoBoundary;
    // Shifts the previous point into the neighbour's frame so that turn angles stay right. With
    // the previous x at 500, the crossing at 512 and its twin at 0, it becomes 500 + 0 - 512 =
    // -12.
    return LeaveNode(w, li, fcost, static_cast<std::uint16_t>(next), q, fromX + qi.x - crossing.x,
                     fromY + qi.y - crossing.y, true);
}

}  // namespace

// Allocated on first use and kept from then on. Callers get the same object, so two runs cannot be
// held side by side.
RteAccessWork& RteAccessWorkArea() {
    if (!g_work) g_work = std::make_unique<RteAccessWork>();
    return *g_work;
}

// Empties the heap without touching the labels' heapIndex; RteAccessPoolInit does that and must
// follow before labels are relaxed. Slot 0 is not used for entries.
void RteAccessHeapInit(RteAccessWork& w, std::size_t capacity) {
    w.heapCapacity = std::min(capacity, kAccessHeapNear);
    w.heapCount = 0;
    w.heap[0] = kNoLabel;
}

bool RteAccessHeapPush(RteAccessWork& w, std::uint32_t label) {
    if (w.heapCount >= w.heapCapacity) return false;
    w.heap[++w.heapCount] = label;
    SiftUp(w, w.heapCount);
    return true;
}

// Hands out the cheapest label and marks it as not queued, then lets the last entry sink from the
// top: the hole moves down to the cheaper child until neither child is cheaper. kNoLabel means the
// heap is empty.
std::uint32_t RteAccessHeapPop(RteAccessWork& w) {
    if (w.heapCount == 0) return kNoLabel;
    const std::uint32_t top = w.heap[1];
    w.labels[top].heapIndex = 0;
    const std::uint32_t last = w.heap[w.heapCount--];
    // The popped label was the only one; going on would write it back and give it a heapIndex
    // again.
    if (w.heapCount == 0) return top;
    std::size_t i = 1;
    for (;;) {
        std::size_t c = 2 * i;
        if (c > w.heapCount) break;
        if (c + 1 <= w.heapCount && w.labels[w.heap[c + 1]].cost < w.labels[w.heap[c]].cost) ++c;
        if (w.labels[w.heap[c]].cost >= w.labels[last].cost) break;
        w.heap[i] = w.heap[c];
        w.labels[w.heap[i]].heapIndex = static_cast<std::uint16_t>(i);
        i = c;
    }
    w.heap[i] = last;
    w.labels[last].heapIndex = static_cast<std::uint16_t>(i);
    return top;
}

// Chains the labels into a free list through `next`, the same field that later links a bucket's
// chain. A label is therefore in one of the two lists at a time.
void RteAccessPoolInit(RteAccessWork& w) {
    w.buckets.fill(kNoLabel);
    for (std::size_t i = 0; i < kAccessLabels; ++i) {
        w.labels[i] = RteAccessLabel{};
        w.labels[i].next = i + 1 < kAccessLabels ? static_cast<std::uint32_t>(i + 1) : kNoLabel;
    }
    w.freeHead = 0;
}

// Offers a cost for leaving `node` over the segment of `words`. Returns true when the label stands
// as good or better afterwards, also if nothing changed; false means that labels, heap room or
// chain length ran out, and the run has to stop.
bool RteAccessRelax(RteAccessWork& w, const std::uint8_t* node, std::uint16_t slot, std::int16_t words,
                    std::uint32_t parent, std::int32_t cost, std::uint16_t passage, std::uint16_t aux) {
    const std::uint16_t h = HashOf(node);
    std::size_t chain = 0;
    for (std::uint32_t l = w.buckets[h]; l != kNoLabel; l = w.labels[l].next) {
        if (++chain > kAccessChainLimit) return false;
        RteAccessLabel& x = w.labels[l];
        if (x.node != node || x.words != words) continue;
        // Compares costs without the turn penalty, so at equal cost the earlier label keeps its
        // own penalty and parent.
        if (x.cost <= cost) return true;
        x.cost = cost;
        x.dirFlag = (passage >> 15) & 1;
        x.aux = aux;
        x.parent = parent;
        if (x.heapIndex != 0) {
            SiftUp(w, x.heapIndex);
            return true;
        }
        // The label had already been popped. A cheaper way, which can turn up once the held-back
        // start direction is seeded at cost 0, puts it in the queue again.
        return RteAccessHeapPush(w, l);
    }
    // Heap room is tested before a label is taken, so no label ends up in a bucket without being
    // queued.
    if (w.freeHead == kNoLabel || w.heapCount >= w.heapCapacity) return false;
    const std::uint32_t l = w.freeHead;
    RteAccessLabel& x = w.labels[l];
    // Must be read before the label is reset, since the free list runs through the field that the
    // reset clears.
    w.freeHead = x.next;
    x = RteAccessLabel{};
    x.next = w.buckets[h];
    w.buckets[h] = l;
    x.parent = parent;
    x.node = node;
    x.words = words;
    x.slot = slot;
    x.aux = aux;
    x.dirFlag = (passage >> 15) & 1;
    x.cost = cost;
    return RteAccessHeapPush(w, l);
}

std::int32_t RteUpperLinkOf(const RteAccessWork& w, const RteDetailBlock& block, std::int16_t words,
                            const std::uint8_t* node) {
    // The near search treats the detailed roads as having no upper level, so its runs cannot end
    // at an exit.
    if (w.nearSearch) return -1;
    PointInfo pi;
    if (words > 0) {
        // The stretch link of the stretch that holds `node`: the last one from the record's first
        // point up to it.
        const int back = RteDetailPointStep(block, 4, node);
        // Forward links are noted at the start of a stretch and hold until the next note, hence
        // the walk from the record's first point. With 17 noted at point 0 and 0xFFFF at point 2,
        // point 1 gives 17 and point 3 gives -1.
        if (back == 0) return -1;
        std::uint16_t attr = 0, flags = 0;
        const std::uint8_t* body = RteReadLinkHeader(block, node + 2 * back, &attr, &flags);
        if (!body) return -1;
        const std::uint8_t* p = body + 2;
        std::int32_t link = -1;
        for (int k = 0; k < 999 && p; ++k) {
            if (!Info(block, p, &pi)) return -1;
            if (pi.stretch != kDetailFieldAbsent) link = pi.stretch == 0xFFFF ? -1 : pi.stretch;
            if (p == node) return link;
            const int step = RteDetailPointStep(block, 1, p);
            if (step == 0) return -1;
            p += 2 * step;
        }
        return -1;
    }
    // Against the record the link is noted at the far end of the stretch, so the walk goes forward
    // from `node` to the first point with a reverse field; 0xFFFF there means no link. The limit
    // of 999 steps guards against damaged records.
    const std::uint8_t* p = node;
    for (int k = 0; k < 999; ++k) {
        if (!Info(block, p, &pi)) return -1;
        if (pi.reverse != kDetailFieldAbsent) return pi.reverse == 0xFFFF ? -1 : pi.reverse;
        const int step = RteDetailPointStep(block, 1, p);
        if (step == 0) return -1;
        p += 2 * step;
    }
    return -1;
}

// Collects up to four nearest segments in order of squared distance, and apart from them the
// nearest one with a forward upper-level link. Segments 512 units away or more (512 * 512 =
// 262144) are ignored.
RteNearLinks RteNearestLinks(const RteAccessWork& w, std::uint16_t slot, std::int32_t x, std::int32_t y) {
    RteNearLinks out;
    std::uint32_t upperD2 = 0;
    const auto scan = [&](std::uint16_t s, std::int32_t px, std::int32_t py) {
        const RteDetailBlock& b = BlockOf(w, s);
        const RteDetailSections& sec = w.sections[s];
        if (!b.data || !sec.directory) return;
        for (std::uint32_t g = 0; g < sec.groupCount; ++g) {
            RteLinkGroup group;
            // A group that cannot be read or is of an unused class is passed over; a record that
            // cannot be read ends its group, because the next record is found by skipping over it.
            if (!RteDetailLinkGroup(b, sec, g, &group) || !RteGroupIsUsed(group.groupClass)) continue;
            const std::uint8_t* rec = group.first;
            for (std::uint16_t i = 0; i < group.count && rec; ++i) {
                std::uint16_t attr = 0, flags = 0, count = 0;
                const std::uint8_t* body = RteReadLinkHeader(b, rec, &attr, &flags);
                if (!body || !b.Word(body, &count)) break;
                const std::uint8_t* p = body + 2;
                PointInfo a;
                bool upper = false;
                for (std::uint16_t k = 0; k < count; ++k) {
                    if (!Info(b, p, &a)) break;
                    // The upper-level state carries on from point to point and is replaced where a
                    // new stretch begins; it starts afresh with each record.
                    if (a.stretch != kDetailFieldAbsent) upper = a.stretch != 0xFFFF;
                    const int step = RteDetailPointStep(b, 1, p);
                    if (step == 0) break;
                    PointInfo c;
                    if (!Info(b, p + 2 * step, &c)) break;
                    std::int32_t fx = 0, fy = 0;
                    // Moves the query point to the origin, so the foot's squared distance is the
                    // distance wanted.
                    const std::int64_t d = RteNearestOnSegment(a.x - px, a.y - py, c.x - px, c.y - py, &fx, &fy);
                    if (d < 262144) {
                        const RteNearLink e{p, static_cast<std::int16_t>(step), static_cast<std::uint32_t>(d), s};
                        if (upper && (!out.haveUpper || e.d2 < upperD2)) {
                            out.haveUpper = true;
                            out.upper = e;
                            upperD2 = e.d2;
                        }
                        // Insertion into the sorted list: equal distances stay in the order found,
                        // and when four are held the farthest drops out.
                        std::size_t at = out.count;
                        while (at > 0 && out.entries[at - 1].d2 > e.d2) --at;
                        if (at < 4) {
                            for (std::size_t m = std::min<std::size_t>(out.count, 3); m > at; --m) out.entries[m] = out.entries[m - 1];
                            out.entries[at] = e;
                            if (out.count < 4) ++out.count;
                        }
                    }
                    p += 2 * step;
                }
                rec = RteSkipLinkBody(b, body, attr, flags);
            }
        }
    };
    scan(slot, x, y);
    // Squared distance still to be beaten: the fourth entry, or the search radius while fewer than
    // four are known. It is asked again before each neighbour, because a scan may have lowered it.
    const auto fourth = [&]() -> std::int64_t { return out.count < 4 ? 262144 : out.entries[3].d2; };
    const bool west = x < 256, south = y < 256;
    // Squared distances to the nearer vertical and horizontal block edge. At x = 100, y = 300 they
    // are 10000 and 212 * 212 = 44944; a neighbour is scanned only if its edge is closer than the
    // fourth entry, and the query point is shifted by 512 into its frame.
    const std::int64_t ex = west ? static_cast<std::int64_t>(x) * x : static_cast<std::int64_t>(512 - x) * (512 - x);
    const std::int64_t ey = south ? static_cast<std::int64_t>(y) * y : static_cast<std::int64_t>(512 - y) * (512 - y);
    const int dc = west ? -1 : 1, dr = south ? -4 : 4;
    const std::int32_t sx = west ? 512 : -512, sy = south ? 512 : -512;
    if (ex < fourth()) scan(static_cast<std::uint16_t>(slot + dc), x + sx, y);
    if (ey < fourth()) scan(static_cast<std::uint16_t>(slot + dr), x, y + sy);
    if (ex < fourth() && ey < fourth()) scan(static_cast<std::uint16_t>(slot + dc + dr), x + sx, y + sy);
    return out;
}

// Runs one search on a prepared work area and leaves its results in w.target, w.exits and
// w.exitLinks. Results of the previous run are cleared first, also when the run then ends early
// with a code.
std::uint16_t RteExpandVicinity(RteAccessWork& w) {
    const bool destination = w.mode & kAccessDestination;
    // Widens the cutoff behind the first exit when a sector test is on: mode 0x688 has 2 in bits 8
    // and 9, which gives a factor of 3.
    const std::int32_t factor = (w.mode & (kAccessExitSector | kAccessLinkSector)) ? static_cast<std::int32_t>((w.mode >> 8) & 3) + 1 : 1;
    w.exits.fill(kNoLabel);
    w.target = kNoLabel;
    w.startLabel = kNoLabel;
    for (auto& l : w.exitLinks) l = RteExitLinkList{};
    const std::uint16_t centre = kNeighbourCentre;
    if (!w.grid.blocks[centre].data) return kAccessNoLink;

    // 1. Target.
    struct Target {
        const std::uint8_t* node = nullptr;
        std::int16_t words = 0;
    } targets[2];
    if (w.mode & kAccessTarget) {
        std::int32_t dx = 0, dy = 0;
        RteDetailMeshDelta(w.pointMesh, w.otherMesh, &dx, &dy);
        // A target is set only if the other point lies in the same mesh or one next to it. Without
        // one the run goes on and can end at exits alone.
        if (std::abs(dx) <= 1 && std::abs(dy) <= 1) {
            const std::uint16_t ts = static_cast<std::uint16_t>(NeighbourSlot(1 + dx, 1 + dy));
            if (w.grid.blocks[ts].data) {
                RteAccessWork& m = w;
                const RteNearLinks t = RteNearestLinks(m, ts, w.otherX % 512, w.otherY % 512);
                if (t.count > 0) {
                    // The other point's nearest segment is entered in both directions, since a
                    // label matches by node and word count together.
                    targets[0] = {t.entries[0].point, t.entries[0].words};
                    targets[1] = {t.entries[0].point + 2 * t.entries[0].words, static_cast<std::int16_t>(-t.entries[0].words)};
                }
            }
        }
    }

    // 2. Start.
    const RteNearLinks near = RteNearestLinks(w, centre, w.pointX, w.pointY);
    if (near.count == 0) return kAccessNoLink;
    const auto usable = [&](const RteNearLink& e) { return (PassageOf(w, e.slot, e.point) & 3) != 0; };
    const auto upperInRecord = [&](const RteNearLink& e) {
        return RteUpperLinkOf(w, BlockOf(w, e.slot), e.words, e.point) != -1;
    };
    // S is the link the search starts from, and `limit` is how much farther in squared distance
    // another link may be and still compete with it: the link's own squared distance, capped.
    const RteNearLink* S = nullptr;
    std::uint32_t limit = 0;
    const RteNearLink* stopAt = nullptr;
    const bool haveDirection = w.direction >= 0 && !destination;
    // Rounds a heading in 256ths of a turn to one of 16 sectors: 64 becomes 72 >> 4 = 4, and 250
    // becomes 258 >> 4 = 16, which the mask turns into 0. A missing heading is replaced by 0 and
    // the cone is then not used.
    const Cone narrow = ConeOf((((w.direction < 0 ? 0 : w.direction) + 8) >> 4) & 15, 45);
    const auto segVector = [&](const RteNearLink& e, bool forward, int* vx, int* vy) {
        PointInfo a, b;
        Info(BlockOf(w, e.slot), e.point, &a);
        Info(BlockOf(w, e.slot), e.point + 2 * e.words, &b);
        *vx = forward ? b.x - a.x : a.x - b.x;
        *vy = forward ? b.y - a.y : a.y - b.y;
    };
    for (std::size_t k = 0; k < near.count; ++k) {
        const RteNearLink& e = near.entries[k];
        if (!usable(e)) continue;
        if (!S) {
            S = &e;
            limit = std::min(e.d2, kAccessStartLimit);
            // With a heading, S itself goes on to the cone test below; without one it is compared
            // only with the links after it.
            if (!haveDirection) continue;
        }
        if (!haveDirection) {
            // The entries are sorted, so the difference cannot go below zero. A link with an upper
            // level that is nearly as close as S means the point already lies on the upper
            // network.
            if (e.d2 - S->d2 <= limit && upperInRecord(e)) return kAccessOnUpper;
            continue;
        }
        if (e.d2 - S->d2 < kAccessStartLimit) {
            const std::uint16_t pass = PassageOf(w, e.slot, e.point);
            int vx = 0, vy = 0;
            bool inside = false;
            // Tries just the directions that may be driven, so a one-way link against the heading
            // does not count as fitting.
            if (pass & kPassForward) {
                segVector(e, true, &vx, &vy);
                inside |= narrow.Holds(vx, vy);
            }
            if (pass & kPassBackward) {
                segVector(e, false, &vx, &vy);
                inside |= narrow.Holds(vx, vy);
            }
            if (inside) {
                stopAt = &e;
                // The link that fits the heading replaces S only at exactly the same distance, for
                // instance where two segments meet at the foot. Otherwise the nearest usable link
                // remains the start.
                if (e.d2 == S->d2) S = &e;
                break;
            }
        }
    }
    if (!S) return kAccessNoExit;
    // near.upper can lie beyond the four entries, so it gets its own test. An upper link closer
    // than S is left out, as it was not usable as a start.
    if (!haveDirection && near.haveUpper && near.upper.d2 - S->d2 <= limit && near.upper.d2 >= S->d2)
        return kAccessOnUpper;
    if (upperInRecord(*S) || (stopAt && upperInRecord(*stopAt))) return kAccessOnUpper;

    // 3. Seed.
    RteAccessHeapInit(w, w.nearSearch ? kAccessHeapNear : kAccessHeapExit);
    RteAccessPoolInit(w);
    const std::uint16_t sPass = PassageOf(w, S->slot, S->point);
    bool seedFwd = sPass & kPassForward, seedBwd = sPass & kPassBackward;
    bool choiceLeft = false;
    if (haveDirection) {
        int vx = 0, vy = 0;
        bool f = false, b = false;
        if (seedFwd) {
            segVector(*S, true, &vx, &vy);
            f = narrow.Holds(vx, vy);
        }
        if (seedBwd) {
            segVector(*S, false, &vx, &vy);
            b = narrow.Holds(vx, vy);
        }
        if (f || b) {
            // A direction that may be driven but runs against the heading is held back for a
            // second attempt. If neither direction fits, both are seeded as if there were no
            // heading.
            choiceLeft = (seedFwd && !f) || (seedBwd && !b);
            seedFwd = f;
            seedBwd = b;
        }
    }
    const auto seed = [&](bool fwd, bool bwd) {
        if (fwd) RteAccessRelax(w, S->point, S->slot, S->words, kNoLabel, 0, sPass, 0);
        // The backward seed starts at the segment's far point with a negated word count, so a
        // label's node is the end that is left first.
        if (bwd) RteAccessRelax(w, S->point + 2 * S->words, S->slot, static_cast<std::int16_t>(-S->words), kNoLabel, 0, sPass, 0);
    };
    seed(seedFwd, seedBwd);
    w.startLabel = w.heapCount > 0 ? w.heap[1] : kNoLabel;
    int sMidX = 0, sMidY = 0;
    {
        PointInfo a, b;
        Info(BlockOf(w, S->slot), S->point, &a);
        Info(BlockOf(w, S->slot), S->point + 2 * S->words, &b);
        // The middle of the start segment in the common grid frame is the reference point for the
        // exit sector test.
        GridPos(S->slot, (a.x + b.x) / 2, (a.y + b.y) / 2, &sMidX, &sMidY);
    }
    const Cone wide = ConeOf(w.quadrant & 15, 67.5);

    // 4. Loop.
    std::int32_t best = 0, cutoff = 0;
    const std::uint8_t* pending2 = nullptr;
    const std::uint8_t* pending4 = nullptr;
    const auto found = [&] { return w.exits[0] != kNoLabel ? kAccessDone : kAccessLabelsOut; };
    for (;;) {
        const std::uint32_t li = RteAccessHeapPop(w);
        if (li == kNoLabel) {
            if (w.exits[0] != kNoLabel) return kAccessDone;
            // Nothing was found in the direction of the heading, so the held-back direction is
            // seeded now. Existing labels are kept, and the flag is cleared so that this happens
            // once.
            if (choiceLeft) {
                choiceLeft = false;
                seed(!seedFwd && (sPass & kPassForward), !seedBwd && (sPass & kPassBackward));
                continue;
            }
            return kAccessNoExit;
        }
        const RteAccessLabel L = w.labels[li];
        // Labels come in order of cost, so once one exceeds the cutoff, nothing cheaper is left to
        // find.
        if (w.exits[0] != kNoLabel && L.cost > cutoff) return kAccessDone;
        const RteDetailBlock& b = BlockOf(w, L.slot);
        if (UpperOfLabel(w, L) != -1) {
            if (w.exits[0] == kNoLabel || L.cost < best) {
                // The tests before seeding looked at the link in one direction only; a seed label
                // driven the other way can still turn out to lie on the upper network.
                if (L.parent == kNoLabel) return kAccessOnUpper;
                w.exits[0] = li;
                best = L.cost;
                // With a factor of 3, an exit at cost 500 keeps the search going up to 1500, or to
                // the minimum cutoff if that is larger.
                cutoff = std::max(kAccessCutoffMin, factor * L.cost);
                CopyExitLinks(w, 1, li);
                // An exit whose links are all barred is of little use by itself. Its parent's node
                // is remembered, and a later exit reached through that node is taken as the second
                // one.
                if (w.exitLinks[1].count == 0) pending2 = w.labels[L.parent].node;
            } else if (pending2 && w.exits[1] == kNoLabel && ChainPasses(w, li, pending2)) {
                w.exits[1] = li;
                CopyExitLinks(w, 2, li);
            } else if (pending4 && w.exits[3] == kNoLabel && ChainPasses(w, li, pending4)) {
                w.exits[3] = li;
                CopyExitLinks(w, 4, li);
            }
            // The third exit is the first one besides exits[0] that fits the wide cone, by the
            // direction of its segment, by its position seen from the start, or by either, as the
            // mode asks.
            if (w.exits[2] == kNoLabel && li != w.exits[0] && (w.mode & (kAccessLinkSector | kAccessExitSector))) {
                PointInfo a, c;
                bool inside = false;
                if (Info(b, L.node, &a) && Info(b, FarPoint(L), &c)) {
                    if (w.mode & kAccessLinkSector) inside |= wide.Holds(c.x - a.x, c.y - a.y);
                    if (w.mode & kAccessExitSector) {
                        int gx = 0, gy = 0;
                        GridPos(L.slot, a.x, a.y, &gx, &gy);
                        inside |= wide.Holds(gx - sMidX, gy - sMidY);
                    }
                }
                if (inside) {
                    w.exits[2] = li;
                    CopyExitLinks(w, 3, li);
                    if (w.exitLinks[3].count == 0 && L.parent != kNoLabel) pending4 = w.labels[L.parent].node;
                }
            }
            // Exits are not expanded: from here on the route belongs to the upper network.
            continue;
        }
        // Checked after the exit test, so a target segment that has an upper-level link counts as
        // an exit. A match ends the run at once, whatever exits were found before.
        for (const Target& t : targets)
            if (t.node && t.node == L.node && t.words == L.words) {
                w.target = li;
                CopyExitLinks(w, 0, li);
                return kAccessDone;
            }

        // Travel the segment to its far point and leave the node there.
        PointInfo nodeInfo, fInfo;
        if (!Info(b, L.node, &nodeInfo) || !Info(b, FarPoint(L), &fInfo)) return kAccessBadRecord;
        // Adds the turn penalty that was put off when the label was made, then the cost of the
        // segment itself.
        const std::int32_t fcost = L.cost + L.aux +
                                   static_cast<std::int32_t>(RteDetailStepCost(nodeInfo.x, nodeInfo.y, fInfo.x, fInfo.y, 1, 0));
        const std::uint16_t code = LeaveNode(w, li, fcost, L.slot, FarPoint(L), nodeInfo.x, nodeInfo.y, false);
        // Running out of labels or heap room still counts as success if an exit is already known.
        if (code == 0xFFFF) return found();
        if (code != 0) return code;
    }
}

}  // namespace rte

namespace rte {

namespace {

}  // namespace

// Must run before each RteExpandVicinity. It sets the inputs and loads the blocks around `me`,
// while the results and the label pool are reset by the run itself. For a run on the D side the
// caller exchanges the two points.
void RteAccessPrepare(RteAccessWork& w, const RteCellPosition& me, const RteCellPosition& other, std::uint32_t mode,
              std::int32_t direction, bool nearSearch) {
    w.mode = mode;
    w.pointMesh = RteCellKey(me);
    w.pointX = me.x;
    w.pointY = me.y;
    w.otherMesh = RteCellKey(other);
    w.otherX = other.x;
    w.otherY = other.y;
    w.quadrant = 8;
    w.direction = direction;
    w.nearSearch = nearSearch;
    std::uint16_t n = 0;
    std::array<RteSortedBlock, kNeighbourSortedMax> sorted;
    RteLoadNeighbourBlocks(w.pointMesh, &n, &w.grid, &sorted);
    for (std::size_t s = 0; s < kNeighbourGridSlots; ++s) {
        w.sections[s] = RteDetailSections{};
        // A block whose sections cannot be read is dropped from the grid, so the search treats it
        // like one that is not loaded.
        if (w.grid.blocks[s].data && !RteDetailBlockSections(w.grid.blocks[s], &w.sections[s])) w.grid.blocks[s] = {};
    }
}

namespace {

// Bit 0 of `sides` asks for the O side and bit 1 for the D side. The result has the same bits for
// sides that received candidates, or `sides` with 0x8000 when the O side settled the whole
// section, in which case the D side is not searched.
std::uint16_t Search(bool nearSearch, std::uint16_t sides, std::uint16_t section, const RteCandidateParams& params,
                     const RteAccessSection& s) {
    RteAccessWork& w = RteAccessWorkArea();
    std::uint16_t result = 0;
    if (sides & 1) {
        // The heading applies to the first section only, and only in rank mode 2; -1 switches off
        // the cone tests.
        const std::int32_t direction = s.firstSection && params.rankMode == 2 ? params.direction : -1;
        bool probe = true;
        // A cheap first run tells whether an exit can be reached. If not, the candidates and count
        // the caller already has for this side stay untouched.
        if (!nearSearch) {
            RteAccessPrepare(w, s.o, s.d, 0x400, direction, false);
            probe = RteExpandVicinity(w) == kAccessDone;
        }
        if (probe) {
            *s.oCount = 0;
            s.oCandidates[0].parcel = kCandidateEnd;
            // Prepared again from scratch, because the probe used the same work area and left its
            // labels there.
            RteAccessPrepare(w, s.o, s.d, 0x688, direction, nearSearch);
            const std::uint16_t code = RteExpandVicinity(w);
            const bool reached = code == kAccessDone && RteExtractAccessPath(section, 0, w, s) == 0;
            if (reached || (code != kAccessDone && !nearSearch)) {
                // The last entries of both halves are the ones just written. The candidates are
                // placed with their end marks while both counts go to 0, so the caller has to go
                // by the 0x8000 bit and not by the counts.
                RteAccessCandidates(kAccessOpLastO, section, 0, s.oCandidates);
                RteAccessCandidates(kAccessOpLastD, section, 0, s.dCandidates);
                *s.oCount = 0;
                *s.dCount = 0;
                return static_cast<std::uint16_t>(sides | 0x8000);
            }
            if (code == kAccessDone) {
                const std::uint16_t n = RteAccessCandidates(kAccessOpO, section, 0, s.oCandidates);
                // Candidates are rated only on this path; those of a joined section are left as
                // the table gave them.
                RteRateCandidates(n, s.oCandidates, 0);
                *s.oCount = n;
                if (n) result |= 1;
            }
        }
    }
    if (sides & 2) {
        RteAccessPrepare(w, s.d, s.o, 0xC00, -1, nearSearch);
        if (RteExpandVicinity(w) == kAccessDone) {
            *s.dCount = 0;
            s.dCandidates[0].parcel = kCandidateEnd;
            RteAccessPrepare(w, s.d, s.o, 0xE08, -1, nearSearch);
            if (RteExpandVicinity(w) == kAccessDone) {
                // The return value is not needed here, as 0 is returned for a join from the O side
                // only.
                RteExtractAccessPath(section, 1, w, s);
                const std::uint16_t n = RteAccessCandidates(kAccessOpD, section, 0, s.dCandidates);
                RteRateCandidates(n, s.dCandidates, 1);
                *s.dCount = n;
                if (n) result |= 2;
            }
        }
    }
    return result;
}

}  // namespace

// Looks for exits to the upper network and may also meet the other point on the way.
std::uint16_t RteVicinitySearch(std::uint16_t sides, std::uint16_t section, const RteCandidateParams& params,
                                const RteAccessSection& s) {
    return Search(false, sides, section, params, s);
}

// Skips the probe and ignores upper-level links, so a run can end only at the other point's
// segment. The lists of exit links stay empty, and the join entry is what an O run adds to the
// table.
std::uint16_t RteVicinitySearchNear(std::uint16_t sides, std::uint16_t section, const RteCandidateParams& params,
                                    const RteAccessSection& s) {
    return Search(true, sides, section, params, s);
}

}  // namespace rte
