// The result slot: the implementation.
#include "result/result_slot.h"

#include "result/result_streams.h"

namespace rte {

namespace {
// Keeps one finished route: its link string, the link range of each section and copies of both
// result streams. RteResultSlotStore copies these from the search's working state, and
// RteGetSearchRouteData then lends out pointers into the copies, which hold until the next store
// or clear.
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
        // Each section starts where the last used one ended: ends of 5, 0xFFFF and 9 give firsts
        // of 0, 0xFFFF and 5.
        g_slot.sectionFirst[s] = ends[s] == 0xFFFF ? 0xFFFF : first;
        g_slot.sectionEnd[s] = ends[s];
        if (ends[s] != 0xFFFF) first = ends[s];
    }
    const RteResultStream& s1 = RteResultStreamState(1);
    if (s1.data && s1.used)
        g_slot.stream1.assign(s1.data, s1.data + s1.used);
    else
        g_slot.stream1.clear();
    const RteResultStream& s2 = RteResultStreamState(2);
    // Stream 2 is taken from its data pointer up to the end of the packing area.
    const std::uint8_t* end = RtePackingArea() + kPackingAreaBytes;
    if (s2.data && s2.data < end)
        g_slot.stream2.assign(static_cast<const std::uint8_t*>(s2.data), end);
    else
        g_slot.stream2.clear();
}

RteStreamBytes RteResultSlotStream(const RteResultSlotData& slot) {
    return {slot.stream2.data(), slot.stream2.size()};
}

int RteGetSearchRouteData(std::uint16_t slot, std::uint16_t block, const std::uint8_t** data, std::size_t* count) {
    if (slot != 1 || g_slot.emptyMark != 0 || (block != 1 && block != 2) || !data || !count) return -1;
    const std::vector<std::uint8_t>& bytes = block == 1 ? g_slot.stream1 : g_slot.stream2;
    *data = bytes.data();
    *count = bytes.size();
    return 0;
}

}  // namespace rte
