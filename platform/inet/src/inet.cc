// The HTTPS client in the shape of WinINet's synchronous calls, on libcurl's multi interface:
// sessions, requests, redirects, time-outs, cancellation and the streamed body.
#include "platform/inet.h"

#include "http_headers.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace plat {

// The common base of both handle types; kind tells which one a live handle is, and it must be
// checked before the downcast. There is no virtual destructor, so an object must be deleted
// through its concrete type.
struct InternetHandle {
    enum class Kind { Session, Request };
    explicit InternetHandle(Kind k) : kind(k) {}
    Kind kind;
};

}  // namespace plat

namespace {

using plat::HINTERNET;
using plat::InternetHandle;
using Clock = std::chrono::steady_clock;

// Body bytes buffered ahead of the reader; beyond this the transfer pauses.
constexpr std::size_t kBodyBufferBytes = 256 * 1024;
// Longest wait between two looks at the cancel check.
constexpr long kPollSliceMs = 50;
// Counted over the whole chain: the tenth redirect is still followed, the eleventh makes
// InternetOpenUrl fail.
constexpr int kMaxRedirects = 10;

// Returns false so that a bool function can set the error and leave in one statement.
bool Fail(plat::LONG code) {
    plat::SetLastError(static_cast<plat::DWORD>(code));
    return false;
}

// The same for functions that return a pointer: nullptr_t converts to HINTERNET, Session* and
// Request* alike.
std::nullptr_t FailNull(plat::LONG code) {
    plat::SetLastError(static_cast<plat::DWORD>(code));
    return nullptr;
}

struct Session;

// One GET with its redirects. libcurl holds this object's address as callback data, so it must
// stay in place while its easy handle exists. It belongs to its session and is freed by
// DestroyRequest.
struct Request : InternetHandle {
    Request() : InternetHandle(Kind::Request) {}

    // Not owned. It stays valid because closing a session destroys its requests before the session
    // itself.
    Session* session = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;          // the caller's extra headers
    curl_slist* redirectHeaders = nullptr;  // the same without Authorization
    // The address of the current hop, which is also the base that a relative Location is resolved
    // against.
    std::string url;
    // StartTransfer does not reset this, since the limit covers all hops together.
    int redirects = 0;

    // The response being received.
    inet::HttpHeaderReader head;
    // Set by OnHeader when it refuses a line. libcurl then reports only a write error, so this
    // flag keeps the real cause for FailTransfer.
    bool headerOverflow = false;

    std::string body;        // buffered body bytes from bodyPos on
    // Never greater than body.size(). Reading only moves it forward; OnBody drops the consumed
    // front later.
    std::size_t bodyPos = 0;
    // Set when OnBody refuses a piece because the buffer is full; InternetReadFile resumes the
    // transfer once the buffer is empty.
    bool paused = false;
    // Drive sets this for whichever request has ended, which need not be the one it is waiting
    // for.
    bool transferDone = false;
    // Has a meaning only once transferDone is true.
    CURLcode transferResult = CURLE_OK;

    // Moved on by each header line and body piece, and reset when Drive begins a wait. The receive
    // time-out is measured from here.
    Clock::time_point lastActivity;

    std::size_t Buffered() const { return body.size() - bodyPos; }
};

// Owns the multi handle and the requests. All transfers of a session run on the one multi handle,
// so a wait for one request also moves the others forward.
struct Session : InternetHandle {
    Session() : InternetHandle(Kind::Session) {}

