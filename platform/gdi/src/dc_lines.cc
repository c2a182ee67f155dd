// Lines, polygons and rectangles.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "dc_impl.h"

namespace plat {

using gdi_detail::DcImpl;

namespace gdi_detail {

namespace {

// On-off lengths of the built-in styles, starting with "on" (see PenStyle).
std::vector<int> CosmeticPattern(PenStyle s) {
    switch (s) {
        case PenStyle::Dash:
            return {18, 6};
        case PenStyle::Dot:
            return {3, 3};
        case PenStyle::DashDot:
            return {9, 6, 3, 6};
        case PenStyle::DashDotDot:
            return {9, 3, 3, 3, 3, 3};
        default:
            return {};
    }
}

std::vector<double> GeometricPattern(const PenDesc& pd) {
    std::vector<double> out;
    if (pd.style == PenStyle::User) {
        for (std::uint32_t v : pd.userStyle) out.push_back(v);
        return out;
    }
    std::vector<int> units;
    switch (pd.style) {
        case PenStyle::Dash:
            units = {3, 1};
            break;
        case PenStyle::Dot:
            units = {1, 1};
            break;
        case PenStyle::DashDot:
            units = {3, 1, 1, 1};
            break;
        case PenStyle::DashDotDot:
            units = {3, 1, 1, 1, 1, 1};
            break;
        default:
            break;
    }
    for (int u : units) out.push_back(double(u) * pd.width);
    return out;
}

// Rounds a / n to the nearest integer, halves upward (n > 0).
std::int64_t RoundDiv(std::int64_t a, std::int64_t n) {
    std::int64_t num = 2 * a + n, den = 2 * n;
    std::int64_t q = num / den;
    if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
    return q;
}

}  // namespace

void DcImpl::drawLines(std::span<const Point> pts, bool closed) {
    const PenDesc& pd = pen.Desc();
    if (pd.style == PenStyle::Null || pts.size() < 2) return;
    if (pd.geometric) {
        geometricLines(pts, closed, pd);
    } else {
        cosmeticLines(pts, closed, pd);
    }
}

// One-pixel lines: each segment from p up to but not including q, with every pixel of the
// major axis stepped once; the style pattern runs on across the segments.
void DcImpl::cosmeticLines(std::span<const Point> pts, bool closed, const PenDesc& pd) {
    std::vector<int> pattern = CosmeticPattern(pd.style);
    std::vector<bool> on;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        for (int k = 0; k < pattern[i]; ++k) on.push_back(i % 2 == 0);
    }
    std::uint32_t px = pixel(pd.color);

    Region vis(drawable());
    if (clip) vis.Intersect(*clip);
    Rect box = vis.Bounds();
    if (box.IsEmpty()) return;
    bool simple = vis.Kind() == RegionKind::Simple;

    DibImpl* target = raster();
    if (target) {
        target->beginDirect();
    } else {
        applyClip();
        cairo_new_path(cr);
    }
    auto plot = [&](std::int64_t x, std::int64_t y) {
        if (!box.Contains(int(x), int(y))) return;
        if (!simple && !vis.Contains(int(x), int(y))) return;
        if (target) {
            target->row(int(y))[x] = px;
        } else {
            cairo_rectangle(cr, double(x), double(y), 1, 1);
        }
    };

