// The route control's persisted options: their defaults, range checks and exchange order, its
// appearance (its icon) and about box, its route points and its links to map views.
#include "qmrtv20/qmrtctrl.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/gdi_objects.h"
#include "platform/path.h"
#include "qmrtv20/aboutbox.h"
#include "qmrtv20/errors.h"
#include "qmrtv20/progress.h"

namespace qmrt {

using namespace plat;

namespace {

// Stores v when it lies in lo..hi; raises error 10002 with the range otherwise.
void InRange(std::int32_t& field, std::int32_t v, std::int32_t lo, std::int32_t hi) {
    if (v < lo || v > hi) Refuse(std::string(kTextRange) + "(" + std::to_string(lo) + "-" + std::to_string(hi) + ")");
    field = v;
}

// The calendar time of a 12-digit local time text; -1 when the text is not 12 digits or the
// conversion fails. Out-of-range fields carry over as the standard conversion does.
std::time_t TimeOfText(const std::string& t) {
    if (t.size() != 12) return -1;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    auto n = [&](std::size_t at, std::size_t len) { return std::stoi(t.substr(at, len)); };
    std::tm tm{};
    tm.tm_year = n(0, 4) - 1900;
    tm.tm_mon = n(4, 2) - 1;
    tm.tm_mday = n(6, 2);
    tm.tm_hour = n(8, 2);
    tm.tm_min = n(10, 2);
    tm.tm_sec = 0;
    tm.tm_isdst = 0;
    return std::mktime(&tm);
}

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M", &tm);
    return buf;
}

// The folder or file a path names from here (the data folder, the avoid-road list), as
// plat::AnchoredPath joins it; empty when it cannot be joined (the current folder unreadable, or
// a path the kit cannot write as itself), so that the path is refused as the map view's MapDir
// is, rather than kept relative and following later changes of the current folder.
std::string PathNamedBy(const std::string& path) { return plat::AnchoredPath(path).value_or(std::string()); }

// The longest data path the calculation request carries.
constexpr std::size_t kRoutePathMax = 259;

// The folder holds route data, and the request can carry its whole path.
bool RouteFolderUsable(const std::string& folder) {
    return !folder.empty() && folder.size() <= kRoutePathMax && OVRteCheckPath(folder.c_str()) == 1;
}

// The route data path the engine finds; empty when none.
std::string FoundDataPath() {
    char path[260] = {};
    if (OVRteInitPath(path) == 0) return {};
    path[sizeof path - 1] = '\0';
    return path;
}

}  // namespace

CQMRT20Ctrl::CQMRT20Ctrl() {
    SetInitialSize(32, 32);
    for (int i = 0; i < kSlots; ++i) {
        points_[static_cast<std::size_t>(i)] = ComPtr<CRTPT>::Adopt(new CRTPT(this, i));
        iconVisible_[static_cast<std::size_t>(i)] = true;
    }
    for (ComPtr<CRCPI>& s : sections_) s = ComPtr<CRCPI>::Adopt(new CRCPI);
    toll_ = ComPtr<CCHGINF>::Adopt(new CCHGINF);
}

CQMRT20Ctrl::~CQMRT20Ctrl() {
    CloseProgress();
    // A host may still hold a point: it no longer reaches this control.
    for (ComPtr<CRTPT>& p : points_) p->Orphan();
    // Nor does the toll information object: it answers with an error, never reading the result.
    toll_->Orphan();
    ReleaseResult();
    links_.clear();
}

bool CQMRT20Ctrl::OnSetExtent(Size& size) {
    size = Size{32, 32};
    return true;
}

void CQMRT20Ctrl::OnDraw(Dc& dc, const Rect& bounds, const Rect&) {
    if (const Icon& icon = ControlIcon()) dc.DrawIcon(bounds.left, bounds.top, icon);
}

void CQMRT20Ctrl::AboutBox() { ShowAboutBox(Window()); }

