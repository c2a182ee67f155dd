// Tests of the reference shortest paths (Boost Graph) on small hand-checked graphs.
#include "datakit/route_reference.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using datakit::LinkId;
using datakit::NetworkBlock;
using datakit::RouteConnection;
using datakit::RouteLink;

RouteLink link(std::uint16_t attributes, std::uint16_t cost, std::uint16_t length,
               std::vector<RouteConnection> connections = {}, std::uint16_t adjacent = datakit::kNoMeshWord) {
    RouteLink l;
    l.attributes = attributes;
    l.cost = cost;
    l.length = length;
    l.connections = std::move(connections);
    l.adjacentMesh = adjacent;
    return l;
}

RouteConnection to(std::uint16_t target, std::uint16_t turnCode = 0, bool cross = false) {
    RouteConnection c;
    c.target = target;
    c.turnCode = turnCode;
    c.cross = cross;
    return c;
}

LinkId id(std::uint16_t parcel, std::uint16_t l) { return {datakit::kKindBaseNetwork, parcel, l}; }

// A (class 4, time code 100) leads straight on to B (class 4, 50) and with a left turn to C
// (class 3, 30); both lead to D (class 4, no connection, length 20), B straight on, C with a
// right turn. With all condition bits 0 every target weighs 17 (type) + 16 (toll) + 2 (lane 0),
// + 1 unless its class is 3, + 1 for a left or right turn:
//   A -> B: 50 x 4 = 200 x 36 = 7,200      B -> D: (20 / 11 = 1) x 4 = 4 x 36 = 144
//   A -> C: 30 x 4 = 120 x 36 = 4,320      C -> D: 4 x 37 = 148
// so A C D costs 4,468 against 7,344 for A B D, with the elapsed time 120 + 4.
std::vector<NetworkBlock> diamond() {
    NetworkBlock b;
    b.parcel = 1;
    b.links = {
        link(0x40, 100, 200, {to(1), to(2, 3)}),
        link(0x40, 50, 100, {to(3)}),
        link(0x30, 30, 60, {to(3, 5)}),
        link(0x40, 10, 20),
    };
    return {b};
}

TEST(ReferencePath, DiamondByHand) {
    const auto blocks = diamond();
    EXPECT_EQ(datakit::referenceMoveCost(blocks, id(1, 0), 0).cost, 7200u);
    EXPECT_EQ(datakit::referenceMoveCost(blocks, id(1, 0), 1).cost, 4320u);
    EXPECT_EQ(datakit::referenceMoveCost(blocks, id(1, 1), 0).cost, 144u);
    const auto cd = datakit::referenceMoveCost(blocks, id(1, 2), 0);
    EXPECT_TRUE(cd.passable);
    EXPECT_EQ(cd.cost, 148u);
    EXPECT_EQ(cd.elapsed, 4u);

    const auto p = datakit::referenceShortestPath(blocks, id(1, 0), {id(1, 3)});
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.cost, 4468u);
    EXPECT_EQ(p.elapsed, 124u);
    EXPECT_EQ(p.links, (std::vector<LinkId>{id(1, 0), id(1, 2), id(1, 3)}));
    EXPECT_TRUE(p.unique);

    // The seed cost is the start's label; the cheaper of two targets wins.
    const auto q = datakit::referenceShortestPath(blocks, id(1, 0), {id(1, 1), id(1, 2)}, {}, 1000);
    EXPECT_EQ(q.cost, 5320u);
    EXPECT_EQ(q.links, (std::vector<LinkId>{id(1, 0), id(1, 2)}));

    // In the distance method the price is the target's length: A -> C 60 x 4 x 36, C -> D
    // 20 x 4 x 37, against A -> B 100 x 4 x 36 and B -> D 20 x 4 x 36.
    const auto d = datakit::referenceShortestPath(blocks, id(1, 0), {id(1, 3)}, {0x0800});
    EXPECT_EQ(d.cost, 60u * 4 * 36 + 80 * 37);
    EXPECT_EQ(d.elapsed, 124u);  // the elapsed time still counts travel times
}

// Parcel 1: S leads straight on to M (a slow link) and across into parcel 2 onto the highway H;
// M and H both end on E back in parcel 1. H is one way: nothing leads from it back to S.
//   S -> M: 400 x 4 = 1,600 x 36 = 57,600       M -> E: 4 x 36 = 144
//   S -> H: (400 + 120 for leaving the ordinary roads) x (17 + 0 toll at level 0x8000 + 1 + 2)
//           = 520 x 20 = 10,400
//   H -> E: (4 + 120) x 36 (no turn term after a highway) = 4,464
std::vector<NetworkBlock> bypass() {
    NetworkBlock a;
    a.parcel = 1;
    a.links = {
        link(0x40, 10, 20, {to(1), to(0, 0, true)}, 2),
        link(0x40, 400, 800, {to(2)}),
        link(0x40, 10, 20),
    };
    NetworkBlock b;
    b.parcel = 2;
    b.links = {link(0x18, 100, 800, {to(2, 0, true)}, 1)};
    return {a, b};
}

