// Readers of the blocks of a toll body and of its special-charge file.
#include "toll/toll_blocks.h"

#include <string>

#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/text.h"
#include "store/block_cache.h"

namespace rte {

namespace {

// u16 word `w` of the block; false when it does not lie inside.
bool Word(RteTollBlock b, std::size_t w, std::uint16_t* v) {
    // The test counts whole words, so an odd last byte is not part of one: a block of 5 bytes has
    // words 0 and 1, and word 2 is refused.
    if (!b.data || b.size / 2 <= w) return false;
    *v = static_cast<std::uint16_t>(b.data[2 * w] | b.data[2 * w + 1] << 8);
    return true;
}

// The count at word 12 of a table whose entries of `words` u16 start at word 14; false when
// the entries do not all lie inside the block.
bool Entries(RteTollBlock b, std::size_t words, std::uint16_t* count) {
    // A count of 3 with entries of 4 words needs 14 + 12 = 26 words, so at least 52 bytes. A count
    // of 0 passes even when the block ends right after word 12.
    return Word(b, 12, count) && (*count == 0 || b.size / 2 >= 14 + std::size_t{*count} * words);
}

}  // namespace

bool RteTollBlockIs(RteTollBlock block, std::uint16_t cls, std::uint16_t kind) {
    std::uint16_t c = 0, k = 0;
    return Word(block, 0, &c) && Word(block, 1, &k) && c == cls && k == kind;
}

// Keys are searched from the front without assuming an order, and the first match decides: if its
// name lies outside the block the search fails there, without trying later entries. On failure the
// name is left as it was.
bool RteTollNameOf(RteTollBlock block, std::uint16_t key, std::string* name) {
    std::uint16_t count = 0;
    if (!Entries(block, 2, &count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t k = 0, offset = 0;
        // The results of these reads can be ignored because Entries has shown that every entry
        // lies inside the block.
        Word(block, 14 + 2 * i, &k);
        Word(block, 15 + 2 * i, &offset);
        if (k != key) continue;
        // The offset counts words from the start of the block: 40 puts the length byte at byte 80
        // and the text at byte 81.
        const std::size_t at = 2 * std::size_t{offset};
        if (at >= block.size) return false;
        const std::size_t length = block.data[at];
        // Since the length byte lies inside the block, this subtraction cannot wrap below zero.
        if (block.size - at - 1 < length) return false;
        const std::string_view text(reinterpret_cast<const char*>(block.data + at + 1), length);
        name->assign(text.substr(0, plat::Cp932CutLength(text, kTollNameBytes)));
        return true;
    }
    return false;
}

bool RteTollGateOf(RteTollBlock block, std::uint16_t link, std::uint16_t flags, RteTollGate* gate) {
    std::uint16_t count = 0;
    if (!Entries(block, 4, &count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t w[4];
        for (std::size_t j = 0; j < 4; ++j) Word(block, 14 + 4 * i + j, &w[j]);
        if (w[0] > link) break;  // ascending by route link
        // A link may have several entries, so one that shares no bit with the mask is passed over
        // and the search goes on to the next.
        if (w[0] == link && (w[3] & flags) != 0) {
            *gate = {w[1], w[2], w[3]};
            return true;
        }
    }
    return false;
}

namespace {

// The gate list: its count and the word position of its first id; false when it does not lie
// inside the block.
bool GateList(RteTollBlock block, std::uint16_t* count, std::size_t* first) {
    std::uint16_t at = 0;
    if (!Word(block, 9, &at) || !Word(block, at, count)) return false;
    *first = std::size_t{at} + 1;
    // An empty list is accepted even when its count is the last word of the block.
    return block.size / 2 >= *first + *count;
}

}  // namespace

std::uint16_t RteFareGatePosition(RteTollBlock block, std::uint16_t gate) {
    std::uint16_t count = 0, id = 0;
    std::size_t first = 0;
    if (!GateList(block, &count, &first)) return 0;
    // The highest index is 65534, so the position still fits in 16 bits and 0 stays free for a
    // gate that is not listed. A gate listed twice gets its first position.
    for (std::uint16_t i = 0; i < count; ++i)
        if (Word(block, first + i, &id) && id == gate) return static_cast<std::uint16_t>(i + 1);
    return 0;
}

bool RteFareGateAt(RteTollBlock block, std::uint16_t position, std::uint16_t* gate) {
    std::uint16_t count = 0;
    std::size_t first = 0;
    // Position 0 must be refused first, as it would otherwise read the count word in front of the
    // list as a gate.
    if (position == 0 || !GateList(block, &count, &first) || position > count) return false;
    return Word(block, first + position - 1, gate);
}

// Groups vary in length, so each is measured to find the next. With 3 gates in the list, a group
// at word 21 with n = 2 and one entry has its entry at word 24, its fares at words 29 to 34 and
// the next group at word 35.
bool RteFareGroupOf(RteTollBlock block, std::uint16_t mesh, std::uint16_t link, RteFareGroup* group) {
    std::uint16_t gateCount = 0, at = 0, groups = 0;
    std::size_t first = 0;
    if (!GateList(block, &gateCount, &first) || !Word(block, 8, &at) || !Word(block, at, &groups)) return false;
    std::size_t w = std::size_t{at} + 1;
    for (std::uint16_t g = 0; g < groups; ++g) {
        std::uint16_t n = 0, entrance = 0, entries = 0;
        if (!Word(block, w, &n) || !Word(block, w + 1, &entrance) || !Word(block, w + 2, &entries)) return false;
        const std::size_t list = w + 3;
        const std::size_t table = list + 5 * std::size_t{entries};
        const std::size_t fares = std::size_t{gateCount} * n;
        // Checking the whole group here lets the entry reads below go untested, and it ends the
        // walk when the start of the next group could not be relied on.
        if (block.size / 2 < table + fares) return false;
        for (std::size_t e = 0; e < entries; ++e) {
            std::uint16_t v[5];
            for (std::size_t j = 0; j < 5; ++j) Word(block, list + 5 * e + j, &v[j]);
            if ((v[1] == mesh && v[2] == link) || (v[3] == mesh && v[4] == link)) {
                *group = {n, entrance, 2 * table, fares, v[0]};
                return true;
            }
        }
        w = table + fares;
    }
    return false;
}

// Each exit position is a row of n fares: with n = 3, entrance 2 and exit 4 the index is 3 * 3 + 1
// = 10. A stored kNoFare is still returned as true, so callers must test for it.
bool RteFareValue(RteTollBlock block, const RteFareGroup& group, std::uint16_t exit, std::uint16_t* fare) {
    // An entrance beyond n would land in the row of another exit and give a wrong fare that still
    // lies inside the table.
    if (exit == 0 || group.entrance == 0 || group.entrance > group.gates) return false;
    const std::size_t index = (std::size_t{exit} - 1) * group.gates + (group.entrance - 1u);
    if (index >= group.fares || group.table % 2 != 0) return false;
    return Word(block, group.table / 2 + index, fare);
}

int RteParseSpecialTolls(const std::uint8_t* data, std::size_t size, std::vector<RteSpecialToll>* table) {
    table->clear();
    if (size == 0) return 0;
    if (size < 8 || (size - 8) % 24 != 0) return -1;
    plat::ByteReader r(data, size);
    std::uint32_t count = 0;
    r.u32le(count);
    // The count must agree with the real size before the table is resized, so a damaged count
    // cannot set the size of the allocation. For 56 bytes it must be (56 - 8) / 24 = 2.
    if (count != (size - 8) / 24 || count > kSpecialTollsMax) return -1;
    table->resize(count);
    for (RteSpecialToll& t : *table) {
        r.i32le(t.entranceMesh), r.i32le(t.entranceLink), r.i32le(t.exitMesh), r.i32le(t.exitLink);
        r.i32le(t.charge), r.i32le(t.unused);
    }
    if (!r.ok()) {
        table->clear();
        return -1;
    }
    return 0;
}

int RteReadSpecialTolls(std::string_view bodyDirectory, std::vector<RteSpecialToll>* table) {
    table->clear();
    std::string path(bodyDirectory);
    path += "\\OVCHG002.STD";
    // Found through the data set's listed folders during a calculation.
    std::vector<std::uint8_t> bytes;
    const int read = RteReadDataSetFile(path, 8 + 24 * std::uint64_t{kSpecialTollsMax}, &bytes);
    // Zero and negative results are passed on unchanged, with the table already cleared.
    if (read <= 0) return read;
    if (bytes.empty()) return 0;
    return RteParseSpecialTolls(bytes.data(), bytes.size(), table);
}

}  // namespace rte
