// The synthetic route data set: a road graph turned into network, link, area, corridor, shape
// and regulation blocks and written as a route data path.
#include "datakit/route_synth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace datakit {
namespace {

// Travel speed by road class, km/h.
constexpr double kSpeedKmh[11] = {30, 80, 60, 50, 40, 40, 30, 20, 20, 10, 30};

struct Frame {
    const RoadFrame& f;
    std::int32_t width() const { return static_cast<std::int32_t>(f.meshesX) * kSecondaryUnits; }
    std::int32_t height() const { return static_cast<std::int32_t>(f.meshesY) * kSecondaryUnits; }
    // Mesh words of a detailed mesh column / row of the frame.
    std::uint16_t xWord(int cell) const {
        const int g = f.primaryX * 8 + f.secondaryX + cell / 5;
        return static_cast<std::uint16_t>(g << 4 | cell % 5);
    }
    std::uint16_t yWord(int cell) const {
        const int g = f.primaryY * 8 + f.secondaryY + cell / 5;
        return static_cast<std::uint16_t>(g << 4 | cell % 5);
    }
    std::uint32_t cellCode(int cx, int cy) const { return static_cast<std::uint32_t>(xWord(cx)) << 16 | yWord(cy); }
    std::uint32_t meshCode(int mx, int my) const { return cellCode(mx * 5, my * 5); }
    std::uint16_t parcel(int mx, int my) const {
        return static_cast<std::uint16_t>(f.firstParcel + my * static_cast<int>(f.meshesX) + mx);
    }
};

double metres(std::int32_t dx, std::int32_t dy) {
    const double x = dx * kDetailWidthMetres / kDetailUnits;
    const double y = dy * kDetailHeightMetres / kDetailUnits;
    return std::sqrt(x * x + y * y);
}

// One piece of a road inside one mesh of a given size (512 detailed, 2,560 coarse): the points
// of the road's line from where it enters the mesh to where it leaves it.
struct Piece {
    int cx = 0, cy = 0;            // mesh column and row in the frame
    std::vector<RoadNode> points;  // frame positions, at least two
    bool startsAtNode = false, endsAtNode = false;
};

// The line of a road: its from node, its shape points, its to node.
std::vector<RoadNode> roadLine(const RoadGraph& graph, const Road& road) {
    std::vector<RoadNode> line{graph.nodes[road.from]};
    line.insert(line.end(), road.shape.begin(), road.shape.end());
    line.push_back(graph.nodes[road.to]);
    return line;
}

std::vector<Piece> splitRoad(const std::vector<RoadNode>& line, int size) {
    std::vector<Piece> pieces;
    for (std::size_t s = 0; s + 1 < line.size(); ++s) {
        const RoadNode a = line[s], b = line[s + 1];
        std::vector<double> ts{0.0, 1.0};
        const auto cuts = [&](std::int32_t p, std::int32_t q) {
            const std::int32_t lo = std::min(p, q), hi = std::max(p, q);
            for (std::int32_t k = lo / size + 1; k * size < hi; ++k) ts.push_back(double(k * size - p) / double(q - p));
        };
        if (a.x != b.x) cuts(a.x, b.x);
        if (a.y != b.y) cuts(a.y, b.y);
        std::sort(ts.begin(), ts.end());
        ts.erase(std::unique(ts.begin(), ts.end(), [](double u, double v) { return std::abs(u - v) < 1e-12; }), ts.end());
        const auto at = [&](double t) {
            if (t == 0.0) return a;
            if (t == 1.0) return b;
            return RoadNode{static_cast<std::int32_t>(std::lround(a.x + t * (b.x - a.x))),
                            static_cast<std::int32_t>(std::lround(a.y + t * (b.y - a.y)))};
        };
        for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
            const double tm = (ts[i] + ts[i + 1]) / 2;
            const int cx = static_cast<int>(std::floor((a.x + tm * (b.x - a.x)) / size));
            const int cy = static_cast<int>(std::floor((a.y + tm * (b.y - a.y)) / size));
            const RoadNode p = at(ts[i]), q = at(ts[i + 1]);
            if (!pieces.empty() && pieces.back().cx == cx && pieces.back().cy == cy) {
                pieces.back().points.push_back(q);
                continue;
            }
            Piece piece;
            piece.cx = cx;
            piece.cy = cy;
            piece.points = {p, q};
            pieces.push_back(std::move(piece));
        }
    }
    if (!pieces.empty()) {
        pieces.front().startsAtNode = true;
        pieces.back().endsAtNode = true;
    }
    return pieces;
}

double lineMetres(const std::vector<RoadNode>& line) {
    double m = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) m += metres(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y);
    return m;
}

// Turn code of the move from direction (ux, uy) onto (vx, vy): 0 straight on, 3 left, 5 right.
std::uint16_t turnCode(std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy) {
    const std::int64_t cross = ux * vy - uy * vx;
    const std::int64_t dot = ux * vx + uy * vy;
    if (cross == 0 && dot > 0) return 0;
    if (std::llabs(cross) * 4 < std::llabs(dot)) return 0;  // nearly straight
    return cross > 0 ? 3 : 5;
}

struct DirectedLink {
    unsigned level;             // 0 base, 1 middle, 2 top
    DirectedRoad first, last;   // its first and last road (the same for a base link)
    std::uint32_t from, to;     // its end nodes
    std::uint32_t prev, next;   // the start node of its last road, the end node of its first
    int block;                  // index in the networks
    std::uint16_t link;
};

// The turn bans at the nodes of a link block, as turn regulations of the arriving point. The
// points of a node form a circle in the block's order (group, record, point); the point P at
// position j after the arriving point F (F itself at 0) owns bits 15 - 2j (leaving P in its
// record's order) and 14 - 2j (leaving against it) of F's word R0 (arriving in F's record order)
// or R1 (arriving against it). Every set bit announces one regulation, R0's bits from bit 15 down
// and then R1's, taken from F's record's index bytes from position R2 on; each names the record's
// regulation word of class 0x4000, under which the turn is not allowed.
void applyTurnBans(const RoadGraph& graph, const std::set<std::pair<DirectedRoad, DirectedRoad>>& bans,
                   DetailBlock& block, const std::vector<std::vector<std::uint32_t>>& roadOf) {
    struct At {
        std::size_t group, record, point;
    };
    std::map<std::uint32_t, std::vector<At>> circles;
    for (std::size_t g = 0; g < block.groups.size(); ++g)
        for (std::size_t r = 0; r < block.groups[g].links.size(); ++r)
            for (std::size_t p = 0; p < block.groups[g].links[r].points.size(); ++p)
                if (const auto& n = block.groups[g].links[r].points[p].node) circles[*n].push_back({g, r, p});
    std::map<std::tuple<std::size_t, std::size_t, std::size_t>, std::array<std::uint16_t, 2>> words;
    for (const auto& [from, to] : bans) {
        const Road& ra = graph.roads[from.road];
        const std::uint32_t node = from.forward ? ra.to : ra.from;
        const auto it = circles.find(node);
        if (it == circles.end()) continue;
        const auto& circle = it->second;
        // F: where `from` arrives (its record's last point forward, first backward); P: where
        // `to` leaves (first point forward, last backward).
        std::optional<std::size_t> f, p;
        for (std::size_t i = 0; i < circle.size(); ++i) {
            const auto& at = circle[i];
            const std::uint32_t road = roadOf[at.group][at.record];
            const bool last = at.point + 1 == block.groups[at.group].links[at.record].points.size();
            if (road == from.road && last == from.forward) f = i;
            if (road == to.road && last != to.forward) p = i;
        }
        if (!f || !p) continue;
        const std::size_t j = (*p + circle.size() - *f) % circle.size();
        if (j > 7) throw std::invalid_argument("a turn ban beyond eight points of a node");
        const At& fa = circle[*f];
        words[{fa.group, fa.record, fa.point}][from.forward ? 0 : 1] |=
            static_cast<std::uint16_t>(1u << (15 - 2 * j - (to.forward ? 0 : 1)));
    }
    for (const auto& [at, rw] : words) {
        DetailLink& rec = block.groups[std::get<0>(at)].links[std::get<1>(at)];
        std::size_t ban = 0;
        while (ban < rec.regulations.size() && (rec.regulations[ban] & 0xF000) != 0x4000) ++ban;
        if (ban == rec.regulations.size()) rec.regulations.push_back(0x4000);
        rec.trailer = true;
        const std::size_t first = rec.regulationIndexes.size();
        const int announced = std::popcount(rw[0]) + std::popcount(rw[1]);
        if (first + announced > 0xFFFF) throw std::invalid_argument("too many turn regulations in a record");
        rec.regulationIndexes.insert(rec.regulationIndexes.end(), announced, static_cast<std::uint8_t>(ban));
        rec.points[std::get<2>(at)].turnRegulations =
            std::array<std::uint16_t, 3>{rw[0], rw[1], static_cast<std::uint16_t>(first)};
    }
}

}  // namespace

