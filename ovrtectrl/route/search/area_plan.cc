// The search-area planning: growing, widening and shrinking the two sides' rectangles under the
// block budget, the planned parcel list and the traffic mesh list.
#include "search/area_plan.h"

#include <algorithm>
#include <utility>

#include "request/rte_error.h"
#include "search/area_grid.h"

namespace rte {

namespace {

// Chooses the parcels to plan around both section ends within a block budget. RtePlanSearchArea
// selects a rectangle of grid cells per side, widens it toward the other end while the weight is
// low and, once the collected size exceeds the budget, drops the weakest parts until it fits. The
// selection lives in the flags of the two area grids; RteCollectAreaUnits rebuilds the parcel
// lists, the mesh list and the planned words from it after a change. Both grids must be built and
// RteSetPlanPoints called beforehand.
struct SideList {
    std::array<RteAreaParcel, kAreaListMax> parcels{};
    std::uint16_t count = 0;
};

SideList g_lists[2];
std::array<RteAreaMeshEntry, kTrafficMeshListMax> g_meshList{};
RteCellPosition g_o{}, g_d{};

// Side marks in the parcel word of a mesh entry. Side 0 has the higher bit here, whereas in a
// planned word it has the lower one, 0x40 against 0x80.
constexpr std::uint16_t kSideBits[2] = {0x8000, 0x4000};

struct Rect {
    int top, bottom, left, right;
};

int Clamp(int v) { return std::clamp(v, 0, kAreaGridSize - 1); }

// Four bits a side, from the low end north, south, west, east. Pattern 0x2131 around row 6, column
// 9 gives rows 5 to 9 and columns 8 to 11, cut off at the grid's edges.
Rect RectOf(const RteAreaGrid& g, std::uint16_t pattern) {
    const int north = pattern & 0xF, south = (pattern >> 4) & 0xF;
    const int west = (pattern >> 8) & 0xF, east = (pattern >> 12) & 0xF;
    return {Clamp(g.ownRow - north), Clamp(g.ownRow + south), Clamp(g.ownCol - west), Clamp(g.ownCol + east)};
}

std::uint16_t Rounded(std::uint16_t size) { return static_cast<std::uint16_t>((size + 3u) & ~3u); }

// The best eligible part met so far in a shrink search.
struct Kept {
    bool found = false;
    int row = 0, col = 0, part = 0;
    std::uint16_t valueA = 0, size = 0;
};

// Eligible are parts whose flags are exactly the selected bit and mark s: 0x01 for s 0, 0x03 for s
// 1, 0x21 for s 5. The lowest valueA wins, then the smaller size, then the part met first.
void Consider(const RteAreaGrid& g, int row, int col, int part, std::uint16_t s, Kept& kept) {
    const RteAreaCell& c = g.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    if (part < 0 || part >= RteAreaCellPartCount(c)) return;
    if (c.flags[part] != ((1u << s) | 1u) || c.size[part] == 0) return;
    const std::uint16_t v = c.valueA[part], z = c.size[part];
    if (!kept.found || v < kept.valueA || (v == kept.valueA && z < kept.size))
        kept = {true, row, col, part, v, z};
}

// The parts of a border cell at depth d from its outer edges.
void ConsiderBorderCell(const RteAreaGrid& g, int row, int col, const Rect& r, int d, std::uint16_t s,
                        Kept& kept) {
    const RteAreaCell& c = g.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    const int cols = RteAreaCellColumns(c), rows = RteAreaCellRows(c);
    std::array<bool, kAreaCellParts> take{};
    auto takeRow = [&](int subrow) {
        if (subrow < 0 || subrow >= rows) return;
        for (int sc = 0; sc < cols; ++sc)
            if (subrow * cols + sc < kAreaCellParts) take[static_cast<std::size_t>(subrow * cols + sc)] = true;
    };
    auto takeCol = [&](int subcol) {
        if (subcol < 0 || subcol >= cols) return;
        for (int sr = 0; sr < rows; ++sr)
            if (sr * cols + subcol < kAreaCellParts) take[static_cast<std::size_t>(sr * cols + subcol)] = true;
    };
    // Part rows count northward, so the top edge starts from the highest one: in a 2 x 2 cell,
    // depth 0 takes parts 2 and 3. A corner cell lies on two edges, and take keeps a part from
    // being considered twice.
    if (row == r.top) takeRow(rows - 1 - d);
    if (row == r.bottom) takeRow(d);
    if (col == r.left) takeCol(d);
    if (col == r.right) takeCol(cols - 1 - d);
    for (int k = 0; k < kAreaCellParts; ++k)
        if (take[static_cast<std::size_t>(k)]) Consider(g, row, col, k, s, kept);
}

// One pass over the border of the rectangle, depth by depth.
Kept BorderPass(const RteAreaGrid& g, Rect& r, std::uint16_t s) {
    // An edge on the own row or column moves out by one, so a rectangle shrunk to the own cell is
    // searched as the 3 x 3 block around it. The caller's rectangle changes with it.
    if (r.top == g.ownRow) r.top = Clamp(r.top - 1);
    if (r.bottom == g.ownRow) r.bottom = Clamp(r.bottom + 1);
    if (r.left == g.ownCol) r.left = Clamp(r.left - 1);
    if (r.right == g.ownCol) r.right = Clamp(r.right + 1);
    Kept kept;
    // Stops at the first depth that yields a part, so outer layers go before inner ones.
    for (int d = 0; d < kAreaCellParts && !kept.found; ++d)
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col) {
                if (row != r.top && row != r.bottom && col != r.left && col != r.right) continue;
                ConsiderBorderCell(g, row, col, r, d, s, kept);
            }
    return kept;
}

void SortByFlags(RteAreaParcel* list, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (list[j].flags > list[i].flags) std::swap(list[i], list[j]);
}

void SortPlanned(std::uint32_t* list, std::size_t n) {
    // The mask leaves out the side bits and the size byte, so the order goes by marks alone.
    auto marks = [](std::uint32_t e) { return (e >> 16) & 0x3F; };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (marks(list[j]) > marks(list[i])) std::swap(list[i], list[j]);
}

// The own mark 0x40 would collide with a side bit in the planned word, so 0x41 becomes 0x21 and
// the own parcel ranks with the neighbours.
std::uint16_t PlannedFlags(std::uint16_t flags) {
    return flags > 0x3F ? static_cast<std::uint16_t>((flags & 1) | 0x20) : flags;
}

// Lists a side's selected parts (each parcel once, with its highest marks), sorts and cuts the
// list; returns the side's weight.
std::uint16_t ListSide(std::uint16_t side) {
    const RteAreaGrid& g = RteAreaGridOf(side);
    SideList& l = g_lists[side];
    l.count = 0;
    for (int row = 0; row < kAreaGridSize; ++row)
        for (int col = 0; col < kAreaGridSize; ++col) {
            const RteAreaCell& c = g.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            for (int k = 0; k < RteAreaCellPartCount(c); ++k) {
                if (!(c.flags[k] & kAreaSelected)) continue;
                const RteAreaParcel e{static_cast<std::uint16_t>(c.firstParcel + k), c.size[k], c.flags[k],
                                      c.valueA[k], static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(row)};
                auto* end = l.parcels.begin() + l.count;
                auto* it = std::find_if(l.parcels.begin(), end, [&](const RteAreaParcel& p) { return p.parcel == e.parcel; });
                if (it != end) {
                    // A shared parcel turns up in several cells; the entry with the strongest
                    // marks stays, together with that cell's place.
                    if (e.flags > it->flags) *it = e;
                } else if (l.count < kAreaListMax) {
                    l.parcels[l.count++] = e;
                }
            }
        }
    SortByFlags(l.parcels.data(), l.count);
    std::uint32_t weight = 0, total = 0;
    bool weightDone = false;
    // The cut waits for a weight of 9 over at least five parcels and a rounded size total of 300,
    // and falls on entries marked no higher than the outer ring. Sorting has put those last. If
    // five entries give weight 9 and total 280, a sixth with flags 1 and size 21 brings 304 and is
    // cut.
    for (std::uint16_t i = 0; i < l.count; ++i) {
        const RteAreaParcel& e = l.parcels[i];
        total += Rounded(e.size);
        if (weightDone && e.flags <= 3 && total >= 300) {
            l.count = i;
            break;
        }
        if (!weightDone) {
            weight += e.valueA;
            if (weight >= 9 && i >= 4) {
                weightDone = true;
                if (e.flags <= 3 && total >= 300) {
                    l.count = i;
                    break;
                }
            }
        }
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(weight, 0xFFFF));
}

}  // namespace

