// Figure outlines as primitives and the tests of whether two of them meet.
#include "qmfigv20/shapes.h"

#include <algorithm>
#include <cmath>

namespace qmfig {

namespace {

// Builds outline primitives (point, ellipse, polyline, polygon) and decides whether two outlines
// meet. FigShapesIntersect takes each pair of primitives, puts the lower kind first and lets
// PairMeets pick the test for that combination. The tests with lines and areas compare bounding
// boxes first, then look for containment and for crossing edges. Coordinates are 64-bit integers,
// turned into doubles for the arithmetic, and ellipse tests stretch y so that they can work on a
// circle.
struct Box {
    double l, t, r, b;
};

// Needs at least one point, since the box starts from v[0]. t is the smallest y and b the largest.
Box BoxOf(const std::vector<ShapePoint>& v) {
    Box x{double(v[0].x), double(v[0].y), double(v[0].x), double(v[0].y)};
    for (const ShapePoint& p : v) {
        x.l = std::min(x.l, double(p.x));
        x.r = std::max(x.r, double(p.x));
        x.t = std::min(x.t, double(p.y));
        x.b = std::max(x.b, double(p.y));
    }
    return x;
}
Box BoxOf(const FigShape& e) { return Box{double(e.left), double(e.top), double(e.right), double(e.bottom)}; }

// Touching counts as overlap.
bool Overlap(const Box& a, const Box& b) { return !(a.r < b.l || b.r < a.l || a.b < b.t || b.b < a.t); }

// An ellipse of radius 0 has no area, and the ellipse tests below then answer false before they
// divide by a half axis.
bool HasArea(const FigShape& e) { return e.right != e.left && e.bottom != e.top; }

double CrossOf(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

bool PointPoint(const FigShape& a, const FigShape& b) { return a.point == b.point; }

bool PointPolyline(const FigShape& p, const FigShape& l) {
    for (std::size_t k = 1; k < l.points.size(); ++k)
        if (PointOnSegment(l.points[k - 1], l.points[k], p.point)) return true;
    return false;
}

bool EllipseEllipse(const FigShape& e, const FigShape& f) {
    if (!Overlap(BoxOf(e), BoxOf(f)) || !HasArea(e) || !HasArea(f)) return false;
    const double a1 = (double(e.right) - double(e.left)) / 2, b1 = (double(e.bottom) - double(e.top)) / 2;
    const double a2 = (double(f.right) - double(f.left)) / 2, b2 = (double(f.bottom) - double(f.top)) / 2;
    if (a1 <= 0 || b1 <= 0 || a2 <= 0 || b2 <= 0) return false;
    // Two ellipses of the same proportions touch when their centres lie on an ellipse with the
    // summed half axes. Scaling dy by a / b turns that ellipse into a circle of radius a. Example:
    // half axes 10 by 20 and 5 by 10 with centres 30 apart in y give a = 15, b = 30, sy = 15, and
    // 225 <= 225 counts as meeting.
    const double a = a1 + a2, b = b1 + b2;
    const double dx = (double(f.left) + double(f.right)) / 2 - (double(e.left) + double(e.right)) / 2;
    const double dy = (double(f.top) + double(f.bottom)) / 2 - (double(e.top) + double(e.bottom)) / 2;
    const double sy = dy * a / b;
    return dx * dx + sy * sy <= a * a;
}

bool EllipsePolyline(const FigShape& e, const FigShape& l) {
    if (l.points.empty() || !HasArea(e) || !Overlap(BoxOf(e), BoxOf(l.points))) return false;
    for (std::size_t k = 1; k < l.points.size(); ++k)
        if (SegmentMeetsEllipse(l.points[k - 1], l.points[k], e)) return true;
    return false;
}

bool EllipsePolygon(const FigShape& e, const FigShape& g) {
    const std::vector<ShapePoint>& v = g.points;
    if (v.empty() || !HasArea(e) || !Overlap(BoxOf(e), BoxOf(v))) return false;
    const ShapePoint centre{(e.left + e.right) / 2, (e.top + e.bottom) / 2};
    // Catches an ellipse wholly inside the polygon, where no edge comes near its outline.
    if (PointInPolygon(v, centre)) return true;
    for (std::size_t k = 0; k < v.size(); ++k) {
        // Vertex 0 is paired with the last one, so the closing edge is tested too.
        const ShapePoint prev = v[k == 0 ? v.size() - 1 : k - 1];
        if (PointInEllipse(e, v[k]) || SegmentMeetsEllipse(prev, v[k], e)) return true;
    }
    return false;
}

// A segment of the open list a (k - 1 to k) crossing an edge of the list b, closed when asked.
bool AnyCrossing(const std::vector<ShapePoint>& a, bool closeA, const std::vector<ShapePoint>& b, bool closeB) {
    const std::size_t na = a.size(), nb = b.size();
    // Index 0 stands for the closing edge from the last point back to the first; an open list
    // starts at 1 and leaves it out.
    for (std::size_t i = closeA ? 0 : 1; i < na; ++i) {
        const ShapePoint& p1 = a[i == 0 ? na - 1 : i - 1];
        for (std::size_t j = closeB ? 0 : 1; j < nb; ++j)
            if (SegmentsCross(p1, a[i], b[j == 0 ? nb - 1 : j - 1], b[j])) return true;
    }
    return false;
}

bool PolylinePolyline(const FigShape& a, const FigShape& b) {
    return Overlap(BoxOf(a.points), BoxOf(b.points)) && AnyCrossing(a.points, false, b.points, false);
}

bool PolylinePolygon(const FigShape& l, const FigShape& g) {
    if (!Overlap(BoxOf(l.points), BoxOf(g.points))) return false;
    // A line lying wholly inside the polygon crosses no edge, so its points are tested before the
    // crossings.
    for (const ShapePoint& p : l.points)
        if (PointInPolygon(g.points, p)) return true;
    return AnyCrossing(l.points, false, g.points, true);
}

bool PolygonPolygon(const FigShape& a, const FigShape& b) {
    if (!Overlap(BoxOf(a.points), BoxOf(b.points))) return false;
    // Containment has to be tried both ways: when one polygon encloses the other, only the inner
    // one has its vertices inside, and no edges cross.
    for (const ShapePoint& p : a.points)
        if (PointInPolygon(b.points, p)) return true;
    for (const ShapePoint& p : b.points)
        if (PointInPolygon(a.points, p)) return true;
    return AnyCrossing(a.points, true, b.points, true);
}

bool Degenerate(const FigShape& s) {
    return (s.kind == SHAPE_POLYLINE && s.points.size() < 2) || (s.kind == SHAPE_POLYGON && s.points.size() < 3);
}

// p.kind <= q.kind.
bool PairMeets(const FigShape& p, const FigShape& q) {
    // The two kinds form a two-digit key, for example 2 and 4 give 24, ellipse with polygon. Only
    // ordered keys are listed, so a swapped pair such as 42 would fall to the default and never
    // meet.
    switch (p.kind * 10 + q.kind) {
    case 11: return PointPoint(p, q);
    case 12: return PointInEllipse(q, p.point);
    case 13: return PointPolyline(p, q);
    case 14: return PointInPolygon(q.points, p.point);
    case 22: return EllipseEllipse(p, q);
    case 23: return EllipsePolyline(p, q);
    case 24: return EllipsePolygon(p, q);
    case 33: return PolylinePolyline(p, q);
    case 34: return PolylinePolygon(p, q);
    case 44: return PolygonPolygon(p, q);
    default: return false;
    }
}

}  // namespace

FigShape FigShape::Point(ShapePoint p) {
    FigShape s;
    s.kind = SHAPE_POINT;
    s.point = p;
    return s;
}

FigShape FigShape::Ellipse(ShapePoint c, std::int64_t hx, std::int64_t hy) {
    FigShape s;
    s.kind = SHAPE_ELLIPSE;
    // Stored as a box around the centre; the tests recover the centre and half axes from its
    // edges.
    s.left = c.x - hx;
    s.top = c.y - hy;
    s.right = c.x + hx;
    s.bottom = c.y + hy;
    return s;
}

FigShape FigShape::Line(std::vector<ShapePoint> pts, std::int32_t kind) {
    FigShape s;
    s.kind = kind;
    s.points = std::move(pts);
    return s;
}

// Scales metres to units of the x coordinate, rounded to the nearest for positive values: 5 gives
// 72.4956, plus 0.5 is 72.9956, cut to 72.
std::int64_t HalfAxisX(std::int32_t metres) {
    return static_cast<std::int64_t>(std::trunc(double(metres) * (8192.0 / 565.0) + 0.5));
}

// The y scale differs from the x scale, so a circle on the ground is an ellipse here: 5 metres are
// 89 units in y against 72 in x.
std::int64_t HalfAxisY(std::int32_t metres) {
    return static_cast<std::int64_t>(std::trunc(double(metres) * (4096.0 / 231.0) + 0.5));
}

bool BandPolygon(ShapePoint p, ShapePoint q, std::int64_t hx, std::int64_t hy, std::vector<ShapePoint>* out) {
    if (hx == 0 || hy == 0 || p == q) return false;
    // Multiplying y by hx / hy makes the end ellipses circles of radius hx. There (gx, gy) is the
    // perpendicular to the segment with length hx, and dividing by r brings the corners back.
    // Example: from (0, 0) to (100, 0) with hx 10 and hy 20, r is 0.5 and gy is -10, so the
    // corners are (0, -20), (0, 20), (100, 20) and (100, -20).
    const double r = double(hx) / double(hy);
    const double ypr = r * double(p.y), yqr = r * double(q.y);
    const double dx = double(q.x) - double(p.x), dy = yqr - ypr;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0)) return false;
    const double gx = double(hx) * dy / len, gy = -double(hx) * dx / len;
    // To the nearest unit, halves upward (as trunc(v + 0.5) for the pair's positive values).
    auto round = [](double v) { return static_cast<std::int64_t>(std::floor(v + 0.5)); };
    *out = {{round(double(p.x) + gx), round((ypr + gy) / r)},
            {round(double(p.x) - gx), round((ypr - gy) / r)},
            {round(double(q.x) - gx), round((yqr - gy) / r)},
            {round(double(q.x) + gx), round((yqr + gy) / r)}};
    return true;
}

