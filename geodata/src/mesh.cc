// Map data kinds, data levels, mesh positions and codes, the regional mesh code: the implementation.
#include "geodata/mesh.h"

#include <atomic>

namespace {

// Turns absolute map coordinates into mesh positions, packed mesh codes, points within a grid cell
// and regional codes. Two constant tables hold the scales, and level and row numbers are
// range-checked before they index one. The kind set held here is the one piece of changing state:
// MapSetDataKindSet stores it and MapDataLevelRow reads it at each call, so the same level can
// later resolve to another kind and scale.
std::atomic<std::int32_t> g_kindSet{0};

constexpr std::uint32_t U(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// The packing of the full-mesh kinds; quarter kinds pack their enclosing full mesh the same way.
bool PackFullMesh(MapDataKind kind, std::int32_t c, std::int32_t r, MeshCode* code) {
    // The row goes in the upper 16 bits and the column in the lower 16, both shifted by the same
    // amount within a kind, for example 7 for 0x10002 and 0 for 0x10021. An unknown kind leaves
    // *code unwritten.
    switch (kind) {
        case 0x10002:
            *code = ((U(c) << 7) & 0xFFFFu) | (U(r) << 23);
            return true;
        case 0x10003:
            *code = (U(r) << 22) | ((U(c) << 6) & 0xFFC0u);
            return true;
        case 0x10004:
            *code = (U(r) << 24) | ((U(c) << 8) & 0xFF00u);
            return true;
        case 0x10005:
            *code = (U(r) << 26) | ((U(c) << 10) & 0xFC00u);
            return true;
        case 0x10011:
            *code = (U(r) << 20) | ((U(c) << 4) & 0xFFF0u);
            return true;
        // Quotient and remainder by 5 get separate fields: column 37, row 12 give 7 rest 2 and 2
        // rest 2, so 0x00220072. Clearing the remainders leaves 0x00200070, the 0x10011 code of
        // the enclosing mesh.
        case 0x10013:
            *code = (U(r / 5) << 20) | (U(r % 5) << 16) | ((U(c / 5) << 4) & 0xFFF0u) | U(c % 5);
            return true;
        case 0x10014:
            *code = ((U(c) << 4) & 0xFFFFu) | (U(r) << 20);
            return true;
        case 0x10021:
            *code = (U(r) << 16) | (U(c) & 0xFFFFu);
            return true;
        default:
            return false;
    }
}

const MeshGrid* GridRow(std::int32_t row) {
    return (row >= 0 && row < kMeshGridRows) ? &MeshGridTable[row] : nullptr;
}

}  // namespace

// The rows of kind set 0 come first, then those of set 1 in the same level order. A quarter kind
// keeps the scale of its full kind but has a quarter of the points per side.
const MapDataLevel MapDataLevelTable[kMapDataLevels * kMapDataKindSets] = {
    // kind, origin x, y, points x, y, metres x, y, numerator x, y, denominator x, y
    {0x10005, 0, 0, 512, 512, 727040, 593920, 20480, 20480, 1, 1},
    {0x10004, 0, 0, 512, 512, 181760, 148480, 5120, 5120, 1, 1},
    {0x10003, 0, 0, 512, 512, 45440, 37120, 1280, 1280, 1, 1},
    {0x10011, 0, 0, 512, 512, 11360, 9280, 320, 320, 1, 1},
    {0x10013, 0, 0, 512, 512, 2272, 1856, 64, 64, 1, 1},
    {0x10021, 0, 0, 4096, 4096, 710, 580, 5, 5, 2, 2},
    {0x10105, 0, 0, 128, 128, 181760, 148480, 20480, 20480, 1, 1},
    {0x10104, 0, 0, 128, 128, 45440, 37120, 5120, 5120, 1, 1},
    {0x10103, 0, 0, 128, 128, 11360, 9280, 1280, 1280, 1, 1},
    {0x10111, 0, 0, 128, 128, 2840, 2320, 320, 320, 1, 1},
    {0x10113, 0, 0, 128, 128, 568, 464, 64, 64, 1, 1},
    {0x10121, 0, 0, 1024, 1024, 178, 145, 5, 5, 2, 2},
};

// In each row size = points * multiplier / divisor, as in 4096 * 5 / 2 = 10240. Keep this when
// editing, since AbsToMeshPoint uses size for the remainder and the other two for scaling.
const MeshGrid MeshGridTable[kMeshGridRows] = {
    // size, points, multiplier, divisor, origin x, origin y
    {10240, 4096, 5, 2, 0, 0},
    {32768, 512, 64, 1, 0, 0},
    {163840, 512, 320, 1, 0, 0},
    {655360, 512, 1280, 1, 0, 0},
    {2621440, 512, 5120, 1, 0, 0},
    {10485760, 512, 20480, 1, 0, 0},
    {163840, 32768, 5, 1, 0, 0},
    {163840, 10000, 10240, 625, 159907840, 225443840},
    {16384, 16384, 1, 1, 131072000, 176947200},
    {163840, 16384, 10, 1, 131072000, 176947200},
    {655360, 16384, 40, 1, 131072000, 176947200},
    {2621440, 16384, 160, 1, 129761280, 176947200},
    {163840, 16384, 10, 1, 131072000, 176947200},
};

void MapDataKindDirName(MapDataKind kind, char out[9]) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i) out[i] = kHex[(kind >> (28 - 4 * i)) & 0xFu];
    out[8] = '\0';
}

