// Geometric-pen lines on bitmaps, solid or dashed, by the bitmap line rule: a pixel is inked
// when its centre lies within half the pen width of one of the line's pieces:
// - a band: the part of a segment's infinite strip of that half width between two cuts across
//   it; a segment's band runs from its first point to its last, lengthened by half the width at
//   the open ends of an open line (square ends); dashes cut it at the dash's ends (flat);
// - a disc of that radius around each join (every point of a closed line, the inner points of an
//   open one); a dashed line has the disc only where a dash runs on through the point.
// Odd widths are centred on pixel centres, even widths on pixel edges. Points, pixel centres and
// the half width are whole numbers in half pixels, so every test of a centre against a band or a
// disc is done exactly in integers (squares compared in 128 bits); only the cuts of dashes, whose
// ends lie at lengths measured along the line, are compared in double precision.
// Each band is walked row by row: the row's run of centres is estimated in floating point a
// little wide and then shrunk to the exact run with the integer test; discs come from a table of
// runs for each width. Pieces overlap and are simply painted over one another.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "dc_impl.h"

namespace plat::gdi_detail {

namespace {

using i64 = std::int64_t;
using i128 = __int128;

// Points beyond this (in pixels) are left to cairo's stroke of the clipped line; the products
// below stay within 64 bits and their squares within 128.
constexpr i64 kMaxCoord = i64(1) << 22;
// Pens of this width (pixels) and more walk their rows in floating point (see rowsEstimated).
constexpr i64 kMaxExactWidth = i64(1) << 24;

// A row of a disc: the pixels [lo, hi] relative to the join's pixel.
struct DiscRow {
    int lo, hi;
};

// The runs of the disc of a width: rows first .. first + size - 1 relative to the join's pixel.
struct Disc {
    int first = 0;
    std::vector<DiscRow> rows;
};

// The disc of radius w/2 around a join, in half pixels: for odd widths the join is a pixel centre
// and a pixel (i, j) from it is inside when (2i)^2 + (2j)^2 <= w^2; for even widths the join is a
// pixel corner, the pixel (i, j) right of and below it has its centre at (2i + 1, 2j + 1).
Disc MakeDisc(int w) {
    Disc d;
    const i64 w2 = i64(w) * w;
    const bool odd = w % 2 == 1;
    const int reach = w / 2 + 1;
    d.first = INT_MAX;
    for (int j = -reach; j <= reach; ++j) {
        const i64 cy = odd ? 2 * i64(j) : 2 * i64(j) + 1;
        const i64 left = w2 - cy * cy;
        if (left < (odd ? 0 : 1)) continue;
        // The largest m >= 0 with (2m)^2 <= left (odd) or (2m + 1)^2 <= left (even).
        i64 m = i64(std::sqrt(double(left)) / 2.0);
        auto fits = [&](i64 k) {
            const i64 c = odd ? 2 * k : 2 * k + 1;
            return c * c <= left;
        };
        while (m > 0 && !fits(m)) --m;
        while (fits(m + 1)) ++m;
        if (d.first == INT_MAX) d.first = j;
        d.rows.push_back(odd ? DiscRow{int(-m), int(m)} : DiscRow{int(-m - 1), int(m)});
    }
    if (d.first == INT_MAX) d.first = 0;
    return d;
}

// How a band is cut across at one end.
enum class Cut : std::uint8_t {
    AtPoint,   // at the segment's point
    Square,    // half the width beyond it
    Measured,  // at a length along the segment (dashes)
};

class WideLine {
public:
    WideLine(DibImpl& target, std::span<const Rect> rects, const Rect& box, int width, std::uint32_t px,
             const Disc& disc)
        : target_(target), rects_(rects), box_(box), w_(width), px_(px), disc_(disc) {}

