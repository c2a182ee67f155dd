// Pins over a map: drawing 10,000 pins over a warm base map (the overlays redrawn over the saved
// base image), and the queries that find the pins under a point among 10,000 (the hit by point
// and the click).
#include <benchmark/benchmark.h>

#include <cstring>

#include "../../ovmapctrl/include/ovmapctrl/map.h"
#include "../../ovmapctrl/include/ovmapctrl/pin.h"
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

PinUnitRecord RecordAt(const AbsolutePoint& p, int n) {
    PinUnitRecord r{};
    LatLongDms dms{};
    AbsToLatLong(&dms, &p);
    BearingFormat(&dms, r.position.x, r.position.y);
    r.penColour = -1;
    r.brushColour = -1;
    r.iconColour = 0x0000FF;
    r.iconIndex = -1;
    if (n % 10 == 0) {  // every tenth with a shown comment
        std::strcpy(r.comment, "Pin");
        r.commentVisible = 1;
        r.commentY = -24;
    }
    return r;
}

// A map over the dense meshes at 1:6,200, drawn once (the mesh cache and the base image warm),
// with `pins` units in ten layers (the built-in pictures in turn) and every tenth with a comment.
struct PinnedMap {
    plat::HWND window = nullptr;
    int id = 0;

    explicit PinnedMap(int pins) {
        static bool registered = [] {
            plat::WNDCLASS wc;
            wc.lpfnWndProc = HostProc;
            wc.lpszClassName = "PinBench";
            return plat::RegisterClass(wc) != 0;
        }();
        (void)registered;
        DataSetServerLoader(densemesh::DenseLoader);
        window = plat::CreateWindow("PinBench", "", plat::WS_VISIBLE, 0, 0, kWidth, kHeight,
                                    nullptr, nullptr);
        id = OVMapSetWindow(window);
        OVMapSetServerUsed(id, 1);
        MapInstance* inst = MapCurrentInstance();
        inst->view.request.centreX = kCentre.x;
        inst->view.request.centreY = kCentre.y;
        inst->view.request.scaleStep = kStep;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(kStep));
        for (int l = 1; l <= 10; ++l) OVMapAddPinLayer(id, l, 1, "", (l - 1) % 8);
        // Spread at random over 40,000 x 30,000 units round the centre (about 2,000 x 1,000
        // dots): most of them in the view, the rest just outside it.
        std::uint32_t seed = 12345;
        for (int n = 0; n < pins; ++n) {
            seed = seed * 1664525u + 1013904223u;
            const int dx = int(seed >> 8) % 40000 - 20000;
            seed = seed * 1664525u + 1013904223u;
            const int dy = int(seed >> 8) % 30000 - 15000;
            const PinUnitRecord r = RecordAt({kCentre.x + dx, kCentre.y + dy}, n);
            OVMapAddPinUnit(id, n % 10 + 1, n + 1, &r);
        }
        OVMapRefresh(id);
    }
    ~PinnedMap() {
        OVMapDeleteLayer(id);
        plat::DestroyWindow(window);
    }
};

// Every pin drawn over the saved base image, as a redraw after a pin moved does.
void DrawPins(benchmark::State& state) {
    PinnedMap map(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(OVMapRedraw(map.id));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DrawPins)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

void HitByPoint(benchmark::State& state) {
    PinnedMap map(int(state.range(0)));
    char lon[16], lat[16];
    LatLongDms dms{};
    AbsToLatLong(&dms, &kCentre);
    BearingFormat(&dms, lon, lat);
    for (auto _ : state) benchmark::DoNotOptimize(OVMapHitPinUnitByPoint(map.id, lon, lat));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(HitByPoint)->Arg(10000)->Unit(benchmark::kMicrosecond);

void ClickAmongPins(benchmark::State& state) {
    PinnedMap map(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(OVMapActionPinUnit(map.id, kWidth / 2, kHeight / 2));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ClickAmongPins)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
