// Tests of the sample data set's route data: its road graph follows the roads of the sample's
// map, its blocks open through the route data store, and a route crosses the sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "../../../geodata/tests/volume_fixture.h"
#include "../../ovdemo/route_view.h"
#include "builder.h"
#include "datakit/holiday_calendar.h"
#include "datakit/japan_holidays.h"
#include "datakit/route_reference.h"
#include "datakit/route_roads.h"
#include "description.h"
#include "ovrtectrl.h"
#include "result/result_slot.h"
#include "route.h"
#include "store/block_cache.h"

namespace {

using datakit::Bytes;
using datakit::LinkId;
using datakit::LonLat;

constexpr LonLat kTokyoStation{139.7671, 35.6812};

const mksample::Description& description() {
    static const auto d = mksample::readDescriptionFile(std::string(OV_SOURCE_DIR) + "/tools/mksample/tokyo.sample");
    return d;
}

const mksample::SampleRoute& sampleRoute() {
    static const auto r = mksample::buildSampleRoute(description());
    return r;
}

double metres(LonLat a, LonLat b) {
    const double x = (b.lon - a.lon) * 111320 * std::cos(35.7 * M_PI / 180), y = (b.lat - a.lat) * 110950;
    return std::hypot(x, y);
}

// The distance from a point to a polyline, in metres (locally flat).
double toLine(LonLat p, const std::vector<LonLat>& line) {
    double best = 1e18;
    const double kx = 111320 * std::cos(35.7 * M_PI / 180), ky = 110950;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = (line[i].lon - p.lon) * kx, ay = (line[i].lat - p.lat) * ky;
        const double bx = (line[i + 1].lon - p.lon) * kx, by = (line[i + 1].lat - p.lat) * ky;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        const double t = len2 == 0 ? 0 : std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(ax + t * dx, ay + t * dy));
    }
    return best;
}

// How far along a polyline the point nearest `p` lies, as a share of the line's length.
double shareAlong(LonLat p, const std::vector<LonLat>& line) {
    const double kx = 111320 * std::cos(35.7 * M_PI / 180), ky = 110950;
    double best = 1e18, at = 0, walked = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = (line[i].lon - p.lon) * kx, ay = (line[i].lat - p.lat) * ky;
        const double dx = (line[i + 1].lon - line[i].lon) * kx, dy = (line[i + 1].lat - line[i].lat) * ky;
        const double len = std::hypot(dx, dy);
        const double t = len == 0 ? 0 : std::clamp(-(ax * dx + ay * dy) / (len * len), 0.0, 1.0);
        const double d = std::hypot(ax + t * dx, ay + t * dy);
        if (d < best) best = d, at = walked + t * len;
        walked += len;
    }
    return walked == 0 ? 0 : at / walked;
}

std::vector<LonLat> roadLine(const datakit::RoadGraph& g, const datakit::Road& r) {
    std::vector<LonLat> l{datakit::frameLonLat(g.frame, g.nodes[r.from])};
    for (const auto& p : r.shape) l.push_back(datakit::frameLonLat(g.frame, p));
    l.push_back(datakit::frameLonLat(g.frame, g.nodes[r.to]));
    return l;
}

bool inFrame(const datakit::RoadFrame& f, LonLat p) {
    const auto n = datakit::framePosition(f, p);
    return n.x >= 0 && n.y >= 0 && n.x <= static_cast<int>(f.meshesX) * datakit::kSecondaryUnits &&
           n.y <= static_cast<int>(f.meshesY) * datakit::kSecondaryUnits;
}