LinkId SyntheticRouteData::link(const DirectedRoad& road) const {
    if (road.road >= roads.size()) throw std::invalid_argument("no road " + std::to_string(road.road));
    const RoadLinks& rl = roads[road.road];
    if (!rl.network) throw std::invalid_argument("a local road has no link");
    if (!road.forward && !rl.backward) throw std::invalid_argument("the reverse of a one-way road");
    return {kKindBaseNetwork, rl.parcel, road.forward ? rl.forward : *rl.backward};
}

DirectedRoad SyntheticRouteData::road(const LinkId& link) const {
    if (link.kind == kKindBaseNetwork)
        for (std::uint32_t r = 0; r < roads.size(); ++r) {
            const RoadLinks& rl = roads[r];
            if (!rl.network || rl.parcel != link.parcel) continue;
            if (rl.forward == link.link) return {r, true};
            if (rl.backward && *rl.backward == link.link) return {r, false};
        }
    throw std::invalid_argument("no road of link " + std::to_string(link.parcel) + ":" + std::to_string(link.link));
}

std::vector<DirectedRoad> SyntheticRouteData::roadsOf(const LinkId& link) const {
    if (link.kind == kKindBaseNetwork) return {road(link)};
    const auto it = upperRoads.find(link);
    if (it == upperRoads.end())
        throw std::invalid_argument("no upper link " + std::to_string(link.parcel) + ":" + std::to_string(link.link));
    return it->second;
}

std::vector<AbsPoint> referenceRouteShape(const RoadGraph& graph, const SyntheticRouteData& data,
                                          const std::vector<DirectedRoad>& path) {
    std::vector<AbsPoint> out;
    std::optional<std::uint32_t> at;  // the node the path has reached
    for (const DirectedRoad& d : path) {
        if (d.road >= graph.roads.size()) throw std::invalid_argument("no road " + std::to_string(d.road));
        const Road& road = graph.roads[d.road];
        const std::uint32_t from = d.forward ? road.from : road.to, to = d.forward ? road.to : road.from;
        if (at && *at != from) throw std::invalid_argument("road " + std::to_string(d.road) + " does not start where the path is");
        at = to;
        std::vector<RoadNode> points;
        for (const Piece& pc : splitRoad(roadLine(graph, road), kDetailUnits))
            points.insert(points.end(), pc.points.begin(), pc.points.end());
        if (!d.forward) std::reverse(points.begin(), points.end());
        for (const RoadNode& p : points) {
            const auto pos = data.position(p.x, p.y);
            const AbsPoint a{pos.absX, pos.absY};
            if (out.empty() || !(out.back() == a)) out.push_back(a);
        }
    }
    return out;
}

SyntheticRouteData::Position SyntheticRouteData::position(std::int32_t x, std::int32_t y) const {
    const Frame fr{frame};
    const std::int32_t cx = std::clamp(x, 0, fr.width() - 1), cy = std::clamp(y, 0, fr.height() - 1);
    Position p;
    p.xWord = fr.xWord(cx / kDetailUnits);
    p.yWord = fr.yWord(cy / kDetailUnits);
    p.x = static_cast<std::uint16_t>(cx % kDetailUnits);
    p.y = static_cast<std::uint16_t>(cy % kDetailUnits);
    constexpr std::int32_t kPrimary = 1310720, kPerUnit = 64;
    p.absX = (100 + frame.primaryX) * kPrimary + (frame.secondaryX * kSecondaryUnits + x) * kPerUnit;
    p.absY = 90 * 1966080 + frame.primaryY * kPrimary + (frame.secondaryY * kSecondaryUnits + y) * kPerUnit;
    return p;
}

std::uint32_t SyntheticRouteData::positionKey(std::int32_t x, std::int32_t y) const {
    const Position p = position(x, y);
    return static_cast<std::uint32_t>(p.xWord) << 16 | p.yWord;
}

namespace {

// A grid graph being made: the node at each position, the node of each grid crossing (i, j)
// and the first road of each grid edge (horizontal?, i, j).
struct GridBuild {
    explicit GridBuild(const GridSpec& s) : spec(s) {}

    const GridSpec& spec;
    RoadGraph g;
    int cols = 0, rows = 0, half = 0;
    std::map<std::pair<int, int>, std::uint32_t> nodeAt;
    std::map<std::pair<int, int>, std::uint32_t> crossingOf;
    std::map<std::tuple<int, int, int>, std::uint32_t> roadOf;

    std::uint32_t node(int x, int y) {
        const auto [it, fresh] = nodeAt.try_emplace({x, y}, static_cast<std::uint32_t>(g.nodes.size()));
        if (fresh) g.nodes.push_back({x, y});
        return it->second;
    }

