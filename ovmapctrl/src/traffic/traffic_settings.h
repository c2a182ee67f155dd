// The traffic settings of one map: what the traffic overlay shows per section and road kind,
// what its last drawing found, the items of its last hit test, and the work space of its sign
// drawing. They start with the map: nothing shown, no traffic time, no hits.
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
    std::int32_t drawn;      // 1 when the last drawing processed a section other than congestion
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
    // The sign drawing (see the traffic drawing): its work space, kept so that the next redraw
    // reuses it, and what the last drawing did with the signs that met the view.
    struct SignWork {
        struct Sign {
            std::int32_t x, y;      // the sign's point
            std::uint16_t picture;  // of the drawing entry's pictures
            std::uint8_t shown;     // set by the pass that decides what shows
            // The part of the picture that later signs leave free: first and last column and row.
            std::uint8_t left, right, top, bottom;
        };
        std::vector<Sign> signs;             // of the drawing entry under way, in drawing order
        std::vector<std::uint64_t> covered;  // dots under later signs, a bit a dot, by rows
        std::vector<std::uint8_t> layers;    // signs that show, per cell of a sign's size
        std::vector<std::uint16_t> extra;    // second and further layers, per region of cells
        std::vector<std::uint8_t> part;      // the picture of a part of a sign
    } signWork;
    std::int64_t signsMet = 0;     // signs whose box met the view
    std::int64_t signsDrawn = 0;   // of them, the signs drawn
    std::int64_t signsHidden = 0;  // left out because later signs covered every dot they paint
                                   // (or they paint none)
    std::int64_t signsBeyond = 0;  // left out beyond the bound of layers (some of them covered)
};