    // The band of the segment from a to b (half pixels); `lo` and `hi` are the measured cuts as
    // dot products with b - a (used with Cut::Measured).
    void band(i64 ax, i64 ay, i64 bx, i64 by, Cut loCut, Cut hiCut, double lo = 0, double hi = 0) {
        B b;
        b.ax = ax;
        b.ay = ay;
        b.dx = bx - ax;
        b.dy = by - ay;
        b.l2 = b.dx * b.dx + b.dy * b.dy;
        if (b.l2 == 0) return;
        b.w2l2 = i128(w_) * w_ * b.l2;
        b.len = std::sqrt(double(b.l2));
        const double wl = double(w_) * b.len;
        b.loCut = loCut;
        b.hiCut = hiCut;
        b.lo = loCut == Cut::AtPoint ? 0.0 : loCut == Cut::Square ? -wl : lo;
        b.hi = hiCut == Cut::AtPoint ? double(b.l2) : hiCut == Cut::Square ? double(b.l2) + wl : hi;
        if (b.hi < b.lo) return;
        // The rows the band can reach: the ends of the part of its axis that comes within the half
        // width of the box (a centre inside the band lies within the half width of an axis
        // point), widened by the half width.
        double t0 = b.lo / double(b.l2), t1 = b.hi / double(b.l2);
        const double reach = double(w_) + 4;
        const double lows[2] = {2.0 * box_.left - reach, 2.0 * box_.top - reach};
        const double highs[2] = {2.0 * box_.right + reach, 2.0 * box_.bottom + reach};
        const double starts[2] = {double(ax), double(ay)}, steps[2] = {double(b.dx), double(b.dy)};
        for (int k = 0; k < 2; ++k) {
            if (steps[k] == 0) {
                if (starts[k] < lows[k] || starts[k] > highs[k]) return;
                continue;
            }
            double e0 = (lows[k] - starts[k]) / steps[k], e1 = (highs[k] - starts[k]) / steps[k];
            if (e0 > e1) std::swap(e0, e1);
            t0 = std::max(t0, e0);
            t1 = std::min(t1, e1);
        }
        if (t0 > t1) return;
        const double y0 = double(ay) + t0 * double(b.dy), y1 = double(ay) + t1 * double(b.dy);
        const double ylo = std::min(y0, y1) - w_ - 2, yhi = std::max(y0, y1) + w_ + 2;
        int rowLo = int(std::max<double>(std::floor((ylo - 1) / 2), box_.top));
        int rowHi = int(std::min<double>(std::ceil((yhi - 1) / 2), box_.bottom - 1));
        if (w_ < kMaxExactWidth) {
            rowsExact(b, rowLo, rowHi);
        } else {
            rowsEstimated(b, wl, rowLo, rowHi);
        }
    }

    // The disc around the join at (vx, vy) (half pixels).
    void disc(i64 vx, i64 vy) {
        // The join's pixel: its centre (odd widths) or the pixel right of and below its corner.
        const i64 px = w_ % 2 ? (vx - 1) / 2 : vx / 2;
        const i64 py = w_ % 2 ? (vy - 1) / 2 : vy / 2;
        for (std::size_t k = 0; k < disc_.rows.size(); ++k) {
            const i64 y = py + disc_.first + i64(k);
            if (y < box_.top || y >= box_.bottom) continue;
            const i64 x0 = std::max<i64>(px + disc_.rows[k].lo, box_.left);
            const i64 x1 = std::min<i64>(px + disc_.rows[k].hi, box_.right - 1);
            if (x0 <= x1) paint(int(y), int(x0), int(x1));
        }
    }

private:
    struct B {
        i64 ax, ay, dx, dy, l2;
        i128 w2l2;
        double len, lo, hi;
        Cut loCut, hiCut;
    };

