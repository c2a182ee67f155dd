// The result streams: the writer, the growth and the class flag.
#include "result/result_streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "access/access_paths.h"
#include "access/candidate_lengths.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"

namespace rte {

namespace {

// One byte area holds the three streams and, behind them, the copied access path records, so a
// record can be named by a word offset from stream 2's first byte. Growth moves the streams inside
// the area, so positions in a stream are kept as offsets (section, group, remembered link, entry
// records) and turned into pointers only after room has been taken.
std::array<std::uint8_t, kPackingAreaBytes> g_packing{};
// Only streams 1 and 2 are written here. Stream 0 keeps its header and its share of the space, and
// takes part in growth like the others.
std::array<RteResultStream, 3> g_s{};
std::array<RteResultSectionRecord, 11> g_sections{};
// Null until the first RteInitResultStreams. RteGrowResultStream refuses to work before that, and
// RteWriteResultStreams uses it to decide whether the streams must still be set up.
std::uint8_t* g_base = nullptr;  // the stream area
// Capacities always sum to this value, whichever way Relayout divides them, so free space is the
// total less the three used sizes.
std::uint32_t g_total = 0;       // the summed capacities

// Stream 1: the points each entry of the current group added to its section.
std::array<std::uint16_t, kStreamGroupMax> g_entryPoints{};
// Stream 2: the current parcel group (its offset, 0 none) and its parcel word; the remembered
// link (offset of its link word, 0 none).
std::uint32_t g_group = 0;
// Means something only while g_group is not 0. A new section sets g_group to 0, so its first link
// opens a parcel group even when the parcel is unchanged.
std::uint16_t g_groupParcel = 0;
std::uint32_t g_remembered = 0;
// Shared by both writers: stream 1 lowers it to the entries that fitted, stream 2 writes no more
// than that, and a rollback in RteGrowResultStream lowers it again. What remains is the number of
// entries both streams hold.
std::uint16_t g_groupCount = 0;  // the current group's entry count
std::array<bool, 11> g_closed{};
bool g_failed = false;  // an error was recorded during the writing
std::uint16_t g_classFlag = 0;

// Top two bits of a parcel or length word. In a parcel word they select the block kinds in
// ExpandGroup; in an entry's length word they are a class carried into the streams, with both bits
// set treated as a case of its own.
constexpr std::uint16_t kLevelBits = 0xC000;
constexpr std::size_t kScratchWords = 1024;  // 2,048 bytes

// Writes low byte first, one byte at a time, so the stream layout depends neither on the host's
// byte order nor on the alignment of the target.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, static_cast<std::uint16_t>(v));
    Put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
// Low word first, the counterpart of Put32.
std::uint32_t Get32(const std::uint8_t* p) { return RteWord(p) | static_cast<std::uint32_t>(RteWord(p + 2)) << 16; }

// Unsigned difference, so it relies on the used size staying at or below the capacity.
std::uint32_t Free(int s) { return g_s[s].capacity - g_s[s].used; }

// A decoded length of a length word (0xFFFF: none).
std::uint32_t LengthOf(std::uint16_t word) { return word == 0xFFFF ? 0 : RteCostValue(word & 0x3FFFu); }

// Besides recording the error, sets the flag by which the writers tell a real error from a stream
// that is merely full: the first ends the whole run, the second only cuts the route short.
void Fail(std::uint16_t code, std::uint32_t a = 0, std::uint32_t b = 0) {
    RteSetError(code, a, b);
    g_failed = true;
}

// ---- section boundaries ----

enum class Boundary { No, Begins, Empty };

// Tells whether entry i starts a section when c sections are already written. Collecting uses the
// first form, which looks from the end of section c; writing uses the second, which looks from the
// end of the section now open. With ends 5 and 9 and one section open, entry 5 begins a section in
// the second form (5 >= 5) but not in the first (5 < 9).
Boundary Test(std::uint16_t i, std::uint16_t c, bool firstForm) {
    if (c >= 11) return Boundary::No;
    const auto& e = RteSectionEnds();
    // Index 0 has no previous end to pass, so the section's own end decides: 0 means a section
    // without entries, and 0xFFFF means there is no such section.
    if (i == 0) {
        if (e[c] == 0xFFFF) return Boundary::No;
        return e[c] == 0 ? Boundary::Empty : Boundary::Begins;
    }
    // The second form steps back to the open section, and stays at 0 when none is open yet.
    const std::size_t s = firstForm ? c : (c > 0 ? c - 1u : 0u);
    for (std::size_t k = s; k < 11; ++k)
        if (e[k] != 0xFFFF && i >= e[k]) return Boundary::Begins;
    return Boundary::No;
}

// The entries of section s in the route link string.
std::uint16_t SectionEntries(std::uint16_t s) {
    // A section runs from the previous section's end to its own. Ends 5 and 9 give section 1 four
    // entries; an unset or non-increasing end gives 0.
    const auto& e = RteSectionEnds();
    if (s >= 11 || e[s] == 0xFFFF) return 0;
    const std::uint16_t first = s == 0 || e[s - 1] == 0xFFFF ? 0 : e[s - 1];
    return e[s] > first ? static_cast<std::uint16_t>(e[s] - first) : 0;
}

// ---- layout and growth ----

// Lays the streams out with new capacities (each at least its used bytes, summing to the area):
// data moved without overlap, freed tails zeroed, the access path offsets of stream 2 corrected.
// False (nothing moved) when a corrected offset would leave the u16 range.
bool Relayout(const std::array<std::uint32_t, 3>& caps) {
    // New start addresses, packed without gaps: stream 0 stays at the base, and each later stream
    // starts where the capacity before it ends.
    std::array<std::uint8_t*, 3> to{g_base, g_base + caps[0], g_base + caps[0] + caps[1]};
    const std::ptrdiff_t moved = g_s[2].data - to[2];  // bytes stream 2 moves down
    if (moved % 2 != 0) return false;
    // Offsets are checked before anything moves, so a refusal leaves all three streams as they
    // were. Words 2 and 6 of a section entry are the start and end access paths. Word 4 is left
    // alone because it points inside stream 2 and moves along with it.
    const std::uint8_t* h = g_s[2].data;
    const std::uint16_t n = std::min<std::uint16_t>(RteWord(h + 4), kStreamSectionSlots);
    for (std::uint16_t k = 0; k < n; ++k)
        for (int w : {2, 6}) {
            const std::uint16_t v = RteWord(h + 8 + 8 * k + w);
            if (v == kStreamNone) continue;
            // The access records stay in place while stream 2's base moves, so the offset changes
            // by the opposite amount: a base 8 bytes lower turns word offset 100 into 104. The
            // result must also stay below the none mark.
            const std::ptrdiff_t nv = v + moved / 2;
            if (nv < 0 || nv >= kStreamNone) {
                Fail(kErrResultStream, 3, static_cast<std::uint32_t>(k));
                return false;
            }
        }
    // Streams moving down go first, from the lowest up; streams moving up follow, from the highest
    // down. In this order no stream lands on data that has yet to move. A stream placed by the
    // first pass already stands at its target, so the second skips it.
    for (int i = 0; i < 3; ++i)
        if (to[i] <= g_s[i].data) std::memmove(to[i], g_s[i].data, g_s[i].used), g_s[i].data = to[i];
    for (int i = 2; i >= 0; --i)
        if (to[i] > g_s[i].data) std::memmove(to[i], g_s[i].data, g_s[i].used), g_s[i].data = to[i];
    for (int i = 0; i < 3; ++i) {
        g_s[i].capacity = caps[i];
        // Clears the free tail, which may still hold bytes of a stream that has just moved away.
        std::memset(g_s[i].data + g_s[i].used, 0, caps[i] - g_s[i].used);
    }
    std::uint8_t* h2 = g_s[2].data;
    for (std::uint16_t k = 0; k < n; ++k)
        for (int w : {2, 6}) {
            const std::uint16_t v = RteWord(h2 + 8 + 8 * k + w);
            if (v != kStreamNone) Put16(h2 + 8 + 8 * k + w, static_cast<std::uint16_t>(v + moved / 2));
        }
    return true;
}

// Stream 1's last entry of the current group removed; false when the group has none left.
bool RemoveLastStream1Entry() {
    RteResultStream& s = g_s[1];
    if (s.groupEntries == 0) return false;
    // Undoes what WriteStream1 did for this entry, using the record offset and point count it kept
    // per group entry. The section's point count goes down before the bytes are cut.
    const std::uint16_t k = static_cast<std::uint16_t>(s.groupEntries - 1);
    const std::uint32_t record = s.entryRecord[k];
    std::uint32_t cut = record;
    std::uint8_t* countWord = s.data + s.section;
    Put16(countWord, static_cast<std::uint16_t>(RteWord(countWord) - g_entryPoints[k]));
    // A record directly behind the section's count word is the section's first. Leaving the count
    // word and header entry in place would keep a section without its entry, so both are removed.
    if (record == s.section + 2 && s.sectionCount > 0) {
        // The entry began its section: the section goes too.
        cut = s.section;
        const std::uint16_t n = RteWord(s.data);
        Put16(s.data, static_cast<std::uint16_t>(n - 1));
        std::memset(s.data + 2 + 6 * (n - 1), 0, 6);
        --s.sectionCount;
        // The previous section becomes the open one again. Its start is read back from the header,
        // and its length reaches up to the cut.
        if (n >= 2) {
            s.section = Get32(s.data + 2 + 6 * (n - 2) + 2);
            s.sectionLength = cut - s.section;
        } else {
            s.section = 0;
            s.sectionLength = 0;
        }
    } else {
        s.sectionLength -= s.used - record;
    }
    // Zeroes the removed bytes so that the free part of the stream reads as zero again.
    std::memset(s.data + cut, 0, s.used - cut);
    s.used = cut;
    --s.entriesWritten;
    --s.groupEntries;
    --g_groupCount;
    return true;
}

}  // namespace

std::uint8_t* RtePackingArea() { return g_packing.data(); }

// Places the access path records behind the streams, where AccessOffset looks for them. The area's
// offset is kept in a word of the packing area; 0 there is replaced by the default place. Nothing
// is copied unless the whole access area ends at or before that word.
void RteCopyAccessArea() {
    std::uint32_t at = Get32(g_packing.data() + kPackingAccessWord);
    if (at == 0) at = kPackingAccessCopy, Put32(g_packing.data() + kPackingAccessWord, at);
    const auto& area = RteAccessArea();
    if (at > kPackingAccessWord || kPackingAccessWord - at < area.size()) return;
    std::memcpy(g_packing.data() + at, area.data(), area.size());
    Put32(g_packing.data() + kPackingAccessUsedWord, static_cast<std::uint32_t>(RteAccessAreaUsed()));
}

// The remainder keeps the index inside the array for a number outside 0 to 2: 4 reads stream 1.
const RteResultStream& RteResultStreamState(int stream) { return g_s[static_cast<std::size_t>(stream) % 3]; }

std::array<RteResultSectionRecord, 11>& RteResultSections() { return g_sections; }

// Fills the candidates with 0xFF bytes because 0xFFFF and 0xFFFFFFFF are the none marks that
// AccessOffset and PointList test. The segment pointer is then set apart, since a pointer of 0xFF
// bytes would not be null.
void RteResultSectionsReset() {
    for (auto& r : g_sections) {
        r = RteResultSectionRecord{};
        for (auto* side : {&r.start, &r.end})
            for (RteCandidate& c : *side) {
                std::memset(&c, 0xFF, sizeof c);
                c.segment = nullptr;
            }
    }
}

// Starts all three streams empty. Call it before each new route: RteWriteResultStreams calls it
// only when no streams exist yet, and otherwise appends to what is there.
void RteInitResultStreams(std::uint32_t capacity0, std::uint32_t capacity1, std::uint32_t capacity2) {
    const std::uint32_t room = static_cast<std::uint32_t>(kPackingAccessWord - kPackingStreamArea);
    // Rounds down to multiples of 4, then raises each size to at least its header; streams 0 and 1
    // also get the 2 bytes of one section's count word.
    capacity0 &= ~3u, capacity1 &= ~3u, capacity2 &= ~3u;
    capacity1 = std::max(capacity1, kStream1Header + 2);
    capacity2 = std::max(capacity2, kStream2Header);
    capacity0 = std::max(capacity0, kStream1Header + 2);
    // Summed in 64 bits so that large requests cannot wrap and pass the test. If the sum is too
    // big, all three sizes fall back to their defaults together.
    if (static_cast<std::uint64_t>(capacity0) + capacity1 + capacity2 > room)
        capacity0 = kStream0Bytes, capacity1 = kStream1Bytes, capacity2 = kStream2Bytes;
    g_base = g_packing.data() + kPackingStreamArea;
    g_total = capacity0 + capacity1 + capacity2;
    // The writers read counts and length sums from the headers before adding to them, so these
    // must start at zero.
    std::memset(g_base, 0, g_total);
    const std::array<std::uint32_t, 3> caps{capacity0, capacity1, capacity2};
    const std::array<std::uint32_t, 3> headers{kStream1Header, kStream1Header, kStream2Header};
    std::uint8_t* at = g_base;
    for (int i = 0; i < 3; ++i) {
        g_s[i] = RteResultStream{};
        g_s[i].data = at;
        g_s[i].capacity = caps[i];
        // The header counts as used from the start. Section entries are later filled in within it
        // without taking room, and the used sizes never sum to 0, which the division in
        // RteGrowResultStream needs.
        g_s[i].used = headers[i];
        at += caps[i];
    }
    g_group = 0;
    g_groupParcel = 0;
    g_remembered = 0;
    g_groupCount = 0;
    g_entryPoints.fill(0);
    g_closed.fill(false);
    g_failed = false;
}

// Returns 0 when moving free space was enough, 1 when entries of stream 1 were given up for stream
// 2, and 0xFFFF when the room cannot be made. Any call may move the streams, so pointers into them
// must be taken again afterwards.
std::uint16_t RteGrowResultStream(int stream, std::uint32_t bytes) {
    if (stream < 0 || stream > 2 || g_base == nullptr) return 0xFFFF;
    // 1. Rebalance: the free space shared in proportion to the used sizes.
    const std::uint64_t used = static_cast<std::uint64_t>(g_s[0].used) + g_s[1].used + g_s[2].used;
    const std::uint64_t free = g_total - used;
    // With 1,000 bytes in total and 100, 300 and 400 used, 200 are free: stream 1 gets 75, rounded
    // down to 72, and stream 2 gets 100. Stream 0 takes the remaining 28, so rounding loses
    // nothing.
    const std::uint32_t share1 = static_cast<std::uint32_t>(g_s[1].used * free / used) & ~3u;
    const std::uint32_t share2 = static_cast<std::uint32_t>(g_s[2].used * free / used) & ~3u;
    const std::uint32_t share0 = static_cast<std::uint32_t>(free) - share1 - share2;
    if (!Relayout({g_s[0].used + share0, g_s[1].used + share1, g_s[2].used + share2})) return 0xFFFF;
    // 2.
    if (Free(stream) >= bytes) return 0;
    // 3. Roll back stream 1's entries of the group; only stream 2 is helped so.
    if (stream != 2) return 0xFFFF;
    // The shortfall after rebalancing: 500 used, 60 wanted and a capacity of 520 leave 40 bytes to
    // free.
    const std::uint64_t missing = static_cast<std::uint64_t>(g_s[2].used) + bytes - g_s[2].capacity;
    std::uint64_t freed = 0;
    do {
        const std::uint32_t before = g_s[1].used;
        if (!RemoveLastStream1Entry()) return 0xFFFF;
        freed += before - g_s[1].used;
        // The entry stream 2 is about to write must itself stay in the group. With three entries
        // written, a group count of 3 means the fourth is gone and the room is no longer wanted.
        if (g_groupCount <= g_s[2].groupEntries) return 0xFFFF;
    } while (freed < missing);
    // 4. The requester takes the whole free space.
    const std::uint32_t all = g_total - g_s[0].used - g_s[1].used - g_s[2].used;
    if (!Relayout({g_s[0].used, g_s[1].used, g_s[2].used + all})) return 0xFFFF;
    return Free(2) >= bytes ? 1 : 0xFFFF;
}

namespace {

// Room for `bytes` in a stream, growing it when needed.
bool Room(int s, std::uint32_t bytes) {
    // Growth is tried only when the free space is too small. False without g_failed means the
    // stream is full, and the caller then ends the group early.
    if (Free(s) >= bytes) return true;
    const std::uint16_t r = RteGrowResultStream(s, bytes);
    return r != 0xFFFF && Free(s) >= bytes;
}

// ---- expansion blocks ----

struct LevelBlock {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // The number of links in the offset table that starts at byte 24; RecordOf checks link numbers
    // against it.
    std::uint16_t count = 0;
};

// Fetches the block of a kind and parcel and checks that its 24 byte head is there, since the link
// count at byte 16 is read at once. A missing or absent block is reported with its kind and
// parcel, other failures as a stream error.
bool GetLevelBlock(std::uint16_t kind, std::uint16_t parcel, LevelBlock* out) {
    void* data = nullptr;
    const std::uint16_t r = RteMeshGetData(kind, parcel, &data);
    if (r == kErrBlockMissing || r == kErrBlockAbsent) {
        Fail(kErrBlockMissing, kind, parcel);
        return false;
    }
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (r != 0 || RteReadBlockSized(kind, parcel, &bytes, &size) != 0 || size < 24) {
        Fail(kErrResultStream, r == 32033 || r == 32034 ? 18 : 2);
        return false;
    }
    *out = {bytes, size, RteWord(bytes + 16)};
    return true;
}

// The record of link l: its byte position and direction; false (error recorded) when the table
// or the record's first word lies outside the block.
bool RecordOf(const LevelBlock& b, std::uint16_t l, std::uint16_t detail, std::size_t* at, bool* backward) {
    if (l >= b.count) {
        Fail(kErrExpansionLink, detail, l);
        return false;
    }
    if (24u + 2u * l + 2 > b.size) {
        Fail(kErrResultStream, 2);
        return false;
    }
    // The table word is a word offset whose lowest bit gives the direction. 100 means the record
    // at byte 200 read forward, 101 the same record read backward, so two links can share one
    // record.
    const std::uint16_t o = RteWord(b.data + 24 + 2 * l);
    *backward = (o & 1) != 0;
    *at = *backward ? 2u * o - 2 : 2u * o;
    if (*backward && o == 0) {
        Fail(kErrResultStream, 2);
        return false;
    }
    return true;
}

// One part of an expanded link: at level 1 a cell with its points, at level 2 a parcel with its
// link and length pairs.
struct Sub {
    std::uint16_t head;                 // cell word or parcel word
    std::vector<std::uint16_t> words;   // point words, or link/length pairs
};

// The sub-records of a record at `at`: level 1 after the u32 key (`key` filled), level 2 at once;
// each sub-record's words (pairs count twice at level 2). False when it leaves the block or the
// scratch.
bool ReadRecord(const LevelBlock& b, std::size_t at, bool level1, std::uint32_t* key, std::vector<Sub>* subs) {
    // Reads through a cursor that checks the block's size before each word, so a damaged count
    // ends in false instead of a read past the block.
    std::size_t p = at;
    auto word = [&](std::uint16_t* v) {
        if (p + 2 > b.size) return false;
        *v = RteWord(b.data + p);
        p += 2;
        return true;
    };
    // Counts the words taken from the scratch limit. Level 1 starts with the two key words and the
    // count word.
    std::size_t total = level1 ? 3 : 0;
    if (level1) {
        std::uint16_t lo = 0, hi = 0;
        if (!word(&lo) || !word(&hi)) return false;
        *key = lo | static_cast<std::uint32_t>(hi) << 16;
    }
    std::uint16_t n = 0;
    if (!word(&n)) return false;
    subs->clear();
    for (std::uint16_t i = 0; i < n; ++i) {
        Sub s;
        std::uint16_t m = 0;
        if (!word(&s.head) || !word(&m)) return false;
        // Only the low 14 bits are the count; the top two are dropped here, and WriteStream1 puts
        // the entry's own level bits in their place.
        m &= 0x3FFF;
        const std::size_t w = level1 ? m : 2u * m;
        total += 2 + w;
        if (total > kScratchWords || p + 2 * w > b.size) return false;
        s.words.resize(w);
        for (std::size_t j = 0; j < w; ++j) s.words[j] = RteWord(b.data + p + 2 * j);
        p += 2 * w;
        subs->push_back(std::move(s));
    }
    return true;
}

// ---- stream 1 ----

void BeginStream1Section() {
    // Adds a header entry (tag and byte offset) and opens the section with a point count of 0. The
    // caller must have taken the 2 bytes for that count word and checked that a header slot is
    // free.
    RteResultStream& s = g_s[1];
    const std::uint16_t n = RteWord(s.data);
    Put16(s.data + 2 + 6 * n, kStreamSectionTag);
    Put32(s.data + 4 + 6 * n, s.used);
    Put16(s.data, static_cast<std::uint16_t>(n + 1));
    ++s.sectionCount;
    s.section = s.used;
    Put16(s.data + s.used, 0);
    s.used += 2;
    s.sectionLength = 2;
}

// Writes stream 1's entries of the group; false after an error.
bool WriteStream1(const LevelBlock& b, const RteRouteLinkEntry* entries, std::uint16_t first) {
    // Turns each entry into one record: the key, the number of cells, then per cell its word, its
    // point count with the level bits, and its points. When room runs out it stops at a whole
    // entry and lowers the group count to match.
    RteResultStream& s = g_s[1];
    std::vector<Sub> subs;
    while (s.groupEntries < g_groupCount) {
        const std::uint16_t g = s.groupEntries;
        const RteRouteLinkEntry& e = entries[first + g];
        const std::uint16_t c = e.length & kLevelBits;
        std::size_t at = 0;
        bool backward = false;
        std::uint32_t key = 0;
        if (!RecordOf(b, e.link, 0x1001, &at, &backward)) return false;
        if (!ReadRecord(b, at, true, &key, &subs)) {
            Fail(kErrResultStream, 2);
            return false;
        }
        // For travel against the stored direction, both the cells and the points inside each cell
        // are turned round, so the points still follow the route.
        if (backward) {
            std::reverse(subs.begin(), subs.end());
            for (Sub& x : subs) std::reverse(x.words.begin(), x.words.end());
        }
        std::size_t words = 3, points = 0;
        // The record's size in words: cells of 4 and 6 points give 3 + 6 + 8 = 17, which is 34
        // bytes, or 36 when a section's count word comes first.
        for (const Sub& x : subs) words += 2 + x.words.size(), points += x.words.size();
        const bool begins = Test(static_cast<std::uint16_t>(first + g), s.sectionCount, false) == Boundary::Begins &&
                            s.sectionCount < kStreamSectionSlots;
        const std::uint32_t needed = static_cast<std::uint32_t>(2 * words + (begins ? 2 : 0));
        if (!Room(1, needed)) {
            if (g_failed) return false;
            break;
        }
        if (begins) BeginStream1Section();
        if (s.sectionCount == 0) {
            Fail(kErrResultStream, 1);
            return false;
        }
        std::uint8_t* countWord = s.data + s.section;
        if (RteWord(countWord) + points > 0xFFFF) break;  // the section's point count is full
        // Kept so that RemoveLastStream1Entry can find where this entry began.
        s.entryRecord[g] = s.used;
        std::uint8_t* w = s.data + s.used;
        Put16(w, static_cast<std::uint16_t>(key));
        Put16(w + 2, static_cast<std::uint16_t>(key >> 16));
        Put16(w + 4, static_cast<std::uint16_t>(subs.size()));
        w += 6;
        for (const Sub& x : subs) {
            Put16(w, x.head);
            Put16(w + 2, static_cast<std::uint16_t>(x.words.size() | c));
            w += 4;
            // With both level bits set the points are replaced by 0xFFFF, but their number stays,
            // so the record keeps its size.
            for (std::uint16_t p : x.words) Put16(w, c == kLevelBits ? 0xFFFF : p), w += 2;
        }
        Put16(countWord, static_cast<std::uint16_t>(RteWord(countWord) + points));
        g_entryPoints[g] = static_cast<std::uint16_t>(points);
        s.used += static_cast<std::uint32_t>(2 * words);
        s.sectionLength += static_cast<std::uint32_t>(2 * words);
        ++s.entriesWritten;
        ++s.groupEntries;
    }
    g_groupCount = s.groupEntries;
    return true;
}

// ---- stream 2 ----

// The word offset from stream 2 of the access path record of a candidate, 0xFFFF none; false
// (error recorded) when the record lies out of a u16 word offset's reach.
bool AccessOffset(const RteCandidate& c, std::uint16_t* out) {
    *out = kStreamNone;
    if (c.parcel == 0xFFFF || c.accessPath == 0 || c.accessPath == 0xFFFFFFFF) return true;
    // The offset counts words from stream 2's current start, so it holds only until the stream
    // moves; Relayout then corrects the stored copies. A record 5,000 bytes behind the start gives
    // 2,500.
    const std::uint32_t area = Get32(g_packing.data() + kPackingAccessWord);
    const std::uint8_t* record = g_packing.data() + area + c.accessPath;
    const std::ptrdiff_t d = record - g_s[2].data;
    if (area > kPackingAccessWord || c.accessPath >= kPackingAccessBytes || d < 0 || d % 2 != 0 ||
        d / 2 >= kStreamNone) {
        Fail(kErrResultStream, 3, c.accessPath);
        return false;
    }
    *out = static_cast<std::uint16_t>(d / 2);
    return true;
}

// Writes the candidate point list of a candidate behind the stream's data (when it has points
// and the list fits); its word offset from `block` or 0xFFFF. The candidate is marked as having
// no points. `recount` gives the kept count for a section of one entry.
std::uint16_t PointList(RteCandidate& c, std::uint32_t block, const RteResultSectionRecord* recount) {
    // A list is optional: when it does not fit, or its offset cannot be expressed, it is left out
    // without an error or an attempt to grow. The candidate is marked as used either way, so its
    // list is not written twice.
    std::uint16_t first = 0, count = 0;
    const bool has = c.parcel != 0xFFFF && c.upperAux != 0xFFFF && (c.upperAux & 0xFF) != 0xFF &&
                     (c.upperAux >> 8) != 0xFF;
    if (has) RteCandidatePointsOf(c.upperAux, &first, &count);
    if (has) c.upperAux = 0xFFFF;
    if (!has) return kStreamNone;
    RteResultStream& s = g_s[2];
    std::uint16_t poolCount = 0;
    const RteCandidatePoint* pool = RteCandidatePoints(&poolCount);
    if (first >= poolCount) return kStreamNone;
    count = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, poolCount - first));
    // 12 bytes for each point's six words and 4 for the count in front.
    const std::uint32_t bytes = 12u * count + 4;
    if (Free(2) < bytes) return kStreamNone;
    const std::uint32_t offset = (s.used - block) / 2;
    if (offset >= kStreamNone) return kStreamNone;
    std::uint8_t* w = s.data + s.used;
    std::uint32_t kept = count;
    if (recount) {
        // For a section of one entry, the points are counted only up to a limit d: the section's
        // summed length less two header values, divided by 5 when the first point has no number.
        const auto& sh = recount->startHeader;
        const auto& eh = recount->endHeader;
        const std::uint16_t length = static_cast<std::uint16_t>(Get32(s.data + block + 40));
        std::uint16_t d = static_cast<std::uint16_t>(length - (eh[6] + sh[5]));
        if (count > 0 && pool[first].point == 0xFFFF) d = static_cast<std::uint16_t>(d / 5);
        const bool differ = sh[1] != eh[1] || sh[2] != eh[2];
        // When start and end lie in different meshes the limit is an eighth larger until a point
        // in the end's mesh is met. With d = 800, a point at 850 still counts under the limit of
        // 900, but no longer after such a point.
        std::uint16_t dd = differ ? static_cast<std::uint16_t>(d + d / 8) : d;
        kept = 0;
        for (std::uint16_t i = 0; i < count; ++i) {
            const RteCandidatePoint& p = pool[first + i];
            if (p.length > dd) break;
            ++kept;
            if (p.meshLow == eh[1] && p.meshHigh == eh[2]) dd = d;
        }
    }
    Put32(w, kept);
    w += 4;
    // All points are written, also those beyond the kept count; the count in front tells how many
    // of them apply.
    for (std::uint16_t i = 0; i < count; ++i, w += 12) {
        const RteCandidatePoint& p = pool[first + i];
        const std::uint16_t v[6] = {p.meshLow, p.meshHigh, p.x, p.y, p.point, p.length};
        for (int k = 0; k < 6; ++k) Put16(w + 2 * k, v[k]);
    }
    s.used += bytes;
    s.sectionLength += bytes;
    return static_cast<std::uint16_t>(offset);
}

