// The hidden map copy: a disabled, invisible child window with a copy of a map instance.
#include <mutex>

#include "../print/printmesh.h"
#include "export.h"
#include "ovmapctrl/map.h"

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

// The engine's results of a redraw whose map data could not all be drawn: unreadable, missing,
// out of memory, too many meshes.
constexpr int kResultUnreadable = 1003;
constexpr int kResultMissing = 1004;
constexpr int kResultListFull = 1006;

bool Undrawn(int result) { return result >= kResultUnreadable && result <= kResultListFull; }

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
        if (Undrawn(result)) return false;
        result_ = result;
        return true;
    };
    // Centre, scale step and direction are set together by one jump, before anything else
    // draws the copy: the copy shows no view until one with all three is drawn, by the retry
    // rule of every redraw. A denominator then takes the place of the step's own.
    const int step = denominator ? StepOfDenominator(denominator) : scaleStep;
    if (refused(OVMapJump(copy, centerX.c_str(), centerY.c_str(), step, direction)) ||
        (denominator && refused(OVMapSetScaleEx(copy, denominator))) ||
        refused(OVMapSetFormStart(copy, 0, 0)) || refused(OVMapSetFormSize(copy, width, height))) {
        return false;
    }
    OVMapSetScaleVisible(copy, scaleVisible ? 1 : 0);
    OVMapSetDirVisible(copy, dirVisible ? 1 : 0);
    if (OVMapRefresh(copy)) return true;
    // Data missing, unreadable or too much of it: the picture is the copy's when the copy shows
    // the view asked for (meshes drawn as missing, or left out beyond the list), and refused
    // when nothing of it could be drawn.
    const int result = OVMapGetResult();
    const std::int32_t shown = OVMapGetScaleEx(copy);
    OVMapGetResult();  // a copy without a view stores 1001 on the way
    if (shown != 0 && (denominator == 0 || shown == denominator)) return true;
    result_ = Undrawn(result) ? result : kResultMissing;
    return false;
}

void CHideMapWnd::DestroyMapCopy() {
    if (mapId_) OVMapDeleteLayer(mapId_);
    mapId_ = 0;
    if (window_) plat::DestroyWindow(window_);
    window_ = nullptr;
}

}  // namespace qmv20
