// The address server's answers against their text format, on worked examples.
#include "datakit/address_server.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/text.h"

namespace {

using datakit::AdrListOptions;
using datakit::AdrQuery;

// 139°45'35.129" and 35°40'12.3" in degrees.
constexpr double kLon = 139.0 + 45.0 / 60 + 35.129 / 3600;
constexpr double kLat = 35.0 + 40.0 / 60 + 12.3 / 3600;

// Positions are written as degrees, minutes and seconds with three decimals, with minutes and
// seconds padded to two digits. The same texts are then turned into a client's bearing form.
TEST(AdrServer, PositionTexts) {
    EXPECT_EQ(datakit::adrLongitudeText(kLon), "139,45,35.129");
    EXPECT_EQ(datakit::adrLatitudeText(kLat), "35,40,12.300");
    EXPECT_EQ(datakit::adrLatitudeText(35.9999999999), "36,00,00.000");  // rounding carries over
    // 0.6809 degrees is 40.854 minutes, and 0.854 minutes is 51.240 seconds.
    EXPECT_EQ(datakit::adrLongitudeText(127.6809), "127,40,51.240");
    // A longitude below 100 has two degree digits and would not fill the 13 characters that the
    // point answer reserves for it.
    EXPECT_THROW(datakit::adrLongitudeText(99.5), std::invalid_argument);
    EXPECT_THROW(datakit::adrLatitudeText(-1), std::invalid_argument);

    // A client's BearingText of them: the thousandths lose their last digit.
    EXPECT_EQ(datakit::adrBearingOfLongitude("139,45,35.129"), "E139.453512");
    EXPECT_EQ(datakit::adrBearingOfLatitude("35,40,12.300"), "N35.401230");
    // Shows that the last digit is cut, not rounded: 44.649 gives 4464, where rounding would give
    // 4465.
    EXPECT_EQ(datakit::adrBearingOfLatitude("26,12,44.649"), "N26.124464");
    // The latitude text must have its full width: seconds with one decimal are refused, as is a
    // letter in place of a digit in the next check.
    EXPECT_THROW(datakit::adrBearingOfLatitude("35,40,12.3"), std::invalid_argument);
    EXPECT_THROW(datakit::adrBearingOfLongitude("13a,45,35.129"), std::invalid_argument);
}

// The two list queries, Search and Lower, use RCM 02 and the other kinds listed here use 00. A new
// query kind needs its place in one of these checks.
TEST(AdrServer, QueryUrlsAndValues) {
    EXPECT_EQ(datakit::adrRcm(AdrQuery::Search), "02");
    EXPECT_EQ(datakit::adrRcm(AdrQuery::Lower), "02");
    for (AdrQuery q : {AdrQuery::Kana, AdrQuery::Bearing, AdrQuery::Polygon, AdrQuery::Upper,
                       AdrQuery::NameAt, AdrQuery::Check, AdrQuery::CheckLower, AdrQuery::Justify})
        EXPECT_EQ(datakit::adrRcm(q), "00") << static_cast<int>(q);
    // 東 is 93 8C in CP932; unreserved characters stay.
    EXPECT_EQ(datakit::adrPercentEncode(plat::Sjis("東A-._~ &=")), "%93%8CA-._~%20%26%3D");
}

// A client can cut the value out by position, so the tag lengths are part of the format: both text
// tags tested here take 6 characters including the equals sign.
TEST(AdrServer, TextAndPositionAnswersHoldTheirPartsAtFixedOffsets) {
    const std::string kana = plat::Sjis("チヨダク");
    const std::string a = datakit::adrTextAnswer(AdrQuery::Kana, kana);
    EXPECT_EQ(a.substr(0, 6), "&KANA=");
    EXPECT_EQ(a.substr(6), kana);
    EXPECT_EQ(datakit::adrTextAnswer(AdrQuery::Upper, "X").substr(6), "X");

    // The position: longitude in 13 characters at offset 7, latitude in 12 at 21; 33 in all.
    const std::string p = datakit::adrPointAnswer(kLon, kLat);
    EXPECT_EQ(p, "&POINT=139,45,35.129,35,40,12.300");
    // The parts add up: 7 for the tag, 13 for the longitude, 1 for the comma at offset 20, and 12
    // for the latitude.
    ASSERT_EQ(p.size(), 33u);
    EXPECT_EQ(p.substr(7, 13), "139,45,35.129");
    EXPECT_EQ(p.substr(21, 12), "35,40,12.300");
}

// Ten names are used so that the number grows from one digit to two. The tag "&PLACE" and the
// equals sign take 7 characters, so a name starts at 7 plus the number of digits.
TEST(AdrServer, ListLinesHoldTheirNamesAtDigitsPlusSeven) {
    std::vector<std::string> names;
    for (int k = 1; k <= 10; ++k) names.push_back("N" + std::to_string(k));
    const std::string body = datakit::adrListAnswer(names);
    // First line: the count from offset 6.
    EXPECT_EQ(body.substr(0, body.find('\n')), "COUNT=10");
    std::vector<std::string> lines;
    // Splits the lines after the count. The assertion inside also guards the loop: with no line
    // break found, end + 1 would wrap to 0 and the scan would start over.
    for (std::size_t at = body.find('\n') + 1; at < body.size();) {
        const std::size_t end = body.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(body.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "&PLACE1=N1");
    EXPECT_EQ(lines[0].substr(1 + 7), "N1");
    EXPECT_EQ(lines[9], "&PLACE10=N10");
    EXPECT_EQ(lines[9].substr(2 + 7), "N10");

    // A lying count, CR LF line ends and a last line without its end.
    EXPECT_EQ(datakit::adrListAnswer({"a", "b", "c", "d", "e"}, {.declaredCount = 3}),
              "COUNT=3\n&PLACE1=a\n&PLACE2=b\n&PLACE3=c\n&PLACE4=d\n&PLACE5=e\n");
    EXPECT_EQ(
        datakit::adrListAnswer(
            {"a", "b"}, {.declaredCount = std::nullopt, .lineEnd = "\r\n", .lastLineEnd = false}),
        "COUNT=2\r\n&PLACE1=a\r\n&PLACE2=b");
    // An empty list still has its count line, with the line end.
    EXPECT_EQ(datakit::adrListAnswer({}), "COUNT=0\n");
}

// The tag "&VERTEX" and the equals sign take 8 characters besides the digits, which puts the
// longitude at digits plus 8. Its 13 characters and a comma put the latitude at digits plus 22.
TEST(AdrServer, PolygonLinesHoldTheirPointsAtDigitsPlusEightAndTwentyTwo) {
    std::vector<datakit::AdrPoint> points(10, {kLon, kLat});
    points[9] = {127.6809, 26.2124};
    const std::string body = datakit::adrPolygonAnswer(points);
    // The first line from offset 1; the count at offset 7.
    EXPECT_EQ(body.substr(0, 11), "&COUNT=10\n&");
    EXPECT_EQ(body.substr(7, 2), "10");
    const std::size_t first = body.find('\n') + 1;
    const std::string line1 = body.substr(first, body.find('\n', first) - first);
    EXPECT_EQ(line1, "&VERTEX1=139,45,35.129,35,40,12.300");
    EXPECT_EQ(line1.substr(1 + 8, 13), "139,45,35.129");
    EXPECT_EQ(line1.substr(1 + 22, 12), "35,40,12.300");
    const std::size_t last = body.rfind("&VERTEX10=");
    ASSERT_NE(last, std::string::npos);
    // Leaves out the final line break, which is checked separately below.
    const std::string line10 = body.substr(last, body.size() - 1 - last);
    EXPECT_EQ(line10.substr(2 + 8, 13), "127,40,51.240");
    EXPECT_EQ(line10.substr(2 + 22, 12), "26,12,44.640");
    EXPECT_EQ(body.back(), '\n');

    // The declared count is written as given, 5 here, while the lines follow the two actual
    // points.
    EXPECT_EQ(datakit::adrPolygonAnswer({{kLon, kLat}, {kLon, kLat}},
                                        {.declaredCount = 5, .lineEnd = "\r\n"}),
              "&COUNT=5\r\n&VERTEX1=139,45,35.129,35,40,12.300\r\n&VERTEX2=139,45,35.129,35,40,12."
              "300\r\n");
}

// Checks the JSON that the loopback server takes, character by character, so the order of keys and
// the spacing matter here. Bodies travel as hex, which keeps CP932 bytes out of the JSON text: 26
// 4e 41 spells "&NA".
TEST(AdrServer, ResponsesAndRoutesForTheLoopbackServer) {
    EXPECT_EQ(
        datakit::adrResponseJson(datakit::adrOk("&NAME=A")),
        R"({"headers": [["OVAdrSrchCgi-Status", "0"]], "body_hex": "264e414d453d41", "content_length": "auto"})");
    datakit::AdrResponse e = datakit::adrError(12);
    EXPECT_EQ(e.body, "&ERROR=12");
    // The shorter header name replaces the usual one but keeps the code. The send_bytes key
    // appears because sendBytes is set; the first response above has none.
    e.headerName = std::string(datakit::kAdrStatusHeaderShort);
    e.sendBytes = 3;
    EXPECT_EQ(datakit::adrResponseJson(e),
              R"({"headers": [["OVAdrSrch-Status", "12"]], "body_hex": "264552524f523d3132", )"
              R"("content_length": "auto", "send_bytes": 3})");
    // Without the status header the header list is empty, not absent, and a suppressed content
    // length becomes null instead of "auto".
    datakit::AdrResponse bare = datakit::adrOk("");
    bare.statusHeader = false;
    bare.contentLength = false;
    EXPECT_EQ(datakit::adrResponseJson(bare),
              R"({"headers": [], "body_hex": "", "content_length": null})");
    EXPECT_EQ(datakit::adrRouteJson(AdrQuery::Lower, bare, "/cgi"),
              R"({"match": {"RCM": "02", "RC": "6"}, "path": "/cgi", "response": )" +
                  datakit::adrResponseJson(bare) + "}");
    const datakit::AdrResponse page = datakit::adrErrorPage(500, "Internal Server Error");
    EXPECT_EQ(page.body.rfind("<html>", 0), 0u);
    // Compares the beginning alone, since the body's hex follows. Status and reason come before
    // the headers, and the other responses in this test leave them out.
    EXPECT_EQ(datakit::adrResponseJson(page).rfind(
                  R"({"status": 500, "reason": "Internal Server Error", "headers": [], )", 0),
              0u);
    // Route texts are inserted as they stand, so each must already be valid JSON.
    EXPECT_EQ(datakit::adrConfigJson({"{}", "{}"}), R"({"routes": [{}, {}]})");
}

// The index is the JIS prefecture code minus 1: Tokyo has code 13 and stands at 12, Okinawa has 47
// and stands at 46.
TEST(AdrServer, PrefectureNamesInJisOrder) {
    const auto names = datakit::adrPrefectureNames();
    ASSERT_EQ(names.size(), 47u);
    EXPECT_EQ(names[0], plat::Sjis("北海道"));
    EXPECT_EQ(names[12], plat::Sjis("東京都"));
    EXPECT_EQ(names[25], plat::Sjis("京都府"));
    EXPECT_EQ(names[26], plat::Sjis("大阪府"));
    EXPECT_EQ(names[46], plat::Sjis("沖縄県"));
}

}  // namespace