void RteSetPlanPoints(const RteCellPosition& o, const RteCellPosition& d) {
    g_o = o;
    g_d = d;
}

const std::array<RteAreaParcel, kAreaListMax>& RteAreaParcels(std::uint16_t side) {
    return g_lists[side == 0 ? 0 : 1].parcels;
}
std::uint16_t RteAreaParcelCount(std::uint16_t side) { return g_lists[side == 0 ? 0 : 1].count; }
const std::array<RteAreaMeshEntry, kTrafficMeshListMax>& RteAreaMeshList() { return g_meshList; }

void RteOppositeOctants(std::uint16_t* oDirection, std::uint16_t* dDirection) {
    const std::uint16_t d = RtePosDirection(1, &g_o, &g_d, nullptr, nullptr);
    if (oDirection) *oDirection = d;
    if (dDirection) {
        // Four octants on, wrapped into 1..8: 2 gives 6, 8 gives 4, and 4 gives 0, which stands
        // for 8.
        const std::uint16_t opposite = static_cast<std::uint16_t>((d + 4) & 7);
        *dDirection = opposite == 0 ? 8 : opposite;
    }
}

// Widens the sides facing the octant by one cell, three for a straight direction and two for a
// diagonal one. Octant 2 turns 0x1111 into 0x2112. A side stops at 15, so nothing carries into the
// next one.
std::uint16_t RteWidenPattern(std::uint16_t octant, std::uint16_t pattern) {
    enum : unsigned { kNorth = 0, kSouth = 4, kWest = 8, kEast = 12 };
    auto widen = [&](unsigned shift) {
        const unsigned n = (pattern >> shift) & 0xF;
        if (n < 15) pattern = static_cast<std::uint16_t>((pattern & ~(0xFu << shift)) | (n + 1) << shift);
    };
    switch (octant) {
    case 1: widen(kEast); widen(kSouth); widen(kNorth); break;
    case 2: widen(kEast); widen(kNorth); break;
    case 3: widen(kEast); widen(kNorth); widen(kWest); break;
    case 4: widen(kNorth); widen(kWest); break;
    case 5: widen(kSouth); widen(kNorth); widen(kWest); break;
    case 6: widen(kSouth); widen(kWest); break;
    case 7: widen(kWest); widen(kEast); widen(kSouth); break;
    default: widen(kEast); widen(kSouth); break;
    }
    return pattern;
}