void CQMRT20Ctrl::DoPropExchange(PropExchange& px) {
    Control::DoPropExchange(px);
    std::uint32_t version = 0;
    px.Version(version, 0x00020000);
    // Loaded values go through the setters' checks: a value out of range keeps the default.
    auto ranged = [&](const char* key, std::int32_t& field, std::int32_t def, std::int32_t lo, std::int32_t hi) {
        std::int32_t v = field;
        px.Long(key, v, def);
        if (!px.IsLoading()) return;
        field = v >= lo && v <= hi ? v : def;
    };
    ranged("CalcMethod", calcMethod_, 1, 1, 2);
    px.Bool("ComVisible", comVisible_, false);
    ranged("Direction", direction_, 0, 0, 7);
    px.Bool("DirEffective", dirEffective_, true);
    px.Bool("Ferry", ferry_, false);
    px.Bool("InMapVisible", inMapVisible_, true);
    px.Bool("ProgressVisible", progressVisible_, false);
    ranged("StartingPt", startingPt_, 1, 1, 2);
    px.Bool("TallWay", tallWay_, true);
    px.Bool("NarrowWay", narrowWay_, false);
    px.String("RouteServerURL", routeServerUrl_, "");
    px.Bool("RouteServerUsed", routeServerUsed_, false);
    px.Bool("ProxyNameUsed", proxyNameUsed_, false);
    px.String("ProxyName", proxyName_, "");
    px.Bool("UseTallWay", useTallWay_, true);
    px.Bool("UseFerry", useFerry_, true);
    ranged("DrgsFlag", drgsFlag_, 0, 0, 3);
    ranged("TimeKind", timeKind_, 0, 0, 1);
    px.Bool("AvoidRoad", avoidRoad_, false);
    px.String("AvoidRoadFile", avoidRoadFile_, "C:\\ORVANDEL\\AvoidRoadFile.csv");
    if (px.IsLoading()) avoidRoadPath_ = PathNamedBy(avoidRoadFile_);
    ranged("UseDataKind", useDataKind_, 0, 0, 3);
    ranged("UseDataDetail", useDataDetail_, 1, 1, 4);
    ranged("TrfTime", trvTime_, 0, 0, 2);
    ranged("StartRoad", startRoad_, 0, 0, 2);
    ranged("GoalRoad", goalRoad_, 0, 0, 2);
    const std::string now = px.IsLoading() ? NowText() : std::string();
    px.String("Time", time_, now);
    if (px.IsLoading() && TimeOfText(time_) == -1) time_ = now;
    const std::string found = px.IsLoading() ? FoundDataPath() : std::string();
    px.String("RouteDataDir", routeDataDir_, found);
    if (px.IsLoading()) {
        routeDataFolder_ = PathNamedBy(routeDataDir_);
        if (!RouteFolderUsable(routeDataFolder_) && !found.empty()) {
            routeDataDir_ = found;
            routeDataFolder_ = PathNamedBy(found);
        }
    }
    px.String("RteServerUserID", rteServerUserId_, "");
    // The password is saved as an empty text; a set saved with one still loads it.
    // Loading leaves the route engine's login alone: it is process-wide, and another control may
    // have set it. Only the setters hand user and password to the route engine.
    px.Secret("RteServerPassword", rteServerPassword_, SecretSave::EmptyValue);
}

// ---- Properties ----

