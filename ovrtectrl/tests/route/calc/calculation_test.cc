// The client calculation end to end on the synthetic grid data set: the route between route
// points given as coordinate texts, its links, its shape and its figures against the reference
// shortest path and the road graph, the summary's distances against the accessors, the result
// codes of the sequence, and two calculations in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "calc/calculation.h"
#include "calc/section_driver.h"
#include "datakit/route_blocks.h"
#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "request/request_intake.h"
#include "request/rte_error.h"
#include "request/rte_status.h"
#include "result/result_slot.h"
#include "result/result_store.h"
#include "result/result_streams.h"
#include "route_point_text.h"
#include "search/area_grid.h"
#include "toll/toll_calc.h"

namespace {

using datakit::LinkId;

class ClientCalculation : public ::testing::Test {
protected:
    void SetUp() override { Build(datakit::GridSpec{}); }
    void Build(datakit::GridSpec spec, datakit::RouteDataForm form = datakit::RouteDataForm::Directory) {
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_, form);
        datakit::writeSyntheticRouteData(data_, dir_.path());
    }
    // The request with the route points at frame positions (start first, goal last).
    RteCalcRequest Request(const std::vector<std::pair<int, int>>& points) const {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int slot = i == 0 ? 0 : i + 1 == points.size() ? 11 : static_cast<int>(i);
            SetPoint(r, slot, points[i].first, points[i].second);
        }
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        return r;
    }
    void SetPoint(RteCalcRequest& r, int slot, int x, int y) const { routefix::SetRoutePoint(data_, r, slot, x, y); }
    struct Outcome {
        int code = -1;
        void* result = nullptr;
        std::uint32_t size = 0;
        std::uint32_t summary[37] = {};
        std::uint32_t tollCount = 0;
        void* tolls = nullptr;
    };
    Outcome Calculate(RteCalcRequest r) {
        Outcome o;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        o.code = OVRteCalculationClient(&r, &no, &o.result, &o.size, o.summary, &o.tollCount, &o.tolls);
        return o;
    }
    void TearDown() override {}

    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

// ---- geometry of the expected route ----

struct XY {
    double x, y;
};

// An accessor text ("E139.4535129" style: degrees, minutes, seconds, hundredths) as absolute
// units of its axis.
double TextUnits(const char* text, double perDegree, double offset) {
    unsigned deg = 0;
    char digits[16] = {};
    if (std::sscanf(text + 1, "%u.%15s", &deg, digits) != 2) return -1;
    const std::string d = std::string(digits) + "000000";
    const double minutes = std::stoi(d.substr(0, 2)), seconds = std::stoi(d.substr(2, 2)),
                 hundredths = std::stoi(d.substr(4, 2));
    return (deg + offset + minutes / 60 + (seconds + hundredths / 100) / 3600) * perDegree;
}

double SegmentDistance(XY p, XY a, XY b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double PolylineDistance(XY p, const std::vector<XY>& line) {
    double best = 1e18;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) best = std::min(best, SegmentDistance(p, line[i], line[i + 1]));
    if (line.size() == 1) best = std::hypot(p.x - line[0].x, p.y - line[0].y);
    return best;
}

// The part of a polyline from point `from` (lying on it) to point `to` (lying on it after).
std::vector<XY> Cut(const std::vector<XY>& line, XY from, XY to) {
    std::size_t first = 0, last = line.size() - 1;
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if (SegmentDistance(from, line[i], line[i + 1]) < 1) {
            first = i + 1;
            break;
        }
    for (std::size_t i = line.size() - 1; i > 0; --i)
        if (SegmentDistance(to, line[i - 1], line[i]) < 1) {
            last = i - 1;
            break;
        }
    std::vector<XY> out{from};
    for (std::size_t i = first; i <= last && i < line.size(); ++i) out.push_back(line[i]);
    out.push_back(to);
    return out;
}

