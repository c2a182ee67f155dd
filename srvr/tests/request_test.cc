// The shared request code against the loopback server: the account header, the status header,
// the body and its framing, time-outs, cancellation, the proxy and the rewriting of URLs.
#include "srvr/request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "https_test_server.h"

using ovtest::HttpsServerOptions;
using ovtest::HttpsTestServer;
using ovtest::JsonString;
using ovtest::Route;
using ovtest::Routes;

namespace {

// The loopback server holds an answer back this long (its longest delay) where a test shows that
// a request ends early; requests that end as they should take a small part of it.
const std::string kStall = "60";
// Half of the server's delay: a test that stays below it shows that the request did not wait for
// the held-back answer, and still leaves a slow machine plenty of room.
constexpr auto kEndedEarly = std::chrono::seconds(30);

// A request of a map client, fetched through its own session.
struct Fetch {
    // The status name includes the colon and blank that follow it in the header text. An empty
    // name makes the request judge the answer by its HTTP status line instead.
    explicit Fetch(SrvrClient* c, const std::string& status = "OvMap-StatusCode: ") : r(c) {
        r.statusName = status;
    }
    std::int32_t Get(const std::string& url) {
        // The session is opened by the first Get and kept for the later ones, so settings a test
        // makes on the client before its first Get are in place when it opens. If opening fails,
        // the request is not sent and its result is returned.
        if (r.session == nullptr && !SrvrOpenSession(&r)) return r.result;
        std::snprintf(r.url, sizeof r.url, "%s", url.c_str());
        SrvrGetUrl(&r);
        return r.result;
    }
    std::string Body() const {
        // The marker tells a missing response from an empty one, which reads as "". The length is
        // passed on so that a body containing zero bytes is compared whole.
        return r.response ? std::string(reinterpret_cast<const char*>(r.response.get()), r.length) : "<null>";
    }
    SrvrRequest r;
};

// Every test gets a new client and server. The client starts as a map client, for which status
// 1000 still delivers a body; a test that needs the other behaviour clears success1000 itself.
class RequestTest : public ::testing::Test {
protected:
    void SetUp() override { client.success1000 = true; }
    SrvrClient client;
    HttpsTestServer server;
};

TEST_F(RequestTest, CredentialsGoInTheHeadersOnlyWithAUserId) {
    ASSERT_TRUE(server.Start(Routes({Route("/m", R"({"headers": [["OvMap-StatusCode", "0"]], "body": "b"})")})));
    // A password without a user id must not produce an Authorization header, so the first request
    // goes out with only this set.
    client.password = "secret";
    Fetch f(&client);
    EXPECT_EQ(f.Get(server.BaseUrl() + "/m?RCM=40"), 0);
    client.userId = "user";
    EXPECT_EQ(f.Get(server.BaseUrl() + "/m?RCM=40"), 0);

    auto log = server.Requests();
    // The requests are logged in order of arrival: entry 0 was sent without the user id and entry
    // 1 with it. The ASSERT guards the indexing below.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].HasHeader("Authorization"));
    EXPECT_FALSE(log[0].HasHeader("Content-Type"));
    EXPECT_TRUE(log[0].HasHeaderLine("User-Agent: Orvandel"));
    // "user:secret" in base64.
    EXPECT_TRUE(log[1].HasHeaderLine("Authorization: Basic dXNlcjpzZWNyZXQ="));
    // The blank at the end is part of the expected line.
    EXPECT_TRUE(log[1].HasHeaderLine("Content-Type: application/x-www-form-urlencoded "));
}

TEST_F(RequestTest, StatusHeaderDecidesTheResult) {
    struct Case {
        const char* path;
        const char* response;
        // Copied into success1000 for the case. The two 1000 rows differ only in this and in the
        // body: the map client gets "data", the other client gets none, and both report 1000.
        bool mapClient;
        // A status header with a number gives that number, whatever the HTTP status: the HTTP 500
        // answer with status 0 succeeds. Leading digits are enough, so "12abc" gives 12. Without a
        // number, or without the header, the result is 3002.
        std::int32_t result;
        const char* body;
    } cases[] = {
        {"/ok", R"({"headers": [["OvMap-StatusCode", "0"]], "body": "data"})", true, 0, "data"},
        {"/http500", R"({"status": 500, "reason": "Oops", "headers": [["OvMap-StatusCode", "0"]], "body": "data"})",
         true, 0, "data"},
        {"/m1000", R"({"headers": [["OvMap-StatusCode", "1000"]], "body": "data"})", true, 1000, "data"},
        {"/t1000", R"({"headers": [["OvMap-StatusCode", "1000"]], "body": "data"})", false, 1000, "<null>"},
        {"/1003", R"({"headers": [["OvMap-StatusCode", "1003"]], "body": "data"})", true, 1003, "<null>"},
        {"/letters", R"({"headers": [["OvMap-StatusCode", "12abc"]], "body": "data"})", true, 12, "<null>"},
        {"/negative", R"({"headers": [["OvMap-StatusCode", "  -7"]], "body": "data"})", true, -7, "<null>"},
        // A status without a number is no success, for either client.
        {"/empty", R"({"headers": [["OvMap-StatusCode", ""]], "body": "data"})", true, 3002, "<null>"},
        {"/word", R"({"headers": [["OvMap-StatusCode", "error"]], "body": "data"})", true, 3002, "<null>"},
        {"/sign", R"({"headers": [["OvMap-StatusCode", "-"]], "body": "data"})", false, 3002, "<null>"},
        {"/case", R"({"headers": [["ovmap-statuscode", "0"]], "body": "data"})", true, 0, "data"},
        {"/missing", R"({"body": "data"})", true, 3002, "<null>"},
        {"/404missing", R"({"status": 404, "body": "data"})", true, 3002, "<null>"},
    };
    std::vector<std::string> routes;
    // The server takes its routes at the start, so the whole table is turned into routes first,
    // one path per case.
    for (const auto& c : cases) routes.push_back(Route(c.path, c.response));
    ASSERT_TRUE(server.Start(Routes(routes)));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        client.success1000 = c.mapClient;
        Fetch f(&client);
        EXPECT_EQ(f.Get(server.BaseUrl() + c.path), c.result);
        EXPECT_EQ(f.Body(), c.body);
        // The request handle must be gone after success and failure alike; the session stays for
        // the next Get.
        EXPECT_EQ(f.r.request, nullptr);
    }
}

