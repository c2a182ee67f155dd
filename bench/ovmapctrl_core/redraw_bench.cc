// Redraws of a map over a dense synthetic mesh set from a warm mesh cache: a full redraw at
// 1280 x 1024 and 1920 x 1080 at scale steps 7 (level-3 meshes) and 11 (level-5 meshes), with
// the time of each layer pass as counters; the full 1920 x 1080 redraw as before the bitmap line
// rule, with it on one thread and with it in four bands, side by side; an overlay-only redraw
// over the saved base image, and one with distance rings of a 1 m step.
//
// The meshes come from memory through the map data server's loader, so that no file is read
// while measuring: every mesh has roads of all eleven classes, area polygons, rail lines,
// symbols and names.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <ctime>
#include <vector>

#include "../../ovmapctrl/include/ovmapctrl/map.h"
#include "../../ovmapctrl/src/view/map_instance.h"
#include "../../ovmapctrl/src/draw/map_pipeline.h"
#include "../../ovmapctrl/src/data/map_source.h"
#include "../../ovmapctrl/src/data/mesh_cache.h"
#include "dense_meshes.h"
#include "platform/win.h"

namespace plat::gdi_detail {
void SetCairoExactLines(bool on);  // bitmap lines through the stroke that copies cairo's pixels
}

namespace {

using densemesh::DenseLoader;
using densemesh::kCentre;

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

// Time per layer pass: each observation closes the previous pass.
using Clock = std::chrono::steady_clock;
std::map<std::string, double> g_layerSeconds;
std::string g_lastPass;
Clock::time_point g_lastTime;

const char* PassName(MapPass p) {
    switch (p) {
        case MapPass::Background: return "background";
        case MapPass::Missing: return "missing";
        case MapPass::Blocks: return "blocks";
        case MapPass::Areas: return "areas";
        case MapPass::Roads: return "roads";
        case MapPass::Symbols: return "symbols";
        case MapPass::SaveBase: return "save_base";
        case MapPass::RestoreBase: return "restore_base";
        case MapPass::Names: return "names";
        default: return "overlays_and_present";
    }
}

void Close(const std::string& next) {
    const Clock::time_point now = Clock::now();
    if (!g_lastPass.empty()) {
        g_layerSeconds[g_lastPass] += std::chrono::duration<double>(now - g_lastTime).count();
    }
    g_lastPass = next;
    g_lastTime = now;
}

void Observe(MapPass p, int, int) { Close(PassName(p)); }

// The meshes of the view by their status, counted once per benchmark.
int g_loaded = 0, g_other = 0;
void Count(const MeshVisit& v) { (v.status == kMeshSlotLoaded ? g_loaded : g_other)++; }

struct Map {
    plat::HWND window = nullptr;
    int id = 0;
    MapInstance* inst = nullptr;

    Map(int width, int height, int step) {
        static bool registered = [] {
            plat::WNDCLASS wc;
            wc.lpfnWndProc = HostProc;
            wc.lpszClassName = "RedrawBench";
            return plat::RegisterClass(wc) != 0;
        }();
        (void)registered;
        DataSetServerLoader(DenseLoader);
        window = plat::CreateWindow("RedrawBench", "", plat::WS_VISIBLE, 0, 0, width, height,
                                    nullptr, nullptr);
        id = OVMapSetWindow(window);
        OVMapSetServerUsed(id, 1);
        inst = MapCurrentInstance();
        inst->view.request.centreX = kCentre.x;
        inst->view.request.centreY = kCentre.y;
        inst->view.request.scaleStep = step;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(step));
        OVMapRefresh(id);  // warms the cache
    }
    ~Map() {
        OVMapDeleteLayer(id);
        plat::DestroyWindow(window);
    }
};

