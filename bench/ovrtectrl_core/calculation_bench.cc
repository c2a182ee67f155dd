// A client calculation of a route of three sections (start, two via points, goal) on the
// synthetic grid data set: the whole sequence from the request to the result block, the data set
// opened and closed by every calculation.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../../ovrtectrl/tests/route/calc/route_point_text.h"
#include "datakit/route_synth.h"
#include "ovrtectrl.h"

namespace {

struct Setup {
    std::string dir;
    datakit::SyntheticRouteData data;
    RteCalcRequest request{};

    Setup() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bench-calc-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        dir = tmpl;
        datakit::GridSpec spec;
        spec.frame.meshesX = 3;
        spec.frame.meshesY = 2;
        spec.spacing = 640;
        data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        datakit::writeSyntheticRouteData(data, dir);
        std::memset(&request, 0, sizeof request);
        std::snprintf(request.dataPath, sizeof request.dataPath, "%s", dir.c_str());
        routefix::SetRoutePoint(data, request, 0, 300, 200);
        routefix::SetRoutePoint(data, request, 1, 1700, 1300);
        routefix::SetRoutePoint(data, request, 2, 2900, 600);
        routefix::SetRoutePoint(data, request, 11, 7300, 4900);
        request.tollRoadUse = 1;
        request.ferryUse = 1;
    }
    ~Setup() { std::filesystem::remove_all(dir); }
};

void BM_ClientCalculationThreeSections(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        RteCalcRequest r = s.request;
        std::uint32_t no = static_cast<std::uint32_t>(s.data.set.routeDataNo);
        void* result = nullptr;
        void* tolls = nullptr;
        std::uint32_t size = 0, summary[37], tollCount = 0;
        const int code = OVRteCalculationClient(&r, &no, &result, &size, summary, &tollCount, &tolls);
        if (code != 0) {
            state.SkipWithError("the calculation failed");
            break;
        }
        benchmark::DoNotOptimize(size);
        state.counters["metres"] = OVRteGetDistance(result, 1);
        OVRteFreeResult(result, tolls);
    }
}
BENCHMARK(BM_ClientCalculationThreeSections)->Unit(benchmark::kMillisecond);

}  // namespace