// Adds the selected bit and keeps the other marks, by which shrinking later ranks the parts. 0
// means that the rectangle held nothing new.
std::uint16_t RteGrowArea(std::uint16_t pattern, std::uint16_t side) {
    RteAreaGrid& g = RteAreaGridOf(side);
    const Rect r = RectOf(g, pattern);
    std::uint16_t added = 0;
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) {
            RteAreaCell& c = g.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            for (int k = 0; k < RteAreaCellPartCount(c); ++k)
                if (!(c.flags[k] & kAreaSelected)) {
                    c.flags[k] |= kAreaSelected;
                    added = 1;
                }
        }
    return added;
}

// Returns the rank s of the part it found, and deselects that part only when s equals step.
// Otherwise the answer serves as the step of a later call: with step 0 and only inner-ring parts
// left, it returns 2 and drops nothing, and the next call with step 2 can drop one.
std::uint16_t RteShrinkArea(std::uint16_t side, std::uint16_t step, std::uint16_t pattern) {
    RteAreaGrid& g = RteAreaGridOf(side);
    Rect r = RectOf(g, pattern);
    std::uint16_t s = 0;
    Kept kept;
    for (;;) {
        kept = BorderPass(g, r, s);
        if (kept.found) break;
        // At step 1 the outer ring is tried on the same border before the rectangle shrinks,
        // because that ring lies two cells out, beyond the 3 x 3 block searched at the end.
        if (step == 1 && s == 0) {
            s = 1;
            continue;
        }
        // One cell inwards on every side, never past the own cell.
        r = {std::min(r.top + 1, static_cast<int>(g.ownRow)), std::max(r.bottom - 1, static_cast<int>(g.ownRow)),
             std::min(r.left + 1, static_cast<int>(g.ownCol)), std::max(r.right - 1, static_cast<int>(g.ownCol))};
        // Once the rectangle is down to the own cell, s rises one at a time up to step + 1, and
        // BorderPass opens the 3 x 3 block again for each.
        if (r.top < r.bottom || r.left < r.right) continue;
        if (s <= step) {
            ++s;
            continue;
        }
        // The 7 x 7 cells around the own cell, every part, step by step.
        for (; s <= 5 && !kept.found; ++s) {
            for (int row = g.ownRow - 3; row <= g.ownRow + 3; ++row)
                for (int col = g.ownCol - 3; col <= g.ownCol + 3; ++col) {
                    if (row < 0 || row >= kAreaGridSize || col < 0 || col >= kAreaGridSize) continue;
                    for (int k = 0; k < kAreaCellParts; ++k) Consider(g, row, col, k, s, kept);
                }
            if (kept.found) break;
        }
        if (!kept.found) return kShrinkExhausted;
        break;
    }
    if (s == step)
        g.cells[static_cast<std::size_t>(kept.row)][static_cast<std::size_t>(kept.col)].flags[kept.part] &=
            static_cast<std::uint16_t>(~kAreaSelected);
    return s;
}

