#include <gtest/gtest.h>

#include <cairo.h>

#include <climits>
#include <cmath>
#include <random>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;
using gditest::ColumnString;
using gditest::RowString;

namespace {

constexpr std::uint32_t kRed = 0xFF0000;  // pixel word of Rgb(255, 0, 0)

std::unique_ptr<Dc> Canvas(int w, int h) {
    auto dc = Dc::CreateMemory(Dib::Create(w, h));
    dc->Bitmap().Fill(0xFFFFFF);
    return dc;
}

// The expected on/off string of `n` pixels for on-off lengths repeated from the start.
std::string Pattern(std::vector<int> lengths, int n) {
    std::string s;
    for (std::size_t i = 0; int(s.size()) < n; i = (i + 1) % lengths.size()) {
        s.append(std::size_t(lengths[i]), i % 2 == 0 ? '#' : '.');
    }
    return s.substr(0, std::size_t(n));
}

}  // namespace

TEST(Pen, CosmeticLineLeavesOutItsLastPoint) {
    auto dc = Canvas(20, 20);
    dc->SelectPen(Pen::Cosmetic(PenStyle::Solid, Rgb(255, 0, 0)));
    dc->MoveTo({2, 5});
    EXPECT_TRUE(dc->LineTo({10, 5}));
    EXPECT_EQ(dc->CurrentPosition(), (Point{10, 5}));
    EXPECT_EQ(RowString(dc->Bitmap(), 5, 0, 12, kRed), "..########..");
    dc->MoveTo({15, 10});
    dc->LineTo({15, 2});  // upward
    EXPECT_EQ(ColumnString(dc->Bitmap(), 15, 0, 12, kRed), "...########.");
    // A diagonal steps one pixel on each axis.
    dc->MoveTo({0, 10});
    dc->LineTo({5, 15});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dc->Bitmap().Pixel(i, 10 + i), kRed) << i;
    EXPECT_NE(dc->Bitmap().Pixel(5, 15), kRed);
    EXPECT_NE(dc->Bitmap().Pixel(1, 10), kRed);
}

// Cosmetic styles count pixels along the major axis, horizontally and vertically alike.
TEST(Pen, CosmeticDashPatterns) {
    struct Case {
        PenStyle style;
        std::vector<int> lengths;
    } cases[] = {
        {PenStyle::Dash, {18, 6}},         {PenStyle::Dot, {3, 3}},
        {PenStyle::DashDot, {9, 6, 3, 6}}, {PenStyle::DashDotDot, {9, 3, 3, 3, 3, 3}},
        {PenStyle::Solid, {1, 0}},
    };
    for (const Case& c : cases) {
        auto dc = Canvas(80, 80);
        dc->SelectPen(Pen::Cosmetic(c.style, Rgb(255, 0, 0)));
        dc->MoveTo({0, 3});
        dc->LineTo({70, 3});
        dc->MoveTo({5, 79});
        dc->LineTo({5, 9});  // drawn upward: the pattern starts at the bottom
        std::string want = Pattern(c.lengths, 70);
        EXPECT_EQ(RowString(dc->Bitmap(), 3, 0, 70, kRed), want) << int(c.style);
        std::string up = ColumnString(dc->Bitmap(), 5, 10, 80, kRed);
        EXPECT_EQ(std::string(up.rbegin(), up.rend()), want) << int(c.style);
    }
}

TEST(Pen, PatternRunsOnAcrossPolylineCorners) {
    auto dc = Canvas(40, 40);
    dc->SelectPen(Pen::Cosmetic(PenStyle::Dot, Rgb(255, 0, 0)));
    Point pts[] = {{0, 0}, {10, 0}, {10, 20}};
    EXPECT_TRUE(dc->Polyline(pts));
    // Steps 0..9 on the first leg, 10..29 on the second.
    std::string all = Pattern({3, 3}, 30);
    EXPECT_EQ(RowString(dc->Bitmap(), 0, 0, 10, kRed), all.substr(0, 10));
    EXPECT_EQ(ColumnString(dc->Bitmap(), 10, 0, 20, kRed), all.substr(10, 20));
    EXPECT_NE(dc->Bitmap().Pixel(10, 20), kRed);  // the last point is left out
}

// The user style of the line primitive: 5 pixels drawn, 12 left, from the first point on.
TEST(Pen, GeometricUserStyle) {
    auto dc = Canvas(60, 20);
    std::uint32_t style[] = {5, 12};
    dc->SelectPen(Pen::Geometric(PenStyle::User, 1, Rgb(255, 0, 0), style));
    dc->MoveTo({0, 5});
    dc->LineTo({40, 5});
    EXPECT_EQ(RowString(dc->Bitmap(), 5, 0, 45, kRed), Pattern({5, 12}, 41) + "....");
    EXPECT_EQ(RowString(dc->Bitmap(), 4, 0, 45, kRed), std::string(45, '.'));
    EXPECT_EQ(RowString(dc->Bitmap(), 6, 0, 45, kRed), std::string(45, '.'));
}

