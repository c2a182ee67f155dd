// Reference shortest paths over route network blocks, for tests: Boost Graph's Dijkstra on the
// graph whose vertices are the directed links of the blocks and whose edges are their
// connections, priced as the route search prices a move.
//
// The price of the move from link C over its connection c onto link T (the network search's
// link cost function with traffic mode 0, on blocks prepared as the search prepares them):
//   - packing: a link's length code is the cost code of its length (11 x its cost for a ferry,
//     attribute bit 2), its cost code that of its cost; its level bits are 0xC000 for a ferry,
//     else 0x4000 (bit 9) or 0x8000 for a highway (bit 3), else 0; a connection's turn class
//     comes from its turn code (3: 0x4000, 5: 0x8000, 10: 0xC000 across a mesh edge, else
//     0xC000 when the two links' bit 3 agree and one has bit 12, else 0x8000; others 0);
//   - the travel time code of T: T's cost code when T has connections, else the cost code of
//     (decoded length code) / the speed divisor of T's road class (1, 19, 16, 11, 11, 11, 11,
//     2, 2, 1, 11; class 2 for a highway of class 0 or above 2);
//   - base = decoded time code x 4 (the decoded length code x 4 in the distance method),
//     elapsed += decoded time code x 4;
//   - cost = base (1 when 0), plus 4 x 30 (4 x 333 in the distance method) when bit 3 differs
//     between C and T or their classes are 1 and 2, times the weight: type term (17, or for a
//     ferry 1, 5 or 17 by condition bits 12-13, 0x3000 impassable), 15 for attribute bit 8,
//     toll term (highway T: 0 or 1 when T's level is 0x8000 under preference 0 or 0x4000, else
//     16, 0xC000 impassable; other T: 16, 16, 1, 0), class term 1 unless T's class is 3 or
//     condition bit 8, the lane term, and the turn term (0, 1, 1, 2 by turn class) when C is not
//     a highway and condition bit 2 is clear; impassable when C and T both have bit 9 and the
//     turn class is 0xC000, or when the product passes 32 bits;
//   - plus 3,600 for a turn of class 0xC000.
// Every connection of a link is priced, however many it has (the search walks at most 20).
// The search's label flags are taken as 0 throughout, which is exact when no target link has a
// length code below 7 (the turn chain check then never runs and no label is flagged). The start
// link's label is the seed cost; a path's cost is the label of its last link.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "datakit/route_data_set.h"

namespace datakit {

struct ReferenceConditions {
    std::uint16_t condition = 0;  // the search condition word (bits of the link cost function)
};

struct ReferenceMove {
    bool passable = false;
    std::uint32_t cost = 0;     // added to the label cost, turn penalty included
    std::uint32_t elapsed = 0;  // added to the elapsed time
};

// The price of the move from `from` over its connection number `connection` (0-based in its
// list). Throws std::invalid_argument for a link or connection that is not there.
ReferenceMove referenceMoveCost(const std::vector<NetworkBlock>& blocks, const LinkId& from,
                                std::size_t connection, const ReferenceConditions& conditions = {});

struct ReferencePath {
    bool found = false;
    std::uint64_t cost = 0;     // the label cost of the last link
    std::uint64_t elapsed = 0;  // the elapsed time of the path
    std::vector<LinkId> links;  // start link first
    bool unique = false;        // no other path of the same cost
};

// The cheapest path from `start` (labelled with `seedCost`) to the cheapest of `targets`. Throws
// std::invalid_argument for a start or target link that is not in the blocks.
ReferencePath referenceShortestPath(const std::vector<NetworkBlock>& blocks, const LinkId& start,
                                    const std::vector<LinkId>& targets,
                                    const ReferenceConditions& conditions = {},
                                    std::uint32_t seedCost = 0);

// The cost codes of the search (14 bits: mantissa 0..2,047, exponent 0..7), for tests.
std::uint16_t referenceEncodeCost(std::uint32_t value);
std::uint32_t referenceDecodeCost(std::uint16_t code);

}  // namespace datakit
