// The traffic overlay of a map over a warm base map: an overlay redraw over the saved base image
// with the traffic of every secondary mesh under the surface, at 1:50,000 (level-3 data) and
// 1:12,500 (level-4 data), the traffic pass's own time as a counter, and the same redraw with the
// traffic switched off beside it; at 1:12,500 with the block of the centre's mesh also stacking
// 100,000 signs on the centre (signs 1), or signing every point of the traffic grid over the
// whole window, about one sign a dot (signs 2). Windows of 1920 x 1080 and 640 x 480, the
// normal traffic also at 1:100,000 (step 7) to 1:25,000 (step 9). Beside them, as the cost of
// drawing the window once, a full redraw of the base map without traffic (full 1). The counters
// give the signs of the last redraw: those whose box met the view, those drawn, and those left
// out as covered or beyond the bound of layers.
//
// The base map comes from the dense synthetic mesh set in memory; the traffic blocks (the traffic
// tests' dense_traffic.h written by the datakit writer: per mesh nine groups of congestion runs,
// regulations and obstacles with their signs, parking places and areas) are served by the
// loopback HTTPS traffic server and fetched through the traffic client before measuring.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../ovmapctrl/include/ovmapctrl/map.h"
#include "../../ovmapctrl/include/ovmapctrl/traffic.h"
#include "../../ovmapctrl/src/data/map_source.h"
#include "../../ovmapctrl/src/draw/map_pipeline.h"
#include "../../ovmapctrl/src/traffic/traffic_draw.h"
#include "../../ovmapctrl/src/view/map_instance.h"
#include "../../ovmapctrl/src/view/map_scale.h"
#include "../../ovmapctrl/src/view/map_view_ops.h"
#include "../../ovmapctrl/tests/traffic/dense_traffic.h"
#include "datakit/traffic_block.h"
#include "dense_meshes.h"
#include "https_test_server.h"
#include "platform/win.h"

namespace {

using namespace datakit;
using Clock = std::chrono::steady_clock;

constexpr plat::UINT kTimeMessage = 0x1404;
constexpr plat::UINT kDataMessage = 0x1405;

plat::LRESULT Proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
    return plat::DefWindowProc(h, m, w, l);
}

plat::HWND Window(const char* cls, int w, int h, unsigned style) {
    plat::WNDCLASS wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = cls;
    plat::RegisterClass(wc);
    return plat::CreateWindow(cls, "", style, 0, 0, w, h, nullptr, nullptr);
}

// A regulation whose one-point runs sign every point of the traffic grid over the window's
// absolute rectangle [left, right] x [bottom, top], in groups of 1,024 x 1,024 points; the
// number of signs in *count.
std::vector<TrafficGroup<TrafficRegulation>> EveryPoint(std::int64_t left, std::int64_t bottom,
                                                        std::int64_t right, std::int64_t top,
                                                        std::int64_t* count) {
    constexpr std::int64_t kUnitsX = 1310720, kUnitsY = 1966080;
    // Group bases a whole number of seconds apart, less than 1,024 points of 64 units.
    constexpr std::int64_t kStepX = 178, kStepY = 119;
    auto absX = [](std::int64_t sec) { return (sec * kUnitsX + 1800) / 3600; };
    auto absY = [](std::int64_t sec) { return ((sec + 90 * 3600) * kUnitsY + 1800) / 3600; };
    std::vector<TrafficGroup<TrafficRegulation>> groups;
    *count = 0;
    for (std::int64_t lon = left * 3600 / kUnitsX - 1; absX(lon) <= right; lon += kStepX) {
        for (std::int64_t lat = bottom * 3600 / kUnitsY - 90 * 3600 - 1; absY(lat) <= top;
             lat += kStepY) {
            TrafficRegulation g;
            g.kindA = 3;
            g.values = std::array<std::uint8_t, 2>{255, 0};
            for (std::int64_t j = 0; j < 1024; ++j) {
                const std::int64_t y = absY(lat) + 64 * j;
                if (y >= absY(lat + kStepY)) break;
                if (y < bottom || y > top) continue;
                for (std::int64_t i = 0; i < 1024; ++i) {
                    const std::int64_t x = absX(lon) + 64 * i;
                    if (x >= absX(lon + kStepX)) break;
                    if (x < left || x > right) continue;
                    g.lines.runs.push_back(
                        {TrafficLinePoint{std::uint16_t(i), std::uint16_t(j), true}});
                }
            }
            if (g.lines.runs.empty()) continue;
            *count += std::int64_t(g.lines.runs.size());
            groups.push_back(TrafficGroup<TrafficRegulation>{
                datakit::TrafficBase::fromSeconds(std::uint32_t(lon), std::uint32_t(lat)), {g}});
        }
    }
    return groups;
}