class EndToEnd : public ClientCalculation {
protected:
    // A network road of the graph with its midpoint (frame units).
    struct Pick {
        std::uint32_t road;
        int x, y;
    };
    // The two-way network road (no highway) whose midpoint lies nearest to (x, y).
    Pick RoadNear(int x, int y) const {
        Pick best{0, 0, 0};
        double bestD = 1e18;
        for (std::uint32_t r = 0; r < graph_.roads.size(); ++r) {
            const auto& road = graph_.roads[r];
            if (!data_.roads[r].network || road.local || road.oneWay || road.highway || !road.shape.empty()) continue;
            const auto& a = graph_.nodes[road.from];
            const auto& b = graph_.nodes[road.to];
            const int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            const double d = std::hypot(mx - x, my - y);
            if (d < bestD) bestD = d, best = {r, mx, my};
        }
        return best;
    }
    std::vector<LinkId> LinksOf(std::uint32_t road) const {
        const auto& rl = data_.roads[road];
        std::vector<LinkId> v{{datakit::kKindBaseNetwork, rl.parcel, rl.forward}};
        if (rl.backward) v.push_back({datakit::kKindBaseNetwork, rl.parcel, *rl.backward});
        return v;
    }
    // The links the engine keeps of section s of its last route, in travel order.
    static std::vector<LinkId> SectionLinks(std::uint16_t s) {
        const auto& slot = rte::RteResultSlot(1);
        std::vector<LinkId> v;
        if (slot.sectionFirst[s] == 0xFFFF) return v;
        for (std::uint16_t i = slot.sectionFirst[s]; i < slot.sectionEnd[s]; ++i)
            v.push_back({datakit::kKindBaseNetwork, static_cast<std::uint16_t>(slot.links.entries[i].mesh & 0x3FFF),
                         slot.links.entries[i].link});
        return v;
    }
    std::uint32_t Metres(const LinkId& l) const {
        for (const auto& n : data_.set.networks)
            if (n.parcel == l.parcel) return 4u * n.links[l.link].length;
        return 0;
    }
    // The metres of the straight road stretch between two frame positions in whole 4-metre
    // steps, the unit in which the data measures a route point's place on its link.
    static std::uint32_t StretchMetres(XY a, XY b) {
        const double m = std::hypot((b.x - a.x) * datakit::kDetailWidthMetres / 512,
                                    (b.y - a.y) * datakit::kDetailHeightMetres / 512);
        return 4u * static_cast<std::uint32_t>(m / 4);
    }
    XY Abs(int x, int y) const {
        const auto p = data_.position(x, y);
        return {static_cast<double>(p.absX), static_cast<double>(p.absY)};
    }
    // The polyline of the result through the accessors, as absolute units.
    static std::vector<XY> Polyline(const void* result) {
        std::vector<XY> v;
        const int n = OVRteGetPolylineCount(result, 1);
        for (int i = 1; i <= n; ++i) {
            char lon[16] = {}, lat[16] = {};
            std::int32_t toll = 0;
            if (OVRteGetPolylineData(result, 1, static_cast<std::uint32_t>(i), lon, lat, &toll) != 1) break;
            v.push_back({TextUnits(lon, 1310720, 0), TextUnits(lat, 1966080, 90)});
        }
        return v;
    }
};

// A start, two via points and a goal, each on the middle of a network road: every section's
// links are the reference shortest path between its first and last link, which lie on the
// roads of its route points; the polyline through the accessors follows the roads of those
// links from point to point; the distance is the links' lengths with the two partial end links
// of every section, and by road class and highway flag the summary's distances.
TEST_F(EndToEnd, RouteOverViaPointsIsTheReferencePath) {
    const std::vector<Pick> picks{RoadNear(300, 200), RoadNear(1700, 1300), RoadNear(2900, 600),
                                  RoadNear(4200, 2200)};
    std::vector<std::pair<int, int>> points;
    for (const Pick& p : picks) points.push_back({p.x, p.y});
    const auto request = Request(points);
    const auto o = Calculate(request);
    ASSERT_EQ(o.code, 0);
    ASSERT_NE(o.result, nullptr);

    rte::RteInternalRequest internal;
    std::memset(&internal, 0, sizeof internal);
    std::string avoid;
    auto copy = request;
    rte::IntakeRequest(copy, internal, avoid);
    const datakit::ReferenceConditions conditions{rte::RteConditionWord(internal, 1)};

    std::uint32_t expectedDistance = 0;
    std::map<std::size_t, std::uint32_t> byClass;  // summary word -> metres
    std::vector<XY> expectedLine;            // the roads' points between the route points
    std::vector<std::vector<XY>> lines;      // each section's roads whole
    for (std::uint16_t s = 0; s + 1u < picks.size(); ++s) {
        SCOPED_TRACE(s);
        const auto links = SectionLinks(s);
        ASSERT_FALSE(links.empty());
        const auto onStart = LinksOf(picks[s].road), onEnd = LinksOf(picks[s + 1].road);
        EXPECT_NE(std::find(onStart.begin(), onStart.end(), links.front()), onStart.end());
        EXPECT_NE(std::find(onEnd.begin(), onEnd.end(), links.back()), onEnd.end());
        const auto ref = datakit::referenceShortestPath(data_.set.networks, links.back(), {links.front()}, conditions);
        ASSERT_TRUE(ref.found);
        if (ref.unique) {
            EXPECT_EQ(links, std::vector<LinkId>(ref.links.rbegin(), ref.links.rend()));
        }

        // Lengths: the middle links whole, the end links from and to the route points.
        std::vector<datakit::DirectedRoad> roads;
        for (const LinkId& l : links) roads.push_back(data_.road(l));
        const auto shape = datakit::referenceRouteShape(graph_, data_, roads);
        std::vector<XY> line;
        for (const auto& p : shape) line.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
        const XY a = Abs(picks[s].x, picks[s].y), b = Abs(picks[s + 1].x, picks[s + 1].y);
        const auto part = Cut(line, a, b);
        expectedLine.insert(expectedLine.end(), part.begin() + 1, part.end() - 1);
        lines.push_back(line);
        const auto ends = [&](const LinkId& l) {
            const auto d = data_.road(l);
            const auto& road = graph_.roads[d.road];
            const auto& f = graph_.nodes[d.forward ? road.from : road.to];
            const auto& t = graph_.nodes[d.forward ? road.to : road.from];
            return std::pair<XY, XY>{{double(f.x), double(f.y)}, {double(t.x), double(t.y)}};
        };
        const XY pa{double(picks[s].x), double(picks[s].y)}, pb{double(picks[s + 1].x), double(picks[s + 1].y)};
        // Each link's metres also by its road's class and highway flag, as the summary keeps them.
        const auto add = [&](const LinkId& l, std::uint32_t metres) {
            const auto& road = graph_.roads[data_.road(l).road];
            expectedDistance += metres;
            byClass[rte::SummaryDistanceWord(road.roadClass, road.highway ? 1 : 0)] += metres;
        };
        if (links.size() == 1) {
            add(links.front(), StretchMetres(pa, pb));
        } else {
            add(links.front(), StretchMetres(pa, ends(links.front()).second));
            for (std::size_t i = 1; i + 1 < links.size(); ++i) add(links[i], Metres(links[i]));
            add(links.back(), Metres(links.back()) - StretchMetres(pb, ends(links.back()).second));
        }
    }
    EXPECT_EQ(static_cast<std::uint32_t>(OVRteGetDistance(o.result, 1)), expectedDistance);
    for (std::size_t w = 3; w < 35; ++w) EXPECT_EQ(o.summary[w], byClass[w]) << "summary word " << w;

    // The polyline: every point on the roads of its section's links, every point of those roads
    // between the route points met, and it runs from the start point to the goal.
    const auto got = Polyline(o.result);
    ASSERT_GE(got.size(), 2u);
    constexpr double kTolerance = 8;  // a hundredth of a second and the shape points' steps
    const XY start = Abs(picks.front().x, picks.front().y), goal = Abs(picks.back().x, picks.back().y);
    EXPECT_LT(std::hypot(got.front().x - start.x, got.front().y - start.y), kTolerance);
    EXPECT_LT(std::hypot(got.back().x - goal.x, got.back().y - goal.y), kTolerance);
    for (const XY& p : got) {
        double best = 1e18;
        for (const auto& l : lines) best = std::min(best, PolylineDistance(p, l));
        EXPECT_LT(best, kTolerance) << p.x << "," << p.y;
    }
    for (const XY& p : expectedLine) EXPECT_LT(PolylineDistance(p, got), kTolerance) << p.x << "," << p.y;
    OVRteFreeResult(o.result, o.tolls);
}

