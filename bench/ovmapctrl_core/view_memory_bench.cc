// Resident memory of one 1920 x 1080 map view, as counters in MB (resident set growth of the
// process, read from /proc/self/statm):
//   view_MB             the window the view draws into and the map's surface after a full
//                       redraw, over a warm mesh cache;
//   view_after_save_MB  the same after a save as the control makes it (print copy on, redraw,
//                       the print context read, print copy off): the print bitmap now exists;
//   frame_MB            a second window of the same size, as a container's frame window under
//                       the control would hold when it kept pixels of its own;
//   old_layout_MB       view_after_save_MB + frame_MB: a view whose surface always holds the
//                       print bitmap, under a frame with pixels of its own.
// The meshes come from memory through the map data server's loader (see dense_meshes.h).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "../../ovmapctrl/include/ovmapctrl/map.h"
#include "../../ovmapctrl/src/view/map_instance.h"
#include "../../ovmapctrl/src/data/map_source.h"
#include "dense_meshes.h"
#include "platform/win.h"

namespace {

using densemesh::DenseLoader;
using densemesh::kCentre;

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

double ResidentMB() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

plat::HWND HostWindow(int width, int height) {
    static bool registered = [] {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "ViewMemoryBench";
        return plat::RegisterClass(wc) != 0;
    }();
    (void)registered;
    return plat::CreateWindow("ViewMemoryBench", "", plat::WS_VISIBLE, 0, 0, width, height,
                              nullptr, nullptr);
}

struct View {
    plat::HWND window = nullptr;
    int id = 0;
    View(int width, int height) {
        window = HostWindow(width, height);
        id = OVMapSetWindow(window);
        OVMapSetServerUsed(id, 1);
        MapInstance* inst = MapCurrentInstance();
        inst->view.request.centreX = kCentre.x;
        inst->view.request.centreY = kCentre.y;
        inst->view.request.scaleStep = 11;
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(11));
        OVMapRefresh(id);
    }
    ~View() {
        OVMapDeleteLayer(id);
        plat::DestroyWindow(window);
    }
};

void ViewResidentMemory(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    // Large blocks come from their own mappings and go back when freed, so that each view's
    // memory shows in the resident set and leaves it again.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    DataSetServerLoader(DenseLoader);
    { View warm(width, height); }  // fills the mesh cache
    double view = 0, saved = 0, frame = 0;
    for (auto _ : state) {
        const double r0 = ResidentMB();
        View v(width, height);
        const double r1 = ResidentMB();
        OVMapSetPrint(v.id, 1);
        OVMapRefresh(v.id);
        int x = 0, y = 0, w = 0, h = 0;
        benchmark::DoNotOptimize(OVMapGetDC(v.id, &x, &y, &w, &h));
        OVMapSetPrint(v.id, 0);
        const double r2 = ResidentMB();
        plat::HWND covered = HostWindow(width, height);
        const double r3 = ResidentMB();
        plat::DestroyWindow(covered);
        view += r1 - r0;
        saved += r2 - r0;
        frame += r3 - r2;
    }
    const double n = double(state.iterations());
    state.counters["view_MB"] = view / n;
    state.counters["view_after_save_MB"] = saved / n;
    state.counters["frame_MB"] = frame / n;
    state.counters["old_layout_MB"] = (saved + frame) / n;
}
BENCHMARK(ViewResidentMemory)->Args({1920, 1080})->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
