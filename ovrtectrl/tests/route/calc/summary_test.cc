// The route summary and the result's times of a client calculation, worked out by hand from the
// data: a route that has only one way to go (a street, a highway, and a road that leaves the
// highway with a left turn), its summary from the stored link times and lengths (the first and
// last links in the share driven on them, the time of the connection from the link before in
// place of a link's own, the speed factors from route data version 20700 on), and its times
// through the accessors from the road-class speeds and the turn times of the reverse network
// files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../route_store_fixture.h"
#include "calc/calculation.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "result/result_slot.h"
#include "route_point_text.h"

namespace {

// Seconds of a turn by the code the data adds for it: none, 3 (30 s), 5 (60 s), 10 (120 s).
std::uint32_t TurnSeconds(std::uint16_t code) { return code == 3 ? 30 : code == 5 ? 60 : code == 10 ? 120 : 0; }

class RouteSummary : public ::testing::Test {
protected:
    // n0 (100, 1300) - street of class 4 - n1 (1124, 1300) - highway of class 1 - n2 (1900, 1300),
    // then north on a road of class 2 to n3 (1900, 2068): all in one secondary mesh. The route
    // points lie 512 units (2,260 and 1,848 metres) from the ends of their links.
    void Build(datakit::RouteDataForm form, int routeDataNo, std::uint32_t version, bool exempt = false,
               bool ferry = false) {
        graph_ = {};
        graph_.frame.meshesX = 1;
        graph_.frame.meshesY = 1;
        graph_.nodes = {{100, 1300}, {1124, 1300}, {1900, 1300}, {1900, 2068}};
        datakit::Road street{0, 1, 4};
        datakit::Road highway{1, 2, 1};
        highway.highway = true;
        datakit::Road road{2, 3, 2};
        graph_.roads = {street, highway, road};
        if (ferry) {
            // The middle split in two ferry links, so that the search keeps their class bits.
            graph_.nodes.push_back({1500, 1300});
            graph_.roads[1].to = 4;
            graph_.roads.push_back({4, 2, 1});
        }
        data_ = datakit::buildSyntheticRouteData(graph_, form);
        data_.set.routeDataNo = routeDataNo;
        data_.set.routeVersion = version;
        if (exempt) Link(2).attributes |= 0x400;
        if (ferry)
            for (std::uint32_t r : {1u, 3u}) Link(r).attributes = datakit::linkAttributes(1, 0, datakit::kLinkFerry);
        datakit::writeSyntheticRouteData(data_, dir_.path());
    }
    datakit::RouteLink& Link(std::uint32_t road) {
        const datakit::LinkId id = data_.link({road, true});
        for (auto& n : data_.set.networks)
            if (n.kind == id.kind && n.parcel == id.parcel) return n.links[id.link];
        throw std::logic_error("no link");
    }
    // The turn code of the connection by which road `to` is entered from road `from`.
    std::uint16_t TurnCode(std::uint32_t from, std::uint32_t to) {
        const datakit::LinkId f = data_.link({from, true});
        for (const auto& c : Link(to).connections)
            if (c.target == f.link) return c.turnCode;
        ADD_FAILURE() << "no connection";
        return 0;
    }
    // Metres between two frame positions along a straight road, in the 4-metre steps in which
    // the data places a route point on its link.
    static std::uint32_t StretchMetres(datakit::RoadNode a, datakit::RoadNode b) {
        const double m = std::hypot((b.x - a.x) * datakit::kDetailWidthMetres / 512,
                                    (b.y - a.y) * datakit::kDetailHeightMetres / 512);
        return 4u * static_cast<std::uint32_t>(m / 4);
    }
    struct Outcome {
        int code = -1;
        void* result = nullptr;
        std::uint32_t summary[37] = {};
        void* tolls = nullptr;
    };
    Outcome Calculate() {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        routefix::SetRoutePoint(data_, r, 0, kStart.x, kStart.y);
        routefix::SetRoutePoint(data_, r, 11, kGoal.x, kGoal.y);
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        Outcome o;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo), size = 0, tollCount = 0;
        o.code = OVRteCalculationClient(&r, &no, &o.result, &size, o.summary, &tollCount, &o.tolls);
        return o;
    }

