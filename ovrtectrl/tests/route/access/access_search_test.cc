// The access search on the synthetic data: from a route point on a local road (detailed data
// only) to the upper-level roads at the nearest crossing, the path records it writes, the near
// search toward the other route point, and the limits of its heap and label pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <set>
#include <tuple>
#include <vector>

#include "../synthetic_grid_fixture.h"
#include "access/access_paths.h"
#include "access/access_search.h"
#include "access/candidate_lengths.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/mesh_slots.h"
#include "store/block_cache.h"

namespace {

using rte::RteCandidate;

std::uint16_t Word(const std::uint8_t* p, std::size_t byte) { return static_cast<std::uint16_t>(p[byte] | p[byte + 1] << 8); }
std::uint32_t Long(const std::uint8_t* p, std::size_t byte) { return Word(p, byte) | static_cast<std::uint32_t>(Word(p, byte + 2)) << 16; }

double Metres(int dx, int dy) {
    return std::hypot(dx * datakit::kDetailWidthMetres / 512, dy * datakit::kDetailHeightMetres / 512);
}

// A road graph of a test written as a data set, opened, its detailed blocks loaded; closed again
// at the end of the test.
struct OpenedGraph {
    explicit OpenedGraph(const datakit::RoadGraph& g) : data(datakit::buildSyntheticRouteData(g)) {
        datakit::writeSyntheticRouteData(data, dir.path());
        rte::RteOpenDataSet(dir.path().c_str(), data.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteCandidatePointsReset();
        rte::RteAccessInit();
        std::vector<std::uint32_t> keys;
        for (const auto& d : data.details) keys.push_back(d.mesh);
        keys.push_back(rte::kKeyListEnd);
        loaded = rte::RteMeshLoadKindWide(0x13, keys.data()) == 0;
    }
    ~OpenedGraph() {
        rte::RteMeshReleaseAll();
        rte::RteCloseDataSet();
    }
    rte::RteCellPosition At(int x, int y) const {
        const auto p = data.position(x, y);
        return {p.yWord, p.xWord, p.x, p.y};
    }
    routefix::TempDir dir;
    datakit::SyntheticRouteData data;
    bool loaded = false;
};

class AccessSearch : public routefix::SyntheticGrid {
protected:
    void SetUp() override {
        SyntheticGrid::SetUp();
        rte::RteAccessInit();
        for (auto* a : {&o_, &d_}) {
            a->fill(RteCandidate{});
            (*a)[0].parcel = rte::kCandidateEnd;
        }
    }
    rte::RteAccessSection Section(int ox, int oy, int dx, int dy) {
        rte::RteAccessSection s;
        s.o = At(ox, oy);
        s.d = At(dx, dy);
        s.oTag = 0x1234;
        s.oCandidates = o_.data();
        s.oCount = &oCount_;
        s.dCandidates = d_.data();
        s.dCount = &dCount_;
        return s;
    }
    // The network links that leave (or arrive at) the crossing at (x, y), as (parcel, link).
    std::set<std::pair<std::uint16_t, std::uint16_t>> LinksLeaving(int x, int y, bool leaving = true) const {
        std::set<std::pair<std::uint16_t, std::uint16_t>> out;
        for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
            const auto& road = graph_.roads[r];
            const auto& rl = data_.roads[r];
            if (!rl.network) continue;
            const auto& a = graph_.nodes[leaving ? road.from : road.to];
            const auto& b = graph_.nodes[leaving ? road.to : road.from];
            if (a.x == x && a.y == y) out.insert({rl.parcel, rl.forward});
            if (b.x == x && b.y == y && rl.backward) out.insert({rl.parcel, *rl.backward});
        }
        return out;
    }