// The summary of a route that takes the highway: its distances by road class add up to the
// route's distance through the accessors, its highway part to the highway distance (both count
// the links' lengths and the lengths driven on the end links); no ferry time.
TEST_F(EndToEnd, SummaryDistancesAndTheAccessors) {
    const auto o = Calculate(Request({{300, 200}, {7300, 4900}}));
    ASSERT_EQ(o.code, 0);
    std::uint32_t distance = 0, highway = 0;
    for (unsigned c = 0; c < 16; ++c)
        for (unsigned h = 0; h < 2; ++h) {
            distance += o.summary[rte::SummaryDistanceWord(c, h)];
            if (h) highway += o.summary[rte::SummaryDistanceWord(c, h)];
        }
    EXPECT_GT(highway, 0u) << "the route takes the highway";
    EXPECT_GT(o.summary[rte::kSummaryHighwayTime], 0u);
    EXPECT_EQ(distance, static_cast<std::uint32_t>(OVRteGetDistance(o.result, 1)));
    EXPECT_EQ(highway, static_cast<std::uint32_t>(OVRteGetHighWayDistance(o.result, 1)));
    EXPECT_EQ(o.summary[rte::kSummaryFerryTime], 0u);
    EXPECT_EQ(o.summary[35], 0u);
    EXPECT_EQ(o.summary[36], 0u);
    std::uint32_t d[11], t[11], hd[11], ht[11];
    const int n = OVRteGetRouteCalcPointInfo(o.result, 1, d, t, hd, ht);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(hd[0], highway);
    EXPECT_EQ(o.tollCount, 0u) << "the data set has no toll bodies";
    EXPECT_EQ(o.tolls, nullptr);
    OVRteFreeResult(o.result, o.tolls);
}

