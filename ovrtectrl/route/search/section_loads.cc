// The section's load requests: mesh lists around the start and end points, loaded and unloaded
// by difference, checked against the blocks that exist, and the upper-level list sizes.
#include "search/section_loads.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "request/rte_error.h"
#include "search/mesh_slots.h"

namespace rte {

namespace {

// Keeps the mesh keys around both ends of a section in g_lists and brings the loaded blocks into
// step with them. The loaders work out the new keys, unload what is gone, load what is needed and
// store the new keys only after the load has succeeded, so the next call has a list to compare
// with. The checks go through a key list and blank the keys whose blocks cannot be read, failing
// when a side that needs a block has none left. The corridor block follows the same pattern with
// the single key in g_corridor.
constexpr std::uint16_t kErrNoDetailMesh = 32170;
constexpr std::uint16_t kErrNoAreaIndex = 32133;

RteSectionMeshLists Empty() {
    RteSectionMeshLists l{};
    l.detail.fill(kNoMesh);
    l.coarse.fill(kNoMesh);
    l.areaKeys.fill(kNoMesh);
    return l;
}

RteSectionMeshLists g_lists = Empty();
// The primary mesh whose corridor block was loaded last (0xFFFFFFFF none).
std::uint32_t g_corridor = kNoMesh;

// A free place is never contained, so two lists with free places do not match on them.
bool Contains(const std::uint32_t* keys, std::size_t n, std::uint32_t key) {
    return key != kNoMesh && std::find(keys, keys + n, key) != keys + n;
}

// A key list for the loader: the given keys that are not free places and that `skip` (when
// given) does not hold, ended by 0xFFFFFFFF.
std::vector<std::uint32_t> LoadList(const std::uint32_t* keys, std::size_t n,
                                    const std::uint32_t* skip = nullptr, std::size_t skipN = 0) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < n; ++i)
        if (keys[i] != kNoMesh && !(skip && Contains(skip, skipN, keys[i])) &&
            std::find(out.begin(), out.end(), keys[i]) == out.end())
            out.push_back(keys[i]);
    // The end mark is always there, so callers test for an empty list with a size of 1.
    out.push_back(kKeyListEnd);
    return out;
}

// The keys of `old` that `keep` does not hold.
std::vector<std::uint32_t> Gone(const std::uint32_t* old, std::size_t n, const std::uint32_t* keep,
                                std::size_t keepN, const std::uint32_t* keep2 = nullptr,
                                std::size_t keep2N = 0) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < n; ++i)
        if (old[i] != kNoMesh && !Contains(keep, keepN, old[i]) && !(keep2 && Contains(keep2, keep2N, old[i])))
            out.push_back(old[i]);
    out.push_back(kKeyListEnd);
    return out;
}

// True when the block of the kind and key is loaded and hands out its data. A mesh whose block
// does not exist (its load failed) is answered without a read, so that the ordinary absence of
// data records no error; a loaded block that fails its check is reported by the read.
bool Readable(std::uint16_t kind, std::uint32_t key) {
    void* data = nullptr;
    return RteMeshIsLoaded(kind, key) == 0 && RteReadBlock(kind, key, &data) == 0;
}

// The size lookup gets only the low 16 bits of each key. The low byte of the size then goes into
// bits 24-31 of the entry: key 0x00801234 with size 5 becomes 0x05801234.
std::uint16_t SizeList(std::uint16_t kind, std::uint32_t* list) {
    std::vector<RteSizeEntry> sizes;
    for (std::size_t i = 0; list[i] != kKeyListEnd && i < kKeyListMaxWide; ++i)
        sizes.push_back({list[i] & 0xFFFF, 0});
    sizes.push_back({kKeyListEnd, 0});
    const std::uint16_t total = RteMeshDataSize(kind, sizes.data());
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        list[i] = (sizes[i].size & 0xFFu) << 24 | (list[i] & 0xFFFFFFu);
    return total;
}

}  // namespace

