// Client calculations between points off the middles of their roads on random synthetic grids
// (a highway with toll gates, mixed road classes, one-way roads, turn bans, links that cannot be entered),
// against a Dijkstra of the test's own over the true costs: the route the engine keeps costs what the
// cheapest way from the start point to the goal point costs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../random_grid_reference.h"
#include "../route_store_fixture.h"
#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "calc/calculation.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"
#include "result/result_slot.h"
#include "route_point_text.h"
#include "search/link_cost.h"

namespace {

using datakit::LinkId;

// The base links of the one section of the engine's last route, in travel order.
std::vector<LinkId> RouteLinks() {
    const auto& slot = rte::RteResultSlot(1);
    std::vector<LinkId> v;
    if (slot.sectionFirst[0] == 0xFFFF) return v;
    for (std::uint16_t i = slot.sectionFirst[0]; i < slot.sectionEnd[0]; ++i)
        v.push_back({datakit::kKindBaseNetwork, static_cast<std::uint16_t>(slot.links.entries[i].mesh & 0x3FFF),
                     slot.links.entries[i].link});
    return v;
}

// The start point 15 to 85 percent along one random road, the goal point along another, each on
// its road's line; the request carries them as coordinate texts, as a host writes them. The
// grids hold a highway row with toll gates, roads of mixed classes and lanes, and links that may
// be left but never entered (every turn onto them banned); half the start points lie on a road
// with such a link. The reference takes every direction of each road that may be driven, prices
// only the driven part of each end link (the goal link from its start to the point, the start
// link from the point to its end, the share of the link's travel time in proportion to the share
// of its length; a link without connections travels its length at its class's speed) and keeps
// the cheapest route of all; the engine's route, priced the same way, costs as much. In the
// distance method the same holds with lengths for costs. A host's request turns turn weighting
// off; the engine's own request made from it here turns it on.
TEST(ClientRoutes, CostTheCheapestWayBetweenOffCentrePoints) {
    struct Method {
        const char* name;
        std::uint8_t distancePriority;
        int routed = 0, equal = 0, dearer = 0, ties = 0, unreachable = 0, unconnectedStarts = 0;
    };
    std::vector<Method> methods{{"time", 0}, {"distance", 1}};
    for (unsigned seed : {5u, 41u, 97u, 131u}) {
        SCOPED_TRACE(seed);
        const auto g = routefix::RandomGrid(seed, {true, true, 60});
        ASSERT_GE(g.bans.size(), 300u);
        const auto data = datakit::buildSyntheticRouteData(g);
        routefix::TempDir dir;
        datakit::writeSyntheticRouteData(data, dir.path());
        std::mt19937 rng(seed * 13 + 7);
        struct End {
            LinkId link;
            std::uint16_t foot;  // from the point to the link's end, in the link's length units
        };
        const auto linkOf = [&](const LinkId& l) -> const datakit::RouteLink& {
            for (const auto& b : data.set.networks)
                if (b.parcel == l.parcel) return b.links[l.link];
            throw std::logic_error("no such link");
        };
        // The network roads with a link that cannot be entered, and those with one that can.
        std::vector<std::uint32_t> closedRoads, openRoads;
        for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
            if (!data.roads[r].network) continue;
            bool closed = false, open = false;
            for (bool forward : {true, false}) {
                if (!forward && !data.roads[r].backward) continue;
                (linkOf(data.link({r, forward})).connections.empty() ? closed : open) = true;
            }
            if (closed) closedRoads.push_back(r);
            if (open) openRoads.push_back(r);
        }
        ASSERT_GE(closedRoads.size(), 40u);
        for (int pair = 0; pair < 130; ++pair) {
            const std::uint32_t ra = pair % 2 ? closedRoads[rng() % closedRoads.size()] : openRoads[rng() % openRoads.size()];
            const std::uint32_t rb = openRoads[rng() % openRoads.size()];
            const unsigned pa = 15 + rng() % 71, pb = 15 + rng() % 71;
            if (ra == rb) continue;
            // A road, a point `percent` along it (frame units) and its links with their feet.
            struct Point {
                int x, y;
                std::vector<End> ends;
                bool clear = true;  // each foot lies near a whole length unit, so no rounding can move it
            };
            const auto point = [&](std::uint32_t road, unsigned percent) {
                const auto& r = g.roads[road];
                const auto& a = g.nodes[r.from];
                const auto& b = g.nodes[r.to];
                Point p{a.x + (b.x - a.x) * static_cast<int>(percent) / 100, a.y + (b.y - a.y) * static_cast<int>(percent) / 100, {}};
                const double share = (b.x != a.x) ? double(p.x - a.x) / (b.x - a.x) : double(p.y - a.y) / (b.y - a.y);
                for (bool forward : {true, false}) {
                    if (!forward && !data.roads[road].backward) continue;
                    const LinkId l = data.link({road, forward});
                    const std::uint16_t length = linkOf(l).length;
                    const auto along = static_cast<std::uint16_t>(std::lround(length * share));
                    if (std::abs(length * share - along) > 0.2) p.clear = false;
                    p.ends.push_back({l, static_cast<std::uint16_t>(forward ? length - along : along)});
                }
                return p;
            };
            const Point origin = point(ra, pa), destination = point(rb, pb);
            if (origin.x % datakit::kDetailUnits == 0 || destination.x % datakit::kDetailUnits == 0 ||
                origin.y % datakit::kDetailUnits == 0 || destination.y % datakit::kDetailUnits == 0)
                continue;  // on a detailed mesh edge
            if (!origin.clear || !destination.clear) continue;
            std::map<LinkId, std::vector<datakit::NetworkBlock>> startBlocks;
            for (const End& o : origin.ends) startBlocks[o.link] = routefix::StartShareBlocks(data.set.networks, o.link, o.foot);

            for (Method& method : methods) {
                SCOPED_TRACE(method.name);
                RteCalcRequest r;
                std::memset(&r, 0, sizeof r);
                std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir.path().c_str());
                routefix::SetRoutePoint(data, r, 0, origin.x, origin.y);
                routefix::SetRoutePoint(data, r, 11, destination.x, destination.y);
                r.tollRoadUse = 1;
                r.ferryUse = 1;
                r.distancePriority = method.distancePriority;
                rte::RteInternalRequest in;
                std::memset(&in, 0, sizeof in);
                std::string avoid;
                auto copy = r;
                rte::IntakeRequest(copy, in, avoid);
                in.turnWeightingOff = 0;
                const datakit::ReferenceConditions conditions{rte::RteConditionWord(in, 1)};

                // The reference: every goal link and start link, the cheapest.
                std::uint64_t best = ~0ull;
                int cheapest = 0;
                bool bestUnique = false, bestUnconnected = false;
                std::map<LinkId, std::uint64_t> seedPrices;
                for (const End& d : destination.ends) {
                    const auto& dl = linkOf(d.link);
                    ASSERT_LT(dl.length, 2048);
                    const auto dShare = static_cast<std::uint16_t>(dl.cost - std::min<std::uint32_t>(dl.cost, d.foot * dl.cost / dl.length));
                    const auto dLength = static_cast<std::uint16_t>(dl.length - std::min(dl.length, d.foot));
                    const std::uint64_t seedPrice = routefix::SharePrice(data.set.networks, d.link, dShare, conditions, dLength);
                    seedPrices[d.link] = seedPrice;
                    for (const End& o : origin.ends) {
                        const auto ref = datakit::referenceShortestPath(startBlocks[o.link], d.link, {o.link}, conditions,
                                                                        static_cast<std::uint32_t>(seedPrice));
                        if (!ref.found) continue;
                        if (ref.cost < best) {
                            best = ref.cost;
                            cheapest = 1;
                            bestUnique = ref.unique;
                            bestUnconnected = linkOf(o.link).connections.empty();
                        } else if (ref.cost == best) {
                            ++cheapest;
                        }
                    }
                }

                rte::RteOutputHeader header;
                rte::RouteSummary summary;
                std::uint32_t no = static_cast<std::uint32_t>(data.set.routeDataNo);
                const int code = rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary);
                const std::vector<LinkId> got = code == 0 ? RouteLinks() : std::vector<LinkId>{};
                if (best == ~0ull) {
                    // No way between the points' roads: the engine fails, or its retry with other
                    // candidates answers a route that starts or ends on another road.
                    ++method.unreachable;
                    if (code == 0) {
                        EXPECT_FALSE(!got.empty() && startBlocks.count(got.front()) && seedPrices.count(got.back()))
                            << ra << " -> " << rb;
                    }
                    continue;
                }
                ++method.routed;
                if (bestUnconnected) ++method.unconnectedStarts;
                ASSERT_EQ(code, 0) << ra << " -> " << rb;
                EXPECT_EQ(rte::RteSearchConditions().condition, conditions.condition);
                ASSERT_GE(got.size(), 1u);
                ASSERT_TRUE(startBlocks.count(got.front()) && seedPrices.count(got.back()))
                    << "a route between the points' roads: " << ra << " -> " << rb;
                const std::uint64_t cost = routefix::TrueCost(startBlocks[got.front()], got, seedPrices[got.back()], conditions);
                EXPECT_EQ(cost, best) << ra << " (" << pa << "%) -> " << rb << " (" << pb << "%), the engine's own cost "
                                      << rte::RteLastSearchStats().chosenCost << ", start link without connections: "
                                      << linkOf(got.front()).connections.empty();
                if (cost == best) ++method.equal;
                if (cost > best) ++method.dearer;
                if (cheapest > 1 || !bestUnique) ++method.ties;
            }
        }
    }
    for (const Method& method : methods) {
        std::printf("%s: %d pairs routed (%d cheapest from a start link without connections), %d costing the "
                    "reference's optimum, %d dearer, %d with more than one cheapest path, %d without a route\n",
                    method.name, method.routed, method.unconnectedStarts, method.equal, method.dearer, method.ties,
                    method.unreachable);
        EXPECT_GT(method.routed, 60) << method.name;
        EXPECT_GT(method.unconnectedStarts, 10) << method.name;
    }
}

