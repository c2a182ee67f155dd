// The find mark: a place the find and overview windows mark on the map, drawn as icon 276
// centred on it.
#include "find_mark_image.h"
#include "ovmapctrl/map.h"
#include "platform/picture.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

void CQMV20Ctrl::SetFindMark(bool shown, const std::string& x, const std::string& y) {
    findMarkShown_ = shown;
    findMarkX_ = x;
    findMarkY_ = y;
    InvalidateControl();
}

void CQMV20Ctrl::DrawFindMark(Dc& dc) {
    if (!findMarkShown_ || !findPositionMarkVisible_) return;
    std::int32_t x = 0, y = 0;
    if (!OVMapBearingToWin(mapId_, findMarkX_.c_str(), findMarkY_.c_str(), &x, &y)) return;
    static const Icon icon = ReadIcon({kFindMarkIcon, sizeof kFindMarkIcon});
    dc.DrawIcon(x - 16, y - 16, icon);
}

}  // namespace qmv20