// A count of 0 clears the list; another value appends to it, which is how the second side joins
// the first. A mesh is listed once, for the first parcel that names it, and entries beyond the
// list's room are dropped.
void RteBuildAreaMeshList(std::uint16_t* count, std::uint32_t parcelCount, std::uint16_t side) {
    const std::uint16_t sd = side == 0 ? 0 : 1;
    const RteAreaGrid& g = RteAreaGridOf(sd);
    const SideList& l = g_lists[sd];
    const std::uint32_t base = g.pointMesh & 0xFFF0FFF0u;
    auto keyOf = [&](int col, int row) {
        // Unsigned wrap-around turns a negative offset into a subtraction, and a step past index 7
        // carries into the primary index: 0x00700000 + 0x00100000 = 0x00800000.
        return base + (static_cast<std::uint32_t>(col - g.ownCol) << 20) + (static_cast<std::uint32_t>(g.ownRow - row) << 4);
    };
    auto listed = [&](std::uint32_t key) {
        for (std::uint16_t i = 0; i < *count; ++i)
            if (g_meshList[i].key == key) return true;
        return false;
    };
    auto add = [&](std::uint16_t parcel, std::uint32_t key) {
        if (*count >= kTrafficMeshListMax || listed(key)) return;
        g_meshList[*count] = {static_cast<std::uint16_t>(parcel | kSideBits[sd]), key};
        ++*count;
    };
    const std::uint32_t n = std::min<std::uint32_t>(parcelCount, l.count);
    if (*count == 0) {
        g_meshList.fill(RteAreaMeshEntry{});
        if (n > 0) add(l.parcels[0].parcel, keyOf(l.parcels[0].col, l.parcels[0].row));
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const RteAreaParcel& p = l.parcels[i];
        add(p.parcel, keyOf(p.col, p.row));
        if (g.cells[p.row][p.col].type != kAreaCellShared) continue;
        for (int row = 0; row < kAreaGridSize; ++row)
            for (int col = 0; col < kAreaGridSize; ++col) {
                const RteAreaCell& c = g.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
                if ((row != p.row || col != p.col) && c.type != 0 && c.firstParcel == g.cells[p.row][p.col].firstParcel)
                    add(p.parcel, keyOf(col, row));
            }
    }
}

