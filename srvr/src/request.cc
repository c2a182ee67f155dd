// One request of a server client: session, URL rewriting, Basic authentication, the status
// header, the body of Content-Length bytes, and the result codes that end it.
#include "srvr/request.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

#include "http_headers.h"
#include "platform/registry.h"

#ifndef OV_SRVR_HOST_ALIAS_FROM
#define OV_SRVR_HOST_ALIAS_FROM ""
#endif
#ifndef OV_SRVR_HOST_ALIAS_TO
#define OV_SRVR_HOST_ALIAS_TO ""
#endif

// SrvrGetUrl and SrvrUrlFits both work with this pair. If they used different texts, a URL
// accepted by SrvrUrlFits could still turn out too long when it is sent.
const char* const kSrvrHostAliasFrom = OV_SRVR_HOST_ALIAS_FROM;
const char* const kSrvrHostAliasTo = OV_SRVR_HOST_ALIAS_TO;

namespace {

// Given to InternetOpen with and without a proxy; the server sees it in the User-Agent line.
constexpr char kAgent[] = "Orvandel";
// The first allocation for a body; it grows as the bytes arrive, up to the Content-Length.
constexpr std::uint32_t kFirstBodyChunk = 64 * 1024;

// Reads a signed decimal number: leading blanks skipped, reading stops at the first other
// character, 0 when no digit follows; values beyond 32 bits stop at the nearest limit.
std::int32_t ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // The sign is consumed whether it is '-' or '+', but only '-' makes the number negative.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // The value is held one above INT32_MAX, so a long row of digits cannot overflow and
        // -2147483648 can still be formed. "-99999999999" ends at INT32_MIN, "99999999999" at
        // INT32_MAX.
        if (v > static_cast<std::int64_t>(INT32_MAX) + 1) v = static_cast<std::int64_t>(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Whether `text` begins, after blanks and one sign, with a decimal digit.
bool HasNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// Installed on the session by SrvrOpenSession with the client as context, so the client must
// outlive the session.
bool CancelCheck(void* context) {
    return static_cast<const SrvrClient*>(context)->Cancelled();
}

// With `success1000` set, the second status also lets the body be read. The result keeps the
// status that was received, so such a caller has to accept both values.
bool IsSuccess(const SrvrClient* c, std::int32_t status) {
    return status == kSrvrSuccess || (c->success1000 && status == kSrvrSuccessMap);
}

// Ends the request with `code` as its result, whatever the code: frees the body and closes the
// request handle.
void EndRequest(SrvrRequest* r, std::int32_t code) {
    SrvrFreeResponse(r);
    // The handle is still null when a request ends before it was opened, for example on a URL that
    // does not fit. Setting it to null after closing keeps SrvrCloseSession from closing it again.
    if (r->request != nullptr) {
        plat::InternetCloseHandle(r->request);
        r->request = nullptr;
    }
    r->result = code;
}

// Ends the request with `code` unless the client was cancelled meanwhile, which ends it with
// kSrvrCancelled: a network wait that the cancellation cut short counts as cancelled.
void EndWithFailure(SrvrRequest* r, std::int32_t code) {
    EndRequest(r, r->client->Cancelled() ? kSrvrCancelled : code);
}

// The body reader over an open request handle.
bool ReadFromRequest(void* context, std::uint8_t* into, std::uint32_t room, std::uint32_t* got) {
    return plat::InternetReadFile(static_cast<plat::HINTERNET>(context), into, room, got) != 0;
}

}  // namespace

void SrvrClient::SetTimeoutSeconds(int seconds) {
    std::lock_guard lock(mutex);
    // 4294967 seconds are 4294967000 ms, the last full second that fits in 32 bits; one more would
    // wrap to a very short time-out. Negative values become 0. SrvrGetUrl reads the value for each
    // request, so a change also works on an open session.
    timeoutMs = static_cast<std::uint32_t>(std::clamp(seconds, 0, 4294967)) * 1000u;
}

void SrvrClient::SetProxyUsed(int used) {
    std::lock_guard lock(mutex);
    // Read when a session is opened; a session that is already open keeps its proxy setting.
    proxyUsed = used != 0;
}

void SrvrClient::SetProxyName(const char* name) {
    // The copy is made before the lock is taken, so the mutex is not held during the allocation.
    std::string text = SrvrBoundedText(name, kSrvrSettingChars);
    std::lock_guard lock(mutex);
    proxyName = std::move(text);
}

void SrvrClient::SetUserId(const char* id) {
    std::string text = SrvrBoundedText(id, kSrvrSettingChars);
    std::lock_guard lock(mutex);
    userId = std::move(text);
}

void SrvrClient::SetPassword(const char* text) {
    std::string kept = SrvrBoundedText(text, kSrvrSettingChars);
    std::lock_guard lock(mutex);
    // The old password is overwritten while its buffer still belongs to the string, because the
    // assignment below may release it. The lock covers both steps, so SrvrGetUrl cannot read a
    // half-wiped password.
    SrvrWipe(password.data(), password.size());
    password = std::move(kept);
}

// `out` needs room for kSrvrAuthHeaderBytes. Without a user ID it becomes an empty text, which
// SrvrGetUrl takes as "no extra headers", even when a password is set.
void SrvrAuthHeaders(const std::string& userId, const std::string& password, char* out) {
    out[0] = '\0';
    if (userId.empty()) return;
    char credentials[2 * kSrvrSettingChars + 2];
    const std::size_t u = std::min(userId.size(), kSrvrSettingChars);
    const std::size_t p = std::min(password.size(), kSrvrSettingChars);
    std::memcpy(credentials, userId.data(), u);
    credentials[u] = ':';
    std::memcpy(credentials + u + 1, password.data(), p);
    static constexpr char kPrefix[] = "Content-Type: application/x-www-form-urlencoded \r\nAuthorization: Basic ";
    // Checked at build time for the longest ID and password: the prefix, the Base64 text and its
    // terminator must fit, since the encoder does not check the room itself.
    static_assert(sizeof kPrefix - 1 + 4 * ((sizeof credentials + 2) / 3) + 1 <= kSrvrAuthHeaderBytes);
    std::memcpy(out, kPrefix, sizeof kPrefix);
    // Encoding starts on the terminator copied with the prefix, so the two parts join into one
    // text; the encoder writes the new terminator.
    SrvrBase64Encode(reinterpret_cast<const std::uint8_t*>(credentials), u + 1 + p, out + sizeof kPrefix - 1);
    SrvrWipe(credentials, sizeof credentials);
}

std::string SrvrBoundedText(const char* text, std::size_t max) {
    if (text == nullptr) return {};
    // strnlen looks at no more than `max` characters, so a longer text is cut and one without a
    // terminator within that range is not read further.
    return std::string(text, strnlen(text, max));
}

// Counts the kept characters plus the terminator: "pw" gives 3, null and "" both give 1, and a
// text beyond the limit gives the limit plus one.
int SrvrSettingResult(const char* text) {
    return text == nullptr ? 1 : static_cast<int>(strnlen(text, kSrvrSettingChars)) + 1;
}

SrvrRequest::~SrvrRequest() {
    SrvrCloseSession(this);
}

// A proxy needs both the switch and a name. If one is missing, the system's own configuration is
// used.
plat::HINTERNET SrvrOpenInternet(bool proxyUsed, const std::string& proxyName) {
    return proxyUsed && !proxyName.empty()
               ? plat::InternetOpen(kAgent, plat::INTERNET_OPEN_TYPE_PROXY, proxyName.c_str(), nullptr, 0)
               : plat::InternetOpen(kAgent, plat::INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
}

// Returns 1 with an open session, or 0 with the failure in `result`. The settings are copied under
// the lock and the session is opened after it is released, so setters do not wait for the network
// layer.
int SrvrOpenSession(SrvrRequest* r) {
    bool proxyUsed;
    std::string proxy;
    {
        std::lock_guard lock(r->client->mutex);
        proxyUsed = r->client->proxyUsed && !r->client->proxyName.empty();
        if (proxyUsed) proxy = r->client->proxyName;
    }
    r->session = SrvrOpenInternet(proxyUsed, proxy);
    if (r->session == nullptr) {
        r->result = kSrvrNetworkFailure;
        return 0;
    }
    // Set before a URL is opened on the session, so that a wait in the network layer can be cut
    // short when the client is cancelled.
    plat::InternetSetCancelCheck(r->session, &CancelCheck, r->client);
    return 1;
}

// Has two uses. With kSrvrCancelled it is a checkpoint: 1 means go on, 0 means the client was
// cancelled and the request has been ended. With another code it ends the request in any case and
// returns 0.
int SrvrCheckAbort(SrvrRequest* r, std::int32_t code) {
    if (code == kSrvrCancelled && !r->client->Cancelled()) return 1;
    EndRequest(r, code);
    return 0;
}

// Carries out one request on the open session: rewrite the URL, open it, read the status, then the
// length, then the body. `result` tells how it ended; `response` and `length` are filled only on
// success. The session stays open for the next request, while the request handle is closed before
// returning. Cancellation is checked between the steps.
void SrvrGetUrl(SrvrRequest* r) {
    SrvrClient* c = r->client;
    // Nothing of an earlier request carries over: every ending below sets its own result.
    r->result = kSrvrSuccess;
    r->response.reset();
    r->length = 0;
    if (!SrvrCheckAbort(r, kSrvrCancelled)) return;
    if (r->session == nullptr) {
        r->result = kSrvrNetworkFailure;
        return;
    }
    // The rewriting happens in r->url itself. A URL that was already rewritten keeps its scheme,
    // because "https:" does not contain "http:".
    if (!SrvrRewriteUrl(r->url, kSrvrHostAliasFrom, kSrvrHostAliasTo)) {
        EndRequest(r, kSrvrNetworkFailure);
        return;
    }

    // The time-out, and with a user ID the authorization headers.
    char extra[kSrvrAuthHeaderBytes];
    std::uint32_t timeoutMs;
    {
        // The account and the time-out are copied under the lock, which is released before the
        // slow network call.
        std::lock_guard lock(c->mutex);
        timeoutMs = c->timeoutMs;
        SrvrAuthHeaders(c->userId, c->password, extra);
    }
    plat::InternetSetOption(r->session, plat::INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    r->request = plat::InternetOpenUrl(r->session, r->url, extra[0] != '\0' ? extra : nullptr,
                                       plat::INTERNET_HEADERS_NUL_TERMINATED, 0, 0);
    // Wiped directly after use and before the first return below, so the account does not stay on
    // the stack on the failure path.
    SrvrWipe(extra, sizeof extra);
    if (r->request == nullptr) {
        // The opening may have failed because the cancel check stopped it; that case has to be
        // reported as cancelled.
        EndWithFailure(r, kSrvrNetworkFailure);
        return;
    }
    if (!SrvrCheckAbort(r, kSrvrCancelled)) return;

    std::uint32_t size = sizeof r->headers;
    if (!plat::HttpQueryInfo(r->request, plat::HTTP_QUERY_RAW_HEADERS_CRLF, r->headers, &size, nullptr)) {
        // Leaves a valid empty text for whoever reads the headers after the failure.
        r->headers[0] = '\0';
        EndRequest(r, kSrvrNetworkFailure);
        return;
    }
    std::int32_t status = 0;
    // With a status name the server's own header decides and the HTTP status is ignored; without
    // one the status line is used.
    const bool found = r->statusName.empty() ? SrvrParseStatusLine(r->headers, &status) != 0
                                             : SrvrParseStatusHeader(r->headers, r->statusName, &status) != 0;
    if (!found) {
        EndRequest(r, kSrvrNetworkFailure);
        return;
    }
    if (!IsSuccess(c, status)) {
        // The server's number becomes the result directly. Through SrvrCheckAbort a server status
        // equal to kSrvrCancelled would pass as a checkpoint, and the refused answer would be read
        // on.
        EndRequest(r, status);
        return;
    }
    if (!SrvrCheckAbort(r, kSrvrCancelled)) return;

    std::uint32_t contentLength = 0;
    size = sizeof contentLength;
    // An answer without a Content-Length ends here as a failure, since the body could not be
    // checked for completeness.
    if (!plat::HttpQueryInfo(r->request, plat::HTTP_QUERY_CONTENT_LENGTH | plat::HTTP_QUERY_FLAG_NUMBER,
                             &contentLength, &size, nullptr)) {
        EndRequest(r, kSrvrNetworkFailure);
        return;
    }
    if (!SrvrCheckAbort(r, kSrvrCancelled)) return;

    std::unique_ptr<std::uint8_t[]> body;
    const std::int32_t read = SrvrReadBody(contentLength, &ReadFromRequest, r->request, &body);
    // Lack of memory is reported as such even if the client was cancelled meanwhile; a failed read
    // goes through EndWithFailure, where the cancellation takes precedence.
    if (read == kSrvrNoMemory) {
        EndRequest(r, kSrvrNoMemory);
        return;
    }
    if (read != kSrvrSuccess) {
        EndWithFailure(r, read);
        return;
    }
    r->response = std::move(body);
    r->length = contentLength;
    // Keeps the status as received, so a client with `success1000` can tell the two kinds of
    // success apart.
    r->result = status;
    plat::InternetCloseHandle(r->request);
    r->request = nullptr;
}

// Reads exactly `contentLength` bytes through `read`. `*out` is cleared first and filled only on
// success, so a failure hands on no partial body. A length of 0 succeeds without calling the
// reader.
std::int32_t SrvrReadBody(std::uint32_t contentLength, SrvrBodyRead read, void* context,
                          std::unique_ptr<std::uint8_t[]>* out) {
    out->reset();
    // The body's memory follows the Content-Length only up to a bound, and grows with the
    // bytes that really arrive, so a server that announces much and sends little costs little.
    if (contentLength > kSrvrMaxBody) return kSrvrNoMemory;
    std::uint32_t capacity = std::min(contentLength, kFirstBodyChunk);
    // At least one byte is allocated, so that an empty body still gives a pointer that is not
    // null.
    std::unique_ptr<std::uint8_t[]> body(new (std::nothrow) std::uint8_t[capacity == 0 ? 1 : capacity]);
    if (!body) return kSrvrNoMemory;

    std::uint32_t got = 0;
    while (got < contentLength) {
        if (got == capacity) {
            // Doubles the buffer but stops at the announced length; comparing with half of it
            // avoids an overflow of capacity * 2. A body of 150000 bytes goes through 65536,
            // 131072 and 150000.
            const std::uint32_t bigger = capacity > contentLength / 2 ? contentLength : capacity * 2;
            std::unique_ptr<std::uint8_t[]> grown(new (std::nothrow) std::uint8_t[bigger]);
            if (!grown) return kSrvrNoMemory;
            std::memcpy(grown.get(), body.get(), got);
            body = std::move(grown);
            capacity = bigger;
        }
        std::uint32_t n = 0;
        if (!read(context, body.get() + got, capacity - got, &n)) return kSrvrNetworkFailure;
        // A successful read of 0 bytes means the stream has ended. Whether it ended too early is
        // decided after the loop: 30 of 36 bytes is a failure.
        if (n == 0) break;
        // A reader that claims more than the room it was given is a failed read, not a count.
        if (n > capacity - got) return kSrvrNetworkFailure;
        got += n;
    }
    // A body that ended before its Content-Length is never handed on as complete.
    if (got < contentLength) return kSrvrNetworkFailure;
    *out = std::move(body);
    return kSrvrSuccess;
}

// Returns whether a status was found and stores it in `*status`. Codes from 200 to 299 become 0,
// so they compare as success like a status header of 0; others stay as they are, for example 404.
int SrvrParseStatusLine(const char* headers, std::int32_t* status) {
    std::string_view text(headers);
    std::string_view line = text.substr(0, text.find('\n'));
    if (!inet::HttpStartsWithNoCase(line, "HTTP/")) return 0;
    const long code = inet::HttpStatusOfLine(line);
    // 0 also stands for "no code": a line whose code is written "000" still has one.
    if (code == 0 && line.substr(line.find(' ') + 1, 3) != "000") return 0;
    *status = code >= 200 && code <= 299 ? 0 : static_cast<std::int32_t>(code);
    return 1;
}

// The first line that begins with `name` decides, without regard to case, even if its value turns
// out to hold no number. The value starts right behind the name, so `name` must include the colon:
// with ": 0" left over, no number would be found.
int SrvrParseStatusHeader(const char* headers, const std::string& name, std::int32_t* status) {
    std::string_view rest(headers);
    while (true) {
        std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (inet::HttpStartsWithNoCase(line, name)) {
            std::string_view value = line.substr(name.size(), kSrvrStatusChars);
            // A value without a number ("", "error") states no status: the answer is not
            // taken for a success. The empty name's status line reads as 0.
            if (!name.empty() && !HasNumber(value)) return 0;
            *status = ReadNumber(value);
            return 1;
        }
        // Checked after the comparison, so a last line without a line feed is still examined.
        if (lf == std::string_view::npos) return 0;
        rest.remove_prefix(lf + 1);
    }
}

// Replaces the first occurrence only. Finding nothing counts as success; false means that the
// result would not fit, and then the text is unchanged.
bool SrvrReplaceText(char* text, std::size_t capacity, const std::string& from, const std::string& to) {
    if (from.empty()) return true;
    const std::size_t len = std::strlen(text);
    const char* hit = std::strstr(text, from.c_str());
    if (hit == nullptr) return true;
    // The 1 is the terminator. Subtracting first cannot go below zero, because `from` was found
    // inside the text.
    if (len - from.size() + to.size() + 1 > capacity) return false;
    const std::size_t at = static_cast<std::size_t>(hit - text);
    std::memmove(text + at + to.size(), text + at + from.size(), len - at - from.size() + 1);
    std::memcpy(text + at, to.data(), to.size());
    return true;
}

// `out` needs four characters for each started group of three bytes, plus the terminator, which
// the returned length does not count. The 8 bytes of "kaldo:pw" give 12 characters.
std::size_t SrvrBase64Encode(const std::uint8_t* data, std::size_t length, char* out) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    // One byte left over fills two characters and two left over fill three; '=' completes the
    // group of four.
    if (length - i == 1) {
        const std::uint32_t v = data[i] << 16;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (length - i == 2) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    out[o] = '\0';
    return o;
}

namespace {

// The scheme and host rewriting alone: false when the result would exceed kSrvrUrlChars.
bool RewriteFits(char* url, const std::string& aliasFrom, const std::string& aliasTo) {
    const std::size_t capacity = kSrvrUrlChars + 1;
    if (std::strlen(url) > kSrvrUrlChars) return false;
    // Adds one character, so an http URL of exactly kSrvrUrlChars does not fit.
    if (!SrvrReplaceText(url, capacity, "http:", "https:")) return false;
    // The leading "//" ties the match to the start of a host, so the same name inside a longer
    // host or in a plain query word is left alone.
    return aliasFrom.empty() || SrvrReplaceText(url, capacity, "//" + aliasFrom, "//" + aliasTo);
}

}  // namespace

// `url` must be a buffer of kSrvrUrlChars + 1 bytes. After false it may already be partly
// rewritten, so it must not be sent.
bool SrvrRewriteUrl(char* url, const std::string& aliasFrom, const std::string& aliasTo) {
    if (!RewriteFits(url, aliasFrom, aliasTo)) return false;
    // Whatever the text held, only an https request leaves the client.
    return std::strncmp(url, "https://", 8) == 0;
}

// Tries the rewriting on a copy, so a caller can learn beforehand whether the URL will still fit.
// It does not test for https; a text with another scheme can fit here and be refused by
// SrvrRewriteUrl. A NUL inside is refused because the C string functions would see only the part
// before it.
bool SrvrUrlFits(std::string_view url) {
    if (url.size() > kSrvrUrlChars || url.find('\0') != std::string_view::npos) return false;
    char text[kSrvrUrlChars + 1] = {};
    std::memcpy(text, url.data(), url.size());
    return RewriteFits(text, kSrvrHostAliasFrom, kSrvrHostAliasTo);
}

std::string SrvrPercentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three characters per byte is the worst case, so the text does not have to grow in the loop.
    out.reserve(value.size() * 3);
    // The unsigned type matters for bytes from 0x80 up: c >> 4 must stay between 0 and 15 to index
    // kHex. A byte 0xE3 becomes %E3, a blank %20.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Reads a text value under the local machine key. `*out` is changed only when true is returned; a
// missing key, a value of another type and one too long for the buffer all give false.
bool SrvrReadRegistryText(const char* valueName, std::string* out) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKeyEx(plat::HKEY_LOCAL_MACHINE, kSrvrRegistryKey, 0, plat::KEY_READ, &key) != plat::ERROR_SUCCESS)
        return false;
    char value[260] = {};
    plat::DWORD type = 0;
    plat::DWORD size = sizeof value;
    const plat::LONG rc =
        plat::RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<plat::BYTE*>(value), &size);
    plat::RegCloseKey(key);
    const bool ok = rc == plat::ERROR_SUCCESS && type == plat::REG_SZ;
    // A registry text may be stored without its terminator, so the length is limited to the buffer
    // less one.
    if (ok) out->assign(value, strnlen(value, sizeof value - 1));
    SrvrWipe(value, sizeof value);
    return ok;
}

// The writes go through a volatile pointer because the compiler could otherwise drop them for
// memory that is not read again.
void SrvrWipe(void* p, std::size_t n) {
    volatile auto* b = static_cast<volatile unsigned char*>(p);
    while (n-- > 0) *b++ = 0;
}

// Drops the body but leaves the result and the open handles alone.
void SrvrFreeResponse(SrvrRequest* r) {
    r->response.reset();
    r->length = 0;
}

// The request was opened on the session, so it is closed first. The handles are set to null, which
// makes a second call, such as the one from the destructor, do nothing.
void SrvrCloseSession(SrvrRequest* r) {
    if (r->request != nullptr) {
        plat::InternetCloseHandle(r->request);
        r->request = nullptr;
    }
    if (r->session != nullptr) {
        plat::InternetCloseHandle(r->session);
        r->session = nullptr;
    }
}