// Closes section sectionCount - 1 of stream 2 once: its candidates' point lists.
void CloseStream2Section() {
    // The lists go behind the section's links, so a section is closed before the next one begins.
    // Several paths lead here, and the closed mark turns a repeated call into a no-op.
    RteResultStream& s = g_s[2];
    if (s.sectionCount < 1 || s.sectionCount > 11) return;
    const std::uint16_t sec = static_cast<std::uint16_t>(s.sectionCount - 1);
    if (g_closed[sec]) return;
    g_closed[sec] = true;
    RteResultSectionRecord& r = g_sections[sec];
    const std::uint16_t blockWord = RteWord(s.data + 8 + 8 * sec + 4);
    if (blockWord == kStreamNone) {
        // A section without route links has no block: its candidates' lists are not written,
        // and nothing of the previous section is touched.
        for (RteCandidate& c : r.start) c.upperAux = 0xFFFF;
        for (RteCandidate& c : r.end) c.upperAux = 0xFFFF;
        r.secondStartList = kStreamNone;
        return;
    }
    const std::uint32_t block = 2u * blockWord;
    const std::uint16_t e = SectionEntries(sec);
    // The block has room for one start list and one end list offset; the offsets of the second
    // candidates' lists go to the section record instead. A section of one entry gets no end
    // lists, and its first start list is recounted.
    const std::uint16_t l0 = PointList(r.start[0], block, e == 1 ? &r : nullptr);
    if (l0 != kStreamNone) Put16(s.data + block + 14, l0);
    r.secondStartList = PointList(r.start[1], block, nullptr);
    if (e > 1) {
        const std::uint16_t m0 = PointList(r.end[0], block, nullptr);
        if (m0 != kStreamNone) Put16(s.data + block + 30, m0);
        r.secondEndList = PointList(r.end[1], block, nullptr);
    }
    for (RteCandidate& c : r.end) c.upperAux = 0xFFFF;
}

