// The road graph made from road lines in degrees: cut to the frame, joined where the lines meet,
// split at secondary mesh edges, with the highways' middle level and toll gates.
#include "datakit/route_roads.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/text.h"

namespace datakit {

namespace {

// A unit has its own size in x and in y, so distances in metres have to scale the axes separately,
// as metresBetween does.
constexpr double kUnitX = kDetailWidthMetres / kDetailUnits;   // metres per detailed unit
constexpr double kUnitY = kDetailHeightMetres / kDetailUnits;
constexpr double kUnitsPerDegreeX = kSecondaryUnits * 8.0;      // a secondary mesh is 7.5 minutes
constexpr double kUnitsPerDegreeY = kSecondaryUnits * 12.0;     // and 5 minutes
constexpr double kShortestRoadMetres = 30;  // a link's length of 7 is 28 metres

struct P {
    double x = 0, y = 0;
};

double metresBetween(P a, P b) { return std::hypot((b.x - a.x) * kUnitX, (b.y - a.y) * kUnitY); }
double metresBetween(RoadNode a, RoadNode b) { return metresBetween(P{double(a.x), double(a.y)}, P{double(b.x), double(b.y)}); }

// A meeting point in whole units, moved one unit off an inner detailed mesh edge of a frame
// `w` x `h` that it would lie on (in x when `x`, in y when `y`). Where several roads meet on an
// edge, the edge's boundary points could not pair one link's two copies across it, and a trace
// along the route would cross the edge at the meeting point however the route goes on.
RoadNode offDetailEdges(P p, bool x, bool y, double w, double h) {
    const auto off = [](double v, double limit) {
        const long u = std::lround(v);
        // Points on or beyond the frame's outer edges stay, since a step could take them outside.
        if (u % kDetailUnits != 0 || u <= 0 || u >= limit) return static_cast<std::int32_t>(u);
        // Steps to the side the unrounded value lay on: 0.3 above an edge goes one unit up, 0.3
        // below it one unit down.
        return static_cast<std::int32_t>(v >= double(u) ? u + 1 : u - 1);
    };
    return {x ? off(p.x, w) : static_cast<std::int32_t>(std::lround(p.x)),
            y ? off(p.y, h) : static_cast<std::int32_t>(std::lround(p.y))};
}

// A primary mesh is one degree wide, counted from 100 degrees east, and 40 minutes high, counted
// from the equator. primaryX 39 with secondaryX 6 starts at 139.75 degrees.
double frameWest(const RoadFrame& f) { return 100.0 + f.primaryX + f.secondaryX / 8.0; }
double frameSouth(const RoadFrame& f) { return f.primaryY / 1.5 + f.secondaryY / 12.0; }

// A part of a line inside the frame.
struct Run {
    std::size_t line = 0;
    std::vector<P> pts;
};

// A meeting point on a run: at s = segment index + fraction.
struct Meet {
    double s = 0;
    P p;
    // Index into the joined meeting points, valid only after the joining step has set it.
    std::size_t rep = 0;
};

// Cuts segment a-b to [0, w] x [0, h]; the fractions of the part inside.
std::optional<std::pair<double, double>> clip(P a, P b, double w, double h) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double pq[4][2] = {{-dx, a.x}, {dx, w - a.x}, {-dy, a.y}, {dy, h - a.y}};
    for (const auto& [p, q] : pq) {
        // Parallel to this side, so the segment is either wholly outside it or not limited by it.
        if (p == 0) {
            if (q < 0) return std::nullopt;
            continue;
        }
        const double r = q / p;
        if (p < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
    }
    if (t0 >= t1) return std::nullopt;
    return std::make_pair(t0, t1);
}

bool same(RoadNode a, RoadNode b) { return a.x == b.x && a.y == b.y; }

bool onSecondaryEdge(RoadNode n) { return n.x % kSecondaryUnits == 0 || n.y % kSecondaryUnits == 0; }

// Moves a point off a detailed mesh corner, along the secondary mesh edge it may lie on.
RoadNode offCorner(RoadNode n) {
    if (n.x % kDetailUnits != 0 || n.y % kDetailUnits != 0) return n;
    if (n.x % kSecondaryUnits == 0 && n.y % kSecondaryUnits == 0)
        throw std::invalid_argument("a road meets a secondary mesh corner at " + std::to_string(n.x) + " " + std::to_string(n.y));
    // Stepping along the secondary edge keeps the point on it, so a node that joins two meshes
    // still lies on their common border.
    if (n.x % kSecondaryUnits == 0) ++n.y;
    else ++n.x;
    return n;
}

// Collects the nodes for the whole build. Indices are handed out in order and never change, so
// roads can hold them while nodes are still being added.
struct Builder {
    const RoadFrame& frame;
    const RoadLineOptions& opt;
    int width, height;
    std::vector<RoadNode> nodes;
    std::map<std::pair<int, int>, std::uint32_t> nodeAt;

