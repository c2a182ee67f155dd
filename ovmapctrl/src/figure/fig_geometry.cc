// Figure geometry: metres to absolute units and to dots of the view, ellipse points and the
// circle polygon shared by figures and the distance rings.
#include "fig_geometry.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <new>

#include "draw_clip.h"
#include "draw_pass.h"
#include "fig_store.h"
#include "geodata/geometry.h"
#include "map_view.h"

namespace {

// A mesh side is 16,384 absolute units on both axes but 1,136 m wide in x and 928 m in y, so one
// length gives two different radii: 1,000 m is 14,422 units in x and 17,655 in y.
constexpr std::uint32_t kAbsPerMetreScale = 16384;
constexpr std::uint32_t kMetresPerScaleX = 1136;
constexpr std::uint32_t kMetresPerScaleY = 928;
constexpr std::uint32_t kMaxQuotient = 32768;
constexpr std::int64_t kMicrometresPerDot = 280;

// m x 16,384 / d without overflow; false when m / d exceeds 32,768.
bool Scaled(std::uint32_t m, std::uint32_t d, std::int32_t* out) {
    // Splitting m into quotient and remainder gives the same floor as m x 16,384 / d. For m 2,000
    // and d 1,136, q is 1 and r 864, so the result is 16,384 + 12,461 = 28,845. With q at most
    // 32,768 the sum stays near 2^29 and fits 32 bits.
    const std::uint32_t q = m / d, r = m % d;
    if (q > kMaxQuotient) return false;
    *out = std::int32_t(std::int64_t(q) * kAbsPerMetreScale + std::int64_t(r) * kAbsPerMetreScale / d);
    return true;
}

// Dots per mesh side on each axis at the view's scale.
FigVector DotsPerSide(const MapViewTransform& view) {
    // Worked case at 1:25,000 with a side of 1,136 x 928 m: s falls to 250 and f to 10,000, giving
    // 45,440 / 280 = 162 dots in x and 37,120 / 280 = 132 in y. A denominator of 0 or less gives 0
    // dots.
    std::int64_t s = view.denominator;
    if (s <= 0) return FigVector{0, 0};
    std::int64_t f = 1000000;  // micrometres per metre, less a power of ten per reduction
    // Each pass takes the same power of ten from s and f, which keeps their ratio apart from the
    // digits s loses. After seven passes f is 0, and so are both dot counts.
    while (s > 1000) {
        s /= 10;
        f /= 10;
    }
    return FigVector{std::int32_t(f * view.level.metresX / s / kMicrometresPerDot),
                     std::int32_t(f * view.level.metresY / s / kMicrometresPerDot)};
}

// A plain ratio that serves both directions: FigDotsToMetres passes the two side lengths swapped.
// The divisor can then be 0 dots, hence the guard.
std::int32_t Dots(std::int32_t metres, std::int64_t dotsPerSide, std::int64_t metresPerSide) {
    if (metresPerSide <= 0) return 0;
    // The magnitude is scaled and capped first and the sign put back after, so negative values
    // round towards zero just as positive ones do.
    const std::int64_t v = std::min<std::int64_t>(
        std::llabs(std::int64_t(metres)) * dotsPerSide / metresPerSide, INT32_MAX);
    return std::int32_t(metres < 0 ? -v : v);
}

}  // namespace

// Both axes go through a local, so out keeps its old value when either fails. The smaller y
// divisor reaches the limit first, at 30,409,632 m.
int FigMetresToAbs(std::uint32_t metres, FigVector* out) {
    FigVector v{};
    if (!Scaled(metres, kMetresPerScaleX, &v.x) || !Scaled(metres, kMetresPerScaleY, &v.y)) {
        return 0;
    }
    *out = v;
    return 1;
}

// At 162 x 132 dots per 1,136 x 928 m side, 100 m gives 14 dots on both axes.
FigVector FigMetresToDots(const MapViewTransform& view, std::int32_t metres) {
    const FigVector d = DotsPerSide(view);
    return FigVector{Dots(metres, d.x, view.level.metresX), Dots(metres, d.y, view.level.metresY)};
}

