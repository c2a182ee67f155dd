/*
 * Turns a shape point, held as offsets from a base point, into an E and an N coordinate text. The
 * point becomes absolute map units first, with latitude counted from 90 degrees south. Those units
 * are then split into degrees, minutes, seconds and milliseconds and printed as digits.
 */
#include "route_text.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace rte {

namespace {

struct Abs {
    std::int32_t x, y;
};

struct Dms {
    std::uint16_t deg;
    std::uint8_t min, sec;
    std::uint16_t ms;
};

// 16384 units span 45 arc-seconds of longitude or 30 of latitude. Quotient and remainder are
// scaled apart because 648000 * 16384 would overflow 32 bits; 100 arc-seconds of longitude give 2
// * 16384 + 3640 = 36408.
Abs ShapeToAbs(const RouteBasePoint& base, std::uint16_t sx, std::uint16_t sy) {
    const std::int32_t bx = base.longitude >> 11;  // whole arc-seconds
    const std::int32_t by = base.latitude >> 11;
    Abs a;
    a.x = (bx / 45) * 16384 + ((bx % 45) * 16384) / 45 + 4 * (sx & kShapeOffsetMask);
    a.y = (by / 30 + 10800) * 16384 + ((by % 30) * 16384) / 30 + 4 * (sy & kShapeOffsetMask);
    return a;
}

void AbsToDms(const Abs& a, Dms& lon, Dms& lat) {
    std::int64_t Y = ((std::int64_t(a.y) + 707788800) % 707788800 + 707788800) % 707788800;
    std::int64_t X = a.x;
    // Beyond the north pole the latitude folds back and the longitude turns by 180 degrees, so X
    // is normalised only afterwards.
    if (Y > 353894400) {
        Y = 707788800 - Y;
        X += 235929600;
    }
    X = ((X + 471859200) % 471859200 + 471859200) % 471859200;
    lon.deg = static_cast<std::uint16_t>(X / 1310720);
    lat.deg = static_cast<std::uint16_t>(Y / 1966080 - 90);
    // Converts units to 1/256 arc-seconds, rounded: 16384 units give 11520, which is 45 seconds.
    const std::int64_t fx = ((X % 1310720) * 45 + 32) / 64;
    const std::int64_t fy = ((Y % 1966080) * 30 + 32) / 64;
    for (auto [f, d] : {std::pair{fx, &lon}, std::pair{fy, &lat}}) {
        d->min = static_cast<std::uint8_t>(f / 15360);
        d->sec = static_cast<std::uint8_t>((f % 15360) / 256);
        d->ms = static_cast<std::uint16_t>((f % 256) * 1000 / 256);
    }
}

// out needs kCoordTextMax + 1 bytes. 139 degrees 5 minutes 7.437 seconds reads E139.050743 before
// the cut.
void FormatCut(char letter, const Dms& d, char* out) {
    char text[32];
    std::snprintf(text, sizeof text, "%c%u.%u%u%u%u%u%u", letter, unsigned(d.deg),
                  unsigned(d.min / 10), unsigned(d.min % 10), unsigned(d.sec / 10),
                  unsigned(d.sec % 10), unsigned(d.ms / 100), unsigned(d.ms % 100 / 10));
    const std::size_t n = std::strlen(text) < std::size_t(kCoordTextMax) ? std::strlen(text)
                                                                          : kCoordTextMax;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

void ShapePointTexts(const RouteBasePoint& base, std::uint16_t x, std::uint16_t y,
                     char* longitude, char* latitude) {
    Dms lon{}, lat{};
    AbsToDms(ShapeToAbs(base, x, y), lon, lat);
    FormatCut('E', lon, longitude);
    FormatCut('N', lat, latitude);
}

}  // namespace rte
