// Reading a route result block.
//
// Every read is bounded by the block; a header or table that does not fit is reported, never
// read past. CheckResultBlock examines a whole block that came from outside (the route server
// library) before the engine keeps it; the route walks below serve the accessors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ovrte_result.h"
#include "request/rte_status.h"

namespace rte {

// Largest result block the engine takes from outside.
inline constexpr std::size_t kMaxResultBytes = 64u << 20;

class BlockView {
public:
    BlockView(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}

    std::size_t size() const { return n_; }
    bool fits(std::uint64_t off, std::uint64_t len) const { return off <= n_ && len <= n_ - off; }
    bool u32(std::uint64_t off, std::uint32_t& v) const;
    bool u16(std::uint64_t off, std::uint16_t& v) const;
    const std::uint8_t* at(std::uint64_t off) const { return p_ + off; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

// One section with the positions of its three tables (byte offsets in the block); the counts
// are checked to fit.
struct SectionView {
    std::uint64_t start = 0;
    std::uint32_t words[4] = {};  // distance, time, highway distance, highway time
    std::uint64_t baseTable = 0;  // position of the count word
    std::uint32_t baseCount = 0;
    std::uint64_t pointList = 0;
    std::uint32_t pointCount = 0;
    std::uint64_t crossTable = 0;
    std::uint32_t crossCount = 0;

    std::uint64_t basePos(std::uint32_t i) const { return baseTable + 4 + 8ull * i; }
    std::uint64_t pointPos(std::uint32_t i) const { return pointList + 4 + 4ull * i; }
    std::uint64_t crossPos(std::uint32_t i) const { return crossTable + 4 + 8ull * i; }
};

// The route record of `route`: the block itself when it is a bare record, else the table entry
// (1 to the count, neither 0 nor 0xFFFFFFFF). The record header must fit and hold at most 11
// sections.
Status FindRoute(const BlockView& b, std::int32_t route, std::uint64_t& record,
                 std::uint32_t& sectionCount);

// Section `i` of a record: NoRoute when its offset is 0 (the walk ends there), a failure when a
// header or table does not fit.
Status ReadSection(const BlockView& b, std::uint64_t record, std::uint32_t i, SectionView& s);

// The whole-block check for an untrusted block: size, the table, every record, and in each
// section the tables, the base index of every point, the crossing entries and their names.
Status CheckResultBlock(const std::uint8_t* data, std::size_t size);

}  // namespace rte
