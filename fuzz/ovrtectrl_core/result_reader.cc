// Feeds route result blocks to the engine: the check a server block must pass, and every
// accessor on the block whether it passed or not (the accessors bound each read by the block).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "ovrtectrl.h"
#include "result/result_reader.h"
#include "result/result_store.h"

namespace {

void ReadAll(const void* r, std::int32_t route) {
    char lon[16], lat[16], name[32], text[260];
    std::int32_t toll;
    std::uint32_t d[11], t[11], hd[11], ht[11];
    const int points = OVRteGetPolylineCount(r, route);
    const int crossings = OVRteGetCrossCount(r, route);
    OVRteGetDistance(r, route);
    OVRteGetTime(r, route);
    OVRteGetHighWayDistance(r, route);
    OVRteGetHighWayTime(r, route);
    OVRteGetRouteCalcPointInfo(r, route, d, t, hd, ht);
    // Every point and crossing (bounded: the walk is quadratic), and one past each end.
    const int maxPoints = points < 64 ? points : 64;
    for (int i = 0; i <= maxPoints + 1; ++i)
        OVRteGetPolylineData(r, route, static_cast<std::uint32_t>(i), lon, lat, &toll);
    const int maxCross = crossings < 64 ? crossings : 64;
    for (int i = 0; i <= maxCross + 1; ++i)
        OVRteGetCrossData(r, route, static_cast<std::uint32_t>(i), lon, lat, name, &toll);
    OVRteGetEnterName(r, 0, 0, text);
    OVRteTollWayChargeCount(r, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rte::CheckResultBlock(data, size);
    void* block = rte::ResultAlloc(size);
    if (!block) return 0;
    if (size) std::memcpy(block, data, size);
    for (std::int32_t route : {0, 1, 2, 3})
        ReadAll(block, route);
    OVRteFreeResult(block, nullptr);
    return 0;
}
