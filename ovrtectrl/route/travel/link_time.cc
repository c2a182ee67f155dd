// The travel time of a route link, by its road class.
#include "link_time.h"

namespace rte {

namespace {

constexpr std::uint32_t kClassSpeeds[4] = {RLNK_TRV_SONOTA, RLNK_TRV_RAMP, RLNK_TRV_KOSOKU, RLNK_TRV_FERY};

}  // namespace

std::uint32_t RteTimeAtSpeed(std::uint32_t metres, std::uint32_t speed) {
    if (speed == 0) return 0;
    // 64 bits, so that no length wraps the product.
    return static_cast<std::uint32_t>(std::uint64_t{metres} * 18 / (std::uint64_t{speed} * 5));
}

std::uint32_t route_link_time(std::uint16_t linkWord, std::uint32_t metres) {
    return RteTimeAtSpeed(metres, kClassSpeeds[linkWord >> 14]);
}

std::uint32_t trv_link_time(std::int32_t, std::int64_t, std::uint16_t, std::uint16_t linkWord, std::uint16_t,
                            std::uint16_t startOffset, std::uint16_t endOffset) {
    // Without the traffic time mode no link has a VICS link sequence: every link takes the time
    // of its driven part at its road class.
    const std::uint32_t metres = endOffset > startOffset ? std::uint32_t{endOffset} - startOffset : 0;
    return route_link_time(linkWord, metres);
}

std::int32_t trv_time_init(std::int32_t, std::int64_t) { return -1; }
void trv_time_reset() {}
void trv_time_term() {}

bool RteShapeTravelTime(const RteLinkInfo& info, std::uint32_t metres, std::uint32_t* seconds, void* context) {
    const std::uint16_t word = info.where == 0 ? static_cast<std::uint16_t>((info.classBits & 3) << 14) : 0;
    const std::uint32_t t = route_link_time(word, metres);
    if (seconds) *seconds = t;
    if (auto* clock = static_cast<RteTravelClock*>(context); clock && clock->time != 0)
        clock->time += clock->direction == 1 ? -std::int64_t{t} : std::int64_t{t};
    return true;
}

}  // namespace rte