RteSectionMeshLists& RteSectionMeshes() { return g_lists; }

// Forgets the keys without unloading anything, so the next loads find no old keys to unload.
void RteSectionMeshesReset() {
    g_lists = Empty();
    g_corridor = kNoMesh;
}

// Gives a 4 x 4 square of meshes: the nine around the point, then seven more on the side of the
// half the point lies in. For x = 100, y = 300 the point is west and north: pattern 7, columns -2
// to 1 and rows -1 to 2.
std::uint16_t RteDetailMeshesAround(const RteCellPosition& p, std::uint32_t keys[16]) {
    std::uint32_t around[10];
    RteCellNeighbours(&p, around);
    std::copy(around, around + 9, keys);
    const bool west = p.x < 256, south = p.y < 256;
    const std::uint16_t pattern = south ? (west ? 1 : 3) : (west ? 7 : 9);
    // The seven meshes that complete the square, in the order the mesh list lays them out
    // (columns, rows away from the point's own mesh).
    static constexpr std::int8_t kFar[4][7][2] = {
        {{-1, -2}, {0, -2}, {1, -2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}},
        {{-1, -2}, {0, -2}, {1, -2}, {2, 0}, {2, 1}, {2, -1}, {2, -2}},
        {{1, 2}, {0, 2}, {-1, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, 2}},
        {{1, 2}, {0, 2}, {-1, 2}, {2, 0}, {2, 1}, {2, -1}, {2, 2}},
    };
    // The rows of kFar stand in the order south-west, south-east, north-west, north-east.
    const auto& far = kFar[(south ? 0 : 2) + (west ? 0 : 1)];
    for (int i = 0; i < 7; ++i) {
        std::uint32_t key = around[0];
        for (int c = 0; c < std::abs(far[i][0]); ++c) key = RteCellStep(key, far[i][0] > 0 ? kDirEast : kDirWest);
        for (int r = 0; r < std::abs(far[i][1]); ++r) key = RteCellStep(key, far[i][1] > 0 ? kDirNorth : kDirSouth);
        keys[9 + i] = key;
    }
    return pattern;
}

std::uint16_t RteCoarseMeshesAround(std::uint16_t mode, const RteCellPosition& p,
                                    const RteCellPosition& second, std::uint32_t keys[4]) {
    (void)second;
    // Places that the quadrant call does not fill then count as free.
    std::fill(keys, keys + 4, kNoMesh);
    return RteQuadrantMeshes(mode, &p, keys);
}

// Places 0-15 of the list belong to side O, 16-31 to side D, and 32 is the end mark. Each side is
// unloaded against its own new keys only, under its own side bit.
int RteLoadDetailMeshes(const RteCellPosition& o, const RteCellPosition& d) {
    std::uint32_t newO[16], newD[16];
    g_lists.detailCodeD = RteDetailMeshesAround(d, newD);
    g_lists.detailCodeO = RteDetailMeshesAround(o, newO);
    const std::uint32_t* oldO = g_lists.detail.data();
    const std::uint32_t* oldD = g_lists.detail.data() + 16;

    const auto goneO = Gone(oldO, 16, newO, 16);
    if (goneO.size() > 1) RteMeshUnloadKind(kSideO | 0x13, goneO.data());
    const auto goneD = Gone(oldD, 16, newD, 16);
    if (goneD.size() > 1) RteMeshUnloadKind(kSideD | 0x13, goneD.data());

    const auto loadD = LoadList(newD, 16);
    if (loadD.size() == 1) RteSetError(kErrNoDetailMesh);
    if (RteMeshLoadKind(kSideD | 0x13, loadD.data()) != 0) return -1;
    // The emptiness test needs the full O list: when both points share all their meshes, loadO
    // holds nothing but the end mark, and that is no error.
    const auto allO = LoadList(newO, 16);
    if (allO.size() == 1) RteSetError(kErrNoDetailMesh);
    const auto loadO = LoadList(newO, 16, newD, 16);
    if (RteMeshLoadKind(kSideO | 0x13, loadO.data()) != 0) return -1;
    // Reached only when both loads succeeded. After a failure the old keys remain, though the two
    // detail codes are already the new ones.
    std::copy(newO, newO + 16, g_lists.detail.begin());
    std::copy(newD, newD + 16, g_lists.detail.begin() + 16);
    g_lists.detail[32] = kNoMesh;
    return 0;
}

