// Drawing throughput on a 1024 x 768 surface: polylines, polygon fills and text. Side by side in
// every iteration, with their ratio as a counter: polygon fills of map-sized polygons against
// cairo's own aliased fill of the same paths, wide road-like lines (solid and dashed) against
// cairo's own aliased stroke and against the stroke that copies cairo's pixels, and a label's
// halo in one pass against the text drawn eight times.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "platform/gdi.h"

using namespace plat;

namespace plat::gdi_detail {
void SetCairoExactLines(bool on);  // bitmap lines through the stroke that copies cairo's pixels
}

namespace {

constexpr int kW = 1024, kH = 768;

// A wandering line of n points across the surface.
std::vector<Point> Walk(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-40, 40);
    std::vector<Point> pts;
    Point p{kW / 2, kH / 2};
    for (int i = 0; i < n; ++i) {
        p.x = std::clamp(p.x + step(rng), -50, kW + 50);
        p.y = std::clamp(p.y + step(rng), -50, kH + 50);
        pts.push_back(p);
    }
    return pts;
}

// A star-shaped polygon of n points around the centre.
std::vector<Point> Blob(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> r(150, 380);
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) {
        double a = 2 * std::numbers::pi * i / n, rad = r(rng);
        pts.push_back({int(kW / 2 + rad * std::cos(a)), int(kH / 2 + rad * std::sin(a))});
    }
    return pts;
}

void BM_Polyline(benchmark::State& state, Pen pen) {
    auto dc = Dc::CreateMemory(Dib::Create(kW, kH));
    dc->SelectPen(pen);
    std::vector<Point> pts = Walk(int(state.range(0)), 1);
    for (auto _ : state) dc->Polyline(pts);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pts.size() - 1));
    state.SetLabel("segments");
}

void BM_PolygonFill(benchmark::State& state, Brush brush) {
    auto dc = Dc::CreateMemory(Dib::Create(kW, kH));
    dc->SelectPen(Pen::Null());
    dc->SelectBrush(brush);
    std::vector<Point> pts = Blob(int(state.range(0)), 2);
    for (auto _ : state) dc->Polygon(pts);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("polygons");
}