    std::string agent;
    std::string proxy;  // empty: direct
    // 0 switches the time-out off. Drive reads it on each turn of its loop.
    std::uint32_t timeoutMs = 60000;
    bool (*cancelled)(void*) = nullptr;
    void* cancelContext = nullptr;
    CURLM* multi = nullptr;
    std::vector<Request*> requests;
};

// Every live handle, so that a stale or foreign one is recognised instead of being used. Set
// up when the library is loaded, so that it outlives the users that start later.
std::mutex gHandlesMutex;
// The lock guards this set only, not the contents of the handles, which depend on each handle
// being used by one thread at a time.
std::unordered_set<InternetHandle*> gLiveHandles;

void Register(InternetHandle* h) {
    std::lock_guard lock(gHandlesMutex);
    gLiveHandles.insert(h);
}

void Unregister(InternetHandle* h) {
    std::lock_guard lock(gHandlesMutex);
    gLiveHandles.erase(h);
}

// The pointer is only looked up, never followed, so a handle that was already freed can be tested
// here.
bool IsLive(InternetHandle* h) {
    std::lock_guard lock(gHandlesMutex);
    return h != nullptr && gLiveHandles.count(h) != 0;
}

Session* AsSession(HINTERNET h) {
    // The liveness test must come before kind is read, since a stale handle points to freed
    // memory.
    if (!IsLive(h)) return FailNull(plat::ERROR_INVALID_HANDLE);
    if (h->kind != InternetHandle::Kind::Session)
        return FailNull(plat::ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return static_cast<Session*>(h);
}

// Works as AsSession does: null with the last error set when the handle is not live or is a
// session.
Request* AsRequest(HINTERNET h) {
    if (!IsLive(h)) return FailNull(plat::ERROR_INVALID_HANDLE);
    if (h->kind != InternetHandle::Kind::Request)
        return FailNull(plat::ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return static_cast<Request*>(h);
}

// libcurl and its TLS library are set up when this library is loaded: they register their own
// teardown at exit then, so it runs after that of every user that starts later and still has
// connections to close.
const bool gCurlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;

plat::LONG ErrorFromCurl(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return plat::ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return plat::ERROR_INTERNET_CANNOT_CONNECT;
        // This is libcurl's own time-out. The receive time-out is kept by Drive, which reports the
        // same code without passing through here.
        case CURLE_OPERATION_TIMEDOUT:
            return plat::ERROR_INTERNET_TIMEOUT;
        case CURLE_URL_MALFORMAT:
            return plat::ERROR_INTERNET_INVALID_URL;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return plat::ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return plat::ERROR_INTERNET_SECURE_FAILURE;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_BAD_CONTENT_ENCODING:
            return plat::ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_OUT_OF_MEMORY:
            return plat::ERROR_NOT_ENOUGH_MEMORY;
        // Takes in what has no closer code, such as a failed receive or a body that ends before
        // its Content-Length is complete.
        default:
            return plat::ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

// libcurl calls this once for each complete header line, during curl_multi_perform. Returning
// anything but the byte count ends the transfer with a write error.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const std::size_t n = size * count;
    r->lastActivity = Clock::now();
    if (!r->head.AddLine(std::string_view(data, n))) {
        r->headerOverflow = true;
        return 0;  // ends the transfer
    }
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const std::size_t n = size * count;
    r->lastActivity = Clock::now();
    if (r->head.redirect()) return n;  // the body of a redirect is dropped
    // The limit is tested before the piece is added, so the buffer may pass 256 KiB by one piece.
    // The refused piece is not lost: libcurl keeps it and delivers it again after the transfer is
    // resumed.
    if (r->Buffered() >= kBodyBufferBytes) {
        r->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Consumed bytes are removed only when they make up at least half of the buffer, so a removal
    // never moves more bytes than it drops. With 100 bytes and bodyPos at 60, the remaining 40 are
    // moved to the front.
    if (r->bodyPos > 0 && r->bodyPos >= r->body.size() / 2) {
        r->body.erase(0, r->bodyPos);
        r->bodyPos = 0;
    }
    // An exception must not travel through libcurl's C code, so lack of memory is turned into a
    // short count, which ends the transfer.
    try {
        r->body.append(data, n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

// Takes the easy handle out of the multi handle before freeing it, as libcurl requires, so the
// session's multi handle must still exist. Does nothing when there is no easy handle, so it may be
// called repeatedly.
void FreeEasy(Request* r) {
    if (r->easy != nullptr) {
        curl_multi_remove_handle(r->session->multi, r->easy);
        curl_easy_cleanup(r->easy);
        r->easy = nullptr;
    }
}

// Does not touch the session's request list; callers take the request out of it or clear it
// themselves. The header lists are freed after the easy handle because libcurl uses them without
// copying them.
void DestroyRequest(Request* r) {
    Unregister(r);
    FreeEasy(r);
    curl_slist_free_all(r->headers);
    curl_slist_free_all(r->redirectHeaders);
    delete r;
}

// Starts the transfer of r->url with the given headers, resetting the response state.
bool StartTransfer(Request* r, curl_slist* headers) {
    // On a redirect the previous transfer may still be running. It is ended before the state is
    // reset, so that none of its callbacks can write into the new response.
    FreeEasy(r);
    r->head = inet::HttpHeaderReader{};
    r->headerOverflow = false;
    r->body.clear();
    r->bodyPos = 0;
    r->paused = false;
    r->transferDone = false;
    r->transferResult = CURLE_OK;

    CURL* e = curl_easy_init();
    if (e == nullptr) return Fail(plat::ERROR_NOT_ENOUGH_MEMORY);
    // Stored before any option is set, so that on each failure below DestroyRequest finds the
    // handle and frees it.
    r->easy = e;
    Session* s = r->session;
    // Redirects are not left to libcurl because InternetOpenUrl checks each target and changes the
    // header list. An empty proxy text, unlike an unset option, also turns off proxies from the
    // environment. Without SUPPRESS_CONNECT_HEADERS, a proxy's answer to CONNECT would reach
    // OnHeader, and its 200 would pass for the final response. NOSIGNAL keeps libcurl from using
    // signals in a threaded program, and PRIVATE lets Drive find the request of a finished
    // transfer.
    bool ok = curl_easy_setopt(e, CURLOPT_URL, r->url.c_str()) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) ==
                  CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_PROXY, s->proxy.c_str()) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_HEADERDATA, r) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_WRITEDATA, r) == CURLE_OK &&
              curl_easy_setopt(e, CURLOPT_PRIVATE, r) == CURLE_OK;
    if (ok && !s->agent.empty()) ok = curl_easy_setopt(e, CURLOPT_USERAGENT, s->agent.c_str()) == CURLE_OK;
    // libcurl keeps the pointer and does not copy the list, which therefore has to live as long as
    // the easy handle.
    if (ok && headers != nullptr) ok = curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    if (ok) {
        const char* ca = std::getenv("ORVANDEL_CA_FILE");
        // An empty variable counts as unset and leaves the system's authorities in use.
        if (ca != nullptr && *ca != '\0') {
            // The same bundle is applied to the connection to an https proxy.
            ok = curl_easy_setopt(e, CURLOPT_CAINFO, ca) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_PROXY_CAINFO, ca) == CURLE_OK;
        }
    }
    if (!ok) return Fail(plat::ERROR_INTERNET_INTERNAL_ERROR);
    if (curl_multi_add_handle(s->multi, e) != CURLM_OK) return Fail(plat::ERROR_INTERNET_INTERNAL_ERROR);
    return true;
}

// Runs the session's transfers until `done(r)` holds or r's transfer has ended. Fails on the
// receive time-out (no bytes for that long) and when the session's cancel check says so.
template <typename Done>
bool Drive(Request* r, Done done) {
    Session* s = r->session;
    // Each wait starts with a full time-out, so the time that the caller spent between two reads
    // does not count as silence.
    r->lastActivity = Clock::now();
    for (;;) {
        int running = 0;
        // Runs the header and body callbacks on this thread, for all requests of the session that
        // have something to do.
        if (curl_multi_perform(s->multi, &running) != CURLM_OK) return Fail(plat::ERROR_INTERNET_INTERNAL_ERROR);
        int queued = 0;
        // libcurl hands out each completion message only once, so the result is stored in the
        // request it belongs to, even when that is not r. Otherwise a later wait on that request
        // would never learn that it had ended.
        while (CURLMsg* msg = curl_multi_info_read(s->multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            void* priv = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            auto* done_req = static_cast<Request*>(priv);
            if (done_req != nullptr) {
                done_req->transferDone = true;
                done_req->transferResult = msg->data.result;
            }
        }
        // True does not promise that done(r) holds, so callers look at the state again. This test
        // stands before the cancel check and the time-out, so what has just arrived is not thrown
        // away by either.
        if (done(r) || r->transferDone) return true;
        if (s->cancelled != nullptr && s->cancelled(s->cancelContext))
            return Fail(plat::ERROR_INTERNET_OPERATION_CANCELLED);
        long slice = kPollSliceMs;
        if (s->timeoutMs != 0) {
            // Only header lines and body pieces count as activity. Name lookup, connecting and the
            // TLS handshake together with the wait for the first header line must therefore fit
            // into one time-out.
            auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r->lastActivity).count();
            if (idle >= static_cast<long long>(s->timeoutMs)) return Fail(plat::ERROR_INTERNET_TIMEOUT);
            // Shortens the last wait so that the time-out is met closely: with a limit of 60000 ms
            // and 59980 ms idle, it waits 20 ms instead of 50.
            slice = static_cast<long>(std::min<long long>(slice, s->timeoutMs - idle));
        }
        // curl_multi_poll waits out the slice even when libcurl has no socket to watch, so the
        // loop does not spin during a name lookup, for instance.
        if (curl_multi_poll(s->multi, nullptr, 0, static_cast<int>(std::max(slice, 1L)), nullptr) != CURLM_OK)
            return Fail(plat::ERROR_INTERNET_INTERNAL_ERROR);
    }
}

// The error of a transfer that ended without what the caller waited for.
bool FailTransfer(Request* r) {
    // Tested first because the refused header line shows up in transferResult as a mere write
    // error, which would be reported as an aborted connection.
    if (r->headerOverflow) return Fail(plat::ERROR_HTTP_INVALID_SERVER_RESPONSE);
    // The transfer ended without an error, yet what the caller waited for never came, such as the
    // blank line after the headers.
    if (r->transferResult == CURLE_OK) return Fail(plat::ERROR_HTTP_INVALID_SERVER_RESPONSE);
    return Fail(ErrorFromCurl(r->transferResult));
}

// Checks that `url` is an absolute https URL: 0, or the error code.
plat::LONG CheckHttpsUrl(const std::string& url) {
    CURLU* u = curl_url();
    if (u == nullptr) return plat::ERROR_NOT_ENOUGH_MEMORY;
    plat::LONG err = 0;
    char* scheme = nullptr;
    // With flags 0 libcurl does not guess a missing scheme, so a bare host name is refused as an
    // invalid URL.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        err = plat::ERROR_INTERNET_INVALID_URL;
    } else if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || scheme == nullptr) {
        err = plat::ERROR_INTERNET_INVALID_URL;
    } else if (std::strcmp(scheme, "https") != 0) {
        err = plat::ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    }
    // All branches meet here. scheme is still null when it was never fetched, and curl_free
    // accepts that.
    curl_free(scheme);
    curl_url_cleanup(u);
    return err;
}

