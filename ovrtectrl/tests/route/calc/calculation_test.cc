// The client calculation end to end on the synthetic grid data set: the route between route
// points given as coordinate texts, its links, its shape and its figures against the reference
// shortest path and the road graph, the summary against the accessors, the result codes of the
// sequence, and two calculations in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "calculation.h"
#include "datakit/route_reference.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "request_intake.h"
#include "result_slot.h"
#include "result_streams.h"
#include "result_store.h"
#include "section_driver.h"
#include "rte_error.h"

namespace {

using datakit::LinkId;

// A coordinate text of an engine axis value (655,360 units a degree; the latitude's value
// counts from 90 degrees south at 983,040 units a degree): degrees, two digits of minutes and
// five of seconds and milliseconds, so that the engine's reading lands on the value.
std::string AxisText(char letter, std::int64_t units, std::int64_t perDegree, int offset) {
    const std::int64_t deg = units / perDegree;
    const std::int64_t rest = units - deg * perDegree;
    // Minutes and milliseconds in the engine's x units (655,360 a degree).
    const double x = static_cast<double>(rest) * 655360.0 / static_cast<double>(perDegree);
    std::int64_t minutes = static_cast<std::int64_t>(x * 60 / 655360);
    std::int64_t within = static_cast<std::int64_t>(std::llround(x)) - minutes * 655360 / 60;
    if (within < 0) within = 0;
    std::int64_t ms = static_cast<std::int64_t>(std::ceil(static_cast<double>(within) / 0.18204444444444445));
    if (ms > 59999) ms = 59999;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%lld.%02lld%05lld", letter, static_cast<long long>(deg - offset),
                  static_cast<long long>(minutes), static_cast<long long>(ms));
    return buf;
}

class ClientCalculation : public ::testing::Test {
protected:
    void SetUp() override { Build(datakit::GridSpec{}); }
    void Build(datakit::GridSpec spec) {
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        graph_ = datakit::makeGridGraph(spec);
        data_ = datakit::buildSyntheticRouteData(graph_);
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
    void SetPoint(RteCalcRequest& r, int slot, int x, int y) const {
        const auto p = data_.position(x, y);
        // Engine units are half the absolute ones.
        const std::string lon = AxisText('E', p.absX / 2, 655360, 0);
        const std::string lat = AxisText('N', p.absY / 2 * 2 / 3, 655360, 90);
        std::snprintf(r.points[slot].x, sizeof r.points[slot].x, "%s", lon.c_str());
        std::snprintf(r.points[slot].y, sizeof r.points[slot].y, "%s", lat.c_str());
    }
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
// of every section.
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
    std::vector<XY> expectedLine;            // the roads' points between the route points
    std::vector<std::vector<XY>> lines;      // each section's roads whole
    for (std::uint16_t s = 0; s + 1 < picks.size(); ++s) {
        SCOPED_TRACE(s);
        const auto links = SectionLinks(s);
        ASSERT_FALSE(links.empty());
        const auto onStart = LinksOf(picks[s].road), onEnd = LinksOf(picks[s + 1].road);
        EXPECT_NE(std::find(onStart.begin(), onStart.end(), links.front()), onStart.end());
        EXPECT_NE(std::find(onEnd.begin(), onEnd.end(), links.back()), onEnd.end());
        const auto ref = datakit::referenceShortestPath(data_.set.networks, links.back(), {links.front()}, conditions);
        ASSERT_TRUE(ref.found);
        if (ref.unique) EXPECT_EQ(links, std::vector<LinkId>(ref.links.rbegin(), ref.links.rend()));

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
        if (links.size() == 1) {
            expectedDistance += StretchMetres(pa, pb);
        } else {
            expectedDistance += StretchMetres(pa, ends(links.front()).second);
            for (std::size_t i = 1; i + 1 < links.size(); ++i) expectedDistance += Metres(links[i]);
            expectedDistance += Metres(links.back()) - StretchMetres(pb, ends(links.back()).second);
        }
    }
    EXPECT_EQ(static_cast<std::uint32_t>(OVRteGetDistance(o.result, 1)), expectedDistance);

    // The polyline: every point on the roads of its section's links, every point of those roads
    // between the route points met. (The drawn line ends at the data's points around the route
    // points, not at the route points themselves.)
    const auto got = Polyline(o.result);
    ASSERT_GE(got.size(), 2u);
    constexpr double kTolerance = 8;  // a hundredth of a second and the shape points' steps
    for (const XY& p : got) {
        double best = 1e18;
        for (const auto& l : lines) best = std::min(best, PolylineDistance(p, l));
        EXPECT_LT(best, kTolerance) << p.x << "," << p.y;
    }
    for (const XY& p : expectedLine) EXPECT_LT(PolylineDistance(p, got), kTolerance) << p.x << "," << p.y;
    OVRteFreeResult(o.result, o.tolls);
}

}  // namespace