// A surface with the proportional gothic face of `height` pixels selected, drawing text on a
// transparent background.
std::unique_ptr<Dc> TextCanvas(int height) {
    auto dc = Dc::CreateMemory(Dib::Create(kW, kH));
    LogFont lf;
    lf.height = -height;
    lf.weight = 400;
    lf.charSet = 128;
    std::strcpy(lf.faceName, "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
    dc->SelectFont(Font::Create(lf));
    dc->SetBkMode(BkMode::Transparent);
    return dc;
}

// A place name of six characters, as map labels are.
constexpr const char* kPlaceName = "\x90\x56\x8f\x68\x8b\xe6\x90\xbc\x90\x56\x8f\x68";

void BM_Text(benchmark::State& state) {
    auto dc = TextCanvas(16);
    int i = 0;
    for (auto _ : state) {
        dc->TextOut((i * 97) % (kW - 120), (i * 53) % (kH - 20), kPlaceName);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("texts");
}

// Block-sized polygons of 12 points spread over the surface, as the map's area pass draws them.
std::vector<std::vector<Point>> MapPolygons(int count) {
    std::mt19937 rng(3);
    std::vector<std::vector<Point>> out;
    for (int i = 0; i < count; ++i) {
        const int cx = int(rng() % kW), cy = int(rng() % kH);
        std::vector<Point> pts;
        for (int k = 0; k < 12; ++k) {
            const double a = 2 * std::numbers::pi * k / 12, rad = 20 + rng() % 40;
            pts.push_back({cx + int(rad * std::cos(a)), cy + int(rad * std::sin(a))});
        }
        out.push_back(pts);
    }
    return out;
}

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// Runs `ours` and then `theirs` (drawing with `cr` on its own surface) in every iteration and
// reports both times and their ratio.
template <class Ours, class Theirs>
void SideBySideWithCairo(benchmark::State& state, Ours ours, Theirs theirs) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    double oursUs = 0, theirsUs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        theirs(cr);
        cairo_surface_flush(surface);
        const auto t2 = Clock::now();
        oursUs += Micros(t0, t1);
        theirsUs += Micros(t1, t2);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    const double it = double(state.iterations());
    state.counters["dc_us"] = oursUs / it;
    state.counters["cairo_us"] = theirsUs / it;
    state.counters["ratio"] = theirsUs > 0 ? oursUs / theirsUs : 0;
}

void BM_PolygonFillVsCairo(benchmark::State& state) {
    const auto polygons = MapPolygons(int(state.range(0)));
    auto dc = Dc::CreateMemory(Dib::Create(kW, kH));
    dc->SelectPen(Pen::Null());
    dc->SelectBrush(Brush::Solid(Rgb(0, 128, 255)));
    SideBySideWithCairo(
        state, [&] { for (const auto& p : polygons) dc->Polygon(p); },
        [&](cairo_t* cr) {
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            for (const auto& p : polygons) {
                cairo_move_to(cr, p[0].x, p[0].y);
                for (std::size_t k = 1; k < p.size(); ++k) cairo_line_to(cr, p[k].x, p[k].y);
                cairo_close_path(cr);
                cairo_set_source_rgb(cr, 0, 0.5, 1);
                cairo_fill(cr);
            }
        });
}

// Road-like polylines of 20 short steps spread over the surface, in the widths the map's roads
// take (2 to 13 pixels), drawn with the platform's geometric pens side by side with cairo's own
// aliased stroke of the same paths (round joins, the ends lengthened by half the width), solid
// or dashed (the pattern's lengths in units of the width, as the pens take them).
void BM_WideLinesVsCairo(benchmark::State& state, PenStyle style) {
    std::vector<double> units;
    switch (style) {
        case PenStyle::Dash: units = {3, 1}; break;
        case PenStyle::Dot: units = {1, 1}; break;
        case PenStyle::DashDot: units = {3, 1, 1, 1}; break;
        case PenStyle::DashDotDot: units = {3, 1, 1, 1, 1, 1}; break;
        default: break;
    }
    std::mt19937 rng(5);
    struct Line {
        std::vector<Point> pts;
        int width;
    };
    std::vector<Line> lines;
    for (int i = 0; i < int(state.range(0)); ++i) {
        Line l{{}, 2 + int(rng() % 12)};
        Point p{int(rng() % kW), int(rng() % kH)};
        for (int k = 0; k < 20; ++k) {
            l.pts.push_back(p);
            p.x += int(rng() % 41) - 20;
            p.y += int(rng() % 41) - 20;
        }
        lines.push_back(std::move(l));
    }
    auto dc = Dc::CreateMemory(Dib::Create(kW, kH));
    std::vector<Pen> pens;
    for (int w = 0; w <= 13; ++w) pens.push_back(Pen::Geometric(style, std::max(w, 1), Rgb(200, 120, 40)));
    SideBySideWithCairo(
        state,
        [&] {
            for (const Line& l : lines) {
                dc->SelectPen(pens[std::size_t(l.width)]);
                dc->Polyline(l.pts);
            }
        },
        [&](cairo_t* cr) {
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            for (const Line& l : lines) {
                const double off = l.width % 2 ? 0.5 : 0.0;
                std::vector<std::pair<double, double>> v;
                for (const Point& p : l.pts) v.push_back({p.x + off, p.y + off});
                auto extend = [&](std::pair<double, double>& end, const std::pair<double, double>& from) {
                    const double ex = end.first - from.first, ey = end.second - from.second, n = std::hypot(ex, ey);
                    if (n == 0) return;
                    end.first += ex / n * l.width / 2;
                    end.second += ey / n * l.width / 2;
                };
                extend(v.front(), v[1]);
                extend(v.back(), v[v.size() - 2]);
                cairo_set_line_width(cr, l.width);
                std::vector<double> dashes;
                for (double u : units) dashes.push_back(u * l.width);
                cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
                cairo_move_to(cr, v[0].first, v[0].second);
                for (std::size_t k = 1; k < v.size(); ++k) cairo_line_to(cr, v[k].first, v[k].second);
                cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
                cairo_stroke(cr);
            }
        });
}

// The same road-like polylines (widths 1 to 13) drawn by the bitmap line rule and by the stroke
// that copies cairo's pixels, each on its own surface, in every iteration; "ratio" is the rule's
// time over the cairo-exact stroke's.
void BM_WideLinesRuleVsCairoExact(benchmark::State& state, PenStyle style) {
    std::mt19937 rng(5);
    struct Line {
        std::vector<Point> pts;
        int width;
    };
    std::vector<Line> lines;
    for (int i = 0; i < int(state.range(0)); ++i) {
        Line l{{}, 1 + int(rng() % 13)};
        Point p{int(rng() % kW), int(rng() % kH)};
        for (int k = 0; k < 20; ++k) {
            l.pts.push_back(p);
            p.x += int(rng() % 41) - 20;
            p.y += int(rng() % 41) - 20;
        }
        lines.push_back(std::move(l));
    }
    std::vector<Pen> pens;
    for (int w = 0; w <= 13; ++w) pens.push_back(Pen::Geometric(style, std::max(w, 1), Rgb(200, 120, 40)));
    auto rule = Dc::CreateMemory(Dib::Create(kW, kH));
    auto exact = Dc::CreateMemory(Dib::Create(kW, kH));
    auto draw = [&](Dc& dc) {
        for (const Line& l : lines) {
            dc.SelectPen(pens[std::size_t(l.width)]);
            dc.Polyline(l.pts);
        }
    };
    double ruleUs = 0, exactUs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        draw(*rule);
        const auto t1 = Clock::now();
        gdi_detail::SetCairoExactLines(true);
        draw(*exact);
        gdi_detail::SetCairoExactLines(false);
        const auto t2 = Clock::now();
        ruleUs += Micros(t0, t1);
        exactUs += Micros(t1, t2);
    }
    const double it = double(state.iterations());
    state.counters["rule_us"] = ruleUs / it;
    state.counters["cairo_exact_us"] = exactUs / it;
    state.counters["ratio"] = exactUs > 0 ? ruleUs / exactUs : 0;
}

