// ovroute: the route step of the demo, done as a host does it. Creates the route control and a
// map view control by their ProgIDs in the headless container, links the map view to the route
// control, sets the route points from Tokyo station west to Setagaya on the route control,
// calculates the route there on the sample's route data, prints its distance, time, highway
// portion, the toll of an ordinary car and the first named crossings it passes as the control
// reports them, and writes the map view with the route drawn into a PNG file.
//
//   ovroute [--register LIBRARY]... [--out DIR] [DATA_PATH]
//   ovroute --help            what each option does, on standard output
//
// Each --register calls that control library's registration entry point first (the map view
// control's and the route control's libraries). DATA_PATH is the map data set and the route
// data path; it defaults to the installed data set of the registry store (the CD image, else the
// data directory). The picture is DIR/route.png (default: the current folder). Exit status 0
// when the route was calculated and drawn; 1, with a message, when the controls cannot be made,
// the data path holds no map or no route data, the calculation fails or the picture cannot be
// written (no picture is then left); 2 for a usage error. The command line's paths are UTF-8 and
// go to the controls in CP932 (a path without a CP932 form is refused with status 1); the
// controls' texts are printed in UTF-8.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dispatch.h"
#include "platform/error.h"
#include "platform/modal.h"
#include "platform/picture.h"
#include "platform/registry.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "demo_host.h"
#include "meaning/text_meaning.h"
#include "route_view.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

constexpr const char* kUsage = "usage: ovroute [--register LIBRARY]... [--out DIR] [DATA_PATH]\n";

int usage() {
    std::fputs(kUsage, stderr);
    std::fputs("(ovroute --help says more)\n", stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "\n"
        "The demo's route step: creates the route control (QMRT20.QMRT20Ctrl.1) and a map view control\n"
        "(QMV20.QMV20Ctrl.1) in a headless window, links them, calculates the route from Tokyo station to\n"
        "Setagaya on the route data of DATA_PATH, prints its distance, time, highway portion, toll and first\n"
        "named crossings, and writes the map with the route drawn into DIR/route.png.\n"
        "\n"
        "  --register LIBRARY  register a control library first (libQMV20.so, libQMRTV20.so); may be\n"
        "                      given more than once\n"
        "  --out DIR           where route.png goes (default: the current folder)\n"
        "  DATA_PATH           the map data set and route data path (default: the installed data set\n"
        "                      registered in the registry store; mksample --register image DIR registers\n"
        "                      the sample)\n"
        "  --help              this text\n"
        "\n"
        "Exit status 0 when the route was calculated and drawn; 1 when it was not (no picture is then left);\n"
        "2 for a command line it does not understand.\n",
        stdout);
    return 0;
}

using ovdemo::utf8;
std::string text(const Variant& v) {
    Variant t;
    if (FAILED(v.ChangeType(VT_BSTR, &t))) return {};
    return utf8(detail::Cp932OfBstr(t.bstr()).value_or(std::string()));
}