    std::int64_t phase = 0;
    std::size_t n = pts.size();
    std::size_t segments = closed ? n : n - 1;
    for (std::size_t s = 0; s < segments; ++s) {
        const Point& p = pts[s];
        const Point& q = pts[(s + 1) % n];
        std::int64_t dx = std::int64_t(q.x) - p.x, dy = std::int64_t(q.y) - p.y;
        std::int64_t len = std::max(std::llabs(dx), std::llabs(dy));
        if (len == 0) continue;
        bool xMajor = std::llabs(dx) >= std::llabs(dy);
        // The steps whose major coordinate lies inside the visible box.
        std::int64_t major0 = xMajor ? p.x : p.y;
        std::int64_t step = (xMajor ? dx : dy) > 0 ? 1 : -1;
        std::int64_t lo = xMajor ? box.left : box.top;
        std::int64_t hi = xMajor ? box.right : box.bottom;  // exclusive
        std::int64_t i0, i1;
        if (step > 0) {
            i0 = lo - major0;
            i1 = hi - major0;
        } else {
            i0 = major0 - hi + 1;
            i1 = major0 - lo + 1;
        }
        i0 = std::max<std::int64_t>(i0, 0);
        i1 = std::min<std::int64_t>(i1, len);
        for (std::int64_t i = i0; i < i1; ++i) {
            if (!on.empty() && !on[std::size_t((phase + i) % std::int64_t(on.size()))]) continue;
            std::int64_t x, y;
            if (xMajor) {
                x = p.x + i * step;
                y = p.y + RoundDiv(i * dy, len);
            } else {
                y = p.y + i * step;
                x = p.x + RoundDiv(i * dx, len);
            }
            plot(x, y);
        }
        phase += len;
    }
    if (target) {
        target->endDirect();
    } else {
        setSource(px);
        cairo_fill(cr);
    }
}

// cairo holds coordinates in 24.8 fixed point; shapes reaching beyond this are cut to a box
// around the drawable area first.
constexpr double kCairoSafe = double(1 << 22);

namespace {

using Vec = std::pair<double, double>;

bool AllSafe(std::span<const Vec> v) {
    for (const Vec& p : v) {
        if (std::fabs(p.first) >= kCairoSafe || std::fabs(p.second) >= kCairoSafe) return false;
    }
    return true;
}

// The part of segment p-q inside the box, as parameters t0 <= t1 in [0, 1] (Liang-Barsky);
// false when it misses the box.
bool ClipSegment(const Vec& p, const Vec& q, double x0, double y0, double x1, double y1, double& t0,
                 double& t1) {
    t0 = 0;
    t1 = 1;
    double d[2] = {q.first - p.first, q.second - p.second};
    double lo[2] = {x0, y0}, hi[2] = {x1, y1}, s[2] = {p.first, p.second};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (s[axis] < lo[axis] || s[axis] > hi[axis]) return false;
            continue;
        }
        double ta = (lo[axis] - s[axis]) / d[axis], tb = (hi[axis] - s[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Sutherland-Hodgman against a box: inside the box the fill is the same under either rule.
std::vector<Vec> ClipPolygon(std::vector<Vec> poly, double x0, double y0, double x1, double y1) {
    auto clipEdge = [](const std::vector<Vec>& in, int axis, double bound, bool keepAbove) {
        std::vector<Vec> out;
        auto coord = [&](const Vec& p) { return axis == 0 ? p.first : p.second; };
        auto inside = [&](const Vec& p) {
            return keepAbove ? coord(p) >= bound : coord(p) <= bound;
        };
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Vec& a = in[i];
            const Vec& b = in[(i + 1) % in.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) {
                double t = (bound - coord(a)) / (coord(b) - coord(a));
                out.push_back(
                    {a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)});
            }
        }
        return out;
    };
    poly = clipEdge(poly, 0, x0, true);
    poly = clipEdge(poly, 0, x1, false);
    poly = clipEdge(poly, 1, y0, true);
    poly = clipEdge(poly, 1, y1, false);
    return poly;
}

}  // namespace

void DcImpl::polygonPath(std::span<const Point> points) {
    std::vector<Vec> v;
    for (const Point& p : points) v.push_back({double(p.x), double(p.y)});
    if (!AllSafe(v)) {
        Rect d = drawable();
        v = ClipPolygon(std::move(v), d.left - 16.0, d.top - 16.0, d.right + 16.0, d.bottom + 16.0);
    }
    cairo_new_path(cr);
    if (v.empty()) return;
    cairo_move_to(cr, v[0].first, v[0].second);
    for (std::size_t i = 1; i < v.size(); ++i) cairo_line_to(cr, v[i].first, v[i].second);
    cairo_close_path(cr);
}

// Polygons on bitmaps, filled span by span straight into the pixels, covering exactly the pixels
// that cairo's aliased fill covers: each row is sampled 127/256 below its top; each crossing is
// taken in cairo's 24.8 fixed point, rounded down, and held to the sides of the target; a crossing
// at x starts or ends the span at the first pixel whose centre, less 1/256, lies at or right of x;
// and a span closes only where the next crossing lies more than one pixel further on, so that
// gaps narrower than that are filled. Solid, hatch and pattern brushes. False (nothing drawn)
// where cairo has to do it: targets other than bitmaps and coordinates beyond what cairo holds.
constexpr std::int64_t kSampleY = 127;  // 24.8 fixed point below the row's top
constexpr std::int64_t kRoundX = 127;   // added to a crossing before it is cut to whole pixels

bool DcImpl::fillPolygonSpans(std::span<const Point> points, const BrushDesc& b) {
    DibImpl* target = raster();
    if (!target || b.kind == BrushKind::Null) return target != nullptr;
    for (const Point& p : points) {
        if (std::llabs(p.x) >= (1 << 22) || std::llabs(p.y) >= (1 << 22)) return false;
    }
    Region vis(drawable());
    if (clip) vis.Intersect(*clip);
    const Rect box = vis.Bounds();
    if (box.IsEmpty()) return true;
    const std::vector<Rect> rects = vis.Rects();
    const Rect area = drawable();

    const BrushRaster& r = keptBrushRaster(b);
    const bool seeThrough = b.kind == BrushKind::Hatch && bkMode == BkMode::Transparent;

    struct Edge {
        std::int64_t x0, y0, dx, dy;  // from (x0, y0) down by dy > 0 rows
        int dir;
    };
    std::vector<Edge> edges;
    int top = INT32_MAX, bottom = INT32_MIN;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = points[i];
        const Point& c = points[(i + 1) % n];
        if (a.y == c.y) continue;
        const bool down = c.y > a.y;
        const Point& hi = down ? a : c;
        const Point& lo = down ? c : a;
        edges.push_back(Edge{hi.x, hi.y, std::int64_t(lo.x) - hi.x, std::int64_t(lo.y) - hi.y, down ? 1 : -1});
        top = std::min(top, int(hi.y));
        bottom = std::max(bottom, int(lo.y));
    }
    const int y0 = std::max(top, box.top), y1 = std::min(bottom, box.bottom);
    // Edges by their top row; the active ones cross the current row, each stepping its crossing
    // down a row at a time as a quotient and remainder (exactly the rounded-down value).
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& c) { return a.y0 < c.y0; });
    struct Active {
        std::int64_t x, rem, stepQ, stepR, dy, yEnd;
        int dir;
    };
    std::vector<Active> active;
    std::size_t nextEdge = 0;
    struct Crossing {
        std::int64_t x;  // 24.8 fixed point
        int dir;
    };
    std::vector<Crossing> xs;
    auto floorDiv = [](std::int64_t num, std::int64_t den, std::int64_t* rem) {  // den > 0
        std::int64_t q = num / den;
        if (num % den != 0 && num < 0) --q;
        *rem = num - q * den;
        return q;
    };
    target->beginDirect();
    for (int y = y0; y < y1; ++y) {
        while (nextEdge < edges.size() && edges[nextEdge].y0 <= y) {
            const Edge& e = edges[nextEdge++];
            if (e.y0 + e.dy <= y) continue;
            Active a;
            // x where the row is sampled, 127/256 below its top, in 24.8 fixed point rounded
            // down.
            a.x = e.x0 * 256 + floorDiv(e.dx * (256 * (std::int64_t(y) - e.y0) + kSampleY), e.dy, &a.rem);
            a.stepQ = floorDiv(e.dx * 256, e.dy, &a.stepR);
            a.dy = e.dy;
            a.yEnd = e.y0 + e.dy;
            a.dir = e.dir;
            active.push_back(a);
        }
        // The active edges stay in the order of their crossings from row to row, nearly: an
        // insertion sort puts them back in order at little cost.
        for (std::size_t k = 1; k < active.size(); ++k) {
            const Active a = active[k];
            std::size_t j = k;
            for (; j > 0 && active[j - 1].x > a.x; --j) active[j] = active[j - 1];
            active[j] = a;
        }
        xs.clear();
        for (Active& a : active) {
            // Crossings beyond the sides of the target are taken at those sides.
            xs.push_back(Crossing{std::clamp<std::int64_t>(a.x, std::int64_t(area.left) * 256,
                                                           std::int64_t(area.right) * 256),
                                  a.dir});
            a.x += a.stepQ;
            a.rem += a.stepR;
            if (a.rem >= a.dy) {
                a.rem -= a.dy;
                ++a.x;
            }
        }
        std::erase_if(active, [&](const Active& a) { return a.yEnd <= y + 1; });
        std::uint32_t* row = target->row(y);
        auto pixelOf = [](std::int64_t x) {  // the first pixel whose centre is at or right of x
            const std::int64_t v = x + kRoundX;
            return v >= 0 ? v / 256 : -((-v + 255) / 256);
        };
        const int ty = ((y % r.th) + r.th) % r.th;
        const std::uint32_t* tileRow = r.tile.data() + std::size_t(ty) * std::size_t(r.tw);
        auto fill = [&](std::int64_t xa, std::int64_t xb) {
            if (xa >= xb) return;
            for (const Rect& c : rects) {
                if (y < c.top || y >= c.bottom) continue;
                const int fa = int(std::max<std::int64_t>(xa, c.left));
                const int fb = int(std::min<std::int64_t>(xb, c.right));
                if (fa >= fb) continue;
                if (b.kind == BrushKind::Solid) {
                    // The C library's wide-character fill is a vectorised fill of 32-bit words.
                    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
                    std::wmemset(reinterpret_cast<wchar_t*>(row + fa), wchar_t(r.tile[0]), std::size_t(fb - fa));
                    continue;
                }
                int tx = ((fa % r.tw) + r.tw) % r.tw;
                if (seeThrough) {
                    for (int x = fa; x < fb; ++x) {
                        if (b.pattern.Bit(tx, ty)) row[x] = tileRow[tx];
                        if (++tx == r.tw) tx = 0;
                    }
                    continue;
                }
                // One tile's width, then copies of what is written, doubling: the copies keep
                // the tile's phase since they move by whole tiles.
                const int first = std::min(fb - fa, r.tw);
                for (int x = fa; x < fa + first; ++x) {
                    row[x] = tileRow[tx];
                    if (++tx == r.tw) tx = 0;
                }
                for (int done = first; done < fb - fa; done *= 2) {
                    std::memcpy(row + fa + done, row + fa, sizeof(std::uint32_t) * std::size_t(std::min(done, fb - fa - done)));
                }
            }
        };
        // A span ends where the winding returns to outside, unless the next crossing falls in
        // the pixel after: a gap narrower than that is filled.
        int winding = 0;
        std::int64_t start = INT64_MIN;
        for (std::size_t k = 0; k < xs.size(); ++k) {
            const std::int64_t end = pixelOf(xs[k].x);
            winding += fillMode == FillMode::Alternate ? 1 : xs[k].dir;
            const bool inside = fillMode == FillMode::Alternate ? (winding & 1) != 0 : winding != 0;
            if (!inside) {
                const std::int64_t next = k + 1 < xs.size() ? pixelOf(xs[k + 1].x) : INT64_MAX;
                if (next > end + 1) {
                    fill(start, end);
                    start = INT64_MIN;
                }
            } else if (start == INT64_MIN) {
                start = end;
            }
        }
    }
    target->endDirect();
    return true;
}