bool PointInEllipse(const FigShape& e, ShapePoint p) {
    if (p.x < e.left || p.x > e.right || !(p.y > e.top && p.y < e.bottom)) return false;
    const double a = (double(e.right) - double(e.left)) / 2, b = (double(e.bottom) - double(e.top)) / 2;
    if (a <= 0 || b <= 0) return false;
    const double dx = double(p.x) - (double(e.left) + double(e.right)) / 2;
    const double dy = (double(p.y) - (double(e.top) + double(e.bottom)) / 2) * a / b;
    return dx * dx + dy * dy <= a * a;
}

bool PointOnSegment(ShapePoint a, ShapePoint b, ShapePoint p) {
    if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y) ||
        p.y > std::max(a.y, b.y))
        return false;
    // Within the box, a vertical or horizontal segment holds the point already; returning here
    // also keeps the slope from dividing by zero.
    if (a.x == b.x || a.y == b.y) return true;
    const double k = (double(b.y) - double(a.y)) / (double(b.x) - double(a.x));
    // No tolerance: on (0, 0) to (10, 5), the point (4, 2) is on the segment and (4, 3) is not.
    return double(p.y) == double(a.y) + k * (double(p.x) - double(a.x));
}

bool PointInPolygon(const std::vector<ShapePoint>& v, ShapePoint p) {
    const std::size_t n = v.size();
    for (std::size_t k = 1; k < n; ++k)
        if (PointOnSegment(v[k - 1], v[k], p)) return true;
    const double x = double(p.x), y = double(p.y);
    // Counts the edges that a ray from p towards larger x crosses; an odd count means inside. The
    // comparison of y with both ends is strict on one side only, so a vertex shared by two edges
    // is not counted twice when the ray passes through it. In a square from (0, 0) to (10, 10),
    // the point (5, 5) crosses just the edge at x = 10.
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const ShapePoint& a = v[k == 0 ? n - 1 : k - 1];
        const ShapePoint& c = v[k];
        const double xp = double(a.x), yp = double(a.y), xc = double(c.x), yc = double(c.y);
        if ((y < yp) == (y < yc)) continue;  // also every horizontal edge: no division by zero
        if ((x < xp && x < xc) || ((x < xp) != (x < xc) && x - xp < (y - yp) * (xc - xp) / (yc - yp))) ++count;
    }
    return count % 2 == 1;
}

