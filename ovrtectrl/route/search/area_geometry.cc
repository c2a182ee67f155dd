// The grid of the route search: the implementation.
#include "search/area_geometry.h"

#include <cstdint>

#include "geodata/geometry.h"

namespace rte {

namespace {

constexpr std::uint32_t kListEnd = 0xFFFFFFFF;
constexpr std::uint16_t kSecondaryStep = 0x10;
constexpr std::uint16_t kPrimaryStep = 0x80;
constexpr std::int32_t kCellUnits = 512;
constexpr std::int32_t kHalfSecondary = 1280;  // half of the 2,560 units of a secondary mesh

// A mesh word holds one axis: the primary mesh from bit 7 up, the secondary index 0 to 7 in bits 4
// to 6, and the cell 0 to 4 in the low four bits.
std::int64_t Primary(std::uint16_t w) { return w >> 7; }
std::int64_t Secondary(std::uint16_t w) { return (w >> 4) & 7; }
std::int64_t Fifth(std::uint16_t w) { return w & 0xF; }

std::uint32_t Key(std::uint16_t x, std::uint16_t y) {
    return static_cast<std::uint32_t>(x) << 16 | y;
}

// One cell forward (east or north) and back (west or south) in a mesh word.
std::uint16_t Forward(std::uint16_t w) {
    // The cell digit runs to 4, not 15, so the carry is made by hand. Secondary index 7 then
    // overflows into the primary by itself: 0x74 becomes 0x80.
    if (Fifth(w) >= 4) return static_cast<std::uint16_t>((w & ~0xFu) + kSecondaryStep);
    return static_cast<std::uint16_t>(w + 1);
}
std::uint16_t Back(std::uint16_t w) {
    // The borrow mirrors Forward: 0x80 + 4 - 0x10 gives 0x74, the last cell of the mesh before.
    if (Fifth(w) == 0) return static_cast<std::uint16_t>(w + 4 - kSecondaryStep);
    return static_cast<std::uint16_t>(w - 1);
}

// Directions count anticlockwise in eighths from 1, east, to 8, south-east; a diagonal satisfies
// one test on each axis.
bool MovesEast(std::uint16_t d) { return d == 1 || d == 2 || d == 8; }
bool MovesWest(std::uint16_t d) { return d == 4 || d == 5 || d == 6; }
bool MovesNorth(std::uint16_t d) { return d == 2 || d == 3 || d == 4; }
bool MovesSouth(std::uint16_t d) { return d == 6 || d == 7 || d == 8; }

struct AxisDistance {
    std::uint32_t distance;
    bool positive;  // b lies east or north of a
};

// k is the signed number of cells from a to b, with 8 secondaries to a primary and 5 cells to a
// secondary. With 2 steps per cell of 256 units each, 0x74 at 400 to 0x80 at 100 gives k = 1 and a
// distance of 0 - 1 + 2 = 1.
AxisDistance Axis(std::uint16_t wa, std::uint16_t ina, std::uint16_t wb, std::uint16_t inb,
                  std::int64_t perCell, std::int64_t step) {
    const std::int64_t k = ((Primary(wb) - Primary(wa)) * 8 - Secondary(wa) + Secondary(wb)) * 5 -
                           Fifth(wa) + Fifth(wb);
    const std::int64_t qa = ina / step;
    const std::int64_t qb = inb / step;
    std::int64_t d;
    bool positive;
    if (k > 0) {
        d = qb - qa + perCell * k;
        positive = true;
    } else if (k < 0) {
        d = qa - qb + perCell * -k;
        positive = false;
    } else {
        // Inside one cell the difference is taken before the division, so 250 and 260 are 0 steps
        // of 256 apart, where subtracting the quotients would give 1. Equal positions count as not
        // positive.
        d = (ina > inb ? ina - inb : inb - ina) / step;
        positive = ina < inb;
    }
    // At the coarse scale a cell counts 125 while in-cell steps reach 127: two points a few
    // units apart across a cell border would come out below zero.
    if (d < 0) d = 0;
    if (d > 0xFFFFFFFF) d = 0xFFFFFFFF;
    return {static_cast<std::uint32_t>(d), positive};
}

// Added to the reference point, an offset gives its coordinates as seen from another mesh's
// origin, so the sign is opposite to the side the mesh lies on: x = 100 seen from the mesh to the
// east is 100 - 512 = -412.
struct Offset {
    std::int16_t dx;
    std::int16_t dy;
};

// Slots 1 to 3 of the four-mesh lists, by quadrant code 1..4.
constexpr Offset kQuadrantOffsets[4][3] = {
    {{512, 0}, {0, 512}, {512, 512}},
    {{-512, 0}, {0, 512}, {-512, 512}},
    {{512, 0}, {0, -512}, {512, -512}},
    {{-512, 0}, {0, -512}, {-512, -512}},
};

// Slots 1 to 8: the neighbours in direction order.
constexpr Offset kNeighbourOffsets[8] = {
    {-512, 0}, {-512, -512}, {0, -512}, {512, -512}, {512, 0}, {512, 512}, {0, 512}, {-512, 512},
};

// Extra meshes two steps away on the side the keypad digit points to: 2 adds three to the south,
// while 1 adds three to the south, three to the west and the corner between them. With the own
// mesh and eight neighbours, seven extras fill the 16 slots of RteAreaMeshes exactly.
struct Extension {
    int count;
    Offset offsets[7];
};

// Slots 9 to 15 by keypad pattern 1..9.
constexpr Extension kExtensions[10] = {
    {0, {}},
    {7, {{512, 1024}, {0, 1024}, {-512, 1024}, {1024, -512}, {1024, 0}, {1024, 512}, {1024, 1024}}},
    {3, {{512, 1024}, {0, 1024}, {-512, 1024}}},
    {7, {{512, 1024}, {0, 1024}, {-512, 1024}, {-1024, 0}, {-1024, -512}, {-1024, 512}, {-1024, 1024}}},
    {3, {{1024, -512}, {1024, 0}, {1024, 512}}},
    {0, {}},
    {3, {{-1024, 0}, {-1024, -512}, {-1024, 512}}},
    {7, {{-512, -1024}, {0, -1024}, {512, -1024}, {1024, -512}, {1024, 0}, {1024, 512}, {1024, -1024}}},
    {3, {{-512, -1024}, {0, -1024}, {512, -1024}}},
    {7, {{-512, -1024}, {0, -1024}, {512, -1024}, {-1024, 0}, {-1024, -512}, {-1024, 512}, {-1024, -1024}}},
};

std::uint16_t Abs(std::int64_t v) { return static_cast<std::uint16_t>(v < 0 ? -v : v); }

// Two primary meshes side by side along one axis touch where the forward one's secondary index
// is 0 and the back one's is 7.
bool TouchAcross(std::uint16_t wa, std::uint16_t wb) {
    const bool aForward = Primary(wa) > Primary(wb);
    const std::int64_t forward = aForward ? Secondary(wa) : Secondary(wb);
    const std::int64_t back = aForward ? Secondary(wb) : Secondary(wa);
    return forward == 0 && back == 7;
}

}  // namespace

std::uint32_t RteCellKey(const RteCellPosition& p) { return Key(p.xMesh, p.yMesh); }

std::uint16_t RtePosDirection(std::uint16_t scale, const RteCellPosition* a,
                              const RteCellPosition* b, std::uint32_t* dx, std::uint32_t* dy) {
    const std::int64_t perCell = scale == 0 ? 2 : 125;
    const std::int64_t step = scale == 0 ? 256 : 4;
    const AxisDistance x = Axis(a->xMesh, a->x, b->xMesh, b->x, perCell, step);
    const AxisDistance y = Axis(a->yMesh, a->y, b->yMesh, b->y, perCell, step);
    if (dx != nullptr) *dx = x.distance;
    if (dy != nullptr) *dy = y.distance;

    const std::uint16_t quadrant = y.positive ? (x.positive ? 1 : 2) : (x.positive ? 4 : 3);
    const std::uint64_t dX = x.distance;
    const std::uint64_t dY = y.distance;
    // An axis direction wins when the other distance is at most half as large: 10 east and 5 north
    // is east, 10 and 6 is north-east. Two coincident points have zero distances and no positive
    // axis, so they come out as west.
    if (2 * dY <= dX) return quadrant == 1 || quadrant == 4 ? kDirEast : kDirWest;
    if (2 * dX <= dY) return quadrant == 1 || quadrant == 2 ? kDirNorth : kDirSouth;
    static constexpr std::uint16_t kDiagonal[5] = {0, kDirNorthEast, kDirNorthWest, kDirSouthWest,
                                                   kDirSouthEast};
    return kDiagonal[quadrant];
}

// Counts in half cells of 256 units, the steps of scale 0. Mesh words keep each axis below 42,000
// such steps, so the sum of squares stays far within 64 bits.
std::uint32_t RtePosDistance(const RteCellPosition* a, const RteCellPosition* b) {
    std::uint32_t dx = 0, dy = 0;
    RtePosDirection(0, a, b, &dx, &dy);
    const std::uint64_t sum = static_cast<std::uint64_t>(dx) * dx + static_cast<std::uint64_t>(dy) * dy;
    return IntSqrt64(sum);
}

// Lists the point's primary mesh and the three it lies nearest to, chosen by which half of the
// primary its secondary index falls in. Indices x = 5 and y = 2 give own, east, south and
// south-east, in that order.
std::uint16_t RteMeshKeyBlock(const RteCellPosition* p, std::uint32_t keys[4]) {
    const std::uint32_t own = RteCellKey(*p) & 0xFF80FF80u;
    const std::uint16_t x = static_cast<std::uint16_t>(own >> 16);
    const std::uint16_t y = static_cast<std::uint16_t>(own);
    const bool north = Secondary(p->yMesh) >= 4;
    const bool east = Secondary(p->xMesh) >= 4;
    const std::uint16_t x2 = static_cast<std::uint16_t>(east ? x + kPrimaryStep : x - kPrimaryStep);
    const std::uint16_t y2 = static_cast<std::uint16_t>(north ? y + kPrimaryStep : y - kPrimaryStep);
    keys[0] = own;
    keys[1] = Key(x2, y);
    keys[2] = Key(x, y2);
    keys[3] = Key(x2, y2);
    return north ? (east ? kQuadNorthEast : kQuadNorthWest) : (east ? kQuadSouthEast : kQuadSouthWest);
}

std::uint16_t RteCellNeighbours(const RteCellPosition* p, std::uint32_t keys[10]) {
    const std::uint32_t own = RteCellKey(*p);
    keys[0] = own;
    for (std::uint16_t d = 1; d <= 8; ++d) keys[d] = RteCellStep(own, d);
    keys[9] = kListEnd;
    // Read as an RteAreaMeshes pattern, 5 selects the nine-slot layout without extension, which
    // matches the order of the keys filled here.
    return 5;
}

std::uint16_t RteQuadrantMeshes(std::uint16_t mode, const RteCellPosition* p, std::uint32_t out[4]) {
    if (mode != 1) return 0;
    const std::int64_t px = Fifth(p->xMesh) * kCellUnits + p->x;
    const std::int64_t py = Fifth(p->yMesh) * kCellUnits + p->y;
    // A secondary mesh is five cells of 512 units. In cell 2 an offset of 255 gives 1279, still
    // west, and 256 gives 1280, already east.
    const bool west = px < kHalfSecondary;
    const bool south = py < kHalfSecondary;
    const std::uint16_t quadrant = south ? (west ? kQuadSouthWest : kQuadSouthEast)
                                         : (west ? kQuadNorthWest : kQuadNorthEast);
    if (out != nullptr) {
        static constexpr std::uint16_t kDiagonal[5] = {0, kDirSouthWest, kDirSouthEast,
                                                       kDirNorthWest, kDirNorthEast};
        // Clearing the cell digits leaves secondary mesh keys. The order of own, x neighbour, y
        // neighbour and diagonal must agree with kQuadrantOffsets, which assigns offsets by slot.
        const std::uint32_t own = RteCellKey(*p) & 0xFFF0FFF0u;
        out[0] = own;
        out[1] = RteMeshStep(own, west ? kDirWest : kDirEast);
        out[2] = RteMeshStep(own, south ? kDirSouth : kDirNorth);
        out[3] = RteMeshStep(own, kDiagonal[quadrant]);
    }
    return quadrant;
}

// Both axes move independently, each with its own carry. A direction outside 1 to 8 returns the
// key unchanged.
std::uint32_t RteCellStep(std::uint32_t key, std::uint16_t direction) {
    std::uint16_t x = static_cast<std::uint16_t>(key >> 16);
    std::uint16_t y = static_cast<std::uint16_t>(key);
    if (MovesEast(direction)) x = Forward(x);
    if (MovesWest(direction)) x = Back(x);
    if (MovesNorth(direction)) y = Forward(y);
    if (MovesSouth(direction)) y = Back(y);
    return Key(x, y);
}

std::uint32_t RteMeshStep(std::uint32_t key, std::uint16_t direction) {
    std::uint16_t x = static_cast<std::uint16_t>(key >> 16);
    std::uint16_t y = static_cast<std::uint16_t>(key);
    // No carry handling is needed here, because the secondary index uses all eight values of its
    // three bits: 0x70 + 0x10 is 0x80. The cell digit is left as it was.
    if (MovesEast(direction)) x = static_cast<std::uint16_t>(x + kSecondaryStep);
    if (MovesWest(direction)) x = static_cast<std::uint16_t>(x - kSecondaryStep);
    if (MovesNorth(direction)) y = static_cast<std::uint16_t>(y + kSecondaryStep);
    if (MovesSouth(direction)) y = static_cast<std::uint16_t>(y - kSecondaryStep);
    return Key(x, y);
}

// Pairs each key with the reference point's coordinates relative to that mesh. The caller's key
// array must cover every slot of the chosen layout (4, 9, 12 or 16), and out needs one entry more
// for the terminator. Null keys yield the terminator alone.
void RteAreaMeshes(const std::uint32_t* keys, std::uint16_t pattern, RteMeshListEntry* out,
                   const RteCellPosition* p, std::uint16_t kind) {
    const bool secondary = (kind & 0x3FFF) == 0x11;
    std::int32_t refX = p->x;
    std::int32_t refY = p->y;
    if (secondary) {
        // A secondary mesh is scaled from 2560 units to the same 512 that the offsets use: cell 3
        // at x = 100 gives 1636 / 5 = 327.
        refX = static_cast<std::int32_t>((Fifth(p->xMesh) * kCellUnits + p->x) / 5);
        refY = static_cast<std::int32_t>((Fifth(p->yMesh) * kCellUnits + p->y) / 5);
    }

    Offset slots[16] = {{0, 0}};
    int count = 1;
    if (secondary || (pattern >= 11 && pattern <= 14)) {
        const int quadrant = secondary ? (pattern >= 1 && pattern <= 3 ? pattern : 4) : pattern - 10;
        for (const Offset& o : kQuadrantOffsets[quadrant - 1]) slots[count++] = o;
    } else {
        for (const Offset& o : kNeighbourOffsets) slots[count++] = o;
        const Extension& e = kExtensions[pattern <= 9 ? pattern : 0];
        for (int i = 0; i < e.count; ++i) slots[count++] = e.offsets[i];
    }

    int n = 0;
    for (int i = 0; keys != nullptr && i < count; ++i) {
        // An end marker among the keys is an empty slot, not the end of the list. Later keys keep
        // the offsets of their own slots while the output closes the gap.
        if (keys[i] == kListEnd) continue;
        out[n].key = keys[i];
        out[n].x = static_cast<std::int16_t>(refX + slots[i].dx);
        out[n].y = static_cast<std::int16_t>(refY + slots[i].dy);
        ++n;
    }
    out[n] = RteMeshListEntry{kListEnd, 0, 0};
}

// Returns 0 when the two secondary meshes are the same or touch, else 1. Across a primary border
// the x words 0x70 and 0x80 touch, as indices 7 and 0 meet there. Primaries that differ on both
// axes give 1.
std::uint16_t RteMeshNeighbourTest(const RteCellPosition* a, const RteCellPosition* b) {
    const std::int64_t px = Primary(a->xMesh) - Primary(b->xMesh);
    const std::int64_t py = Primary(a->yMesh) - Primary(b->yMesh);
    const std::uint16_t sx = Abs(Secondary(a->xMesh) - Secondary(b->xMesh));
    const std::uint16_t sy = Abs(Secondary(a->yMesh) - Secondary(b->yMesh));
    if (px == 0 && py == 0) return sx <= 1 && sy <= 1 ? 0 : 1;
    if (py == 0 && (px == 1 || px == -1))
        return TouchAcross(a->xMesh, b->xMesh) && sy <= 1 ? 0 : 1;
    if (px == 0 && (py == 1 || py == -1))
        return TouchAcross(a->yMesh, b->yMesh) && sx <= 1 ? 0 : 1;
    return 1;
}

// 0 means the same cell, 1 one of the eight around it, 2 anything farther. Stepping is used
// instead of subtracting the words because neighbours across a mesh border, such as 0x74 and 0x80,
// differ by 12.
std::uint32_t RteCellRelation(RteRoutePoint a, RteRoutePoint b) {
    const std::uint32_t ka = RteCellKey(a.position);
    const std::uint32_t kb = RteCellKey(b.position);
    if (ka == kb) return 0;
    for (std::uint16_t d = 1; d <= 8; ++d)
        if (RteCellStep(ka, d) == kb) return 1;
    return 2;
}

}  // namespace rte
