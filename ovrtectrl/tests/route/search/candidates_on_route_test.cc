// The candidate lists around one section's search on random synthetic grids: what the caller's
// lists hold afterwards (the candidates the route used stand first, each followed by the other
// direction of its stretch), and what a candidate's access path costs: nothing to a route that
// only drives through that candidate's link on its way to another, its price once to a route
// that starts or ends on the candidate.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../random_grid_reference.h"
#include "../route_store_fixture.h"
#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "request/rte_error.h"
#include "search/link_cost.h"
#include "search/mesh_slots.h"
#include "search/network_search.h"
#include "search/section_data.h"
#include "search/virtual_links.h"
#include "store/block_cache.h"

namespace {

using datakit::LinkId;

// The data set written and opened, its network blocks loaded and prepared, for one search with
// the condition word `condition`; the search conditions are restored afterwards.
struct Loaded {
    routefix::TempDir dir;
    rte::RteSearchSettings saved = rte::RteSearchConditions();

    explicit Loaded(const datakit::SyntheticRouteData& data, std::uint16_t condition = 0) {
        rte::RteSearchConditions() = rte::RteSearchSettings{};
        rte::RteSearchConditions().sectionState = 0x10000;
        rte::RteSearchConditions().condition = condition;
        datakit::writeSyntheticRouteData(data, dir.path());
        rte::RteOpenDataSet(dir.path().c_str(), data.set.routeDataNo);
        rte::RteMeshSlotsInit();
        rte::RteResetError();
        rte::RteResetRouteLinks();
        rte::RteResetPreparedMeshes();
        std::vector<std::uint32_t> keys;
        for (const auto& n : data.set.networks) keys.push_back(n.parcel);
        keys.push_back(rte::kKeyListEnd);
        EXPECT_EQ(rte::RteMeshLoadKindWide(rte::kKindBaseNetwork, keys.data()), 0);
        EXPECT_EQ(rte::RtePrepareMeshData(keys.data()), 0);
    }
    ~Loaded() {
        rte::RteMeshReleaseAll();
        rte::RteWorkSlotFreeAll();
        rte::RteCloseDataSet();
        rte::RteSearchConditions() = saved;
    }
};

// A candidate of link `l` whose point lies `foot` units before the link's end. An access
// candidate (found by the access search) unless `scanned`.
rte::RteCandidate Candidate(const LinkId& l, std::uint16_t foot, std::uint16_t rank, bool scanned = false) {
    rte::RteCandidate c{};
    c.parcel = l.parcel;
    c.link = l.link;
    c.rank = rank;
    c.upperDistance = foot;
    c.accessPath = scanned ? 0 : 1;
    c.fromPoint = c.toPoint = 0xFFFF;
    return c;
}

void Close(std::vector<rte::RteCandidate>& list) {
    list.push_back({});
    list.back().parcel = rte::kCandidateEnd;
}

std::vector<LinkId> StringLinks() {
    std::vector<LinkId> v;
    const auto& s = rte::RteRouteLinks();
    for (std::size_t i = 0; i < rte::kRouteLinkMax && s.entries[i].mesh != 0xFFFF; ++i)
        v.push_back({rte::kKindBaseNetwork, static_cast<std::uint16_t>(s.entries[i].mesh & 0x3FFF), s.entries[i].link});
    return v;
}

LinkId Of(const rte::RteCandidate& c) { return {rte::kKindBaseNetwork, c.parcel, c.link}; }

std::uint16_t LengthOf(const datakit::SyntheticRouteData& data, const LinkId& l) {
    for (const auto& b : data.set.networks)
        if (b.parcel == l.parcel) return b.links[l.link].length;
    return 0;
}

// After a search the candidate the route starts on stands first in the origin list and the one
// it ends on first in the destination list, followed by its twin: the other direction of its
// stretch (scanned candidates: the stretch's end points exchanged; access candidates: the same
// foot point). The others keep their places but for those two exchanges. A table of list
// layouts, for scanned and access candidates, in either list; the route itself tells which
// candidate it used.
TEST(CandidatesOnRoute, UsedCandidateAndItsTwinStandFirst) {
    const auto g = routefix::RandomGrid(5);
    const auto data = datakit::buildSyntheticRouteData(g);
    const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
    std::vector<std::uint32_t> twoWay;
    for (std::uint32_t r = 0; r < g.roads.size(); ++r)
        if (data.roads[r].network && data.roads[r].backward) twoWay.push_back(r);
    ASSERT_GE(twoWay.size(), 8u);
    std::mt19937 rng(41);

    // Roles: U the candidate the route is meant to use (the only one of the lowest rank), T its
    // twin on the road's other link, X a near miss of the twin rule (scanned: U's foot point but
    // U's ends in U's direction; access: the ends exchanged but another foot point), D another
    // road.
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"DXTU", "UTXD"}, {"UDT", "UTD"}, {"DXU", "UXD"}, {"TU", "UT"}, {"DUT", "UTD"}, {"UT", "UT"}, {"U", "U"},
    };
    for (bool scanned : {true, false})
        for (const Case& k : cases)
            for (int side = 0; side < 2; ++side) {
                SCOPED_TRACE(std::string(k.before) + (scanned ? " scanned" : " access") +
                             (side ? " destination" : " origin"));
                // Four different two-way roads: U's and T's, the other list's (one that a route
                // joins to U's, by the reference), X's and D's.
                std::uint32_t roads[4];
                LinkId u, t, other;
                for (bool joined = false; !joined;) {
                    for (int i = 0; i < 4; ++i)
                        for (bool fresh = false; !fresh;) {
                            roads[i] = twoWay[rng() % twoWay.size()];
                            fresh = true;
                            for (int j = 0; j < i; ++j) fresh = fresh && roads[j] != roads[i];
                        }
                    u = data.link({roads[0], true});
                    t = data.link({roads[0], false});
                    other = data.link({roads[1], rng() % 2 == 0});
                    // The reference searches from the destination's link back to the origin's.
                    joined = side == 0 ? datakit::referenceShortestPath(data.set.networks, other, {u}).found
                                       : datakit::referenceShortestPath(data.set.networks, u, {other}).found;
                }
                const LinkId x = data.link({roads[2], true}), d = data.link({roads[3], false});
                const auto make = [&](char role) {
                    rte::RteCandidate c{};
                    const std::uint16_t uLen = LengthOf(data, u);
                    switch (role) {
                        case 'U':
                            c = Candidate(u, uLen / 2, 1, scanned);
                            c.fromPoint = 11, c.toPoint = 12, c.footX = 100, c.footY = 200;
                            break;
                        case 'T':
                            c = Candidate(t, uLen - uLen / 2, 3, scanned);
                            c.fromPoint = 12, c.toPoint = 11, c.footX = 100, c.footY = 200;
                            break;
                        case 'X':
                            c = Candidate(x, LengthOf(data, x) / 2, 3, scanned);
                            if (scanned) c.fromPoint = 11, c.toPoint = 12, c.footX = 100, c.footY = 200;
                            else c.fromPoint = 12, c.toPoint = 11, c.footX = 100, c.footY = 201;
                            break;
                        default:
                            c = Candidate(d, LengthOf(data, d) / 2, 3, scanned);
                            c.fromPoint = 31, c.toPoint = 32, c.footX = 500, c.footY = 600;
                            break;
                    }
                    return c;
                };
                std::vector<rte::RteCandidate> list, expected, rest{Candidate(other, LengthOf(data, other) / 2, 1, scanned)};
                for (const char* r = k.before; *r; ++r) list.push_back(make(*r));
                for (const char* r = k.after; *r; ++r) expected.push_back(make(*r));
                Close(list);
                Close(rest);

                Loaded loaded(data);
                std::uint16_t size = 0;
                std::vector<rte::RteCandidate>& first = side == 0 ? list : rest;
                std::vector<rte::RteCandidate>& second = side == 0 ? rest : list;
                ASSERT_EQ(rte::RteRunNetworkSearch(first.data(), second.data(), &pos, &pos, &size), 0);
                const auto route = StringLinks();
                ASSERT_FALSE(route.empty());
                EXPECT_EQ(side == 0 ? route.front() : route.back(), u) << "the route ends on U";
                EXPECT_EQ(rte::RteGetError(), 0);
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    EXPECT_EQ(Of(list[i]), Of(expected[i])) << "place " << i;
                    EXPECT_EQ(list[i].fromPoint, expected[i].fromPoint) << "place " << i;
                    EXPECT_EQ(list[i].footY, expected[i].footY) << "place " << i;
                }
                EXPECT_EQ(list[expected.size()].parcel, rte::kCandidateEnd);
            }
}

