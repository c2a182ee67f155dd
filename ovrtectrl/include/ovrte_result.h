// Layout of the route result block that the route engine hands out and that the route control
// and the map engine's route overlay read through a raw pointer.
//
// The block is little-endian and byte-exact. These structures fix the layout once: readers and
// writers take field positions from them (offsetof) and move each field through byte helpers;
// nothing casts a structure over the bytes of a block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/coord_types.h"  // RouteBasePoint, RouteShapePoint

// Bit 31 of the first word: the block is a route table, else it is one bare route record.
inline constexpr std::uint32_t kRouteTableFlag = 0x80000000u;
// A route table entry that names no route (0 does too).
inline constexpr std::uint32_t kRouteTableNoRoute = 0xFFFFFFFFu;
// The first word of a route record.
inline constexpr std::uint32_t kRouteRecordKind = 3;
inline constexpr int kRouteMaxSections = 11;

// A route table: the count word (with kRouteTableFlag), then one byte offset per route,
// counted from 1. The client block has one route whose record starts at byte 16.
struct RouteTableHeader {
    std::uint32_t countAndFlag;
    std::uint32_t recordOffset[1];  // as many entries as the count says
};

// A route record up to its first section; all offsets in 32-bit words from the record start.
struct RouteRecordHeader {
    std::uint32_t kind;          // 3
    std::uint32_t distance;      // metres
    std::uint32_t time;          // seconds: the sum of the route's piece times (OVRteGetTime), not
                                 // the client calculation's summary time
    std::uint32_t sectionCount;  // 1 to 11
    std::uint32_t reserved[4];
    std::uint32_t sectionOffset[kRouteMaxSections];  // 0 = none (ends a walk)
};

// A section up to its base table; the three table offsets are in words from the section start.
struct RouteSectionHeader {
    std::uint32_t distance;         // highwayDistance + otherDistance
    std::uint32_t time;             // highwayTime + otherTime
    std::uint32_t highwayDistance;  // toll roads
    std::uint32_t highwayTime;
    std::uint32_t otherDistance;
    std::uint32_t otherTime;
    std::uint32_t leadingPoints;    // points of the leading access pieces
    std::uint32_t trailingPoints;   // points of the trailing access pieces, minus 1 when not 0
    std::uint32_t baseTableOffset;  // 11
    std::uint32_t pointListOffset;
    std::uint32_t crossTableOffset;
};

// Each of the three tables starts with a u32 count.
struct RouteTableCount {
    std::uint32_t count;
};

// A base point (RouteBasePoint): longitude and latitude in 1/2048 arc-second from 0 degrees
// east and north. A shape point (RouteShapePoint): offsets from the current base point in steps
// of 4 absolute units, with flags:
inline constexpr std::uint16_t kShapeOffsetMask = 0x1FFF;
inline constexpr std::uint16_t kShapeXNextBase = 0x8000;  // advance to the next base point first
inline constexpr std::uint16_t kShapeXCrossing = 0x4000;  // has an entry in the crossing table
inline constexpr std::uint16_t kShapeYTollRoad = 0x8000;  // lies on a toll road
inline constexpr std::uint16_t kShapeYBreak = 0x4000;     // the drawn polyline ends here

// One entry per crossing point, in point order; the name offset is in words from the start of
// the crossing table (its count word).
struct RouteCrossEntry {
    std::uint32_t flags;
    std::uint32_t nameOffset;
};
inline constexpr std::uint32_t kCrossHasName = 0x8000;
inline constexpr std::uint32_t kCrossSecondName = 0x4000;

struct RouteCrossName {
    std::uint16_t blockSize;  // 20
    std::uint16_t length;     // at most 16
    char name[16];            // Shift-JIS, NUL-padded
};
inline constexpr std::size_t kCrossNameMax = 16;

// Zero bytes that follow the last name block of each section.
inline constexpr std::size_t kRouteSectionTrailer = 32;

static_assert(sizeof(RouteTableHeader) == 8 && offsetof(RouteTableHeader, recordOffset) == 4);
static_assert(sizeof(RouteRecordHeader) == 19 * 4);
static_assert(offsetof(RouteRecordHeader, distance) == 1 * 4);
static_assert(offsetof(RouteRecordHeader, time) == 2 * 4);
static_assert(offsetof(RouteRecordHeader, sectionCount) == 3 * 4);
static_assert(offsetof(RouteRecordHeader, sectionOffset) == 8 * 4);
static_assert(sizeof(RouteSectionHeader) == 11 * 4);
static_assert(offsetof(RouteSectionHeader, highwayDistance) == 2 * 4);
static_assert(offsetof(RouteSectionHeader, highwayTime) == 3 * 4);
static_assert(offsetof(RouteSectionHeader, leadingPoints) == 6 * 4);
static_assert(offsetof(RouteSectionHeader, baseTableOffset) == 8 * 4);
static_assert(offsetof(RouteSectionHeader, pointListOffset) == 9 * 4);
static_assert(offsetof(RouteSectionHeader, crossTableOffset) == 10 * 4);
static_assert(sizeof(RouteTableCount) == 4);
static_assert(sizeof(RouteBasePoint) == 8 && offsetof(RouteBasePoint, lat) == 4);
static_assert(sizeof(RouteShapePoint) == 4 && offsetof(RouteShapePoint, y) == 2);
static_assert(sizeof(RouteCrossEntry) == 8 && offsetof(RouteCrossEntry, nameOffset) == 4);
static_assert(sizeof(RouteCrossName) == 20 && offsetof(RouteCrossName, length) == 2 &&
              offsetof(RouteCrossName, name) == 4);
