// Tests of what the synthetic route data set gives the drawing of a route: shape points of the
// roads, crossing names of the crossings and the reference geometry of a path, decoded from the
// written bytes by the layouts of the block formats.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "platform/text.h"

namespace {

using datakit::AbsPoint;
using datakit::Bytes;
using datakit::RoadNode;

datakit::GridSpec grid(bool shapePoints) {
    datakit::GridSpec spec;
    spec.frame.meshesX = 3;
    spec.frame.meshesY = 2;
    spec.spacing = 640;
    spec.shapePoints = shapePoints;
    return spec;
}

std::uint32_t roadBetween(const datakit::RoadGraph& g, RoadNode a, RoadNode b) {
    for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
        const auto &p = g.nodes[g.roads[r].from], &q = g.nodes[g.roads[r].to];
        if ((p.x == a.x && p.y == a.y && q.x == b.x && q.y == b.y) ||
            (p.x == b.x && p.y == b.y && q.x == a.x && q.y == a.y))
            return r;
    }
    throw std::logic_error("no such road");
}

// A frame position of the default frame (primary mesh 39, 53; secondary 2, 2) as an absolute
// point: 64 units per detailed unit.
AbsPoint abs(std::int32_t x, std::int32_t y) {
    return {(100 + 39) * 1310720 + (2 * 2560 + x) * 64,
            90 * 1966080 + 53 * 1310720 + (2 * 2560 + y) * 64};
}

std::uint16_t wordAt(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A level-1 point word p of a record with key (keyHigh, keyLow) and sub-record cell word `cell`
// as a frame position of the default frame: its detailed mesh (cell x = ((p & 0xFF) >> 5) +
// (cell & 0xF0) | keyHigh, cell y = (cell & 0x0F) << 4 | p >> 13 | keyLow, each (primary x 8 +
// secondary) << 4 | sub) and its place in it ((p & 31) and ((p >> 8) & 31) steps of 512 / 31).
RoadNode upperPoint(std::uint16_t keyHigh, std::uint16_t keyLow, std::uint16_t cell,
                    std::uint16_t p) {
    const unsigned cellX = (((p & 0xFF) >> 5) + (cell & 0xF0)) | keyHigh;
    const unsigned cellY = ((cell & 0x0F) << 4 | p >> 13) | keyLow;
    const int col =
        static_cast<int>((cellX >> 4) - (39 * 8 + 2)) * 5 + static_cast<int>(cellX & 15);
    const int row =
        static_cast<int>((cellY >> 4) - (53 * 8 + 2)) * 5 + static_cast<int>(cellY & 15);
    return {col * 512 + (p & 31) * 512 / 31, row * 512 + ((p >> 8) & 31) * 512 / 31};
}

// The path east along the first row: (320, 320) -> (960, 320) -> (1600, 320); it crosses the
// detailed mesh edges at x = 512 and 1,024 and 1,536.
TEST(SyntheticShape, StraightRoadsGiveTheirNodesAndMeshCrossings) {
    const auto g = datakit::makeGridGraph(grid(false));
    const auto data = datakit::buildSyntheticRouteData(g);
    const std::uint32_t r0 = roadBetween(g, {320, 320}, {960, 320}),
                        r1 = roadBetween(g, {960, 320}, {1600, 320});
    const bool f0 = g.nodes[g.roads[r0].from].x == 320, f1 = g.nodes[g.roads[r1].from].x == 960;
    const std::vector<AbsPoint> east = {abs(320, 320),  abs(512, 320),  abs(960, 320),
                                        abs(1024, 320), abs(1536, 320), abs(1600, 320)};
    EXPECT_EQ(datakit::referenceRouteShape(g, data, {{r0, f0}, {r1, f1}}), east);
    const std::vector<AbsPoint> west(east.rbegin(), east.rend());
    EXPECT_EQ(datakit::referenceRouteShape(g, data, {{r1, !f1}, {r0, !f0}}), west);
    EXPECT_THROW(datakit::referenceRouteShape(g, data, {{r1, f1}, {r0, f0}}),
                 std::invalid_argument);
    EXPECT_THROW(
        datakit::referenceRouteShape(g, data, {{static_cast<std::uint32_t>(g.roads.size()), true}}),
        std::invalid_argument);
    EXPECT_TRUE(datakit::referenceRouteShape(g, data, {}).empty());
}

// With shape points the road (320, 320) -> (960, 320) runs through (480, 320) and bends 20 units
// north at (640, 340); it crosses x = 512 on the bent part at y = 324. Its link length is that
// of the bent line, and its level-1 expansion record lists the same five points, each in the
// 31 steps of its detailed mesh.
TEST(SyntheticShape, ShapePointsBendTheRoadInEveryBlock) {
    const auto g = datakit::makeGridGraph(grid(true));
    const auto data = datakit::buildSyntheticRouteData(g);
    const std::uint32_t r = roadBetween(g, {320, 320}, {960, 320});
    const bool forward = g.nodes[g.roads[r].from].x == 320;
    ASSERT_TRUE(forward);
    const std::vector<RoadNode> line = {{320, 320}, {480, 320}, {512, 324}, {640, 340}, {960, 320}};
    std::vector<AbsPoint> want;
    for (const auto& p : line) want.push_back(abs(p.x, p.y));
    EXPECT_EQ(datakit::referenceRouteShape(g, data, {{r, true}}), want);

    // Link length in 4-metre units of the bent line (2,260 by 1,848 metres a detailed mesh).
    double m = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const double dx = (line[i + 1].x - line[i].x) * 2260.0 / 512,
                     dy = (line[i + 1].y - line[i].y) * 1848.0 / 512;
        m += std::sqrt(dx * dx + dy * dy);
    }
    const auto id = data.link({r, true});
    const datakit::NetworkBlock* block = nullptr;
    for (const auto& n : data.set.networks)
        if (n.parcel == id.parcel) block = &n;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->links[id.link].length, std::lround(m / 4));

    // The level-1 record: table at byte 24, u32 key, u16 n, sub-records {cell, m, m points}.
    const datakit::RouteBlock* shape = nullptr;
    for (const auto& b : data.set.blocks)
        if (b.kind == datakit::routeFullKind(datakit::kKindShapeBase) &&
            b.key == datakit::blockCacheKey(datakit::kKindShapeBase, id.parcel))
            shape = &b;
    ASSERT_NE(shape, nullptr);
    const Bytes& s = shape->data;
    const std::uint16_t offset = wordAt(s, 24 + 2 * id.link);
    ASSERT_EQ(offset % 2, 0) << "the forward link reads its record forward";
    std::size_t at = 2u * offset;
    const std::uint16_t keyLow = wordAt(s, at), keyHigh = wordAt(s, at + 2);
    ASSERT_EQ(wordAt(s, at + 4), 1);
    const std::uint16_t cell = wordAt(s, at + 6), count = wordAt(s, at + 8);
    ASSERT_EQ(count, line.size());
    at += 10;
    for (std::size_t i = 0; i < count; ++i, at += 2) {
        const RoadNode q = upperPoint(keyHigh, keyLow, cell, wordAt(s, at));
        EXPECT_LE(std::abs(q.x - line[i].x), 17) << i;
        EXPECT_LE(std::abs(q.y - line[i].y), 17) << i;
    }
}

