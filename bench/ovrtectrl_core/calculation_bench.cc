// Client calculations, the whole sequence from the request to the result block: a route of three
// sections (start, two via points, goal) and one of eleven (ten via points) on the synthetic grid
// data set, and the sample's route (from Tokyo station over a via point to the east) on the
// sample's CD image as mksample writes it. Each calculation runs as a host runs it, one after the
// other in one process; the distance of the last route is reported so that runs can be compared.
//
// Each route is measured twice. "settled": the data set was written long before (the case waits
// until its files are past the store's 2.1 s window once, then calculates once untimed), so each
// calculation reuses the open data set and the data it kept, as a host's calculations do.
// "just_after_change": before every timed calculation every file and folder of the data set gets
// the time of now, so every calculation falls inside the window and opens and reads the data set
// again. Both report the bytes a calculation reads from files (read_bytes). Once per data set,
// untimed, a calculation just after a change and a settled one are compared: the settled one
// must read far less; and each case checks that every timed calculation read as its kind does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../ovrtectrl/tests/route/calc/route_point_text.h"
#include "builder.h"
#include "data_set_times.h"
#include "datakit/route_synth.h"
#include "description.h"
#include "ovrtectrl.h"
#include "route.h"

namespace {

std::string MakeTempFolder(const char* stem) {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
}

// A data set in a temporary folder (removed at exit) and the request of its route. Written once
// per process: the benchmark library runs a case several times.
struct Route {
    std::string dir;
    RteCalcRequest request{};
    std::uint32_t routeDataNo = 0;
    std::vector<std::string> entries;  // the folder and everything below it

    explicit Route(const char* stem) : dir(MakeTempFolder(stem)) {
        std::memset(&request, 0, sizeof request);
        std::snprintf(request.dataPath, sizeof request.dataPath, "%s", dir.c_str());
    }
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;
    ~Route() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// One client calculation: the distance and the packed size of the route, false when it failed.
bool Calculate(const Route& route, int* metres, std::uint32_t* bytes) {
    RteCalcRequest r = route.request;
    std::uint32_t no = route.routeDataNo;
    void* result = nullptr;
    void* tolls = nullptr;
    std::uint32_t size = 0, summary[37], tollCount = 0;
    if (OVRteCalculationClient(&r, &no, &result, &size, summary, &tollCount, &tolls) != 0)
        return false;
    *metres = OVRteGetDistance(result, 1);
    *bytes = size;
    benchmark::DoNotOptimize(size);
    OVRteFreeResult(result, tolls);
    return true;
}

// The bytes one calculation reads from files.
std::int64_t BytesOfOneCalculation(const Route& route, bool* ok) {
    int metres = 0;
    std::uint32_t size = 0;
    const std::int64_t before = benchtimes::BytesRead();
    *ok = Calculate(route, &metres, &size);
    return benchtimes::BytesRead() - before;
}

enum class When { Settled, JustAfterChange };

// The bytes one calculation reads from files just after a change of the data set and once it
// has settled; measured once per data set, untimed. Zero bytes when a calculation failed.
struct ReadCheck {
    std::int64_t changed = 0;
    std::int64_t settled = 0;
};

ReadCheck CheckReads(const Route& route) {
    ReadCheck c;
    bool ok = true, settledOk = true;
    benchtimes::TouchAll(route.entries);
    c.changed = BytesOfOneCalculation(route, &ok);
    benchtimes::WaitUntilSettled(route.dir);
    BytesOfOneCalculation(route, &settledOk);  // opens the data set settled and keeps its data
    c.settled = BytesOfOneCalculation(route, &settledOk);
    if (!ok || !settledOk) return {};
    return c;
}

// Runs the client calculation of `route` as long as the benchmark asks; the distance and the
// packed size of the route and the bytes read from files per calculation are reported.
void RunCalculations(benchmark::State& state, const Route& route, const ReadCheck& check,
                     When when) {
    if (check.changed <= 0 || check.settled < 0) {
        state.SkipWithError("the calculation failed, or the system does not tell the bytes read");
        return;
    }
    // A settled calculation takes its blocks from what the store kept: it reads far less.
    if (check.settled >= check.changed / 2) {
        state.SkipWithError("a settled calculation reads as much as one just after a change");
        return;
    }
    // A calculation that read more than this re-read the data set.
    const std::int64_t rereadBytes = (check.settled + check.changed) / 2;
    int metres = 0;
    std::uint32_t bytes = 0;
    if (when == When::Settled) {
        // Past the window (at once unless a case just changed the data set), then one calculation
        // that opens the data set settled, as a host's first one does.
        benchtimes::WaitUntilSettled(route.dir);
        if (!Calculate(route, &metres, &bytes)) {
            state.SkipWithError("the calculation failed");
            return;
        }
    }
    std::int64_t rereads = 0;
    const std::int64_t before = benchtimes::BytesRead();
    std::int64_t mark = before;
    for (auto _ : state) {
        if (when == When::JustAfterChange) {
            state.PauseTiming();
            const std::int64_t now = benchtimes::BytesRead();
            if (now - mark > rereadBytes) ++rereads;
            mark = now;
            benchtimes::TouchAll(route.entries);
            state.ResumeTiming();
        }
        if (!Calculate(route, &metres, &bytes)) {
            state.SkipWithError("the calculation failed");
            break;
        }
    }
    const std::int64_t after = benchtimes::BytesRead();
    const std::int64_t iterations = static_cast<std::int64_t>(state.iterations());
    if (when == When::JustAfterChange) {
        if (after - mark > rereadBytes) ++rereads;
        if (rereads != iterations)
            state.SkipWithError("a calculation just after a change did not re-read the data set");
    } else if (after - before > iterations * check.settled + 4096) {
        state.SkipWithError("a settled calculation re-read the data set");
    }
    state.counters["metres"] = metres;
    state.counters["result_bytes"] = bytes;
    state.counters["read_bytes"] =
        static_cast<double>(after - before) / static_cast<double>(iterations ? iterations : 1);
}

// The synthetic grid data set of `meshesX` x `meshesY` secondary meshes.
struct Grid : Route {
    datakit::SyntheticRouteData data;

