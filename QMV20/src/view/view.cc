// The map view control's view members: data path, centre, home, direction, scale, display
// switches, fonts, conversions between window points and bearing texts, jumping, scrolling and
// redrawing.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "ctrl_util.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "ovmapctrl/server.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/style.h"
#include "platform/dispatch.h"
#include "platform/gdi_objects.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/time.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// A number out-parameter of a script host: its value as a number when it holds one, else 0.
std::int32_t NumberIn(const Variant* v) {
    Variant t;
    if (v && SUCCEEDED(v->Value().ChangeType(VT_I4, &t))) return t.i4();
    return 0;
}

// The engine shows the view a move asked for: its scale step and direction, with the asked
// position at the centre of the drawn area (to the pixel).
bool ShowsJump(int id, const std::string& x, const std::string& y, std::int32_t scale, std::int32_t dir) {
    if (OVMapGetScale(id) != scale || OVMapGetDir(id) != dir) return false;
    int w = 0, h = 0;
    if (OVMapGetFormSize(id, &w, &h) == 0) return false;
    int wx = INT_MIN, wy = INT_MIN;
    OVMapBearingToWin(id, x.c_str(), y.c_str(), &wx, &wy);
    return wx != INT_MIN && wy != INT_MIN && std::abs(wx - w / 2) <= 1 && std::abs(wy - h / 2) <= 1;
}

}  // namespace

// ---- Data path, centre, home -----------------------------------------------------------------

// The getter answers the engine's data path when the engine has one, else the stored path. The
// stored path follows the engine's only while both hold the data set: a read never erases the
// stored path, nor replaces one that does not hold the data set (which IsMapDirOK and painting
// report) with one that does. A path the host gave relative to its current folder reached the
// engine as the folder it named then; while the engine keeps that folder, the host's text is
// answered.
std::string CQMV20Ctrl::GetMapDir() {
    char path[260] = {};
    if (OVMapGetPath(path) == 0 || path[0] == '\0') return p_.mapDir;
    std::string engine = Text(path, sizeof path);
    if (mapDirFolder_ != p_.mapDir) {
        if (engine == plat::WithoutTrailingSeparator(mapDirFolder_)) return p_.mapDir;
    }
    if (OVMapCheckPath(mapDirFolder_.c_str()) != 0 && OVMapCheckPath(engine.c_str()) != 0) TakeMapDir(engine);
    return engine;
}

void CQMV20Ctrl::TakeMapDir(const std::string& text) {
    p_.mapDir = text;
    mapDirFolder_ = FolderNamedBy(text);
}

void CQMV20Ctrl::SetMapDir(const plat::PathText& v) {
    RefuseUnkeptText(v);
    const std::string folder = FolderNamedBy(v);
    if (OVMapGetServerUsed() != 0)
        OVMapCheckPath(folder.c_str());
    else
        OVMapSetPath(folder.c_str());
    TakeMapDir(v);
    SetModifiedFlag();
}

// A text that the property set could not keep is refused as an invalid value, before anything
// changes.
void CQMV20Ctrl::RefuseUnkeptText(const std::string& v) {
    if (!PropertyBag::CanHoldText(v)) ThrowAutomationError(kScInvalidPropertyValue);
}