// With toll bodies in the data set the client hands out the merged toll records of the route's
// highway part, one charge per body, in a block of its own freed with the result.
TEST_F(EndToEnd, TollRecordsOfTheHighwayPart) {
    datakit::GridSpec spec;
    spec.tolls = true;
    Build(spec, datakit::RouteDataForm::Volumes);  // toll bodies are volumes beside the map volumes
    const std::size_t live = rte::ResultLiveCount();
    const auto o = Calculate(Request({{300, 200}, {7300, 4900}}));
    ASSERT_EQ(o.code, 0);
    ASSERT_GT(OVRteGetHighWayDistance(o.result, 1), 0);
    ASSERT_GE(o.tollCount, 1u);
    ASSERT_NE(o.tolls, nullptr);
    // The gates where the route enters and leaves the highway, and the fare between them per
    // body: 100 + 50 for each crossing between the gates, times the body's share, in tenths.
    std::vector<std::uint32_t> highwayNodes;
    for (const LinkId& l : SectionLinks(0)) {
        const auto d = data_.road(l);
        const auto& road = graph_.roads[d.road];
        if (!road.highway) continue;
        if (highwayNodes.empty()) highwayNodes.push_back(d.forward ? road.from : road.to);
        highwayNodes.push_back(d.forward ? road.to : road.from);
    }
    ASSERT_GE(highwayNodes.size(), 2u);
    const auto gate = [&](std::uint32_t node) {
        for (std::size_t g = 0; g < graph_.tollGates.size(); ++g)
            if (graph_.tollGates[g].node == node) return static_cast<int>(g);
        return -1;
    };
    const int a = gate(highwayNodes.front()), b = gate(highwayNodes.back());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_EQ(o.tollCount, 1u);
    const auto* record = static_cast<const rte::TollRecord*>(o.tolls);
    const std::uint32_t fare = 100 + 50 * static_cast<std::uint32_t>(std::abs(a - b));
    for (std::size_t body = 0; body < 7; ++body)
        EXPECT_EQ(record->charge[body], fare * graph_.tollBodyPercent[body] / 100 * 10) << body;
    EXPECT_EQ(rte::ResultLiveCount(), live + 2);
    OVRteFreeResult(o.result, o.tolls);
    EXPECT_EQ(rte::ResultLiveCount(), live);
}

// The data set variants: shape points on every road, crossing names, the highway's upper levels.
// A route of two far sections over a via point is found in each, its distance the sum of its
// sections'; over the upper levels it is the route of the same roads as without them, taking
// upper-level links in its link string.
TEST_F(EndToEnd, DataSetVariants) {
    std::array<int, 3> distance{}, highway{};
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        datakit::GridSpec spec;
        spec.shapePoints = variant == 0;
        spec.crossingNames = variant == 1;
        spec.upperLevels = variant == 2;
        Build(spec);
        const auto o = Calculate(Request({{300, 200}, {5300, 600}, {300, 4900}}));
        ASSERT_EQ(o.code, 0);
        std::uint32_t d[11], t[11], hd[11], ht[11];
        ASSERT_EQ(OVRteGetRouteCalcPointInfo(o.result, 1, d, t, hd, ht), 2);
        EXPECT_EQ(d[0] + d[1], static_cast<std::uint32_t>(OVRteGetDistance(o.result, 1)));
        EXPECT_GT(OVRteGetPolylineCount(o.result, 1), 2);
        if (spec.crossingNames) {
            EXPECT_GT(OVRteGetCrossCount(o.result, 1), 0);
        }
        EXPECT_EQ(rte::RteLastDriverRun().strategy[0], 1) << "far sections";
        EXPECT_EQ(rte::RteLastDriverRun().strategy[1], 1);
        distance[static_cast<std::size_t>(variant)] = OVRteGetDistance(o.result, 1);
        highway[static_cast<std::size_t>(variant)] = OVRteGetHighWayDistance(o.result, 1);
        if (spec.upperLevels) {
            bool upper = false;
            for (std::uint16_t s = 0; s < 2; ++s)
                for (const LinkId& l : SectionLinks(s)) upper = upper || l.parcel == spec.frame.middleParcel;
            EXPECT_TRUE(upper) << "the route takes the middle level";
        }
        OVRteFreeResult(o.result, o.tolls);
    }
    EXPECT_EQ(distance[2], distance[1]);
    EXPECT_EQ(highway[2], highway[1]);
    EXPECT_GT(highway[1], 0);
}

// Ten via points: eleven sections, each between its two route points, the route's distance the
// sum of theirs.
TEST_F(EndToEnd, TenViaPointsMakeElevenSections) {
    std::vector<std::pair<int, int>> points;
    for (int k = 0; k < 12; ++k) {
        const Pick p = RoadNear(300 + (k % 6) * 1200, k < 6 ? 300 : 4000);
        points.push_back({p.x, p.y});
    }
    const auto o = Calculate(Request(points));
    ASSERT_EQ(o.code, 0);
    std::uint32_t d[11], t[11], hd[11], ht[11];
    ASSERT_EQ(OVRteGetRouteCalcPointInfo(o.result, 1, d, t, hd, ht), 11);
    std::uint32_t sum = 0;
    for (std::uint32_t x : d) sum += x;
    EXPECT_EQ(sum, static_cast<std::uint32_t>(OVRteGetDistance(o.result, 1)));
    for (std::uint16_t s = 0; s < 11; ++s) EXPECT_FALSE(SectionLinks(s).empty()) << s;
    OVRteFreeResult(o.result, o.tolls);
}

