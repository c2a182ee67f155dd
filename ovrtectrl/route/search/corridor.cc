// The upper-level corridor: the corridor block's top-level parcels, the exits around both ends,
// the region-pair vias, the level lists, and the fixed exit and region-pair tables.
#include "search/corridor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "platform/bytes.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "search/section_data.h"

namespace rte {

namespace {

constexpr std::uint32_t kEnd = 0xFFFFFFFF;

// The exit table: per square index 0..15, the exit positions for a primary mesh of
// 1, 2 and 4 middle-level parcels.
const char* const kExitTable[16][3] = {
    {"3 6 9 12", "3 6 9 11 12 14", "3 6 9 12"},  // square 0
    {"3 6 7 9 12 13", "6 7 12 13 14 15", "6 7 12 13"},  // square 1
    {"3 6 9 11 12 14", "3 6 9 11 12 14", "9 11 12 14"},  // square 2
    {"3 6 7 9 11 12 13 14 15", "6 7 12 13 14 15", "12 13 14 15"},  // square 3
    {"2 3 6 8 9 12", "2 3 8 9 10 11", "2 3 8 9"},  // square 4
    {"3 6 9 12", "3 6 9 11 12 14", "3 6 9 12"},  // square 5
    {"2 3 6 8 9 10 11 12 14", "2 3 8 9 10 11", "8 9 10 11"},  // square 6
    {"3 6 9 11 12 14", "3 6 9 11 12 14", "9 11 12 14"},  // square 7
    {"1 3 4 6 9 12", "1 3 4 6 9 12", "1 3 4 6"},  // square 8
    {"1 3 4 5 6 7 9 12 13", "4 5 6 7 12 13", "4 5 6 7"},  // square 9
    {"3 6 9 12", "1 3 4 6 9 12", "3 6 9 12"},  // square 10
    {"3 6 7 9 12 13", "4 5 6 7 12 13", "6 7 12 13"},  // square 11
    {"0 1 2 3 4 6 8 9 12", "0 1 2 3 8 9", "0 1 2 3"},  // square 12
    {"1 3 4 6 9 12", "1 3 4 6 9 12", "1 3 4 6"},  // square 13
    {"2 3 6 8 9 12", "0 1 2 3 8 9", "2 3 8 9"},  // square 14
    {"3 6 9 12", "1 3 4 6 9 12", "3 6 9 12"},  // square 15
};

// Each rectangle gives the inclusive range of a key's low half, then of its high half. The vias
// are written the other way round, with the low half in the upper 16 bits, as RteUpperParcelOf
// expects them.
const RteRegionPair kRegionPairs1[] = {
    {{0x6300, 0x6370, 0x4700, 0x4770}, {0x6280, 0x62F0, 0x4680, 0x46F0}, {0x63004600, 0x63804680, kEnd}},  // row 0
    {{0x5F80, 0x5FF0, 0x4500, 0x4570}, {0x5D00, 0x5D70, 0x4480, 0x44F0}, {0x5DC04440, 0x5D804480, 0x5E004480, 0x5E004500, 0x5E804500, kEnd}},  // row 1
    {{0x5F00, 0x5F70, 0x4500, 0x4570}, {0x5D80, 0x5DF0, 0x4600, 0x4670}, {0x5E404580, 0x5E804580, 0x5EC04580, kEnd}},  // row 2
    {{0x5E80, 0x5EB0, 0x4600, 0x4630}, {0x5D00, 0x5D30, 0x43C0, 0x43F0}, {0x5C804380, 0x5C804400, 0x5D004380, 0x5D0043C0, 0x5D404380, 0x5D4043C0, 0x5D004400, 0x5D804440, kEnd}},  // row 3
    {{0x5E00, 0x5E30, 0x4580, 0x45B0}, {0x5D00, 0x5D30, 0x4380, 0x43B0}, {0x5C804380, 0x5D004380, 0x5D0043C0, 0x5D404380, 0x5D4043C0, 0x5D004400, 0x5D804380, 0x5D8043C0, 0x5DC043C0, 0x5D804400, 0x5D804440, 0x5DC04400, 0x5DC04440, 0x5D804480, 0x5D804500, 0x5D804580, kEnd}},  // row 4
    {{0x5E80, 0x5EB0, 0x45C0, 0x45F0}, {0x5E00, 0x5E30, 0x4440, 0x4470}, {0x5EC04540, kEnd}},  // row 5
    {{0x5E00, 0x5E70, 0x4200, 0x4270}, {0x5C80, 0x5CF0, 0x4100, 0x4170}, {0x5D804180, kEnd}},  // row 6
    {{0x6100, 0x6170, 0x4600, 0x4670}, {0x5E00, 0x5E70, 0x4400, 0x4470}, {0x5F804580, kEnd}},  // row 7
};

// The order of the two keys matters: row 10 has the rectangles of row 5 exchanged, yet it lists
// two vias where row 5 lists three.
const RteRegionPair kRegionPairs2[] = {
    {{0x5F80, 0x62F0, 0x4500, 0x4770}, {0x5C80, 0x5EF0, 0x4400, 0x44F0}, {0x5E804400, 0x5E804480, 0x5F004480, 0x5F004500, 0x5F804500, 0x5F804580, 0x5E404580, kEnd}},  // row 0
    {{0x5F80, 0x62F0, 0x4600, 0x4770}, {0x5C00, 0x5E70, 0x4200, 0x43F0}, {0x5E804400, 0x5E804480, 0x5F004480, 0x5F004500, 0x5F804500, 0x5F804580, kEnd}},  // row 1
    {{0x6100, 0x62F0, 0x4580, 0x45F0}, {0x5C00, 0x5E70, 0x4200, 0x43F0}, {0x5E804400, 0x5E804480, 0x5F004480, 0x5F004500, 0x5F804500, 0x5F804580, kEnd}},  // row 2
    {{0x5F80, 0x62F0, 0x4600, 0x4770}, {0x5C80, 0x5DF0, 0x4080, 0x41F0}, {0x5E804400, 0x5E804480, 0x5F004480, 0x5F004500, 0x5F804500, 0x5F804580, kEnd}},  // row 3
    {{0x5F80, 0x6070, 0x4580, 0x45F0}, {0x5C80, 0x5DF0, 0x4080, 0x41F0}, {0x5E804400, 0x5E804480, 0x5F004480, 0x5F004500, 0x5F804500, 0x5F804580, kEnd}},  // row 4
    {{0x5D00, 0x5F70, 0x4580, 0x46F0}, {0x5C80, 0x5E70, 0x4400, 0x44F0}, {0x5E004480, 0x5E804500, 0x5E404580, kEnd}},  // row 5
    {{0x5D00, 0x5F70, 0x4580, 0x46F0}, {0x5A00, 0x5E70, 0x4000, 0x43F0}, {0x5E004480, 0x5E804500, 0x5E404580, kEnd}},  // row 6
    {{0x5F80, 0x60F0, 0x4580, 0x45F0}, {0x5A00, 0x5E70, 0x4000, 0x43F0}, {0x5D804480, 0x5E004480, 0x5E004500, 0x5E804500, kEnd}},  // row 7
    {{0x5E80, 0x6070, 0x4380, 0x4570}, {0x5F80, 0x65F0, 0x4580, 0x4970}, {0x5F804500, 0x5F804580, kEnd}},  // row 8
    {{0x5E80, 0x6070, 0x4380, 0x4570}, {0x5A00, 0x5E70, 0x4000, 0x43F0}, {0x5E804400, kEnd}},  // row 9
    {{0x5C80, 0x5E70, 0x4400, 0x44F0}, {0x5D00, 0x5F70, 0x4580, 0x46F0}, {0x5E804500, 0x5E404580, kEnd}},  // row 10
    {{0x5C80, 0x5E70, 0x4400, 0x44F0}, {0x5F80, 0x65F0, 0x4580, 0x4970}, {0x5E804500, 0x5E404580, kEnd}},  // row 11
    {{0x5C00, 0x5EF0, 0x4300, 0x43F0}, {0x5F80, 0x65F0, 0x4600, 0x4970}, {0x5E804400, 0x5E804480, 0x5F004480, 0x5F004500, 0x5F804500, 0x5F804580, kEnd}},  // row 12
    {{0x5C00, 0x5EF0, 0x4300, 0x43F0}, {0x6080, 0x62F0, 0x4580, 0x45F0}, {0x5E804400, 0x5E804480, 0x5F004480, 0x5F004500, 0x5F804500, 0x5F804580, kEnd}},  // row 13
    {{0x5C00, 0x5EF0, 0x4300, 0x43F0}, {0x5D00, 0x5F70, 0x4500, 0x46F0}, {0x5D804440, 0x5D804480, 0x5E004480, 0x5E004500, 0x5E804500, kEnd}},  // row 14
    {{0x5C00, 0x5EF0, 0x4300, 0x43F0}, {0x5F80, 0x6070, 0x4500, 0x45F0}, {0x5D804440, 0x5D804480, 0x5E004480, 0x5E004500, 0x5E804500, kEnd}},  // row 15
};

// Shared result of the last RteSelectCorridor call; RteParcelListed reads it, and through it
// RteAddRegionVias for table 2.
RteUpperLists g_lists;

// The exit table parsed once into positions.
struct ExitLists {
    // Positions run from 0 to 15 and none repeats within a cell of the table, so 16 slots are
    // enough.
    std::uint8_t positions[16][3][16];
    std::size_t counts[16][3];
    ExitLists() : positions{}, counts{} {
        for (int s = 0; s < 16; ++s)
            for (int c = 0; c < 3; ++c) {
                const char* p = kExitTable[s][c];
                while (*p) {
                    char* end = nullptr;
                    const long v = std::strtol(p, &end, 10);
                    // strtol leaves the end at the start when it finds no number; without this
                    // stop, trailing text would loop forever.
                    if (end == p) break;
                    positions[s][c][counts[s][c]++] = static_cast<std::uint8_t>(v);
                    p = end;
                }
            }
    }
};

// Parsed on the first call and kept until the program ends, so pointers handed out by
// RteExitPositions stay valid.
const ExitLists& Exits() {
    static const ExitLists lists;
    return lists;
}


// A view of a block that RteReadBlockSized supplied; it does not own the bytes.
struct Block {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // The u16 at a byte offset, or nothing beyond the block.
    std::optional<std::uint16_t> At(std::size_t offset) const {
        if (offset + 2 > size) return std::nullopt;
        return RteWord(data + offset);
    }
};

// An error code and a null pointer both come back as nothing, so callers have a single failure to
// test.
std::optional<Block> ReadBlock(std::uint16_t kind, std::uint32_t key) {
    Block b;
    if (RteReadBlockSized(kind, key, &b.data, &b.size) != 0 || b.data == nullptr) return std::nullopt;
    return b;
}

// The low byte of the descriptor is the type; bits 8-11 and 12-15 are the two part counts of a
// divided mesh. Its parcels are numbered consecutively from `first`.
struct UpperRecord {
    std::uint16_t low, high, descriptor, first;
};

// The records of the upper-parcel table, when it is loaded and whole.
std::optional<std::vector<UpperRecord>> UpperRecords() {
    const auto b = ReadBlock(0x3010, 0);
    if (!b) return std::nullopt;
    const auto offset = b->At(16);
    if (!offset) return std::nullopt;
    // Offsets in these blocks count 16-bit words: an offset of 0x20 puts the record count at byte
    // 64 and the first record at byte 66.
    const std::size_t at = 2u * *offset;
    const auto count = b->At(at);
    // The successful read of the count proves that at + 2 lies within the block, so the
    // subtraction cannot wrap. Each record takes eight bytes; a table cut short is refused as a
    // whole.
    if (!count || (b->size - at - 2) / 8 < *count) return std::nullopt;
    std::vector<UpperRecord> out;
    for (std::uint16_t i = 0; i < *count; ++i) {
        const std::uint8_t* r = b->data + at + 2 + 8u * i;
        out.push_back({RteWord(r), RteWord(r + 2), RteWord(r + 4), RteWord(r + 6)});
    }
    return out;
}

// Exchanges the halves, turning 0x5E404580 into 0x45805E40, to pass between the two key layouts
// used here.
std::uint32_t Swap(std::uint32_t k) { return k << 16 | k >> 16; }

int Fail(std::uint16_t code) {
    RteSetError(code);
    return code;
}

}  // namespace

RteUpperLists& RteUpperLevelLists() { return g_lists; }

const RteRegionPair* RteRegionPairTable(std::uint16_t table, std::size_t* rows) {
    if (table == 1) {
        if (rows) *rows = std::size(kRegionPairs1);
        return kRegionPairs1;
    }
    if (table == 2) {
        if (rows) *rows = std::size(kRegionPairs2);
        return kRegionPairs2;
    }
    // An unknown table number reports no rows, so a caller's loop ends before touching the null
    // pointer.
    if (rows) *rows = 0;
    return nullptr;
}

const std::uint8_t* RteExitPositions(std::uint16_t parcels, std::uint16_t square, std::size_t* count) {
    // Only divisions into 1, 2 or 4 parcels have a column. Anything else returns null with a count
    // of 0, and `count` itself must not be null.
    const int column = parcels == 1 ? 0 : parcels == 2 ? 1 : parcels == 4 ? 2 : -1;
    if (column < 0 || square > 15) {
        *count = 0;
        return nullptr;
    }
    *count = Exits().counts[square][column];
    return Exits().positions[square][column];
}

// Expects the layout with x in the upper half. Four parts are numbered by x first, then y: key
// 0x00500060 has x = 5 and y = 6, both in the upper half of 0..7, and gives part 3. Part counts
// other than 1, 2 and 4 give 0xFFFF, which callers must test.
std::uint16_t RteMeshPartIndex(std::uint16_t n, std::uint32_t key) {
    const unsigned x = (key >> 20) & 7, y = (key >> 4) & 7;
    switch (n) {
    case 1: return 0;
    case 2: return x >= 4 ? 1 : 0;
    case 4: return static_cast<std::uint16_t>((x >= 4 ? 1 : 0) + (y >= 4 ? 2 : 0));
    default: return 0xFFFF;
    }
}

// Splits the mesh, or with four parcels the parcel's own quarter, into two by two squares. Key
// 0x00600050 with n = 4 has x = 6 and y = 5: part 3 gives 12, x % 4 = 2 adds 1, y % 4 = 1 adds
// nothing, so the square is 13. With one or two parcels the result stays within 0..3.
std::uint16_t RteMeshSquareIndex(std::uint16_t n, std::uint32_t key) {
    const unsigned x = (key >> 20) & 7, y = (key >> 4) & 7;
    unsigned s = n == 4 ? 4u * RteMeshPartIndex(4, key) : 0;
    if (x % 4 >= 2) s += 1;
    if (y % 4 >= 2) s += 2;
    return static_cast<std::uint16_t>(s);
}

bool RteKeyInRect(std::uint16_t low, std::uint16_t high, const std::array<std::uint16_t, 4>& r) {
    // The lowest digit is dropped so that a key inside the last cell still matches: 0x6375 becomes
    // 0x6370 and passes an upper bound of 0x6370.
    const std::uint16_t l = low & 0xFFF0, h = high & 0xFFF0;
    return r[0] <= l && l <= r[1] && r[2] <= h && h <= r[3];
}

// The first row that holds both keys in the given order wins, so moving rows can change the
// result. 0xFFFF means no row or an unknown table.
std::uint16_t RteFindRegionPair(std::uint32_t first, std::uint32_t second, std::uint16_t table) {
    std::size_t rows = 0;
    const RteRegionPair* t = RteRegionPairTable(table, &rows);
    for (std::size_t i = 0; i < rows; ++i)
        if (RteKeyInRect(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first >> 16), t[i].first) &&
            RteKeyInRect(static_cast<std::uint16_t>(second), static_cast<std::uint16_t>(second >> 16), t[i].second))
            return static_cast<std::uint16_t>(i);
    return 0xFFFF;
}

