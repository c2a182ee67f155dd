// The sample's route data, made from the description's road lines and named crossings.
#include "route.h"

#include "builder.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "datakit/holiday_calendar.h"
#include "datakit/japan_holidays.h"

namespace mksample {

namespace {

// Metres between two points near the sample's area (an equirectangular approximation, good to
// well under a metre over the distances compared here).
double metresBetween(const datakit::LonLat& a, const GeoPoint& b) {
    constexpr double kMetresPerDegree = 111195.0;
    // A degree of longitude shrinks with the cosine of the latitude, here the mean of both points:
    // at 35.7 degrees it is about 90,300 m.
    const double kx = kMetresPerDegree * std::cos((a.lat + b.lat) / 2 * 3.14159265358979323846 / 180);
    return std::hypot((a.lon - b.lon) * kx, (a.lat - b.lat) * kMetresPerDegree);
}

// Gives each named crossing of the description to the node nearest to its point among the
// nodes where three or more road ends meet.
void nameCrossings(const Description& d, const datakit::RoadFrame& frame, datakit::RoadGraph& graph) {
    // Road ends per node, by node index. A road that returns to its own start counts twice there,
    // and an end outside the node list is left out.
    std::vector<int> ends(graph.nodes.size(), 0);
    for (const datakit::Road& r : graph.roads) {
        if (r.from < ends.size()) ++ends[r.from];
        if (r.to < ends.size()) ++ends[r.to];
    }
    for (const NamedCrossing& c : d.crossings) {
        const auto fault = [&](const std::string& what) {
            throw DescriptionError("line " + std::to_string(c.line) + ": " + what);
        };
        std::optional<std::uint32_t> best;
        // Starting from the reach makes one comparison do for both the limit and the search for
        // the nearest. A node at exactly 100 m is still accepted, and of two equally near nodes
        // the later one wins.
        double bestMetres = kCrossingReachMetres;
        for (std::uint32_t n = 0; n < graph.nodes.size(); ++n) {
            if (ends[n] < 3) continue;
            const double m = metresBetween(datakit::frameLonLat(frame, graph.nodes[n]), c.point);
            if (m <= bestMetres) {
                best = n;
                bestMetres = m;
            }
        }
        if (!best) fault("no meeting of roads within " + std::to_string(static_cast<int>(kCrossingReachMetres)) +
                         " m of the crossing");
        // emplace does not replace an entry, so this fails when two crossings of the description
        // have the same nearest node.
        if (!graph.crossingNames.emplace(*best, c.name).second) fault("a crossing named twice");
    }
}

}  // namespace

// Collects the road features first and the street grids after them, then builds the graph from
// both and names its crossings. lines and lineFeature grow together, so the same index in both
// means the same line.
SampleRoute buildSampleRoute(const Description& d) {
    const auto& cover = d.cover[kRouteLevel];
    if (!cover) throw DescriptionError("the description has no cover of data level 4 for the route data");
    SampleRoute out;
    for (std::size_t i = 0; i < d.features.size(); ++i) {
        const Feature& f = d.features[i];
        if (f.type != FeatureType::Road || !f.levels.has(kRouteLevel)) continue;
        datakit::RoadLine line;
        for (const GeoPoint& p : f.points) line.points.push_back({p.lon, p.lat});
        // Road class 11 is folded into 10, while the highway flag below is taken from the class as
        // described.
        line.roadClass = std::min<unsigned>(f.cls, 10);
        line.highway = f.cls == 1;
        out.lines.push_back(std::move(line));
        out.lineFeature.push_back(static_cast<int>(i));
    }
    // Street lines come from a grid rather than from a polyline of their own, so they carry -1 as
    // their feature. The local flag keeps them out of the network.
    for (const auto& street : streetLines(d, kRouteLevel)) {
        datakit::RoadLine line;
        for (const GeoPoint& p : street.points) line.points.push_back({p.lon, p.lat});
        line.roadClass = std::min<unsigned>(street.cls, 10);
        line.local = true;
        out.lines.push_back(std::move(line));
        out.lineFeature.push_back(-1);
    }
    // The same frame must serve the graph and the naming: nameCrossings turns the nodes back into
    // degrees with it.
    const datakit::RoadFrame frame = datakit::frameAround(cover->west, cover->south, cover->east, cover->north);
    out.graph = datakit::buildRoadLineGraph(frame, out.lines);
    out.graph.graph.tollBodyPercent = kTollBodyPercent;
    // Names are keyed by node index, so this has to wait until the graph is built.
    nameCrossings(d, frame, out.graph.graph);
    return out;
}

namespace {

// Shared last step of both forms: writes the route data, then one calendar per year into the same
// folder, and gathers the counts. The size index and the group starts add one block each when
// present.
RouteFiles write(const datakit::SyntheticRouteData& data, const std::string& folder, const std::vector<int>& years) {
    datakit::writeSyntheticRouteData(data, folder);
    RouteFiles files;
    files.blocks = data.set.networks.size() + data.set.blocks.size() + (data.set.sizeIndex ? 1 : 0) +
                   (data.set.groupStarts ? 1 : 0);
    for (const auto& [body, blocks] : data.set.tollBodies) files.tollBlocks += blocks.size();
    for (const int year : years)
        files.calendars.push_back(datakit::writeHolidayCalendar(folder, year, datakit::japaneseHolidays(year)));
    return files;
}

}  // namespace

RouteFiles writeImageWithRoute(const datakit::DataSet& map, const SampleRoute& route, const std::string& folder,
                               const std::vector<int>& calendarYears) {
    auto data = datakit::buildSyntheticRouteData(route.graph.graph, datakit::RouteDataForm::Volumes);
    // Has to be set before write(), which puts the data set on disk.
    data.set.routeDataNo = kImageRouteDataNo;
    // The detailed and coarse link blocks go into the first map volume, beside the map's meshes
    // of the same kinds (whose mesh codes count from other origins).
    std::vector<datakit::Volume> volumes = map.volumes;
    // Needs at least one volume in `map` as soon as the route has map blocks, since they are
    // appended to the first.
    for (const auto& v : data.set.mapVolumes)
        volumes.front().blocks.insert(volumes.front().blocks.end(), v.blocks.begin(), v.blocks.end());
    // Done after the loop, which still reads the route's own volumes. From here the data set holds
    // map and route together, so one write produces both.
    data.set.mapVolumes = std::move(volumes);
    return write(data, folder, calendarYears);
}

RouteFiles writeDirectoryRoute(const SampleRoute& route, const std::string& folder, const std::vector<int>& calendarYears) {
    // This form needs no merging with the map: only the route's files are written here.
    const auto data = datakit::buildSyntheticRouteData(route.graph.graph, datakit::RouteDataForm::Directory);
    return write(data, folder, calendarYears);
}

}  // namespace mksample
