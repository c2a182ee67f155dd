// The walk along a candidate's upper-level link, its rating on the detailed and coarse data, the
// link locator and the pool of recorded mesh-edge points.
#include "access/candidate_lengths.h"

#include <algorithm>
#include <vector>

#include "access/detail_points.h"
#include "link/detail_link.h"
#include "link/link_geometry.h"
#include "link/neighbour_blocks.h"
#include "search/mesh_slots.h"

namespace rte {

namespace {

// Measures how far each candidate's link runs from the foot to its end, and finds the link's
// points in a block. RteRateCandidates tries the detailed walk of RteTraceLink first, then passes
// the result to RteRateCoarse, which moves the foot to the coarse frame, has RteLocateLink find
// the start segment and may walk again there. Walks with op 1 or 3 append their points to one pool
// and leave a packed reference to them in the candidate. The pool is plain global state, so a
// reset must come before a new set of candidates and makes earlier references stale.
std::array<RteCandidatePoint, kCandidatePointPool> g_pool{};
std::uint16_t g_poolCount = 0;

using Fields = RteDetailPointInfo;

bool ReadFields(const RteDetailBlock& block, const std::uint8_t* p, Fields* f) { return RteReadDetailPoint(block, p, f); }

// Points are addressed in 16-bit words from the directory, so a pointer 10 bytes past it gives 5;
// RteTraceLink undoes this with dir + 2 * fromPoint. Both pointers must lie in the same block.
std::uint16_t Offset(const std::uint8_t* directory, const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p - directory) / 2);
}

// The blocks a walk may enter: the 3 x 3 detailed grid around the candidate's mesh, or the one
// coarse block in the centre slot.
struct WalkBlocks {
    RteNeighbourGrid grid;
    // Runs parallel to grid.blocks: sections[s] is filled only where slot s has data.
    std::array<RteDetailSections, kNeighbourGridSlots> sections{};
    bool Open(std::uint16_t kind, std::uint32_t mesh) {
        if (kind == kDetailLinkKind) {
            std::uint16_t n = 0;
            std::array<RteSortedBlock, kNeighbourSortedMax> sorted;
            RteLoadNeighbourBlocks(mesh, &n, &grid, &sorted);
        } else {
            // With the other slots emptied, a coarse walk has nowhere to go but the centre block;
            // RteTraceLink ends it at the first crossing.
            grid = RteNeighbourGrid{};
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            if (RteReadBlockSized(kind, mesh, &data, &size) != 0) return false;
            grid.blocks[kNeighbourCentre] = RteDetailBlock{data, size};
            grid.meshes[kNeighbourCentre] = mesh;
        }
        // A block whose sections cannot be read is emptied, so one null test on its data later
        // covers both an absent and an unreadable block. Only the centre block is required; a
        // missing neighbour matters when a walk reaches it.
        for (std::size_t s = 0; s < kNeighbourGridSlots; ++s)
            if (grid.blocks[s].data && !RteDetailBlockSections(grid.blocks[s], &sections[s])) grid.blocks[s] = {};
        return grid.blocks[kNeighbourCentre].data != nullptr;
    }
};

