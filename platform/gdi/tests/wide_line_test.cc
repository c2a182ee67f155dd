// Geometric-pen lines on bitmaps against the bitmap line rule itself, tested pixel centre by
// pixel centre: a pixel is inked when its centre lies within half the pen width of a band (a
// segment's strip between two cuts across it) or of a disc around a join. Open lines get square
// ends (their end segments' bands lengthened by half the width); odd widths are centred on pixel
// centres, even widths on pixel edges; dashes run from the start of the square end (a closed
// line's first point), each dash a band cut flat at its ends, with a join's disc only where a
// dash runs on through the join.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;

namespace {

constexpr std::uint32_t kInk = 0x1F5FA0;
constexpr std::uint32_t kPaper = 0xFFFFFF;

std::vector<double> Pattern(PenStyle style, int width, const std::vector<std::uint32_t>& user = {}) {
    std::vector<double> units;
    switch (style) {
        case PenStyle::Dash: units = {3, 1}; break;
        case PenStyle::Dot: units = {1, 1}; break;
        case PenStyle::DashDot: units = {3, 1, 1, 1}; break;
        case PenStyle::DashDotDot: units = {3, 1, 1, 1, 1, 1}; break;
        case PenStyle::User: {
            std::vector<double> out(user.begin(), user.end());
            if (out.size() % 2) out.insert(out.end(), user.begin(), user.end());  // on and off swap
            return out;
        }
        default: return {};
    }
    for (double& u : units) u *= width;
    return units;
}

using I = long long;
using I128 = __int128;

// The rule, centre by centre over the whole bitmap. Coordinates in half pixels: a point p of
// the line is at 2p (+1 for odd widths), the centre of pixel (x, y) at (2x + 1, 2y + 1), and the
// half width is w.
std::vector<std::uint32_t> RuleStroke(int wd, int ht, std::vector<Point> pts, int w, bool closed,
                                      const std::vector<Rect>& clip, const std::vector<double>& dashes = {}) {
    std::vector<std::uint32_t> out(std::size_t(wd * ht), kPaper);
    struct P {
        I x, y;
        bool operator==(const P&) const = default;
    };
    std::vector<P> v;
    for (const Point& p : pts) {
        const P q{2 * I(p.x) + w % 2, 2 * I(p.y) + w % 2};
        if (v.empty() || !(v.back() == q)) v.push_back(q);
    }
    if (closed && v.size() > 1 && v.front() == v.back()) v.pop_back();
    if (v.size() < 2) return out;
    const std::size_t n = v.size(), segs = closed ? n : n - 1;

    // The pieces: bands with their cuts, and discs.
    struct Band {
        P a, b;
        bool squareStart, squareEnd;  // solid lines
        bool measured;                // dashes: cuts at lengths lo..hi from a
        double lo, hi;
    };
    std::vector<Band> bands;
    std::vector<P> discs;
    const double W = w;
    if (dashes.empty()) {
        for (std::size_t k = 0; k < segs; ++k) {
            bands.push_back({v[k], v[(k + 1) % n], !closed && k == 0, !closed && k + 1 == segs, false, 0, 0});
        }
        for (std::size_t k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) discs.push_back(v[k]);
    } else {
        double period = 0;
        for (double d : dashes) period += 2 * d;
        auto dashAt = [&](double g, bool strictly) {  // the pattern is on at length g
            double ph = std::fmod(g, period);
            if (ph < 0) ph += period;
            double at = 0;
            for (std::size_t i = 0; i < dashes.size(); ++i) {
                const double e = at + 2 * dashes[i];
                if (i % 2 == 0 && (strictly ? (at < ph && ph < e) : (at <= ph && ph <= e))) return true;
                at = e;
            }
            return false;
        };
        double start = closed ? 0 : W;
        for (std::size_t k = 0; k < segs; ++k) {
            const P a = v[k], b = v[(k + 1) % n];
            const double len = std::hypot(double(b.x - a.x), double(b.y - a.y));
            const double g0 = start - (!closed && k == 0 ? W : 0);
            const double g1 = start + len + (!closed && k + 1 == segs ? W : 0);
            if (k > 0 && dashAt(start, true)) discs.push_back(a);
            // Every dash of the pattern that meets [g0, g1], cut to it.
            double at = std::floor(g0 / period) * period - period;
            for (; at <= g1; at += period) {
                double e = at;
                for (std::size_t i = 0; i < dashes.size(); ++i) {
                    const double f = e + 2 * dashes[i];
                    if (i % 2 == 0) {
                        const double p0 = std::max(e, g0), p1 = std::min(f, g1);
                        if (p0 <= p1) bands.push_back({a, b, false, false, true, (p0 - start), (p1 - start)});
                    }
                    e = f;
                }
            }
            start += len;
        }
        if (closed && dashes[0] > 0 && dashAt(start, true)) discs.push_back(v[0]);
    }

    auto inBand = [&](const Band& s, I cx, I cy) {
        const I dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, rx = cx - s.a.x, ry = cy - s.a.y;
        const I l2 = dx * dx + dy * dy;
        const I cross = dx * ry - dy * rx, dot = dx * rx + dy * ry;
        const I128 reach = I128(w) * w * l2;  // (half width x length) squared
        if (I128(cross) * cross > reach) return false;
        if (s.measured) {
            // The centre's length along the segment from a, in half pixels.
            const double len = std::sqrt(double(l2));
            return double(dot) >= s.lo * len && double(dot) <= s.hi * len;
        }
        const bool afterStart = dot >= 0 || (s.squareStart && I128(dot) * dot <= reach);
        const I beyond = dot - l2;
        const bool beforeEnd = beyond <= 0 || (s.squareEnd && I128(beyond) * beyond <= reach);
        return afterStart && beforeEnd;
    };
    for (int y = 0; y < ht; ++y) {
        for (int x = 0; x < wd; ++x) {
            bool visible = clip.empty();
            for (const Rect& r : clip) visible |= r.Contains(x, y);
            if (!visible) continue;
            const I cx = 2 * I(x) + 1, cy = 2 * I(y) + 1;
            bool ink = false;
            for (const P& d : discs) {
                if ((cx - d.x) * (cx - d.x) + (cy - d.y) * (cy - d.y) <= I(w) * w) ink = true;
            }
            for (std::size_t k = 0; !ink && k < bands.size(); ++k) ink = inBand(bands[k], cx, cy);
            if (ink) out[std::size_t(y * wd + x)] = kInk;
        }
    }
    return out;
}

std::vector<std::uint32_t> Pixels(const Dib& d) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < d.Height(); ++y) {
        for (int x = 0; x < d.Width(); ++x) out.push_back(d.Pixel(x, y));
    }
    return out;
}

