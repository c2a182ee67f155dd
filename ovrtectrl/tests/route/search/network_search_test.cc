// The network search on the synthetic route data set, against Boost Graph's Dijkstra on the same
// blocks (datakit's reference): the links of the found route and its cost; the cost code; the
// queue's limits and the errors they raise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "../random_grid_reference.h"
#include "../route_store_fixture.h"
#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/avoid_road.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"
#include "search/virtual_links.h"
#include "store/block_cache.h"

namespace {

using datakit::LinkId;
using routefix::RandomGrid;
using routefix::SharePrice;
using routefix::TrueCost;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

datakit::GridSpec Grid() {
    datakit::GridSpec spec;
    spec.frame.meshesX = 3;
    spec.frame.meshesY = 2;
    spec.spacing = 640;
    return spec;
}

rte::RteVirtualLink End() {
    rte::RteVirtualLink e;
    std::memset(&e, 0xFF, sizeof e);
    return e;
}

// The data set written, opened, every network block loaded and prepared for a section.
struct Network {
    routefix::TempDir dir;
    std::vector<datakit::NetworkBlock> blocks;

    // The search conditions as the test found them; the search runs only while a calculation
    // is under way, which the network marks for its lifetime.
    rte::RteSearchSettings saved = rte::RteSearchConditions();

