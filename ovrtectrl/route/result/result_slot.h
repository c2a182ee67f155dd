// The result slot: what the engine keeps of a finished route for the alternative routes: its
// empty mark, its copy of the route link string with each section's first entry index and end
// index, and its link stream (stream 2 of the result streams with the access path records its
// word offsets reach). There is one slot; every slot number names it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "result/stream_readers.h"
#include "search/network_search.h"

namespace rte {

struct RteResultSlotData {
    std::uint16_t emptyMark = 1;  // 1: no route
    RteRouteLinkString links{};
    std::array<std::uint16_t, kMaxSections> sectionFirst{};
    std::array<std::uint16_t, kMaxSections> sectionEnd{};
    std::vector<std::uint8_t> stream2{};  // from stream 2's first byte to the end of the packing area
};

RteResultSlotData& RteResultSlot(std::uint16_t n);
// Empties the slot (no route).
void RteResultSlotClear();
// Keeps the current route: the route link string, its section ends and the link stream as
// written (stream 2 and what lies behind it in the packing area).
void RteResultSlotStore(const RteRouteLinkString& links);
// The slot's link stream.
RteStreamBytes RteResultSlotStream(const RteResultSlotData& slot);

}  // namespace rte
