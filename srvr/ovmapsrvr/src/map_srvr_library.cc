// Start and end of the library, and its exports.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "map_srvr.h"
#include "ovmapsrvr/ovmapsrvr.h"
#include "platform/error.h"
#include "platform/memory.h"
#include "platform/registry.h"

namespace {

constexpr char kRegistryMapUrl[] = "KALDO_NX_MAPURL";

std::mutex gLifeMutex;  // start, end and reload
std::atomic<bool> gStarted{false};
bool gAtExitSet = false;
MapSrvrState* gState = nullptr;
std::atomic<bool> gEnded{false};

void SetUrls(MapSrvrState& s, const std::string& base) {
    s.versionUrl = base + "?RCM=41";
    s.dataUrl = base + "?RCM=40";
}

// True when every request made from the base fits a request URL: the version request, and the
// block request with the widest kind, code and sub-number.
bool RequestsFit(const std::string& base) {
    char longest[1024];
    return base.size() < sizeof longest / 2 && SrvrUrlFits(base + "?RCM=41") &&
           MapSrvrWriteDataUrl(base + "?RCM=40", 0xFFFFFFFFu, 0xFFFFFFFFu, -33, longest, sizeof longest) &&
           SrvrUrlFits(longest);
}

// Reads the server address from the registry: the client then counts as configured by it.
void ReadRegistry(MapSrvrState& s) {
    std::string base;
    if (!SrvrReadRegistryText(kRegistryMapUrl, &base)) return;
    // An address too long for a request is treated as none.
    if (base.size() > kMapSrvrBaseUrlChars) return;
    std::lock_guard lock(s.client.mutex);
    SetUrls(s, base);
    s.registryConfigured = true;
}

void EndAtExit() {
    MapSrvrLibraryEnd();
}

// The state of a started library; null once it has ended.
MapSrvrState* State() {
    MapSrvrLibraryStart();
    return gEnded.load() ? nullptr : gState;  // exports are not called while the library ends
}

}  // namespace

MapSrvrState::MapSrvrState() {
    client.success1000 = true;
}

MapSrvrState& MapSrvr() {
    return *State();
}

void MapSrvrLibraryStart() {
    if (gStarted.load()) return;
    std::lock_guard life(gLifeMutex);
    if (gStarted.load()) return;
    auto* s = new MapSrvrState;
    MapSrvrStartWorkers(*s);
    ReadRegistry(*s);
    gState = s;
    // Registered after the libraries this one uses have set themselves up, so that it runs
    // before they are torn down at exit (or when this library is unloaded).
    if (!gAtExitSet) std::atexit(&EndAtExit);
    gAtExitSet = true;
    gStarted.store(true);
}

void MapSrvrLibraryEnd() {
    std::lock_guard life(gLifeMutex);
    if (gState == nullptr || gEnded.load()) return;
    gEnded.store(true);
    MapSrvrState* s = gState;
    MapSrvrStopWorkers(*s);
    for (MapSrvrWorker* w : s->workers) {
        // A worker that outlived the bound still uses the state: it stays allocated.
        if (w != nullptr) return;
    }
    {
        std::lock_guard lock(s->client.mutex);
        MapSrvrCacheFree(*s);
        s->queueCount.store(0);
    }
    gState = nullptr;
    delete s;
}

bool MapSrvrLibraryReload() {
    MapSrvrLibraryEnd();
    std::lock_guard life(gLifeMutex);
    if (gState != nullptr) return false;  // a worker outlived its bound: the state stays
    gEnded.store(false);
    gStarted.store(false);
    return true;
}

// For the tests of the libraries that load this one: MapSrvrLibraryReload through the C
// interface, 1 or 0. No host calls it.
OVMAPSRVR_API int OVMapSrvrTestReload() { return MapSrvrLibraryReload() ? 1 : 0; }

// The exports. Each starts the library on first use; after the library has ended they refuse.

OVMAPSRVR_API int OVMapSrvrStartDownload(plat::HWND window, plat::UINT message, const MeshRange* range,
                                         MapDataKind kind, int, int wake) {
    MapSrvrState* s = State();
    if (s == nullptr || s->client.shutdown.load()) return 0;
    return MapSrvrQueueMeshes(*s, window, message, range, kind, wake);
}

OVMAPSRVR_API int OVMapSrvrStopDownload() {
    MapSrvrState* s = State();
    if (s != nullptr) s->client.stop.store(true);
    return 1;
}

OVMAPSRVR_API int OVMapSrvrGetCacheData(MapDataKind kind, MeshCode code, int subMesh, void** data, int* length) {
    MapSrvrState* s = State();
    if (s == nullptr || data == nullptr || length == nullptr) return 0;
    std::lock_guard lock(s->client.mutex);
    if (s->client.shutdown.load()) return 0;
    const int slot = MapSrvrLookupCache(*s, kind, code, subMesh);
    if (slot < 0) return 0;
    const SrvrCacheEntry& e = s->cache.slots[slot];
    return SrvrCopyOut(e.block, e.length, data, length);
}

OVMAPSRVR_API int OVMapSrvrFreeData(void* data) {
    if (data != nullptr) plat::GlobalFree(static_cast<plat::HGLOBAL>(data));
    return 1;
}

OVMAPSRVR_API int OVMapSrvrSetTimeout(int seconds) {
    if (MapSrvrState* s = State()) s->client.SetTimeoutSeconds(seconds);
    return 1;
}

OVMAPSRVR_API int OVMapServerSetPath(const char* root) {
    MapSrvrState* s = State();
    if (s == nullptr) return 1;
    std::lock_guard lock(s->client.mutex);
    s->root = SrvrBoundedText(root, kMapSrvrRootChars);
    return 1;
}

OVMAPSRVR_API int OVMapSrvrSetProxyNameUsed(int used) {
    if (MapSrvrState* s = State()) s->client.SetProxyUsed(used);
    return 1;
}

OVMAPSRVR_API int OVMapSrvrSetProxyName(const char* name) {
    if (MapSrvrState* s = State()) s->client.SetProxyName(name);
    return 1;
}

OVMAPSRVR_API int OVMapSrvrSetCacheUsed(int used) {
    MapSrvrState* s = State();
    if (s == nullptr) return 1;
    std::lock_guard lock(s->client.mutex);
    s->diskUsed = used != 0;
    return 1;
}

OVMAPSRVR_API int OVMapSrvrSetURL(const char* url) {
    MapSrvrState* s = State();
    if (s == nullptr || url == nullptr) return 0;
    if (strnlen(url, kMapSrvrBaseUrlChars + 1) > kMapSrvrBaseUrlChars) return 0;
    // A base whose requests could not be sent is refused, and the one in use stays.
    if (!RequestsFit(url)) return 0;
    std::lock_guard lock(s->client.mutex);
    if (s->registryConfigured) return 0;
    SetUrls(*s, url);
    s->urlSet = true;
    return 1;
}

OVMAPSRVR_API int OVMapSrvrCheckVersion() {
    MapSrvrState* s = State();
    if (s == nullptr || s->client.shutdown.load()) return 1;
    return MapSrvrCheckVersion(*s);
}

OVMAPSRVR_API int OVMapSrvrSetUserID(const char* userId) {
    if (MapSrvrState* s = State()) s->client.SetUserId(userId);
    return SrvrSettingResult(userId);
}

OVMAPSRVR_API int OVMapSrvrSetPassword(const char* password) {
    if (MapSrvrState* s = State()) s->client.SetPassword(password);
    return SrvrSettingResult(password);
}