    // The pixels x of a row with lo <= k * x + m <= hi (k > 0), where m grows by the same step
    // from row to row: x from ceil((lo - m) / k) to floor((hi - m) / k), both kept as quotient
    // and remainder so that no row divides.
    struct Strip {
        i64 k = 1, qs = 0, rs = 0;  // the divisor and the quotient and remainder of a row's step
        i64 q0 = 0, r0 = 0;         // (lo - m) / k
        i64 q1 = 0, r1 = 0;         // (hi - m) / k
        // A strip that leaves every pixel of every row.
        static Strip All() {
            Strip s;
            s.q0 = -(i64(1) << 40);
            s.q1 = i64(1) << 40;
            return s;
        }
        // From lo <= k x + m0 <= hi, m growing by mstep a row; k != 0.
        static Strip Of(i64 k, i64 m0, i64 mstep, i64 lo, i64 hi) {
            if (k < 0) {  // -hi <= -k x - m <= -lo
                k = -k;
                m0 = -m0;
                mstep = -mstep;
                std::swap(lo, hi);
                lo = -lo;
                hi = -hi;
            }
            Strip s;
            s.k = k;
            s.qs = FloorDiv(-mstep, k);
            s.rs = -mstep - s.qs * k;
            s.q0 = FloorDiv(lo - m0, k);
            s.r0 = lo - m0 - s.q0 * k;
            s.q1 = FloorDiv(hi - m0, k);
            s.r1 = hi - m0 - s.q1 * k;
            return s;
        }
        i64 first() const { return q0 + (r0 != 0); }
        i64 last() const { return q1; }
        // Without branches: the carries follow the line's slope and mislead a predictor.
        void next() {
            r0 += rs;
            r1 += rs;
            const i64 c0 = -i64(r0 >= k), c1 = -i64(r1 >= k);
            r0 -= k & c0;
            r1 -= k & c1;
            q0 += qs - c0;
            q1 += qs - c1;
        }
    };

    // Narrows rows [rowLo, rowHi] to those with lo <= m0 + mstep * (y - rowLo) <= hi.
    static void RowsWhere(i64 m0, i64 mstep, i64 lo, i64 hi, int& rowLo, int& rowHi) {
        if (mstep == 0) {
            if (m0 < lo || m0 > hi) rowHi = rowLo - 1;
            return;
        }
        if (mstep < 0) {
            m0 = -m0;
            mstep = -mstep;
            std::swap(lo, hi);
            lo = -lo;
            hi = -hi;
        }
        const i64 j0 = -FloorDiv(-(lo - m0), mstep), j1 = FloorDiv(hi - m0, mstep);
        const i64 first = std::max<i64>(rowLo, i64(rowLo) + j0), last = std::min<i64>(rowHi, i64(rowLo) + j1);
        if (first > last) {
            rowHi = rowLo - 1;
            return;
        }
        rowLo = int(first);
        rowHi = int(last);
    }

    static i64 FloorDiv(i64 a, i64 b) {
        i64 q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
        return q;
    }

    // The largest c with c * c <= v.
    static i64 Isqrt(i128 v) {
        i64 c = i64(std::sqrt(double(v)));
        while (c > 0 && i128(c) * c > v) --c;
        while (i128(c + 1) * (c + 1) <= v) ++c;
        return c;
    }

    // The band's rows walked exactly: with X = 2x + 1 the centre of pixel x and r = (X - ax,
    // ry) from the band's start, a centre is inside when |dx ry - dy rx| <= C (C the integer
    // square root of w^2 l^2, the cross product being whole) and lo <= dx rx + dy ry <= hi (the
    // cuts as whole dot products); both are linear in x, so each row's run comes from four
    // bounds that step from row to row.
    void rowsExact(const B& b, int rowLo, int rowHi) {
        const i64 c = Isqrt(b.w2l2);
        i64 lo = 0, hi = 0;
        switch (b.loCut) {
            case Cut::AtPoint: lo = 0; break;
            case Cut::Square: lo = -c; break;
            case Cut::Measured: lo = i64(std::ceil(std::max(b.lo, -0x1p60))); break;
        }
        switch (b.hiCut) {
            case Cut::AtPoint: hi = b.l2; break;
            case Cut::Square: hi = b.l2 + c; break;
            case Cut::Measured: hi = i64(std::floor(std::min(b.hi, 0x1p60))); break;
        }
        if (lo > hi) return;
        const i64 ry0 = 2 * i64(rowLo) + 1 - b.ay;
        // cross = dx ry - dy (2x + 1 - ax) = -2 dy x + (dx ry + dy (ax - 1)), from -c to c
        const i64 crossM = b.dx * ry0 + b.dy * (b.ax - 1);
        // dot = dx (2x + 1 - ax) + dy ry = 2 dx x + (dx (1 - ax) + dy ry), from lo to hi
        const i64 dotM = b.dx * (1 - b.ax) + b.dy * ry0;
        const int firstRow = rowLo;
        Strip across = Strip::All(), along = Strip::All();
        if (b.dy == 0) {
            RowsWhere(crossM, 2 * b.dx, -c, c, rowLo, rowHi);
        }
        if (b.dx == 0) {
            RowsWhere(dotM, 2 * b.dy, lo, hi, rowLo, rowHi);
        }
        if (rowLo > rowHi) return;
        // The strips from the first row left.
        const i64 skip = i64(rowLo) - firstRow;
        if (b.dy != 0) across = Strip::Of(-2 * b.dy, crossM + skip * 2 * b.dx, 2 * b.dx, -c, c);
        if (b.dx != 0) along = Strip::Of(2 * b.dx, dotM + skip * 2 * b.dy, 2 * b.dy, lo, hi);
        const i64 left = box_.left, right = i64(box_.right) - 1;
        for (int y = rowLo; y <= rowHi; ++y) {
            const i64 x0 = std::max(left, std::max(across.first(), along.first()));
            const i64 x1 = std::min(right, std::min(across.last(), along.last()));
            if (x0 <= x1) paint(y, int(x0), int(x1));
            across.next();
            along.next();
        }
    }

