// Start and end of the library, and its exports.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/error.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "trf_srvr.h"

namespace {

constexpr char kRegistryKey[] = "SOFTWARE\\KTW\\Orvandel\\2.00";
constexpr char kRegistryUserId[] = "KALDO_NX_USERID";
constexpr char kRegistryPassword[] = "KALDO_NX_PASSWD";
constexpr char kRegistryUrl[] = "KALDO_NX_URL";

std::mutex gLifeMutex;  // start, end and reload
std::atomic<bool> gStarted{false};
bool gAtExitSet = false;
TrfSrvrState* gState = nullptr;
std::atomic<bool> gEnded{false};

void SetUrls(TrfSrvrState& s, const std::string& base) {
    s.timeUrl = base + "?RCM=51";
    s.dataUrl = base + "?RCM=50";
}

// One text value of at most 260 bytes; false when it is absent or not a text.
bool ReadText(plat::HKEY key, const char* name, std::string* out) {
    char value[260] = {};
    plat::DWORD type = 0;
    plat::DWORD size = sizeof value;
    const plat::LONG rc = plat::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<plat::BYTE*>(value), &size);
    if (rc != plat::ERROR_SUCCESS || type != plat::REG_SZ) {
        SrvrWipe(value, sizeof value);
        return false;
    }
    value[sizeof value - 1] = '\0';
    out->assign(value, strnlen(value, sizeof value));
    SrvrWipe(value, sizeof value);
    return true;
}

// Reads the access account and the server address: only when all three are present does the
// client count as configured by the registry.
void ReadRegistry(TrfSrvrState& s) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kRegistryKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS)
        return;
    std::string id, password, base;
    const bool all = ReadText(key, kRegistryUserId, &id) && ReadText(key, kRegistryPassword, &password) &&
                     ReadText(key, kRegistryUrl, &base);
    plat::RegCloseKey(key);
    // An address too long for a request is treated as none.
    if (all && base.size() <= kTrfSrvrBaseUrlChars) {
        std::lock_guard lock(s.client.mutex);
        s.accessId = std::move(id);
        s.accessPassword = password;
        SetUrls(s, base);
        s.registryConfigured = true;
    }
    SrvrWipe(password.data(), password.size());
}

void EndAtExit() {
    TrfSrvrLibraryEnd();
}

// The state of a started library; null once it has ended.
TrfSrvrState* State() {
    TrfSrvrLibraryStart();
    return gEnded.load() ? nullptr : gState;  // exports are not called while the library ends
}

}  // namespace

TrfSrvrState& TrfSrvr() {
    return *State();
}

void TrfSrvrLibraryStart() {
    if (gStarted.load()) return;
    std::lock_guard life(gLifeMutex);
    if (gStarted.load()) return;
    auto* s = new TrfSrvrState;
    ReadRegistry(*s);
    TrfSrvrStartWorkers(*s);
    gState = s;
    // Registered after the libraries this one uses have set themselves up, so that it runs
    // before they are torn down at exit (or when this library is unloaded).
    if (!gAtExitSet) std::atexit(&EndAtExit);
    gAtExitSet = true;
    gStarted.store(true);
}

void TrfSrvrLibraryEnd() {
    std::lock_guard life(gLifeMutex);
    if (gState == nullptr || gEnded.load()) return;
    gEnded.store(true);
    TrfSrvrState* s = gState;
    TrfSrvrStopWorkers(*s);
    for (TrfSrvrWorker* w : s->workers) {
        // A worker that outlived the bound still uses the state: it stays allocated.
        if (w != nullptr) return;
    }
    {
        std::lock_guard lock(s->client.mutex);
        s->cache.FreeAll();
        s->queueCount.store(0);
        SrvrWipe(s->accessPassword.data(), s->accessPassword.size());
        SrvrWipe(s->client.password.data(), s->client.password.size());
    }
    gState = nullptr;
    delete s;
}

bool TrfSrvrLibraryReload() {
    TrfSrvrLibraryEnd();
    std::lock_guard life(gLifeMutex);
    if (gState != nullptr) return false;  // a worker outlived its bound: the state stays
    gEnded.store(false);
    gStarted.store(false);
    return true;
}

// For the tests of the libraries that load this one: TrfSrvrLibraryReload through the C
// interface, 1 or 0. No host calls it.
OVTRFSRVR_API int OVTrfSrvrTestReload() { return TrfSrvrLibraryReload() ? 1 : 0; }

