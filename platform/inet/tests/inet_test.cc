// The HTTPS client against the loopback server: headers and body, lengths, time-outs,
// cancellation, certificates, redirects and the named proxy.
#include "platform/inet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "https_test_server.h"

using namespace plat;
using ovtest::HttpsServerOptions;
using ovtest::HttpsTestServer;
using ovtest::JsonString;
using ovtest::Route;
using ovtest::Routes;

namespace {

// The loopback server holds an answer back this long (its longest delay) where a test shows
// that a wait ends early; waits that end as they should take a small part of it.
constexpr int kStallSeconds = 60;
// Half the stall: a slow machine has ample room, while a wait that lasted until the server's
// answer at 60 s would still fail.
constexpr auto kEndedEarly = std::chrono::seconds(30);

// A session with a receive time-out that only a hang reaches unless a test sets a short one,
// closed at the end of the test.
struct Session {
    // The handle stays null when the session cannot be opened, and the option is then not set. The
    // time-out is passed by address together with its size.
    explicit Session(std::uint32_t timeoutMs = 30000, std::uint32_t access = INTERNET_OPEN_TYPE_PRECONFIG,
                     const char* proxy = nullptr) {
        h = InternetOpen("Orvandel", access, proxy, nullptr, 0);
        if (h != nullptr) InternetSetOption(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    }
    // Closing the session also closes the requests opened on it, so most cases leave their request
    // handles to this destructor.
    ~Session() {
        if (h != nullptr) InternetCloseHandle(h);
    }
    HINTERNET h = nullptr;
};

// The length goes in as the size of the buffer and comes back as the length of the text without
// its terminating null. The text given on failure does not begin with "HTTP/", so the comparisons
// in the cases fail visibly.
std::string RawHeaders(HINTERNET req) {
    char buf[8192];
    std::uint32_t len = sizeof buf;
    if (!HttpQueryInfo(req, HTTP_QUERY_RAW_HEADERS_CRLF, buf, &len, nullptr)) return "<failed>";
    return std::string(buf, len);
}

// Reads the body in pieces of `piece` bytes; false when a read fails.
bool ReadBody(HINTERNET req, std::string* out, std::uint32_t piece = 4096) {
    std::string buf(piece, '\0');
    for (;;) {
        std::uint32_t got = 0;
        if (!InternetReadFile(req, buf.data(), piece, &got)) return false;
        // A read that succeeds with no bytes marks the end of the body. Bytes that came before a
        // failing read stay in the output, which the case with the cut body relies on.
        if (got == 0) return true;
        out->append(buf.data(), got);
    }
}

class InetTest : public ::testing::Test {
protected:
    // Each test gets a server of its own, which answers nothing until the test starts it with its
    // routes. As a member it outlives the sessions, which are locals of the test bodies.
    HttpsTestServer server;
};

TEST_F(InetTest, GetSendsAgentAndExtraHeadersAndStreamsTheBody) {
    ASSERT_TRUE(server.Start(Routes({Route("/data", R"({"headers": [["OvMap-StatusCode", "0"]], "body": "hello, map"})")})));
    Session s;
    ASSERT_NE(s.h, nullptr);
    // The first line has a blank before its line end and the last one has no line end; both
    // headers must still reach the server.
    const char* extra = "Content-Type: application/x-www-form-urlencoded \r\nX-Probe: 1";
    HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + "/data?a=1").c_str(), extra,
                                    INTERNET_HEADERS_NUL_TERMINATED, 0, 0);
    ASSERT_NE(req, nullptr) << static_cast<LONG>(GetLastError());