// The absolute URL of the current response's Location, resolved against r->url; empty when it
// cannot be resolved.
std::string RedirectTarget(Request* r) {
    const std::string location = inet::HttpFindHeader(r->head.block(), "location");
    if (location.empty()) return {};
    CURLU* u = curl_url();
    if (u == nullptr) return {};
    std::string out;
    char* full = nullptr;
    // Setting a URL on a handle that already holds one resolves it against the first. From the
    // path /a/b, a Location of "c" gives /a/c and "/c" gives /c; an absolute one replaces the
    // base.
    if (curl_url_set(u, CURLUPART_URL, r->url.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full != nullptr) {
        out = full;
    }
    curl_free(full);
    curl_url_cleanup(u);
    return out;
}

// Splits CR LF separated header lines into two lists: all of them, and all but Authorization.
bool BuildHeaderLists(std::string_view text, curl_slist** all, curl_slist** noAuth) {
    while (!text.empty()) {
        // Cuts at either character, so a CR LF leaves an empty line between its two bytes, which
        // is skipped below. "A: 1", CR LF, "B: 2" gives "A: 1", an empty line and "B: 2".
        std::size_t eol = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (line.empty()) continue;
        std::string copy(line);
        curl_slist* a = curl_slist_append(*all, copy.c_str());
        // A failed append leaves the existing list as it was, and *all still points to it, so the
        // caller can free both lists after a false return.
        if (a == nullptr) return false;
        *all = a;
        if (!inet::HttpStartsWithNoCase(line, "authorization:")) {
            curl_slist* b = curl_slist_append(*noAuth, copy.c_str());
            if (b == nullptr) return false;
            *noAuth = b;
        }
    }
    return true;
}

bool CopyText(const std::string& text, void* buffer, std::uint32_t* length) {
    if (length == nullptr) return Fail(plat::ERROR_INVALID_PARAMETER);
    if (text.size() + 1 > 0xFFFFFFFFull) return Fail(plat::ERROR_INSUFFICIENT_BUFFER);
    // The size needed counts the NUL, the length reported on success does not. For a text of 3
    // bytes, a buffer of 3 fails and stores 4, while a buffer of 4 succeeds and stores 3. A null
    // buffer thus serves to ask for the size.
    const auto need = static_cast<std::uint32_t>(text.size() + 1);
    if (buffer == nullptr || *length < need) {
        *length = need;
        return Fail(plat::ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.data(), text.size());
    static_cast<char*>(buffer)[text.size()] = '\0';
    *length = need - 1;
    return true;
}

}  // namespace

namespace plat {

HINTERNET InternetOpen(const char* agent, std::uint32_t accessType, const char* proxy,
                       const char* proxyBypass, std::uint32_t flags) {
    if (proxyBypass != nullptr || flags != 0) return FailNull(ERROR_INVALID_PARAMETER);
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PROXY)
        return FailNull(ERROR_INVALID_PARAMETER);
    if (accessType == INTERNET_OPEN_TYPE_PROXY && (proxy == nullptr || *proxy == '\0'))
        return FailNull(ERROR_INVALID_PARAMETER);
    // The result of libcurl's set-up at load time is reported here, because loading itself has no
    // way to return an error.
    if (!gCurlReady) return FailNull(ERROR_INTERNET_INTERNAL_ERROR);
    auto* s = new (std::nothrow) Session;
    if (s == nullptr) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    s->multi = curl_multi_init();
    if (s->multi == nullptr) {
        delete s;
        return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (agent != nullptr) s->agent = agent;
    // For the other access types proxy stays empty, which StartTransfer passes on as a direct
    // connection.
    if (accessType == INTERNET_OPEN_TYPE_PROXY) s->proxy = proxy;
    // Registered last, so that the live set holds only sessions that are complete.
    Register(s);
    return s;
}

bool InternetSetOption(HINTERNET handle, std::uint32_t option, const void* buffer,
                       std::uint32_t length) {
    Session* s = AsSession(handle);
    if (s == nullptr) return false;
    if (option != INTERNET_OPTION_RECEIVE_TIMEOUT) return Fail(ERROR_INTERNET_INVALID_OPTION);
    if (buffer == nullptr || length < sizeof(std::uint32_t)) return Fail(ERROR_INVALID_PARAMETER);
    // Copied bytewise because the caller's buffer need not be aligned for a 32-bit value.
    std::memcpy(&s->timeoutMs, buffer, sizeof(std::uint32_t));
    return true;
}

bool InternetSetCancelCheck(HINTERNET handle, bool (*cancelled)(void*), void* context) {
    Session* s = AsSession(handle);
    if (s == nullptr) return false;
    // The context is kept as a bare pointer, so it must stay valid until the check is replaced or
    // removed, or the session is closed.
    s->cancelled = cancelled;
    s->cancelContext = context;
    return true;
}

HINTERNET InternetOpenUrl(HINTERNET handle, const char* url, const char* headers,
                          std::uint32_t headersLength, std::uint32_t flags, std::uintptr_t) {
    Session* s = AsSession(handle);
    if (s == nullptr) return nullptr;
    if (url == nullptr || flags != 0) return FailNull(ERROR_INVALID_PARAMETER);
    if (LONG err = CheckHttpsUrl(url); err != 0) return FailNull(err);

    auto* r = new (std::nothrow) Request;
    if (r == nullptr) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    r->session = s;
    r->url = url;
    if (headers != nullptr) {
        std::string_view text = headersLength == INTERNET_HEADERS_NUL_TERMINATED
                                    ? std::string_view(headers)
                                    : std::string_view(headers, headersLength);
        // A NUL inside the text is refused because the lines are handed to libcurl as C strings,
        // which would end there.
        if (text.find('\0') != std::string_view::npos ||
            !BuildHeaderLists(text, &r->headers, &r->redirectHeaders)) {
            // The request is neither registered nor in the session's list yet and has no easy
            // handle, so it is taken apart by hand.
            curl_slist_free_all(r->headers);
            curl_slist_free_all(r->redirectHeaders);
            delete r;
            return FailNull(ERROR_INVALID_PARAMETER);
        }
    }
    Register(r);
    s->requests.push_back(r);

    // The error code is passed by value and set again after the clean-up, so the caller sees the
    // cause of the failure whatever DestroyRequest does to the last error.
    auto drop = [&](LONG code) -> HINTERNET {
        s->requests.erase(std::find(s->requests.begin(), s->requests.end(), r));
        DestroyRequest(r);
        return FailNull(code);
    };

    if (!StartTransfer(r, r->headers)) return drop(static_cast<LONG>(GetLastError()));
    for (;;) {
        if (!Drive(r, [](Request* q) { return q->head.done(); })) return drop(static_cast<LONG>(GetLastError()));
        // Drive also returns true when the transfer ended before the headers were complete.
        // FailTransfer then sets the last error, which the next statement reads back for drop.
        if (!r->head.done()) {
            FailTransfer(r);
            return drop(static_cast<LONG>(GetLastError()));
        }
        // Any other final response is handed to the caller, including error statuses such as 404
        // and a redirect status that has no Location.
        if (!r->head.redirect()) return r;
        if (++r->redirects > kMaxRedirects) return drop(ERROR_HTTP_REDIRECT_FAILED);
        std::string next = RedirectTarget(r);
        if (next.empty()) return drop(ERROR_HTTP_REDIRECT_FAILED);
        // The target must pass the same check as the first URL, so a redirect from https to http
        // fails here before anything is sent.
        if (CheckHttpsUrl(next) != 0) return drop(ERROR_HTTP_REDIRECT_FAILED);
        // Replaced only now, because RedirectTarget needed the old address as its base.
        // StartTransfer reads the new one.
        r->url = std::move(next);
        // Credentials go to the address the caller named, never to where it redirects.
        if (!StartTransfer(r, r->redirectHeaders)) return drop(static_cast<LONG>(GetLastError()));
    }
}

bool HttpQueryInfo(HINTERNET handle, std::uint32_t infoLevel, void* buffer, std::uint32_t* length,
                   std::uint32_t* index) {
    Request* r = AsRequest(handle);
    if (r == nullptr) return false;
    if (index != nullptr || length == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    switch (infoLevel) {
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            return CopyText(r->head.block(), buffer, length);
        case HTTP_QUERY_CONTENT_LENGTH:
        case HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER: {
            std::uint32_t value = 0;
            // The block holds the final response only, so a length sent with an earlier redirect
            // is not seen here.
            int found = inet::HttpFindContentLength(r->head.block(), &value);
            if (found == 0) return Fail(ERROR_HTTP_HEADER_NOT_FOUND);
            if (found < 0) return Fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
            if (infoLevel == HTTP_QUERY_CONTENT_LENGTH) return CopyText(std::to_string(value), buffer, length);
            // The numeric form always needs 4 bytes. A null or shorter buffer fails and has that
            // size stored in *length.
            if (buffer == nullptr || *length < sizeof value) {
                *length = sizeof value;
                return Fail(ERROR_INSUFFICIENT_BUFFER);
            }
            std::memcpy(buffer, &value, sizeof value);
            *length = sizeof value;
            return true;
        }
        default:
            return Fail(ERROR_INVALID_PARAMETER);
    }
}

bool InternetReadFile(HINTERNET handle, void* buffer, std::uint32_t toRead, std::uint32_t* read) {
    Request* r = AsRequest(handle);
    if (r == nullptr) return false;
    if (read == nullptr || (buffer == nullptr && toRead != 0)) return Fail(ERROR_INVALID_PARAMETER);
    *read = 0;
    if (toRead == 0) return true;
    // Bytes already buffered are given out at once without running the transfer, even when they
    // are fewer than toRead.
    if (r->Buffered() == 0 && !r->transferDone) {
        if (r->paused) {
            // Cleared before the call because curl_easy_pause may run OnBody at once, and that may
            // set the flag again.
            r->paused = false;
            curl_easy_pause(r->easy, CURLPAUSE_CONT);
        }
        // A time-out or a cancelled wait leaves the transfer in place, so a later call can go on
        // waiting for the same body.
        if (!Drive(r, [](Request* q) { return q->Buffered() > 0; })) return false;
    }
    // Buffered bytes go out before the result of the transfer is looked at, so everything that
    // arrived before a broken connection is still delivered and the error follows on a later call.
    if (r->Buffered() > 0) {
        std::size_t n = std::min<std::size_t>(toRead, r->Buffered());
        std::memcpy(buffer, r->body.data() + r->bodyPos, n);
        r->bodyPos += n;
        *read = static_cast<std::uint32_t>(n);
        return true;
    }
    if (r->transferResult != CURLE_OK || r->headerOverflow) return FailTransfer(r);
    return true;  // the body has ended
}

bool InternetCloseHandle(HINTERNET handle) {
    if (!IsLive(handle)) return Fail(ERROR_INVALID_HANDLE);
    if (handle->kind == InternetHandle::Kind::Request) {
        auto* r = static_cast<Request*>(handle);
        auto& list = r->session->requests;
        // Taken out of the list first, so that closing the session later does not destroy the
        // request a second time.
        list.erase(std::find(list.begin(), list.end(), r));
        DestroyRequest(r);
        return true;
    }
    auto* s = static_cast<Session*>(handle);
    Unregister(s);
    // The requests go before the multi handle because FreeEasy still needs it. DestroyRequest
    // leaves the list alone, so the loop stays valid. Handles of these requests are reported as
    // invalid from then on.
    for (Request* r : s->requests) DestroyRequest(r);
    s->requests.clear();
    curl_multi_cleanup(s->multi);
    delete s;
    return true;
}

}  // namespace plat
