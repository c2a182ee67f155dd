// A stand-in of the route engine's library for the tests of ovroute: a local calculation that
// answers every request with a short route east of Tokyo station and two toll records, and the
// accessors ovroute reads (fixed figures). Built once with the calculation and once without it
// (OVROUTE_STUB_NO_CALCULATION), as the engine was before it had one.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datakit/route_result.h"
#include "ovrtectrl.h"

#ifndef OVROUTE_STUB_NO_CALCULATION
namespace {

// The route's points in absolute units (x = longitude x 1,310,720, y = (latitude + 90) x
// 1,966,080): Tokyo station, then east and north-east.
constexpr double kPoints[][2] = {{139.7671, 35.6812}, {139.7700, 35.6830}, {139.7750, 35.6860}};

std::vector<std::uint8_t> routeBlock() {
    const auto abs = [](const double* p) {
        return std::pair<std::int32_t, std::int32_t>{static_cast<std::int32_t>(p[0] * 1310720),
                                                     static_cast<std::int32_t>((p[1] + 90) * 1966080)};
    };
    const auto [x0, y0] = abs(kPoints[0]);
    const std::int32_t col = x0 / 16384, row = y0 / 16384;
    datakit::RouteSection s;
    s.bases.push_back(datakit::RouteBasePoint::fromSeconds(col * 45, (row - 10800) * 30));
    for (const auto& p : kPoints) {
        const auto [x, y] = abs(p);
        datakit::RouteShapePoint sp;
        sp.x = static_cast<std::uint16_t>((x - col * 16384) / 4);
        sp.y = static_cast<std::uint16_t>((y - row * 16384) / 4);
        s.points.push_back(sp);
    }
    s.highwayDistance = 4000;
    s.highwayTime = 300;
    s.otherDistance = 8345;
    s.otherTime = 1200;
    datakit::RouteRecord r;
    r.sections.push_back(s);
    datakit::RouteTable t;
    t.routes.push_back({r});
    return datakit::writeRouteTable(t);
}

}  // namespace
#endif

extern "C" {

OVRTE_API int OVRteInitPath(char*) { return 0; }

OVRTE_API void OVRteFreeResult(void* result, void* tolls) {
    delete[] static_cast<std::uint8_t*>(result);
    delete[] static_cast<std::uint8_t*>(tolls);
}

OVRTE_API int OVRteGetDistance(const void* r, std::int32_t) { return r ? 12345 : -1; }
OVRTE_API int OVRteGetTime(const void* r, std::int32_t) { return r ? 1500 : -1; }
OVRTE_API int OVRteGetHighWayDistance(const void* r, std::int32_t) { return r ? 4000 : -1; }
OVRTE_API int OVRteGetHighWayTime(const void* r, std::int32_t) { return r ? 300 : -1; }

#ifndef OVROUTE_STUB_NO_CALCULATION
// Fails (-100) unless the request names a data path, a start, a goal and one via point.
OVRTE_API int OVRteCalculationClient(RteCalcRequest* request, std::uint32_t* routeDataNo, void** result,
                                     std::uint32_t* size, std::uint32_t* summary, std::uint32_t* tollCount,
                                     void** tolls) {
    if (request->dataPath[0] == '\0' || request->points[0].x[0] != 'E' || request->points[1].y[0] != 'N' ||
        request->points[11].x[0] != 'E' || request->points[2].x[0] != '\0')
        return kOVRteFailed;
    const auto block = routeBlock();
    auto* r = new std::uint8_t[block.size()];
    std::memcpy(r, block.data(), block.size());
    *result = r;
    *size = static_cast<std::uint32_t>(block.size());
    *routeDataNo = 1;
    std::memset(summary, 0, 37 * sizeof(std::uint32_t));
    auto* t = new std::uint8_t[2 * 84]();
    for (const auto& [record, yen] : {std::pair{0, 700u}, std::pair{1, 500u}})
        for (int b = 0; b < 4; ++b) t[record * 84 + 56 + b] = static_cast<std::uint8_t>(yen >> (8 * b));
    *tolls = t;
    *tollCount = 2;
    return kOVRteOk;
}
#endif

}  // extern "C"
