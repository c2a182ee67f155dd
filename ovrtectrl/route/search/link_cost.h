// The link cost function of the network search: the price of one move from the current link
// over one of its connections onto the target link (its travel time, or its length in the
// distance method, raised by a change addend, times a weight made of small terms chosen by the
// link attributes and the search conditions, plus the turn penalties), and the search
// conditions the search reads.
//
// A link's attribute word: bits 0-1 lane class, bit 2 ferry, bit 3 highway (toll road), bits
// 4-7 road class 0..10, bit 8 extra weight, bit 9 (with a 0xC000 turn between two such links
// the move is impassable). The condition word: bit 2 turn weighting off, bits 4-5 lane table,
// bit 8 class weighting off, bits 10-11 the method (0x800 distance), bits 12-13 ferry
// weighting, bits 14-15 toll-road preference.
#pragma once

#include <array>
#include <cstdint>

namespace rte {

inline constexpr std::uint32_t kCostImpassable = 0xFFFFFFFF;

// The search conditions of the running calculation.
struct RteSearchSettings {
    std::uint8_t flags = 0;              // bit 0 reverse, bits 2-3 the method (set), bits 4-5 the traffic mode
    std::uint8_t options = 0;            // bit 0 direction, bit 1 narrow way, bits 2-3 goal road, bits 4-5 start road
    std::uint16_t condition = 0;         // the condition word above
    bool reverse = false;                // the search runs forwards from the origin
    std::uint32_t sectionState = 0x10000;  // high half 1 while a calculation runs
    std::uint16_t nearFar = 1;           // 0: origin and destination are near each other
    std::uint8_t trafficBits = 0;        // the traffic sub-mode bits (0 in client calculations)
    std::uint8_t costAtSearch = 1;       // 1: the loop prices the moves (every calculation)
    std::uint8_t month = 0xFF, day = 0xFF;  // the date of the calculation, 0xFF none
    std::uint32_t time = 0;              // seconds since 1970 (UTC): departure or arrival by `reverse`
    std::array<std::uint32_t, 12> vicsPreference{};  // preferred VICS link ids (0: none)
    std::uint8_t linkPreference[12][32]{};           // the request's table as given (rows of 32 bytes)
};
RteSearchSettings& RteSearchConditions();

// The speed divisor of road class 0..10.
std::uint32_t RteClassDivisor(unsigned roadClass);

// The weighted cost of a move, or 0xFFFFFFFF when it is impassable. `base` is the target's
// travel time (or length) times 4, `turn` the connection's turn class, `toLevel` the target's
// level bits, `from` and `to` the two attribute words. The unused arguments of the pricing are
// left out.
std::uint32_t RteLinkCost(std::uint32_t base, std::uint16_t turn, std::uint16_t toLevel,
                          std::uint16_t from, std::uint16_t to);

// The cost code of a link's travel time: its first connection's whole cost word (the caller uses
// bits 0-13), or for a link without connections its length divided by its class's divisor.
// `link` is the 10-byte record, `connections` its block's connection table of `count` entries.
std::uint16_t RteSearchLinkTime(const std::uint8_t* link, const std::uint8_t* connections,
                                std::uint16_t count);

struct RteMove {
    bool passable = false;
    std::uint32_t cost = 0;     // the new label cost
    std::uint32_t elapsed = 0;  // the new elapsed time
};

// The move from the current link (label cost and elapsed, attribute word, popped flag) over
// the connection word `costWord` onto target `target` (its record and its block's connection
// table). `linkTime`, when given, is the target's travel time (decoded units) in place of its
// cost code's (the traffic mode's time-dependent cost). `length`, when given, is the part of
// the target's length that the move drives (decoded units), which the distance method prices in
// place of the target's length code (a start link driven from a point on it). A `splitPart`
// target is a candidate link split at its point or one of its virtual links: a part of no
// length or time costs nothing (a route through a candidate link pays for the link once).
// `timeCode`, when not 0xFFFF, is the cost code of the target's travel time in place of the one
// its record gives (a start link without connections driven from a point on it). `extraWeight`
// is added to the target's weight (a part of a split candidate link weighted, as the part before
// it was, with the turn term of the move that entered the link).
RteMove RteMoveCost(std::uint32_t cost, std::uint32_t elapsed, std::uint16_t fromAttributes,
                    bool poppedFlag, std::uint16_t costWord, const std::uint8_t* target,
                    const std::uint8_t* connections, std::uint16_t connectionCount,
                    std::uint32_t linkTime = kCostImpassable, std::uint32_t length = kCostImpassable,
                    bool splitPart = false, std::uint16_t timeCode = 0xFFFF, std::uint32_t extraWeight = 0);

// The turn term of the weight of a move over a connection of turn class `turn` from a link with
// the attribute word `fromAttributes`, under the current search conditions (0 when turn
// weighting is off or the link is a highway).
std::uint32_t RteTurnWeight(std::uint16_t turn, std::uint16_t fromAttributes);

}  // namespace rte
