// The position texts of the address client and its readers of answers, on their own.
#include <gtest/gtest.h>

#include "adr_srvr.h"
#include "datakit/address_server.h"

namespace {

// The datakit conversion serves as the measure for both axes. The flag tells longitude from
// latitude and so selects the leading letter and the range. 135.5 adds a value with whole minutes
// and no seconds.
TEST(AdrSrvrPositions, ServerTextsBecomeBearingTexts) {
    const double longitudes[] = {139.759758, 122.933333, 153.986111, 135.5};
    for (double d : longitudes) {
        const std::string server = datakit::adrLongitudeText(d);
        char out[kAdrSrvrBearingBytes] = {};
        ASSERT_TRUE(AdrSrvrToBearing(server, true, out)) << server;
        EXPECT_EQ(std::string(out), datakit::adrBearingOfLongitude(server));
    }
    const double latitudes[] = {35.670083, 20.425, 45.557222, 43.0642};
    for (double d : latitudes) {
        const std::string server = datakit::adrLatitudeText(d);
        char out[kAdrSrvrBearingBytes] = {};
        ASSERT_TRUE(AdrSrvrToBearing(server, false, out)) << server;
        EXPECT_EQ(std::string(out), datakit::adrBearingOfLatitude(server));
    }
    char out[kAdrSrvrBearingBytes] = {};
    // A wrong separator and an empty text are refused, not read as far as they go.
    EXPECT_FALSE(AdrSrvrToBearing("139;45", true, out));
    EXPECT_FALSE(AdrSrvrToBearing("", false, out));
}

TEST(AdrSrvrPositions, BearingTextsBecomeServerTexts) {
    std::string out;
    // After the point come two digits each for minutes, seconds and hundredths: 40, 12 and 30
    // become "40,12.300".
    ASSERT_TRUE(AdrSrvrFromBearing("N35.401230", false, &out));
    EXPECT_EQ(out, "35,40,12.300");
    ASSERT_TRUE(AdrSrvrFromBearing("E139.453512", true, &out));
    EXPECT_EQ(out, "139,45,35.120");
    // The letter must fit the axis: a text with N is no longitude, however good its digits are.
    EXPECT_FALSE(AdrSrvrFromBearing("N35.401230", true, &out));
    EXPECT_FALSE(AdrSrvrFromBearing(nullptr, true, &out));
}

TEST(AdrSrvrAnswers, ShortOrDamagedAnswersAreRefused) {
    std::vector<std::string> names;
    EXPECT_FALSE(AdrSrvrReadList("", &names));
    EXPECT_FALSE(AdrSrvrReadList("COUNT=", &names));
    EXPECT_FALSE(AdrSrvrReadList("COUNT=-1\n", &names));
    // A count of zero is a valid answer with no names, unlike the missing and negative counts
    // above.
    ASSERT_TRUE(AdrSrvrReadList("COUNT=0", &names));
    EXPECT_TRUE(names.empty());
    // A line too short for its name gives an empty name.
    ASSERT_TRUE(AdrSrvrReadList("COUNT=2\n&PL\n&PLACE2=b\n", &names));
    EXPECT_EQ(names, (std::vector<std::string>{"", "b"}));
    std::vector<AdrSrvrPoint> points;
    EXPECT_FALSE(AdrSrvrReadPolygon("&COUNT", &points));
    // One point is declared, but its line stops after the minutes of the longitude.
    EXPECT_FALSE(AdrSrvrReadPolygon("&COUNT=1\n&VERTEX1=139,45", &points));
    ASSERT_TRUE(AdrSrvrReadPolygon("&COUNT=1\n&VERTEX1=139,45,35.129,35,40,12.300", &points));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_STREQ(points[0].longitude, "E139.453512");
    EXPECT_STREQ(points[0].latitude, "N35.401230");
    std::string text;
    EXPECT_FALSE(AdrSrvrReadText("&KANA", &text));
    char lon[kAdrSrvrBearingBytes], lat[kAdrSrvrBearingBytes];
    // A whole answer such as "&POINT=139,45,35.129,35,40,12.300" has 33 bytes; this one is a byte
    // short and holds only blanks.
    EXPECT_FALSE(AdrSrvrReadPosition(std::string(32, ' '), lon, lat));
}

TEST(AdrSrvrAnswers, StatusHeaders) {
    // Starts at -1, so that the 0 checked below must have been written by the call.
    std::int32_t status = -1;
    // Header names compare without regard to case, so the lower-case spelling counts.
    EXPECT_TRUE(AdrSrvrAnswerStatus("HTTP/1.1 200 OK\r\novadrsrch-status: 0\r\n\r\n", &status));
    EXPECT_EQ(status, 0);
    // Whichever name comes first decides.
    EXPECT_TRUE(AdrSrvrAnswerStatus(
        "HTTP/1.1 200 OK\r\nOVAdrSrch-Status: 7\r\nOVAdrSrchCgi-Status: 0\r\n\r\n", &status));
    EXPECT_EQ(status, 7);
    // One letter is missing from the name, so no line matches and there is no status.
    EXPECT_FALSE(AdrSrvrAnswerStatus("HTTP/1.1 200 OK\r\nOVAdrSrch-Statu: 0\r\n\r\n", &status));
    // A status without a number is none.
    EXPECT_FALSE(AdrSrvrAnswerStatus("HTTP/1.1 200 OK\r\nOVAdrSrch-Status: \r\n\r\n", &status));
    EXPECT_FALSE(AdrSrvrAnswerStatus("HTTP/1.1 200 OK\r\nOVAdrSrchCgi-Status: error\r\n\r\n", &status));
}

TEST(AdrSrvrAnswers, QueryValuesArePercentEncoded) {
    // Covers the four marks that stay as they are, the ones that would break a query, and bytes
    // above 0x7f. A blank becomes %20 and not "+", and the hex digits are upper case.
    const std::string bytes = std::string("a-b.c_d~e f&g=h%") + "\x90\xe7\x91\xe3";
    EXPECT_EQ(SrvrPercentEncode(bytes), datakit::adrPercentEncode(bytes));
    EXPECT_EQ(SrvrPercentEncode(bytes), "a-b.c_d~e%20f%26g%3Dh%25%90%E7%91%E3");
}

}  // namespace