    explicit Network(const datakit::SyntheticRouteData& data) : blocks(data.set.networks) {
        rte::RteSearchConditions() = rte::RteSearchSettings{};
        rte::RteSearchConditions().sectionState = 0x10000;
        datakit::writeSyntheticRouteData(data, dir.path());
        rte::RteOpenDataSet(dir.path().c_str(), data.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        rte::RteResetRouteLinks();
        rte::RteResetPreparedMeshes();
        std::vector<std::uint32_t> keys;
        for (const auto& n : blocks) keys.push_back(n.parcel);
        keys.push_back(rte::kKeyListEnd);
        EXPECT_EQ(rte::RteMeshLoadKindWide(rte::kKindBaseNetwork, keys.data()), 0);
        EXPECT_EQ(rte::RtePrepareMeshData(keys.data()), 0);
    }
    ~Network() {
        rte::RteMeshReleaseAll();
        rte::RteWorkSlotFreeAll();
        rte::RteCloseDataSet();
        rte::RteSearchConditions() = saved;
    }

    static std::uint16_t Slot(const LinkId& l) { return static_cast<std::uint16_t>(rte::RteFindMeshSlot(l.parcel)); }
    static std::uint8_t* Record(const LinkId& l) {
        rte::RteNetworkTables t;
        if (rte::RteSlotNetworkTables(Slot(l), &t) != 0) return nullptr;
        return t.links + rte::kLinkRecordBytes * l.link;
    }
    static rte::RteVirtualLink Entry(const LinkId& l, std::uint16_t cost, std::uint16_t rank = 3) {
        rte::RteVirtualLink e{};
        e.rank = rank;
        e.initialCost = cost;
        e.meshSlot = Slot(l);
        e.link = l.link;
        e.candidateParcel = l.parcel;
        e.candidateLink = l.link;
        e.candidateLength = Word(Record(l) + 8);
        return e;
    }

    struct Result {
        std::uint16_t code = 0;
        std::vector<LinkId> links;  // in the order of the route link string
        std::uint32_t cost = 0;
    };
    // One section from `seed` (its label `seedCost`) to the cheapest of `targets`. A seed stands
    // for a virtual link: it has no predecessor.
    Result Search(const LinkId& seed, std::uint16_t seedCost, const std::vector<LinkId>& targets) {
        std::vector<rte::RteVirtualLink> seeds{Entry(seed, seedCost), End()};
        std::vector<rte::RteVirtualLink> ends;
        for (const LinkId& t : targets) ends.push_back(Entry(t, 0));
        ends.push_back(End());
        std::uint8_t* rec = Record(seed);
        rec[6] = 0xFF;
        rec[7] = 0x7F;
        const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
        Result r;
        std::uint16_t size = 0;
        std::uint16_t start = 0;
        for (std::uint16_t e : rte::RteSectionEnds())
            if (e != 0xFFFF) start = e;
        r.code = rte::RteSearchSectionTables(ends.data(), seeds.data(), &pos, &pos, 0xFFFF, false, &size);
        r.cost = rte::RteLastSearchStats().chosenCost;
        const auto& s = rte::RteRouteLinks();
        for (std::size_t i = start; i < rte::kRouteLinkMax && s.entries[i].mesh != 0xFFFF; ++i)
            r.links.push_back({rte::kKindBaseNetwork, static_cast<std::uint16_t>(s.entries[i].mesh & 0x3FFF),
                               s.entries[i].link});
        return r;
    }
};

// The reference's path (seed first) as the search writes it: in the direction of travel, with
// the target left out when it has connections (the backtrace then starts at its predecessor).
std::vector<LinkId> Expected(const Network& net, const datakit::ReferencePath& p) {
    const LinkId& t = p.links.back();
    bool connected = false;
    for (const auto& b : net.blocks)
        if (b.parcel == t.parcel) connected = !b.links[t.link].connections.empty();
    return std::vector<LinkId>(p.links.rbegin() + (connected ? 1 : 0), p.links.rend());
}

void ExpectSameRoute(Network& net, const LinkId& seed, const LinkId& target, std::uint16_t seedCost = 0) {
    const auto ref = datakit::referenceShortestPath(net.blocks, seed, {target}, {rte::RteSearchConditions().condition}, seedCost);
    rte::RteResetRouteLinks();
    const auto got = net.Search(seed, seedCost, {target});
    if (!ref.found) {
        EXPECT_EQ(got.code, rte::kErrStartUnleavable);
        return;
    }
    ASSERT_EQ(got.code, 0) << seed.parcel << ":" << seed.link << " -> " << target.parcel << ":" << target.link;
    EXPECT_EQ(got.cost, ref.cost);
    if (ref.unique) {
        EXPECT_EQ(got.links, Expected(net, ref)) << seed.parcel << ":" << seed.link << " -> " << target.parcel << ":" << target.link;
    }
}

std::vector<LinkId> AllLinks(const std::vector<datakit::NetworkBlock>& blocks) {
    std::vector<LinkId> v;
    for (const auto& b : blocks)
        for (std::uint16_t i = 0; i < b.links.size(); ++i) v.push_back({b.kind, b.parcel, i});
    return v;
}

// Many sections over the grid with its one-way streets, turn bans and highway: each route and
// cost is the reference's.
TEST(NetworkSearch, RoutesOverTheGridAreTheReferenceShortestPaths) {
    const auto g = datakit::makeGridGraph(Grid());
    Network net(datakit::buildSyntheticRouteData(g));
    const auto links = AllLinks(net.blocks);
    std::mt19937 rng(7);
    // The search conditions of the cost function: time and distance methods, the toll-road
    // preferences (0xC000 closes the highway), class and turn weighting off, the lane tables.
    for (std::uint16_t condition : {0x0000, 0x0800, 0x4000, 0x8000, 0xC000, 0x0104, 0x0010, 0x0030}) {
        rte::RteSearchConditions().condition = condition;
        for (int i = 0; i < 25; ++i) {
            const LinkId a = links[rng() % links.size()], b = links[rng() % links.size()];
            if (a == b) continue;
            ExpectSameRoute(net, a, b, static_cast<std::uint16_t>(rng() % 500));
        }
    }
    rte::RteSearchConditions().condition = 0;
    EXPECT_EQ(rte::RteGetError(), 0);
}

std::uint32_t RoadBetween(const datakit::RoadGraph& g, datakit::RoadNode a, datakit::RoadNode b) {
    for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
        const auto &p = g.nodes[g.roads[r].from], &q = g.nodes[g.roads[r].to];
        if ((p.x == a.x && p.y == a.y && q.x == b.x && q.y == b.y) || (p.x == b.x && p.y == b.y && q.x == a.x && q.y == a.y))
            return r;
    }
    throw std::logic_error("no such road");
}

// A one-way street is driven only its way, and a banned turn is not taken: the route goes round.
TEST(NetworkSearch, OneWayStreetsAndTurnBansAreRespected) {
    const auto g = datakit::makeGridGraph(Grid());
    const auto data = datakit::buildSyntheticRouteData(g);
    Network net(data);
    // One way: row 2 runs westwards from (960, 1600) to (320, 1600). From column 0 arriving at
    // (320, 1600) to column 1 leaving (960, 1600) northwards; the search starts at the latter.
    const std::uint32_t oneWay = RoadBetween(g, {960, 1600}, {320, 1600});
    const LinkId in = data.link({RoadBetween(g, {320, 960}, {320, 1600}), true});
    const LinkId out = data.link({RoadBetween(g, {960, 1600}, {960, 2240}), true});
    ExpectSameRoute(net, out, in);
    const auto r = net.Search(out, 0, {in});
    ASSERT_EQ(r.code, 0);
    EXPECT_GT(r.links.size(), 3u);  // not the two links straight across
    EXPECT_THROW(data.link({oneWay, false}), std::invalid_argument);  // no eastward link

    // Each banned turn: from its arriving road to its leaving road the route is the reference's,
    // and the pair never follows each other in it.
    ASSERT_FALSE(g.bans.empty());
    for (const auto& ban : g.bans) {
        const LinkId from = data.link(ban.from), to = data.link(ban.to);
        ExpectSameRoute(net, to, from);
        if (!datakit::referenceShortestPath(net.blocks, to, {from}).found) continue;
        rte::RteResetRouteLinks();
        const auto got = net.Search(to, 0, {from});
        ASSERT_EQ(got.code, 0);
        // In travel order the route runs from `from` (left out as the target) to `to`; its
        // first link is never `to` itself.
        ASSERT_FALSE(got.links.empty());
        EXPECT_NE(got.links.front(), to);
    }
}

// An avoided road: value 0 closes it (the route goes round), a speed makes it slower.
TEST(NetworkSearch, AvoidedRoadsAreClosedOrSlowed) {
    const auto g = datakit::makeGridGraph(Grid());
    auto data = datakit::buildSyntheticRouteData(g);
    const std::uint32_t mid = RoadBetween(g, {960, 320}, {960, 960});
    const LinkId closed = data.link({mid, true});
    const LinkId a = data.link({RoadBetween(g, {960, 960}, {960, 1600}), true});
    const LinkId b = data.link({RoadBetween(g, {320, 320}, {960, 320}), true});
    {
        Network plain(data);
        const auto ref = datakit::referenceShortestPath(plain.blocks, a, {b});
        ASSERT_TRUE(ref.found);
        ASSERT_NE(std::find(ref.links.begin(), ref.links.end(), closed), ref.links.end());
    }
    for (const char* value : {"", ",5"}) {
        char line[32];
        std::snprintf(line, sizeof line, "0x%04x,0x%04x%s", closed.parcel, closed.link, value);
        rte::AvoidTable().clear();
        ASSERT_TRUE(rte::AvoidTable().parseLine(line, std::strlen(line)));
        // The reference sees the blocks as the avoided road leaves them.
        auto avoided = data;
        for (auto& n : avoided.set.networks) {
            if (n.parcel != closed.parcel) continue;
            auto& l = n.links[closed.link];
            if (*value == 0) {
                l.connections.clear();
            } else {
                std::uint32_t t = static_cast<std::uint32_t>(l.length) * 36 / (5 * 10);
                l.cost = static_cast<std::uint16_t>((t * 100 / 28 + 5) / 10);
            }
        }
        Network net(data);
        net.blocks = avoided.set.networks;
        const auto ref = datakit::referenceShortestPath(net.blocks, a, {b});
        ASSERT_TRUE(ref.found);
        if (*value == 0) {
            EXPECT_EQ(std::find(ref.links.begin(), ref.links.end(), closed), ref.links.end());
        }
        ExpectSameRoute(net, a, b);
        rte::AvoidTable().clear();
    }
}

// A link whose length and cost do not fit the cost code's mantissa, and one with 17 to 20
// connections: every connection is packed and priced.
TEST(NetworkSearch, LongLinksAndLinksWithManyConnections) {
    const auto g = datakit::makeGridGraph(Grid());
    auto data = datakit::buildSyntheticRouteData(g);
    auto& block = data.set.networks[0];
    ASSERT_GT(block.links.size(), 24u);
    // Link 0 gets a length of 9,000 and a cost of 3,000; link 1 connections up to 20 (the
    // extra ones lead from other links of its block, with turn codes 0, 3, 5 and 10).
    block.links[0].length = 9000;
    block.links[0].cost = 3000;
    for (std::uint16_t n : {17, 20}) {
        auto d = data;
        auto& l = d.set.networks[0].links[1];
        std::uint16_t t = 2;
        while (l.connections.size() < n) {
            datakit::RouteConnection c;
            c.target = t++;
            c.turnCode = static_cast<std::uint16_t>((l.connections.size() % 4) == 0 ? 0 : (l.connections.size() % 4) == 1 ? 3 : (l.connections.size() % 4) == 2 ? 5 : 10);
            l.connections.push_back(c);
        }
        // Cross connections stay last in the list.
        std::stable_partition(l.connections.begin(), l.connections.end(), [](const auto& c) { return !c.cross; });
        Network net(d);
        const LinkId many{0x3206, d.set.networks[0].parcel, 1};
        const auto links = AllLinks(net.blocks);
        for (const LinkId& target : links) {
            if (target.parcel != many.parcel || target == many) continue;
            ExpectSameRoute(net, many, target, 100);
        }
        for (const LinkId& seed : links) {
            if (seed.parcel != many.parcel || seed.link == 0) continue;
            ExpectSameRoute(net, seed, {0x3206, many.parcel, 0});
        }
        EXPECT_EQ(rte::RteGetError(), 0);
    }
}

// A link of 21 connections stops the search with 32082: the section fails with that code and
// writes nothing, also when an end link was labelled before the search met the link.
TEST(NetworkSearch, MoreThanTwentyConnectionsAreAnError) {
    const auto g = datakit::makeGridGraph(Grid());
    {
        auto data = datakit::buildSyntheticRouteData(g);
        auto& l = data.set.networks[0].links[1];
        l.connections.clear();
        for (std::uint16_t t = 2; t < 23; ++t) l.connections.push_back({t, false, 0, std::nullopt});
        Network net(data);
        const auto r = net.Search({0x3206, data.set.networks[0].parcel, 1}, 0, {{0x3206, data.set.networks[5].parcel, 0}});
        EXPECT_EQ(rte::RteGetError(), rte::kErrTooManyConnections);
        EXPECT_EQ(r.code, rte::kErrTooManyConnections);
        EXPECT_TRUE(r.links.empty());
    }
    {
        // The seed (link 0) reaches the end link 1, a long link, and link 2, a cheap one with 21
        // connections, which is taken from the queue after the end link was labelled.
        auto data = datakit::buildSyntheticRouteData(g);
        datakit::NetworkBlock b;
        b.parcel = data.set.networks[0].parcel;
        b.links.resize(24);
        for (auto& l : b.links) {
            l.attributes = datakit::linkAttributes(5);
            l.cost = 10;
            l.length = 100;
        }
        b.links[0].connections = {{1, false, 0, std::nullopt}, {2, false, 0, std::nullopt}};
        b.links[1].length = 5000;
        b.links[1].cost = 2000;
        for (std::uint16_t t = 3; t < 24; ++t) b.links[2].connections.push_back({t, false, 0, std::nullopt});
        data.set.networks[0] = b;
        Network net(data);
        const LinkId seed{0x3206, b.parcel, 0};
        const auto r = net.Search(seed, 0, {{0x3206, b.parcel, 1}});
        EXPECT_EQ(r.code, rte::kErrTooManyConnections);
        EXPECT_TRUE(r.links.empty()) << "no route is written";
        EXPECT_EQ(rte::RteSectionEnds()[0], 0xFFFF);
        EXPECT_LT(rte::RteLastSearchStats().bestCost, 0xFFFFFFFFu) << "the end link was labelled first";
        EXPECT_EQ(rte::RteGetError(), rte::kErrTooManyConnections);
    }
}

// A block of one seed whose connections fan out 20 ways on three levels: with equal costs the
// third level of 8,000 links is labelled while the second is expanded, and the queue of 2,000
// live labels runs out (32084). Costs past the last bucket all share it and are still searched.
TEST(NetworkSearch, QueueLimits) {
    auto build = [](std::size_t levels, std::uint16_t cost) {
        datakit::SyntheticRouteData d = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
        datakit::NetworkBlock b;
        b.parcel = d.set.networks[0].parcel;
        std::vector<std::size_t> level{0};
        b.links.resize(1);
        for (std::size_t k = 1; k < levels; ++k) {
            std::vector<std::size_t> next;
            for (std::size_t parent : level)
                for (int j = 0; j < 20; ++j) {
                    next.push_back(b.links.size());
                    b.links[parent].connections.push_back({static_cast<std::uint16_t>(b.links.size()), false, 0, std::nullopt});
                    b.links.emplace_back();
                }
            level = next;
        }
        for (auto& l : b.links) {
            l.attributes = datakit::linkAttributes(5);
            l.cost = cost;
            l.length = 100;
        }
        d.set.networks[0] = b;
        return d;
    };
    {
        Network net(build(4, 10));
        const auto r = net.Search({0x3206, net.blocks[0].parcel, 0}, 0, {{0x3206, net.blocks[0].parcel, 8420}});
        EXPECT_EQ(rte::RteGetError(), rte::kErrQueueFull);
        EXPECT_EQ(rte::RteLastSearchStats().peakQueued, 2000u);
        EXPECT_NE(r.code, 0);
    }
    {
        // Links of cost 65,280: every label lies past bucket 29,999.
        Network net(build(3, 0xFF00));
        const LinkId seed{0x3206, net.blocks[0].parcel, 0};
        for (std::uint16_t t : {1, 20, 21, 420}) ExpectSameRoute(net, seed, {0x3206, seed.parcel, t});
        EXPECT_GE(rte::RteLastSearchStats().bestCost >> rte::RteBucketShift(), 29999u);
        EXPECT_EQ(rte::RteGetError(), 0);
    }
}

// A chain of links in one block: link i's only connection names link i + 1.
datakit::SyntheticRouteData Chain(std::size_t n, const std::vector<std::uint16_t>& attributes,
                                  const std::vector<std::uint16_t>& lengths) {
    datakit::SyntheticRouteData d = datakit::buildSyntheticRouteData(datakit::makeGridGraph(Grid()));
    datakit::NetworkBlock b;
    b.parcel = d.set.networks[0].parcel;
    b.links.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto& l = b.links[i];
        l.attributes = i < attributes.size() ? attributes[i] : datakit::linkAttributes(5);
        l.cost = 10;
        l.length = i < lengths.size() ? lengths[i] : 100;
        if (i + 1 < n) l.connections.push_back({static_cast<std::uint16_t>(i + 1), false, 0, std::nullopt});
    }
    d.set.networks[0] = b;
    return d;
}