TEST(ReferencePath, HighwayAcrossParcelsOneWayAndTollAvoidance) {
    const auto blocks = bypass();
    const auto p = datakit::referenceShortestPath(blocks, id(1, 0), {id(1, 2)});
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.cost, 14864u);
    EXPECT_EQ(p.elapsed, 404u);
    EXPECT_EQ(p.links, (std::vector<LinkId>{id(1, 0), id(2, 0), id(1, 2)}));

    // One way: from the highway nothing leads back to S.
    EXPECT_FALSE(datakit::referenceShortestPath(blocks, id(2, 0), {id(1, 0)}).found);
    // A target without connections is never left.
    EXPECT_FALSE(datakit::referenceShortestPath(blocks, id(1, 2), {id(1, 1)}).found);

    // Toll roads refused (preference 0xC000): the highway is impassable and ordinary roads lose
    // their toll term: S -> M 1,600 x 20, M -> E 4 x 20.
    const auto free = datakit::referenceShortestPath(blocks, id(1, 0), {id(1, 2)}, {0xC000});
    ASSERT_TRUE(free.found);
    EXPECT_EQ(free.cost, 32080u);
    EXPECT_EQ(free.links, (std::vector<LinkId>{id(1, 0), id(1, 1), id(1, 2)}));
    EXPECT_FALSE(datakit::referenceMoveCost(blocks, id(1, 0), 1, {0xC000}).passable);
}

TEST(ReferencePath, TurnClassesPenaltiesAndTies) {
    // Turn code 10 inside a block between two highways with bit 12 is class 0xC000: turn term 2
    // (none after a highway) and 3,600 on top; between ordinary links without bit 12 it is 0x8000.
    NetworkBlock b;
    b.parcel = 3;
    b.links = {
        link(0x1018, 10, 20, {to(1, 10)}),
        link(0x1018, 10, 20, {to(0)}),
        link(0x40, 10, 20, {to(3, 10), to(4)}),
        link(0x40, 10, 20, {to(5)}),
        link(0x40, 10, 20, {to(5)}),
        link(0x40, 10, 20),
    };
    // 0 -> 1: 40 x (17 + 0 + 1 + 2) = 800, + 3,600.
    EXPECT_EQ(datakit::referenceMoveCost({b}, id(3, 0), 0).cost, 800u + 3600);
    // 2 -> 3: 40 x (36 + 1) = 1,480.
    EXPECT_EQ(datakit::referenceMoveCost({b}, id(3, 2), 0).cost, 1480u);
    // 2 -> 4: 1,440; both 3 and 4 lead on to 5 at equal cost, so 2 -> 5 is not unique when the
    // two are priced alike.
    const auto p = datakit::referenceShortestPath({b}, id(3, 2), {id(3, 5)});
    EXPECT_EQ(p.links, (std::vector<LinkId>{id(3, 2), id(3, 4), id(3, 5)}));
    EXPECT_TRUE(p.unique);
    b.links[2].connections[0].turnCode = 0;
    const auto tie = datakit::referenceShortestPath({b}, id(3, 2), {id(3, 5)});
    EXPECT_EQ(tie.cost, 1440u + 144);
    EXPECT_FALSE(tie.unique);

    EXPECT_THROW(datakit::referenceShortestPath({b}, id(3, 9), {id(3, 5)}), std::invalid_argument);
    EXPECT_THROW(datakit::referenceMoveCost({b}, id(3, 5), 0), std::invalid_argument);
}

TEST(ReferencePath, CostCodes) {
    EXPECT_EQ(datakit::referenceEncodeCost(2047), 0x07FF);
    EXPECT_EQ(datakit::referenceEncodeCost(2048), 0x0C00);
    EXPECT_EQ(datakit::referenceEncodeCost(4095), 0x0FFF);
    EXPECT_EQ(datakit::referenceEncodeCost(0x3FF80), 0x3FFF);
    EXPECT_EQ(datakit::referenceEncodeCost(0x3FF81), 0x3FFF);
    EXPECT_EQ(datakit::referenceDecodeCost(0x3FFF), 262016u);
    EXPECT_EQ(datakit::referenceDecodeCost(0xCC00), 2048u);  // bits 14-15 ignored
}

}  // namespace