// Side O is loaded first here and D leaves out what O holds, the other way round from the detail
// meshes. The load lists hold all the keys still wanted, not just the new ones.
int RteLoadCoarseMeshes(std::uint16_t sides, std::uint16_t mode, const RteCellPosition& o,
                        const RteCellPosition& d, const RteCellPosition& second) {
    std::uint32_t* oldO = g_lists.coarse.data();
    std::uint32_t* oldD = g_lists.coarse.data() + 4;
    if (sides & kSideO) {
        std::uint32_t keys[4];
        g_lists.coarseCodeO = RteCoarseMeshesAround(mode, o, second.yMesh != 0 ? second : o, keys);
        if (Gone(oldO, 4, keys, 4).size() > 1) RteMeshUnloadKind(kSideO | 0x11, nullptr);
        const auto load = LoadList(keys, 4);
        const int r = RteMeshLoadKind(kSideO | 0x11, load.data());
        if (r != 0) return r;
        std::copy(keys, keys + 4, oldO);
    }
    // With yMesh 0xFFFF side D is left as it is, its earlier keys included.
    if ((sides & kSideD) && d.yMesh != 0xFFFF) {
        std::uint32_t keys[4];
        g_lists.coarseCodeD = RteCoarseMeshesAround(mode, d, d, keys);
        // oldO points into g_lists, so when side O was handled above, this compares with its new
        // keys. A mesh that moved from D to O does not count as gone.
        if (Gone(oldD, 4, keys, 4, oldO, 4).size() > 1) RteMeshUnloadKind(kSideD | 0x11, nullptr);
        const auto load = LoadList(keys, 4, oldO, 4);
        const int r = RteMeshLoadKind(kSideD | 0x11, load.data());
        if (r != 0) return r;
        std::copy(keys, keys + 4, oldD);
    }
    return 0;
}

// Section 0 checks both halves, 0xFFFF only the first, and other sections only the second.
int RteCheckAreaKeys(std::uint16_t section, std::uint32_t keys[8]) {
    const bool checkO = section == 0 || section == 0xFFFF;
    const bool checkD = section != 0xFFFF;
    const auto check = [&](std::size_t from) {
        bool any = false;
        // The loop does not stop at the first readable key, because the unreadable ones after it
        // must be blanked too.
        for (std::size_t i = from; i < from + 4; ++i) {
            if (keys[i] == kNoMesh) continue;
            if (!Readable(kAreaIndexKind, keys[i]))
                keys[i] = kNoMesh;
            else
                any = true;
        }
        return any;
    };
    if (checkO && !check(0)) {
        RteSetError(kErrNoAreaIndex);
        return -1;
    }
    if (section == 0xFFFF) return 0;
    if (checkD && !check(4)) {
        RteSetError(kErrNoAreaIndex);
        return -1;
    }
    return 0;
}

int RteCheckMeshList(std::uint16_t kind, std::uint16_t side, std::uint32_t* list) {
    // Kind 0x11 has 4 places for each side, other kinds 16. Side 0 covers the whole list, 0xFFFF
    // the first half, other values the second: for kind 0x11 these are places 0-7, 0-3 and 4-7.
    const std::size_t div = (kind & 0x3FFF) == 0x11 ? 4 : 1;
    const std::size_t from = (side == 0 || side == 0xFFFF) ? 0 : 16 / div;
    const std::size_t to = side == 0xFFFF ? 16 / div : 32 / div;
    bool anyO = false, anyD = false;
    for (std::size_t i = from; i < to; ++i) {
        if (list[i] == kNoMesh) continue;
        if (!Readable(kind, list[i])) {
            list[i] = kNoMesh;
            continue;
        }
        (i < 16 / div ? anyO : anyD) = true;
    }
    // Only kind 0x11 must keep a readable block on each side checked; in other lists the gaps are
    // blanked and accepted.
    if (div == 4) {
        const bool oChecked = from == 0, dChecked = to == 32 / div;
        if ((oChecked && !anyO) || (dChecked && !anyD)) {
            RteSetError(kErrNoDetailMesh);
            return -1;
        }
    }
    return 0;
}

