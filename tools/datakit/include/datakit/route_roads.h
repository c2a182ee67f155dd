// A road graph for the synthetic route data set made from road lines given in degrees, as a map
// draws them: the graph that the sample data set's route data is written from.
//
// The frame is the rectangle of secondary meshes that a box of longitudes and latitudes touches.
// Each line is cut to the frame and becomes a chain of graph roads. Nodes are made where lines
// meet: at a point they share, and where two lines of ordinary roads cross (a highway meets
// another road only at a shared point: elsewhere it passes over or under it). Meeting points
// closer than `joinMetres` become one node, and a node that lies closer than `edgeMetres` to a
// secondary mesh edge moves onto it, so that no piece of road between a node and a mesh edge is
// shorter than a link may be; a node that would lie on another detailed mesh edge moves one unit
// off it, so that roads meet on no mesh edge but where a line crosses it. A line is split where
// it crosses a secondary mesh edge and where a road would be longer than `maxRoadMetres` (so that
// the links of an upper level can list their base links' lengths); a road left shorter than 28 metres is dropped and its two nodes become
// one; a road that would run along a detailed mesh edge or through a detailed mesh corner is bent
// off it by a unit.
//
// The highways get the middle level: a middle link runs each way along a highway line between
// consecutive points where it meets other roads (interchanges, where the base and middle levels
// meet, and the meetings of highways). Every interchange is a toll gate, numbered from the
// west and named "第" n "料金所", with the fare from gate a to gate b `fareBase` yen + `farePerKm`
// yen per kilometre of straight distance, held in the fare tables in tens of yen (rounded).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datakit/route_synth.h"

namespace datakit {

struct LonLat {
    double lon = 0;  // degrees east
    double lat = 0;  // degrees north
};

struct RoadLine {
    std::vector<LonLat> points{};
    unsigned roadClass = 5;  // 0..10
    bool highway = false;    // toll road
    bool local = false;      // drawn in the link blocks only, not in the network: it meets no
                             // other line and gets neither toll gates nor an upper level
};

struct RoadLineOptions {
    double joinMetres = 40;
    double edgeMetres = 45;
    double maxRoadMetres = 6000;
    std::string tollLineName = "首都高速環状線";   // UTF-8
    unsigned fareBase = 300;
    unsigned farePerKm = 30;
};

// The frame of secondary meshes that the box touches (all within one primary mesh row and
// column range of the frame's fields). Throws std::invalid_argument for an empty box.
RoadFrame frameAround(double west, double south, double east, double north);

// A position in the frame's detailed units (rounded) and back.
RoadNode framePosition(const RoadFrame& frame, const LonLat& p);
LonLat frameLonLat(const RoadFrame& frame, const RoadNode& p);

struct RoadLineGraph {
    RoadGraph graph{};
    // Per line, its graph roads in line order (forward along the line); empty for a line
    // outside the frame.
    std::vector<std::vector<DirectedRoad>> lineRoads{};
    std::vector<std::uint32_t> interchanges{};  // nodes where highways meet other roads
};

// Throws std::invalid_argument for a line of fewer than two points or of a class above 10, and
// when the lines cannot be made into roads that the route data holds.
RoadLineGraph buildRoadLineGraph(const RoadFrame& frame, const std::vector<RoadLine>& lines,
                                 const RoadLineOptions& options = {});

}  // namespace datakit