// The backtrace's class smoothing: a single highway link shorter than 25 between two plain links
// loses its class bits in the route link string; one of 25, and two in a row, keep them.
TEST(NetworkSearch, ClassSmoothingOfTheRouteLinkString) {
    const std::uint16_t plain = datakit::linkAttributes(5), highway = datakit::linkAttributes(2, 0, datakit::kLinkHighway);
    struct Case {
        std::vector<std::uint16_t> attributes;
        std::vector<std::uint16_t> lengths;
        std::vector<std::uint16_t> classBits;  // of the string's entries (links 4 to 0)
    };
    for (const Case& c : {Case{{plain, plain, highway, plain, plain}, {100, 100, 24, 100, 100}, {0, 0, 0, 0, 0}},
                          Case{{plain, plain, highway, plain, plain}, {100, 100, 25, 100, 100}, {0, 0, 0x8000, 0, 0}},
                          Case{{plain, highway, highway, plain, plain}, {100, 20, 20, 100, 100}, {0, 0, 0x8000, 0x8000, 0}}}) {
        Network net(Chain(5, c.attributes, c.lengths));
        const LinkId seed{0x3206, net.blocks[0].parcel, 0}, target{0x3206, seed.parcel, 4};
        const auto r = net.Search(seed, 0, {target});
        ASSERT_EQ(r.code, 0);
        const auto& s = rte::RteRouteLinks();
        ASSERT_EQ(r.links.size(), c.classBits.size());
        for (std::size_t i = 0; i < c.classBits.size(); ++i)
            EXPECT_EQ(s.entries[i].length & 0xC000, c.classBits[i]) << i;
    }
}

