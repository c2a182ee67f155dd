// The travel time of a route link.
//
// Every local calculation times each route link of its result when the route shape is written.
// A link's time is the time of its driven length at the default speed of its road class (the
// two top bits of the link word: 0 other road, 1 ramp, 2 expressway, 3 ferry).
//
// In the traffic time mode (the conversion tables built and the time context opened, see
// vics_time.h) a link that has a VICS link sequence is timed by its VICS links instead; the
// road-class time is then the default for the stretches that have none.
#pragma once

#include <cstdint>

#include "result/stream_readers.h"
#include "travel/vics_time.h"

namespace rte {

// Default speeds of the route road classes, km/h.
inline constexpr std::uint32_t RLNK_TRV_SONOTA = 20;  // 0 other road
inline constexpr std::uint32_t RLNK_TRV_RAMP = 40;    // 1 ramp
inline constexpr std::uint32_t RLNK_TRV_KOSOKU = 60;  // 2 expressway
inline constexpr std::uint32_t RLNK_TRV_FERY = 20;    // 3 ferry

// Seconds for `metres` at `speed` km/h: metres x 18 / (speed x 5), truncated (0 for speed 0).
std::uint32_t RteTimeAtSpeed(std::uint32_t metres, std::uint32_t speed);

// Seconds for `metres` at the default speed of the road class in bits 14 and 15 of `linkWord`.
std::uint32_t route_link_time(std::uint16_t linkWord, std::uint32_t metres);

// Seconds for the part of a route link between `startOffset` and `endOffset` (metres from its
// start; 0 and `length` for the whole link). `direction` 0 forwards, 1 backwards; `time` the
// clock at the link's entry (seconds since 1 January 1970, 00:00 UTC; 0 unknown); `mesh` the
// route mesh; `linkWord` the link index in bits 0 to 13 and the road class in bits 14 and 15.
// An end offset below the start offset times nothing.
std::uint32_t trv_link_time(std::int32_t direction, std::int64_t time, std::uint16_t mesh, std::uint16_t linkWord,
                            std::uint16_t length, std::uint16_t startOffset, std::uint16_t endOffset);

// The clock that the shape writer's time function advances: `time` is the clock at the next
// link's entry (0 unknown, and then it stays 0), `direction` 0 forwards, 1 backwards.
struct RteTravelClock {
    std::int64_t time = 0;
    std::int32_t direction = 0;
};

// The shape writer's time function (RteShapeLinkTime): the time of `metres` of the link or
// access path run in `info`. A whole route link (neither the first nor the last of its section)
// is timed by trv_link_time from the clock, so that in the traffic time mode its VICS links time
// it; the first and last link of a section (driven in part) and access path runs take their
// road-class time (an access path run is an other road). `context` is an RteTravelClock* or
// null. Always true.
bool RteShapeTravelTime(const RteLinkInfo& info, std::uint32_t metres, std::uint32_t* seconds, void* context);

}  // namespace rte
