// The request code that the server clients share: one HTTPS GET per call, with the scheme and
// host rewriting, optional Basic authentication, the server's status taken from a named
// response header, and a body of Content-Length bytes.
//
// Every client library links its own copy and keeps its own SrvrClient. Nothing here logs: the
// user ID and password leave the process only inside the Authorization header of an HTTPS
// request, and no URL is ever written anywhere.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/inet.h"

// SrvrResultCode: the result of one request, and the first parameter of a download message.
// Any other value is the status that the server's status header carried.
inline constexpr std::int32_t kSrvrSuccess = 0;
inline constexpr std::int32_t kSrvrSuccessMap = 1000;     // a success for the map client only
inline constexpr std::int32_t kSrvrNetworkFailure = 3002;
inline constexpr std::int32_t kSrvrNoMemory = 3003;
inline constexpr std::int32_t kSrvrCancelled = 4002;
inline constexpr std::int32_t kSrvrNoBody = 4005;

// Longest text kept of the proxy name, user ID and password.
inline constexpr std::size_t kSrvrSettingChars = 259;
// Longest request URL, after rewriting.
inline constexpr std::size_t kSrvrUrlChars = 127;
// Size of the raw response header text.
inline constexpr std::size_t kSrvrHeaderBytes = 10240;
// Largest body accepted; a larger Content-Length ends the request with kSrvrNoMemory. It lies
// above the map client's whole memory budget, so that every block the budget could hold can
// arrive.
inline constexpr std::uint32_t kSrvrMaxBody = 16u << 20;
// Longest status value read after the status header's name.
inline constexpr std::size_t kSrvrStatusChars = 31;

// The settings and flags of one client library.
struct SrvrClient {
    // The library's one mutex. It guards the settings below and whatever else the library
    // guards with it (queues, caches).
    std::mutex mutex;
    std::uint32_t timeoutMs = 60000;
    bool proxyUsed = false;
    std::string proxyName;
    std::string userId;
    std::string password;

    std::atomic<bool> shutdown{false};  // the library is ending
    std::atomic<bool> stop{false};      // downloads stopped (map client); never cleared

    bool success1000 = false;  // status 1000 counts as a success (map client)

    bool Cancelled() const { return shutdown.load() || stop.load(); }

    // The settings as the exports set them, each under the mutex. Texts are kept up to
    // kSrvrSettingChars characters (null: empty); a replaced password is wiped first.
    void SetTimeoutSeconds(int seconds);  // bounded to what milliseconds in 32 bits can hold
    void SetProxyUsed(int used);
    void SetProxyName(const char* name);
    void SetUserId(const char* userId);
    void SetPassword(const char* password);
};

// The first `max` characters of a text, or empty for null.
std::string SrvrBoundedText(const char* text, std::size_t max);

// Size of the extra request headers that SrvrAuthHeaders writes.
inline constexpr std::size_t kSrvrAuthHeaderBytes = 128 + 4 * ((2 * kSrvrSettingChars + 1 + 2) / 3) + 1;

// The extra request headers of a request with Basic authentication, NUL-terminated, into `out`
// (kSrvrAuthHeaderBytes): "Content-Type: application/x-www-form-urlencoded \r\n" (with the blank
// before CR LF) and "Authorization: Basic " with the base64 text of "user:password" (each of the
// first kSrvrSettingChars characters); an empty text without a user ID. The caller wipes `out`
// after use.
void SrvrAuthHeaders(const std::string& userId, const std::string& password, char* out);

// What the user ID and password exports return: the length of the text as kept, plus 1.
int SrvrSettingResult(const char* text);

// One request. Owned by its user and never shared between threads.
struct SrvrRequest {
    explicit SrvrRequest(SrvrClient* c) : client(c) {}
    SrvrRequest(const SrvrRequest&) = delete;
    SrvrRequest& operator=(const SrvrRequest&) = delete;
    ~SrvrRequest();

    SrvrClient* client;
    char url[kSrvrUrlChars + 1] = {};
    plat::HINTERNET session = nullptr;
    plat::HINTERNET request = nullptr;
    char headers[kSrvrHeaderBytes] = {};
    // The response header that carries the server's status, its name compared without regard
    // to case ("OvMap-StatusCode: "). Empty: the HTTP status line decides instead, and only a
    // 200 answer is a success (status 0); any other answer's status is its HTTP code.
    std::string statusName;
    std::int32_t result = 0;
    std::unique_ptr<std::uint8_t[]> response;  // the body, or null
    std::uint32_t length = 0;
};

