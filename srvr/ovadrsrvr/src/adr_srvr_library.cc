// The address client's handles and exports: each call with a handle makes it the current one,
// and the queries run one request each on the caller's thread.
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "adr_srvr.h"
#include "platform/text.h"

namespace {

constexpr char kRegistryUrl[] = "KALDO_NX_ADRURL";

// The handles made and not yet freed, and the one used last.
std::set<AdrSrvrHandle*>& Handles() {
    // The set is built on the first call, so it exists whenever an export first needs it. It holds
    // addresses only; deleting a handle is the task of OVAdrSrvrExit.
    static std::set<AdrSrvrHandle*> handles;
    return handles;
}
// Either null or a member of Handles(): OVAdrSrvrInit and Use set it, and OVAdrSrvrExit clears it.
// A refused handle leaves it as it was.
AdrSrvrHandle* gCurrent = nullptr;

// The handle when it is one, made current; null otherwise.
AdrSrvrHandle* Use(AdrSrvrHandle* h) {
    // The lookup compares the pointer's value and does not read through it, so a pointer that is
    // not in the set is refused without its memory being touched.
    if (h == nullptr || Handles().count(h) == 0) return nullptr;
    gCurrent = h;
    return h;
}

// Both addresses come from the same base in one step, so a name query and a list query cannot go
// to different servers.
void SetUrls(AdrSrvrHandle& h, const std::string& base) {
    h.queryUrl = base + "?RCM=00";
    h.listUrl = base + "?RCM=02";
}

void ReadRegistry(AdrSrvrHandle& h) {
    std::string base;
    // On each early return the addresses stay empty and registryUrl stays false, so
    // OVAdrSrvrSetServerURL can still supply an address.
    if (!SrvrReadRegistryText(kRegistryUrl, &base)) return;
    // An address too long to make a query address of is taken as none.
    if (base.empty() || base.size() > kAdrSrvrBaseUrlChars) return;
    SetUrls(h, base);
    h.registryUrl = true;
}

// Building a std::string from a null pointer is undefined, so null is turned into an empty text
// here; a null name is therefore queried just like an empty one.
std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// Copies a text into a caller's buffer of `size` bytes, cut at a character boundary.
void CopyOut(char* out, std::size_t size, const std::string& text) {
    plat::Cp932Copy(out, size, text);
}

// Runs a query on the query URL (or the list URL) and hands the body on.
bool Query(AdrSrvrHandle& h, bool list, const std::string& query, std::string* body) {
    return AdrSrvrRequest(h, list ? h.listUrl : h.queryUrl, query, body);
}

// There is no leading "&", because AdrSrvrRequest puts one between the address and the query. The
// name is encoded so that its bytes cannot be taken for separators.
std::string NameQuery(int rc, const char* name) {
    return "RC=" + std::to_string(rc) + "&NAME=" + SrvrPercentEncode(Text(name));
}

// The limit is sent as it was set, without a range check: 100 gives "&MAX=100" and -1 gives
// "&MAX=-1".
std::string LimitedQuery(int rc, const char* name, int max) {
    return NameQuery(rc, name) + "&MAX=" + std::to_string(max);
}

// A query whose answer is a text from offset 6, copied out.
int TextQuery(AdrSrvrHandle* handle, int rc, const char* name, char* out) {
    AdrSrvrHandle* h = Use(handle);
    // A null `out` is refused before the request, but by then the handle has already become the
    // current one.
    if (h == nullptr || out == nullptr) return 0;
    std::string body, text;
    // `out` is written only after both steps succeed. A body of 5 bytes fails; one of exactly 6
    // bytes succeeds with an empty text.
    if (!Query(*h, false, NameQuery(rc, name), &body) || !AdrSrvrReadText(body, &text)) return 0;
    // The exports take no buffer size, so the caller's buffer must hold kAdrSrvrTextBytes (512)
    // bytes.
    CopyOut(out, kAdrSrvrTextBytes, text);
    return 1;
}

// Runs a list query and keeps its names (the old list is dropped first).
int ListQuery(AdrSrvrHandle* handle, int rc, const char* name) {
    AdrSrvrHandle* h = Use(handle);
    if (h == nullptr) return 0;
    // Dropped before the request, so that after a failed query the count is 0 and no names of an
    // earlier search remain. clear() alone would keep the capacity.
    h->list.clear();
    h->list.shrink_to_fit();
    std::string body;
    std::vector<std::string> names;
    if (!Query(*h, true, LimitedQuery(rc, name, h->max), &body) || !AdrSrvrReadList(body, &names))
        return 0;
    h->list = std::move(names);
    return 1;
}

// Takes the field as a member pointer so that the user ID and the password share the same
// replacement steps.
int SetSecret(const char* text, std::string AdrSrvrHandle::*field) {
    if (gCurrent == nullptr) return 0;
    // The new text is built first: if that throws, the stored one is still intact.
    std::string kept = SrvrBoundedText(text, kSrvrSettingChars);
    std::string& target = gCurrent->*field;
    // Wiped before the assignment, which may release the old buffer without clearing its bytes.
    SrvrWipe(target.data(), target.size());
    target = std::move(kept);
    // Worked out from the caller's text, since `kept` has been moved from.
    return SrvrSettingResult(text);
}

// Runs an export body; no exception leaves the library.
template <class F>
int Guarded(F f) {
    // An exception such as std::bad_alloc becomes the same 0 as a refusal. Changes made before it
    // stay, for example a list already dropped.
    try {
        return f();
    } catch (...) {
        return 0;
    }
}

}  // namespace

