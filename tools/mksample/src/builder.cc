/*
 * Turns a parsed description into the map blocks of the sample set and packs them for the two
 * output forms. Geographic points become plane coordinates in absolute units, features become
 * shapes (grids are expanded into street runs and block squares), and each mesh of a level's cover
 * then cuts out the shapes that reach it. buildSample keeps every mesh both as a structured block
 * and as its encoded bytes. addAddressAreas may then extend the area blocks and encode them again,
 * so it has to run before imageDataSet or directoryDataSet, which copy the bytes as they stand.
 * streetLines builds the same shapes afresh and returns the streets in degrees.
 */
#include "builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "datakit/mesh_code.h"
#include "datakit/mesh_cut.h"
#include "datakit/search_address_map.h"

namespace mksample {
namespace {

using datakit::PlanePath;
using datakit::PlanePoint;
using datakit::PlaneRect;

// Lengths in the description are metres, positions are degrees. These two factors join them; the
// longitude one holds at the equator only and shrinks with the cosine of the latitude.
constexpr double kMetresPerDegreeLat = 110574.0;
constexpr double kMetresPerDegreeLonAtEquator = 111320.0;
constexpr std::size_t kMaxGroupElements = 1000;   // an area group counts its elements in 10 bits
constexpr std::uint16_t kRoadPointLimit = 1023;   // road points keep 10 bits

// Latitude is counted from the south pole, so y stays non-negative from -90 degrees up: latitude
// 35 gives 125 times kAbsPerDegreeY. streetLines undoes exactly this mapping, so the two must
// change together.
PlanePoint absOf(GeoPoint p) { return {p.lon * kAbsPerDegreeX, (p.lat + 90.0) * kAbsPerDegreeY}; }

// Absolute units per metre east and north at a latitude.
double absPerMetreX(double lat) {
    // A degree of longitude covers fewer metres away from the equator, so a metre takes more
    // units: at latitude 60 the cosine is 0.5 and the result is twice that at the equator.
    return kAbsPerDegreeX / (kMetresPerDegreeLonAtEquator * std::cos(lat * std::numbers::pi / 180.0));
}
double absPerMetreY() { return kAbsPerDegreeY / kMetresPerDegreeLat; }

// Axis-aligned bounds, used to discard shapes cheaply before the exact geometry tests.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Touching edges count as meeting. This is only a coarse filter: a shape that passes may still
    // yield nothing when it is cut.
    bool meets(const PlaneRect& r) const { return x0 <= r.x1 && x1 >= r.x0 && y0 <= r.y1 && y1 >= r.y0; }
};

// The path must hold at least one point, as the box starts from the first one rather than from
// zero, which would stretch it to the origin.
Box boundsOf(const PlanePath& p) {
    Box b{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const PlanePoint& q : p) {
        b.x0 = std::min(b.x0, q.x);
        b.y0 = std::min(b.y0, q.y);
        b.x1 = std::max(b.x1, q.x);
        b.y1 = std::max(b.y1, q.y);
    }
    return b;
}

// A feature as shapes on the plane of absolute units.
struct Shape {
    // Borrowed from the description's feature list, so that list must outlive the shapes and must
    // not be reallocated while they are in use.
    const Feature* f = nullptr;
    PlanePath path;   // polygon ring, polyline or the single point
    Box bounds;
};

// A polygon `width` metres wide along a centreline: each side offset by half the width along
// the mean normal of the two segments at each point.
PlanePath stripRing(const Feature& f) {
    PlanePath line;
    for (const GeoPoint& g : f.points) line.push_back(absOf(g));
    // One latitude, that of the first point, sets the scale for the whole strip.
    const double lat = f.points[0].lat;
    const double kx = absPerMetreX(lat), ky = absPerMetreY();
    PlanePath left, right;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The direction at a point runs from its previous to its next neighbour; at either end the
        // point stands in for the missing one. For metres (0,0), (100,0), (100,100) and width 20,
        // the middle direction is (0.71,0.71), which puts the left point near (92.9,7.1) and the
        // right one near (107.1,-7.1).
        const PlanePoint a = line[i == 0 ? 0 : i - 1];
        const PlanePoint b = line[i + 1 < line.size() ? i + 1 : i];
        // Direction in metres, so that the width is the same whatever the heading.
        double dx = (b.x - a.x) / kx, dy = (b.y - a.y) / ky;
        const double len = std::hypot(dx, dy);
        // Coinciding neighbours give no direction and would divide by zero. Skipping the point
        // drops it from both sides, so left and right stay paired.
        if (len == 0) continue;
        dx /= len;
        dy /= len;
        const double h = f.width / 2;
        left.push_back({line[i].x - dy * h * kx, line[i].y + dx * h * ky});
        right.push_back({line[i].x + dy * h * kx, line[i].y - dx * h * ky});
    }
    // Going out along the left side and back along the right gives one outline, L0 L1 R1 R0 for
    // two points. The first point is not repeated at the end, so code that walks the edges has to
    // wrap around.
    PlanePath ring = left;
    ring.insert(ring.end(), right.rbegin(), right.rend());
    return ring;
}

