// The virtual start and end links of a section: every candidate link is split at its foot point
// into a block of virtual links (a work slot laid out like a network block), its connections
// redirected into that block, and the seed and target tables of the search written; and the
// search of one section from its two candidate lists (the frame around the network search:
// virtual links, search, and the reorder of the candidate lists so that the candidates the
// route uses stand first).
//
// The virtual block: 10,240 bytes, its header words 0-7 and 9-11 0xFFFF, word 8 2, the link
// table at word 16 and the connection table at word 1,536 (room for 304 links and 1,792
// connections). Its connections carry packed cost codes like those of a prepared block, so a
// share of 2,048 or more is priced right.
//
// A candidate link without connections cannot be entered and is not split: it stands for itself
// in the target table, and a move onto it is priced by the part of it that a route starting
// there (searching forwards: ending there) drives, its access path paid once on top.
//
// The parts of a split candidate link carry the link's own cost alone: a route that drives
// through the link pays for the link once, whatever the candidate's access path. The access
// length is paid by a route that starts or ends on the candidate, where the search seeds or
// ends at the virtual link standing for it (`RteSplitAccessLength`).
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/area_geometry.h"
#include "search/candidate.h"
#include "search/network_search.h"

namespace rte {

inline constexpr std::uint32_t kVirtualBlockBytes = 10240;
inline constexpr std::uint16_t kVirtualLinkRoom = 304;  // links the virtual block has room for
inline constexpr std::size_t kVirtualEntriesMax = 130;
inline constexpr std::size_t kVirtualTableSlots = kVirtualEntriesMax + 1;  // with the end entry

// The virtual block's slot of the running section (0xFFFF none).
std::uint16_t RteVirtualSlot();

// The part of its candidate link's length that a split link stands for (the candidate link
// itself: its driven part; a virtual link: its own part), what the distance method prices in
// place of the link's length; kCostImpassable for a link that is neither.
std::uint32_t RteSplitLengthShare(std::uint16_t slot, std::uint16_t link);

// The cost code of the part of its travel time that a candidate link without connections, a
// target of the running section, stands for (the part a route starting or ending there drives);
// 0xFFFF for any other link. RteAnyUnconnectedTarget: whether the section has such a target.
std::uint16_t RteUnconnectedTimeCode(std::uint16_t slot, std::uint16_t link);
bool RteAnyUnconnectedTarget();

// The access length of the candidate that a virtual link of the tables stands for (a head: its
// candidate's; a connector between two points on one link: the other list's candidate's), what a
// route that starts or ends there pays once on top of the link's parts; 0 for any other link.
std::uint16_t RteSplitAccessLength(std::uint16_t slot, std::uint16_t link);

// Writes the entries of `self`'s candidates (side 0: the first list, 1: the second) into `out`
// (at most 130, then an end entry). 0, or -1 when the virtual block cannot be read.
int RteSplitCandidateLinks(std::uint16_t side, std::uint16_t virtualSlot, RteCandidate* self,
                           RteCandidate* other, RteVirtualLink* out);

// Builds the virtual block and the two tables (each of kVirtualTableSlots entries). 0; -1 when
// the work slot cannot be had; 32081 (no target entry) or 32080 (no seed entry), recorded
// (exchanged when the search runs forwards).
int RteInsertVirtualLinks(RteCandidate* first, RteCandidate* second, RteVirtualLink* targets,
                          RteVirtualLink* seeds);

// Searches one section between the two candidate lists (origin, destination; exchanged by the
// caller when the search runs forwards) and appends its links to the route link string. 0;
// 32080, 32081, 32063, 32093, 0xFFFF, -1 as the frame and the virtual links answer.
std::uint16_t RteRunNetworkSearch(RteCandidate* first, RteCandidate* second, const RteCellPosition* origin,
                                  const RteCellPosition* destination, std::uint16_t* size);

}  // namespace rte