// A path of the reference search, turned into directed roads, draws a connected line. The search
// runs against the direction of travel (a link's connections lead into it), so its path from the
// seed link (320, 320) -> (320, 960) is driven in reverse, from (6720, 4160) -> (7360, 4160) on.
TEST(SyntheticShape, ReferencePathHasAConnectedShape) {
    const auto g = datakit::makeGridGraph(grid(true));
    const auto data = datakit::buildSyntheticRouteData(g);
    const std::uint32_t a = roadBetween(g, {320, 320}, {320, 960}),
                        b = roadBetween(g, {6720, 4160}, {7360, 4160});
    const auto p =
        datakit::referenceShortestPath(data.set.networks, data.link({a, true}),
                                       {data.link({b, g.nodes[g.roads[b].from].x == 6720})});
    ASSERT_TRUE(p.found);
    std::vector<datakit::DirectedRoad> roads;
    for (auto l = p.links.rbegin(); l != p.links.rend(); ++l) roads.push_back(data.road(*l));
    for (std::size_t i = 0; i < roads.size(); ++i)
        EXPECT_EQ(data.link(roads[i]), p.links[roads.size() - 1 - i]);
    const auto shape = datakit::referenceRouteShape(g, data, roads);
    ASSERT_GE(shape.size(), 3 * roads.size());
    EXPECT_EQ(shape.front(), abs(6720, 4160));
    EXPECT_EQ(shape.back(), abs(320, 960));
    for (std::size_t i = 0; i + 1 < shape.size(); ++i) {
        EXPECT_FALSE(shape[i] == shape[i + 1]) << i;
        // No step longer than a road between crossings.
        EXPECT_LE(std::abs(shape[i + 1].x - shape[i].x) + std::abs(shape[i + 1].y - shape[i].y),
                  640 * 64)
            << i;
    }
    EXPECT_THROW(data.road({datakit::kKindBaseNetwork, 0x3FFF, 0}), std::invalid_argument);
}