// A null weight leaves its side out. The side lists come first because the mesh list and the plan
// use their shortened counts. planned needs room for kPlannedMax entries and the end mark; when it
// overflows, the answer is 0 and the weights stay unwritten.
std::uint16_t RteCollectAreaUnits(std::uint16_t* oWeight, std::uint16_t* dWeight, std::uint32_t* planned) {
    std::uint16_t* weights[2] = {oWeight, dWeight};
    std::uint16_t w[2] = {0, 0};
    for (std::uint16_t side = 0; side < 2; ++side) {
        g_lists[side].count = 0;
        if (weights[side]) w[side] = ListSide(side);
    }
    std::uint16_t meshCount = 0;
    for (std::uint16_t side = 0; side < 2; ++side)
        if (weights[side]) RteBuildAreaMeshList(&meshCount, g_lists[side].count, side);

    std::size_t n = 0;
    std::uint32_t total = 0;
    planned[0] = kPlannedEnd;
    for (std::uint16_t side = 0; side < 2; ++side) {
        const SideList& l = g_lists[side];
        for (std::uint16_t i = 0; i < l.count; ++i) {
            const RteAreaParcel& e = l.parcels[i];
            const std::uint32_t flags = PlannedFlags(e.flags);
            const std::uint32_t sizeByte = static_cast<std::uint32_t>(e.size & 0xFF) << 24;
            if (side == 1) {
                // A parcel that side 0 already planned gets both side bits and the joined marks,
                // and its size isn't counted again.
                auto* end = planned + n;
                auto* it = std::find_if(planned, end, [&](std::uint32_t p) { return (p & 0xFFFF) == e.parcel; });
                if (it != end) {
                    *it |= (flags | 0xC0) << 16;
                    continue;
                }
            }
            if (n >= kPlannedMax) {
                RteSetError(kErrPlanTooLong);
                planned[n] = kPlannedEnd;
                return 0;
            }
            // Size 20, flags 0x41 and parcel 0x0123 on side 0 give 0x14610123: the size's low
            // eight bits, 0x21 with side bit 0x40, then the parcel.
            planned[n++] = sizeByte | (flags | (side == 0 ? 0x40u : 0x80u)) << 16 | e.parcel;
            total += Rounded(e.size);
        }
    }
    planned[n] = kPlannedEnd;
    if (oWeight) *oWeight = w[0];
    if (dWeight) *dWeight = w[1];
    SortPlanned(planned, n);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(total, 0xFFFF));
}

// Pattern 0xFFFF starts from the default and may grow, 0 leaves the side out, and another pattern
// is used as it stands. Passes widen growing sides while their weight is below 8 and end when one
// selects nothing new. The first total above the budget switches to shrinking, and no growth
// follows.
std::uint16_t RtePlanSearchArea(std::uint16_t oPattern, std::uint16_t dPattern, std::uint16_t budget,
                                std::uint32_t* planned) {
    std::uint16_t octant[2] = {0, 0};
    RteOppositeOctants(&octant[0], &octant[1]);
    std::uint16_t pattern[2] = {oPattern, dPattern};
    bool grows[2] = {false, false}, takesPart[2] = {true, true};
    for (int s = 0; s < 2; ++s) {
        if (pattern[s] == kAreaNoPattern) {
            pattern[s] = kAreaDefaultPattern;
            grows[s] = true;
        } else if (pattern[s] == 0) {
            takesPart[s] = false;
        }
    }
    planned[0] = kPlannedEnd;
    std::uint16_t weight[2] = {0, 0};
    std::uint16_t total = 0;
    for (int pass = 0;; ++pass) {
        bool added = false;
        for (std::uint16_t s = 0; s < 2; ++s) {
            if (!takesPart[s] || weight[s] >= 8) continue;
            if (pass > 0 && !grows[s]) continue;
            if (pass > 0) pattern[s] = RteWidenPattern(octant[s], pattern[s]);
            if (RteGrowArea(pattern[s], s)) added = true;
        }
        if (pass > 0 && !added) return total;
        auto collect = [&] {
            return RteCollectAreaUnits(takesPart[0] ? &weight[0] : nullptr, takesPart[1] ? &weight[1] : nullptr,
                                       planned);
        };
        total = collect();
        if (total <= budget) continue;
        std::uint16_t step[2] = {0, 0};
        while (total > budget) {
            if (step[0] == kShrinkExhausted && step[1] == kShrinkExhausted) return 0;
            std::uint16_t side = 0;
            // The side at the lower step gives way first, so weak marks go on both sides before
            // stronger ones go on either. At equal steps the heavier side gives, and side 1 on a
            // tie.
            if (step[0] == kShrinkExhausted || step[0] != step[1])
                side = step[1] < step[0] ? 1 : 0;
            else
                side = weight[1] < weight[0] ? 0 : 1;
            step[side] = RteShrinkArea(side, step[side], pattern[side]);
            total = collect();
        }
        // A side left without weight makes the plan fail: the answer is 0 although planned still
        // holds a list, so callers must go by the return value.
        for (int s = 0; s < 2; ++s)
            if (takesPart[s] && weight[s] == 0) return 0;
        return total;
    }
}

}  // namespace rte
