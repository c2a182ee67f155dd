// The point reader the candidate and access code share: a point record's position, its link
// fields, next-node and crossing fields and point code in one read; and the boundary point of a
// neighbouring block that continues a mesh-crossing point.
#pragma once

#include <cstdint>

#include "link/detail_link.h"

namespace rte {

struct RteDetailPointInfo {
    int x = 0, y = 0;
    std::uint16_t xWord = 0, yWord = 0;
    std::uint16_t stretch = kDetailFieldAbsent, reverse = kDetailFieldAbsent;
    std::uint16_t nextNode = kDetailFieldAbsent, crossing = kDetailFieldAbsent;
    std::uint16_t code = 0;  // the point code (yWord bits 11-13)
};

// Reads the point at p; false when it does not lie inside the block.
bool RteReadDetailPoint(const RteDetailBlock& block, const std::uint8_t* p, RteDetailPointInfo* out);

// The point of `block` (with its sections) whose boundary table entry carries the boundary number
// of `crossing` (bits 0-12), or null.
const std::uint8_t* RteBoundaryPoint(const RteDetailBlock& block, const RteDetailSections& sections,
                                     std::uint16_t crossing);

// The grid slot step of a crossing's direction code (1 next row, 2 previous column, 3 next
// column, 4 previous row); 0 for another code.
int RteCrossingSlotStep(std::uint16_t crossing);

}  // namespace rte