// A route of more than 2,048 links does not fit the route link string: 32091.
TEST(NetworkSearch, RouteLinkStringHoldsAtMost2048Links) {
    for (std::size_t n : {2048u, 2049u}) {
        Network net(Chain(n, {}, {}));
        const LinkId seed{0x3206, net.blocks[0].parcel, 0}, target{0x3206, seed.parcel, static_cast<std::uint16_t>(n - 1)};
        const auto r = net.Search(seed, 0, {target});
        if (n == 2048) {
            EXPECT_EQ(r.code, 0);  // the target has no connection: it is the first entry
            EXPECT_EQ(r.links.size(), 2048u);
        } else {
            EXPECT_EQ(r.code, rte::kErrStartUnleavable);
            EXPECT_EQ(rte::RteGetError(), rte::kErrRouteTooLong);
        }
    }
}

TEST(NetworkSearch, NoSeedOrEmptyTablesAreRefused) {
    const auto g = datakit::makeGridGraph(Grid());
    Network net(datakit::buildSyntheticRouteData(g));
    std::vector<rte::RteVirtualLink> none{End()};
    const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
    std::uint16_t size = 7;
    EXPECT_EQ(rte::RteSearchSectionTables(none.data(), none.data(), &pos, &pos, 0xFFFF, false, &size), rte::kErrEndUnreachable);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(rte::RteGetError(), rte::kErrSearchSlot);
}

