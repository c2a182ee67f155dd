// Writer of route result blocks: the memory block a route calculation hands to its caller, which
// the route accessors and the map engine's route overlay read through a raw pointer.
//
// Two forms: a RouteTable (first u32 = 0x80000000 | route count, then one byte offset per route,
// 0 or 0xFFFFFFFF for "no route") or one bare RouteRecord (first u32 = 3). A RouteRecord is
// counted in u32 words: a 19-word header with up to 11 section offsets, then its sections. A
// RouteSection is an 11-word header, the base table, the point list, the crossing table with its
// name blocks, and 32 zero bytes. Everything is little-endian.
//
// The description below names values, not encodings: the writer computes every count, offset,
// sum and flag bit from it. Where a test needs a block the format forbids, it patches the
// written bytes at the offsets the layout reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::uint32_t kRouteTableFlag = 0x80000000u;
inline constexpr std::uint32_t kNoRoute = 0xFFFFFFFFu;
inline constexpr std::size_t kRouteMaxSections = 11;

// A name block: u16 block size, u16 name length, 16 bytes of CP932 name padded with NUL.
struct RouteNameBlock {
    std::string name{};                         // CP932 bytes, at most 16
    std::uint16_t blockSize = 20;               // written as is
    std::optional<std::uint16_t> nameLength{};  // name.size() unless given
};

// The crossing table entry of a crossing point. Flag bit 15 when `name` is present, bit 14 when
// `second` is (a second name block 20 bytes after the first; needs `name`). Without a name the
// entry's offset word is 0.
struct RouteCrossEntry {
    std::optional<RouteNameBlock> name{};
    std::optional<RouteNameBlock> second{};
};

// One shape point. Offsets from the current base point in steps of 4 AbsolutePoint units
// (13 bits each).
struct RouteShapePoint {
    std::uint16_t x = 0;                     // 0..8191, eastward
    std::uint16_t y = 0;                     // 0..8191, northward
    bool nextBase = false;                   // x bit 15: move to the next base entry first
    bool lineEnd = false;                    // y bit 14: the drawn line ends at this point
    bool toll = false;                       // y bit 15: on a toll road
    std::optional<RouteCrossEntry> cross{};  // x bit 14 and this point's crossing table entry
};

// A base point in 1/2048 arc-second from 0 degrees east and 0 degrees north.
struct RouteBasePoint {
    std::int32_t longitude = 0;
    std::int32_t latitude = 0;

    // From whole arc-seconds (for the south-west corner of a third-level mesh: multiples of 45
    // and 30 seconds).
    static RouteBasePoint fromSeconds(std::int32_t longitudeSeconds, std::int32_t latitudeSeconds) {
        return {static_cast<std::int32_t>(std::int64_t{longitudeSeconds} * 2048),
                static_cast<std::int32_t>(std::int64_t{latitudeSeconds} * 2048)};
    }
};

struct RouteSection {
    std::uint32_t highwayDistance = 0;  // word 2; word 0 = word 2 + word 4
    std::uint32_t highwayTime = 0;      // word 3; word 1 = word 3 + word 5
    std::uint32_t otherDistance = 0;    // word 4
    std::uint32_t otherTime = 0;        // word 5
    std::uint32_t leadingPoints = 0;    // word 6: points of the leading access pieces
    std::uint32_t trailingPoints = 0;   // word 7 holds this minus 1 when it is not 0
    std::vector<RouteBasePoint> bases{};
    std::vector<RouteShapePoint> points{};
};

struct RouteRecord {
    std::vector<RouteSection> sections{};        // at most 11
    std::optional<std::uint32_t> distance{};     // word 1; the sum of the section distances unless given
    std::optional<std::uint32_t> time{};         // word 2; the sum of the section times unless given
    std::optional<std::uint32_t> sectionCount{}; // word 3; sections.size() unless given
};

// One route of a RouteTable: its record, or "no route" written as `noRouteEntry` (0 or
// 0xFFFFFFFF).
struct RouteTableEntry {
    std::optional<RouteRecord> record{};
    std::uint32_t noRouteEntry = kNoRoute;
};

// Records follow the table, the first at the table's end rounded up to 16 bytes (so a
// one-route table has 8 zero bytes and its record at byte 16), the others packed after it.
struct RouteTable {
    std::vector<RouteTableEntry> routes{};
};

// Where the writer put things: byte offsets from the start of the written block.
struct RouteSectionLayout {
    std::size_t start = 0;
    std::size_t baseTable = 0;   // its count word
    std::size_t pointList = 0;   // its count word
    std::size_t crossTable = 0;  // its count word
    std::size_t end = 0;         // after the 32 zero bytes
    std::vector<std::optional<std::size_t>> nameBlocks;  // per crossing entry: its first block
};

struct RouteRecordLayout {
    std::size_t start = 0;
    std::size_t size = 0;  // bytes, up to the end of the last section's 32 zero bytes
    std::vector<RouteSectionLayout> sections;
};

struct RouteTableLayout {
    std::vector<std::optional<RouteRecordLayout>> routes;
};

// Both throw std::invalid_argument for a description the format cannot hold (more than 11
// sections, an offset above 8191, a name above 16 bytes, a second name without a first) and
// std::overflow_error when a sum does not fit 32 bits.
Bytes writeRouteRecord(const RouteRecord& record, RouteRecordLayout* layout = nullptr);
Bytes writeRouteTable(const RouteTable& table, RouteTableLayout* layout = nullptr);

}  // namespace datakit
