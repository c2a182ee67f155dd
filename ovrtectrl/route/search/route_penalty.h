// The penalties of an alternative route: the two penalty lists of links of the earlier routes,
// the multiplication of their costs in the loaded blocks of the section, and the closure that
// makes the successors of a classed link expensive.
//
// A penalty entry is four u16: the factor word (bits 0-13 the factor; bits 14-15 set before
// processing, bit 15 cleared once processed), the parcel word with its level bits, the link, and
// the length word (class bits 14-15, length bits 0-13). Four 0xFFFF end a list. A link record
// whose byte 0 is 128 has been penalised in this section already.
#pragma once

#include <array>
#include <cstdint>

#include "candidate.h"

namespace rte {

struct RtePenaltyEntry {
    std::uint16_t factor = 0xFFFF;
    std::uint16_t parcel = 0xFFFF;
    std::uint16_t link = 0xFFFF;
    std::uint16_t length = 0xFFFF;
};
static_assert(sizeof(RtePenaltyEntry) == 8);

inline constexpr std::size_t kPenaltyEntries = 499;
inline constexpr std::uint16_t kPenaltyFactorRoute = 0xC002;  // a link of an earlier route
inline constexpr std::uint8_t kPenalisedMark = 128;
inline constexpr std::uint16_t kPenaltyCostCap = 16383;

using RtePenaltyList = std::array<RtePenaltyEntry, kPenaltyEntries + 1>;

// The two lists (0 and 1).
RtePenaltyList& RtePenaltyListOf(std::uint16_t list);
// Empties both lists (every entry 0xFFFF), as at the start of a section.
void RtePenaltyListsClear();

// 2 when neither value is 0xFFFF, else 0.
std::uint16_t RteBothKnown(std::uint16_t a, std::uint16_t b);

// The top-level parcel of a candidate's mesh (RteUpperParcelOf of the mesh with its halves
// exchanged), 0xFFFF when the upper-parcel table has none.
std::uint16_t RteUpperParcelOfCandidate(const RteCandidate& candidate);

// Multiplies the costs of the listed links of both lists that lie in loaded blocks, up to the
// stretch `limit` x 1,000 / 4 from the start, measured from the first origin candidate's
// distance to its link's end; then closes the successors of the processed links of class
// 0x8000. 0, or -1 when a listed parcel's block cannot be read.
int RtePenalizePreviousRoute(std::uint16_t limit, const RteCandidate* origin);

// Gives every not yet penalised successor of class 0x4000 of the link the cost 32,767 and its
// connections the cost 16,383, passing through dummy links (length word 0xFFFF) to their
// successors. Each dummy is passed once, so the closure ends on every network. -1 for slot 0xFF
// or a block that cannot be read.
int RteCloseClassSuccessors(std::uint16_t slot, std::uint16_t link);

}  // namespace rte