TEST_F(RequestTest, EachRequestStartsWithACleanResult) {
    ASSERT_TRUE(server.Start(Routes({
        Route("/1003", R"({"headers": [["OvMap-StatusCode", "1003"]], "body": "data"})"),
        Route("/4002", R"({"headers": [["OvMap-StatusCode", "4002"]], "body": "data"})"),
        Route("/ok", R"({"headers": [["OvMap-StatusCode", "0"]], "body": "data"})"),
    })));
    // One request object, as a worker keeps it, asked in turn.
    Fetch f(&client);
    // Failures and successes alternate, so a result or body left over from the step before would
    // show. The server itself sends 4002 here, the number a stopped client also reports; the "/ok"
    // after it proves that it does not stick to the request.
    const struct {
        const char* path;
        std::int32_t result;
        const char* body;
    } sequence[] = {{"/4002", 4002, "<null>"}, {"/1003", 1003, "<null>"}, {"/4002", 4002, "<null>"},
                    {"/ok", 0, "data"},        {"/4002", 4002, "<null>"}, {"/ok", 0, "data"}};
    for (const auto& step : sequence) {
        SCOPED_TRACE(step.path);
        EXPECT_EQ(f.Get(server.BaseUrl() + step.path), step.result);
        EXPECT_EQ(f.Body(), step.body);
        EXPECT_EQ(f.r.request, nullptr);
    }
}

