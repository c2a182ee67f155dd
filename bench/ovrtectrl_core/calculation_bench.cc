// Client calculations, the whole sequence from the request to the result block: a route of three
// sections (start, two via points, goal) and one of eleven (ten via points) on the synthetic grid
// data set, and the sample's route (from Tokyo station over a via point to the east) on the
// sample's CD image as mksample writes it. Each calculation runs as a host runs it, one after the
// other in one process; the distance of the last route is reported so that runs can be compared.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../ovrtectrl/tests/route/calc/route_point_text.h"
#include "builder.h"
#include "datakit/route_synth.h"
#include "description.h"
#include "ovrtectrl.h"
#include "route.h"

namespace {

std::string MakeTempFolder(const char* stem) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
}

// Runs the client calculation of `request` as long as the benchmark asks; the distance and the
// packed size of the route are reported.
void RunCalculations(benchmark::State& state, const RteCalcRequest& request, std::uint32_t routeDataNo) {
    int metres = 0;
    std::uint32_t bytes = 0;
    for (auto _ : state) {
        RteCalcRequest r = request;
        std::uint32_t no = routeDataNo;
        void* result = nullptr;
        void* tolls = nullptr;
        std::uint32_t size = 0, summary[37], tollCount = 0;
        const int code = OVRteCalculationClient(&r, &no, &result, &size, summary, &tollCount, &tolls);
        if (code != 0) {
            state.SkipWithError("the calculation failed");
            break;
        }
        metres = OVRteGetDistance(result, 1);
        bytes = size;
        benchmark::DoNotOptimize(size);
        OVRteFreeResult(result, tolls);
    }
    state.counters["metres"] = metres;
    state.counters["result_bytes"] = bytes;
}

// The synthetic grid data set of `meshesX` x `meshesY` secondary meshes in a temporary folder.
struct Grid {
    std::string dir;
    datakit::SyntheticRouteData data;
    RteCalcRequest request{};

    Grid(unsigned meshesX, unsigned meshesY) {
        dir = MakeTempFolder("bench-calc");
        datakit::GridSpec spec;
        spec.frame.meshesX = meshesX;
        spec.frame.meshesY = meshesY;
        spec.spacing = 640;
        data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        datakit::writeSyntheticRouteData(data, dir);
        std::memset(&request, 0, sizeof request);
        std::snprintf(request.dataPath, sizeof request.dataPath, "%s", dir.c_str());
        request.tollRoadUse = 1;
        request.ferryUse = 1;
    }
    ~Grid() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_ClientCalculationThreeSections(benchmark::State& state) {
    Grid g(3, 2);
    routefix::SetRoutePoint(g.data, g.request, 0, 300, 200);
    routefix::SetRoutePoint(g.data, g.request, 1, 1700, 1300);
    routefix::SetRoutePoint(g.data, g.request, 2, 2900, 600);
    routefix::SetRoutePoint(g.data, g.request, 11, 7300, 4900);
    RunCalculations(state, g.request, static_cast<std::uint32_t>(g.data.set.routeDataNo));
}
BENCHMARK(BM_ClientCalculationThreeSections)->Unit(benchmark::kMillisecond);

// Ten via points (every request slot) zig-zagging across a grid of 4 x 3 meshes: eleven sections.
void BM_ClientCalculationTenViaPoints(benchmark::State& state) {
    Grid g(4, 3);
    // Frame positions (x, y) of slots 0 to 11, off the crossings of the 640-unit grid.
    static constexpr int kPoints[12][2] = {{300, 200},   {1700, 1300}, {2900, 600},  {4100, 1900},
                                           {5500, 700},  {6900, 2500}, {8300, 1100}, {9100, 3700},
                                           {7700, 5300}, {5300, 6100}, {3100, 4500}, {1500, 6900}};
    for (int slot = 0; slot < 12; ++slot)
        routefix::SetRoutePoint(g.data, g.request, slot, kPoints[slot][0], kPoints[slot][1]);
    RunCalculations(state, g.request, static_cast<std::uint32_t>(g.data.set.routeDataNo));
}
BENCHMARK(BM_ClientCalculationTenViaPoints)->Unit(benchmark::kMillisecond);

// A coordinate text: the hemisphere letter, degrees, a point, two digits each of minutes and
// seconds, and the hundredths of the second.
std::string BearingOf(char hemisphere, double degrees) {
    const long hundredths = std::lround(degrees * 360000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%c%ld.%02ld%02ld%02ld", hemisphere, hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return text;
}

// The sample's route on its CD image (map volume with the route data, toll-body volumes).
void BM_ClientCalculationSampleRoute(benchmark::State& state) {
    const std::string dir = MakeTempFolder("bench-sample");
    {
        const mksample::Description d = mksample::readDescriptionFile(std::string(OV_SOURCE_DIR) + "/tools/mksample/tokyo.sample");
        const mksample::Sample sample = mksample::buildSample(d);
        mksample::writeImageWithRoute(mksample::imageDataSet(sample), mksample::buildSampleRoute(d), dir, {2026});
    }
    RteCalcRequest request;
    std::memset(&request, 0, sizeof request);
    std::snprintf(request.dataPath, sizeof request.dataPath, "%s", dir.c_str());
    struct Stop {
        int slot;
        double lon, lat;
    };
    static constexpr Stop kStops[] = {{0, 139.76710, 35.68120}, {1, 139.70000, 35.69000}, {11, 139.93000, 35.72000}};
    for (const Stop& s : kStops) {
        std::snprintf(request.points[s.slot].x, sizeof request.points[s.slot].x, "%s", BearingOf('E', s.lon).c_str());
        std::snprintf(request.points[s.slot].y, sizeof request.points[s.slot].y, "%s", BearingOf('N', s.lat).c_str());
    }
    request.tollRoadUse = 1;
    request.ferryUse = 3;
    RunCalculations(state, request, mksample::kImageRouteDataNo);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ClientCalculationSampleRoute)->Unit(benchmark::kMillisecond);

}  // namespace