// Calculations in a row: a route, another one, and the first again give the first one's block
// byte for byte; a failed calculation between them leaves nothing behind.
TEST_F(EndToEnd, CalculationsInARow) {
    const auto first = Calculate(Request({{300, 200}, {4200, 2200}}));
    ASSERT_EQ(first.code, 0);
    const std::vector<std::uint8_t> a(static_cast<std::uint8_t*>(first.result),
                                      static_cast<std::uint8_t*>(first.result) + first.size);
    const auto other = Calculate(Request({{7300, 4900}, {1700, 1300}, {300, 600}}));
    ASSERT_EQ(other.code, 0);
    EXPECT_NE(OVRteGetDistance(other.result, 1), OVRteGetDistance(first.result, 1));
    const std::size_t live = rte::ResultLiveCount();
    const auto failed = Calculate(Request({{300, 200}, {-4000, -4000}}));
    EXPECT_EQ(failed.code, kOVRteFailed);
    EXPECT_EQ(rte::ResultLiveCount(), live);
    const auto again = Calculate(Request({{300, 200}, {4200, 2200}}));
    ASSERT_EQ(again.code, 0);
    ASSERT_EQ(again.size, first.size);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(again.result),
                                        static_cast<std::uint8_t*>(again.result) + again.size),
              a);
    for (std::size_t i = 0; i < 37; ++i) EXPECT_EQ(again.summary[i], first.summary[i]) << i;
    for (const auto* o : {&first, &other, &again}) OVRteFreeResult(o->result, o->tolls);
    EXPECT_EQ(rte::ResultLiveCount(), live - 2);
}

// The route data of the last search: the link stream (block 2) with one section per pair of
// route points, and the point stream
// (block 1) opening with the same section count. Only slot 1 and blocks 1 and 2 answer, and an
// emptied slot answers nothing.
TEST_F(EndToEnd, SearchRouteDataOfTheLastRoute) {
    for (const auto& points : {std::vector<std::pair<int, int>>{{300, 200}, {4200, 2200}},
                               std::vector<std::pair<int, int>>{{7300, 4900}, {1700, 1300}, {300, 600}}}) {
        const auto o = Calculate(Request(points));
        ASSERT_EQ(o.code, 0);
        const std::uint16_t sections = static_cast<std::uint16_t>(points.size() - 1);
        rte::RteStreamBytes links;
        ASSERT_EQ(rte::RteGetSearchRouteData(1, 2, &links.data, &links.size), 0);
        EXPECT_EQ(rte::RteStreamSectionCount(links), sections);
        const std::uint8_t* pointData = nullptr;
        std::size_t pointBytes = 0;
        ASSERT_EQ(rte::RteGetSearchRouteData(1, 1, &pointData, &pointBytes), 0);
        ASSERT_GE(pointBytes, 2u);
        EXPECT_EQ(pointData[0] | pointData[1] << 8, sections);
        for (const auto& [slot, block] : std::vector<std::pair<int, int>>{{0, 2}, {2, 2}, {1, 0}, {1, 3}}) {
            const std::uint8_t* d = nullptr;
            std::size_t n = 7;
            EXPECT_EQ(rte::RteGetSearchRouteData(slot, block, &d, &n), -1) << slot << " " << block;
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(n, 7u);
        }
        OVRteFreeResult(o.result, o.tolls);
    }
    rte::RteResultSlotClear();
    const std::uint8_t* d = nullptr;
    std::size_t n = 0;
    EXPECT_EQ(rte::RteGetSearchRouteData(1, 2, &d, &n), -1);
}

// ---- result codes ----

int g_failCall = 0;  // the allocation of the calculation to refuse (1-based), 0 none
int g_calls = 0;
void* FailingAllocator(std::size_t size) {
    ++g_calls;
    return g_calls == g_failCall ? nullptr : std::malloc(size);
}

class ResultCodes : public ClientCalculation {
protected:
    void TearDown() override { rte::RteSetCalcAllocator(nullptr); }
    // The calculation's own code, with the output the client would see.
    int Code(RteCalcRequest r, int failCall = 0) {
        g_failCall = failCall;
        g_calls = 0;
        rte::RteSetCalcAllocator(failCall ? FailingAllocator : nullptr);
        rte::RteInternalRequest in;
        std::memset(&in, 0, sizeof in);
        std::string avoid;
        auto copy = r;
        rte::IntakeRequest(copy, in, avoid);
        rte::RteOutputHeader header;
        rte::RouteSummary summary;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        const int code = rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary);
        if (code != 0) {
            EXPECT_FALSE(header.havePacked);
            EXPECT_TRUE(header.packed.empty());
        }
        // The client: mapped to its code, no output argument written.
        g_calls = 0;
        Outcome o;
        o.result = reinterpret_cast<void*>(0x1);
        o.size = 77;
        std::uint32_t no2 = no;
        o.code = OVRteCalculationClient(&r, &no2, &o.result, &o.size, o.summary, &o.tollCount, &o.tolls);
        if (code == 0) {
            EXPECT_EQ(o.code, 0);
            OVRteFreeResult(o.result, o.tolls);
        } else {
            EXPECT_EQ(o.code, kOVRteFailed);
            EXPECT_EQ(o.result, reinterpret_cast<void*>(0x1));
            EXPECT_EQ(o.size, 77u);
        }
        return code;
    }
    // The area index blocks written again with every parcel of size `size` (in budget units).
    void HugeParcels(std::uint16_t size) {
        std::map<std::uint32_t, datakit::AreaIndex> byPrimary;
        for (int my = 0; my < 2; ++my)
            for (int mx = 0; mx < 3; ++mx) {
                const std::uint32_t code = data_.positionKey(mx * 2560, my * 2560) & 0xFFF0FFF0u;
                auto& area = byPrimary[code & 0xFF80FF80u];
                area.key = code & 0xFF80FF80u;
                const unsigned xd = (code >> 20) & 7, yd = (code >> 4) & 7;
                const std::uint16_t parcel = data_.set.networks[static_cast<std::size_t>(my * 3 + mx)].parcel;
                area.cells[datakit::AreaIndex::cell(xd, yd)] = {1, 0, static_cast<std::int16_t>(parcel)};
                datakit::AreaRecord rec;
                rec.parcel = parcel;
                rec.valueA = 1;
                rec.size = size;
                area.records.push_back(rec);
            }
        auto& blocks = data_.set.blocks;
        for (const auto& [key, area] : byPrimary) {
            const std::uint32_t k = datakit::blockCacheKey(datakit::kKindAreaIndex, key);
            blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                        [&](const datakit::RouteBlock& b) {
                                            return b.kind == datakit::routeFullKind(datakit::kKindAreaIndex) &&
                                                   b.key == k;
                                        }),
                         blocks.end());
            blocks.push_back({datakit::routeFullKind(datakit::kKindAreaIndex), k, datakit::buildAreaIndex(area)});
        }
        datakit::writeSyntheticRouteData(data_, dir_.path());
    }
};

