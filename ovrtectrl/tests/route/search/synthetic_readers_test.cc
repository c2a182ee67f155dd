// The synthetic route data set read through the route engine's own readers: the data store, the
// network data slots and the detailed link decoders must see the road graph the data was made
// from. A disagreement here means the fixture writer and the engine read the format apart.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "../route_store_fixture.h"
#include "datakit/route_synth.h"
#include "link/detail_link.h"
#include "link/neighbour_blocks.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace {

using datakit::DirectedRoad;

std::uint16_t Word(const std::uint8_t* p, std::size_t w) {
    return static_cast<std::uint16_t>(p[2 * w] | p[2 * w + 1] << 8);
}

datakit::GridSpec Grid() {
    datakit::GridSpec spec;
    spec.frame.meshesX = 3;
    spec.frame.meshesY = 2;
    spec.spacing = 640;
    return spec;
}

class SyntheticReaders : public ::testing::TestWithParam<datakit::RouteDataForm> {
protected:
    void SetUp() override {
        graph_ = datakit::makeGridGraph(Grid());
        data_ = datakit::buildSyntheticRouteData(graph_, GetParam());
        datakit::writeSyntheticRouteData(data_, dir_.path());
        rte::RteOpenDataSet(dir_.path().c_str(), data_.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
    }
    void TearDown() override {
        rte::RteMeshReleaseAll();
        rte::RteWorkSlotFreeAll();
        rte::RteCloseDataSet();
    }
    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

// Every link of the base network, read from its loaded slot, is the link of one directed road:
// its attributes, cost and length are the road's; every connection names a link that leads into
// it (it ends where the link starts), never the link's own road, never through a banned turn,
// and a connection into the adjacent parcel leads to the parcel that the link's adjacent mesh
// word names.
TEST_P(SyntheticReaders, NetworkSlotsHoldTheRoadGraph) {
    std::vector<std::uint32_t> keys;
    for (const auto& n : data_.set.networks) keys.push_back(n.parcel);
    keys.push_back(rte::kKeyListEnd);
    ASSERT_EQ(rte::RteMeshLoadKind(rte::kKindBaseNetwork, keys.data()), 0);

    std::map<std::pair<std::uint16_t, std::uint16_t>, DirectedRoad> roadOf;  // (parcel, link)
    for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
        const auto& rl = data_.roads[r];
        if (!rl.network) continue;
        roadOf[{rl.parcel, rl.forward}] = {r, true};
        if (rl.backward) roadOf[{rl.parcel, *rl.backward}] = {r, false};
    }
    std::set<std::pair<DirectedRoad, DirectedRoad>> bans;
    for (const auto& b : graph_.bans) bans.insert({b.from, b.to});
    const auto start = [&](DirectedRoad d) { return d.forward ? graph_.roads[d.road].from : graph_.roads[d.road].to; };
    const auto end = [&](DirectedRoad d) { return d.forward ? graph_.roads[d.road].to : graph_.roads[d.road].from; };

    std::size_t links = 0, cross = 0;
    for (const auto& n : data_.set.networks) {
        const int slot = rte::RteFindMeshSlot(n.parcel);
        ASSERT_GE(slot, 0) << n.parcel;
        rte::RteNetworkTables t;
        ASSERT_EQ(rte::RteSlotNetworkTables(static_cast<std::uint16_t>(slot), &t), 0);
        ASSERT_EQ(t.linkCount, n.links.size());
        for (std::uint16_t i = 0; i < t.linkCount; ++i, ++links) {
            const std::uint8_t* l = t.links + rte::kLinkRecordBytes * i;
            const DirectedRoad self = roadOf.at({n.parcel, i});
            const auto& road = graph_.roads[self.road];
            const std::uint16_t attr = Word(l, 2);
            EXPECT_EQ((attr >> 4) & 0xF, road.roadClass);
            EXPECT_EQ((attr & 0x0008) != 0, road.highway);
            EXPECT_GE(Word(l, 3), 1);  // cost
            EXPECT_GE(Word(l, 4), 7);  // length
            const std::uint16_t adjacent = Word(l, 0);
            const std::uint16_t first = Word(l, 1);
            if (first == 0xFFFF) continue;
            for (std::uint16_t c = first;; ++c) {
                ASSERT_LT(c, t.connectionCount);
                const std::uint16_t target = Word(t.connections + rte::kConnectionBytes * c, 1);
                const std::uint16_t parcel = (target & 0x8000) ? (adjacent & 0x3FFF) : n.parcel;
                if (target & 0x8000) {
                    ++cross;
                    EXPECT_NE(adjacent, 0xFFFF);
                    EXPECT_NE(parcel, n.parcel);
                }
                const auto it = roadOf.find({parcel, static_cast<std::uint16_t>(target & 0x3FFF)});
                ASSERT_NE(it, roadOf.end()) << std::hex << parcel << " " << target;
                const DirectedRoad in = it->second;
                EXPECT_EQ(end(in), start(self)) << "connection " << c << " of link " << i << " of " << n.parcel;
                EXPECT_NE(in.road, self.road);
                EXPECT_FALSE(bans.count({in, self}));
                if (target & 0x4000) break;
            }
        }
    }
    EXPECT_EQ(links, roadOf.size());
    EXPECT_GT(cross, 0u);
    EXPECT_EQ(rte::RteGetError(), 0);
}

// Every detailed (0x13) and coarse (0x11) block is found by its cell key (columns high), names
// that key in its header, and its records, walked with the engine's decoders, draw the roads:
// the first point of a network road's record names its parcel and its link, the last point the
// reverse link of a two-way road, and each point lies on the road.
TEST_P(SyntheticReaders, DetailedBlocksDrawTheRoads) {
    for (const auto* list : {&data_.details, &data_.coarse}) {
        std::vector<std::uint32_t> keys;
        for (const auto& d : *list) keys.push_back(d.mesh);
        keys.push_back(rte::kKeyListEnd);
        const std::uint16_t kind = list->front().kind;
        ASSERT_EQ(rte::RteMeshLoadKindWide(kind, keys.data()), 0);
        const int unit = kind == rte::kDetailLinkKind ? datakit::kDetailUnits : datakit::kSecondaryUnits;
        const int scale = kind == rte::kDetailLinkKind ? 1 : 5;

        std::set<std::tuple<std::uint16_t, std::uint16_t>> stretches;
        for (const auto& d : *list) {
            const std::uint8_t* bytes = nullptr;
            std::size_t size = 0;
            ASSERT_EQ(rte::RteReadBlockSized(kind, d.mesh, &bytes, &size), 0) << std::hex << d.mesh;
            const rte::RteDetailBlock block{bytes, size};
            std::uint16_t k = 0, w = 0, h = 0;
            std::uint32_t mesh = 0;
            ASSERT_TRUE(rte::RteDetailBlockHeader(block, &k, &mesh, &w, &h));
            EXPECT_EQ(k, kind);
            EXPECT_EQ(mesh, d.mesh);
            // The mesh's south-west corner in frame units, from the cell key.
            const int cx = ((mesh >> 16) & 0xFFFF) - data_.position(0, 0).xWord;
            const int cy = (mesh & 0xFFFF) - data_.position(0, 0).yWord;
            const int x0 = (cx >> 4) * datakit::kSecondaryUnits + (cx & 0xF) * datakit::kDetailUnits;
            const int y0 = (cy >> 4) * datakit::kSecondaryUnits + (cy & 0xF) * datakit::kDetailUnits;
            ASSERT_EQ(x0 % unit, 0);
            ASSERT_EQ(y0 % unit, 0);

            rte::RteDetailSections s;
            ASSERT_TRUE(rte::RteDetailBlockSections(block, &s));
            ASSERT_EQ(s.parcelCount, 1u);
            for (std::uint32_t g = 0; g < s.groupCount; ++g) {
                rte::RteLinkGroup group;
                ASSERT_TRUE(rte::RteDetailLinkGroup(block, s, g, &group));
                const std::uint8_t* rec = group.first;
                for (std::uint16_t r = 0; r < group.count; ++r) {
                    ASSERT_NE(rec, nullptr);
                    std::uint16_t attr = 0, flags = 0;
                    const std::uint8_t* body = rte::RteReadLinkHeader(block, rec, &attr, &flags);
                    ASSERT_NE(body, nullptr);
                    const std::uint16_t count = Word(body, 0);
                    ASSERT_GE(count, 2);
                    const std::uint8_t* p = body + 2;
                    std::vector<std::pair<int, int>> pts;
                    std::uint16_t stretch = 0xFFFE, reverse = 0xFFFE, parcel = 0xFFFF;
                    for (std::uint16_t i = 0; i < count; ++i) {
                        int x = 0, y = 0;
                        ASSERT_TRUE(rte::RteDetailPointXY(block, p, &x, &y));
                        pts.push_back({x0 + x * scale, y0 + y * scale});
                        std::uint16_t fx[7];
                        ASSERT_NE(rte::RteDecodeLinkFields(block, p + 4, Word(p, 0), fx), nullptr);
                        if (i == 0) {
                            stretch = fx[1];
                            parcel = rte::RteDetailParcelOf(block, p, 1);
                        }
                        if (i + 1 == count) reverse = fx[2];
                        const int step = rte::RteDetailPointStep(block, 1, p);
                        EXPECT_EQ(step == 0, i + 1 == count);
                        p += 2 * step;
                    }
                    // The road this record draws: the network road of its stretch link, or a
                    // local road (stretch 0xFFFF) with both ends on the graph's nodes' line.
                    if (stretch != 0xFFFF) {
                        ASSERT_NE(stretch, 0xFFFE);
                        bool found = false;
                        for (std::uint32_t ri = 0; ri < graph_.roads.size() && !found; ++ri) {
                            const auto& rl = data_.roads[ri];
                            if (!rl.network || rl.parcel != parcel || rl.forward != stretch) continue;
                            found = true;
                            stretches.insert({parcel, stretch});
                            EXPECT_EQ(reverse, rl.backward ? *rl.backward : 0xFFFE);
                            EXPECT_EQ((flags >> 12) & 7, graph_.roads[ri].oneWay ? 1 : 0);
                            const auto& a = graph_.nodes[graph_.roads[ri].from];
                            const auto& b = graph_.nodes[graph_.roads[ri].to];
                            for (const auto& [px, py] : pts) {
                                // On the segment a-b (within the coarse rounding of 5 units).
                                const long cross = static_cast<long>(b.x - a.x) * (py - a.y) -
                                                   static_cast<long>(b.y - a.y) * (px - a.x);
                                const long len = std::abs(b.x - a.x) + std::abs(b.y - a.y);
                                EXPECT_LE(std::abs(cross), len * scale) << px << "," << py;
                                EXPECT_GE(px, std::min(a.x, b.x) - scale);
                                EXPECT_LE(px, std::max(a.x, b.x) + scale);
                                EXPECT_GE(py, std::min(a.y, b.y) - scale);
                                EXPECT_LE(py, std::max(a.y, b.y) + scale);
                            }
                            // The first point runs in road direction from the road's start side.
                            const auto [fx0, fy0] = pts.front();
                            const auto [lx0, ly0] = pts.back();
                            EXPECT_LE(std::abs(fx0 - a.x) + std::abs(fy0 - a.y), std::abs(lx0 - a.x) + std::abs(ly0 - a.y));
                        }
                        EXPECT_TRUE(found) << std::hex << d.mesh << " parcel " << parcel << " link " << stretch;
                    }
                    rec = rte::RteSkipLinkBody(block, body, attr, flags);
                }
            }
        }
        // Every network road is drawn.
        std::size_t network = 0;
        for (const auto& rl : data_.roads) network += rl.network;
        EXPECT_EQ(stretches.size(), network) << std::hex << kind;
    }
    EXPECT_EQ(rte::RteGetError(), 0);
}

// The 3 x 3 detailed blocks around a mesh are laid out by columns (x, the key's high half) and
// rows (y, its low half): the block east of the centre lies in column 2, the one north in row 2.
TEST_P(SyntheticReaders, NeighbourBlocksAreLaidOutByColumnsAndRows) {
    std::vector<std::uint32_t> keys;
    for (const auto& d : data_.details) keys.push_back(d.mesh);
    keys.push_back(rte::kKeyListEnd);
    ASSERT_EQ(rte::RteMeshLoadKindWide(rte::kDetailLinkKind, keys.data()), 0);
    const std::uint32_t centre = data_.positionKey(2148, 2148);  // detailed mesh (4, 4)
    rte::RteNeighbourGrid grid;
    std::array<rte::RteSortedBlock, rte::kNeighbourSortedMax> sorted{};
    std::uint16_t count = 0;
    rte::RteLoadNeighbourBlocks(centre, &count, &grid, &sorted);
    EXPECT_EQ(count, 9);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            const std::uint32_t want = data_.positionKey(2148 + (c - 1) * 512, 2148 + (r - 1) * 512);
            EXPECT_EQ(grid.meshes[rte::NeighbourSlot(c, r)], want) << c << "," << r;
            std::uint16_t k = 0, w = 0, h = 0;
            std::uint32_t mesh = 0;
            ASSERT_TRUE(rte::RteDetailBlockHeader(grid.blocks[rte::NeighbourSlot(c, r)], &k, &mesh, &w, &h));
            EXPECT_EQ(mesh, want);
        }
}

INSTANTIATE_TEST_SUITE_P(Forms, SyntheticReaders,
                         ::testing::Values(datakit::RouteDataForm::Directory, datakit::RouteDataForm::Volumes));

}  // namespace
