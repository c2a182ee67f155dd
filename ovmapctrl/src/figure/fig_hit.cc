// Figure hits: the shape tests of every figure kind and of a figure's label, in surface dots of
// the view last drawn, and the click test that finds the figure or label on top under a window
// point.
#include "fig_hit.h"
#include "export_guard.h"

#include <string_view>
#include <vector>

#include "draw_text.h"
#include "fig_geometry.h"
#include "fig_store.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "ovmapctrl/figure.h"

namespace {

// Answers whether a click lands on a figure or on its label. OVFigHitCheck turns the window point
// into a surface dot, then walks layers and figures from last to first, trying the label before
// the shape, and stops at the first hit. FigHitShape picks a test by kind; shapes held as absolute
// positions are clipped to dots and end in FigHitDotsLine or FigHitDotsPolygon, while texts end in
// BoxHolds. FigHitLabel measures with whatever font the surface holds, so the map font must be
// selected before it is called.
constexpr std::int32_t kBoxWiden = 3;  // dots added left and right of a text box

AbsolutePoint AsPoint(const MapDot& d) { return AbsolutePoint{d.x, d.y}; }

// All four edges belong to the square, so a dot lying exactly on a border counts as a hit.
bool SquareHasPoint(const GeoRect& sq, const MapDot& p) {
    return p.x >= sq.left && p.x <= sq.right && p.y >= sq.top && p.y <= sq.bottom;
}

}  // namespace

int FigHitDotsLine(const std::vector<MapDot>& dots, const MapDot& click, std::int32_t width) {
    // A single dot makes no segment, so it is a miss even directly under the click.
    if (dots.size() < 2) return 0;
    // The half is rounded down and the far sides are reached by adding the full width: click.x 100
    // with width 5 gives half 2, left 98 and right 103.
    const std::int64_t half = width / 2;
    GeoRect sq{};
    sq.left = std::int32_t(click.x - half);
    sq.top = std::int32_t(click.y - half);
    sq.right = std::int32_t(std::int64_t(sq.left) + width);
    sq.bottom = std::int32_t(std::int64_t(sq.top) + width);
    for (std::size_t i = 0; i + 1 < dots.size(); ++i) {
        const MapDot& a = dots[i];
        const MapDot& b = dots[i + 1];
        // A segment of no length is tested as a point, so RectCrossesLine is not given two equal
        // ends.
        if (a.x == b.x && a.y == b.y) {
            if (SquareHasPoint(sq, a)) return 1;
            continue;
        }
        const AbsolutePoint p0 = AsPoint(a), p1 = AsPoint(b);
        // Slanted segments are dropped early when their bounding box misses the square. Upright
        // and level ones go straight to RectCrossesLine. The comparisons are strict, so a box that
        // only touches the square still gets the full test.
        if (a.x != b.x && a.y != b.y) {
            GeoRect box{a.x, a.y, b.x, b.y};
            RectNormalize(&box);
            if (box.left > sq.right || box.right < sq.left || box.top > sq.bottom ||
                box.bottom < sq.top) {
                continue;
            }
        }
        if (RectCrossesLine(&p0, &p1, &sq)) return 1;
    }
    return 0;
}

int FigHitDotsPolygon(const std::vector<MapDot>& dots, const MapDot& click, std::int32_t hatch,
                      std::int32_t width) {
    if (dots.empty()) return 0;
    std::vector<AbsolutePoint> ring;
    ring.reserve(dots.size() + 1);
    for (const MapDot& d : dots) ring.push_back(AsPoint(d));
    // The inside test gets a closed ring; the last point is added only when the caller's dots do
    // not already end where they began.
    if (ring.front().x != ring.back().x || ring.front().y != ring.back().y) ring.push_back(ring.front());
    const AbsolutePoint c = AsPoint(click);
    // Only a click strictly reported as inside ends here. Any other answer, and every unfilled
    // polygon, goes on to the outline test, which uses the dots as passed, without the closing
    // point added above.
    if (hatch != 0 && GeoPointInPolygon(std::int32_t(ring.size()), ring.data(), &c) == kGeoInside) {
        return 1;
    }
    return FigHitDotsLine(dots, click, width);
}

