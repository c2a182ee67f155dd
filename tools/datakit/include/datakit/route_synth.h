// A synthetic route data set made from a road graph: the network blocks of the base and upper
// levels with their connections, the detailed and coarse link blocks that draw the same roads, the
// area index, corridor and upper-parcel blocks, the size index and group table, the shape and
// expansion blocks, the date regulations, the toll bodies and the reverse network files, written as
// a data path the route engine opens.
//
// The frame. The graph lies on a rectangle of secondary meshes; positions are detailed units (512
// per detailed mesh, 2,560 per secondary mesh) from the frame's south-west corner. One detailed
// mesh is 2,260 metres wide and 1,848 metres high. Every secondary mesh of the frame is one base
// parcel, numbered firstParcel + row x meshesX + column from the south-west.
//
// The network. Each road is the line from its from node through its shape points to its to node and
// lies in one secondary mesh (its end points may lie on the mesh's edge); it becomes link L (from
// -> to) and, unless it is one way, link L + 1 (to -> from) of its mesh's parcel, in road order.
// The route search runs from the destination against the direction of travel, so a link's
// connections name the links that lead into it: a link that starts at node N connects to every link
// that ends at N except its own reverse and the banned turns onto it, with the turn code of the
// turn from that link onto this one: 0 straight on, 3 a left turn, 5 a right turn. The link cost is
// the travel time in seconds / 4 at the road class's speed, the length metres / 4 (both at least 1;
// lengths below 7 are refused, so that no target ever needs the search's turn chain check). A
// link's cross connections must all lead into one other parcel, and a link has at most 20
// connections; the builder refuses a graph where they do not.
//
// The detailed and coarse blocks draw every road as one record per detailed (coarse) mesh it
// passes, in road direction, through its shape points: the first point carries the stretch link L,
// the last the reverse link L + 1 (none for a one-way road, whose records carry passage code 1),
// node points join their node's circle, and points on a mesh edge carry a crossing with a boundary
// number shared by the two blocks. A banned turn is a turn regulation of the arriving point: the
// point P at position j of the node circle after the arriving point F owns bits 15 - 2j (leaving P
// in record order) and 14 - 2j (against it) of F's word R0 (arriving in record order) or R1
// (against it); each set bit announces, from index byte R2 of F's record on, the record's
// regulation word of class 0x4000. Records are grouped by road class; each block has one parcel
// entry. A local road (one that is not part of the network) is drawn the same way with the stretch
// and reverse link 0xFFFF (no upper-level link) and gets no network link.
//
// The upper levels. A middle (top) link gets the attributes of its first road, the sum of its
// roads' lengths, the sum of their costs less the level for each road (at least 1; so that a route
// takes the highest level where it can), and connections from the links of its own level that end
// where it starts (not the reverse of its own first road) and from the links of the base or top
// (middle) level that end there when the node is one of their interchanges; a base link gets
// connections from the middle links that end at its start node when that is an interchange. Their
// level-1 shape blocks (0x2108) list each link's points as the base shape blocks do, one sub-record
// per secondary mesh; their level-2 blocks (0x2110) list each link's base links, one sub-record per
// base parcel, with the links' lengths (each below 2,048, where a length and its cost code agree).
// A link whose roads are the reverse of a link of forward roads of two-way roads reads that link's
// records backward. With upper links the upper-parcel table names the middle parcel for every
// primary mesh of the frame, each corridor record lists the middle and top parcels, and the size
// index sizes both.
//
// Tolls. With toll gates the route data's mesh group table has one group per base parcel, and every
// toll body with data holds: the line names (0x1101, key 1: the line under key 1), the gate names
// (0x1291, key gate << 16: the gate's name under its id), per base parcel a gate-to-link table
// (0x1221, key parcel << 16: every toll link leaving a gate's node is an entrance of that gate,
// every toll link arriving there an exit, at position 0; no entries in a parcel where no toll
// link leaves or reaches a gate), and per gate a
// fare block (0x1293, key 0x6000 << 16 | gate): the gate list of all gates, one group of all gates
// with the gate's own entrance position, an entry (0, parcel, forward link, parcel, backward link)
// per toll road, and the body's fares. Without gates every toll body holds only the line names,
// "HIGHWAY 1".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "datakit/route_blocks.h"
#include "datakit/route_data_set.h"

