// The drawing pass over a map's surface: binding, transforms, the template-taking calls, labels
// and symbols, and the refusal to draw into a surface without bitmaps.
#include "../../src/draw/draw_pass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../src/view/map_instance.h"
#include "../../src/view/map_result.h"
#include "../../src/draw/map_surface.h"
#include "../../src/style/palette.h"
#include "../draw_helpers.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "platform/win.h"

using plat::DcOp;
using plat::Point;

namespace {

using drawtest::GothicFont;

// Opens a 640 x 480 map for each test and hands out its surface, device context and view. Tests
// begin the pass themselves, fill the point buffer with PartOfDots, call Record, draw, and read
// the log back.
class DrawPassTest : public maphost::MapFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenMap("DrawHost", 640, 480));
        ASSERT_EQ(OVMapSetDirEx(id, 0), 1);  // settles the view: it is the current view now
        // This points into the instance and is no copy, so later calls such as OVMapSetDirEx, and
        // direct writes to inst->draw.current, show through it at once.
        view = &inst->draw.current;
        ASSERT_GE(view->state, kMapViewCommitted);
    }
    // Ends a pass that a test leaves open or that a failed ASSERT cuts short; a pass left bound
    // would make the next DrawPassBegin keep the old view. Ending when none is open is allowed.
    void TearDown() override { DrawPassEnd(); }
    MapSurface& S() { return inst->surface; }
    plat::Dc& Dc() { return *inst->surface.dc; }
    // Starts the surface context's log.
    void Record() {
        Dc().ClearLog();
        Dc().StartRecording();
    }
    // The pointers lead into the context's log, so use them before the next Record clears it.
    std::vector<const plat::DcCall*> Calls(DcOp op) {
        return drawtest::CallsWithOp<const plat::DcCall*>(Dc().Log(), op);
    }
    // Keeps the order across the three kinds, which Calls loses; clip changes and other calls are
    // left out.
    std::vector<DcOp> DrawingOps() {
        std::vector<DcOp> out;
        for (const plat::DcCall& c : Dc().Log()) {
            if (c.op == DcOp::Polyline || c.op == DcOp::Polygon || c.op == DcOp::DrawText) {
                out.push_back(c.op);
            }
        }
        return out;
    }
    // One part of dots in the pass's point buffer.
    void PartOfDots(const std::vector<Point>& dots) {
        // Replaces whatever the buffer held. Drawing does not consume the parts, so several draw
        // calls may follow one fill of the buffer.
        DrawParts* parts = DrawPassParts();
        DrawPartsClear(parts);
        ASSERT_EQ(DrawPartsBegin(parts), 1);
        for (const Point& p : dots) {
            ASSERT_EQ(DrawPartsAdd(parts, p.x * kDrawFixedOne, p.y * kDrawFixedOne), 1);
        }
    }
    const MapViewTransform* view = nullptr;
};

// A two-plane 10 x 3 symbol: an outlined box (plane 0) with two dots inside (plane 1).
const std::uint8_t kBoxSymbol[] = {2,    10,   3,    0xFF, 0xC0, 0x80, 0x40, 0xFF,
                                   0xC0, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00};

DrawStyle SymbolStyle(std::uint16_t anchor, std::uint8_t hotX, std::uint8_t hotY) {
    DrawStyle s{};
    for (std::int32_t& c : s.Colour) c = -1;
    s.Colour[0] = 0xFF0000;  // pixel order: red
    s.Colour[1] = 0x0000FF;  // blue
    s.Flags = anchor;
    s.HotX = hotX;
    s.HotY = hotY;
    s.Bitmap = kBoxSymbol;
    return s;
}

}  // namespace

