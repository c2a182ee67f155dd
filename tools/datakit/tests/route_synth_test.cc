// Tests of the synthetic route data set, read back through the route data store.
#include "datakit/route_synth.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../../geodata/tests/volume_fixture.h"
#include "datakit/route_reference.h"
#include "store/block_cache.h"

namespace {

using datakit::ByteReader;
using datakit::Bytes;
using datakit::LinkId;

using TempFolder = volfix::TempDir;

std::uint16_t wordAt(const std::uint8_t* p, std::size_t w) { return static_cast<std::uint16_t>(p[2 * w] | p[2 * w + 1] << 8); }

struct Opened {
    std::uint16_t slot = rte::kCacheNoSlot;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// A block through the route data store, as the search asks for it: its full kind and the
// store's key (the normalised mesh key with its halves swapped).
std::optional<Opened> open(std::uint16_t kind, std::uint32_t meshKey) {
    Opened o;
    void* data = nullptr;
    if (rte::RteOpenBlock(datakit::routeFullKind(kind), datakit::blockCacheKey(kind, meshKey), &o.slot, &data) != 0)
        return std::nullopt;
    rte::RteCacheSlot rec;
    rte::RteCacheGetSlot(o.slot, &rec);
    o.data = static_cast<const std::uint8_t*>(data);
    o.size = rec.size;
    return o;
}

datakit::GridSpec smallGrid() {
    datakit::GridSpec spec;
    spec.frame.meshesX = 3;
    spec.frame.meshesY = 2;
    spec.spacing = 640;
    return spec;
}

TEST(SyntheticGrid, RoadsClassesOneWaysAndBans) {
    const auto g = datakit::makeGridGraph(smallGrid());
    // 12 x 8 crossings; horizontal roads split at the two inner mesh columns, vertical ones at
    // the inner mesh row.
    const std::size_t crossings = 12 * 8;
    const std::size_t horizontal = 8 * 11 + 8 * 2, vertical = 12 * 7 + 12 * 1;
    std::size_t highways = 0, oneWays = 0, local = 0;
    for (const auto& r : g.roads) {
        if (r.local) {
            ++local;
            EXPECT_EQ(r.roadClass, 9u);
            EXPECT_EQ(g.nodes[r.to].x - g.nodes[r.from].x, 160);
            EXPECT_EQ(g.nodes[r.to].y - g.nodes[r.from].y, 160);
            continue;
        }
        highways += r.highway;
        oneWays += r.oneWay;
        if (r.highway) {
            EXPECT_EQ(r.roadClass, 1u);
        }
        EXPECT_LE(r.roadClass, 10u);
    }
    ASSERT_EQ(g.roads.size() - local, horizontal + vertical);
    EXPECT_GT(local, 0u);
    EXPECT_EQ(g.nodes.size(), crossings + 8 * 2 + 12 + local);
    EXPECT_EQ(highways, 11u + 2);
    // Horizontal rows 2 and 5 westwards, vertical columns 2, 5, 8 and 11 northwards.
    EXPECT_EQ(oneWays, 2u * 13 + 4 * 8);
    for (const auto& r : g.roads) {
        if (!r.oneWay) continue;
        const auto &a = g.nodes[r.from], &b = g.nodes[r.to];
        EXPECT_TRUE((a.y == b.y && b.x < a.x) || (a.x == b.x && b.y > a.y));
    }
    EXPECT_FALSE(g.bans.empty());
    EXPECT_EQ(g.closures.size(), 1u);
    EXPECT_THROW(datakit::makeGridGraph({{}, 600}), std::invalid_argument);

    // Each feature can be left out: a plain grid of two-way roads.
    auto spec = smallGrid();
    spec.highwayRow = 99;
    spec.oneWays = spec.turnBans = spec.localRoads = spec.closures = false;
    const auto plain = datakit::makeGridGraph(spec);
    EXPECT_EQ(plain.roads.size(), horizontal + vertical);
    for (const auto& r : plain.roads) EXPECT_FALSE(r.oneWay || r.highway || r.local);
    EXPECT_TRUE(plain.bans.empty());
    EXPECT_TRUE(plain.closures.empty());
}

TEST(SyntheticData, NetworkMatchesTheGraph) {
    const auto g = datakit::makeGridGraph(smallGrid());
    const auto data = datakit::buildSyntheticRouteData(g);
    ASSERT_EQ(data.set.networks.size(), 6u);
    std::size_t links = 0;
    for (const auto& r : g.roads) links += r.local ? 0 : r.oneWay ? 1 : 2;
    std::size_t written = 0;
    for (const auto& n : data.set.networks) written += n.links.size();
    EXPECT_EQ(written, links);

    // Every link's connections name links that end where it starts (the links that lead into
    // it), never its own road and never through a banned turn; a one-way road has no second link.
    std::map<LinkId, std::pair<std::uint32_t, bool>> roadOf;  // link -> (road, forward)
    for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
        const auto& rl = data.roads[r];
        EXPECT_EQ(rl.network, !g.roads[r].local);
        if (!rl.network) {
            EXPECT_THROW(data.link({r, true}), std::invalid_argument);
            continue;
        }
        roadOf[{0x3206, rl.parcel, rl.forward}] = {r, true};
        if (rl.backward) roadOf[{0x3206, rl.parcel, *rl.backward}] = {r, false};
        EXPECT_EQ(rl.backward.has_value(), !g.roads[r].oneWay);
        if (rl.backward) {
            EXPECT_EQ(*rl.backward, rl.forward + 1);
        }
    }
    std::set<std::pair<std::pair<std::uint32_t, bool>, std::pair<std::uint32_t, bool>>> bans;
    for (const auto& b : g.bans) bans.insert({{b.from.road, b.from.forward}, {b.to.road, b.to.forward}});
    std::size_t cross = 0;
    for (const auto& n : data.set.networks) {
        for (std::uint16_t i = 0; i < n.links.size(); ++i) {
            const auto from = roadOf.at({0x3206, n.parcel, i});
            const auto& fr = g.roads[from.first];
            const std::uint32_t start = from.second ? fr.from : fr.to;
            for (const auto& c : n.links[i].connections) {
                const std::uint16_t parcel = c.cross ? (n.links[i].adjacentMesh & 0x3FFF) : n.parcel;
                const auto target = roadOf.at({0x3206, parcel, c.target});
                const auto& tr = g.roads[target.first];
                EXPECT_EQ(target.second ? tr.to : tr.from, start);
                EXPECT_NE(target.first, from.first);
                EXPECT_FALSE(bans.count({target, from}));
                EXPECT_TRUE(c.turnCode == 0 || c.turnCode == 3 || c.turnCode == 5);
                cross += c.cross;
            }
        }
    }
    EXPECT_GT(cross, 0u);
    EXPECT_EQ(data.details.size(), 6u * 24);  // no road passes the middle cell (2, 2) of a mesh
    EXPECT_EQ(data.coarse.size(), 6u);
    EXPECT_EQ(data.primaryKeys.size(), 1u);

