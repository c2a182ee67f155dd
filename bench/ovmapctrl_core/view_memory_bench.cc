// Resident memory of a 1920 x 1080 map view as a host sees it: a second view made beside a live
// one (so that what the process shares between views, the mesh cache and the drawing's work
// areas, is in place already and no memory freed by earlier views is there for it to reuse), as
// counters in MiB (resident set growth of the process, read from /proc/self/statm):
//   second_view_MiB        the second view and its window, after its first full redraw, never
//                          saved;
//   second_view_saved_MiB  the same view after a save as the control makes it (print copy on,
//                          redraw, the print context read, print copy off);
// and the view's own buffers by their sizes, in MiB:
//   window_MiB             the window's pixels (client width x height words);
//   bitmap_MiB             the surface's main bitmap (its size rule: (width + 155) rounded down
//                          to a multiple of 4, by height + 212, words);
//   base_image_MiB         the saved base image, the main bitmap's size;
//   print_bitmap_MiB       the print bitmap, the main bitmap's size, once the view was saved;
//   tiles_MiB              the three widget tiles;
//   rest_MiB               second_view_MiB less the buffers above but the print bitmap: what
//                          else the view and its first redraw keep.
// The meshes come from memory through the map data server's loader (see dense_meshes.h).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "../../ovmapctrl/include/ovmapctrl/map.h"
#include "../../ovmapctrl/src/data/map_source.h"
#include "../../ovmapctrl/src/view/map_instance.h"
#include "dense_meshes.h"
#include "platform/win.h"

namespace {

using densemesh::DenseLoader;
using densemesh::kCentre;

constexpr double kMiB = 1024.0 * 1024.0;

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

double ResidentMiB() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / kMiB;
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
    MapInstance* inst = nullptr;
    View(int width, int height) {
        window = HostWindow(width, height);
        id = OVMapSetWindow(window);
        OVMapSetServerUsed(id, 1);
        inst = MapCurrentInstance();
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
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // A save as the control makes it.
    void Save() const {
        OVMapSetPrint(id, 1);
        OVMapRefresh(id);
        int x = 0, y = 0, w = 0, h = 0;
        benchmark::DoNotOptimize(OVMapGetDC(id, &x, &y, &w, &h));
        OVMapSetPrint(id, 0);
    }
};

double DibMiB(const plat::Dib& d) { return d ? double(d.Stride()) * d.Height() / kMiB : 0.0; }

void ViewResidentMemory(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    // Large blocks come from their own mappings and go back when freed, so that each view's
    // memory shows in the resident set and leaves it again.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    DataSetServerLoader(DenseLoader);
    View live(width, height);
    live.Save();
    double never = 0, saved = 0;
    double window = 0, bitmap = 0, base = 0, print = 0, tiles = 0;
    for (auto _ : state) {
        // Each second view is measured as the first would be: the live view drawn last, and
        // what the earlier second views freed given back to the system, so that the new view
        // finds none of it to reuse.
        OVMapRefresh(live.id);
        malloc_trim(0);
        const double r0 = ResidentMiB();
        View v(width, height);
        never += ResidentMiB() - r0;
        v.Save();
        saved += ResidentMiB() - r0;
        const MapSurface& s = v.inst->surface;
        window = double(width) * height * 4 / kMiB;
        bitmap = DibMiB(s.bitmap);
        base = double(s.bitmapWidth) * s.bitmapHeight * 4 / kMiB;
        print = DibMiB(s.printBitmap);
        tiles = 0;
        for (const MapTile& t : s.tiles) tiles += DibMiB(t.bitmap);
    }
    const double n = double(state.iterations());
    state.counters["second_view_MiB"] = never / n;
    state.counters["second_view_saved_MiB"] = saved / n;
    state.counters["window_MiB"] = window;
    state.counters["bitmap_MiB"] = bitmap;
    state.counters["base_image_MiB"] = base;
    state.counters["print_bitmap_MiB"] = print;
    state.counters["tiles_MiB"] = tiles;
    state.counters["rest_MiB"] = never / n - window - bitmap - base - tiles;
}
BENCHMARK(ViewResidentMemory)->Args({1920, 1080})->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