// Eleven sections are stored; the twelfth search is refused with 32093.
TEST(NetworkSearch, ElevenSectionsAtMost) {
    const auto g = datakit::makeGridGraph(Grid());
    Network net(datakit::buildSyntheticRouteData(g));
    const auto links = AllLinks(net.blocks);
    const LinkId a = links[3], b = links[40];
    for (int s = 0; s < 11; ++s) ASSERT_EQ(net.Search(a, 0, {b}).code, 0) << s;
    EXPECT_EQ(net.Search(a, 0, {b}).code, rte::kErrTooManySections);
    EXPECT_EQ(rte::RteGetError(), rte::kErrTooManySections);
}

rte::RteCandidate Candidate(const LinkId& l, std::uint16_t foot, std::uint16_t cost) {
    rte::RteCandidate c{};
    c.parcel = l.parcel;
    c.link = l.link;
    c.distance = cost;
    c.rank = 1;
    c.upperDistance = foot;
    c.accessPath = 1;
    c.fromPoint = c.toPoint = 0xFFFF;
    return c;
}

std::vector<LinkId> StringLinks(std::uint16_t start) {
    std::vector<LinkId> v;
    const auto& s = rte::RteRouteLinks();
    for (std::size_t i = start; i < rte::kRouteLinkMax && s.entries[i].mesh != 0xFFFF; ++i)
        v.push_back({rte::kKindBaseNetwork, static_cast<std::uint16_t>(s.entries[i].mesh & 0x3FFF), s.entries[i].link});
    return v;
}

