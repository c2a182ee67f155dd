// The result slot: the implementation.
#include "result/result_slot.h"

#include "result/result_streams.h"

namespace rte {

namespace {
RteResultSlotData g_slot;
}

RteResultSlotData& RteResultSlot(std::uint16_t) { return g_slot; }

void RteResultSlotClear() { g_slot = RteResultSlotData{}; }

void RteResultSlotStore(const RteRouteLinkString& links) {
    g_slot.emptyMark = 0;
    g_slot.links = links;
    const auto& ends = RteSectionEnds();
    std::uint16_t first = 0;
    for (std::size_t s = 0; s < kMaxSections; ++s) {
        g_slot.sectionFirst[s] = ends[s] == 0xFFFF ? 0xFFFF : first;
        g_slot.sectionEnd[s] = ends[s];
        if (ends[s] != 0xFFFF) first = ends[s];
    }
    const RteResultStream& s2 = RteResultStreamState(2);
    const std::uint8_t* end = RtePackingArea() + kPackingAreaBytes;
    if (s2.data && s2.data < end)
        g_slot.stream2.assign(static_cast<const std::uint8_t*>(s2.data), end);
    else
        g_slot.stream2.clear();
}

RteStreamBytes RteResultSlotStream(const RteResultSlotData& slot) {
    return {slot.stream2.data(), slot.stream2.size()};
}

}  // namespace rte
