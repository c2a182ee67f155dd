/*
 * Packs a map level, a kind set and a grid column and row into the kind, code and sub numbers that
 * address a mesh. meshKeyAt turns the level into a kind with mapDataKind and hands it to meshKey,
 * which picks the bit layout for that kind; dataLevelOf and isQuarterKind go back from a kind to
 * its level and set. kLevelKinds is the shared table, indexed by level.
 */
#include "datakit/mesh_code.h"

#include <stdexcept>

namespace datakit {
namespace {

constexpr std::uint32_t kLevelKinds[6] = {0x10005, 0x10004, 0x10003, 0x10011, 0x10013, 0x10021};

std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

std::uint32_t mapDataKind(int level, int kindSet) {
    if (level < 0 || level > 5) throw std::invalid_argument("data level outside 0..5");
    if (kindSet != 0 && kindSet != 1) throw std::invalid_argument("kind set outside 0..1");
    return kLevelKinds[level] | (kindSet ? kQuarterKindBit : 0u);
}

int dataLevelOf(std::uint32_t kind) {
    const std::uint32_t plain = kind & ~kQuarterKindBit;
    for (int level = 0; level < 6; ++level)
        if (kLevelKinds[level] == plain) return level;
    return -1;
}

bool isQuarterKind(std::uint32_t kind) { return dataLevelOf(kind) >= 0 && (kind & kQuarterKindBit) != 0; }

std::optional<MeshKey> meshKey(std::uint32_t kind, std::int32_t column, std::int32_t row) {
    std::int32_t c = column;
    std::int32_t r = row;
    int sub = 0;
    if (isQuarterKind(kind)) {
        // For a quarter kind the remainders by 4 become sub and the quotients the parent mesh:
        // column 22362, row 30163 give sub 2 + 10 * 3 = 32 within mesh 5590/7540.
        sub = column % 4 + 10 * (row % 4);
        c = column / 4;
        r = row / 4;
    }
    std::uint32_t code = 0;
    switch (kind & ~(isQuarterKind(kind) ? kQuarterKindBit : 0u)) {
    case 0x10002: code = ((u(c) << 7) & 0xFFFF) | (u(r) << 23); break;
    case 0x10003: code = (u(r) << 22) | ((u(c) << 6) & 0xFFC0); break;
    case 0x10004: code = (u(r) << 24) | ((u(c) << 8) & 0xFF00); break;
    case 0x10005: code = (u(r) << 26) | ((u(c) << 10) & 0xFC00); break;
    case 0x10011: code = (u(r) << 20) | ((u(c) << 4) & 0xFFF0); break;
    case 0x10013:
        // Column 5591, row 7540 give 1508 << 20 | 0 << 16 | 1118 << 4 | 1, which is 0x5E4045E1.
        code = (u(r / 5) << 20) | (u(r % 5) << 16) | ((u(c / 5) << 4) & 0xFFF0) | u(c % 5);
        break;
    case 0x10014: code = ((u(c) << 4) & 0xFFFF) | (u(r) << 20); break;
    case 0x10021: code = (u(r) << 16) | (u(c) & 0xFFFF); break;
    default: return std::nullopt;
    }
    return MeshKey{kind, code, sub};
}

MeshKey meshKeyAt(int level, int kindSet, std::int32_t column, std::int32_t row) {
    // The dereference relies on meshKey having a case for each kind in kLevelKinds; a new level
    // needs both.
    return *meshKey(mapDataKind(level, kindSet), column, row);
}

}  // namespace datakit
