// ovroute: the route step of the demo. Calculates a route on the sample data set with the route
// engine's local calculation, from Tokyo station over a via point in the west (near Shinjuku) to
// a goal in the east (near Ichikawa), prints its distance, time, highway portion and toll, and
// draws it on the map through the map engine's route overlay into a PNG file.
//
//   ovroute --route LIBRARY [--out DIR] [DATA_PATH]
//
// LIBRARY is the route engine's library; its functions are looked up by name, so that the demo
// can tell when the engine has no local calculation yet: it then says so and exits with status
// 3 (the step is skipped). DATA_PATH defaults to the route engine's data path (the installed data
// set of the registry store). The picture is DIR/route.png (default: the current folder). Exit
// status 0 when the route was calculated and drawn, 1 on a failure, 2 for a usage error.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "ovmapctrl/map.h"
#include "ovmapctrl/route.h"
#include "ovmapctrl/source.h"
#include "ovrtectrl.h"
#include "platform/dib.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "platform/win.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 3;
constexpr int kWidth = 800, kHeight = 600;
constexpr int kScaleStep = 7;
constexpr std::size_t kTollRecordBytes = 84;
constexpr std::size_t kTollChargeOffset = 56;  // u32 charge of toll body 0, in yen

int usage() {
    std::fprintf(stderr, "usage: ovroute --route LIBRARY [--out DIR] [DATA_PATH]\n");
    return 2;
}

// The local calculation: request, route data number, result block and its size, the 37 words of
// the summary, the toll record count and block.
using CalculationClient = decltype(&OVRteCalculationClient);

struct RouteLibrary {
    CalculationClient calculate = nullptr;
    int (*initPath)(char*) = nullptr;
    void (*freeResult)(void*, void*) = nullptr;
    int (*distance)(const void*, std::int32_t) = nullptr;
    int (*time)(const void*, std::int32_t) = nullptr;
    int (*highwayDistance)(const void*, std::int32_t) = nullptr;
    int (*highwayTime)(const void*, std::int32_t) = nullptr;
};

// A point of the route: its place and its position in degrees.
struct Stop {
    const char* name;  // UTF-8
    int slot;          // 0 the start, 1..10 via points, 11 the goal
    double lon, lat;
};

constexpr Stop kStops[] = {
    {"東京駅", 0, 139.76710, 35.68120},
    {"新宿", 1, 139.70000, 35.69000},
    {"市川", 11, 139.93000, 35.72000},
};

// A coordinate text: the hemisphere letter, degrees, a point, two digits each of minutes and
// seconds, and the hundredths of the second ("E139.460156").
std::string bearingText(char hemisphere, double degrees) {
    const long hundredths = std::lround(degrees * 360000.0);
    const long d = hundredths / 360000, m = hundredths / 6000 % 60, s = hundredths / 100 % 60, h = hundredths % 100;
    char text[32];
    std::snprintf(text, sizeof text, "%c%ld.%02ld%02ld%02ld", hemisphere, d, m, s, h);
    return text;
}

