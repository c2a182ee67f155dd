// The sample's route data: a road graph made from the roads of the sample description (the
// road lines drawn on the finest road level, 4), on the secondary meshes that level's cover
// touches, written as the route data of the CD image (the route file and toll-body volumes
// beside the map volume, listed in the same MAPDATA.INF) and of the installed data directory
// (block files), with the holiday calendars of the years asked for. Its toll bodies charge by
// vehicle body kind. The street grids are local roads: drawn in the link blocks, not in the
// network. The description's named crossings name the meetings of roads nearest to them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/route_roads.h"
#include "datakit/route_synth.h"
#include "builder.h"
#include "description.h"

namespace mksample {

// How far a named crossing of the description may lie from the meeting of roads that takes its
// name.
inline constexpr double kCrossingReachMetres = 100;

// The data level whose roads the route data is made from.
inline constexpr int kRouteLevel = 4;
// The route data number under which the image holds its route data: 0, the number a route
// control passes with its default data kind, for which the engine reads the route blocks from
// the first map volume. (A route file "ROUTEnn/OVRTEnnn.STD" is reached only by the numbers a
// control makes of a data kind of 1 to 3 and a detail of 1 to 4.)
inline constexpr int kImageRouteDataNo = 0;

// The share of the fare (percent) each toll body of the sample charges. Toll body k is the fare
// system of vehicle body kind k, as a route control reads the toll records: 1 motorcycles, 2 light
// cars, 3 ordinary cars (the fare itself), 4 middle-sized, 5 large and 6 extra large vehicles;
// body 0, which no body kind reads, holds the fare itself too.
inline constexpr std::array<unsigned, 7> kTollBodyPercent{100, 80, 80, 100, 120, 165, 275};

struct SampleRoute {
    std::vector<datakit::RoadLine> lines;  // the description's road lines, in file order
    std::vector<int> lineFeature;          // per line, its index in the description's features
                                           // (-1 for the street lines, local roads at the end)
    datakit::RoadLineGraph graph;
};

// Throws DescriptionError when the description has no cover of level 4 or a named crossing
// lies farther than kCrossingReachMetres from every meeting of three or more road ends (or
// names one that another already names), and std::invalid_argument when its roads cannot be
// made into route data.
SampleRoute buildSampleRoute(const Description& d);

struct RouteFiles {
    std::size_t blocks = 0;         // route blocks of classes 3 and 4
    std::size_t tollBlocks = 0;     // toll-body blocks, all bodies
    std::vector<std::string> calendars;
};

// Writes the CD image: the map volumes of `map`, the first also holding the route data (under
// route data number kImageRouteDataNo) and the route's detailed and coarse link blocks (map data
// kinds under mesh codes of their own), and the toll-body volumes beside them.
RouteFiles writeImageWithRoute(const datakit::DataSet& map, const SampleRoute& route, const std::string& folder,
                               const std::vector<int>& calendarYears);
// Adds the route data's block files to an installed data directory already written.
RouteFiles writeDirectoryRoute(const SampleRoute& route, const std::string& folder,
                               const std::vector<int>& calendarYears);

}  // namespace mksample
