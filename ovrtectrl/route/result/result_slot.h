// The result slot: what the engine keeps of a finished route for the alternative routes and the
// result's readers: its empty mark, its copy of the route link string with each section's first
// entry index and end index, its point stream (stream 1 as written) and its link stream (stream 2
// of the result streams with the access path records its word offsets reach). There is one slot;
// every slot number names it, and the route data is read through slot number 1 only.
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
    std::vector<std::uint8_t> stream1{};  // stream 1's written bytes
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

// The route data of a search result: block 1 is the point stream, block 2 the link stream. 0 with
// the block's bytes and byte count; -1 (nothing set) unless `slot` is 1 and holds a route and
// `block` is 1 or 2.
int RteGetSearchRouteData(std::uint16_t slot, std::uint16_t block, const std::uint8_t** data, std::size_t* count);

}  // namespace rte
