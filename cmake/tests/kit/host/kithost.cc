// kithost: a host program built against the installed kit alone (its headers, libraries, tools and
// package files). It makes a map on a headless window through the map engine's exports and reads
// the result codes of a map not drawn yet and of an unknown map. Given the folder of a data set
// registered as the installed one (mksample --register) and the control libraries registered
// (ovcontainer --register), it then does what an application does with the kit: creates the map
// view control and the route control by their ProgIDs in the headless container, draws the map
// around Tokyo station, calculates a route to Setagaya, and finds a place by name with the search
// library. Prints what it saw; exit status 0 when every answer was the expected one. The folder
// comes from the command line in UTF-8 and goes to the kit in CP932.
//
//   kithost [DATA_SET_FOLDER]
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "ovmapctrl/map.h"
#include "ovrtectrl.h"
#include "platform/modal.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qm_srch/search.h"

namespace {

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

int failures = 0;

void Expect(const char* what, long got, long want) {
    std::printf("kithost: %s = %ld%s\n", what, got, got == want ? "" : " (unexpected)");
    if (got != want) ++failures;
}

// The engines' exports on a window of the host's own.
void EngineExports() {
    plat::WNDCLASS wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "KitHost";
    plat::HWND window = plat::RegisterClass(wc) != 0
                            ? plat::CreateWindow("KitHost", "", plat::WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr)
                            : nullptr;
    if (window == nullptr) {
        std::printf("kithost: cannot create a window (unexpected)\n");
        ++failures;
        return;
    }
    const int id = OVMapSetWindow(window);
    Expect("map made", id > 0, 1);
    Expect("scale before the first redraw", OVMapGetScale(id), 0);
    Expect("its result", OVMapGetResult(), 1001);
    Expect("scale of an unknown map", OVMapGetScale(id + 100), 0);
    Expect("its result", OVMapGetResult(), 1002);
    Expect("delete the map", OVMapDeleteLayer(id), 1);
    Expect("route data path not installed", OVRteCheckPath("C:\\NOWHERE"), 0);
    plat::DestroyWindow(window);
}

// Coordinates are texts of degrees, then minutes, seconds and hundredths two digits each:
// "E139.460156" is 139 degrees 46' 01.56".
void Controls(const std::string& dataSet) {
    using plat::Variant;
    plat::ModalScript modal;  // a message box is answered with its default and counted a failure
    plat::TestContainer map, route;
    Expect("map view control created", plat::SUCCEEDED(map.Create("QMV20.QMV20Ctrl.1")), 1);
    Expect("route control created", plat::SUCCEEDED(route.Create("QMRT20.QMRT20Ctrl.1")), 1);
    if (failures) return;
    map.InitNew();
    map.Show(480, 360);
    route.InitNew();
    try {
        map.Put("MapDir", Variant::Text(dataSet));
        Expect("the map view takes the data set", map.Call("IsMapDirOK").ToBool() == true, 1);
        map.Put("CenterX", Variant::Text("E139.460156"));
        map.Put("CenterY", Variant::Text("N35.405312"));
        map.Put("MapScale", Variant::I4(9));
        map.Repaint();
        const plat::Dib shot = map.Snapshot();
        std::set<std::uint32_t> colours;
        for (int y = 0; shot && y < shot.Height(); y += 4)
            for (int x = 0; x < shot.Width(); x += 4) colours.insert(shot.Pixel(x, y));
        Expect("the map has many colours", colours.size() >= 8, 1);

        route.Put("RouteDataDir", Variant::Text(dataSet));
        const char* points[][2] = {{"E139.460156", "N35.405312"}, {"E139.393600", "N35.382400"}};
        for (int k = 0; k < 2; ++k) {
            plat::DispatchDriver p = plat::DispatchDriver::Borrowing(
                route.Get("RoutePoint", {Variant::I4(k == 0 ? 0 : 11)}).dispatch());
            p.PutByName("X", {Variant::Text(points[k][0])});
            p.PutByName("Y", {Variant::Text(points[k][1])});
            p.PutByName("Enabled", {Variant::Bool(true)});
        }
        std::int32_t time = 0, distance = 0, highwayTime = 0, highwayDistance = 0, sections = 0;
        const std::int32_t rc =
            route
                .Call("CalcRouteSep", {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&highwayTime),
                                       Variant::RefI4(&highwayDistance), Variant::RefI4(&sections)})
                .i4();
        Expect("route calculated", rc, 0);
        std::printf("kithost: route of %d m in %d s\n", distance, time);
        Expect("the route is longer than the straight line (10.7 km)", distance > 10700, 1);
    } catch (const plat::AutomationError& e) {
        std::printf("kithost: a control raised %08X (unexpected)\n", static_cast<unsigned>(e.scode()));
        ++failures;
    }
    Expect("message boxes shown", static_cast<long>(modal.records().size()), 0);
    map.Close();
    route.Close();
}

// Texts cross the search library's exports as CP932.
void Search(const std::string& dataSet) {
    Expect("search started", OwSrchInit((dataSet + "/").c_str(), (dataSet + "/data/").c_str()), 0);
    std::string query = plat::Utf8ToCp932("丸の内1丁目").value_or("");
    char name[1024] = {}, e[16] = {}, n[16] = {};
    Expect("places found by name", SearchPlaceName(query.data()) == 1, 1);
    Expect("first place", GetPlaceNameList(0, name), 1);
    Expect("its position", GetPlaceBearing(name, e, n), 1);
    std::printf("kithost: found %s at %s %s\n", plat::Cp932ToUtf8(name).value_or("?").c_str(), e, n);
    QmsrchEnd();
}

}  // namespace

int main(int argc, char** argv) {
    EngineExports();
    if (argc > 1) {
        const std::optional<std::string> dataSet = plat::Utf8PathToCp932(argv[1]);
        Expect("the folder's path crosses to CP932 as itself", dataSet.has_value(), 1);
        if (dataSet) {
            Controls(*dataSet);
            Search(*dataSet);
        }
    }
    std::printf("kithost: %s\n", failures == 0 ? "every answer as expected" : "some answers unexpected");
    return failures == 0 ? 0 : 1;
}