FigVector FigDotsToMetres(const MapViewTransform& view, std::int32_t dots) {
    // The same ratio the other way: a side of no whole dot gives 0 metres.
    const FigVector d = DotsPerSide(view);
    return FigVector{Dots(dots, view.level.metresX, d.x), Dots(dots, view.level.metresY, d.y)};
}

std::int32_t FigDirection(std::int64_t dx, std::int64_t dy) {
    // With dx as the first argument atan2 measures clockwise from north, -180 to 180, and the cast
    // cuts to whole degrees. The next line turns that counter-clockwise from east: north 0 becomes
    // 90, east 90 becomes 360, west -90 becomes 180.
    const auto a = std::int32_t(std::atan2(double(dx), double(dy)) * 180.0 / M_PI);
    return a >= 90 ? 450 - a : 90 - a;
}

FigVector FigEllipsePoint(const FigVector& r, std::int32_t degrees) {
    // The angle passed on counts 2^24 to the full circle, so 90 degrees is 4,194,304. Sine and
    // cosine come back scaled by 65,536, which the 64-bit products are divided by again.
    const auto t = std::uint32_t(std::int64_t(degrees) * (1 << 24) / 360);
    const std::int64_t c = GeoCosInterp(t, 65536), s = GeoSinInterp(t, 65536);
    return FigVector{std::int32_t(r.x * c / 65536), std::int32_t(r.y * s / 65536)};
}

void FigCirclePolygon(const AbsolutePoint& centre, const FigVector& r,
                      AbsolutePoint out[kFigCirclePoints]) {
    const std::int32_t cx = centre.x, cy = centre.y;
    // The four axis points are set from the radii directly, so the extremes are exact, and point
    // 360 repeats point 0 to close the polygon.
    out[0] = out[360] = AbsolutePoint{cx + r.x, cy};
    out[90] = AbsolutePoint{cx, cy + r.y};
    out[180] = AbsolutePoint{cx - r.x, cy};
    out[270] = AbsolutePoint{cx, cy - r.y};
    // One quarter is computed and mirrored into the other three, which needs 89 ellipse points and
    // keeps the polygon symmetric about the centre. Point 30, for example, also yields 150, 210
    // and 330.
    for (int i = 1; i < 90; ++i) {
        const FigVector e = FigEllipsePoint(r, i);
        out[i] = AbsolutePoint{cx + e.x, cy + e.y};
        out[180 - i] = AbsolutePoint{cx - e.x, cy + e.y};
        out[180 + i] = AbsolutePoint{cx - e.x, cy - e.y};
        out[360 - i] = AbsolutePoint{cx + e.x, cy - e.y};
    }
}

// ---- the frame ----

int FigFrame::ToDot(const AbsolutePoint& p, MapDot* out) const {
    // Within a pass the pass's own conversion is used and the fraction bits are shifted off; the
    // view pointer is not consulted on this path.
    if (inPass) {
        DrawFixedPoint f{};
        if (!DrawAbsToFixed(&f, &p)) return 0;
        *out = MapDot{f.x >> kDrawFixedShift, f.y >> kDrawFixedShift};
        return 1;
    }
    return view != nullptr && MapAbsToSurface(view, &p, out);
}

int FigFrame::ToAbs(const MapDot& d, AbsolutePoint* out) const {
    return view != nullptr && MapSurfaceToAbs(view, &d, out);
}

// A cheap rejection before clipping: the bounding rectangle may meet the view although the shape
// itself does not. The bound's right and bottom count as one past the points, hence the -1 against
// the view's inclusive edges.
int FigFrame::Meets(const AbsolutePoint* points, std::int32_t count) const {
    if (count <= 0) return 0;
    GeoRect b{};
    RectBoundPoints(&b, count, points);
    return b.left <= viewRect.right && b.right - 1 >= viewRect.left && b.top <= viewRect.bottom &&
           b.bottom - 1 >= viewRect.top;
}

// Call it while a drawing pass is open, since both rectangles are taken from that pass.
FigFrame FigDrawFrame(const MapViewTransform* view) {
    FigFrame f;
    f.view = view;
    f.inPass = 1;
    f.viewRect = DrawPassViewRect();
    f.dotRect = DrawPassClip();
    return f;
}

