// Drawing throughput on a 1024 x 768 surface: polylines, polygon fills and text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "platform/gdi.h"

using namespace plat;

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

void BM_Text(benchmark::State& state) {
    auto dc = Dc::CreateMemory(Dib::Create(kW, kH));
    LogFont lf;
    lf.height = -16;
    lf.weight = 400;
    lf.charSet = 128;
    std::strcpy(lf.faceName, "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
    dc->SelectFont(Font::Create(lf));
    dc->SetBkMode(BkMode::Transparent);
    // A place name of six characters, as map labels are.
    const char* text = "\x90\x56\x8f\x68\x8b\xe6\x90\xbc\x90\x56\x8f\x68";
    int i = 0;
    for (auto _ : state) {
        dc->TextOut((i * 97) % (kW - 120), (i * 53) % (kH - 20), text);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("texts");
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
BENCHMARK_CAPTURE(BM_Polyline, geometric_dash_3, Pen::Geometric(PenStyle::Dash, 3, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_PolygonFill, solid, Brush::Solid(Rgb(0, 128, 255)))->Arg(64)->Arg(1000);
BENCHMARK_CAPTURE(BM_PolygonFill, hatch, Brush::Hatch(HatchStyle::DiagCross, 0))->Arg(1000);
BENCHMARK_CAPTURE(BM_PolygonFill, pattern32, Brush::Pattern(Checker32()))->Arg(1000);
BENCHMARK(BM_Text);