    // The road of the grid edge (horizontal, i, j) from (x0, y0) to (x1, y1), split in two
    // where it passes a secondary mesh edge between the two crossings.
    void addRoad(int x0, int y0, int x1, int y1, Road r, bool horizontal, int i, int j) {
        const int e = ((horizontal ? std::min(x0, x1) : std::min(y0, y1)) / kSecondaryUnits + 1) * kSecondaryUnits;
        const bool splits = horizontal ? (e < std::max(x0, x1) && e > std::min(x0, x1))
                                       : (e < std::max(y0, y1) && e > std::min(y0, y1));
        const std::uint32_t a = node(x0, y0), b = node(x1, y1);
        roadOf[{horizontal, i, j}] = static_cast<std::uint32_t>(g.roads.size());
        if (!splits) {
            r.from = a;
            r.to = b;
            g.roads.push_back(r);
            return;
        }
        const std::uint32_t m = horizontal ? node(e, y0) : node(x0, e);
        r.from = a;
        r.to = m;
        g.roads.push_back(r);
        r.from = m;
        r.to = b;
        g.roads.push_back(r);
    }
};

// The crossings, one node each, row by row.
void addCrossings(GridBuild& b) {
    const int spacing = b.spec.spacing;
    for (int j = 0; j < b.rows; ++j)
        for (int i = 0; i < b.cols; ++i) b.node(b.half + i * spacing, b.half + j * spacing);
    for (int j = 0; j < b.rows; ++j)
        for (int i = 0; i < b.cols; ++i)
            b.crossingOf[{i, j}] = b.nodeAt.at({b.half + i * spacing, b.half + j * spacing});
}

// The roads between neighbouring crossings: the rows (the highway row among them) and then the
// columns, some of either one-way.
void addGridRoads(GridBuild& b) {
    const GridSpec& spec = b.spec;
    for (int j = 0; j < b.rows; ++j) {
        const bool highway = static_cast<unsigned>(j) == spec.highwayRow;
        for (int i = 0; i + 1 < b.cols; ++i) {
            Road r;
            r.roadClass = highway ? 1 : (j % 2 == 0 ? 4 : 6);
            r.highway = highway;
            const int y = b.half + j * spec.spacing;
            int x0 = b.half + i * spec.spacing, x1 = x0 + spec.spacing;
            if (spec.oneWays && !highway && j % 3 == 2) {
                r.oneWay = true;  // westwards
                std::swap(x0, x1);
            }
            b.addRoad(x0, y, x1, y, r, true, i, j);
        }
    }
    for (int i = 0; i < b.cols; ++i) {
        for (int j = 0; j + 1 < b.rows; ++j) {
            Road r;
            r.roadClass = i % 2 == 0 ? 3 : 5;
            r.oneWay = spec.oneWays && i % 3 == 2;  // northwards
            const int x = b.half + i * spec.spacing;
            b.addRoad(x, b.half + j * spec.spacing, x, b.half + (j + 1) * spec.spacing, r, false, i, j);
        }
    }
}

// Right turns from a horizontal road onto a vertical one at the crossings (i + j) % 4 == 1.
void addRightTurnBans(GridBuild& b) {
    RoadGraph& g = b.g;
    for (const auto& [ij, n] : b.crossingOf) {
        const auto [i, j] = ij;
        if ((i + j) % 4 != 1) continue;
        std::vector<DirectedRoad> in, out;
        for (std::uint32_t r = 0; r < g.roads.size(); ++r) {
            const Road& road = g.roads[r];
            const bool horizontal = g.nodes[road.from].y == g.nodes[road.to].y;
            if (horizontal) {
                if (road.to == n) in.push_back({r, true});
                if (road.from == n && !road.oneWay) in.push_back({r, false});
            } else {
                if (road.from == n) out.push_back({r, true});
                if (road.to == n && !road.oneWay) out.push_back({r, false});
            }
        }
        for (const DirectedRoad& a : in) {
            const Road& ra = g.roads[a.road];
            const RoadNode& pa = g.nodes[a.forward ? ra.from : ra.to];
            for (const DirectedRoad& o : out) {
                const Road& ro = g.roads[o.road];
                const RoadNode& po = g.nodes[o.forward ? ro.to : ro.from];
                const RoadNode& pn = g.nodes[n];
                if (turnCode(pn.x - pa.x, pn.y - pa.y, po.x - pn.x, po.y - pn.y) == 5) g.bans.push_back({a, o});
            }
        }
    }
}

// Local roads a quarter spacing north-east from the crossings (i + 2j) % 5 == 0, where the
// road stays inside one detailed mesh and ends off its edges.
void addLocalRoads(GridBuild& b) {
    const int q = b.spec.spacing / 4;
    for (const auto& [ij, n] : b.crossingOf) {
        const auto [i, j] = ij;
        if ((i + 2 * j) % 5 != 0) continue;
        const RoadNode p = b.g.nodes[n];
        const RoadNode e{p.x + q, p.y + q};
        if (p.x / kDetailUnits != e.x / kDetailUnits || p.y / kDetailUnits != e.y / kDetailUnits ||
            e.x % kDetailUnits == 0 || e.y % kDetailUnits == 0)
            continue;
        Road r;
        r.from = n;
        r.to = b.node(e.x, e.y);
        r.roadClass = 9;
        r.local = true;
        b.g.roads.push_back(r);
    }
}

// The highway's middle links (between neighbouring interchanges) and its top link, each both
// ways, and the interchanges where the levels meet.
void addUpperLevels(GridBuild& b) {
    const GridSpec& spec = b.spec;
    RoadGraph& g = b.g;
    const int cols = b.cols;
    if (spec.highwayRow >= static_cast<unsigned>(b.rows) || cols < 10)
        throw std::invalid_argument("upper levels need a highway of at least ten crossings");
    const int j = static_cast<int>(spec.highwayRow);
    // The highway's roads from crossing a to crossing c, eastwards (each of its roads runs west
    // to east, split where it passes a secondary mesh edge).
    const auto chain = [&](int a, int c) {
        std::vector<DirectedRoad> roads;
        for (int i = a; i < c; ++i) {
            const std::uint32_t r = b.roadOf.at({true, i, j});
            roads.push_back({r, true});
            if (g.roads[r].to != b.crossingOf.at({i + 1, j})) roads.push_back({r + 1, true});
        }
        return roads;
    };
    const auto reversed = [](std::vector<DirectedRoad> roads) {
        std::reverse(roads.begin(), roads.end());
        for (DirectedRoad& d : roads) d.forward = !d.forward;
        return roads;
    };
    const std::vector<int> middle = {0, 2, 4, cols - 5, cols - 3, cols - 1};
    for (std::size_t k = 0; k + 1 < middle.size(); ++k) {
        const auto east = chain(middle[k], middle[k + 1]);
        g.upperLinks.push_back({1, east});
        g.upperLinks.push_back({1, reversed(east)});
    }
    const auto east = chain(2, cols - 3);
    g.upperLinks.push_back({2, east});
    g.upperLinks.push_back({2, reversed(east)});
    for (int i : {0, 4, cols - 5, cols - 1}) g.middleInterchanges.insert(b.crossingOf.at({i, j}));
    for (int i : {2, cols - 3}) g.topInterchanges.insert(b.crossingOf.at({i, j}));
}

// A toll gate at every crossing of the highway, the fares between them (100 plus 50 for
// each crossing apart) and the highway line's name.
void addTolls(GridBuild& b) {
    RoadGraph& g = b.g;
    const int cols = b.cols;
    const int j = static_cast<int>(b.spec.highwayRow);
    for (int i = 0; i < cols; ++i) {
        std::string name = i == 0   ? plat::Sjis("東京中央ジャンクション")
                           : i == 1 ? plat::Sjis("1号東京中央入口")
                                    : plat::Sjis("第") + std::to_string(i) + plat::Sjis("料金所");
        g.tollGates.push_back({b.crossingOf.at({i, j}), std::move(name)});
    }
    g.tollFares.assign(static_cast<std::size_t>(cols), std::vector<std::uint16_t>(static_cast<std::size_t>(cols)));
    for (int a = 0; a < cols; ++a)
        for (int c = 0; c < cols; ++c)
            g.tollFares[static_cast<std::size_t>(a)][static_cast<std::size_t>(c)] =
                a == c ? kNoFare : static_cast<std::uint16_t>(100 + 50 * std::abs(a - c));
    g.tollLineName = plat::Sjis("湾岸高速道路1号線");
}

// Two shape points on every road but the local ones: a quarter of the way along, and halfway
// bent to the left by a 32nd of the spacing.
void addShapePoints(GridBuild& b) {
    const int bend = b.spec.spacing / 32;
    for (Road& r : b.g.roads) {
        if (r.local) continue;
        const RoadNode a = b.g.nodes[r.from], c = b.g.nodes[r.to];
        const int dx = c.x - a.x, dy = c.y - a.y;
        const int lx = -(dy > 0) + (dy < 0), ly = (dx > 0) - (dx < 0);  // to the left
        r.shape = {RoadNode{a.x + dx / 4, a.y + dy / 4}, RoadNode{a.x + dx / 2 + lx * bend, a.y + dy / 2 + ly * bend}};
    }
}

}  // namespace