    // Positions: the frame's south-west mesh is secondary mesh (2, 2) of primary mesh 5339, whose
    // corner lies at 139 degrees east, 35 degrees 20 minutes north.
    const auto corner = data.position(0, 0);
    EXPECT_EQ(corner.xWord, (39 << 7) | (2 << 4));
    EXPECT_EQ(corner.yWord, (53 << 7) | (2 << 4));
    EXPECT_EQ(corner.absX, 139 * 1310720 + 2 * 163840);
    EXPECT_EQ(corner.absY, 246415360 + 2 * 163840);
    const auto p = data.position(2560 + 3 * 512 + 100, 700);  // next secondary mesh, fifth 3
    EXPECT_EQ(p.xWord, (39 << 7) | (3 << 4) | 3);
    EXPECT_EQ(p.yWord, (53 << 7) | (2 << 4) | 1);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 188);
    EXPECT_EQ(data.positionKey(2560 + 3 * 512 + 100, 700), static_cast<std::uint32_t>(p.xWord) << 16 | p.yWord);
}

// The detailed and coarse blocks draw the network: every link starts a stretch in its parcel's
// blocks, two-way roads end theirs with the reverse link, and every crossing point meets a point
// of the neighbouring block with the same boundary number at the same place on the shared edge;
// so also when the roads bend through shape points (whose points carry none of these fields).
TEST(SyntheticData, LinkBlocksDrawTheNetwork) {
    for (const bool shapePoints : {false, true}) {
        SCOPED_TRACE(shapePoints ? "shape points" : "straight roads");
        auto spec = smallGrid();
        spec.shapePoints = shapePoints;
        const auto g = datakit::makeGridGraph(spec);
        const auto data = datakit::buildSyntheticRouteData(g);
        for (const auto* list : {&data.details, &data.coarse}) {
            const int step = list == &data.details ? 1 : 0x10;  // one detailed / one coarse mesh
            std::map<std::uint32_t, const datakit::DetailBlock*> byMesh;
            for (const auto& b : *list) byMesh[b.mesh] = &b;
            std::set<std::pair<std::uint16_t, std::uint16_t>> stretches, reverses;
            std::size_t crossings = 0, locals = 0;
            for (const auto& b : *list) {
                ASSERT_EQ(b.parcels.size(), 1u);
                for (const auto& grp : b.groups) {
                    for (const auto& l : grp.links) {
                        EXPECT_EQ((l.attr >> 10) & 15, grp.groupClass);
                        ASSERT_GE(l.points.size(), 2u);
                        const auto& first = l.points.front();
                        const auto& last = l.points.back();
                        for (std::size_t i = 1; i + 1 < l.points.size(); ++i)
                            EXPECT_FALSE(l.points[i].stretchLink || l.points[i].reverseLink ||
                                         l.points[i].node || l.points[i].crossing);
                        ASSERT_TRUE(first.stretchLink.has_value());
                        if (*first.stretchLink == 0xFFFF) {  // a local road
                            ++locals;
                            EXPECT_EQ(last.reverseLink, std::optional<std::uint16_t>(0xFFFF));
                            continue;
                        }
                        stretches.insert({b.parcels[0].parcel, *first.stretchLink});
                        if (last.reverseLink) {
                            EXPECT_EQ(*last.reverseLink, *first.stretchLink + 1);
                            EXPECT_EQ(l.flags & 0x7000, 0);
                            reverses.insert({b.parcels[0].parcel, *last.reverseLink});
                        } else {
                            EXPECT_EQ(l.flags & 0x7000, 0x1000);  // one way
                        }
                        for (const auto& p : l.points) {
                            if (!p.crossing) continue;
                            ++crossings;
                            const int dir = *p.crossing >> 13;
                            std::uint32_t col = b.mesh >> 16, row = b.mesh & 0xFFFF;
                            const auto stepIndex = [](std::uint32_t v,
                                                      int by) {  // one detailed mesh
                                const int lin =
                                    static_cast<int>(v >> 4) * 5 + static_cast<int>(v & 15) + by;
                                return static_cast<std::uint32_t>((lin / 5) << 4 | lin % 5);
                            };
                            if (dir == datakit::kCrossEast)
                                col = step == 1 ? stepIndex(col, 1) : col + 0x10;
                            if (dir == datakit::kCrossWest)
                                col = step == 1 ? stepIndex(col, -1) : col - 0x10;
                            if (dir == datakit::kCrossNorth)
                                row = step == 1 ? stepIndex(row, 1) : row + 0x10;
                            if (dir == datakit::kCrossSouth)
                                row = step == 1 ? stepIndex(row, -1) : row - 0x10;
                            const auto it = byMesh.find(col << 16 | row);
                            ASSERT_NE(it, byMesh.end()) << std::hex << b.mesh << " " << dir;
                            bool met = false;
                            for (const auto& og : it->second->groups)
                                for (const auto& ol : og.links)
                                    for (const auto& op : ol.points)
                                        if (op.crossing &&
                                            (*op.crossing & 0x1FFF) == (*p.crossing & 0x1FFF)) {
                                            met = true;
                                            EXPECT_EQ(*op.crossing >> 13, dir == 1   ? 4
                                                                          : dir == 4 ? 1
                                                                          : dir == 2 ? 3
                                                                                     : 2);
                                            if (dir == 2 || dir == 3) {
                                                EXPECT_EQ(op.y, p.y);
                                                EXPECT_EQ(op.x + p.x, 512);
                                            } else {
                                                EXPECT_EQ(op.x, p.x);
                                                EXPECT_EQ(op.y + p.y, 512);
                                            }
                                        }
                            EXPECT_TRUE(met);
                        }
                    }
                }
            }
            EXPECT_GT(crossings, 0u);
            EXPECT_GT(locals, 0u);
            std::size_t links = 0;
            for (const auto& n : data.set.networks) links += n.links.size();
            EXPECT_EQ(stretches.size() + reverses.size(), links);
        }
    }
}

