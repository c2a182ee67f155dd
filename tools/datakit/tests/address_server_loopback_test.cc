// The address server's sample answers served by the loopback HTTPS server: each query kind on
// its URL gets its answer with the status header; other queries get none.
#include <gtest/gtest.h>

#include <string>

#include "datakit/address_server.h"
#include "https_test_server.h"
#include "platform/inet.h"
#include "platform/text.h"

namespace {

using datakit::AdrQuery;
using namespace plat;

// Both parts stay empty when no session or request can be opened, so a failed connection shows up
// as failed comparisons in the tests.
struct Answer {
    std::string headers;
    std::string body;
};

// One GET; the raw headers and the body.
Answer Get(const std::string& url) {
    Answer a;
    HINTERNET session = InternetOpen("Orvandel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session == nullptr) return a;
    HINTERNET req = InternetOpenUrl(session, url.c_str(), nullptr, 0, 0, 0);
    if (req != nullptr) {
        char buf[8192];
        // Goes in as the buffer's capacity and comes back as the length of the header text. If the
        // query fails, for example because the headers do not fit, the headers stay empty and the
        // body is still read.
        std::uint32_t len = sizeof buf;
        if (HttpQueryInfo(req, HTTP_QUERY_RAW_HEADERS_CRLF, buf, &len, nullptr))
            a.headers.assign(buf, len);
        // Reads until a call fails or delivers nothing. What arrived before that is kept, which
        // the truncated answer below relies on.
        for (;;) {
            std::uint32_t got = 0;
            if (!InternetReadFile(req, buf, sizeof buf, &got) || got == 0) break;
            a.body.append(buf, got);
        }
        InternetCloseHandle(req);
    }
    InternetCloseHandle(session);
    return a;
}

// The name is encoded as CP932 bytes before percent-encoding, as the sample routes expect it. The
// RCM and RC values then choose the answer.
TEST(AdrServerLoopback, SampleAnswersByQueryKind) {
    ovtest::HttpsTestServer server;
    ASSERT_TRUE(server.Start(datakit::adrSampleConfigJson("/adr")));
    const std::string name = datakit::adrPercentEncode(plat::Sjis("千代田区"));
    const std::string base = server.BaseUrl() + "/adr";

    const Answer point = Get(base + "?RCM=00&RC=2&NAME=" + name);
    // The leading line break makes the match start at a header line, so the text cannot match as
    // the tail of a longer header name.
    EXPECT_NE(point.headers.find("\r\nOVAdrSrchCgi-Status: 0\r\n"), std::string::npos)
        << point.headers;
    EXPECT_EQ(point.body, datakit::adrPointAnswer(139.7536, 35.6940));

    const Answer kana = Get(base + "?RCM=00&RC=1&NAME=" + name);
    EXPECT_EQ(kana.body, "&KANA=" + plat::Sjis("チヨダク"));

    const Answer lower = Get(base + "?RCM=02&RC=6&NAME=" + name + "&MAX=100");
    // Compares the count line alone, up to its line break; the check below looks for one place
    // among the lines that follow.
    EXPECT_EQ(lower.body.substr(0, lower.body.find('\n')), "COUNT=5");
    EXPECT_NE(lower.body.find("&PLACE2=" + plat::Sjis("丸の内") + "\n"), std::string::npos);

    const Answer polygon = Get(base + "?RCM=00&RC=3&NAME=" + name + "&MAX=100");
    // rfind from position 0 can match at the very start alone, so this is a prefix test; the
    // number of points is left open.
    EXPECT_EQ(polygon.body.rfind("&COUNT=", 0), 0u);

    // A list query on the query URL is not answered by the server's list program.
    const Answer wrong = Get(base + "?RCM=00&RC=6&NAME=" + name);
    // RC=6 belongs with RCM=02. With RCM=00 the request gets the server's plain 404, which lacks
    // the status header that a sample answer carries.
    EXPECT_EQ(wrong.headers.find("OVAdrSrchCgi-Status"), std::string::npos);
    EXPECT_EQ(wrong.headers.rfind("HTTP/1.1 404", 0), 0u) << wrong.headers;
}

// Three kinds of bad answer: an error code in a normal response, a body cut short, and an HTTP
// error page. The routes are given no path here, and the requests go to the root.
TEST(AdrServerLoopback, ErrorAndTruncatedAnswers) {
    ovtest::HttpsTestServer server;
    datakit::AdrResponse cut = datakit::adrOk(datakit::adrPointAnswer(139.7536, 35.6940));
    // Ten bytes cover "&POINT=" and the three degree digits, hence the expected "&POINT=139".
    cut.sendBytes = 10;
    ASSERT_TRUE(server.Start(datakit::adrConfigJson({
        datakit::adrRouteJson(AdrQuery::Kana, datakit::adrError(3)),
        datakit::adrRouteJson(AdrQuery::Bearing, cut),
        datakit::adrRouteJson(AdrQuery::Upper, datakit::adrErrorPage(503, "Service Unavailable")),
    })));
    const Answer error = Get(server.BaseUrl() + "/?RCM=00&RC=1&NAME=x");
    // The error code must appear twice, in the status header and in the body.
    EXPECT_NE(error.headers.find("\r\nOVAdrSrchCgi-Status: 3\r\n"), std::string::npos)
        << error.headers;
    EXPECT_EQ(error.body, "&ERROR=3");
    const Answer truncated = Get(server.BaseUrl() + "/?RCM=00&RC=2&NAME=x");
    EXPECT_EQ(truncated.body, "&POINT=139");
    const Answer page = Get(server.BaseUrl() + "/?RCM=00&RC=5&NAME=x");
    EXPECT_EQ(page.headers.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << page.headers;
    // The search text would also match the end of OVAdrSrchCgi-Status, so this shows that the page
    // comes without the program's status header.
    EXPECT_EQ(page.headers.find("Status:"), std::string::npos);
    EXPECT_EQ(page.body, datakit::adrErrorPage(503, "Service Unavailable").body);
}

}  // namespace