namespace {

// Sets one half of the engine's home: the other half is read back from the engine and passed on
// unchanged; the result is not tested.
void SetPairHalf(int id, int (*get)(int, char*, char*), int (*set)(int, const char*, const char*),
                 bool lon, const std::string& v) {
    char x[256] = {}, y[256] = {};
    get(id, x, y);
    set(id, lon ? v.c_str() : x, lon ? y : v.c_str());
}

// The engine's results of a redraw whose map data could not all be drawn: unreadable, missing,
// out of memory, too many meshes.
constexpr std::int32_t kResultDrawFirst = 1003;
constexpr std::int32_t kResultDrawLast = 1006;

// The view the map shows: its centre, scale step and direction; empty while it shows no view.
std::string ShownView(int id, char (&x)[256], char (&y)[256]) {
    if (OVMapGetCenter(id, x, y) == 0) {
        x[0] = y[0] = '\0';
        return {};
    }
    return std::string(x) + ' ' + y + ' ' + std::to_string(OVMapGetScale(id)) + ' ' +
           std::to_string(OVMapGetDirEx(id));
}

// The members that only read (the map, its data, the control's records), by name: they leave a
// waiting centre half waiting. Every other method moves, zooms, turns, scrolls, redraws or
// changes what the map holds, or may.
bool ReadsOnly(const std::string& name) {
    static const char* const kReads[] = {
        "GetBitMapHolder", "GetIconCount", "FirstLayer", "GetLayer", "GetLayerCount", "NextLayer",
        "GetUnit", "FirstUnit", "GetUnitCount", "NextUnit", "IsUnitCommentVisible",
        "GetCommentPoint", "GetPalColor", "GetViewColor", "GetViewVisible", "GetViewSymbol",
        "GetViewGaiku", "ColRowCheck", "PalID2ColRow", "GetViewKindListCount", "GetViewKindString",
        "GetViewIDListCount", "GetViewIDString", "WinToBearing", "BearingToWin", "GetViewRect",
        "HitCheckUnitByPoint", "HitCheckUnitByCircle", "GetHitUnit", "CopyClip", "SaveBmp",
        "SaveQMTable", "IsUnitSelect", "GetLastErr", "HitCheckUnitByPolygon", "IsMapDirOK",
        "GetFigArrowCrd", "GetCommentColor", "BearingToWinVbs", "WinToBearingVbs",
        "GetViewVisibleVbs", "GetViewSymbolVbs", "GetLayerVbs", "GetUnitVbs", "GetHitUnitVbs",
        "GetViewColorVbs", "GetViewGaikuVbs", "GetCommentPointVbs", "GetViewRectVbs",
        "GetCommentColorVbs", "GetLastErrVbs", "GetTrafficJamInfomation", "GetTrafficRegInfomation",
        "GetTrafficJamColor", "GetTrafficRegColor", "GetTrafficSAPAInfomation",
        "GetTrafficParkInfomation", "HitCheckTrfByPoint", "GetHitTrfInfomation",
    };
    for (const char* r : kReads)
        if (name == r) return true;
    return false;
}

}  // namespace

// A half set alone waits for its other half only until the next call that is not a read: a
// property read or a read-only method leaves it, the other half takes it (SetCentreHalf), any
// other member drops it before it runs.
void CQMV20Ctrl::MemberEntered(DISPID id, std::uint16_t flags) {
    if (!waitingHalf_.set) return;
    const Member* m = DispTable().Find(id);
    if (m == nullptr) return;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (m->method == nullptr) {
        if (!put) return;
        if (m->name == "CenterX" || m->name == "CenterY") return;
    } else if (ReadsOnly(m->name)) {
        return;
    }
    waitingHalf_ = WaitingHalf{};
}

// The other half comes from the centre the map shows, or from a half of the other axis that the
// host set alone just before and the map could not draw, which this half completes. A half that
// cannot be drawn with the centre shown waits for its other half in turn; a half that completed
// a pair never waits.
void CQMV20Ctrl::SetCentreHalf(bool lon, const std::string& v) {
    const WaitingHalf waiting = std::exchange(waitingHalf_, WaitingHalf{});
    char x[256] = {}, y[256] = {};
    const std::string at = ShownView(mapId_, x, y);
    const bool joins = waiting.set && waiting.lon != lon && waiting.at == at;
    const std::string other = joins ? waiting.text : std::string(lon ? y : x);
    const int r = lon ? OVMapSetCenter(mapId_, v.c_str(), other.c_str())
                      : OVMapSetCenter(mapId_, other.c_str(), v.c_str());
    const int result = r == 0 ? OVMapGetResult() : 0;
    const bool undrawn = result >= kResultDrawFirst && result <= kResultDrawLast;
    char ax[256] = {}, ay[256] = {};
    if (joins || !undrawn || ShownView(mapId_, ax, ay) != at) return;
    waitingHalf_ = WaitingHalf{true, lon, v, at};
}