OVADRSRVR_API int OVAdrSrvrInit(AdrSrvrHandle** handle) {
    return Guarded([&] {
        if (handle == nullptr) return 0;
        // The unique_ptr owns the handle until it is in the set, so an exception from the registry
        // read or the insertion frees it and leaves no stale entry.
        std::unique_ptr<AdrSrvrHandle> made(new (std::nothrow) AdrSrvrHandle);
        if (!made) return 0;
        ReadRegistry(*made);
        Handles().insert(made.get());
        AdrSrvrHandle* h = made.release();
        gCurrent = h;
        *handle = h;
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrExit(AdrSrvrHandle* handle) {
    return Guarded([&] {
        // erase() is also the validity test: a second call with the same freed pointer finds no
        // entry and returns 0 instead of deleting twice. Use is not called, so freeing one handle
        // leaves another one current.
        if (handle == nullptr || Handles().erase(handle) == 0) return 0;
        // Without this, SetSecret would write into the freed handle.
        if (gCurrent == handle) gCurrent = nullptr;
        delete handle;
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrGetServerURL(AdrSrvrHandle* handle, char* url) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr || url == nullptr) return 0;
        // The longest base of 252 characters plus the 7 of "?RCM=00" makes 259, which with the NUL
        // just fills the 260 bytes.
        CopyOut(url, kAdrSrvrUrlBytes, h->queryUrl);
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrSetServerURL(AdrSrvrHandle* handle, const char* url) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr || url == nullptr || h->registryUrl) return 0;
        // strnlen stops after 253 characters, enough to tell an allowed 252 from a text that is
        // too long.
        if (strnlen(url, kAdrSrvrBaseUrlChars + 1) > kAdrSrvrBaseUrlChars) return 0;
        SetUrls(*h, url);
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrPlaceName2Kana(AdrSrvrHandle* handle, const char* name, char* kana) {
    return Guarded([&] { return TextQuery(handle, 1, name, kana); });
}

OVADRSRVR_API int OVAdrSrvrPlaceName2Bearing(AdrSrvrHandle* handle, const char* name,
                                             char* longitude, char* latitude) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr || longitude == nullptr || latitude == nullptr) return 0;
        std::string body;
        char lon[kAdrSrvrBearingBytes], lat[kAdrSrvrBearingBytes];
        if (!Query(*h, false, NameQuery(2, name), &body) || !AdrSrvrReadPosition(body, lon, lat))
            return 0;
        // Copies the whole arrays, so each of the caller's buffers must hold 16 bytes even though
        // the texts are shorter.
        std::memcpy(longitude, lon, sizeof lon);
        std::memcpy(latitude, lat, sizeof lat);
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrBearing2PlaceName(AdrSrvrHandle* handle, const char* longitude,
                                             const char* latitude, char* name) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr || name == nullptr) return 0;
        std::string lon, lat, body, text;
        // Null texts are refused in here. "E139.453512" becomes "139,45,35.120": the bearing text
        // holds hundredths of a second, so the last digit sent is 0.
        if (!AdrSrvrFromBearing(longitude, true, &lon) ||
            !AdrSrvrFromBearing(latitude, false, &lat))
            return 0;
        const std::string query =
            "RC=7&LON=" + SrvrPercentEncode(lon) + "&LAT=" + SrvrPercentEncode(lat);
        if (!Query(*h, false, query, &body) || !AdrSrvrReadText(body, &text)) return 0;
        CopyOut(name, kAdrSrvrTextBytes, text);
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrPlaceName2Polygon(AdrSrvrHandle* handle, const char* name) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr) return 0;
        h->polygon.clear();
        h->polygon.shrink_to_fit();
        std::string body;
        std::vector<AdrSrvrPoint> points;
        // Carries the search limit like a list query, but goes to the query address, not the list
        // address.
        if (!Query(*h, false, LimitedQuery(3, name, h->max), &body) ||
            !AdrSrvrReadPolygon(body, &points))
            return 0;
        h->polygon = std::move(points);
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrGetPolygonCount(AdrSrvrHandle* handle) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        return h == nullptr ? 0 : static_cast<int>(h->polygon.size());
    });
}

