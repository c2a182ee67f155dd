// Reading traffic blocks: the sections, their groups and records with every offset and count
// checked against the block, the position of a traffic point, and the symbol tables of
// regulations and obstacles, parking places and areas.
#include "traffic_block.h"

#include <array>
#include <cstring>
#include <vector>

#include "geodata/mesh.h"
#include "platform/text.h"
#include "traffic_bitmaps.h"

namespace {

// Reads little-endian words at byte offsets checked against the block; a failed read leaves the
// reader failed.
class Cursor {
public:
    // The start offset is taken as it is, even past the end of the block. Nothing is checked until
    // the first read, which then fails.
    Cursor(const std::uint8_t* data, std::size_t size, std::uint64_t at)
        : data_(data), size_(size), at_(at) {}

    // The order of the tests matters: `at_ <= size_` comes first so that the subtraction cannot
    // wrap. With size 100 and position 96, 4 bytes fit and 5 do not. With position 120 the second
    // test already answers no. After one failed read nothing fits any more, not even 0 bytes.
    bool Fits(std::uint64_t bytes) const { return ok_ && at_ <= size_ && bytes <= size_ - at_; }
    std::uint32_t U32() {
        if (!Fits(4)) {
            ok_ = false;
            return 0;
        }
        // Assembled byte by byte, so the word may lie at any alignment and the result does not
        // depend on the host's byte order.
        const std::uint8_t* p = data_ + at_;
        at_ += 4;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
    // Copies a 32-byte text (or skips it when `out` is null).
    void Text(char* out) {
        if (!Fits(kTrafficTextBytes)) {
            ok_ = false;
            return;
        }
        // All 32 bytes are copied, so a text that fills the field has no closing NUL.
        if (out) std::memcpy(out, data_ + at_, kTrafficTextBytes);
        at_ += kTrafficTextBytes;
    }
    void Skip(std::uint64_t bytes) {
        if (!Fits(bytes)) {
            ok_ = false;
            return;
        }
        at_ += bytes;
    }
    // The next `count` points, or null when they do not fit.
    const std::uint8_t* Points(std::uint32_t count) {
        // The product is taken in 64 bits because a congestion count arrives unmasked: 0x40000000
        // points times 4 would wrap to 0 in 32 bits and pass the check.
        const std::uint64_t bytes = std::uint64_t(count) * 4;
        if (!Fits(bytes)) {
            ok_ = false;
            return nullptr;
        }
        // Points into the block rather than to a copy, so the items handed to a visitor can use
        // their points only while the block's bytes live.
        const std::uint8_t* p = data_ + at_;
        at_ += bytes;
        return p;
    }
    bool ok() const { return ok_; }
    std::uint64_t at() const { return at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t at_;
    // Once false it stays false, and later reads give 0 or nothing. The record readers can
    // therefore read a whole record and test `ok()` once at the end.
    bool ok_ = true;
};

// Drops the top two bits of a count word in regulation and obstacle records.
constexpr std::uint32_t kPointCountMask = 0x3FFFFFFF;
// Marks an absent C or D value. TrafficSymbolNumber answers it with the last entry of the kind's
// row, so that entry doubles as the default.
constexpr std::uint32_t kNoValue = 255;
constexpr std::size_t kShortEntryBytes = 32;

// A regulation record from the cursor; false when it runs past the block.
bool ReadRegulation(Cursor& c, const TrafficBase& base, TrafficRegulationItem* item) {
    TrafficHitRegulation& r = item->record;
    // Cleared first so that the parts whose flag is not set stay zero.
    r = TrafficHitRegulation{};
    r.head = c.U32();
    item->valueC = kNoValue;
    item->valueD = kNoValue;
    // C and D lie in the head itself, so no further word is read. A head ending in 0x10203 has bit
    // 16 set and gives C = 2 and D = 3.
    if (r.head & kTrafficHeadValues) {
        item->valueC = (r.head >> 8) & 255;
        item->valueD = r.head & 255;
    }
    if (r.head & kTrafficHeadPeriod) {
        r.from = c.U32();
        r.to = c.U32();
    }
    if (r.head & kTrafficHeadTexts) {
        r.t = c.U32();
        if (r.t & 0x80000000u) c.Text(r.text1);
        if (r.t & 0x40000000u) c.Text(r.text2);
        // The low byte of `t` counts 32-byte entries that are passed over, the next byte counts
        // the text and code entries of 36 bytes each. With t = 0x80000203, text1 is read, text2 is
        // not, 3 entries (96 bytes) are skipped and 2 entries (72 bytes) follow. Skipped entries
        // must still be stepped over exactly, or the point count would be read from the wrong
        // place.
        c.Skip(std::uint64_t(r.t & 255) * kShortEntryBytes);
        const std::uint32_t entries = (r.t >> 8) & 255;
        // Every entry is read to move the cursor on, but just the first and the last are kept. A
        // single entry fills both, and with none both stay zero.
        for (std::uint32_t i = 0; i < entries && c.ok(); ++i) {
            char text[kTrafficTextBytes];
            c.Text(text);
            const std::uint32_t code = c.U32();
            if (i == 0) {
                std::memcpy(r.firstText, text, sizeof text);
                r.firstCode = code;
            }
            if (i + 1 == entries) {
                std::memcpy(r.lastText, text, sizeof text);
                r.lastCode = code;
            }
        }
    }
    // The count and the points close the record, so they are found only after each optional part
    // before them has been consumed.
    item->count = c.U32() & kPointCountMask;
    item->points = c.Points(item->count);
    item->base = base;
    return c.ok();
}

bool ReadObstacle(Cursor& c, const TrafficBase& base, TrafficObstacleItem* item) {
    TrafficHitObstacle& r = item->record;
    r = TrafficHitObstacle{};
    r.head = c.U32();
    r.w1 = c.U32();
    r.w2 = c.U32();
    // Up to four texts, each present when its field is not 0, in the format's order.
    const std::uint32_t fields[4] = {(r.w1 >> 19) & 31, (r.w1 >> 14) & 31, (r.w2 >> 19) & 31,
                                     (r.w2 >> 14) & 31};
    char* texts[4] = {r.text1, r.text2, r.text3, r.text4};
    for (int i = 0; i < 4; ++i) {
        // The field's value matters here only as zero or not: the text takes 32 bytes in the block
        // whatever the number is.
        if (fields[i] != 0) c.Text(texts[i]);
    }
    if (r.head & kTrafficHeadTime) r.time = c.U32();
    if (r.head & kTrafficHeadWordE) {
        r.wordE = c.U32();
        // Word E announces its own text: a low byte other than 0 means that 32 bytes follow before
        // word F.
        if ((r.wordE & 255) != 0) c.Text(r.textE);
    }
    if (r.head & kTrafficHeadWordF) r.wordF = c.U32();
    if (r.head & kTrafficHeadWordG) r.wordG = c.U32();
    // Unlike a regulation, an obstacle carries C in the top byte of word F and D in the top byte
    // of word E. A word F of 0x05000000 gives C = 5, and a head without the word F flag gives 255.
    item->valueC = (r.head & kTrafficHeadWordF) ? r.wordF >> 24 : kNoValue;
    item->valueD = (r.head & kTrafficHeadWordE) ? r.wordE >> 24 : kNoValue;
    item->count = c.U32() & kPointCountMask;
    item->points = c.Points(item->count);
    item->base = base;
    return c.ok();
}

bool ReadParking(Cursor& c, const TrafficBase& base, TrafficParkingItem* item) {
    TrafficHitParking& r = item->record;
    r = TrafficHitParking{};
    r.p = c.U32();
    // The high half of the word is x and the low half y, so in the block's bytes y comes first.
    // That is the reverse of a point in a run, which TrafficPointAt reads with x first.
    item->point = TrafficPoint{std::uint16_t(r.p >> 16), std::uint16_t(r.p & 0xFFFF)};
    if (item->point.y & kTrafficHasName) c.Text(r.name);
    if (item->point.y & kTrafficHasWord1) r.wordP = c.U32();
    if (item->point.y & kTrafficHasWord2) r.wordQ = c.U32();
    item->base = base;
    return c.ok();
}

bool ReadArea(Cursor& c, const TrafficBase& base, TrafficAreaItem* item) {
    TrafficHitArea& r = item->record;
    r = TrafficHitArea{};
    r.p = c.U32();
    item->point = TrafficPoint{std::uint16_t(r.p >> 16), std::uint16_t(r.p & 0xFFFF)};
    if (item->point.y & kTrafficHasName) c.Text(r.name);
    // One word follows when either flag is set, and still just one when both are. A parking record
    // reads a separate word for each flag.
    if (item->point.y & (kTrafficHasWord1 | kTrafficHasWord2)) r.wordR = c.U32();
    item->base = base;
    return c.ok();
}

// A group's records: `count` of them, each read by `read` and handed to `emit`.
template <class Item, class Read, class Emit>
bool ReadRecords(Cursor& c, const TrafficBase& base, std::uint32_t count, Read read, Emit emit) {
    // `count` comes straight from the block and is not checked beforehand. The loop stays bounded
    // because every record takes at least 4 bytes, so a count that is too large soon ends in a
    // failed read.
    for (std::uint32_t i = 0; i < count; ++i) {
        Item item;
        if (!read(c, base, &item)) return false;
        emit(item);
    }
    return true;
}

// ---- the symbol tables ----

constexpr std::uint8_t kNone = 255;

// The symbol numbers of one value, one for each class of road. 255 in either place means no
// symbol.
struct SymbolPair {
    std::uint8_t other;    // road kinds 0, 1 and 3
    std::uint8_t highway;  // road kind 2
};
using SymbolRow = std::vector<SymbolPair>;
using SymbolTable = std::array<SymbolRow, 16>;

SymbolRow Repeat(std::size_t n, SymbolPair p) { return SymbolRow(n, p); }
SymbolRow Join(std::initializer_list<SymbolRow> rows) {
    SymbolRow out;
    for (const SymbolRow& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
}

SymbolTable BuildTableA() {
    SymbolTable t;
    t[0] = Repeat(2, {kNone, kNone});
    t[1] = Repeat(4, {0, 58});
    t[2] = {{46, 46}, {47, 47}, {48, 48}, {49, 49}, {46, 46}, {46, 46}};
    // The row has 17 entries. Index 0 is the general pair, indexes 1 to 13 hold symbols 2 to 14
    // (value 5 gives symbol 6), then come 15/78 at index 14, 16 at index 15 and the general pair
    // again at 16. That closing pair is also what value 255 selects.
    SymbolRow r3{{38, 39}};
    for (std::uint8_t n = 2; n <= 14; ++n) r3.push_back({n, n});
    r3.insert(r3.end(), {{15, 78}, {16, 16}, {38, 39}});
    t[3] = r3;
    t[4] = Repeat(19, {17, 18});
    t[5] = {{19, 20}, {19, 20}, {19, 20}, {21, 22}, {19, 20}};
    t[6] = Repeat(8, {23, 24});
    t[7] = {{38, 39}, {25, 26}, {27, 28}, {38, 39}};
    t[8] = Repeat(5, {29, 29});
    t[9] = Repeat(12, {30, 31});
    t[10] = Repeat(2, {32, 33});
    for (int k = 11; k <= 13; ++k) t[std::size_t(k)] = Repeat(1, {kNone, kNone});
    for (int k = 14; k <= 15; ++k) t[std::size_t(k)] = Repeat(2, {kNone, kNone});
    return t;
}

SymbolTable BuildTableB() {
    SymbolTable t;
    t[0] = Repeat(6, {38, 39});
    t[1] = Repeat(14, {34, 35});
    t[2] = Repeat(11, {52, 53});
    t[3] = Repeat(3, {36, 37});
    t[4] = Repeat(10, {50, 51});
    // 29 entries, of which indexes 12 and 13 show nothing. The gap has to stay in the row, because
    // the value is used directly as the index.
    t[5] = Join({Repeat(12, {40, 41}), Repeat(2, {kNone, kNone}), Repeat(15, {40, 41})});
    t[6] = Repeat(16, {42, 43});
    t[7] = Repeat(12, {38, 39});
    SymbolRow r8 = Repeat(32, {38, 39});
    // Three values out of 32 have a picture of their own; the rest, the last entry included, keep
    // 38/39.
    r8[7] = {44, 45};
    r8[9] = {54, 55};
    r8[10] = {56, 57};
    t[8] = r8;
    t[9] = Repeat(13, {38, 39});
    t[10] = Repeat(2, {38, 39});
    for (int k = 11; k <= 13; ++k) t[std::size_t(k)] = Repeat(1, {kNone, kNone});
    for (int k = 14; k <= 15; ++k) t[std::size_t(k)] = Repeat(2, {38, 39});
    return t;
}

const SymbolTable& Table(int tableB) {
    // Both tables are built once, on the first call, and are not changed afterwards, so references
    // into them stay valid.
    static const SymbolTable a = BuildTableA();
    static const SymbolTable b = BuildTableB();
    return tableB ? b : a;
}

// The symbol records: plane colours by palette index, centred on their point.
constexpr std::uint8_t kRim = 1;          // black
constexpr std::uint8_t kFace = 216;       // white
constexpr std::uint8_t kSignGlyph = 145;  // 0xCC0000
constexpr std::uint8_t kParkingFace = 5;  // 0x0000CC
constexpr std::uint8_t kAreaFace = 19;    // 0x009900

SymbolRecord Record(const std::uint8_t* bitmap, std::uint8_t rim, std::uint8_t face,
                    std::uint8_t glyph) {
    SymbolRecord r{};
    r.bitmap = bitmap;
    r.anchor = 0x05;  // centred both ways
    r.planes[0] = rim;
    r.planes[1] = face;
    r.planes[2] = glyph;
    return r;
}

struct SymbolRecords {
    SymbolRecord traffic[kTrafficSymbolCount];
    SymbolRecord parking[kParkingSymbolCount];
    SymbolRecord area[kAreaSymbolCount];
};

const SymbolRecords& Records() {
    // Built on first use and kept for the rest of the program, so the symbol functions can hand
    // out pointers into it that callers must not free.
    static const SymbolRecords records = [] {
        SymbolRecords r;
        for (int n = 0; n < kTrafficSymbolCount; ++n)
            r.traffic[n] = Record(kTrafficSymbolBitmaps[n], kRim, kFace, kSignGlyph);
        for (int n = 0; n < kParkingSymbolCount; ++n)
            r.parking[n] = Record(kParkingSymbolBitmaps[n], kRim, kParkingFace, kFace);
        for (int n = 0; n < kAreaSymbolCount; ++n)
            r.area[n] = Record(kAreaSymbolBitmaps[n], kRim, kAreaFace, kFace);
        return r;
    }();
    return records;
}

}  // namespace

// Looks at the offset alone and does not check the section. A block too short to hold the offset
// counts as absent here, while Walk answers -1 for it.
int TrafficBlockReader::Present(int section) const {
    if (section < 0 || section >= kTrafficSectionCount) return 0;
    Cursor c(data_, size_, std::uint64_t(section) * 4);
    return c.U32() != 0 ? 1 : 0;
}

template <class Item, class ReadGroup>
int TrafficBlockReader::Walk(int section, const TrafficVisit<Item>* visit,
                             ReadGroup readGroup) const {
    // The block opens with one 32-bit byte offset per section, so section 2 has its offset at byte
    // 8.
    Cursor head(data_, size_, std::uint64_t(section) * 4);
    const std::uint32_t offset = head.U32();
    if (!head.ok()) return -1;
    if (offset == 0) return 0;
    Cursor s(data_, size_, offset);
    s.U32();  // not read
    const std::uint32_t groups = s.U32();
    // The group table must fit before any group is read.
    if (!s.Fits(std::uint64_t(groups) * 4)) return -1;
    auto emit = [visit](const Item& item) {
        if (visit) (*visit)(item);
    };
    // Groups may not share their bytes: all of them together read no more than the block
    // holds, so that a few bytes named by many groups cannot multiply the work.
    std::uint64_t read = 0;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const std::uint32_t word = s.U32();
        // A zero word is a group without data; it is passed over and does not damage the section.
        if (word == 0) continue;
        // Group words count 4-byte units from the section's start: section offset 20 and word 3
        // give byte 32. The sum is made in 64 bits, so a huge word cannot wrap back into the
        // block.
        const std::uint64_t start = std::uint64_t(offset) + std::uint64_t(word) * 4;
        Cursor c(data_, size_, start);
        TrafficBase base;
        base.lon = c.U32();
        base.lat = c.U32();
        const std::uint32_t count = c.U32();
        if (!c.ok() || !readGroup(c, base, count, emit)) return -1;
        // The limit is on the sum of bytes. In a block of 1000 bytes two groups of 400 pass, and a
        // third brings the sum to 1200 and fails the section.
        read += c.at() - start;
        if (read > size_) return -1;
    }
    return 1;
}

namespace {

// Checks the whole section, then visits its items.
template <class Item, class Walker>
int CheckThenVisit(Walker walk, const TrafficVisit<Item>& visit) {
    // The first pass runs without a visitor and decodes everything just to find damage. Only a
    // result of 1 starts the second pass, so a visitor never sees part of a damaged section. Both
    // passes read the same bytes, which must not change in between, not even from within the
    // visitor.
    const int r = walk(nullptr);
    return r == 1 ? walk(&visit) : r;
}

template <class Item, class Read>
auto RecordGroups(Read read) {
    // Turns a reader of single records into the group reader that Walk expects.
    return [read](Cursor& c, const TrafficBase& base, std::uint32_t count, auto emit) {
        return ReadRecords<Item>(c, base, count, read, emit);
    };
}

}  // namespace

// A congestion group has no records: its count is the number of points that follow directly, and
// the whole group is visited as one item.
int TrafficBlockReader::Congestion(TrafficVisit<TrafficCongestionGroup> visit) const {
    auto group = [](Cursor& c, const TrafficBase& base, std::uint32_t count, auto emit) {
        const std::uint8_t* points = c.Points(count);
        if (!c.ok()) return false;
        emit(TrafficCongestionGroup{base, points, count});
        return true;
    };
    return CheckThenVisit<TrafficCongestionGroup>(
        [&](const TrafficVisit<TrafficCongestionGroup>* v) { return Walk(kTrafficCongestion, v, group); },
        visit);
}

int TrafficBlockReader::Regulations(TrafficVisit<TrafficRegulationItem> visit) const {
    auto group = RecordGroups<TrafficRegulationItem>(ReadRegulation);
    return CheckThenVisit<TrafficRegulationItem>(
        [&](const TrafficVisit<TrafficRegulationItem>* v) { return Walk(kTrafficRegulations, v, group); },
        visit);
}

int TrafficBlockReader::Obstacles(TrafficVisit<TrafficObstacleItem> visit) const {
    auto group = RecordGroups<TrafficObstacleItem>(ReadObstacle);
    return CheckThenVisit<TrafficObstacleItem>(
        [&](const TrafficVisit<TrafficObstacleItem>* v) { return Walk(kTrafficObstacles, v, group); },
        visit);
}

int TrafficBlockReader::Parking(TrafficVisit<TrafficParkingItem> visit) const {
    auto group = RecordGroups<TrafficParkingItem>(ReadParking);
    return CheckThenVisit<TrafficParkingItem>(
        [&](const TrafficVisit<TrafficParkingItem>* v) { return Walk(kTrafficParking, v, group); },
        visit);
}

int TrafficBlockReader::Areas(TrafficVisit<TrafficAreaItem> visit) const {
    auto group = RecordGroups<TrafficAreaItem>(ReadArea);
    return CheckThenVisit<TrafficAreaItem>(
        [&](const TrafficVisit<TrafficAreaItem>* v) { return Walk(kTrafficAreas, v, group); },
        visit);
}

TrafficPoint TrafficPointAt(const std::uint8_t* points, std::uint32_t i) {
    // `i` is not checked here; the caller keeps it below the item's count. Flag bits are left in
    // both halves.
    const std::uint8_t* p = points + std::size_t(i) * 4;
    return TrafficPoint{std::uint16_t(p[0] | p[1] << 8), std::uint16_t(p[2] | p[3] << 8)};
}

AbsolutePoint TrafficPointToAbs(const TrafficBase& base, const TrafficPoint& point) {
    return TrafficPointFromBase(TrafficBaseToAbs(base), point);
}

AbsolutePoint TrafficBaseToAbs(const TrafficBase& base) {
    auto axis = [](std::uint32_t v) {
        // The upper 21 bits are whole seconds, the lower 11 the fraction. For 503130 seconds and a
        // fraction of 1024 this gives 139 degrees, 45 minutes, 30 seconds and 500 ms. The largest
        // fraction, 2047, gives 999, so the milliseconds never carry into the seconds.
        const std::uint32_t s = v >> 11;
        LatLongAxis a{};
        a.deg = std::int16_t(s / 3600);
        a.min = std::uint8_t((s % 3600) / 60);
        a.sec = std::uint8_t(s % 60);
        a.ms = std::uint16_t((v & 2047) * 1000 / 2048);
        return a;
    };
    LatLongDms d{};
    d.lon = axis(base.lon);
    d.lat = axis(base.lat);
    AbsolutePoint at{};
    LatLongToAbs(&at, &d);
    return at;
}


AbsolutePoint TrafficPointFromBase(const AbsolutePoint& at, const TrafficPoint& point) {
    // The mask must go on before the conversion: the flag bits share the halves with the offset,
    // and without it a run's end mark would move the point.
    const MeshPoint m{std::int16_t(point.x & kTrafficOffsetMask),
                      std::int16_t(point.y & kTrafficOffsetMask)};
    AbsolutePoint off{};
    MeshPointToAbs(&off, &m, 1);
    // Added as unsigned, since overflow of signed integers is undefined.
    return AbsolutePoint{std::int32_t(std::uint32_t(at.x) + std::uint32_t(off.x)),
                         std::int32_t(std::uint32_t(at.y) + std::uint32_t(off.y))};
}

int TrafficRegulationChoice(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                            TrafficChoice* out) {
    auto tableA = [&] {
        *out = TrafficChoice{a, c, 0};
        return 1;
    };
    auto tableB = [&] {
        *out = TrafficChoice{b, d, 1};
        return 1;
    };
    // The tests below run in order of precedence, and the first that matches decides. With a = 7
    // and b = 3, c = 1 chooses table A but c = 2 falls through to the next test and chooses table
    // B. `out` is written only when 1 is returned.
    if (a == 0 && b == 0) return 0;
    if (a == 10) return tableA();
    if (a == 7 && c == 1) return tableA();
    if (b == 1 || b == 3 || b == 4) return tableB();
    if (a >= 1 && a <= 9) return tableA();
    // Reached only when a is 0 or above 10. Here b = 0 is a valid choice, so a = 12 with b = 0
    // shows table B's kind 0, while b from 11 to 13 shows nothing.
    switch (b) {
        case 0: case 2: case 5: case 6: case 7: case 8: case 9: case 10: case 14: case 15:
            return tableB();
        default:
            return 0;
    }
}

int TrafficSymbolNumber(const TrafficChoice& choice, std::uint32_t roadKind) {
    if (choice.kind > 15) return -1;
    const SymbolRow& row = Table(choice.tableB)[choice.kind];
    if (row.empty()) return -1;
    std::size_t i = choice.value;
    // An absent value takes the row's last entry, any other value past the row gives no symbol.
    // For table A, kind 7 and road kind 2, value 2 gives 28, value 4 gives -1 and 255 gives 39.
    // The test for an empty row has to stay before this, as size minus 1 would wrap.
    if (choice.value == kNoValue) {
        i = row.size() - 1;
    } else if (i >= row.size()) {
        return -1;
    }
    const std::uint8_t n = roadKind == 2 ? row[i].highway : row[i].other;
    return n == kNone || n >= kTrafficSymbolCount ? -1 : n;
}

const SymbolRecord* TrafficSymbolFor(const TrafficChoice& choice, std::uint32_t roadKind) {
    // A number of -1 needs no test of its own, as TrafficSymbolRecord turns it into null.
    return TrafficSymbolRecord(TrafficSymbolNumber(choice, roadKind));
}

const SymbolRecord* TrafficSymbolRecord(int n) {
    if (n < 0 || n >= kTrafficSymbolCount) return nullptr;
    return &Records().traffic[n];
}

const SymbolRecord* TrafficParkingSymbol(std::uint32_t kind) {
    // Indexed by parking kind: kind 3 shows sign 4 and kind 7 shows sign 3. The range test below
    // must come before the lookup.
    static constexpr int kByKind[8] = {0, 1, 2, 4, -1, -1, -1, 3};
    if (kind > 7 || kByKind[kind] < 0) return nullptr;
    return &Records().parking[kByKind[kind]];
}

int TrafficAreaSymbolNumber(const char* name, std::size_t size) {
    const std::size_t n = strnlen(name, size);
    // The last two characters, as one- or two-byte codes.
    std::uint32_t prev = 0, last = 0;
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(name[i]);
        std::uint32_t code = b;
        // The name is read from the front because a second byte may equal an ASCII letter. The
        // bytes 0x83 0x53 0x41 end in what looks like "SA", yet they are one two-byte character
        // and an "A", so the result is 1. A lead byte at the very end has no partner and counts as
        // a single character.
        if (plat::IsCp932LeadByte(b) && i + 1 < n) {
            code = std::uint32_t(b) << 8 | static_cast<unsigned char>(name[i + 1]);
            i += 2;
        } else {
            i += 1;
        }
        prev = last;
        last = code;
    }
    // Both characters must be of the same width; a mixed pair gives 1, and so does an empty name.
    const bool plain = prev == 'S' && last == 'A';
    const bool wide = prev == 0x8272 && last == 0x8260;  // "ＳＡ"
    return plain || wide ? 0 : 1;
}

const SymbolRecord* TrafficAreaSymbol(int n) {
    if (n < 0 || n >= kAreaSymbolCount) return nullptr;
    return &Records().area[n];
}