    // Gives equal positions the same index, which is what connects roads that reach a point
    // separately. The stored position can differ from the argument, as offCorner may have moved
    // it, so callers read it back from nodes.
    std::uint32_t node(RoadNode n) {
        n = offCorner(n);
        const auto [it, fresh] = nodeAt.emplace(std::make_pair(n.x, n.y), static_cast<std::uint32_t>(nodes.size()));
        if (fresh) nodes.push_back(n);
        return it->second;
    }
};

double roadMetres(const std::vector<RoadNode>& line) {
    double m = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) m += metresBetween(line[i], line[i + 1]);
    return m;
}

// The line of a road (nodes and shape points).
std::vector<RoadNode> lineOf(const std::vector<RoadNode>& nodes, const Road& r) {
    std::vector<RoadNode> l{nodes[r.from]};
    l.insert(l.end(), r.shape.begin(), r.shape.end());
    l.push_back(nodes[r.to]);
    return l;
}

}  // namespace

RoadFrame frameAround(double west, double south, double east, double north) {
    // Written as negated comparisons so that a NaN bound is refused too.
    if (!(west < east) || !(south < north)) throw std::invalid_argument("an empty box");
    // Columns count eighths of a degree from 100 and rows twelfths from the equator; the box
    // should not start below either origin. A west of 139.7 gives column 317, which is primary 39
    // and secondary 5. An east or north bound exactly on a mesh edge also takes in the mesh beyond
    // it.
    const int col0 = static_cast<int>(std::floor((west - 100) * 8)), col1 = static_cast<int>(std::floor((east - 100) * 8));
    const int row0 = static_cast<int>(std::floor(south * 12)), row1 = static_cast<int>(std::floor(north * 12));
    RoadFrame f;
    f.primaryX = static_cast<std::uint16_t>(col0 / 8);
    f.secondaryX = static_cast<std::uint16_t>(col0 % 8);
    f.primaryY = static_cast<std::uint16_t>(row0 / 8);
    f.secondaryY = static_cast<std::uint16_t>(row0 % 8);
    f.meshesX = static_cast<unsigned>(col1 - col0 + 1);
    f.meshesY = static_cast<unsigned>(row1 - row0 + 1);
    return f;
}

// Rounds to whole units, so frameLonLat returns the original position only to within half a unit.
RoadNode framePosition(const RoadFrame& frame, const LonLat& p) {
    return {static_cast<std::int32_t>(std::lround((p.lon - frameWest(frame)) * kUnitsPerDegreeX)),
            static_cast<std::int32_t>(std::lround((p.lat - frameSouth(frame)) * kUnitsPerDegreeY))};
}

LonLat frameLonLat(const RoadFrame& frame, const RoadNode& p) {
    return {frameWest(frame) + p.x / kUnitsPerDegreeX, frameSouth(frame) + p.y / kUnitsPerDegreeY};
}