// Buffers the points of one walk and publishes them at its end, so a walk that fails leaves
// nothing in the pool.
struct Recorder {
    bool on = false;
    std::vector<RteCandidatePoint> points;
    void Add(std::uint32_t mesh, int x, int y, std::uint16_t point, std::uint32_t length) {
        // Points beyond the limit are dropped silently; the walk and its sum go on unaffected.
        if (!on || points.size() >= kWalkPointsMax) return;
        points.push_back({static_cast<std::uint16_t>(mesh), static_cast<std::uint16_t>(mesh >> 16),
                          static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), point,
                          static_cast<std::uint16_t>(std::min<std::uint32_t>(length, 0xFFFF))});
    }
    // The points of a coarse step split at the detailed mesh lines (positions x 5).
    void AddCoarseStep(std::uint32_t mesh, int x1, int y1, int x2, int y2, std::uint16_t point,
                       std::uint32_t length) {
        if (!on) return;
        const double X1 = x1 * 5.0, Y1 = y1 * 5.0, X2 = x2 * 5.0, Y2 = y2 * 5.0;
        std::vector<double> ts;
        for (int line = 512; line < 2560; line += 512) {
            if ((X1 - line) * (X2 - line) < 0) ts.push_back((line - X1) / (X2 - X1));
            if ((Y1 - line) * (Y2 - line) < 0) ts.push_back((line - Y1) / (Y2 - Y1));
        }
        // The fractions were collected line by line, so they need sorting to come out in travel
        // order.
        std::sort(ts.begin(), ts.end());
        for (double t : ts) {
            const int X = std::min(2559, static_cast<int>(X1 + t * (X2 - X1) + 0.5));
            const int Y = std::min(2559, static_cast<int>(Y1 + t * (Y2 - Y1) + 0.5));
            // The column sits in the high half of a mesh key and the row in the low half. The
            // crossing at X = 512 is recorded in the next column at x = 0. Points of one step
            // share the length at the step's end.
            const std::uint32_t m = mesh + (static_cast<std::uint32_t>(X / 512) << 16) + static_cast<std::uint32_t>(Y / 512);
            Add(m, X % 512, Y % 512, point, length);
        }
    }
    // Stores the points in the pool and names them in `upperAux`.
    void Store(RteCandidate* c) {
        if (!on) return;
        const std::uint16_t first = g_poolCount;
        std::uint16_t stored = 0;
        for (const auto& p : points) {
            // When the pool fills up, the rest of the walk's points are cut off and the reference
            // names only those stored.
            if (g_poolCount >= kCandidatePointPool) break;
            g_pool[g_poolCount++] = p;
            ++stored;
        }
        // The first index goes in the high byte and the count in the low byte: 3 points from index
        // 37 give 0x2503. The pool size of 240 keeps the index within a byte and clear of the
        // 0xFFFF that means no points.
        c->upperAux = stored ? static_cast<std::uint16_t>(first << 8 | stored) : 0xFFFF;
    }
};

// Caps at 0x7FFE, so that a very long walk is not mistaken for an unknown length.
std::uint16_t Sum(std::uint32_t sum) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, kLengthUnknown - 1)); }

}  // namespace

// Only the count is cleared; any upperAux set before this names slots that later walks overwrite.
void RteCandidatePointsReset() { g_poolCount = 0; }

const RteCandidatePoint* RteCandidatePoints(std::uint16_t* count) {
    *count = g_poolCount;
    // The array is static, so the pointer stays good, but entries from the count onwards are left
    // over from earlier use.
    return g_pool.data();
}

void RteCandidatePointsOf(std::uint16_t upperAux, std::uint16_t* first, std::uint16_t* count) {
    if (upperAux == 0xFFFF) {
        *first = 0;
        *count = 0;
        return;
    }
    *first = upperAux >> 8;
    *count = upperAux & 0xFF;
}