// Begins section sectionCount of stream 2 (room for its block taken); false after an error.
bool BeginStream2Section() {
    RteResultStream& s = g_s[2];
    const std::uint16_t sec = s.sectionCount;
    if (sec >= 11) return false;
    const RteResultSectionRecord& r = g_sections[sec];
    std::uint16_t startPath = kStreamNone, endPath = kStreamNone;
    // Both access offsets are worked out before anything is written, so a failure leaves no
    // half-made section.
    if (!AccessOffset(r.start[0], &startPath) || !AccessOffset(r.end[0], &endPath)) return false;
    if (s.used / 2 >= kStreamNone) {
        Fail(kErrResultStream, 3, s.used);
        return false;
    }
    const std::uint16_t n = RteWord(s.data + 4);
    // The header entry names the start path, the block and the end path as word offsets. The block
    // holds the start half, the end half at byte 16, two length words at 32 and the link header at
    // 36.
    std::uint8_t* entry = s.data + 8 + 8 * n;
    Put16(entry, kStreamSectionTag);
    Put16(entry + 2, startPath);
    Put16(entry + 4, static_cast<std::uint16_t>(s.used / 2));
    Put16(entry + 6, endPath);
    Put16(s.data + 4, static_cast<std::uint16_t>(n + 1));
    std::uint8_t* b = s.data + s.used;
    for (int i = 0; i < 5; ++i) Put16(b + 2 * i, r.startHeader[i]), Put16(b + 16 + 2 * i, r.endHeader[i]);
    Put16(b + 10, r.start[0].fromPoint);
    Put16(b + 12, r.start[0].coarsePoint);
    Put16(b + 14, kStreamNone);
    Put16(b + 26, r.end[0].fromPoint);
    Put16(b + 28, r.end[0].coarsePoint);
    Put16(b + 30, kStreamNone);
    // With one entry, start and end share a link, so both words get the difference of the two
    // header values, not below 0, times 4: 30 and 12 give 72. With more entries, each end has its
    // own value.
    if (SectionEntries(sec) == 1) {
        const int d = std::max(0, r.startHeader[6] - r.endHeader[6]) * 4;
        Put16(b + 32, static_cast<std::uint16_t>(d));
        Put16(b + 34, static_cast<std::uint16_t>(d));
    } else {
        Put16(b + 32, static_cast<std::uint16_t>(r.startHeader[6] * 4));
        Put16(b + 34, static_cast<std::uint16_t>(r.endHeader[5] * 4));
    }
    std::memset(b + 36, 0, 8);
    // The 8 byte link header holds the number of parcel groups and, 4 bytes in, the section's
    // summed length. AppendLink keeps both up to date.
    s.section = s.used + 36;
    s.sectionLength = kStream2BlockHead;
    s.used += kStream2BlockHead;
    ++s.sectionCount;
    g_group = 0;
    return true;
}

