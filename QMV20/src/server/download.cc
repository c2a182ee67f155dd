// The map view control's server settings and the download of missing map data: the settings
// the engine's server clients take, the start of a download, the redraws as blocks arrive, the
// two download events, and the messages of both server clients.
#include <cstdlib>

#include "ovmapctrl/map.h"
#include "ovmapctrl/server.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/traffic.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/time.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// MapDataDownloadComplete's status of a map data client's result: 0 success, 1 the block is
// not on the server, 2 cancelled, 3 and 4 the server's refusals, 5 any other failure (the
// network, memory, an answer without a body, or a status this control does not know).
std::int32_t DownloadStatus(WPARAM result) {
    switch (static_cast<std::int32_t>(result)) {
    case 0:
    case 1000: return 0;
    case 1003: return 1;
    case 4001: return 3;
    case 4002: return 2;
    case 4003: return 4;
    default: return 5;
    }
}

// Split downloads redraw at once when the queue is empty or holds a multiple of this many
// requests, else at most once per kSplitRedrawMs of the platform's tick count (which tests
// drive with a manual clock).
constexpr std::int32_t kSplitRedrawBatch = 16;
constexpr std::uint32_t kSplitRedrawMs = 2500;

}  // namespace

std::string DefaultDownloadDir() {
    std::string base;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.cache";
    } else {
        base = "/tmp";
    }
    // The environment's folders are the system's UTF-8; the control's are CP932.
    return plat::Utf8PathToCp932(base + "/orvandel/download").value_or(std::string());
}

// ---- Server settings -------------------------------------------------------------------------

template <class T>
void CQMV20Ctrl::SetServerSetting(T& member, const T& v, bool taken) {
    if (taken) member = v;
    SetModifiedFlag();
}

void CQMV20Ctrl::SetMapServerUsed(bool v) {
    if (!AmbientUserMode()) return;
    if (v != p_.mapServerUsed) {
        if (OVMapSetServerUsed(mapId_, v ? 1 : 0) == 0) return;
        if (OVMapGetServerUsed() == 0) OVMapSetPath(mapDirFolder_.c_str());
        p_.mapServerUsed = v;
    }
    SetModifiedFlag();
}

void CQMV20Ctrl::GiveSavedServerSettings() {
    if (!AmbientUserMode() || !p_.mapServerUsed) return;
    if (!p_.mapServerURL.empty()) OVMapSetServerURL(p_.mapServerURL.c_str());
    // A map the engine refuses to take from the server is not reported as using it.
    if (OVMapSetServerUsed(mapId_, 1) == 0) p_.mapServerUsed = false;
}

void CQMV20Ctrl::SetMapServerURL(const std::string& v) {
    if (!AmbientUserMode()) return;
    SetServerSetting(p_.mapServerURL, v, OVMapSetServerURL(v.c_str()) != 0);
}

// The cache is written later, from the download's threads: a relative folder is joined to the
// current folder now, and one that cannot be joined is refused as the engine's refusal is.
void CQMV20Ctrl::SetMapDownloadDir(const plat::PathText& v) {
    if (!AmbientUserMode()) return;
    const std::optional<std::string> folder = plat::AnchoredPath(v);
    SetServerSetting<std::string>(p_.mapDownloadDir, v, folder && OVMapSetCachePath(folder->c_str()) != 0);
}

void CQMV20Ctrl::SetMapDataCacheUsed(bool v) {
    if (!AmbientUserMode()) return;
    SetServerSetting(p_.mapDataCacheUsed, v, OVMapSetCacheUsed(v ? 1 : 0) != 0);
}

void CQMV20Ctrl::SetMapProxyNameUsed(bool v) {
    if (!AmbientUserMode()) return;
    OVMapSetProxyNameUsed(v ? 1 : 0);
    SetServerSetting(p_.mapProxyNameUsed, v, true);
}

void CQMV20Ctrl::SetMapProxyName(const std::string& v) {
    if (!AmbientUserMode()) return;
    OVMapSetProxyName(v.c_str());
    SetServerSetting(p_.mapProxyName, v, true);
}

void CQMV20Ctrl::SetMapServerUserID(const std::string& v) {
    if (!AmbientUserMode()) return;
    OVMapSetUserID(v.c_str());
    SetServerSetting(p_.mapServerUserID, v, true);
}

void CQMV20Ctrl::SetMapServerPassword(const std::string& v) {
    if (!AmbientUserMode()) return;
    OVMapSetPassword(v.c_str());
    SetServerSetting(p_.mapServerPassword, v, true);
}