    // As rowsExact for pens too wide for its 64-bit sums: each row's run is estimated in floating
    // point a little wide, then shrunk with the exact test.
    void rowsEstimated(const B& b, double wl, int rowLo, int rowHi) {
        const i64 ax = b.ax, ay = b.ay;
        const double invDx = b.dx != 0 ? 1.0 / double(b.dx) : 0, invDy = b.dy != 0 ? 1.0 / double(b.dy) : 0;
        for (int y = rowLo; y <= rowHi; ++y) {
            const i64 ry = 2 * i64(y) + 1 - ay;
            // The run of centres X = 2x + 1 (as X - ax) that the two strips leave in this row.
            double r0 = -1e300, r1 = 1e300;
            if (b.dy == 0) {
                const i64 cross = b.dx * ry;
                if (i128(cross) * cross > b.w2l2) continue;
            } else {
                const double c0 = double(b.dx * ry);
                double e0 = (c0 - wl) * invDy, e1 = (c0 + wl) * invDy;
                if (e0 > e1) std::swap(e0, e1);
                r0 = e0;
                r1 = e1;
            }
            if (b.dx == 0) {
                if (!along(b, b.dy * ry)) continue;
            } else {
                const double a0 = double(b.dy * ry);
                double e0 = (b.lo - a0) * invDx, e1 = (b.hi - a0) * invDx;
                if (e0 > e1) std::swap(e0, e1);
                r0 = std::max(r0, e0);
                r1 = std::min(r1, e1);
            }
            // X = ax + r; x = (X - 1) / 2, widened by a hundredth of a pixel against rounding.
            const double xl = std::ceil((double(ax) + r0 - 1) / 2 - 0.01);
            const double xr = std::floor((double(ax) + r1 - 1) / 2 + 0.01);
            if (!(xl <= xr) || xr < box_.left || xl >= box_.right) continue;
            int x0 = int(std::max<double>(xl, box_.left));
            int x1 = int(std::min<double>(xr, box_.right - 1));
            while (x0 <= x1 && !inside(b, x0, ry)) ++x0;
            while (x1 >= x0 && !inside(b, x1, ry)) --x1;
            if (x0 <= x1) paint(y, x0, x1);
        }
    }

    // The cuts across the band at a dot product with the segment's direction.
    static bool along(const B& b, i64 dot) {
        switch (b.loCut) {
            case Cut::AtPoint:
                if (dot < 0) return false;
                break;
            case Cut::Square:
                if (dot < 0 && i128(dot) * dot > b.w2l2) return false;
                break;
            case Cut::Measured:
                if (double(dot) < b.lo) return false;
                break;
        }
        switch (b.hiCut) {
            case Cut::AtPoint:
                return dot <= b.l2;
            case Cut::Square: {
                const i64 e = dot - b.l2;
                return e <= 0 || i128(e) * e <= b.w2l2;
            }
            case Cut::Measured:
                return double(dot) <= b.hi;
        }
        return false;
    }

    // The exact test of the centre of pixel x in the row whose centre is ry from the band's start.
    static bool inside(const B& b, int x, i64 ry) {
        const i64 rx = 2 * i64(x) + 1 - b.ax;
        const i64 cross = b.dx * ry - b.dy * rx;
        if (i128(cross) * cross > b.w2l2) return false;
        return along(b, b.dx * rx + b.dy * ry);
    }