// The frame is the level-4 cover's secondary meshes: 5339-55 to 5339-77, three by three.
TEST(SampleRoute, FrameIsTheMapsFinestRoadLevel) {
    const auto& f = sampleRoute().graph.graph.frame;
    EXPECT_EQ(f.primaryX, 39);
    EXPECT_EQ(f.primaryY, 53);
    EXPECT_EQ(f.secondaryX, 5);
    EXPECT_EQ(f.secondaryY, 3);
    EXPECT_EQ(f.meshesX, 3u);
    EXPECT_EQ(f.meshesY, 3u);
    const auto p = datakit::framePosition(f, {139.625, 53 / 1.5 + 3 / 12.0});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

// Every road line of the map becomes graph roads along the same place: each point of the line
// inside the frame lies on its roads, and each road point on the line, within the distance by
// which meeting points are joined and nodes moved onto mesh edges.
TEST(SampleRoute, GraphFollowsTheMapsRoads) {
    const auto& s = sampleRoute();
    const auto& g = s.graph.graph;
    ASSERT_EQ(s.lines.size(), s.graph.lineRoads.size());
    std::size_t checked = 0;
    for (std::size_t li = 0; li < s.lines.size(); ++li) {
        const auto& line = s.lines[li].points;
        const auto& roads = s.graph.lineRoads[li];
        bool inside = false;
        for (const auto& p : line) inside = inside || inFrame(g.frame, p);
        if (!inside) continue;
        ASSERT_FALSE(roads.empty()) << "line " << li;
        std::vector<LonLat> drawn;
        for (const auto& d : roads) {
            const auto& r = g.roads[d.road];
            EXPECT_EQ(r.roadClass, s.lines[li].roadClass);
            EXPECT_EQ(r.highway, s.lines[li].highway);
            for (const auto& p : roadLine(g, r)) {
                EXPECT_LT(toLine(p, line), 60) << "line " << li;
                drawn.push_back(p);
            }
        }
        for (const auto& p : line)
            if (inFrame(g.frame, p)) {
                double best = 1e18;
                for (const auto& d : roads) best = std::min(best, toLine(p, roadLine(g, g.roads[d.road])));
                EXPECT_LT(best, 60) << "line " << li << " at " << p.lon << " " << p.lat;
            }
        ++checked;
    }
    EXPECT_GE(checked, 20u);

    // The national roads that start east of Tokyo station meet at one node.
    const LonLat hub{139.7745, 35.6840};
    std::optional<std::uint32_t> node;
    for (std::uint32_t n = 0; n < g.nodes.size(); ++n)
        if (metres(datakit::frameLonLat(g.frame, g.nodes[n]), hub) < 20) node = n;
    ASSERT_TRUE(node.has_value());
    std::size_t meeting = 0;
    for (const auto& r : g.roads) meeting += (r.from == *node) + (r.to == *node);
    EXPECT_GE(meeting, 7u);

    // The highways carry the middle level and the toll gates; every gate is on a highway.
    EXPECT_FALSE(g.upperLinks.empty());
    ASSERT_FALSE(g.tollGates.empty());
    for (const auto& gate : g.tollGates) {
        bool onHighway = false;
        for (const auto& r : g.roads) onHighway = onHighway || (r.highway && (r.from == gate.node || r.to == gate.node));
        EXPECT_TRUE(onHighway);
    }
}

// Each crossing point of a detailed block pairs with the one copy of it across the mesh edge: no
// block lists a boundary number twice. Returns the number of crossing points seen.
std::size_t expectBoundaryNumbersPaired(const std::vector<datakit::DetailBlock>& blocks) {
    std::size_t seen = 0;
    for (const auto& b : blocks) {
        std::set<std::uint16_t> numbers;
        for (const auto& g : b.groups)
            for (const auto& l : g.links)
                for (const auto& p : l.points)
                    if (p.crossing) {
                        ++seen;
                        EXPECT_TRUE(numbers.insert(*p.crossing & 0x1FFF).second)
                            << std::hex << "mesh " << b.mesh << " boundary " << (*p.crossing & 0x1FFF);
                    }
    }
    return seen;
}

// Roads that meet exactly on a detailed mesh edge (139.775 degrees east lies on one) meet one
// unit beside it: the meeting node is off the edge, and the link blocks pair each crossing point
// with its one copy across the edge. The sample's inner loop meets its eastern radial route on
// such an edge.
TEST(SampleRoute, RoadsMeetingOnADetailedMeshEdgeMeetBesideIt) {
    const auto frame = datakit::frameAround(139.626, 35.584, 139.999, 35.833);
    std::vector<datakit::RoadLine> lines(3);
    lines[0].points = {{139.7600, 35.7000}, {139.7750, 35.7050}};
    lines[1].points = {{139.7750, 35.7050}, {139.7650, 35.7150}};
    lines[2].points = {{139.7750, 35.7050}, {139.7900, 35.7000}};
    for (auto& l : lines) l.roadClass = 3;
    const auto built = datakit::buildRoadLineGraph(frame, lines);
    const auto& g = built.graph;
    const auto meeting = datakit::framePosition(frame, {139.7750, 35.7050});
    ASSERT_EQ(meeting.x % datakit::kDetailUnits, 0);
    std::size_t found = 0;
    for (std::uint32_t n = 0; n < g.nodes.size(); ++n) {
        std::size_t ends = 0;
        for (const auto& r : g.roads) ends += (r.from == n) + (r.to == n);
        if (ends < 3) continue;
        ++found;
        EXPECT_NE(g.nodes[n].x % datakit::kDetailUnits, 0);
        EXPECT_LE(std::abs(g.nodes[n].x - meeting.x), 1);
        EXPECT_LE(std::abs(g.nodes[n].y - meeting.y), 1);
    }
    EXPECT_EQ(found, 1u);
    const auto data = datakit::buildSyntheticRouteData(g);
    EXPECT_GE(expectBoundaryNumbersPaired(data.details), 2u);
    EXPECT_GE(expectBoundaryNumbersPaired(datakit::buildSyntheticRouteData(sampleRoute().graph.graph).details), 20u);
}

class SampleRouteStore : public ::testing::TestWithParam<datakit::RouteDataForm> {
protected:
    void TearDown() override { rte::RteCloseDataSet(); }
    volfix::TempDir dir_;
};


// The block as the store gives it, compared with the bytes written.
void expectBlock(std::uint32_t fullKind, std::uint32_t key, const Bytes& written) {
    std::uint16_t slot = rte::kCacheNoSlot;
    void* data = nullptr;
    ASSERT_EQ(rte::RteOpenBlock(fullKind, key, &slot, &data), 0) << std::hex << fullKind << " " << key;
    rte::RteCacheSlot rec;
    rte::RteCacheGetSlot(slot, &rec);
    ASSERT_GE(rec.size, written.size());
    const auto* d = static_cast<const std::uint8_t*>(data);
    EXPECT_EQ(Bytes(d, d + written.size()), written) << std::hex << fullKind << " " << key;
    rte::RteCacheRelease(rte::kUserCaller, slot, 1);
}

// Written as mksample writes it (the image's map volume, or the data directory's block files), the route data opens block by block: networks of both levels, shapes and expansions,
// the detailed and coarse link blocks, the indexes, and every toll body's blocks.
TEST_P(SampleRouteStore, OpensBlockByBlock) {
    const auto& s = sampleRoute();
    const auto form = GetParam();
    const std::vector<int> years{2026, 2027};
    if (form == datakit::RouteDataForm::Volumes) {
        const auto sample = mksample::buildSample(description());
        mksample::writeImageWithRoute(mksample::imageDataSet(sample), s, dir_.path(), years);
        EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/SAMPLE.DAT"));
    } else {
        mksample::writeDirectoryRoute(s, dir_.path(), years);
    }
    const auto data = datakit::buildSyntheticRouteData(s.graph.graph, form);
    rte::RteOpenDataSet(dir_.path().c_str(), mksample::kImageRouteDataNo);
    EXPECT_EQ(rte::RteDataSetState().routeVolume, form == datakit::RouteDataForm::Volumes);

    std::size_t middle = 0;
    for (const auto& n : data.set.networks) {
        expectBlock(datakit::routeFullKind(n.kind), datakit::blockCacheKey(n.kind, n.parcel), datakit::buildNetworkBlock(n));
        middle += n.kind == datakit::kKindMiddleNetwork;
    }
    EXPECT_EQ(middle, 1u);
    for (const auto& b : data.set.blocks) expectBlock(b.kind, b.key, b.data);
    for (const auto* list : {&data.details, &data.coarse})
        for (const auto& d : *list)
            expectBlock(datakit::routeFullKind(d.kind), datakit::blockCacheKey(d.kind, d.mesh), datakit::buildDetailBlock(d));
    EXPECT_EQ(data.coarse.size(), 9u);

    if (form == datakit::RouteDataForm::Volumes) {
        ASSERT_FALSE(data.set.tollBodies.empty());
        for (const auto& [body, blocks] : data.set.tollBodies) {
            ASSERT_EQ(rte::RteSelectBody(body, nullptr), 0) << body;
            for (const auto& b : blocks) expectBlock(b.kind, b.key, b.data);
        }
        rte::RteSelectBody(-1, nullptr);
    }
    // The holiday calendars of the years asked for.
    for (const int year : years)
        EXPECT_EQ(datakit::readFile(dir_.path() + "/" + datakit::holidayCalendarPath(year)),
                  datakit::buildHolidayCalendar(datakit::japaneseHolidays(year)));
}

INSTANTIATE_TEST_SUITE_P(Forms, SampleRouteStore,
                         ::testing::Values(datakit::RouteDataForm::Volumes, datakit::RouteDataForm::Directory));

// The base links nearest a position, both ways.
std::vector<LinkId> linksNear(const mksample::SampleRoute& s, const datakit::SyntheticRouteData& data, LonLat p) {
    const auto& g = s.graph.graph;
    double best = 1e18;
    std::uint32_t road = 0;
    for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
        if (g.roads[r].local) continue;
        const double d = toLine(p, roadLine(g, g.roads[r]));
        if (d < best) best = d, road = r;
    }
    EXPECT_LT(best, 500);
    std::vector<LinkId> out{data.link({road, true})};
    if (!g.roads[road].oneWay) out.push_back(data.link({road, false}));
    return out;
}