// The crossing name of a point: the y field of yWord bit 14 after the x fields (and the three
// turn-regulation words of bit 15) is an attribute pair, or leads to a list of pairs; the pair
// of kind 0x10 names a target 0x9F00, a length byte and the name.
std::optional<std::string> nameAt(const Bytes& b, std::size_t directory, std::size_t point) {
    const std::uint16_t xw = wordAt(b, point), yw = wordAt(b, point + 2);
    if (!(yw & 0x4000)) return std::nullopt;
    std::size_t at =
        point + 4 + 2 * std::popcount(static_cast<unsigned>(xw >> 10)) + (yw & 0x8000 ? 6 : 0);
    const std::uint16_t low = wordAt(b, at), high = wordAt(b, at + 2);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
    if ((high & 0xC0) == 0x80) {
        std::size_t list = directory + 2 * (low | (high & 3u) << 16);
        for (unsigned i = 0; i < ((high >> 8) & 0x7F) && i < 16; ++i) {
            const std::uint16_t l = wordAt(b, list), h = wordAt(b, list + 2);
            pairs.push_back({l, h});
            list += (h & 0xC0) == 0xC0 ? 6 : 4;
        }
    } else {
        pairs.push_back({low, high});
    }
    for (const auto& [l, h] : pairs) {
        if ((h & 0xC0) == 0 || ((h >> 8) & 0x7F) != 0x10) continue;
        const std::size_t target = directory + 2 * (l | (h & 3u) << 16);
        if (wordAt(b, target) != 0x9F00) continue;
        return std::string(b.begin() + static_cast<long>(target) + 3,
                           b.begin() + static_cast<long>(target) + 3 + b[target + 2]);
    }
    return std::nullopt;
}

// Every crossing of the grid is named on exactly one of its points in each detailed and coarse
// block that holds it, with both forms of the field, and the names as the grid gives them.
TEST(SyntheticShape, CrossingNamesOnOnePointOfEachNode) {
    auto spec = grid(true);
    spec.crossingNames = true;
    const auto g = datakit::makeGridGraph(spec);
    ASSERT_EQ(g.crossingNames.size(), 12u * 8);
    // The crossing (320, 320) is node 0 with (i + j) % 4 = 0; (960, 320) has 1, (1600, 320) 2.
    EXPECT_EQ(g.crossingNames.at(0), plat::Sjis("本町一丁目0"));
    EXPECT_EQ(g.crossingNames.at(1), plat::Sjis("東京駅八重洲口前交差点1"));
    const std::string cut = g.crossingNames.at(2);
    EXPECT_EQ(cut, plat::Sjis("国道1号日比谷交差点前2"));
    EXPECT_TRUE(plat::IsCp932LeadByte(static_cast<unsigned char>(cut[15])));
    EXPECT_EQ(plat::Cp932CutLength(cut, 16), 15u);
    EXPECT_EQ(g.crossingNames.at(3), plat::Sjis("ｶｽﾐｶﾞｾｷ3"));

    const auto data = datakit::buildSyntheticRouteData(g);
    std::size_t listed = 0, own = 0;
    for (const auto* blocks : {&data.details, &data.coarse}) {
        for (const auto& block : *blocks) {
            datakit::DetailBlockLayout layout;
            const Bytes bytes = datakit::buildDetailBlock(block, &layout);
            std::map<std::uint32_t, int> names;  // node -> named points
            for (std::size_t gi = 0; gi < block.groups.size(); ++gi)
                for (std::size_t r = 0; r < block.groups[gi].links.size(); ++r)
                    for (std::size_t p = 0; p < block.groups[gi].links[r].points.size(); ++p) {
                        const auto& point = block.groups[gi].links[r].points[p];
                        const auto name = nameAt(bytes, layout.directory, layout.points[gi][r][p]);
                        if (!point.node || !g.crossingNames.count(*point.node)) {
                            EXPECT_FALSE(name.has_value());
                            continue;
                        }
                        names[*point.node] += 0;
                        if (!name) continue;
                        EXPECT_EQ(*name, g.crossingNames.at(*point.node));
                        ++names[*point.node];
                        (*point.node % 2 ? listed : own) += 1;
                    }
            for (const auto& [node, count] : names) EXPECT_EQ(count, 1) << node;
        }
    }
    EXPECT_GT(listed, 0u);
    EXPECT_GT(own, 0u);
}

}  // namespace

