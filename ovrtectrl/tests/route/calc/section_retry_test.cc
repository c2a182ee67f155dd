// Sections whose first attempts fail, seen through the client calculation: a route point whose
// nearest roads cannot be reached is reached on a farther road by the retry, and the section
// after it starts where that retry arrived, so the route runs on through the via point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../route_store_fixture.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"
#include "route_point_text.h"

namespace {

// The grid of 640 units (no local roads) over three by two secondary meshes, with a few roads
// added next to a via point by each layout below.
class SectionRetryGrid : public ::testing::Test {
protected:
    void SetUp() override {
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        spec.localRoads = false;
        graph_ = datakit::makeGridGraph(spec);
        AddRoads();
        data_ = datakit::buildSyntheticRouteData(graph_);
        datakit::writeSyntheticRouteData(data_, dir_.path());
    }
    virtual void AddRoads() = 0;
    std::uint32_t Node(int x, int y) {
        for (std::uint32_t n = 0; n < graph_.nodes.size(); ++n)
            if (graph_.nodes[n].x == x && graph_.nodes[n].y == y) return n;
        graph_.nodes.push_back({x, y});
        return static_cast<std::uint32_t>(graph_.nodes.size() - 1);
    }
    void AddRoad(std::uint32_t from, std::uint32_t to, bool oneWay, std::vector<datakit::RoadNode> shape = {}) {
        datakit::Road r;
        r.from = from;
        r.to = to;
        r.roadClass = 6;
        r.oneWay = oneWay;
        r.shape = std::move(shape);
        graph_.roads.push_back(r);
    }
    RteCalcRequest Request(const std::vector<std::pair<int, int>>& points) const {
        RteCalcRequest r;
        std::memset(&r, 0, sizeof r);
        std::snprintf(r.dataPath, sizeof r.dataPath, "%s", dir_.path().c_str());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const int slot = i == 0 ? 0 : i + 1 == points.size() ? 11 : static_cast<int>(i);
            routefix::SetRoutePoint(data_, r, slot, points[i].first, points[i].second);
        }
        r.tollRoadUse = 1;
        r.ferryUse = 1;
        return r;
    }
    struct Point {
        double x, y;  // frame units
    };
    struct Outcome {
        int code = -1;
        std::vector<Point> line;  // the drawn route, frame units
        std::vector<std::uint32_t> sectionMetres;
    };
    // The calculation as a host runs it, the drawn route read back through the accessors.
    Outcome Calculate(const RteCalcRequest& request) {
        RteCalcRequest r = request;
        Outcome o;
        void* result = nullptr;
        void* tolls = nullptr;
        std::uint32_t size = 0, tollCount = 0, summary[37] = {};
        std::uint32_t no = static_cast<std::uint32_t>(data_.set.routeDataNo);
        o.code = OVRteCalculationClient(&r, &no, &result, &size, summary, &tollCount, &tolls);
        if (o.code != 0) return o;
        const auto origin = data_.position(0, 0);
        const int n = OVRteGetPolylineCount(result, 1);
        for (int i = 1; i <= n; ++i) {
            char lon[16] = {}, lat[16] = {};
            std::int32_t toll = 0;
            if (OVRteGetPolylineData(result, 1, static_cast<std::uint32_t>(i), lon, lat, &toll) != 1) break;
            o.line.push_back({(Units(lon, 1310720, 0) - origin.absX) / 64, (Units(lat, 1966080, 90) - origin.absY) / 64});
        }
        std::uint32_t d[11] = {}, t[11] = {}, hd[11] = {}, ht[11] = {};
        const int sections = OVRteGetRouteCalcPointInfo(result, 1, d, t, hd, ht);
        for (int s = 0; s < sections && s < 11; ++s) o.sectionMetres.push_back(d[s]);
        OVRteFreeResult(result, tolls);
        return o;
    }
    // An accessor text ("E139.4535129": degrees, minutes, seconds, hundredths) in absolute units.
    static double Units(const char* text, double perDegree, double offset) {
        unsigned deg = 0;
        char digits[16] = {};
        if (std::sscanf(text + 1, "%u.%15s", &deg, digits) != 2) return -1;
        const std::string d = std::string(digits) + "000000";
        return (deg + offset + std::stoi(d.substr(0, 2)) / 60.0 +
                (std::stoi(d.substr(2, 2)) + std::stoi(d.substr(4, 2)) / 100.0) / 3600) *
               perDegree;
    }
    static double SegmentDistance(Point p, Point a, Point b) {
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        double t = l2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2;
        t = std::fmax(0.0, std::fmin(1.0, t));
        return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
    }
    // How far point p lies from the nearest road of the graph (frame units).
    double OffRoad(Point p) const {
        double best = 1e18;
        for (const auto& road : graph_.roads) {
            std::vector<Point> line{{double(graph_.nodes[road.from].x), double(graph_.nodes[road.from].y)}};
            for (const auto& s : road.shape) line.push_back({double(s.x), double(s.y)});
            line.push_back({double(graph_.nodes[road.to].x), double(graph_.nodes[road.to].y)});
            for (std::size_t i = 0; i + 1 < line.size(); ++i) best = std::fmin(best, SegmentDistance(p, line[i], line[i + 1]));
        }
        return best;
    }
    // Every stretch of the drawn route runs along a road: the points between consecutive drawn
    // points lie on a road (a stretch that jumps from one road to another does not).
    void ExpectAlongRoads(const std::vector<Point>& line) const {
        ASSERT_GE(line.size(), 2u);
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            for (double f : {0.25, 0.5, 0.75}) {
                const Point p{line[i].x + f * (line[i + 1].x - line[i].x), line[i].y + f * (line[i + 1].y - line[i].y)};
                EXPECT_LT(OffRoad(p), 2.0) << "stretch " << i << " from (" << line[i].x << ", " << line[i].y
                                           << ") to (" << line[i + 1].x << ", " << line[i + 1].y << ")";
            }
    }

