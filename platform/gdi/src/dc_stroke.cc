// Wide lines on bitmaps, solid or dashed, stroked span by span straight into the pixels with
// exactly the pixels of cairo's aliased stroke. Bitmaps now draw by the bitmap line rule
// (dc_wide.cc); this stroke stays for measuring the two side by side and draws only while
// SetCairoExactLines is on.
//
// The pixels are exactly those of cairo's aliased stroke, which is what vector targets still
// use, so each step below is done as cairo 1.16 does it, in its 24.8 fixed point:
// - the path: points rounded to 1/256 (to nearest, halves to even); a segment of no length is
//   dropped, and a segment running on in the direction of the one before merges with it;
// - the outline: each segment's two sides offset by half the width, rotated and rounded; on the
//   outer side of a turn a fan of the pen's corners (a polygon of the circle within cairo's
//   tolerance of 0.1 pixel), on the inner side the segment's own point; closed lines joined back
//   to their first segment; flat ends; the sides kept as separate contours, not tidied;
// - dashed lines: the dashes measured along each segment from the start of the line in double
//   precision, each dash end placed by rounding its offset from the segment's start; every piece
//   of a dash along a segment a band of its own, flat at the dash's ends, joined round to the next
//   piece where the dash runs on round a corner, all handed to the polygon edge by edge (pieces
//   that reach nowhere near the clip box are left out);
// - the polygon: clipped to the clip box wherever the stroke's rough extents reach past it, with
//   the box's sides taking the place of the parts outside;
// - the fill: non-zero winding; a row of pixels takes the edges whose tops and bottoms round to
//   rows above and below it, each crossing taken 127/256 below the row's top, rounded down, and
//   cut to a pixel with 127/256 added; a span closes only where the next crossing lies more than
//   a pixel further on; spans are held to the box of the polygon and the clip.
// Anything else (one-pixel pens, clip regions of several rectangles, coordinates beyond
// 2^21) is left to cairo.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "dc_impl.h"

namespace plat::gdi_detail {

namespace {
std::atomic<bool> g_cairoExact{false};
}  // namespace

void SetCairoExactLines(bool on) { g_cairoExact.store(on, std::memory_order_relaxed); }
bool CairoExactLines() { return g_cairoExact.load(std::memory_order_relaxed); }

namespace stroke {

using Fixed = std::int32_t;  // 24.8 fixed point

struct FPoint {
    Fixed x = 0, y = 0;
    bool operator==(const FPoint&) const = default;
};

struct Slope {
    Fixed dx = 0, dy = 0;
};

struct FBox {
    FPoint p1, p2;
};

// cairo's conversion: the double plus 1.5 x 2^44 leaves the value in 1/256 in the low word,
// rounded by the processor's rule (to nearest, halves to even).
Fixed ToFixed(double d) {
    const double t = d + 26388279066624.0;
    std::uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return Fixed(std::uint32_t(bits));
}

double ToDouble(Fixed f) { return double(f) / 256.0; }

int FloorInt(Fixed f) { return f >> 8; }
int CeilInt(Fixed f) { return f > 0 ? ((f - 1) >> 8) + 1 : -((-f) >> 8); }
int RoundDownInt(Fixed f) { return (f + 127) >> 8; }

Slope SlopeOf(const FPoint& a, const FPoint& b) { return Slope{b.x - a.x, b.y - a.y}; }

// Slopes of one direction or of opposite ones: all zero slopes are equal and above every other;
// of opposite slopes the one pointing right (or down) is the lower.
[[gnu::noinline]] int SlopeTie(const Slope& a, const Slope& b) {
    const bool az = a.dx == 0 && a.dy == 0, bz = b.dx == 0 && b.dy == 0;
    if (az && bz) return 0;
    if (az) return 1;
    if (bz) return -1;
    if ((a.dx ^ b.dx) < 0 || (a.dy ^ b.dy) < 0) return (a.dx > 0 || (a.dx == 0 && a.dy > 0)) ? -1 : 1;
    return 0;
}

// The angle order of two slopes: negative when a turns less than b from the x axis towards y.
inline int SlopeCompare(const Slope& a, const Slope& b) {
    const std::int64_t l = std::int64_t(a.dy) * b.dx, r = std::int64_t(b.dy) * a.dx;
    if (l != r) return l < r ? -1 : 1;
    return SlopeTie(a, b);
}

// floor(a * b / c) as cairo takes it: the 64-bit quotient truncated.
Fixed MulDivTrunc(Fixed a, Fixed b, Fixed c) { return Fixed((std::int64_t(a) * b) / c); }

// On the line through (a1, b1) and (a2, b2): the b of the point whose a is `a`, rounded as cairo
// rounds it (the quotient truncated).
Fixed Across(Fixed a1, Fixed b1, Fixed a2, Fixed b2, Fixed a) {
    if (a == a1) return b1;
    if (a == a2) return b2;
    const Fixed da = a2 - a1;
    return da != 0 ? b1 + MulDivTrunc(a - a1, b2 - b1, da) : b1;
}

Fixed YForX(const FPoint& p1, const FPoint& p2, Fixed x) { return Across(p1.x, p1.y, p2.x, p2.y, x); }
Fixed XForY(const FPoint& p1, const FPoint& p2, Fixed y) { return Across(p1.y, p1.x, p2.y, p2.x, y); }

// The outline as edges from top to bottom, each on the line through p1 and p2 (p1 above) and
// used between top and bottom, optionally cut to a box.
struct Edge {
    FPoint p1, p2;
    Fixed top, bottom;
    int dir;
};

class StrokePolygon {
public:
    StrokePolygon(const FBox* limit, std::vector<Edge>& edges) : limited_(limit != nullptr), edges_(edges) {
        if (limit) limit_ = *limit;
        edges_.clear();
    }
    const std::vector<Edge>& edges() const { return edges_; }
    const FBox& extents() const { return extents_; }
    // Nothing to fill: no edge crosses a row, or the extents have no width.
    bool empty() const { return edges_.empty() || extents_.p2.x <= extents_.p1.x; }