void CQMV20Ctrl::SetTrfServerUsed(bool v) {
    if (!AmbientUserMode()) return;
    SetServerSetting(p_.trfServerUsed, v, true);
}

void CQMV20Ctrl::SetTrfServerURL(const std::string& v) {
    if (!AmbientUserMode()) return;
    SetServerSetting(p_.trfServerURL, v, OVTrfSetServerURL(v.c_str()) != 0);
}

void CQMV20Ctrl::SetTrfProxyNameUsed(bool v) {
    if (!AmbientUserMode()) return;
    OVTrfSetProxyNameUsed(v ? 1 : 0);
    SetServerSetting(p_.trfProxyNameUsed, v, true);
}

void CQMV20Ctrl::SetTrfProxyName(const std::string& v) {
    if (!AmbientUserMode()) return;
    OVTrfSetProxyName(v.c_str());
    SetServerSetting(p_.trfProxyName, v, true);
}

void CQMV20Ctrl::SetTrfServerUserID(const std::string& v) {
    if (!AmbientUserMode()) return;
    OVTrfSetUserID(v.c_str());
    SetServerSetting(p_.trfServerUserID, v, true);
}

void CQMV20Ctrl::SetTrfServerPassword(const std::string& v) {
    if (!AmbientUserMode()) return;
    OVTrfSetPassword(v.c_str());
    SetServerSetting(p_.trfServerPassword, v, true);
}

void CQMV20Ctrl::SetMapDataDownloadEnabled(bool v) {
    p_.mapDataDownloadEnabled = v;
    SetModifiedFlag();
}

std::int32_t CQMV20Ctrl::GetMapDownloadData() {
    p_.mapDownloadData = OVMapGetDataKind();
    return p_.mapDownloadData;
}

void CQMV20Ctrl::SetMapDownloadData(std::int32_t v) {
    if (OVMapSetDataKind(v) != 0) p_.mapDownloadData = v;
    SetModifiedFlag();
}

bool CQMV20Ctrl::StopMapDownload() { return OVMapStopDownload() != 0; }

bool CQMV20Ctrl::CheckMapDataVersion() {
    if (!p_.mapDataCacheUsed) return true;
    return OVMapCheckVersion() != 0;
}

// ---- Download of missing data ----------------------------------------------------------------

bool CQMV20Ctrl::StartMapDownload(std::int32_t result) {
    if (!AmbientUserMode() || result != kResultMapDataMissing || !p_.mapServerUsed) return false;
    const int n = OVMapStartDownload(mapId_, Window(), WM_MAPDOWNLOAD, 0);
    if (n != 0 && !downloadActive_) {
        lastRedrawTime_ = GetTickCount();
        downloadActive_ = true;
    }
    if (p_.mapDataDownloadEnabled) FireEvent(kEvMapDataDownloadStart, std::int32_t{n});
    return true;
}

void CQMV20Ctrl::DownloadOnMissingData() { StartMapDownload(OVMapGetResult()); }

void CQMV20Ctrl::OnMapDownload(WPARAM result, LPARAM queuedParam) {
    const std::int32_t status = DownloadStatus(result);
    const auto queued = static_cast<std::int32_t>(queuedParam);
    if (p_.mapDataDownloadEnabled) FireEvent(kEvMapDataDownloadComplete, status);
    if (status != 0) {
        // Failed blocks redraw once the queue is empty: what did arrive is drawn.
        if (queued == 0) {
            downloadActive_ = false;
            OVMapUpdate(mapId_, 0);
        }
        return;
    }
    if (p_.mapDownloadData == 0) {
        if (queued == 0) downloadActive_ = false;
        OVMapUpdate(mapId_, 0);
        return;
    }
    const std::uint32_t now = GetTickCount();
    if (queued != 0 && queued % kSplitRedrawBatch != 0) {
        if (now - lastRedrawTime_ >= kSplitRedrawMs) {
            OVMapUpdate(mapId_, 0);
            lastRedrawTime_ = now;
        }
        return;
    }
    OVMapUpdate(mapId_, 0);
    if (queued != 0) {
        lastRedrawTime_ = now;
    } else {
        lastRedrawTime_ = 0;
        downloadActive_ = false;
    }
}

void CQMV20Ctrl::OnTrafficTime(WPARAM result) {
    if (result == 0) OVTrfGetDataInfomation(mapId_, Window(), WM_TRFDATAINFO);
}

void CQMV20Ctrl::OnTrafficData(WPARAM result, LPARAM queued) {
    if (result == 0 || queued == 0) OVMapUpdate(mapId_, 0);
}

}  // namespace qmv20
