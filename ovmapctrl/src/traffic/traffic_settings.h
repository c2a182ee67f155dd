// The traffic settings of one map: what the traffic overlay shows per section and road kind,
// what its last drawing found, the items of its last hit test, and the signs its drawing has
// placed. They start with the map: nothing shown, no traffic time, no hits.
#pragma once

#include <cstdint>
#include <vector>

#include "traffic_block.h"

inline constexpr int kTrafficRoadKinds = 4;
inline constexpr int kTrafficJamLevels = 4;

// The scale denominators, both included, at which traffic is downloaded, drawn and hit.
inline constexpr std::int32_t kTrafficScaleMin = 6500;
inline constexpr std::int32_t kTrafficScaleMax = 100000;

struct MapTrafficSettings {
    std::int32_t drawn;  // 1 when the last drawing processed a section other than congestion
    std::int32_t time = -1;  // traffic time of the last drawing (hours x 100 + minutes), -1 unknown
    std::uint32_t jamMasks[kTrafficRoadKinds];  // bit k: congestion level k shown
    std::int32_t regulations[kTrafficRoadKinds];
    std::int32_t obstacles[kTrafficRoadKinds];
    std::int32_t parking;
    std::int32_t serviceAreas;
    // The items under the last traffic hit test, in the order found.
    std::vector<TrafficHitRegulation> hitRegulations;
    std::vector<TrafficHitObstacle> hitObstacles;
    std::vector<TrafficHitParking> hitParking;
    std::vector<TrafficHitArea> hitAreas;
    // The cells of the sign drawing under way that hold a sign already (see the traffic drawing).
    std::vector<std::uint8_t> signCells;
};
