// The persisted properties of the map view control, exchanged in their order.
#include <cstring>

#include "ctrl_util.h"
#include "ovfndctrl.h"
#include "ovmapctrl/server.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/traffic.h"
#include "platform/pictobj.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// The most user pictures a property set may ask for.
constexpr std::int32_t kMaxUserPictures = 4096;

}  // namespace

void CQMV20Ctrl::DoPropExchange(PropExchange& px) {
    Control::DoPropExchange(px);
    std::uint32_t version = 0;
    px.Version(version, 0x00020000);

    // The defaults are those of a new control.
    const Props d{};
    Props& p = p_;
    px.Bool("ToolboxVisible", p.toolboxVisible, d.toolboxVisible);
    px.Bool("MacroMapEnabled", p.macroMapEnabled, d.macroMapEnabled);
    px.Bool("FindEnabled", p.findEnabled, d.findEnabled);
    px.Bool("SetEnabled", p.setEnabled, d.setEnabled);
    px.Bool("PrintEnabled", p.printEnabled, d.printEnabled);
    px.Bool("MapActionEnabled", p.mapActionEnabled, d.mapActionEnabled);
    px.Bool("MapActionEnabledR", p.mapActionEnabledR, d.mapActionEnabledR);
    px.Bool("PinActionEnabled", p.pinActionEnabled, d.pinActionEnabled);
    px.Bool("PinActionEnabledR", p.pinActionEnabledR, d.pinActionEnabledR);
    px.Bool("PinActionListShow", p.pinActionListShow, d.pinActionListShow);
    px.Bool("LayerAbove", p.layerAbove, d.layerAbove);
    px.Long("ToolBoxPoint", p.toolboxPoint, d.toolboxPoint);
    px.Long("MapScroll", p.mapScroll, d.mapScroll);
    px.Long("ScrollWidth", p.scrollWidth, d.scrollWidth);
    px.Long("MousePointer", p.mousePointer, d.mousePointer);
    px.Long("MapScale", p.mapScale, d.mapScale);
    px.Long("DetailedRoadMap", p.detailedRoadMap, d.detailedRoadMap);

    // The data path: the engine's, or the one it finds; a stored path that does not hold the
    // data set gives way to the one the engine finds.
    char path[260] = {};
    if (OVMapGetPath(path) == 0) {
        std::memset(path, 0, sizeof path);
        if (OVMapInitPath(path) == 0) std::memset(path, 0, sizeof path);
    }
    px.String("MapDir", p.mapDir, Text(path, sizeof path));
    if (px.IsLoading()) TakeMapDir(p.mapDir);
    if (OVMapCheckPath(mapDirFolder_.c_str()) == 0) {
        char found[260] = {};
        if (OVMapInitPath(found) != 0) TakeMapDir(Text(found, sizeof found));
    }
    // The find data path: the find library's when it has one (whatever was stored), else the
    // data path. While the library keeps the folder that this control's relative text named,
    // the text stands for it.
    char findPath[kOvFndPathBytes] = {};
    const bool findHasPath = OVFndGetPath(findPath) == 1;
    const std::string libraryPath = Text(findPath, sizeof findPath);
    const bool textStands = findHasPath && libraryPath == findDataFolder_ && findDataFolder_ != p.findDataDir;
    const bool libraryWins = findHasPath && !textStands;
    const std::string findDefault = libraryWins ? libraryPath : textStands ? p.findDataDir : p.mapDir;
    px.String("FindDataDir", p.findDataDir, findDefault);
    if (libraryWins) p.findDataDir = libraryPath;
    if (px.IsLoading() || libraryWins) TakeFindDataDir(p.findDataDir);

    px.String("CenterX", p.centerX, d.centerX);
    px.String("CenterY", p.centerY, d.centerY);
    px.String("HomeX", p.homeX, d.homeX);
    px.String("HomeY", p.homeY, d.homeY);
    px.Long("Dir", p.dir, d.dir);
    px.Long("DirEx", p.dirEx, d.dirEx);
    px.Bool("DirVisible", p.dirVisible, d.dirVisible);
    px.Bool("ScaleVisible", p.scaleVisible, d.scaleVisible);
    px.Bool("DrawText", p.drawText, d.drawText);
    px.Bool("HomeVisible", p.homeVisible, d.homeVisible);
    px.Bool("AutoCommentDisp", p.autoCommentDisp, d.autoCommentDisp);
    px.Bool("MapShadowVisible", p.mapShadowVisible, d.mapShadowVisible);
    px.String("FindPrefList", p.findPrefList, d.findPrefList);
    px.Long("MapScaleEx", mapScaleEx_, 12800000);
    pinFont_.Exchange(px, "PinFont", DefaultFont(90000));
    mapFont_.Exchange(px, "MapFont", DefaultFont(90000));
    px.Bool("ErrorDialogShow", errorDialogShow_, true);
    px.Bool("FindPositionMarkVisible", findPositionMarkVisible_, true);
    px.Bool("MapServerUsed", p.mapServerUsed, d.mapServerUsed);
    px.String("MapServerURL", p.mapServerURL, d.mapServerURL);
    px.String("MapDownloadDir", p.mapDownloadDir, d.mapDownloadDir);
    px.Bool("MapDataCacheUsed", p.mapDataCacheUsed, d.mapDataCacheUsed);
    addressFont_.Exchange(px, "AddressFont", DefaultFont(80000));
    px.Bool("MapDataDownloadEnabled", p.mapDataDownloadEnabled, d.mapDataDownloadEnabled);
    px.Long("MapDownloadData", p.mapDownloadData, d.mapDownloadData);
    px.Bool("MapProxyNameUsed", p.mapProxyNameUsed, d.mapProxyNameUsed);
    px.String("MapProxyName", p.mapProxyName, d.mapProxyName);
    px.String("TrfServerURL", p.trfServerURL, d.trfServerURL);
    px.Bool("TrfServerUsed", p.trfServerUsed, d.trfServerUsed);
    px.Bool("TrfProxyNameUsed", p.trfProxyNameUsed, d.trfProxyNameUsed);
    px.String("TrfProxyName", p.trfProxyName, d.trfProxyName);

    // The user pictures: a count, then one key per picture.
    std::int32_t n = static_cast<std::int32_t>(pictures_.size());
    px.Long("UsrBmpCount", n, 0);
    if (px.IsLoading()) {
        pictures_.clear();
        if (n < 0 || n > kMaxUserPictures) n = 0;
        pictures_.resize(static_cast<std::size_t>(n));
    }
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        ExchangePicture(px, "ControlPicture" + std::to_string(i), pictures_[i]);

    // The proxy settings of the map data and traffic clients.
    OVMapSetProxyNameUsed(p.mapProxyNameUsed ? 1 : 0);
    OVMapSetProxyName(p.mapProxyName.c_str());
    OVTrfSetProxyNameUsed(p.trfProxyNameUsed ? 1 : 0);
    OVTrfSetProxyName(p.trfProxyName.c_str());

    // Server accounts: the passwords are read from older sets, never written.
    px.String("MapServerUserID", p.mapServerUserID, d.mapServerUserID);
    OVMapSetUserID(p.mapServerUserID.c_str());
    if (px.IsLoading()) px.Secret("MapServerPassword", p.mapServerPassword);
    OVMapSetPassword(p.mapServerPassword.c_str());
    px.String("TrfServerUserID", p.trfServerUserID, d.trfServerUserID);
    OVTrfSetUserID(p.trfServerUserID.c_str());
    if (px.IsLoading()) px.Secret("TrfServerPassword", p.trfServerPassword);
    OVTrfSetPassword(p.trfServerPassword.c_str());
}

}  // namespace qmv20