// Appends one link to the current section of stream 2.
void AppendLink(std::uint16_t parcel, std::uint16_t link, std::uint16_t length) {
    RteResultStream& s = g_s[2];
    std::uint8_t* header = s.data + s.section;
    // Neighbouring links of one parcel share a group, made of the parcel word, a link count and
    // the links. Parcels A, A, B give two groups with counts 2 and 1, taking 12 and 8 bytes.
    if (g_group == 0 || g_groupParcel != parcel) {
        g_group = s.used;
        g_groupParcel = parcel;
        Put16(s.data + s.used, parcel);
        Put16(s.data + s.used + 2, 0);
        s.used += 4;
        s.sectionLength += 4;
        Put16(header, static_cast<std::uint16_t>(RteWord(header) + 1));
    }
    Put16(s.data + g_group + 2, static_cast<std::uint16_t>(RteWord(s.data + g_group + 2) + 1));
    Put16(s.data + s.used, link);
    Put16(s.data + s.used + 2, length);
    // The decoded length goes into both the route's total at the stream's start and the section's
    // sum; a length of 0xFFFF adds 0.
    const std::uint32_t l = LengthOf(length);
    Put32(s.data, Get32(s.data) + l);
    Put32(header + 4, Get32(header + 4) + l);
    s.used += 4;
    s.sectionLength += 4;
}