// Sections between candidate links: the candidates are split into virtual links, the search runs
// from the destination's, and the route link string holds the real links in the direction of
// travel, the reference's route between the two candidate links. Origin and destination on one
// link give that link alone.
TEST(NetworkSearch, SectionsBetweenCandidateLinks) {
    const auto g = datakit::makeGridGraph(Grid());
    const auto data = datakit::buildSyntheticRouteData(g);
    const auto links = AllLinks(data.set.networks);
    std::mt19937 rng(11);
    const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
    int unique = 0;
    for (int i = 0; i < 12; ++i) {
        const LinkId a = links[rng() % links.size()], b = links[rng() % links.size()];
        if (a == b) continue;
        const auto ref = datakit::referenceShortestPath(data.set.networks, b, {a});
        Network net(data);  // the split changes the blocks: a fresh load for every section
        std::vector<rte::RteCandidate> origin{Candidate(a, 30, 0), {}}, destination{Candidate(b, 20, 0), {}};
        origin[1].parcel = destination[1].parcel = rte::kCandidateEnd;
        std::uint16_t size = 0;
        const std::uint16_t r = rte::RteRunNetworkSearch(origin.data(), destination.data(), &pos, &pos, &size);
        if (!ref.found) {
            EXPECT_NE(r, 0);
            continue;
        }
        ASSERT_EQ(r, 0) << a.parcel << ":" << a.link << " -> " << b.parcel << ":" << b.link;
        EXPECT_EQ(size, sizeof(rte::RteRouteLinkString));
        const auto got = StringLinks(0);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front(), a);
        EXPECT_EQ(got.back(), b);
        if (ref.unique) {
            ++unique;
            EXPECT_EQ(got, std::vector<LinkId>(ref.links.rbegin(), ref.links.rend()));
        }
        EXPECT_EQ(rte::RteSectionEnds()[0], got.size());
        EXPECT_EQ(rte::RteRouteLinks().entryCount, got.size());
        EXPECT_EQ(rte::RteGetError(), 0);
    }
    EXPECT_GT(unique, 0);

    // Start and end on one link, the destination's foot nearer its end: one connector and one
    // head, merged back into the single link.
    for (std::uint16_t qFoot : {10, 30}) {
        Network net(data);
        const LinkId l = links[5];
        std::vector<rte::RteCandidate> origin{Candidate(l, 30, 7), {}}, destination{Candidate(l, qFoot, 9), {}};
        origin[1].parcel = destination[1].parcel = rte::kCandidateEnd;
        std::uint16_t size = 0;
        ASSERT_EQ(rte::RteRunNetworkSearch(origin.data(), destination.data(), &pos, &pos, &size), 0) << qFoot;
        EXPECT_EQ(StringLinks(0), std::vector<LinkId>{l});
        EXPECT_EQ(rte::RteRouteLinks().entryCount, 1);
    }
}

