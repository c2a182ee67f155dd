// Reading response headers: status lines, interim responses, the header limit, Content-Length
// and named headers.
#include "http_headers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using inet::HttpHeaderReader;

// Feeds the lines in order and expects each to be accepted, so a refusal already fails here. The
// reader comes back in mid-block unless the last line is an empty one.
HttpHeaderReader Read(std::initializer_list<const char*> lines) {
    HttpHeaderReader r;
    for (const char* l : lines) EXPECT_TRUE(r.AddLine(l));
    return r;
}

TEST(HttpHeaders, InterimResponseIsSkippedAndTheFinalOneKept) {
    auto r = Read({"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "X-A: 1\r\n"});
    // The first empty line ended only the interim block, so four accepted lines still leave the
    // reader unfinished.
    EXPECT_FALSE(r.done());
    EXPECT_TRUE(r.AddLine("\r\n"));
    EXPECT_TRUE(r.done());
    EXPECT_EQ(r.status(), 200);
    EXPECT_EQ(r.block(), "HTTP/1.1 200 OK\r\nX-A: 1\r\n\r\n");
    // Trailers after the block are not kept.
    EXPECT_TRUE(r.AddLine("X-Trailer: 2\r\n"));
    EXPECT_EQ(r.block(), "HTTP/1.1 200 OK\r\nX-A: 1\r\n\r\n");
}

TEST(HttpHeaders, LinesWithoutCarriageReturnAreKeptInCrLfForm) {
    // Bare LF ends go in; each kept line, the empty one too, comes out with CR LF.
    auto r = Read({"HTTP/1.0 404 Not Found\n", "Server: x\n", "\n"});
    EXPECT_EQ(r.block(), "HTTP/1.0 404 Not Found\r\nServer: x\r\n\r\n");
    EXPECT_EQ(r.status(), 404);
}

TEST(HttpHeaders, RedirectNeedsStatusAndLocation) {
    // Lines are fed with no line end at all, and "" closes the block. The rows show that header
    // names match in any case but only as a whole, and that 304 and 200 are no redirects even with
    // a Location.
    struct Case {
        const char* status;
        const char* extra;
        bool redirect;
    } cases[] = {
        {"HTTP/1.1 302 Found", "Location: /x", true},  {"HTTP/1.1 301 Moved", "location: /x", true},
        {"HTTP/1.1 307 T", "Location: /x", true},       {"HTTP/1.1 308 P", "Location: /x", true},
        {"HTTP/1.1 303 S", "Location: /x", true},       {"HTTP/1.1 302 Found", "X-Location: /x", false},
        {"HTTP/1.1 304 Not Modified", "Location: /x", false}, {"HTTP/1.1 200 OK", "Location: /x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto r = Read({c.status, c.extra, ""});
        EXPECT_EQ(r.redirect(), c.redirect);
    }
}

TEST(HttpHeaders, HeadersPastTheLimitAreRefused) {
    HttpHeaderReader r;
    EXPECT_TRUE(r.AddLine("HTTP/1.1 200 OK\r\n"));
    // One line is 7 + 1000 + 2 = 1009 bytes, so a hundred of them offer 100,900 bytes; the case
    // works only while the limit is below that.
    const std::string line = "X-Pad: " + std::string(1000, 'a') + "\r\n";
    bool ok = true;
    for (int i = 0; i < 100 && ok; ++i) ok = r.AddLine(line);
    EXPECT_FALSE(ok);
    // The refused line must not have been added to the block either.
    EXPECT_LE(r.block().size(), inet::kMaxHeaderBytes);
}

TEST(HttpHeaders, StatusOfLine) {
    EXPECT_EQ(inet::HttpStatusOfLine("HTTP/1.1 200 OK"), 200);
    EXPECT_EQ(inet::HttpStatusOfLine("HTTP/2 503"), 503);
    // A status needs three digits; anything else gives 0.
    EXPECT_EQ(inet::HttpStatusOfLine("HTTP/1.1 20"), 0);
    EXPECT_EQ(inet::HttpStatusOfLine("HTTP/1.1 2x0 OK"), 0);
    EXPECT_EQ(inet::HttpStatusOfLine("garbage"), 0);
}

TEST(HttpHeaders, ContentLength) {
    struct Case {
        // The result is 1 for a usable length, 0 for none and -1 for a bad one. 4294967295 is the
        // largest 32-bit value, so one more is bad. Equal repeats pass, differing ones do not, and
        // a length beside Transfer-Encoding is bad in either order.
        const char* block;
        int found;
        std::uint32_t value;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n", 1, 42},
        {"HTTP/1.1 200 OK\r\ncontent-length:\t 7 \r\n\r\n", 1, 7},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4294967295\r\n\r\n", 1, 4294967295u},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n", -1, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", -1, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", -1, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1 2\r\n\r\n", -1, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n", -1, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", 1, 5},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", -1, 0},
        {"HTTP/1.1 200 OK\r\nX-Content-Length: 5\r\n\r\n", 0, 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", -1, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\ntransfer-encoding: gzip, chunked\r\n\r\n", -1, 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        std::uint32_t v = 0;
        EXPECT_EQ(inet::HttpFindContentLength(c.block, &v), c.found);
        EXPECT_EQ(v, c.value);
    }
}

TEST(HttpHeaders, FindHeader) {
    // The first whole-name match wins, without the blanks around its value; a missing header gives
    // an empty string.
    const char* block = "HTTP/1.1 302 Found\r\nX-Location: no\r\nLOCATION:  /next?a=1 \r\nLocation: /second\r\n\r\n";
    EXPECT_EQ(inet::HttpFindHeader(block, "location"), "/next?a=1");
    EXPECT_EQ(inet::HttpFindHeader(block, "server"), "");
}

}  // namespace