TEST(SyntheticData, RefusesGraphsTheDataCannotHold) {
    datakit::RoadGraph g;
    g.nodes = {{100, 100}, {3000, 100}};
    g.roads = {{0, 1}};
    EXPECT_THROW(datakit::buildSyntheticRouteData(g), std::invalid_argument);  // across a mesh edge
    g.nodes = {{100, 100}, {104, 100}};
    EXPECT_THROW(datakit::buildSyntheticRouteData(g), std::invalid_argument);  // shorter than 28 m
    g.nodes = {{100, 100}, {100, 9000}};
    EXPECT_THROW(datakit::buildSyntheticRouteData(g), std::invalid_argument);  // outside the frame
    g.nodes = {{100, 100}, {512, 512}};
    EXPECT_THROW(datakit::buildSyntheticRouteData(g), std::invalid_argument);  // to a corner
    g.nodes = {{100, 100}, {924, 924}};
    EXPECT_THROW(datakit::buildSyntheticRouteData(g), std::invalid_argument);  // through a corner
    g.nodes = {{512, 100}, {512, 400}};
    EXPECT_THROW(datakit::buildSyntheticRouteData(g), std::invalid_argument);  // along a mesh edge
    g.nodes = {{100, 100}, {400, 100}};
    g.roads = {{0, 1, 11}};
    EXPECT_THROW(datakit::buildSyntheticRouteData(g), std::invalid_argument);  // class 11
    g.roads = {{0, 1}};
    EXPECT_NO_THROW(datakit::buildSyntheticRouteData(g));
}