namespace {

datakit::GridSpec upperGrid() {
    auto spec = grid(false);
    spec.upperLevels = true;
    return spec;
}

const datakit::NetworkBlock& blockOf(const datakit::SyntheticRouteData& d, std::uint16_t kind,
                                     std::uint16_t parcel) {
    for (const auto& n : d.set.networks)
        if (n.kind == kind && n.parcel == parcel) return n;
    throw std::logic_error("no such block");
}

const Bytes& routeBlock(const datakit::SyntheticRouteData& d, std::uint16_t kind,
                        std::uint32_t key) {
    for (const auto& b : d.set.blocks)
        if (b.kind == datakit::routeFullKind(kind) && b.key == datakit::blockCacheKey(kind, key))
            return b.data;
    throw std::logic_error("no such route block");
}

// The highway (row 1, y = 960) has crossings H0 .. H11 at x = 320 + 640 i. Middle links run both
// ways between H0, H2, H4, H7, H9 and H11, top links between H2 and H9; each is its chain of
// highway roads (split at the secondary mesh edges x = 2,560 and 5,120), priced below them by
// its level for each road.
TEST(SyntheticUpperLevels, MiddleAndTopLinksAreChainsOfHighwayRoads) {
    const auto g = datakit::makeGridGraph(upperGrid());
    ASSERT_EQ(g.upperLinks.size(), 12u);
    const auto data = datakit::buildSyntheticRouteData(g);
    ASSERT_EQ(data.upperLinks.size(), 12u);
    const auto& middle = blockOf(data, datakit::kKindMiddleNetwork, 0x3F00);
    const auto& top = blockOf(data, datakit::kKindTopNetwork, 0x3F01);
    EXPECT_EQ(middle.links.size(), 10u);
    EXPECT_EQ(top.links.size(), 2u);
    for (std::size_t u = 0; u < g.upperLinks.size(); ++u) {
        const auto& id = data.upperLinks[u];
        EXPECT_EQ(id.kind, g.upperLinks[u].level == 1 ? datakit::kKindMiddleNetwork
                                                      : datakit::kKindTopNetwork);
        EXPECT_EQ(data.roadsOf(id), g.upperLinks[u].roads);
        std::uint32_t cost = 0, length = 0;
        for (const auto& d : g.upperLinks[u].roads) {
            const auto b = data.link(d);
            const auto& l = blockOf(data, datakit::kKindBaseNetwork, b.parcel).links[b.link];
            cost += l.cost;
            length += l.length;
            EXPECT_EQ(g.roads[d.road].highway, true);
        }
        const auto& l = (id.kind == datakit::kKindMiddleNetwork ? middle : top).links[id.link];
        EXPECT_EQ(l.cost, cost - g.upperLinks[u].level * g.upperLinks[u].roads.size()) << u;
        EXPECT_EQ(l.length, length) << u;
    }
    // The top link H2 -> H9: the roads of H2 .. H9, with the split at x = 5,120.
    const auto shape = datakit::referenceRouteShape(g, data, data.roadsOf(data.upperLinks[10]));
    EXPECT_EQ(shape.front(), abs(1600, 960));
    EXPECT_EQ(shape.back(), abs(6080, 960));
    EXPECT_THROW(data.roadsOf({datakit::kKindMiddleNetwork, 0x3F00, 10}), std::invalid_argument);

    // The corridor of the frame's primary mesh lists both upper parcels, the upper-parcel table
    // names the middle parcel (type 1), the size index sizes both blocks.
    const Bytes& upper = routeBlock(data, datakit::kKindUpperParcels, 0);
    const std::size_t at = 2u * wordAt(upper, 16);
    ASSERT_EQ(wordAt(upper, at), 1);
    EXPECT_EQ(wordAt(upper, at + 6) & 0xFF, 1);
    EXPECT_EQ(wordAt(upper, at + 8), 0x3F00);
    const Bytes& corridor = routeBlock(data, datakit::kKindCorridor, data.primaryKeys[0]);
    const std::size_t list = 2u * wordAt(corridor, 24);
    ASSERT_EQ(wordAt(corridor, list), 1);  // one record: the mesh itself
    ASSERT_EQ(wordAt(corridor, list + 6), 1);
    ASSERT_EQ(wordAt(corridor, list + 8), 2);
    const std::size_t parcels = 2u * wordAt(corridor, list + 10);
    EXPECT_EQ(wordAt(corridor, parcels), 0x3F00);
    EXPECT_EQ(wordAt(corridor, parcels + 2), 0x3F01);
    ASSERT_TRUE(data.set.sizeIndex);
    ASSERT_EQ(data.set.sizeIndex->middle.size(), 1u);
    ASSERT_EQ(data.set.sizeIndex->top.size(), 1u);
    EXPECT_EQ(data.set.sizeIndex->middle[0].key, 0x3F00u);
}

// The levels meet at their interchanges: the middle link H4 -> H7 is entered from the base
// links that end at H4 (not from the highway road it starts on), across into H4's parcel; the
// base roads north and south from H4 are entered from the middle links that end at H4, across
// into the middle parcel, but for the right turns that are banned at H4 (from the highway onto
// the vertical road), which hold for the middle links' last roads as well; the top link H2 -> H9
// from the middle link H0 -> H2. No base link meets the middle level at H2.
TEST(SyntheticUpperLevels, LevelsMeetAtTheirInterchanges) {
    const auto g = datakit::makeGridGraph(upperGrid());
    const auto data = datakit::buildSyntheticRouteData(g);
    const auto& middle = blockOf(data, datakit::kKindMiddleNetwork, 0x3F00);
    const auto& m47 = middle.links[data.upperLinks[4].link];  // H4 -> H7 east
    const std::uint32_t h4 = g.roads[g.upperLinks[4].roads.front().road].from;
    const auto base = data.link(g.upperLinks[4].roads.front());
    EXPECT_EQ(m47.adjacentMesh, base.parcel);
    std::set<std::uint16_t> entering;
    for (const auto& c : m47.connections)
        if (c.cross) entering.insert(c.target);
    std::set<std::uint16_t> endingAtH4;
    for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
        const auto& road = g.roads[r];
        if (road.local || r == g.upperLinks[4].roads.front().road) continue;
        if (road.to == h4) endingAtH4.insert(data.link({r, true}).link);
        if (road.from == h4 && !road.oneWay) endingAtH4.insert(data.link({r, false}).link);
    }
    EXPECT_EQ(entering, endingAtH4);
    std::set<std::uint16_t> own;
    for (const auto& c : m47.connections)
        if (!c.cross) own.insert(c.target);
    EXPECT_EQ(own, (std::set<std::uint16_t>{data.upperLinks[2].link}));  // H2 -> H4

