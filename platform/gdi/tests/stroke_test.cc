// Wide solid lines on bitmaps against cairo's own aliased stroke of the same path, as the
// independent reference: a geometric pen of width w draws the line with round joins and, for
// open lines, square ends (the path lengthened by half the width at both ends, butt-stroked);
// odd widths are centred on pixel centres, even widths on pixel edges.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "platform/gdi.h"

using namespace plat;

namespace {

constexpr std::uint32_t kInk = 0x1F5FA0;  // pixel word of the pen's colour

// The pixels cairo's stroke covers, as a list of pixel words (0 = not covered).
std::vector<std::uint32_t> CairoStroke(int size, const std::vector<Point>& pts, int width, bool closed,
                                       std::optional<Rect> clip) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, clip->Width(), clip->Height());
        cairo_clip(cr);
    }
    const double off = width % 2 ? 0.5 : 0.0;
    std::vector<std::pair<double, double>> v;
    for (const Point& p : pts) {
        const std::pair<double, double> q{p.x + off, p.y + off};
        if (v.empty() || v.back() != q) v.push_back(q);
    }
    if (closed && v.size() > 1 && v.front() == v.back()) v.pop_back();
    std::vector<std::uint32_t> out(std::size_t(size * size), 0xFFFFFF);
    if (v.size() >= 2) {
        if (!closed) {
            auto extend = [&](std::pair<double, double>& end, const std::pair<double, double>& from) {
                const double ex = end.first - from.first, ey = end.second - from.second, l = std::hypot(ex, ey);
                end.first += ex / l * width / 2;
                end.second += ey / l * width / 2;
            };
            extend(v.front(), v[1]);
            extend(v.back(), v[v.size() - 2]);
        }
        cairo_set_line_width(cr, width);
        // At one pixel a mitred corner covers what a round one does; the pen asks for mitres there.
        cairo_set_line_join(cr, width == 1 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
        cairo_set_miter_limit(cr, 2.0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_source_rgb(cr, ((kInk >> 16) & 0xFF) / 255.0, ((kInk >> 8) & 0xFF) / 255.0, (kInk & 0xFF) / 255.0);
        cairo_move_to(cr, v[0].first, v[0].second);
        for (std::size_t i = 1; i < v.size(); ++i) cairo_line_to(cr, v[i].first, v[i].second);
        if (closed) cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < size; ++x) out[std::size_t(y * size + x)] = row[x] & 0xFFFFFF;
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return out;
}

std::vector<std::uint32_t> DcStroke(int size, const std::vector<Point>& pts, int width, bool closed,
                                    std::optional<Rect> clip) {
    auto dc = Dc::CreateMemory(Dib::Create(size, size));
    dc->Bitmap().Fill(0xFFFFFF);
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, width, PixelToColorRef(kInk)));
    dc->SelectBrush(Brush::Null());
    if (clip) dc->IntersectClipRect(*clip);
    if (closed) {
        dc->Polygon(pts);
    } else {
        dc->Polyline(pts);
    }
    std::vector<std::uint32_t> out(std::size_t(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) out[std::size_t(y * size + x)] = dc->Bitmap().Pixel(x, y);
    }
    return out;
}

// The first differing pixel as "x,y", or empty when all agree.
std::string FirstDifference(int size, const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    for (int i = 0; i < size * size; ++i) {
        if (a[std::size_t(i)] != b[std::size_t(i)]) return std::to_string(i % size) + "," + std::to_string(i / size);
    }
    return {};
}

}  // namespace