RoadGraph makeGridGraph(const GridSpec& spec) {
    if (spec.spacing < 64 || kSecondaryUnits % spec.spacing != 0)
        throw std::invalid_argument("grid spacing must divide 2,560 and be at least 64");
    GridBuild b(spec);
    b.g.frame = spec.frame;
    const Frame fr{b.g.frame};
    b.cols = fr.width() / spec.spacing;
    b.rows = fr.height() / spec.spacing;
    b.half = spec.spacing / 2;
    // Crossings first, then the points where roads pass a secondary mesh edge.
    addCrossings(b);
    addGridRoads(b);
    if (spec.turnBans) addRightTurnBans(b);
    if (spec.localRoads) addLocalRoads(b);
    if (spec.upperLevels) addUpperLevels(b);
    if (spec.tolls && spec.highwayRow < static_cast<unsigned>(b.rows)) addTolls(b);
    if (spec.shapePoints) addShapePoints(b);
    if (spec.crossingNames) {
        static const char* const kNames[4] = {"本町一丁目", "東京駅八重洲口前交差点", "国道1号日比谷交差点前", "ｶｽﾐｶﾞｾｷ"};
        for (const auto& [ij, n] : b.crossingOf)
            b.g.crossingNames[n] = plat::Sjis(kNames[(ij.first + ij.second) % 4]) + std::to_string(n);
    }
    if (spec.closures && b.cols > 0 && b.rows > 1) {
        DateClosure c;
        c.road = {b.roadOf.at({false, 0, 0}), true};
        c.window.startMonth = 12;
        c.window.startDay = 20;
        c.window.endMonth = 1;
        c.window.endDay = 10;
        b.g.closures.push_back(c);
    }
    return std::move(b.g);
}

namespace {

// The route data being built from a graph: the network blocks (the base blocks, one per
// secondary mesh, then the upper levels'), every directed link of every level, each road's base
// block and each upper level's block.
struct RouteBuild {
    RouteBuild(const RoadGraph& g, SyntheticRouteData& o, int mx, int my)
        : graph(g), out(o), fr{o.frame}, meshesX(mx), meshesY(my) {}