// Both ends of a range are inclusive: 2-3 and 3-5 share level 3, while 0-1 and 2-3 share none.
bool overlaps(const LevelRange& a, const LevelRange& b) { return a.first <= b.last && b.first <= a.last; }

// Whether p lies in an area or strip that comes before a street or block grid in the
// description and shares a level with it: the grid keeps out of those.
bool keptOut(const std::vector<Shape>& polygons, const Feature& grid, PlanePoint p) {
    // The order test uses the feature's line in the description, not its place in the list, so the
    // caller can pass all polygons at once. The box comparison spares the ring test for distant
    // polygons.
    for (const Shape& s : polygons) {
        if (s.f->line > grid.line || !overlaps(s.f->levels, grid.levels)) continue;
        if (p.x < s.bounds.x0 || p.x > s.bounds.x1 || p.y < s.bounds.y0 || p.y > s.bounds.y1) continue;
        if (datakit::insideRing(s.path, p)) return true;
    }
    return false;
}

// Each segment's ends must lie on different sides of the other's line, told by the sign of a cross
// product. A zero sign passes too, so an end that just touches counts. For (0,0)-(2,2) against
// (0,2)-(2,0) the signs are +1 and -1 both ways, so they cross.
bool segmentsCross(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d) {
    const auto side = [](PlanePoint p, PlanePoint q, PlanePoint r) {
        const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return (v > 0) - (v < 0);
    };
    return side(a, b, c) * side(a, b, d) <= 0 && side(c, d, a) * side(c, d, b) <= 0;
}

// Whether a block square touches an area or strip that keeps the grid out: a corner of either
// lies inside the other, or their edges cross (a river narrower than a block may pass between
// the block's corners and its centre).
bool squareKeptOut(const std::vector<Shape>& polygons, const Feature& grid, const PlanePath& square) {
    const Box sb = boundsOf(square);
    for (const Shape& s : polygons) {
        if (s.f->line > grid.line || !overlaps(s.f->levels, grid.levels)) continue;
        if (sb.x1 < s.bounds.x0 || sb.x0 > s.bounds.x1 || sb.y1 < s.bounds.y0 || sb.y0 > s.bounds.y1) continue;
        // A corner test in each direction finds containment, where no edges meet: the square
        // inside the polygon, or a small polygon inside the square. The costlier edge comparison
        // is left for last.
        for (const PlanePoint& p : square)
            if (datakit::insideRing(s.path, p)) return true;
        for (const PlanePoint& p : s.path)
            if (datakit::insideRing(square, p)) return true;
        // The modulo supplies the closing edge from the last point back to the first, in both
        // rings.
        for (std::size_t i = 0; i < s.path.size(); ++i) {
            const PlanePoint a = s.path[i], b = s.path[(i + 1) % s.path.size()];
            for (std::size_t k = 0; k < square.size(); ++k)
                if (segmentsCross(a, b, square[k], square[(k + 1) % square.size()])) return true;
        }
    }
    return false;
}