    // The roads north and south from H4: the left turns from the highway.
    for (const auto& [northwards, from] : {std::pair{true, 2}, std::pair{false, 5}}) {
        std::uint32_t road = 0;
        for (std::uint32_t r = 0; r < g.roads.size(); ++r)
            if (g.nodes[g.roads[r].to].x == g.nodes[h4].x &&
                g.nodes[g.roads[r].from].x == g.nodes[h4].x &&
                (northwards ? g.roads[r].from == h4 : g.roads[r].to == h4))
                road = r;
        const auto id = data.link({road, northwards});
        const auto& up = blockOf(data, datakit::kKindBaseNetwork, id.parcel).links[id.link];
        EXPECT_EQ(up.adjacentMesh, 0x4000 | 0x3F00);
        std::set<std::uint16_t> fromMiddle;
        for (const auto& c : up.connections)
            if (c.cross) fromMiddle.insert(c.target);
        EXPECT_EQ(fromMiddle, (std::set<std::uint16_t>{data.upperLinks[from].link})) << northwards;
    }

    const auto& t29 =
        blockOf(data, datakit::kKindTopNetwork, 0x3F01).links[data.upperLinks[10].link];
    EXPECT_EQ(t29.adjacentMesh, 0x4000 | 0x3F00);
    ASSERT_EQ(t29.connections.size(), 1u);
    EXPECT_TRUE(t29.connections[0].cross);
    EXPECT_EQ(t29.connections[0].target, data.upperLinks[0].link);  // H0 -> H2

    const std::uint32_t h2 = g.roads[g.upperLinks[2].roads.front().road].from;
    for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
        if (g.roads[r].local || g.roads[r].from != h2) continue;
        const auto b = data.link({r, true});
        EXPECT_NE(blockOf(data, datakit::kKindBaseNetwork, b.parcel).links[b.link].adjacentMesh,
                  0x4000 | 0x3F00)
            << r;
    }
}

