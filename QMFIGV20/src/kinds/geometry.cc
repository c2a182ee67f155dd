// Position texts to coordinate pairs and back, and the nearest vertex and nearest outline
// point of a polygon, in double precision.
#include <cmath>
#include <cstring>

#include "platform/text.h"
#include "qmexv20.h"
#include "qmfigv20/figures.h"

namespace qmfig {

namespace {

bool Acceptable(const BearingText& t, int (*check)(const char16_t*)) {
    const std::string s(t, strnlen(t, sizeof(BearingText)));
    const std::optional<std::u16string> w = plat::Cp932ToUtf16(s);
    return w && check(w->c_str()) != 0;
}

double Dist(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

}  // namespace

bool FigBearingToAbs(const BearingText& x, const BearingText& y, AbsolutePoint* out) {
    if (!Acceptable(x, &ExCheckBearingX) || !Acceptable(y, &ExCheckBearingY)) return false;
    BearingToAbs(out, x, y);
    return true;
}

void FigAbsToBearing(const AbsolutePoint& p, BearingPoint* out) { AbsToBearing(&p, out->x, out->y); }

std::int32_t NearestVertex(const std::vector<AbsolutePoint>& v, AbsolutePoint p) {
    std::int32_t best = -1;
    double bestDist = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double d = Dist(v[i].x, v[i].y, p.x, p.y);
        if (best < 0 || d < bestDist) {
            best = static_cast<std::int32_t>(i);
            bestDist = d;
        }
    }
    return best;
}

AbsolutePoint NearestOnSegment(AbsolutePoint a, AbsolutePoint b, AbsolutePoint p, double* dist) {
    if (a.x == b.x && a.y == b.y) {
        *dist = Dist(p.x, p.y, a.x, a.y);
        return a;
    }
    const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y, px = p.x, py = p.y;
    const double dx = x1 - x2, dy = y1 - y2;
    const double d = dx * dx + dy * dy;  // positive: the ends differ
    // Beyond either end the end itself is nearest. The side is found from the projection onto
    // the segment, not from the truncated foot, which on a steep segment can stay between the
    // ends' x while lying far beyond an end.
    const double t = ((px - x1) * (x2 - x1) + (py - y1) * (y2 - y1)) / d;
    if (t <= 0) {
        *dist = Dist(px, py, x1, y1);
        return a;
    }
    if (t >= 1) {
        *dist = Dist(px, py, x2, y2);
        return b;
    }
    // The foot of the perpendicular, cut toward zero.
    const double fx = std::trunc((px * dx * dx + x1 * dy * dy + (py - y1) * dx * dy) / d);
    const double fy = std::trunc((y1 * dx * dx + py * dy * dy + (px - x1) * dx * dy) / d);
    *dist = Dist(px, py, fx, fy);
    return AbsolutePoint{static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fy)};
}

std::int32_t NearestEdge(const std::vector<AbsolutePoint>& v, AbsolutePoint p, AbsolutePoint* at) {
    std::int32_t best = -1;
    double bestDist = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        double d = 0;
        const AbsolutePoint q = NearestOnSegment(v[i], v[(i + 1) % v.size()], p, &d);
        if (best < 0 || d < bestDist) {
            best = static_cast<std::int32_t>(i);
            bestDist = d;
            *at = q;
        }
    }
    return best;
}

}  // namespace qmfig