FigFrame FigHitFrame(const MapViewTransform* view) {
    FigFrame f;
    f.view = view;
    const MapDotRect& s = view->surfaceRect;
    f.dotRect = GeoRect{s.left, s.top, s.right, s.bottom};
    const MapDot corners[4] = {{s.left, s.top}, {s.right, s.top}, {s.right, s.bottom}, {s.left, s.bottom}};
    // Starting from reversed extremes lets the first corner set all four edges. Taking minimum and
    // maximum over the corners puts the smaller y in top, whichever corner it came from.
    GeoRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const MapDot& q : corners) {
        AbsolutePoint p{};
        if (!MapSurfaceToAbs(view, &q, &p)) return FigFrame{};
        r = GeoRect{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x),
                    std::max(r.bottom, p.y)};
    }
    f.viewRect = r;
    return f;
}

// The dots vector is cleared first, so a result of 0 leaves it empty. Points that cannot be placed
// are left out, and the shape counts as shown while one dot remains.
int FigClipToDots(const FigFrame& frame, int mode, const AbsolutePoint* points,
                  std::int32_t count, std::vector<MapDot>* dots) {
    dots->clear();
    if (count <= 0 || !frame.Meets(points, count)) return 0;
    DrawPointList out{}, scratch{};
    if (!PointBufferPairAlloc(count, &out, &scratch)) return 0;
    int ok = 0;
    if (DrawClipShapeIn(frame.viewRect, mode, count, points, &out, &scratch) && out.count > 0) {
        try {
            dots->reserve(std::size_t(out.count));
            for (std::int32_t i = 0; i < out.count; ++i) {
                MapDot d{};
                if (frame.ToDot(out.points[i], &d)) dots->push_back(d);
            }
            ok = dots->empty() ? 0 : 1;
        } catch (const std::bad_alloc&) {
            // The exception is caught here so that control still reaches the release of both point
            // buffers below.
            dots->clear();
        }
    }
    PointBufferPairFree(&out, &scratch);
    return ok;
}

// ---- arrow heads ----

int FigArrowLength(const MapViewTransform& view, const FigItem& item, FigVector* length) {
    if (item.arrowLength == 0) return 0;
    std::int32_t metres = item.arrowLength;
    // Unit type 0 holds the length in dots, which the x axis scale turns into metres; other types
    // hold metres already. A negative length becomes 2^31 or more in the unsigned cast, and
    // FigMetresToAbs refuses it.
    if (item.arrowUnitType == 0) metres = FigDotsToMetres(view, item.arrowLength).x;
    return FigMetresToAbs(std::uint32_t(metres), length);
}