// The expansion blocks of the middle level, read as their layout says: the table of word
// offsets at byte 24; the level-2 record of H0 -> H2 lists its base links by parcel with their
// lengths; its reverse H2 -> H0 reads the same record backward, whose links + 1 are the reverse
// road's links; the level-1 record draws the chain's points within a step of 512 / 31.
TEST(SyntheticUpperLevels, ExpansionRecordsOfTheUpperLinks) {
    const auto g = datakit::makeGridGraph(upperGrid());
    const auto data = datakit::buildSyntheticRouteData(g);
    const Bytes& level2 = routeBlock(data, datakit::kKindExpansion, 0x3F00);
    const Bytes& level1 = routeBlock(data, datakit::kKindShapeUpper, 0x3F00);
    EXPECT_EQ(wordAt(level2, 2), 0x2110);
    EXPECT_EQ(wordAt(level1, 2), 0x2108);
    EXPECT_EQ(wordAt(level2, 16), 10);
    const auto& east = g.upperLinks[0];
    const std::uint16_t forward = wordAt(level2, 24 + 2 * data.upperLinks[0].link);
    const std::uint16_t backward = wordAt(level2, 24 + 2 * data.upperLinks[1].link);
    ASSERT_EQ(forward % 2, 0);
    EXPECT_EQ(backward, forward + 1);
    std::size_t at = 2u * forward;
    ASSERT_EQ(wordAt(level2, at), 1);  // one base parcel: H0 .. H2 lie in the first mesh
    EXPECT_EQ(wordAt(level2, at + 2), data.link(east.roads[0]).parcel);
    ASSERT_EQ(wordAt(level2, at + 4), east.roads.size());
    for (std::size_t i = 0; i < east.roads.size(); ++i) {
        const auto id = data.link(east.roads[i]);
        EXPECT_EQ(wordAt(level2, at + 6 + 4 * i), id.link);
        EXPECT_EQ(wordAt(level2, at + 8 + 4 * i),
                  blockOf(data, datakit::kKindBaseNetwork, id.parcel).links[id.link].length);
        // Backward: the reverse link of the same road.
        EXPECT_EQ(data.link(g.upperLinks[1].roads[east.roads.size() - 1 - i]).link, id.link + 1);
    }

    const std::uint16_t shapeAt = wordAt(level1, 24 + 2 * data.upperLinks[0].link);
    at = 2u * shapeAt;
    const std::uint16_t keyLow = wordAt(level1, at), keyHigh = wordAt(level1, at + 2);
    ASSERT_EQ(wordAt(level1, at + 4), 1);
    const std::uint16_t cell = wordAt(level1, at + 6), count = wordAt(level1, at + 8);
    const auto shape = datakit::referenceRouteShape(g, data, east.roads);
    ASSERT_EQ(count, shape.size());
    for (std::size_t i = 0; i < count; ++i) {
        const RoadNode q = upperPoint(keyHigh, keyLow, cell, wordAt(level1, at + 10 + 2 * i));
        const AbsPoint a = abs(q.x, q.y);
        EXPECT_LE(std::abs(a.x - shape[i].x), 17 * 64) << i;
        EXPECT_LE(std::abs(a.y - shape[i].y), 17 * 64) << i;
    }
}

// A long route climbs the hierarchy: from the road that arrives at H0 from the south to the
// road that leaves H11 northwards, the reference search over all three levels takes H0 -> H2
// on the middle level, H2 -> H9 on the top level and H9 -> H11 on the middle level; its roads
// are those of the cheapest route over the base level alone. (The search runs from the
// destination, so its path is read backwards.)
TEST(SyntheticUpperLevels, LongRouteClimbsTheHierarchy) {
    const auto g = datakit::makeGridGraph(upperGrid());
    const auto data = datakit::buildSyntheticRouteData(g);
    const auto origin = data.link({roadBetween(g, {320, 320}, {320, 960}), true});
    const auto goal = data.link({roadBetween(g, {7360, 960}, {7360, 1600}), true});
    const auto all = datakit::referenceShortestPath(data.set.networks, goal, {origin});
    ASSERT_TRUE(all.found);
    std::vector<datakit::LinkId> travel(all.links.rbegin(), all.links.rend());
    const std::vector<datakit::LinkId> want = {origin, data.upperLinks[0], data.upperLinks[10],
                                               data.upperLinks[8], goal};
    EXPECT_EQ(travel, want);
    EXPECT_TRUE(all.unique);

    std::vector<datakit::NetworkBlock> base;
    for (const auto& n : data.set.networks)
        if (n.kind == datakit::kKindBaseNetwork) base.push_back(n);
    const auto low = datakit::referenceShortestPath(base, goal, {origin});
    ASSERT_TRUE(low.found);
    std::vector<datakit::DirectedRoad> lowRoads, highRoads;
    for (auto l = low.links.rbegin(); l != low.links.rend(); ++l) lowRoads.push_back(data.road(*l));
    for (const auto& l : travel)
        for (const auto& d : data.roadsOf(l)) highRoads.push_back(d);
    EXPECT_EQ(highRoads, lowRoads);
}

