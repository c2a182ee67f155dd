// Positions of the map system: absolute units, degree records, bearing texts and their
// conversions, the service area, and the decoding of route shape points.
//
// Every conversion is integer arithmetic with a fixed rounding: positions travel between the
// controls and the engine as bearing texts and must come back to the same hundredth of a second.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/coord_types.h"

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