int FigArrowHead(const MapViewTransform& view, const AbsolutePoint& tip,
                 const AbsolutePoint& towards, const FigVector& length, std::int32_t type,
                 std::int32_t angle, int end, AbsolutePoint out[4]) {
    const std::int32_t a = FigDirection(std::int64_t(towards.x) - tip.x, std::int64_t(towards.y) - tip.y);
    // The angle is brought into 0..359 whatever its sign, so -30 becomes 330. As a is at least 1,
    // a - turn + 360 below cannot be negative.
    const std::int32_t turn = ((angle % 360) + 360) % 360;
    std::int32_t a1 = (a + turn) % 360, a2 = (a - turn + 360) % 360;
    // At the last point `towards` lies back along the line, at the first point forward along it.
    // The swap keeps b1 on the same side of the line at both ends. For a line going east and an
    // angle of 30, b1 is at 210 degrees at the last point and at 330 at the first, south of the
    // line each time.
    if (!end) std::swap(a1, a2);
    const FigVector e1 = FigEllipsePoint(length, a1), e2 = FigEllipsePoint(length, a2);
    const AbsolutePoint b1{tip.x + e1.x, tip.y + e1.y}, b2{tip.x + e2.x, tip.y + e2.y};
    FigVector d{};
    // d is the size of one dot in absolute units, taken from the x axis scale. It is 0 where a
    // side spans no whole dot, and the midpoint then does not move.
    if (!FigMetresToAbs(std::uint32_t(FigDotsToMetres(view, 1).x), &d)) return 0;
    const AbsolutePoint m{std::int32_t((std::int64_t(b1.x) + b2.x) / 2),
                          std::int32_t((std::int64_t(b1.y) + b2.y) / 2)};
    // Quadrant 1 is 90..179 degrees and quadrant 3 is 270..359. There the shaft runs between
    // north-west and south-east, so a shift by d on both axes crosses it; in the other quadrants
    // the midpoint stays where it is.
    const std::int32_t q = FigDirection(std::int64_t(m.x) - tip.x, std::int64_t(m.y) - tip.y) / 90;
    const AbsolutePoint minus{m.x - d.x, m.y - d.y}, plus{m.x + d.x, m.y + d.y};
    const AbsolutePoint m1 = q == 1 ? minus : q == 3 ? plus : m;  // types 1 and 4
    const AbsolutePoint m2 = q == 1 ? plus : q == 3 ? minus : m;  // types 2 and 5
    switch (type) {
    // Type 0 returns to the tip after b2 and so forms an open V. Types 1 and 4 form the half on
    // b1's side, 2 and 5 the half on b2's, each closed along the shaft, and the rest form the
    // whole triangle.
    case 0: out[0] = b1; out[1] = tip; out[2] = b2; out[3] = tip; break;
    case 1: case 4: out[0] = tip; out[1] = b1; out[2] = m1; out[3] = tip; break;
    case 2: case 5: out[0] = tip; out[1] = b2; out[2] = m2; out[3] = tip; break;
    default: out[0] = tip; out[1] = b1; out[2] = b2; out[3] = tip; break;
    }
    return 1;
}

int FigArrowHeads(const MapViewTransform& view, const FigItem& item, AbsolutePoint first[4],
                  AbsolutePoint last[4]) {
    const std::vector<AbsolutePoint>& p = item.points;
    FigVector length{};
    if (p.size() < 2 || item.arrowDir == 0 || !FigArrowLength(view, item, &length)) return 0;
    auto same = [](const AbsolutePoint& a, const AbsolutePoint& b) { return a.x == b.x && a.y == b.y; };
    int made = 0;
    if (item.arrowDir == 2 || item.arrowDir == 3) {
        // Points equal to the tip are passed over, because a zero vector would give the arbitrary
        // direction 90. When all points coincide no head is made and the bit stays clear.
        for (std::size_t i = 1; i < p.size(); ++i) {
            if (same(p[i], p[0])) continue;
            if (FigArrowHead(view, p[0], p[i], length, item.arrowType, item.arrowAngle, 0, first)) made |= 1;
            break;
        }
    }
    if (item.arrowDir == 1 || item.arrowDir == 3) {
        const AbsolutePoint& t = p.back();
        // The decrement in the condition starts the search at the last point but one and ends it
        // after index 0 without wrapping the unsigned index.
        for (std::size_t i = p.size() - 1; i-- > 0;) {
            if (same(p[i], t)) continue;
            if (FigArrowHead(view, t, p[i], length, item.arrowType, item.arrowAngle, 1, last)) made |= 2;
            break;
        }
    }
    return made;
}

int FigAreaBand(const AbsolutePoint& p, const AbsolutePoint& q, const FigVector& r,
                AbsolutePoint out[5]) {
    // Adding 90 degrees gives the normal to the left of p -> q. For a segment going east a is 90
    // and v is (0, r.y), so the corners run p north, p south, q south, q north.
    const std::int32_t a = (FigDirection(std::int64_t(q.x) - p.x, std::int64_t(q.y) - p.y) + 90) % 360;
    const FigVector v = FigEllipsePoint(r, a);
    out[0] = AbsolutePoint{p.x + v.x, p.y + v.y};
    out[1] = AbsolutePoint{p.x - v.x, p.y - v.y};
    out[2] = AbsolutePoint{q.x - v.x, q.y - v.y};
    out[3] = AbsolutePoint{q.x + v.x, q.y + v.y};
    out[4] = out[0];
    return 1;
}

