// The hidden map copy: a disabled, invisible child window with a copy of a map instance.
#include <mutex>

#include "../print/printmesh.h"
#include "export.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/style.h"

namespace qmv20 {

namespace {

constexpr plat::UINT kWsThickFrame = 0x00040000;
constexpr plat::LONG_PTR kHideMapWndId = 6200;
constexpr const char* kHideMapWndClass = "QMV20HideMapWnd";

void RegisterHideMapWndClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = plat::DefWindowProc;
        wc.lpszClassName = kHideMapWndClass;
        plat::RegisterClass(wc);
    });
}

// The step the engine draws a denominator at: the step whose range (below the next larger
// step's denominator, down to its own) holds it.
int StepOfDenominator(std::int32_t denominator) {
    for (int i = 0; i + 1 < kPrintScaleSteps; ++i) {
        if (ScaleDenominator(i + 1) < denominator && denominator <= ScaleDenominator(i)) return i;
    }
    return kPrintScaleSteps - 1;
}

// Whether a scale step draws data of level 4 or 5: steps 9 to 16, and from step 7 with the road
// map type that uses level-4 data there. Taken from what the copy was asked to show: the view
// it holds may be none at all (the copy of a map whose last move failed shows nothing).
bool DetailedLevel(int map, int step) {
    return step >= 9 || (step >= 7 && OVMapGetRoadMapType(map) == 1);
}

}  // namespace

bool CHideMapWnd::CreateMapCopy(std::int32_t source, std::int32_t width, std::int32_t height,
                                const std::string& centerX, const std::string& centerY,
                                std::int32_t scaleStep, std::int32_t direction,
                                bool scaleVisible, bool dirVisible, std::int32_t denominator) {
    DestroyMapCopy();
    result_ = 0;
    RegisterHideMapWndClass();
    window_ = plat::CreateWindow(kHideMapWndClass, "HideMapWnd",
                                 plat::WS_CHILD | plat::WS_DISABLED | kWsThickFrame, 0, 0, width,
                                 height, parent_, nullptr);
    if (!window_) return false;
    plat::SetWindowLongPtr(window_, plat::GWLP_ID, kHideMapWndId);
    const int copy = OVMapCopyWindow(window_, source);
    if (copy <= 0) return false;
    mapId_ = copy;
    // A setter that answers 0 may only have found map data missing on the way; the final
    // drawing decides. Any other result is a refusal.
    auto refused = [this](int answer) {
        if (answer) return false;
        const int result = OVMapGetResult();
        if (result >= 1003 && result <= 1006) return false;
        result_ = result;
        return true;
    };
    OVMapSetFormStart(copy, 0, 0);
    if (refused(OVMapSetFormSize(copy, width, height)) ||
        refused(OVMapSetCenter(copy, centerX.c_str(), centerY.c_str())) ||
        refused(denominator ? OVMapSetScaleEx(copy, denominator)
                            : OVMapSetScale(copy, scaleStep)) ||
        refused(OVMapSetDir(copy, direction))) {
        return false;
    }
    OVMapSetScaleVisible(copy, scaleVisible ? 1 : 0);
    OVMapSetDirVisible(copy, dirVisible ? 1 : 0);
    if (OVMapRefresh(copy)) return true;
    const int result = OVMapGetResult();
    if (result < 1003 || result > 1006) {
        result_ = result;
        return false;
    }
    // Data missing or unreadable. From the map data server, and at the coarse data levels,
    // the picture shows the missing meshes as missing. From a data set at data levels 4 and 5
    // the engine, after its coarser attempts, draws nothing and keeps the picture it had,
    // which shows another place: that copy is refused. Too many meshes only leaves the surplus
    // undrawn.
    const int step = denominator ? StepOfDenominator(denominator) : scaleStep;
    if (result == 1006 || OVMapGetServerUsed() != 0 || !DetailedLevel(copy, step)) return true;
    result_ = result;
    return false;
}

void CHideMapWnd::DestroyMapCopy() {
    if (mapId_) OVMapDeleteLayer(mapId_);
    mapId_ = 0;
    if (window_) plat::DestroyWindow(window_);
    window_ = nullptr;
}

}  // namespace qmv20