// Street segments (one per grid cell side) and block squares of a grid feature.
void gridShapes(const Feature& f, const std::vector<Shape>& polygons, std::vector<Shape>& out) {
    const PlanePoint sw = absOf({f.box.west, f.box.south});
    const PlanePoint ne = absOf({f.box.east, f.box.north});
    const double lat = (f.box.south + f.box.north) / 2;
    const double sx = f.width * absPerMetreX(lat), sy = f.width * absPerMetreY();
    // Only whole cells count: a box 1,050 m wide with 100 m cells gives nx = 10 and leaves the
    // eastern 50 m empty. The cell side, f.width in metres, must be above zero because it divides
    // here.
    const int nx = static_cast<int>((ne.x - sw.x) / sx), ny = static_cast<int>((ne.y - sw.y) / sy);
    // Takes fractional cell indices as well, which the inset block corners depend on.
    const auto at = [&](double i, double j) { return PlanePoint{sw.x + i * sx, sw.y + j * sy}; };
    const auto add = [&](PlanePath p) {
        Shape s{&f, std::move(p), {}};
        s.bounds = boundsOf(s.path);
        out.push_back(std::move(s));
    };
    if (f.type == FeatureType::Streets) {
        // Runs of consecutive cell sides that keep out of the polygons.
        const auto run = [&](auto point, int n) {
            // Joins neighbouring cell sides into one polyline and breaks it where a side's
            // midpoint is kept out. With five sides and side 2 (counted from 0) kept out, the
            // results are 0-1-2 and 3-4-5.
            PlanePath cur;
            for (int k = 0; k < n; ++k) {
                const PlanePoint a = point(k), b = point(k + 1);
                if (keptOut(polygons, f, {(a.x + b.x) / 2, (a.y + b.y) / 2})) {
                    if (cur.size() >= 2) add(cur);
                    cur.clear();
                    continue;
                }
                // The start point is stored only when a run begins; later sides share it with the
                // previous end, so no point is doubled.
                if (cur.empty()) cur.push_back(a);
                cur.push_back(b);
            }
            if (cur.size() >= 2) add(cur);
        };
        // The bounds are inclusive because n cells have n + 1 border lines: 10 by 4 cells give 5
        // lines running east and 11 running north, before any breaks.
        for (int j = 0; j <= ny; ++j) run([&](int k) { return at(k, j); }, nx);
        for (int i = 0; i <= nx; ++i) run([&](int k) { return at(i, k); }, ny);
        return;
    }
    // With a gap of 10 and a width of 100, g is 0.05: a block spans 0.05 to 0.95 of its cell, and
    // neighbouring blocks end up 10 m apart.
    const double g = f.gap / f.width / 2;  // half the gap in cells
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            PlanePath square{at(i + g, j + g), at(i + 1 - g, j + g), at(i + 1 - g, j + 1 - g), at(i + g, j + 1 - g)};
            if (squareKeptOut(polygons, f, square)) continue;
            add(std::move(square));
        }
}

std::vector<Shape> shapesOf(const Description& d) {
    // All areas and strips are converted first, since every grid is tested against the complete
    // list.
    std::vector<Shape> polygons;
    for (const Feature& f : d.features) {
        if (f.type != FeatureType::Area && f.type != FeatureType::Strip) continue;
        Shape s{&f, {}, {}};
        if (f.type == FeatureType::Strip) {
            s.path = stripRing(f);
        } else {
            for (const GeoPoint& g : f.points) s.path.push_back(absOf(g));
        }
        s.bounds = boundsOf(s.path);
        polygons.push_back(std::move(s));
    }
    std::vector<Shape> out;
    // The second pass puts the shapes in description order. The index stays in step only while
    // both passes pick out the same feature types.
    std::size_t nextPolygon = 0;
    for (const Feature& f : d.features) {
        if (f.type == FeatureType::Area || f.type == FeatureType::Strip) {
            // Copied, not moved: a later grid still tests against this polygon.
            out.push_back(polygons[nextPolygon++]);
        } else if (f.type == FeatureType::Streets || f.type == FeatureType::Blocks) {
            gridShapes(f, polygons, out);
        } else {
            Shape s{&f, {}, {}};
            for (const GeoPoint& g : f.points) s.path.push_back(absOf(g));
            s.bounds = boundsOf(s.path);
            out.push_back(std::move(s));
        }
    }
    return out;
}

// Blocks belong here because gridShapes has already turned them into closed squares; streets
// likewise arrive as polylines and are treated as roads.
bool isPolygon(const Feature& f) {
    return f.type == FeatureType::Area || f.type == FeatureType::Strip || f.type == FeatureType::Blocks;
}
bool isRoad(const Feature& f) { return f.type == FeatureType::Road || f.type == FeatureType::Streets; }

