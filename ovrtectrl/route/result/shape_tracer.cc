// The route shape tracer: the implementation.
#include "result/shape_tracer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "access/candidate_lengths.h"
#include "platform/text.h"
#include "search/mesh_slots.h"
#include "search/section_data.h"

namespace rte {

namespace {

// The result packing loads its route blocks under both side bits, apart from the section loads.
constexpr std::uint16_t kOwnSide = 0xC000;

// 0xFFFFFFFF marks an empty slot. `loaded` is set only after a successful load, so exactly the
// loads made here are given back later.
struct Kept {
    std::uint32_t mesh = 0xFFFFFFFF;
    bool loaded = false;
};
// Index 0 serves level 1 and index 1 level 2. Asking for another mesh at the same level unloads
// the one before, so a block view taken earlier must not be read after that.
std::array<Kept, 2> g_kept{};

// Expects level 1 or 2; everything but 1 counts as coarse, so RteRouteBlock turns other levels
// away before it calls this.
std::uint16_t KindOf(std::uint16_t level) { return level == 1 ? kDetailLinkKind : kCoarseLinkKind; }

// Ties the raw block to its sections. Point offsets count 16-bit words from the directory, not
// bytes: offset 10 is the byte 20 past it.
struct Block {
    RteDetailBlock b;
    RteDetailSections s;
    const std::uint8_t* At(std::uint32_t offset) const { return s.directory + 2u * offset; }
    // The result is cut to 16 bits and means nothing for a pointer before the directory, which is
    // why the walks below compare with `s.directory` after a step.
    std::uint16_t OffsetOf(const std::uint8_t* p) const { return static_cast<std::uint16_t>((p - s.directory) / 2); }
};

// A point record's fields.
struct PointFields {
    int x = 0, y = 0;
    std::uint16_t xWord = 0, yWord = 0;
    std::uint16_t f[7] = {};  // RteDecodeLinkFields: f[1] stretch, f[2] reverse, f[5] next node, f[6] crossing
};

// Coordinates are the low 10 bits of their words; the bits above them are flags for the fields
// that follow. An x word of 0x8405 gives x = 5. False as soon as a word lies outside the block.
bool Fields(const Block& k, const std::uint8_t* p, PointFields* out) {
    if (!k.b.Word(p, &out->xWord) || !k.b.Word(p + 2, &out->yWord)) return false;
    if (!RteDecodeLinkFields(k.b, p + 4, out->xWord, out->f)) return false;
    out->x = out->xWord & 0x3FF;
    out->y = out->yWord & 0x3FF;
    return true;
}

// Link numbers are widened to 32 bits so that the absent mark 0xFFFFFFFF can never equal a 14-bit
// link number.
struct TableEntry {
    std::uint16_t offset;
    int x, y;
    std::uint32_t stretch, reverse;
};

// The point table of the record holding point p: false when the record cannot be walked.
bool PointTable(const Block& k, const std::uint8_t* p, std::vector<TableEntry>* table) {
    table->clear();
    // Step kind 4 leads back from a point to its record's header, counted in words, so it must be
    // negative; zero or more means the point belongs to no walkable record.
    const int back = RteDetailPointStep(k.b, 4, p);
    if (back >= 0) return false;
    std::uint16_t attr = 0, flags = 0;
    const std::uint8_t* body = RteReadLinkHeader(k.b, p + 2 * back, &attr, &flags);
    std::uint16_t count = 0;
    if (!body || !k.b.Word(body, &count) || count == 0) return false;
    const std::uint8_t* q = body + 2;
    // The walk stops at kTraceTableMax points even when the record counts more; points beyond that
    // are not found by the searches in this table.
    for (std::size_t i = 0; i < count && i < kTraceTableMax; ++i) {
        PointFields pf;
        if (!Fields(k, q, &pf) || q < k.s.directory) return false;
        table->push_back({k.OffsetOf(q), pf.x, pf.y, pf.f[1] == kDetailFieldAbsent ? 0xFFFFFFFFu : pf.f[1],
                          pf.f[2] == kDetailFieldAbsent ? 0xFFFFFFFFu : pf.f[2]});
        const int step = RteDetailPointStep(k.b, 1, q);
        // A step that does not advance ends the record early but keeps the points read so far.
        if (step <= 0) break;
        q += 2 * step;
    }
    return !table->empty();
}

// The point at `offset` reaches `target` within 8 ring steps (itself counts).
bool RingReaches(const Block& k, std::uint16_t offset, std::uint16_t target) {
    const std::uint8_t* p = k.At(offset);
    for (int i = 0; i < kTraceRingMax; ++i) {
        if (k.OffsetOf(p) == target) return true;
        const int next = RteDetailPointStep(k.b, 3, p);
        if (next == 0) return false;
        // Ring steps are signed word counts, so the next point may lie before or behind this one;
        // both bounds are checked before it is read.
        p += 2 * next;
        if (!k.b.Holds(p, 4) || p < k.s.directory) return false;
    }
    return false;
}

// The parcel test of a segment.
bool InParcel(const Block& k, int x1, int y1, int x2, int y2, std::uint16_t parcel) {
    // Each entry is a low word with the corner (x in the high byte, y in the low byte, in units of
    // 4) and a high word with the parcel number. A low word of 0x4080 gives X = 256 and Y = 512,
    // raised to 513 so that points on the mesh edge at 512 still pass the strict comparison.
    for (std::uint32_t i = 0; i < k.s.parcelCount; ++i) {
        const std::uint8_t* e = k.s.parcels + 4 * i;
        const std::uint32_t v = RteWord(e) | static_cast<std::uint32_t>(RteWord(e + 2)) << 16;
        int X = 4 * static_cast<int>((v >> 8) & 0xFF), Y = 4 * static_cast<int>(v & 0xFF);
        if (X == 512) X = 513;
        if (Y == 512) Y = 513;
        // A segment cutting across the corner has one end on each edge and neither strictly
        // inside. With X = Y = 256, (256,100) to (200,256) would fail; moving the corner to 257
        // lets it count.
        if (x1 == X && y2 == Y && x2 < X && y1 < Y) ++X, ++Y;
        if (x2 == X && y1 == Y && x1 < X && y2 < Y) ++X, ++Y;
        // A segment of no length on the parcel's edge gets the same allowance where that edge
        // meets the mesh border at 0.
        if (x1 == x2 && y1 == y2) {
            if (x1 == X && y1 == 0) ++X;
            if (y1 == Y && x1 == 0) ++Y;
        }
        // The first entry whose corner lies beyond either end on both axes decides, match or not,
        // so the result depends on the order of the parcel list.
        if ((x1 < X && y1 < Y) || (x2 < X && y2 < Y)) return (v >> 16) == parcel;
    }
    return false;
}

struct Match {
    std::size_t first = 0, last = 0;  // travel order, table indexes
    bool startFound = false, endFound = false;
};

// Point 0 means that no end is set. Mode 2 drops the last digit of both mesh halves before
// comparing, as ToBlockMesh does: 0x01230045 is compared as 0x01200040.
bool EndMatches(const TableEntry& t, std::uint32_t blockMesh, std::uint16_t point, std::uint16_t high,
                std::uint16_t low, std::uint16_t mode) {
    if (point == 0 || t.offset != point) return false;
    std::uint32_t want = static_cast<std::uint32_t>(high) << 16 | low;
    if (mode == 2) want &= 0xFFF0FFF0u;
    return want == blockMesh;
}

// Narrows a stretch to the section's ends. The table is scanned upward in both cases, so
// travelling forward the start comes first and the end stops the scan; travelling backward it is
// the reverse. A stretch 2 to 9 with the start at 4 and the end at 7 becomes 4 to 7. The table
// must not be empty, or `t.size() - 1` wraps.
void Trim(const std::vector<TableEntry>& t, std::uint32_t blockMesh, const RteTraceEnds& ends, Match* m) {
    const std::size_t lo = std::min(m->first, m->last), hi = std::min({std::max(m->first, m->last), t.size() - 1,
                                                                      kTraceTableMax - 1});
    const bool forward = m->first < m->last;
    for (std::size_t i = lo; i <= hi; ++i) {
        const bool s = EndMatches(t[i], blockMesh, ends.startPoint, ends.startMeshHigh, ends.startMeshLow, ends.startMode);
        const bool e = EndMatches(t[i], blockMesh, ends.endPoint, ends.endMeshHigh, ends.endMeshLow, ends.endMode);
        if (forward) {
            if (s) m->first = i, m->startFound = true;
            if (e) {
                m->last = i, m->endFound = true;
                break;
            }
        } else {
            if (e) m->last = i, m->endFound = true;
            if (s) {
                m->first = i, m->startFound = true;
                break;
            }
        }
    }
}

// Tests a candidate stretch (travel-order table indexes, entry index for the parcel test).
bool TestCandidate(const Block& k, const std::vector<TableEntry>& t, std::size_t entry, std::size_t other,
                   std::uint32_t blockMesh, const RteLinkInfo& info, const RteTraceEnds& ends,
                   std::uint16_t cursor, int direction, Match* out) {
    Match m;
    m.first = entry;
    m.last = other;
    Trim(t, blockMesh, ends, &m);
    // The parcel is judged by the first segment of the untrimmed stretch, from the entry point
    // toward the other end, so trimming cannot change which parcel is tested.
    const std::size_t next = entry < other ? entry + 1 : (entry > other ? entry - 1 : entry);
    if (!InParcel(k, t[entry].x, t[entry].y, t[next].x, t[next].y, info.parcel)) return false;
    const std::uint16_t reach = direction == 1 ? t[m.first].offset : t[m.last].offset;
    // Both ways are tried because a ring may end with a zero step, and then one point can reach
    // the other but not the other way round.
    if (!RingReaches(k, cursor, reach) && !RingReaches(k, reach, cursor)) return false;
    // Tracing against travel starts at the far end; after the swap `first` is the point at the
    // cursor's node. The found flags are not swapped and keep naming the section's start and end.
    if (direction == 0) std::swap(m.first, m.last);
    *out = m;
    return true;
}

// Finds the stretch of the info's link at the cursor's node: 1 found, 0 none, -1 a ring that does
// not close within 8 points or a record that cannot be walked.
int FindStretch(const Block& k, std::uint32_t blockMesh, const RteLinkInfo& info, const RteTraceEnds& ends,
                std::uint16_t cursor, int direction, std::vector<TableEntry>* table, Match* out) {
    // The two class bits are dropped: link word 0xC005 looks for link 5.
    const std::uint32_t wanted = info.link & 0x3FFF;
    const std::uint8_t* p = k.At(cursor);
    if (!k.b.Holds(p, 4)) return -1;
    // Each ring point belongs to the same node but may lie in another record, so the table is
    // rebuilt for every one.
    for (int ring = 0; ring < kTraceRingMax; ++ring) {
        if (!PointTable(k, p, table)) return -1;
        const std::vector<TableEntry>& t = *table;
        // Forward pass: a stretch from a point carrying the link to the next stretch point or the end.
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].stretch != wanted) continue;
            std::size_t j = i + 1;
            while (j < t.size() && t[j].stretch == 0xFFFFFFFFu) ++j;
            // Without a later stretch point the stretch runs to the record's last point; when `i`
            // is that point itself there is no segment and it is skipped.
            if (j >= t.size()) j = t.size() - 1;
            if (j == i) continue;
            if (TestCandidate(k, t, i, j, blockMesh, info, ends, cursor, direction, out)) return 1;
        }
        // Backward pass: from the last reverse point so far to a point carrying the link backward.
        std::size_t begin = 0;
        // With reverse numbers at points 2 and 6, the link at 6 runs from 6 down to 2, and the
        // link at 2 from 2 down to 0. `begin` moves at each reverse point, whichever link it
        // carries.
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].reverse == 0xFFFFFFFFu) continue;
            if (t[i].reverse == wanted && i != begin &&
                TestCandidate(k, t, i, begin, blockMesh, info, ends, cursor, direction, out))
                return 1;
            begin = i;
        }
        const int next = RteDetailPointStep(k.b, 3, p);
        if (next == 0) return 0;
        p += 2 * next;
        if (!k.b.Holds(p, 4) || p < k.s.directory) return -1;
        // Back at the cursor, the whole ring has been looked at without a match, which is a plain
        // "none" and not an error.
        if (k.OffsetOf(p) == cursor) return 0;
    }
    return -1;
}