TEST_F(DrawPassTest, BeginBindsTheViewAndTheClip) {
    EXPECT_EQ(DrawPassIsOpen(), 0);
    ASSERT_EQ(DrawPassBegin(view), 1);
    const GeoRect clip = DrawPassClip();
    // The drawn area with 64 dots on every side, from 0, 0.
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    // Both edges are inclusive: 640 dots plus 64 on each side make 768, so the last column is 767.
    EXPECT_EQ(clip.right, 639 + 128);
    EXPECT_EQ(clip.bottom, 479 + 128);
    EXPECT_EQ(S().cursor.zoomX, 8);
    EXPECT_EQ(S().cursor.clipRight, S().bitmapWidth - 1);
    // A second begin keeps the pass as it is.
    MapViewTransform other = *view;
    // The changed copy must have no effect: begin answers 1 for an open pass without binding the
    // view it is given. To change views, end the pass first.
    other.surfaceRect = MapDotRect{5, 5, 10, 10};
    EXPECT_EQ(DrawPassBegin(&other), 1);
    EXPECT_EQ(DrawPassClip().right, 639 + 128);
    DrawPassEnd();
    EXPECT_EQ(DrawPassIsOpen(), 0);
    EXPECT_EQ(DrawPassBegin(nullptr), 0);

    // The view's absolute rectangle holds every corner of the collection rectangle.
    ASSERT_EQ(DrawPassBegin(view), 1);
    const GeoRect r = DrawPassViewRect();
    const MapDotRect& c = view->collectRect;
    for (const MapDot& q :
         {MapDot{c.left, c.top}, MapDot{c.right, c.bottom}, MapDot{c.left, c.bottom}}) {
        AbsolutePoint p{};
        ASSERT_TRUE(MapSurfaceToAbs(view, &q, &p));
        EXPECT_TRUE(p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom);
    }
    EXPECT_LT(r.left, view->centre.x);
    EXPECT_GT(r.bottom, view->centre.y);
}

TEST_F(DrawPassTest, AbsoluteToFixedAgreesWithTheViewTransform) {
    // The direction is set before the pass begins, and the pass ends within the loop, because a
    // begin on an open pass would keep the previous round's binding.
    for (int direction : {0, 40, 170}) {
        ASSERT_EQ(OVMapSetDirEx(id, direction), 1);
        ASSERT_EQ(view->direction, direction);
        ASSERT_EQ(DrawPassBegin(view), 1);
        const AbsolutePoint c = view->centre;
        const AbsolutePoint points[] = {c,
                                        {c.x + 3000, c.y},
                                        {c.x, c.y + 3000},
                                        {c.x - 12345, c.y - 6789},
                                        {c.x + 4000, c.y - 2500}};
        for (const AbsolutePoint& p : points) {
            DrawFixedPoint f{};
            ASSERT_EQ(DrawAbsToFixed(&f, &p), 1);
            MapDot s{};
            ASSERT_TRUE(MapAbsToSurface(view, &p, &s));
            // One dot of difference is allowed because the two conversions round separately: the
            // fixed result is shifted down here, the view's own result is already in whole dots.
            EXPECT_LE(std::abs((f.x >> kDrawFixedShift) - s.x), 1) << direction << ": " << p.x;
            EXPECT_LE(std::abs((f.y >> kDrawFixedShift) - s.y), 1) << direction << ": " << p.y;
        }
        const GeoRect r = DrawPassViewRect();
        DrawFixedPoint f{};
        // The view rectangle includes its edges: the corner (right, bottom) converts, while one
        // unit past the right edge or above the top returns 0.
        const AbsolutePoint edge{r.right, r.bottom};
        EXPECT_EQ(DrawAbsToFixed(&f, &edge), 1);
        const AbsolutePoint beyond{r.right + 1, r.bottom};
        EXPECT_EQ(DrawAbsToFixed(&f, &beyond), 0);
        const AbsolutePoint below{r.left, r.top - 1};
        EXPECT_EQ(DrawAbsToFixed(&f, &below), 0);
        DrawPassEnd();
    }
}

