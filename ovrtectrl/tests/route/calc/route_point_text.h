// Route point texts of the synthetic data set: a frame position written as the longitude and
// latitude texts of a calculation request, so that the engine's reading lands on the position.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "datakit/route_synth.h"
#include "ovrtectrl.h"

namespace routefix {

// The text of an engine axis value (655,360 units a degree): the hemisphere letter, the degrees
// less `offset`, two digits of minutes and five of seconds and milliseconds.
inline std::string AxisText(char letter, std::int64_t units, int offset) {
    constexpr std::int64_t kPerDegree = 655360;
    const std::int64_t deg = units / kPerDegree;
    const std::int64_t rest = units - deg * kPerDegree;
    const std::int64_t minutes = rest * 60 / kPerDegree;
    std::int64_t within = rest - minutes * kPerDegree / 60;
    if (within < 0) within = 0;
    std::int64_t ms = static_cast<std::int64_t>(std::ceil(static_cast<double>(within) / 0.18204444444444445));
    if (ms > 59999) ms = 59999;
    char buf[80];
    std::snprintf(buf, sizeof buf, "%c%lld.%02lld%05lld", letter, static_cast<long long>(deg - offset),
                  static_cast<long long>(minutes), static_cast<long long>(ms));
    return buf;
}

// Sets request slot `slot` to frame position (x, y). Engine units are half the absolute ones in
// longitude; in latitude the engine's 983,040 a degree are two thirds of 655,360 a degree.
inline void SetRoutePoint(const datakit::SyntheticRouteData& data, RteCalcRequest& r, int slot, int x, int y) {
    const auto p = data.position(x, y);
    const std::string lon = AxisText('E', p.absX / 2, 0);
    const std::string lat = AxisText('N', static_cast<std::int64_t>(p.absY) / 3, 90);
    std::snprintf(r.points[slot].x, sizeof r.points[slot].x, "%s", lon.c_str());
    std::snprintf(r.points[slot].y, sizeof r.points[slot].y, "%s", lat.c_str());
}

}  // namespace routefix