// Every code of the sequence: success, the missing ends, the search's codes by what fails, and
// the allocations of the run refused one by one.
TEST_F(ResultCodes, EveryCodeOfTheSequence) {
    const std::pair<int, int> start{300, 200}, goal{4200, 2200}, empty{-4000, -4000};
    EXPECT_EQ(Code(Request({start, goal})), 0);

    // Missing ends; a via slot with one text only, or a text without digits, is left out.
    auto noGoal = Request({start, goal});
    std::memset(&noGoal.points[11], 0, sizeof noGoal.points[11]);
    EXPECT_EQ(Code(noGoal), rte::kErrRoutePointMissing);
    auto noStart = Request({start, goal});
    std::snprintf(noStart.points[0].x, sizeof noStart.points[0].x, "E");
    EXPECT_EQ(Code(noStart), rte::kErrRoutePointMissing);
    auto halfVia = Request({start, goal});
    std::snprintf(halfVia.points[3].x, sizeof halfVia.points[3].x, "E139.1000000");
    EXPECT_EQ(Code(halfVia), 0);
    EXPECT_EQ(rte::RteRoutePoints().count, 2);

    // The search's codes.
    EXPECT_EQ(Code(Request({empty, goal})), rte::kErrNoStartCandidate);
    EXPECT_EQ(Code(Request({start, empty})), rte::kErrNoEndCandidate);
    auto viaTwo = Request({start, goal});
    SetPoint(viaTwo, 2, empty.first, empty.second);
    EXPECT_EQ(Code(viaTwo), 32165) << "no end candidate at the via point of slot 2";
    auto viaEight = Request({start, goal});
    SetPoint(viaEight, 8, empty.first, empty.second);
    EXPECT_EQ(Code(viaEight), 32163);
    // No area index around a point in another primary mesh.
    EXPECT_EQ(Code(Request({start, {35940, 100}})), rte::kErrAreaIndexUnusable);
    // Far via points: the straight distances weigh more than the search can take.
    auto far = Request({start, goal});
    std::snprintf(far.points[1].x, 16, "E179.0000000");
    std::snprintf(far.points[1].y, 16, "N35.3000000");
    std::snprintf(far.points[2].x, 16, "E100.5000000");
    std::snprintf(far.points[2].y, 16, "N35.3000000");
    EXPECT_EQ(Code(far), rte::kErrDistanceBudget);
    // Both route points on one local road, the narrow way allowed: the access search joins
    // them and no section has links of its own.
    auto local = Request({{400, 410}, {330, 450}});
    local.narrowWay = 1;
    EXPECT_EQ(Code(local), rte::kErrNoRouteLinks);

    // The allocations: search work, summary record, packing area, result block.
    EXPECT_EQ(Code(Request({start, goal}), 1), rte::kErrWorkNoMemory);
    for (int call : {2, 3, 4}) EXPECT_EQ(Code(Request({start, goal}), call), -1) << call;
    EXPECT_EQ(Code(Request({start, goal}), 5), 0) << "four allocations";
}

// Parcels too large for the block budget: no search area; a single section reports 32176, a
// section toward a via point the code of its points' kinds.
TEST_F(ResultCodes, NoSearchAreaUnderTheBudget) {
    HugeParcels(4000);
    EXPECT_EQ(Code(Request({{300, 200}, {4200, 2200}})), rte::kErrUpperBudgetSingle);
    auto via = Request({{300, 200}, {4200, 2200}});
    SetPoint(via, 2, 1700, 1300);
    EXPECT_EQ(Code(via), rte::kErrNoArea + 0 + 4);
    EXPECT_EQ(rte::RteNoAreaCode(rte::kRoleStart, rte::kRoleGoal), 32213);
    EXPECT_EQ(rte::RteNoAreaCode(2, 32), 32208 + 30 + 0);
    EXPECT_EQ(rte::RteNoEndCandidateCode(16), 32162);
    EXPECT_EQ(rte::RteNoEndCandidateCode(32), 32161);
    EXPECT_EQ(rte::RteNoEndCandidateCode(4), 32164);
}

