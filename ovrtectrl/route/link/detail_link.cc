// Detailed link data: the implementation.
#include "link/detail_link.h"

#include <bit>

namespace rte {

namespace {

constexpr std::size_t kDirectoryOffsetAt = 24;
constexpr std::size_t kHeaderBytes = 26;  // through the directory offset

// The low word comes first in the data: words 0x2345 and 0x0001 give 0x00012345. The cast before
// the shift keeps a high word of 0x8000 or more out of the sign bit of an int.
std::uint32_t Dword(std::uint16_t lo, std::uint16_t hi) {
    return static_cast<std::uint32_t>(hi) << 16 | lo;
}

// A word address p + words, or null when it leaves the block.
const std::uint8_t* Advance(const RteDetailBlock& b, const std::uint8_t* p, long words) {
    // The address just behind the block is accepted here and as a result, because a record may end
    // exactly at the block's end. A caller must therefore still read through Word or Holds.
    if (p == nullptr || p < b.data || p > b.data + b.size) return nullptr;
    // The target is worked out as a byte offset first, so no pointer outside the block is formed;
    // negative `words` go back towards the start.
    const long at = static_cast<long>(p - b.data) + 2 * words;
    if (at < 0 || static_cast<std::size_t>(at) > b.size) return nullptr;
    return b.data + at;
}

// The second word is looked at only after the first proved readable, so a null p is refused before
// p + 2 is formed. *v keeps its old value on failure.
bool ReadU32(const RteDetailBlock& b, const std::uint8_t* p, std::uint32_t* v) {
    std::uint16_t lo = 0, hi = 0;
    if (!b.Word(p, &lo) || !b.Word(p + 2, &hi)) return false;
    *v = Dword(lo, hi);
    return true;
}

// The point code stays in bits 11 to 13, so a last point has all of 0x3800 set.
bool IsLast(std::uint16_t yWord) { return ((yWord >> 11) & 7) == kDetailPointLast; }

// Words of the optional y fields.
int YFieldWords(const RteDetailBlock& b, const std::uint8_t* p, std::uint16_t yWord, bool* ok) {
    int n = 0;
    if (yWord & kYTurnRegulations) n += 3;
    if (yWord & kYAttributes) {
        std::uint16_t second = 0;
        // The length of the bit 14 field depends on its own second word, which lies behind the
        // regulation words. With both y bits set, n is 3 here, the word is read at p + 8, and the
        // total becomes 5 or 6 words.
        if (!b.Word(p + 2 * (n + 1), &second)) {
            *ok = false;
            return 0;
        }
        n += (second & 0xC0) == 0xC0 ? 3 : 2;
    }
    return n;
}

// The size of the point at p in words (without the extra word of attr bit 6): 0 when it does
// not lie inside the block.
int PointWords(const RteDetailBlock& b, const std::uint8_t* p, std::uint16_t* yOut = nullptr) {
    std::uint16_t xWord = 0, yWord = 0;
    if (!b.Word(p, &xWord) || !b.Word(p + 2, &yWord)) return 0;
    // Each of the six presence bits stands for one word: an xWord of 0x8C00 shifts down to binary
    // 100011, so three x words follow.
    const int xWords = std::popcount(static_cast<unsigned>(xWord >> 10));
    bool ok = true;
    const int n = 2 + xWords + YFieldWords(b, p + 4 + 2 * xWords, yWord, &ok);
    // A point has at least its two fixed words, so 0 cannot be mistaken for a size. *yOut is set
    // only when the whole point fits.
    if (!ok || !b.Holds(p, 2u * static_cast<unsigned>(n))) return 0;
    if (yOut != nullptr) *yOut = yWord;
    return n;
}

// Walks from p to the last point of its record: its address, or null after 1000 points or
// outside the block.
const std::uint8_t* LastPoint(const RteDetailBlock& b, const std::uint8_t* p) {
    for (int i = 0; i < kDetailWalkLimit; ++i) {
        std::uint16_t yWord = 0;
        const int n = PointWords(b, p, &yWord);
        if (n == 0) return nullptr;
        if (IsLast(yWord)) return p;
        // A failed step leaves p null; PointWords then answers 0 in the next round and the walk
        // ends with null.
        p = Advance(b, p, n);
    }
    return nullptr;
}

// The back link behind the point at p's record: its address, or null.
const std::uint8_t* BackLinkOf(const RteDetailBlock& b, const std::uint8_t* p) {
    const std::uint8_t* last = LastPoint(b, p);
    if (last == nullptr) return nullptr;
    // The back link has no fixed place in a record, so it is found by measuring the last point,
    // whose size LastPoint has already proved to be nonzero.
    const std::uint8_t* back = Advance(b, last, PointWords(b, last));
    std::uint16_t v = 0;
    return b.Word(back, &v) ? back : nullptr;
}

// The first word of the record that holds the point at p, or null.
const std::uint8_t* RecordOf(const RteDetailBlock& b, const std::uint8_t* p) {
    const std::uint8_t* back = BackLinkOf(b, p);
    std::uint16_t distance = 0;
    if (back == nullptr || !b.Word(back, &distance)) return nullptr;
    // The back link counts words from the record's start, so its negative leads there from any
    // point of the record. A two-word header, the count word and one three-word point give a
    // distance of 6.
    const std::uint8_t* head = Advance(b, back, -static_cast<long>(distance));
    std::uint16_t w = 0;
    // A distance of 0 would make the back link its own record start; requiring head < back refuses
    // it.
    return head != nullptr && head < back && b.Word(head, &w) ? head : nullptr;
}

// The first point of the record whose first word is at head.
const std::uint8_t* FirstPoint(const RteDetailBlock& b, const std::uint8_t* head) {
    std::uint16_t attr = 0, flags = 0;
    const std::uint8_t* body = RteReadLinkHeader(b, head, &attr, &flags);
    // The header reader returns the address of the count word, and the points start one word
    // behind it.
    return body != nullptr ? Advance(b, body, 1) : nullptr;
}

// The record's regulation trailer: (k, m, the byte list, the regulation words); false when the
// record has none or it does not lie inside the block.
struct Trailer {
    // k counts index bytes and m counts regulation words. An index byte is usable only below m.
    std::uint16_t k = 0, m = 0;
    const std::uint8_t* bytes = nullptr;
    const std::uint8_t* words = nullptr;
};

// Accepts any point of the record, not just the first. *t may be partly filled when the result is
// false, so its fields count only after true.
bool TrailerOf(const RteDetailBlock& b, const std::uint8_t* point, Trailer* t) {
    const std::uint8_t* head = RecordOf(b, point);
    std::uint16_t attr = 0, flags = 0;
    if (head == nullptr || RteReadLinkHeader(b, head, &attr, &flags) == nullptr) return false;
    if (!(flags & kFlagsTrailer)) return false;
    // RecordOf succeeded above by following the same back link, so BackLinkOf is not null here.
    const std::uint8_t* p = Advance(b, BackLinkOf(b, point), 1);
    if (!b.Word(p, &t->k) || !b.Word(p + 2, &t->m)) return false;
    t->bytes = p + 4;
    // An odd k is rounded up to a whole word: k = 3 takes two words, and the regulation words
    // start behind the unused low byte of the second.
    t->words = Advance(b, t->bytes, (t->k + 1) / 2);
    return t->words != nullptr && Advance(b, t->words, t->m) != nullptr;
}

// Entry j of a trailer's byte list (the high byte of word j / 2 for even j).
bool TrailerByte(const RteDetailBlock& b, const Trailer& t, unsigned j, std::uint16_t* v) {
    if (j >= t.k) return false;
    std::uint16_t w = 0;
    // Entry 3 is the low byte of word 1, entry 2 its high byte.
    if (!b.Word(t.bytes + 2 * (j / 2), &w)) return false;
    *v = (j % 2 == 0) ? w >> 8 : w & 0xFF;
    return true;
}

// The value of a regulation word: the one-way value for class 4, the full value for classes 2
// and 8, for class 0 the full value for the patterns of whole direction groups.
std::uint16_t RegulationValue(std::uint16_t word, std::uint16_t full, std::uint16_t oneWay) {
    // The top four bits select the rule and the low twelve bits are a pattern that matters only
    // for class 0.
    const std::uint16_t cls = word & 0xF000;
    const std::uint16_t pattern = word & 0x0FFF;
    switch (cls) {
    case 0x4000:
        return oneWay;
    case 0x2000:
    case 0x8000:
        return full;
    case 0x0000:
        switch (pattern) {
        // The pattern is four groups of three bits, and these sixteen values are all the
        // combinations in which each group is wholly set or wholly clear. 0x03F, for example, sets
        // the two lowest groups.
        case 0x000: case 0x007: case 0x038: case 0x03F: case 0x1C0: case 0x1C7: case 0x1F8:
        case 0x1FF: case 0xE00: case 0xE07: case 0xE38: case 0xE3F: case 0xFC0: case 0xFC7:
        case 0xFF8: case 0xFFF:
            return full;
        // 0x249 sets the lowest bit of each group. The directions stay but the conditional bit
        // goes, so 0x8003 becomes 0x0003.
        case 0x249:
            return full & ~kPassConditional;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// The passage under the regulation that position j of the byte list of the point's record names:
// the full value 0x8003, no one-way value; 0 when there is no such regulation.
std::uint16_t ListedPassage(const RteDetailBlock& b, const std::uint8_t* point, unsigned j) {
    Trailer t;
    std::uint16_t index = 0, word = 0;
    // Two lookups in a row: position j gives an index byte, and that index gives the regulation
    // word. The index is compared with m before use, because the byte list may hold a value up to
    // 255 whatever the length of the word list.
    if (!TrailerOf(b, point, &t) || !TrailerByte(b, t, j, &index) || index >= t.m ||
        !b.Word(t.words + 2 * index, &word))
        return 0;
    // With a one-way value of 0, a class 4 regulation yields no passage at all here.
    return RegulationValue(word, kPassAll, 0);
}

std::uint16_t Mirror(std::uint16_t v, std::uint16_t mode) {
    if (!(mode & kPassMirrored)) return v;
    // Only a value with exactly one direction changes: 0x8002 becomes 0x8001 with the conditional
    // bit kept. Both directions or none read the same from either end.
    const std::uint16_t dirs = v & 3;
    if (dirs == kPassForward) return (v & ~3) | kPassBackward;
    if (dirs == kPassBackward) return (v & ~3) | kPassForward;
    return v;
}

}  // namespace

bool RteDetailBlock::Holds(const std::uint8_t* p, std::size_t n) const {
    // Comparing the bytes left with n avoids forming p + n, which could overflow for a large n.
    // Zero bytes at the very end of the block are held.
    return data != nullptr && p != nullptr && p >= data && p <= data + size &&
           static_cast<std::size_t>(data + size - p) >= n;
}

bool RteDetailBlock::Word(const std::uint8_t* p, std::uint16_t* v) const {
    // The value is put together byte by byte, so it needs no alignment and does not depend on the
    // host's byte order. *v is untouched on failure.
    if (!Holds(p, 2)) return false;
    *v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    return true;
}

bool RteDetailBlockHeader(const RteDetailBlock& block, std::uint16_t* kind, std::uint32_t* mesh,
                          std::uint16_t* width, std::uint16_t* height) {
    // This one test covers the reads below, the last of which ends at byte 21, so their results
    // need no check.
    if (block.data == nullptr || block.size < kHeaderBytes) return false;
    const std::uint8_t* d = block.data;
    std::uint16_t lo = 0, hi = 0;
    block.Word(d + 2, kind);
    block.Word(d + 4, &lo);
    block.Word(d + 6, &hi);
    *mesh = Dword(lo, hi);
    block.Word(d + 16, width);
    block.Word(d + 20, height);
    return true;
}

bool RteDetailBlockSections(const RteDetailBlock& block, RteDetailSections* out) {
    *out = RteDetailSections{};
    std::uint16_t dirOffset = 0;
    if (block.size < kHeaderBytes || !block.Word(block.data + kDirectoryOffsetAt, &dirOffset) ||
        dirOffset == 0)
        return false;
    // One directory unit is two words: an offset of 7 leads to byte 28.
    const std::uint8_t* dir = Advance(block, block.data, 2L * dirOffset);
    std::uint16_t boundaryAt = 0, parcelAt = 0;
    std::uint32_t groups = 0;
    if (!block.Word(dir, &boundaryAt) || !block.Word(dir + 2, &parcelAt) ||
        !ReadU32(block, dir + 4, &groups))
        return false;
    // Dividing the bytes left by 4 avoids the overflow that multiplying a large group count could
    // cause. The subtraction cannot wrap, since the count at dir + 4 was just read inside the
    // block.
    if ((block.size - static_cast<std::size_t>(dir + 8 - block.data)) / 4 < groups) return false;

    // The tables are gathered in a local copy and handed over at the end, so a failure halfway
    // leaves the caller with the empty sections set above.
    RteDetailSections s;
    s.directory = dir;
    s.groupCount = groups;
    s.groups = dir + 8;
    const std::uint8_t* boundary = Advance(block, dir, boundaryAt);
    // A null boundary address fails in ReadU32, so the size test behind it is reached only with an
    // address inside the block.
    if (!ReadU32(block, boundary, &s.boundaryCount) ||
        (block.size - static_cast<std::size_t>(boundary + 4 - block.data)) / 4 < s.boundaryCount)
        return false;
    s.boundaries = boundary + 4;
    const std::uint8_t* parcel = Advance(block, dir, parcelAt);
    // The limit on the count is tested before the multiplication, which therefore stays at 16
    // bytes or less.
    if (!ReadU32(block, parcel, &s.parcelCount) || s.parcelCount > kDetailMaxParcels ||
        !block.Holds(parcel + 4, 4u * s.parcelCount))
        return false;
    s.parcels = parcel + 4;
    *out = s;
    return true;
}

bool RteDetailLinkGroup(const RteDetailBlock& block, const RteDetailSections& sections,
                        std::uint32_t i, RteLinkGroup* out) {
    std::uint32_t entry = 0;
    // Empty sections have a null directory, so they are refused here for any i.
    if (sections.directory == nullptr || i >= sections.groupCount ||
        !ReadU32(block, sections.groups + 4u * i, &entry))
        return false;
    // An entry of 0x20030040 means class 2, three records, the first of them 64 words from the
    // directory. Only the first word of that record is checked; the reader must check the rest
    // while walking the group.
    const std::uint8_t* first = Advance(block, sections.directory, entry & 0xFFFF);
    std::uint16_t w = 0;
    if (!block.Word(first, &w)) return false;
    out->first = first;
    out->count = static_cast<std::uint16_t>((entry >> 16) & 0x0FFF);
    out->groupClass = static_cast<std::uint16_t>(entry >> 28);
    return true;
}

bool RteGroupIsUsed(std::uint16_t groupClass) { return groupClass != kGroupClassUnused; }

const std::uint8_t* RteReadLinkHeader(const RteDetailBlock& block, const std::uint8_t* p,
                                      std::uint16_t* attr, std::uint16_t* flags) {
    std::uint16_t a = 0, f = 0;
    if (!block.Word(p, &a) || !block.Word(p + 2, &f)) return nullptr;
    // The optional fields are two words each, so the count word lies 2 to 8 words behind p. A
    // record with a trailer and attr bit 5 has it at word 6, which is byte 12.
    long words = 2;
    if (f & kFlagsTrailer) words += 2;
    if (a & kAttrExtra5) words += 2;
    if (a & kAttrExtra4) words += 2;
    const std::uint8_t* body = Advance(block, p, words);
    std::uint16_t count = 0;
    // attr and flags are written only once the count word proved readable, so a null result leaves
    // them as they were.
    if (!block.Word(body, &count)) return nullptr;
    *attr = a;
    *flags = f;
    return body;
}

bool RteLinkIsRoutable(std::uint16_t attr) {
    // The road class fails only when all four of its bits are set; other classes are left to the
    // bit 14 test.
    return (attr & kAttrRoadClass) != kAttrRoadClass && !(attr & kAttrNotRoutable);
}

const std::uint8_t* RteDecodeLinkFields(const RteDetailBlock& block, const std::uint8_t* p,
                                        std::uint16_t xWord, std::uint16_t out[7]) {
    out[0] = xWord & 0x3FF;
    // Bits run downwards while the output index runs upwards: the next node field of bit 11 lands
    // in out[5], the crossing of bit 10 in out[6].
    for (int bit = 15, i = 1; bit >= 10; --bit, ++i) {
        out[i] = kDetailFieldAbsent;
        // An absent field takes no room in the record, so p moves only past fields that are
        // present.
        if (!(xWord & (1u << bit))) continue;
        if (!block.Word(p, &out[i])) return nullptr;
        p += 2;
    }
    return p;
}

const std::uint8_t* RteDecodePointY(const RteDetailBlock& block, const std::uint8_t* p,
                                    std::uint16_t yWord, std::uint16_t out[6]) {
    out[0] = yWord & 0x3FF;
    out[1] = out[2] = out[3] = out[4] = kDetailFieldAbsent;
    // The point code is left in its bit position, so a last point shows as 0x3800 here and not as
    // 7.
    out[5] = yWord & 0x3800;
    if (yWord & kYTurnRegulations) {
        for (int i = 1; i <= 3; ++i, p += 2)
            if (!block.Word(p, &out[i])) return nullptr;
    }
    // p must already stand behind the regulation words, when there are any. The first and third
    // words of this field are read only to prove that they lie inside the block; their values are
    // dropped.
    if (yWord & kYAttributes) {
        std::uint16_t first = 0;
        if (!block.Word(p, &first) || !block.Word(p + 2, &out[4])) return nullptr;
        p += 4;
        if ((out[4] & 0xC0) == 0xC0) {
            std::uint16_t third = 0;
            if (!block.Word(p, &third)) return nullptr;
            p += 2;
        }
    }
    return p;
}

const std::uint8_t* RteSkipLinkBody(const RteDetailBlock& block, const std::uint8_t* body,
                                    std::uint16_t attr, std::uint16_t flags) {
    std::uint16_t count = 0;
    if (!block.Word(body, &count)) return nullptr;
    const std::uint8_t* p = body + 2;
    // The walk follows the record's count word, unlike LastPoint, which looks for the point code.
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t xWord = 0, yWord = 0;
        if (!block.Word(p, &xWord) || !block.Word(p + 2, &yWord)) return nullptr;
        // The decoded values are thrown away; the decoders are called for the checked address
        // behind the fields.
        std::uint16_t fx[7], fy[6];
        p = RteDecodeLinkFields(block, p + 4, xWord, fx);
        if (p == nullptr) return nullptr;
        p = RteDecodePointY(block, p, yWord, fy);
        if (p == nullptr) return nullptr;
        // This word belongs to no point field, so the decoders do not skip it, and without this
        // step the next point would be read one word early.
        if (attr & kAttrPointExtraWord) p = Advance(block, p, 1);
        if (p == nullptr) return nullptr;
    }
    std::uint16_t back = 0;
    // The back link is read to make sure that the record is complete; its value is not needed when
    // moving forward.
    if (!block.Word(p, &back)) return nullptr;
    p += 2;
    if (flags & kFlagsTrailer) return RteSkipLinkTrailer(block, p);
    return p;
}

const std::uint8_t* RteSkipLinkTrailer(const RteDetailBlock& block, const std::uint8_t* p) {
    std::uint16_t k = 0, m = 0;
    if (!block.Word(p, &k) || !block.Word(p + 2, &m)) return nullptr;
    // With k = 3 and m = 2, the step is two words of bytes plus two regulation words behind the
    // two counts.
    return Advance(block, p + 4, static_cast<long>((k + 1) / 2) + m);
}

int RteDetailPointStep(const RteDetailBlock& block, int op, const std::uint8_t* point) {
    switch (op) {
    case 0:
        return PointWords(block, point);
    case 1: {
        std::uint16_t yWord = 0;
        const int n = PointWords(block, point, &yWord);
        // A last point and an unreadable one both answer 0, so a loop that steps by op 1 stops on
        // either.
        return n != 0 && IsLast(yWord) ? 0 : n;
    }
    case 2: {
        // Points vary in size and hold no link to the one before, so the walk restarts at the
        // record's first point and goes forward until the next point is the one asked for.
        const std::uint8_t* head = RecordOf(block, point);
        const std::uint8_t* p = head != nullptr ? FirstPoint(block, head) : nullptr;
        if (p == nullptr || p == point) return 0;
        for (int i = 0; i < kDetailWalkLimit; ++i) {
            std::uint16_t yWord = 0;
            const int n = PointWords(block, p, &yWord);
            if (n == 0 || IsLast(yWord)) return 0;
            const std::uint8_t* next = Advance(block, p, n);
            if (next == point) return -n;
            // Passing the address without meeting it means that it is not the start of a point in
            // this record.
            if (next == nullptr || next > point) return 0;
            p = next;
        }
        return 0;
    }
    case 3: {
        std::uint16_t xWord = 0;
        if (!block.Word(point, &xWord) || !(xWord & kXNextNode)) return 0;
        // The next node field lies behind the fields of bits 15 to 12 that are present. An xWord
        // of 0xC800 has two of them, so the distance is read at byte 4 + 4 = 8 of the point.
        const int before = std::popcount(static_cast<unsigned>(xWord >> 12));  // bits 15..12
        std::uint16_t v = 0;
        if (!block.Word(point + 4 + 2 * before, &v)) return 0;
        // The distance is signed: 0xFFF0 means 16 words back.
        return static_cast<std::int16_t>(v);
    }
    case 4: {
        const std::uint8_t* head = RecordOf(block, point);
        return head != nullptr && head < point ? -static_cast<int>((point - head) / 2) : 0;
    }
    case 5: {
        const std::uint8_t* back = BackLinkOf(block, point);
        // The added word steps over the back link. The trailer flag is not tested here, so a
        // caller must know that the record has a trailer before reading one there.
        return back != nullptr ? static_cast<int>((back - point) / 2) + 1 : 0;
    }
    default:
        return 0;
    }
}

bool RteDetailPointXY(const RteDetailBlock& block, const std::uint8_t* point, int* x, int* y) {
    std::uint16_t xWord = 0, yWord = 0;
    if (!block.Word(point, &xWord) || !block.Word(point + 2, &yWord)) return false;
    *x = xWord & 0x3FF;
    *y = yWord & 0x3FF;
    return true;
}

std::uint16_t RteDetailParcelOf(const RteDetailBlock& block, const std::uint8_t* point,
                                int words) {
    RteDetailSections s;
    if (!RteDetailBlockSections(block, &s) || s.parcelCount == 0) return 0xFFFF;
    std::uint32_t entry = 0;
    // A single parcel covers the whole block, so its number is returned without a look at its
    // limits.
    if (s.parcelCount == 1) return ReadU32(block, s.parcels, &entry) ? entry >> 16 : 0xFFFF;

    int x = -1, y = -1;
    // One walk: forward or backward from the start point, taking the first x and the first y
    // off the middle lines, until a point (after the first, unless `stopAtStart`) that starts a
    // stretch in the walking direction.
    auto walk = [&](bool forward, bool stopAtStart) {
        const std::uint8_t* p = point;
        for (int step = 0; step < kDetailParcelWalkLimit && p != nullptr; ++step) {
            std::uint16_t xWord = 0, yWord = 0;
            if (!block.Word(p, &xWord) || !block.Word(p + 2, &yWord)) return;
            // A coordinate on the middle line cannot tell which side the link belongs to. Each
            // axis takes its own first value off that line, so x and y may come from different
            // points.
            if (x < 0 && (xWord & 0x3FF) != kDetailMiddle) x = xWord & 0x3FF;
            if (y < 0 && (yWord & 0x3FF) != kDetailMiddle) y = yWord & 0x3FF;
            if (x >= 0 && y >= 0) return;
            const bool stretch = (xWord & (forward ? kXStretchLink : kXReverseLink)) != 0;
            // In the first walk the start point's own mark does not end the search, since the link
            // begins there; in the second walk it does, because that mark bounds the link in the
            // opposite direction.
            if (stretch && (step > 0 || stopAtStart)) return;
            // Op 1 gives a positive step and op 2 a negative one, so Advance serves both
            // directions. A step of 0 at the record's end or start ends the walk.
            const int n = RteDetailPointStep(block, forward ? 1 : 2, p);
            if (n == 0) return;
            p = Advance(block, p, n);
        }
    };
    walk(words > 0, false);
    // The second walk goes the other way and fills only the axis still missing; a value found by
    // the first walk is kept.
    if (x < 0 || y < 0) walk(words <= 0, true);
    if (x < 0) x = kDetailMiddle;
    if (y < 0) y = kDetailMiddle;
    // The comparison below is strict and a full-width limit is 4 * 128 = 512, so a point on the
    // far edge is moved in by one to fall inside it.
    if (x == 512) x = 511;
    if (y == 512) y = 511;
    for (std::uint32_t i = 0; i < s.parcelCount; ++i) {
        if (!ReadU32(block, s.parcels + 4 * i, &entry)) return 0xFFFF;
        const int xLimit = 4 * static_cast<int>((entry >> 8) & 0xFF);
        const int yLimit = 4 * static_cast<int>(entry & 0xFF);
        // Entries have upper limits only, so their order matters and the first fit wins. Entry
        // 0x00074080 has limits 256 and 512: position (100, 511) gives parcel 7, while x = 256
        // goes on to the next entry.
        if (x < xLimit && y < yLimit) return static_cast<std::uint16_t>(entry >> 16);
    }
    return 0xFFFF;
}

std::uint16_t RteLinkPassage(const RteDetailBlock& block, std::uint16_t op,
                             const std::uint8_t* point, std::uint16_t mode) {
    if (op != kPassOwn) return ListedPassage(block, point, op);
    Trailer t;
    // A missing trailer is not yet a failure, because codes 0 and 1 below are answered from the
    // flags alone.
    const bool trailer = TrailerOf(block, point, &t);
    const std::uint8_t* head = RecordOf(block, point);
    std::uint16_t attr = 0, flags = 0;
    if (head == nullptr || RteReadLinkHeader(block, head, &attr, &flags) == nullptr) return 0;
    std::uint16_t full = 0, oneWay = 0;
    switch ((flags >> 12) & 7) {
    case 0:
        return flags & kFlagsConditional ? kPassAll : kPassForward | kPassBackward;
    case 1:
        // In a mirrored search this 0x8002 becomes 0x8001.
        return Mirror(kPassConditional | kPassForward, mode);
    case 5:
        full = kPassAll;
        oneWay = kPassConditional | kPassForward;
        break;
    case 6:
        full = kPassConditional | kPassForward;
        oneWay = 0;
        break;
    case 7:
        full = kPassAll;
        oneWay = 0;
        break;
    default:  // 2, 3 and 4: not usable
        return 0;
    }
    std::uint16_t word = 0;
    // The low byte of flags selects a regulation word directly, without going through the
    // trailer's byte list. For code 5 and a word of class 4, the result is 0x8002, or 0x8001 when
    // mirrored.
    const std::uint16_t index = flags & 0xFF;
    if (!trailer || index >= t.m || !block.Word(t.words + 2 * index, &word)) return 0;
    return Mirror(RegulationValue(word, full, oneWay), mode);
}

std::uint16_t RteTurnAllowed(const RteDetailBlock& block, const std::uint8_t* to,
                             const std::uint8_t* from, int dir, std::uint16_t /*mode*/) {
    std::uint16_t xWord = 0, yWord = 0;
    if (!block.Word(from, &xWord) || !block.Word(from + 2, &yWord)) return 0;
    // The position of `to` on the node circle from `from`.
    int position = -1;
    const std::uint8_t* p = from;
    // `from` itself is position 0. Eight positions are the limit because a 16-bit turn word holds
    // two bits for each.
    for (int j = 0; j < 8 && p != nullptr; ++j) {
        if (p == to) {
            position = j;
            break;
        }
        const int next = RteDetailPointStep(block, 3, p);
        if (next == 0) break;
        p = Advance(block, p, next);
    }
    if (position < 0) return 0;
    if (!(yWord & kYTurnRegulations)) return kPassAll;

    const int xWords = std::popcount(static_cast<unsigned>(xWord >> 10));
    std::uint16_t r[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!block.Word(from + 4 + 2 * (xWords + i), &r[i])) return 0;
    // Position 0 uses bits 15 and 14, position 7 uses bits 1 and 0.
    const int high = 15 - 2 * position, low = 14 - 2 * position;
    // The byte-list position of the regulation announced by bit `bit` of word w (0: R0, 1: R1).
    auto entryOf = [&](int w, int bit) {
        // Regulations are numbered from bit 15 downwards, starting at r[2] and running on from R0
        // into R1. With R0 = 0xA000, R1 = 0x4000 and r[2] = 4, bit 13 of R0 has one set bit above
        // it and gives 5; bit 14 of R1 gives 4 + 2 = 6. For bit 15 the shift by 16 is defined
        // because the value is unsigned.
        const unsigned above = static_cast<unsigned>(r[w]) >> (bit + 1);
        unsigned n = static_cast<unsigned>(r[2]) + std::popcount(above);
        if (w == 1) n += std::popcount(static_cast<unsigned>(r[0]));
        return n;
    };
    // The permission that bit `bit` of word w gives to one direction: its passage when the bit
    // announces a regulation, else allowed.
    auto permission = [&](int w, int bit, std::uint16_t direction) -> std::uint16_t {
        if (!(r[w] & (1u << bit))) return kPassConditional | direction;
        // The mask drops the other direction, which has its own bit and is looked up separately.
        return ListedPassage(block, from, entryOf(w, bit)) & (kPassConditional | direction);
    };
    // Where each arrival direction takes its permissions from: the word (0: R0, 1: R1) and its
    // high or low bit, for leaving forward and for leaving backward. Arrivals in record order
    // read R0, arrivals against it R1; the destination side's mirrored cases 2 and 3 take the
    // backward permission from R0 and the forward one from R1.
    struct From {
        int forwardWord;
        bool forwardHigh;
        int backwardWord;
        bool backwardHigh;
    };
    static constexpr From kFrom[4] = {
        {0, true, 0, false}, {1, true, 1, false}, {1, true, 0, true}, {1, false, 0, false}};
    // This test must come before the table is indexed with dir.
    if (dir < 0 || dir > 3) return 0;
    const From& src = kFrom[dir];
    const std::uint16_t forward =
        permission(src.forwardWord, src.forwardHigh ? high : low, kPassForward);
    const std::uint16_t backward =
        permission(src.backwardWord, src.backwardHigh ? high : low, kPassBackward);
    // The conditional bit is shared: 0x8002 forward and 0x0001 backward combine to 0x8003, so a
    // condition on one direction marks both.
    return forward | backward;
}

}  // namespace rte