    std::array<RteCandidate, rte::kCandidatesPerSide> o_{}, d_{};
    std::uint16_t oCount_ = 7, dCount_ = 7;
};

// A start point on the local road that leads from the crossing (320, 320) to (480, 480): the O
// side's candidates become the upper-level links that leave that crossing, each with the access
// path's length (the local road and the first piece of the exit road, in metres / 16).
TEST_F(AccessSearch, ExitSearchReachesTheUpperLinksAtTheNearestCrossing) {
    const auto s = Section(400, 410, 4000, 3000);
    rte::RteCandidateParams p;
    const std::uint16_t r = rte::RteVicinitySearch(1, 0, p, s);
    ASSERT_EQ(r, 1);
    ASSERT_GE(oCount_, 1);
    std::set<std::pair<std::uint16_t, std::uint16_t>> got;
    for (std::uint16_t i = 0; i < oCount_; ++i) {
        const RteCandidate& c = o_[i];
        got.insert({c.parcel, c.link});
        EXPECT_EQ(c.rank, 3);
        EXPECT_NE(c.accessPath, 0u);
        EXPECT_EQ(c.footX, 320);
        EXPECT_EQ(c.footY, 320);
        EXPECT_NE(c.upperDistance, 0x7FFF);
    }
    EXPECT_EQ(got, LinksLeaving(320, 320));
    EXPECT_EQ(o_[oCount_].parcel, rte::kCandidateEnd);
    EXPECT_EQ(dCount_, 7) << "the D side was not asked for";

    // The first candidate's path record: one piece (all in the mesh of the point) with a run
    // that ends at the crossing's node and one along the exit road.
    const auto& area = rte::RteAccessArea();
    const std::uint8_t* rec = area.data() + o_[0].accessPath;
    EXPECT_EQ(Word(rec, 0), 0x1234);
    EXPECT_EQ(Long(rec, 2), data_.positionKey(0, 0));
    EXPECT_EQ(Word(rec, 6), 400);
    EXPECT_EQ(Word(rec, 8), 410);
    EXPECT_EQ(Word(rec, 16), 1) << "pieces";
    const std::uint8_t* piece = rec + 20;
    EXPECT_EQ(Long(piece, 0), data_.positionKey(0, 0));
    ASSERT_EQ(Long(piece, 4), 2u) << "runs";
    const std::uint8_t* run = piece + 8;
    EXPECT_EQ(Word(run, 8), 2) << "points of the local road's run";
    EXPECT_NEAR(Word(run, 4), Metres(160, 160), 1.0);
    const int x0 = Word(run, 12), y0 = Word(run, 14), x1 = Word(run, 16), y1 = Word(run, 18);
    EXPECT_EQ(std::set<int>({x0, x1}), std::set<int>({320, 480}));
    EXPECT_EQ(x1, 320) << "the run ends at the crossing";
    EXPECT_EQ(y0 + y1, 800);
    const std::uint8_t* run2 = run + 12 + 4 * 2;
    EXPECT_EQ(Word(run2, 8), 2);
    const double second = Word(run2, 4);
    EXPECT_NEAR(Word(rec, 18), Metres(160, 160) + second, 1.0) << "total length";
    EXPECT_TRUE(std::abs(second - Metres(0, 192)) < 1.0 || std::abs(second - Metres(640, 0)) < 1.0);
    EXPECT_EQ(o_[0].accessLength, Word(rec, 18) / 16);
}

// A route point whose nearest link is an upper-level link: the probe ends at once and the
// side's array and count stay as they were.
TEST_F(AccessSearch, NearestLinkOnTheUpperLevelLeavesTheSide) {
    o_[0].parcel = 0x55;
    o_[0].link = 9;
    o_[1].parcel = rte::kCandidateEnd;
    const auto s = Section(330, 400, 4000, 3000);
    rte::RteCandidateParams p;
    EXPECT_EQ(rte::RteVicinitySearch(1, 0, p, s), 0);
    EXPECT_EQ(oCount_, 7);
    EXPECT_EQ(o_[0].parcel, 0x55);
}

// The near search with both points in one mesh: the O side's search runs until it reaches the D
// point's link and joins the section: a D entry with parcel 0xFFFF names the O side's path.
TEST_F(AccessSearch, NearSearchJoinsTheSection) {
    const auto s = Section(400, 410, 330, 450);
    rte::RteCandidateParams p;
    const std::uint16_t r = rte::RteVicinitySearchNear(3, 0, p, s);
    EXPECT_EQ(r, 0x8003);
    EXPECT_EQ(oCount_, 0);
    EXPECT_EQ(dCount_, 0);
    const auto& area = rte::RteAccessArea();
    EXPECT_EQ(Word(area.data(), 0), 0) << "no O entries: the near search knows no upper-level links";
    ASSERT_EQ(Word(area.data(), 2), 1);
    const std::uint8_t* entry = area.data() + 4 + 16 * 24;
    EXPECT_EQ(Word(entry, 0), 1);
    EXPECT_EQ(Word(entry, 4), 0xFFFF);
    EXPECT_EQ(Long(entry, 10), s.d.xMesh << 16 | s.d.yMesh);
    const std::uint8_t* rec = area.data() + 2 * Word(entry, 2);
    EXPECT_EQ(Word(rec, 0), 0x1234);
    // The path: the local road back to the crossing, then north on x = 320 to the D point's
    // segment.
    EXPECT_NEAR(Word(rec, 18), Metres(160, 160) + Metres(0, 192), 2.0);
    EXPECT_EQ(d_[0].parcel, 0xFFFF) << "the D array holds the join entry";
    EXPECT_EQ(d_[0].accessPath, 2u * Word(entry, 2));
}

// The D side runs against the direction of travel: its candidates are the upper-level links that
// arrive at the crossing, from which the route leaves on the local road to the end point.
TEST_F(AccessSearch, DestinationSideTakesTheLinksArrivingAtTheCrossing) {
    const auto s = Section(4000, 3000, 400, 410);
    rte::RteCandidateParams p;
    EXPECT_EQ(rte::RteVicinitySearch(2, 0, p, s), 2);
    std::set<std::pair<std::uint16_t, std::uint16_t>> got;
    for (std::uint16_t i = 0; i < dCount_; ++i) got.insert({d_[i].parcel, d_[i].link});
    EXPECT_EQ(got, LinksLeaving(320, 320, false));
    EXPECT_EQ(oCount_, 7);
    // The D side's path runs in the direction of travel: its last run ends on the local road.
    const auto& area = rte::RteAccessArea();
    const std::uint8_t* rec = area.data() + d_[0].accessPath;
    const std::uint8_t* piece = rec + 20;
    ASSERT_EQ(Word(rec, 16), 1);
    ASSERT_EQ(Long(piece, 4), 2u);
    const std::uint8_t* run2 = piece + 8 + 12 + 4 * Word(piece + 8, 8);
    ASSERT_EQ(Word(run2, 8), 2);
    EXPECT_EQ(Word(run2, 12), 320);
    EXPECT_EQ(Word(run2, 16), 480);
    EXPECT_EQ(Word(run2, 18), 480);
}

// The near search across a mesh edge: with the north mesh loaded the O search reaches the D
// point's link there, the path having one piece per mesh; with that block missing the link
// ends at the edge and the section is not joined.
TEST_F(AccessSearch, NearSearchAcrossAMeshEdgeAndIntoAMissingBlock) {
    {
        const auto s = Section(400, 410, 330, 700);
        rte::RteCandidateParams p;
        ASSERT_EQ(rte::RteVicinitySearchNear(1, 0, p, s), 0x8001);
        const auto& area = rte::RteAccessArea();
        const std::uint8_t* entry = area.data() + 4 + 16 * 24;
        const std::uint8_t* rec = area.data() + 2 * Word(entry, 2);
        ASSERT_EQ(Word(rec, 16), 2) << "pieces";
        const std::uint8_t* piece = rec + 20;
        EXPECT_EQ(Long(piece, 0), data_.positionKey(0, 0));
        EXPECT_EQ(Long(piece, 4), 2u);
        const std::uint8_t* run = piece + 8;
        for (int k = 0; k < 2; ++k) run += 12 + 4 * Word(run, 8);
        EXPECT_EQ(Long(run, 0), data_.positionKey(0, 512));
        EXPECT_GE(Long(run, 4), 1u);
        EXPECT_NEAR(Word(rec, 18), Metres(160, 160) + Metres(0, 192) + Metres(0, 448), 3.0);
    }
    rte::RteAccessInit();
    const std::uint32_t north[] = {data_.positionKey(0, 512), rte::kKeyListEnd};
    ASSERT_EQ(rte::RteMeshUnloadKind(0x13, north), 0);
    const auto s = Section(400, 410, 330, 700);
    rte::RteCandidateParams p;
    oCount_ = 7;
    EXPECT_EQ(rte::RteVicinitySearchNear(1, 0, p, s), 0);
    EXPECT_EQ(oCount_, 0) << "the failed near run leaves the O count at 0";
    EXPECT_EQ(Word(rte::RteAccessArea().data(), 2), 0);
}

// A straight line of roads along y = 250: the start road (local, 20 units) between N0 and N1; east
// of N1 a local road of `east` units then an upper-level road; west of N0 a local road of `west`
// units then an upper-level road. The exit east is found first; the one west only when its cost
// stays within the cut-off: max(400, 3 x the first exit's cost).
class AccessCutoff : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(AccessCutoff, WestExitWithinTheCutoffOnly) {
    const auto [east, west, found] = GetParam();
    datakit::RoadGraph g;
    g.frame.meshesX = 1;
    g.frame.meshesY = 1;
    const int n0 = 1304, n1 = 1324, y = 250;
    g.nodes = {{n0, y}, {n1, y}, {n1 + east, y}, {n1 + east + 100, y}, {n0 - west, y}, {n0 - west - 100, y}};
    const auto road = [](std::uint32_t a, std::uint32_t b, bool local) {
        datakit::Road r;
        r.from = a;
        r.to = b;
        r.local = local;
        return r;
    };
    g.roads.push_back(road(0, 1, true));
    if (east > 0) g.roads.push_back(road(1, 2, true));
    g.roads.push_back(road(east > 0 ? 2 : 1, 3, false));
    g.roads.push_back(road(0, 4, true));
    g.roads.push_back(road(4, 5, false));
    if (east == 0) g.nodes[2] = g.nodes[1];
    OpenedGraph opened(g);
    ASSERT_TRUE(opened.loaded);
    const auto& data = opened.data;
    std::array<RteCandidate, rte::kCandidatesPerSide> o{}, d{};
    std::uint16_t oc = 0, dc = 0;
    rte::RteAccessSection s;
    s.o = opened.At(1314, 252);
    s.d = opened.At(2500, 2500);
    s.oCandidates = o.data();
    s.oCount = &oc;
    s.dCandidates = d.data();
    s.dCount = &dc;
    rte::RteCandidateParams p;
    ASSERT_EQ(rte::RteVicinitySearch(1, 0, p, s), 1);
    const std::uint32_t eastRoad = east > 0 ? 2 : 1, westRoad = east > 0 ? 4 : 3;
    std::set<std::pair<std::uint16_t, std::uint16_t>> got, want{{data.roads[eastRoad].parcel, data.roads[eastRoad].forward}};
    if (found) want.insert({data.roads[westRoad].parcel, data.roads[westRoad].forward});
    for (std::uint16_t i = 0; i < oc; ++i) got.insert({o[i].parcel, o[i].link});
    EXPECT_EQ(got, want);
}

// East exit at cost 20: cut-off 400; the west exit costs 22 + west. East exit at cost 222: cut-off
// 666.
INSTANTIATE_TEST_SUITE_P(Exits, AccessCutoff,
                         ::testing::Values(std::tuple{0, 300, true}, std::tuple{0, 450, false},
                                           std::tuple{200, 450, true}, std::tuple{200, 700, false}));

// A dense grid of local roads (every 16 units, no upper-level road within reach): the exit
// search's heap of 256 labels fills before any exit is found and the run ends with code 1.
TEST(AccessExhaustion, HeapRunsOutBeforeAnExit) {
    datakit::RoadGraph g;
    g.frame.meshesX = 1;
    g.frame.meshesY = 1;
    constexpr int kStep = 16, kCount = 40;
    const auto id = [](int i, int j) { return static_cast<std::uint32_t>(j * kCount + i); };
    for (int j = 0; j < kCount; ++j)
        for (int i = 0; i < kCount; ++i) g.nodes.push_back({8 + kStep * i, 8 + kStep * j});
    const auto local = [&](std::uint32_t a, std::uint32_t b) {
        datakit::Road r;
        r.from = a;
        r.to = b;
        r.roadClass = 5 + g.roads.size() % 5;  // spread over groups
        r.local = true;
        g.roads.push_back(r);
    };
    for (int j = 0; j < kCount; ++j)
        for (int i = 0; i < kCount; ++i) {
            if (i + 1 < kCount) local(id(i, j), id(i + 1, j));
            if (j + 1 < kCount) local(id(i, j), id(i, j + 1));
        }
    g.nodes.push_back({2000, 2100});
    g.nodes.push_back({2100, 2100});
    datakit::Road far;
    far.from = static_cast<std::uint32_t>(g.nodes.size() - 2);
    far.to = static_cast<std::uint32_t>(g.nodes.size() - 1);
    g.roads.push_back(far);
    OpenedGraph opened(g);
    ASSERT_TRUE(opened.loaded);
    const auto at = [&](int x, int y) { return opened.At(x, y); };
    auto& w = rte::RteAccessWorkArea();
    rte::RteAccessPrepare(w, at(333, 329), at(2050, 2100), 0x400, -1, false);
    EXPECT_EQ(rte::RteExpandVicinity(w), rte::kAccessLabelsOut);
    EXPECT_EQ(w.heapCount, rte::kAccessHeapExit);
    EXPECT_EQ(w.exits[0], rte::kNoLabel);
    // The near search's heap of 4096 holds the whole frontier: the grid's labels are all taken
    // and the heap empties without an exit or a target (code 4).
    rte::RteAccessPrepare(w, at(333, 329), at(2050, 2100), 0x688, -1, true);
    EXPECT_EQ(rte::RteExpandVicinity(w), rte::kAccessNoExit);
    EXPECT_EQ(w.heapCount, 0);
}

// Against a reference shortest path: a comb of local roads (a spine of 8 nodes 56 units apart
// along y = 728, three-node teeth north and south of every spine node, all inside one detailed
// mesh) with upper-level roads leaving it at the spine's east end and at two teeth's tips. Boost's
// Dijkstra over (previous segment, segment) pairs, priced as the access search prices a path (each
// segment's octagonal length max + min x 53 / 128, and at each node passed 2 straight on, 10 a
// turn, 15 turning back, except the turn onto the exit itself; never straight back along a
// segment), gives the cheapest exit: the search's first exit has that cost and lies at its node.
class AccessReference : public ::testing::TestWithParam<int> {};

TEST_P(AccessReference, FirstExitIsTheCheapestByDijkstra) {
    const int startSpine = GetParam();  // the start road: spine nodes startSpine and startSpine + 1
    datakit::RoadGraph g;
    g.frame.meshesX = 1;
    g.frame.meshesY = 1;
    constexpr int kStep = 56, kX0 = 560, kY = 728;
    const auto road = [&](std::uint32_t a, std::uint32_t b, bool local) {
        datakit::Road r;
        r.from = a;
        r.to = b;
        r.local = local;
        g.roads.push_back(r);
    };
    const auto node = [&](int x, int y) {
        g.nodes.push_back({x, y});
        return static_cast<std::uint32_t>(g.nodes.size() - 1);
    };
    std::vector<std::uint32_t> spine, north(8), south(8);
    for (int i = 0; i < 8; ++i) spine.push_back(node(kX0 + kStep * i, kY));
    for (int i = 0; i + 1 < 8; ++i) road(spine[i], spine[i + 1], true);
    for (int i = 0; i < 8; ++i) {
        std::uint32_t up = spine[i], down = spine[i];
        for (int k = 1; k <= 3; ++k) {
            const std::uint32_t n = node(kX0 + kStep * i, kY + kStep * k);
            road(up, n, true);
            up = n;
            const std::uint32_t s = node(kX0 + kStep * i, kY - kStep * k);
            road(down, s, true);
            down = s;
        }
        north[i] = up;
        south[i] = down;
    }
    road(spine[7], node(1100, kY), false);
    road(north[1], node(kX0 + kStep, 1100), false);
    road(south[6], node(kX0 + 6 * kStep, 400), false);

    struct Seg {
        std::uint32_t a, b;
        bool exit;
    };
    std::vector<Seg> segs;
    for (const auto& r : g.roads) {
        segs.push_back({r.from, r.to, !r.local});
        if (r.local) segs.push_back({r.to, r.from, false});
    }
    const auto& nodes = g.nodes;
    const auto octagonal = [&](const Seg& sg) {
        const long dx = std::abs(nodes[sg.b].x - nodes[sg.a].x), dy = std::abs(nodes[sg.b].y - nodes[sg.a].y);
        return std::max(dx, dy) + std::min(dx, dy) * 53 / 128;
    };
    const auto turn = [&](const Seg& from, const Seg& to) {
        const auto& n = nodes[from.b];
        const long ux = nodes[from.a].x - n.x, uy = nodes[from.a].y - n.y;
        const long vx = nodes[to.b].x - n.x, vy = nodes[to.b].y - n.y;
        const long cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
        return std::abs(dot) >= std::abs(cross) ? (dot < 0 ? 2L : 15L) : 10L;
    };
    // Pair vertices: 0 the source, then (previous, segment) for every seed segment (previous
    // none) and every two segments that meet without turning straight back.
    std::vector<std::pair<int, int>> pairs{{-2, -2}};
    std::map<std::pair<int, int>, std::size_t> index;
    for (int t = 0; t < static_cast<int>(segs.size()); ++t) {
        const bool seed = !segs[t].exit && ((segs[t].a == spine[startSpine] && segs[t].b == spine[startSpine + 1]) ||
                                            (segs[t].a == spine[startSpine + 1] && segs[t].b == spine[startSpine]));
        if (seed) index[{-1, t}] = pairs.size(), pairs.push_back({-1, t});
        for (int r = 0; r < static_cast<int>(segs.size()); ++r)
            if (!segs[r].exit && segs[r].b == segs[t].a && segs[r].a != segs[t].b) index[{r, t}] = pairs.size(), pairs.push_back({r, t});
    }
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, long>>;
    Graph graph(pairs.size());
    for (std::size_t v = 1; v < pairs.size(); ++v) {
        const auto [r, sIdx] = pairs[v];
        if (r == -1) boost::add_edge(0, v, 0L, graph);
        if (segs[sIdx].exit) continue;
        const long pen = r == -1 ? 0 : turn(segs[r], segs[sIdx]);
        for (int t = 0; t < static_cast<int>(segs.size()); ++t) {
            const auto it = index.find({sIdx, t});
            if (it != index.end()) boost::add_edge(v, it->second, octagonal(segs[sIdx]) + pen, graph);
        }
    }
    std::vector<long> dist(pairs.size());
    boost::dijkstra_shortest_paths(graph, 0, boost::distance_map(dist.data()));
    long best = std::numeric_limits<long>::max();
    std::set<std::pair<int, int>> bestNodes;
    for (std::size_t v = 1; v < pairs.size(); ++v) {
        const Seg& sg = segs[pairs[v].second];
        if (!sg.exit || dist[v] > best) continue;
        if (dist[v] < best) bestNodes.clear();
        best = dist[v];
        bestNodes.insert({nodes[sg.a].x, nodes[sg.a].y});
    }
    ASSERT_LT(best, 1000);

    OpenedGraph opened(g);
    ASSERT_TRUE(opened.loaded);
    const auto at = [&](int x, int y) { return opened.At(x, y); };
    auto& w = rte::RteAccessWorkArea();
    rte::RteAccessPrepare(w, at(kX0 + kStep * startSpine + 20, kY + 2), at(2400, 2400), 0x400, -1, false);
    ASSERT_EQ(rte::RteExpandVicinity(w), rte::kAccessDone);
    ASSERT_NE(w.exits[0], rte::kNoLabel);
    const rte::RteAccessLabel& e = w.labels[w.exits[0]];
    EXPECT_EQ(e.cost, best);
    int x = 0, y = 0;
    ASSERT_TRUE(rte::RteDetailPointXY(w.grid.blocks[e.slot], e.node, &x, &y));
    EXPECT_TRUE(bestNodes.count({x + 512, y + 512})) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Starts, AccessReference, ::testing::Values(0, 2, 3, 5, 6));

// The heap holds 256 labels in the exit search and 4096 in the near search; the pool 32768.
TEST(AccessLabels, HeapAndPoolLimits) {
    auto& w = rte::RteAccessWorkArea();
    static std::array<std::uint8_t, 40000> nodes{};
    for (std::size_t cap : {rte::kAccessHeapExit, rte::kAccessHeapNear}) {
        rte::RteAccessHeapInit(w, cap);
        rte::RteAccessPoolInit(w);
        for (std::size_t i = 0; i < cap; ++i)
            ASSERT_TRUE(rte::RteAccessRelax(w, nodes.data() + i, 9, 1, rte::kNoLabel, static_cast<std::int32_t>(cap - i), 3, 0));
        EXPECT_FALSE(rte::RteAccessRelax(w, nodes.data() + cap, 9, 1, rte::kNoLabel, 1, 3, 0)) << "heap full";
        // A known label with a lower cost moves up without a new record.
        EXPECT_TRUE(rte::RteAccessRelax(w, nodes.data() + cap - 1, 9, 1, rte::kNoLabel, 0, 3, 0));
        std::int32_t last = -1;
        for (std::size_t i = 0; i < cap; ++i) {
            const std::uint32_t l = rte::RteAccessHeapPop(w);
            ASSERT_NE(l, rte::kNoLabel);
            EXPECT_GE(w.labels[l].cost, last);
            last = w.labels[l].cost;
        }
        EXPECT_EQ(rte::RteAccessHeapPop(w), rte::kNoLabel);
    }
    // The pool: 32768 labels in all, whatever the heap lets go.
    rte::RteAccessHeapInit(w, rte::kAccessHeapNear);
    rte::RteAccessPoolInit(w);
    std::size_t made = 0;
    for (std::size_t i = 0; i < 40000; ++i) {
        if (!rte::RteAccessRelax(w, nodes.data() + i, 9, 1, rte::kNoLabel, 1, 3, 0)) break;
        ++made;
        if (w.heapCount == rte::kAccessHeapNear) rte::RteAccessHeapPop(w);
    }
    EXPECT_EQ(made, rte::kAccessLabels);
}

}  // namespace