double pathMetres(const datakit::SyntheticRouteData& data, const datakit::ReferencePath& p) {
    double m = 0;
    for (const LinkId& id : p.links)
        for (const auto& n : data.set.networks)
            if (n.kind == id.kind && n.parcel == id.parcel) m += n.links[id.link].length * 4.0;
    return m;
}

// From Tokyo station over a via point in the west (Shinjuku) to a goal in the east (Funabashi):
// the reference search finds both sections (it runs from each section's end against the
// direction of travel), and each is at least as long as the straight line.
TEST(SampleRoute, ReferenceRouteFromTokyoStationAcrossTheSample) {
    const auto& s = sampleRoute();
    const auto data = datakit::buildSyntheticRouteData(s.graph.graph);
    const LonLat via{139.7000, 35.6900}, goal{139.9300, 35.7200};
    const auto start = linksNear(s, data, kTokyoStation);
    const auto middle = linksNear(s, data, via);
    const auto end = linksNear(s, data, goal);
    double total = 0;
    for (const auto& [from, fromAt, to, toAt] :
         {std::tuple{start, kTokyoStation, middle, via}, std::tuple{middle, via, end, goal}}) {
        const auto p = datakit::referenceShortestPath(data.set.networks, to.front(), from);
        ASSERT_TRUE(p.found);
        const double m = pathMetres(data, p);
        EXPECT_GT(m, metres(fromAt, toAt) - 1000);
        EXPECT_LT(m, 3 * metres(fromAt, toAt));
        total += m;
        std::printf("section %.4f %.4f -> %.4f %.4f: %zu links, %.0f m\n", fromAt.lon, fromAt.lat, toAt.lon, toAt.lat,
                    p.links.size(), m);
    }
    std::printf("route from Tokyo station over the via point to the goal: %.0f m\n", total);
}