// The link stream's links of one entry: (parcel, link, length) triples.
struct Link2 {
    std::uint16_t parcel, link, length;
};

// Writes stream 2's entries of the group; false after an error.
bool WriteStream2(const LevelBlock* b, std::uint16_t parcel, const RteRouteLinkEntry* entries, std::uint16_t first) {
    // Goes on from the entries already written up to the group count that stream 1 left. Without a
    // block each entry is copied as one link of its own parcel; with one it is replaced by the
    // links of its level 2 record.
    RteResultStream& s = g_s[2];
    std::vector<Sub> subs;
    std::vector<Link2> links;
    while (s.groupEntries < g_groupCount) {
        const std::uint16_t g = s.groupEntries;
        const std::uint16_t index = static_cast<std::uint16_t>(first + g);
        const RteRouteLinkEntry& e = entries[index];
        const std::uint16_t c = e.length & kLevelBits;
        links.clear();
        std::size_t words = 0;
        if (b) {
            std::size_t at = 0;
            bool backward = false;
            std::uint32_t key = 0;
            if (!RecordOf(*b, e.link, 0x1002, &at, &backward)) return false;
            if (!ReadRecord(*b, at, false, &key, &subs)) {
                Fail(kErrResultStream, 2);
                return false;
            }
            if (backward) std::reverse(subs.begin(), subs.end());
            for (const Sub& x : subs) {
                // An upper bound, since AppendLink may join a part to the open group of the same
                // parcel and then writes no new group head.
                words += 2 + x.words.size();
                const std::size_t pairs = x.words.size() / 2;
                for (std::size_t j = 0; j < pairs; ++j) {
                    const std::size_t k = backward ? pairs - 1 - j : j;
                    std::uint16_t l = x.words[2 * k], len = x.words[2 * k + 1];
                    // Read backward, the pairs run from last to first and each link number goes up
                    // by 1, so 6 becomes 7.
                    if (backward) l = static_cast<std::uint16_t>(l + 1);
                    l &= 0x3FFF;
                    // 0xFFFF is kept whole, because masking would turn the none mark into an
                    // ordinary length.
                    if (len != 0xFFFF) len &= 0x3FFF;
                    links.push_back({x.head, l, len});
                }
            }
        } else {
            words = 4;
            links.push_back({parcel, static_cast<std::uint16_t>(e.link & 0x3FFF), static_cast<std::uint16_t>(e.length & 0x3FFF)});
        }
        if (!b) {
            // A copied entry keeps its masked length word without the first and last marks.
        } else if (!links.empty()) {
            // Marks where the expanded entry begins and ends: 0x8000 on its first link, 0x4000 on
            // its last, both on a single one. Lengths of 0xFFFF stay unmarked to remain
            // recognisable.
            if (links.front().length != 0xFFFF) links.front().length |= 0x8000;
            if (links.back().length != 0xFFFF) links.back().length |= 0x4000;
        }
        // Tested for each entry, because a group is collected by parcel and can run across a
        // section end.
        const bool begins = Test(index, s.sectionCount, false) == Boundary::Begins && s.sectionCount < 11;
        const std::uint32_t needed = static_cast<std::uint32_t>(2 * words + (begins ? kStream2BlockHead : 0));
        if (!Room(2, needed)) {
            if (g_failed) return false;
            break;
        }
        if (g_failed) return false;
        if (begins) {
            CloseStream2Section();
            if (!BeginStream2Section()) return !g_failed;
        }
        if (s.sectionCount == 0) {
            Fail(kErrResultStream, 1);
            return false;
        }
        for (const Link2& l : links) {
            std::uint16_t number = l.link;
            if (c == kLevelBits) {
                // An entry with both level bits does not mark its own links. It marks the last
                // link before it, once, and forgets it, so a run of such entries changes only the
                // link that precedes the run.
                if (g_remembered) {
                    Put16(s.data + g_remembered, static_cast<std::uint16_t>(RteWord(s.data + g_remembered) | kLevelBits));
                    g_remembered = 0;
                }
            } else {
                number = static_cast<std::uint16_t>(number | c);
            }
            AppendLink(l.parcel, number, l.length);
            // Offset of the link word just appended. It is never 0, because the header lies in
            // front, so 0 can mean none.
            if (c != kLevelBits) g_remembered = s.used - 4;
        }
        ++s.entriesWritten;
        ++s.groupEntries;
    }
    g_groupCount = s.groupEntries;
    return true;
}

