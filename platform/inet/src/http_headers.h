// Reading HTTP response headers as they arrive, line by line: the status line, interim
// responses, the end of the header block, Content-Length and Location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace inet {

// Bytes of response headers kept per response; a server that sends more is refused.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// True when `text` begins with `prefix`, ASCII letters compared without regard to case.
bool HttpStartsWithNoCase(std::string_view text, std::string_view prefix);

// The status code of a status line "HTTP/x[.y] NNN ...": 0 when it has none.
long HttpStatusOfLine(std::string_view line);

bool HttpIsRedirect(long status);

// The headers of the response being received.
class HttpHeaderReader {
public:
    // Takes one header line as it arrived (with or without its CR LF). False when the headers
    // grow past kMaxHeaderBytes; the response is then refused.
    bool AddLine(std::string_view raw);

    bool done() const { return done_; }              // the final (not interim) block ended
    bool redirect() const { return redirect_; }      // a redirect status with a Location
    long status() const { return status_; }
    const std::string& block() const { return block_; }  // lines ended by CR LF, blank line included

private:
    std::string block_;
    long status_ = 0;
    bool hasLocation_ = false;
    bool done_ = false;
    bool redirect_ = false;
};

// The Content-Length of a header block: 1 found, 0 absent, -1 not a number below 2^32, two
// different values, or a length beside a Transfer-Encoding (a body framed twice).
int HttpFindContentLength(std::string_view block, std::uint32_t* value);

// The value of the first header `name` (case-blind, without the colon), blanks trimmed; empty
// when absent.
std::string HttpFindHeader(std::string_view block, std::string_view name);

}  // namespace inet