TEST(SyntheticUpperLevels, RefusesUpperLinksTheDataCannotHold) {
    const auto g = datakit::makeGridGraph(upperGrid());
    const std::vector<std::pair<const char*, std::function<void(datakit::RoadGraph&)>>> cases = {
        {"level 3", [](auto& x) { x.upperLinks[0].level = 3; }},
        {"no roads", [](auto& x) { x.upperLinks[0].roads.clear(); }},
        {"roads that do not meet",
         [](auto& x) { std::swap(x.upperLinks[0].roads.front(), x.upperLinks[0].roads.back()); }},
        {"a local road",
         [](auto& x) {
             for (std::uint32_t r = 0; r < x.roads.size(); ++r)
                 if (x.roads[r].local) x.upperLinks[0].roads = {{r, true}};
         }},
        {"middle parcel among the base parcels",
         [](auto& x) { x.frame.middleParcel = x.frame.firstParcel + 1; }},
        {"middle and top parcel alike", [](auto& x) { x.frame.topParcel = x.frame.middleParcel; }},
        {"base and top links meeting a middle link at one node",
         [](auto& x) { x.middleInterchanges.insert(*x.topInterchanges.begin()); }},
    };
    EXPECT_NO_THROW(datakit::buildSyntheticRouteData(g));
    for (const auto& [what, change] : cases) {
        auto x = g;
        change(x);
        EXPECT_THROW(datakit::buildSyntheticRouteData(x), std::invalid_argument) << what;
    }
    auto small = upperGrid();
    small.frame.meshesX = 2;  // eight crossings along the highway
    EXPECT_THROW(datakit::makeGridGraph(small), std::invalid_argument);
}

}  // namespace

