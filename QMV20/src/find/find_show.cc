// The control's find member: the find dialog over the control's view, and the move of the map
// to the chosen place.
#include "find_dlg.h"
#include "find_library.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "ovmapctrl/style.h"
#include "platform/path.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

namespace {
constexpr plat::DISPID kEvOnFindComplete = 6;
}  // namespace

// A relative folder is joined to the current folder when it is set (or loaded), so that a later
// change of the current folder does not move it; one that cannot be joined (the current folder
// has no CP932 name) names no folder, as MapDir's is refused.
void CQMV20Ctrl::TakeFindDataDir(const std::string& text) {
    p_.findDataDir = text;
    findDataFolder_ = plat::AnchoredPath(text).value_or(std::string());
}

void CQMV20Ctrl::SetFindDataDir(const plat::PathText& v) {
    const std::string folder = plat::AnchoredPath(v).value_or(std::string());
    (findLibrary_ != nullptr ? *findLibrary_ : DefaultFindLibrary()).SetPath(folder);
    TakeFindDataDir(v);
    SetModifiedFlag();
}

void CQMV20Ctrl::SetFindPrefList(const std::string& v) {
    if (v == p_.findPrefList) return;
    p_.findPrefList = v;
    SetModifiedFlag();
}

bool CQMV20Ctrl::ShowFind(const std::string& sGenre) {
    FindParams params;
    params.library = findLibrary_ != nullptr ? findLibrary_ : &DefaultFindLibrary();
    params.dataDir = findDataFolder_;
    params.genre = sGenre;
    params.prefList = p_.findPrefList;
    ShownPlace(&params.centerX, &params.centerY, &params.scale);  // the preview opens on it
    params.direction = p_.dir;
    params.shadow = p_.mapShadowVisible;
    params.sourceMap = mapId_;
    OVMapGetFont(mapId_, &params.textFont);
    OVMapGetPinFont(mapId_, &params.pinFont);
    OVMapGetAddressFont(mapId_, &params.addressFont);
    AddFindResources();
    int result = plat::IDCANCEL;
    {
        C_FindDlg dlg(params);
        result = dlg.DoModal(Window());
    }
    OVMapSetHomeVisible(mapId_, p_.homeVisible ? 1 : 0);
    if (result != plat::IDOK) return false;
    // The map moves to the place at its scale and direction; a place it cannot show is
    // refused, as JumpMap refuses one, and nothing changes.
    const std::int32_t scale = OVMapGetScale(mapId_), dir = OVMapGetDir(mapId_);
    if (!TookMove(OVMapSetCenter(mapId_, params.x.c_str(), params.y.c_str()), params.x, params.y, scale, dir))
        return false;
    p_.centerX = params.x;
    p_.centerY = params.y;
    SetFindMark(true, params.x, params.y);
    FireEvent(kEvOnFindComplete, params.firstLevel, params.genreShown, params.placeName, params.x, params.y);
    InvalidateControl();
    return true;
}

}  // namespace qmv20