int RteRefreshAreaKeys(bool firstSection, const RteCellPosition& o, const RteCellPosition& d) {
    std::uint32_t keys[8];
    // Starting from the old keys carries the first half over unchanged in later sections, where
    // only the second half is computed anew.
    std::copy(g_lists.areaKeys.begin(), g_lists.areaKeys.begin() + 8, keys);
    if (firstSection) g_lists.quadrantO = RteMeshKeyBlock(&o, keys);
    g_lists.quadrantD = RteMeshKeyBlock(&d, keys + 4);
    // Only the first four new keys protect an old one, so a key still wanted in the second half
    // may be unloaded here. The load below lists all eight keys and has to come after this.
    const auto gone = Gone(g_lists.areaKeys.data(), 8, keys, 4);
    if (gone.size() > 1) RteMeshUnloadKind(kAreaIndexKind, gone.data());
    const auto load = LoadList(keys, 8);
    const int r = RteMeshLoadKind(kAreaIndexKind, load.data());
    if (r != 0) return r;
    std::copy(keys, keys + 8, g_lists.areaKeys.begin());
    g_lists.areaKeys[8] = kNoMesh;
    return 0;
}

std::uint16_t RteSizeMiddleList(std::uint32_t* list) { return SizeList(kKindMiddleNetwork, list); }
std::uint16_t RteSizeTopList(std::uint32_t* list) { return SizeList(kKindTopNetwork, list); }

RteCorridorEnds RteOrderCorridorEnds(const RteCellPosition& o, const RteCellPosition& d) {
    const std::uint32_t ko = static_cast<std::uint32_t>(o.xMesh) << 16 | o.yMesh;
    const std::uint32_t kd = static_cast<std::uint32_t>(d.xMesh) << 16 | d.yMesh;
    const auto swap = [](std::uint32_t k) { return k << 16 | k >> 16; };
    RteCorridorEnds e;
    // Exchanging the halves makes y decide before x, and o wins a tie. With primaries (x 0x0100, y
    // 0x0200) and (x 0x0300, y 0x0180), the first comes first despite its smaller x.
    const bool oFirst = swap(ko & 0xFF80FF80u) >= swap(kd & 0xFF80FF80u);
    const std::uint32_t first = oFirst ? ko : kd, second = oFirst ? kd : ko;
    e.firstPrimary = first & 0xFF80FF80u;
    e.firstDigits = first & 0x700070u;
    e.secondPrimary = second & 0xFF80FF80u;
    e.secondDigits = second & 0x700070u;
    return e;
}

int RteRefreshCorridorBlock(const RteCellPosition& o, const RteCellPosition& d) {
    const std::uint32_t primary = RteOrderCorridorEnds(o, d).firstPrimary;
    if (primary == g_corridor) return 0;
    if (g_corridor != kNoMesh) {
        const std::uint32_t old[2] = {g_corridor, kKeyListEnd};
        RteMeshUnloadKind(0x3107, old);
        // Cleared before the load, so that after a failed load the next call tries again and does
        // not unload the old block twice.
        g_corridor = kNoMesh;
    }
    const std::uint32_t keys[2] = {primary, kKeyListEnd};
    const int r = RteMeshLoadKind(0x3107, keys);
    if (r != 0) return r;
    // The block now loaded is the one a later refresh compares with and unloads.
    g_corridor = primary;
    return 0;
}

}  // namespace rte