// The coordinate text of a request ("E139.460156": degrees, a point, two digits each of minutes,
// seconds and hundredths of a second).
std::string bearingText(char hemisphere, double degrees) {
    const long hundredths = std::lround(degrees * 360000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%c%ld.%02ld%02ld%02ld", hemisphere, hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return text;
}

// An accessor's coordinate text ("E139.4535129": degrees, minutes, seconds, hundredths) in degrees.
double textDegrees(const char* text) {
    unsigned deg = 0;
    char digits[16] = {};
    if (std::sscanf(text + 1, "%u.%15s", &deg, digits) != 2) return -1;
    const std::string d = std::string(digits) + "000000";
    return deg + std::stoi(d.substr(0, 2)) / 60.0 + (std::stoi(d.substr(2, 2)) + std::stoi(d.substr(4, 2)) / 100.0) / 3600;
}

// The demo's route, calculated by the client calculation on the sample's route data as mksample
// writes it (the image's map volume, or the data directory's block files), under the route data
// number of a route control with the default data kind: from Tokyo station over Shinjuku to
// Ichikawa. Its distance is the reference shortest path's over the same road graph between the
// links nearest the route points (11,460 m and 26,884 m) less the parts of each section's end
// links that lie beyond the route points; each section's links are that path's, and the polyline
// through the accessors lies on their roads.
TEST_P(SampleRouteStore, ClientCalculationFollowsTheReferencePath) {
    const auto& s = sampleRoute();
    const auto form = GetParam();
    const std::vector<int> years{2026};
    if (form == datakit::RouteDataForm::Volumes) {
        const auto sample = mksample::buildSample(description());
        mksample::writeImageWithRoute(mksample::imageDataSet(sample), s, dir_.path(), years);
    } else {
        mksample::writeDirectoryRoute(s, dir_.path(), years);
    }
    const auto data = datakit::buildSyntheticRouteData(s.graph.graph, form);
    const LonLat points[] = {kTokyoStation, {139.7000, 35.6900}, {139.9300, 35.7200}};
    const int slots[] = {0, 1, 11};

    // Per section the reference path between the links nearest its route points, start link first,
    // and the metres of it that the route travels: its middle links whole, its end links from and
    // to the route points.
    std::vector<std::vector<LinkId>> sections;
    double reference = 0, expected = 0;
    const auto linkMetres = [&](const LinkId& l) { return pathMetres(data, {true, 0, 0, {l}}); };
    const auto share = [&](const LinkId& l, LonLat p) {  // the share of the link before p
        const auto d = data.road(l);
        auto line = roadLine(s.graph.graph, s.graph.graph.roads[d.road]);
        if (!d.forward) std::reverse(line.begin(), line.end());
        return shareAlong(p, line);
    };
    for (int i = 0; i < 2; ++i) {
        const auto p = datakit::referenceShortestPath(data.set.networks, linksNear(s, data, points[i + 1]).front(),
                                                      linksNear(s, data, points[i]));
        ASSERT_TRUE(p.found);
        ASSERT_GE(p.links.size(), 2u);
        reference += pathMetres(data, p);
        sections.emplace_back(p.links.rbegin(), p.links.rend());
        const LinkId &first = sections.back().front(), &last = sections.back().back();
        expected += pathMetres(data, p) - linkMetres(first) * share(first, points[i]) -
                    linkMetres(last) * (1 - share(last, points[i + 1]));
    }
    EXPECT_NEAR(reference, 38344, 4);
    // A route point's place on its link is measured on the data's shape in 4-metre steps.
    constexpr double kEndLinkTolerance = 8;

    RteCalcRequest request;
    std::memset(&request, 0, sizeof request);
    std::snprintf(request.dataPath, sizeof request.dataPath, "%s", dir_.path().c_str());
    for (int i = 0; i < 3; ++i) {
        std::snprintf(request.points[slots[i]].x, sizeof request.points[slots[i]].x, "%s",
                      bearingText('E', points[i].lon).c_str());
        std::snprintf(request.points[slots[i]].y, sizeof request.points[slots[i]].y, "%s",
                      bearingText('N', points[i].lat).c_str());
    }
    request.tollRoadUse = 1;
    request.ferryUse = 3;
    // Two calculations in a row give the same route.
    int first = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The route data number of a route control with the default data kind.
        std::uint32_t routeDataNo = mksample::kImageRouteDataNo, size = 0, tollCount = 0;
        std::uint32_t summary[37] = {};
        void* result = nullptr;
        void* tolls = nullptr;
        ASSERT_EQ(OVRteCalculationClient(&request, &routeDataNo, &result, &size, summary, &tollCount, &tolls), kOVRteOk);
        ASSERT_NE(result, nullptr);
        const int metres = OVRteGetDistance(result, 1);
        std::printf("distance %d m (reference %.0f m whole, %.0f m between the route points)\n", metres, reference,
                    expected);
        // The links of each section are the reference path's.
        const auto& slot = rte::RteResultSlot(1);
        for (std::size_t sec = 0; sec < sections.size(); ++sec) {
            std::vector<LinkId> links;
            for (std::uint16_t k = slot.sectionFirst[sec]; k < slot.sectionEnd[sec]; ++k)
                links.push_back({datakit::kKindBaseNetwork, static_cast<std::uint16_t>(slot.links.entries[k].mesh & 0x3FFF),
                                 slot.links.entries[k].link});
            EXPECT_EQ(links, sections[sec]) << "section " << sec;
        }
        EXPECT_NEAR(metres, expected, 4 * kEndLinkTolerance);

        // The polyline through the accessors lies on the roads of those links.
        std::vector<std::vector<LonLat>> roads;
        for (const auto& links : sections)
            for (const LinkId& l : links) roads.push_back(roadLine(s.graph.graph, s.graph.graph.roads[data.road(l).road]));
        const int count = OVRteGetPolylineCount(result, 1);
        EXPECT_GT(count, 20);
        for (int i = 1; i <= count; ++i) {
            char lon[16] = {}, lat[16] = {};
            std::int32_t toll = 0;
            ASSERT_EQ(OVRteGetPolylineData(result, 1, static_cast<std::uint32_t>(i), lon, lat, &toll), 1);
            const LonLat p{textDegrees(lon), textDegrees(lat)};
            double best = 1e18;
            for (const auto& r : roads) best = std::min(best, toLine(p, r));
            // A section starts and ends at its route points' feet on their roads, which the
            // engine places on the data's shape in 4-metre steps; every other point is a point
            // of the roads' shapes.
            bool foot = false;
            for (const LonLat& q : points) {
                double road = 1e18;
                for (const auto& r : roads) road = std::min(road, toLine(q, r));
                foot = foot || toLine(p, {q, q}) <= road + kEndLinkTolerance;
            }
            EXPECT_LT(best, foot ? kEndLinkTolerance : 2) << "point " << i << " " << lon << " " << lat;
        }
        if (run == 0) first = metres;
        EXPECT_EQ(metres, first);
        OVRteFreeResult(result, tolls);
    }
}