    static constexpr datakit::RoadNode kStart{612, 1300};  // the middle of the street
    static constexpr datakit::RoadNode kGoal{1900, 1812};  // on the road north
    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

// Without the speed factors (route data number 0): the street's time in the share of its
// length driven from the start, the highway's time by the straight connection from the street,
// the road's time by the connection from the highway with the left turn's code, in the share
// driven up to the goal.
TEST_F(RouteSummary, LinkTimesConnectionTimesAndTheEndLinksShares) {
    Build(datakit::RouteDataForm::Directory, 0, 0);
    const datakit::RouteLink street = Link(0), highway = Link(1), road = Link(2);
    const std::uint16_t straight = TurnCode(0, 1), left = TurnCode(1, 2);
    EXPECT_EQ(straight, 0);
    EXPECT_EQ(left, 3) << "the road leaves the highway to the left";

    const Outcome o = Calculate();
    ASSERT_EQ(o.code, 0);
    // The lengths driven on the end links: from the start to the street's end, from the road's
    // start to the goal, within the 4-metre step in which a route point is placed on its link.
    const std::uint32_t driven0 = o.summary[rte::SummaryDistanceWord(4, 0)];
    const std::uint32_t driven2 = o.summary[rte::SummaryDistanceWord(2, 0)];
    EXPECT_NEAR(driven0, StretchMetres(kStart, graph_.nodes[1]), 4);
    EXPECT_NEAR(driven2, 4u * road.length - StretchMetres(kGoal, graph_.nodes[3]), 4);
    const auto share = [](std::uint32_t seconds, std::uint32_t driven, std::uint32_t length) {
        return static_cast<std::uint32_t>(seconds * (static_cast<double>(driven) / (4.0 * length)));
    };
    const std::uint32_t t0 = share(4u * street.cost, driven0, street.length);
    const std::uint32_t t1 = 4u * (highway.cost + straight);
    const std::uint32_t t2 = share(4u * (road.cost + left), driven2, road.length);
    EXPECT_EQ(o.summary[rte::kSummaryHighwayTime], t1);
    EXPECT_EQ(o.summary[rte::kSummaryOtherTime], t0 + t2);
    EXPECT_EQ(o.summary[rte::kSummaryFerryTime], 0u);
    EXPECT_EQ(o.summary[rte::SummaryDistanceWord(1, 1)], 4u * highway.length);
    std::uint32_t all = 0;
    for (int w = 3; w < 37; ++w) all += o.summary[w];
    EXPECT_EQ(all, driven0 + 4u * highway.length + driven2) << "nothing else counted";

    // The accessors time the same links at the road-class speeds (20 km/h off the highway, 60 on
    // it) and add the turn time of the left turn to the highway's time.
    const std::uint32_t other = driven0 * 18 / 100 + driven2 * 18 / 100;
    const std::uint32_t onHighway = 4u * highway.length * 18 / 300 + TurnSeconds(left);
    EXPECT_EQ(static_cast<std::uint32_t>(OVRteGetHighWayTime(o.result, 1)), onHighway);
    EXPECT_EQ(static_cast<std::uint32_t>(OVRteGetTime(o.result, 1)), onHighway + other);
    std::uint32_t d[11], t[11], hd[11], ht[11];
    ASSERT_EQ(OVRteGetRouteCalcPointInfo(o.result, 1, d, t, hd, ht), 1);
    EXPECT_EQ(t[0], onHighway + other);
    EXPECT_EQ(ht[0], onHighway);
    OVRteFreeResult(o.result, o.tolls);

    // A second calculation in a row gives the same figures.
    const Outcome again = Calculate();
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(std::memcmp(again.summary, o.summary, sizeof o.summary), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(OVRteGetTime(again.result, 1)), onHighway + other);
    OVRteFreeResult(again.result, again.tolls);
}

// From route data version 20700 on, a route data number turns the speed factors on: a class 1
// link's time / 1.3, a class 2 link's / 1.8, another one's / 2.8 off the highway (each cut to
// whole seconds before the share is taken); a link with attribute bit 10 keeps its time.
// Version 20699 leaves them off whatever the number.
TEST_F(RouteSummary, SpeedFactorsFromVersion20700) {
    struct Case {
        std::uint32_t version;
        bool exempt;
        bool factors;
    };
    for (const Case c : {Case{20700, false, true}, Case{20700, true, true}, Case{20699, false, false}}) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.exempt);
        Build(datakit::RouteDataForm::Volumes, 12, c.version, c.exempt);
        const datakit::RouteLink street = Link(0), highway = Link(1), road = Link(2);
        const std::uint16_t left = TurnCode(1, 2);
        const Outcome o = Calculate();
        ASSERT_EQ(o.code, 0);
        const std::uint32_t driven0 = o.summary[rte::SummaryDistanceWord(4, 0)];
        const std::uint32_t driven2 = o.summary[rte::SummaryDistanceWord(2, 0)];
        const auto factored = [&](std::uint32_t seconds, double divisor) {
            return c.factors ? static_cast<std::uint32_t>(seconds / divisor) : seconds;
        };
        const auto share = [](std::uint32_t seconds, std::uint32_t driven, std::uint32_t length) {
            return static_cast<std::uint32_t>(seconds * (static_cast<double>(driven) / (4.0 * length)));
        };
        const std::uint32_t t0 = share(factored(4u * street.cost, 2.8), driven0, street.length);
        const std::uint32_t t1 = factored(4u * highway.cost, 1.3);
        const std::uint32_t t2raw = 4u * (road.cost + left);
        const std::uint32_t t2 = share(c.exempt ? t2raw : factored(t2raw, 1.8), driven2, road.length);
        EXPECT_EQ(o.summary[rte::kSummaryHighwayTime], t1);
        EXPECT_EQ(o.summary[rte::kSummaryOtherTime], t0 + t2);
        if (c.factors) {
            EXPECT_LT(t1, 4u * highway.cost);
        }
        OVRteFreeResult(o.result, o.tolls);
    }
}