int Wait(plat::HWND w, plat::UINT message) {
    plat::MSG msg{};
    if (plat::GetMessageTimeout(&msg, w, message, message, 60000) != 1) return -2;
    return int(msg.wParam);
}

// The time of the traffic pass: from its start to the start of the next pass.
double g_trafficSeconds = 0;
Clock::time_point g_trafficStart;
bool g_inTraffic = false;
void Observe(MapPass p, int, int) {
    if (g_inTraffic) {
        g_trafficSeconds += std::chrono::duration<double>(Clock::now() - g_trafficStart).count();
        g_inTraffic = false;
    }
    if (p == MapPass::Traffic) {
        g_inTraffic = true;
        g_trafficStart = Clock::now();
    }
}

struct TrafficMap {
    ovtest::HttpsTestServer server;
    plat::HWND window = nullptr;
    plat::HWND messages = nullptr;
    int id = 0;
    int meshes = 0;
    std::int64_t signs = 0;  // of the every-point regulation
    bool ok = false;

    // signs: 0 the traffic alone, 1 also signs stacked on the centre, 2 also a sign on every
    // point of the traffic grid over the window.
    TrafficMap(int step, int extraSigns, int width, int height) {
        setenv("ORVANDEL_REGISTRY", (server.dir() + "/registry").c_str(), 1);
        DataSetServerLoader(densemesh::DenseLoader);
        window = Window("TrafficBench", width, height, plat::WS_VISIBLE);
        messages = Window("TrafficBenchMessages", 10, 10, 0);
        id = OVMapSetWindow(window);
        OVMapSetServerUsed(id, 1);
        MapInstance* inst = MapCurrentInstance();
        inst->view.request.centreX = densemesh::kCentre.x;
        inst->view.request.centreY = densemesh::kCentre.y;
        inst->view.request.scaleStep = step;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(step));
        OVMapRefresh(id);  // warms the mesh cache
        MeshRange range{};
        if (!TrafficSurfaceMeshes(inst, &range)) return;
        std::vector<TrafficServedMesh> served;
        MeshPosition centre{};
        MeshPositionFromAbs(&centre, &densemesh::kCentre, 3);
        for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            for (std::int32_t col = range.firstColumn; col <= range.lastColumn; ++col) {
                const bool centreMesh = col == centre.column && row == centre.row;
                served.push_back(TrafficServedMesh{
                    col, row,
                    densetraffic::DenseTraffic(col, row, extraSigns == 1 && centreMesh,
                                               densemesh::kCentre)});
                if (extraSigns == 2 && centreMesh) {
                    AbsolutePoint a{}, b{};
                    const MapDot topLeft{0, 0}, bottomRight{width - 1, height - 1};
                    if (!MapWindowToAbs(&a, &topLeft) || !MapWindowToAbs(&b, &bottomRight)) return;
                    for (auto& g : EveryPoint(std::min(a.x, b.x), std::min(a.y, b.y),
                                              std::max(a.x, b.x), std::max(a.y, b.y), &signs)) {
                        served.back().block.regulations->groups.push_back(std::move(g));
                    }
                }
            }
        }
        meshes = int(served.size());
        if (!server.Start(trafficServerConfigJson(served, "14:35", "/trf"))) return;
        OVTrfSetServerURL((server.BaseUrl() + "/trf").c_str());
        const std::uint32_t masks[4] = {15, 15, 15, 15};
        const std::int32_t on[4] = {1, 1, 1, 1};
        OVTrfSetJamInfo(id, masks);
        OVTrfSetRegInfo(id, on);
        OVTrfSetObsInfo(id, on);
        OVTrfSetParkInfo(id, 1);
        OVTrfSetSaPaInfo(id, 1);
        if (OVTrfGetTimeInfomation(id, messages, kTimeMessage) != 1 ||
            Wait(messages, kTimeMessage) != 0) {
            return;
        }
        const int queued = OVTrfGetDataInfomation(id, messages, kDataMessage);
        for (int i = 0; i < queued; ++i) {
            if (Wait(messages, kDataMessage) != 0) return;
        }
        ok = queued == meshes;
        OVMapRefresh(id);  // the base image saved, the traffic blocks in the engine's cache
    }
    ~TrafficMap() {
        OVTrfDeleteInfomation(id);
        OVMapDeleteLayer(id);
        plat::DestroyWindow(window);
        plat::DestroyWindow(messages);
    }
};