// Start and goal points 15 to 85 percent along their roads, on random grids: the section's
// candidates are the two directions of each road (or the one of a one-way road) with the share
// of the link behind the point. Against a Dijkstra of the test's own over the true costs (the
// goal link priced from its start to the point, the start link from the point to its end, the
// links between whole), which chooses the directions of the start and goal links itself, the
// search's route costs the reference's optimum, and is the reference's path where that is the
// only cheapest one.
TEST(NetworkSearch, CheapestWayAlongTheStartAndGoalRoads) {
    const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
    int compared = 0, samePath = 0;
    for (unsigned seed : {3u, 17u, 29u}) {
        SCOPED_TRACE(seed);
        const auto g = RandomGrid(seed);
        ASSERT_GE(g.bans.size(), 300u);
        const auto data = datakit::buildSyntheticRouteData(g);
        const datakit::ReferenceConditions conditions{0};
        std::mt19937 rng(seed * 7 + 1);
        struct End {
            LinkId link;
            std::uint16_t foot;  // from the point to the link's end
        };
        // A network road and a point on it: its links with their foot values.
        const auto ends = [&](std::uint32_t road) {
            const auto& rl = data.roads[road];
            std::vector<End> v;
            const unsigned percent = 15 + rng() % 71;
            for (bool forward : {true, false}) {
                if (!forward && !rl.backward) continue;
                const LinkId l = data.link({road, forward});
                std::uint16_t length = 0;
                for (const auto& b : data.set.networks)
                    if (b.parcel == l.parcel) length = b.links[l.link].length;
                const auto along = static_cast<std::uint16_t>(length * percent / 100);
                v.push_back({l, static_cast<std::uint16_t>(forward ? length - along : along)});
            }
            return v;
        };
        for (int pair = 0; pair < 40; ++pair) {
            const std::uint32_t ra = rng() % g.roads.size(), rb = rng() % g.roads.size();
            if (ra == rb || !data.roads[ra].network || !data.roads[rb].network) continue;
            const auto origin = ends(ra), destination = ends(rb);
            // The reference: every goal link and start link, the cheapest.
            std::uint64_t best = ~0ull;
            int cheapest = 0;
            std::vector<LinkId> bestPath;
            bool bestUnique = false;
            std::map<LinkId, std::uint64_t> seedPrices;
            std::map<LinkId, std::vector<datakit::NetworkBlock>> startBlocks;
            for (const End& d : destination) {
                std::uint16_t dCost = 0, dLength = 0;
                for (const auto& b : data.set.networks)
                    if (b.parcel == d.link.parcel) dCost = b.links[d.link.link].cost, dLength = b.links[d.link.link].length;
                ASSERT_LT(dLength, 2048);
                const auto dShare = static_cast<std::uint16_t>(dCost - std::min<std::uint32_t>(dCost, d.foot * dCost / dLength));
                const std::uint64_t seedPrice = SharePrice(data.set.networks, d.link, dShare, conditions);
                seedPrices[d.link] = seedPrice;
                for (const End& o : origin) {
                    // The start link cut to its driven part (a link without connections, which
                    // no turn leads onto, travels its length at its class's speed).
                    const auto blocks = routefix::StartShareBlocks(data.set.networks, o.link, o.foot);
                    startBlocks[o.link] = blocks;
                    const auto ref = datakit::referenceShortestPath(blocks, d.link, {o.link}, conditions,
                                                                    static_cast<std::uint32_t>(seedPrice));
                    if (!ref.found) continue;
                    if (ref.cost < best) {
                        best = ref.cost;
                        cheapest = 1;
                        bestPath.assign(ref.links.rbegin(), ref.links.rend());
                        bestUnique = ref.unique;
                    } else if (ref.cost == best) {
                        ++cheapest;
                    }
                }
            }
            Network net(data);
            std::vector<rte::RteCandidate> first, second;
            for (const End& o : origin) first.push_back(Candidate(o.link, o.foot, 0));
            for (const End& d : destination) second.push_back(Candidate(d.link, d.foot, 0));
            for (auto* list : {&first, &second}) {
                for (auto& c : *list) c.rank = 3;
                list->push_back({});
                list->back().parcel = rte::kCandidateEnd;
            }
            std::uint16_t size = 0;
            const std::uint16_t r = rte::RteRunNetworkSearch(first.data(), second.data(), &pos, &pos, &size);
            if (best == ~0ull) {
                EXPECT_NE(r, 0);
                continue;
            }
            ASSERT_EQ(r, 0) << ra << " -> " << rb;
            ++compared;
            const auto got = StringLinks(0);
            ASSERT_GE(got.size(), 1u);
            ASSERT_TRUE(startBlocks.count(got.front()) && seedPrices.count(got.back())) << "a route between the ends";
            EXPECT_EQ(TrueCost(startBlocks[got.front()], got, seedPrices[got.back()], conditions), best)
                << ra << " -> " << rb;
            EXPECT_EQ(rte::RteLastSearchStats().chosenCost, best) << ra << " -> " << rb;
            if (cheapest == 1 && bestUnique) {
                ++samePath;
                EXPECT_EQ(StringLinks(0), bestPath) << ra << " -> " << rb;
            }
        }
    }
    std::printf("%d routes compared, %d of them with a single cheapest path\n", compared, samePath);
    EXPECT_GT(compared, 60);
}