namespace datakit {

inline constexpr int kSecondaryUnits = 2560;
inline constexpr int kDetailUnits = 512;
inline constexpr double kDetailWidthMetres = 2260;
inline constexpr double kDetailHeightMetres = 1848;

struct RoadFrame {
    std::uint16_t primaryX = 39;   // primary mesh indexes of the frame's south-west mesh
    std::uint16_t primaryY = 53;   // (east longitude - 100, north latitude x 1.5)
    std::uint16_t secondaryX = 2;  // secondary indexes 0..7 of that mesh
    std::uint16_t secondaryY = 2;
    unsigned meshesX = 3;          // secondary meshes across and up (may pass primary edges)
    unsigned meshesY = 2;
    std::uint16_t firstParcel = 0x101;
    // The parcels of the upper levels (one each for the whole frame); apart from the base ones.
    std::uint16_t middleParcel = 0x3F00;
    std::uint16_t topParcel = 0x3F01;
};

struct RoadNode {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Road {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    unsigned roadClass = 5;  // 0..10
    unsigned laneClass = 0;
    bool oneWay = false;     // only from -> to
    bool highway = false;    // toll road
    bool local = false;      // in the detailed and coarse data only, not in the network
    // Shape points between `from` and `to`, in road order: the road is the line through them.
    std::vector<RoadNode> shape{};
};

// A directed road: the road's link from -> to (forward) or to -> from.
struct DirectedRoad {
    std::uint32_t road = 0;
    bool forward = true;
    friend auto operator<=>(const DirectedRoad&, const DirectedRoad&) = default;
};

struct TurnBan {
    DirectedRoad from;
    DirectedRoad to;
};

// A link of an upper network level: a chain of directed network roads, each starting where the
// one before ends. Level 1 is the middle level (kind 0x3104), level 2 the top level (0x3105).
struct UpperLink {
    unsigned level = 1;
    std::vector<DirectedRoad> roads{};
};

// A toll gate at a node of the toll roads (gate ids count from 1 in the graph's order).
struct TollGate {
    std::uint32_t node = 0;
    std::string name{};  // CP932
};

struct DateClosure {
    DirectedRoad road;
    DateRegulation window;  // its links are filled in by the builder
};

struct RoadGraph {
    RoadFrame frame{};
    std::vector<RoadNode> nodes{};
    std::vector<Road> roads{};
    std::vector<TurnBan> bans{};
    std::vector<DateClosure> closures{};
    // Crossing names (CP932) by node: the first point of the node in each detailed and coarse
    // block carries the name, the points of even nodes as the attribute pair itself, those of odd
    // nodes through an attribute list.
    std::map<std::uint32_t, std::string> crossingNames{};
    // The upper levels. A link of one level leads into a link of the next level up or down
    // where one ends and the other starts at a node of the interchanges between the two levels:
    // `middleInterchanges` between base and middle, `topInterchanges` between middle and top.
    std::vector<UpperLink> upperLinks{};
    std::set<std::uint32_t> middleInterchanges{};
    std::set<std::uint32_t> topInterchanges{};
    // Tolls. With gates, toll body k (0..6) holds data when its percentage is not 0: the fare
    // from gate a to gate b is tollFares[a][b] (0xFFFF none) x the body's percentage / 100.
    std::vector<TollGate> tollGates{};
    std::vector<std::vector<std::uint16_t>> tollFares{};
    std::array<unsigned, 7> tollBodyPercent{100, 80, 120, 165, 275, 0, 0};
    std::string tollLineName{};  // CP932
};

// A grid of roads over the frame: vertical roads at x = spacing / 2 + i x spacing, horizontal
// roads at y = spacing / 2 + j x spacing, split into one road between neighbouring crossings and
// at every secondary mesh edge they pass. Horizontal road `highwayRow` is a highway of class 1;
// the other horizontal roads are of class 4 (even j) or 6, the vertical ones of class 3 (even i)
// or 5. Vertical roads with i % 3 == 2 are one way northwards, horizontal ones with j % 3 == 2
// (not the highway) one way westwards. Right turns from a horizontal road onto a vertical one
// are banned at the crossings with (i + j) % 4 == 1, and the first road of vertical road 0 is
// closed from December 20 to January 10. Local roads of class 9 lead from every crossing with
// (i + 2j) % 5 == 0 a quarter spacing north-east, where that stays inside one detailed mesh.
// One-way roads, bans, local roads and the closure can each be left out. With `shapePoints`
// every network road gets two shape points: one on its line a quarter of the way, and one
// spacing / 32 to the left of its middle (so a road bends and its mesh crossings may fall on
// the bent part). With `crossingNames` every crossing of the grid is named, by (i + j) % 4:
// "本町一丁目" (10 bytes), "東京駅八重洲口前交差点" (22 bytes, a character ends at byte 16),
// "国道1号日比谷交差点前" (21 bytes, byte 16 is the second byte of a character),
// "ｶｽﾐｶﾞｾｷ" (7 one-byte characters), each followed by the node number in ASCII digits.
// With `tolls` crossing Hi of the highway (H0 .. Hc-1 from the west) is toll gate i + 1,
// named "第" i "料金所", but H0 "東京中央ジャンクション" (22 bytes) and H1 "1号東京中央入口"
// (15 bytes, byte 12 the second byte of a character); the fare from Ha to Hb is
// 100 + 50 x |a - b| (none for a = b); the line is "湾岸高速道路1号線" (17 bytes).
// With `upperLevels` the highway gets the two upper levels: middle links run both ways
// between consecutive nodes of H0, H2, H4, Hc-5, Hc-3, Hc-1 and top links between H2 and
// Hc-3; the base and middle levels meet at H0, H4, Hc-5 and Hc-1, the middle and top levels
// at H2 and Hc-3 (it needs a highway of at least ten crossings). Throws
// std::invalid_argument when spacing does not divide 2,560 or is below 64.
struct GridSpec {
    RoadFrame frame{};
    int spacing = 640;
    unsigned highwayRow = 1;  // >= the number of rows: no highway
    bool oneWays = true;      // the one-way roads above (else every road is two-way)
    bool turnBans = true;
    bool localRoads = true;
    bool closures = true;
    bool shapePoints = false;
    bool crossingNames = false;
    bool upperLevels = false;
    bool tolls = false;
};
RoadGraph makeGridGraph(const GridSpec& spec);

// Where each road's links went.
struct RoadLinks {
    bool network = true;  // false for a local road: no links
    std::uint16_t parcel = 0;
    std::uint16_t forward = 0;
    std::optional<std::uint16_t> backward{};
};

struct SyntheticRouteData {
    RouteDataSet set{};                 // networks, size index, group table, further blocks
    std::vector<RoadLinks> roads{};     // per road of the graph
    std::vector<DetailBlock> details{}; // kind 0x13, one per detailed mesh with roads
    std::vector<DetailBlock> coarse{};  // kind 0x11, one per secondary mesh with roads
    std::vector<std::uint32_t> primaryKeys{};  // position keys of the frame's primary meshes
    // The base network link of a directed road. Throws std::invalid_argument for a road that is
    // not there, a local road or the reverse of a one-way road.
    LinkId link(const DirectedRoad& road) const;
    // The position key (x mesh word << 16 | y mesh word) of a frame position.
    std::uint32_t positionKey(std::int32_t x, std::int32_t y) const;
    // A frame position as the route engine's cell position (mesh words and the position 0..511
    // in the detailed mesh) and as an absolute point (x = east longitude x 1,310,720 per degree,
    // y = (north latitude + 90) x 1,966,080 per degree; 64 units per detailed unit).
    struct Position {
        std::uint16_t xWord = 0, yWord = 0;
        std::uint16_t x = 0, y = 0;
        std::int32_t absX = 0, absY = 0;
    };
    Position position(std::int32_t x, std::int32_t y) const;
    // The directed road of a base network link. Throws std::invalid_argument for a link that
    // is not one of the graph's.
    DirectedRoad road(const LinkId& link) const;
    // The links of the upper levels, in the order of the graph's upper links, and the directed
    // roads of a link of any level. The latter throws std::invalid_argument for a link that is
    // not one of the graph's.
    std::vector<LinkId> upperLinks{};
    std::vector<DirectedRoad> roadsOf(const LinkId& link) const;
    std::map<LinkId, std::vector<DirectedRoad>> upperRoads{};
    RoadFrame frame{};
};

// Builds the data set's description; `form` chooses volumes or block files. Throws
// std::invalid_argument for a graph the data cannot hold (a road outside the frame or across a
// secondary mesh, a road along a detailed mesh edge or through a detailed mesh corner, a link of
// length below 7, cross connections into two parcels, more links or boundary numbers than the
// fields hold; an upper link of another level, without roads, whose roads do not meet or are
// local, or in a parcel that is not apart from the others; a toll gate off the toll roads or
// shared with another at one node, a fare table of other than gates x gates, a fare or a name
// the fields cannot hold).
SyntheticRouteData buildSyntheticRouteData(const RoadGraph& graph,
                                           RouteDataForm form = RouteDataForm::Directory);

struct SyntheticLayout {
    RouteDataSetLayout set;
    std::vector<std::string> reverseFiles;  // full paths
};

// The detailed geometry of a path of directed roads, as the detailed link blocks draw it: every
// point of the roads' detailed records in travel order (shape points and the points where a
// road crosses a detailed mesh edge), as absolute points (x = east longitude x 1,310,720 per
// degree, y = (north latitude + 90) x 1,966,080 per degree). A position shared by consecutive
// records (a mesh crossing, the node between two roads) is listed once. The path is in travel
// order (a path of referenceShortestPath runs against it, from the destination). Throws
// std::invalid_argument for a road that is not in the graph or a path whose roads do not meet.
struct AbsPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const AbsPoint&, const AbsPoint&) = default;
};
std::vector<AbsPoint> referenceRouteShape(const RoadGraph& graph, const SyntheticRouteData& data,
                                          const std::vector<DirectedRoad>& path);

// Writes the data set and its reverse network files into `folder`.
SyntheticLayout writeSyntheticRouteData(const SyntheticRouteData& data, const std::string& folder);

}  // namespace datakit