    void addContour(const std::vector<FPoint>& pts, int dir) {
        if (pts.size() <= 1) return;
        for (std::size_t i = 1; i < pts.size(); ++i) addEdge(pts[i - 1], pts[i], dir);
    }
    // One edge of an outline handed over piece by piece, winding counted from a to b.
    void addPiece(const FPoint& a, const FPoint& b) { addEdge(a, b, 1); }

private:
    void addEdge(FPoint a, FPoint b, int dir) {
        if (a.y == b.y) return;
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -dir;
        }
        if (!limited_) {
            push(a, b, a.y, b.y, dir);
            return;
        }
        if (b.y <= limit_.p1.y || a.y >= limit_.p2.y) return;
        addClipped(a, b, a.y, b.y, dir);
    }

    // An edge that crosses no row of pixels is kept out of the fill; it still counts towards the
    // extents, which hold the fill.
    void push(const FPoint& p1, const FPoint& p2, Fixed top, Fixed bottom, int dir) {
        if (RoundDownInt(top) != RoundDownInt(bottom)) edges_.push_back(Edge{p1, p2, top, bottom, dir});
        extents_.p1.y = std::min(extents_.p1.y, top);
        extents_.p2.y = std::max(extents_.p2.y, bottom);
        if (p1.x < extents_.p1.x || p1.x > extents_.p2.x) {
            const Fixed x = top != p1.y ? XForY(p1, p2, top) : p1.x;
            extents_.p1.x = std::min(extents_.p1.x, x);
            extents_.p2.x = std::max(extents_.p2.x, x);
        }
        if (p2.x < extents_.p1.x || p2.x > extents_.p2.x) {
            const Fixed x = bottom != p2.y ? XForY(p1, p2, bottom) : p2.x;
            extents_.p1.x = std::min(extents_.p1.x, x);
            extents_.p2.x = std::max(extents_.p2.x, x);
        }
    }

    // The part of the edge inside the box, with the box's sides standing in for the parts beside
    // it, so that the winding inside stays as it was.
    void addClipped(const FPoint& p1, const FPoint& p2, Fixed top, Fixed bottom, int dir) {
        const FBox& l = limit_;
        if (top >= l.p2.y || bottom <= l.p1.y) return;
        const FPoint botLeft{l.p1.x, l.p2.y}, topRight{l.p2.x, l.p1.y};
        Fixed topY = std::max(top, l.p1.y), botY = std::min(bottom, l.p2.y);
        const Fixed pleft = std::min(p1.x, p2.x), pright = std::max(p1.x, p2.x);
        if (l.p1.x <= pleft && pright <= l.p2.x) {
            push(p1, p2, topY, botY, dir);
        } else if (pright <= l.p1.x) {
            push(l.p1, botLeft, topY, botY, dir);
        } else if (l.p2.x <= pleft) {
            push(topRight, l.p2, topY, botY, dir);
        } else {
            const bool topLeftToBottomRight = (p1.x <= p2.x) == (p1.y <= p2.y);
            if (topLeftToBottomRight) {
                Fixed leftY;
                if (pleft >= l.p1.x) {
                    leftY = topY;
                } else {
                    leftY = YForX(p1, p2, l.p1.x);
                    if (XForY(p1, p2, leftY) < l.p1.x) ++leftY;
                }
                leftY = std::min(leftY, botY);
                if (topY < leftY) {
                    push(l.p1, botLeft, topY, leftY, dir);
                    topY = leftY;
                }
                Fixed rightY;
                if (pright <= l.p2.x) {
                    rightY = botY;
                } else {
                    rightY = YForX(p1, p2, l.p2.x);
                    if (XForY(p1, p2, rightY) > l.p2.x) --rightY;
                }
                rightY = std::max(rightY, topY);
                if (botY > rightY) {
                    push(topRight, l.p2, rightY, botY, dir);
                    botY = rightY;
                }
            } else {
                Fixed rightY;
                if (pright <= l.p2.x) {
                    rightY = topY;
                } else {
                    rightY = YForX(p1, p2, l.p2.x);
                    if (XForY(p1, p2, rightY) > l.p2.x) ++rightY;
                }
                rightY = std::min(rightY, botY);
                if (topY < rightY) {
                    push(topRight, l.p2, topY, rightY, dir);
                    topY = rightY;
                }
                Fixed leftY;
                if (pleft >= l.p1.x) {
                    leftY = botY;
                } else {
                    leftY = YForX(p1, p2, l.p1.x);
                    if (XForY(p1, p2, leftY) < l.p1.x) --leftY;
                }
                leftY = std::max(leftY, topY);
                if (botY > leftY) {
                    push(l.p1, botLeft, leftY, botY, dir);
                    botY = leftY;
                }
            }
            if (topY != botY) push(p1, p2, topY, botY, dir);
        }
    }