namespace {

// The grid's tolls: gate i + 1 at Hi, the fare from Ha to Hb 100 + 50 |a - b| times the body's
// percentage, found the way the fare block's layout says: the group at word 8's offset, the
// exit's place in the gate list at word 9's offset, the fare at (exit - 1) x n + (entrance - 1).
TEST(SyntheticTolls, FareBlocksGateNamesAndGateLinks) {
    auto spec = grid(false);
    spec.tolls = true;
    const auto g = datakit::makeGridGraph(spec);
    ASSERT_EQ(g.tollGates.size(), 12u);
    EXPECT_EQ(g.tollGates[1].name, plat::Sjis("1号東京中央入口"));
    EXPECT_EQ(plat::Cp932CutLength(g.tollGates[1].name, 12), 11u);
    EXPECT_EQ(g.tollGates[5].name, plat::Sjis("第5料金所"));
    const auto data = datakit::buildSyntheticRouteData(g);
    EXPECT_EQ(data.set.tollBodies.size(), 5u);  // bodies 5 and 6 have no data

    const auto find = [&](int body, std::uint32_t kind, std::uint32_t key) -> const Bytes& {
        for (const auto& b : data.set.tollBodies.at(body))
            if (b.kind == kind && b.key == key) return b.data;
        throw std::logic_error("no such toll block");
    };
    // Body 1 (80 %), from H2 (gate 3) to H9 (gate 10): (100 + 350) x 0.8 = 360.
    const Bytes& fares = find(1, 0x51293, 0x60000003);
    EXPECT_EQ(wordAt(fares, 0), 5);
    EXPECT_EQ(wordAt(fares, 2), 0x1293);
    const std::size_t gates = 2u * wordAt(fares, 18);
    ASSERT_EQ(wordAt(fares, gates), 12);
    std::size_t exit = 0;
    for (std::size_t i = 0; i < 12; ++i)
        if (wordAt(fares, gates + 2 + 2 * i) == 10) exit = i + 1;
    ASSERT_EQ(exit, 10u);
    const std::size_t groups = 2u * wordAt(fares, 16);
    ASSERT_EQ(wordAt(fares, groups), 1);
    const std::uint16_t n = wordAt(fares, groups + 2), entrance = wordAt(fares, groups + 4),
                        e = wordAt(fares, groups + 6);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(entrance, 3);
    const std::size_t table = groups + 8 + 10u * e;
    EXPECT_EQ(wordAt(fares, table + 2 * ((exit - 1) * n + (entrance - 1))), 360);
    EXPECT_EQ(wordAt(fares, table + 2 * ((3 - 1) * n + (entrance - 1))), 0xFFFF);  // to itself
    // The group's entries name every highway road with its two links.
    std::set<std::pair<std::uint16_t, std::uint16_t>> listed;
    for (std::size_t i = 0; i < e; ++i) {
        listed.insert(
            {wordAt(fares, groups + 8 + 10 * i + 2), wordAt(fares, groups + 8 + 10 * i + 4)});
        listed.insert(
            {wordAt(fares, groups + 8 + 10 * i + 6), wordAt(fares, groups + 8 + 10 * i + 8)});
    }
    const std::uint32_t h2h3 = roadBetween(g, {1600, 960}, {2240, 960});
    EXPECT_TRUE(listed.count({data.link({h2h3, true}).parcel, data.link({h2h3, true}).link}));
    EXPECT_TRUE(listed.count({data.link({h2h3, false}).parcel, data.link({h2h3, false}).link}));

    // Gate names under the gate's id; the line name under key 1.
    const Bytes& name = find(0, 0x51291, 2u << 16);
    EXPECT_EQ(wordAt(name, 24), 1);  // word 12: one pair
    EXPECT_EQ(wordAt(name, 28), 2);  // word 14: the gate id, then the name's word offset
    const std::size_t at = 2u * wordAt(name, 30);
    EXPECT_EQ(std::string(name.begin() + static_cast<long>(at) + 1,
                          name.begin() + static_cast<long>(at) + 1 + name[at]),
              g.tollGates[1].name);

    // The gate-to-link table of H2's parcel: the road H2 -> H3 is an entrance of gate 3 eastwards
    // and an exit of gate 3 westwards; the keys ascend.
    const auto east = data.link({h2h3, true}), west = data.link({h2h3, false});
    const Bytes& links = find(4, 0x51221, static_cast<std::uint32_t>(east.parcel) << 16);
    const std::uint16_t count = wordAt(links, 24);
    std::set<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = 28 + 8 * i;
        if (i) {
            EXPECT_LE(wordAt(links, p - 8), wordAt(links, p));
        }
        entries.insert({wordAt(links, p), wordAt(links, p + 2), wordAt(links, p + 6)});
    }
    EXPECT_TRUE(entries.count({east.link, 3, 0xC000}));
    EXPECT_TRUE(entries.count({west.link, 3, 0x3000}));
    EXPECT_FALSE(entries.count({east.link, 3, 0x3000}));

    // Without gates: the line names alone, in all seven bodies.
    const auto plain = datakit::buildSyntheticRouteData(datakit::makeGridGraph(grid(false)));
    EXPECT_EQ(plain.set.tollBodies.size(), 7u);
    for (const auto& [body, blocks] : plain.set.tollBodies) EXPECT_EQ(blocks.size(), 1u) << body;
}

TEST(SyntheticTolls, RefusesTollsTheDataCannotHold) {
    auto spec = grid(false);
    spec.tolls = true;
    const auto g = datakit::makeGridGraph(spec);
    const std::vector<std::pair<const char*, std::function<void(datakit::RoadGraph&)>>> cases = {
        {"a fare row short", [](auto& x) { x.tollFares[0].pop_back(); }},
        {"a fare row missing", [](auto& x) { x.tollFares.pop_back(); }},
        {"two gates at one node", [](auto& x) { x.tollGates[1].node = x.tollGates[0].node; }},
        {"a gate off the toll roads", [](auto& x) { x.tollGates[0].node = x.roads[0].from; }},
        {"a fare beyond 16 bits", [](auto& x) { x.tollFares[0][1] = 60000; }},
        {"a gate name of 256 bytes", [](auto& x) { x.tollGates[0].name = std::string(256, 'a'); }},
    };
    EXPECT_NO_THROW(datakit::buildSyntheticRouteData(g));
    for (const auto& [what, change] : cases) {
        auto x = g;
        change(x);
        EXPECT_THROW(datakit::buildSyntheticRouteData(x), std::invalid_argument) << what;
    }
}

}  // namespace
