// The stroke that copies cairo's pixels (kept for measuring against the bitmap line rule, drawn
// while SetCairoExactLines is on): wide lines on bitmaps, solid and dashed, against cairo's own
// aliased stroke of the same path, as the independent reference: a geometric pen of width w draws the line with round joins and,
// for open lines, square ends (the path lengthened by half the width at both ends, butt-stroked);
// odd widths are centred on pixel centres, even widths on pixel edges; dashes run from the first
// point with flat ends, in the pen's pattern (the built-in styles in units of the width, a user
// style in pixels).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;

namespace plat::gdi_detail {
void SetCairoExactLines(bool on);
}

namespace {

// Bitmap lines through the cairo-exact stroke for one test.
struct CairoExactLines {
    CairoExactLines() { gdi_detail::SetCairoExactLines(true); }
    ~CairoExactLines() { gdi_detail::SetCairoExactLines(false); }
};

constexpr std::uint32_t kInk = 0x1F5FA0;  // pixel word of the pen's colour

// The pixels cairo's stroke covers, as a list of pixel words (0 = not covered).
// The on-off lengths of a geometric pen's pattern, as the pen's description gives them.
std::vector<double> Pattern(PenStyle style, int width, const std::vector<std::uint32_t>& user = {}) {
    std::vector<double> units;
    switch (style) {
        case PenStyle::Dash: units = {3, 1}; break;
        case PenStyle::Dot: units = {1, 1}; break;
        case PenStyle::DashDot: units = {3, 1, 1, 1}; break;
        case PenStyle::DashDotDot: units = {3, 1, 1, 1, 1, 1}; break;
        case PenStyle::User: return std::vector<double>(user.begin(), user.end());
        default: return {};
    }
    for (double& u : units) u *= width;
    return units;
}

std::vector<std::uint32_t> CairoStroke(int size, const std::vector<Point>& pts, int width, bool closed,
                                       std::optional<Rect> clip, const std::vector<double>& dashes = {}) {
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
        if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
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
                                    std::optional<Rect> clip, PenStyle style = PenStyle::Solid,
                                    const std::vector<std::uint32_t>& user = {}) {
    auto dc = Dc::CreateMemory(Dib::Create(size, size));
    dc->Bitmap().Fill(0xFFFFFF);
    dc->SelectPen(Pen::Geometric(style, width, PixelToColorRef(kInk), user));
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
TEST(CairoExactWideLines, CoverWhatCairoCovers) {
    CairoExactLines exact;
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
TEST(CairoExactWideLines, MapSizedPolylinesCoverWhatCairoCovers) {
    CairoExactLines exact;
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
TEST(CairoExactWideLines, SecondLineKeepsTheFirst) {
    CairoExactLines exact;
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

namespace {

struct DashCase {
    PenStyle style;
    std::vector<std::uint32_t> user;
    const char* name;
};

const std::vector<DashCase>& DashCases() {
    static const std::vector<DashCase> cases = {
        {PenStyle::Dash, {}, "dash"},
        {PenStyle::Dot, {}, "dot"},
        {PenStyle::DashDot, {}, "dashdot"},
        {PenStyle::DashDotDot, {}, "dashdotdot"},
        {PenStyle::User, {5, 12}, "user 5-12"},
        {PenStyle::User, {3, 2, 7}, "user 3-2-7"},
        {PenStyle::User, {0, 4, 6, 0}, "user 0-4-6-0"},
    };
    return cases;
}

}  // namespace

// The table of lines the map draws, in every dash style and every width from 1 to 20: flat,
// nearly flat, steep, upright and diagonal lines; corners sharp and shallow (round joins);
// doubling back; short steps; closed outlines (the dash running through the first point);
// lines reaching in from beyond the bitmap; and each again with a clip rectangle that cuts
// their ends.
TEST(CairoExactDashedLines, TableCoversWhatCairoCovers) {
    CairoExactLines exact;
    constexpr int kSize = 96;
    struct Shape {
        const char* name;
        std::vector<Point> pts;
        bool closed;
    };
    std::vector<Point> stairs;
    for (int i = 0; i < 30; ++i) stairs.push_back(Point{6 + 3 * i, 80 - 2 * i - (i % 2)});
    const std::vector<Shape> shapes = {
        {"flat", {{5, 40}, {90, 40}}, false},
        {"nearly flat", {{3, 30}, {92, 35}}, false},
        {"steep", {{40, 2}, {45, 93}}, false},
        {"upright", {{50, 92}, {50, 3}}, false},
        {"diagonal", {{4, 4}, {90, 88}}, false},
        {"corners", {{8, 80}, {30, 20}, {50, 78}, {60, 30}, {88, 34}, {86, 70}}, false},
        {"doubling back", {{10, 50}, {80, 50}, {20, 53}}, false},
        {"short steps", stairs, false},
        {"closed", {{15, 15}, {80, 20}, {60, 85}, {12, 70}}, true},
        {"from beyond", {{-60, 20}, {150, 70}, {40, 200}}, false},
    };
    int checked = 0;
    for (const DashCase& dc : DashCases()) {
        for (int width = 1; width <= 20; ++width) {
            for (const Shape& sh : shapes) {
                for (int clipped = 0; clipped < 2; ++clipped) {
                    std::optional<Rect> clip;
                    if (clipped) clip = Rect{21, 12, 71, 79};
                    const auto want = CairoStroke(kSize, sh.pts, width, sh.closed, clip, Pattern(dc.style, width, dc.user));
                    const auto got = DcStroke(kSize, sh.pts, width, sh.closed, clip, dc.style, dc.user);
                    ASSERT_EQ(FirstDifference(kSize, want, got), "")
                        << dc.name << " width " << width << " " << sh.name << (clipped ? " clipped" : "");
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, int(DashCases().size()) * 20 * int(shapes.size()) * 2);
}

// Random dashed lines, as the solid ones above: widths 1 to 40, every style, short and
// degenerate segments, lines far outside, closed outlines, clip rectangles.
TEST(CairoExactDashedLines, RandomLinesCoverWhatCairoCovers) {
    CairoExactLines exact;
    constexpr int kSize = 64;
    std::mt19937 rng(1906);
    for (int k = 0; k < 4000; ++k) {
        const int width = 1 + int(rng() % 40);
        const DashCase& dc = DashCases()[rng() % DashCases().size()];
        const int kind = k % 4;
        std::vector<Point> pts(2 + rng() % 8);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            Point& p = pts[i];
            switch (kind) {
                case 0:
                    p = i == 0 ? Point{int(rng() % kSize), int(rng() % kSize)}
                               : Point{pts[i - 1].x + int(rng() % 9) - 4, pts[i - 1].y + int(rng() % 9) - 4};
                    break;
                case 1: p = Point{int(rng() % 96) - 16, int(rng() % 96) - 16}; break;
                case 2: p = Point{int(rng() % 4000) - 2000, int(rng() % 4000) - 2000}; break;
                default: p = i % 2 ? pts[0] : Point{int(rng() % kSize), int(rng() % kSize)}; break;
            }
        }
        const bool closed = rng() % 4 == 0;
        std::optional<Rect> clip;
        if (rng() % 3 == 0) {
            const int l = int(rng() % 80) - 8, t = int(rng() % 80) - 8;
            clip = Rect{l, t, l + 1 + int(rng() % 50), t + 1 + int(rng() % 50)};
        }
        const auto want = CairoStroke(kSize, pts, width, closed, clip, Pattern(dc.style, width, dc.user));
        const auto got = DcStroke(kSize, pts, width, closed, clip, dc.style, dc.user);
        ASSERT_EQ(FirstDifference(kSize, want, got), "")
            << "line " << k << " " << dc.name << " width " << width << (closed ? " closed" : " open");
    }
}

// Dashes as GDI lays them out: a dashed pen of width 4 along a flat line from x = 10 to 60 starts
// at the square end (x = 8) with a dash of 12 and a gap of 4; each call starts the pattern again
// at its first point, and gaps leave what was there.
TEST(CairoExactDashedLines, PatternStartsAtEachCallsFirstPoint) {
    CairoExactLines exact;
    auto dc = Dc::CreateMemory(Dib::Create(80, 30));
    dc->Bitmap().Fill(0x00FF00);
    dc->SelectPen(Pen::Geometric(PenStyle::Dash, 4, Rgb(0, 0, 255)));
    Point a[] = {{10, 10}, {60, 10}};
    dc->Polyline(a);
    Point b[] = {{10, 20}, {30, 20}, {60, 20}};  // a corner that goes straight on changes nothing
    dc->Polyline(b);
    const std::string want = "........############....############....############....######............";
    for (int y : {8, 11, 18, 21}) EXPECT_EQ(gditest::RowString(dc->Bitmap(), y, 0, 74, 0x0000FF), want) << "row " << y;
    EXPECT_EQ(dc->Bitmap().Pixel(21, 10), 0x00FF00u);  // a gap
    EXPECT_EQ(dc->Bitmap().Pixel(20, 7), 0x00FF00u);   // above the line
    EXPECT_EQ(dc->Bitmap().Pixel(20, 12), 0x00FF00u);  // below it
}

// Dashed lines as the map draws them: long polylines of many short steps across a full-size
// surface, where dash ends fall near the corners again and again.
TEST(CairoExactDashedLines, MapSizedPolylinesCoverWhatCairoCovers) {
    CairoExactLines exact;
    constexpr int kSize = 256;
    std::mt19937 rng(11);
    for (int k = 0; k < 400; ++k) {
        const int width = 2 + int(rng() % 19);
        const DashCase& dc = DashCases()[std::size_t(k) % DashCases().size()];
        std::vector<Point> pts;
        Point p{int(rng() % kSize), int(rng() % kSize)};
        for (int i = 0; i < 60; ++i) {
            pts.push_back(p);
            p.x += int(rng() % 31) - 15;
            p.y += int(rng() % 31) - 15;
        }
        std::optional<Rect> clip;
        if (k % 2) clip = Rect{8, 8, kSize - 8, kSize - 8};
        const bool closed = k % 5 == 0;
        const auto want = CairoStroke(kSize, pts, width, closed, clip, Pattern(dc.style, width, dc.user));
        const auto got = DcStroke(kSize, pts, width, closed, clip, dc.style, dc.user);
        ASSERT_EQ(FirstDifference(kSize, want, got), "") << "polyline " << k << " " << dc.name << " width " << width;
    }
}

// Dash ends a hair short of the corners: a zigzag whose legs are each 0.0017 pixel shorter than
// the dashes of a 289-289 pattern. What is left of a dash carries into the next, so after a few
// legs a dash runs round a corner (with its round join) where, had the pattern restarted at each
// dash, it would stop flat on the corner.
TEST(CairoExactDashedLines, DashEndsNearCornersKeepTheirPlace) {
    CairoExactLines exact;
    constexpr int kSize = 300;
    std::vector<Point> pts = {{5, 5}, {293, 5}};
    for (int i = 0; i < 10; ++i) pts.push_back(Point{i % 2 ? 293 : 5, 5 + 24 * (i + 1)});
    const std::vector<std::uint32_t> user = {289, 289};
    for (int width : {2, 3, 4, 6}) {
        const auto want = CairoStroke(kSize, pts, width, false, std::nullopt, Pattern(PenStyle::User, width, user));
        EXPECT_EQ(FirstDifference(kSize, want, DcStroke(kSize, pts, width, false, std::nullopt, PenStyle::User, user)), "")
            << "width " << width;
    }
}
