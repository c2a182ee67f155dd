// Figures over a map: drawing 1,000 polygons of 100 points and 10,000 point figures (every tenth
// labelled) over a warm base map (the overlays redrawn over the saved base image), and the click test among 10,000
// figures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../../ovmapctrl/include/ovmapctrl/figure.h"
#include "../../ovmapctrl/include/ovmapctrl/map.h"
#include "../../ovmapctrl/src/data/map_source.h"
#include "../../ovmapctrl/src/view/map_instance.h"
#include "../../ovmapctrl/src/view/map_scale.h"
#include "dense_meshes.h"
#include "platform/win.h"

namespace {

using densemesh::kCentre;

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kStep = 11;

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

BearingPoint BearingAt(const AbsolutePoint& p) {
    BearingPoint b{};
    AbsToBearing(&p, b.x, b.y);
    return b;
}

// A spread of positions over 40,000 x 30,000 units round the centre (about 2,000 x 1,000 dots):
// most in the view, the rest just outside it.
AbsolutePoint Spread(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    const int dx = int(seed >> 8) % 40000 - 20000;
    seed = seed * 1664525u + 1013904223u;
    const int dy = int(seed >> 8) % 30000 - 15000;
    return {kCentre.x + dx, kCentre.y + dy};
}

enum class Fill { Polygons, Points, Mixed };

// A map over the dense meshes at 1:6,200, drawn once (the mesh cache and the base image warm),
// with `count` figures in one layer.
struct FiguredMap {
    plat::HWND window = nullptr;
    int id = 0;

    FiguredMap(Fill fill, int count) {
        static bool registered = [] {
            plat::WNDCLASS wc;
            wc.lpfnWndProc = HostProc;
            wc.lpszClassName = "FigBench";
            return plat::RegisterClass(wc) != 0;
        }();
        (void)registered;
        DataSetServerLoader(densemesh::DenseLoader);
        window = plat::CreateWindow("FigBench", "", plat::WS_VISIBLE, 0, 0, kWidth, kHeight,
                                    nullptr, nullptr);
        id = OVMapSetWindow(window);
        OVMapSetServerUsed(id, 1);
        MapInstance* inst = MapCurrentInstance();
        inst->view.request.centreX = kCentre.x;
        inst->view.request.centreY = kCentre.y;
        inst->view.request.scaleStep = kStep;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(kStep));
        const int layer = OVFigAddLayer(id);
        std::uint32_t seed = 12345;
        std::vector<BearingPoint> ring(100);
        for (int n = 0; n < count; ++n) {
            const AbsolutePoint c = Spread(seed);
            FigRecord r{};
            const bool polygon = fill == Fill::Polygons || (fill == Fill::Mixed && n % 2 == 0);
            if (polygon) {
                // A ring of 100 points, about 30 dots across, filled or hatched in turn.
                for (int i = 0; i < 100; ++i) {
                    const double a = i * 2 * M_PI / 100;
                    const double rad = 500 + (i % 7) * 40;
                    ring[std::size_t(i)] = BearingAt({c.x + int(rad * std::cos(a)), c.y + int(rad * std::sin(a))});
                }
                FigShapeHead& h = r.polygon.head;
                h.Kind = kFigPolygon;
                h.FigId = n + 1;
                h.FigureVisible = 1;
                h.BrushColor = 0x0000FF;
                h.BrushHatch = 1 + n % 7;
                h.PenColor = 0xFF0000;
                h.PenWidth = 1;
                h.PenStyle = 1;
                r.polygon.PointCount = 100;
                r.polygon.Points = ring.data();
                OVFigAddPolygon(id, layer, &r);
            } else {
                const BearingPoint at = BearingAt(c);
                r.point.Kind = kFigPoint;
                r.point.FigId = n + 1;
                r.point.FigureVisible = 1;
                r.point.IconIndex = n % 8;
                r.point.IconColor = 0x00FF00;
                r.point.IconWidth = 16;
                r.point.IconHeight = 16;
                r.point.Point = &at;
                if (n % 10 == 1) {  // every tenth with a shown label
                    std::strcpy(r.point.Detail, "Fig");
                    r.point.DetailVisible = 1;
                    r.point.yDetailOffset = -24;
                }
                OVFigAddPoint(id, layer, &r);
            }
        }
        OVMapRefresh(id);
    }
    ~FiguredMap() {
        OVMapDeleteLayer(id);
        plat::DestroyWindow(window);
    }
};

// Every figure drawn over the saved base image, as a redraw after a figure went does.
void DrawPolygonFigures(benchmark::State& state) {
    FiguredMap map(Fill::Polygons, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(OVMapRedraw(map.id));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DrawPolygonFigures)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void DrawPointFigures(benchmark::State& state) {
    FiguredMap map(Fill::Points, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(OVMapRedraw(map.id));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DrawPointFigures)->Arg(10000)->Unit(benchmark::kMillisecond);

// A click in the middle of the view among 10,000 figures, half polygons and half points: the
// test walks them from the top.
void ClickAmongFigures(benchmark::State& state) {
    FiguredMap map(Fill::Mixed, int(state.range(0)));
    int layer = 0, fig = 0, part = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            OVFigHitCheck(map.id, kWidth / 2, kHeight / 2, &layer, &fig, &part, 0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ClickAmongFigures)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
