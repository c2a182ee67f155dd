// Reading a route result block: the implementation.
#include "result/result_reader.h"

namespace rte {

// Decodes a route result block in place, as little-endian integers at byte offsets whose range is
// tested before a byte is touched. FindRoute turns a route number into a record position and
// ReadSection turns a record and an index into a SectionView; the accessors and CheckResultBlock
// both build on these two. CheckResultBlock runs them over the whole block and adds the tests on
// points and crossings. Views only borrow the bytes, so the block must outlive them. Failures are
// returned and not recorded as the last status.
bool BlockView::u32(std::uint64_t off, std::uint32_t& v) const {
    if (!fits(off, 4)) return false;
    const std::uint8_t* q = p_ + off;
    v = std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16 |
        std::uint32_t(q[3]) << 24;
    return true;
}

// On failure v keeps its old value, which is why callers set it to 0 beforehand.
bool BlockView::u16(std::uint64_t off, std::uint16_t& v) const {
    if (!fits(off, 2)) return false;
    const std::uint8_t* q = p_ + off;
    v = static_cast<std::uint16_t>(q[0] | q[1] << 8);
    return true;
}

Status FindRoute(const BlockView& b, std::int32_t route, std::uint64_t& record,
                 std::uint32_t& sectionCount) {
    std::uint32_t first = 0;
    if (!b.u32(0, first)) return Status::BlockTooSmall;
    // The flag in the first word tells a route table from a bare record; the remaining bits are
    // the number of routes.
    if (first & kRouteTableFlag) {
        const std::uint32_t count = first & ~kRouteTableFlag;
        // The test for values below 1 comes first, so a negative number never reaches the unsigned
        // comparison or the route - 1 below.
        if (route < 1 || static_cast<std::uint32_t>(route) > count) return Status::NoRoute;
        std::uint32_t entry = 0;
        if (!b.u32(offsetof(RouteTableHeader, recordOffset) + 4ull * (route - 1), entry))
            return Status::BlockTooSmall;
        if (entry == 0 || entry == kRouteTableNoRoute) return Status::NoRoute;
        // Table entries are byte offsets from the block start, unlike the section and table
        // offsets, which count 4-byte words.
        record = entry;
    } else {
        // A bare record holds one route, so the requested number is not looked at.
        record = 0;
    }
    if (!b.fits(record, sizeof(RouteRecordHeader))) return Status::BadOffset;
    b.u32(record + offsetof(RouteRecordHeader, sectionCount), sectionCount);
    // Callers loop up to this count over the header's section offsets, so it has to be limited
    // before they start.
    if (sectionCount > kRouteMaxSections) return Status::TooManySections;
    return Status::Ok;
}

namespace {

// A table of `entrySize`-byte entries behind a u32 count, at `wordOffset` words from `start`.
Status ReadTable(const BlockView& b, std::uint64_t start, std::uint32_t wordOffset,
                 std::uint32_t entrySize, std::uint64_t& pos, std::uint32_t& count) {
    pos = start + 4ull * wordOffset;
    if (!b.u32(pos, count)) return Status::BadOffset;
    // The product is taken in 64 bits: 0x20000000 entries of 8 bytes would come to 0 in 32 bits
    // and pass the test.
    if (!b.fits(pos + 4, std::uint64_t(count) * entrySize)) return Status::BlockTooSmall;
    return Status::Ok;
}

}  // namespace

Status ReadSection(const BlockView& b, std::uint64_t record, std::uint32_t i, SectionView& s) {
    std::uint32_t off = 0;
    if (!b.u32(record + offsetof(RouteRecordHeader, sectionOffset) + 4ull * i, off))
        return Status::BlockTooSmall;
    // Returns before s is reset; OVRteGetRouteCalcPointInfo relies on s being left as it was.
    if (off == 0) return Status::NoRoute;
    s = SectionView{};
    // Section offsets count words from the record, not from the block: an offset of 16 starts the
    // section 64 bytes behind it.
    s.start = record + 4ull * off;
    if (!b.fits(s.start, sizeof(RouteSectionHeader))) return Status::BadOffset;
    // These reads and the three below lie inside the section header that was just tested, so their
    // results are not checked.
    for (int w = 0; w < 4; ++w) b.u32(s.start + 4ull * w, s.words[w]);
    std::uint32_t baseWords = 0, pointWords = 0, crossWords = 0;
    b.u32(s.start + offsetof(RouteSectionHeader, baseTableOffset), baseWords);
    b.u32(s.start + offsetof(RouteSectionHeader, pointListOffset), pointWords);
    b.u32(s.start + offsetof(RouteSectionHeader, crossTableOffset), crossWords);
    Status st = ReadTable(b, s.start, baseWords, sizeof(RouteBasePoint), s.baseTable, s.baseCount);
    if (st != Status::Ok) return st;
    st = ReadTable(b, s.start, pointWords, sizeof(RouteShapePoint), s.pointList, s.pointCount);
    if (st != Status::Ok) return st;
    return ReadTable(b, s.start, crossWords, sizeof(RouteCrossEntry), s.crossTable, s.crossCount);
}

namespace {

// Expects a view that ReadSection returned with Ok: the tables are then known to fit and the entry
// reads need no test.
Status CheckSection(const BlockView& b, const SectionView& s) {
    // Every point must find its base entry: the first uses entry 0, each x bit 15 moves on.
    std::uint32_t base = 0, crossings = 0;
    for (std::uint32_t p = 0; p < s.pointCount; ++p) {
        std::uint16_t x = 0;
        b.u16(s.pointPos(p), x);
        if (x & kShapeXNextBase) ++base;
        // With two base entries, the second flagged point raises base to 2 and fails, since only
        // entries 0 and 1 exist.
        if (base >= s.baseCount) return Status::BadBaseIndex;
        if (x & kShapeXCrossing) ++crossings;
    }
    // Each crossing point takes the next entry in turn, so there must be at least as many entries
    // as crossings; spare entries are accepted.
    if (crossings > s.crossCount) return Status::BadCrossing;
    for (std::uint32_t c = 0; c < s.crossCount; ++c) {
        std::uint32_t flags = 0, nameWords = 0;
        b.u32(s.crossPos(c) + offsetof(RouteCrossEntry, flags), flags);
        b.u32(s.crossPos(c) + offsetof(RouteCrossEntry, nameOffset), nameWords);
        if (!(flags & kCrossHasName)) continue;
        const std::uint64_t name = s.crossTable + 4ull * nameWords;
        std::uint16_t length = 0;
        if (!b.u16(name + offsetof(RouteCrossName, length), length)) return Status::BadCrossing;
        const std::uint64_t bytes = length < kCrossNameMax ? length : kCrossNameMax;
        if (!b.fits(name + offsetof(RouteCrossName, name), bytes)) return Status::BadCrossing;
    }
    return Status::Ok;
}

Status CheckRoute(const BlockView& b, std::int32_t route) {
    std::uint64_t record = 0;
    std::uint32_t count = 0;
    Status st = FindRoute(b, route, record, count);
    if (st != Status::Ok) return st;
    // Every section the accessors can reach is checked, also those behind an empty offset
    // (the section figures are read for all of them).
    for (std::uint32_t i = 0; i < count; ++i) {
        SectionView s;
        st = ReadSection(b, record, i, s);
        if (st == Status::NoRoute) continue;
        if (st != Status::Ok) return st;
        st = CheckSection(b, s);
        if (st != Status::Ok) return st;
    }
    return Status::Ok;
}

}  // namespace

Status CheckResultBlock(const std::uint8_t* data, std::size_t size) {
    if (!data) return Status::NullArgument;
    if (size > kMaxResultBytes) return Status::BlockTooLarge;
    const BlockView b(data, size);
    std::uint32_t first = 0;
    if (!b.u32(0, first)) return Status::BlockTooSmall;
    // The 1 only fills the parameter, as FindRoute ignores the number for a bare record.
    if (!(first & kRouteTableFlag)) return CheckRoute(b, 1);
    const std::uint32_t count = first & ~kRouteTableFlag;
    // Besides making each entry readable, this bounds the loop: with the size limit of 64 MiB the
    // count stays below 16777216, so the cast to a signed route number cannot go negative.
    if (!b.fits(4, 4ull * count)) return Status::BlockTooSmall;
    for (std::uint32_t r = 1; r <= count; ++r) {
        const Status st = CheckRoute(b, static_cast<std::int32_t>(r));
        // A table entry without a route is allowed; other failures reject the whole block.
        if (st != Status::Ok && st != Status::NoRoute) return st;
    }
    return Status::Ok;
}

}  // namespace rte