void TrafficOverlayRedraw(benchmark::State& state) {
    TrafficMap map(int(state.range(0)), int(state.range(2)), int(state.range(3)),
                   int(state.range(4)));
    if (!map.ok) {
        state.SkipWithError("the traffic could not be fetched from the loopback server");
        return;
    }
    const bool shown = state.range(1) != 0;
    if (!shown) {
        const std::uint32_t none[4] = {0, 0, 0, 0};
        const std::int32_t off[4] = {0, 0, 0, 0};
        OVTrfSetJamInfo(map.id, none);
        OVTrfSetRegInfo(map.id, off);
        OVTrfSetObsInfo(map.id, off);
        OVTrfSetParkInfo(map.id, 0);
        OVTrfSetSaPaInfo(map.id, 0);
    }
    g_trafficSeconds = 0;
    MapSetPassObserver(Observe);
    const bool full = state.range(5) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(full ? OVMapRefresh(map.id) : OVMapRedraw(map.id));
    MapSetPassObserver(nullptr);
    state.counters["traffic_ms"] =
        benchmark::Counter(g_trafficSeconds * 1000.0 / double(state.iterations()));
    state.counters["meshes"] = map.meshes;
    // The signs of the last redraw: those whose box met the view (each of which the plain
    // drawing draws), those drawn, those left out as covered by later signs, and those left out
    // as layers beyond the bound of one cell.
    if (const MapInstance* inst = MapCurrentInstance()) {
        state.counters["signs_met"] = double(inst->traffic.signsMet);
        state.counters["signs_drawn"] = double(inst->traffic.signsDrawn);
        state.counters["signs_hidden"] = double(inst->traffic.signsHidden);
        state.counters["signs_beyond"] = double(inst->traffic.signsBeyond);
    }
    if (map.signs > 0) state.counters["every_point_signs"] = double(map.signs);
}
BENCHMARK(TrafficOverlayRedraw)
    ->ArgNames({"step", "traffic", "signs", "width", "height", "full"})
    ->Args({8, 1, 0, 1920, 1080, 0})
    ->Args({8, 0, 0, 1920, 1080, 0})
    ->Args({10, 1, 0, 1920, 1080, 0})
    ->Args({10, 0, 0, 1920, 1080, 0})
    ->Args({10, 0, 0, 1920, 1080, 1})
    ->Args({10, 1, 1, 1920, 1080, 0})
    ->Args({10, 1, 2, 1920, 1080, 0})
    ->Args({10, 1, 0, 640, 480, 0})
    ->Args({10, 0, 0, 640, 480, 0})
    ->Args({10, 0, 0, 640, 480, 1})
    ->Args({10, 1, 2, 640, 480, 0})
    ->Args({7, 1, 0, 1920, 1080, 0})
    ->Args({9, 1, 0, 1920, 1080, 0})
    ->Args({7, 1, 0, 640, 480, 0})
    ->Args({8, 1, 0, 640, 480, 0})
    ->Args({9, 1, 0, 640, 480, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