// The demo's route from Tokyo station to Setagaya (the points ovroute sets) on the sample as
// mksample writes it, under the route data number of a route control with the default data kind
// (0: no speed factors): its summary times are the data's, worked out link by link over the
// links the route takes. A link's time is its cost x 4 seconds; a link entered from the link
// before takes the time of that connection instead (its cost plus the code of the turn, x 4);
// the first and last links count in the share of their length that lies between the route
// points (measured on the roads' lines, so within a few seconds). Highway links (attribute bit
// 3) count apart from the others.
TEST_P(SampleRouteStore, DemoRouteSummaryTimesAreTheDataLinkTimes) {
    const auto& s = sampleRoute();
    const auto form = GetParam();
    if (form == datakit::RouteDataForm::Volumes) {
        const auto sample = mksample::buildSample(description());
        mksample::writeImageWithRoute(mksample::imageDataSet(sample), s, dir_.path(), {2026});
    } else {
        mksample::writeDirectoryRoute(s, dir_.path(), {2026});
    }
    const auto data = datakit::buildSyntheticRouteData(s.graph.graph, form);
    RteCalcRequest request;
    std::memset(&request, 0, sizeof request);
    std::snprintf(request.dataPath, sizeof request.dataPath, "%s", dir_.path().c_str());
    std::vector<LonLat> points;
    for (const auto& stop : ovdemo::kRouteStops) {
        std::snprintf(request.points[stop.slot].x, sizeof request.points[stop.slot].x, "%s",
                      bearingText('E', stop.lon).c_str());
        std::snprintf(request.points[stop.slot].y, sizeof request.points[stop.slot].y, "%s",
                      bearingText('N', stop.lat).c_str());
        points.push_back({stop.lon, stop.lat});
    }
    request.tollRoadUse = 1;
    request.ferryUse = 3;
    std::uint32_t routeDataNo = mksample::kImageRouteDataNo, size = 0, tollCount = 0;
    std::uint32_t summary[37] = {};
    void* result = nullptr;
    void* tolls = nullptr;
    ASSERT_EQ(OVRteCalculationClient(&request, &routeDataNo, &result, &size, summary, &tollCount, &tolls), kOVRteOk);

    const auto link = [&](const LinkId& id) -> const datakit::RouteLink& {
        for (const auto& n : data.set.networks)
            if (n.kind == id.kind && n.parcel == id.parcel) return n.links.at(id.link);
        throw std::logic_error("no such link");
    };
    const auto& slot = rte::RteResultSlot(1);
    std::vector<LinkId> links;
    for (std::uint16_t k = slot.sectionFirst[0]; k < slot.sectionEnd[0]; ++k)
        links.push_back({datakit::kKindBaseNetwork, static_cast<std::uint16_t>(slot.links.entries[k].mesh & 0x3FFF),
                         slot.links.entries[k].link});
    ASSERT_GE(links.size(), 2u);
    const auto shareBefore = [&](const LinkId& l, LonLat p) {
        const auto d = data.road(l);
        auto line = roadLine(s.graph.graph, s.graph.graph.roads[d.road]);
        if (!d.forward) std::reverse(line.begin(), line.end());
        return shareAlong(p, line);
    };
    double highway = 0, other = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const datakit::RouteLink& l = link(links[i]);
        double seconds = 4.0 * l.cost;
        if (i > 0)
            for (const auto& c : l.connections)
                if (c.target == links[i - 1].link) {
                    seconds = 4.0 * (c.costWord ? *c.costWord : l.cost + c.turnCode);
                    break;
                }
        if (i == 0) seconds *= 1 - shareBefore(links[i], points.front());
        if (i + 1 == links.size()) seconds *= shareBefore(links[i], points.back());
        (l.attributes & datakit::kLinkHighway ? highway : other) += seconds;
    }
    std::printf("demo route: highway %u s (by hand %.0f s), other %u s (by hand %.0f s)\n", summary[0], highway,
                summary[1], other);
    EXPECT_GT(highway, 0) << "the route takes the expressway";
    EXPECT_NEAR(summary[0], highway, 4);
    EXPECT_NEAR(summary[1], other, 4);
    EXPECT_EQ(summary[2], 0u);
    OVRteFreeResult(result, tolls);
}