// The two pricing methods: the condition word of each (time; distance, condition bits 10-11 0x800).
struct Method {
    const char* name;
    std::uint16_t condition;
};
constexpr Method kMethods[] = {{"time", 0x0000}, {"distance", 0x0800}};

// A goal candidate of a worse rank lies on the road the route drives through to the goal
// candidate it ends on (the goal point's access search found both roads): the route pays for that
// road as for any other, whatever the length of the other candidate's access path, which the
// route never walks. The route is the reference's cheapest path between the two end links, and
// costs what it costs when that access length is 0, for a table of access lengths, in both
// pricing methods.
TEST(CandidatesOnRoute, AccessLengthOfAPassedCandidateIsNotPaid) {
    const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
    int compared = 0, dearer = 0;
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.name);
        const datakit::ReferenceConditions conditions{method.condition};
        for (unsigned seed : {3u, 17u}) {
            SCOPED_TRACE(seed);
            const auto g = routefix::RandomGrid(seed);
            const auto data = datakit::buildSyntheticRouteData(g);
            std::vector<LinkId> links;
            for (const auto& b : data.set.networks)
                for (std::uint16_t i = 0; i < b.links.size(); ++i) links.push_back({b.kind, b.parcel, i});
            std::mt19937 rng(seed + 100);
            for (int pair = 0, found = 0; pair < 200 && found < 4; ++pair) {
                const LinkId a = links[rng() % links.size()], b = links[rng() % links.size()];
                // The end links driven whole: the start point at the start link's beginning (foot
                // value: the link's length), the goal point at the goal link's end (foot value 0).
                const auto ref = datakit::referenceShortestPath(data.set.networks, b, {a}, conditions);
                if (!ref.found || !ref.unique || ref.links.size() < 5) continue;
                const std::vector<LinkId> path(ref.links.rbegin(), ref.links.rend());
                const LinkId passed = path[path.size() / 2];
                bool apart = true;  // the passed link's road is neither end's
                for (const LinkId& e : {a, b})
                    apart = apart && data.road(e).road != data.road(passed).road;
                if (!apart) continue;
                ++found;
                const auto search = [&](bool withPassed, std::uint16_t accessLength, std::uint32_t* cost) {
                    Loaded loaded(data, method.condition);
                    std::vector<rte::RteCandidate> first{Candidate(a, LengthOf(data, a), 1)};
                    std::vector<rte::RteCandidate> second{Candidate(b, 0, 1)};
                    if (withPassed) {
                        second.push_back(Candidate(passed, LengthOf(data, passed) / 2, 3));
                        second.back().accessLength = accessLength;
                    }
                    Close(first);
                    Close(second);
                    std::uint16_t size = 0;
                    EXPECT_EQ(rte::RteRunNetworkSearch(first.data(), second.data(), &pos, &pos, &size), 0);
                    *cost = rte::RteLastSearchStats().chosenCost;
                    return StringLinks();
                };
                std::uint32_t alone = 0, withoutAccess = 0;
                ASSERT_EQ(search(false, 0, &alone), path) << "the reference's path";
                ASSERT_EQ(search(true, 0, &withoutAccess), path) << "the reference's path";
                for (std::uint16_t accessLength : {1, 40, 300, 2000}) {
                    SCOPED_TRACE(accessLength);
                    std::uint32_t cost = 0;
                    EXPECT_EQ(search(true, accessLength, &cost), path);
                    EXPECT_EQ(cost, withoutAccess);
                    ++compared;
                    if (cost != withoutAccess) ++dearer;
                }
            }
        }
    }
    std::printf("%d comparisons, %d of them dearer than without the access length\n", compared, dearer);
    EXPECT_GE(compared, 48);
}