// Wide lines: on bitmaps by the bitmap line rule (dc_wide.cc). Elsewhere cairo strokes at the
// pen width with flat dash ends and round joins; open lines are lengthened by half the width at
// both ends, which gives their square ends. Odd widths are centred on pixel centres, even widths
// on pixel edges.
void DcImpl::geometricLines(std::span<const Point> pts, bool closed, const PenDesc& pd) {
    std::vector<double> dashes = GeometricPattern(pd);
    if (!CairoExactLines() && wideLineSpans(pts, closed, pd.width, dashes, pixel(pd.color))) return;
    double w = pd.width;
    double off = pd.width % 2 == 1 ? 0.5 : 0.0;
    std::vector<Vec>& v = linePoints;
    v.clear();
    for (const Point& p : pts) {
        Vec q{p.x + off, p.y + off};
        if (v.empty() || v.back() != q) v.push_back(q);
    }
    if (closed && v.size() > 1 && v.front() == v.back()) v.pop_back();
    if (v.size() < 2) return;
    if (!closed) {
        auto extend = [&](Vec& end, const Vec& from) {
            double ex = end.first - from.first, ey = end.second - from.second;
            double l = std::hypot(ex, ey);
            end.first += ex / l * w / 2;
            end.second += ey / l * w / 2;
        };
        extend(v.front(), v[1]);
        extend(v.back(), v[v.size() - 2]);
    }
    if (AllSafe(v) && strokeSpans(v, closed, pd.width, dashes, pixel(pd.color))) return;
    applyClip();
    // cairo draws dashed one-pixel lines solid with round joins when the path runs along the
    // axes; at that width a mitred corner covers the same pixels.
    cairo_set_line_join(cr, pd.width == 1 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, 2.0);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    setSource(pixel(pd.color));
    double period = 0;
    for (double d : dashes) period += d;

    if (AllSafe(v)) {
        cairo_new_path(cr);
        cairo_move_to(cr, v[0].first, v[0].second);
        for (std::size_t i = 1; i < v.size(); ++i) cairo_line_to(cr, v[i].first, v[i].second);
        if (closed) cairo_close_path(cr);
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    // Far-reaching lines: the parts inside a box around the drawable area, each stroked with
    // the dash pattern where the whole line has it there.
    if (closed) v.push_back(v.front());
    Rect d = drawable();
    double m = w + 16;
    double bx0 = d.left - m, by0 = d.top - m, bx1 = d.right + m, by1 = d.bottom + m;
    double along = 0;
    bool open = false;  // a run is being built
    auto strokeRun = [&]() {
        if (!open) return;
        cairo_stroke(cr);
        open = false;
    };
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const Vec& p = v[i];
        const Vec& q = v[i + 1];
        double len = std::hypot(q.first - p.first, q.second - p.second);
        double t0, t1;
        if (ClipSegment(p, q, bx0, by0, bx1, by1, t0, t1)) {
            Vec a{p.first + t0 * (q.first - p.first), p.second + t0 * (q.second - p.second)};
            Vec b{p.first + t1 * (q.first - p.first), p.second + t1 * (q.second - p.second)};
            if (!open || t0 > 0) {
                strokeRun();
                cairo_new_path(cr);
                double phase = period > 0 ? std::fmod(along + t0 * len, period) : 0;
                cairo_set_dash(cr, dashes.data(), int(dashes.size()), phase);
                cairo_move_to(cr, a.first, a.second);
                open = true;
            }
            cairo_line_to(cr, b.first, b.second);
            if (t1 < 1) strokeRun();
        } else {
            strokeRun();
        }
        along += len;
    }
    strokeRun();
    cairo_set_dash(cr, nullptr, 0, 0);
}