// The line drawn by a device context on white, clipped to the rectangles' union when given.
std::vector<std::uint32_t> DcStroke(int wd, int ht, const std::vector<Point>& pts, int width, bool closed,
                                    const std::vector<Rect>& clip, PenStyle style = PenStyle::Solid,
                                    const std::vector<std::uint32_t>& user = {}) {
    auto dc = Dc::CreateMemory(Dib::Create(wd, ht));
    dc->Bitmap().Fill(kPaper);
    dc->SelectPen(Pen::Geometric(style, width, PixelToColorRef(kInk), user));
    dc->SelectBrush(Brush::Null());
    if (!clip.empty()) {
        Region r(clip[0]);
        for (std::size_t i = 1; i < clip.size(); ++i) r.Union(Region(clip[i]));
        dc->SelectClipRegion(r);
    }
    if (closed) {
        dc->Polygon(pts);
    } else {
        dc->Polyline(pts);
    }
    return Pixels(dc->Bitmap());
}

std::string FirstDifference(int wd, const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return std::to_string(i % std::size_t(wd)) + "," + std::to_string(i / std::size_t(wd)) +
                   (a[i] == kInk ? " (rule inks it)" : " (rule leaves it)");
        }
    }
    return {};
}

struct DashCase {
    PenStyle style;
    std::vector<std::uint32_t> user;
    const char* name;
};