// A route that starts or ends on a candidate walks that candidate's access path once: with
// access lengths La at the start candidate and Lb at the goal candidate the route is the one
// found with both 0 and costs that route's cost plus the reference's price of driving La of the
// start link and Lb of the goal link. For points apart on two links, and for both points on one
// link (the goal ahead of the start, behind it, and at the start point itself), in both pricing
// methods.
TEST(CandidatesOnRoute, AccessLengthOfTheEndCandidatesIsPaidOnce) {
    const rte::RteCellPosition pos{0x1AA2, 0x13A2, 100, 100};
    const auto g = routefix::RandomGrid(29);
    const auto data = datakit::buildSyntheticRouteData(g);
    std::vector<LinkId> links;
    for (const auto& b : data.set.networks)
        for (std::uint16_t i = 0; i < b.links.size(); ++i)
            if (b.links[i].length >= 40) links.push_back({b.kind, b.parcel, i});
    struct Layout {
        const char* name;
        bool oneLink;
        unsigned startPercent, goalPercent;  // foot values: percent of the link's length before its end
    };
    const Layout layouts[] = {{"apart", false, 70, 30},
                              {"goal ahead on one link", true, 70, 30},
                              {"goal behind on one link", true, 30, 70},
                              {"goal at the start point", true, 50, 50}};
    const std::pair<std::uint16_t, std::uint16_t> accessLengths[] = {{1, 0},    {0, 1},   {40, 0},   {0, 300},
                                                                     {2000, 0}, {0, 2000}, {300, 40}, {2000, 2000}};
    std::mt19937 rng(77);
    int compared = 0;
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.name);
        const datakit::ReferenceConditions conditions{method.condition};
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(layout.name);
            for (int found = 0, tries = 0; found < 2 && tries < 200; ++tries) {
                const LinkId a = links[rng() % links.size()];
                const LinkId b = layout.oneLink ? a : links[rng() % links.size()];
                if (!layout.oneLink && data.road(a).road == data.road(b).road) continue;
                const auto search = [&](std::uint16_t la, std::uint16_t lb, std::vector<LinkId>* route) {
                    Loaded loaded(data, method.condition);
                    std::vector<rte::RteCandidate> first{Candidate(a, LengthOf(data, a) * layout.startPercent / 100, 1)};
                    std::vector<rte::RteCandidate> second{Candidate(b, LengthOf(data, b) * layout.goalPercent / 100, 1)};
                    first[0].accessLength = la;
                    second[0].accessLength = lb;
                    Close(first);
                    Close(second);
                    std::uint16_t size = 0;
                    const std::uint16_t r = rte::RteRunNetworkSearch(first.data(), second.data(), &pos, &pos, &size);
                    *route = StringLinks();
                    return r == 0 ? rte::RteLastSearchStats().chosenCost : 0xFFFFFFFFu;
                };
                std::vector<LinkId> plain;
                const std::uint32_t plainCost = search(0, 0, &plain);
                if (plainCost == 0xFFFFFFFFu) continue;  // no way round the block from this link
                ++found;
                SCOPED_TRACE(testing::Message() << a.parcel << ":" << a.link << " -> " << b.parcel << ":" << b.link);
                ASSERT_FALSE(plain.empty());
                EXPECT_EQ(plain.front(), a);
                EXPECT_EQ(plain.back(), b);
                for (const auto& [la, lb] : accessLengths) {
                    SCOPED_TRACE(testing::Message() << la << " / " << lb);
                    // The reference's price of driving a share of the link, in time and length.
                    const auto price = [&](const LinkId& l, std::uint16_t share) -> std::uint64_t {
                        return share == 0 ? 0 : routefix::SharePrice(data.set.networks, l, share, conditions, share);
                    };
                    std::vector<LinkId> route;
                    const std::uint32_t cost = search(la, lb, &route);
                    EXPECT_EQ(route, plain);
                    EXPECT_EQ(cost, plainCost + price(a, la) + price(b, lb));
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 2 * 4 * 2 * 8) << "every layout found twice in both methods";
}

}  // namespace
