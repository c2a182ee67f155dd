/*
 * Clips plane geometry to a rectangle and converts what remains to 16-bit points counted from the
 * rectangle's (x0, y0) corner. cutPolyline splits a path into the runs that lie inside, while
 * cutPolygon yields one closed ring; both use local for scaling and rounding and drop the repeated
 * points that rounding creates. insideRing is a separate test on unscaled plane points.
 */
#include "datakit/mesh_cut.h"

#include <algorithm>
#include <cmath>

namespace datakit {
namespace {

std::uint16_t coord(double v) {
    const long r = std::lround(v);
    // Clamping comes before the cast, which would otherwise wrap -1 to 65535.
    return static_cast<std::uint16_t>(std::clamp<long>(r, 0, 0xFFFF));
}

MeshPoint local(const PlaneRect& r, double scale, double x, double y) {
    return MeshPoint{coord((x - r.x0) * scale), coord((y - r.y0) * scale)};
}

bool same(const MeshPoint& a, const MeshPoint& b) { return a.x == b.x && a.y == b.y; }

void pushRun(std::vector<std::vector<MeshPoint>>& runs, std::vector<MeshPoint>& run) {
    // A run of one point has no length and is dropped; the buffer is emptied either way for the
    // next run.
    if (run.size() >= 2) runs.push_back(run);
    run.clear();
}

}  // namespace

std::vector<std::vector<MeshPoint>> cutPolyline(const PlanePath& path, const PlaneRect& r, double scale) {
    std::vector<std::vector<MeshPoint>> runs;
    std::vector<MeshPoint> run;
    bool open = false;
    const auto add = [&](const MeshPoint& m) {
        if (run.empty() || !same(run.back(), m)) run.push_back(m);
    };
    for (std::size_t i = 1; i < path.size(); ++i) {
        const PlanePoint a = path[i - 1], b = path[i];
        double t0 = 0, t1 = 1;
        const double dx = b.x - a.x, dy = b.y - a.y;
        bool inside = true;
        // Liang-Barsky: each side narrows the parameter range of the segment.
        const auto clip = [&](double p, double q) {
            // The segment is parallel to this side, so the sign of q alone tells whether it can be
            // inside, and there is no division by zero.
            if (p == 0) {
                if (q < 0) inside = false;
                return;
            }
            const double t = q / p;
            if (p < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        };
        clip(-dx, a.x - r.x0);
        clip(dx, r.x1 - a.x);
        clip(-dy, a.y - r.y0);
        clip(dy, r.y1 - a.y);
        // Equal parameters mean that the segment only touches the rectangle, for example at a
        // corner; that ends the run just as a miss does.
        if (!inside || t0 >= t1) {
            pushRun(runs, run);
            open = false;
            continue;
        }
        // A t0 above 0 means that the segment enters from outside, so its piece must not be joined
        // to the points gathered before.
        if (!open || t0 > 0) {
            pushRun(runs, run);
            open = true;
        }
        add(local(r, scale, a.x + t0 * dx, a.y + t0 * dy));
        add(local(r, scale, a.x + t1 * dx, a.y + t1 * dy));
        if (t1 < 1) {  // leaves the rectangle
            pushRun(runs, run);
            open = false;
        }
    }
    pushRun(runs, run);
    return runs;
}

std::vector<MeshPoint> cutPolygon(const PlanePath& ring, const PlaneRect& r, double scale) {
    PlanePath poly = ring;
    // Sutherland-Hodgman, one side of the rectangle at a time.
    const auto pass = [&](auto in, auto cross) {
        PlanePath out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const PlanePoint a = poly[i], b = poly[(i + 1) % poly.size()];
            // Points on the border count as inside. cross is called just for an edge with one end
            // on either side, so its divisor is not zero.
            if (in(a)) {
                out.push_back(a);
                if (!in(b)) out.push_back(cross(a, b));
            } else if (in(b)) {
                out.push_back(cross(a, b));
            }
        }
        poly = std::move(out);
    };
    const auto atX = [](double x) {
        return [x](PlanePoint a, PlanePoint b) { return PlanePoint{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    };
    const auto atY = [](double y) {
        return [y](PlanePoint a, PlanePoint b) { return PlanePoint{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    };
    pass([&](PlanePoint p) { return p.x >= r.x0; }, atX(r.x0));
    pass([&](PlanePoint p) { return p.x <= r.x1; }, atX(r.x1));
    pass([&](PlanePoint p) { return p.y >= r.y0; }, atY(r.y0));
    pass([&](PlanePoint p) { return p.y <= r.y1; }, atY(r.y1));
    std::vector<MeshPoint> out;
    for (const PlanePoint& p : poly) {
        const MeshPoint m = local(r, scale, p.x, p.y);
        if (out.empty() || !same(out.back(), m)) out.push_back(m);
    }
    while (out.size() >= 2 && same(out.front(), out.back())) out.pop_back();
    // Clipping and rounding can leave a sliver. Fewer than three points give an empty result;
    // otherwise the first point is repeated to close the ring.
    if (out.size() < 3) return {};
    out.push_back(out.front());
    return out;
}

bool insideRing(const PlanePath& ring, PlanePoint p) {
    bool in = false;
    if (ring.size() < 3) return false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const PlanePoint a = ring[i], b = ring[j];
        // Even-odd rule: the result flips at each edge crossed to the right of p. Comparing both
        // ends with the same strict test skips horizontal edges, which would divide by zero, and
        // counts a shared vertex once where the ring passes through p's height.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

}  // namespace datakit
