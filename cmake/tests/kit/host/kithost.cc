// kithost: a host program built against the installed kit alone (its headers, libraries and
// package files). It makes a map on a headless window through the map engine's exports, reads
// the result codes of a map not drawn yet and of an unknown map, deletes the map, and asks the
// route engine about a data path that is not installed. Prints what it saw; exit status 0 when
// every answer was the expected one.
#include <cstdio>

#include "ovmapctrl/map.h"
#include "ovrtectrl.h"
#include "platform/win.h"

namespace {

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

int failures = 0;

void Expect(const char* what, long got, long want) {
    std::printf("kithost: %s = %ld%s\n", what, got, got == want ? "" : " (unexpected)");
    if (got != want) ++failures;
}

}  // namespace

int main() {
    plat::WNDCLASS wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "KitHost";
    if (plat::RegisterClass(wc) == 0) {
        std::fprintf(stderr, "kithost: cannot register a window class\n");
        return 1;
    }
    plat::HWND window = plat::CreateWindow("KitHost", "", plat::WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "kithost: cannot create a window\n");
        return 1;
    }
    const int id = OVMapSetWindow(window);
    std::printf("kithost: map id %d\n", id);
    if (id <= 0) return 1;
    Expect("selected map", OVMapGetSelectLayer(), id);
    Expect("map window is ours", OVMapGetWindow(id) == window, 1);
    Expect("scale before the first redraw", OVMapGetScale(id), 0);
    Expect("its result", OVMapGetResult(), 1001);
    Expect("scale of an unknown map", OVMapGetScale(id + 100), 0);
    Expect("its result", OVMapGetResult(), 1002);
    Expect("delete the map", OVMapDeleteLayer(id), 1);
    Expect("delete it again", OVMapDeleteLayer(id), 0);
    Expect("route data path not installed", OVRteCheckPath("C:\\NOWHERE"), 0);
    plat::DestroyWindow(window);
    std::printf("kithost: %s\n", failures == 0 ? "every answer as expected" : "some answers unexpected");
    return failures == 0 ? 0 : 1;
}