    std::string headers = RawHeaders(req);
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("\r\nOvMap-StatusCode: 0\r\n"), std::string::npos) << headers;
    // The raw headers include the empty line that closes the block.
    EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");

    // The size tells the call how many bytes the number may take; the body "hello, map" has 10.
    std::uint32_t length = 0, size = sizeof length;
    ASSERT_TRUE(HttpQueryInfo(req, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr));
    EXPECT_EQ(length, 10u);
    std::string body;
    // With pieces of 3 bytes, the ten bytes need at least four reads (3 + 3 + 3 + 1) before the
    // one that reports the end.
    ASSERT_TRUE(ReadBody(req, &body, 3));
    EXPECT_EQ(body, "hello, map");
    EXPECT_TRUE(InternetCloseHandle(req));

    auto log = server.Requests();
    // A single request in the log shows that the client neither retried nor probed first.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].line, "GET /data?a=1 HTTP/1.1");
    EXPECT_TRUE(log[0].HasHeaderLine("User-Agent: Orvandel"));
    EXPECT_TRUE(log[0].HasHeaderLine("X-Probe: 1"));
    EXPECT_TRUE(log[0].HasHeader("Content-Type"));
    EXPECT_FALSE(log[0].HasHeader("Authorization"));
}

TEST_F(InetTest, LargeBodyArrivesWholeThroughSmallReads) {
    std::string big;
    // Counting numbers make the stretches of the body differ, so a lost, repeated or swapped piece
    // shows up in the comparison. Reads of 1000 bytes mean at least 1500 of them.
    for (int i = 0; big.size() < 1'500'000; ++i) big += std::to_string(i) + ",";
    const std::string file = server.dir() + "/big";
    ASSERT_TRUE(ovtest::WriteWholeFile(file, big));
    ASSERT_TRUE(server.Start(Routes({Route("/big", R"({"body_file": )" + JsonString(file) + "}")})));
    Session s;
    HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + "/big").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(req, nullptr) << static_cast<LONG>(GetLastError());
    std::string body;
    ASSERT_TRUE(ReadBody(req, &body, 1000));
    EXPECT_EQ(body.size(), big.size());
    // Compared as a bool, since EXPECT_EQ would print both strings of 1.5 MB on a failure.
    EXPECT_TRUE(body == big);
}

TEST_F(InetTest, ContentLengthHeaderCases) {
    // A missing length and an unusable one must be told apart: the first gives "header not found",
    // the others an invalid response. 4294967296 is one more than 32 bits can hold.
    ASSERT_TRUE(server.Start(Routes({
        Route("/none", R"({"content_length": null, "body": "abc"})"),
        Route("/bad", R"({"content_length": null, "headers": [["Content-Length", "12abc"]]})"),
        Route("/huge", R"({"content_length": null, "headers": [["Content-Length", "4294967296"]]})"),
        Route("/zero", R"({"body": ""})"),
    })));
    Session s;
    struct Case {
        const char* path;
        bool ok;
        std::uint32_t value;
        LONG error;
    } cases[] = {
        {"/none", false, 0, ERROR_HTTP_HEADER_NOT_FOUND},
        {"/bad", false, 0, ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"/huge", false, 0, ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"/zero", true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + c.path).c_str(), nullptr, 0, 0, 0);
        ASSERT_NE(req, nullptr) << static_cast<LONG>(GetLastError());
        // 77 is no expected value, so the 0 for "/zero" must really have been written by the call.
        std::uint32_t value = 77, size = sizeof value;
        bool ok = HttpQueryInfo(req, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr);
        EXPECT_EQ(ok, c.ok);
        if (ok) EXPECT_EQ(value, c.value);
        else EXPECT_EQ(static_cast<LONG>(GetLastError()), c.error);
        InternetCloseHandle(req);
    }
}

TEST_F(InetTest, BodyCutShortFailsAfterTheBytesThatArrived) {
    // Only four of the ten bytes of the body are sent.
    ASSERT_TRUE(server.Start(Routes({Route("/cut", R"({"body": "0123456789", "send_bytes": 4})")})));
    Session s;
    HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + "/cut").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(req, nullptr);
    std::string body;
    // The read loop returns false, yet the four bytes that arrived were handed over first. A cut
    // body is thus an error and is not taken for a short one that ended well.
    EXPECT_FALSE(ReadBody(req, &body));
    EXPECT_EQ(body, "0123");
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INTERNET_CONNECTION_ABORTED);
}