// A WinINet session with the agent name "Orvandel": through the named proxy when it is used and
// named, else a direct connection. Null on failure.
plat::HINTERNET SrvrOpenInternet(bool proxyUsed, const std::string& proxyName);

// Opens the session (agent "Orvandel", the named proxy when the proxy is used and named, else
// a direct connection): 1, or 0 with result kSrvrNetworkFailure.
int SrvrOpenSession(SrvrRequest* r);

// One GET of r->url with the client's current time-out. On return the result, the response and
// the length are set; the response is null unless the result is a success. The session stays
// open.
void SrvrGetUrl(SrvrRequest* r);

// Reads up to `room` bytes of an answer's body into `into`: false when the read failed, else
// true with *got the number of bytes read (0: the body has ended).
using SrvrBodyRead = bool (*)(void* context, std::uint8_t* into, std::uint32_t room, std::uint32_t* got);

// The body of an answer that announced `contentLength` bytes, read through `read` as SrvrGetUrl
// reads it: kSrvrSuccess with *out holding exactly those bytes; kSrvrNoMemory for a length over
// kSrvrMaxBody or memory refused; kSrvrNetworkFailure when a read fails, claims more than its
// room, or the body ends early (*out null then). Memory grows with the bytes that arrive.
std::int32_t SrvrReadBody(std::uint32_t contentLength, SrvrBodyRead read, void* context,
                          std::unique_ptr<std::uint8_t[]>* out);

// With code kSrvrCancelled: 1 while the client is neither ending nor stopped. Otherwise, and
// in every other case: frees the response, closes the request handle, stores `code` as the
// result and returns 0.
int SrvrCheckAbort(SrvrRequest* r, std::int32_t code);

// Finds the line of `headers` that begins with `name` (case-blind over the name's length) and
// reads the signed decimal number after it: 1 and *status, or 0 when no line carries the name
// or its value holds no number. An empty name matches the first line, which reads as 0.
int SrvrParseStatusHeader(const char* headers, const std::string& name, std::int32_t* status);

// Judges an answer by its HTTP status line: 1 with *status 0 for a 2xx code and the code itself
// for any other; 0 when the first line is no status line.
int SrvrParseStatusLine(const char* headers, std::int32_t* status);

// Replaces the first occurrence of `from` in the NUL-terminated `text` (a buffer of `capacity`
// bytes) by `to`. False, with the text unchanged, when the result would not fit.
bool SrvrReplaceText(char* text, std::size_t capacity, const std::string& from, const std::string& to);

// Standard base64 of `length` bytes into `out` (which must hold 4 * ceil(length / 3) + 1
// bytes), NUL-terminated: the length of the text.
std::size_t SrvrBase64Encode(const std::uint8_t* data, std::size_t length, char* out);

// Rewrites a request URL in place: the first "http:" becomes "https:", then the first "//" +
// aliasFrom becomes "//" + aliasTo (nothing when aliasFrom is empty). False when the result
// would exceed kSrvrUrlChars or is not an https URL.
bool SrvrRewriteUrl(char* url, const std::string& aliasFrom, const std::string& aliasTo);

// True when a request URL, rewritten as SrvrGetUrl rewrites it with this build's host alias,
// fits kSrvrUrlChars.
bool SrvrUrlFits(std::string_view url);

// A value of a query: every byte outside the unreserved characters of URI syntax (A-Z a-z 0-9
// - . _ ~) percent-encoded with upper-case hexadecimal digits.
std::string SrvrPercentEncode(std::string_view value);

// The server clients' registry key under HKEY_LOCAL_MACHINE.
inline constexpr char kSrvrRegistryKey[] = "SOFTWARE\\KTW\\Orvandel\\2.00";

// A text value of at most 259 characters under kSrvrRegistryKey: false when the key or the value
// is absent or the value is not a text. The buffer it passed through is wiped.
bool SrvrReadRegistryText(const char* valueName, std::string* out);

// Fills memory with zeros in a way the compiler may not drop (for texts that held a secret).
void SrvrWipe(void* p, std::size_t n);

void SrvrFreeResponse(SrvrRequest* r);
void SrvrCloseSession(SrvrRequest* r);

// The host alias of this build: the host name replaced, and the one put in its place.
extern const char* const kSrvrHostAliasFrom;
extern const char* const kSrvrHostAliasTo;