OVADRSRVR_API int OVAdrSrvrGetPolygonPoint(AdrSrvrHandle* handle, int index, char* longitude,
                                           char* latitude) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr || longitude == nullptr || latitude == nullptr) return 0;
        if (index < 0 || static_cast<std::size_t>(index) >= h->polygon.size()) return 0;
        const AdrSrvrPoint& p = h->polygon[static_cast<std::size_t>(index)];
        // The fields have 32 bytes, but AdrSrvrToBearing writes at most kAdrSrvrBearingBytes into
        // them, so nothing is cut here.
        CopyOut(longitude, kAdrSrvrBearingBytes,
                std::string(p.longitude, strnlen(p.longitude, sizeof p.longitude)));
        CopyOut(latitude, kAdrSrvrBearingBytes,
                std::string(p.latitude, strnlen(p.latitude, sizeof p.latitude)));
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrSearchPlaceName(AdrSrvrHandle* handle, const char* name) {
    return Guarded([&] { return ListQuery(handle, 4, name); });
}

OVADRSRVR_API int OVAdrSrvrGetLowerPlaceName(AdrSrvrHandle* handle, const char* name) {
    return Guarded([&] {
        if (name == nullptr || name[0] == '\0') {
            AdrSrvrHandle* h = Use(handle);
            if (h == nullptr) return 0;
            // A copy of the shared table, which replaces the old list. It works with no server
            // address set, and the search limit does not apply: a limit of 10 still gives 47
            // names.
            h->list = AdrSrvrPrefectures();
            return 1;
        }
        return ListQuery(handle, 6, name);
    });
}

OVADRSRVR_API int OVAdrSrvrGetUpperPlaceName(AdrSrvrHandle* handle, const char* name, char* upper) {
    return Guarded([&] { return TextQuery(handle, 5, name, upper); });
}

OVADRSRVR_API int OVAdrSrvrCheckPlaceName(AdrSrvrHandle* handle, const char* name) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        std::string body;
        // The answer is the status alone: Query is true when the server reported 0, and the body
        // is not looked at.
        return h != nullptr && Query(*h, false, NameQuery(8, name), &body) ? 1 : 0;
    });
}

OVADRSRVR_API int OVAdrSrvrCheckLowerPlaceName(AdrSrvrHandle* handle, const char* name) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        std::string body;
        return h != nullptr && Query(*h, false, NameQuery(9, name), &body) ? 1 : 0;
    });
}

OVADRSRVR_API int OVAdrSrvrJustifyPlaceName(AdrSrvrHandle* handle, const char* name,
                                            char* justified) {
    return Guarded([&] { return TextQuery(handle, 10, name, justified); });
}

OVADRSRVR_API int OVAdrSrvrGetPlaceNameListCount(AdrSrvrHandle* handle) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        return h == nullptr ? 0 : static_cast<int>(h->list.size());
    });
}

OVADRSRVR_API int OVAdrSrvrGetPlaceNameList(AdrSrvrHandle* handle, int index, char* name) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr || name == nullptr || index < 0 ||
            static_cast<std::size_t>(index) >= h->list.size())
            return 0;
        CopyOut(name, kAdrSrvrTextBytes, h->list[static_cast<std::size_t>(index)]);
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrGetSearchMaxCount(AdrSrvrHandle* handle) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        // 0 may also be a limit that was set, so it does not prove that the handle was refused.
        return h == nullptr ? 0 : h->max;
    });
}

OVADRSRVR_API int OVAdrSrvrSetSearchMaxCount(AdrSrvrHandle* handle, int max) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr) return 0;
        // Takes effect with the next list or polygon query; results already held are not
        // shortened.
        h->max = max;
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrSetProxyNameUsed(AdrSrvrHandle* handle, int used) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        if (h == nullptr) return 0;
        // Kept apart from the name, so the two can be set in either order and switching the proxy
        // off does not lose its name.
        h->proxyUsed = used != 0;
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrSetProxyName(AdrSrvrHandle* handle, const char* proxy) {
    return Guarded([&] {
        AdrSrvrHandle* h = Use(handle);
        // A name of 259 characters is taken and one of 260 refused whole, whereas SetSecret
        // shortens a text that is too long.
        if (h == nullptr || proxy == nullptr || strnlen(proxy, 260) >= 260) return 0;
        h->proxyName = proxy;
        return 1;
    });
}

OVADRSRVR_API int OVAdrSrvrSetUserID(const char* userId) {
    // With handles A and B made in that order, this reaches B, until a call that is given A makes
    // A current.
    return Guarded([&] { return SetSecret(userId, &AdrSrvrHandle::userId); });
}

OVADRSRVR_API int OVAdrSrvrSetPassword(const char* password) {
    return Guarded([&] { return SetSecret(password, &AdrSrvrHandle::password); });
}