// A section without route links in both streams.
void EmptyGroup(std::uint16_t index) {
    RteResultStream& s1 = g_s[1];
    // 2 bytes for the count word and 12 zero bytes in place of a record. When there is no room,
    // stream 1 goes without this section.
    if (s1.sectionCount < kStreamSectionSlots && Room(1, 14)) {
        BeginStream1Section();
        std::memset(s1.data + s1.used, 0, 12);
        s1.used += 12;
        s1.sectionLength += 12;
    }
    RteResultStream& s2 = g_s[2];
    // An earlier section must get its point lists before this one takes the next number.
    if (Test(index, s2.sectionCount, false) == Boundary::Begins) CloseStream2Section();
    if (s2.sectionCount >= 11) return;
    const RteResultSectionRecord& r = g_sections[s2.sectionCount];
    std::uint16_t startPath = kStreamNone, endPath = kStreamNone;
    if (!AccessOffset(r.start[0], &startPath) || !AccessOffset(r.end[0], &endPath)) return;
    const std::uint16_t n = RteWord(s2.data + 4);
    std::uint8_t* entry = s2.data + 8 + 8 * n;
    Put16(entry, kStreamSectionTag);
    Put16(entry + 2, startPath);
    // No block is written, only the header entry with its access paths. CloseStream2Section
    // recognises the section by this mark.
    Put16(entry + 4, kStreamNone);
    Put16(entry + 6, endPath);
    Put16(s2.data + 4, static_cast<std::uint16_t>(n + 1));
    ++s2.sectionCount;
    g_group = 0;
}