int FigHitPolyline(const FigFrame& frame, const MapDot& click, const AbsolutePoint* points,
                   std::int32_t count, std::int32_t width) {
    std::vector<MapDot> dots;
    // Clip mode 0 is used for open lines. When clipping yields nothing the figure is a miss.
    if (!FigClipToDots(frame, 0, points, count, &dots)) return 0;
    return FigHitDotsLine(dots, click, width);
}

int FigHitPolygon(const FigFrame& frame, int mode, const MapDot& click,
                  const AbsolutePoint* points, std::int32_t count, std::int32_t hatch,
                  std::int32_t width) {
    std::vector<MapDot> dots;
    if (!FigClipToDots(frame, mode, points, count, &dots)) return 0;
    return FigHitDotsPolygon(dots, click, hatch, width);
}

int FigCircleCoversView(const FigFrame& frame, const AbsolutePoint& c, const FigVector& r) {
    // The 45 degree point gives half the sides of the inscribed square: for radii of 1000 about
    // 707 each way. A view can lie inside the circle yet outside this square; the answer is then 0
    // and the caller does the full polygon test.
    const FigVector e = FigEllipsePoint(r, 45);
    const GeoRect& v = frame.viewRect;
    return std::int64_t(c.x) - e.x <= v.left && std::int64_t(c.x) + e.x >= v.right &&
           std::int64_t(c.y) - e.y <= v.top && std::int64_t(c.y) + e.y >= v.bottom;
}

int FigCircleMeetsView(const FigFrame& frame, const AbsolutePoint& c, const FigVector& r) {
    // Compares the circle's bounding box with the view, edges included, in 64 bits so that centre
    // plus radius cannot overflow. Near a corner it may say 1 for a circle that stays outside, so
    // it serves only to rule circles out.
    const GeoRect& v = frame.viewRect;
    return std::int64_t(c.x) - r.x <= v.right && std::int64_t(c.x) + r.x >= v.left &&
           std::int64_t(c.y) - r.y <= v.bottom && std::int64_t(c.y) + r.y >= v.top;
}

namespace {

int HitCircle(const FigFrame& frame, const MapDot& click, const AbsolutePoint& c,
              const FigVector& r, std::int32_t hatch, std::int32_t width) {
    if (!FigCircleMeetsView(frame, c, r)) return 0;
    // When the inscribed square covers the view, the outline runs outside it, so only the fill can
    // be hit and no polygon need be built.
    if (FigCircleCoversView(frame, c, r)) return hatch != 0;
    AbsolutePoint circle[kFigCirclePoints];
    FigCirclePolygon(c, r, circle);
    return FigHitPolygon(frame, 2, click, circle, kFigCirclePoints, hatch, width);
}

// The area is the union of a circle at every point and a band along every segment: three points
// give three circles and two bands.
int HitArea(const FigFrame& frame, const MapDot& click, const FigItem& it) {
    const std::vector<AbsolutePoint>& p = it.points;
    const auto n = std::int32_t(p.size());
    // An area that would be no wider than its pen on the surface is tested as a plain line of the
    // pen's width.
    if (FigMetresToDots(*frame.view, it.areaWidth).x <= it.penWidth) {
        return FigHitPolyline(frame, click, p.data(), n, it.penWidth);
    }
    FigVector r{};
    if (!FigMetresToAbs(std::uint32_t(it.areaWidth), &r)) return 0;
    for (const AbsolutePoint& c : p) {
        if (HitCircle(frame, click, c, r, it.hatch, it.penWidth)) return 1;
    }
    AbsolutePoint band[5];
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        // A segment for which FigAreaBand gives no band is skipped; the circles at its ends have
        // already been tested.
        if (FigAreaBand(p[std::size_t(i)], p[std::size_t(i) + 1], r, band) &&
            FigHitPolygon(frame, 1, click, band, 5, it.hatch, 1)) {
            return 1;
        }
    }
    return 0;
}