// Geometric styles scale with the width.
TEST(Pen, GeometricStylesScaleWithWidth) {
    struct Case {
        PenStyle style;
        std::vector<int> units;
    } cases[] = {
        {PenStyle::Dash, {3, 1}},
        {PenStyle::Dot, {1, 1}},
        {PenStyle::DashDot, {3, 1, 1, 1}},
        {PenStyle::DashDotDot, {3, 1, 1, 1, 1, 1}},
    };
    for (int width : {1, 3}) {
        for (const Case& c : cases) {
            auto dc = Canvas(100, 20);
            dc->SelectPen(Pen::Geometric(c.style, width, Rgb(255, 0, 0)));
            dc->MoveTo({10, 10});
            dc->LineTo({80, 10});
            std::vector<int> lengths;
            for (int u : c.units) lengths.push_back(u * width);
            // The pattern starts half a width before the first point (its square end).
            int start = 10 - width / 2, n = 80 + width / 2 + 1 - start;
            std::string want = Pattern(lengths, n);
            for (int dy = -(width / 2); dy <= width / 2; ++dy) {
                EXPECT_EQ(RowString(dc->Bitmap(), 10 + dy, start, start + n, kRed), want)
                    << "width " << width << " style " << int(c.style) << " row " << dy;
            }
            EXPECT_EQ(RowString(dc->Bitmap(), 10 + width / 2 + 1, 0, 100, kRed),
                      std::string(100, '.'));
        }
    }
}

// Geometric pens have square ends: the line reaches half its width beyond both end points.
TEST(Pen, GeometricSolidHasSquareEnds) {
    auto dc = Canvas(40, 30);
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, 3, Rgb(255, 0, 0)));
    dc->MoveTo({10, 10});
    dc->LineTo({20, 10});
    for (int y = 8; y <= 12; ++y) {
        std::string want = (y >= 9 && y <= 11) ? ".#############." : "...............";
        EXPECT_EQ(RowString(dc->Bitmap(), y, 8, 23, kRed), want) << y;
    }
    // A corner of a wide polyline is round on the outside and full on the inside.
    auto c2 = Canvas(40, 40);
    c2->SelectPen(Pen::Geometric(PenStyle::Solid, 5, Rgb(255, 0, 0)));
    Point pts[] = {{5, 20}, {20, 20}, {20, 5}};
    c2->Polyline(pts);
    for (int y = 18; y <= 22; ++y) {
        for (int x = 18; x <= 22; ++x) {
            // Outside the corner pixel (20, 20) the join is a disc of radius 2.5 around it.
            bool inCorner = (x - 20) * (x - 20) + (y - 20) * (y - 20) <= 6 || x <= 20 || y <= 20;
            EXPECT_EQ(c2->Bitmap().Pixel(x, y) == kRed, inCorner) << x << "," << y;
        }
    }
}

TEST(Pen, NullPenDrawsNothing) {
    auto dc = Canvas(20, 20);
    dc->SelectPen(Pen::Null());
    dc->MoveTo({0, 0});
    dc->LineTo({19, 19});
    Point pts[] = {{0, 5}, {19, 5}};
    dc->Polyline(pts);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(RowString(dc->Bitmap(), y, 0, 20, 0xFFFFFF), std::string(20, '#'));
}

TEST(Pen, BadUserStyleFallsBackToSolid) {
    std::uint32_t gapsOnly[] = {0, 5};
    EXPECT_EQ(Pen::Geometric(PenStyle::User, 2, 0, gapsOnly).Desc().style, PenStyle::Solid);
    EXPECT_EQ(Pen::Geometric(PenStyle::User, 2, 0, {}).Desc().style, PenStyle::Solid);
    std::uint32_t odd[] = {2, 1, 3};
    EXPECT_EQ(Pen::Geometric(PenStyle::User, 1, 0, odd).Desc().userStyle,
              (std::vector<std::uint32_t>{2, 1, 3, 2, 1, 3}));
}