void CQMV20Ctrl::SetCenterX(const std::string& v) {
    RefuseUnkeptText(v);
    SetCentreHalf(true, v);
    p_.centerX = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetCenterY(const std::string& v) {
    RefuseUnkeptText(v);
    SetCentreHalf(false, v);
    p_.centerY = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetHomeX(const std::string& v) {
    RefuseUnkeptText(v);
    SetPairHalf(mapId_, OVMapGetHome, OVMapSetHome, true, v);
    p_.homeX = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetHomeY(const std::string& v) {
    RefuseUnkeptText(v);
    SetPairHalf(mapId_, OVMapGetHome, OVMapSetHome, false, v);
    p_.homeY = v;
    SetModifiedFlag();
}

// ---- Direction ------------------------------------------------------------------------------

// Without a window there is no map to ask: the getters keep the stored direction rather than
// take the engine's refusal (0) as one.
std::int32_t CQMV20Ctrl::GetDir() {
    if (mapId_ != 0) p_.dir = OVMapGetDir(mapId_);
    return p_.dir;
}

std::int32_t CQMV20Ctrl::GetDirEx() {
    if (mapId_ != 0) p_.dirEx = OVMapGetDirEx(mapId_);
    return p_.dirEx;
}

void CQMV20Ctrl::SetDir(std::int32_t v) {
    if (OVMapSetDir(mapId_, v)) {
        p_.dir = v;
        p_.dirEx = OVMapGetDirEx(mapId_);
    } else {
        DownloadOnMissingData();
    }
    SetModifiedFlag();
}

void CQMV20Ctrl::SetDirEx(std::int32_t v) {
    if (OVMapSetDirEx(mapId_, v)) {
        p_.dirEx = v;
        p_.dir = OVMapGetDir(mapId_);
    } else {
        DownloadOnMissingData();
    }
    SetModifiedFlag();
}

void CQMV20Ctrl::SetDirVbs(std::int32_t v) {
    if (!OVMapSetDir(mapId_, v)) DownloadOnMissingData();
    p_.dir = v;
    SetModifiedFlag();
}

// ---- Display switches -----------------------------------------------------------------------

void CQMV20Ctrl::SetDirVisible(bool v) {
    OVMapSetDirVisible(mapId_, v ? 1 : 0);
    p_.dirVisible = v;
    FireEvent(kEvOnChangeDirComplete);
    SetModifiedFlag();
}

void CQMV20Ctrl::SetScaleVisible(bool v) {
    OVMapSetScaleVisible(mapId_, v ? 1 : 0);
    p_.scaleVisible = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetHomeVisible(bool v) {
    OVMapSetHomeVisible(mapId_, v ? 1 : 0);
    p_.homeVisible = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetDrawText(bool v) {
    OVMapSetDrawText(mapId_, v ? 1 : 0);
    p_.drawText = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetLayerAbove(bool v) {
    OVMapLayerAbove(mapId_, v ? 1 : 0);
    p_.layerAbove = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetScrollWidth(std::int32_t v) {
    OVMapSetScrollWidth(mapId_, v);
    p_.scrollWidth = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetMapShadowVisible(bool v) {
    if (v != p_.mapShadowVisible) {
        p_.mapShadowVisible = v;
        OVMapSetGaikuType(mapId_, v ? 2 : 0);
        OVMapRefresh(mapId_);
    }
    SetModifiedFlag();
}

void CQMV20Ctrl::SetDetailedRoadMap(std::int32_t v) {
    if (v == 0 || v == 1) {
        OVMapSetRoadMapType(mapId_, v);
        p_.detailedRoadMap = v;
    }
    SetModifiedFlag();
}

// ---- Scale ----------------------------------------------------------------------------------

// The denominator follows the engine's scale.
void CQMV20Ctrl::TakeScaleFromEngine() { mapScaleEx_ = OVMapGetScaleEx(mapId_); }

void CQMV20Ctrl::ScaleRefused() {
    const int result = OVMapGetResult();
    if (result != kResultMapDataMissing)
        ThrowCtrlError(kScInvalidPropertyValue, static_cast<std::uint32_t>(ResultToStringID(result)));
    StartMapDownload(result);
}

// A step the map could not draw leaves the view it shows, whose step is the one to read.
std::int32_t CQMV20Ctrl::ShownScale(std::int32_t asked) {
    return OVMapGetScaleEx(mapId_) != 0 ? OVMapGetScale(mapId_) : asked;
}

void CQMV20Ctrl::SetMapScale(std::int32_t v) {
    if (!OVMapSetScale(mapId_, v)) ScaleRefused();
    p_.mapScale = ShownScale(v);
    TakeScaleFromEngine();
    ScaleChanged();
    // A step the map could not draw left the view as it was: nothing changed to report.
    if (p_.mapScale != v) return;
    FireEvent(kEvOnChangeScaleComplete);
    SetModifiedFlag();
}

void CQMV20Ctrl::SetMapScaleEx(std::int32_t v) {
    // The denominator in the engine's range of int; a product beyond it is refused there.
    const std::int64_t wide = static_cast<std::int64_t>(v) * 100;
    const int denominator = static_cast<int>(std::clamp<std::int64_t>(wide, INT_MIN, INT_MAX));
    if (wide == mapScaleEx_) return;
    if (!OVMapSetScaleEx(mapId_, denominator)) ScaleRefused();
    const std::int32_t shown = OVMapGetScaleEx(mapId_);
    mapScaleEx_ = shown != 0 ? shown : denominator;
    p_.mapScale = OVMapGetScale(mapId_);
    ScaleChanged();
    if (mapScaleEx_ != denominator) return;
    FireEvent(kEvOnChangeScaleComplete);
    SetModifiedFlag();
}

// ---- Fonts ----------------------------------------------------------------------------------

void CQMV20Ctrl::SetFont(FontHolder& holder, IDispatch* font, const FontDesc& fallback,
                         int (*engineSet)(int, const LogFont*), bool engineMessage) {
    const FontDesc before = holder.Desc();
    holder.SetFont(font, fallback);
    const LogFont lf = holder.Object()->ToLogFont();
    if (engineSet == nullptr || engineSet(mapId_, &lf) != 0) {
        InvalidateControl();
        SetModifiedFlag();
        return;
    }
    // Refused: the property keeps its old font.
    const int result = OVMapGetResult();
    holder.Init(before);
    if (engineMessage)
        ThrowCtrlError(kScInvalidPropertyValue, static_cast<std::uint32_t>(ResultToStringID(result)));
    ThrowAutomationError(kScInvalidPropertyValue);
}

// The pin font: the engine draws the pins' comments with it.
void CQMV20Ctrl::SetPinFont(IDispatch* font) {
    SetFont(pinFont_, font, DefaultFont(90000), &OVMapSetPinFont, false);
}

void CQMV20Ctrl::SetMapFont(IDispatch* font) {
    SetFont(mapFont_, font, DefaultFont(90000), &OVMapSetFont, true);
}

void CQMV20Ctrl::SetAddressFont(IDispatch* font) {
    SetFont(addressFont_, font, DefaultFont(80000), &OVMapSetAddressFont, true);
}

// ---- Navigation -----------------------------------------------------------------------------

bool CQMV20Ctrl::TookMove(int r, const std::string& x, const std::string& y, std::int32_t scale,
                          std::int32_t dir) {
    if (r != 0) return true;
    const std::int32_t result = OVMapGetResult();
    if (result != kResultMapDataMissing || !ShowsJump(mapId_, x, y, scale, dir)) {
        ClearLastErr();
        SetLastErr(kScMapError, ResultToStringID(result), nullptr);
        return false;
    }
    StartMapDownload(result);
    return true;
}

void CQMV20Ctrl::ShownPlace(std::string* x, std::string* y, std::int32_t* scale) {
    char sx[256] = {}, sy[256] = {};
    const bool shown = OVMapGetCenter(mapId_, sx, sy) != 0;
    *x = shown ? std::string(sx) : p_.centerX;
    *y = shown ? std::string(sy) : p_.centerY;
    *scale = shown ? OVMapGetScale(mapId_) : p_.mapScale;
}

// The home and the centre move together; a move the map cannot show is refused as JumpMap
// refuses one, and the engine's home goes back to where it was.
bool CQMV20Ctrl::SetHomePosition(const std::string& x, const std::string& y) {
    char hx[256] = {}, hy[256] = {};
    const bool hadHome = OVMapGetHome(mapId_, hx, hy) != 0;
    const std::int32_t scale = OVMapGetScale(mapId_), dir = OVMapGetDir(mapId_);
    const int r = OVMapSetHomePosition(mapId_, x.c_str(), y.c_str());
    if (!TookMove(r, x, y, scale, dir)) {
        char nx[256] = {}, ny[256] = {};
        if (hadHome && (OVMapGetHome(mapId_, nx, ny) == 0 || std::string(nx) != hx || std::string(ny) != hy))
            OVMapSetHome(mapId_, hx, hy);
        return false;
    }
    p_.homeX = x;
    p_.centerX = x;
    p_.homeY = y;
    p_.centerY = y;
    OVMapRefresh(mapId_);
    return true;
}

// A jump the engine refuses (a centre outside the area, a scale or direction out of range, no
// map) or cannot draw is recorded and answered FALSE, and the stored view stays; missing map
// data starts a download and the view is taken. A view drawn with meshes missing is taken;
// one of which nothing could be drawn is not: the engine kept the view it showed.
bool CQMV20Ctrl::JumpMap(const std::string& x, const std::string& y, std::int32_t scale,
                         std::int32_t dir) {
    if (!TookMove(OVMapJump(mapId_, x.c_str(), y.c_str(), scale, dir), x, y, scale, dir)) return false;
    p_.centerX = x;
    p_.centerY = y;
    p_.mapScale = scale;
    TakeScaleFromEngine();
    ScaleChanged();
    return true;
}

void CQMV20Ctrl::Redraw() {
    OVMapRedraw(mapId_);
    InvalidateControl();
}

void CQMV20Ctrl::RefreshDraw() {
    if (OVMapRefresh(mapId_) == 0) DownloadOnMissingData();
    InvalidateControl();
}

void CQMV20Ctrl::ScrollMove(std::int32_t dir) {
    if (OVMapScroll(mapId_, dir) == 0) DownloadOnMissingData();
}

void CQMV20Ctrl::DrawRange(bool visible, const std::string& x, const std::string& y,
                           std::int32_t maxM, std::int32_t distM) {
    OVMapDrawRange(mapId_, x.c_str(), y.c_str(), maxM, distM, visible ? 1 : 0);
}

bool CQMV20Ctrl::IsMapDirOK() {
    if (OVMapGetServerUsed() != 0) return true;
    return OVMapCheckPath(mapDirFolder_.c_str()) != 0;
}

// ---- Conversions ----------------------------------------------------------------------------

bool CQMV20Ctrl::WinToBearing(std::int32_t winX, std::int32_t winY, std::string* x,
                              std::string* y) {
    char bx[16] = {}, by[16] = {};
    const int r = OVMapWinToBearing(mapId_, winX, winY, bx, by);
    *x = Text(bx, sizeof bx);
    *y = Text(by, sizeof by);
    return r != 0;
}

bool CQMV20Ctrl::WinToBearingVbs(std::int32_t winX, std::int32_t winY, Variant* x, Variant* y) {
    std::string sx, sy;
    const bool r = WinToBearing(winX, winY, &sx, &sy);
    *x = Variant::Text(sx);
    *y = Variant::Text(sy);
    return r;
}

bool CQMV20Ctrl::BearingToWin(const std::string& x, const std::string& y, std::int32_t* winX,
                              std::int32_t* winY) {
    return OVMapBearingToWin(mapId_, x.c_str(), y.c_str(), winX, winY) != 0;
}

bool CQMV20Ctrl::BearingToWinVbs(const std::string& x, const std::string& y, Variant* winX,
                                 Variant* winY) {
    std::int32_t wx = NumberIn(winX), wy = NumberIn(winY);
    const bool r = BearingToWin(x, y, &wx, &wy);
    *winX = Variant::I4(wx);
    *winY = Variant::I4(wy);
    return r;
}

void CQMV20Ctrl::GetViewRect(std::string* x1, std::string* y1, std::string* x2, std::string* y2) {
    int w = Extent().cx, h = Extent().cy;
    Rect rc{};
    if (Window() != nullptr && GetClientRect(Window(), &rc)) {
        w = rc.Width();
        h = rc.Height();
    }
    WinToBearing(0, h, x1, y1);
    WinToBearing(w, 0, x2, y2);
}

void CQMV20Ctrl::GetViewRectVbs(Variant* x1, Variant* y1, Variant* x2, Variant* y2) {
    std::string s[4];
    GetViewRect(&s[0], &s[1], &s[2], &s[3]);
    Variant* out[4] = {x1, y1, x2, y2};
    for (int i = 0; i < 4; ++i) *out[i] = Variant::Text(s[i]);
}

}  // namespace qmv20
