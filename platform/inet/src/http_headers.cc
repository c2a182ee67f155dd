// Reading HTTP response headers as they arrive: status lines, interim responses,
// Content-Length and named headers.
#include "http_headers.h"

namespace inet {

// Only A to Z are folded, so other bytes must match exactly and the result does not depend on the
// locale. Both sides are folded, so the prefix may be given in either case; a text shorter than
// the prefix never matches.
bool HttpStartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        if (a != b) return false;
    }
    return true;
}

namespace {

// The result is a view into the caller's text, so it lives no longer than that text does.
std::string_view Trim(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// Calls f(line) for each CR LF ended line of a block until f returns false.
template <typename F>
void ForEachLine(std::string_view block, F f) {
    while (!block.empty()) {
        std::size_t eol = block.find("\r\n");
        // When no CR LF is left, eol is npos and substr takes the whole rest, so an unterminated
        // last line is passed to f as well.
        std::string_view line = block.substr(0, eol);
        block = eol == std::string_view::npos ? std::string_view{} : block.substr(eol + 2);
        if (!f(line)) return;
    }
}

}  // namespace

long HttpStatusOfLine(std::string_view line) {
    // In "HTTP/1.1 200 OK" the first space is at 8, so the line needs at least 12 bytes and the
    // digits are read from 9 to 11.
    std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos || line.size() < sp + 4) return 0;
    long code = 0;
    for (std::size_t i = sp + 1; i < sp + 4; ++i) {
        char c = line[i];
        if (c < '0' || c > '9') return 0;
        code = code * 10 + (c - '0');
    }
    return code;
}

bool HttpIsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool HttpHeaderReader::AddLine(std::string_view line) {
    if (done_) return true;  // trailers of a chunked body are not kept
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Each status line starts a new response, so whatever an earlier block left behind is dropped
    // first.
    if (HttpStartsWithNoCase(line, "HTTP/")) {
        block_.clear();
        hasLocation_ = false;
        status_ = HttpStatusOfLine(line);
    }
    // The 2 stands for the CR LF appended below. False makes the header callback end the transfer.
    if (block_.size() + line.size() + 2 > kMaxHeaderBytes) return false;
    block_.append(line);
    block_.append("\r\n");
    if (HttpStartsWithNoCase(line, "location:")) hasLocation_ = true;
    if (line.empty()) {
        if (status_ >= 100 && status_ < 200) {
            block_.clear();  // an interim response; the real one follows
        } else {
            done_ = true;
            redirect_ = HttpIsRedirect(status_) && hasLocation_;
        }
    }
    return true;
}

int HttpFindContentLength(std::string_view block, std::uint32_t* value) {
    int found = 0;
    std::uint32_t first = 0;
    bool bad = false;
    bool transferCoded = false;
    ForEachLine(block, [&](std::string_view line) {
        if (HttpStartsWithNoCase(line, "transfer-encoding:")) transferCoded = true;
        if (!HttpStartsWithNoCase(line, "content-length:")) return true;
        std::string_view v = Trim(line.substr(15));
        std::uint64_t n = 0;
        if (v.empty()) bad = true;
        for (char c : v) {
            // The test before the multiplication keeps n small however many digits follow. For
            // 4294967296, n reaches 429496729, passes here, becomes 4294967296 and is refused by
            // the range check below.
            if (c < '0' || c > '9' || n > 0xFFFFFFFFull / 10) {
                bad = true;
                break;
            }
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
            if (n > 0xFFFFFFFFull) {
                bad = true;
                break;
            }
        }
        // A repeated header with the same number is accepted: 10 and 10 give 10, while 10 and 12
        // give -1.
        if (!bad && found && n != first) bad = true;
        first = static_cast<std::uint32_t>(n);
        found = 1;
        return !bad;
    });
    // A body framed both by a transfer coding and by a length has no one length to trust.
    if (bad || (found && transferCoded)) return -1;
    if (found) *value = first;
    return found;
}

std::string HttpFindHeader(std::string_view block, std::string_view name) {
    std::string out;
    ForEachLine(block, [&](std::string_view line) {
        // The size test comes first because it makes line[name.size()] a valid index. Requiring
        // the colon there keeps a longer header name with the same beginning from matching.
        if (line.size() > name.size() && line[name.size()] == ':' && HttpStartsWithNoCase(line, name)) {
            out.assign(Trim(line.substr(name.size() + 1)));
            return false;
        }
        return true;
    });
    return out;
}

}  // namespace inet