// Random lines: widths 1 to 40; short, degenerate, doubling-back and self-crossing segments; lines
// reaching far past the bitmap; closed outlines; clip rectangles inside and across the bitmap.
TEST(WideLines, CoverWhatCairoCovers) {
    constexpr int kSize = 64;
    std::mt19937 rng(19);
    int checked = 0;
    for (int k = 0; k < 6000; ++k) {
        const int width = 1 + int(rng() % 40);
        const int kind = k % 6;
        std::vector<Point> pts(2 + rng() % (kind == 0 ? 3 : 9));
        // 0: a few points close together; 1: points a pixel or two apart (short and degenerate
        // segments); 2: over the bitmap; 3: far outside it; 4: doubling back on itself; 5: across
        // it from far away.
        for (std::size_t i = 0; i < pts.size(); ++i) {
            Point& p = pts[i];
            switch (kind) {
                case 0: p = Point{28 + int(rng() % 8), 28 + int(rng() % 8)}; break;
                case 1:
                    p = i == 0 ? Point{int(rng() % kSize), int(rng() % kSize)}
                               : Point{pts[i - 1].x + int(rng() % 5) - 2, pts[i - 1].y + int(rng() % 5) - 2};
                    break;
                case 2: p = Point{int(rng() % 96) - 16, int(rng() % 96) - 16}; break;
                case 3: p = Point{int(rng() % 8000) - 4000, int(rng() % 8000) - 4000}; break;
                case 4: p = i % 2 ? pts[0] : Point{int(rng() % kSize), int(rng() % kSize)}; break;
                default: p = Point{int(rng() % 2000) - 1000, int(rng() % 2000) - 1000}; break;
            }
        }
        if (kind == 4 && pts.size() > 2) pts[2] = Point{2 * pts[1].x - pts[0].x, 2 * pts[1].y - pts[0].y};
        const bool closed = rng() % 4 == 0;
        std::optional<Rect> clip;
        if (rng() % 3 == 0) {
            const int l = int(rng() % 80) - 8, t = int(rng() % 80) - 8;
            clip = Rect{l, t, l + 1 + int(rng() % 50), t + 1 + int(rng() % 50)};
        }
        const auto want = CairoStroke(kSize, pts, width, closed, clip);
        const auto got = DcStroke(kSize, pts, width, closed, clip);
        std::string where = FirstDifference(kSize, want, got);
        ASSERT_TRUE(where.empty()) << "line " << k << " width " << width << (closed ? " closed" : " open")
                                   << " differs at " << where;
        ++checked;
    }
    EXPECT_EQ(checked, 6000);
}

// Lines as the map draws them: long polylines of many short steps across a full-size surface, in
// the widths of roads.
TEST(WideLines, MapSizedPolylinesCoverWhatCairoCovers) {
    constexpr int kSize = 256;
    std::mt19937 rng(7);
    for (int k = 0; k < 120; ++k) {
        const int width = 2 + int(rng() % 19);
        std::vector<Point> pts;
        Point p{int(rng() % kSize), int(rng() % kSize)};
        for (int i = 0; i < 60; ++i) {
            pts.push_back(p);
            p.x += int(rng() % 31) - 15;
            p.y += int(rng() % 31) - 15;
        }
        std::optional<Rect> clip;
        if (k % 2) clip = Rect{8, 8, kSize - 8, kSize - 8};
        const auto want = CairoStroke(kSize, pts, width, false, clip);
        const auto got = DcStroke(kSize, pts, width, false, clip);
        ASSERT_EQ(FirstDifference(kSize, want, got), "") << "polyline " << k << " width " << width;
    }
}

// Two lines in a row on one bitmap: the second leaves the first's pixels where it does not cover
// them, and a clip set between them holds only for the second.
TEST(WideLines, SecondLineKeepsTheFirst) {
    auto dc = Dc::CreateMemory(Dib::Create(40, 40));
    dc->Bitmap().Fill(0xFFFFFF);
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, 6, Rgb(255, 0, 0)));
    Point a[] = {{5, 10}, {35, 10}};
    dc->Polyline(a);
    dc->IntersectClipRect(Rect{0, 0, 20, 40});
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, 4, Rgb(0, 0, 255)));
    Point b[] = {{10, 2}, {10, 38}, {30, 38}};
    dc->Polyline(b);
    EXPECT_EQ(dc->Bitmap().Pixel(20, 10), 0xFF0000u);  // first line, away from the second
    EXPECT_EQ(dc->Bitmap().Pixel(10, 10), 0x0000FFu);  // the second over the first
    EXPECT_EQ(dc->Bitmap().Pixel(15, 38), 0x0000FFu);
    EXPECT_EQ(dc->Bitmap().Pixel(25, 38), 0xFFFFFFu);  // clipped away
    // Square ends: a six-pixel line from x = 5 to 35 covers x = 2 .. 37 on rows 7 .. 12.
    EXPECT_EQ(dc->Bitmap().Pixel(2, 7), 0xFF0000u);
    EXPECT_EQ(dc->Bitmap().Pixel(1, 10), 0xFFFFFFu);
    EXPECT_EQ(dc->Bitmap().Pixel(37, 12), 0xFF0000u);
    EXPECT_EQ(dc->Bitmap().Pixel(38, 12), 0xFFFFFFu);
    EXPECT_EQ(dc->Bitmap().Pixel(20, 13), 0xFFFFFFu);
}