TEST_F(InetTest, ReceiveTimeoutEndsWaitsForHeadersAndForBody) {
    ASSERT_TRUE(server.Start(Routes({
        Route("/slowhead", R"({"delay_before_headers": )" + std::to_string(kStallSeconds) + R"(, "body": "x"})"),
        Route("/slowbody", R"({"delay_before_body": )" + std::to_string(kStallSeconds) + R"(, "body": "x"})"),
    })));
    // The same 300 ms limit covers both waits. With late headers the open itself fails; with a
    // late body the open succeeds and the first read fails.
    Session s(300);
    // One clock runs over both waits, so together they must stay under 30 s, where even one answer
    // would take 60 s.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(InternetOpenUrl(s.h, (server.BaseUrl() + "/slowhead").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INTERNET_TIMEOUT);

    HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + "/slowbody").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(req, nullptr);
    char c;
    // Starts at 9 so that the check for 0 shows the failed read resetting the count.
    std::uint32_t got = 9;
    EXPECT_FALSE(InternetReadFile(req, &c, 1, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INTERNET_TIMEOUT);
    // Both waits ended long before the server would have answered.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kEndedEarly);
}

TEST_F(InetTest, CancelCheckEndsAWaitEarly) {
    ASSERT_TRUE(server.Start(
        Routes({Route("/stall", R"({"delay_before_headers": )" + std::to_string(kStallSeconds) + "}")})));
    Session s;
    // Static because the check is passed as a plain function pointer, and a lambda that captures
    // cannot become one. It is set back by hand below, as a static keeps its value when the test
    // is repeated in the same process.
    static std::atomic<bool> cancel;
    cancel = false;
    ASSERT_TRUE(InternetSetCancelCheck(s.h, [](void*) { return cancel.load(); }, nullptr));
    // Cancelled once the request has reached the server, which holds its answer back.
    std::thread t([this] {
        // Waiting for the request first means the flag ends a wait already under way, not a
        // request that was never sent.
        server.WaitForRequests("/stall", 1);
        cancel = true;
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(InternetOpenUrl(s.h, (server.BaseUrl() + "/stall").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kEndedEarly);
    // Must be reached before the thread object goes out of scope, because destroying a joinable
    // thread ends the process. The checks above are EXPECT ones, which do not return early.
    t.join();
}

TEST_F(InetTest, OnlyHttpsUrlsAreFetched) {
    ASSERT_TRUE(server.Start(Routes({})));
    Session s;
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        LONG error;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"ftp://127.0.0.1:" + port + "/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"not a url", ERROR_INTERNET_INVALID_URL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(InternetOpenUrl(s.h, c.url.c_str(), nullptr, 0, 0, 0), nullptr);
        EXPECT_EQ(static_cast<LONG>(GetLastError()), c.error);
    }
    // The server logged nothing, although two of the URLs name its own port.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(InetTest, UntrustedCertificateIsRefused) {
    HttpsServerOptions options;
    // The server's own CA stays out of the trusted ones, so the chain of its certificate cannot be
    // verified.
    options.trustCa = false;
    ASSERT_TRUE(server.Start(Routes({Route("/", R"({"body": "x"})")}), options));
    // Another throwaway CA is trusted, not the one that signed the server's certificate.
    HttpsTestServer other;
    ASSERT_TRUE(other.Start(Routes({})));
    Session s;
    EXPECT_EQ(InternetOpenUrl(s.h, (server.BaseUrl() + "/").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INTERNET_SECURE_FAILURE);
    // The check fails in the TLS handshake, before the client would send its request line and
    // headers.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(InetTest, CertificateForAnotherHostIsRefused) {
    HttpsServerOptions options;
    // The CA keeps its default trust here, so the refusal comes from the name alone: the
    // certificate is issued for a DNS name that is not the host of the URL.
    options.subjectAltName = "DNS:maps.example.invalid";
    ASSERT_TRUE(server.Start(Routes({Route("/", R"({"body": "x"})")}), options));
    Session s;
    EXPECT_EQ(InternetOpenUrl(s.h, (server.BaseUrl() + "/").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INTERNET_SECURE_FAILURE);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(InetTest, RedirectIsFollowedWithoutAuthorization) {
    ASSERT_TRUE(server.Start(Routes({
        Route("/old", R"({"status": 302, "reason": "Found", "headers": [["Location", "/new?x=2"]], "body": "moved"})"),
        Route("/new", R"({"body": "here"})"),
    })));
    Session s;
    const char* extra = "Content-Type: text/plain\r\nAuthorization: Basic dXNlcjpwYXNz";
    HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + "/old").c_str(), extra,
                                    INTERNET_HEADERS_NUL_TERMINATED, 0, 0);
    ASSERT_NE(req, nullptr) << static_cast<LONG>(GetLastError());
    // The headers seen by the caller are those of the last response; the 302 and its body "moved"
    // do not show.
    EXPECT_EQ(RawHeaders(req).rfind("HTTP/1.1 200", 0), 0u);
    std::string body;
    ASSERT_TRUE(ReadBody(req, &body));
    EXPECT_EQ(body, "here");

    auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    // The first request carries the credentials as given. The second drops them even though the
    // redirect stays on the same server, while Content-Type goes along. The relative Location is
    // resolved against the first URL and keeps its query.
    EXPECT_TRUE(log[0].HasHeaderLine("Authorization: Basic dXNlcjpwYXNz"));
    EXPECT_EQ(log[1].target(), "/new?x=2");
    EXPECT_FALSE(log[1].HasHeader("Authorization"));
    EXPECT_TRUE(log[1].HasHeaderLine("Content-Type: text/plain"));
}

TEST_F(InetTest, RedirectsThatLeaveHttpsOrLoopAreRefused) {
    // Started without routes because the absolute URL in "/toplain" needs the port, which is known
    // only once the server runs; the routes follow through SetConfig.
    ASSERT_TRUE(server.Start("{}"));
    const std::string plain = "http://127.0.0.1:" + std::to_string(server.port()) + "/x";
    server.SetConfig(Routes({
        Route("/toplain", R"({"status": 301, "headers": [["Location", )" + JsonString(plain) + "]]}"),
        Route("/loop", R"({"status": 307, "headers": [["Location", "/loop"]]})"),
    }));
    Session s;
    EXPECT_EQ(InternetOpenUrl(s.h, (server.BaseUrl() + "/toplain").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_HTTP_REDIRECT_FAILED);
    // The answer for "/loop" points at itself, so only the limit on redirects can end it.
    EXPECT_EQ(InternetOpenUrl(s.h, (server.BaseUrl() + "/loop").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_HTTP_REDIRECT_FAILED);
    EXPECT_EQ(server.CountRequests("/loop"), 11);  // the first request and ten redirects
    // The plain HTTP target was refused before any request for it was made.
    EXPECT_EQ(server.CountRequests("/x"), 0);
}

TEST_F(InetTest, NamedProxyCarriesTheRequest) {
    ASSERT_TRUE(server.Start(Routes({Route("/p", R"({"body": "via proxy"})")})));
    HttpsTestServer proxy;
    HttpsServerOptions po;
    // The second server acts as the proxy and has no routes of its own, so the body can only come
    // from the first one.
    po.proxy = true;
    ASSERT_TRUE(proxy.Start("{}", po));
    const std::string name = "127.0.0.1:" + std::to_string(proxy.port());
    Session s(30000, INTERNET_OPEN_TYPE_PROXY, name.c_str());
    HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + "/p").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(req, nullptr) << static_cast<LONG>(GetLastError());
    std::string body;
    ASSERT_TRUE(ReadBody(req, &body));
    EXPECT_EQ(body, "via proxy");
    // The proxy sees just the CONNECT line with host and port. The GET for "/p" travels inside the
    // TLS tunnel and so does not appear in its log.
    auto log = proxy.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].line, "CONNECT 127.0.0.1:" + std::to_string(server.port()) + " HTTP/1.1");
}

TEST_F(InetTest, PreconfiguredAccessIgnoresProxiesOfTheEnvironment) {
    ASSERT_TRUE(server.Start(Routes({Route("/d", R"({"body": "direct"})")})));
    // The variables are set for this case alone: what the process had is put back at its end.
    struct ProxyVariables {
        // Each name with its earlier value; nullopt stands for a variable that was not set, which
        // is different from one set to an empty string.
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        ProxyVariables() {
            for (const char* name : {"https_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
                const char* old = getenv(name);
                // The value is copied before setenv runs, as the pointer from getenv may no longer
                // be valid after the environment changes.
                saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
                setenv(name, "http://127.0.0.1:9", 1);
            }
        }
        // A destructor, so the variables are put back even when an ASSERT leaves the test early.
        ~ProxyVariables() {
            for (const auto& [name, value] : saved) {
                if (value)
                    setenv(name.c_str(), value->c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
        }
    } proxies;
    // Opened while the variables are set. They all lead to port 9 of the loopback address, so only
    // a client that ignores them gets "direct" from the server.
    Session s;
    HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + "/d").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(req, nullptr) << static_cast<LONG>(GetLastError());
    std::string body;
    ASSERT_TRUE(ReadBody(req, &body));
    EXPECT_EQ(body, "direct");
}

TEST_F(InetTest, HeaderBufferTooSmallReportsTheSizeNeeded) {
    ASSERT_TRUE(server.Start(Routes({Route("/h", R"({"body": "x"})")})));
    Session s;
    HINTERNET req = InternetOpenUrl(s.h, (server.BaseUrl() + "/h").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(req, nullptr);
    const std::string full = RawHeaders(req);
    char small[8];
    std::uint32_t len = sizeof small;
    EXPECT_FALSE(HttpQueryInfo(req, HTTP_QUERY_RAW_HEADERS_CRLF, small, &len, nullptr));
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INSUFFICIENT_BUFFER);
    // The size reported on failure counts the terminating null, unlike the length reported on
    // success: a text of 100 bytes asks for 101.
    EXPECT_EQ(len, full.size() + 1);
}

TEST_F(InetTest, StaleAndWrongHandlesAreRecognised) {
    ASSERT_TRUE(server.Start(Routes({Route("/h", R"({"body": "x"})")})));
    // A bare handle instead of the Session helper, because the test closes it half-way and the
    // helper would close it again.
    HINTERNET session = InternetOpen("Orvandel", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    HINTERNET req = InternetOpenUrl(session, (server.BaseUrl() + "/h").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(req, nullptr);
    char c;
    std::uint32_t got;
    // A live handle of the wrong kind has its own error, apart from the one for a closed handle
    // further down.
    EXPECT_FALSE(InternetReadFile(session, &c, 1, &got));
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    // Closing the session closes its request too.
    EXPECT_TRUE(InternetCloseHandle(session));
    EXPECT_FALSE(InternetReadFile(req, &c, 1, &got));
    EXPECT_EQ(static_cast<LONG>(GetLastError()), ERROR_INVALID_HANDLE);
    // Closing the request a second time only reports false; its handle went with the session.
    EXPECT_FALSE(InternetCloseHandle(req));
    // The proxy access type needs a proxy name, so an empty one gives no session.
    EXPECT_EQ(InternetOpen("x", INTERNET_OPEN_TYPE_PROXY, "", nullptr, 0), nullptr);
}

}  // namespace