// The exports. Each starts the library on first use; after the library has ended they refuse.

OVTRFSRVR_API int OVTrfSrvrTimeDownload(plat::HWND window, plat::UINT message) {
    TrfSrvrState* s = State();
    if (s == nullptr || s->client.shutdown.load()) return 0;
    return TrfSrvrQueueTime(*s, window, message);
}

OVTRFSRVR_API int OVTrfSrvrDataDownload(plat::HWND window, plat::UINT message, const MeshRange* range, int) {
    TrfSrvrState* s = State();
    if (s == nullptr || s->client.shutdown.load()) return 0;
    return TrfSrvrQueueMeshes(*s, window, message, range);
}

OVTRFSRVR_API int OVTrfSrvrGetTime(int* time) {
    TrfSrvrState* s = State();
    if (s == nullptr || time == nullptr) return 0;
    std::lock_guard lock(s->client.mutex);
    if (s->time == kTrfSrvrTimeUnknown) return 0;
    *time = s->time;
    return 1;
}

OVTRFSRVR_API int OVTrfSrvrGetCacheData(MapDataKind kind, MeshCode code, int type, void** data, int* length) {
    TrfSrvrState* s = State();
    if (s == nullptr || data == nullptr || length == nullptr) return 0;
    std::lock_guard lock(s->client.mutex);
    if (s->client.shutdown.load()) return 0;
    const int slot = TrfSrvrLookupValid(*s, kind, code, type);
    if (slot < 0) return 0;
    const TrfSrvrCacheEntry& e = s->cache.slots[slot];
    return SrvrCopyOut(e.block, e.length, data, length);
}

OVTRFSRVR_API int OVTrfSrvrClearChacheData() {
    TrfSrvrState* s = State();
    if (s != nullptr) TrfSrvrClearCache(*s);
    return 1;
}

OVTRFSRVR_API int OVTrfSrvrFreeData(void* data) {
    if (data != nullptr) plat::GlobalFree(static_cast<plat::HGLOBAL>(data));
    return 1;
}

OVTRFSRVR_API int OVTrfSrvrSetTimeout(int seconds) {
    if (TrfSrvrState* s = State()) s->client.SetTimeoutSeconds(seconds);
    return 1;
}

OVTRFSRVR_API int OVTrfSrvrSetProxyNameUsed(int used) {
    if (TrfSrvrState* s = State()) s->client.SetProxyUsed(used);
    return 1;
}

OVTRFSRVR_API int OVTrfSrvrSetProxyName(const char* name) {
    if (TrfSrvrState* s = State()) s->client.SetProxyName(name);
    return 1;
}

OVTRFSRVR_API int OVTrfSrvrSetURL(const char* url) {
    TrfSrvrState* s = State();
    if (s == nullptr || url == nullptr) return 0;
    if (strnlen(url, kTrfSrvrBaseUrlChars + 1) > kTrfSrvrBaseUrlChars) return 0;
    std::lock_guard lock(s->client.mutex);
    if (s->registryConfigured) return 0;
    // A base whose requests could not be sent is refused, and the one in use stays: the time
    // request and the data request of the widest mesh value (six digits) must both fit.
    const std::string base(url);
    char longest[2048];
    auto fits = [&](std::int32_t type, std::uint32_t mesh) {
        return TrfSrvrWriteRequestUrl(base + "?RCM=51", base + "?RCM=50", s->accessId, s->accessPassword, type,
                                      mesh, longest, sizeof longest) &&
               SrvrUrlFits(longest);
    };
    const bool ok = fits(kTrfSrvrTimeType, 0) && fits(kTrfDataType, 0xFFFFFFu);
    SrvrWipe(longest, sizeof longest);
    if (!ok) return 0;
    SetUrls(*s, url);
    s->urlSet = true;
    return 1;
}

OVTRFSRVR_API int OVTrfSrvrSetUserID(const char* userId) {
    if (TrfSrvrState* s = State()) s->client.SetUserId(userId);
    return SrvrSettingResult(userId);
}

OVTRFSRVR_API int OVTrfSrvrSetPassword(const char* password) {
    if (TrfSrvrState* s = State()) s->client.SetPassword(password);
    return SrvrSettingResult(password);
}