void FullRedraw(benchmark::State& state) {
    Map map(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    g_layerSeconds.clear();
    MapSetPassObserver(Observe);
    for (auto _ : state) {
        g_lastPass = "view_and_collection";  // until the first pass
        g_lastTime = Clock::now();
        benchmark::DoNotOptimize(OVMapRefresh(map.id));
        Close("");  // the last pass ends with the copy to the window
    }
    MapSetPassObserver(nullptr);
    for (const auto& [name, seconds] : g_layerSeconds) {
        state.counters[name + "_ms"] =
            benchmark::Counter(seconds * 1000.0 / double(state.iterations()));
    }
    g_loaded = g_other = 0;
    MapLayerHooksOf().meshGridMesh = Count;
    map.inst->view.request.meshGrid = 1;
    OVMapRefresh(map.id);
    map.inst->view.request.meshGrid = 0;
    MapLayerHooksOf().meshGridMesh = nullptr;
    state.counters["meshes"] = g_loaded;
    state.counters["meshes_not_drawn"] = g_other;
}
BENCHMARK(FullRedraw)
    ->Args({1280, 1024, 7})
    ->Args({1280, 1024, 11})
    ->Args({1920, 1080, 7})
    ->Args({1920, 1080, 11})
    ->Unit(benchmark::kMillisecond);

// The full redraw three ways in every iteration, one after the other: as before the bitmap line
// rule (geometric-pen lines through the stroke that copies cairo's pixels, the base map drawn on
// one thread), with the rule on one thread, and with the rule in four bands on threads of their
// own. Per way: wall-clock milliseconds ("before_ms", "one_thread_ms", "four_bands_ms"), the
// calling thread's CPU milliseconds ("..._cpu_ms") and, for the bands, the CPU milliseconds of
// all threads ("four_bands_all_cpu_ms"); the ratios "one_thread_vs_before" (wall),
// "one_thread_vs_before_cpu" (thread CPU) and "bands_vs_one_thread" (wall); "pixels_equal" is 1
// when the one-thread and the banded pictures agree.
using Pixels = std::vector<std::uint32_t>;
Pixels SurfacePixels(const Map& map) {
    Pixels out;
    const plat::Dib& b = map.inst->surface.bitmap;
    for (int y = 0; y < b.Height(); ++y) out.insert(out.end(), b.Row(y), b.Row(y) + b.Width());
    return out;
}

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Way {
    double wall = 0, cpu = 0, allCpu = 0;
};

void FullRedrawSideBySide(benchmark::State& state) {
    Map map(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    Way before, one, bands;
    bool equal = true, compared = false;
    auto timed = [&](Way& sum) {
        const double c0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), a0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(OVMapRefresh(map.id));
        sum.wall += std::chrono::duration<double>(Clock::now() - t0).count();
        sum.cpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c0;
        sum.allCpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - a0;
    };
    for (auto _ : state) {
        MapSetDrawBands(1);
        plat::gdi_detail::SetCairoExactLines(true);
        timed(before);
        plat::gdi_detail::SetCairoExactLines(false);
        timed(one);
        state.PauseTiming();
        const Pixels onePixels = compared ? Pixels{} : SurfacePixels(map);
        state.ResumeTiming();
        MapSetDrawBands(4);
        timed(bands);
        if (!compared) {
            state.PauseTiming();
            equal = onePixels == SurfacePixels(map);
            compared = true;
            state.ResumeTiming();
        }
    }
    MapSetDrawBands(kMapDrawBands);
    const double ms = 1000 / double(state.iterations());
    state.counters["before_ms"] = before.wall * ms;
    state.counters["one_thread_ms"] = one.wall * ms;
    state.counters["four_bands_ms"] = bands.wall * ms;
    state.counters["before_cpu_ms"] = before.cpu * ms;
    state.counters["one_thread_cpu_ms"] = one.cpu * ms;
    state.counters["four_bands_cpu_ms"] = bands.cpu * ms;
    state.counters["four_bands_all_cpu_ms"] = bands.allCpu * ms;
    state.counters["one_thread_vs_before"] = before.wall > 0 ? one.wall / before.wall : 0;
    state.counters["one_thread_vs_before_cpu"] = before.cpu > 0 ? one.cpu / before.cpu : 0;
    state.counters["bands_vs_one_thread"] = one.wall > 0 ? bands.wall / one.wall : 0;
    state.counters["pixels_equal"] = equal ? 1 : 0;
}
BENCHMARK(FullRedrawSideBySide)
    ->Args({1920, 1080, 7})
    ->Args({1920, 1080, 11})
    ->Unit(benchmark::kMillisecond);

// The full redraw with the base map in a given number of bands (1: on the calling thread), for
// profiles of one way at a time.
void FullRedrawInBands(benchmark::State& state) {
    Map map(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    MapSetDrawBands(int(state.range(3)));
    for (auto _ : state) benchmark::DoNotOptimize(OVMapRefresh(map.id));
    MapSetDrawBands(kMapDrawBands);
}
BENCHMARK(FullRedrawInBands)
    ->Args({1920, 1080, 7, 1})
    ->Args({1920, 1080, 11, 1})
    ->Args({1920, 1080, 7, 4})
    ->Args({1920, 1080, 11, 4})
    ->Unit(benchmark::kMillisecond);

void OverlayRedraw(benchmark::State& state) {
    Map map(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    for (auto _ : state) benchmark::DoNotOptimize(OVMapRedraw(map.id));
}
BENCHMARK(OverlayRedraw)->Args({1920, 1080, 11})->Unit(benchmark::kMillisecond);

// The overlay redraw with distance rings of 1,500,000 m at a step of 1 m around the centre: the
// rings drawn are those the view can show, one a dot.
void RangeRingsRedraw(benchmark::State& state) {
    Map map(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    char lon[32] = {}, lat[32] = {};
    OVMapGetCenter(map.id, lon, lat);
    OVMapDrawRange(map.id, lon, lat, 1500000, 1, 1);
    for (auto _ : state) benchmark::DoNotOptimize(OVMapRedraw(map.id));
}
BENCHMARK(RangeRingsRedraw)
    ->Args({1920, 1080, 7})
    ->Args({1920, 1080, 11})
    ->Unit(benchmark::kMillisecond);

// A small window over level-5 meshes of hostile polygons (see DenseBlock).
void HostileOutlineRedraw(benchmark::State& state) {
    densemesh::g_hostile = true;
    MeshCacheMarkStale();
    {
        Map map(int(state.range(0)), int(state.range(1)), 11);
        g_loaded = g_other = 0;
        for (auto _ : state) benchmark::DoNotOptimize(OVMapRefresh(map.id));
    }
    densemesh::g_hostile = false;
    MeshCacheMarkStale();
}
BENCHMARK(HostileOutlineRedraw)->Args({256, 256})->Unit(benchmark::kMillisecond);

}  // namespace
