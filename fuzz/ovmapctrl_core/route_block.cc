// Route result blocks as a caller hands them to a map: the input is the block. It is decoded by
// the route overlay's reader, and a block that passes is kept by a route of a small map with
// crossing names shown and drawn.
#include <cstddef>
#include <cstdint>

#include "map_instance.h"
#include "map_scale.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/route.h"
#include "platform/win.h"
#include "route_block.h"

namespace {

plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(h, msg, wp, lp);
}

struct Map {
    int id = 0;
    int route = 0;
};

Map MapOnce() {
    static Map map = [] {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "RouteFuzz";
        plat::RegisterClass(wc);
        const plat::HWND w =
            plat::CreateWindow("RouteFuzz", "", plat::WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr);
        Map m;
        m.id = OVMapSetWindow(w);
        MapInstance* inst = MapCurrentInstance();
        inst->view.request.centreX = (5590 * 512 + 343) * 64;  // Tokyo station
        inst->view.request.centreY = (7540 * 512 + 445) * 64;
        inst->view.request.scaleStep = 6;  // points are skipped at this step
        inst->view.request.scaleDenominator = std::int32_t(MapScaleStepDenominator(6));
        m.route = OVMapGetRouteID(m.id);
        OVMapSetRouteVisible(m.id, m.route, 1);
        OVMapSetCrossPoint(m.id, m.route, 1);
        return m;
    }();
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RouteDecoded decoded;
    const int ok = RouteBlockDecode(data, size, &decoded);
    const Map m = MapOnce();
    if (size > 0 && size < (std::size_t(1) << 30)) {
        const int kept = OVMapSetRouteResult(m.id, m.route, reinterpret_cast<const RouteResult*>(data),
                                             int(size));
        if (kept != ok) __builtin_trap();
        if (kept) OVMapRefresh(m.id);
    }
    return 0;
}