// Lines far outside the bitmap cost nothing and draw only their visible part.
TEST(Pen, HugeCoordinatesAreClipped) {
    auto dc = Canvas(20, 20);
    dc->SelectPen(Pen::Cosmetic(PenStyle::Solid, Rgb(255, 0, 0)));
    dc->MoveTo({-2000000000, 4});
    dc->LineTo({2000000000, 4});
    EXPECT_EQ(RowString(dc->Bitmap(), 4, 0, 20, kRed), std::string(20, '#'));

    // A dashed wide line keeps its pattern where it shows: 3 on, 1 off from its start.
    dc->SelectPen(Pen::Geometric(PenStyle::Dash, 1, Rgb(255, 0, 0)));
    dc->MoveTo({-2000000001, 8});
    dc->LineTo({2000000000, 8});
    std::string want;
    for (int x = 0; x < 20; ++x) want += std::fmod(x + 0.5 + 2000000001.0, 4.0) < 3 ? '#' : '.';
    EXPECT_EQ(RowString(dc->Bitmap(), 8, 0, 20, kRed), want);

    // A polygon around everything fills everything.
    auto d2 = Canvas(20, 20);
    d2->SelectPen(Pen::Geometric(PenStyle::Solid, 3, Rgb(0, 0, 255)));
    d2->SelectBrush(Brush::Solid(Rgb(255, 0, 0)));
    Point all[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
    d2->Polygon(all);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(RowString(d2->Bitmap(), y, 0, 20, kRed), std::string(20, '#'));
    d2->SelectBrush(Brush::Solid(Rgb(255, 255, 255)));
    d2->Rectangle(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    EXPECT_EQ(RowString(d2->Bitmap(), 10, 0, 20, 0xFFFFFF), std::string(20, '#'));
}

TEST(Shapes, PolygonFillModes) {
    // A pentagram: its centre is inside under the winding rule and outside under alternate.
    Point star[] = {{50, 5}, {76, 85}, {8, 35}, {92, 35}, {24, 85}};
    for (FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
        auto dc = Canvas(100, 100);
        dc->SelectPen(Pen::Null());
        dc->SelectBrush(Brush::Solid(Rgb(0, 0, 255)));
        dc->SetPolyFillMode(mode);
        EXPECT_TRUE(dc->Polygon(star));
        EXPECT_EQ(dc->Bitmap().Pixel(50, 50), mode == FillMode::Winding ? 0x0000FFu : 0xFFFFFFu);
        EXPECT_EQ(dc->Bitmap().Pixel(50, 20), 0x0000FFu);  // a point of the star
        EXPECT_EQ(dc->Bitmap().Pixel(5, 95), 0xFFFFFFu);
    }
}

// Polygon fills against cairo's own aliased fill of the same path, as the independent reference:
// random polygons with small integer corners (so that many pixel centres fall exactly on edges and
// many gaps are narrower than a pixel), reaching past the bitmap's edges, under both fill rules; with a solid brush, then with hatch
// brushes (opaque and see-through) and a clip region of several rectangles, where a pixel takes
// the brush's colour exactly where cairo's fill covers it and the clip lets it through.
TEST(Shapes, PolygonFillCoversWhatCairoCovers) {
    constexpr int kSize = 48;
    std::mt19937 rng(2026);
    auto Covered = [&](const std::vector<Point>& pts, FillMode mode) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
        cairo_t* cr = cairo_create(s);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_fill_rule(cr, mode == FillMode::Alternate ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        cairo_surface_flush(s);
        std::vector<bool> on(kSize * kSize);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < kSize; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < kSize; ++x) on[std::size_t(y * kSize + x)] = (row[x] & 0xFFFFFF) == 0;
        }
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return on;
    };
    for (int k = 0; k < 3000; ++k) {
        std::vector<Point> pts(3 + rng() % 8);
        // Small polygons have more edges through pixel centres; large ones reach far outside.
        const int span = k % 3 == 0 ? 12 : (k % 5 == 0 ? 400 : 60);
        for (Point& p : pts) p = Point{int(rng() % span) - 6, int(rng() % span) - 6};
        const FillMode mode = k % 2 ? FillMode::Alternate : FillMode::Winding;
        const std::vector<bool> on = Covered(pts, mode);
        const int variant = k % 4;  // 0: solid; 1: opaque hatch; 2: see-through hatch; 3: solid, clipped
        auto dc = Canvas(kSize, kSize);
        auto brush = Canvas(kSize, kSize);  // the brush's colours, from a fill of the whole bitmap
        Brush b = variant == 1 || variant == 2 ? Brush::Hatch(HatchStyle(k % 6), Rgb(0, 0, 255))
                                               : Brush::Solid(Rgb(255, 0, 0));
        for (Dc* d : {dc.get(), brush.get()}) {
            d->SetBkColor(Rgb(0, 255, 0));
            d->SetBkMode(variant == 2 ? BkMode::Transparent : BkMode::Opaque);
        }
        brush->FillRect(Rect{0, 0, kSize, kSize}, b);
        dc->SelectPen(Pen::Null());
        dc->SelectBrush(b);
        dc->SetPolyFillMode(mode);
        if (variant == 3) {
            dc->IntersectClipRect(Rect{4, 2, 40, 44});
            dc->ExcludeClipRect(Rect{10, 10, 20, 30});
        }
        dc->Polygon(pts);
        int wrong = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                bool in = on[std::size_t(y * kSize + x)];
                if (variant == 3) in = in && x >= 4 && x < 40 && y >= 2 && y < 44 && !(x >= 10 && x < 20 && y >= 10 && y < 30);
                const std::uint32_t want = in ? brush->Bitmap().Pixel(x, y) : 0xFFFFFFu;
                wrong += dc->Bitmap().Pixel(x, y) != want;
            }
        }
        ASSERT_EQ(wrong, 0) << "polygon " << k << " variant " << variant;
    }
}

