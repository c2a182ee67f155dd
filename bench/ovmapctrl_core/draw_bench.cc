// The drawing primitives: polylines clipped into runs and drawn with the pens, polygon fills
// with brushes and patterns, and the symbol blitter's throughput in pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../../ovmapctrl/src/draw/draw_clip.h"
#include "../../ovmapctrl/src/draw/draw_pen.h"
#include "../../ovmapctrl/src/draw/draw_symbol.h"
#include "../../ovmapctrl/src/style/symbol_bitmaps.h"
#include "platform/gdi.h"

namespace {

constexpr int kWidth = 792;
constexpr int kHeight = 692;
const GeoRect kClip{0, 0, 767, 607};

// A winding road of n points that leaves the clip rectangle and comes back, in fixed dots.
std::unique_ptr<DrawParts> Road(int n) {
    auto parts = std::make_unique<DrawParts>();
    DrawPartsClear(parts.get());
    DrawPartsBegin(parts.get());
    for (int i = 0; i < n; ++i) {
        double t = double(i) / n;
        double x = -300 + 1400 * t;
        double y = 300 + 450 * std::sin(t * 25);
        DrawPartsAdd(parts.get(), std::int32_t(x * kDrawFixedOne), std::int32_t(y * kDrawFixedOne));
    }
    return parts;
}

void BM_ClipIntoRuns(benchmark::State& state) {
    const int n = int(state.range(0));
    auto parts = Road(n);
    DrawRuns runs;
    for (auto _ : state) {
        DrawLineRuns(*parts, kClip, &runs);
        benchmark::DoNotOptimize(runs.dots.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ClipIntoRuns)->Arg(64)->Arg(1024)->Arg(5120);

// Clipping and drawing a road with a pen kind: 1 solid, 2 dash, 6 wavy, 7 user dash over a gap
// colour.
void BM_ClippedPolyline(benchmark::State& state) {
    const int kind = int(state.range(0));
    const int width = int(state.range(1));
    auto dc = plat::Dc::CreateMemory(plat::Dib::Create(kWidth, kHeight));
    auto parts = Road(1024);
    DrawRuns runs;
    std::int32_t gap = kind == 7 ? 0x00FF00 : -1;
    for (auto _ : state) {
        DrawLineRuns(*parts, kClip, &runs);
        std::size_t at = 0;
        for (std::int32_t count : runs.sizes) {
            PenPolyline(*dc, runs.dots.data() + at, count, width, kind, 0x0000FF, gap);
            at += std::size_t(count);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ClippedPolyline)->Args({1, 1})->Args({1, 5})->Args({2, 3})->Args({6, 1})->Args({7, 3});

// A 200 x 150 polygon filled with a fill word: solid with outline, hatch, pattern.
void BM_FillPolygon(benchmark::State& state) {
    const auto word = std::uint16_t(state.range(0));
    auto dc = plat::Dc::CreateMemory(plat::Dib::Create(kWidth, kHeight));
    const plat::Point shape[6] = {{100, 100}, {300, 90},  {320, 180},
                                  {250, 250}, {120, 240}, {90, 170}};
    for (auto _ : state) FillPolygon(*dc, shape, 6, word, 1, 0x0000FF, 0x00FF00);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillPolygon)->Arg(0x8101)->Arg(0x8004)->Arg(0x0009)->Arg(0x000A);

// Symbols blitted across the surface at zoom 8 and 16; items are pixels of the scaled symbols.
void BM_SymbolBlit(benchmark::State& state) {
    const std::int32_t zoom = std::int32_t(state.range(0));
    DrawTarget target{plat::Dib::Create(kWidth, kHeight), nullptr, kWidth, kHeight};
    RasterCursor cursor{};
    RasterCursorReset(&cursor, &target);
    cursor.zoomX = cursor.zoomY = zoom;
    const std::int32_t colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                     0x00FFFF, 0xFF00FF, 0x808080, 0x000000};
    std::int64_t pixels = 0;
    int n = 0;
    for (auto _ : state) {
        const std::uint8_t* bitmap = kMapSymbolBitmaps[n % kMapSymbolCount];
        SymbolBlit(&cursor, kBlitCentreX | kBlitCentreY, 20 + (n * 37) % (kWidth - 40),
                   20 + (n * 53) % (kHeight - 40), colours, bitmap);
        pixels += std::int64_t(SymbolScaled(bitmap[1], zoom)) * SymbolScaled(bitmap[2], zoom);
        ++n;
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_SymbolBlit)->Arg(8)->Arg(16)->Arg(5);

}  // namespace