// Appends table[from..to] (either way) to the list; false when the list cannot grow.
bool Collect(const std::vector<TableEntry>& t, std::size_t from, std::size_t to, const RteTracePoint& cursor,
             std::vector<RteTracePoint>* list) {
    try {
        // The last point of the previous stretch and the first of this one are the same node, so
        // the older one gives way: stretches of 4 and 3 points make 6. After a crossing the node
        // thus stays in the new mesh's numbering.
        if (!list->empty()) list->pop_back();
        const std::size_t n = (from > to ? from - to : to - from) + 1;
        // Capacity grows in multiples of kTraceListStep, so short stretches do not each cause a
        // reallocation.
        if (list->size() + n > list->capacity())
            list->reserve((list->size() + n + kTraceListStep - 1) / kTraceListStep * kTraceListStep);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = from > to ? from - i : from + i;
            list->push_back({cursor.meshHigh, cursor.meshLow, cursor.level, t[at].offset});
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A coarse block covers a whole secondary mesh and is filed under its code without the sub-mesh
// digits, which a section end at the coarse level still carries.
void ToBlockMesh(RteTracePoint* c) {
    if (c->level != 2) return;
    c->meshHigh &= 0xFFF0;
    c->meshLow &= 0xFFF0;
}

// `missing` is the code for a block that cannot be loaded: callers pass 2 for the cursor's own
// mesh and 3 for a neighbour. A block without a usable directory gives 1.
bool OpenBlock(const RteTracePoint& c, Block* k, std::uint16_t* code, std::uint16_t missing) {
    if (!RteRouteBlock(c.meshHigh, c.meshLow, c.level, &k->b)) {
        *code = missing;
        return false;
    }
    if (!RteDetailBlockSections(k->b, &k->s) || !k->s.directory) {
        *code = 1;
        return false;
    }
    return true;
}

// Crosses to the neighbouring mesh when the cursor's point is a crossing: 0 not a crossing or
// crossed (block and cursor updated), else the failure code.
std::uint16_t Cross(Block* k, RteTracePoint* cursor) {
    PointFields pf;
    if (!Fields(*k, k->At(cursor->point), &pf)) return 1;
    if (pf.f[6] == kDetailFieldAbsent) return 0;
    const std::uint32_t mesh =
        RteNeighbourMesh(static_cast<std::uint32_t>(cursor->meshHigh) << 16 | cursor->meshLow, cursor->level, pf.f[6]);
    // Worked on a copy, so a failed crossing leaves the caller's cursor where it was.
    RteTracePoint next = *cursor;
    next.meshHigh = static_cast<std::uint16_t>(mesh >> 16);
    next.meshLow = static_cast<std::uint16_t>(mesh);
    Block nk;
    std::uint16_t code = 0;
    // Opening the neighbour replaces the kept block of this level. The crossing word must already
    // have been copied into `pf`, and the old block must not be read from here on.
    if (!OpenBlock(next, &nk, &code, 3)) return code;
    // The top three bits of the crossing word give the direction, the low 13 the number shared by
    // both sides: 0x6005 is direction 3, number 5. The neighbour's boundary list turns that number
    // into its own point offset.
    const std::uint16_t number = pf.f[6] & 0x1FFF;
    std::uint16_t found = 0;
    for (std::uint32_t i = 0; i < nk.s.boundaryCount; ++i) {
        const std::uint8_t* e = nk.s.boundaries + 4 * i;
        if ((RteWord(e + 2) & 0x1FFF) == number) {
            found = RteWord(e);
            break;
        }
    }
    // Offset 0 stands for a number the neighbour does not list.
    if (found == 0 || !nk.b.Holds(nk.At(found), 4)) return 1;
    next.point = found;
    *cursor = next;
    *k = nk;
    return 0;
}

// For these links the points stay in the list for the caller, who must take them before the next
// trace, since that clears the list.
bool Keeps(const RteLinkInfo& info) { return info.firstLink || info.lastLink || info.bothClassBits; }

// The list is cleared even when the emitter reports an error or is null, so the next stretch
// starts empty and Collect drops no point.
std::uint16_t Emit(const RteLinkInfo& info, std::vector<RteTracePoint>* list, RteShapeEmitter emit, void* context) {
    if (Keeps(info)) return 0;
    const std::uint16_t r = emit ? emit(info, list->data(), list->size(), context) : 0;
    list->clear();
    return r;
}

}  // namespace

// Loads under the kind with the side bits but reads under the plain kind. The view in `out` holds
// until another mesh is asked for at this level or RteRouteBlocksRelease runs.
bool RteRouteBlock(std::uint16_t meshHigh, std::uint16_t meshLow, std::uint16_t level, RteDetailBlock* out) {
    if (level != 1 && level != 2) return false;
    const std::uint32_t mesh = static_cast<std::uint32_t>(meshHigh) << 16 | meshLow;
    const std::uint16_t kind = KindOf(level);
    Kept& kept = g_kept[level - 1u];
    if (kept.mesh != mesh) {
        if (kept.loaded) {
            const std::uint32_t keys[2] = {kept.mesh, kKeyListEnd};
            RteMeshUnloadKind(static_cast<std::uint16_t>(kind | kOwnSide), keys);
        }
        // Emptied before loading, so that a failed load is tried again next time and never
        // unloaded.
        kept = Kept{};
        const std::uint32_t keys[2] = {mesh, kKeyListEnd};
        if (RteMeshLoadKind(static_cast<std::uint16_t>(kind | kOwnSide), keys) != 0) return false;
        kept.mesh = mesh;
        kept.loaded = true;
    }
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (RteReadBlockSized(kind, mesh, &data, &size) != 0) return false;
    *out = RteDetailBlock{data, size};
    return true;
}

// Gives back the load held at each level. The slots are emptied as well, so a second call unloads
// nothing and a later request loads afresh.
void RteRouteBlocksRelease() {
    for (std::uint16_t level : {1, 2}) {
        Kept& kept = g_kept[level - 1u];
        if (kept.loaded) {
            const std::uint32_t keys[2] = {kept.mesh, kKeyListEnd};
            RteMeshUnloadKind(static_cast<std::uint16_t>(KindOf(level) | kOwnSide), keys);
        }
        kept = Kept{};
    }
}

// `location` holds the level in word 1 and the mesh code's low and high half in words 2 and 3;
// word 0 is not used. On -1 `*point` is left as it was.
int RteLocateLinkAt(const std::uint16_t location[4], std::uint16_t parcel, std::uint16_t link, std::uint16_t* point) {
    RteCandidate query;
    // All fields start as 0xFF bytes, the unset value; the pointer must then be nulled separately,
    // as 0xFF bytes are no valid address.
    std::memset(&query, 0xFF, sizeof query);
    query.segment = nullptr;
    query.parcel = parcel;
    query.link = link;
    query.mesh = location[2] | static_cast<std::uint32_t>(location[3]) << 16;
    if (RteLocateLink(2, location[1], &query) != 0) return -1;
    *point = query.fromPoint;
    return 0;
}

// Each half becomes a running index with five sub-meshes per secondary mesh, so carries work by
// themselves. At level 1, low half 0x0014 is index 9; direction 1 makes it 10, which is 0x0020.
// Level 2 moves by 5, a whole secondary mesh.
std::uint32_t RteNeighbourMesh(std::uint32_t mesh, std::uint16_t level, std::uint16_t crossing) {
    const int step = level == 1 ? 1 : (level == 2 ? 5 : 0);
    auto index = [](std::uint16_t half) { return static_cast<int>(half >> 4) * 5 + (half & 15); };
    auto half = [](int i) { return static_cast<std::uint16_t>((i / 5) * 16 + i % 5); };
    int high = index(static_cast<std::uint16_t>(mesh >> 16)), low = index(static_cast<std::uint16_t>(mesh));
    switch (crossing >> 13) {
        case 1: low += step; break;
        case 2: high -= step; break;
        case 3: high += step; break;
        case 4: low -= step; break;
        default: break;
    }
    // A step below zero has no neighbour; the mesh comes back unchanged.
    if (high < 0 || low < 0) return mesh;
    return static_cast<std::uint32_t>(half(high)) << 16 | half(low);
}

// Follows one link from the cursor and leaves the cursor at the node where the next link begins.
// Returns 0 when done, 0xFFFF when the link is not at the cursor's node, 1 for unreadable data or
// too many hops, 2 or 3 for a missing own or neighbouring block, or the emitter's code.
std::uint16_t RteTraceLinkShape(const RteLinkInfo& info, RteTracePoint* cursor, int direction,
                                const RteTraceEnds& ends, std::vector<RteTracePoint>* list,
                                RteShapeEmitter emit, void* context) {
    list->clear();
    if (info.where != 0) {
        // An access path run.
        cursor->meshHigh = info.pieceMeshHigh;
        cursor->meshLow = info.pieceMeshLow;
        ToBlockMesh(cursor);
        Block k;
        std::uint16_t code = 0;
        if (!OpenBlock(*cursor, &k, &code, 2)) return code;
        const std::uint16_t a = direction == 1 ? info.runFirst : info.runLast;
        const std::uint16_t b = direction == 1 ? info.runLast : info.runFirst;
        std::vector<TableEntry> t;
        if (!PointTable(k, k.At(a), &t)) return 1;
        // The table size serves as "not found"; both run ends must lie in the same record.
        std::size_t ia = t.size(), ib = t.size();
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i].offset == a) ia = i;
            if (t[i].offset == b) ib = i;
        }
        if (ia == t.size() || ib == t.size()) return 1;
        if (!Collect(t, ia, ib, *cursor, list)) return 1;
        // Cross reads the cursor's point, so it must be moved first. The points were collected
        // before that and keep the mesh they lie in.
        cursor->point = b;
        const std::uint16_t crossed = Cross(&k, cursor);
        if (crossed != 0) return crossed;
        return Emit(info, list, emit, context);
    }
    ToBlockMesh(cursor);
    Block k;
    std::uint16_t code = 0;
    if (!OpenBlock(*cursor, &k, &code, 2)) return code;
    std::vector<TableEntry> table;
    for (int pass = 0; pass < kTraceHopsMax; ++pass) {
        Match m;
        // Taken anew in each pass, because Cross may have moved the cursor to another mesh.
        const std::uint32_t blockMesh = static_cast<std::uint32_t>(cursor->meshHigh) << 16 | cursor->meshLow;
        const int found = FindStretch(k, blockMesh, info, ends, cursor->point, direction, &table, &m);
        if (found < 0) return 1;
        // Nothing found on a later pass means that the link has ended, which is the normal finish;
        // on the first pass it was never there.
        if (found == 0) return pass == 0 ? 0xFFFF : 0;
        if (!Collect(table, m.first, m.last, *cursor, list)) return 1;
        // Links in the middle of a section are handed over stretch by stretch, so the emitter may
        // be called several times for one link; kept links gather all their stretches in one list.
        const std::uint16_t r = Emit(info, list, emit, context);
        if (r != 0) return r;
        cursor->point = table[m.last].offset;
        // The trace stops at the section end when it follows the travel, and at the section start
        // when it runs against it.
        if (direction == 1 ? m.endFound : m.startFound) return 0;
        const std::uint16_t crossed = Cross(&k, cursor);
        if (crossed != 0) return crossed;
    }
    return 1;
}