int HitHead(const FigFrame& frame, const MapDot& click, const FigItem& it, const AbsolutePoint h[4]) {
    // The type decides how many of the four head points count: an open line through three, one
    // stroke through two, or a polygon of all four. Other types have no head to hit.
    switch (it.arrowType) {
    case 0: return FigHitPolyline(frame, click, h, 3, it.penWidth);
    case 1:
    case 2: return FigHitPolyline(frame, click, h, 2, it.penWidth);
    case 3:
    case 4:
    case 5: return FigHitPolygon(frame, 1, click, h, 4, it.hatch, it.penWidth);
    default: return 0;
    }
}

int HitArrow(const FigFrame& frame, const MapDot& click, const FigItem& it) {
    if (FigHitPolyline(frame, click, it.points.data(), std::int32_t(it.points.size()), it.hitWidth)) {
        return 1;
    }
    AbsolutePoint first[4], last[4];
    // Bit 1 stands for the head at the first point and bit 2 for the one at the last. The arrays
    // start uninitialised, so each is read only when its bit is set.
    const int heads = FigArrowHeads(*frame.view, it, first, last);
    return ((heads & 2) && HitHead(frame, click, it, last)) ||
           ((heads & 1) && HitHead(frame, click, it, first));
}

int HitOffsetLine(const FigFrame& frame, const MapDot& click, const FigItem& it) {
    FigOffsetLine line;
    if (!FigOffsetLineBuild(frame, it, &line)) return 0;
    if (line.hasHead) {
        const std::vector<MapDot> head(line.head, line.head + 4);
        // The head is passed with hatch 1, so its inside counts whatever the item's own hatch is.
        if (FigHitDotsPolygon(head, click, 1, it.hitWidth)) return 1;
    }
    return FigHitDotsLine(line.line, click, it.hitWidth);
}

// A text box of w x h centred on (x, y), widened by 3 dots left and right, holds the click.
bool BoxHolds(std::int64_t x, std::int64_t y, std::int32_t w, std::int32_t h, const MapDot& click) {
    // Halves are rounded up so the box is not narrower than the text: a width of 41 gives 21, and
    // with the 3 extra dots the click may be 24 dots either side of x.
    const std::int64_t hw = (std::int64_t(w) + 1) / 2, hh = (std::int64_t(h) + 1) / 2;
    return click.x >= x - hw - kBoxWiden && click.x <= x + hw + kBoxWiden && click.y >= y - hh &&
           click.y <= y + hh;
}

int HitString(const FigFrame& frame, MapInstance* inst, const MapDot& click, const FigItem& it) {
    if (it.detail[0] == '\0' || it.points.empty() || !MapSurfaceReady(&inst->surface)) return 0;
    MapDot d{};
    if (!frame.ToDot(it.points[0], &d)) return 0;
    std::int32_t w = 0, h = 0;
    {
        // The braces limit the figure's own font to the measuring, so the font selected before is
        // not left replaced for the labels tested next.
        MapFontScope font(&inst->surface, it.font);
        TextExtent(*inst->surface.dc, &w, &h, it.detail);
    }
    return BoxHolds(d.x, d.y, w, h, click);
}

int HitPoint(const FigFrame& frame, const MapDot& click, const FigItem& it) {
    MapDot d{};
    if (it.points.empty() || !frame.ToDot(it.points[0], &d)) return 0;
    // Halves are rounded down: an icon 33 dots wide reaches 16 dots each side of its centre.
    const std::int64_t hw = it.iconWidth / 2, hh = it.iconHeight / 2;
    return click.x >= d.x - hw && click.x <= d.x + hw && click.y >= d.y - hh && click.y <= d.y + hh;
}

}  // namespace