// A coordinate text: the hemisphere letter, degrees, a point, two digits each of minutes and
// seconds, and the hundredths of the second ("E139.460156").
std::string bearingText(char hemisphere, double degrees) {
    const long hundredths = std::lround(degrees * 360000.0);
    char t[32];
    std::snprintf(t, sizeof t, "%c%ld.%02ld%02ld%02ld", hemisphere, hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return t;
}

using ovdemo::callByName;
using ovdemo::putByName;

// The toll information of toll section `index` (0: the whole route) for the printed body kind.
struct Toll {
    std::int32_t charge = 0;
    std::string entrance, exit;
};
Toll tollOf(TestContainer& route, std::int32_t index) {
    const Variant info = route.Call("TollWayChargeInfo", {Variant::I4(ovdemo::kTollBodyKind), Variant::I4(index)});
    IDispatch* d = info.dispatch();
    if (!d) throw std::runtime_error("TollWayChargeInfo gave no object");
    return {callByName(d, "NormalCharge").i4(), text(callByName(d, "EnterName")), text(callByName(d, "ExitName"))};
}

// The crossings the route passes, as the route control lists them: their count and the first
// kRouteCrossingsShown with name and position.
void printCrossings(TestContainer& route) {
    const std::int32_t n = route.Call("GetCrossListData").i4();
    if (n < 0) throw std::runtime_error("GetCrossListData found no route");
    std::printf("ovroute: %d named crossings on the route\n", n);
    for (std::int32_t i = 0; i < n && i < ovdemo::kRouteCrossingsShown; ++i) {
        const Variant at = Variant::I4(i);
        std::printf("ovroute: crossing %d: %s (%s %s)\n", i + 1, text(route.Call("CrossName", {at})).c_str(),
                    text(route.Call("CrossX", {at})).c_str(), text(route.Call("CrossY", {at})).c_str());
    }
}

std::string hoursMinutes(std::int32_t seconds) {
    char t[32];
    std::snprintf(t, sizeof t, "%d h %02d min", seconds / 3600, seconds / 60 % 60);
    return t;
}

// The route step with both controls made; the exit status. `dataPath` and `fileKit` are CP932,
// as the controls and the picture writer take them; `file` is the picture's path of this machine.
int routeStep(TestContainer& map, TestContainer& route, const std::string& dataPath, const fs::path& file,
              const std::string& fileKit) {
    const std::string shownDataPath = utf8(dataPath);
    std::string doing = "starting the map view control";
    try {
        if (FAILED(map.InitNew()) || FAILED(map.Show(ovdemo::kRouteWidth, ovdemo::kRouteHeight)) ||
            FAILED(route.InitNew())) {
            std::fprintf(stderr, "ovroute: the controls did not start\n");
            return 1;
        }
        doing = "setting MapDir";
        map.Put("MapDir", Variant::Text(dataPath));
        if (map.Call("IsMapDirOK").ToBool() != true) {
            std::fprintf(stderr,
                         "ovroute: the map engine did not take the data path %s: it is neither the registered data "
                         "set nor the root of a CD-ROM drive%s (mksample --register image DIR registers the "
                         "sample)\n",
                         shownDataPath.c_str(), ovdemo::WhyRefused(dataPath).c_str());
            return 1;
        }
        std::printf("ovroute: data path %s\n", shownDataPath.c_str());

        doing = "setting RouteDataDir";
        route.Put("RouteDataDir", Variant::Text(dataPath));
        if (text(route.Get("RouteDataDir")).empty()) {
            const std::string why = ovdemo::WhyRefused(dataPath);
            std::fprintf(stderr,
                         "ovroute: no route data in %s: the route engine does not take it as its route data path%s, "
                         "so no route can be calculated there\n",
                         shownDataPath.c_str(),
                         why.empty() ? ": it is the registered data set, but without the route data folders "
                                       "00030000 and 00040000"
                                     : why.c_str());
            return 1;
        }
        std::printf("ovroute: route data path %s\n", text(route.Get("RouteDataDir")).c_str());

        doing = "linking the map view to the route control";
        map.Call("AddRouteLayer", {Variant::Dispatch(route.Dispatch())});
        const std::int32_t routeId = route.Call("GetRouteID", {Variant::Dispatch(map.Dispatch())}).i4();
        if (routeId <= 0) {
            std::fprintf(stderr, "ovroute: the map view did not link itself to the route control\n");
            return 1;
        }
        std::printf("ovroute: linked the map view to the route control (route layer %d)\n", routeId);

        doing = "setting the view";
        const std::string centreX = bearingText('E', ovdemo::kRouteCentreLon);
        const std::string centreY = bearingText('N', ovdemo::kRouteCentreLat);
        map.Put("CenterX", Variant::Text(centreX));
        map.Put("CenterY", Variant::Text(centreY));
        map.Put("MapScale", Variant::I4(ovdemo::kRouteStep));
        map.Put("Dir", Variant::I4(0));

        doing = "setting the route points";
        for (const ovdemo::RouteStop& s : ovdemo::kRouteStops) {
            const Variant v = route.Get("RoutePoint", {Variant::I4(s.slot)});
            IDispatch* p = v.dispatch();
            if (!p) throw std::runtime_error("RoutePoint gave no object");
            const std::string x = bearingText('E', s.lon), y = bearingText('N', s.lat);
            putByName(p, "X", Variant::Text(x));
            putByName(p, "Y", Variant::Text(y));
            putByName(p, "Com", Variant::Text(Sjis(s.place)));
            putByName(p, "ComVisible", Variant::Bool(true));
            putByName(p, "Enabled", Variant::Bool(true));
            std::printf("ovroute: %s %s %s (%s)\n", s.slot == 0 ? "start" : s.slot == 11 ? "goal " : "via  ", x.c_str(),
                        y.c_str(), s.place);
        }

        doing = "calculating";
        std::int32_t time = 0, distance = 0, highwayTime = 0, highwayDistance = 0, sections = 0;
        const std::int32_t rc =
            route
                .Call("CalcRouteSep", {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&highwayTime),
                                       Variant::RefI4(&highwayDistance), Variant::RefI4(&sections)})
                .i4();
        if (rc != 0) {
            std::fprintf(stderr, "ovroute: the route calculation failed (code %d: %s) on the route data of %s\n", rc,
                         rc == -100 ? "the engine found no route or could not read its data"
                         : rc == -1 ? "the control could not start the calculation"
                                    : "an error of the route server",
                         shownDataPath.c_str());
            return 1;
        }
        std::printf("ovroute: distance %.1f km, time %s\n", distance / 1000.0, hoursMinutes(time).c_str());
        std::printf("ovroute: on highways %.1f km, %s\n", highwayDistance / 1000.0, hoursMinutes(highwayTime).c_str());

        doing = "reading the toll";
        const std::int32_t tolls = route.Call("TollWayChargeCount", {Variant::I4(ovdemo::kTollBodyKind)}).i4();
        const Toll whole = tollOf(route, 0);
        if (tolls < 0) {
            std::printf("ovroute: toll not priced for an ordinary car (%s): no gate fits the route's ends\n",
                        ovdemo::kTollBodyName);
        } else {
            std::printf("ovroute: toll %d yen for an ordinary car (%s), %d toll sections\n", whole.charge,
                        ovdemo::kTollBodyName, tolls);
        }
        for (std::int32_t i = 1; i <= tolls; ++i) {
            const Toll t = tollOf(route, i);
            std::printf("ovroute: toll section %d: %s to %s, %d yen\n", i, t.entrance.c_str(), t.exit.c_str(),
                        t.charge);
        }

        doing = "reading the crossings";
        printCrossings(route);

        doing = "drawing";
        map.Repaint();
        const Dib shot = map.Snapshot();
        if (!shot) {
            std::fprintf(stderr, "ovroute: the map view gave no picture\n");
            return 1;
        }
        if (!WritePngFile(shot, fileKit)) {
            std::fprintf(stderr, "ovroute: cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("ovroute: the route on the map at scale step %d, centre %s %s: %s\n", ovdemo::kRouteStep,
                    centreX.c_str(), centreY.c_str(), file.c_str());
    } catch (const AutomationError& e) {
        std::fprintf(stderr, "ovroute: %s failed: %08X %s\n", doing.c_str(), static_cast<unsigned>(e.scode()),
                     ovtext::WithMeaning(e.description()).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovroute: %s failed: %s\n", doing.c_str(), e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines in order with stderr when piped
    std::vector<std::string> libraries;
    std::string outDir = ".", dataPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            return help();
        } else if (a == "--register" && i + 1 < argc) {
            libraries.push_back(argv[++i]);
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
    for (const std::string& library : libraries)
        if (!ovdemo::RegisterControlLibrary("ovroute", library, "control")) return 1;
    // The data path as the controls take it (CP932).
    if (!dataPath.empty()) {
        const auto kit = ovdemo::KitPath("ovroute", "the data path", dataPath);
        if (!kit) return 1;
        dataPath = *kit;
    } else {
        dataPath = ovdemo::InstalledDataPath();
    }
    if (dataPath.empty()) {
        std::fprintf(stderr,
                     "ovroute: no data path given and no installed data set registered: give the data set's "
                     "folder as DATA_PATH, or build and register the sample with mksample --register image DIR\n");
        return 1;
    }
    if (!ovdemo::DataFolderFits("ovroute", dataPath)) return 1;
    // The folder is made only once the kit can be given the picture's path.
    const fs::path file = fs::absolute(fs::path(outDir) / ovdemo::kRoutePng).lexically_normal();
    const auto fileKit = ovdemo::KitPath("ovroute", "the picture", file.string());
    if (!fileKit) return 1;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::remove(file, ec);  // a picture of an earlier run would pass for this run's

    ModalScript modal;  // message boxes are answered with their default and reported
    TestContainer map, route;
    for (auto [c, progId, what] : {std::tuple{&map, ovdemo::kMapProgId, "map view control"},
                                   std::tuple{&route, ovdemo::kRouteProgId, "route control"}}) {
        const HRESULT hr = c->Create(progId);
        if (FAILED(hr)) {
            std::fprintf(stderr, "ovroute: cannot create the %s %s (%08X); register its library with --register\n",
                         what, progId, static_cast<unsigned>(hr));
            return 1;
        }
        std::printf("ovroute: created the %s %s\n", what, progId);
    }
    const int status = routeStep(map, route, dataPath, file, *fileKit);
    if (status != 0) fs::remove(file, ec);
    for (const ModalScript::Record& r : modal.records())
        std::printf("ovroute: a control showed a message: %s\n", ovtext::WithMeaning(r.text).c_str());
    // The map view unlinks itself before the route control goes.
    try {
        if (route.Call("GetRouteID", {Variant::Dispatch(map.Dispatch())}).i4() > 0)
            map.Call("RemoveRouteLayer", {Variant::Dispatch(route.Dispatch())});
    } catch (const AutomationError&) {
    }
    map.Close();
    route.Close();
    return status;
}
