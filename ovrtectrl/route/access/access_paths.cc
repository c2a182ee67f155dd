// The access area: the access tables of the sections, the path records written from the access
// search's label chains, and the candidates made from table entries.
#include "access/access_paths.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "link/link_geometry.h"

namespace rte {

namespace {

// Keeps one fixed byte area in which the section tables come first and variable-length path
// records follow, read and written as little-endian 16-bit words. RteAccessInit empties it,
// RteExtractAccessPath turns the label chains of a finished search run into path records with
// table entries that point at them, and RteAccessCandidates reads such entries back as candidates.
// The used length g_used is shared by the sections, so records pile up until the next init.
// Extraction has to follow its search run directly, because it reads the labels and detail blocks
// still held in the work area.
std::array<std::uint8_t, kAccessAreaBytes> g_area{};
std::size_t g_used = 0;
constexpr std::size_t kTablesBytes = kAccessTables * kAccessTableBytes;  // 9264

// Stores the low byte first whatever the byte order of the host. There is no range check here, so
// the caller must know that both bytes lie inside the area.
void Put16(std::size_t at, std::uint16_t v) {
    g_area[at] = static_cast<std::uint8_t>(v);
    g_area[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t Get16(std::size_t at) { return static_cast<std::uint16_t>(g_area[at] | g_area[at + 1] << 8); }
void Put32(std::size_t at, std::uint32_t v) {
    Put16(at, static_cast<std::uint16_t>(v));
    Put16(at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::size_t TableAt(std::uint16_t section) { return static_cast<std::size_t>(section) * kAccessTableBytes; }
// Skips the two count words, then the O half for side 1. Section 1, side 1, entry 2 gives 772 + 4
// + 384 + 48 = 1208.
std::size_t EntryAt(std::uint16_t section, std::uint16_t side, std::uint16_t i) {
    return TableAt(section) + 4 + (side ? kAccessEntriesPerSide * kAccessEntryBytes : 0) + i * kAccessEntryBytes;
}

struct PointXY {
    int x = 0, y = 0;
    std::uint16_t xWord = 0;
};
// Splits a point into its 10-bit coordinates but also keeps the whole x word, because its upper
// bits carry the node and crossing flags that later decide where a run ends.
bool XY(const RteDetailBlock& b, const std::uint8_t* p, PointXY* out) {
    std::uint16_t yWord = 0;
    if (!b.Word(p, &out->xWord) || !b.Word(p + 2, &yWord)) return false;
    out->x = out->xWord & 0x3FF;
    out->y = yWord & 0x3FF;
    return true;
}

// Turns a pointer into a word offset from the block's directory, which stays meaningful after the
// block has moved or been unloaded. The pointer must belong to that same slot.
std::uint16_t OffsetIn(const RteAccessWork& w, std::uint16_t slot, const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p - w.sections[slot].directory) / 2);
}

// Writes the path record of the label chain ending at `last`; its offset in the area, or
// SIZE_MAX when it does not fit.
std::size_t WritePath(const RteAccessWork& w, std::uint32_t last, std::uint16_t side, const RteAccessSection& s,
                      std::uint32_t* metres) {
    // The parent links lead from the reached label back to the seed. The size test bounds the walk
    // by the size of the label pool, so a damaged chain cannot loop for ever.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t l = last; l != kNoLabel && chain.size() < kAccessLabels; l = w.labels[l].parent) chain.push_back(l);
    // An O path is stored from the route point outwards, hence the reversal. A D path is stored
    // towards the route point, which is the order the parent links already give.
    if (side == 0) std::reverse(chain.begin(), chain.end());
    struct Seg {
        std::uint16_t slot;
        const std::uint8_t *a, *b;
        std::uint16_t dirFlag;
    };
    std::vector<Seg> segs;
    for (std::uint32_t l : chain) {
        const RteAccessLabel& x = w.labels[l];
        const std::uint8_t* far = x.node + 2 * x.words;
        // The D side search ran against the travel direction, so the ends of its segments are
        // exchanged here and the stored points follow the direction of travel.
        segs.push_back(side == 0 ? Seg{x.slot, x.node, far, x.dirFlag} : Seg{x.slot, far, x.node, x.dirFlag});
    }
    if (segs.empty()) return SIZE_MAX;
    const std::size_t at = g_used;
    // Header.
    std::size_t p = at + 20;
    // Tested before each write that moves p. A single-segment path takes 20 + 8 + 12 + 2 * 4 = 48
    // bytes. When room runs out the function returns without touching g_used, so the half-written
    // record is simply overwritten by the next one.
    const auto room = [&](std::size_t n) { return p + n <= kAccessAreaBytes; };
    if (!room(0)) return SIZE_MAX;
    std::fill(g_area.begin() + static_cast<std::ptrdiff_t>(at), g_area.begin() + static_cast<std::ptrdiff_t>(at + 20), 0);
    const RteDetailBlock& b0 = w.grid.blocks[segs[0].slot];
    PointXY first;
    XY(b0, segs[0].a, &first);
    // The route point's tag, mesh and foot are stored for O paths only; on the D side these header
    // words stay zero.
    if (side == 0) {
        Put16(at, s.oTag);
        Put32(at + 2, w.grid.meshes[segs[0].slot]);
        Put16(at + 6, static_cast<std::uint16_t>(w.pointX));
        Put16(at + 8, static_cast<std::uint16_t>(w.pointY));
        Put16(at + 10, OffsetIn(w, segs[0].slot, segs[0].a));
    }
    std::uint16_t flags = 1, pieces = 0;
    std::uint32_t total = 0;
    std::size_t piece = 0, run = 0;
    std::uint32_t runLength = 0;
    std::uint16_t runFlags = 1, runPoints = 0, runFirst = 0;
    bool runOpen = false;
    bool firstRun = true;
    std::uint32_t firstRunLength = 0;
    int prevSlot = -1;
    const auto addPoint = [&](const PointXY& q) {
        if (!room(4)) return false;
        Put16(p, static_cast<std::uint16_t>(q.x));
        Put16(p + 2, static_cast<std::uint16_t>(q.y));
        p += 4;
        ++runPoints;
        return true;
    };
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const Seg& g = segs[i];
        const RteDetailBlock& b = w.grid.blocks[g.slot];
        PointXY a, e;
        if (!XY(b, g.a, &a) || !XY(b, g.b, &e)) return SIZE_MAX;
        // A change of block opens a new piece, since word offsets and coordinates count within one
        // block. Its run count starts at 0 and is raised as runs are closed.
        if (static_cast<int>(g.slot) != prevSlot) {
            if (!room(8)) return SIZE_MAX;
            piece = p;
            Put32(p, w.grid.meshes[g.slot]);
            Put32(p + 4, 0);
            p += 8;
            ++pieces;
            prevSlot = g.slot;
            runOpen = false;
        }
        // Reserves the 12-byte run header now and fills it when the run closes, because its
        // length, flags and point count are known only then.
        if (!runOpen) {
            if (!room(12)) return SIZE_MAX;
            run = p;
            p += 12;
            runLength = 0;
            runFlags = 1;
            runPoints = 0;
            runFirst = OffsetIn(w, g.slot, g.a);
            runOpen = true;
        }
        runLength += RteDetailStepLength(b, a.x, a.y, e.x, e.y);
        // The flag survives only if every segment of the run has it; one segment without it clears
        // it for the run and, further down, for the whole path.
        runFlags &= g.dirFlag;
        if (!addPoint(a)) return SIZE_MAX;
        // Each segment adds its start point and just the last one its end point too, so a run of
        // three segments holds four points. The next run repeats that end point as its own start.
        const bool ends = (e.xWord & (kXNextNode | kXCrossing)) || i + 1 == segs.size() ||
                          segs[i + 1].slot != g.slot;
        if (ends) {
            if (!addPoint(e)) return SIZE_MAX;
            Put16(run, runFirst);
            Put16(run + 2, OffsetIn(w, g.slot, g.b));
            Put16(run + 4, static_cast<std::uint16_t>(std::min<std::uint32_t>(runLength, 0xFFFF)));
            Put16(run + 6, runFlags);
            Put16(run + 8, runPoints);
            Put16(run + 10, 0);
            Put32(piece + 4, static_cast<std::uint32_t>(Get16(piece + 4) | Get16(piece + 6) << 16) + 1);
            total += runLength;
            flags &= runFlags;
            if (firstRun) firstRunLength = runLength;
            firstRun = false;
            runOpen = false;
        }
    }
    if (side == 0) {
        // Measures from the stored start of the path to the foot. A first run of 120 m with the
        // foot 45 m along it leaves 75; a foot farther off than the run is long gives 0 rather
        // than wrapping.
        const std::uint32_t toFoot = RteDetailStepLength(b0, first.x, first.y, w.pointX, w.pointY);
        Put16(at + 12, static_cast<std::uint16_t>(firstRunLength > toFoot ? firstRunLength - toFoot : 0));
    }
    Put16(at + 14, flags);
    Put16(at + 16, pieces);
    Put16(at + 18, static_cast<std::uint16_t>(std::min<std::uint32_t>(total, 0xFFFF)));
    // The record counts as written from here on; earlier returns leave the used length as it was.
    g_used = p;
    *metres = total;
    return at;
}

}  // namespace

const std::array<std::uint8_t, kAccessAreaBytes>& RteAccessArea() { return g_area; }
std::size_t RteAccessAreaUsed() { return g_used; }

void RteAccessInit() {
    g_area.fill(0);
    g_used = kTablesBytes;
}

// Writes one path record per result that the run found and one table entry per exit link of that
// result. Several entries can therefore share a record. Running out of area or of table entries
// drops the later results silently, which is why the order of the results matters.
int RteExtractAccessPath(std::uint16_t section, std::uint16_t side, const RteAccessWork& w,
                         const RteAccessSection& s) {
    if (section >= kAccessTables) return 1;
    // Keeps records out of the table region even if RteAccessInit has not run yet.
    if (g_used < kTablesBytes) g_used = kTablesBytes;
    // The two arrays run in parallel: list 0 belongs to the target and list i + 1 to exits[i]. The
    // third exit goes before the second, so it gets its place first when space is short.
    const std::uint32_t results[5] = {w.target, w.exits[0], w.exits[2], w.exits[1], w.exits[3]};
    const std::size_t lists[5] = {0, 1, 3, 2, 4};
    for (int r = 0; r < 5; ++r) {
        if (results[r] == kNoLabel) continue;
        if (kAccessAreaBytes - g_used < kAccessPathReserve) break;
        std::uint32_t metres = 0;
        const std::size_t at = WritePath(w, results[r], side, s, &metres);
        if (at == SIZE_MAX) break;
        const RteExitLinkList& list = w.exitLinks[lists[r]];
        for (std::uint16_t k = 0; k < list.count; ++k) {
            const std::uint16_t n = Get16(TableAt(section) + 2 * side);
            if (n >= kAccessEntriesPerSide) break;
            const RteExitLink& x = list.entries[k];
            const RteDetailBlock& b = w.grid.blocks[x.slot];
            RteAccessLabel probe;
            probe.node = x.node;
            probe.words = x.words;
            probe.slot = x.slot;
            // The upper-level link in the direction of travel and its entry point.
            const std::uint8_t* start = side ? x.node + 2 * x.words : x.node;
            const std::int16_t words = side ? static_cast<std::int16_t>(-x.words) : x.words;
            const std::int32_t link = RteUpperLinkOf(w, b, words, start);
            // A link without an upper-level number is of no use to the upper search, so it gets no
            // entry.
            if (link < 0) continue;
            PointXY e;
            XY(b, x.node, &e);
            std::uint16_t attr = 0, flags = 0;
            // Steps back to the header of the link record to fetch its attribute word; attr stays
            // 0 when there is no way back.
            const int back = RteDetailPointStep(b, 4, x.node);
            if (back != 0) RteReadLinkHeader(b, x.node + 2 * back, &attr, &flags);
            const std::size_t ea = EntryAt(section, side, n);
            const std::uint16_t from = OffsetIn(w, x.slot, x.node);
            const std::uint16_t to = static_cast<std::uint16_t>(from + x.words);
            const std::uint32_t mesh = w.grid.meshes[x.slot];
            const std::uint16_t entry[12] = {1,
                                             static_cast<std::uint16_t>(at / 2),
                                             RteDetailParcelOf(b, start, words),
                                             static_cast<std::uint16_t>(link),
                                             static_cast<std::uint16_t>(std::min<std::uint32_t>(metres / 16, 0xFFFF)),
                                             static_cast<std::uint16_t>(mesh),
                                             static_cast<std::uint16_t>(mesh >> 16),
                                             static_cast<std::uint16_t>(e.x),
                                             static_cast<std::uint16_t>(e.y),
                                             side ? to : from,
                                             side ? from : to,
                                             attr};
            for (int i = 0; i < 12; ++i) Put16(ea + 2 * i, entry[i]);
            Put16(TableAt(section) + 2 * side, static_cast<std::uint16_t>(n + 1));
        }
        // Reaching the other point from the O side completes the section, so the remaining exits
        // are not written. Parcel and link 0xFFFF mark the entry as a join and keep it out of the
        // ordinary candidates.
        if (r == 0 && side == 0) {
            // The join: the D half names the O side's path that reached the D point's link.
            const std::uint16_t n = Get16(TableAt(section) + 2);
            if (n < kAccessEntriesPerSide) {
                const std::size_t ea = EntryAt(section, 1, n);
                std::fill(g_area.begin() + static_cast<std::ptrdiff_t>(ea),
                          g_area.begin() + static_cast<std::ptrdiff_t>(ea + kAccessEntryBytes), 0);
                Put16(ea, 1);
                Put16(ea + 2, static_cast<std::uint16_t>(at / 2));
                Put16(ea + 4, 0xFFFF);
                Put16(ea + 6, 0xFFFF);
                Put16(ea + 8, static_cast<std::uint16_t>(std::min<std::uint32_t>(metres / 16, 0xFFFF)));
                Put32(ea + 10, w.otherMesh);
                Put16(ea + 14, static_cast<std::uint16_t>(w.otherX));
                Put16(ea + 16, static_cast<std::uint16_t>(w.otherY));
                Put16(TableAt(section) + 2, static_cast<std::uint16_t>(n + 1));
            }
            return 0;
        }
    }
    return 1;
}

// Needs room for one element beyond the returned count, because an end mark is written behind the
// last candidate, also when nothing was added. An out-of-range section returns early and writes no
// end mark.
std::uint16_t RteAccessCandidates(std::uint16_t op, std::uint16_t section, std::uint16_t count,
                                  RteCandidate* out) {
    if (section >= kAccessTables) return count;
    const std::uint16_t side = (op == kAccessOpD || op == kAccessOpLastD) ? 1 : 0;
    const std::uint16_t n = std::min<std::uint16_t>(Get16(TableAt(section) + 2 * side), kAccessEntriesPerSide);
    const bool lastOnly = op == kAccessOpLastO || op == kAccessOpLastD;
    // With the last-entry operations the loop sees just entry n - 1; with an empty half it sees
    // none.
    const std::uint16_t from = lastOnly ? (n ? n - 1 : 0) : 0;
    for (std::uint16_t i = from; i < n && count < kDirectedCandidates; ++i) {
        const std::size_t ea = EntryAt(section, side, i);
        const std::uint16_t parcel = Get16(ea + 4), link = Get16(ea + 6);
        // Join entries have no upper-level link, so they come through only when the last entry is
        // asked for by name.
        if (link == 0xFFFF && !lastOnly) continue;
        bool dup = false;
        for (std::uint16_t k = 0; k < count; ++k) dup |= out[k].parcel == parcel && out[k].link == link;
        if (dup) continue;
        RteCandidate c;
        // Presets the fields to all ones, so those not assigned below read as absent.
        std::memset(&c, 0xFF, sizeof c);
        c.segment = nullptr;
        // Back from 2-byte units to a byte offset in the area: 4632 becomes 9264, the first record
        // behind the tables.
        c.accessPath = 2u * Get16(ea + 2);
        c.parcel = parcel;
        c.link = link;
        c.accessLength = Get16(ea + 8);
        c.mesh = static_cast<std::uint32_t>(Get16(ea + 10)) | static_cast<std::uint32_t>(Get16(ea + 12)) << 16;
        c.footX = Get16(ea + 14);
        c.footY = Get16(ea + 16);
        c.fromPoint = Get16(ea + 18);
        c.toPoint = Get16(ea + 20);
        c.attr = Get16(ea + 22);
        c.distance = 0;
        c.flags = 0;
        c.pointCode = 0;
        c.rank = 3;
        c.upperDistance = 0xFFFF;
        out[count++] = c;
    }
    out[count] = RteCandidate{};
    out[count].parcel = kCandidateEnd;
    return count;
}

}  // namespace rte