    routefix::TempDir dir_;
    datakit::RoadGraph graph_;
    datakit::SyntheticRouteData data_;
};

// Next to V = (1280, 380), 60 units north of the two-way grid road C (y = 320, between the
// crossings at x = 960 and 1600):
// - A, 3 units north of V, two-way, with a two-way road from its west end northwards: a pair
//   of roads that joins nothing else (entered and left only from each other);
// - B, 20 units south of V: a one-way road east and then down to the crossing N = (1600, 320),
//   entered only from the one-way road F that comes from a dead end in the west and ends
//   where B starts; so B and F can be left but not reached from the grid.
// Seen from V the candidate roads rank A, then B, then F and C: a section ending at V finds a
// way only onto C; a section leaving V can leave over B, F or C.
class SectionRetry : public SectionRetryGrid {
protected:
    static constexpr int kVx = 1280, kVy = 380, kCy = 320;
    void AddRoads() override {
        const std::uint32_t aWest = Node(kVx - 150, kVy + 3);
        AddRoad(aWest, Node(kVx + 150, kVy + 3), false);
        AddRoad(aWest, Node(kVx - 150, kVy + 200), false);
        const std::uint32_t bWest = Node(kVx - 40, kVy - 20);
        AddRoad(Node(kVx - 200, kVy - 20), bWest, true);
        AddRoad(bWest, Node(1600, kCy), true, {{kVx + 200, kVy - 20}});
    }
};