    Grid(unsigned meshesX, unsigned meshesY) : Route("bench-calc") {
        datakit::GridSpec spec;
        spec.frame.meshesX = meshesX;
        spec.frame.meshesY = meshesY;
        spec.spacing = 640;
        data = datakit::buildSyntheticRouteData(datakit::makeGridGraph(spec));
        datakit::writeSyntheticRouteData(data, dir);
        routeDataNo = static_cast<std::uint32_t>(data.set.routeDataNo);
        request.tollRoadUse = 1;
        request.ferryUse = 1;
    }
};

const Route& ThreeSections() {
    static const std::unique_ptr<Grid> g = [] {
        auto grid = std::make_unique<Grid>(3, 2);
        routefix::SetRoutePoint(grid->data, grid->request, 0, 300, 200);
        routefix::SetRoutePoint(grid->data, grid->request, 1, 1700, 1300);
        routefix::SetRoutePoint(grid->data, grid->request, 2, 2900, 600);
        routefix::SetRoutePoint(grid->data, grid->request, 11, 7300, 4900);
        grid->entries = benchtimes::EntriesOf(grid->dir);
        return grid;
    }();
    return *g;
}

void BM_ClientCalculationThreeSections(benchmark::State& state, When when) {
    static const ReadCheck check = CheckReads(ThreeSections());
    RunCalculations(state, ThreeSections(), check, when);
}
BENCHMARK_CAPTURE(BM_ClientCalculationThreeSections, settled, When::Settled)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientCalculationThreeSections, just_after_change, When::JustAfterChange)
    ->Unit(benchmark::kMillisecond);

// Ten via points (every request slot) zig-zagging across a grid of 4 x 3 meshes: eleven sections.
const Route& TenViaPoints() {
    static const std::unique_ptr<Grid> g = [] {
        auto grid = std::make_unique<Grid>(4, 3);
        // Frame positions (x, y) of slots 0 to 11, off the crossings of the 640-unit grid.
        static constexpr int kPoints[12][2] = {
            {300, 200},   {1700, 1300}, {2900, 600},  {4100, 1900}, {5500, 700},  {6900, 2500},
            {8300, 1100}, {9100, 3700}, {7700, 5300}, {5300, 6100}, {3100, 4500}, {1500, 6900}};
        for (int slot = 0; slot < 12; ++slot)
            routefix::SetRoutePoint(grid->data, grid->request, slot, kPoints[slot][0],
                                    kPoints[slot][1]);
        grid->entries = benchtimes::EntriesOf(grid->dir);
        return grid;
    }();
    return *g;
}

void BM_ClientCalculationTenViaPoints(benchmark::State& state, When when) {
    static const ReadCheck check = CheckReads(TenViaPoints());
    RunCalculations(state, TenViaPoints(), check, when);
}
BENCHMARK_CAPTURE(BM_ClientCalculationTenViaPoints, settled, When::Settled)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientCalculationTenViaPoints, just_after_change, When::JustAfterChange)
    ->Unit(benchmark::kMillisecond);

// A coordinate text: the hemisphere letter, degrees, a point, two digits each of minutes and
// seconds, and the hundredths of the second.
std::string BearingOf(char hemisphere, double degrees) {
    const long hundredths = std::lround(degrees * 360000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%c%ld.%02ld%02ld%02ld", hemisphere, hundredths / 360000,
                  hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    return text;
}

// The sample's route on its CD image (map volume with the route data, toll-body volumes).
const Route& SampleRoute() {
    static const std::unique_ptr<Route> r = [] {
        auto route = std::make_unique<Route>("bench-sample");
        const mksample::Description d = mksample::readDescriptionFile(
            std::string(OV_SOURCE_DIR) + "/tools/mksample/tokyo.sample");
        const mksample::Sample sample = mksample::buildSample(d);
        mksample::writeImageWithRoute(mksample::imageDataSet(sample), mksample::buildSampleRoute(d),
                                      route->dir, {2026});
        struct Stop {
            int slot;
            double lon, lat;
        };
        static constexpr Stop kStops[] = {
            {0, 139.76710, 35.68120}, {1, 139.70000, 35.69000}, {11, 139.93000, 35.72000}};
        RteCalcRequest& request = route->request;
        for (const Stop& s : kStops) {
            std::snprintf(request.points[s.slot].x, sizeof request.points[s.slot].x, "%s",
                          BearingOf('E', s.lon).c_str());
            std::snprintf(request.points[s.slot].y, sizeof request.points[s.slot].y, "%s",
                          BearingOf('N', s.lat).c_str());
        }
        request.tollRoadUse = 1;
        request.ferryUse = 3;
        route->routeDataNo = mksample::kImageRouteDataNo;
        route->entries = benchtimes::EntriesOf(route->dir);
        return route;
    }();
    return *r;
}

void BM_ClientCalculationSampleRoute(benchmark::State& state, When when) {
    static const ReadCheck check = CheckReads(SampleRoute());
    RunCalculations(state, SampleRoute(), check, when);
}
BENCHMARK_CAPTURE(BM_ClientCalculationSampleRoute, settled, When::Settled)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClientCalculationSampleRoute, just_after_change, When::JustAfterChange)
    ->Unit(benchmark::kMillisecond);

}  // namespace