// Takes a key with the low half in the upper 16 bits, the reverse of what RteKeyInRect is given.
// Key 0x5E404580 looks up mesh 0x5E004580; if its descriptor is 0x2203, the mesh has 2 * 2 parts,
// the swapped key has x = 0 and y = 4, and the result is first + 2. 0xFFFF stands for no parcel.
std::uint16_t RteUpperParcelOf(std::uint32_t key) {
    const auto records = UpperRecords();
    if (!records) return 0xFFFF;
    // Clearing the low seven bits of each half leaves the primary mesh, the unit of the records.
    const std::uint32_t want = key & ~0x7F007Fu;
    for (const UpperRecord& r : *records) {
        if ((static_cast<std::uint32_t>(r.low) << 16 | r.high) != want) continue;
        const std::uint8_t type = r.descriptor & 0xFF;
        if (type == 1 || type == 2) return r.first;
        if (type == 3) {
            const std::uint16_t parts = static_cast<std::uint16_t>(((r.descriptor >> 8) & 0xF) * ((r.descriptor >> 12) & 0xF));
            const std::uint16_t k = RteMeshPartIndex(parts, Swap(key));
            return k == 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(r.first + k);
        }
        return 0xFFFF;
    }
    return 0xFFFF;
}

// The level lists are read from the shared state; `list` and `count` matter only for kListGiven,
// where a null list counts as empty.
bool RteParcelListed(std::uint16_t parcel, std::uint16_t selector, const std::uint32_t* list, std::uint16_t count) {
    const std::uint32_t* l = nullptr;
    std::size_t n = 0;
    switch (selector) {
    case kListMiddle: l = g_lists.middle.data(); n = g_lists.middleCount; break;
    case kListTop: l = g_lists.top.data(); n = g_lists.topCount; break;
    case kListGiven: l = list; n = list ? count : 0; break;
    default: return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        if ((l[i] & 0xFFF) == (parcel & 0xFFFu)) return true;
    return false;
}

// All or nothing: when the vias would exceed the limit, none is added and the list keeps its
// order. `list` needs one slot beyond the limit for the end mark.
std::uint16_t RteMergeViaParcels(std::uint16_t n, const std::uint32_t* vias, std::uint16_t count, std::uint32_t* list,
                                 std::uint16_t table) {
    const std::size_t limit = table == 1 ? kCorridorMax : kCorridorViaMax2;
    if (static_cast<std::size_t>(n) + count > limit) return count;
    for (std::uint16_t i = 0; i < n; ++i) list[count + i] = vias[i];
    const std::uint16_t total = static_cast<std::uint16_t>(count + n);
    list[total] = kLevelListEnd;
    // Sorts by the low 16 bits so that marks above them do not affect the order. This runs even
    // when n is 0, so a list that comes through here is in ascending order.
    for (std::uint16_t i = 0; i + 1 < total; ++i)
        for (std::uint16_t j = 0; j + 1 < total - i; ++j)
            if ((list[j] & 0xFFFF) > (list[j + 1] & 0xFFFF)) std::swap(list[j], list[j + 1]);
    return total;
}

// Without a matching row the list is returned untouched and unsorted. Table 2 checks for
// duplicates against the shared level lists, not against `list`, so RteSelectCorridor must have
// filled them first.
std::uint16_t RteAddRegionVias(std::uint32_t first, std::uint32_t second, std::uint32_t* list, std::uint16_t count,
                               std::uint16_t table) {
    const std::uint16_t row = RteFindRegionPair(first, second, table);
    if (row == 0xFFFF) return count;
    std::size_t rows = 0;
    const RteRegionPair& pair = RteRegionPairTable(table, &rows)[row];
    std::uint32_t vias[kRegionVias];
    std::uint16_t n = 0;
    for (std::uint32_t key : pair.vias) {
        if (key == kEnd) break;
        const std::uint16_t p = RteUpperParcelOf(key);
        // A via whose mesh has no upper parcel is passed over; the others of the row still count.
        if (p == 0xFFFF) continue;
        const std::uint32_t entry = table == 1 ? p : (p | kTopCorridor);
        const bool listed = table == 1 ? RteParcelListed(p, kListGiven, list, count)
                                       : RteParcelListed(p, kListMiddle, nullptr, 0) || RteParcelListed(p, kListTop, nullptr, 0);
        // Two via keys can lead to one parcel: 0x5D004380 and 0x5D404380 share a primary mesh, and
        // an undivided mesh yields the same parcel for both. The search of `vias` keeps it from
        // being added twice.
        if (listed || std::find(vias, vias + n, entry) != vias + n) continue;
        vias[n++] = entry;
    }
    return RteMergeViaParcels(n, vias, count, list, table);
}

// Returns 0, an error code that was also recorded through Fail, or -1 when the size index or the
// upper-parcel table cannot be read. The lists are emptied first and filled only in the last step,
// so after a failure they hold nothing of this or an earlier call.
int RteSelectCorridor(const std::uint32_t areaKeys[8], std::uint32_t firstPrimary, std::uint32_t firstDigits,
                      std::uint32_t secondPrimary, std::uint32_t secondDigits, std::uint16_t oQuadrant,
                      std::uint16_t dQuadrant) {
    g_lists.middle.fill(kLevelListEnd);
    g_lists.top.fill(kLevelListEnd);
    g_lists.middleCount = g_lists.topCount = 0;

    // 1-2. The corridor of the pair of primary meshes.
    const auto corridorBlock = ReadBlock(0x3107, firstPrimary);
    if (!corridorBlock) return Fail(kErrCorridorMissing);
    const Block& cb = *corridorBlock;
    // A block too short for this word gives 0 parts, which RteMeshPartIndex answers with 0xFFFF,
    // and the call fails just below.
    const std::uint16_t n = cb.At(16).value_or(0);
    const bool sameMesh = (firstPrimary & ~0x7F007Fu) == (secondPrimary & ~0x7F007Fu);
    std::uint32_t partDigits = firstDigits, otherDigits = secondDigits;
    std::uint16_t p = RteMeshPartIndex(n, partDigits);
    if (p == 0xFFFF) return Fail(kErrCorridorPart);
    // Within one mesh, a pair of parts is looked up under the higher part. With the first point in
    // part 1 and the second in part 3, the digits change places, the list of part 3 is read and
    // part 1 picks the group in it.
    if (n != 1 && sameMesh && RteMeshPartIndex(n, secondDigits) > p) {
        std::swap(partDigits, otherDigits);
        p = RteMeshPartIndex(n, partDigits);
    }
    // One word per part starts at byte 24 and gives, in words, where that part's record list
    // begins.
    const auto listOffset = cb.At(24 + 2u * p);
    if (!listOffset) return Fail(kErrCorridorPart);
    std::size_t at = 2u * *listOffset;
    const auto records = cb.At(at);
    if (!records) return Fail(kErrCorridorPart);
    at += 2;
    std::vector<std::uint32_t> corridor;
    std::uint16_t m = 0;
    bool found = false;
    for (std::uint16_t r = 0; r < *records && !found; ++r) {
        const auto low = cb.At(at), high = cb.At(at + 2), parts = cb.At(at + 4);
        if (!low || !high || !parts) return Fail(kErrCorridorPart);
        const std::uint32_t other = static_cast<std::uint32_t>(*high) << 16 | *low;
        if (other == (secondPrimary & ~0x7F007Fu)) {
            found = true;
            // From here on n is the part count of the first mesh and m that of the second. For a
            // single mesh both are n, since its record may hold fewer groups than the mesh has
            // parts; q is still checked against the groups present.
            m = sameMesh ? n : *parts;
            const std::uint16_t q = RteMeshPartIndex(m, otherDigits);
            if (q == 0xFFFF || q >= *parts) return Fail(kErrCorridorPart);
            // A record is three words followed by one eight-byte group per part; a group starts
            // with its parcel count and the word offset of its parcels.
            const std::size_t group = at + 6 + 8u * q;
            const auto count = cb.At(group), offset = cb.At(group + 2);
            if (!count || !offset) return Fail(kErrCorridorPart);
            // Parcels beyond kCorridorMax are left out without an error.
            for (std::uint16_t i = 0; i < *count && corridor.size() < kCorridorMax; ++i) {
                const auto parcel = cb.At(2u * *offset + 2u * i);
                if (!parcel) return Fail(kErrCorridorPart);
                corridor.push_back(*parcel);
            }
        }
        // Records vary in length with their part count, so the next one is found only by stepping
        // over this one.
        at += 6 + 8u * *parts;
    }
    if (!found) return Fail(kErrCorridorPart);

    // 3. The size index and the upper-parcel table.
    if (!ReadBlock(0x3009, 0)) return -1;
    const auto upper = UpperRecords();
    if (!upper) return -1;

    // 4. The parcels of the four primary meshes around each end, south-west to north-east.
    static constexpr int kPlace[4][4] = {{3, 2, 1, 0}, {2, 3, 0, 1}, {1, 0, 3, 2}, {0, 1, 2, 3}};
    // 16 positions per side: position 4 * j + quarter, where j is the place of the mesh and the
    // quarter is numbered as in RteMeshPartIndex.
    std::array<std::uint16_t, 32> table{};
    const std::uint16_t quadrants[2] = {oQuadrant, dQuadrant};
    for (int side = 0; side < 2; ++side) {
        const std::uint16_t q = quadrants[side];
        if (q < 1 || q > 4) return Fail(kErrCorridorQuadrant);
        for (int j = 0; j < 4; ++j) {
            // The quadrant reorders the side's four keys into fixed places. For the second side
            // with quadrant 3, place 0 takes areaKeys[4 + 1].
            const std::uint32_t k = areaKeys[4 * side + kPlace[q - 1][j]];
            // A mesh with no key, no record or type 0 keeps 0xFFFF in its four quarters.
            std::array<std::uint16_t, 4> v{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
            if (k != kEnd)
                for (const UpperRecord& r : *upper) {
                    // This key has the high half on top, unlike in RteUpperParcelOf, and is
                    // compared unmasked, so it must be a bare primary mesh key.
                    if ((static_cast<std::uint32_t>(r.high) << 16 | r.low) != k) continue;
                    const std::uint8_t type = r.descriptor & 0xFF;
                    const std::uint16_t f = r.first;
                    if (type == 0) break;
                    if (type != 3) {
                        // An undivided mesh has one parcel, which fills all four quarters.
                        v = {f, f, f, f};
                    } else {
                        // Descriptor 0x2103 gives a = 1 and b = 2: two parcels side by side in x,
                        // each repeated for both y halves. 0x2203 gives four parcels, one per
                        // quarter. Other divisions have no place in the exit table and fail.
                        const unsigned a = (r.descriptor >> 8) & 0xF, b = (r.descriptor >> 12) & 0xF;
                        if (a == 1 && b == 2)
                            v = {f, static_cast<std::uint16_t>(f + 1), f, static_cast<std::uint16_t>(f + 1)};
                        else if (a == 2 && b == 2)
                            v = {f, static_cast<std::uint16_t>(f + 1), static_cast<std::uint16_t>(f + 2),
                                 static_cast<std::uint16_t>(f + 3)};
                        else
                            return Fail(kErrCorridorPart);
                    }
                    break;
                }
            std::copy(v.begin(), v.end(), table.begin() + 16 * side + 4 * j);
        }
    }

    // 5. The exits around O and D.
    const bool oFirst = (firstPrimary & ~0x7F007Fu) == (areaKeys[0] & ~0x7F007Fu);
    // The corridor's first mesh may belong to either end, so part counts and digits are matched to
    // O and D before the exits are looked up.
    const std::uint16_t oParcels = oFirst ? n : m, dParcels = oFirst ? m : n;
    const std::uint32_t oDigits = oFirst ? firstDigits : secondDigits;
    const std::uint32_t dDigits = oFirst ? secondDigits : firstDigits;
    std::set<std::uint16_t> exits[2];
    const std::uint16_t parcels[2] = {oParcels, dParcels};
    const std::uint32_t digits[2] = {oDigits, dDigits};
    for (int side = 0; side < 2; ++side) {
        std::size_t count = 0;
        const std::uint8_t* pos = RteExitPositions(parcels[side], RteMeshSquareIndex(parcels[side], digits[side]), &count);
        // For one parcel and square 0 the positions are 3, 6, 9 and 12, the quarters that meet in
        // the middle of the four meshes; for D they are table entries 19, 22, 25 and 28. The set
        // merges positions that share a parcel.
        for (std::size_t i = 0; i < count; ++i) exits[side].insert(table[16 * side + pos[i]]);
    }

    // 6. The region vias.
    std::array<std::uint32_t, kCorridorMax + 1> list{};
    std::copy(corridor.begin(), corridor.end(), list.begin());
    list[corridor.size()] = kLevelListEnd;
    // The digits are joined to the primary keys because the rectangles are finer than a primary
    // mesh. The array has one slot more than kCorridorMax for the end mark.
    const std::uint16_t count = RteAddRegionVias(firstPrimary | firstDigits, secondPrimary | secondDigits, list.data(),
                                                 static_cast<std::uint16_t>(corridor.size()), 1);

    // 7. The level lists.
    bool lastWasOExit = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t parcel = static_cast<std::uint16_t>(list[i]);
        // Vias are tested like corridor parcels, so an added via can become an exit too.
        const bool o = exits[0].count(parcel), d = exits[1].count(parcel);
        if (o) {
            g_lists.middle[g_lists.middleCount++] = parcel | kMiddleExitO;
            lastWasOExit = true;
        }
        if (d) {
            // A parcel that is an exit of both ends gets one middle entry with both marks. Each
            // parcel therefore adds one entry to one of the two lists, which keeps either from
            // growing beyond `count`.
            if (o && lastWasOExit)
                g_lists.middle[g_lists.middleCount - 1] |= kMiddleExitD;
            else
                g_lists.middle[g_lists.middleCount++] = parcel | kMiddleExitD;
        }
        if (!o && !d) g_lists.top[g_lists.topCount++] = parcel | kTopCorridor;
        if (!o) lastWasOExit = false;
    }
    g_lists.middle[g_lists.middleCount] = kLevelListEnd;
    g_lists.top[g_lists.topCount] = kLevelListEnd;
    return 0;
}

}  // namespace rte