void CQMRT20Ctrl::SetCalcMethod(std::int32_t v) {
    InRange(calcMethod_, v, 1, 2);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetComVisible(bool v) {
    comVisible_ = v;
    for (ComPtr<CRTPT>& p : points_) p->StoreComVisible(v);
    for (int i = 0; i < kMapSlots; ++i) PushRoutePoint(i);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetDirection(std::int32_t v) {
    InRange(direction_, v, 0, 7);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetDirEffective(bool v) {
    dirEffective_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetFerry(bool v) {
    ferry_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetInMapVisible(bool v) {
    inMapVisible_ = v;
    ForLinks([&](CLinkMapDriver& l) { l.RouteResultVisibleInMap(v); });
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetProgressVisible(bool v) {
    progressVisible_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetStartingPt(std::int32_t v) {
    InRange(startingPt_, v, 1, 2);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetTallWay(bool v) {
    tallWay_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetRouteDataDir(const plat::PathText& v) {
    const std::string folder = PathNamedBy(v);
    const bool taken = RouteFolderUsable(folder);
    routeDataDir_ = taken ? static_cast<const std::string&>(v) : std::string();
    routeDataFolder_ = taken ? folder : std::string();
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetRouteServerUsed(bool v) {
    if (!AmbientUserMode()) return;
    routeServerUsed_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetNarrowWay(bool v) {
    narrowWay_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetUseTallWay(bool v) {
    useTallWay_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetUseFerry(bool v) {
    useFerry_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetDrgsFlag(std::int32_t v) {
    InRange(drgsFlag_, v, 0, 3);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetTimeKind(std::int32_t v) {
    InRange(timeKind_, v, 0, 1);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetTime(const std::string& v) {
    if (TimeOfText(v) == -1) Refuse(kTextRange);
    time_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetAvoidRoad(bool v) {
    avoidRoad_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetAvoidRoadFile(const plat::PathText& v) {
    avoidRoadFile_ = v;
    avoidRoadPath_ = PathNamedBy(v);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetUseDataKind(std::int32_t v) {
    if (v >= 0 && v <= 3) useDataKind_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetUseDataDetail(std::int32_t v) {
    if (v >= 1 && v <= 4) useDataDetail_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetRouteServerURL(const std::string& v) {
    if (!AmbientUserMode()) return;
    routeServerUrl_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetProxyNameUsed(bool v) {
    if (!AmbientUserMode()) return;
    proxyNameUsed_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetProxyName(const std::string& v) {
    if (!AmbientUserMode()) return;
    proxyName_ = v;
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetTrvTime(std::int32_t v) {
    InRange(trvTime_, v, 0, 2);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetStartRoad(std::int32_t v) {
    InRange(startRoad_, v, 0, 2);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetGoalRoad(std::int32_t v) {
    InRange(goalRoad_, v, 0, 2);
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetRteServerUserID(const std::string& v) {
    if (!AmbientUserMode()) return;
    rteServerUserId_ = v;
    OVRteSetUserID(v.c_str());
    SetModifiedFlag();
}

void CQMRT20Ctrl::SetRteServerPassword(const std::string& v) {
    if (!AmbientUserMode()) return;
    rteServerPassword_ = v;
    OVRteSetPassword(v.c_str());
    SetModifiedFlag();
}

// ---- Route points ----

std::size_t CQMRT20Ctrl::Slot(std::int32_t index) const {
    if (index < 0 || index >= kSlots) Refuse(std::string(kTextIndex) + "(0-" + std::to_string(kSlots - 1) + ")");
    return static_cast<std::size_t>(index);
}

Variant CQMRT20Ctrl::GetRoutePoint(std::int32_t index) { return Variant::Dispatch(points_[Slot(index)].get()); }

bool CQMRT20Ctrl::ShowRoutePoint(std::int32_t index, bool visible) {
    iconVisible_[Slot(index)] = visible;
    PushRoutePoint(index);
    return true;
}

bool CQMRT20Ctrl::IsRoutePointVisible(std::int32_t index) { return iconVisible_[Slot(index)]; }

std::int32_t CQMRT20Ctrl::GetRoutePtCount() {
    const int n = routeServerUsed_ ? kSlots : kMapSlots;
    std::int32_t count = 0;
    for (int i = 0; i < n; ++i) count += points_[static_cast<std::size_t>(i)]->Enabled() ? 1 : 0;
    return count;
}

void CQMRT20Ctrl::PushRoutePoint(int slot) {
    if (slot < 0 || slot >= kMapSlots) return;
    const std::size_t s = static_cast<std::size_t>(slot);
    const RoutePointBlock b = points_[s]->Block(iconVisible_[s]);
    ForLinks([&](CLinkMapDriver& l) { l.SetRoutePointInMap(slot, b); });
}

void CQMRT20Ctrl::ClearRoute() {
    for (std::size_t i = 0; i < points_.size(); ++i) {
        points_[i]->Reset();
        iconVisible_[i] = true;
    }
    ZeroSectionFigures();
    inMapVisible_ = true;
    ReleaseResult();
    ForLinks([&](CLinkMapDriver& l) {
        for (int i = 0; i < kMapSlots; ++i)
            l.SetRoutePointInMap(i, points_[static_cast<std::size_t>(i)]->Block(true));
        l.SetRouteResultInMap(nullptr, 0);
        l.RouteResultVisibleInMap(true);
    });
}

// ---- Map links ----

CLinkMapDriver* CQMRT20Ctrl::FindLink(IDispatch* map) const {
    for (const auto& l : links_)
        if (l->Map() == map) return l.get();
    return nullptr;
}

void CQMRT20Ctrl::SetLinkMap(IDispatch* map) {
    if (!map) ThrowAutomationError(E_INVALIDARG);
    if (FindLink(map)) Refuse(kTextRegistered);
    links_.push_back(std::make_shared<CLinkMapDriver>(map));
    SetModifiedFlag();
}

std::int32_t CQMRT20Ctrl::GetRouteID(IDispatch* map) {
    const CLinkMapDriver* l = FindLink(map);
    return l ? l->RouteId() : -1;
}

bool CQMRT20Ctrl::SetRouteID(IDispatch* map, std::int32_t routeId) {
    std::shared_ptr<CLinkMapDriver> link;
    for (const auto& l : links_)
        if (l->Map() == map) link = l;
    if (!link) return false;
    link->SetRouteId(routeId);
    for (int i = 0; i < kMapSlots; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        link->SetRoutePointInMap(i, points_[s]->Block(iconVisible_[s]));
    }
    link->SetRouteResultInMap(result_, resultSize_);
    link->RouteResultVisibleInMap(inMapVisible_);
    return true;
}

void CQMRT20Ctrl::DeleteLinkMap(IDispatch* map) {
    for (auto it = links_.begin(); it != links_.end(); ++it) {
        if ((*it)->Map() == map) {
            links_.erase(it);
            return;
        }
    }
}

}  // namespace qmrt
