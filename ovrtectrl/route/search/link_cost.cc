// The link cost function of the network search: the implementation.
#include "search/link_cost.h"

#include "search/section_data.h"

namespace rte {

namespace {

// Prices one move of the network search. RteMoveCost turns the target's time or length into a base
// four times as large, RteLinkCost multiplies that base and its change addend by a sum of small
// weight terms, and RteMoveCost then adds the turn penalty and the label cost. Both read the one
// settings object that RteSearchConditions returns, so the conditions must be filled in before a
// move is priced. An impassable move comes back as kCostImpassable or as an RteMove left at its
// defaults.
constexpr std::uint32_t kDivisor[11] = {1, 19, 16, 11, 11, 11, 11, 2, 2, 1, 11};
constexpr std::uint32_t kLaneTerm[3][4] = {{2, 0, 1, 1}, {2, 0, 0, 1}, {0, 0, 0, 0}};
constexpr std::uint32_t kTurnTerm[4] = {0, 1, 1, 2};

constexpr std::uint16_t kFerry = 0x0004;
constexpr std::uint16_t kHighway = 0x0008;
constexpr std::uint16_t kExtraWeight = 0x0100;
constexpr std::uint16_t kBit9 = 0x0200;


// The change addend of a move from a link with attributes `from` onto one with `to`: when
// the highway bit differs (a ferry counts as no highway) or the road classes are 1 and 2.
std::uint32_t ChangeAddend(std::uint16_t from, std::uint16_t to) {
    if (from & kFerry) from &= static_cast<std::uint16_t>(~kHighway);
    if (to & kFerry) to &= static_cast<std::uint16_t>(~kHighway);
    const bool distance = (RteSearchConditions().condition & 0x0C00) == 0x0800;
    const unsigned fromClass = (from >> 4) & 0xF, toClass = (to >> 4) & 0xF;
    // Both values carry the factor 4 of the base they are added to: a move from class 1 to class 2
    // adds 120, or 1332 in the distance method, and one from class 1 to class 3 with equal highway
    // bits adds 0.
    if (((from ^ to) & kHighway) || (fromClass == 1 && toClass == 2) || (fromClass == 2 && toClass == 1))
        return 4 * (distance ? 333 : 30);
    return 0;
}

}  // namespace

RteSearchSettings& RteSearchConditions() {
    static RteSearchSettings s;
    return s;
}

std::uint32_t RteClassDivisor(unsigned roadClass) { return roadClass <= 10 ? kDivisor[roadClass] : 1; }

std::uint32_t RteLinkCost(std::uint32_t base, std::uint16_t turn, std::uint16_t toLevel,
                          std::uint16_t from, std::uint16_t to) {
    const std::uint16_t condition = RteSearchConditions().condition;
    if (from & kFerry) from &= static_cast<std::uint16_t>(~kHighway);
    if (to & kFerry) {
        to &= static_cast<std::uint16_t>(~kHighway);
        toLevel = 0;
    }
    if ((from & kBit9) && (to & kBit9) && turn == 0xC000) return kCostImpassable;
    // A base of 0 counts as 1, so the weight still gives such a move a cost; RteMoveCost relies on
    // this when it takes a split part's cost apart.
    const std::uint64_t b = (base == 0 ? 1 : base) + ChangeAddend(from, to);
    const unsigned toClass = (to >> 4) & 0xF;

    std::uint32_t w = 0;
    if (to & kFerry) {
        switch (condition & 0x3000) {
        case 0x0000: w += 1; break;
        case 0x1000: w += 5; break;
        case 0x2000: w += 17; break;
        default: return kCostImpassable;
        }
    } else {
        w += 17;
    }
    if (to & kExtraWeight) w += 15;
    const std::uint16_t preference = condition & 0xC000;
    if (to & kHighway) {
        switch (preference) {
        case 0x0000: w += toLevel == 0x8000 ? 0 : 16; break;
        case 0x4000: w += toLevel == 0x8000 ? 1 : 16; break;
        case 0x8000: w += 16; break;
        default: return kCostImpassable;
        }
    } else {
        w += preference == 0x8000 ? 1 : preference == 0xC000 ? 0 : 16;
    }
    if (toClass != 3 && !(condition & 0x0100)) w += 1;
    const unsigned selector = (condition >> 4) & 3;
    w += kLaneTerm[selector == 0 ? 0 : selector == 1 ? 1 : 2][to & 3];
    // RteTurnWeight applies the same rule for its callers, so the two must change together.
    if (!(from & kHighway) && !(condition & 0x0004)) w += kTurnTerm[turn >> 14];
    // The ferry and road branches each put at least 1 into w, so the division is defined, and the
    // test keeps the product below the impassable value. With base 100, no addend, w = 17 + 16 =
    // 33, the cost is 3300.
    if (0xFFFFFFFFull / w <= b) return kCostImpassable;
    return static_cast<std::uint32_t>(b * w);
}

std::uint32_t RteTurnWeight(std::uint16_t turn, std::uint16_t fromAttributes) {
    if (fromAttributes & kFerry) fromAttributes &= static_cast<std::uint16_t>(~kHighway);
    if ((fromAttributes & kHighway) || (RteSearchConditions().condition & 0x0004)) return 0;
    return kTurnTerm[turn >> 14];
}

std::uint16_t RteSearchLinkTime(const std::uint8_t* link, const std::uint8_t* connections,
                                std::uint16_t count) {
    const std::uint16_t first = RteWord(link + 2);
    if (first != 0xFFFF && first < count) return RteWord(connections + 4u * first);
    const std::uint16_t attributes = RteWord(link + 4);
    unsigned k = (attributes >> 4) & 0xF;
    // Classes above 10 fall back to class 0, and a highway of class 0 or above 2 is timed as class
    // 2: a decoded length of 1600 then gives 1600 / 16 = 100.
    if (k > 10) k = 0;
    if ((attributes & kHighway) && (k == 0 || k > 2)) k = 2;
    return RteCostCode(RteCostValue(RteWord(link + 8) & 0x3FFF) / kDivisor[k]);
}

RteMove RteMoveCost(std::uint32_t cost, std::uint32_t elapsed, std::uint16_t fromAttributes,
                    bool poppedFlag, std::uint16_t costWord, const std::uint8_t* target,
                    const std::uint8_t* connections, std::uint16_t connectionCount, std::uint32_t linkTime,
                    std::uint32_t length, bool splitPart, std::uint16_t timeCode, std::uint32_t extraWeight) {
    RteMove m;
    if ((costWord & 0x3FFF) == kCostCodeFull) return m;
    const std::uint16_t code = timeCode != 0xFFFF ? timeCode : RteSearchLinkTime(target, connections, connectionCount);
    const std::uint32_t time = linkTime != kCostImpassable ? linkTime : RteCostValue(code & 0x3FFF);
    // The limit keeps the product with 4 within 32 bits: the largest time let through, 0x3FFFFFFF,
    // gives 0xFFFFFFFC.
    if (time > kCostImpassable / 4) return m;
    std::uint32_t base = time * 4;
    std::uint16_t turn = costWord & 0xC000;
    const std::uint16_t toAttributes = RteWord(target + 4);
    if (linkTime != kCostImpassable) {
        // The time-dependent cost: no turn weighting and no turn penalty. A turn of class
        // 0xC000 between two links with bit 9 stays closed.
        if (turn == 0xC000 && (fromAttributes & kBit9) && (toAttributes & kBit9)) return m;
        turn = 0;
    }
    // Taken before the distance method swaps the length into the base, so elapsed counts time in
    // both methods.
    m.elapsed = elapsed + base;
    const std::uint16_t lengthWord = RteWord(target + 8);
    if ((RteSearchConditions().condition & 0x0C00) == 0x0800)
        base = (length != kCostImpassable ? RteCostValue(RteCostCode(length)) : RteCostValue(lengthWord & 0x3FFF)) * 4;
    std::uint32_t c = RteLinkCost(base, turn, lengthWord & 0xC000, fromAttributes, toAttributes);
    if (c == kCostImpassable) return m;
    // A part of no length or time costs nothing but the change onto its road: a route entering
    // a candidate link at the point where the link ends pays that change as on the link whole.
    if (splitPart && base == 0) {
        const std::uint32_t addend = ChangeAddend(fromAttributes, toAttributes);
        // With base 0 counted as 1, c is (1 + addend) times the weight, so dividing first recovers
        // the weight exactly: addend 120 and weight 33 give 3993 / 121 * 120 = 3960.
        c = addend == 0 ? 0 : c / (addend + 1) * addend;
    }
    if (extraWeight != 0) {
        const std::uint64_t more = std::uint64_t{base} * extraWeight + c;
        if (more >= kCostImpassable) return m;
        c = static_cast<std::uint32_t>(more);
    }
    std::uint32_t next = cost + c;
    if (next < cost) return m;
    std::uint32_t penalty = 0;
    // The popped flag is tested first, so a 0xC000 turn costs 1200 with it and 3600 without it.
    if ((turn & 0x8000) && poppedFlag) penalty = 1200;
    else if (turn == 0xC000) penalty = 3600;
    if (next + penalty < next) return m;
    m.cost = next + penalty;
    m.passable = true;
    return m;
}

}  // namespace rte
