// The hidden map copy: a disabled, invisible child window with a copy of a map instance.
#include <mutex>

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
    // A setter that answers 0 may only have found map data missing, which the picture shows;
    // any other result is a refusal.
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
    OVMapRefresh(copy);
    return true;
}

void CHideMapWnd::DestroyMapCopy() {
    if (mapId_) OVMapDeleteLayer(mapId_);
    mapId_ = 0;
    if (window_) plat::DestroyWindow(window_);
    window_ = nullptr;
}

}  // namespace qmv20