// Without a pen a polygon covers the pixels whose centres are inside: [left, right) x [top,
// bottom).
TEST(Shapes, PolygonWithoutPenCoversPixelCentres) {
    auto dc = Canvas(20, 20);
    dc->SelectPen(Pen::Null());
    dc->SelectBrush(Brush::Solid(Rgb(255, 0, 0)));
    Point sq[] = {{2, 3}, {8, 3}, {8, 9}, {2, 9}};
    dc->Polygon(sq);
    EXPECT_EQ(RowString(dc->Bitmap(), 3, 0, 10, kRed), "..######..");
    EXPECT_EQ(RowString(dc->Bitmap(), 8, 0, 10, kRed), "..######..");
    EXPECT_EQ(RowString(dc->Bitmap(), 9, 0, 10, kRed), "..........");
    // With a one-pixel pen the outline adds the right and bottom edges.
    auto d2 = Canvas(20, 20);
    d2->SelectPen(Pen::Cosmetic(PenStyle::Solid, Rgb(0, 0, 255)));
    d2->SelectBrush(Brush::Solid(Rgb(255, 0, 0)));
    d2->Polygon(sq);
    EXPECT_EQ(RowString(d2->Bitmap(), 9, 0, 10, 0x0000FF), "..#######.");
    EXPECT_EQ(RowString(d2->Bitmap(), 5, 0, 10, kRed), "...#####..");
    EXPECT_EQ(RowString(d2->Bitmap(), 5, 0, 10, 0x0000FF), "..#.....#.");
}

TEST(Shapes, RectangleFillAndFrame) {
    auto dc = Canvas(12, 12);
    dc->SelectPen(Pen::Cosmetic(PenStyle::Solid, Rgb(0, 0, 255)));
    dc->SelectBrush(Brush::Solid(Rgb(255, 0, 0)));
    dc->Rectangle(Rect{1, 1, 7, 5});
    EXPECT_EQ(RowString(dc->Bitmap(), 1, 0, 8, 0x0000FF), ".######.");
    EXPECT_EQ(RowString(dc->Bitmap(), 2, 0, 8, 0x0000FF), ".#....#.");
    EXPECT_EQ(RowString(dc->Bitmap(), 2, 0, 8, kRed), "..####..");
    EXPECT_EQ(RowString(dc->Bitmap(), 4, 0, 8, 0x0000FF), ".######.");
    EXPECT_EQ(RowString(dc->Bitmap(), 5, 0, 8, 0xFFFFFF), "########");

    // With the null pen the filled rectangle is one pixel smaller each way.
    auto d2 = Canvas(12, 12);
    d2->SelectPen(Pen::Null());
    d2->SelectBrush(Brush::Solid(Rgb(255, 0, 0)));
    d2->Rectangle(Rect{1, 1, 7, 5});
    EXPECT_EQ(RowString(d2->Bitmap(), 1, 0, 8, kRed), ".#####..");
    EXPECT_EQ(RowString(d2->Bitmap(), 3, 0, 8, kRed), ".#####..");
    EXPECT_EQ(RowString(d2->Bitmap(), 4, 0, 8, kRed), "........");

    // FillRect leaves out the right and bottom edges; FrameRect draws one pixel inside.
    auto d3 = Canvas(12, 12);
    d3->FillRect(Rect{2, 2, 6, 4}, Brush::Solid(Rgb(255, 0, 0)));
    EXPECT_EQ(RowString(d3->Bitmap(), 2, 0, 8, kRed), "..####..");
    EXPECT_EQ(RowString(d3->Bitmap(), 4, 0, 8, kRed), "........");
    d3->FrameRect(Rect{1, 6, 7, 11}, Brush::Solid(Rgb(0, 0, 255)));
    EXPECT_EQ(RowString(d3->Bitmap(), 6, 0, 8, 0x0000FF), ".######.");
    EXPECT_EQ(RowString(d3->Bitmap(), 8, 0, 8, 0x0000FF), ".#....#.");
    EXPECT_EQ(RowString(d3->Bitmap(), 10, 0, 8, 0x0000FF), ".######.");
    EXPECT_EQ(RowString(d3->Bitmap(), 11, 0, 8, 0x0000FF), "........");
}
