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

#include "result/result_slot.h"
#include "search/candidate.h"
#include "search/mesh_slots.h"

namespace rte {

struct RtePenaltyEntry {
    std::uint16_t factor = 0xFFFF;
    std::uint16_t parcel = 0xFFFF;
    std::uint16_t link = 0xFFFF;
    std::uint16_t length = 0xFFFF;
    friend bool operator==(const RtePenaltyEntry&, const RtePenaltyEntry&) = default;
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

// What the penalty list reads of an earlier route's result slot: its empty mark (1: no route),
// its route link string's entries with the section's first entry index and end index, and the
// section's block of the link stream (the parcel groups of its most detailed links).
struct RtePenaltyRoute {
    std::uint16_t emptyMark = 1;
    const RteRouteLinkEntry* entries = nullptr;  // ended by an entry whose mesh is 0xFFFF
    std::size_t entryCount = 0;                  // entries readable at `entries`
    std::uint16_t firstEntry = 0, endEntry = 0;
    const std::uint8_t* sectionBlock = nullptr;
    std::size_t sectionBlockSize = 0;
};

inline constexpr std::size_t kNearStartPairs = 40;

// Fills `list` with the earlier route's links of the section that the alternative search is to
// avoid, and the middle-level links whose expansion holds a link near the start; ends it with
// four 0xFFFF and returns the stretch limit (0 and the list untouched when the slot holds no
// route or the expansion block near the start cannot be read).
std::uint16_t RteBuildPenaltyList(const RtePenaltyRoute& route, const RteCandidate* candidates, RtePenaltyList& list,
                                  std::uint16_t section);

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

// The penalty list's view of a result slot's section: the route link string with the section's
// entry range and the section's block of the link stream (none for a section without links).
RtePenaltyRoute RtePenaltyRouteOf(const RteResultSlotData& slot, std::uint16_t section);

// The penalties of the second route: the first list from result slot 1 and the origin candidates,
// then the multiplication up to its limit. The penalties of the third route: both lists (from
// slots 1 and 2), then the multiplication up to the smaller limit. 0, or -1 when a listed parcel's
// block cannot be read.
int RtePenalizeRoute2(std::uint16_t section, const RteCandidate* origin);
int RtePenalizeRoute3(std::uint16_t section, const RteCandidate* origin);

}  // namespace rte