// Steps from point to point, adding the length from (px, py) to each new point. At a node or a
// mesh edge it jumps to the point where the same link goes on, and the jump itself adds nothing.
// The walk ends normally where another link takes over; a point that cannot be read or a neighbour
// that cannot be entered gives 0x7FFF.
std::uint16_t RteTraceLink(int op, std::uint16_t kind, RteCandidate* c) {
    WalkBlocks w;
    if (!w.Open(kind, c->mesh)) return kLengthUnknown;
    std::size_t slot = kNeighbourCentre;
    const RteDetailBlock* block = &w.grid.blocks[slot];
    const std::uint8_t* dir = w.sections[slot].directory;
    // 0xFFFF marks a candidate without a start point in this kind of block, as RteCoarseToDetail
    // leaves it.
    if (!dir || c->fromPoint == 0xFFFF) return kLengthUnknown;
    const std::uint8_t* p = dir + 2 * static_cast<std::size_t>(c->fromPoint);
    Fields f;
    if (!block->Holds(p, 4) || !ReadFields(*block, p, &f)) return kLengthUnknown;
    // Offsets grow in record order, so from 120 to 124 is forward and the swapped twin is
    // backward. With equal offsets the start point's own link field decides.
    bool forward = c->fromPoint < c->toPoint || (c->fromPoint == c->toPoint && f.stretch == c->link);
    // From the foot, the first step adds only the rest of its segment; op 3 counts the segment in
    // full.
    int px = op == 3 ? f.x : c->footX, py = op == 3 ? f.y : c->footY;
    std::uint32_t sum = 0;
    bool node = false, stop = false;
    Recorder rec;
    rec.on = op == 1 || op == 3;
    // Every normal ending must pass through here, since this is what stores the points. The plain
    // returns of 0x7FFF leave both the pool and upperAux as they were.
    const auto done = [&](std::uint32_t s) {
        rec.Store(c);
        return Sum(s);
    };

    // The limit ends a walk on data that loops; the sum reached by then is still returned.
    for (int step = 0; step < kTraceStepLimit; ++step) {
        const int words = RteDetailPointStep(*block, forward ? 1 : 2, p);
        // Running out of points is a proper end only for a coarse walk or once a node has been
        // passed; otherwise the detailed link's end was not found.
        if (words == 0) return (node || kind == kCoarseLinkKind) ? done(sum) : kLengthUnknown;
        const std::uint8_t* q = p + 2 * words;
        if (!block->Holds(q, 4) || !ReadFields(*block, q, &f)) return kLengthUnknown;
        if (kind == kDetailLinkKind) {
            // The fraction is lost at each step, not once at the end: two steps of 7 add 1 + 1 =
            // 2, not 14 / 4 = 3.
            sum += RteDetailStepLength(*block, px, py, f.x, f.y) / 4;
        } else {
            sum += RteDetailStepCost(px, py, f.x, f.y, 1, 0);
            rec.AddCoarseStep(w.grid.meshes[slot], px, py, f.x, f.y, Offset(dir, q), sum);
        }
        px = f.x;
        py = f.y;
        p = q;

        // The link field of the travel direction.
        const std::uint16_t own = forward ? f.stretch : f.reverse;
        // A link number here means that another stretch begins, which ends the walk. A field of
        // 0xFFFF only asks for a stop, and not at a crossing; the node code below still gets the
        // chance to carry the walk on and cancel it.
        if (own != kDetailFieldAbsent && own != kLengthUnknown) {
            if (own < 0xFFFF) return done(sum);
            stop = f.crossing == kDetailFieldAbsent;
        }
        // The node: the first point of its circle with a link field decides.
        if (f.nextNode != kDetailFieldAbsent) {
            node = true;
            const std::uint8_t* n = p;
            bool closed = false, moved = false;
            // Goes round the node's points for at most 8 hops. Coming back to the start without
            // meeting a link field lets the walk go on to the tests below; a circle that breaks
            // off or does not close ends it.
            for (int k = 0; k < 8; ++k) {
                const int d = RteDetailPointStep(*block, 3, n);
                if (d == 0) break;
                n += 2 * d;
                if (n == p) {
                    closed = true;
                    break;
                }
                Fields g;
                if (!block->Holds(n, 4) || !ReadFields(*block, n, &g)) break;
                if (g.stretch != kDetailFieldAbsent || g.reverse != kDetailFieldAbsent) {
                    const bool fwd = g.stretch != kDetailFieldAbsent;
                    const std::uint16_t l = fwd ? g.stretch : g.reverse;
                    // The link must match together with its parcel, because a candidate is
                    // identified by the pair.
                    if (l != c->link || RteDetailParcelOf(*block, n, fwd ? 1 : -1) != c->parcel) return done(sum);
                    p = n;
                    forward = fwd;
                    px = g.x;
                    py = g.y;
                    moved = closed = true;
                    break;
                }
            }
            if (!closed) return done(sum);
            if (moved) {
                // The continue skips the crossing and stop tests, since f still describes the
                // point that was left.
                stop = false;
                continue;
            }
        }
        // A mesh edge: continue at the boundary point of the neighbouring block.
        if (f.crossing != kDetailFieldAbsent) {
            if (kind == kCoarseLinkKind) return done(sum);
            // Recorded before the neighbour is examined, so a walk that ends because the link does
            // not go on there still keeps this edge point.
            rec.Add(w.grid.meshes[slot], f.x, f.y, Offset(dir, p), sum);
            const int stepTo = RteCrossingSlotStep(f.crossing);
            if (stepTo == 0) return kLengthUnknown;
            const int next = static_cast<int>(slot) + stepTo;
            // A link that leaves the grid or enters an absent block has an unknown length, rather
            // than one cut short at the edge.
            if (next < 0 || next >= static_cast<int>(kNeighbourGridSlots) || !w.grid.blocks[next].data)
                return kLengthUnknown;
            const RteDetailSections& s = w.sections[static_cast<std::size_t>(next)];
            const RteDetailBlock& nb = w.grid.blocks[static_cast<std::size_t>(next)];
            const std::uint8_t* target = RteBoundaryPoint(nb, s, f.crossing);
            Fields g;
            if (!target || !nb.Holds(target, 4) || !ReadFields(nb, target, &g)) return kLengthUnknown;
            const std::uint16_t l = forward ? g.stretch : g.reverse;
            if (l != c->link || RteDetailParcelOf(nb, target, forward ? 1 : -1) != c->parcel) return done(sum);
            // Slot, block, directory and point must change together, because offsets and bounds
            // tests refer to the current block. px and py change too, as coordinates start anew in
            // each mesh.
            slot = static_cast<std::size_t>(next);
            block = &w.grid.blocks[slot];
            dir = s.directory;
            p = target;
            px = g.x;
            py = g.y;
            stop = false;
            continue;
        }
        if (stop) return done(sum);
        // RteRateCoarse uses this to end the walk from the link's start at the segment located for
        // the foot. It is tested only after a step, never on the start point itself.
        if (op == 3 && Offset(dir, p) == c->coarsePoint) return done(sum);
    }
    return done(sum);
}