void copyText(char* field, std::size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string library, outDir = ".", dataPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--route" && i + 1 < argc) {
            library = argv[++i];
        } else if (a == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (dataPath.empty()) {
            dataPath = a;
        } else {
            return usage();
        }
    }
    if (library.empty()) return usage();

    void* lib = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "ovroute: cannot load %s: %s\n", library.c_str(), ::dlerror());
        return 1;
    }
    RouteLibrary rte;
    const auto sym = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
        return fn != nullptr;
    };
    if (!sym(rte.calculate, "OVRteCalculationClient")) {
        std::printf("ovroute: the route engine %s has no local calculation yet (it exports no "
                    "OVRteCalculationClient): the route step is skipped\n",
                    library.c_str());
        return kSkipped;
    }
    if (!sym(rte.initPath, "OVRteInitPath") || !sym(rte.freeResult, "OVRteFreeResult") ||
        !sym(rte.distance, "OVRteGetDistance") || !sym(rte.time, "OVRteGetTime") ||
        !sym(rte.highwayDistance, "OVRteGetHighWayDistance") || !sym(rte.highwayTime, "OVRteGetHighWayTime")) {
        std::fprintf(stderr, "ovroute: %s lacks a route result accessor\n", library.c_str());
        return 1;
    }

    if (dataPath.empty()) {
        char path[260] = {};
        if (rte.initPath(path) != 1) {
            std::fprintf(stderr, "ovroute: no data path given and the route engine finds none\n");
            return 1;
        }
        dataPath = path;
    }
    if (dataPath.size() > 254) {
        std::fprintf(stderr, "ovroute: the data path is longer than the request holds: %s\n", dataPath.c_str());
        return 1;
    }

    // The request: the data path, the route points, tolls used, time priority.
    RteCalcRequest request;
    std::memset(&request, 0, sizeof request);
    copyText(request.dataPath, sizeof request.dataPath, dataPath);
    for (const Stop& s : kStops) {
        copyText(request.points[s.slot].x, sizeof request.points[s.slot].x, bearingText('E', s.lon));
        copyText(request.points[s.slot].y, sizeof request.points[s.slot].y, bearingText('N', s.lat));
    }
    request.tollRoadUse = 1;
    request.ferryUse = 3;
    request.distancePriority = 0;

    // The route data number a route control passes with its default data kind: the route data
    // is read from the first map volume, where the sample's image holds it.
    std::uint32_t routeDataNo = 0, tollCount = 0;
    void* result = nullptr;
    void* tolls = nullptr;
    std::uint32_t size = 0;
    std::uint32_t summary[37] = {};
    std::printf("ovroute: data path %s\n", dataPath.c_str());
    for (const Stop& s : kStops)
        std::printf("ovroute: %s %s %s (%s)\n", s.slot == 0 ? "start" : s.slot == 11 ? "goal " : "via  ",
                    request.points[s.slot].x, request.points[s.slot].y, s.name);
    const int rc = rte.calculate(&request, &routeDataNo, &result, &size, summary, &tollCount, &tolls);
    if (rc != kOVRteOk || result == nullptr || size == 0) {
        std::fprintf(stderr, "ovroute: the route calculation failed (code %d)\n", rc);
        if (rc == kOVRteOk) rte.freeResult(result, tolls);
        return 1;
    }

    const int metres = rte.distance(result, 1), seconds = rte.time(result, 1);
    const int highwayMetres = rte.highwayDistance(result, 1), highwaySeconds = rte.highwayTime(result, 1);
    std::uint64_t toll = 0;
    const auto* records = static_cast<const std::uint8_t*>(tolls);
    for (std::uint32_t r = 0; records && r < tollCount; ++r) {
        const std::uint8_t* p = records + r * kTollRecordBytes + kTollChargeOffset;
        toll += static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::printf("ovroute: distance %.1f km, time %d h %02d min\n", metres / 1000.0, seconds / 3600, seconds / 60 % 60);
    std::printf("ovroute: on highways %.1f km, %d h %02d min\n", highwayMetres / 1000.0, highwaySeconds / 3600,
                highwaySeconds / 60 % 60);
    std::printf("ovroute: toll %llu yen (%u toll sections)\n", static_cast<unsigned long long>(toll), tollCount);

    // The map around the route with the route overlay.
    plat::WNDCLASS wc;
    wc.lpfnWndProc = [](plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
        return plat::DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = "OvRoute";
    plat::RegisterClass(wc);
    plat::HWND window = plat::CreateWindow("OvRoute", "", plat::WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
    int status = 1;
    const int id = window ? OVMapSetWindow(window) : 0;
    if (id <= 0 || !OVMapSetPath(dataPath.c_str())) {
        std::fprintf(stderr, "ovroute: the map engine did not take the data path %s\n", dataPath.c_str());
    } else {
        double west = 180, east = 0, south = 90, north = 0;
        for (const Stop& s : kStops) {
            west = std::min(west, s.lon), east = std::max(east, s.lon);
            south = std::min(south, s.lat), north = std::max(north, s.lat);
        }
        OVMapSetScale(id, kScaleStep);
        OVMapSetCenter(id, bearingText('E', (west + east) / 2).c_str(), bearingText('N', (south + north) / 2).c_str());
        const int route = OVMapGetRouteID(id);
        for (const Stop& s : kStops) {
            RoutePointBlock point;
            std::memset(&point, 0, sizeof point);
            copyText(point.position.x, sizeof point.position.x, bearingText('E', s.lon));
            copyText(point.position.y, sizeof point.position.y, bearingText('N', s.lat));
            copyText(point.comment, sizeof point.comment, plat::Sjis(s.name));
            point.commentVisible = point.enabled = point.markerVisible = 1;
            OVMapSetRoutePoint(id, route, s.slot, &point);
        }
        if (!OVMapSetRouteResult(id, route, static_cast<const RouteResult*>(result), static_cast<int>(size))) {
            std::fprintf(stderr, "ovroute: the map engine refused the route result\n");
        } else {
            OVMapSetRouteVisible(id, route, 1);
            OVMapRefresh(id);
            std::vector<std::uint32_t> pixels;
            int w = 0, h = 0;
            std::error_code ec;
            fs::create_directories(outDir, ec);
            const fs::path file = fs::absolute(fs::path(outDir) / "route.png").lexically_normal();
            if (plat::GetWindowPixels(window, &pixels, &w, &h)) {
                plat::Dib dib = plat::Dib::Create(w, h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) dib.SetPixel(x, y, pixels[std::size_t(y) * w + x] & 0xFFFFFF);
                if (plat::WritePngFile(dib, file.string())) {
                    std::printf("ovroute: the route on the map at scale step %d: %s\n", kScaleStep, file.c_str());
                    status = 0;
                } else {
                    std::fprintf(stderr, "ovroute: cannot write %s\n", file.c_str());
                }
            }
        }
        OVMapDeleteLayer(id);
    }
    rte.freeResult(result, tolls);
    return status;
}