    const RoadGraph& graph;
    SyntheticRouteData& out;
    Frame fr;
    int meshesX = 0, meshesY = 0;
    std::set<std::pair<DirectedRoad, DirectedRoad>> bans;
    std::vector<NetworkBlock> networks;
    std::vector<DirectedLink> links;
    std::vector<int> roadBlock;
    std::size_t baseBlocks = 0;
    std::array<std::optional<std::size_t>, 3> levelBlock{};  // index in the networks per level
};

// The base block of a road: the secondary mesh of its middle, which every point of its line
// must lie in. Throws for a road that leaves the frame, runs along a mesh edge or crosses a
// secondary mesh edge.
int baseBlockOf(const RouteBuild& b, std::uint32_t r, const std::vector<RoadNode>& line) {
    const RoadGraph& graph = b.graph;
    const Frame& fr = b.fr;
    const Road& road = graph.roads[r];
    const RoadNode &a = graph.nodes[road.from], &c = graph.nodes[road.to];
    for (const RoadNode& p : line)
        if (p.x < 0 || p.y < 0 || p.x > fr.width() || p.y > fr.height())
            throw std::invalid_argument("road " + std::to_string(r) + " leaves the frame");
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        if ((line[i].x == line[i + 1].x && line[i].x % kDetailUnits == 0) ||
            (line[i].y == line[i + 1].y && line[i].y % kDetailUnits == 0))
            throw std::invalid_argument("road " + std::to_string(r) + " runs along a mesh edge");
    if ((a.x == c.x && a.x % kDetailUnits == 0) || (a.y == c.y && a.y % kDetailUnits == 0))
        throw std::invalid_argument("road " + std::to_string(r) + " runs along a mesh edge");
    const int cx = (a.x + c.x) / 2 / kSecondaryUnits, cy = (a.y + c.y) / 2 / kSecondaryUnits;
    const int bx = std::min(cx, b.meshesX - 1), by = std::min(cy, b.meshesY - 1);
    for (const RoadNode& p : line)
        if (p.x < bx * kSecondaryUnits || p.x > (bx + 1) * kSecondaryUnits || p.y < by * kSecondaryUnits ||
            p.y > (by + 1) * kSecondaryUnits)
            throw std::invalid_argument("road " + std::to_string(r) + " crosses a secondary mesh edge");
    return by * b.meshesX + bx;
}

// The base network: a block per secondary mesh and a link per way a road may be driven, its
// length and its cost at its class's speed; a local road gets no link.
void buildBaseNetwork(RouteBuild& b) {
    const RoadGraph& graph = b.graph;
    b.networks.resize(static_cast<std::size_t>(b.meshesX * b.meshesY));
    for (int my = 0; my < b.meshesY; ++my)
        for (int mx = 0; mx < b.meshesX; ++mx)
            b.networks[static_cast<std::size_t>(my * b.meshesX + mx)].parcel = b.fr.parcel(mx, my);
    b.roadBlock.resize(graph.roads.size());
    for (std::uint32_t r = 0; r < graph.roads.size(); ++r) {
        const Road& road = graph.roads[r];
        if (road.from >= graph.nodes.size() || road.to >= graph.nodes.size() || road.from == road.to)
            throw std::invalid_argument("road " + std::to_string(r) + " without two nodes");
        if (road.roadClass > 10 || road.laneClass > 3) throw std::invalid_argument("road class above 10 or lane above 3");
        const std::vector<RoadNode> line = roadLine(graph, road);
        const int block = baseBlockOf(b, r, line);
        b.roadBlock[r] = block;
        NetworkBlock& nb = b.networks[static_cast<std::size_t>(block)];
        if (road.local) {
            RoadLinks rl;
            rl.network = false;
            rl.parcel = nb.parcel;
            b.out.roads.push_back(rl);
            continue;
        }
        const double m = lineMetres(line);
        const double seconds = m / (kSpeedKmh[road.roadClass] / 3.6);
        const long length = std::lround(m / 4), cost = std::max(1L, std::lround(seconds / 4));
        if (length < 7) throw std::invalid_argument("road " + std::to_string(r) + " shorter than 28 metres");
        if (length > 0xFFFF || cost > 0xFFFF) throw std::invalid_argument("road " + std::to_string(r) + " too long");
        RouteLink l;
        l.attributes = linkAttributes(road.roadClass, road.laneClass, road.highway ? kLinkHighway : 0);
        l.cost = static_cast<std::uint16_t>(cost);
        l.length = static_cast<std::uint16_t>(length);
        RoadLinks rl;
        rl.parcel = nb.parcel;
        const auto add = [&](bool forward) {
            if (nb.links.size() >= kMaxRouteLinks) throw std::invalid_argument("more links in a parcel than 14 bits name");
            const std::uint16_t index = static_cast<std::uint16_t>(nb.links.size());
            nb.links.push_back(l);
            const std::uint32_t from = forward ? road.from : road.to, to = forward ? road.to : road.from;
            b.links.push_back({0, {r, forward}, {r, forward}, from, to, from, to, block, index});
            return index;
        };
        rl.forward = add(true);
        if (!road.oneWay) rl.backward = add(false);
        b.out.roads.push_back(rl);
    }
    b.baseBlocks = b.networks.size();
}

// The upper levels: a block per level, made when its first link comes, and a link per upper
// link of the graph, its length its roads' together and its cost a little less.
void buildUpperNetworks(RouteBuild& b) {
    const RoadGraph& graph = b.graph;
    const RoadFrame& f = graph.frame;
    for (std::size_t u = 0; u < graph.upperLinks.size(); ++u) {
        const UpperLink& ul = graph.upperLinks[u];
        if (ul.level < 1 || ul.level > 2) throw std::invalid_argument("an upper link of level other than 1 and 2");
        if (ul.roads.empty()) throw std::invalid_argument("an upper link without roads");
        if (!b.levelBlock[ul.level]) {
            NetworkBlock nb;
            nb.kind = ul.level == 1 ? kKindMiddleNetwork : kKindTopNetwork;
            nb.parcel = ul.level == 1 ? f.middleParcel : f.topParcel;
            if (nb.parcel > 0x3FFF || (nb.parcel >= f.firstParcel && nb.parcel < f.firstParcel + b.meshesX * b.meshesY) ||
                f.middleParcel == f.topParcel)
                throw std::invalid_argument("an upper parcel that is not apart from the others");
            b.levelBlock[ul.level] = b.networks.size();
            b.networks.push_back(std::move(nb));
        }
        NetworkBlock& nb = b.networks[*b.levelBlock[ul.level]];
        RouteLink l;
        std::uint32_t cost = 0, length = 0;
        std::optional<std::uint32_t> at;
        for (const DirectedRoad& d : ul.roads) {
            const LinkId id = b.out.link(d);
            const RouteLink& base = b.networks[static_cast<std::size_t>(b.roadBlock[d.road])].links[id.link];
            const Road& road = graph.roads[d.road];
            const std::uint32_t from = d.forward ? road.from : road.to;
            if (at && *at != from) throw std::invalid_argument("an upper link whose roads do not meet");
            at = d.forward ? road.to : road.from;
            if (!l.attributes) l.attributes = base.attributes;
            cost += base.cost;
            length += base.length;
        }
        if (cost > 0xFFFF || length > 0xFFFF) throw std::invalid_argument("an upper link too long");
        if (nb.links.size() >= kMaxRouteLinks) throw std::invalid_argument("more links in a parcel than 14 bits name");
        // Less than its roads together by its level for each road, so that a route takes the
        // highest level where it can.
        const std::uint32_t discount = ul.level * static_cast<std::uint32_t>(ul.roads.size());
        l.cost = static_cast<std::uint16_t>(cost > discount ? cost - discount : 1);
        l.length = static_cast<std::uint16_t>(length);
        const std::uint16_t index = static_cast<std::uint16_t>(nb.links.size());
        nb.links.push_back(l);
        const Road &r0 = graph.roads[ul.roads.front().road], &r1 = graph.roads[ul.roads.back().road];
        const bool f0 = ul.roads.front().forward, f1 = ul.roads.back().forward;
        b.links.push_back({ul.level, ul.roads.front(), ul.roads.back(), f0 ? r0.from : r0.to, f1 ? r1.to : r1.from,
                           f1 ? r1.from : r1.to, f0 ? r0.to : r0.from, static_cast<int>(*b.levelBlock[ul.level]), index});
        const LinkId id{nb.kind, nb.parcel, index};
        b.out.upperLinks.push_back(id);
        b.out.upperRoads[id] = ul.roads;
    }
}

// A link's connections name the links that lead into it (the search runs from the destination
// against the direction of travel), each with the turn code of the turn from that link onto
// this one; links of neighbouring levels meet at their interchanges.
void connectLinks(RouteBuild& b) {
    const RoadGraph& graph = b.graph;
    std::map<std::uint32_t, std::vector<std::size_t>> endingAt;
    for (std::size_t i = 0; i < b.links.size(); ++i) endingAt[b.links[i].to].push_back(i);
    for (const DirectedLink& l : b.links) {
        NetworkBlock& block = b.networks[static_cast<std::size_t>(l.block)];
        RouteLink& rl = block.links[l.link];
        const RoadNode &n = graph.nodes[l.from], &q = graph.nodes[l.next];
        std::vector<RouteConnection> own, cross;
        std::optional<int> other;
        for (std::size_t t : endingAt[l.from]) {
            const DirectedLink& source = b.links[t];
            if (source.level != l.level) {
                const unsigned upper = std::max(source.level, l.level);
                if (upper - std::min(source.level, l.level) != 1) continue;
                const auto& interchanges = upper == 1 ? graph.middleInterchanges : graph.topInterchanges;
                if (!interchanges.count(l.from)) continue;
            }
            if (source.last.road == l.first.road) continue;  // no U-turn from its own road
            if (b.bans.count({source.last, l.first})) continue;
            const RoadNode& p = graph.nodes[source.prev];
            RouteConnection c;
            c.target = source.link;
            c.turnCode = turnCode(n.x - p.x, n.y - p.y, q.x - n.x, q.y - n.y);
            if (source.block == l.block) {
                own.push_back(c);
                continue;
            }
            if (other && *other != source.block)
                throw std::invalid_argument("a link whose cross connections lead into two parcels");
            other = source.block;
            c.cross = true;
            cross.push_back(c);
        }
        own.insert(own.end(), cross.begin(), cross.end());
        if (own.size() > 20) throw std::invalid_argument("a link with more than 20 connections");
        rl.connections = std::move(own);
        if (other) {
            const NetworkBlock& ob = b.networks[static_cast<std::size_t>(*other)];
            rl.adjacentMesh = networkMeshWord(ob.kind, ob.parcel);
        }
    }
}

// The numbers of the points where roads cross mesh edges, shared by the detailed and the coarse
// link blocks: one per (mesh size, vertical edge?, edge line, position along it).
class BoundaryNumbers {
public:
    std::uint16_t operator()(int size, bool vertical, int line, int along) {
        const auto [it, fresh] = numbers_.try_emplace({size, vertical, line, along}, next_);
        if (fresh && ++next_ > 0x1FFF) throw std::invalid_argument("more than 8,191 boundary numbers");
        return it->second;
    }

private:
    std::map<std::tuple<int, int, int, int>, std::uint16_t> numbers_;
    std::uint16_t next_ = 1;
};

// A link block's records by mesh and road class, each with the road it is a piece of.
using LinkRecords = std::map<std::pair<int, int>, std::map<unsigned, std::vector<std::pair<DetailLink, std::uint32_t>>>>;

// The records of the pieces of every road in meshes of `size` units, points in units of
// `divisor`: the end points of a piece carry its node and the boundary it crosses, its first
// and last point the road's links.
LinkRecords linkRecords(const RouteBuild& b, BoundaryNumbers& boundary, int size, int divisor) {
    const RoadGraph& graph = b.graph;
    const int meshCols = b.fr.width() / size, meshRows = b.fr.height() / size;
    LinkRecords records;
    for (std::uint32_t r = 0; r < graph.roads.size(); ++r) {
        const Road& road = graph.roads[r];
        const RoadLinks& rl = b.out.roads[r];
        const unsigned cls = std::min(road.roadClass, 14u);
        for (const Piece& pc : splitRoad(roadLine(graph, road), size)) {
            DetailLink dl;
            dl.attr = static_cast<std::uint16_t>(cls << 10 | (road.highway || road.roadClass <= 4 ? 0x8000 : 0));
            dl.flags = road.oneWay ? 0x1000 : 0;
            const auto point = [&](const RoadNode& p, bool atNode, std::uint32_t nodeId) {
                const int lx = p.x - pc.cx * size, ly = p.y - pc.cy * size;
                DetailPoint d;
                d.x = static_cast<std::uint16_t>(lx / divisor);
                d.y = static_cast<std::uint16_t>(ly / divisor);
                if (atNode) d.node = nodeId;
                const bool west = lx == 0 && pc.cx > 0, east = lx == size && pc.cx + 1 < meshCols;
                const bool south = ly == 0 && pc.cy > 0, north = ly == size && pc.cy + 1 < meshRows;
                if ((west || east) && (south || north)) throw std::invalid_argument("a road through a mesh corner");
                if (west || east)
                    d.crossing = static_cast<std::uint16_t>((west ? kCrossWest : kCrossEast) << 13 |
                                                            boundary(size, true, p.x, p.y));
                if (south || north)
                    d.crossing = static_cast<std::uint16_t>((south ? kCrossSouth : kCrossNorth) << 13 |
                                                            boundary(size, false, p.y, p.x));
                return d;
            };
            for (std::size_t i = 0; i < pc.points.size(); ++i) {
                const bool first = i == 0, last = i + 1 == pc.points.size();
                DetailPoint d;
                if (first || last) {
                    d = point(pc.points[i], first ? pc.startsAtNode : pc.endsAtNode, first ? road.from : road.to);
                } else {
                    d.x = static_cast<std::uint16_t>((pc.points[i].x - pc.cx * size) / divisor);
                    d.y = static_cast<std::uint16_t>((pc.points[i].y - pc.cy * size) / divisor);
                }
                dl.points.push_back(d);
            }
            DetailPoint &a = dl.points.front(), &z = dl.points.back();
            if (!rl.network) {
                a.stretchLink = 0xFFFF;
                z.reverseLink = 0xFFFF;
            } else {
                a.stretchLink = rl.forward;
                if (rl.backward) z.reverseLink = *rl.backward;
            }
            records[{pc.cx, pc.cy}][cls].push_back({std::move(dl), r});
        }
    }
    return records;
}

// The link blocks of kind `kind` over meshes of `size` units, one per mesh with roads: its
// records in groups by class, the turn bans at its nodes and each named node's crossing name.
std::vector<DetailBlock> linkBlocks(const RouteBuild& b, BoundaryNumbers& boundary, int size, std::uint16_t kind,
                                    int divisor) {
    const Frame& fr = b.fr;
    std::vector<DetailBlock> blocks;
    for (auto& [mesh, byClass] : linkRecords(b, boundary, size, divisor)) {
        DetailBlock block;
        block.kind = kind;
        block.mesh = fr.cellCode(mesh.first * size / kDetailUnits, mesh.second * size / kDetailUnits);
        if (kind == kKindDetailLinks) {
            block.width = static_cast<std::uint16_t>(kDetailWidthMetres);
            block.height = static_cast<std::uint16_t>(kDetailHeightMetres);
        }
        const int mx = mesh.first * size / kSecondaryUnits, my = mesh.second * size / kSecondaryUnits;
        block.parcels.push_back({fr.parcel(mx, my), 512, 512});
        std::vector<std::vector<std::uint32_t>> roadOf;
        for (auto& [cls, recs] : byClass) {
            block.groups.push_back({static_cast<std::uint8_t>(cls), {}});
            roadOf.emplace_back();
            for (auto& [rec, road] : recs) {
                block.groups.back().links.push_back(std::move(rec));
                roadOf.back().push_back(road);
            }
        }
        applyTurnBans(b.graph, b.bans, block, roadOf);
        // The crossing name of a node on the first of its points in the block.
        std::set<std::uint32_t> named;
        for (DetailGroup& g : block.groups)
            for (DetailLink& l : g.links)
                for (DetailPoint& p : l.points) {
                    if (!p.node) continue;
                    const auto it = b.graph.crossingNames.find(*p.node);
                    if (it == b.graph.crossingNames.end() || !named.insert(*p.node).second) continue;
                    p.crossingName = it->second;
                    p.crossingNameListed = *p.node % 2 == 1;
                }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Per primary mesh: its area index (its secondary meshes' parcels and block sizes), its corridor
// (every route to another primary mesh of the frame passes the upper parcels) and its upper
// parcel record; then the upper parcel table.
void addAreaBlocks(RouteBuild& b) {
    const Frame& fr = b.fr;
    SyntheticRouteData& out = b.out;
    std::set<std::uint32_t> primaries;
    for (int my = 0; my < b.meshesY; ++my)
        for (int mx = 0; mx < b.meshesX; ++mx) primaries.insert(fr.meshCode(mx, my) & 0xFF80FF80u);
    out.primaryKeys.assign(primaries.begin(), primaries.end());
    std::vector<std::size_t> blockSizes;
    for (const NetworkBlock& n : b.networks) blockSizes.push_back((buildNetworkBlock(n).size() + 1023) / 1024);
    std::vector<UpperParcelRecord> upper;
    for (std::uint32_t key : out.primaryKeys) {
        AreaIndex area;
        area.key = key;
        for (int my = 0; my < b.meshesY; ++my)
            for (int mx = 0; mx < b.meshesX; ++mx) {
                const std::uint32_t code = fr.meshCode(mx, my);
                if ((code & 0xFF80FF80u) != key) continue;
                const unsigned xd = (code >> 20) & 7, yd = (code >> 4) & 7;
                area.cells[AreaIndex::cell(xd, yd)] = {1, 0, static_cast<std::int16_t>(fr.parcel(mx, my))};
                AreaRecord rec;
                rec.parcel = fr.parcel(mx, my);
                rec.valueA = 1;
                rec.size = static_cast<std::uint16_t>(blockSizes[static_cast<std::size_t>(my * b.meshesX + mx)]);
                area.records.push_back(rec);
            }
        out.set.blocks.push_back({routeFullKind(kKindAreaIndex), blockCacheKey(kKindAreaIndex, key), buildAreaIndex(area)});
        CorridorBlock corridor;
        corridor.key = key;
        corridor.parcelCount = 1;
        corridor.lists.emplace_back();
        CorridorGroup group;
        for (unsigned level = 1; level <= 2; ++level)
            if (b.levelBlock[level]) group.topParcels.push_back(b.networks[*b.levelBlock[level]].parcel);
        for (std::uint32_t other : out.primaryKeys) corridor.lists[0].push_back({other, {group}});
        out.set.blocks.push_back({routeFullKind(kKindCorridor), blockCacheKey(kKindCorridor, key), buildCorridorBlock(corridor)});
        if (b.levelBlock[1])
            upper.push_back({key, 1, b.graph.frame.middleParcel});
        else
            upper.push_back({key, 0, 0});
    }
    out.set.blocks.push_back({routeFullKind(kKindUpperParcels), blockCacheKey(kKindUpperParcels, 0), buildUpperParcelTable(upper)});
}

// The points of a chain of directed roads as level-1 point words, one sub-record per secondary
// mesh, under the key of the chain's first point.
ExpansionRecord shapeRecord(const RoadGraph& graph, const Frame& fr, const std::vector<DirectedRoad>& chain) {
    struct Word {
        std::uint16_t xw, yw, point;
    };
    std::vector<Word> words;
    for (const DirectedRoad& d : chain) {
        std::vector<Word> road;
        const auto pieces = splitRoad(roadLine(graph, graph.roads[d.road]), kDetailUnits);
        const auto word = [&](const Piece& pc, const RoadNode& p) {
            const int lx = p.x - pc.cx * kDetailUnits, ly = p.y - pc.cy * kDetailUnits;
            const unsigned qx = static_cast<unsigned>(std::lround(lx * 31.0 / 512));
            const unsigned qy = static_cast<unsigned>(std::lround(ly * 31.0 / 512));
            const std::uint16_t xw = fr.xWord(pc.cx), yw = fr.yWord(pc.cy);
            return Word{xw, yw, static_cast<std::uint16_t>(qx | (xw & 7u) << 5 | qy << 8 | (yw & 7u) << 13)};
        };
        // Every point of the road once: a piece's last point is the next piece's first.
        for (const Piece& pc : pieces)
            for (std::size_t i = 0; i + 1 < pc.points.size(); ++i) road.push_back(word(pc, pc.points[i]));
        road.push_back(word(pieces.back(), pieces.back().points.back()));
        if (!d.forward) std::reverse(road.begin(), road.end());
        // The node between two roads once.
        words.insert(words.end(), road.begin() + (words.empty() ? 0 : 1), road.end());
    }
    ExpansionRecord rec;
    rec.key = static_cast<std::uint32_t>(words.front().xw & 0xFF00) << 16 | (words.front().yw & 0xFF00);
    for (const Word& w : words) {
        if (((w.xw & 0xFF00u) << 16 | (w.yw & 0xFF00u)) != rec.key)
            throw std::invalid_argument("a shape whose points need two record keys");
        const std::uint16_t cell = static_cast<std::uint16_t>((w.xw & 0xF0) | (w.yw & 0xF0) >> 4);
        if (rec.shapes.empty() || rec.shapes.back().cellWord != cell) rec.shapes.push_back({cell, {}});
        rec.shapes.back().points.push_back(w.point);
    }
    return rec;
}

// The base shape blocks: one record per road, read backward for its reverse link.
void addBaseShapes(RouteBuild& b) {
    SyntheticRouteData& out = b.out;
    for (std::size_t bi = 0; bi < b.baseBlocks; ++bi) {
        const NetworkBlock& nb = b.networks[bi];
        ExpansionBlock shape;
        shape.kind = kKindShapeBase;
        shape.parcel = nb.parcel;
        shape.links.resize(nb.links.size());
        for (std::uint32_t r = 0; r < b.graph.roads.size(); ++r) {
            if (b.roadBlock[r] != static_cast<int>(bi) || !out.roads[r].network) continue;
            shape.records.push_back(shapeRecord(b.graph, b.fr, {{r, true}}));
            shape.links[out.roads[r].forward] = {shape.records.size() - 1, false};
            if (out.roads[r].backward) shape.links[*out.roads[r].backward] = {shape.records.size() - 1, true};
        }
        out.set.blocks.push_back({routeFullKind(kKindShapeBase), blockCacheKey(kKindShapeBase, nb.parcel), buildExpansionBlock(shape)});
    }
}

// The upper levels: the level-1 shapes and the level-2 expansion into base links. A link whose
// roads reverse a chain of forward roads of two-way roads reads that chain's records backward
// (its base links are then the chain's links + 1).
void addUpperShapes(RouteBuild& b) {
    const RoadGraph& graph = b.graph;
    SyntheticRouteData& out = b.out;
    for (unsigned level = 1; level <= 2; ++level) {
        if (!b.levelBlock[level]) continue;
        const NetworkBlock& nb = b.networks[*b.levelBlock[level]];
        ExpansionBlock shape, expansion;
        shape.kind = kKindShapeUpper;
        expansion.kind = kKindExpansion;
        shape.parcel = expansion.parcel = nb.parcel;
        shape.links.resize(nb.links.size());
        expansion.links.resize(nb.links.size());
        std::map<std::vector<DirectedRoad>, std::size_t> recorded;  // forward chains
        for (std::size_t u = 0; u < graph.upperLinks.size(); ++u) {
            if (graph.upperLinks[u].level != level) continue;
            const std::vector<DirectedRoad>& chain = graph.upperLinks[u].roads;
            const std::uint16_t link = out.upperLinks[u].link;
            std::vector<DirectedRoad> reversed;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) reversed.push_back({it->road, !it->forward});
            const auto found = recorded.find(reversed);
            if (found != recorded.end()) {
                shape.links[link] = {found->second, true};
                expansion.links[link] = {found->second, true};
                continue;
            }
            shape.records.push_back(shapeRecord(graph, b.fr, chain));
            ExpansionRecord rec;
            for (const DirectedRoad& d : chain) {
                const LinkId id = out.link(d);
                const RouteLink& base = b.networks[static_cast<std::size_t>(b.roadBlock[d.road])].links[id.link];
                if (base.length >= 0x800) throw std::invalid_argument("a base link of an upper link whose length needs a code");
                if (rec.expansion.empty() || rec.expansion.back().parcelWord != id.parcel) rec.expansion.push_back({id.parcel, {}});
                rec.expansion.back().links.push_back({id.link, base.length});
            }
            expansion.records.push_back(std::move(rec));
            shape.links[link] = {shape.records.size() - 1, false};
            expansion.links[link] = {expansion.records.size() - 1, false};
            const bool reversible = std::all_of(chain.begin(), chain.end(), [&](const DirectedRoad& d) {
                return d.forward && out.roads[d.road].backward;
            });
            if (reversible) recorded[chain] = shape.records.size() - 1;
        }
        out.set.blocks.push_back({routeFullKind(kKindShapeUpper), blockCacheKey(kKindShapeUpper, nb.parcel), buildExpansionBlock(shape)});
        out.set.blocks.push_back({routeFullKind(kKindExpansion), blockCacheKey(kKindExpansion, nb.parcel), buildExpansionBlock(expansion)});
    }
}

// The date regulations: a block per parcel with closed links, and the regulation index.
void addDateRegulations(RouteBuild& b) {
    SyntheticRouteData& out = b.out;
    std::map<std::uint16_t, std::vector<DateRegulation>> closures;
    for (const DateClosure& c : b.graph.closures) {
        if (c.road.road >= out.roads.size()) throw std::invalid_argument("a closure of no road");
        const RoadLinks& rl = out.roads[c.road.road];
        if (!rl.network) throw std::invalid_argument("a closure of a local road");
        if (!c.road.forward && !rl.backward) throw std::invalid_argument("a closure against a one-way road");
        DateRegulation w = c.window;
        w.links = {c.road.forward ? rl.forward : *rl.backward};
        closures[rl.parcel].push_back(w);
    }
    std::vector<std::uint16_t> closedParcels;
    for (const auto& [parcel, windows] : closures) {
        closedParcels.push_back(parcel);
        out.set.blocks.push_back({routeFullKind(kKindBaseRegulations), blockCacheKey(kKindBaseRegulations, parcel),
                                  buildDateRegulationBlock(kKindBaseRegulations, parcel, windows)});
    }
    out.set.blocks.push_back({routeFullKind(kKindRegulationIndex), blockCacheKey(kKindRegulationIndex, 0),
                              buildRegulationIndex({}, closedParcels)});
}

// The gate-to-link tables by parcel: every group has its table, empty where no toll link leaves
// or reaches a gate (a toll run loads the tables of all groups its route's toll links and the
// links beside them lie in). `tollRoads` gets the toll roads' fare group entries.
std::map<std::uint16_t, std::vector<TollGateLink>> tollGateLinks(const RouteBuild& b,
                                                                 const std::vector<std::uint16_t>& starts,
                                                                 std::vector<TollFareEntry>& tollRoads) {
    const RoadGraph& graph = b.graph;
    const std::size_t gates = graph.tollGates.size();
    std::map<std::uint32_t, std::uint16_t> gateAt;  // node -> gate id
    for (std::size_t i = 0; i < gates; ++i) {
        if (graph.tollGates[i].node >= graph.nodes.size()) throw std::invalid_argument("a toll gate at no node");
        if (!gateAt.emplace(graph.tollGates[i].node, static_cast<std::uint16_t>(i + 1)).second)
            throw std::invalid_argument("two toll gates at one node");
    }
    std::map<std::uint16_t, std::vector<TollGateLink>> gateLinks;
    for (const std::uint16_t parcel : starts) gateLinks[parcel];
    std::set<std::uint32_t> served;
    for (std::uint32_t r = 0; r < graph.roads.size(); ++r) {
        const Road& road = graph.roads[r];
        if (!road.highway || !b.out.roads[r].network) continue;
        const RoadLinks& rl = b.out.roads[r];
        const std::uint16_t back = rl.backward.value_or(rl.forward);
        tollRoads.push_back({0, rl.parcel, rl.forward, rl.parcel, back});
        for (const bool forward : {true, false}) {
            if (!forward && !rl.backward) continue;
            const std::uint16_t link = forward ? rl.forward : *rl.backward;
            const std::uint32_t from = forward ? road.from : road.to, to = forward ? road.to : road.from;
            if (gateAt.count(from)) gateLinks[rl.parcel].push_back({link, gateAt[from], 0, kGateEntrance});
            if (gateAt.count(to)) gateLinks[rl.parcel].push_back({link, gateAt[to], 0, kGateExit});
            served.insert(from);
            served.insert(to);
        }
    }
    for (const TollGate& g : graph.tollGates)
        if (!served.count(g.node)) throw std::invalid_argument("a toll gate at a node without toll roads");
    return gateLinks;
}

// The toll bodies of a graph with toll gates: the groups start at every base parcel, and each
// body with a share of the fares holds the line's name, each gate's name and fare group (its
// fares that share of the graph's) and the gate-to-link tables.
void addTollBodies(RouteBuild& b) {
    const RoadGraph& graph = b.graph;
    SyntheticRouteData& out = b.out;
    const std::size_t gates = graph.tollGates.size();
    if (gates > 0xFFFE) throw std::invalid_argument("more toll gates than a u16 names");
    if (graph.tollFares.size() != gates)
        throw std::invalid_argument("a fare table of other than one row per toll gate");
    for (const auto& row : graph.tollFares)
        if (row.size() != gates) throw std::invalid_argument("a fare table of other than one column per toll gate");
    std::vector<std::uint16_t> starts;
    for (const NetworkBlock& n : out.set.networks)
        if (n.kind == kKindBaseNetwork) starts.push_back(n.parcel);
    std::sort(starts.begin(), starts.end());
    out.set.groupStarts = starts;
    std::vector<TollFareEntry> tollRoads;
    std::map<std::uint16_t, std::vector<TollGateLink>> gateLinks = tollGateLinks(b, starts, tollRoads);
    std::vector<std::uint16_t> gateList;
    for (std::size_t i = 0; i < gates; ++i) gateList.push_back(static_cast<std::uint16_t>(i + 1));
    for (int body = 0; body < 7; ++body) {
        const unsigned percent = graph.tollBodyPercent[static_cast<std::size_t>(body)];
        if (percent == 0) continue;
        std::vector<RouteBlock> blocks;
        blocks.push_back({0x50000u | kKindTollLineNames, 1, buildTollNameTable(kKindTollLineNames, 1, {{1, graph.tollLineName}})});
        for (std::size_t i = 0; i < gates; ++i) {
            const std::uint16_t id = static_cast<std::uint16_t>(i + 1);
            blocks.push_back({0x50000u | kKindTollGateNames, static_cast<std::uint32_t>(id) << 16,
                              buildTollNameTable(kKindTollGateNames, static_cast<std::uint32_t>(id) << 16,
                                                 {{id, graph.tollGates[i].name}})});
            TollFareGroup group;
            group.gates = static_cast<std::uint16_t>(gates);
            group.entrance = id;
            group.entries = tollRoads;
            for (std::size_t exit = 0; exit < gates; ++exit)
                for (std::size_t entrance = 0; entrance < gates; ++entrance) {
                    const std::uint16_t fare = graph.tollFares[entrance][exit];
                    const std::uint64_t value = fare == kNoFare ? kNoFare : std::uint64_t{fare} * percent / 100;
                    if (value >= kNoFare && fare != kNoFare) throw std::invalid_argument("a fare beyond 16 bits");
                    group.fares.push_back(static_cast<std::uint16_t>(value));
                }
            const std::uint32_t key = 0x6000u << 16 | id;
            blocks.push_back({0x50000u | kKindTollFares, key, buildTollFares(key, gateList, {group})});
        }
        for (auto& [parcel, entries] : gateLinks) {
            std::stable_sort(entries.begin(), entries.end(),
                             [](const TollGateLink& x, const TollGateLink& y) { return x.key < y.key; });
            const std::uint32_t key = static_cast<std::uint32_t>(parcel) << 16;
            blocks.push_back({0x50000u | kKindTollGateLinks, key, buildTollGateLinks(key, entries)});
        }
        out.set.tollBodies[body] = std::move(blocks);
    }
}

}  // namespace

SyntheticRouteData buildSyntheticRouteData(const RoadGraph& graph, RouteDataForm form) {
    SyntheticRouteData out;
    out.frame = graph.frame;
    const RoadFrame& f = graph.frame;
    if (f.meshesX == 0 || f.meshesY == 0 || f.secondaryX > 7 || f.secondaryY > 7)
        throw std::invalid_argument("a frame without meshes or with a secondary index above 7");
    const int meshesX = static_cast<int>(f.meshesX), meshesY = static_cast<int>(f.meshesY);
    if (f.firstParcel + static_cast<std::size_t>(meshesX) * meshesY > 0x3FFF)
        throw std::invalid_argument("parcel numbers beyond 14 bits");
    RouteBuild b(graph, out, meshesX, meshesY);
    for (const TurnBan& ban : graph.bans) b.bans.insert({ban.from, ban.to});

    buildBaseNetwork(b);
    buildUpperNetworks(b);
    connectLinks(b);
    BoundaryNumbers boundary;
    out.details = linkBlocks(b, boundary, kDetailUnits, kKindDetailLinks, 1);
    out.coarse = linkBlocks(b, boundary, kSecondaryUnits, kKindCoarseLinks, 5);
    addAreaBlocks(b);
    addBaseShapes(b);
    addUpperShapes(b);
    addDateRegulations(b);

    // The set: its networks, the map volume of the link blocks and, without toll gates, toll
    // bodies that only name the highway line.
    out.set.form = form;
    out.set.networks = std::move(b.networks);
    out.set.sizeIndex = networkSizes(out.set.networks);
    out.set.groupStarts = std::vector<std::uint16_t>{0};
    Volume map;
    map.fileName = "QMSTD1.DAT";
    for (const auto* blocks : {&out.details, &out.coarse})
        for (const DetailBlock& block : *blocks) {
            const std::uint32_t kind = 0x10000u | block.kind;
            const std::uint32_t key = block.mesh << 16 | block.mesh >> 16;
            map.blocks.push_back({kind, key, buildDetailBlock(block), std::nullopt});
        }
    out.set.mapVolumes.push_back(std::move(map));
    if (graph.tollGates.empty()) {
        for (int body = 0; body < 7; ++body)
            out.set.tollBodies[body] = {RouteBlock{0x50000u | kKindTollLineNames, 1,
                                                   buildTollNameTable(kKindTollLineNames, 1, {{1, "HIGHWAY 1"}})}};
        return out;
    }
    addTollBodies(b);
    return out;
}

SyntheticLayout writeSyntheticRouteData(const SyntheticRouteData& data, const std::string& folder) {
    SyntheticLayout layout;
    layout.set = writeRouteDataSet(data.set, folder);
    for (std::size_t i = 0; i < data.set.networks.size(); ++i) {
        const NetworkBlock& n = data.set.networks[i];
        const std::string path = folder + "/" + reverseNetworkPath(n.kind, n.parcel);
        writeFile(path, buildReverseNetworkFile(reverseNetworkOf(data.set.networks, i)));
        layout.reverseFiles.push_back(path);
    }
    return layout;
}

}  // namespace datakit