// Expands a group of n entries from `first` with parcel word P: -1 after an error, else the
// number of entries both streams hold of it.
int ExpandGroup(std::uint16_t parcel, const RteRouteLinkEntry* entries, std::uint16_t first, std::uint16_t n) {
    g_groupCount = n;
    g_s[1].groupEntries = g_s[2].groupEntries = 0;
    if (n == 0) {
        EmptyGroup(first);
        return g_failed ? -1 : 0;
    }
    LevelBlock level1;
    // The level 1 kind depends on the parcel's level bits. Stream 1 comes before stream 2 because
    // the rollback can only give up entries that stream 2 has not yet written.
    if (!GetLevelBlock((parcel & kLevelBits) ? 0x2108 : 0x2208, parcel, &level1)) return -1;
    if (!WriteStream1(level1, entries, first)) return -1;
    LevelBlock level2;
    const bool expand = (parcel & kLevelBits) != 0;
    // The level 2 block is fetched only when the parcel needs expanding and stream 1 took at least
    // one entry.
    if (expand && g_groupCount > 0 && !GetLevelBlock(0x2110, parcel, &level2)) return -1;
    if (!WriteStream2(expand ? &level2 : nullptr, parcel, entries, first)) return -1;
    return g_failed ? -1 : g_groupCount;
}

