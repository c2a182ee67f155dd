// Drawing the route displays: each route section by section (leading access pieces, the middle
// points in pieces split at breaks, toll changes and base changes, the trailing access pieces),
// its crossing names, then the twelve route points.
#include "route_draw.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "draw_pass.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "route_bitmaps.h"
#include "route_store.h"
#include "view_table.h"

namespace {

// Paints the stored route displays of the current map into the open drawing pass. RouteDrawAll is
// the way in: it checks the map and the route view entry, takes the visible displays in list
// order, builds two line styles for each decoded route and gives every section to a fresh
// SectionPainter. The painter cuts the section's points into pieces for DrawPiece, which clips,
// shifts and draws them in runs through the pass's part store. Crossing names follow the lines of
// their route, and the display's route points come last.
constexpr int kScaleSteps = 17;
constexpr std::int32_t kLineWidth[kScaleSteps] = {2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 8, 10, 10, 12, 12, 14};
// Indexed by scale step like kLineWidth: at step 6 a middle piece keeps every fifth point, and
// from step 8 on it keeps them all.
constexpr std::int32_t kSkipStep[kScaleSteps] = {200, 150, 75, 37, 30, 13, 5, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kRouteColours = 3;  // view entries 244, 245 and 246
constexpr std::uint8_t kLineFlags = 0x10;
constexpr std::uint8_t kLineKindWidthDash = 2;
constexpr std::uint8_t kDashSolid = 0;
constexpr std::uint8_t kDashDotted = 2;
constexpr std::int32_t kLabelText = 0x000000;
constexpr std::int32_t kLabelBox = 0xFFFFFF;
constexpr std::int32_t kCrossingLabelOffset = 25;
constexpr std::int32_t kMarkerHalf = 8;
// The largest run of points handed to the line drawing at once (the pass's part store holds
// 5,120).
constexpr std::size_t kPieceChunk = 4096;

constexpr std::int32_t kMarkerRim = 0x202020;
constexpr std::int32_t kMarkerGlyph = 0xFFFFFF;
constexpr std::int32_t kStartFace = 0x00A040;
constexpr std::int32_t kViaFace = 0x2060E0;
constexpr std::int32_t kGoalFace = 0xE02020;

// What the pieces of one route are drawn with.
struct RouteStyle {
    LineTemplate ordinary{};
    LineTemplate toll{};
    std::int32_t shift = 0;  // dots, both axes
    std::int32_t skip = 1;
};

// Clips the piece into a temporary buffer pair, then converts the surviving points to fixed-point
// dots and hands them over in runs. When the buffers can't be had the piece is left out and the
// rest of the route still draws.
void DrawPiece(const std::vector<AbsolutePoint>& piece, const LineTemplate& line,
               std::int32_t shift) {
    if (piece.size() < 2) return;
    DrawPointList out{}, scratch{};
    const std::int32_t n = std::int32_t(piece.size());
    if (!PointBufferPairAlloc(n, &out, &scratch)) return;
    if (DrawClipShape(0, n, piece.data(), &out, &scratch) && out.count >= 2) {
        // The shift is in whole dots while the parts are in fixed point. The sum is kept in 64
        // bits so that it can be clamped to the 32-bit range below instead of overflowing.
        const std::int64_t d = std::int64_t(shift) * kDrawFixedOne;
        DrawParts* parts = DrawPassParts();
        // Chunks that share their end points, so the line stays continuous.
        for (std::int32_t from = 0; from + 1 < out.count; from += std::int32_t(kPieceChunk) - 1) {
            // Each run starts on the last point of the one before, hence the step of kPieceChunk -
            // 1: 5,000 clipped points give 0 to 4095 and 4095 to 4999. The loop ends once fewer
            // than two points are left, so exactly 4,096 points make one run.
            const std::int32_t to = std::min<std::int32_t>(out.count, from + std::int32_t(kPieceChunk));
            DrawPartsClear(parts);
            DrawPartsBegin(parts);
            for (std::int32_t i = from; i < to; ++i) {
                DrawFixedPoint f{};
                if (!DrawAbsToFixed(&f, &out.points[i])) continue;
                DrawPartsAdd(parts, std::int32_t(std::clamp<std::int64_t>(f.x + d, INT32_MIN, INT32_MAX)),
                             std::int32_t(std::clamp<std::int64_t>(f.y + d, INT32_MIN, INT32_MAX)));
            }
            DrawLineParts(line);
        }
    }
    // Reached whether or not the clip left anything, so buffers that were allocated are released
    // on both paths.
    PointBufferPairFree(&out, &scratch);
}

// Draws the pieces of one section. `last` is the last point of the last piece drawn (none at the
// start of the section).
class SectionPainter {
public:
    // Both arguments are kept by reference, so the style and the section must outlive the painter.
    SectionPainter(const RouteStyle& style, const RouteDrawSection& s) : style_(style), s_(s) {}

    // Splits the points into three index ranges: with 10 points, 2 leading and 3 trailing, these
    // are 0 to 1, 2 to 6 and 7 to 9. It relies on the decoder refusing access counts that exceed
    // the point list, because n - trail is unsigned and would wrap. The order matters, as each
    // range starts from the last point the one before it drew.
    void Paint() {
        const std::size_t n = s_.points.size();
        const std::size_t lead = s_.leading;
        const std::size_t trail = s_.trailing;
        Access(0, lead);
        Middle(lead, n - trail);
        Access(n - trail, n);
    }

private:
    // A piece of one point draws nothing and leaves last_ alone, so the next range still joins on
    // to a point that a line really reached.
    void Draw(std::vector<AbsolutePoint>& piece, const LineTemplate& line) {
        if (piece.size() >= 2) {
            DrawPiece(piece, line, style_.shift);
            last_ = piece.back();
            hasLast_ = true;
        }
    }

    // Access pieces: split where the base changes; the ordinary style.
    void Access(std::size_t from, std::size_t to) {
        if (from >= to) return;
        std::vector<AbsolutePoint> piece;
        if (hasLast_) piece.push_back(last_);
        for (std::size_t i = from; i < to; ++i) {
            const RouteDrawPoint& p = s_.points[i];
            piece.push_back(p.at);
            // A base change on the very first point of a piece causes no split, since there is no
            // line to end yet; the point just stays as the start.
            if ((p.x & kRouteNextBase) && piece.size() >= 2) {
                Draw(piece, style_.ordinary);
                piece.assign(1, p.at);
            }
        }
        Draw(piece, style_.ordinary);
    }

    // Walks the middle points with the tests in a fixed order: break, toll change, base change,
    // then thinning. The first three always keep their point, however large the skip step is, so
    // thinning can't move the place where a line ends or changes style.
    void Middle(std::size_t from, std::size_t to) {
        if (from >= to) return;
        std::vector<AbsolutePoint> piece;
        if (hasLast_) piece.push_back(last_);
        bool toll = (s_.points[from].y & kRouteToll) != 0;
        // Points offered since the last one kept (0 at the start of a piece).
        std::int32_t since = 0;
        for (std::size_t i = from; i < to; ++i) {
            const RouteDrawPoint& p = s_.points[i];
            const bool pointToll = (p.y & kRouteToll) != 0;
            if (p.y & kRouteBreak) {
                // The next middle piece starts afresh; the trailing access pieces still start
                // at the last point drawn.
                piece.push_back(p.at);
                // The toll state isn't updated at a break. If the next point differs, the toll
                // branch meets a piece of that one point, draws nothing and only switches the
                // style.
                Draw(piece, toll ? style_.toll : style_.ordinary);
                piece.clear();
                since = 0;
            } else if (pointToll != toll) {
                piece.push_back(p.at);
                Draw(piece, toll ? style_.toll : style_.ordinary);
                // The point of change ends the old style and starts the new one, so the two lines
                // meet there without a gap.
                piece.assign(1, p.at);
                toll = pointToll;
                since = 1;
            } else if (p.x & kRouteNextBase) {
                piece.push_back(p.at);
                Draw(piece, toll ? style_.toll : style_.ordinary);
                piece.assign(1, p.at);
                since = 1;
            } else if (since == 0 || since >= style_.skip) {
                piece.push_back(p.at);
                since = 1;
            } else {
                ++since;
            }
        }
        // Draws what is left after the last split, in the style of the current toll state.
        Draw(piece, toll ? style_.toll : style_.ordinary);
    }

    const RouteStyle& style_;
    const RouteDrawSection& s_;
    AbsolutePoint last_{};
    bool hasLast_ = false;
};

// Labels the named crossings of all the route's sections, alternating below and above the point to
// keep neighbours apart.
void DrawCrossingNames(const RouteDrawRoute& route) {
    int drawn = 0;
    for (const RouteDrawSection& s : route.sections) {
        std::size_t next = 0;
        for (const RouteDrawPoint& p : s.points) {
            if (!(p.x & kRouteCrossing)) continue;
            // The entry is taken before the name is tested. Unnamed crossings have entries too,
            // and passing over one without advancing would put every later name of the section on
            // the wrong point.
            const RouteDrawCrossing& c = s.crossings[next++];
            if (!c.named || c.name.empty()) continue;
            DrawLabelRecord label{};
            label.anchor = p.at;
            label.dx = 0;
            // `drawn` counts labels rather than crossings and runs on across sections: the first
            // label gets +25, the second -25, with unnamed crossings not disturbing the pattern.
            label.dy = drawn % 2 == 0 ? kCrossingLabelOffset : -kCrossingLabelOffset;
            label.textColour = kLabelText;
            label.boxColour = kLabelBox;
            label.text = c.name.c_str();
            label.mode = 1;
            DrawLabel(&label);
            ++drawn;
        }
    }
}

void DrawRoutePoints(const MapViewTransform& view, const RouteDisplay& d) {
    const GeoRect clip = DrawPassClip();
    for (int i = 0; i < kRoutePointCount; ++i) {
        const RouteDisplayPoint& p = d.points[i];
        if (!p.enabled) continue;
        MapDot dot{};
        if (!MapAbsToSurface(&view, &p.position, &dot)) continue;
        // Drops a point whose marker square, 8 dots each way, lies wholly outside the clip; its
        // comment goes with it. The sums are done in 64 bits so that extreme dot positions don't
        // overflow.
        if (std::int64_t(dot.x) + kMarkerHalf < clip.left ||
            std::int64_t(dot.x) - kMarkerHalf > clip.right ||
            std::int64_t(dot.y) + kMarkerHalf < clip.top ||
            std::int64_t(dot.y) - kMarkerHalf > clip.bottom) {
            continue;
        }
        if (p.commentVisible) {
            DrawLabelRecord label{};
            label.anchor = p.position;
            label.dx = p.commentX;
            label.dy = p.commentY;
            label.textColour = kLabelText;
            label.boxColour = kLabelBox;
            label.text = p.comment;
            label.mode = 1;
            DrawLabel(&label);
        }
        if (p.markerVisible) {
            DrawStyle style{};
            // -1 marks a colour as unset; RouteMarkerColours then fills the first three.
            for (std::int32_t& c : style.Colour) c = -1;
            RouteMarkerColours(i, style.Colour);
            style.Flags = 1 | 4;  // centred both ways
            style.Bitmap = kRouteMarkerBitmaps[i];
            DrawSymbol(kZoomNormal, dot.x, dot.y, style);
        }
    }
}

LineTemplate RouteLine(std::uint8_t colour, std::int32_t width, std::uint8_t dash) {
    LineTemplate t{};
    t.flags = kLineFlags;
    t.kind = kLineKindWidthDash;
    // The narrowing loses nothing, as the widest entry of kLineWidth is 14.
    t.width = std::uint8_t(width);
    t.dashKind = dash;
    t.colour = colour;
    return t;
}

}  // namespace

std::int32_t RouteLineWidth(std::int32_t scaleStep) {
    return kLineWidth[std::clamp(scaleStep, 0, kScaleSteps - 1)];
}

std::int32_t RouteSkipStep(std::int32_t scaleStep) {
    return kSkipStep[std::clamp(scaleStep, 0, kScaleSteps - 1)];
}

void RouteMarkerColours(int index, std::int32_t colours[3]) {
    colours[0] = kMarkerRim;
    // Index 0 is the start, the last index the goal and everything between a via point.
    colours[1] = index == 0 ? kStartFace : index == kRoutePointCount - 1 ? kGoalFace : kViaFace;
    colours[2] = kMarkerGlyph;
}

void RouteDrawAll() {
    MapInstance* inst = MapCurrentInstance();
    // The pass must already be open, because DrawPiece uses its part store and DrawRoutePoints its
    // clip.
    if (inst == nullptr || !inst->view.overlays || !DrawPassIsOpen()) return;
    const RouteDisplayState& s = inst->view.overlays->routes;
    if (s.displays.empty()) return;
    ViewEntry* entry = nullptr;
    if (!ViewTableLookup(&inst->draw.viewTable, kViewRoute, &entry) || !entry->visible) return;
    DrawSetViewTransform();
    const MapViewTransform& view = inst->draw.next;
    const std::int32_t width = RouteLineWidth(view.scaleStep);
    for (const RouteDisplay& d : s.displays) {
        if (!d.visible) continue;
        // A display without a result still goes on to draw its route points.
        if (d.hasResult) {
            for (const RouteDrawRoute& route : d.routes.routes) {
                ViewEntry* colour = nullptr;
                ViewTableLookup(&inst->draw.viewTable, kViewRoute + route.number % kRouteColours,
                                &colour);
                RouteStyle style;
                style.ordinary = RouteLine(colour->colour, width, kDashSolid);
                style.toll = RouteLine(colour->colour, width, kDashDotted);
                style.skip = RouteSkipStep(view.scaleStep);
                if (route.inTable && route.number >= 1) {
                    // Odd numbers move by plus the line width and even ones by minus it, on both
                    // axes: at scale step 12 route 1 moves 10 dots and route 2 moves -10. Route 0
                    // stays in place.
                    style.shift = route.number % 2 == 1 ? width : -width;
                }
                for (const RouteDrawSection& section : route.sections) {
                    // A new painter for each section means that no line is drawn from the end of
                    // one section to the start of the next.
                    SectionPainter(style, section).Paint();
                }
                if (d.crossNamesShown) DrawCrossingNames(route);
            }
        }
        DrawRoutePoints(view, d);
    }
}

void RouteInstallHooks(MapLayerHooks* hooks) { hooks->route = RouteDrawAll; }
