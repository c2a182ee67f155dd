// Positions of the map system: absolute units, degree records, bearing texts and their
// conversions, the service area, and the decoding of route shape points.
//
// Every conversion is integer arithmetic with a fixed rounding: positions travel between the
// controls and the engine as bearing texts and must come back to the same hundredth of a second.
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

// Degree record -> absolute units. Milliseconds are first cut to 1/256 second; the remainder
// below a three-minute step (x) or a minute (y) is rounded to the nearest unit.
void LatLongToAbs(AbsolutePoint* out, const LatLongDms* in);

// Absolute units -> degree record, to the nearest 1/256 second (milliseconds cut from that).
// A latitude beyond the north pole folds back with the longitude turned by 180 degrees; the
// longitude wraps into 0..360 degrees.
void AbsToLatLong(LatLongDms* out, const AbsolutePoint* in);

// Reads a longitude and a latitude bearing text into a degree record. The first character of
// each text (the hemisphere letter) is skipped unread. Each text is read up to its terminating
// zero byte or its 16th byte, whichever comes first, so a full 16-byte field without a zero byte
// is safe. Nothing is validated: see BearingParseOne.
void BearingParse(LatLongDms* out, const char* lonText, const char* latText);

// Reads one axis from the text after its hemisphere letter (at most 15 characters, ending at a
// zero byte): the degrees up to the first "."; then two characters of minutes and two of seconds,
// each field filled from "00" from the left (so "4" reads as 40); then up to two fraction digits
// as milliseconds from "000" ("12" reads as 120, later digits are ignored). Each field is read by
// the C library's leading-digit rule (leading blanks, a sign, digits up to the first other
// character; no digits reads as 0). Values are not checked against their ranges.
void BearingParseOne(LatLongAxis* out, const char* text);

// Rounds both axes of `io` in place to the hundredth of a second and writes the longitude text
// ("E...") into lonText and the latitude text ("N...") into latText, each a 16-byte field that
// receives a complete, terminated text. Degrees are written as an unsigned 16-bit number.
void BearingFormat(LatLongDms* io, char* lonText, char* latText);

// Bearing texts -> absolute units: BearingParse, then LatLongToAbs (nothing validated).
void BearingToAbs(AbsolutePoint* out, const char* lonText, const char* latText);

// Absolute units -> bearing texts at the hundredth of a second: AbsToLatLong, then
// BearingFormat into two 16-byte fields.
void AbsToBearing(const AbsolutePoint* in, char* lonText, char* latText);

// Field kinds of BearingAppendField.
inline constexpr int kBearingFieldTwoDigits = 1;   // value / 10 and value mod 10
inline constexpr int kBearingFieldHundredths = 2;  // ms / 100 and (ms mod 100) / 10

// Appends the two digits of `value` for `kind` to the terminated text in the 16-byte field
// `text`. Digits that would not fit before the field's last byte are dropped; another kind
// appends nothing.
void BearingAppendField(std::uint16_t value, char* text, int kind);

// The service area: 120 to 152 degrees east, 22 degrees to 48 degrees 40 minutes north, edges
// included. 1 inside, 0 outside.
inline constexpr std::int32_t kServiceAreaLeft = 157286400;
inline constexpr std::int32_t kServiceAreaRight = 199229440;
inline constexpr std::int32_t kServiceAreaBottom = 220200960;
inline constexpr std::int32_t kServiceAreaTop = 272629760;
int MapCheckServiceArea(const AbsolutePoint* p);

// The absolute position of a route shape point relative to its base entry; the flag bits of the
// shape point are ignored.
void RouteShapePointToAbs(const RouteBasePoint* base, const RouteShapePoint* point,
                          AbsolutePoint* out);
