// The travel time of a route link: by its VICS links when it has them, else by its road class.
#include "travel/link_time.h"

#include "vics/vics_links.h"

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

std::uint32_t trv_link_time(std::int32_t direction, std::int64_t time, std::uint16_t mesh, std::uint16_t linkWord,
                            std::uint16_t length, std::uint16_t startOffset, std::uint16_t endOffset) {
    if (endOffset <= startOffset) return 0;
    RouteLinkSpan span;
    span.mesh = mesh;
    span.link = linkWord & 0x3FFFu;
    span.length = length;
    if (startOffset > 0) {
        span.flags |= kSpanStartAtOffset;
        span.startValue = startOffset;
    }
    if (endOffset < length) {
        span.flags |= kSpanEndAtOffset;
        span.endValue = endOffset;
    }
    // The road-class time of the driven part, unless the link's VICS links time it.
    const std::uint32_t defaultTime = route_link_time(linkWord, std::uint32_t{endOffset} - startOffset);
    VicsWalkResult walk;
    if (vics_link_seq_time(direction, time, span, defaultTime, &walk) != 0) return defaultTime;
    return walk.total;
}

bool RteShapeTravelTime(const RteLinkInfo& info, std::uint32_t metres, std::uint32_t* seconds, void* context) {
    const std::uint16_t word = info.where == 0 ? static_cast<std::uint16_t>((info.classBits & 3) << 14) : 0;
    auto* clock = static_cast<RteTravelClock*>(context);
    std::uint32_t t = 0;
    if (info.where == 0 && !info.sectionStart && !info.sectionEnd && metres <= 0xFFFF) {
        const auto length = static_cast<std::uint16_t>(metres);
        t = trv_link_time(clock ? clock->direction : 0, clock ? clock->time : 0, info.parcel,
                          static_cast<std::uint16_t>(word | (info.link & 0x3FFF)), length, 0, length);
    } else {
        t = route_link_time(word, metres);
    }
    if (seconds) *seconds = t;
    if (clock && clock->time != 0) clock->time += clock->direction == 1 ? -std::int64_t{t} : std::int64_t{t};
    return true;
}

}  // namespace rte
