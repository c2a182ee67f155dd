// Drawing the figure layers: each kind with its pen, brush and font, the label of every figure
// but a text, and the update that draws from the first changed figure upward.
#include "fig_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw_pass.h"
#include "fig_geometry.h"
#include "fig_hit.h"
#include "fig_store.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "ovmapctrl/figure.h"
#include "pin_icons.h"

namespace {

// The value 0xFFFFFFFF becomes when a figure's unsigned colour is cast to 32-bit signed, so a
// figure whose brush colour is 0xFFFFFFFF hands over the same value as a caller passing kNone.
constexpr std::int32_t kNone = -1;
constexpr std::int32_t kBlack = 0x000000;
constexpr std::uint16_t kFillPen = 0x8080;  // pen from bits 8..14, brush from bits 0..3
constexpr std::int32_t kCentreMarkIcon = 6;  // the upright cross of the built-in pictures
constexpr std::int32_t kCentreMarkSize = 16;
constexpr std::int32_t kSelectedBox = 0x7F7F7F;
constexpr std::int32_t kLabelBox = 0xFFFFFF;
constexpr std::int32_t kLineLabelText = 0xFF0000;

// The box offsets of a label on an offset line, by the sector of its segment.
constexpr std::int8_t kLineLabelBox[16][2] = {
    {0, -8}, {6, -8}, {12, -6}, {14, -4}, {16, 0}, {14, 4}, {12, 6}, {6, 8},
    {0, 8}, {-6, 8}, {-12, 6}, {-14, 4}, {-16, 0}, {-14, -4}, {-12, -6}, {-16, -6}};

// Sets every colour slot to kNone before filling the first two, because the zeros of the
// initialiser would otherwise stand for black in the unused slots.
DrawStyle Style(std::int32_t pen, std::int32_t brush, std::int32_t width, std::uint16_t flags) {
    DrawStyle s{};
    for (std::int32_t& c : s.Colour) c = kNone;
    s.Colour[0] = pen;
    s.Colour[1] = brush;
    s.Width = width;
    s.Flags = flags;
    return s;
}

// Makes one run of all the dots. An empty list gets no size entry, so no run of length zero is
// passed on.
DrawRuns RunsOf(const std::vector<MapDot>& dots) {
    DrawRuns runs;
    for (const MapDot& d : dots) runs.dots.push_back(plat::Point{d.x, d.y});
    if (!runs.dots.empty()) runs.sizes.push_back(std::int32_t(runs.dots.size()));
    return runs;
}

void Line(const std::vector<MapDot>& dots, std::int32_t pen, std::int32_t width, std::int32_t style) {
    if (dots.size() < 2) return;
    DrawRunsLines(RunsOf(dots), Style(pen, kNone, width, std::uint16_t(style)));
}

void Fill(const std::vector<MapDot>& dots, std::int32_t pen, std::int32_t brush, std::int32_t width,
          std::uint16_t word) {
    if (dots.size() < 2) return;
    DrawRunFill(RunsOf(dots), Style(pen, brush, width, word));
}

// Packs pen style and hatch into one word: pen style 2 with hatch 3 gives 0x0200 | 0x0003 | 0x8080
// = 0x8283. The masks keep an oversized value from spilling into the neighbouring bits.
std::uint16_t FillWord(const FigItem& it) {
    return std::uint16_t(((it.penStyle & 0x7F) << 8) | (it.hatch & 0xF) | kFillPen);
}

// A shape of absolute positions clipped in the mode: filled with the fill primitive when the
// figure has a hatch, else outlined with the line primitive.
void Shape(const FigFrame& f, int mode, const AbsolutePoint* p, std::int32_t n, const FigItem& it) {
    std::vector<MapDot> dots;
    if (!FigClipToDots(f, mode, p, n, &dots)) return;
    if (it.hatch != 0) {
        Fill(dots, std::int32_t(it.penColour), std::int32_t(it.brushColour), it.penWidth, FillWord(it));
    } else {
        Line(dots, std::int32_t(it.penColour), it.penWidth, it.penStyle);
    }
}

// Clips in mode 0 and ignores the hatch, so an open line is never filled; Shape is the way for
// figures that may be.
void Polyline(const FigFrame& f, const AbsolutePoint* p, std::int32_t n, const FigItem& it) {
    std::vector<MapDot> dots;
    if (n < 2 || !FigClipToDots(f, 0, p, n, &dots)) return;
    Line(dots, std::int32_t(it.penColour), it.penWidth, it.penStyle);
}

// A circle of radii r around c, filled or outlined as the figure asks; with `word` set the fill
// uses it (and no outline).
void Circle(const FigFrame& f, const AbsolutePoint& c, const FigVector& r, const FigItem& it,
            int areaFill) {
    if (!FigCircleMeetsView(f, c, r)) return;
    // The area fill leaves the pen style bits at zero: hatch 3 gives 0x8083 whatever the figure's
    // pen style.
    const std::uint16_t word = areaFill ? std::uint16_t((it.hatch & 0xF) | kFillPen) : FillWord(it);
    // With the whole view inside the circle no part of its edge can show, so the view rectangle is
    // filled in place of the polygon, and an unhatched circle draws nothing.
    if (FigCircleCoversView(f, c, r)) {
        if (it.hatch == 0) return;
        const GeoRect& d = f.dotRect;
        // The dot rectangle includes its right and bottom dots, so the corners lie one beyond them
        // to cover the last column and row.
        const std::vector<MapDot> view = {
            {d.left, d.top}, {d.right + 1, d.top}, {d.right + 1, d.bottom + 1}, {d.left, d.bottom + 1}};
        // The mask clears the pen style bits, 0x8283 becoming 0x8083, so that the view's edges are
        // not outlined as if they were the circle's.
        Fill(view, std::int32_t(it.penColour), std::int32_t(it.brushColour), it.penWidth,
             std::uint16_t(word & 0x80FF));
        return;
    }
    AbsolutePoint circle[kFigCirclePoints];
    FigCirclePolygon(c, r, circle);
    std::vector<MapDot> dots;
    if (!FigClipToDots(f, 2, circle, kFigCirclePoints, &dots)) return;
    if (it.hatch != 0) {
        Fill(dots, std::int32_t(it.penColour), std::int32_t(it.brushColour), it.penWidth, word);
    } else {
        Line(dots, std::int32_t(it.penColour), it.penWidth, it.penStyle);
    }
}

// The radius is held in metres and converted for each draw; when the conversion fails neither the
// circle nor its centre mark is drawn. The mark comes last so that the fill does not cover it, and
// it has its own position test, independent of whether Circle drew anything.
void DrawCircle(const FigFrame& f, const PinState& pins, const FigItem& it) {
    FigVector r{};
    if (it.points.empty() || !FigMetresToAbs(std::uint32_t(it.radius), &r)) return;
    Circle(f, it.points[0], r, it, 0);
    if (it.centreVisible != 1) return;
    MapDot d{};
    const PinPicture mark = PinPictureOf(pins, kCentreMarkIcon);
    if (mark.bitmap != nullptr && f.ToDot(it.points[0], &d)) {
        DrawBitmapAt(kCentreMarkSize, kCentreMarkSize, kBlack, d.x, d.y, *mark.bitmap);
    }
}

void DrawString(const FigFrame& f, MapInstance* inst, const FigItem& it) {
    MapDot d{};
    if (it.detail[0] == '\0' || it.points.empty() || !f.ToDot(it.points[0], &d)) return;
    const bool noFrameColour = it.brushColour == 0xFFFFFFFFu;
    // The word depends on the frame flag and on whether there is a brush colour: framed gives
    // 0x8006 with a colour and 0x8004 without, unframed gives 0x8002 with a colour and 0x8008
    // without.
    std::uint16_t word = 0x8002;
    if (it.frameVisible == 1) {
        word = noFrameColour ? 0x8004 : 0x8006;
    } else if (noFrameColour) {
        word = 0x8008;
    }
    // A named local, so that the figure's font scope lasts until the text below has been drawn.
    MapFontScope font(&inst->surface, it.font);
    DrawTextRecord record{kTextAnchorCentre, it.selectFlag == 1 ? 1 : 0, {}};
    // The length is bounded by the size of the field, so a text that fills it without a
    // terminating zero is not read past its end.
    DrawFramedText(&record, d.x, d.y, Style(std::int32_t(it.penColour), std::int32_t(it.brushColour), 0, word),
                   std::int32_t(strnlen(it.detail, sizeof it.detail)), it.detail);
}

void DrawPoint(const FigFrame& f, const PinState& pins, const FigItem& it) {
    MapDot d{};
    if (it.iconIndex < 0 || it.points.empty() || !f.ToDot(it.points[0], &d)) return;
    // Half the icon's size widens the view test, so an icon whose centre lies just outside still
    // shows its visible part: 32 dots wide at x = -10 with the left edge at 0 reaches 6 and is
    // drawn, at x = -17 it is skipped. The 64-bit halves keep the sums from overflowing.
    const std::int64_t hw = it.iconWidth / 2, hh = it.iconHeight / 2;
    const GeoRect& c = f.dotRect;
    if (d.x + hw < c.left || d.x - hw > c.right || d.y + hh < c.top || d.y - hh > c.bottom) return;
    // A bitmap takes precedence over an icon; a picture with neither draws nothing.
    const PinPicture picture = PinPictureOf(pins, it.iconIndex);
    if (picture.bitmap != nullptr) {
        DrawBitmapAt(it.iconWidth, it.iconHeight, std::int32_t(it.iconColour), d.x, d.y, *picture.bitmap);
    } else if (picture.icon != nullptr) {
        DrawIconAt(it.iconWidth, it.iconHeight, d.x, d.y, *picture.icon);
    }
}

void DrawArea(const FigFrame& f, const FigItem& it) {
    FigVector r{};
    // The band is filled only where it would be wider in dots than the pen; otherwise the line
    // drawn at the end stands for it alone.
    if (it.hatch != 0 && FigMetresToDots(*f.view, it.areaWidth).x > it.penWidth &&
        FigMetresToAbs(std::uint32_t(it.areaWidth), &r)) {
        // Works on a copy, since the pen style is changed for the fill while the closing Polyline
        // still needs the figure's own.
        FigItem area = it;
        area.penStyle = 0;  // no outline: the bands and discs join into one area
        // A disc at every point rounds the ends and fills the gaps between bands at the bends. A
        // figure of one point gets its disc and no band.
        for (const AbsolutePoint& c : it.points) Circle(f, c, r, area, 1);
        AbsolutePoint band[5];
        for (std::size_t i = 0; i + 1 < it.points.size(); ++i) {
            FigAreaBand(it.points[i], it.points[i + 1], r, band);
            Shape(f, 1, band, 5, area);
        }
    }
    Polyline(f, it.points.data(), std::int32_t(it.points.size()), it);
}

// Type 0 is an open line through three points, 1 and 2 a single stroke between the first two, and
// 3 to 5 a four-point shape that is filled or outlined by the figure's hatch. Other types draw no
// head.
void DrawHead(const FigFrame& f, const FigItem& it, const AbsolutePoint h[4]) {
    switch (it.arrowType) {
    case 0: Polyline(f, h, 3, it); break;
    case 1:
    case 2: Polyline(f, h, 2, it); break;
    case 3:
    case 4:
    case 5: Shape(f, 1, h, 4, it); break;
    default: break;
    }
}

void DrawArrow(const FigFrame& f, const FigItem& it) {
    Polyline(f, it.points.data(), std::int32_t(it.points.size()), it);
    AbsolutePoint first[4], last[4];
    // Bit 0 of the result stands for the first head and bit 1 for the last. The point arrays start
    // uninitialised and are read only when their bit is set.
    const int heads = FigArrowHeads(*f.view, it, first, last);
    if (heads & 1) DrawHead(f, it, first);
    if (heads & 2) DrawHead(f, it, last);
}

// Takes the figure by non-const reference because it stores the label anchor in it, which
// DrawItemLabel reads right afterwards.
void DrawOffsetLine(const FigFrame& f, FigItem& it) {
    FigOffsetLine built;
    if (!FigOffsetLineBuild(f, it, &built)) return;
    const std::vector<MapDot> head(built.head, built.head + 4);
    const std::int32_t pen = std::int32_t(it.penColour);
    // The brush bits are fixed at 1, so the head is filled even when the figure has no hatch; pen
    // style 0 gives 0x8081.
    const auto headWord = std::uint16_t(((it.penStyle & 0x7F) << 8) | 1 | kFillPen);
    if (built.hasHead) {
        if (it.outlinedLine == 1) Fill(head, kBlack, kNone, it.penWidth, headWord);
        Fill(head, pen, pen, it.penWidth, headWord);
    }
    // The label's anchor: the line's start, or its end (the head's tip).
    MapDot a{};
    bool anchor = false;
    if (it.connectPosition == 0 && !built.line.empty()) {
        a = built.line.front();
        anchor = true;
    } else if (it.connectPosition == 1 && (built.hasHead || !built.line.empty())) {
        a = built.hasHead ? built.head[0] : built.line.back();
        anchor = true;
    }
    AbsolutePoint abs{};
    // When the dot cannot be converted back, the anchor and its flag keep their earlier values.
    if (anchor && f.ToAbs(a, &abs)) {
        it.anchor = abs;
        it.hasAnchor = 1;
    }
    // An outlined line is drawn black at full width, then in its own colour two dots narrower,
    // leaving a dark rim: width 5 gets a core of 3. The core is never thinner than 1.
    Line(built.line, it.outlinedLine == 1 ? kBlack : pen, it.penWidth, it.penStyle);
    if (it.outlinedLine == 1) {
        Line(built.line, pen, std::max(it.penWidth - 2, 1), it.penStyle);
        // The black line may have run over the head drawn above, so the head is filled again on
        // top.
        if (built.hasHead) Fill(head, pen, pen, it.penWidth, headWord);
    }
    // The label beside the middle of the line.
    if (!it.hasMiddle) return;
    const AbsolutePoint seg[2] = {it.middleStart, it.middle};
    std::vector<MapDot> mid;
    // The label hangs on the last dot of the clipped segment, so it moves to the visible end when
    // the middle itself lies outside the view.
    if (!FigClipToDots(f, 0, seg, 2, &mid) || mid.size() < 2) return;
    const int sector = FigSector(std::int64_t(mid.back().x) - mid.front().x,
                                 std::int64_t(mid.back().y) - mid.front().y);
    // A negative sector has no row in the offset table and must not reach the lookups below.
    if (sector < 0) return;
    const MapDot shift = FigSectorShift(sector, it.offsetLevel);
    const MapDot at{mid.back().x + shift.x, mid.back().y + shift.y};
    AbsolutePoint atAbs{};
    if (!f.ToAbs(at, &atAbs)) return;
    // Position 2 connects the figure's own label here, even when no label is drawn on the line
    // itself.
    if (it.connectPosition == 2) {
        it.anchor = atAbs;
        it.hasAnchor = 1;
    }
    if (it.labelOnLine == 1 && it.detail[0] != '\0') {
        DrawLabelRecord label{atAbs, kLineLabelBox[sector][0], kLineLabelBox[sector][1],
                              kLineLabelText, kLabelBox, it.detail, 4};
        DrawLabel(&label);
    }
}

// A string figure is left out because DrawString has already drawn the same detail text as the
// figure itself.
void DrawItemLabel(const FigItem& it) {
    if (it.kind == kFigString || it.detailVisible != 1 || it.detail[0] == '\0' || !it.hasAnchor) return;
    DrawLabelRecord label{it.anchor, it.xDetailOffset, it.yDetailOffset, kBlack,
                          it.selectFlag == 1 ? kSelectedBox : kLabelBox, it.detail,
                          it.commentLineVisible == 1 ? 1 : 0};
    DrawLabel(&label);
}

// Rectangles and polygons with fewer than four points draw no shape, though their label can still
// appear. The label must follow the switch, since an offset line sets its anchor while it is
// drawn.
void DrawItem(const FigFrame& f, MapInstance* inst, FigItem& it) {
    const AbsolutePoint* p = it.points.data();
    const auto n = std::int32_t(it.points.size());
    switch (it.kind) {
    case kFigRect:
    case kFigPolygon:
        if (n >= 4) Shape(f, 1, p, n, it);
        break;
    case kFigCircle: DrawCircle(f, inst->view.pins, it); break;
    case kFigPolyline: Polyline(f, p, n, it); break;
    case kFigString: DrawString(f, inst, it); break;
    case kFigPoint: DrawPoint(f, inst->view.pins, it); break;
    case kFigPolylineArea: DrawArea(f, it); break;
    case kFigPolylineArrow: DrawArrow(f, it); break;
    case kFigOffsetLine: DrawOffsetLine(f, it); break;
    default: break;
    }
    DrawItemLabel(it);
}

}  // namespace

