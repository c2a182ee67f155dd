// Result stream readers: the implementation.
#include "result/stream_readers.h"

#include <algorithm>
#include <cstring>

#include "search/section_data.h"

namespace rte {

namespace {

// Answers questions about a route's sections straight from the bytes of the result streams,
// keeping nothing between calls. A section number is first turned into a range of stream 2 header
// entries; one walk then visits each entry's start path runs, links and end path runs and hands
// every position to a callback. Counting, finding and measuring share that walk, so their position
// numbers agree. Stream 1 is reached through the same entry range. Offsets stored in stream 2
// count 16-bit words, those in stream 1 bytes, and 0xFFFF means no offset or nothing found.
constexpr std::uint16_t kNone = 0xFFFF;
constexpr std::size_t kEntrySlots = 12;
constexpr std::uint16_t kCompleteMax = 11;

// A bounds-checked view of one stream. A read outside the bytes gives 0 instead of failing, so
// code that must tell a missing word from a zero one asks Has first.
struct Reader {
    RteStreamBytes b;
    // Testing `at` against the size first keeps the subtraction from wrapping; comparing at + n
    // with the size could overflow instead.
    bool Has(std::size_t at, std::size_t n) const { return b.data && at <= b.size && n <= b.size - at; }
    std::uint16_t W(std::size_t at) const { return Has(at, 2) ? RteWord(b.data + at) : 0; }
    std::uint32_t D(std::size_t at) const { return W(at) | static_cast<std::uint32_t>(W(at + 2)) << 16; }
};

// Header entry count of stream 2 (bounded by its slots and the bytes).
std::uint16_t EntryCount(const Reader& r) {
    if (!r.Has(0, 8)) return 0;
    // The loop below drops entries from the end until the last one fits: 30 bytes with a count of
    // 3 give 2, because the third entry would need bytes 24 to 31.
    std::size_t n = std::min<std::size_t>(r.W(4), kEntrySlots);
    while (n > 0 && !r.Has(8 + 8 * (n - 1), 8)) --n;
    return static_cast<std::uint16_t>(n);
}

// The tag's high byte is the number of entries in the section; the entry whose low byte equals it
// closes the section. Tags 0x0201 and 0x0202 are thus one section of two entries, complete at the
// second.
bool Complete(const Reader& r, std::uint16_t k) {
    const std::uint16_t tag = r.W(8 + 8u * k);
    return (tag & 0xFF) == (tag >> 8);
}

// Finds section s by adding up the part counts of the complete entries before it. With tags
// 0x0101, 0x0201, 0x0202, section 1 gets first 1 and parts 2. An unknown section leaves both at 0,
// which callers take as an empty range.
void Range(const Reader& r, std::uint16_t s, std::uint16_t* first, std::uint16_t* parts) {
    *first = 0;
    *parts = 0;
    const std::uint16_t n = EntryCount(r);
    std::uint16_t seen = 0, sum = 0;
    for (std::uint16_t k = 0; k < n && seen < kCompleteMax; ++k) {
        if (!Complete(r, k)) continue;
        const std::uint16_t p = r.W(8 + 8u * k) >> 8;
        if (seen == s) {
            *first = sum;
            *parts = p;
            return;
        }
        sum = static_cast<std::uint16_t>(sum + p);
        ++seen;
    }
}

// One position of a section's walk.
struct Position {
    RteLinkInfo info;
    std::uint32_t length = 0;    // metres
    bool oneClass = false;       // a link with exactly one class bit
};

// The 0xFFFF test must come before the mask, which would turn that marker into an ordinary 14-bit
// value. The decoded value counts in units of four metres.
std::uint32_t LinkMetres(std::uint16_t lengthWord) {
    return lengthWord == 0xFFFF ? 0 : RteCostValue(lengthWord & 0x3FFFu) * 4;
}

// Walks the runs of an access path record at word offset o; `f` returns true to stop the walk
// (which then returns true).
template <class F>
bool WalkPath(const Reader& r, std::uint16_t o, std::uint16_t where, bool start, F&& f) {
    if (o == kNone) return false;
    const std::size_t rec = 2u * o;
    if (!r.Has(rec, 20)) return false;
    // The record has a 20-byte head, then pieces of a mesh code and a run count, each followed by
    // its runs. A run is 12 bytes plus 4 bytes for each of its n items, so runs can only be
    // reached one after another.
    const std::uint32_t pieces = r.W(rec + 16);
    std::size_t p = rec + 20;
    for (std::uint32_t i = 0; i < pieces; ++i) {
        if (!r.Has(p, 8)) return false;
        const std::uint32_t mesh = r.D(p), runs = r.D(p + 4);
        p += 8;
        for (std::uint32_t j = 0; j < runs; ++j) {
            if (!r.Has(p, 12)) return false;
            const std::uint16_t n = r.W(p + 8);
            if (!r.Has(p + 12, 4u * n)) return false;
            Position pos;
            pos.info.where = where;
            pos.info.pieceMeshHigh = static_cast<std::uint16_t>(mesh >> 16);
            pos.info.pieceMeshLow = static_cast<std::uint16_t>(mesh);
            pos.info.runFirst = r.W(p);
            pos.info.runLast = r.W(p + 2);
            pos.length = r.W(p + 4);
            // The outer run of a path, the first of a start path or the last of an end path, takes
            // its length from the record's head instead of its own word.
            if (start && i == 0 && j == 0) pos.length = r.W(rec + 12);
            if (!start && i + 1 == pieces && j + 1 == runs) pos.length = r.W(rec + 12);
            if (f(pos)) return true;
            p += 12 + 4u * n;
        }
    }
    // False means only that the callback did not stop the walk; an absent or truncated record ends
    // here or above with the same answer.
    return false;
}

// Walks section s position by position; `f` returns true to stop. True when stopped.
template <class F>
bool WalkSection(const Reader& r, std::uint16_t s, F&& f) {
    std::uint16_t first = 0, parts = 0;
    Range(r, s, &first, &parts);
    const std::uint16_t n = EntryCount(r);
    for (std::uint16_t e = first; e < first + parts && e < n; ++e) {
        const std::size_t entry = 8 + 8u * e;
        // The range may run past the entries that are present, so the last entry is also the last
        // one available.
        const bool firstEntry = e == first, lastEntry = e + 1 == first + parts || e + 1 == n;
        if (WalkPath(r, r.W(entry + 2), 1, true, f)) return true;
        const std::uint16_t bw = r.W(entry + 4);
        if (bw != kNone && r.Has(2u * bw, 44)) {
            const std::size_t block = 2u * bw;
            const std::uint16_t groups = r.W(block + 36);
            std::size_t p = block + 44;
            for (std::uint16_t g = 0; g < groups; ++g) {
                if (!r.Has(p, 4)) break;
                const std::uint16_t parcel = r.W(p), c = r.W(p + 2);
                p += 4;
                for (std::uint16_t i = 0; i < c; ++i, p += 4) {
                    if (!r.Has(p, 4)) return false;
                    const std::uint16_t number = r.W(p), lw = r.W(p + 2);
                    Position pos;
                    pos.info.where = 0;
                    pos.info.parcel = parcel;
                    // The low 14 bits are the link number and the top two its class: 0x8005 is
                    // link 5 with class bits 2, which sets oneClassBit.
                    pos.info.link = number & 0x3FFF;
                    const std::uint16_t cls = number & 0xC000;
                    pos.info.classBits = static_cast<std::uint16_t>(cls >> 14);
                    pos.info.bothClassBits = cls == 0xC000;
                    pos.info.oneClassBit = cls == 0x4000 || cls == 0x8000;
                    pos.oneClass = pos.info.oneClassBit;
                    pos.length = LinkMetres(lw);
                    // Only the very first link of the first entry and the very last of the last
                    // entry are section ends; links where two entries meet are ordinary ones.
                    const bool isStart = firstEntry && g == 0 && i == 0;
                    const bool isEnd = lastEntry && g + 1 == groups && i + 1 == c;
                    if (isStart) {
                        pos.info.sectionStart = 1;
                        pos.info.startPoint = r.W(block + 10);
                        pos.info.startWord2 = r.W(block + 4);
                        pos.info.startWord1 = r.W(block + 2);
                        // The lengths of the end links come from the block's head and are already
                        // in metres, so they bypass LinkMetres.
                        pos.length = r.W(block + 32);
                    }
                    if (isEnd) {
                        pos.info.sectionEnd = 1;
                        pos.info.endPoint = r.W(block + 26);
                        pos.info.endWord10 = r.W(block + 20);
                        pos.info.endWord9 = r.W(block + 18);
                        // A section with a single link passes through both branches, and this
                        // later assignment is the length that stays.
                        pos.length = r.W(block + 34);
                    }
                    if (f(pos)) return true;
                }
            }
        }
        if (WalkPath(r, r.W(entry + 6), 2, false, f)) return true;
    }
    return false;
}

}  // namespace

// Applies the same completeness test and cap as Range, so each number below the result names a
// section that Range can find.
std::uint16_t RteStreamSectionCount(RteStreamBytes stream2) {
    const Reader r{stream2};
    const std::uint16_t n = EntryCount(r);
    std::uint16_t c = 0;
    for (std::uint16_t k = 0; k < n && c < kCompleteMax; ++k) c = static_cast<std::uint16_t>(c + Complete(r, k));
    return c;
}

void RteSectionEntryRange(RteStreamBytes stream2, std::uint16_t s, std::uint16_t* first, std::uint16_t* parts) {
    Range(Reader{stream2}, s, first, parts);
}

void RteSectionFlags(RteStreamBytes stream2, std::uint16_t s, std::uint16_t* hasStartPath, std::uint16_t* hasLinks,
                     std::uint16_t* hasEndPath) {
    const Reader r{stream2};
    *hasStartPath = *hasLinks = *hasEndPath = 0;
    std::uint16_t first = 0, parts = 0;
    Range(r, s, &first, &parts);
    const std::uint16_t n = EntryCount(r);
    if (parts == 0 || first >= n) return;
    // Clamped to the entries present, so that a section cut short still reports the end path of
    // its last available entry.
    const std::uint16_t last = std::min<std::uint16_t>(static_cast<std::uint16_t>(first + parts - 1), n - 1);
    *hasStartPath = r.W(8 + 8u * first + 2) != kNone;
    *hasLinks = r.W(8 + 8u * first + 4) != kNone;
    *hasEndPath = r.W(8 + 8u * last + 6) != kNone;
}

void RteSectionEndPoints(RteStreamBytes stream2, std::uint16_t s, std::uint16_t side, std::uint16_t pointA[4],
                         std::uint16_t pointB[4], std::uint16_t* kind, std::uint16_t* value) {
    const Reader r{stream2};
    std::fill(pointA, pointA + 4, 0);
    std::fill(pointB, pointB + 4, 0);
    *kind = *value = 0;
    std::uint16_t first = 0, parts = 0;
    Range(r, s, &first, &parts);
    const std::uint16_t n = EntryCount(r);
    if (parts == 0 || first >= n || (side != 1 && side != 2)) return;
    const std::uint16_t e = side == 1 ? first : std::min<std::uint16_t>(static_cast<std::uint16_t>(first + parts - 1), n - 1);
    const std::uint16_t path = r.W(8 + 8u * e + (side == 1 ? 2 : 6));
    if (path != kNone && r.Has(2u * path, 20)) {
        const std::size_t rec = 2u * path;
        // Stored low half first; swapped here so that the mesh code comes out high half first, as
        // in pointB.
        pointA[0] = r.W(rec + 4), pointA[1] = r.W(rec + 2), pointA[2] = r.W(rec + 6), pointA[3] = r.W(rec + 8);
    }
    const std::uint16_t bw = r.W(8 + 8u * e + 4);
    if (bw != kNone && r.Has(2u * bw, 44)) {
        // The end point's words have the same layout as the start point's, 16 bytes further on.
        const std::size_t b = 2u * bw, base = side == 1 ? 0 : 16;
        pointB[0] = r.W(b + base + 4), pointB[1] = r.W(b + base + 2);
        pointB[2] = r.W(b + base + 6), pointB[3] = r.W(b + base + 8);
        const std::uint16_t w5 = r.W(b + base + 10);
        // Word 5 is preferred and gives kind 1; when it holds 0xFFFF, word 6 is used with kind 2.
        // Kind stays 0 when there is no link block. The shape writer starts its cursor at level 2
        // for kind 2.
        if (w5 != kNone) {
            *kind = 1, *value = w5;
        } else {
            *kind = 2, *value = r.W(b + base + 12);
        }
    }
}

void RteSectionLengths(RteStreamBytes stream2, std::uint16_t s, std::uint32_t* general, std::uint32_t* special) {
    const Reader r{stream2};
    *general = *special = 0;
    std::uint16_t first = 0, parts = 0;
    Range(r, s, &first, &parts);
    const std::uint16_t n = EntryCount(r);
    for (std::uint16_t e = first; e < first + parts && e < n; ++e)
        for (int w : {2, 6}) {
            const std::uint16_t o = r.W(8 + 8u * e + w);
            if (o != kNone && r.Has(2u * o, 20)) *general += r.W(2u * o + 18);
        }
    // Access paths were added above from the totals in their heads, so the walk counts only links,
    // or the runs would be counted twice. Links with no class bit or both go to the general sum.
    WalkSection(r, s, [&](const Position& p) {
        if (p.info.where == 0) (p.oneClass ? *special : *general) += p.length;
        return false;
    });
}

std::uint16_t RteLinkInfoAt(RteStreamBytes stream2, std::uint16_t s, std::uint16_t k, std::uint16_t count,
                            RteLinkInfo* info) {
    std::uint16_t at = 0;
    const bool found = WalkSection(Reader{stream2}, s, [&](const Position& p) {
        // Positions count access path runs as well as links. Each call walks from the section's
        // start, so its cost grows with k.
        if (at++ != k) return false;
        *info = p.info;
        return true;
    });
    if (!found) return kNone;
    info->firstLink = k == 0;
    // A count of 0 means the caller does not know it yet, and lastLink stays false; the shape
    // writer counts positions this way until the call fails.
    info->lastLink = count > 0 && k == count - 1;
    return 0;
}

std::uint16_t RteSectionLinkIndex(RteStreamBytes stream2, std::uint16_t s, std::uint16_t index,
                                  std::uint16_t* before, RteLinkInfo* info) {
    std::uint16_t at = 0, links = 0;
    std::uint16_t result = kNone;
    WalkSection(Reader{stream2}, s, [&](const Position& p) {
        if (at++ == index) {
            // A position that exists but is an access path run stops the walk with the result
            // still 0xFFFF and the outputs untouched.
            if (p.info.where == 0) {
                *before = links;
                *info = p.info;
                result = 0;
            }
            return true;
        }
        if (p.info.where == 0) ++links;
        return false;
    });
    return result;
}

std::uint16_t RteFindLinkPosition(RteStreamBytes stream2, std::uint16_t s, RteLinkInfo query,
                                  std::uint16_t* position) {
    std::uint16_t at = 0;
    const bool found = WalkSection(Reader{stream2}, s, [&](const Position& p) {
        bool match = false;
        if (query.where == 0)
            match = p.info.where == 0 && p.info.parcel == query.parcel && p.info.link == (query.link & 0x3FFF);
        else
            match = p.info.where != 0 && p.info.pieceMeshHigh == query.pieceMeshHigh &&
                    p.info.pieceMeshLow == query.pieceMeshLow && p.info.runLast == query.runLast;
        if (match) return true;
        ++at;
        return false;
    });
    if (!found) return kNone;
    *position = at;
    return 0;
}

void RteLinkLength(RteStreamBytes stream2, const RteLinkInfo& info, std::uint16_t s, std::uint32_t* length) {
    *length = 0;
    const Reader r{stream2};
    if (info.where == 0) {
        // The walk is never stopped here, so if the link occurs more than once the last occurrence
        // gives the length.
        WalkSection(r, s, [&](const Position& p) {
            if (p.info.where == 0 && p.info.parcel == info.parcel && p.info.link == (info.link & 0x3FFF))
                *length = p.length;
            return false;
        });
        return;
    }
    std::uint16_t first = 0, parts = 0;
    Range(r, s, &first, &parts);
    const std::uint16_t n = EntryCount(r);
    for (int w : {2, 6}) {
        // A length of 0 doubles as not found yet: the start paths of all entries are searched
        // first, then the end paths.
        for (std::uint16_t e = first; e < first + parts && e < n && *length == 0; ++e)
            WalkPath(r, r.W(8 + 8u * e + w), w == 2 ? 1 : 2, w == 2, [&](const Position& p) {
                if (p.info.pieceMeshHigh == info.pieceMeshHigh && p.info.pieceMeshLow == info.pieceMeshLow &&
                    p.info.runFirst == info.runFirst && p.info.runLast == info.runLast) {
                    *length = p.length;
                    return true;
                }
                return false;
            });
        if (*length != 0) return;
    }
}

std::uint16_t RteStream1Section(RteStreamBytes stream1, std::uint16_t entry, std::uint16_t* pointCount,
                                std::uint32_t* firstRecord) {
    const Reader r{stream1};
    if (!r.Has(0, 2)) return kNone;
    const std::uint16_t n = std::min<std::uint16_t>(r.W(0), kEntrySlots);
    if (entry >= n || !r.Has(2 + 6u * entry, 6)) return kNone;
    // This offset counts bytes from the start of stream 1. The section begins with its point
    // count, so its first record lies 2 bytes further on.
    const std::uint32_t at = r.D(4 + 6u * entry);
    if (!r.Has(at, 2)) return kNone;
    *pointCount = r.W(at);
    *firstRecord = at + 2;
    return 0;
}

// Each byte of p holds a 3-bit sub-cell above a 5-bit fraction, x in the low byte and y in the
// high one. With cell 0x34 and p 0x5F2A, x has sub-cell 1 and fraction 10, giving 0x31 and 165; y
// has 2 and 31, giving 0x42 and 512. The keys are then ORed in.
void RteDecodeUpperPoint(std::uint16_t keyHigh, std::uint16_t keyLow, std::uint16_t cell, std::uint16_t p,
                         RteUpperPoint* point) {
    point->cellX = static_cast<std::uint16_t>((((p & 0xFF) >> 5) + (cell & 0xF0)) | keyHigh);
    point->cellY = static_cast<std::uint16_t>(((cell & 0x0F) << 4) | (p >> 13) | keyLow);
    point->x = static_cast<std::uint16_t>((p & 31) * 512 / 31);
    point->y = static_cast<std::uint16_t>(((p >> 8) & 31) * 512 / 31);
}

// Finds the t-th record of a section, counted across its entries, and decodes its first and last
// points. Returns 1 when both top bits of the record's count word are set, 0 when not, and 0xFFFF
// when the record is not reached.
std::uint16_t RteStream1Points(RteStreamBytes stream2, RteStreamBytes stream1, std::uint16_t s, std::uint16_t t,
                               RteUpperPoint* firstPoint, RteUpperPoint* lastPoint) {
    const Reader r1{stream1};
    std::uint16_t first = 0, parts = 0;
    Range(Reader{stream2}, s, &first, &parts);
    std::uint16_t seen = 0;
    for (std::uint16_t e = first; e < first + parts; ++e) {
        std::uint16_t points = 0;
        std::uint32_t at = 0;
        if (RteStream1Section(stream1, e, &points, &at) != 0) return kNone;
        std::uint32_t sum = 0;
        // The section has no group count; its groups end when the points passed add up to its
        // point count.
        while (sum < points) {
            if (!r1.Has(at, 6)) return kNone;
            const std::uint16_t keyLow = r1.W(at), keyHigh = r1.W(at + 2), n = r1.W(at + 4);
            at += 6;
            for (std::uint16_t i = 0; i < n; ++i) {
                if (!r1.Has(at, 4)) return kNone;
                const std::uint16_t cell = r1.W(at), countWord = r1.W(at + 2);
                const std::uint16_t m = countWord & 0x3FFF;
                if (!r1.Has(at + 4, 2u * m)) return kNone;
                if (seen == t) {
                    *firstPoint = RteUpperPoint{};
                    *lastPoint = RteUpperPoint{};
                    // An empty record still counts as found and leaves both points at their
                    // defaults.
                    if (m > 0) {
                        RteDecodeUpperPoint(keyHigh, keyLow, cell, r1.W(at + 4), firstPoint);
                        RteDecodeUpperPoint(keyHigh, keyLow, cell, r1.W(at + 4 + 2u * (m - 1)), lastPoint);
                    }
                    return (countWord & 0xC000) == 0xC000 ? 1 : 0;
                }
                ++seen;
                sum += m;
                at += 4 + 2u * m;
            }
        }
    }
    return kNone;
}

}  // namespace rte