TEST_F(DrawPassTest, MeshTransformPlacesMeshPoints) {
    ASSERT_EQ(OVMapSetDirEx(id, 100), 1);  // turned, so that every matrix factor counts
    ASSERT_EQ(DrawPassBegin(view), 1);
    const MapDataLevel& L = view->level;
    MeshPosition origin{};
    // Finds the mesh that holds the view's origin: absolute units become mesh points by unitDen /
    // unitNum, and whole meshes by dividing by the points per mesh. The products are taken in 64
    // bits because they can exceed 32. The loop below uses the inverse for its expected positions.
    origin.column =
        std::int32_t(std::int64_t(view->origin.x) * L.unitDenX / L.unitNumX / L.pointsX);
    origin.row = std::int32_t(std::int64_t(view->origin.y) * L.unitDenY / L.unitNumY / L.pointsY);
    // Point (W, H) of one mesh is point (0, 0) of the next one in both directions, so the
    // neighbours also show that meshes join up without a gap wider than rounding.
    for (int dc : {0, 1, -1}) {
        for (int dr : {0, 1}) {
            MeshPosition m{origin.column + dc, origin.row + dr};
            DrawSetMeshTransform(&m);
            // Mesh points (0, 0), (W/2, H/2) and (W, H) against the view's conversion of their
            // absolute positions.
            for (int k = 0; k <= 2; ++k) {
                const std::int32_t u = k * L.pointsX / 2, v = k * L.pointsY / 2;
                const AbsolutePoint p{
                    std::int32_t((std::int64_t(m.column) * L.pointsX + u) * L.unitNumX /
                                 L.unitDenX),
                    std::int32_t((std::int64_t(m.row) * L.pointsY + v) * L.unitNumY / L.unitDenY)};
                MapDot s{};
                ASSERT_TRUE(MapAbsToSurface(view, &p, &s));
                DrawFixedPoint f = DrawTransformPoint(u, v);
                EXPECT_LE(std::abs((f.x >> kDrawFixedShift) - s.x), 1) << dc << dr << k;
                EXPECT_LE(std::abs((f.y >> kDrawFixedShift) - s.y), 1) << dc << dr << k;
            }
        }
    }
    // DrawMeshVisible judges the mesh set last, so the transform has to be set anew after the
    // loop. Forty columns away the mesh is out of view and the answer is 0 for either argument.
    MeshPosition here = origin;
    DrawSetMeshTransform(&here);
    EXPECT_EQ(DrawMeshVisible(0), 1);
    MeshPosition far{origin.column + 40, origin.row};
    DrawSetMeshTransform(&far);
    EXPECT_EQ(DrawMeshVisible(0), 0);
    EXPECT_EQ(DrawMeshVisible(3), 0);
}