// Start and goal pairs on the sample's roads (expressways, national and prefectural roads) get a
// route from the client calculation, as long as the reference shortest path over the same road
// graph between the links nearest the two points, leaving and entering their roads one of the
// ways the roads allow: the reference's metres less the parts of its end links beyond the route
// points, within the slack of a route point's snapping. The first ones start or end on the inner
// loop's expressway, whose roads meet the eastern radial route beside a detailed mesh edge.
TEST_P(SampleRouteStore, RoutesBetweenPointsOnTheRoads) {
    const auto& s = sampleRoute();
    const auto form = GetParam();
    if (form == datakit::RouteDataForm::Volumes) {
        const auto sample = mksample::buildSample(description());
        mksample::writeImageWithRoute(mksample::imageDataSet(sample), s, dir_.path(), {2026});
    } else {
        mksample::writeDirectoryRoute(s, dir_.path(), {2026});
    }
    const auto data = datakit::buildSyntheticRouteData(s.graph.graph, form);
    const auto linkMetres = [&](const LinkId& l) { return pathMetres(data, {true, 0, 0, {l}}); };
    const auto share = [&](const LinkId& l, LonLat p) {  // the share of the link before p
        const auto d = data.road(l);
        auto line = roadLine(s.graph.graph, s.graph.graph.roads[d.road]);
        if (!d.forward) std::reverse(line.begin(), line.end());
        return shareAlong(p, line);
    };
    struct Pair {
        LonLat from, to;
    };
    const Pair pairs[] = {
        {{139.74430, 35.67480}, {139.76700, 35.67100}},  // expressway to expressway
        {{139.76040, 35.69130}, {139.80200, 35.63090}},
        {{139.76730, 35.68935}, {139.77410, 35.63180}},
        {{139.77060, 35.67460}, {139.68800, 35.68700}},  // expressway to national road
        {{139.76300, 35.66700}, {139.72750, 35.66990}},
        {{139.68500, 35.68420}, {139.77140, 35.67540}},
        {{139.74940, 35.67940}, {139.76700, 35.67100}},  // national road to expressway
        {{139.70650, 35.68000}, {139.79500, 35.70850}},  // prefectural to national road
        {{139.67500, 35.65000}, {139.75000, 35.72050}},
        {{139.78500, 35.73500}, {139.71200, 35.60500}},
    };
    for (const Pair& pr : pairs) {
        SCOPED_TRACE(testing::Message() << pr.from.lon << " " << pr.from.lat << " -> " << pr.to.lon << " " << pr.to.lat);
        // The route leaves the start road and enters the goal road either way: the reference's
        // path for each start and goal link.
        std::vector<double> expectedWays;
        for (const LinkId& goal : linksNear(s, data, pr.to))
            for (const LinkId& start : linksNear(s, data, pr.from)) {
                const auto ref = datakit::referenceShortestPath(data.set.networks, goal, {start});
                if (!ref.found) continue;
                const LinkId &first = ref.links.back(), &last = ref.links.front();
                expectedWays.push_back(pathMetres(data, ref) - linkMetres(first) * share(first, pr.from) -
                                       linkMetres(last) * (1 - share(last, pr.to)));
            }
        ASSERT_FALSE(expectedWays.empty());

        RteCalcRequest request;
        std::memset(&request, 0, sizeof request);
        std::snprintf(request.dataPath, sizeof request.dataPath, "%s", dir_.path().c_str());
        for (const auto& [slot, p] : {std::pair{0, pr.from}, std::pair{11, pr.to}}) {
            std::snprintf(request.points[slot].x, sizeof request.points[slot].x, "%s", bearingText('E', p.lon).c_str());
            std::snprintf(request.points[slot].y, sizeof request.points[slot].y, "%s", bearingText('N', p.lat).c_str());
        }
        request.tollRoadUse = 1;
        request.ferryUse = 3;
        std::uint32_t routeDataNo = mksample::kImageRouteDataNo, size = 0, tollCount = 0;
        std::uint32_t summary[37] = {};
        void* result = nullptr;
        void* tolls = nullptr;
        ASSERT_EQ(OVRteCalculationClient(&request, &routeDataNo, &result, &size, summary, &tollCount, &tolls), kOVRteOk);
        const int metres = OVRteGetDistance(result, 1);
        double expected = expectedWays.front();
        for (double e : expectedWays)
            if (std::abs(e - metres) < std::abs(expected - metres)) expected = e;
        std::printf("%.4f %.4f -> %.4f %.4f: %d m (reference %.0f m)\n", pr.from.lon, pr.from.lat, pr.to.lon, pr.to.lat,
                    metres, expected);
        EXPECT_NEAR(metres, expected, 50);
        OVRteFreeResult(result, tolls);
    }
}