// Two ferry links in the middle of the route: their time counts apart (word 2) and none of
// their length; the link stream's header marks the route as one with ferry links.
TEST_F(RouteSummary, FerryTimeCountsApart) {
    Build(datakit::RouteDataForm::Directory, 0, 0, false, true);
    const datakit::RouteLink first = Link(1), second = Link(3);
    const Outcome o = Calculate();
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(o.summary[rte::kSummaryFerryTime],
              4u * (first.cost + TurnCode(0, 1)) + 4u * (second.cost + TurnCode(1, 3)));
    EXPECT_EQ(o.summary[rte::kSummaryHighwayTime], 0u);
    EXPECT_EQ(o.summary[rte::SummaryDistanceWord(1, 0)], 0u);
    EXPECT_EQ(o.summary[rte::SummaryDistanceWord(1, 1)], 0u);
    const auto& stream = rte::RteResultSlot(1).stream2;
    ASSERT_GE(stream.size(), 8u);
    EXPECT_EQ(stream[6] | stream[7] << 8, 1) << "the class flag of the link stream";
    OVRteFreeResult(o.result, o.tolls);

    Build(datakit::RouteDataForm::Directory, 0, 0);
    const Outcome plain = Calculate();
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(rte::RteResultSlot(1).stream2[6], 0);
    OVRteFreeResult(plain.result, plain.tolls);
}

// The reverse network files name what may follow each link: a data set whose file for the
// route's mesh is missing, or lists no way from the highway onto the road, yields no route.
TEST_F(RouteSummary, RouteFailsWithoutItsReverseNetworkFile) {
    Build(datakit::RouteDataForm::Directory, 0, 0);
    const auto& n = data_.set.networks.front();
    const std::string file = dir_.path() + "/" + datakit::reverseNetworkPath(n.kind, n.parcel);
    // The highway's entry without its connection onto the road.
    auto reverse = datakit::reverseNetworkOf(data_.set.networks, 0);
    auto& fromHighway = reverse.links[data_.link({1, true}).link].connections;
    const std::uint16_t onto = data_.link({2, true}).link;
    std::erase_if(fromHighway, [&](const datakit::ReverseConnection& c) { return c.next == onto; });
    datakit::writeFile(file, datakit::buildReverseNetworkFile(reverse));
    Outcome o = Calculate();
    EXPECT_EQ(o.code, -100);
    EXPECT_EQ(o.result, nullptr);

    std::remove(file.c_str());
    o = Calculate();
    EXPECT_EQ(o.code, -100);
    EXPECT_EQ(o.result, nullptr);

    // Written again, the route is found again.
    datakit::writeFile(file, datakit::buildReverseNetworkFile(datakit::reverseNetworkOf(data_.set.networks, 0)));
    o = Calculate();
    EXPECT_EQ(o.code, 0);
    OVRteFreeResult(o.result, o.tolls);
}

}  // namespace