TEST_F(DrawPassTest, LinePartsWithTheTemplateAndItsOverlay) {
    ASSERT_EQ(DrawPassBegin(view), 1);
    // Kind 3 (solid, width 3) with an overlay line of width 1.
    LineTemplate line{0x10, 3, 3, 0, 0, 1, 10, 216, 44, 0};
    PartOfDots({{-10000, 100}, {100, 100}, {100, 300}});
    Record();
    DrawLineParts(line);
    auto lines = Calls(DcOp::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    // The first end, at -10,000, is moved along its segment to -4,080 before the polyline is
    // drawn. The wide line comes first and the overlay second, so that the narrow one stays on
    // top; both use the same run.
    const std::vector<Point> run{{-4080, 100}, {100, 100}, {100, 300}};
    EXPECT_EQ(lines[0]->points, run);
    EXPECT_EQ(lines[0]->pen.style, plat::PenStyle::Solid);
    EXPECT_EQ(lines[0]->pen.width, 3);
    EXPECT_EQ(lines[0]->pen.color, PaletteWin(44));
    EXPECT_EQ(lines[1]->points, run);
    EXPECT_EQ(lines[1]->pen.style, plat::PenStyle::User);
    EXPECT_EQ(lines[1]->pen.width, 1);
    EXPECT_EQ(lines[1]->pen.color, PaletteWin(216));
    // Drawn under the clip rectangle, which is removed afterwards.
    auto clips = Calls(DcOp::SelectClip);
    ASSERT_FALSE(clips.empty());
    // The clip's last dots 767 and 607 are inclusive, while this rectangle excludes its right and
    // bottom, hence 768 and 608.
    EXPECT_EQ(clips[0]->rect, (plat::Rect{0, 0, 768, 608}));
    EXPECT_FALSE(Dc().HasClip());

    // A template that draws nothing, a part of one point.
    LineTemplate none{0x10, 6, 1, 0, 0, 0, 0, 0, 44, 0};
    // One recording covers both draws: first the template that draws nothing over the three-point
    // part, then the drawing template over a single point.
    Record();
    DrawLineParts(none);
    PartOfDots({{10, 10}});
    DrawLineParts(line);
    EXPECT_TRUE(Calls(DcOp::Polyline).empty());
}

TEST_F(DrawPassTest, FillWordsOfResolvedStyles) {
    ASSERT_EQ(DrawPassBegin(view), 1);
    struct Case {
        std::uint16_t flags;
        plat::BrushKind brush;
        plat::PenStyle pen;
    };
    // Bits 0..3 count only with bit 6 or 7; bits 8..15 only with bit 15.
    const Case cases[] = {
        {0x0009, plat::BrushKind::Pattern, plat::PenStyle::Null},  // pattern 0
        {0x0049, plat::BrushKind::Pattern, plat::PenStyle::Null},  // pattern 9
        {0x8183, plat::BrushKind::Hatch, plat::PenStyle::Solid},   // cross hatch, solid pen
        {0x8103, plat::BrushKind::Null, plat::PenStyle::Solid},    // brush code 0: no brush
        {0x0103, plat::BrushKind::Pattern, plat::PenStyle::Null},  // pen bits ignored
    };
    DrawRuns runs;
    runs.dots = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
    runs.sizes = {4};
    // 0x8183 has bit 7 set, so its low code 3 counts, and bit 15, so its pen bits count. 0x8103
    // lacks bits 6 and 7: its 3 is ignored and code 0 is left, which with bit 15 set means no
    // brush, but without it, as in 0x0103, means pattern 0.
    for (const Case& c : cases) {
        DrawStyle style{};
        style.Colour[0] = 0x0000FF;
        style.Colour[1] = 0x00FF00;
        style.Width = 1;
        style.Flags = c.flags;
        Record();
        DrawRunFill(runs, style);
        auto polys = Calls(DcOp::Polygon);
        ASSERT_EQ(polys.size(), 1u) << std::hex << c.flags;
        EXPECT_EQ(polys[0]->brush.kind, c.brush) << std::hex << c.flags;
        EXPECT_EQ(polys[0]->pen.style, c.pen) << std::hex << c.flags;
    }
    // Pattern 0 is the fill colour, pattern 9 the checkerboard.
    DrawStyle solid{};
    solid.Colour[0] = 0x0000FF;
    solid.Colour[1] = 0x00FF00;
    solid.Flags = 0x0009;
    DrawRunFill(runs, solid);
    EXPECT_EQ(S().bitmap.Pixel(20, 20), 0x00FF00u);
    EXPECT_EQ(S().bitmap.Pixel(21, 20), 0x00FF00u);
    solid.Flags = 0x0049;
    DrawRunFill(runs, solid);
    EXPECT_NE(S().bitmap.Pixel(20, 20), S().bitmap.Pixel(21, 20));
}

TEST_F(DrawPassTest, FillPartsMergesDotsAndShiftedFillsOutline) {
    ASSERT_EQ(DrawPassBegin(view), 1);
    LineTemplate outline{0x10, 0, 0, 0, 0, 0, 0, 0, 86, 0};
    AreaTemplate area{1, 0x00, 247, 216, &outline, nullptr};
    PartOfDots({{10, 10}, {10, 10}, {50, 10}, {50, 50}, {10, 50}});
    Record();
    DrawFillParts(area);
    auto polys = Calls(DcOp::Polygon);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->points, (std::vector<Point>{{10, 10}, {50, 10}, {50, 50}, {10, 50}}));
    EXPECT_EQ(polys[0]->brush.kind, plat::BrushKind::Pattern);

    // Shifted by (1, 1): no outline while the city-block type is not 1.
    inst->draw.current.blockType = 0;
    Record();
    DrawFillPartsShifted(1, 1, area);
    polys = Calls(DcOp::Polygon);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->points, (std::vector<Point>{{11, 11}, {51, 11}, {51, 51}, {11, 51}}));
    EXPECT_TRUE(Calls(DcOp::Polyline).empty());
    // Read while the pass is open: the new type takes effect on the next draw without another
    // begin. The shifted fill must not have changed the stored dots, or the outline would start at
    // (11, 11).
    inst->draw.current.blockType = 1;
    Record();
    DrawFillPartsShifted(1, 1, area);
    auto lines = Calls(DcOp::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->points.front(), (Point{10, 10}));  // the outline over the parts themselves
    EXPECT_EQ(lines[0]->pen.color, PaletteWin(86));

    Record();
    DrawFillRect(area, GeoRect{0, 0, 100, 60});
    polys = Calls(DcOp::Polygon);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->points, (std::vector<Point>{{0, 0}, {100, 0}, {100, 60}, {0, 60}}));
}

