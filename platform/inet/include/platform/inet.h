// HTTPS client in the shape of WinINet's synchronous calls, on libcurl.
//
// A session (InternetOpen) carries the agent name, the proxy choice and the receive time-out;
// InternetOpenUrl sends one GET with optional extra headers and returns once the response
// headers have arrived; HttpQueryInfo gives the raw headers and the Content-Length; the body
// is read in pieces with InternetReadFile.
//
// Only https URLs are fetched, always with certificate and host-name verification; there is no
// way to turn verification off. The trusted authorities are the system's, or the PEM bundle
// named by $ORVANDEL_CA_FILE when that is set (read when a request is opened). Redirects
// (301, 302, 303, 307, 308) are followed up to 10 times, to https only, and an Authorization
// header given to InternetOpenUrl is sent to the first URL only, never after a redirect.
//
// A handle is used by one thread at a time; different sessions may run on different threads.
// Failures return false or null and leave the reason in the calling thread's last error
// (platform/error.h).
#pragma once

#include <cstdint>

#include "platform/error.h"
#include "platform/types.h"

#define PLAT_INET_API __attribute__((visibility("default")))

namespace plat {

struct InternetHandle;
using HINTERNET = InternetHandle*;

// Proxy choice of InternetOpen. The system's preconfigured setting is a direct connection:
// proxies named in the environment are not used.
inline constexpr std::uint32_t INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr std::uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr std::uint32_t INTERNET_OPEN_TYPE_PROXY = 3;  // through the named proxy

// InternetSetOption: the receive time-out in milliseconds (a 32-bit value). A wait for the
// connection, the headers or the next body bytes fails with ERROR_INTERNET_TIMEOUT when
// nothing arrives for that long. 0 means no limit. The default is 60,000.
inline constexpr std::uint32_t INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// HttpQueryInfo levels.
inline constexpr std::uint32_t HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr std::uint32_t HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr std::uint32_t HTTP_QUERY_FLAG_NUMBER = 0x20000000;

// A headers length of this value means that the headers text ends with a NUL.
inline constexpr std::uint32_t INTERNET_HEADERS_NUL_TERMINATED = 0xFFFFFFFF;

// Error codes of the HTTP client, besides ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY and
// ERROR_INVALID_PARAMETER.
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr LONG ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr LONG ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr LONG ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr LONG ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr LONG ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr LONG ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr LONG ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr LONG ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr LONG ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr LONG ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr LONG ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr LONG ERROR_HTTP_REDIRECT_FAILED = 12156;
inline constexpr LONG ERROR_INTERNET_SECURE_FAILURE = 12175;

// Opens a session. `proxy` is used only with INTERNET_OPEN_TYPE_PROXY ("host:port", or a URL
// of an http proxy); `proxyBypass` and `flags` must be null and 0.
PLAT_INET_API HINTERNET InternetOpen(const char* agent, std::uint32_t accessType, const char* proxy,
                       const char* proxyBypass, std::uint32_t flags);

// Sets a session option (only INTERNET_OPTION_RECEIVE_TIMEOUT); it applies to the waits that
// begin after the call.
PLAT_INET_API bool InternetSetOption(HINTERNET session, std::uint32_t option, const void* buffer,
                       std::uint32_t length);

// Gives the session a check that every wait of its requests asks at least every 50 ms; when it
// returns true the wait ends and the call fails with ERROR_INTERNET_OPERATION_CANCELLED. The
// check runs on the thread that waits. Null removes it.
PLAT_INET_API bool InternetSetCancelCheck(HINTERNET session, bool (*cancelled)(void* context), void* context);

// Sends a GET of `url` and waits for the response headers. `headers` holds extra header lines
// separated by CR LF (null for none); `flags` must be 0. Returns the request handle, or null.
PLAT_INET_API HINTERNET InternetOpenUrl(HINTERNET session, const char* url, const char* headers,
                          std::uint32_t headersLength, std::uint32_t flags,
                          std::uintptr_t context);

// HTTP_QUERY_RAW_HEADERS_CRLF: the status line and headers of the final response, each line
// ended by CR LF, with the blank line that ends them, then a NUL; *length is the buffer size on
// entry and the text's length without the NUL on return. A buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER and stores the size needed, NUL included.
// HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER: the Content-Length as a 32-bit number
// (*length at least 4); without the flag, as text in the same way as the raw headers. A
// missing header fails with ERROR_HTTP_HEADER_NOT_FOUND; a value that is not a decimal number
// below 2^32, two different values, or a length beside a Transfer-Encoding (a body framed
// twice), with ERROR_HTTP_INVALID_SERVER_RESPONSE.
// `index` must be null.
PLAT_INET_API bool HttpQueryInfo(HINTERNET request, std::uint32_t infoLevel, void* buffer,
                   std::uint32_t* length, std::uint32_t* index);

// Reads up to `toRead` bytes of the body into `buffer`, waiting until at least one byte is
// there. *read = 0 with true means the body has ended. A connection that breaks (also one
// that ends before the Content-Length is complete) fails once the bytes that did arrive have
// been read.
PLAT_INET_API bool InternetReadFile(HINTERNET request, void* buffer, std::uint32_t toRead,
                      std::uint32_t* read);

// Closes a request, or a session together with its open requests.
PLAT_INET_API bool InternetCloseHandle(HINTERNET handle);

}  // namespace plat