// Reads the records of the used groups and rebuilds each stretch as a list of segments. A stretch
// belongs to the link if its start carries the number forward or its end carries it in reverse,
// and the parcel agrees.
std::uint16_t RteLocateLink(int op, std::uint16_t kind, RteCandidate* c, std::uint16_t matchX,
                            std::uint16_t matchY) {
    // A candidate from the coarse scan already has its offset in coarsePoint, so no search or
    // block read is needed.
    if (c->fromPoint == 0xFFFF && op != 2) {
        c->fromPoint = c->coarsePoint;
        return 0;
    }
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (RteReadBlockSized(kind, c->mesh, &data, &size) != 0) return kLengthUnknown;
    const RteDetailBlock block{data, size};
    RteDetailSections sec;
    if (!RteDetailBlockSections(block, &sec)) return kLengthUnknown;
    const std::uint16_t wantClass = (c->attr >> 10) & 15;

    struct Seg {
        const std::uint8_t *a, *b;  // in travel direction
        int ax, ay, bx, by;
    };
    bool found = false;
    std::int64_t bestD = 0;
    std::vector<Seg> pieces;  // op 2: the matching stretches' ends
    for (std::uint32_t g = 0; g < sec.groupCount; ++g) {
        RteLinkGroup group;
        if (!RteDetailLinkGroup(block, sec, g, &group) || !RteGroupIsUsed(group.groupClass)) continue;
        // An attr of 0xFFFF turns the class filter off. Classes above 8 count as one, so a wanted
        // 9 also accepts 12, while a wanted 3 accepts only 3.
        if (c->attr != 0xFFFF && group.groupClass != wantClass && !(group.groupClass > 8 && wantClass > 8)) continue;
        const std::uint8_t* rec = group.first;
        for (std::uint16_t i = 0; i < group.count && rec; ++i) {
            std::uint16_t attr = 0, flags = 0;
            const std::uint8_t* body = RteReadLinkHeader(block, rec, &attr, &flags);
            std::uint16_t count = 0;
            // The next record can be reached only through this one's body, so the rest of the
            // group is given up; other groups are still read.
            if (!body || !block.Word(body, &count)) break;
            const std::uint8_t* p = body + 2;
            std::vector<Seg> stretch;  // the segments of the stretch being read, in record order
            std::uint16_t L = 0xFFFF;
            const std::uint8_t* prev = nullptr;
            Fields pf;
            for (std::uint16_t k = 0; k < count && p; ++k) {
                Fields f;
                if (!ReadFields(block, p, &f)) break;
                if (prev) stretch.push_back({prev, p, pf.x, pf.y, f.x, f.y});
                if (k > 0 && (f.stretch != kDetailFieldAbsent || f.code == kDetailPointLast)) {
                    // The closing point holds the reverse link of the stretch it ends, while L was
                    // kept from the point that opened it.
                    const std::uint16_t E = f.reverse;
                    const bool fwd = L == c->link, bwd = !fwd && E != kDetailFieldAbsent && E == c->link;
                    if ((fwd || bwd) && !stretch.empty() &&
                        RteDetailParcelOf(block, fwd ? stretch.front().a : stretch.back().b, fwd ? 1 : -1) == c->parcel) {
                        std::vector<Seg> segs = stretch;
                        // Turning both the order and the ends gives travel order, so that a
                        // becomes fromPoint and b toPoint in either direction.
                        if (bwd) {
                            std::reverse(segs.begin(), segs.end());
                            for (Seg& s : segs) s = {s.b, s.a, s.bx, s.by, s.ax, s.ay};
                        }
                        if (op == 2) {
                            pieces.push_back({segs.front().a, segs.back().b, segs.front().ax, segs.front().ay,
                                              segs.back().bx, segs.back().by});
                        } else {
                            for (const Seg& s : segs) {
                                if (matchX != 0xFFFF) {
                                    if (!found && s.ax == matchX && s.ay == matchY) {
                                        c->fromPoint = Offset(sec.directory, s.a);
                                        c->toPoint = Offset(sec.directory, s.b);
                                        found = true;
                                    }
                                    // In match mode the distance is never used; without an exact
                                    // start the search fails.
                                    continue;
                                }
                                std::int32_t fx = 0, fy = 0;
                                const std::int64_t d = RteNearestOnSegment(s.ax - c->footX, s.ay - c->footY,
                                                                           s.bx - c->footX, s.by - c->footY, &fx, &fy);
                                // Coordinates are taken relative to the foot; on a tie the earlier
                                // segment stays.
                                if (!found || d < bestD) {
                                    bestD = d;
                                    c->fromPoint = Offset(sec.directory, s.a);
                                    c->toPoint = Offset(sec.directory, s.b);
                                    found = true;
                                }
                            }
                        }
                    }
                    stretch.clear();
                }
                // Opening comes after closing, because one point can end a stretch and start the
                // next.
                if (f.stretch != kDetailFieldAbsent) {
                    L = f.stretch;
                    stretch.clear();
                }
                if (f.code == kDetailPointLast) break;
                prev = p;
                pf = f;
                const int words = RteDetailPointStep(block, 0, p);
                if (words <= 0) break;
                p += 2 * words;
                if (attr & kAttrPointExtraWord) p += 2;
            }
            rec = RteSkipLinkBody(block, body, attr, flags);
        }
    }
    if (op == 2) {
        if (pieces.empty()) return kLengthUnknown;
        // Only the first ten pieces take part in the chaining.
        pieces.resize(std::min<std::size_t>(pieces.size(), 10));
        // The extent starts at the piece that no other piece leads into and runs on through the
        // pieces that begin where the last one ended.
        std::size_t start = 0;
        // In a closed ring each piece is led into, and start then stays at the first one.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            bool led = false;
            for (std::size_t j = 0; j < pieces.size(); ++j)
                led |= j != i && pieces[j].bx == pieces[i].ax && pieces[j].by == pieces[i].ay;
            if (!led) {
                start = i;
                break;
            }
        }
        std::size_t end = start;
        // Marking the pieces keeps the chaining from circling in a ring. With B (20,20)-(30,25)
        // stored before A (10,10)-(20,20), A is the start, B the end, and the extent runs from
        // (10,10) to (30,25).
        std::vector<bool> used(pieces.size(), false);
        used[start] = true;
        for (bool more = true; more;) {
            more = false;
            for (std::size_t j = 0; j < pieces.size(); ++j)
                if (!used[j] && pieces[j].ax == pieces[end].bx && pieces[j].ay == pieces[end].by) {
                    used[j] = true;
                    end = j;
                    more = true;
                    break;
                }
        }
        c->fromPoint = Offset(sec.directory, pieces[start].a);
        c->toPoint = Offset(sec.directory, pieces[end].b);
        return 0;
    }
    return found ? 0 : kLengthUnknown;
}

