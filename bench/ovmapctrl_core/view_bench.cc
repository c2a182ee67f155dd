// Points per second through the view transform, in both directions, for a level-5 view at
// 1:6,200 and a level-3 view at 1:1,000 (the one that needs wide products), north up and turned.
#include <benchmark/benchmark.h>

#include <vector>

#include "../../ovmapctrl/src/view/map_scale.h"
#include "../../ovmapctrl/src/draw/map_surface.h"
#include "../../ovmapctrl/src/view/map_view.h"
#include "geodata/mesh.h"

namespace {

constexpr AbsolutePoint kCentre{183200168, 247091718};

// Order matters here: the level row is looked up through v.dataLevel, which is not assigned in
// this function, so the scale record has to be taken first. Direction, centre, form size and level
// are all in place before MapViewBuildFor runs. The bitmap size is derived from the same 1280 x
// 1024 as the form, so change both together.
MapViewTransform MakeView(int row, int step, int direction) {
    MapViewTransform v{};
    MapViewTakeScaleRecord(&v, row, step, static_cast<std::int32_t>(MapScaleStepDenominator(step)));
    v.direction = direction;
    v.centre = kCentre;
    v.formWidth = 1280;
    v.formHeight = 1024;
    v.level = *MapDataLevelRow(v.dataLevel);
    MapViewBuildFor(&v, MapSurfaceBitmapWidth(1280), MapSurfaceBitmapHeight(1024));
    return v;
}

// Positions spread over the surface of the view.
std::vector<AbsolutePoint> Positions(const MapViewTransform& v) {
    std::vector<AbsolutePoint> out;
    // The steps give 30 rows (0 to 1073) of 35 dots (0 to 1394), 1050 in all.
    for (int y = 0; y < 1100; y += 37) {
        for (int x = 0; x < 1400; x += 41) {
            MapDot q{x, y};
            AbsolutePoint p{};
            // Dots that the transform rejects are dropped, so the result can hold fewer than 1050
            // points.
            if (MapSurfaceToAbs(&v, &q, &p)) out.push_back(p);
        }
    }
    return out;
}

void BM_AbsToSurface(benchmark::State& state) {
    const MapViewTransform v = MakeView(static_cast<int>(state.range(0)),
                                        static_cast<int>(state.range(1)),
                                        static_cast<int>(state.range(2)));
    // Built outside the timed loop, so the inverse transform used to make the inputs does not
    // count.
    const std::vector<AbsolutePoint> points = Positions(v);
    for (auto _ : state) {
        for (const auto& p : points) {
            MapDot q{};
            // Both the return value and the written dot are kept alive, or the optimiser could
            // discard work whose result nobody reads.
            benchmark::DoNotOptimize(MapAbsToSurface(&v, &p, &q));
            benchmark::DoNotOptimize(q);
        }
    }
    // One iteration is a pass over the whole list, hence the multiplication to get a rate per
    // point.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void BM_SurfaceToAbs(benchmark::State& state) {
    const MapViewTransform v = MakeView(static_cast<int>(state.range(0)),
                                        static_cast<int>(state.range(1)),
                                        static_cast<int>(state.range(2)));
    // The same grid as in Positions but unfiltered, so rejected dots are timed and counted too.
    std::vector<MapDot> dots;
    for (int y = 0; y < 1100; y += 37) {
        for (int x = 0; x < 1400; x += 41) dots.push_back(MapDot{x, y});
    }
    for (auto _ : state) {
        for (const auto& q : dots) {
            AbsolutePoint p{};
            benchmark::DoNotOptimize(MapSurfaceToAbs(&v, &q, &p));
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(dots.size()));
}

// Arguments: map-type row, scale step, direction.
BENCHMARK(BM_AbsToSurface)->Args({0, 11, 0})->Args({0, 11, 37})->Args({2, 16, 37});
BENCHMARK(BM_SurfaceToAbs)->Args({0, 11, 0})->Args({0, 11, 37})->Args({2, 16, 37});

}  // namespace