int MapSetDataKindSet(std::int32_t kindSet) {
    // MapDataLevelRow uses the stored value as a table index unchecked, so nothing but 0 and 1 may
    // get in.
    if (kindSet != 0 && kindSet != 1) return 0;
    g_kindSet.store(kindSet, std::memory_order_relaxed);
    return 1;
}

std::int32_t MapGetDataKindSet() { return g_kindSet.load(std::memory_order_relaxed); }

const MapDataLevel* MapDataLevelRow(std::int32_t level) {
    if (level < 0 || level >= kMapDataLevels) return nullptr;
    return &MapDataLevelTable[level + kMapDataLevels * MapGetDataKindSet()];
}

void MeshPositionFromAbs(MeshPosition* out, const AbsolutePoint* p, std::int32_t level) {
    const MapDataLevel* L = MapDataLevelRow(level);
    if (L == nullptr) {
        *out = MeshPosition{0, 0};
        return;
    }
    // Widened to 64 bits before the origin is subtracted and the denominator multiplied in, so
    // neither can overflow. With scale 5/2 and 4096 points, x = 25600 gives 10240 points, hence
    // column 2.
    const std::int64_t cx =
        (static_cast<std::int64_t>(p->x) - L->originX) * L->unitDenX / L->unitNumX / L->pointsX;
    const std::int64_t cy =
        (static_cast<std::int64_t>(p->y) - L->originY) * L->unitDenY / L->unitNumY / L->pointsY;
    out->column = static_cast<std::int32_t>(cx);
    out->row = static_cast<std::int32_t>(cy);
}

int MeshCodeFromPosition(const MeshPosition* pos, MapDataKind kind, MeshCode* code,
                         std::int32_t* subMesh) {
    std::int32_t c = pos->column;
    std::int32_t r = pos->row;
    std::int32_t s = 0;
    MapDataKind full = kind;
    if (kind == kMapKindQuarterLevel0 || kind == kMapKindQuarterLevel1 ||
        kind == kMapKindQuarterLevel2 || kind == kMapKindQuarterLevel3 ||
        kind == kMapKindQuarterLevel4 || kind == kMapKindQuarterLevel5) {
        // The place within the full mesh is a two-digit decimal number, row digit first: column 9,
        // row 6 give 21, inside full mesh column 2, row 1.
        s = (c % 4) + 10 * (r % 4);
        c /= 4;
        r /= 4;
        full = kind & ~kMapKindQuarterBit;
    }
    MeshCode packed = 0;
    if (!PackFullMesh(full, c, r, &packed)) return 0;
    *code = packed;
    *subMesh = s;
    return 1;
}