    bool limited_;
    FBox limit_{};
    std::vector<Edge>& edges_;
    FBox extents_{{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
};

constexpr double kTolerance = 0.1;  // cairo's default
constexpr double kMiterLimit = 2.0; // as the line drawing sets it

// The round pen: a polygon of corners on the circle of the half width, as many as keep it
// within the tolerance, with the slopes to each corner's neighbours.
struct PenCorner {
    FPoint point;
    Slope cw, ccw;
};

std::vector<PenCorner> MakePen(double radius) {
    int n;
    if (kTolerance >= 4 * radius) {
        n = 1;
    } else if (kTolerance >= radius) {
        n = 4;
    } else {
        n = int(std::ceil(2 * M_PI / std::acos(1 - kTolerance / radius)));
        if (n % 2) ++n;
        if (n < 4) n = 4;
    }
    std::vector<PenCorner> pen(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double theta = 2 * M_PI * i / double(n);
        pen[std::size_t(i)].point = FPoint{ToFixed(radius * std::cos(theta)), ToFixed(radius * std::sin(theta))};
    }
    for (int i = 0, prev = n - 1; i < n; prev = i++) {
        pen[std::size_t(i)].cw = SlopeOf(pen[std::size_t(prev)].point, pen[std::size_t(i)].point);
        pen[std::size_t(i)].ccw = SlopeOf(pen[std::size_t(i)].point, pen[std::size_t((i + 1) % n)].point);
    }
    return pen;
}

// The corners of the pen a fan runs through, from the first that is not `before` the incoming
// slope to the first `past` the outgoing one (when the fan `runs` on from there at all), each
// found by halving over the pen's corners in order, as cairo finds them.
template <class Before, class Runs, class Past>
std::pair<int, int> FanRange(int n, Before before, Runs runs, Past past) {
    int lo = 0, hi = n, i = (lo + hi) >> 1;
    do {
        if (before(i)) lo = i;
        else hi = i;
        i = (lo + hi) >> 1;
    } while (hi - lo > 1);
    if (before(i) && ++i == n) i = 0;
    const int start = i;
    if (runs(i)) {
        lo = i;
        hi = i + n;
        i = (lo + hi) >> 1;
        do {
            if (past(i >= n ? i - n : i)) hi = i;
            else lo = i;
            i = (lo + hi) >> 1;
        } while (hi - lo > 1);
        if (i >= n) i -= n;
    }
    return {start, i};
}

// The corners a fan runs through on the clockwise side of a turn from `in` to `out` (taken in
// increasing order) and on the counter-clockwise side (taken in decreasing order).
std::pair<int, int> CwCorners(const std::vector<PenCorner>& pen, const Slope& in, const Slope& out) {
    auto at = [&](int i) -> const PenCorner& { return pen[std::size_t(i)]; };
    return FanRange(
        int(pen.size()), [&](int i) { return SlopeCompare(at(i).cw, in) < 0; },
        [&](int i) { return SlopeCompare(out, at(i).ccw) >= 0; },
        [&](int j) { return SlopeCompare(at(j).cw, out) > 0; });
}

std::pair<int, int> CcwCorners(const std::vector<PenCorner>& pen, const Slope& in, const Slope& out) {
    auto at = [&](int i) -> const PenCorner& { return pen[std::size_t(i)]; };
    return FanRange(
        int(pen.size()), [&](int i) { return SlopeCompare(in, at(i).ccw) < 0; },
        [&](int i) { return SlopeCompare(at(i).cw, out) <= 0; },
        [&](int j) { return SlopeCompare(out, at(j).ccw) > 0; });
}

bool Contains(const FBox& b, const FPoint& p) { return b.p1.x <= p.x && p.x <= b.p2.x && b.p1.y <= p.y && p.y <= b.p2.y; }

struct Face {
    FPoint ccw, point, cw;
    Slope devVector;
    double slopeX = 0, slopeY = 0;  // the unit direction
};

class Stroker {
public:
    Stroker(double width, const std::vector<PenCorner>& pen, StrokePolygon& polygon, const FBox* bounds,
            std::vector<FPoint>& cw, std::vector<FPoint>& ccw)
        : half_(width / 2.0), polygon_(polygon), hasBounds_(bounds != nullptr), pen_(pen), cw_(cw), ccw_(ccw) {
        if (bounds) bounds_ = *bounds;
        cuspTolerance_ = 1 - kTolerance / half_;
        cuspTolerance_ *= cuspTolerance_;
        cuspTolerance_ *= 2;
        cuspTolerance_ -= 1;
        cw_.clear();
        ccw_.clear();
    }
    bool drawsNothing() const { return pen_.size() <= 1; }

    void moveTo(const FPoint& p) {
        addCaps();
        hasFirstFace_ = hasCurrentFace_ = hasInitialSubPath_ = false;
        firstPoint_ = p;
        current_.point = p;
    }

    void lineTo(const FPoint& p) {
        hasInitialSubPath_ = true;
        const FPoint p1 = current_.point;
        if (p1 == p) return;
        const Slope s = SlopeOf(p1, p);
        Face start = face(p1, s);
        if (hasCurrentFace_) {
            const int c = SlopeCompare(current_.devVector, start.devVector);
            if (c != 0) {
                outerJoin(current_, start, c < 0);
                innerJoin(current_, start, c < 0);
            }
        } else {
            if (!hasFirstFace_) {
                first_ = start;
                hasFirstFace_ = true;
            }
            hasCurrentFace_ = true;
            cw_.push_back(start.cw);
            ccw_.push_back(start.ccw);
        }
        current_ = start;
        current_.point = p;
        current_.ccw.x += s.dx;
        current_.ccw.y += s.dy;
        current_.cw.x += s.dx;
        current_.cw.y += s.dy;
        cw_.push_back(current_.cw);
        ccw_.push_back(current_.ccw);
    }

    void closePath() {
        lineTo(firstPoint_);
        if (hasFirstFace_ && hasCurrentFace_) {
            outerClose(current_, first_);
            innerClose(current_, first_);
            polygon_.addContour(cw_, 1);
            polygon_.addContour(ccw_, -1);
            cw_.clear();
            ccw_.clear();
        } else {
            addCaps();
        }
        hasInitialSubPath_ = hasFirstFace_ = hasCurrentFace_ = false;
    }

    // Flat ends: the outline runs across each end from one side to the other.
    void addCaps() {
        if (hasCurrentFace_) ccw_.push_back(current_.cw);
        polygon_.addContour(ccw_, -1);
        ccw_.clear();
        if (hasFirstFace_) {
            ccw_.push_back(first_.cw);
            ccw_.push_back(first_.ccw);
            polygon_.addContour(ccw_, -1);
            ccw_.clear();
        }
        polygon_.addContour(cw_, 1);
        cw_.clear();
    }

private:
    Face face(const FPoint& point, const Slope& s) const {
        Face f;
        double dx = ToDouble(s.dx), dy = ToDouble(s.dy);
        if (dx == 0.0) {
            dx = 0.0;
            dy = dy > 0.0 ? 1.0 : -1.0;
        } else if (dy == 0.0) {
            dy = 0.0;
            dx = dx > 0.0 ? 1.0 : -1.0;
        } else {
            const double mag = std::hypot(dx, dy);
            dx /= mag;
            dy /= mag;
        }
        const FPoint offset{ToFixed(-dy * half_), ToFixed(dx * half_)};
        f.ccw = FPoint{point.x + offset.x, point.y + offset.y};
        f.point = point;
        f.cw = FPoint{point.x - offset.x, point.y - offset.y};
        f.slopeX = dx;
        f.slopeY = dy;
        f.devVector = s;
        return f;
    }

    void fan(const Slope& in, const Slope& out, const FPoint& mid, bool clockwise, std::vector<FPoint>& c) const {
        if (hasBounds_ && !Contains(bounds_, mid)) return;
        const int n = int(pen_.size());
        if (clockwise) {
            auto [start, stop] = CwCorners(pen_, in, out);
            while (start != stop) {
                c.push_back(FPoint{mid.x + pen_[std::size_t(start)].point.x, mid.y + pen_[std::size_t(start)].point.y});
                if (++start == n) start = 0;
            }
        } else {
            auto [start, stop] = CcwCorners(pen_, in, out);
            while (start != stop) {
                c.push_back(FPoint{mid.x + pen_[std::size_t(start)].point.x, mid.y + pen_[std::size_t(start)].point.y});
                if (start-- == 0) start += n;
            }
        }
    }

    void outerJoin(const Face& in, const Face& out, bool clockwise) {
        if (in.cw == out.cw && in.ccw == out.ccw) return;
        std::vector<FPoint>& outer = clockwise ? cw_ : ccw_;
        fan(in.devVector, out.devVector, in.point, clockwise, outer);
        outer.push_back(clockwise ? out.cw : out.ccw);
    }

    void innerJoin(const Face& in, const Face& out, bool clockwise) {
        std::vector<FPoint>& inner = clockwise ? ccw_ : cw_;
        inner.push_back(in.point);
        inner.push_back(clockwise ? out.ccw : out.cw);
    }

    // The join of a closed line's last segment with its first: a fan, or for a turn within the
    // tolerance the mitred corner where it lies between the two faces, else a bevel.
    void outerClose(const Face& in, const Face& out) {
        if (in.cw == out.cw && in.ccw == out.ccw) return;
        const bool clockwise = SlopeCompare(in.devVector, out.devVector) < 0;
        const FPoint& inpt = clockwise ? in.cw : in.ccw;
        const FPoint& outpt = clockwise ? out.cw : out.ccw;
        std::vector<FPoint>& outer = clockwise ? cw_ : ccw_;
        const double inDotOut = in.slopeX * out.slopeX + in.slopeY * out.slopeY;
        if (inDotOut < cuspTolerance_) {
            fan(in.devVector, out.devVector, in.point, clockwise, outer);
        } else if (2 <= kMiterLimit * kMiterLimit * (1 + inDotOut)) {
            const double x1 = ToDouble(inpt.x), y1 = ToDouble(inpt.y), dx1 = in.slopeX, dy1 = in.slopeY;
            const double x2 = ToDouble(outpt.x), y2 = ToDouble(outpt.y), dx2 = out.slopeX, dy2 = out.slopeY;
            const double my = (((x2 - x1) * dy1 * dy2 - y2 * dx2 * dy1 + y1 * dx1 * dy2) / (dx1 * dy2 - dx2 * dy1));
            const double mx = std::fabs(dy1) >= std::fabs(dy2) ? (my - y1) * dx1 / dy1 + x1 : (my - y2) * dx2 / dy2 + x2;
            const double ix = ToDouble(in.point.x), iy = ToDouble(in.point.y);
            const double fdx1 = x1 - ix, fdy1 = y1 - iy, fdx2 = x2 - ix, fdy2 = y2 - iy;
            const double mdx = mx - ix, mdy = my - iy;
            auto sgn = [](double ax, double ay, double bx, double by) {
                const double c = ax * by - bx * ay;
                return c > 0 ? 1 : (c < 0 ? -1 : 0);
            };
            if (sgn(fdx1, fdy1, mdx, mdy) != sgn(fdx2, fdy2, mdx, mdy)) {
                const FPoint p{ToFixed(mx), ToFixed(my)};
                outer.back() = p;
                outer.front() = p;
                return;
            }
        }
        outer.push_back(outpt);
    }

    void innerClose(const Face& in, const Face& out) {
        const bool clockwise = SlopeCompare(in.devVector, out.devVector) < 0;
        std::vector<FPoint>& inner = clockwise ? ccw_ : cw_;
        inner.push_back(in.point);
        inner.push_back(clockwise ? out.ccw : out.cw);
        inner.front() = inner.back();
    }

    double half_;
    double cuspTolerance_ = 0;
    StrokePolygon& polygon_;
    bool hasBounds_;
    FBox bounds_{};
    const std::vector<PenCorner>& pen_;
    std::vector<FPoint>& cw_;
    std::vector<FPoint>& ccw_;
    FPoint firstPoint_;
    bool hasInitialSubPath_ = false, hasFirstFace_ = false, hasCurrentFace_ = false;
    Face current_, first_;
};

// Whether any part of the segment from a to b lies in the box (its edges included), decided
// without division as cairo decides it.
bool BoxMeetsSegment(const FBox& box, const FPoint& a, const FPoint& b) {
    if (Contains(box, a) || Contains(box, b)) return true;
    Fixed xlen = b.x - a.x, ylen = b.y - a.y;
    Fixed t1 = 0, t2 = 0, t3 = 0, t4 = 0;
    if (xlen) {
        if (xlen > 0) {
            t1 = box.p1.x - a.x;
            t2 = box.p2.x - a.x;
        } else {
            t1 = a.x - box.p2.x;
            t2 = a.x - box.p1.x;
            xlen = -xlen;
        }
        if ((t1 < 0 || t1 > xlen) && (t2 < 0 || t2 > xlen)) return false;
    } else if (a.x < box.p1.x || a.x > box.p2.x) {
        return false;
    }
    if (ylen) {
        if (ylen > 0) {
            t3 = box.p1.y - a.y;
            t4 = box.p2.y - a.y;
        } else {
            t3 = a.y - box.p2.y;
            t4 = a.y - box.p1.y;
            ylen = -ylen;
        }
        if ((t3 < 0 || t3 > ylen) && (t4 < 0 || t4 > ylen)) return false;
    } else if (a.y < box.p1.y || a.y > box.p2.y) {
        return false;
    }
    if (a.x == b.x || a.y == b.y) return true;
    const std::int64_t t1y = std::int64_t(t1) * ylen, t2y = std::int64_t(t2) * ylen;
    const std::int64_t t3x = std::int64_t(t3) * xlen, t4x = std::int64_t(t4) * xlen;
    return t1y < t4x && t3x < t2y;
}

// Dashed lines, as cairo strokes them: the path is walked dash by dash; each piece of a dash
// along one segment is a band between its two sides, closed by a flat end where the dash starts
// or stops; where a dash runs on round a corner, the inner side meets at the corner's point
// and the outer side follows the pen's corners (a bevel when the corner lies beyond the bounds).
// Every piece goes to the polygon edge by edge, so that where pieces overlap the winding adds
// up. A closed line's dash that runs through its first point joins its first dash.
class DashStroker {
public:
    DashStroker(double width, std::span<const double> dashes, const std::vector<PenCorner>& pen,
                StrokePolygon& polygon, const FBox* bounds)
        : half_(width / 2.0), dashes_(dashes), polygon_(polygon), hasBounds_(bounds != nullptr), pen_(pen) {
        if (bounds) bounds_ = *bounds;
        dashStart();
    }

    void moveTo(const FPoint& p) {
        dashStart();
        addCaps();
        firstPoint_ = current_ = p;
        hasFirstFace_ = hasCurrentFace_ = false;
    }

    void lineTo(const FPoint& p2) {
        const FPoint p1 = current_;
        if (p1 == p2) return;
        const bool fullyInBounds = !hasBounds_ || (Contains(bounds_, p1) && Contains(bounds_, p2));
        const Slope devSlope = SlopeOf(p1, p2);
        double dx = ToDouble(p2.x - p1.x), dy = ToDouble(p2.y - p1.y), mag;
        if (dx == 0.0) {
            mag = std::fabs(dy);
            dy = dy > 0.0 ? 1.0 : -1.0;
        } else if (dy == 0.0) {
            mag = std::fabs(dx);
            dx = dx > 0.0 ? 1.0 : -1.0;
        } else {
            mag = std::hypot(dx, dy);
            dx /= mag;
            dy /= mag;
        }
        double remain = mag;
        FPoint a = p1;
        while (remain != 0.0) {
            const double step = dashRemain_ < remain ? dashRemain_ : remain;
            remain -= step;
            const FPoint b{ToFixed(dx * (mag - remain)) + p1.x, ToFixed(dy * (mag - remain)) + p1.y};
            if (on_ && (fullyInBounds || (!hasFirstFace_ && startsOn_) || BoxMeetsSegment(bounds_, a, b))) {
                DFace start, end;
                band(a, b, devSlope, dx, dy, start, end);
                if (hasCurrentFace_) {
                    join(currentFace_, start);
                    hasCurrentFace_ = false;
                } else if (!hasFirstFace_ && startsOn_) {
                    firstFace_ = start;
                    hasFirstFace_ = true;
                } else {
                    leadingEnd(start);
                }
                if (remain != 0.0) {
                    trailingEnd(end);
                } else {
                    currentFace_ = end;
                    hasCurrentFace_ = true;
                }
            } else if (hasCurrentFace_) {
                trailingEnd(currentFace_);
                hasCurrentFace_ = false;
            }
            dashStep(step);
            a = b;
        }
        if (on_ && !hasCurrentFace_) {
            // A dash begins right at the segment's end: it starts with an end of its own there.
            currentFace_ = face(p2, devSlope, dx, dy);
            leadingEnd(currentFace_);
            hasCurrentFace_ = true;
        }
        current_ = p2;
    }

    void closePath() {
        lineTo(firstPoint_);
        if (hasFirstFace_ && hasCurrentFace_) {
            join(currentFace_, firstFace_);
        } else {
            addCaps();
        }
        hasFirstFace_ = hasCurrentFace_ = false;
    }

    void addCaps() {
        if (hasFirstFace_) leadingEnd(firstFace_);
        if (hasCurrentFace_) trailingEnd(currentFace_);
    }

private:
    struct DFace {
        FPoint ccw, point, cw;
        Slope devVector;
    };

    void dashStart() {
        index_ = 0;
        on_ = startsOn_ = true;
        dashRemain_ = dashes_[0];
    }

    // Less than half a 1/256 left of a dash counts as none; what is left carries into the next
    // one, so that the pattern keeps its place along the line.
    void dashStep(double step) {
        dashRemain_ -= step;
        if (dashRemain_ < 1.0 / 512.0) {
            if (++index_ == dashes_.size()) index_ = 0;
            on_ = !on_;
            dashRemain_ += dashes_[index_];
        }
    }

    DFace face(const FPoint& point, const Slope& s, double dx, double dy) const {
        const FPoint offset{ToFixed(-dy * half_), ToFixed(dx * half_)};
        return DFace{FPoint{point.x + offset.x, point.y + offset.y}, point,
                     FPoint{point.x - offset.x, point.y - offset.y}, s};
    }

    // The band of one piece: its two sides, from a to b on the counter-clockwise side and back
    // on the clockwise one.
    void band(const FPoint& a, const FPoint& b, const Slope& s, double dx, double dy, DFace& start, DFace& end) {
        start = face(a, s, dx, dy);
        end = start;
        if (a == b) return;
        end.point = b;
        end.ccw.x += b.x - a.x;
        end.ccw.y += b.y - a.y;
        end.cw.x += b.x - a.x;
        end.cw.y += b.y - a.y;
        polygon_.addPiece(end.cw, start.cw);
        polygon_.addPiece(start.ccw, end.ccw);
    }

    void leadingEnd(const DFace& f) { polygon_.addPiece(f.cw, f.ccw); }
    void trailingEnd(const DFace& f) { polygon_.addPiece(f.ccw, f.cw); }

    void join(const DFace& in, const DFace& out) {
        if (in.cw == out.cw && in.ccw == out.ccw) return;
        const bool clockwise = SlopeCompare(SlopeOf(out.point, out.cw), SlopeOf(in.point, in.cw)) < 0;
        const FPoint *inpt, *outpt;
        if (clockwise) {
            polygon_.addPiece(out.cw, in.point);
            polygon_.addPiece(in.point, in.cw);
            inpt = &in.ccw;
            outpt = &out.ccw;
        } else {
            polygon_.addPiece(in.ccw, in.point);
            polygon_.addPiece(in.point, out.ccw);
            inpt = &in.cw;
            outpt = &out.cw;
        }
        const FPoint& mid = in.point;
        if (hasBounds_ && !Contains(bounds_, mid)) {
            if (clockwise) polygon_.addPiece(*inpt, *outpt);
            else polygon_.addPiece(*outpt, *inpt);
            return;
        }
        const int n = int(pen_.size());
        FPoint last = *inpt;
        if (clockwise) {
            auto [start, stop] = CcwCorners(pen_, in.devVector, out.devVector);
            while (start != stop) {
                const FPoint p{mid.x + pen_[std::size_t(start)].point.x, mid.y + pen_[std::size_t(start)].point.y};
                polygon_.addPiece(last, p);
                last = p;
                if (start-- == 0) start += n;
            }
            polygon_.addPiece(last, *outpt);
        } else {
            auto [start, stop] = CwCorners(pen_, in.devVector, out.devVector);
            while (start != stop) {
                const FPoint p{mid.x + pen_[std::size_t(start)].point.x, mid.y + pen_[std::size_t(start)].point.y};
                polygon_.addPiece(p, last);
                last = p;
                if (++start == n) start = 0;
            }
            polygon_.addPiece(*outpt, last);
        }
    }

    double half_;
    std::span<const double> dashes_;
    StrokePolygon& polygon_;
    bool hasBounds_;
    FBox bounds_{};
    const std::vector<PenCorner>& pen_;
    std::size_t index_ = 0;
    bool on_ = true, startsOn_ = true;
    double dashRemain_ = 0;
    FPoint firstPoint_, current_;
    bool hasFirstFace_ = false, hasCurrentFace_ = false;
    DFace currentFace_, firstFace_;
};

// The path as cairo keeps it: points in fixed point, segments of no length after the first
// dropped, a segment that runs on in the direction of the one before merged with it; a closed
// path loses the segment back to its start (the stroker draws that one itself).
void FixedPath(std::span<const std::pair<double, double>> v, bool closed, std::vector<FPoint>& p) {
    p.clear();
    auto lineTo = [&](FPoint q) {
        if (p.size() > 1) {
            const FPoint& cur = p.back();
            if (q == cur) return;
            const FPoint& pen = p[p.size() - 2];
            if (pen == cur) {
                p.pop_back();
            } else {
                const Slope a = SlopeOf(pen, cur), b = SlopeOf(cur, q);
                const bool equal = std::int64_t(a.dy) * b.dx == std::int64_t(b.dy) * a.dx;
                const bool backwards = std::int64_t(a.dx) * b.dx + std::int64_t(a.dy) * b.dy < 0;
                if (equal && !backwards) p.pop_back();
            }
        }
        p.push_back(q);
    };
    p.push_back(FPoint{ToFixed(v[0].first), ToFixed(v[0].second)});
    for (std::size_t i = 1; i < v.size(); ++i) lineTo(FPoint{ToFixed(v[i].first), ToFixed(v[i].second)});
    if (closed) {
        lineTo(p.front());
        if (p.size() > 1) p.pop_back();
    }
}

struct IRect {
    int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    IRect meet(const IRect& o) const {
        IRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        return r.empty() ? IRect{0, 0, 0, 0} : r;
    }
    bool contains(const IRect& o) const { return x0 <= o.x0 && x1 >= o.x1 && y0 <= o.y0 && y1 >= o.y1; }
    bool operator==(const IRect&) const = default;
};

IRect RoundOut(const FBox& b) { return IRect{FloorInt(b.p1.x), FloorInt(b.p1.y), CeilInt(b.p2.x), CeilInt(b.p2.y)}; }


// An edge of the fill while it crosses the rows: its crossing in 24.8 fixed point, stepped a
// row at a time as quotient and remainder.
struct Active {
    std::int64_t x;
    std::int32_t stepQ, rem, stepR, dy, yEnd;
    std::int16_t dir;
};

}  // namespace stroke

using namespace stroke;

// Buffers kept from one line to the next.
struct StrokeScratch {
    std::vector<FPoint> path, cw, ccw;
    std::vector<Edge> edges;
    std::vector<int> rowFirst, edgeNext, edgeTop;
    std::vector<Active> active;
    std::vector<std::vector<PenCorner>> pens;  // by width