// Start and goal on one road: ahead of the start on a link the route is the stretch between the
// two points on that link alone; behind it on a two-way road, the stretch on the other link;
// behind it on a one-way road, a way round the block that leaves and comes back on that link;
// at the start point itself, a stretch of nothing on one link of the road. The route's length
// (through the accessor) is the stretch's where it is one.
TEST(ClientRoutes, StartAndGoalOnOneRoad) {
    datakit::GridSpec spec;
    spec.frame.meshesX = 3;
    spec.frame.meshesY = 2;
    spec.spacing = 640;
    spec.highwayRow = 1000;
    const auto g = datakit::makeGridGraph(spec);
    const auto data = datakit::buildSyntheticRouteData(g);
    routefix::TempDir dir;
    datakit::writeSyntheticRouteData(data, dir.path());
    // A horizontal network road without shape points between two crossings, two-way or one-way.
    const auto pick = [&](bool oneWay) {
        for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
            const auto& road = g.roads[r];
            const auto& a = g.nodes[road.from];
            const auto& b = g.nodes[road.to];
            if (road.local || road.oneWay != oneWay || a.y != b.y || std::abs(b.x - a.x) < 600 || !road.shape.empty())
                continue;
            return r;
        }
        throw std::logic_error("no such road");
    };
    struct Case {
        bool oneWay;
        int startPercent, goalPercent;  // along the road from its from node
        bool alone;                     // the route is the stretch on one link
    };
    for (const Case& c : {Case{false, 20, 75, true}, Case{false, 75, 20, true}, Case{true, 20, 75, true},
                          Case{true, 75, 20, false}, Case{false, 40, 40, true}, Case{true, 40, 40, true}}) {
        SCOPED_TRACE(testing::Message() << c.oneWay << " " << c.startPercent << " -> " << c.goalPercent);
        const std::uint32_t road = pick(c.oneWay);
        const auto& a = g.nodes[g.roads[road].from];
        const auto& b = g.nodes[g.roads[road].to];
        // A point on a detailed mesh edge is moved one unit along.
        const auto at = [&](int percent) {
            const int x = a.x + (b.x - a.x) * percent / 100;
            return x % datakit::kDetailUnits == 0 ? x + 1 : x;
        };
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir.path().c_str());
        routefix::SetRoutePoint(data, r, 0, at(c.startPercent), a.y);
        routefix::SetRoutePoint(data, r, 11, at(c.goalPercent), a.y);
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        std::uint32_t no = static_cast<std::uint32_t>(data.set.routeDataNo), size = 0, summary[37] = {}, tollCount = 0;
        void *result = nullptr, *tolls = nullptr;
        ASSERT_EQ(OVRteCalculationClient(&r, &no, &result, &size, summary, &tollCount, &tolls), 0);
        const auto got = RouteLinks();
        const int distance = OVRteGetDistance(result, 1);
        OVRteFreeResult(result, tolls);
        // The link driven; for one point either way of a two-way road is a stretch of nothing.
        const bool forward = c.goalPercent > c.startPercent;
        LinkId drive = data.link({road, forward || c.oneWay});
        ASSERT_FALSE(got.empty());
        if (c.goalPercent == c.startPercent && !c.oneWay && got.front() == data.link({road, true})) drive = got.front();
        EXPECT_EQ(got.front(), drive);
        EXPECT_EQ(got.back(), drive);
        const double stretch = std::abs(at(c.goalPercent) - at(c.startPercent)) * datakit::kDetailWidthMetres / datakit::kDetailUnits;
        if (c.alone) {
            EXPECT_EQ(got.size(), 1u);
            EXPECT_NEAR(distance, stretch, 12);
        } else {
            EXPECT_GE(got.size(), 4u);  // round a block
            EXPECT_GT(distance, stretch + 1000);
        }
    }
}

}  // namespace