int FigHitShape(const FigFrame& frame, MapInstance* inst, const MapDot& click, const FigItem& it) {
    const AbsolutePoint* p = it.points.data();
    const auto n = std::int32_t(it.points.size());
    switch (it.kind) {
    case kFigRect:
    case kFigPolygon: return FigHitPolygon(frame, 1, click, p, n, it.hatch, it.penWidth);
    case kFigCircle: {
        FigVector r{};
        if (n < 1 || !FigMetresToAbs(std::uint32_t(it.radius), &r)) return 0;
        return HitCircle(frame, click, p[0], r, it.hatch, it.penWidth);
    }
    case kFigPolyline: return FigHitPolyline(frame, click, p, n, it.hitWidth);
    case kFigString: return HitString(frame, inst, click, it);
    case kFigPoint: return HitPoint(frame, click, it);
    case kFigPolylineArea: return HitArea(frame, click, it);
    case kFigPolylineArrow: return HitArrow(frame, click, it);
    case kFigOffsetLine: return HitOffsetLine(frame, click, it);
    default: return 0;
    }
}

int FigHitLabel(const FigFrame& frame, MapInstance* inst, const MapDot& click, const FigItem& it) {
    // An offset line labelled at its middle has no anchor until it has been drawn, so its label
    // cannot be hit before that.
    if (it.detailVisible != 1 || it.detail[0] == '\0' || !it.hasAnchor) return 0;
    if (!MapSurfaceReady(&inst->surface)) return 0;
    MapDot a{};
    if (!frame.ToDot(it.anchor, &a)) return 0;
    std::int32_t w = 0, h = 0;
    TextExtent(*inst->surface.dc, &w, &h, it.detail);  // in the map font, selected by the caller
    return BoxHolds(std::int64_t(a.x) + it.xDetailOffset, std::int64_t(a.y) + it.yDetailOffset, w, h,
                    click);
}

OVMAP_EXPORT int OVFigHitCheck(int id, int x, int y, int* layerId, int* figId, int* part,
                               int noLabel) try {
    MapInstance* inst = MapSelect(id, 0);
    if (inst == nullptr) return 0;
    // Cleared before the search, so a miss reports part 0; layerId and figId are written only on a
    // hit.
    if (part) *part = 0;
    FigState& s = inst->view.overlays->figures;
    if (s.layers.empty()) return 0;
    const MapViewTransform& v = inst->draw.current;
    if (v.state < kMapViewCommitted) return 0;
    // Window coordinates become surface dots by adding the view's offset: x 10 with an offset of
    // 256 tests dot 266.
    const MapDot click{std::int32_t(std::int64_t(x) + v.windowOffset.x),
                       std::int32_t(std::int64_t(y) + v.windowOffset.y)};
    AbsolutePoint at{};
    // Only the success of the conversion matters here; the position itself is not used by the
    // tests.
    if (!MapSurfaceToAbs(&v, &click, &at)) return 0;
    const FigFrame frame = FigHitFrame(&v);
    if (frame.view == nullptr) return 0;
    MapFontScope font(&inst->surface, inst->draw.mapFont);  // labels are measured in it
    // Later layers and later figures lie on top, so both lists are walked backwards and the first
    // hit is the topmost.
    for (auto l = s.layers.rbegin(); l != s.layers.rend(); ++l) {
        if (!l->visible) continue;
        for (auto i = l->items.rbegin(); i != l->items.rend(); ++i) {
            const FigItem& it = **i;
            // A figure with showScale 5 is passed over at scale step 4 and can be hit from step 5
            // on.
            if (!it.visible || it.showScale > v.scaleStep) continue;
            int hit = 0;
            // A string figure's text is its shape, so it is reported as part 1, not as a label.
            // The layer's hitCheck switch governs shapes only: labels still answer when it is off.
            if (noLabel != 1 && it.kind != kFigString && FigHitLabel(frame, inst, click, it)) {
                hit = 2;
            } else if (l->hitCheck && FigHitShape(frame, inst, click, it)) {
                hit = 1;
            }
            if (hit == 0) continue;
            if (layerId) *layerId = l->id;
            if (figId) *figId = it.id;
            if (part) *part = hit;
            return 1;
        }
    }
    return 0;
} OVMAP_EXPORT_GUARD