    const std::vector<PenCorner>& pen(int width) {
        if (std::size_t(width) >= pens.size()) pens.resize(std::size_t(width) + 1);
        std::vector<PenCorner>& p = pens[std::size_t(width)];
        if (p.empty()) p = MakePen(width / 2.0);
        return p;
    }
};


bool DcImpl::strokeSpans(std::span<const std::pair<double, double>> v, bool closed, int width,
                         std::span<const double> dashes, std::uint32_t px) {
    DibImpl* target = raster();
    if (!target || width < 2 || width > 4096 || v.size() < 2) return false;
    if (!dashes.empty()) {
        // Lengths as the pen layer gives them: whole pixels, not all of them zero.
        double period = 0;
        for (double d : dashes) {
            if (!(d >= 0 && d <= 65535 * 4096.0)) return false;
            period += d;
        }
        if (period <= 0) return false;
    }
    for (const auto& p : v) {
        if (!(std::fabs(p.first) < double(1 << 21) && std::fabs(p.second) < double(1 << 21))) return false;
    }
    // The clip: the drawable area, cut by a clip region of one rectangle; cairo cuts the polygon
    // by several rectangles in its own way, so those are left to it.
    Rect cb = drawable();
    if (clip) {
        if (clip->Kind() == RegionKind::Complex) return false;
        const Rect r = clip->Bounds();
        cb = Rect{std::max(cb.left, r.left), std::max(cb.top, r.top), std::min(cb.right, r.right), std::min(cb.bottom, r.bottom)};
    }
    if (cb.IsEmpty()) return true;
    const IRect clipBox{cb.left, cb.top, cb.right, cb.bottom};

    if (!strokeScratch) strokeScratch = std::make_shared<StrokeScratch>();
    StrokeScratch& scratch = *strokeScratch;
    std::vector<FPoint>& path = scratch.path;
    FixedPath(v, closed, path);
    // The rough extents of the stroke: the path's box widened by half the width.
    FBox pathBox{path[0], path[0]};
    for (const FPoint& p : path) {
        pathBox.p1.x = std::min(pathBox.p1.x, p.x);
        pathBox.p1.y = std::min(pathBox.p1.y, p.y);
        pathBox.p2.x = std::max(pathBox.p2.x, p.x);
        pathBox.p2.y = std::max(pathBox.p2.y, p.y);
    }
    const Fixed grow = ToFixed(0.5 * width);
    const IRect rough = RoundOut(FBox{{pathBox.p1.x - grow, pathBox.p1.y - grow}, {pathBox.p2.x + grow, pathBox.p2.y + grow}});
    const IRect bounded = clipBox.meet(rough);
    if (bounded.empty()) return true;
    // Cut to the box where the rough extents reach past it; joins whose centres lie further out
    // than the stroke reaches are left out then.
    const bool limited = !bounded.contains(rough);
    const FBox limit{{bounded.x0 * 256, bounded.y0 * 256}, {bounded.x1 * 256, bounded.y1 * 256}};
    const FBox fanBounds{{limit.p1.x - grow, limit.p1.y - grow}, {limit.p2.x + grow, limit.p2.y + grow}};

    const std::vector<PenCorner>& pen = scratch.pen(width);
    if (pen.size() <= 1) return true;
    StrokePolygon polygon(limited ? &limit : nullptr, scratch.edges);
    if (dashes.empty()) {
        Stroker stroker(double(width), pen, polygon, limited ? &fanBounds : nullptr, scratch.cw, scratch.ccw);
        stroker.moveTo(path[0]);
        for (std::size_t i = 1; i < path.size(); ++i) stroker.lineTo(path[i]);
        if (closed) stroker.closePath();
        stroker.addCaps();
    } else {
        DashStroker stroker(double(width), dashes, pen, polygon, limited ? &fanBounds : nullptr);
        stroker.moveTo(path[0]);
        for (std::size_t i = 1; i < path.size(); ++i) stroker.lineTo(path[i]);
        if (closed) stroker.closePath();
        stroker.addCaps();
    }
    if (polygon.empty()) return true;
    const IRect area = bounded.meet(RoundOut(polygon.extents()));
    if (area.empty()) return true;

    // The edges by the first row they cross.
    const std::vector<Edge>& edges = polygon.edges();
    const int rows = area.y1 - area.y0;
    scratch.rowFirst.assign(std::size_t(rows), -1);
    scratch.edgeNext.resize(edges.size());
    scratch.edgeTop.resize(edges.size());
    int firstRow = rows;
    for (std::size_t i = edges.size(); i-- > 0;) {
        const Edge& e = edges[i];
        const int yTop = std::max(RoundDownInt(e.top), area.y0);
        const int yBot = std::min(RoundDownInt(e.bottom), area.y1);
        if (yBot <= yTop) continue;
        const std::size_t r = std::size_t(yTop - area.y0);
        scratch.edgeNext[i] = scratch.rowFirst[r];
        scratch.edgeTop[i] = yBot;
        scratch.rowFirst[r] = int(i);
        firstRow = std::min(firstRow, int(r));
    }
    auto floorDiv = [](std::int64_t num, std::int64_t den, std::int64_t* rem) {  // 0 < den < 2^31
        std::int64_t q;
        if (num == std::int32_t(num)) {
            q = std::int32_t(num) / std::int32_t(den);  // the narrow division is the faster
        } else {
            q = num / den;
        }
        std::int64_t r = num - q * den;
        if (r < 0) {
            --q;
            r += den;
        }
        *rem = r;
        return q;
    };
    // The active edges in crossing order, at most all of them.
    if (scratch.active.size() < edges.size()) scratch.active.resize(edges.size());
    Active* const active = scratch.active.data();
    std::size_t count = 0;
    target->beginDirect();
    for (int y = area.y0 + firstRow; y < area.y1; ++y) {
        // The crossings stay nearly in order from row to row; put them back in order.
        for (std::size_t k = 1; k < count; ++k) {
            if (active[k - 1].x <= active[k].x) continue;
            const Active a = active[k];
            std::size_t j = k;
            for (; j > 0 && active[j - 1].x > a.x; --j) active[j] = active[j - 1];
            active[j] = a;
        }
        for (int i = scratch.rowFirst[std::size_t(y - area.y0)]; i >= 0; i = scratch.edgeNext[std::size_t(i)]) {
            const Edge& e = edges[std::size_t(i)];
            Active a{};
            const std::int64_t dx = std::int64_t(e.p2.x) - e.p1.x, dy = std::int64_t(e.p2.y) - e.p1.y;
            std::int64_t rem;
            a.yEnd = scratch.edgeTop[std::size_t(i)];
            a.dir = std::int16_t(e.dir);
            if (dx == 0 || a.yEnd - y == 1) {
                // Vertical, or crossing one row only: never stepped.
                a.x = dx == 0 ? e.p1.x : e.p1.x + floorDiv((std::int64_t(y) * 256 + 127 - e.p1.y) * dx, dy, &rem);
                a.dy = 1;
            } else {
                // The crossing 127/256 below the row's top, rounded down. An edge over two rows
                // or more is more than a pixel high, so a row's step is less than its width.
                std::int64_t stepR;
                a.x = e.p1.x + floorDiv((std::int64_t(y) * 256 + 127 - e.p1.y) * dx, dy, &rem);
                a.stepQ = std::int32_t(floorDiv(dx * 256, dy, &stepR));
                a.rem = std::int32_t(rem);
                a.stepR = std::int32_t(stepR);
                a.dy = std::int32_t(dy);
            }
            // In among the others by its crossing.
            std::size_t j = count++;
            for (; j > 0 && active[j - 1].x > a.x; --j) active[j] = active[j - 1];
            active[j] = a;
        }
        if (count == 0) {
            // Skip to the next row where an edge starts.
            int r = y + 1 - area.y0;
            while (r < rows && scratch.rowFirst[std::size_t(r)] < 0) ++r;
            y = area.y0 + r - 1;
            continue;
        }
        std::uint32_t* row = target->row(y);
        auto span = [&](std::int64_t a, std::int64_t b) {
            a = std::max<std::int64_t>(a, area.x0);
            b = std::min<std::int64_t>(b, area.x1);
            if (b <= a) return;
            static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
            std::wmemset(reinterpret_cast<wchar_t*>(row + a), wchar_t(px), std::size_t(b - a));
        };
        // Spans, each edge stepped to the next row once used, and dropped after its last row.
        int winding = 0;
        std::int64_t start = INT64_MIN;
        const std::size_t n = count;
        bool ended = false;
        for (std::size_t k = 0; k < n; ++k) {
            Active& a = active[k];
            const std::int64_t end = (a.x + 127) >> 8;
            winding += a.dir;
            if (winding == 0) {
                const std::int64_t after = k + 1 < n ? (active[k + 1].x + 127) >> 8 : INT64_MAX;
                if (after > end + 1) {
                    span(start, end);
                    start = INT64_MIN;
                }
            } else if (start == INT64_MIN) {
                start = end;
            }
            ended |= a.yEnd <= y + 1;
            a.rem += a.stepR;
            const bool carry = a.rem >= a.dy;
            a.rem -= carry ? a.dy : 0;
            a.x += a.stepQ + carry;
        }
        if (ended) {
            std::size_t kept = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (active[k].yEnd <= y + 1) continue;
                if (kept != k) active[kept] = active[k];
                ++kept;
            }
            count = kept;
        }
    }
    target->endDirect();
    return true;
}

}  // namespace plat::gdi_detail