TEST_F(DrawPassTest, SymbolAnchorsAndHotSpot) {
    ASSERT_EQ(DrawPassBegin(view), 1);
    struct Case {
        std::uint16_t anchor;
        std::int32_t zoom;
        int left, top;
    };
    // A 10 x 3 symbol at (100, 100); at zoom 16 it is 20 x 6.
    const Case cases[] = {
        {0x00, 8, 100, 100}, {0x55, 8, 95, 99},  {0x05, 8, 95, 99},  {0x0A, 8, 105, 101},
        {0xFF, 8, 93, 96},   {0x55, 16, 90, 97}, {0xFF, 16, 86, 92},
    };
    // With 0 in a pair of the low four anchor bits the point is the corner; 1 moves the corner
    // back by half the size, 2 forward by half, 3 back by the hot spot. At zoom 8 half of 10 x 3
    // is 5 and 1, giving (95, 99), and the hot spot (7, 4) gives (93, 96). Zoom 16 doubles the hot
    // spot: 100 - 14 = 86 and 100 - 8 = 92.
    for (const Case& c : cases) {
        S().bitmap.Fill(0);
        DrawSymbol(c.zoom, 100, 100, SymbolStyle(c.anchor, 7, 4));
        const int scale = c.zoom / 8;
        EXPECT_EQ(S().bitmap.Pixel(c.left, c.top), 0xFF0000u)
            << std::hex << c.anchor << " " << c.zoom;
        EXPECT_EQ(S().bitmap.Pixel(c.left - 1, c.top), 0u) << std::hex << c.anchor;
        EXPECT_EQ(S().bitmap.Pixel(c.left, c.top - 1), 0u) << std::hex << c.anchor;
        EXPECT_EQ(S().bitmap.Pixel(c.left + 2 * scale, c.top + scale), 0x0000FFu)
            << std::hex << c.anchor;
        EXPECT_EQ(S().bitmap.Pixel(c.left + 10 * scale - 1, c.top + 3 * scale - 1), 0xFF0000u);
    }
    // The top-left corner must lie in the clip rectangle.
    S().bitmap.Fill(0);
    // The symbol is left out whole, not cut off: its visible part would have painted (0, 0) red.
    // Zoom 17, too, draws nothing.
    DrawSymbol(8, 2, 1, SymbolStyle(0x55, 0, 0));  // corner at (-3, 0)
    DrawSymbol(17, 100, 100, SymbolStyle(0x00, 0, 0));
    EXPECT_EQ(S().bitmap.Pixel(0, 0), 0u);
    EXPECT_EQ(S().bitmap.Pixel(100, 100), 0u);
    DrawSymbol(8, 5, 1, SymbolStyle(0x55, 0, 0));  // corner at (0, 0)
    EXPECT_EQ(S().bitmap.Pixel(0, 0), 0xFF0000u);
}