std::uint16_t RteRateCoarse(std::uint16_t side, std::uint16_t length, RteCandidate* c) {
    if (side != 0 && side != 1 && side != 3) return length;
    // Works on a copy, so the candidate keeps its detailed mesh, foot and start point; only
    // coarsePoint and upperAux are written back.
    RteCandidate copy = *c;
    const std::uint32_t col = c->mesh >> 16, row = c->mesh & 0xFFFF;
    // The low four bits of column and row go into the foot. Column 0x123 with footX 100 becomes
    // column 0x120 and (3 * 512 + 100) / 5 = 327.
    copy.mesh = c->mesh & 0xFFF0FFF0u;
    copy.footX = static_cast<std::uint16_t>(((col & 15) * 512 + c->footX) / 5);
    copy.footY = static_cast<std::uint16_t>(((row & 15) * 512 + c->footY) / 5);
    if (RteLocateLink(1, kCoarseLinkKind, &copy) != 0) {
        c->coarsePoint = 0xFFFF;
        return kLengthUnknown;
    }
    c->coarsePoint = copy.fromPoint;
    copy.coarsePoint = copy.fromPoint;
    std::uint16_t result = kLengthUnknown;
    // On this side the coarse walk only stands in for a failed detailed one. For a known length
    // the result is 0x7FFF, which tells the caller to keep the detailed value.
    if (side == 0) {
        if (length == kLengthUnknown) {
            result = RteTraceLink(1, kCoarseLinkKind, &copy);
            c->upperAux = copy.upperAux;
        }
        return result;
    }
    if (length == kLengthUnknown) result = RteTraceLink(2, kCoarseLinkKind, &copy);
    // Locating the whole extent overwrites the start point, hence a second copy. The walk's length
    // is ignored: it is run for the points between the link's start and the foot's segment.
    RteCandidate extent = copy;
    if (RteLocateLink(2, kCoarseLinkKind, &extent) == 0) {
        extent.coarsePoint = copy.fromPoint;
        RteTraceLink(3, kCoarseLinkKind, &extent);
        c->upperAux = extent.upperAux;
    }
    return result;
}

void RteRateCandidates(std::uint16_t count, RteCandidate* array, std::uint16_t side) {
    for (std::uint16_t i = 0; i < count && array[i].parcel != kCandidateEnd; ++i) {
        RteCandidate& c = array[i];
        // Cleared first, because a walk that fails does not touch it.
        c.upperAux = 0xFFFF;
        const std::uint16_t length =
            c.fromPoint == 0xFFFF ? kLengthUnknown : RteTraceLink(1, kDetailLinkKind, &c);
        const std::uint16_t coarse = RteRateCoarse(side, length, &c);
        // A coarse 300 becomes 1500; 7000 would give 35000 and is held at 0x7FFE, below the
        // unknown mark.
        c.upperDistance = coarse != kLengthUnknown ? static_cast<std::uint16_t>(std::min(5u * coarse, 0x7FFEu)) : length;
    }
}

}  // namespace rte