void BM_HaloVsEightTexts(benchmark::State& state) {
    auto dc = TextCanvas(12);
    const Size extent = dc->GetTextExtent(kPlaceName);
    const Point moves[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    double once = 0, eight = 0;
    int i = 0;
    for (auto _ : state) {
        const int x = (i * 97) % (kW - 120), y = (i * 53) % (kH - 20);
        ++i;
        const Rect r{x, y, x + extent.cx, y + extent.cy};
        const auto t0 = Clock::now();
        dc->DrawTextHalo(kPlaceName, r, kDtWordBreak, Rgb(255, 255, 255));
        const auto t1 = Clock::now();
        dc->SetTextColor(Rgb(255, 255, 255));
        for (const Point& m : moves) {
            dc->DrawText(kPlaceName, Rect{r.left + m.x, r.top + m.y, r.right + m.x, r.bottom + m.y}, kDtWordBreak);
        }
        const auto t2 = Clock::now();
        once += Micros(t0, t1);
        eight += Micros(t1, t2);
    }
    const double it = double(state.iterations());
    state.counters["halo_us"] = once / it;
    state.counters["eight_texts_us"] = eight / it;
    state.counters["ratio"] = eight > 0 ? once / eight : 0;
}

MonoBitmap Checker32() {
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < 32; ++y) {
        for (int k = 0; k < 4; ++k) rows.push_back(y % 2 ? 0x55 : 0xAA);
    }
    return MonoBitmap::FromRows(32, 32, rows, 4);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Polyline, cosmetic, Pen::Cosmetic(PenStyle::Solid, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_Polyline, cosmetic_dash, Pen::Cosmetic(PenStyle::Dash, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_Polyline, geometric_3, Pen::Geometric(PenStyle::Solid, 3, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_Polyline, geometric_9, Pen::Geometric(PenStyle::Solid, 9, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_Polyline, geometric_dash_3, Pen::Geometric(PenStyle::Dash, 3, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_Polyline, geometric_dash_9, Pen::Geometric(PenStyle::Dash, 9, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_PolygonFill, solid, Brush::Solid(Rgb(0, 128, 255)))->Arg(64)->Arg(1000);
BENCHMARK_CAPTURE(BM_PolygonFill, hatch, Brush::Hatch(HatchStyle::DiagCross, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_PolygonFill, pattern32, Brush::Pattern(Checker32()))->Arg(1000);
BENCHMARK(BM_Text);
BENCHMARK(BM_PolygonFillVsCairo)->Arg(500);
BENCHMARK_CAPTURE(BM_WideLinesVsCairo, solid, PenStyle::Solid)->Arg(2000);
BENCHMARK_CAPTURE(BM_WideLinesVsCairo, dash, PenStyle::Dash)->Arg(2000);
BENCHMARK_CAPTURE(BM_WideLinesVsCairo, dot, PenStyle::Dot)->Arg(2000);
BENCHMARK_CAPTURE(BM_WideLinesVsCairo, dashdotdot, PenStyle::DashDotDot)->Arg(2000);
BENCHMARK_CAPTURE(BM_WideLinesRuleVsCairoExact, solid, PenStyle::Solid)->Arg(2000);
BENCHMARK_CAPTURE(BM_WideLinesRuleVsCairoExact, dash, PenStyle::Dash)->Arg(2000);
BENCHMARK(BM_HaloVsEightTexts);