// Builds one mesh from all shapes: each is filtered by level, then by bounds, then cut to the mesh
// and converted to grid points counted from its south-west corner.
datakit::MeshBlock meshBlock(const Description& d, const std::vector<Shape>& shapes, int level,
                             std::int32_t column, std::int32_t row) {
    const int points = datakit::kLevelPoints[level];
    const double unit = kLevelUnit[level];
    const double size = points * unit;
    const PlaneRect rect{column * size, row * size, (column + 1) * size, (row + 1) * size};
    // Road points keep 10 bits: on the 4,096-point grid of level 5 they reach only part of it.
    const double roadSize = std::min<double>(points, kRoadPointLimit) * unit;
    const PlaneRect roadRect{rect.x0, rect.y0, rect.x0 + roadSize, rect.y0 + roadSize};
    const double scale = 1.0 / unit;

    datakit::MeshBlock b;
    const datakit::MeshKey key = datakit::meshKeyAt(level, 0, column, row);
    b.kind = key.kind;
    b.code = key.code;

    const auto p16 = [](int v) { return static_cast<std::uint16_t>(v); };
    datakit::AreaSection areas;
    datakit::AreaGroup ground;
    // The ground is a ring over the full mesh in a group of its own, placed ahead of the others,
    // so even a mesh that no feature reaches has an area section. Here the first point is repeated
    // to close the ring.
    datakit::AreaElement background{33, 0xFF, d.backgroundClass, 0, {}, {}, {}};
    background.points = {{0, 0}, {p16(points), 0}, {p16(points), p16(points)}, {0, p16(points)}, {0, 0}};
    ground.elements.push_back(std::move(background));
    areas.groups.push_back(std::move(ground));
    std::vector<datakit::AreaElement> polygons, lines;
    // The map's ascending key order becomes the group order of the road section below; an
    // unordered container would lose it.
    std::map<std::uint8_t, datakit::RoadGroup> roads;
    datakit::NameSection names;
    datakit::SymbolSection symbols;

    for (const Shape& s : shapes) {
        const Feature& f = *s.f;
        if (!f.levels.has(level)) continue;
        if (f.type == FeatureType::Name || f.type == FeatureType::Symbol) {
            const PlanePoint p = s.path[0];
            // West and south edges belong to the mesh, east and north edges to its neighbour, so a
            // point on a shared border is written once and not twice.
            if (p.x < rect.x0 || p.x >= rect.x1 || p.y < rect.y0 || p.y >= rect.y1) continue;
            // The clamp keeps a point just short of the far edge on the grid if rounding in the
            // multiplication lifts it to the full point count.
            const auto x = p16(std::min(points - 1, static_cast<int>((p.x - rect.x0) * scale)));
            const auto y = p16(std::min(points - 1, static_cast<int>((p.y - rect.y0) * scale)));
            if (f.type == FeatureType::Symbol) {
                symbols.records.push_back({0xFF00, x, y, f.kind, std::nullopt});
            } else {
                datakit::NameSection::Record n;
                n.code = static_cast<std::uint16_t>(0xFF00 | (f.withSymbol ? 24 : 0));
                n.x = x;
                n.y = y;
                n.kind = f.kind;
                n.text = f.text;
                names.records.push_back(std::move(n));
            }
            continue;
        }
        if (isRoad(f)) {
            if (!s.bounds.meets(roadRect)) continue;
            // A road that leaves the rectangle and returns gives several runs, each stored as its
            // own polyline. Points of a run beyond the first 5,000 are dropped.
            for (auto& run : datakit::cutPolyline(s.path, roadRect, scale)) {
                if (run.size() > 5000) run.resize(5000);
                datakit::Polyline pl;
                pl.attribute = f.attribute;
                for (const auto& m : run) pl.points.push_back({m.x, m.y});
                auto& g = roads[f.cls];
                // Set each time because the lookup may have just created the group.
                g.roadClass = f.cls;
                g.polylines.push_back(std::move(pl));
            }
            continue;
        }
        if (!s.bounds.meets(rect)) continue;
        if (isPolygon(f)) {
            auto ring = datakit::cutPolygon(s.path, rect, scale);
            // The bounds can meet the mesh while the polygon itself misses it, for example past a
            // slanting edge.
            if (ring.empty()) continue;
            datakit::AreaElement e{33, 0xFF, f.cls, f.subtype, {}, std::move(ring), {}};
            polygons.push_back(std::move(e));
        } else {  // FeatureType::Line
            for (auto& run : datakit::cutPolyline(s.path, rect, scale))
                lines.push_back(datakit::AreaElement{32, 0xFF, f.cls, f.subtype, {}, std::move(run), {}});
        }
    }
    // Polygons go in before lines, and the two never share a group. 2,500 polygons give groups of
    // 1,000, 1,000 and 500; an empty list adds none. The elements are moved out, so neither list
    // may be read afterwards.
    for (auto* list : {&polygons, &lines}) {
        for (std::size_t i = 0; i < list->size(); i += kMaxGroupElements) {
            datakit::AreaGroup g;
            const std::size_t end = std::min(list->size(), i + kMaxGroupElements);
            g.elements.assign(std::make_move_iterator(list->begin() + static_cast<std::ptrdiff_t>(i)),
                              std::make_move_iterator(list->begin() + static_cast<std::ptrdiff_t>(end)));
            areas.groups.push_back(std::move(g));
        }
    }
    b.areas = std::move(areas);
    // Unlike the areas, the road, name and symbol sections stay unset when they have no content.
    if (!roads.empty()) {
        // Groups are drawn from the last to the first: the lowest class, listed first, lies on top.
        datakit::RoadSection section;
        for (auto& [cls, g] : roads) section.groups.push_back(std::move(g));
        b.roads = std::move(section);
    }
    if (!names.records.empty()) b.names = std::move(names);
    if (!symbols.records.empty()) b.symbols = std::move(symbols);
    return b;
}

}  // namespace