void FigDrawAll(int fromChanged) {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr || !DrawPassIsOpen() || !inst->view.overlays) return;
    FigState& s = inst->view.overlays->figures;
    // Recorded before the test for empty layers, so that a full draw after the last layer has gone
    // also counts as up to date.
    if (!fromChanged) s.drawnChanges[inst->id] = s.changes;
    if (s.layers.empty()) return;
    MapFontScope font(&inst->surface, inst->draw.mapFont);
    DrawSetViewTransform();
    const FigFrame frame = FigDrawFrame(&inst->draw.next);
    const std::int32_t step = inst->draw.next.scaleStep;
    // Once one changed figure is met, everything after it is drawn too, to keep the stacking
    // order: with A, B and C and only B pending, A is skipped and B and C are drawn.
    bool drawing = !fromChanged;
    for (FigLayer& l : s.layers) {
        // Figures of a hidden layer keep their pending marks for a later draw.
        if (!l.visible) continue;
        for (const auto& item : l.items) {
            FigItem& it = *item;
            // A figure not shown at this scale, such as showScale 8 at step 6, loses its pending
            // mark, so it does not start the redraw of those above it.
            if (!it.visible || it.showScale > step) {
                it.redrawPending = 0;
                continue;
            }
            if (!drawing && !it.redrawPending) continue;
            drawing = true;
            it.redrawPending = 0;
            DrawItem(frame, inst, it);
        }
    }
}

// Draws the figure without looking at its visibility, scale limit or pending mark, and leaves the
// view transform and map font as the caller set them.
void FigDrawItem(FigItem* item) {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr || item == nullptr || !DrawPassIsOpen()) return;
    DrawItem(FigDrawFrame(&inst->draw.next), inst, *item);
}

// Compares the change count with the one stored at this map's last full draw, taking 0 when there
// was none. Draws from the first changed figure do not store it, so the answer stays 1 until a
// full draw. Looking up with find avoids adding an entry.
int FigDrawNeedsBase() {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr || !inst->view.overlays) return 0;
    const FigState& s = inst->view.overlays->figures;
    const auto it = s.drawnChanges.find(inst->id);
    return s.changes != (it == s.drawnChanges.end() ? 0 : it->second) ? 1 : 0;
}

void FigInstallHooks(MapLayerHooks* hooks) {
    hooks->figures = FigDrawAll;
    hooks->figuresNeedBase = FigDrawNeedsBase;
}