// Next to V = (1280, 640), the middle of a grid cell (no grid road within 320 units):
// - A, 3 units north of V: a one-way road east that goes on down to the crossing (1600, 320),
//   entered only from a one-way road that comes south from a dead end to A's west end: it can
//   be left but not reached from the grid;
// - D, 20 units south of V: a one-way road from the crossing (960, 320) up and then east to a
//   dead end beyond V: it can be reached but not left.
// A section ending at V can arrive only on D; the section after it can leave only over A (or
// the roads that lead into it), as a route that starts at V does.
class DeadEndVia : public SectionRetryGrid {
protected:
    static constexpr int kVx = 1280, kVy = 640;
    void AddRoads() override {
        const std::uint32_t aWest = Node(kVx - 150, kVy + 3), aEast = Node(kVx + 150, kVy + 3);
        AddRoad(Node(kVx - 150, kVy + 200), aWest, true);
        AddRoad(aWest, aEast, true);
        AddRoad(aEast, Node(1600, 320), true);
        AddRoad(Node(960, 320), Node(kVx + 50, kVy - 20), true, {{kVx - 40, kVy - 20}});
    }
};

// A goal whose nearest roads cannot be reached from the grid: the first attempts search from
// the nearest road only, the retry drops it and must search from every road left (B leads only
// back to F), and the route ends at V's foot on C. Twice in a row, and a plain route after it.
TEST_F(SectionRetry, AGoalReachedOnlyOverItsThirdRoad) {
    for (int run = 0; run < 2; ++run) {
        const Outcome o = Calculate(Request({{960, 1920}, {kVx, kVy}}));
        ASSERT_EQ(o.code, 0) << "run " << run;
        ASSERT_FALSE(o.line.empty());
        EXPECT_NEAR(o.line.back().x, kVx, 2.0);
        EXPECT_NEAR(o.line.back().y, kCy, 2.0) << "the route ends on C";
        ExpectAlongRoads(o.line);
    }
    const Outcome plain = Calculate(Request({{960, 1920}, {4160, 1920}}));
    ASSERT_EQ(plain.code, 0);
    ExpectAlongRoads(plain.line);
}

// V as a via point: the section after it starts on the road where the retried section arrived
// (C), not on B, which is nearer to V and can be left: the drawn route runs on through V
// without a jump between two roads, and its first section ends and its second starts at V's
// foot on C.
TEST_F(SectionRetry, TheSectionAfterARetriedViaPointStartsWhereItArrived) {
    const Outcome o = Calculate(Request({{960, 1920}, {kVx, kVy}, {4160, 1920}}));
    ASSERT_EQ(o.code, 0);
    ASSERT_EQ(o.sectionMetres.size(), 2u);
    ExpectAlongRoads(o.line);
    bool throughFoot = false;
    for (const Point& p : o.line) throughFoot = throughFoot || (std::fabs(p.x - kVx) < 2 && std::fabs(p.y - kCy) < 2);
    EXPECT_TRUE(throughFoot) << "the route passes V's foot on C";
    for (const Point& p : o.line) EXPECT_GT(std::fabs(p.y - (kVy - 20)), 1.0) << "no part of the route on B";
}

// V as a via point that the section before it reaches only on D, after a retry that dropped A
// (which it cannot reach): the section after V still leaves over A, the road a route from V
// leaves over, and is the same as that route; twice in a row.
TEST_F(DeadEndVia, TheNextSectionLeavesOverARoadTheRetryDropped) {
    const Outcome alone = Calculate(Request({{kVx, kVy}, {4160, 1920}}));
    ASSERT_EQ(alone.code, 0);
    ASSERT_EQ(alone.sectionMetres.size(), 1u);
    ASSERT_FALSE(alone.line.empty());
    EXPECT_NEAR(alone.line.front().y, kVy + 3, 2.0) << "a route from V leaves over A";
    for (int run = 0; run < 2; ++run) {
        const Outcome via = Calculate(Request({{960, 1920}, {kVx, kVy}, {4160, 1920}}));
        ASSERT_EQ(via.code, 0) << "run " << run;
        ASSERT_EQ(via.sectionMetres.size(), 2u);
        EXPECT_EQ(via.sectionMetres[1], alone.sectionMetres[0]) << "run " << run;
        bool onA = false;
        for (const Point& p : via.line) onA = onA || (std::fabs(p.x - kVx) < 2 && std::fabs(p.y - (kVy + 3)) < 2);
        EXPECT_TRUE(onA) << "the second section starts at V's foot on A";
    }
}

}  // namespace