Sample buildSample(const Description& d) {
    // Built once for all levels, as the shapes do not depend on the mesh; meshBlock picks those of
    // its level.
    const std::vector<Shape> shapes = shapesOf(d);
    Sample s;
    for (int level = 0; level < 6; ++level) {
        const auto& cover = d.cover[static_cast<std::size_t>(level)];
        if (!cover) continue;
        const double size = datakit::kLevelPoints[level] * kLevelUnit[level];
        const PlanePoint sw = absOf({cover->west, cover->south});
        const PlanePoint ne = absOf({cover->east, cover->north});
        const auto first = [&](double v) { return static_cast<std::int32_t>(std::floor(v / size)); };
        // Rounding up and subtracting one keeps a cover that ends exactly on a mesh border from
        // adding an extra mesh. With size 100, a cover from 250 to 400 takes meshes 2 and 3;
        // ending at 401 it also takes 4.
        const auto last = [&](double v) { return static_cast<std::int32_t>(std::ceil(v / size)) - 1; };
        for (std::int32_t row = first(sw.y); row <= last(ne.y); ++row)
            for (std::int32_t col = first(sw.x); col <= last(ne.x); ++col) {
                BuiltMesh m{level, col, row, meshBlock(d, shapes, level, col, row), {}};
                // The bytes are a snapshot of the block, so any later change to the block must
                // encode it again.
                m.bytes = datakit::writeMeshBlock(m.block);
                s.meshes.push_back(std::move(m));
                ++s.meshesPerLevel[static_cast<std::size_t>(level)];
            }
    }
    return s;
}

// Returns the number of elements placed in meshes of this sample; cells without a matching mesh
// are passed over. Groups are appended, so a second call would add them again.
std::size_t addAddressAreas(Sample& s, const datakit::SearchData& data) {
    const auto cells = datakit::addressAreaGroupsOf(datakit::addressShapesOf(data));
    std::size_t added = 0;
    for (BuiltMesh& m : s.meshes) {
        // The cells are looked up by code alone, so the kind has to be checked first.
        if (m.block.kind != datakit::kAreaBlockKind) continue;
        const auto it = cells.find(m.block.code);
        if (it == cells.end()) continue;
        if (!m.block.areas) m.block.areas.emplace();
        for (const datakit::AreaGroup& g : it->second) {
            m.block.areas->groups.push_back(g);
            added += g.elements.size();
        }
        // Without this the data sets would still carry the bytes from before the groups were
        // added.
        m.bytes = datakit::writeMeshBlock(m.block);
    }
    return added;
}

// The lines come from the same grid expansion as the map, so they have the same breaks at areas
// and strips, but they are not cut at mesh borders.
std::vector<StreetLine> streetLines(const Description& d, int level) {
    std::vector<StreetLine> out;
    for (const Shape& sh : shapesOf(d)) {
        if (sh.f->type != FeatureType::Streets || !sh.f->levels.has(level)) continue;
        StreetLine line{sh.f->cls, {}};
        for (const PlanePoint& p : sh.path) line.points.push_back({p.x / kAbsPerDegreeX, p.y / kAbsPerDegreeY - 90.0});
        out.push_back(std::move(line));
    }
    return out;
}

// Puts all meshes of all levels into a single volume, copying their bytes so that the set does not
// depend on the sample afterwards.
datakit::DataSet imageDataSet(const Sample& s) {
    datakit::DataSet set;
    datakit::Volume v;
    v.fileName = kVolumeName;
    v.infoLines = {"ORVANDEL SAMPLE TOKYO", "1.00", "1"};
    for (const BuiltMesh& m : s.meshes) v.blocks.push_back({m.block.kind, m.block.code, m.bytes});
    set.volumes.push_back(std::move(v));
    return set;
}

// The same blocks as in the image, but handed over as separate standard blocks with the volume
// list turned off.
datakit::DataSet directoryDataSet(const Sample& s) {
    datakit::DataSet set;
    set.volumeList = false;
    for (const BuiltMesh& m : s.meshes)
        set.stdBlocks.push_back({m.block.kind, m.block.code, 0, m.bytes});
    return set;
}

}  // namespace mksample