void DcImpl::fillPath(const BrushDesc& b) {
    if (setBrushSource(b)) {
        cairo_fill(cr);
    } else {
        cairo_new_path(cr);
    }
}

// A rectangle cut down to the drawable area and a margin around it, so that cairo only sees
// coordinates it can hold; what shows is unchanged.
Rect DcImpl::nearDrawable(const Rect& r) const {
    Rect d = drawable();
    constexpr int kMargin = 16;
    return Rect{std::max(r.left, d.left - kMargin), std::max(r.top, d.top - kMargin),
                std::min(r.right, d.right + kMargin), std::min(r.bottom, d.bottom + kMargin)};
}

void DcImpl::fillRect(const Rect& rect, const BrushDesc& b) {
    Rect r = nearDrawable(rect);
    if (r.IsEmpty()) return;
    applyClip();
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    fillPath(b);
}


void DcImpl::polygonNow(std::span<const Point> points) {
    if (!fillPolygonSpans(points, brush.Desc())) {
        applyClip();
        cairo_set_fill_rule(cr, fillMode == FillMode::Alternate ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        polygonPath(points);
        fillPath(brush.Desc());
    }
    drawLines(points, true);
}

void DcImpl::rectangleNow(const Rect& rect) {
    const Rect r{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                 std::max(rect.top, rect.bottom)};
    if (r.IsEmpty()) return;
    if (pen.Desc().style == PenStyle::Null) {
        fillRect(Rect{r.left, r.top, r.right - 1, r.bottom - 1}, brush.Desc());
        return;
    }
    fillRect(r, brush.Desc());
    Point outline[4] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    drawLines(outline, true);
}

void DcImpl::frameRectNow(const Rect& rect, const BrushDesc& b) {
    Rect r = nearDrawable(rect);
    if (r.IsEmpty()) return;
    applyClip();
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    if (r.Width() > 2 && r.Height() > 2) {
        cairo_rectangle(cr, r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
    }
    fillPath(b);
}

}  // namespace gdi_detail

Point Dc::MoveTo(Point p) {
    if (impl_->recording) {
        DcCall c = impl_->call(DcOp::MoveTo);
        c.points = {p};
        impl_->record(std::move(c));
    }
    Point old = impl_->pos;
    impl_->pos = p;
    return old;
}

Point Dc::CurrentPosition() const { return impl_->pos; }

bool Dc::LineTo(Point p) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::LineTo);
        c.points = {d.pos, p};
        d.record(std::move(c));
    }
    Point from = d.pos;
    d.pos = p;
    Point seg[2] = {from, p};
    if (d.keep(DcOp::Polyline, seg)) return true;
    if (!d.canDraw()) return false;
    d.drawLines(seg, false);
    return true;
}