// Start and goal points between the sample's roads, a kilometre or more from the nearest one, that
// snap to the coarse level's roads: the client calculation gets a route, one after the other, at
// least as long as the straight line between them less their distances from the roads, and the
// polyline through the accessors runs on the sample's roads.
TEST_P(SampleRouteStore, RoutesFromPointsOffTheRoads) {
    const auto& s = sampleRoute();
    const auto& g = s.graph.graph;
    const auto form = GetParam();
    if (form == datakit::RouteDataForm::Volumes) {
        const auto sample = mksample::buildSample(description());
        mksample::writeImageWithRoute(mksample::imageDataSet(sample), s, dir_.path(), {2026});
    } else {
        mksample::writeDirectoryRoute(s, dir_.path(), {2026});
    }
    std::vector<std::vector<LonLat>> lines;
    for (const auto& r : g.roads) lines.push_back(roadLine(g, r));
    const auto offRoad = [&](LonLat p) {
        double best = 1e18;
        for (const auto& l : lines) best = std::min(best, toLine(p, l));
        return best;
    };
    struct Pair {
        LonLat from, to;
    };
    const Pair pairs[] = {
        {{139.6650, 35.6200}, kTokyoStation},             // off-road start
        {{139.6900, 35.7000}, kTokyoStation},
        {{139.8150, 35.6800}, {139.7650, 35.7200}},       // both off the roads
        {{139.8650, 35.7400}, {139.6650, 35.6200}},
        {kTokyoStation, {139.7150, 35.6400}},             // off-road goal
    };
    for (const Pair& pr : pairs) {
        SCOPED_TRACE(testing::Message() << pr.from.lon << " " << pr.from.lat << " -> " << pr.to.lon << " " << pr.to.lat);
        const double fromOff = offRoad(pr.from), toOff = offRoad(pr.to);
        RteCalcRequest request;
        std::memset(&request, 0, sizeof request);
        std::snprintf(request.dataPath, sizeof request.dataPath, "%s", dir_.path().c_str());
        for (const auto& [slot, p] : {std::pair{0, pr.from}, std::pair{11, pr.to}}) {
            std::snprintf(request.points[slot].x, sizeof request.points[slot].x, "%s", bearingText('E', p.lon).c_str());
            std::snprintf(request.points[slot].y, sizeof request.points[slot].y, "%s", bearingText('N', p.lat).c_str());
        }
        request.tollRoadUse = 1;
        request.ferryUse = 3;
        std::uint32_t routeDataNo = mksample::kImageRouteDataNo, size = 0, tollCount = 0;
        std::uint32_t summary[37] = {};
        void* result = nullptr;
        void* tolls = nullptr;
        ASSERT_EQ(OVRteCalculationClient(&request, &routeDataNo, &result, &size, summary, &tollCount, &tolls), kOVRteOk);
        ASSERT_NE(result, nullptr);
        const int distance = OVRteGetDistance(result, 1);
        const double line = metres(pr.from, pr.to);
        std::printf("%.4f %.4f (%.0f m off) -> %.4f %.4f (%.0f m off): %d m, straight line %.0f m\n", pr.from.lon,
                    pr.from.lat, fromOff, pr.to.lon, pr.to.lat, toOff, distance, line);
        EXPECT_GE(distance, line - fromOff - toOff);
        EXPECT_LT(distance, 4 * line);
        const int count = OVRteGetPolylineCount(result, 1);
        EXPECT_GT(count, 2);
        // Points of the coarse level lie on its grid, whose steps are about 11 m.
        for (int i = 1; i <= count; ++i) {
            char lon[16] = {}, lat[16] = {};
            std::int32_t toll = 0;
            ASSERT_EQ(OVRteGetPolylineData(result, 1, static_cast<std::uint32_t>(i), lon, lat, &toll), 1);
            EXPECT_LT(offRoad({textDegrees(lon), textDegrees(lat)}), 22) << "point " << i << " " << lon << " " << lat;
        }
        OVRteFreeResult(result, tolls);
    }
}

}  // namespace

