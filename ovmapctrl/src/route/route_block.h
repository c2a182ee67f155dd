// The route overlay's reader of route result blocks: a checked decode of a route table or a bare
// route record into the routes, sections, positioned shape points and crossing names the overlay
// draws. Every offset and count is checked against the block before it is used; a block that
// fails any check gives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geodata/coords.h"

// Flag bits of a shape point's halves.
inline constexpr std::uint16_t kRouteNextBase = 0x8000;  // x: advance to the next base entry
inline constexpr std::uint16_t kRouteCrossing = 0x4000;  // x: a crossing point
inline constexpr std::uint16_t kRouteToll = 0x8000;      // y: on a toll road
inline constexpr std::uint16_t kRouteBreak = 0x4000;     // y: the drawn line ends here

// The largest block the overlay copies, and the most shape points a decode yields over all its
// routes (a table may name one record many times).
inline constexpr std::size_t kRouteBlockMaxBytes = std::size_t(64) << 20;
inline constexpr std::size_t kRouteMaxDecodedPoints = std::size_t(1) << 22;

struct RouteDrawPoint {
    AbsolutePoint at;  // from its base entry
    std::uint16_t x;   // the raw halves, for their flags
    std::uint16_t y;
};

struct RouteDrawCrossing {
    bool named = false;
    std::string name;  // CP932, at most 16 bytes
};

struct RouteDrawSection {
    std::uint32_t leading = 0;   // the first points: leading access pieces
    std::uint32_t trailing = 0;  // the last points: trailing access pieces
    std::vector<RouteDrawPoint> points;
    std::vector<RouteDrawCrossing> crossings;  // one per crossing point, in point order
};

struct RouteDrawRoute {
    std::int32_t number = 0;  // k: 0 for a bare record, else its place in the table from 0
    bool inTable = false;
    std::vector<RouteDrawSection> sections;
};

struct RouteDecoded {
    std::vector<RouteDrawRoute> routes;
};

// Decodes a block of `size` bytes: 1 and the routes, or 0 (and *out empty) when the block is too
// short for its table, a record, a section or a table, a section count is above 11, the access
// point counts exceed the point list, a point moves past the last base entry, the crossing points
// outnumber the crossing entries, a name block lies outside the block, the block is larger than
// kRouteBlockMaxBytes or the points exceed kRouteMaxDecodedPoints, or memory is short.
int RouteBlockDecode(const std::uint8_t* data, std::size_t size, RouteDecoded* out);