// Returns 0 with the first usable name, else -1 with `*length` 0. No NUL is written, so `name`
// must be read by `*length`.
int RteCrossingName(const RteDetailBlock& block, std::uint16_t point, char name[16], std::uint16_t* length) {
    *length = 0;
    RteDetailSections s;
    if (!RteDetailBlockSections(block, &s) || !s.directory) return -1;
    const Block k{block, s};
    const std::uint8_t* p = k.At(point);
    PointFields pf;
    if (!Fields(k, p, &pf) || !(pf.yWord & kYAttributes)) return -1;
    // The y fields behind the x fields: three turn words first when present.
    const std::uint8_t* q = p + 4;
    // Each set flag from bit 15 down to bit 10 stands for one word after the coordinates: with
    // bits 15 and 12 set, the y fields begin at p + 8.
    for (int bit = 15; bit >= 10; --bit)
        if (pf.xWord & (1u << bit)) q += 2;
    if (pf.yWord & kYTurnRegulations) q += 6;
    std::uint16_t w0 = 0, w1 = 0;
    if (!block.Word(q, &w0) || !block.Word(q + 2, &w1)) return -1;
    // The reference is an 18-bit word offset: lo = 0x0010 with hi = 0x0001 gives 0x10010 words, or
    // 0x20020 bytes, from the directory.
    auto target = [&](std::uint16_t lo, std::uint16_t hi) {
        return s.directory + 2u * (static_cast<std::uint32_t>(hi & 3) << 16 | lo);
    };
    auto tryPair = [&](std::uint16_t lo, std::uint16_t hi) {
        if ((hi & 0xC0) == 0 || ((hi >> 8) & 0x7F) != 0x10) return false;
        const std::uint8_t* t = target(lo, hi);
        std::uint16_t tag = 0;
        // The record is a tag word, a length byte and the text; each part is checked against the
        // block before it is read.
        if (!block.Word(t, &tag) || tag != 0x9F00 || !block.Holds(t + 2, 1)) return false;
        const std::size_t full = t[2];
        if (!block.Holds(t + 3, full)) return false;
        const std::size_t n = plat::Cp932CutLength(std::string_view(reinterpret_cast<const char*>(t + 3), full), 16);
        std::memcpy(name, t + 3, n);
        *length = static_cast<std::uint16_t>(n);
        return true;
    };
    // Value 10 in bits 6 and 7 means that the reference leads to a list of references, their count
    // in bits 8 to 14, of which at most 16 are tried.
    if ((w1 & 0xC0) == 0x80) {
        const std::uint8_t* list = target(w0, w1);
        const int count = std::min(16, (w1 >> 8) & 0x7F);
        for (int i = 0; i < count; ++i) {
            std::uint16_t lo = 0, hi = 0;
            if (!block.Word(list, &lo) || !block.Word(list + 2, &hi)) return -1;
            if (tryPair(lo, hi)) return 0;
            // An entry with both bits set is one word longer, so a wrong step here would misread
            // all entries after it.
            list += (hi & 0xC0) == 0xC0 ? 6 : 4;
        }
        return -1;
    }
    return tryPair(w0, w1) ? 0 : -1;
}

}  // namespace rte
