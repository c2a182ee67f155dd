// The engine's own copy of a calculation request, and the intake that fills it from the route
// control's RteCalcRequest.
#pragma once

#include <cstdint>
#include <string>

#include "ovrtectrl.h"

namespace rte {

inline constexpr std::size_t kDataPathMax = 254;   // characters of the data path the engine reads
inline constexpr std::size_t kPointTextMax = 15;   // characters after the hemisphere letter
inline constexpr std::size_t kAvoidPathMax = 262;  // characters of the avoid-road file path

struct RteInternalPoint {
    char longitude[16];  // "139.4535129": the text after its hemisphere letter
    char latitude[16];
};

// Cleared before every calculation; fields in this order.
struct RteInternalRequest {
    RteInternalPoint points[kRteRequestPoints];  // 0 start, 1 to 10 via points, 11 goal
    std::uint8_t directionEffective;
    std::uint8_t direction;         // counter-clockwise from east in 1/256 turn
    std::uint8_t spare1;
    std::uint8_t trafficMode;       // 0 to 3; never set by the intake
    std::uint8_t ferryUse;          // 1 to 3
    std::uint8_t spare2;
    std::uint8_t laneWeighting;     // never set by the intake
    std::uint8_t turnWeightingOff;  // always 1
    std::uint8_t avoidRoad;
    char dataPath[kDataPathMax + 1];
    std::int32_t requestTime;       // never set by the intake
    std::uint32_t timeKind;         // 1: the request time is an arrival time (always 1 here)
    std::uint8_t linkPreference[12][32];  // never set by the intake
    std::uint8_t distancePriority;  // 1 distance priority
    std::uint8_t startRoad;
    std::uint8_t goalRoad;
    std::uint8_t tollRoadUse;       // 1 to 3
    std::uint8_t classWeightingOff;
    std::uint8_t narrowWay;
};

// The control's direction (eighths of a turn clockwise from north, times 32) as the engine's
// angle (1/256 turn counter-clockwise from east).
inline std::uint8_t InternalDirection(std::uint8_t requestDirection) {
    return static_cast<std::uint8_t>(64 - requestDirection);
}

// Fills `internal` from `request`. When the request asks for the avoid-road file, the file is
// read into `avoidText`; a file that cannot be read clears the request's avoid flag (in the
// caller's request too) and the calculation goes on without the list.
void IntakeRequest(RteCalcRequest& request, RteInternalRequest& internal, std::string& avoidText);

}  // namespace rte
