// The position records of the map system: absolute units, degree records, bearing texts and
// the route result's points. Types and constants only, so that the public headers of the kit's
// libraries can name them; the conversions are in geodata/coords.h.
#pragma once

#include <cstddef>
#include <cstdint>

// A position in absolute units.
//   x: east longitude in 1/1,310,720 degree; 0 is 0 degrees, 471,859,200 is 360 degrees.
//   y: north latitude + 90 degrees in 1/1,966,080 degree; 0 is the south pole, 176,947,200 the
//      equator, 353,894,400 the north pole.
// A third regional mesh (45 by 30 arc-seconds) is 16,384 by 16,384 units. Window points use the
// same record.
struct AbsolutePoint {
    std::int32_t x;
    std::int32_t y;
};
static_assert(sizeof(AbsolutePoint) == 8);

inline constexpr std::int32_t kAbsUnitsPerDegreeX = 1310720;
inline constexpr std::int32_t kAbsUnitsPerDegreeY = 1966080;
inline constexpr std::int32_t kAbsFullTurnX = 471859200;   // 360 degrees of longitude
inline constexpr std::int32_t kAbsEquatorY = 176947200;    // 90 degrees of latitude
inline constexpr std::int32_t kAbsNorthPoleY = 353894400;  // 180 degrees of latitude

// One axis of a degree record. The degrees are written signed; the conversion to absolute units
// reads them as 0..65535, so only northern latitudes convert.
struct LatLongAxis {
    std::int16_t deg;
    std::uint8_t min;
    std::uint8_t sec;
    std::uint16_t ms;
};
static_assert(sizeof(LatLongAxis) == 6);

// Degrees, minutes, seconds and milliseconds of a position, latitude first (12 bytes).
struct LatLongDms {
    LatLongAxis lat;
    LatLongAxis lon;
};
static_assert(sizeof(LatLongDms) == 12);
static_assert(offsetof(LatLongDms, lon) == 6);

// A bearing text is one axis as text in a 16-byte field: the hemisphere letter ("E" or "N"), the
// degrees, ".", two digits of minutes, two of seconds and the fraction of the second, at most 15
// characters and a terminating zero byte. Example: "E139.4535129" is 139 degrees 45 minutes
// 35.129 seconds east. The formatter writes hundredths; the parser reads at most two fraction
// digits.
inline constexpr std::size_t kBearingTextSize = 16;
inline constexpr std::size_t kBearingTextMaxChars = kBearingTextSize - 1;
using BearingText = char[kBearingTextSize];

// The point form of figure, pin, route-point and polygon records (32 bytes).
struct BearingPoint {
    BearingText x;  // longitude text
    BearingText y;  // latitude text
};
static_assert(sizeof(BearingPoint) == 32);

// A base entry of a route result: longitude and latitude in 1/2048 arc-second, counted from
// 0 degrees east and 0 degrees north.
struct RouteBasePoint {
    std::int32_t lon;
    std::int32_t lat;
};
static_assert(sizeof(RouteBasePoint) == 8);

// A shape point of a route result: bits 0..12 of each half are the offset from the current base
// entry in steps of 4 absolute units; the bits from 0x2000 up are flags.
struct RouteShapePoint {
    std::uint16_t x;
    std::uint16_t y;
};
static_assert(sizeof(RouteShapePoint) == 4);
