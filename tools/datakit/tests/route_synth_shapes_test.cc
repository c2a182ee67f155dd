// Tests of what the synthetic route data set gives the drawing of a route: shape points of the
// roads, crossing names of the crossings and the reference geometry of a path, decoded from the
// written bytes by the layouts of the block formats.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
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
        if ((p.x == a.x && p.y == a.y && q.x == b.x && q.y == b.y) || (p.x == b.x && p.y == b.y && q.x == a.x && q.y == a.y))
            return r;
    }
    throw std::logic_error("no such road");
}

// A frame position of the default frame (primary mesh 39, 53; secondary 2, 2) as an absolute
// point: 64 units per detailed unit.
AbsPoint abs(std::int32_t x, std::int32_t y) {
    return {(100 + 39) * 1310720 + (2 * 2560 + x) * 64, 90 * 1966080 + 53 * 1310720 + (2 * 2560 + y) * 64};
}

std::uint16_t wordAt(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// The path east along the first row: (320, 320) -> (960, 320) -> (1600, 320); it crosses the
// detailed mesh edges at x = 512 and 1,024 and 1,536.
TEST(SyntheticShape, StraightRoadsGiveTheirNodesAndMeshCrossings) {
    const auto g = datakit::makeGridGraph(grid(false));
    const auto data = datakit::buildSyntheticRouteData(g);
    const std::uint32_t r0 = roadBetween(g, {320, 320}, {960, 320}), r1 = roadBetween(g, {960, 320}, {1600, 320});
    const bool f0 = g.nodes[g.roads[r0].from].x == 320, f1 = g.nodes[g.roads[r1].from].x == 960;
    const std::vector<AbsPoint> east = {abs(320, 320),  abs(512, 320),  abs(960, 320),
                                        abs(1024, 320), abs(1536, 320), abs(1600, 320)};
    EXPECT_EQ(datakit::referenceRouteShape(g, data, {{r0, f0}, {r1, f1}}), east);
    const std::vector<AbsPoint> west(east.rbegin(), east.rend());
    EXPECT_EQ(datakit::referenceRouteShape(g, data, {{r1, !f1}, {r0, !f0}}), west);
    EXPECT_THROW(datakit::referenceRouteShape(g, data, {{r1, f1}, {r0, f0}}), std::invalid_argument);
    EXPECT_THROW(datakit::referenceRouteShape(g, data, {{static_cast<std::uint32_t>(g.roads.size()), true}}),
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
        const double dx = (line[i + 1].x - line[i].x) * 2260.0 / 512, dy = (line[i + 1].y - line[i].y) * 1848.0 / 512;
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
        const std::uint16_t p = wordAt(s, at);
        const unsigned cellX = (((p & 0xFF) >> 5) + (cell & 0xF0)) | keyHigh;
        const unsigned cellY = ((cell & 0x0F) << 4 | p >> 13) | keyLow;
        // Detailed mesh words of the frame: (primary x 8 + secondary) << 4 | sub.
        const int col = static_cast<int>((cellX >> 4) - (39 * 8 + 2)) * 5 + static_cast<int>(cellX & 15);
        const int row = static_cast<int>((cellY >> 4) - (53 * 8 + 2)) * 5 + static_cast<int>(cellY & 15);
        const int x = col * 512 + (p & 31) * 512 / 31, y = row * 512 + ((p >> 8) & 31) * 512 / 31;
        EXPECT_LE(std::abs(x - line[i].x), 17) << i;
        EXPECT_LE(std::abs(y - line[i].y), 17) << i;
    }
}

// A path of the reference search, turned into directed roads, draws a connected line. The search
// runs against the direction of travel (a link's connections lead into it), so its path from the
// seed link (320, 320) -> (320, 960) is driven in reverse, from (6720, 4160) -> (7360, 4160) on.
TEST(SyntheticShape, ReferencePathHasAConnectedShape) {
    const auto g = datakit::makeGridGraph(grid(true));
    const auto data = datakit::buildSyntheticRouteData(g);
    const std::uint32_t a = roadBetween(g, {320, 320}, {320, 960}), b = roadBetween(g, {6720, 4160}, {7360, 4160});
    const auto p = datakit::referenceShortestPath(data.set.networks, data.link({a, true}),
                                                  {data.link({b, g.nodes[g.roads[b].from].x == 6720})});
    ASSERT_TRUE(p.found);
    std::vector<datakit::DirectedRoad> roads;
    for (auto l = p.links.rbegin(); l != p.links.rend(); ++l) roads.push_back(data.road(*l));
    for (std::size_t i = 0; i < roads.size(); ++i) EXPECT_EQ(data.link(roads[i]), p.links[roads.size() - 1 - i]);
    const auto shape = datakit::referenceRouteShape(g, data, roads);
    ASSERT_GE(shape.size(), 3 * roads.size());
    EXPECT_EQ(shape.front(), abs(6720, 4160));
    EXPECT_EQ(shape.back(), abs(320, 960));
    for (std::size_t i = 0; i + 1 < shape.size(); ++i) {
        EXPECT_FALSE(shape[i] == shape[i + 1]) << i;
        // No step longer than a road between crossings.
        EXPECT_LE(std::abs(shape[i + 1].x - shape[i].x) + std::abs(shape[i + 1].y - shape[i].y), 640 * 64) << i;
    }
    EXPECT_THROW(data.road({datakit::kKindBaseNetwork, 0x3FFF, 0}), std::invalid_argument);
}

// The crossing name of a point: the y field of yWord bit 14 after the x fields (and the three
// turn-regulation words of bit 15) is an attribute pair, or leads to a list of pairs; the pair
// of kind 0x10 names a target 0x9F00, a length byte and the name.
std::optional<std::string> nameAt(const Bytes& b, std::size_t directory, std::size_t point) {
    const std::uint16_t xw = wordAt(b, point), yw = wordAt(b, point + 2);
    if (!(yw & 0x4000)) return std::nullopt;
    std::size_t at = point + 4 + 2 * std::popcount(static_cast<unsigned>(xw >> 10)) + (yw & 0x8000 ? 6 : 0);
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
        return std::string(b.begin() + static_cast<long>(target) + 3, b.begin() + static_cast<long>(target) + 3 + b[target + 2]);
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