class SyntheticStore : public ::testing::TestWithParam<datakit::RouteDataForm> {
protected:
    void TearDown() override { rte::RteCloseDataSet(); }
    TempFolder dir_;
};

// The block as written: exactly its bytes from block files, whole 512-byte units from volumes.
void expectHolds(const Opened& b, const Bytes& written, datakit::RouteDataForm form) {
    if (form == datakit::RouteDataForm::Directory) {
        EXPECT_EQ(b.size, written.size());
    } else {
        EXPECT_EQ(b.size, (written.size() + 511) / 512 * 512);
    }
    ASSERT_GE(b.size, written.size());
    EXPECT_EQ(Bytes(b.data, b.data + written.size()), written);
}

TEST_P(SyntheticStore, OpensAndFindsEveryBlockByKindAndMesh) {
    const auto g = datakit::makeGridGraph(smallGrid());
    const auto data = datakit::buildSyntheticRouteData(g, GetParam());
    const auto layout = datakit::writeSyntheticRouteData(data, dir_.path());
    rte::RteOpenDataSet(dir_.path().c_str(), data.set.routeDataNo);
    const auto state = rte::RteDataSetState();
    EXPECT_EQ(state.routeVolume, GetParam() == datakit::RouteDataForm::Volumes);

    // Network blocks: kind, parcel and the link and connection counts of the graph.
    for (const auto& n : data.set.networks) {
        const auto b = open(0x3206, n.parcel);
        ASSERT_TRUE(b.has_value()) << n.parcel;
        EXPECT_EQ(wordAt(b->data, 0), 3);
        EXPECT_EQ(wordAt(b->data, 1), 0x3206);
        EXPECT_EQ(wordAt(b->data, 2), n.parcel);
        EXPECT_EQ(wordAt(b->data, 13), n.links.size());
        std::size_t connections = 0;
        for (const auto& l : n.links) connections += l.connections.size();
        EXPECT_EQ(wordAt(b->data, 15), connections);
        EXPECT_GE(b->size, 2u * wordAt(b->data, 14) + 4 * connections);
        expectHolds(*b, datakit::buildNetworkBlock(n), GetParam());
        rte::RteCacheRelease(rte::kUserCaller, b->slot, 1);
    }
    EXPECT_FALSE(open(0x3206, 0x100).has_value());

    // Detailed and coarse link blocks by mesh code; the header names kind and mesh.
    for (const auto* list : {&data.details, &data.coarse}) {
        for (const auto& d : *list) {
            const auto b = open(d.kind, d.mesh);
            ASSERT_TRUE(b.has_value()) << std::hex << d.mesh;
            EXPECT_EQ(wordAt(b->data, 1), d.kind);
            EXPECT_EQ(static_cast<std::uint32_t>(wordAt(b->data, 3)) << 16 | wordAt(b->data, 2), d.mesh);
            expectHolds(*b, datakit::buildDetailBlock(d), GetParam());
            rte::RteCacheRelease(rte::kUserCaller, b->slot, 1);
        }
    }
    // A point's position key names its detailed block.
    EXPECT_TRUE(open(0x13, data.positionKey(330, 330)).has_value());

    // The area index, the corridor and the shape blocks; the nationwide blocks.
    for (std::uint32_t key : data.primaryKeys) {
        const auto area = open(0x3103, key | 0x00350022);  // any key of the primary mesh
        ASSERT_TRUE(area.has_value());
        ByteReader r(area->data, area->size);
        r.seek(2u * wordAt(area->data, 8) + 386);
        EXPECT_EQ(r.u16le(), 6);  // one record per parcel of the mesh
        EXPECT_TRUE(open(0x3107, key).has_value());
    }
    for (const auto& n : data.set.networks) {
        const auto s = open(0x2208, n.parcel);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(wordAt(s->data, 8), n.links.size());
    }
    for (std::uint16_t kind : {0x3009, 0x300A, 0x3010, 0x1101}) EXPECT_TRUE(open(kind, 0).has_value()) << kind;
    const auto closed = open(0x1221, data.roads[g.closures[0].road.road].parcel);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(wordAt(closed->data, wordAt(closed->data, 8)), 1);

    // Every toll body's file names the highway line, in either form of the data set.
    for (int body = 0; body < 7; ++body) {
        ASSERT_EQ(rte::RteSelectBody(body, nullptr), 0) << body;
        std::uint16_t slot = 0;
        void* names = nullptr;
        ASSERT_EQ(rte::RteOpenBlock(0x51101, 1, &slot, &names), 0);
        const auto* n = static_cast<const std::uint8_t*>(names);
        EXPECT_EQ(wordAt(n, 12), 1);
        EXPECT_EQ(n[2 * wordAt(n, 15)], 9);
        rte::RteCacheRelease(rte::kUserCaller, slot, 1);
    }
    rte::RteSelectBody(-1, nullptr);

    // The reverse network files list what follows each link of the network blocks.
    ASSERT_EQ(layout.reverseFiles.size(), data.set.networks.size());
    for (std::size_t i = 0; i < data.set.networks.size(); ++i)
        EXPECT_EQ(datakit::readFile(layout.reverseFiles[i]),
                  datakit::buildReverseNetworkFile(datakit::reverseNetworkOf(data.set.networks, i)));
}