// Applies the steps of a plan keyed `key`; false (the load's error returned by the caller) when a
// load fails.
bool ApplyPlan(const RteLoadPlanStep* plan, std::uint16_t key, int* error) {
    if (!plan) return true;
    constexpr int kStepLimit = 4096, kListLimit = 4096;
    // Every step with this key is applied, in plan order, up to the end mark 0xFFFF. Within a step
    // the unloads run before the loads. The limits stop a plan without an end mark or a list that
    // loops.
    for (int i = 0; i < kStepLimit && plan[i].key != 0xFFFF; ++i) {
        if (plan[i].key != key) continue;
        int n = 0;
        for (const RteLoadPlanMesh* m = plan[i].unload; m && n < kListLimit; m = m->next, ++n) {
            const std::uint32_t keys[2] = {m->mesh, kKeyListEnd};
            RteMeshUnloadKind(m->kind, keys);
        }
        n = 0;
        for (const RteLoadPlanMesh* m = plan[i].load; m && n < kListLimit; m = m->next, ++n) {
            const std::uint32_t keys[2] = {m->mesh, kKeyListEnd};
            const int r = RteMeshLoadKind(m->kind, keys);
            if (r != 0) {
                *error = r;
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Collects neighbouring entries of one parcel into groups and expands each into both streams.
// Returns 0 also when space ran out, so the caller must compare entriesDone with the route's
// length; -1 is a recorded error, and any other value comes from a failed load.
int RteWriteResultStreams(std::uint16_t slot, RteStreamHeads* heads, const RteLoadPlanStep* plan,
                          std::uint16_t* entriesDone) {
    g_failed = false;
    if (entriesDone) *entriesDone = 0;
    void* data = nullptr;
    const MeshSlot* ms = RteMeshSlotAt(slot);
    // The slot must be large enough for a whole link string, since its entries are read in place.
    if (RteWorkSlotGet(slot, &data) != 0 || !data || !ms || ms->size < sizeof(RteRouteLinkString)) {
        RteSetError(kErrResultStream, 1);
        return -1;
    }
    if (g_base == nullptr) RteInitResultStreams();
    const auto* string = static_cast<const RteRouteLinkString*>(data);
    const RteRouteLinkEntry* entries = string->entries;
    g_remembered = 0;
    int loadError = 0;
    std::uint16_t appliedKey = 0;
    // Steps keyed 0 run before the first group. appliedKey then keeps the group at index 0 from
    // running them a second time.
    if (!ApplyPlan(plan, 0, &loadError)) return loadError;
    std::uint32_t done = 0;
    std::uint16_t i = 0;
    bool cut = false;
    int empties = 0;
    while (!cut && i < kRouteLinkMax && entries[i].mesh != 0xFFFF) {
        // Collect a group.
        const std::uint16_t parcel = entries[i].mesh;
        const std::uint16_t first = i;
        std::uint16_t n = 0;
        while (i < kRouteLinkMax && entries[i].mesh == parcel && n < kStreamGroupMax) {
            const Boundary t = Test(i, g_s[2].sectionCount, true);
            // Ends the group where a section ends, so that the new section is looked at with
            // nothing pending.
            if (t == Boundary::Begins && n > 0) break;
            // At index 0 Begins is just the normal start; elsewhere, with nothing collected, it
            // means a section without entries. i stays where it is, and the raised section count
            // lets the next test move on. The limit on empties stops the loop if it does not.
            if ((t == Boundary::Begins && i != 0) || t == Boundary::Empty) {
                if (++empties > 11 || ExpandGroup(parcel, entries, i, 0) < 0) return -1;
                continue;
            }
            ++n;
            ++i;
        }
        if (n == 0) continue;
        if (first != appliedKey && !ApplyPlan(plan, first, &loadError)) return loadError;
        appliedKey = first;
        const int r = ExpandGroup(parcel, entries, first, n);
        if (r < 0) return -1;
        done += static_cast<std::uint32_t>(r);
        // Fewer entries than collected means that space ran out. Later groups are not tried, since
        // they would leave a gap in the route.
        if (r < n) cut = true;
    }
    if (!cut) CloseStream2Section();
    // Sections that end where the entries end have no entry to start them. With ends 5 and 5, the
    // second one is added here after entry 4.
    for (int k = 0; k < 11; ++k) {
        const Boundary t = Test(i, g_s[2].sectionCount, true);
        if (t != Boundary::Begins && t != Boundary::Empty) break;
        if (ExpandGroup(0xFFFF, entries, i, 0) < 0) return -1;
    }
    CloseStream2Section();
    // The heads point into the packing area itself, so they hold only until the streams are set up
    // or grown again.
    if (heads)
        for (int s = 0; s < 3; ++s) heads->data[s] = g_s[s].data, heads->used[s] = g_s[s].used;
    for (std::uint16_t kind : {0x2208, 0x2108, 0x2110}) RteMeshUnloadKind(kind, nullptr);
    if (entriesDone) *entriesDone = static_cast<std::uint16_t>(done);
    return 0;
}

// Op 0 clears the flag, op 1 scans an entry list up to the 0xFFFF mesh, and op 0xFFFF stores the
// flag in the word at byte 6 of p. Op 1 only ever sets the flag, so several lists can be gathered
// between a clear and a store.
void RteMarkClassFlag(std::uint16_t op, const void* p) {
    if (op == 0) {
        g_classFlag = 0;
    } else if (op == 1 && p) {
        const auto* e = static_cast<const RteRouteLinkEntry*>(p);
        for (std::size_t i = 0; i < kRouteLinkMax && e[i].mesh != 0xFFFF; ++i)
            if ((e[i].length & kLevelBits) == kLevelBits) g_classFlag = 1;
    } else if (op == 0xFFFF && p) {
        Put16(static_cast<std::uint8_t*>(const_cast<void*>(p)) + 6, g_classFlag);
    }
}

}  // namespace rte