bool Dc::Polyline(std::span<const Point> points) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::Polyline);
        c.points.assign(points.begin(), points.end());
        d.record(std::move(c));
    }
    if (points.size() < 2) return false;
    if (d.keep(DcOp::Polyline, points)) return true;
    if (!d.canDraw()) return false;
    d.drawLines(points, false);
    return true;
}

bool Dc::Polygon(std::span<const Point> points) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::Polygon);
        c.points.assign(points.begin(), points.end());
        d.record(std::move(c));
    }
    if (points.size() < 2) return false;
    if (d.keep(DcOp::Polygon, points)) return true;
    if (!d.canDraw()) return false;
    d.polygonNow(points);
    return true;
}

bool Dc::Rectangle(const Rect& rect) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::Rectangle);
        c.rect = rect;
        d.record(std::move(c));
    }
    if (d.keep(DcOp::Rectangle, {}, rect)) return true;
    if (!d.canDraw()) return false;
    d.rectangleNow(rect);
    return true;
}

bool Dc::FillRect(const Rect& rect, const Brush& brush) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::FillRect);
        c.rect = rect;
        c.brush = brush.Desc();
        d.record(std::move(c));
    }
    if (d.keep(DcOp::FillRect, {}, rect, &brush)) return true;
    if (!d.canDraw()) return false;
    d.fillRect(rect, brush.Desc());
    return true;
}

bool Dc::FrameRect(const Rect& rect, const Brush& brush) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::FrameRect);
        c.rect = rect;
        c.brush = brush.Desc();
        d.record(std::move(c));
    }
    if (d.keep(DcOp::FrameRect, {}, rect, &brush)) return true;
    if (!d.canDraw()) return false;
    d.frameRectNow(rect, brush.Desc());
    return true;
}

}  // namespace plat