bool SegmentMeetsEllipse(ShapePoint a, ShapePoint b, const FigShape& e) {
    if (a == b) return PointInEllipse(e, a);
    const double ha = (double(e.right) - double(e.left)) / 2, hb = (double(e.bottom) - double(e.top)) / 2;
    if (ha <= 0 || hb <= 0) return false;
    const double cx = (double(e.left) + double(e.right)) / 2, cy = (double(e.top) + double(e.bottom)) / 2;
    // Moves the centre to the origin and stretches y, so the ellipse becomes a circle of radius
    // ha.
    const double x1 = double(a.x) - cx, y1 = (double(a.y) - cy) * ha / hb;
    const double x2 = double(b.x) - cx, y2 = (double(b.y) - cy) * ha / hb;
    const double theta = std::atan2(y2 - y1, x2 - x1);
    const double len = std::hypot(x2 - x1, y2 - y1);
    const double c = std::cos(theta), s = std::sin(theta);
    // The origin relative to the first end, turned by -theta.
    const double o = c * -x1 + s * -y1;
    const double l = -s * -x1 + c * -y1;
    // After the turn the segment runs from 0 to len on the x axis and the centre sits at (o, l).
    // The circle cuts that axis from o - m to o + m, and the segment meets it if the two ranges
    // overlap, which includes a segment wholly inside. Example: radius 10, ends (-20, 6) and (20,
    // 6): o = 20, m = 8, so 12 to 28 lies within 0 to 40.
    if (std::fabs(l) > ha) return false;
    const double m = std::sqrt(ha * ha - l * l);
    return o + m >= 0 && o - m <= len;
}