// ---- offset lines ----

namespace {

// Indexed by level less one, then sector, as x and y in dots with y down. An eastward line at
// level 1 moves by (0, -1), one dot up, which is to the left of travel. Opposite sectors hold
// opposite shifts, so a line run backwards moves to its other side.
constexpr std::int8_t kSectorShift[6][16][2] = {
    {{0, -1}, {1, -1}, {1, -1}, {1, -1}, {1, 0}, {1, 1}, {1, 1}, {1, 1},
     {0, 1}, {-1, 1}, {-1, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {-1, -1}, {-1, -1}},
    {{0, -2}, {1, -2}, {2, -2}, {2, -1}, {2, 0}, {2, 1}, {2, 2}, {1, 2},
     {0, 2}, {-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}},
    {{0, -3}, {1, -3}, {2, -2}, {3, -1}, {3, 0}, {3, 1}, {2, 2}, {1, 3},
     {0, 3}, {-1, 3}, {-2, 2}, {-3, 1}, {-3, 0}, {-3, -1}, {-2, -2}, {-1, -3}},
    {{0, -4}, {2, -4}, {3, -3}, {4, -2}, {4, 0}, {4, 2}, {3, 3}, {2, 4},
     {0, 4}, {-2, 4}, {-3, 3}, {-4, 2}, {-4, 0}, {-4, -2}, {-3, -3}, {-2, -4}},
    {{0, -5}, {2, -5}, {4, -4}, {5, -2}, {5, 0}, {5, 2}, {4, 4}, {2, 5},
     {0, 5}, {-2, 5}, {-4, 4}, {-5, 2}, {-5, 0}, {-5, -2}, {-4, -4}, {-2, -5}},
    {{0, -6}, {2, -6}, {4, -4}, {6, -2}, {6, 0}, {6, 2}, {4, 4}, {2, 6},
     {0, 6}, {-2, 6}, {-4, 4}, {-6, 2}, {-6, 0}, {-6, -2}, {-4, -4}, {-2, -6}},
};

constexpr std::int32_t kHeadDots = 9;

// Holds surface dots in the absolute point type because GeoSegmentIntersect is called with
// pointers to that type.
struct Segment {
    AbsolutePoint a;  // surface dots
    AbsolutePoint b;
};

}  // namespace

int FigSector(std::int64_t dx, std::int64_t dy) {
    if (dx == 0 && dy == 0) return -1;
    if (dy == 0) return dx > 0 ? 0 : 8;
    // Opposite vectors have the same ratio, so the sign of dy picks the half circle afterwards:
    // (10, 5) and (-10, -5) both give 512, band 1, and end as sectors 1 and 9. Horizontal vectors
    // are answered above, as they would divide by 0.
    const std::int64_t r = 256 * dx / dy;
    int band = 8;
    if (r >= 1287) band = 0;
    else if (r >= 383) band = 1;
    else if (r >= 171) band = 2;
    else if (r >= 51) band = 3;
    else if (r >= -51) band = 4;
    else if (r >= -171) band = 5;
    else if (r >= -383) band = 6;
    else if (r >= -1287) band = 7;
    // The modulo matters for a nearly eastward vector with dy below 0: its band is 8, and 16 wraps
    // to sector 0.
    return dy > 0 ? band : (band + 8) % 16;
}

MapDot FigSectorShift(int sector, std::int32_t level) {
    if (sector < 0 || sector > 15 || level < 1 || level > 6) return MapDot{0, 0};
    return MapDot{kSectorShift[level - 1][sector][0], kSectorShift[level - 1][sector][1]};
}

int FigOffsetLineBuild(const FigFrame& frame, const FigItem& item, FigOffsetLine* out) {
    return FigOffsetLineBuild(frame, item.points.data(), std::int32_t(item.points.size()),
                              item.offsetLevel, item.endArrow, kHeadDots, out);
}

int FigOffsetLineBuild(const FigFrame& frame, const AbsolutePoint* points, std::int32_t count,
                       std::int32_t offsetLevel, std::int32_t endArrow, std::int32_t headDots,
                       FigOffsetLine* out) {
    *out = FigOffsetLine{};
    if (count < 2) return 0;
    std::vector<MapDot> dots;
    if (!FigClipToDots(frame, 0, points, count, &dots)) return 0;
    std::vector<Segment> segs;
    for (std::size_t i = 0; i + 1 < dots.size(); ++i) {
        const MapDot p = dots[i], q = dots[i + 1];
        const int sector = FigSector(std::int64_t(q.x) - p.x, std::int64_t(q.y) - p.y);
        // Repeated dots have no direction to shift along; dropping them lets the neighbouring
        // segments join directly.
        if (sector < 0) continue;
        const MapDot s = FigSectorShift(sector, offsetLevel);
        segs.push_back(Segment{{p.x + s.x, p.y + s.y}, {q.x + s.x, q.y + s.y}});
    }
    if (segs.empty()) return 0;
    std::vector<MapDot>& line = out->line;
    line.push_back(MapDot{segs[0].a.x, segs[0].a.y});
    for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
        AbsolutePoint x{};
        // Take (0,0), (10,0) at level 1. Turning up to (10,-10), the shifted segments cross and
        // share the corner (9,-1). Turning down to (10,10), they miss each other, so both ends
        // (10,-1) and (11,0) are kept and bridge the corner.
        if (GeoSegmentIntersect(&segs[i].a, &segs[i].b, &segs[i + 1].a, &segs[i + 1].b, &x) == 1) {
            line.push_back(MapDot{x.x, x.y});
        } else {
            line.push_back(MapDot{segs[i].b.x, segs[i].b.y});
            line.push_back(MapDot{segs[i + 1].a.x, segs[i + 1].a.y});
        }
    }
    line.push_back(MapDot{segs.back().b.x, segs.back().b.y});