const std::vector<DashCase>& Styles() {
    static const std::vector<DashCase> cases = {
        {PenStyle::Solid, {}, "solid"},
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

struct Shape {
    const char* name;
    std::vector<Point> pts;
    bool closed;
};

std::vector<Shape> Shapes() {
    std::vector<Point> stairs;
    for (int i = 0; i < 30; ++i) stairs.push_back(Point{6 + 3 * i, 80 - 2 * i - (i % 2)});
    std::vector<Point> fan;  // every angle from one point, out and back
    for (int a = 0; a < 360; a += 15) {
        fan.push_back(Point{48, 48});
        fan.push_back(Point{48 + int(std::lround(40 * std::cos(a * M_PI / 180))),
                            48 + int(std::lround(40 * std::sin(a * M_PI / 180)))});
    }
    return {
        {"flat", {{5, 40}, {90, 40}}, false},
        {"nearly flat", {{3, 30}, {92, 35}}, false},
        {"steep", {{40, 2}, {45, 93}}, false},
        {"upright", {{50, 92}, {50, 3}}, false},
        {"diagonal", {{4, 4}, {90, 88}}, false},
        {"three-four-five", {{10, 10}, {70, 90}}, false},
        {"every angle", fan, false},
        {"sharp turns", {{8, 80}, {30, 20}, {34, 82}, {60, 30}, {88, 34}, {20, 36}}, false},
        {"doubling back", {{10, 50}, {80, 50}, {20, 53}}, false},
        {"short steps", stairs, false},
        {"one-pixel segments", {{40, 40}, {41, 40}, {41, 41}, {42, 42}, {42, 43}, {41, 44}}, false},
        {"a single short segment", {{47, 47}, {48, 48}}, false},
        {"closed", {{15, 15}, {80, 20}, {60, 85}, {12, 70}}, true},
        {"closed with a spike", {{20, 20}, {70, 20}, {22, 24}, {70, 70}}, true},
        {"from beyond", {{-60, 20}, {150, 70}, {40, 200}}, false},
        {"along the edges", {{0, 0}, {95, 0}, {95, 95}, {0, 95}}, true},
    };
}

}  // namespace

// Every style, widths 1 to 20 and a few wide ones, over a table of lines: flat, steep, upright
// and diagonal lines, every angle round a point, sharp and shallow turns, doubling back, short
// steps, closed outlines, lines from beyond the bitmap and along its edges; each again clipped
// by a rectangle that cuts them, and by a region of two rectangles.
TEST(BitmapLineRule, TableOfLinesStylesAndWidths) {
    constexpr int kSize = 96;
    const std::vector<std::vector<Rect>> clips = {{}, {Rect{21, 12, 71, 79}}, {Rect{0, 0, 40, 50}, Rect{55, 30, 96, 96}}};
    std::vector<int> widths;
    for (int w = 1; w <= 20; ++w) widths.push_back(w);
    for (int w : {27, 40, 63}) widths.push_back(w);
    int checked = 0;
    for (const DashCase& st : Styles()) {
        for (int width : widths) {
            for (const Shape& sh : Shapes()) {
                for (std::size_t c = 0; c < clips.size(); ++c) {
                    if (st.style != PenStyle::Solid && c == 2 && width % 3 != 0) continue;
                    const auto want = RuleStroke(kSize, kSize, sh.pts, width, sh.closed, clips[c], Pattern(st.style, width, st.user));
                    const auto got = DcStroke(kSize, kSize, sh.pts, width, sh.closed, clips[c], st.style, st.user);
                    ASSERT_EQ(FirstDifference(kSize, want, got), "")
                        << st.name << " width " << width << " " << sh.name << " clip " << c;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// Random lines: widths 1 to 40; points close together, a pixel or two apart, over the bitmap,
// far outside it, doubling back; open and closed; clip rectangles inside and across the bitmap.
TEST(BitmapLineRule, RandomLines) {
    constexpr int kW = 64, kH = 48;
    std::mt19937 rng(23);
    for (int k = 0; k < 2500; ++k) {
        const int width = 1 + int(rng() % 40);
        const DashCase& st = Styles()[rng() % Styles().size()];
        const int kind = k % 5;
        std::vector<Point> pts(2 + rng() % 7);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            Point& p = pts[i];
            switch (kind) {
                case 0: p = Point{28 + int(rng() % 8), 20 + int(rng() % 8)}; break;
                case 1:
                    p = i == 0 ? Point{int(rng() % kW), int(rng() % kH)}
                               : Point{pts[i - 1].x + int(rng() % 5) - 2, pts[i - 1].y + int(rng() % 5) - 2};
                    break;
                case 2: p = Point{int(rng() % 96) - 16, int(rng() % 80) - 16}; break;
                case 3: p = Point{int(rng() % 8000) - 4000, int(rng() % 8000) - 4000}; break;
                default: p = i % 2 ? pts[0] : Point{int(rng() % kW), int(rng() % kH)}; break;
            }
        }
        const bool closed = rng() % 4 == 0;
        std::vector<Rect> clip;
        if (rng() % 3 == 0) {
            const int l = int(rng() % 80) - 8, t = int(rng() % 60) - 8;
            clip.push_back(Rect{l, t, l + 1 + int(rng() % 50), t + 1 + int(rng() % 50)});
        }
        const auto want = RuleStroke(kW, kH, pts, width, closed, clip, Pattern(st.style, width, st.user));
        const auto got = DcStroke(kW, kH, pts, width, closed, clip, st.style, st.user);
        ASSERT_EQ(FirstDifference(kW, want, got), "")
            << "line " << k << " " << st.name << " width " << width << (closed ? " closed" : " open");
    }
}

// Lines as the map draws them: long polylines of many short steps over a larger surface, in the
// widths of roads, where dash ends fall near the corners again and again.
TEST(BitmapLineRule, MapSizedPolylines) {
    constexpr int kSize = 200;
    std::mt19937 rng(7);
    for (int k = 0; k < 60; ++k) {
        const int width = 1 + int(rng() % 20);
        const DashCase& st = Styles()[std::size_t(k) % Styles().size()];
        std::vector<Point> pts;
        Point p{int(rng() % kSize), int(rng() % kSize)};
        for (int i = 0; i < 50; ++i) {
            pts.push_back(p);
            p.x += int(rng() % 31) - 15;
            p.y += int(rng() % 31) - 15;
        }
        std::vector<Rect> clip;
        if (k % 2) clip.push_back(Rect{8, 8, kSize - 8, kSize - 8});
        const auto want = RuleStroke(kSize, kSize, pts, width, k % 5 == 0, clip, Pattern(st.style, width, st.user));
        const auto got = DcStroke(kSize, kSize, pts, width, k % 5 == 0, clip, st.style, st.user);
        ASSERT_EQ(FirstDifference(kSize, want, got), "") << "polyline " << k << " " << st.name << " width " << width;
    }
}

// What the rule gives on a few lines, read off the pixels: a six-pixel line from x = 5 to 35
// covers x = 2 .. 37 on rows 7 .. 12 (square ends, even width on pixel edges); a five-pixel one
// from y = 25 to 45 covers rows 23 .. 47 and x = 18 .. 22; a one-pixel diagonal inks one pixel a
// row; a round join of width 9 leaves the corner's outside rounded, not mitred.
TEST(BitmapLineRule, SquareEndsRoundJoinsAndOnePixelLines) {
    auto dc = Dc::CreateMemory(Dib::Create(60, 60));
    dc->Bitmap().Fill(kPaper);
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, 6, PixelToColorRef(kInk)));
    Point flat[] = {{5, 10}, {35, 10}};
    dc->Polyline(flat);
    EXPECT_EQ(gditest::RowString(dc->Bitmap(), 7, 0, 40, kInk), "..####################################..");
    EXPECT_EQ(gditest::ColumnString(dc->Bitmap(), 20, 5, 15, kInk), "..######..");
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, 5, PixelToColorRef(kInk)));
    Point upright[] = {{20, 25}, {20, 45}};
    dc->Polyline(upright);
    EXPECT_EQ(gditest::ColumnString(dc->Bitmap(), 20, 20, 50, kInk), "...#########################..");
    EXPECT_EQ(gditest::RowString(dc->Bitmap(), 30, 15, 25, kInk), "...#####..");

    auto one = Dc::CreateMemory(Dib::Create(20, 20));
    one->Bitmap().Fill(kPaper);
    one->SelectPen(Pen::Geometric(PenStyle::Solid, 1, PixelToColorRef(kInk)));
    Point diag[] = {{2, 2}, {15, 15}};
    one->Polyline(diag);
    for (int y = 2; y <= 15; ++y) EXPECT_EQ(gditest::RowString(one->Bitmap(), y, 0, 20, kInk), std::string(std::size_t(y), '.') + "#" + std::string(std::size_t(19 - y), '.')) << y;

    auto join = Dc::CreateMemory(Dib::Create(40, 40));
    join->Bitmap().Fill(kPaper);
    join->SelectPen(Pen::Geometric(PenStyle::Solid, 9, PixelToColorRef(kInk)));
    Point corner[] = {{5, 20}, {20, 20}, {20, 35}};
    join->Polyline(corner);
    // The disc of radius 4.5 round the corner's pixel (20, 20): its top row is 4 pixels up.
    EXPECT_EQ(gditest::RowString(join->Bitmap(), 16, 14, 28, kInk), "#########.....");
    EXPECT_EQ(join->Bitmap().Pixel(24, 16), kPaper);  // a mitre would fill the corner
    EXPECT_EQ(join->Bitmap().Pixel(24, 20), kInk);
}

// Two lines in a row on one bitmap: the second leaves the first where it does not cover it,
// a clip set between them holds only for the second, and a dashed line's gaps keep what was
// there; each call starts the pattern again at its first point.
TEST(BitmapLineRule, SecondLineKeepsTheFirst) {
    auto dc = Dc::CreateMemory(Dib::Create(80, 40));
    dc->Bitmap().Fill(0x00FF00);
    dc->SelectPen(Pen::Geometric(PenStyle::Solid, 6, Rgb(255, 0, 0)));
    Point a[] = {{5, 10}, {75, 10}};
    dc->Polyline(a);
    dc->IntersectClipRect(Rect{0, 0, 40, 40});
    dc->SelectPen(Pen::Geometric(PenStyle::Dash, 4, Rgb(0, 0, 255)));
    Point b[] = {{10, 10}, {60, 10}};
    dc->Polyline(b);
    Point c[] = {{10, 30}, {30, 30}, {60, 30}};
    dc->Polyline(c);
    // Red square-ended line, blue dashes of 12 and gaps of 4 from x = 8 over it up to the clip.
    const std::string want = std::string(2, '.') + std::string(6, 'R') + std::string(12, 'B') + std::string(4, 'R') +
                             std::string(12, 'B') + std::string(42, 'R');
    std::string got;
    for (int x = 0; x < 78; ++x) {
        const std::uint32_t p = dc->Bitmap().Pixel(x, 9);
        got += p == 0xFF0000 ? 'R' : p == 0x0000FF ? 'B' : '.';
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(gditest::RowString(dc->Bitmap(), 29, 0, 44, 0x0000FF),
              std::string(8, '.') + std::string(12, '#') + std::string(4, '.') + std::string(12, '#') + std::string(8, '.'));
}