// Runs in stages that share the nodes in Builder: cut the lines, find where they meet, join those
// points into nodes, split the runs into roads, then halve, drop and bend roads. Road indices
// become final only when the dropped roads are removed, which is why interchanges, upper links and
// toll gates are worked out last.
RoadLineGraph buildRoadLineGraph(const RoadFrame& frame, const std::vector<RoadLine>& lines,
                                 const RoadLineOptions& opt) {
    Builder b{frame, opt, static_cast<int>(frame.meshesX) * kSecondaryUnits,
              static_cast<int>(frame.meshesY) * kSecondaryUnits, {}, {}};
    const double w = b.width, h = b.height;

    // ---- the lines cut to the frame ----
    std::vector<Run> runs;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const RoadLine& line = lines[li];
        if (line.points.size() < 2) throw std::invalid_argument("a road line of fewer than two points");
        if (line.roadClass > 10) throw std::invalid_argument("a road class above 10");
        std::vector<P> pts;
        // A point on a secondary mesh edge moves two units off it (east or north, inside the
        // frame), so that no line runs along an edge or through a corner.
        const auto off = [](double v, double limit) {
            const double k = std::round(v / kSecondaryUnits) * kSecondaryUnits;
            // Only points within half a unit of an edge move. On the far edge of the frame a step
            // outwards would leave it, so w becomes w - 2 while 0 becomes 2.
            if (std::abs(v - k) >= 0.5) return v;
            return k + 2 > limit ? k - 2 : k + 2;
        };
        for (const LonLat& q : line.points)
            pts.push_back({off((q.lon - frameWest(frame)) * kUnitsPerDegreeX, w),
                           off((q.lat - frameSouth(frame)) * kUnitsPerDegreeY, h)});
        std::optional<Run> cur;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const P a = pts[i], c = pts[i + 1];
            const auto t = clip(a, c, w, h);
            if (!t) continue;
            const P p{a.x + t->first * (c.x - a.x), a.y + t->first * (c.y - a.y)};
            const P q{a.x + t->second * (c.x - a.x), a.y + t->second * (c.y - a.y)};
            // The clipped segment starts where the open run ends, so the line has stayed inside
            // the frame. Otherwise it left and came back, and a new run begins.
            if (cur && metresBetween(cur->pts.back(), p) < 1e-6) {
                cur->pts.push_back(q);
                continue;
            }
            if (cur) runs.push_back(std::move(*cur));
            cur = Run{li, {p, q}};
        }
        if (cur) runs.push_back(std::move(*cur));
    }

    // ---- where the runs meet ----
    std::vector<std::vector<Meet>> meets(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // Both ends count as meeting points, so a run starts and ends with a node even if it
        // touches no other road.
        meets[r].push_back({0, runs[r].pts.front()});
        meets[r].push_back({double(runs[r].pts.size() - 1), runs[r].pts.back()});
    }
    // Highways meet other roads only at shared points. One that merely passes over or under
    // another road gets no junction, as the geometric tests further down are limited to ordinary
    // roads.
    const auto ordinary = [&](std::size_t r) { return !lines[runs[r].line].highway; };
    for (std::size_t a = 0; a < runs.size(); ++a) {
        if (lines[runs[a].line].local) continue;
        for (std::size_t c = a + 1; c < runs.size(); ++c) {
            if (lines[runs[c].line].local) continue;
            const auto& pa = runs[a].pts;
            const auto& pc = runs[c].pts;
            // Shared points.
            for (std::size_t i = 0; i < pa.size(); ++i)
                for (std::size_t j = 0; j < pc.size(); ++j)
                    if (metresBetween(pa[i], pc[j]) < 1) {
                        // Both runs record the same position, although their own points may lie up
                        // to a metre apart.
                        meets[a].push_back({double(i), pa[i]});
                        meets[c].push_back({double(j), pa[i]});
                    }
            if (!ordinary(a) || !ordinary(c)) continue;
            // Crossings of ordinary roads, and an end of one on the other.
            for (std::size_t i = 0; i + 1 < pa.size(); ++i) {
                for (std::size_t j = 0; j + 1 < pc.size(); ++j) {
                    const P p = pa[i], q = pa[i + 1], u = pc[j], v = pc[j + 1];
                    const double rx = q.x - p.x, ry = q.y - p.y, sx = v.x - u.x, sy = v.y - u.y;
                    const double den = rx * sy - ry * sx;
                    if (den == 0) continue;
                    // t and s are the fractions along the segments of a and c. Parallel segments
                    // have been skipped, as den would be zero.
                    const double t = ((u.x - p.x) * sy - (u.y - p.y) * sx) / den;
                    const double s = ((u.x - p.x) * ry - (u.y - p.y) * rx) / den;
                    // Touching at a segment's end does not count as a crossing; shared points and
                    // endOn deal with ends.
                    if (t <= 0 || t >= 1 || s <= 0 || s >= 1) continue;
                    const P x{p.x + t * rx, p.y + t * ry};
                    meets[a].push_back({double(i) + t, x});
                    meets[c].push_back({double(j) + s, x});
                }
            }
            // Finds ends of run e that lie close to the inside of a segment of the other run. The
            // projection works in metres because x and y units differ in size. The end is recorded
            // at the projected point, not at its own position, which pulls it onto the other road.
            const auto endOn = [&](std::size_t e, std::size_t on) {
                const auto& pe = runs[e].pts;
                const auto& po = runs[on].pts;
                for (const std::size_t k : {std::size_t{0}, pe.size() - 1}) {
                    const P p = pe[k];
                    for (std::size_t j = 0; j + 1 < po.size(); ++j) {
                        const P u = po[j], v = po[j + 1];
                        const double dx = (v.x - u.x) * kUnitX, dy = (v.y - u.y) * kUnitY;
                        const double len2 = dx * dx + dy * dy;
                        if (len2 == 0) continue;
                        const double s = ((p.x - u.x) * kUnitX * dx + (p.y - u.y) * kUnitY * dy) / len2;
                        if (s <= 0 || s >= 1) continue;
                        const P x{u.x + s * (v.x - u.x), u.y + s * (v.y - u.y)};
                        if (metresBetween(p, x) >= opt.joinMetres) continue;
                        meets[e].push_back({double(k), x});
                        meets[on].push_back({double(j) + s, x});
                    }
                }
            };
            endOn(a, c);
            endOn(c, a);
        }
    }

    // ---- nodes: meeting points joined, moved onto near mesh edges ----
    // (The ends of local lines join only each other.)
    std::vector<P> reps;
    std::vector<bool> repLocal;
    // Each meeting point takes the first representative within joinMetres, or becomes one itself.
    // Representatives are not averaged, so run order matters: with 10 metres, points at 0 and 8
    // join, but one at 16 starts a new group because it is 16 from the first.
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (Meet& m : meets[r]) {
            const bool local = lines[runs[r].line].local;
            std::size_t k = 0;
            while (k < reps.size() && (repLocal[k] != local || metresBetween(reps[k], m.p) >= opt.joinMetres)) ++k;
            if (k == reps.size()) {
                reps.push_back(m.p);
                repLocal.push_back(local);
            }
            m.rep = k;
        }
    std::vector<std::uint32_t> repNode;
    for (std::size_t k = 0; k < reps.size(); ++k) {
        P p = reps[k];
        if (repLocal[k]) {
            // Local ends are only kept off the inner detailed edges; they are not drawn onto
            // secondary edges as the other nodes are.
            repNode.push_back(b.node(offDetailEdges(p, true, true, w, h)));
            continue;
        }
        // The nearest secondary edge in either direction, with the distances below in metres to
        // compare against edgeMetres.
        const double kx = std::round(p.x / kSecondaryUnits), ky = std::round(p.y / kSecondaryUnits);
        const double ex = std::abs(p.x - kx * kSecondaryUnits) * kUnitX, ey = std::abs(p.y - ky * kSecondaryUnits) * kUnitY;
        const bool nearX = ex < opt.edgeMetres, nearY = ey < opt.edgeMetres;
        if (nearX && nearY) {
            // Near a corner: onto the nearer edge, away from the other one.
            if (ex <= ey) {
                p.x = kx * kSecondaryUnits;
                // One unit more than edgeMetres, on the side where the point already was, so the
                // node ends up clear of the corner.
                p.y = ky * kSecondaryUnits + (p.y >= ky * kSecondaryUnits ? 1 : -1) * (opt.edgeMetres / kUnitY + 1);
            } else {
                p.y = ky * kSecondaryUnits;
                p.x = kx * kSecondaryUnits + (p.x >= kx * kSecondaryUnits ? 1 : -1) * (opt.edgeMetres / kUnitX + 1);
            }
        } else if (nearX) {
            p.x = kx * kSecondaryUnits;
        } else if (nearY) {
            p.y = ky * kSecondaryUnits;
        }
        p.x = std::clamp(p.x, 0.0, w);
        p.y = std::clamp(p.y, 0.0, h);
        // A coordinate just placed on a secondary edge must stay there, so only the other one may
        // be moved off.
        repNode.push_back(b.node(offDetailEdges(p, !nearX, !nearY, w, h)));
    }

    // ---- each run as a sequence of nodes and shape points, split at secondary mesh edges ----
    struct Item {
        // With node set, this is a node and p is its position; without it, p is a plain shape
        // point.
        RoadNode p;
        std::optional<std::uint32_t> node;
    };
    RoadLineGraph out;
    RoadGraph& g = out.graph;
    g.frame = frame;
    // Runs parallel to g.roads and has to grow with it, since halving a road looks its line up
    // here.
    std::vector<std::size_t> roadLine;  // per graph road, its line
    out.lineRoads.resize(lines.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        auto& ms = meets[r];
        // Ordering by s lets the loop below merge the meeting points and the run's own points in
        // one pass.
        std::sort(ms.begin(), ms.end(), [](const Meet& x, const Meet& y) { return x.s < y.s; });
        std::vector<Item> items;
        std::size_t next = 0;
        const auto& pts = runs[r].pts;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            bool vertexIsMeet = false;
            // Emits the meeting points up to vertex i, so a crossing between two vertices lands
            // between them. A meeting point at the vertex itself replaces it, and the vertex is
            // not repeated as a shape point.
            for (; next < ms.size() && ms[next].s <= double(i) + 1e-9; ++next) {
                if (std::abs(ms[next].s - double(i)) < 1e-9) vertexIsMeet = true;
                const std::uint32_t n = repNode[ms[next].rep];
                items.push_back({b.nodes[n], n});
            }
            if (!vertexIsMeet)
                items.push_back({{static_cast<std::int32_t>(std::lround(pts[i].x)), static_cast<std::int32_t>(std::lround(pts[i].y))}, {}});
        }
        // One visit of a node: what lies between two visits of it goes.
        std::vector<Item> seq;
        for (const Item& it : items) {
            if (it.node) {
                // Looks only at the latest node. Items N1, p, q, N1, N2 become N1, N2, while a
                // return to N1 by way of another node is kept as a real loop.
                auto last = std::find_if(seq.rbegin(), seq.rend(), [](const Item& x) { return x.node.has_value(); });
                if (last != seq.rend() && *last->node == *it.node) {
                    seq.erase(last.base(), seq.end());
                    continue;
                }
            }
            seq.push_back(it);
        }
        // Shape points near a node, or repeating the point before, go.
        std::vector<Item> clean;
        for (const Item& it : seq) {
            if (!it.node) {
                bool nearNode = false;
                for (const Item& n : seq)
                    if (n.node && metresBetween(n.p, it.p) < opt.joinMetres) nearNode = true;
                if (nearNode) continue;
                // A shape point that rounds onto a secondary edge becomes a node, because the loop
                // that cuts segments only finds edges strictly between their ends.
                if (it.p.x % kSecondaryUnits == 0 || it.p.y % kSecondaryUnits == 0) {
                    clean.push_back({b.nodes[b.node(it.p)], b.node(it.p)});
                    continue;
                }
            }
            if (!clean.empty() && same(clean.back().p, it.p) && !it.node && !clean.back().node) continue;
            clean.push_back(it);
        }
        // Nodes where the line crosses a secondary mesh edge.
        std::vector<Item> split;
        for (std::size_t i = 0; i < clean.size(); ++i) {
            if (i > 0) {
                const RoadNode a = clean[i - 1].p, c = clean[i].p;
                std::vector<std::pair<double, RoadNode>> cuts;
                const auto along = [&](bool xLine) {
                    const std::int32_t p = xLine ? a.x : a.y, q = xLine ? c.x : c.y;
                    const std::int32_t lo = std::min(p, q), hi = std::max(p, q);
                    // Edges strictly inside the segment: from 0.5 to 2.5 mesh widths it cuts at 1
                    // and 2. An end lying on an edge makes no cut, as it is already a node.
                    for (std::int32_t k = lo / kSecondaryUnits + 1; k * kSecondaryUnits < hi; ++k) {
                        const double t = double(k * kSecondaryUnits - p) / double(q - p);
                        const std::int32_t other =
                            static_cast<std::int32_t>(std::lround(xLine ? a.y + t * (c.y - a.y) : a.x + t * (c.x - a.x)));
                        cuts.push_back({t, xLine ? RoadNode{k * kSecondaryUnits, other} : RoadNode{other, k * kSecondaryUnits}});
                    }
                };
                along(true);
                along(false);
                // Cuts on x and y edges were gathered separately and have to follow the direction
                // of travel before they become nodes.
                std::sort(cuts.begin(), cuts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
                for (const auto& [t, p] : cuts) {
                    const std::uint32_t n = b.node(p);
                    // Neighbouring cuts can round to the same node, which would otherwise make a
                    // road of no length.
                    if (!split.empty() && split.back().node == n) continue;
                    split.push_back({b.nodes[n], n});
                }
            }
            if (clean[i].node && !split.empty() && split.back().node == clean[i].node) continue;
            split.push_back(clean[i]);
        }
        // The roads between consecutive nodes.
        std::optional<std::size_t> from;
        for (std::size_t i = 0; i < split.size(); ++i) {
            if (!split[i].node) continue;
            if (from) {
                Road road;
                road.from = *split[*from].node;
                road.to = *split[i].node;
                road.roadClass = lines[runs[r].line].roadClass;
                road.highway = lines[runs[r].line].highway;
                road.local = lines[runs[r].line].local;
                for (std::size_t k = *from + 1; k < i; ++k) road.shape.push_back(split[k].p);
                // Recorded before the push, so the size is the new road's index. Roads run in the
                // direction of their line, hence true.
                out.lineRoads[runs[r].line].push_back({static_cast<std::uint32_t>(g.roads.size()), true});
                g.roads.push_back(std::move(road));
                roadLine.push_back(runs[r].line);
            }
            from = i;
        }
    }

    // ---- long roads halved, short ones dropped with their nodes joined ----
    std::vector<bool> dropped(g.roads.size(), false);
    for (std::size_t r = 0; r < g.roads.size(); ++r) {
        if (dropped[r]) continue;
        const std::vector<RoadNode> line = lineOf(b.nodes, g.roads[r]);
        const double m = roadMetres(line);
        if (m <= opt.maxRoadMetres && g.roads[r].from != g.roads[r].to) continue;
        // Halving this would leave pieces under 30 metres. A loop of 60 metres or more is halved
        // even when it is short enough, so that no road starts and ends at the same node.
        if (m < 2 * kShortestRoadMetres) {
            dropped[r] = true;
            continue;
        }
        // The point half way along.
        double walked = 0;
        std::size_t k = 0;
        // Stops at the last segment at the latest. For segments of 100 and 300 metres half is 200,
        // so k ends at 1 with 100 walked, and t is 100 / 300.
        for (; k + 2 < line.size(); ++k) {
            const double d = metresBetween(line[k], line[k + 1]);
            if (walked + d >= m / 2) break;
            walked += d;
        }
        const double t = (m / 2 - walked) / metresBetween(line[k], line[k + 1]);
        const RoadNode mid{static_cast<std::int32_t>(std::lround(line[k].x + t * (line[k + 1].x - line[k].x))),
                           static_cast<std::int32_t>(std::lround(line[k].y + t * (line[k + 1].y - line[k].y)))};
        const std::uint32_t n = b.node(mid);
        Road second = g.roads[r];
        second.from = n;
        // Points after segment k go to the second half, and those up to its start stay with the
        // first. line is a copy, so replacing the shapes does not disturb it.
        second.shape.assign(line.begin() + static_cast<std::ptrdiff_t>(k) + 1, line.end() - 1);
        g.roads[r].to = n;
        g.roads[r].shape.assign(line.begin() + 1, line.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        // The new node may have rounded onto a neighbouring shape point, which would then repeat
        // it.
        for (auto* s : {&g.roads[r].shape, &second.shape})
            s->erase(std::remove_if(s->begin(), s->end(), [&](const RoadNode& p) { return same(p, b.nodes[n]); }), s->end());
        // The second half follows the first in its line.
        auto& lr = out.lineRoads[roadLine[r]];
        const auto at = std::find(lr.begin(), lr.end(), DirectedRoad{static_cast<std::uint32_t>(r), true});
        lr.insert(at + 1, DirectedRoad{static_cast<std::uint32_t>(g.roads.size()), true});
        g.roads.push_back(std::move(second));
        roadLine.push_back(roadLine[r]);
        dropped.push_back(false);
        // At index 0 this wraps round and the loop's increment brings it back. The second half
        // sits at the end of g.roads and is reached later in the same loop.
        --r;  // the first half again
    }
    // Repeated until nothing changes, because moving a road's end to another node can make that
    // road too short or turn it into a loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t r = 0; r < g.roads.size(); ++r) {
            if (dropped[r]) continue;
            Road& road = g.roads[r];
            if (road.from != road.to && roadMetres(lineOf(b.nodes, road)) >= kShortestRoadMetres) continue;
            dropped[r] = true;
            changed = true;
            // A loop has no second node to join, and a local road goes without pulling its ends
            // together.
            if (road.from == road.to || road.local) continue;
            // The node on a mesh edge stays.
            const bool keepTo = onSecondaryEdge(b.nodes[road.to]) && !onSecondaryEdge(b.nodes[road.from]);
            const std::uint32_t keep = keepTo ? road.to : road.from, gone = keepTo ? road.from : road.to;
            // Everything that ended at the node given up now ends at the kept one. The node itself
            // remains in the list without roads, so other indices stay valid.
            for (std::size_t o = 0; o < g.roads.size(); ++o) {
                if (dropped[o]) continue;
                Road& other = g.roads[o];
                if (other.from == gone) other.from = keep;
                if (other.to == gone) other.to = keep;
                auto& s = other.shape;
                s.erase(std::remove_if(s.begin(), s.end(), [&](const RoadNode& p) { return same(p, b.nodes[keep]); }), s.end());
            }
        }
    }

    // ---- no road along a detailed mesh edge or through a detailed mesh corner ----
    for (std::size_t r = 0; r < g.roads.size(); ++r) {
        if (dropped[r]) continue;
        Road& road = g.roads[r];
        for (RoadNode& p : road.shape)
            if (p.x % kDetailUnits == 0 && p.y % kDetailUnits == 0) ++p.x;
        // Each pass adds at most one bend and then checks the changed line from the start, since a
        // bend can lead to another. The limit of 64 guarantees an end.
        for (int guard = 0; guard < 64; ++guard) {
            const std::vector<RoadNode> line = lineOf(b.nodes, road);
            // The line has the from node in front of the shape, so shape index i falls between
            // line points i and i + 1.
            std::optional<std::pair<std::size_t, RoadNode>> bend;  // insert before shape index
            for (std::size_t i = 0; i + 1 < line.size() && !bend; ++i) {
                const RoadNode a = line[i], c = line[i + 1];
                const RoadNode mid{(a.x + c.x) / 2, (a.y + c.y) / 2};
                if (a.x == c.x && a.x % kDetailUnits == 0) {
                    // The bend goes east or north, except on the frame's far edges, where that
                    // would leave the frame.
                    const int dx = (a.x % kSecondaryUnits == 0 && a.x == b.width) ? -2 : 2;
                    bend = {{i, {mid.x + dx, mid.y}}};
                    break;
                }
                if (a.y == c.y && a.y % kDetailUnits == 0) {
                    const int dy = (a.y % kSecondaryUnits == 0 && a.y == b.height) ? -2 : 2;
                    bend = {{i, {mid.x, mid.y + dy}}};
                    break;
                }
                const auto check = [&](bool xLine) {
                    const std::int32_t p = xLine ? a.x : a.y, q = xLine ? c.x : c.y;
                    const std::int32_t lo = std::min(p, q), hi = std::max(p, q);
                    for (std::int32_t k = lo / kDetailUnits + 1; k * kDetailUnits < hi; ++k) {
                        const double t = double(k * kDetailUnits - p) / double(q - p);
                        const std::int32_t other =
                            static_cast<std::int32_t>(std::lround(xLine ? a.y + t * (c.y - a.y) : a.x + t * (c.x - a.x)));
                        // The segment crosses an edge at a corner once rounded to whole units. The
                        // added point lies on the same edge, three units past the corner, and
                        // takes the road through there instead.
                        if (other % kDetailUnits == 0) {
                            const RoadNode at = xLine ? RoadNode{k * kDetailUnits, other + 3} : RoadNode{other + 3, k * kDetailUnits};
                            bend = {{i, at}};
                            return;
                        }
                    }
                };
                check(true);
                if (!bend) check(false);
            }
            if (!bend) break;
            road.shape.insert(road.shape.begin() + static_cast<std::ptrdiff_t>(bend->first), bend->second);
        }
    }

    // ---- the graph without the dropped roads ----
    std::vector<std::uint32_t> index(g.roads.size(), 0);
    std::vector<Road> kept;
    for (std::size_t r = 0; r < g.roads.size(); ++r) {
        if (dropped[r]) continue;
        index[r] = static_cast<std::uint32_t>(kept.size());
        kept.push_back(std::move(g.roads[r]));
    }
    // Lines keep the order of their remaining roads, though neighbours in the list may no longer
    // touch.
    for (auto& lr : out.lineRoads) {
        std::vector<DirectedRoad> k;
        for (const DirectedRoad& d : lr)
            if (!dropped[d.road]) k.push_back({index[d.road], true});
        lr = std::move(k);
    }
    g.roads = std::move(kept);
    g.nodes = b.nodes;

    // ---- the middle level along the highways and their toll gates ----
    std::vector<std::set<std::uint32_t>> highwayAt(g.nodes.size()), otherAt(g.nodes.size());
    for (std::uint32_t r = 0; r < g.roads.size(); ++r)
        for (const std::uint32_t n : {g.roads[r].from, g.roads[r].to})
            if (!g.roads[r].local) (g.roads[r].highway ? highwayAt : otherAt)[n].insert(r);
    for (std::uint32_t n = 0; n < g.nodes.size(); ++n)
        if (!highwayAt[n].empty() && !otherAt[n].empty()) out.interchanges.push_back(n);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        if (!lines[li].highway) continue;
        const auto& lr = out.lineRoads[li];
        std::vector<DirectedRoad> chain;
        // Stores the chain twice, once along the line and once against it: roads 4, 5 come back as
        // 5, 4 with forward false. Does nothing on an empty chain, so it can be called freely.
        const auto close = [&] {
            if (chain.empty()) return;
            std::vector<DirectedRoad> back(chain.rbegin(), chain.rend());
            for (DirectedRoad& d : back) d.forward = false;
            g.upperLinks.push_back({1, chain});
            g.upperLinks.push_back({1, back});
            chain.clear();
        };
        for (std::size_t k = 0; k < lr.size(); ++k) {
            // A cut at the frame or a dropped road can leave a gap, and a chain must not jump
            // across it.
            if (!chain.empty() && g.roads[chain.back().road].to != g.roads[lr[k].road].from) close();
            chain.push_back(lr[k]);
            const std::uint32_t end = g.roads[lr[k].road].to;
            // A chain also ends where an ordinary road joins, and where the highway stops or
            // branches, that is, where other than two highway roads meet.
            if (!otherAt[end].empty() || highwayAt[end].size() != 2) close();
        }
        close();
    }
    for (const std::uint32_t n : out.interchanges) g.middleInterchanges.insert(n);
    std::vector<std::uint32_t> gates = out.interchanges;
    // Ordered from west to east, then south to north, so gate numbers follow position and not the
    // order in which nodes were made.
    std::sort(gates.begin(), gates.end(), [&](std::uint32_t x, std::uint32_t y) {
        return std::make_pair(g.nodes[x].x, g.nodes[x].y) < std::make_pair(g.nodes[y].x, g.nodes[y].y);
    });
    for (std::size_t i = 0; i < gates.size(); ++i)
        g.tollGates.push_back({gates[i], plat::Sjis("第") + std::to_string(i + 1) + plat::Sjis("料金所")});
    // Starts with no fare anywhere; the loop skips equal gates, so the diagonal keeps that value.
    g.tollFares.assign(gates.size(), std::vector<std::uint16_t>(gates.size(), kNoFare));
    for (std::size_t x = 0; x < gates.size(); ++x)
        for (std::size_t y = 0; y < gates.size(); ++y) {
            if (x == y) continue;
            const double km = metresBetween(g.nodes[gates[x]], g.nodes[gates[y]]) / 1000;
            // Fares are stored in tens and use the straight distance between the gates, so both
            // directions cost the same. A base of 150 and 25 per km over 10 km give 400, stored as
            // 40.
            g.tollFares[x][y] = static_cast<std::uint16_t>(std::lround((opt.fareBase + opt.farePerKm * km) / 10));
        }
    if (!gates.empty()) g.tollLineName = plat::Sjis(opt.tollLineName);
    return out;
}

}  // namespace datakit
