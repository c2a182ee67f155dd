// Lines, polygons and rectangles.
#include <algorithm>
#include <cmath>

#include "dc_impl.h"

namespace plat {

using gdi_detail::DcImpl;

namespace gdi_detail {

namespace {

// On-off lengths of the built-in styles, starting with "on" (see PenStyle).
std::vector<int> CosmeticPattern(PenStyle s) {
    switch (s) {
        case PenStyle::Dash: return {18, 6};
        case PenStyle::Dot: return {3, 3};
        case PenStyle::DashDot: return {9, 6, 3, 6};
        case PenStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
        default: return {};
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
        case PenStyle::Dash: units = {3, 1}; break;
        case PenStyle::Dot: units = {1, 1}; break;
        case PenStyle::DashDot: units = {3, 1, 1, 1}; break;
        case PenStyle::DashDotDot: units = {3, 1, 1, 1, 1, 1}; break;
        default: break;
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

// Wide lines: cairo strokes at the pen width with flat dash ends and round joins; open lines
// are lengthened by half the width at both ends, which gives their square ends. Odd widths are
// centred on pixel centres, even widths on pixel edges.
void DcImpl::geometricLines(std::span<const Point> pts, bool closed, const PenDesc& pd) {
    double w = pd.width;
    double off = pd.width % 2 == 1 ? 0.5 : 0.0;
    std::vector<std::pair<double, double>> v;
    for (const Point& p : pts) {
        std::pair<double, double> q{p.x + off, p.y + off};
        if (v.empty() || v.back() != q) v.push_back(q);
    }
    if (closed && v.size() > 1 && v.front() == v.back()) v.pop_back();
    if (v.size() < 2) return;
    if (!closed) {
        auto extend = [&](std::pair<double, double>& end, const std::pair<double, double>& from) {
            double ex = end.first - from.first, ey = end.second - from.second;
            double l = std::hypot(ex, ey);
            end.first += ex / l * w / 2;
            end.second += ey / l * w / 2;
        };
        extend(v.front(), v[1]);
        extend(v.back(), v[v.size() - 2]);
    }
    applyClip();
    cairo_new_path(cr);
    cairo_move_to(cr, v[0].first, v[0].second);
    for (std::size_t i = 1; i < v.size(); ++i) cairo_line_to(cr, v[i].first, v[i].second);
    if (closed) cairo_close_path(cr);
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // cairo draws dashed one-pixel lines solid with round joins when the path runs along the
    // axes; at that width a mitred corner covers the same pixels.
    cairo_set_line_join(cr, pd.width == 1 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, 2.0);
    std::vector<double> dashes = GeometricPattern(pd);
    cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
    setSource(pixel(pd.color));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void DcImpl::fillPath(const BrushDesc& b) {
    if (setBrushSource(b)) {
        cairo_fill(cr);
    } else {
        cairo_new_path(cr);
    }
}

void DcImpl::fillRect(const Rect& r, const BrushDesc& b) {
    if (r.IsEmpty()) return;
    applyClip();
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    fillPath(b);
}

}  // namespace gdi_detail

namespace {
Rect Ordered(const Rect& r) {
    return Rect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}
}  // namespace

Point Dc::MoveTo(Point p) {
    DcCall c = impl_->call(DcOp::MoveTo);
    c.points = {p};
    impl_->record(std::move(c));
    Point old = impl_->pos;
    impl_->pos = p;
    return old;
}

Point Dc::CurrentPosition() const { return impl_->pos; }

bool Dc::LineTo(Point p) {
    DcImpl& d = *impl_;
    DcCall c = d.call(DcOp::LineTo);
    c.points = {d.pos, p};
    d.record(std::move(c));
    Point from = d.pos;
    d.pos = p;
    if (!d.canDraw()) return false;
    Point seg[2] = {from, p};
    d.drawLines(seg, false);
    return true;
}

bool Dc::Polyline(std::span<const Point> points) {
    DcImpl& d = *impl_;
    DcCall c = d.call(DcOp::Polyline);
    c.points.assign(points.begin(), points.end());
    d.record(std::move(c));
    if (points.size() < 2 || !d.canDraw()) return false;
    d.drawLines(points, false);
    return true;
}

bool Dc::Polygon(std::span<const Point> points) {
    DcImpl& d = *impl_;
    DcCall c = d.call(DcOp::Polygon);
    c.points.assign(points.begin(), points.end());
    d.record(std::move(c));
    if (points.size() < 2 || !d.canDraw()) return false;
    d.applyClip();
    cairo_new_path(d.cr);
    cairo_set_fill_rule(d.cr, d.fillMode == FillMode::Alternate ? CAIRO_FILL_RULE_EVEN_ODD
                                                                : CAIRO_FILL_RULE_WINDING);
    cairo_move_to(d.cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(d.cr, points[i].x, points[i].y);
    cairo_close_path(d.cr);
    d.fillPath(d.brush.Desc());
    d.drawLines(points, true);
    return true;
}

bool Dc::Rectangle(const Rect& rect) {
    DcImpl& d = *impl_;
    DcCall c = d.call(DcOp::Rectangle);
    c.rect = rect;
    d.record(std::move(c));
    if (!d.canDraw()) return false;
    Rect r = Ordered(rect);
    if (d.pen.Desc().style == PenStyle::Null) {
        d.fillRect(Rect{r.left, r.top, r.right - 1, r.bottom - 1}, d.brush.Desc());
        return true;
    }
    if (r.IsEmpty()) return true;
    d.fillRect(r, d.brush.Desc());
    Point outline[4] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                        {r.left, r.bottom - 1}};
    d.drawLines(outline, true);
    return true;
}

bool Dc::FillRect(const Rect& rect, const Brush& brush) {
    DcImpl& d = *impl_;
    DcCall c = d.call(DcOp::FillRect);
    c.rect = rect;
    c.brush = brush.Desc();
    d.record(std::move(c));
    if (!d.canDraw()) return false;
    d.fillRect(rect, brush.Desc());
    return true;
}

bool Dc::FrameRect(const Rect& rect, const Brush& brush) {
    DcImpl& d = *impl_;
    DcCall c = d.call(DcOp::FrameRect);
    c.rect = rect;
    c.brush = brush.Desc();
    d.record(std::move(c));
    if (!d.canDraw()) return false;
    if (rect.IsEmpty()) return true;
    d.applyClip();
    cairo_new_path(d.cr);
    cairo_set_fill_rule(d.cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(d.cr, rect.left, rect.top, rect.Width(), rect.Height());
    if (rect.Width() > 2 && rect.Height() > 2) {
        cairo_rectangle(d.cr, rect.left + 1, rect.top + 1, rect.Width() - 2, rect.Height() - 2);
    }
    d.fillPath(brush.Desc());
    return true;
}

}  // namespace plat