TEST_F(RequestTest, BodyFollowsContentLength) {
    ASSERT_TRUE(server.Start(Routes({
        Route("/nolength", R"({"headers": [["OvMap-StatusCode", "0"]], "content_length": null, "body": "data"})"),
        Route("/short", R"({"headers": [["OvMap-StatusCode", "0"]], "body": "0123456789", "send_bytes": 6})"),
        Route("/zero", R"({"headers": [["OvMap-StatusCode", "0"]], "body": ""})"),
        Route("/longer", R"({"headers": [["OvMap-StatusCode", "0"]], "content_length": 3, "body": "abcdef", "close": true})"),
        Route("/toolarge", R"({"headers": [["OvMap-StatusCode", "0"]], "content_length": 16777217, "body": ""})"),
        Route("/liar", R"({"headers": [["OvMap-StatusCode", "0"]], "content_length": 16777216, "body": "tiny", "close": true})"),
        // Framed twice: the chunks hold "hello", and a Content-Length of 5 agrees with it.
        Route("/chunked+length", R"({"headers": [["OvMap-StatusCode", "0"], ["Transfer-Encoding", "chunked"]], )"
                                 R"("content_length": 5, "body": "5\r\nhello\r\n0\r\n\r\n", "close": true})"),
    })));
    // A body counts only when the whole declared length arrives: 6 of 10 bytes give 3002, while of
    // "abcdef" with a length of 3 just "abc" is taken. The limit is 16777216 bytes. One more is
    // refused with 3003 from the header alone; exactly that many passes the check, and "/liar"
    // then fails with 3002 because only 4 bytes come. Chunked framing is refused even when a
    // matching length comes with it.
    struct Case {
        const char* path;
        std::int32_t result;
        const char* body;
    } cases[] = {
        {"/nolength", 3002, "<null>"}, {"/short", 3002, "<null>"},   {"/zero", 0, ""},
        {"/longer", 0, "abc"},         {"/toolarge", 3003, "<null>"}, {"/liar", 3002, "<null>"},
        {"/chunked+length", 3002, "<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Fetch f(&client);
        EXPECT_EQ(f.Get(server.BaseUrl() + c.path), c.result);
        EXPECT_EQ(f.Body(), c.body);
    }
}

TEST_F(RequestTest, LargeBodyArrivesWhole) {
    std::string big;
    // The low byte of i * 7 repeats every 256 bytes, and i >> 9 shifts the pattern by one every
    // 512: byte 0 is 0 and byte 512 is 1. A block that is lost, doubled or swapped with its
    // neighbour therefore changes the content.
    for (int i = 0; big.size() < 3'000'000; ++i) big += static_cast<char>(i * 7 + (i >> 9));
    const std::string file = server.dir() + "/big";
    ASSERT_TRUE(ovtest::WriteWholeFile(file, big));
    ASSERT_TRUE(server.Start(Routes({Route("/big", R"({"headers": [["OvMap-StatusCode", "0"]], "body_file": )" +
                                                       JsonString(file) + "}")})));
    Fetch f(&client);
    EXPECT_EQ(f.Get(server.BaseUrl() + "/big"), 0);
    ASSERT_EQ(f.r.length, big.size());
    // A plain comparison, because a failing EXPECT_EQ would print both strings of three million
    // bytes.
    EXPECT_TRUE(f.Body() == big);
}

TEST_F(RequestTest, ReceiveTimeoutIsANetworkFailure) {
    ASSERT_TRUE(server.Start(Routes({
        Route("/slow", R"({"headers": [["OvMap-StatusCode", "0"]], "delay_before_headers": )" + kStall + R"(, "body": "x"})"),
        Route("/slowbody", R"({"headers": [["OvMap-StatusCode", "0"]], "delay_before_body": )" + kStall + R"(, "body": "x"})"),
    })));
    // In milliseconds, and set before the first Get opens the session. It has to cover both waits:
    // for the headers in "/slow" and for the body in "/slowbody", where a good status has already
    // arrived.
    client.timeoutMs = 300;
    Fetch f(&client);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(f.Get(server.BaseUrl() + "/slow"), 3002);
    EXPECT_EQ(f.Get(server.BaseUrl() + "/slowbody"), 3002);
    EXPECT_EQ(f.Body(), "<null>");
    // The limit covers both requests together, so neither can have sat out its delay.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kEndedEarly);
}

TEST_F(RequestTest, StopEndsRequestsWithCancelled) {
    ASSERT_TRUE(server.Start(Routes({
        Route("/ok", R"({"headers": [["OvMap-StatusCode", "0"]], "body": "x"})"),
        Route("/stall", R"({"headers": [["OvMap-StatusCode", "0"]], "delay_before_body": )" + kStall + R"(, "body": "x"})"),
    })));
    Fetch f(&client);
    // Stopped once the request has reached the server, which holds the body back.
    std::thread stopper([this] {
        // Stopping before the request arrives would end it at an early checkpoint and leave the
        // wait for the body untested.
        server.WaitForRequests("/stall", 1);
        client.stop = true;
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(f.Get(server.BaseUrl() + "/stall"), 4002);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kEndedEarly);
    // Joined before the next Get, so the stop flag is certainly set by then, and before the thread
    // object is destroyed, which must not happen while it is joinable.
    stopper.join();
    // Once stopped, a request ends at its first checkpoint: nothing reaches the server.
    EXPECT_EQ(f.Get(server.BaseUrl() + "/ok"), 4002);
    EXPECT_EQ(server.CountRequests("/ok"), 0);
}

TEST_F(RequestTest, UrlIsRewrittenToHttpsAndOtherSchemesAreRefused) {
    ASSERT_TRUE(server.Start(Routes({Route("/x", R"({"headers": [["OvMap-StatusCode", "0"]], "body": "ok"})")})));
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
    Fetch f(&client);
    EXPECT_EQ(f.Get("http://" + hostPort + "/x"), 0);
    EXPECT_EQ(f.Body(), "ok");
    // The rewrite happens in the request's own URL buffer, so the caller can read the address that
    // was really used.
    EXPECT_STREQ(f.r.url, ("https://" + hostPort + "/x").c_str());

    EXPECT_EQ(f.Get("ftp://" + hostPort + "/x"), 3002);
    // The "http:" in the query must not count: the scheme is judged at the start of the URL alone.
    EXPECT_EQ(f.Get("file:///etc/passwd?x=http:"), 3002);
    // 127 characters fit; after the rewrite of http a URL of 127 no longer does.
    std::string url = "https://" + hostPort + "/x?pad=";
    // Pads the URL to exactly 127 characters whatever the number of digits in the port.
    url += std::string(127 - url.size(), 'a');
    EXPECT_EQ(f.Get(url), 0);
    std::string plain = "http://" + hostPort + "/x?pad=";
    // Also 127 characters, but the added "s" would make 128, so the request fails before it is
    // sent.
    plain += std::string(127 - plain.size(), 'a');
    EXPECT_EQ(f.Get(plain), 3002);
    // The two are the first request and the padded https one; the refused URLs never reached the
    // server.
    EXPECT_EQ(server.CountRequests("/x"), 2);
}

TEST_F(RequestTest, NamedProxyIsUsedWhenSwitchedOn) {
    ASSERT_TRUE(server.Start(Routes({Route("/p", R"({"headers": [["OvMap-StatusCode", "0"]], "body": "ok"})")})));
    HttpsTestServer proxy;
    HttpsServerOptions po;
    // This second server acts as the proxy and has no routes of its own; the answer "ok" still
    // comes from the first one.
    po.proxy = true;
    ASSERT_TRUE(proxy.Start("{}", po));
    client.proxyName = "127.0.0.1:" + std::to_string(proxy.port());
    {
        // The inner block ends this session before the proxy is switched on. The later Fetch opens
        // a new one, so it cannot reuse a direct connection.
        Fetch direct(&client);  // named but not switched on
        EXPECT_EQ(direct.Get(server.BaseUrl() + "/p"), 0);
    }
    EXPECT_EQ(proxy.Requests().size(), 0u);
    client.proxyUsed = true;
    Fetch viaProxy(&client);
    EXPECT_EQ(viaProxy.Get(server.BaseUrl() + "/p"), 0);
    EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST(RequestText, ParseStatusHeader) {
    const char* headers =
        "HTTP/1.1 200 OK\r\n"
        "Server: test\r\n"
        "OvMap-StatusCode: 1003\r\n"
        "X-Long: 123456789012345678901234567890123456789\r\n"
        "X-Big: 99999999999\r\n"
        "\r\n";
    // The status starts at -1, so a -1 afterwards shows that the function left it alone. Names
    // match without regard to case, and numbers too large for 32 bits stop at INT32_MAX instead of
    // wrapping.
    struct Case {
        const char* name;
        int found;
        std::int32_t status;
    } cases[] = {
        {"OvMap-StatusCode: ", 1, 1003},
        {"ovmap-statuscode: ", 1, 1003},
        {"", 1, 0},  // the status line, which reads as 0
        {"X-Long: ", 1, INT32_MAX},
        {"X-Big: ", 1, INT32_MAX},
        {"OvTrf-StatusCode: ", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t status = -1;
        EXPECT_EQ(SrvrParseStatusHeader(headers, c.name, &status), c.found);
        EXPECT_EQ(status, c.status);
    }
    // Only 31 characters after the name are read: a number beyond them is none.
    std::int32_t status = -1;
    // The 5 is the 32nd character after the name and falls just outside the window. With 30
    // blanks, as in the text below, it is the 31st and still counts.
    const std::string padded = "S:" + std::string(31, ' ') + "5\r\n";
    EXPECT_EQ(SrvrParseStatusHeader(padded.c_str(), "S:", &status), 0);
    EXPECT_EQ(status, -1);
    const std::string near = "S:" + std::string(30, ' ') + "5\r\n";
    EXPECT_EQ(SrvrParseStatusHeader(near.c_str(), "S:", &status), 1);
    EXPECT_EQ(status, 5);
    // A value without digits states no status.
    for (const char* text : {"S: \r\n", "S:\r\n", "S: error\r\n", "S: -\r\n", "S: +x1\r\n"}) {
        SCOPED_TRACE(text);
        // Reset for each text, so that a value written for one cannot hide behind the next.
        status = -1;
        EXPECT_EQ(SrvrParseStatusHeader(text, "S: ", &status), 0);
        EXPECT_EQ(status, -1);
    }
}

TEST(RequestText, ParseStatusLine) {
    // Success codes turn into 0, as 200 and 204 show, so that 0 means success here as it does in
    // the status header; 302 and 500 keep their number. A line with a cut-off code, or one that is
    // not an HTTP status line, is not found and leaves the status at -1.
    struct Case {
        const char* headers;
        int found;
        std::int32_t status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 1, 0},
        {"HTTP/1.1 204 No Content\r\n\r\n", 1, 0},
        {"HTTP/1.1 500 Internal Server Error\r\nOvMap-StatusCode: 0\r\n\r\n", 1, 500},
        {"HTTP/1.1 302 Found\r\n\r\n", 1, 302},
        {"HTTP/1.1 2\r\n", 0, -1},
        {"OvMap-StatusCode: 0\r\n", 0, -1},
        {"", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        std::int32_t status = -1;
        EXPECT_EQ(SrvrParseStatusLine(c.headers, &status), c.found);
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(RequestTest, WithoutStatusNameOnlyASuccessfulAnswerHasABody) {
    ASSERT_TRUE(server.Start(Routes({
        Route("/v", R"({"body": "2024.1\r\n"})"),
        Route("/error", R"({"status": 500, "reason": "Internal Server Error", "body": "<html>error</html>"})"),
    })));
    // With the empty name the HTTP status decides: 200 becomes 0 and the body is kept, while 500
    // is the result itself and the error page is dropped. With a status header name, an HTTP 500
    // could still deliver its body.
    Fetch f(&client, "");
    EXPECT_EQ(f.Get(server.BaseUrl() + "/v"), 0);
    EXPECT_EQ(f.Body(), "2024.1\r\n");
    EXPECT_EQ(f.Get(server.BaseUrl() + "/error"), 500);
    EXPECT_EQ(f.Body(), "<null>");
}

TEST(RequestText, Base64MatchesTheStandardVectors) {
    // RFC 4648, section 10.
    const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        // The longest vector encodes to 8 characters, and the encoder adds a terminating zero that
        // its return value does not count.
        char out[16];
        std::size_t n = SrvrBase64Encode(reinterpret_cast<const std::uint8_t*>(v[0]), std::strlen(v[0]), out);
        EXPECT_STREQ(out, v[1]);
        EXPECT_EQ(n, std::strlen(v[1]));
    }
    // The top bits are set, so bytes extended as signed values would spoil the neighbouring
    // groups: the bits split into 63, 63, 56 and 0, which read "//4A". The zero byte shows that
    // the length, not a terminator, ends the input.
    const std::uint8_t high[] = {0xFF, 0xFE, 0x00};
    char out[8];
    SrvrBase64Encode(high, 3, out);
    EXPECT_STREQ(out, "//4A");
}

TEST(RequestText, RewriteUrl) {
    // An alias replaces the host alone: the second "old.example", in the query, stays, and so does
    // a host that differs from the alias. The scheme is compared with case, so "HTTP" is refused.
    struct Case {
        const char* in;
        const char* from;
        const char* to;
        bool ok;
        const char* out;
    } cases[] = {
        {"http://maps.example/a", "", "", true, "https://maps.example/a"},
        {"https://maps.example/a", "", "", true, "https://maps.example/a"},
        {"http://old.example/a?u=//old.example", "old.example", "new.example", true,
         "https://new.example/a?u=//old.example"},
        {"https://other.example/a", "old.example", "new.example", true, "https://other.example/a"},
        {"ftp://maps.example/a", "", "", false, nullptr},
        {"HTTP://maps.example/a", "", "", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char url[kSrvrUrlChars + 1];
        // The rewrite works in place and may lengthen the text, so each case gets a writable copy
        // in a buffer of the full size.
        std::snprintf(url, sizeof url, "%s", c.in);
        EXPECT_EQ(SrvrRewriteUrl(url, c.from, c.to), c.ok);
        // Refused cases have no expected text, and what the buffer holds after them is not checked
        // here.
        if (c.ok) {
            EXPECT_STREQ(url, c.out);
        }
    }
    // An alias that would make the URL too long leaves it as it was.
    char url[kSrvrUrlChars + 1];
    std::string longer = "https://a/" + std::string(kSrvrUrlChars - 10, 'x');
    std::snprintf(url, sizeof url, "%s", longer.c_str());
    EXPECT_FALSE(SrvrRewriteUrl(url, "a", "abc"));
    EXPECT_EQ(std::string(url), longer);
}

}  // namespace
