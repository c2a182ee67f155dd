// The persisted properties of the map view control, exchanged in their order.
#include <cstring>

#include "ovmapctrl/server.h"
#include "ovmapctrl/source.h"
#include "platform/pictobj.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

FontDesc DefaultFont(std::int64_t sizeCy) {
    return FontDesc{Sjis("ＭＳ ゴシック"), sizeCy, 400, 1, false, false, false};
}

std::string Text(const char* buf, std::size_t size) { return std::string(buf, strnlen(buf, size)); }

// The most user pictures a property set may ask for.
constexpr std::int32_t kMaxUserPictures = 4096;

}  // namespace

void CQMV20Ctrl::DoPropExchange(PropExchange& px) {
    Control::DoPropExchange(px);
    std::uint32_t version = 0;
    px.Version(version, 0x00020000);

    Props& p = p_;
    px.Bool("ToolboxVisible", p.toolboxVisible, false);
    px.Bool("MacroMapEnabled", p.macroMapEnabled, true);
    px.Bool("FindEnabled", p.findEnabled, true);
    px.Bool("SetEnabled", p.setEnabled, true);
    px.Bool("PrintEnabled", p.printEnabled, true);
    px.Bool("MapActionEnabled", p.mapActionEnabled, false);
    px.Bool("MapActionEnabledR", p.mapActionEnabledR, false);
    px.Bool("PinActionEnabled", p.pinActionEnabled, false);
    px.Bool("PinActionEnabledR", p.pinActionEnabledR, false);
    px.Bool("PinActionListShow", p.pinActionListShow, true);
    px.Bool("LayerAbove", p.layerAbove, false);
    px.Long("ToolBoxPoint", p.toolboxPoint, 0);
    px.Long("MapScroll", p.mapScroll, 0);
    px.Long("ScrollWidth", p.scrollWidth, 10);
    px.Long("MousePointer", p.mousePointer, 0);
    px.Long("MapScale", p.mapScale, 0);
    px.Long("DetailedRoadMap", p.detailedRoadMap, 0);

    // The data path: the engine's, or the one it finds; a stored path that does not hold the
    // data set gives way to the one the engine finds.
    char path[260] = {};
    if (OVMapGetPath(path) == 0) {
        std::memset(path, 0, sizeof path);
        if (OVMapInitPath(path) == 0) std::memset(path, 0, sizeof path);
    }
    px.String("MapDir", p.mapDir, Text(path, sizeof path));
    if (OVMapCheckPath(p.mapDir.c_str()) == 0) {
        char found[260] = {};
        if (OVMapInitPath(found) != 0) p.mapDir = Text(found, sizeof found);
    }
    // The find data path: the find library is not part of this system, so the default is the
    // data path.
    px.String("FindDataDir", p.findDataDir, p.mapDir);

    px.String("CenterX", p.centerX, "E139.4535129");
    px.String("CenterY", p.centerY, "N35.4045044");
    px.String("HomeX", p.homeX, "E139.4535129");
    px.String("HomeY", p.homeY, "N35.4045044");
    px.Long("Dir", p.dir, 0);
    px.Long("DirEx", p.dirEx, 0);
    px.Bool("DirVisible", p.dirVisible, true);
    px.Bool("ScaleVisible", p.scaleVisible, true);
    px.Bool("DrawText", p.drawText, false);
    px.Bool("HomeVisible", p.homeVisible, true);
    px.Bool("AutoCommentDisp", p.autoCommentDisp, true);
    px.Bool("MapShadowVisible", p.mapShadowVisible, true);
    px.String("FindPrefList", p.findPrefList, "");
    px.Long("MapScaleEx", mapScaleEx_, 12800000);
    pinFont_.Exchange(px, "PinFont", DefaultFont(90000));
    mapFont_.Exchange(px, "MapFont", DefaultFont(90000));
    px.Bool("ErrorDialogShow", errorDialogShow_, true);
    px.Bool("FindPositionMarkVisible", findPositionMarkVisible_, true);
    px.Bool("MapServerUsed", p.mapServerUsed, false);
    px.String("MapServerURL", p.mapServerURL, "");
    px.String("MapDownloadDir", p.mapDownloadDir, "C:\\");
    px.Bool("MapDataCacheUsed", p.mapDataCacheUsed, false);
    addressFont_.Exchange(px, "AddressFont", DefaultFont(80000));
    px.Bool("MapDataDownloadEnabled", p.mapDataDownloadEnabled, true);
    px.Long("MapDownloadData", p.mapDownloadData, 0);
    px.Bool("MapProxyNameUsed", p.mapProxyNameUsed, false);
    px.String("MapProxyName", p.mapProxyName, "");
    px.String("TrfServerURL", p.trfServerURL, "");
    px.Bool("TrfServerUsed", p.trfServerUsed, false);
    px.Bool("TrfProxyNameUsed", p.trfProxyNameUsed, false);
    px.String("TrfProxyName", p.trfProxyName, "");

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

    // The map data client's proxy settings. (The traffic client is not part of this system.)
    OVMapSetProxyNameUsed(p.mapProxyNameUsed ? 1 : 0);
    OVMapSetProxyName(p.mapProxyName.c_str());

    // Server accounts: the passwords are read from older sets, never written.
    px.String("MapServerUserID", p.mapServerUserID, "");
    OVMapSetUserID(p.mapServerUserID.c_str());
    if (px.IsLoading()) px.Secret("MapServerPassword", p.mapServerPassword);
    OVMapSetPassword(p.mapServerPassword.c_str());
    px.String("TrfServerUserID", p.trfServerUserID, "");
    if (px.IsLoading()) px.Secret("TrfServerPassword", p.trfServerPassword);
}

}  // namespace qmv20