// A goal whose parcel is closed by the avoid-road list: its section fails, is repeated as a far
// section, then with a side retried, and the third failure ends the calculation.
TEST_F(ResultCodes, ASectionFailingThreeTimesEndsTheCalculation) {
    const auto& goalParcel = data_.set.networks[5];  // the frame's north-east secondary mesh
    std::string avoid;
    for (std::size_t l = 0; l < goalParcel.links.size(); ++l) {
        char line[32];
        std::snprintf(line, sizeof line, "0x%04x,0x%04zx,0\n", goalParcel.parcel, l);
        avoid += line;
    }
    // A far section fails twice (as it is, then with a side retried); a near one three times
    // (first repeated as a far section).
    for (const auto& [from, failures] : {std::pair{std::pair{300, 200}, 2}, std::pair{std::pair{5500, 4000}, 3}}) {
        auto r = Request({from, {7300, 4900}});
        rte::RteInternalRequest in;
        std::memset(&in, 0, sizeof in);
        std::string none;
        rte::IntakeRequest(r, in, none);
        in.avoidRoad = 1;
        rte::RteOutputHeader header;
        rte::RouteSummary summary;
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        EXPECT_EQ(rte::RteCalculate(in, &no, avoid.data(), avoid.size(), &header, &summary), rte::kErrSectionFailed);
        EXPECT_EQ(header.errors[1], rte::kErrSectionFailed);
        EXPECT_EQ(rte::RteLastDriverRun().retries, failures);
        EXPECT_FALSE(header.havePacked);
        // Without the list the same request succeeds.
        in.avoidRoad = 0;
        rte::RteOutputHeader ok;
        EXPECT_EQ(rte::RteCalculate(in, &no, nullptr, 0, &ok, &summary), 0);
        EXPECT_TRUE(ok.havePacked);
        EXPECT_EQ(rte::RteLastDriverRun().retries, 0);
    }
}

// Upper-level blocks whose sizes together pass the block budget: a far section of a single-section
// request reports 32176, of a longer one 32178; near sections load no upper level and pass.
// A search stopped by a link of more than 20 connections is not retried into a route or another
// code: the calculation ends with 32082, and the next one on sound data succeeds.
TEST_F(ResultCodes, ASearchStoppedByItsOwnErrorEndsTheCalculation) {
    const auto sound = data_;
    for (auto& block : data_.set.networks)
        for (auto& link : block.links)
            while (!link.connections.empty() && link.connections.size() < 21) link.connections.push_back(link.connections.back());
    datakit::writeSyntheticRouteData(data_, dir_.path());
    EXPECT_EQ(Code(Request({{300, 200}, {1700, 1300}})), rte::kErrTooManyConnections);
    EXPECT_EQ(Code(Request({{300, 200}, {1700, 1300}})), rte::kErrTooManyConnections) << "twice in a row";
    data_ = sound;
    datakit::writeSyntheticRouteData(data_, dir_.path());
    EXPECT_EQ(Code(Request({{300, 200}, {1700, 1300}})), 0);
}

TEST_F(ResultCodes, UpperLevelBlocksOverTheBudget) {
    datakit::GridSpec spec;
    spec.upperLevels = true;
    Build(spec);
    ASSERT_TRUE(data_.set.sizeIndex);
    for (auto* table : {&data_.set.sizeIndex->middle, &data_.set.sizeIndex->top})
        for (auto& e : *table) e.size = 2000;
    datakit::writeSyntheticRouteData(data_, dir_.path());
    EXPECT_EQ(Code(Request({{300, 200}, {7300, 4900}})), rte::kErrUpperBudgetSingle);
    EXPECT_EQ(Code(Request({{300, 200}, {5300, 600}, {300, 4900}})), rte::kErrUpperBudgetMulti);
    EXPECT_EQ(Code(Request({{300, 200}, {1700, 1300}})), 0);
}

// A missing output argument refuses the call before anything is calculated.
TEST_F(ResultCodes, NullArgumentsAreRefused) {
    auto r = Request({{300, 200}, {4200, 2200}});
    std::uint32_t no = 1, size = 0, summary[37], count = 0;
    void* result = nullptr;
    void* tolls = nullptr;
    const std::size_t live = rte::ResultLiveCount();
    EXPECT_EQ(OVRteCalculationClient(nullptr, &no, &result, &size, summary, &count, &tolls), kOVRteFailed);
    EXPECT_EQ(OVRteCalculationClient(&r, nullptr, &result, &size, summary, &count, &tolls), kOVRteFailed);
    EXPECT_EQ(OVRteCalculationClient(&r, &no, nullptr, &size, summary, &count, &tolls), kOVRteFailed);
    EXPECT_EQ(OVRteCalculationClient(&r, &no, &result, &size, nullptr, &count, &tolls), kOVRteFailed);
    EXPECT_EQ(OVRteCalculationClient(&r, &no, &result, &size, summary, &count, nullptr), kOVRteFailed);
    EXPECT_EQ(rte::LastStatus(), rte::Status::NullArgument);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(rte::ResultLiveCount(), live);
}