namespace {

// Start and goal on a link that no turn leads onto (every turn onto it banned where it starts),
// the goal ahead of the start: the route is the stretch between the two points on that link
// alone, on a two-way road and on a one-way one, and its length (through the accessor) is the
// stretch's. With the goal behind the start on the two-way road the route is the stretch on the
// other link of the road.
TEST(ClientRoutes, StartAndGoalOnALinkThatCannotBeEntered) {
    for (const bool oneWay : {false, true}) {
        SCOPED_TRACE(oneWay);
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        spec.highwayRow = 1000;
        auto g = datakit::makeGridGraph(spec);
        // A horizontal network road without shape points between two crossings.
        std::uint32_t road = 0;
        for (; road < g.roads.size(); ++road) {
            const auto& r = g.roads[road];
            const auto& a = g.nodes[r.from];
            const auto& b = g.nodes[r.to];
            if (!r.local && r.oneWay == oneWay && a.y == b.y && std::abs(b.x - a.x) >= 600 && r.shape.empty()) break;
        }
        ASSERT_LT(road, g.roads.size());
        const datakit::DirectedRoad closed{road, true};
        const std::uint32_t n = g.roads[road].from;
        for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
            if (r == road || g.roads[r].local || (g.roads[r].from != n && g.roads[r].to != n)) continue;
            const datakit::DirectedRoad in{r, g.roads[r].to == n};
            if (g.roads[r].oneWay && !in.forward) continue;
            g.bans.push_back({in, closed});
        }
        const auto data = datakit::buildSyntheticRouteData(g);
        routefix::TempDir dir;
        datakit::writeSyntheticRouteData(data, dir.path());
        for (const auto& b : data.set.networks)
            if (b.parcel == data.link(closed).parcel) {
                ASSERT_TRUE(b.links[data.link(closed).link].connections.empty());
            }
        const auto& a = g.nodes[g.roads[road].from];
        const auto& b = g.nodes[g.roads[road].to];
        const auto at = [&](int percent) {
            const int x = a.x + (b.x - a.x) * percent / 100;
            return x % datakit::kDetailUnits == 0 ? x + 1 : x;
        };
        std::vector<std::pair<int, int>> cases{{20, 75}};
        if (!oneWay) cases.push_back({75, 20});
        for (const auto& [from, to] : cases) {
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            RteCalcRequest r;
            std::memset(&r, 0, sizeof r);
            std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir.path().c_str());
            routefix::SetRoutePoint(data, r, 0, at(from), a.y);
            routefix::SetRoutePoint(data, r, 11, at(to), a.y);
            r.tollRoadUse = 1;
            r.ferryUse = 1;
            std::uint32_t no = static_cast<std::uint32_t>(data.set.routeDataNo), size = 0, summary[37] = {}, tollCount = 0;
            void *result = nullptr, *tolls = nullptr;
            ASSERT_EQ(OVRteCalculationClient(&r, &no, &result, &size, summary, &tollCount, &tolls), 0);
            const auto got = RouteLinks();
            const int distance = OVRteGetDistance(result, 1);
            OVRteFreeResult(result, tolls);
            const LinkId drive = data.link({road, to > from});
            EXPECT_EQ(got, std::vector<LinkId>{drive});
            const double stretch = std::abs(at(to) - at(from)) * datakit::kDetailWidthMetres / datakit::kDetailUnits;
            EXPECT_NEAR(distance, stretch, 12);
        }
    }
}

}  // namespace