// Everything the grid can carry, read back through the store: the upper levels' networks and
// expansion blocks, the base blocks under a mesh group table of one group per parcel, and the
// toll blocks of the bodies that have data (a body without data has no volume).
TEST_P(SyntheticStore, UpperLevelsAndTollsAreFoundByKindAndKey) {
    auto spec = smallGrid();
    spec.upperLevels = spec.tolls = spec.shapePoints = spec.crossingNames = true;
    const auto g = datakit::makeGridGraph(spec);
    const auto data = datakit::buildSyntheticRouteData(g, GetParam());
    datakit::writeSyntheticRouteData(data, dir_.path());
    rte::RteOpenDataSet(dir_.path().c_str(), data.set.routeDataNo);
    ASSERT_TRUE(data.set.groupStarts.has_value());
    EXPECT_EQ(data.set.groupStarts->size(), 6u);
    for (const auto& n : data.set.networks) {
        const auto b = open(n.kind, n.parcel);
        ASSERT_TRUE(b.has_value()) << n.kind << " " << n.parcel;
        expectHolds(*b, datakit::buildNetworkBlock(n), GetParam());
        rte::RteCacheRelease(rte::kUserCaller, b->slot, 1);
        for (std::uint16_t kind : n.kind == datakit::kKindBaseNetwork ? std::vector<std::uint16_t>{0x2208}
                                                                       : std::vector<std::uint16_t>{0x2108, 0x2110}) {
            const auto s = open(kind, n.parcel);
            ASSERT_TRUE(s.has_value()) << kind << " " << n.parcel;
            EXPECT_EQ(wordAt(s->data, 8), n.links.size());
            rte::RteCacheRelease(rte::kUserCaller, s->slot, 1);
        }
    }
    for (int body = 0; body < 7 && GetParam() == datakit::RouteDataForm::Volumes; ++body) {
        if (g.tollBodyPercent[static_cast<std::size_t>(body)] == 0) {
            EXPECT_EQ(rte::RteSelectBody(body, nullptr), -1) << body;
            continue;
        }
        ASSERT_EQ(rte::RteSelectBody(body, nullptr), 0) << body;
        for (const auto& b : data.set.tollBodies.at(body)) {
            std::uint16_t slot = 0;
            void* got = nullptr;
            ASSERT_EQ(rte::RteOpenBlock(b.kind, b.key, &slot, &got), 0) << std::hex << b.kind << " " << b.key;
            const auto* d = static_cast<const std::uint8_t*>(got);
            EXPECT_EQ(Bytes(d, d + b.data.size()), b.data);
            rte::RteCacheRelease(rte::kUserCaller, slot, 1);
        }
        // Every mesh group has its gate-to-link table, also where no toll link meets a gate:
        // the parcels off the highway's row hold one without entries.
        std::size_t empty = 0;
        for (const std::uint16_t parcel : *data.set.groupStarts) {
            std::uint16_t slot = 0;
            void* got = nullptr;
            ASSERT_EQ(rte::RteOpenBlock(0x51221, std::uint32_t{parcel} << 16, &slot, &got), 0) << body << " " << parcel;
            empty += wordAt(static_cast<const std::uint8_t*>(got), 12) == 0;
            rte::RteCacheRelease(rte::kUserCaller, slot, 1);
        }
        EXPECT_GT(empty, 0u);
    }
    rte::RteSelectBody(-1, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, SyntheticStore,
                         ::testing::Values(datakit::RouteDataForm::Directory, datakit::RouteDataForm::Volumes));

TEST(SyntheticReference, PathsOverTheGridFollowTheNetwork) {
    const auto g = datakit::makeGridGraph(smallGrid());
    const auto data = datakit::buildSyntheticRouteData(g);
    const auto& rs = data.roads;
    // From the first road of the south-west corner to the last road of the grid.
    const LinkId start{0x3206, rs.front().parcel, rs.front().forward};
    const LinkId goal{0x3206, rs.back().parcel, rs.back().forward};
    const auto p = datakit::referenceShortestPath(data.set.networks, start, {goal});
    ASSERT_TRUE(p.found);
    ASSERT_GE(p.links.size(), 3u);
    EXPECT_EQ(p.links.front(), start);
    EXPECT_EQ(p.links.back(), goal);
    // The path's cost is the sum of its moves, each over a connection of the network.
    std::uint64_t cost = 0, elapsed = 0;
    for (std::size_t i = 0; i + 1 < p.links.size(); ++i) {
        const LinkId& a = p.links[i];
        const LinkId& b = p.links[i + 1];
        const datakit::NetworkBlock* block = nullptr;
        for (const auto& n : data.set.networks)
            if (n.parcel == a.parcel) block = &n;
        ASSERT_NE(block, nullptr);
        const auto& l = block->links[a.link];
        bool found = false;
        for (std::size_t c = 0; c < l.connections.size() && !found; ++c) {
            const std::uint16_t parcel = l.connections[c].cross ? (l.adjacentMesh & 0x3FFF) : a.parcel;
            if (parcel != b.parcel || l.connections[c].target != b.link) continue;
            const auto m = datakit::referenceMoveCost(data.set.networks, a, c);
            ASSERT_TRUE(m.passable);
            cost += m.cost;
            elapsed += m.elapsed;
            found = true;
        }
        EXPECT_TRUE(found) << i;
    }
    EXPECT_EQ(cost, p.cost);
    EXPECT_EQ(elapsed, p.elapsed);

}

// The road between two frame positions, and a directed road's link.
std::uint32_t roadBetween(const datakit::RoadGraph& g, datakit::RoadNode a, datakit::RoadNode b) {
    for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
        const auto &p = g.nodes[g.roads[r].from], &q = g.nodes[g.roads[r].to];
        if ((p.x == a.x && p.y == a.y && q.x == b.x && q.y == b.y) || (p.x == b.x && p.y == b.y && q.x == a.x && q.y == a.y))
            return r;
    }
    throw std::logic_error("no such road");
}