// The rank rules of the tables. Seeds: only those of the lowest rank are queued, unless the
// section is retried on its destination side (0x4000 with 0x400). Targets: of two reached ones
// of rank below 3 the one that stands first is kept whatever their costs; of rank 3 the cheaper;
// with the first target only, the search runs until the first target is labelled.
TEST(NetworkSearch, RankRulesOfSeedsAndTargets) {
    const auto g = datakit::makeGridGraph(Grid());
    const auto data = datakit::buildSyntheticRouteData(g);
    const auto links = AllLinks(data.set.networks);
    Network net(data);
    // A seed and two targets it reaches at different costs, the dearer one first.
    std::mt19937 rng(23);
    LinkId seed{}, dear{}, cheap{};
    for (int i = 0; i < 1000 && seed.parcel == 0; ++i) {
        const LinkId s = links[rng() % links.size()], a = links[rng() % links.size()], b = links[rng() % links.size()];
        if (s == a || s == b || a == b) continue;
        const auto ra = datakit::referenceShortestPath(net.blocks, s, {a}), rb = datakit::referenceShortestPath(net.blocks, s, {b});
        if (!ra.found || !rb.found || ra.cost == rb.cost || ra.links.size() < 3 || rb.links.size() < 3) continue;
        seed = s;
        dear = ra.cost > rb.cost ? a : b;
        cheap = ra.cost > rb.cost ? b : a;
    }
    ASSERT_NE(seed.parcel, 0);
    const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
    // With every target ending the search, the dearer one is not reached before the search
    // stops; with the first target only, both are.
    struct Case {
        std::uint16_t rank;
        bool firstTargetOnly;
        LinkId expectedFirst;  // the target the route string starts at (the backtrace's end)
    };
    for (const Case& c : {Case{1, false, cheap}, Case{1, true, dear}, Case{3, true, cheap}, Case{3, false, cheap}}) {
        SCOPED_TRACE(testing::Message() << c.rank << " " << c.firstTargetOnly);
        std::vector<rte::RteVirtualLink> seeds{Network::Entry(seed, 0, 1), End()};
        std::vector<rte::RteVirtualLink> ends{Network::Entry(dear, 0, c.rank), Network::Entry(cheap, 0, c.rank), End()};
        rte::RteResetRouteLinks();
        std::uint8_t* rec = Network::Record(seed);  // a seed has no predecessor
        rec[6] = 0xFF;
        rec[7] = 0x7F;
        std::uint16_t size = 0;
        ASSERT_EQ(rte::RteSearchSectionTables(ends.data(), seeds.data(), &pos, &pos, 0xFFFF, c.firstTargetOnly, &size), 0);
        const auto got = StringLinks(0);
        ASSERT_GE(got.size(), 2u);
        // The target has connections: the string starts behind it, at the link it leads into.
        bool behind = false;
        for (const auto& b : net.blocks)
            if (b.parcel == got.front().parcel)
                for (const auto& con : b.links[got.front().link].connections)
                    behind = behind || (con.target == c.expectedFirst.link &&
                                        (con.cross ? b.links[got.front().link].adjacentMesh : b.parcel) == c.expectedFirst.parcel);
        EXPECT_TRUE(behind) << got.front().parcel << ":" << got.front().link;
    }
    // Seeds of rank 1 and 2: one queued, both in the retry of the destination side.
    struct SeedCase {
        std::uint32_t state;
        std::uint16_t queued;
    };
    for (const SeedCase& c : {SeedCase{0x10000, 1}, SeedCase{0x14000, 1}, SeedCase{0x10400, 1}, SeedCase{0x14400, 2}}) {
        SCOPED_TRACE(c.state);
        rte::RteSearchConditions().sectionState = c.state;
        std::vector<rte::RteVirtualLink> seeds{Network::Entry(seed, 0, 1), Network::Entry(dear, 0, 2), End()};
        std::vector<rte::RteVirtualLink> ends{Network::Entry(cheap, 0, 3), End()};
        ASSERT_EQ(rte::RteLinkLabelAlloc(), 0);
        EXPECT_EQ(rte::RteInitBucketQueue(ends.data(), seeds.data()), c.queued);
        rte::RteLinkLabelFree();
    }
}

// The cost code: every value round-trips to the largest code value not above it, within the
// precision of its exponent; every code round-trips exactly.
TEST(CostCode, RoundTripsOverAllValues) {
    for (std::uint32_t v = 0; v <= rte::kCostCodeMax + 300; ++v) {
        std::uint32_t code = 0, back = 0;
        const int r = rte::RteEncodeCost(&code, v);
        if (v > rte::kCostCodeMax) {
            ASSERT_EQ(r, -1);
            ASSERT_EQ(code, rte::kCostCodeFull);
            continue;
        }
        ASSERT_EQ(r, 0) << v;
        ASSERT_EQ(code, datakit::referenceEncodeCost(v)) << v;
        rte::RteDecodeCost(&back, code);
        const std::uint32_t e = code >> 11;
        ASSERT_LE(back, v);
        ASSERT_LT(v - back, 1u << e) << v;
        ASSERT_LE(code & 0x7FF, 2047u);
        ASSERT_TRUE(e == 0 || (code & 0x7FF) >= 1024) << v;  // normalised
    }
    for (std::uint32_t code = 0; code < 0x4000; ++code) {
        std::uint32_t v = 0, again = 0;
        rte::RteDecodeCost(&v, code | 0xC000);  // the class bits are ignored
        ASSERT_EQ(v, datakit::referenceDecodeCost(static_cast<std::uint16_t>(code)));
        if (code >> 11 && (code & 0x7FF) < 1024) continue;  // not a normalised code
        rte::RteEncodeCost(&again, v);
        ASSERT_EQ(again, code);
    }
    std::uint32_t c = 0;
    EXPECT_EQ(rte::RteEncodeCost(&c, 2047), 0);
    EXPECT_EQ(c, 0x07FFu);
    rte::RteEncodeCost(&c, 2048);
    EXPECT_EQ(c, 0x0C00u);
    rte::RteEncodeCost(&c, 4095);
    EXPECT_EQ(c, 0x0FFFu);
    EXPECT_EQ(rte::RteCostValue(0x3FFF), 262016u);
}

}  // namespace