bool SegmentsCross(ShapePoint p1, ShapePoint p2, ShapePoint p3, ShapePoint p4) {
    if (!Overlap(BoxOf({p1, p2}), BoxOf({p3, p4}))) return false;
    const double ax = double(p2.x) - double(p1.x), ay = double(p2.y) - double(p1.y);
    const double bx = double(p4.x) - double(p3.x), by = double(p4.y) - double(p3.y);
    // A positive product puts both ends of one segment strictly on the same side of the other's
    // line. An end on the line gives 0 and passes, so touching counts. For collinear segments all
    // products are 0, and the box test above has already decided.
    if (CrossOf(ax, ay, double(p3.x) - double(p1.x), double(p3.y) - double(p1.y)) *
            CrossOf(ax, ay, double(p4.x) - double(p1.x), double(p4.y) - double(p1.y)) > 0)
        return false;
    if (CrossOf(bx, by, double(p1.x) - double(p3.x), double(p1.y) - double(p3.y)) *
            CrossOf(bx, by, double(p2.x) - double(p3.x), double(p2.y) - double(p3.y)) > 0)
        return false;
    return true;
}

bool FigShapesIntersect(const FigShapes& a, const FigShapes& b) {
    for (const FigShape& x : a) {
        for (const FigShape& y : b) {
            const FigShape& p = y.kind < x.kind ? y : x;
            const FigShape& q = y.kind < x.kind ? x : y;
            // Must come before PairMeets, because the polyline and polygon tests take the box of
            // the points and so need a first one.
            if (Degenerate(p) || Degenerate(q)) return false;
            if (PairMeets(p, q)) return true;
        }
    }
    return false;
}

}  // namespace qmfig