TEST_F(DrawPassTest, LabelModes) {
    ASSERT_EQ(DrawPassBegin(view), 1);
    Dc().SelectFont(GothicFont());
    DrawFixedPoint f{};
    const AbsolutePoint anchor = view->centre;
    ASSERT_EQ(DrawAbsToFixed(&f, &anchor), 1);
    const Point a{f.x >> kDrawFixedShift, f.y >> kDrawFixedShift};
    const Point b{a.x + 60, a.y - 40};
    struct Case {
        int mode;
        std::vector<DcOp> ops;
    };
    using Op = DcOp;
    const Case cases[] = {
        {0, {Op::Polygon, Op::DrawText}},
        {1, {Op::Polyline, Op::Polygon, Op::DrawText}},
        {2, {Op::Polyline, Op::Polyline, Op::DrawText}},
        {3, {Op::Polyline, Op::DrawText}},
        {4, {Op::DrawText}},
    };
    const std::int32_t leader = std::int32_t(PaletteWin(2));
    EXPECT_EQ(PaletteRgb(2), 0x000033u);
    for (const Case& c : cases) {
        DrawLabelRecord label{anchor, 60, -40, 0x0000FF, 0xFFFFFF, "Shinjuku", c.mode};
        Record();
        DrawLabel(&label);
        EXPECT_EQ(DrawingOps(), c.ops) << "mode " << c.mode;
        auto lines = Calls(DcOp::Polyline);
        auto texts = Calls(DcOp::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        std::int32_t w = 0, h = 0;
        // Each half is rounded up below, so an odd width gains a dot: w = 61 gives 31 on each side
        // and a box 62 wide.
        TextExtent(Dc(), &w, &h, "Shinjuku");
        // The text box centred on the box centre, in the text colour.
        EXPECT_EQ(texts[0]->rect, (plat::Rect{b.x - (w + 1) / 2, b.y - (h + 1) / 2,
                                              b.x + (w + 1) / 2, b.y + (h + 1) / 2}));
        EXPECT_EQ(texts[0]->textColor, 0x0000FFu);
        if (c.mode == 1) {
            EXPECT_EQ(lines[0]->points, (std::vector<Point>{a, b}));
            EXPECT_EQ(lines[0]->pen.color, plat::ColorRef(leader));
            EXPECT_EQ(lines[0]->pen.width, 1);
        }
        if (c.mode == 2 || c.mode == 3) {
            // From the anchor to the box's bottom edge (widened by 3 and 2 dots), which the line
            // meets first coming from below-left.
            ASSERT_EQ(lines[0]->points.size(), 2u);
            EXPECT_EQ(lines[0]->points[0], a);
            const Point end = lines[0]->points[1];
            EXPECT_EQ(end.y, b.y + (h + 1) / 2);
            // The line climbs 40 dots for every 60 to the right: an end 30 dots above the anchor
            // must lie 30 x 60 / 40 = 45 dots to its right, give or take one for rounding.
            EXPECT_LE(std::abs(end.x - (a.x + (end.y - a.y) * 60 / -40)), 1);
            EXPECT_EQ(lines[0]->pen.color, plat::ColorRef(leader));
        }
        if (c.mode == 2) {
            EXPECT_EQ(lines[1]->pen.color, 0x0000FFu);  // the outline in the text colour
            EXPECT_EQ(lines[1]->points.size(), 5u);
        }
        if (c.mode == 0) {
            auto polys = Calls(DcOp::Polygon);
            EXPECT_EQ(polys[0]->brush.color, 0xFFFFFFu);
            EXPECT_EQ(polys[0]->pen.color, 0x0000FFu);
        }
    }
    // The anchor inside the box: no leader line for modes 2 and 3.
    DrawLabelRecord inside{anchor, 1, 0, 0, 0xFFFFFF, "Shinjuku", 3};
    Record();
    DrawLabel(&inside);
    EXPECT_EQ(DrawingOps(), (std::vector<DcOp>{DcOp::DrawText}));
    // An empty text or an anchor outside the view draws nothing.
    DrawLabelRecord empty{anchor, 60, -40, 0, 0, "", 1};
    const GeoRect r = DrawPassViewRect();
    DrawLabelRecord away{AbsolutePoint{r.right + 10, anchor.y}, 60, -40, 0, 0, "X", 1};
    Record();
    DrawLabel(&empty);
    DrawLabel(&away);
    DrawLabel(nullptr);
    // The log must be empty altogether, so the refusal has to come before any recorded call, not
    // just before the drawing ones.
    EXPECT_TRUE(Dc().Log().empty());
}

TEST_F(DrawPassTest, ShieldBitmapAndIconDrawIntoTheSurface) {
    ASSERT_EQ(DrawPassBegin(view), 1);
    S().bitmap.Fill(0);
    const std::int32_t digits[3] = {2, 4, 6};
    DrawRouteShield(8, 200, 200, 3, digits);
    EXPECT_EQ(S().bitmap.Pixel(200, 194), 0x006699u);  // the face below the top border
    plat::Dib pic = plat::Dib::Create(4, 4);           // all black
    // This colour is in Windows order, red in the low byte, so 0x0000FF shows as pixel 0xFF0000.
    // The 4 x 4 picture is centred on (300, 300) and covers 298 to 301, which leaves 302
    // untouched.
    DrawBitmapAt(4, 4, 0x0000FF, 300, 300, pic);
    EXPECT_EQ(S().bitmap.Pixel(298, 298), 0xFF0000u);
    EXPECT_EQ(S().bitmap.Pixel(302, 302), 0u);
    plat::Dib colour = plat::Dib::Create(2, 2);
    colour.Fill(0x00FF00);
    plat::Icon icon = plat::Icon::Create(colour, plat::MonoBitmap(2, 2));
    // The 2 x 2 icon is stretched to 8 x 8 around (400, 300), so it covers columns 396 to 403 and
    // leaves 404 black.
    DrawIconAt(8, 8, 400, 300, icon);
    EXPECT_EQ(S().bitmap.Pixel(396, 296), 0x00FF00u);
    EXPECT_EQ(S().bitmap.Pixel(404, 300), 0u);
    // Clipped to the clip rectangle: nothing beyond its right edge.
    const GeoRect clip = DrawPassClip();
    DrawBitmapAt(8, 8, -1, clip.right + 2, 300, pic);
    EXPECT_EQ(S().bitmap.Pixel(clip.right, 300), 0u);
    EXPECT_EQ(S().bitmap.Pixel(clip.right - 2, 300), 0u);
    // The marker needs a bitmap column beyond the clip. An 8-dot picture centred at 769 would span
    // 765 to 772; clipping at 767 keeps 765 to 767, so the marker at 768 has to survive while 767
    // turns red.
    if (clip.right + 1 < S().bitmapWidth) {
        S().bitmap.SetPixel(clip.right + 1, 300, 0x123456);
        DrawBitmapAt(8, 8, 0x0000FF, clip.right + 2, 300, pic);
        EXPECT_EQ(S().bitmap.Pixel(clip.right + 1, 300), 0x123456u);
        EXPECT_EQ(S().bitmap.Pixel(clip.right, 300), 0xFF0000u);
    }
}

TEST_F(DrawPassTest, NoPassOrNoBitmapsDrawsNothing) {
    // Without a pass nothing is drawn.
    S().bitmap.Fill(0);
    DrawSymbol(8, 100, 100, SymbolStyle(0, 0, 0));
    const std::int32_t digits[1] = {1};
    DrawRouteShield(8, 100, 100, 1, digits);
    EXPECT_EQ(S().bitmap.Pixel(100, 100), 0u);
    DrawFixedPoint f{};
    EXPECT_EQ(DrawAbsToFixed(&f, &view->centre), 0);

    // After a failed resize the surface has no bitmaps: no pass opens, and a pass opened before
    // draws nothing.
    ASSERT_EQ(DrawPassBegin(view), 1);
    // The pass stays open across the failed resize, so the draw calls below run with a bound view
    // but a surface without bitmaps. They have no results to compare; the test is that each
    // returns without needing a bitmap.
    EXPECT_EQ(OVMapSetFormSize(id, 40000, 480), 0);
    EXPECT_EQ(MapTakeResult(), kMapFormNotSet);
    LineTemplate line{0x10, 0, 1, 0, 0, 0, 0, 0, 44, 0};
    AreaTemplate area{1, 0, 247, 216, nullptr, nullptr};
    PartOfDots({{10, 10}, {50, 10}, {50, 50}});
    DrawLineParts(line);
    DrawFillParts(area);
    DrawFillRect(area, GeoRect{0, 0, 10, 10});
    DrawSymbol(8, 100, 100, SymbolStyle(0, 0, 0));
    DrawRouteShield(8, 100, 100, 1, digits);
    DrawLabelRecord label{view->centre, 10, 10, 0, 0, "X", 1};
    DrawLabel(&label);
    DrawTextRecord rec{5, 0, {}};
    DrawFramedText(&rec, 10, 10, SymbolStyle(0, 0, 0), 1, "X");
    DrawBitmapAt(4, 4, -1, 10, 10, plat::Dib::Create(2, 2));
    // Ending first matters: a begin on the still open pass would answer 1 and hide that no new
    // pass can be opened.
    DrawPassEnd();
    EXPECT_EQ(DrawPassBegin(view), 0);
    EXPECT_EQ(DrawPassIsOpen(), 0);
}