    // Pixels x0 .. x1 (inclusive, within the box) of row y, held to the visible rectangles.
    void paint(int y, int x0, int x1) {
        std::uint32_t* row = target_.row(y);
        static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
        if (rects_.size() == 1) {
            if (x1 - x0 < 8) {
                const std::uint32_t px = px_;
                for (int x = x0; x <= x1; ++x) row[x] = px;
            } else {
                std::wmemset(reinterpret_cast<wchar_t*>(row + x0), wchar_t(px_), std::size_t(x1 - x0 + 1));
            }
            return;
        }
        for (const Rect& r : rects_) {
            if (y < r.top || y >= r.bottom) continue;
            const int a = std::max(x0, r.left), c = std::min(x1 + 1, r.right);
            if (a < c) std::wmemset(reinterpret_cast<wchar_t*>(row + a), wchar_t(px_), std::size_t(c - a));
        }
    }

    DibImpl& target_;
    std::span<const Rect> rects_;
    Rect box_;
    i64 w_;
    std::uint32_t px_;
    const Disc& disc_;
};

// The part [t0, t1] (0 <= t0 <= t1 <= 1) of the segment from p to p + d that lies in the box;
// false when none does.
bool SegmentInBox(double px, double py, double dx, double dy, double x0, double y0, double x1, double y1,
                  double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double s[2] = {px, py}, dd[2] = {dx, dy}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int k = 0; k < 2; ++k) {
        if (dd[k] == 0) {
            if (s[k] < lo[k] || s[k] > hi[k]) return false;
            continue;
        }
        double a = (lo[k] - s[k]) / dd[k], b = (hi[k] - s[k]) / dd[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

// The discs of the widths drawn so far, kept with the context.
struct WideScratch {
    std::vector<std::pair<i64, i64>> points;  // the line in half pixels
    std::vector<Rect> rects;  // the visible rectangles and their bounds, for the clip of
    Rect box{};               // change rectsSerial over the area rectsArea of context rectsOf
    std::uint64_t rectsSerial = 0;
    Rect rectsArea{};
    const DcImpl* rectsOf = nullptr;
    std::unordered_map<int, Disc> discs;
    const Disc& disc(int w) {
        auto it = discs.find(w);
        if (it == discs.end()) it = discs.emplace(w, MakeDisc(w)).first;
        return it->second;
    }
};

bool DcImpl::wideLineSpans(std::span<const Point> pts, bool closed, int width, std::span<const double> dashes,
                           std::uint32_t px) {
    DibImpl* target = raster();
    if (!target || width < 1) return false;
    for (const Point& p : pts) {
        if (std::llabs(p.x) >= kMaxCoord || std::llabs(p.y) >= kMaxCoord) return false;
    }
    if (!wideScratch) wideScratch = std::make_shared<WideScratch>();
    WideScratch& s = *wideScratch;

    // The line in half pixels, without repeated points.
    const i64 off = width % 2;
    auto& v = s.points;
    v.clear();
    for (const Point& p : pts) {
        const std::pair<i64, i64> q{2 * i64(p.x) + off, 2 * i64(p.y) + off};
        if (v.empty() || v.back() != q) v.push_back(q);
    }
    if (closed && v.size() > 1 && v.front() == v.back()) v.pop_back();
    if (v.size() < 2) return true;

    // What can be seen: the drawable area, cut by the clip region (kept while the clip stays).
    const Rect area = drawable();
    if (s.rectsSerial != clipSerial || s.rectsArea != area || s.rectsOf != this) {
        s.rects.clear();
        if (!clip) {
            s.rects.push_back(area);
        } else {
            for (const Rect& r : clip->Rects()) {
                const Rect c{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
                             std::min(r.bottom, area.bottom)};
                if (!c.IsEmpty()) s.rects.push_back(c);
            }
        }
        if (!s.rects.empty()) {
            Rect box = s.rects[0];
            for (const Rect& r : s.rects) {
                box = Rect{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                           std::max(box.bottom, r.bottom)};
            }
            s.box = box;
        }
        s.rectsSerial = clipSerial;
        s.rectsArea = area;
        s.rectsOf = this;
    }
    if (s.rects.empty()) return true;
    const Rect box = s.box;

    WideLine line(*target, s.rects, box, width, px, s.disc(width));
    target->beginDirect();
    struct EndDirect {
        DibImpl* t;
        ~EndDirect() { t->endDirect(); }
    } endDirect{target};
    const std::size_t n = v.size();
    const std::size_t segments = closed ? n : n - 1;
    auto at = [&](std::size_t i) -> const std::pair<i64, i64>& { return v[i % n]; };

    if (dashes.empty()) {
        for (std::size_t k = 0; k < segments; ++k) {
            const auto& a = at(k);
            const auto& b = at(k + 1);
            line.band(a.first, a.second, b.first, b.second, !closed && k == 0 ? Cut::Square : Cut::AtPoint,
                      !closed && k + 1 == segments ? Cut::Square : Cut::AtPoint);
        }
        for (std::size_t k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) line.disc(at(k).first, at(k).second);
        return true;
    }

    // Dashes: the pattern in half pixels, from the line's first point (the start of its square
    // end for an open line), measured along the segments.
    double period = 0;
    for (double d : dashes) period += 2 * d;
    if (!(period > 0)) return false;
    // Where the pattern's dashes start and end within a period.
    std::vector<std::pair<double, double>> on;
    {
        double at0 = 0;
        for (std::size_t i = 0; i < dashes.size(); ++i) {
            if (i % 2 == 0) on.push_back({at0, at0 + 2 * dashes[i]});
            at0 += 2 * dashes[i];
        }
    }
    // Whether the pattern is on strictly around a length: a dash runs on through a join there.
    auto runsThrough = [&](double g) {
        const double phase = g - std::floor(g / period) * period;
        for (const auto& [a, b] : on) {
            if (a < phase && phase < b) return true;
        }
        return false;
    };
    // The box in half pixels, widened by the half width and a margin: pieces beyond draw nothing.
    const double bx0 = 2.0 * box.left - width - 4, by0 = 2.0 * box.top - width - 4;
    const double bx1 = 2.0 * box.right + width + 4, by1 = 2.0 * box.bottom + width + 4;
    const double ext = closed ? 0 : double(width);  // the square end, in half pixels
    double start = ext;  // the length at the segment's first point
    for (std::size_t k = 0; k < segments; ++k) {
        const auto& a = at(k);
        const auto& b = at(k + 1);
        const i64 dx = b.first - a.first, dy = b.second - a.second;
        const double len = std::sqrt(double(dx * dx + dy * dy));
        // The segment's lengths [g0, g1], with the square ends of an open line.
        const double g0 = start - (!closed && k == 0 ? ext : 0);
        const double g1 = start + len + (!closed && k + 1 == segments ? ext : 0);
        if (k > 0 && runsThrough(start)) line.disc(a.first, a.second);
        // The part of the segment that can show, as lengths.
        double t0, t1;
        const double ux = dx / len, uy = dy / len;
        const double sx = double(a.first) + ux * (g0 - start), sy = double(a.second) + uy * (g0 - start);
        if (SegmentInBox(sx, sy, ux * (g1 - g0), uy * (g1 - g0), bx0, by0, bx1, by1, t0, t1)) {
            const double v0 = g0 + t0 * (g1 - g0), v1 = g0 + t1 * (g1 - g0);
            // From the period before, whose last dash may end where the part starts.
            for (double base = std::floor(v0 / period) * period - period; base <= v1; base += period) {
                for (const auto& [da, db] : on) {
                    const double p0 = std::max(base + da, g0), p1 = std::min(base + db, g1);
                    if (p0 > p1 || p1 < v0 || p0 > v1) continue;
                    line.band(a.first, a.second, b.first, b.second, Cut::Measured, Cut::Measured, (p0 - start) * len,
                              (p1 - start) * len);
                }
            }
        }
        start += len;
    }
    // A closed line's first point joins its last segment to its first where a dash runs on
    // through it: the pattern starts with a dash and ends inside one.
    if (closed && dashes[0] > 0 && runsThrough(start)) line.disc(at(0).first, at(0).second);
    return true;
}

}  // namespace plat::gdi_detail