void MeshGridRow(const MeshGrid** out, std::int32_t row) { *out = GridRow(row); }

void MeshPointToAbs(AbsolutePoint* out, const MeshPoint* p, std::int32_t row) {
    const MeshGrid* g = GridRow(row);
    if (g == nullptr) {
        *out = AbsolutePoint{0, 0};
        return;
    }
    // Half the divisor rounds to the nearest unit: in row 0, x = 3 gives (15 + 1) / 2 = 8. The
    // result is an offset within the cell; the grid origin is not added.
    const std::int32_t half = g->divisor / 2;
    out->x = (p->x * g->multiplier + half) / g->divisor;
    out->y = (p->y * g->multiplier + half) / g->divisor;
}

void AbsToMeshPoint(MeshPoint* out, const AbsolutePoint* a, std::int32_t row) {
    const MeshGrid* g = GridRow(row);
    if (g == nullptr) {
        *out = MeshPoint{0, 0};
        return;
    }
    // Reverses MeshPointToAbs with the same rounding: in row 0, x = 10248 leaves 8 within its
    // cell, and (16 + 2) / 5 = 3.
    const std::int64_t half = g->multiplier / 2;
    const std::int64_t rx = (static_cast<std::int64_t>(a->x) - g->originX) % g->size;
    const std::int64_t ry = (static_cast<std::int64_t>(a->y) - g->originY) % g->size;
    out->x = static_cast<std::int16_t>((rx * g->divisor + half) / g->multiplier);
    out->y = static_cast<std::int16_t>((ry * g->divisor + half) / g->multiplier);
}

int AbsToRegionalMeshCode(RegionalMeshCode* out, const AbsolutePoint* p, std::int32_t row) {
    if (row < 8 || row > 12) return -1;
    const MeshGrid& g = MeshGridTable[row];
    // Dividing and multiplying by size snaps the point to the start of its grid cell; the result
    // then counts units of 16384 from the origin. Ten such units make a secondary step and eight
    // of those a primary one.
    const std::int64_t x3 =
        ((static_cast<std::int64_t>(p->x) - g.originX) / g.size * g.size) / 16384;
    const std::int64_t y3 =
        ((static_cast<std::int64_t>(p->y) - g.originY) / g.size * g.size) / 16384;
    RegionalMeshCode code;
    code.third = static_cast<std::uint8_t>((x3 % 10) * 16 + (y3 % 10));
    const std::int64_t x2 = x3 / 10;
    const std::int64_t y2 = y3 / 10;
    code.secondary = static_cast<std::uint8_t>((x2 % 8) * 16 + (y2 % 8));
    const std::int64_t x1 = x2 / 8;
    const std::int64_t y1 = y2 / 8;
    // The decimal digits are stored units first: 53 becomes 0x35. A hundreds digit is dropped.
    code.primaryLon = static_cast<std::uint8_t>((x1 % 10) * 16 + (x1 / 10) % 10);
    code.primaryLat = static_cast<std::uint8_t>((y1 % 10) * 16 + (y1 / 10) % 10);
    // A row 11 cell spans 160 units, two whole primary steps, so the finer parts say nothing.
    // Cells of rows 9, 10 and 12 span whole secondary steps, so there just the third part is
    // marked absent.
    if (row == 11) {
        code.secondary = kRegionalMeshAbsent;
        code.third = kRegionalMeshAbsent;
    } else if (row != 8) {
        code.third = kRegionalMeshAbsent;
    }
    *out = code;
    return 0;
}

// Rows outside 8 to 12 get no regional code, and that result is ignored here: the code then keeps
// its initial value while the point is still computed.
void AbsToMeshLabel(MeshLabel* out, const AbsolutePoint* p, std::int32_t row) {
    *out = MeshLabel{};
    AbsToRegionalMeshCode(&out->code, p, row);
    AbsToMeshPoint(&out->point, p, row);
}