    if (endArrow == 0) return 1;
    const MapDot t = line.back();
    const GeoRect& r = frame.dotRect;
    // A tip outside the surface rectangle keeps its line but gets no head.
    if (t.x < r.left || t.x > r.right || t.y < r.top || t.y > r.bottom) return 1;
    // Walk back to the first point at least 9 dots away, or to the first point.
    std::size_t k = line.size() - 1;
    std::int64_t dist8 = 0;
    bool far = false;
    while (k-- > 0) {
        // Distances are kept in eighths of a dot, so the whole-number square root loses less
        // precision.
        const std::int64_t dx = std::int64_t(line[k].x - t.x) * 8, dy = std::int64_t(line[k].y - t.y) * 8;
        dist8 = IntSqrt64(std::uint64_t(dx * dx + dy * dy));
        if (dist8 >= std::int64_t(headDots) * 8) {
            far = true;
            break;
        }
        // Stops with k at 0, because the loop's next decrement would wrap it and line[k] is still
        // read below.
        if (k == 0) break;
    }
    if (dist8 == 0) return 1;  // every point on the tip: no head
    // u points from the tip back to line[k] and is headDots long. With the tip at (11,10) and
    // line[k] at (11,0), dist8 is 80 and u is (0,-9).
    const MapDot u{std::int32_t(std::int64_t(line[k].x - t.x) * 8 * headDots / dist8),
                   std::int32_t(std::int64_t(line[k].y - t.y) * 8 * headDots / dist8)};
    // The points nearer than the head length are dropped and the line ends at the head's base,
    // (11,1) in that case. A line too short for this is replaced by the head alone, still at full
    // length.
    if (far) {
        line.resize(k + 1);
        line.push_back(MapDot{t.x + u.x, t.y + u.y});
    } else {
        line.clear();
    }
    out->hasHead = 1;
    out->head[0] = t;
    out->head[1] = MapDot{t.x + u.x, t.y + u.y};
    // Adding (-u.y, u.x), which is u turned by a right angle, puts the third corner at (20,1) in
    // that case. The head is thus a half triangle on the side the line was shifted to.
    out->head[2] = MapDot{t.x + u.x - u.y, t.y + u.y + u.x};
    out->head[3] = t;
    return 1;
}
