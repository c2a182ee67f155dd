// The sample's route data, made from the description's road lines.
#include "route.h"

#include "builder.h"

#include <algorithm>

#include "datakit/holiday_calendar.h"
#include "datakit/japan_holidays.h"

namespace mksample {

SampleRoute buildSampleRoute(const Description& d) {
    const auto& cover = d.cover[kRouteLevel];
    if (!cover) throw DescriptionError("the description has no cover of data level 4 for the route data");
    SampleRoute out;
    for (std::size_t i = 0; i < d.features.size(); ++i) {
        const Feature& f = d.features[i];
        if (f.type != FeatureType::Road || !f.levels.has(kRouteLevel)) continue;
        datakit::RoadLine line;
        for (const GeoPoint& p : f.points) line.points.push_back({p.lon, p.lat});
        line.roadClass = std::min<unsigned>(f.cls, 10);
        line.highway = f.cls == 1;
        out.lines.push_back(std::move(line));
        out.lineFeature.push_back(static_cast<int>(i));
    }
    for (const auto& street : streetLines(d, kRouteLevel)) {
        datakit::RoadLine line;
        for (const GeoPoint& p : street.points) line.points.push_back({p.lon, p.lat});
        line.roadClass = std::min<unsigned>(street.cls, 10);
        line.local = true;
        out.lines.push_back(std::move(line));
        out.lineFeature.push_back(-1);
    }
    const datakit::RoadFrame frame = datakit::frameAround(cover->west, cover->south, cover->east, cover->north);
    out.graph = datakit::buildRoadLineGraph(frame, out.lines);
    out.graph.graph.tollBodyPercent = kTollBodyPercent;
    return out;
}

namespace {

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
    data.set.routeDataNo = kImageRouteDataNo;
    // The detailed and coarse link blocks go into the first map volume, beside the map's meshes
    // of the same kinds (whose mesh codes count from other origins).
    std::vector<datakit::Volume> volumes = map.volumes;
    for (const auto& v : data.set.mapVolumes)
        volumes.front().blocks.insert(volumes.front().blocks.end(), v.blocks.begin(), v.blocks.end());
    data.set.mapVolumes = std::move(volumes);
    return write(data, folder, calendarYears);
}

RouteFiles writeDirectoryRoute(const SampleRoute& route, const std::string& folder, const std::vector<int>& calendarYears) {
    const auto data = datakit::buildSyntheticRouteData(route.graph.graph, datakit::RouteDataForm::Directory);
    return write(data, folder, calendarYears);
}

}  // namespace mksample