// The dispatch takes only method 3 with sub-method 1.
TEST_F(ResultCodes, SearchMethodsOtherThanTheSectionSearchAreRefused) {
    for (const auto& [method, sub] : {std::pair{1, 1}, std::pair{2, 17}, std::pair{3, 2}}) {
        rte::RteResetError();
        auto& m = rte::RteSearchMethodOf();
        m.method = static_cast<std::uint8_t>(method);
        m.subMethod = static_cast<std::uint8_t>(sub);
        EXPECT_EQ(rte::RteRunSearch(1), rte::kErrSearchMethod);
        EXPECT_EQ(rte::RteGetError(), rte::kErrSearchMethod);
    }
}

// Coordinate texts: minutes, seconds and milliseconds by their digits; out-of-range degrees
// give no point.
TEST(CoordText, DigitsAndRanges) {
    struct Case {
        const char* lon;
        const char* lat;
        std::int32_t x, y;
    };
    // Worked by hand: x = degrees x 655,360 + minutes x 655,360 / 60 (cut) + milliseconds x
    // 0.18204444444444445 (cut); y = 3 x (the same with the degrees from 90 south) / 2 (cut).
    //   139 45' 35.129": 91,095,040 + 491,520 + 6,395 (6,395.04) = 91,592,955
    //    35 40' 38.998": 81,920,000 + 436,906 (436,906.67) + 7,099 (7,099.37) = 82,364,005,
    //                    x 3 / 2 = 123,546,007 (123,546,007.5)
    //   139 45' 35.100": 91,095,040 + 491,520 + 6,389 (6,389.76) = 91,592,949
    //    35 40' 00.000": 82,356,906 x 3 / 2 = 123,535,359
    //   180 00' 00.000": 117,964,800;  90 00' 00.000": 180 x 655,360 x 3 / 2 = 176,947,200
    const Case cases[] = {
        {"139.4535129", "35.4038998", 91592955, 123546007},
        {"139.45351299", "35.40389989", 91592955, 123546007},  // digits past the milliseconds
        {"139.45351", "35.40", 91592949, 123535359},
        {"180.0000000", "90.0000000", 117964800, 176947200},
        {"181.0000000", "35.0000000", 0, 0},
        {"139.0000000", "91.0000000", 0, 0},
        {"", "35.0000000", 0, 0},
    };
    for (const Case& c : cases) {
        rte::RteInternalPoint p{};
        std::snprintf(p.longitude, sizeof p.longitude, "%s", c.lon);
        std::snprintf(p.latitude, sizeof p.latitude, "%s", c.lat);
        std::int32_t x = -1, y = -1;
        rte::RteParseCoordText(p, &x, &y);
        EXPECT_EQ(x, c.x) << c.lon;
        EXPECT_EQ(y, c.y) << c.lat;
    }
}

// Engine units to cell positions: each axis rounded to a multiple of 32, the mesh words counted
// in the regional grid (from 100 degrees east and from the equator).
TEST(CoordText, MeshPositions) {
    constexpr std::int32_t kX0 = 100 * 655360, kY0 = 135 * 655360;
    struct Case {
        std::int32_t x, y;
        rte::RteCellPosition want;
    };
    const Case cases[] = {
        {kX0 + 39 * 655360 + 2 * 81920 + 3 * 16384 + 5 * 32 + 15, kY0 + 53 * 655360 + 81920 + 16384 + 16,
         {static_cast<std::uint16_t>(53 << 7 | 1 << 4 | 1), static_cast<std::uint16_t>(39 << 7 | 2 << 4 | 3), 5, 1}},
        {kX0 + 39 * 655360 + 16384 - 16, kY0 + 53 * 655360 + 7 * 81920 + 4 * 16384 + 511 * 32,
         {static_cast<std::uint16_t>(53 << 7 | 7 << 4 | 4), static_cast<std::uint16_t>(39 << 7 | 1), 0, 511}},
        {kX0 - 1000, kY0 + 10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        rte::RteCellPosition got{1, 1, 1, 1};
        rte::RteToMeshPosition(c.x, c.y, &got);
        EXPECT_EQ(got.yMesh, c.want.yMesh);
        EXPECT_EQ(got.xMesh, c.want.xMesh);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
    }
}

// The path table of the traffic conversion: three names with the data path and their suffixes;
// a value that would reach 255 characters stays empty.
TEST(CalculationPaths, EnvironmentTable) {
    rte::RteSetEnvTable("/data/route");
    EXPECT_STREQ(rte::RteGetEnv("VICSLIB"), "/data/route\\");
    EXPECT_STREQ(rte::RteGetEnv("VICSETC"), "/data/route\\ETC\\");
    EXPECT_STREQ(rte::RteGetEnv("FOREDIR"), "/data/route\\");
    EXPECT_EQ(rte::RteGetEnv("OTHER"), nullptr);
    EXPECT_EQ(rte::RteGetEnv(nullptr), nullptr);
    const std::string longPath(250, 'a');
    rte::RteSetEnvTable(longPath.c_str());
    EXPECT_STREQ(rte::RteGetEnv("VICSLIB"), (longPath + "\\").c_str());
    EXPECT_STREQ(rte::RteGetEnv("VICSETC"), "");
}

}  // namespace