LinkId linkOf(const datakit::SyntheticRouteData& d, std::uint32_t road, bool forward) { return d.link({road, forward}); }

// A banned turn of the network is a turn regulation of the detailed data: at the crossing
// (320, 960) the right turn from the westbound highway north onto column 0 is banned. The
// highway's record starts at the crossing, so it arrives there against its record order (R1);
// column 0's record leaves it in record order (the high bit of P's position on the node circle,
// counted through the next-node words of the written block).
TEST(SyntheticData, TurnBanIsATurnRegulationOfTheDetailedData) {
    const auto g = datakit::makeGridGraph(smallGrid());
    const std::uint32_t highway = roadBetween(g, {320, 960}, {960, 960});
    const std::uint32_t north = roadBetween(g, {320, 960}, {320, 1600});
    bool banned = false;
    for (const auto& b : g.bans)
        banned |= b.from == datakit::DirectedRoad{highway, false} && b.to == datakit::DirectedRoad{north, true};
    ASSERT_TRUE(banned);
    const auto data = datakit::buildSyntheticRouteData(g);
    const datakit::DetailBlock* block = nullptr;
    for (const auto& d : data.details)
        if (d.mesh == data.positionKey(320, 960)) block = &d;
    ASSERT_NE(block, nullptr);
    datakit::DetailBlockLayout layout;
    const Bytes bytes = datakit::buildDetailBlock(*block, &layout);

    // F and P: the first points at (320, 448) of the two roads' records.
    std::optional<std::array<std::size_t, 2>> f, p;
    for (std::size_t gi = 0; gi < block->groups.size(); ++gi)
        for (std::size_t r = 0; r < block->groups[gi].links.size(); ++r) {
            const auto& first = block->groups[gi].links[r].points[0];
            if (first.x != 320 || first.y != 448) continue;
            if (first.stretchLink == data.link({highway, true}).link) f = {gi, r};
            if (first.stretchLink == data.link({north, true}).link) p = {gi, r};
        }
    ASSERT_TRUE(f && p);
    const std::size_t fAt = layout.points[(*f)[0]][(*f)[1]][0], pAt = layout.points[(*p)[0]][(*p)[1]][0];
    // Walk the circle in the bytes: F's x fields are the stretch link and the next node word.
    int j = 0;
    for (std::size_t at = fAt; at != pAt && j < 9; ++j) {
        const std::uint16_t x = wordAt(bytes.data(), at / 2);
        ASSERT_TRUE(x & 0x0800);
        const std::size_t field = at / 2 + 2 + std::popcount(static_cast<unsigned>(x & 0xF000));
        at = static_cast<std::size_t>(static_cast<long>(at) + 2 * static_cast<std::int16_t>(wordAt(bytes.data(), field)));
    }
    ASSERT_GT(j, 0);
    ASSERT_LT(j, 8);
    const std::uint16_t y = wordAt(bytes.data(), fAt / 2 + 1);
    ASSERT_TRUE(y & 0x8000);
    const std::size_t regs = fAt / 2 + 2 + 2;  // stretch link, next node
    EXPECT_EQ(wordAt(bytes.data(), regs), 0);                                // R0
    EXPECT_EQ(wordAt(bytes.data(), regs + 1), 1u << (15 - 2 * j));          // R1: leave P forwards
    const std::uint16_t r2 = wordAt(bytes.data(), regs + 2);
    const auto& rec = block->groups[(*f)[0]].links[(*f)[1]];
    ASSERT_TRUE(rec.trailer);
    ASSERT_LT(r2, rec.regulationIndexes.size());
    EXPECT_EQ(rec.regulations.at(rec.regulationIndexes[r2]) & 0xF000, 0x4000);
}

TEST(SyntheticReference, OneWayRoadIsNotDrivenAgainstItsDirection) {
    // Row 2 runs one way westwards: from the crossing (960, 1600) to (320, 1600). Coming north on
    // column 0 into (320, 1600) and leaving north on column 1 from (960, 1600), the direct way
    // would drive that road eastwards.
    auto g = datakit::makeGridGraph(smallGrid());
    const std::uint32_t oneWay = roadBetween(g, {960, 1600}, {320, 1600});
    ASSERT_TRUE(g.roads[oneWay].oneWay);
    EXPECT_THROW(datakit::buildSyntheticRouteData(g).link({oneWay, false}), std::invalid_argument);
    const std::uint32_t in = roadBetween(g, {320, 960}, {320, 1600});
    const std::uint32_t out = roadBetween(g, {960, 1600}, {960, 2240});

    const auto data = datakit::buildSyntheticRouteData(g);
    // The search runs from the destination over the links that lead into each link.
    const auto p = datakit::referenceShortestPath(data.set.networks, linkOf(data, out, true), {linkOf(data, in, true)});
    ASSERT_TRUE(p.found);
    // The way round may drive the one-way road westwards, the one way it exists.
    EXPECT_GT(p.links.size(), 3u);

    g.roads[oneWay].oneWay = false;
    const auto both = datakit::buildSyntheticRouteData(g);
    const auto q = datakit::referenceShortestPath(both.set.networks, linkOf(both, out, true), {linkOf(both, in, true)});
    ASSERT_TRUE(q.found);
    EXPECT_EQ(q.links, (std::vector<LinkId>{linkOf(both, out, true), linkOf(both, oneWay, false), linkOf(both, in, true)}));
    EXPECT_LT(q.cost, p.cost);
}

}  // namespace
