// The address client against the loopback HTTPS server: every export, the queries it sends,
// error pages, cut and lying answers, and the handle's state between requests.
#include "adr_srvr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datakit/address_server.h"
#include "https_test_server.h"
#include "ovadrsrvr/ovadrsrvr.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

using datakit::adrOk;
using datakit::AdrQuery;
using datakit::adrRouteJson;
using plat::Sjis;

// Each test gets a fresh fixture, with its own server and handles. Most tests go through Start,
// then swap the answers with Serve and look at the result through the exports and at the request
// through the server's log.
class AdrSrvr : public ::testing::Test {
protected:
    // The last argument makes setenv replace the value of the test before, whose server had its
    // own directory. It is set before a handle is made, because the registry can supply the server
    // address.
    void SetUp() override { setenv("ORVANDEL_REGISTRY", (server.dir() + "/registry").c_str(), 1); }

    // A handle that a test ends itself must be taken out of `handles` first, or it would be ended
    // a second time here.
    void TearDown() override {
        for (AdrSrvrHandle* h : handles) OVAdrSrvrExit(h);
    }

    // Starts the server with these routes (under "/adr") and makes a handle that asks it.
    void Start(const std::vector<std::string>& routes) {
        // A failing ASSERT returns from Start only, not from the test that called it; `h` then
        // stays null.
        ASSERT_TRUE(server.Start(datakit::adrConfigJson(routes)));
        h = MakeHandle();
        ASSERT_EQ(OVAdrSrvrSetServerURL(h, BaseUrl().c_str()), 1);
    }
    // Changes the routes of the running server, so the handle keeps its address and its held lists
    // from one answer to the next. Several tests need this to show that a failure clears earlier
    // results.
    void Serve(const std::vector<std::string>& routes) {
        server.SetConfig(datakit::adrConfigJson(routes));
    }

    // A function that returns a value cannot use ASSERT, hence the EXPECT. The handle is recorded
    // for TearDown either way.
    AdrSrvrHandle* MakeHandle() {
        AdrSrvrHandle* made = nullptr;
        EXPECT_EQ(OVAdrSrvrInit(&made), 1);
        handles.push_back(made);
        return made;
    }

    std::string BaseUrl() const { return server.BaseUrl() + "/adr"; }
    // The target of the last request, after the path.
    std::string LastQuery() const {
        auto log = server.Requests();
        if (log.empty()) return "<none>";
        const std::string t = log.back().target();
        return t.substr(t.find('?') + 1);
    }
    // Reads the held names through the exported count and getter, not from the handle's fields, so
    // each use checks that the two exports agree.
    std::vector<std::string> List() {
        std::vector<std::string> names;
        const int n = OVAdrSrvrGetPlaceNameListCount(h);
        for (int i = 0; i < n; ++i) {
            char name[kAdrSrvrTextBytes];
            EXPECT_EQ(OVAdrSrvrGetPlaceNameList(h, i, name), 1);
            names.emplace_back(name);
        }
        return names;
    }
    // Gives the held points as pairs of longitude and latitude text, so that two polygons can be
    // compared with ==.
    std::vector<std::pair<std::string, std::string>> Polygon() {
        std::vector<std::pair<std::string, std::string>> points;
        const int n = OVAdrSrvrGetPolygonCount(h);
        for (int i = 0; i < n; ++i) {
            char lon[kAdrSrvrBearingBytes], lat[kAdrSrvrBearingBytes];
            EXPECT_EQ(OVAdrSrvrGetPolygonPoint(h, i, lon, lat), 1);
            points.emplace_back(lon, lat);
        }
        return points;
    }

    ovtest::HttpsTestServer server;
    std::vector<AdrSrvrHandle*> handles;
    AdrSrvrHandle* h = nullptr;
};

const std::string kChiyoda = Sjis("千代田区");

TEST_F(AdrSrvr, TextQueriesSendTheirNameAndGiveTheAnswersText) {
    Start({adrRouteJson(AdrQuery::Kana,
                        adrOk(datakit::adrTextAnswer(AdrQuery::Kana, Sjis("チヨダク")))),
           adrRouteJson(AdrQuery::Upper,
                        adrOk(datakit::adrTextAnswer(AdrQuery::Upper, Sjis("東京都")))),
           adrRouteJson(AdrQuery::Justify,
                        adrOk(datakit::adrTextAnswer(AdrQuery::Justify, Sjis("東京都千代田区"))))});
    const std::string encoded = datakit::adrPercentEncode(kChiyoda);
    // The three exports share one signature, so one loop covers them. RC is the number of the
    // query kind, here 1, 5 and 10, while RCM=00 comes from the server address.
    struct Case {
        int (*call)(AdrSrvrHandle*, const char*, char*);
        std::string query;
        std::string answer;
    };
    const Case cases[] = {
        {OVAdrSrvrPlaceName2Kana, "RCM=00&RC=1&NAME=" + encoded, Sjis("チヨダク")},
        {OVAdrSrvrGetUpperPlaceName, "RCM=00&RC=5&NAME=" + encoded, Sjis("東京都")},
        {OVAdrSrvrJustifyPlaceName, "RCM=00&RC=10&NAME=" + encoded, Sjis("東京都千代田区")},
    };
    for (const Case& c : cases) {
        // The starting text shows whether the call wrote at all; a success that left the buffer
        // alone would fail the next comparison.
        char out[kAdrSrvrTextBytes] = "unchanged";
        EXPECT_EQ(c.call(h, kChiyoda.c_str(), out), 1) << c.query;
        EXPECT_EQ(std::string(out), c.answer);
        EXPECT_EQ(LastQuery(), c.query);
    }
}

TEST_F(AdrSrvr, NameToPositionAndBack) {
    Start({adrRouteJson(AdrQuery::Bearing, adrOk(datakit::adrPointAnswer(139.759758, 35.670083))),
           adrRouteJson(AdrQuery::NameAt,
                        adrOk(datakit::adrTextAnswer(AdrQuery::NameAt, Sjis("東京都千代田区"))))});
    char lon[kAdrSrvrBearingBytes] = {}, lat[kAdrSrvrBearingBytes] = {};
    ASSERT_EQ(OVAdrSrvrPlaceName2Bearing(h, kChiyoda.c_str(), lon, lat), 1);
    // The result is checked twice: against the datakit conversion, then against fixed texts, so
    // that an error shared by both conversions would still show.
    EXPECT_STREQ(lon,
                 datakit::adrBearingOfLongitude(datakit::adrLongitudeText(139.759758)).c_str());
    EXPECT_STREQ(lat, datakit::adrBearingOfLatitude(datakit::adrLatitudeText(35.670083)).c_str());
    // 139.759758 degrees are 139 degrees 45 minutes 35.129 seconds. The bearing text packs
    // minutes, seconds and hundredths after the point and drops the thousandths, giving 45, 35 and
    // 12.
    EXPECT_STREQ(lon, "E139.453512");
    EXPECT_STREQ(lat, "N35.401229");  // 35 degrees 40 minutes 12.2988 seconds
    EXPECT_EQ(LastQuery(), "RCM=00&RC=2&NAME=" + datakit::adrPercentEncode(kChiyoda));

    char name[kAdrSrvrTextBytes] = {};
    // The latitude ends in 30 where the text above ended in 29, so the expected query has 12.300
    // seconds. The commas between the parts arrive as %2C.
    ASSERT_EQ(OVAdrSrvrBearing2PlaceName(h, "E139.453512", "N35.401230", name), 1);
    EXPECT_EQ(std::string(name), Sjis("東京都千代田区"));
    // The server's position texts, hundredths written as thousandths.
    EXPECT_EQ(LastQuery(), "RCM=00&RC=7&LON=139%2C45%2C35.120&LAT=35%2C40%2C12.300");
    // A text that is no position asks nothing.
    const auto before = server.Requests().size();
    EXPECT_EQ(OVAdrSrvrBearing2PlaceName(h, "139.45", "N35.401230", name), 0);
    EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(AdrSrvr, ListQueriesKeepTheNamesUntilTheNextList) {
    const std::vector<std::string> found = {Sjis("千代田区"), Sjis("千代田町"), Sjis("千代田")};
    // Four names against three in the first list, so leftovers of the old list or a wrong count
    // would show.
    const std::vector<std::string> lower = {Sjis("丸の内"), Sjis("大手町"), Sjis("有楽町"),
                                            Sjis("永田町")};
    Start({adrRouteJson(AdrQuery::Search, adrOk(datakit::adrListAnswer(found))),
           adrRouteJson(AdrQuery::Lower, adrOk(datakit::adrListAnswer(lower)))});
    // The limit is kept in the handle and goes out as MAX=50 with both list queries below. These
    // also send RCM=02 in place of the 00 in the address.
    ASSERT_EQ(OVAdrSrvrSetSearchMaxCount(h, 50), 1);
    EXPECT_EQ(OVAdrSrvrGetSearchMaxCount(h), 50);
    ASSERT_EQ(OVAdrSrvrSearchPlaceName(h, Sjis("千代田").c_str()), 1);
    EXPECT_EQ(LastQuery(),
              "RCM=02&RC=4&NAME=" + datakit::adrPercentEncode(Sjis("千代田")) + "&MAX=50");
    EXPECT_EQ(List(), found);
    // Another query kind leaves the list alone.
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, kChiyoda.c_str()), 0);  // no route: a 404 without status
    EXPECT_EQ(List(), found);
    ASSERT_EQ(OVAdrSrvrGetLowerPlaceName(h, kChiyoda.c_str()), 1);
    EXPECT_EQ(LastQuery(), "RCM=02&RC=6&NAME=" + datakit::adrPercentEncode(kChiyoda) + "&MAX=50");
    EXPECT_EQ(List(), lower);
    char name[kAdrSrvrTextBytes] = "unchanged";
    // With four names held, the valid indexes are 0 to 3. Both neighbours, -1 and 4, are refused
    // without touching the buffer.
    EXPECT_EQ(OVAdrSrvrGetPlaceNameList(h, -1, name), 0);
    EXPECT_EQ(OVAdrSrvrGetPlaceNameList(h, 4, name), 0);
    EXPECT_STREQ(name, "unchanged");
}

TEST_F(AdrSrvr, TheLowerNamesOfNothingAreThePrefecturesWithoutARequest) {
    Start({});
    // An empty name is answered from the client's own table. The server has no routes, so a
    // request would have failed the call as well as shown up in the log.
    ASSERT_EQ(OVAdrSrvrGetLowerPlaceName(h, ""), 1);
    const auto names = List();
    EXPECT_EQ(names, datakit::adrPrefectureNames());
    // Stops the test before names[12] is read if the list is shorter than that.
    ASSERT_EQ(names.size(), 47u);
    EXPECT_EQ(names[0], Sjis("北海道"));
    EXPECT_EQ(names[12], Sjis("東京都"));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AdrSrvr, PolygonPointsInOrder) {
    const std::vector<datakit::AdrPoint> points = {
        {139.7400, 35.6950}, {139.7800, 35.6950}, {139.7800, 35.6700}, {139.7400, 35.6700}};
    Start({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer(points)))});
    ASSERT_EQ(OVAdrSrvrPlaceName2Polygon(h, kChiyoda.c_str()), 1);
    // The test sets no limit, yet the polygon query carries MAX=100; unlike the list queries it
    // keeps RCM=00.
    EXPECT_EQ(LastQuery(), "RCM=00&RC=3&NAME=" + datakit::adrPercentEncode(kChiyoda) + "&MAX=100");
    const auto got = Polygon();
    // The sizes must agree before the loop indexes `got` by the positions of `points`.
    ASSERT_EQ(got.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(got[i].first,
                  datakit::adrBearingOfLongitude(datakit::adrLongitudeText(points[i].longitude)));
        EXPECT_EQ(got[i].second,
                  datakit::adrBearingOfLatitude(datakit::adrLatitudeText(points[i].latitude)));
    }
    char lon[kAdrSrvrBearingBytes] = "unchanged", lat[kAdrSrvrBearingBytes] = "unchanged";
    // Four points are held, so 4 is the first index past the end.
    EXPECT_EQ(OVAdrSrvrGetPolygonPoint(h, 4, lon, lat), 0);
    EXPECT_EQ(OVAdrSrvrGetPolygonPoint(h, -1, lon, lat), 0);
    EXPECT_STREQ(lon, "unchanged");

    // A failed polygon query leaves none.
    Serve({adrRouteJson(AdrQuery::Polygon, datakit::adrError(1003))});
    // The four points of the first query must go: a caller that ignores the result would otherwise
    // draw the outline of another place. Index 0, valid before, is refused now.
    EXPECT_EQ(OVAdrSrvrPlaceName2Polygon(h, kChiyoda.c_str()), 0);
    EXPECT_EQ(OVAdrSrvrGetPolygonCount(h), 0);
    EXPECT_EQ(OVAdrSrvrGetPolygonPoint(h, 0, lon, lat), 0);
}

TEST_F(AdrSrvr, ChecksSucceedOnStatusZeroOnly) {
    Start({adrRouteJson(AdrQuery::Check, adrOk(datakit::adrCheckAnswer())),
           adrRouteJson(AdrQuery::CheckLower, datakit::adrError(1003))});
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, kChiyoda.c_str()), 1);
    EXPECT_EQ(LastQuery(), "RCM=00&RC=8&NAME=" + datakit::adrPercentEncode(kChiyoda));
    // The failing check still reaches the server, as its query in the log shows. The 0 comes from
    // status 1003 in the answer and not from a refusal on the client's side.
    EXPECT_EQ(OVAdrSrvrCheckLowerPlaceName(h, kChiyoda.c_str()), 0);
    EXPECT_EQ(LastQuery(), "RCM=00&RC=9&NAME=" + datakit::adrPercentEncode(kChiyoda));
}

TEST_F(AdrSrvr, TheSampleServerAnswersEveryQuery) {
    // The sample configuration is a complete JSON text and not a list of routes, so the steps of
    // Start are repeated here.
    ASSERT_TRUE(server.Start(datakit::adrSampleConfigJson("/adr")));
    h = MakeHandle();
    ASSERT_EQ(OVAdrSrvrSetServerURL(h, BaseUrl().c_str()), 1);
    char a[kAdrSrvrTextBytes], b[kAdrSrvrTextBytes];
    EXPECT_EQ(OVAdrSrvrPlaceName2Kana(h, kChiyoda.c_str(), a), 1);
    // The position goes into `a` and `b`, which the call after next passes back, so the client has
    // to accept its own bearing texts.
    EXPECT_EQ(OVAdrSrvrPlaceName2Bearing(h, kChiyoda.c_str(), a, b), 1);
    EXPECT_EQ(a[0], 'E');
    EXPECT_EQ(b[0], 'N');
    // `a` is both the longitude read and the name written. This works only while the longitude is
    // taken into the query before the answer is copied out.
    EXPECT_EQ(OVAdrSrvrBearing2PlaceName(h, a, b, a), 1);
    EXPECT_EQ(OVAdrSrvrPlaceName2Polygon(h, kChiyoda.c_str()), 1);
    // Fewer than three points would enclose no area.
    EXPECT_GT(OVAdrSrvrGetPolygonCount(h), 2);
    EXPECT_EQ(OVAdrSrvrSearchPlaceName(h, kChiyoda.c_str()), 1);
    EXPECT_GT(OVAdrSrvrGetPlaceNameListCount(h), 0);
    EXPECT_EQ(OVAdrSrvrGetLowerPlaceName(h, kChiyoda.c_str()), 1);
    EXPECT_GT(OVAdrSrvrGetPlaceNameListCount(h), 0);
    EXPECT_EQ(OVAdrSrvrGetUpperPlaceName(h, kChiyoda.c_str(), a), 1);
    EXPECT_EQ(std::string(a), Sjis("東京都"));
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, kChiyoda.c_str()), 1);
    EXPECT_EQ(OVAdrSrvrCheckLowerPlaceName(h, kChiyoda.c_str()), 1);
    EXPECT_EQ(OVAdrSrvrJustifyPlaceName(h, kChiyoda.c_str(), a), 1);
}

TEST_F(AdrSrvr, FailedAnswersLeaveTheOutTextsAlone) {
    datakit::AdrResponse noStatus = adrOk(datakit::adrTextAnswer(AdrQuery::Kana, "KANA"));
    noStatus.statusHeader = false;
    // The text alone has 100 letters, but the server stops after 40 bytes. Status and prefix are
    // intact in what arrives, so only the broken transfer tells that the text is not whole;
    // without that check a shortened name would pass as a good one.
    datakit::AdrResponse cut = adrOk(datakit::adrTextAnswer(AdrQuery::Kana, std::string(100, 'k')));
    cut.sendBytes = 40;
    datakit::AdrResponse shortStatus = adrOk(datakit::adrTextAnswer(AdrQuery::Kana, "KANA"));
    shortStatus.headerName = std::string(datakit::kAdrStatusHeaderShort);
    // Without a length the end of the connection is the only end mark. This must count as a
    // complete answer, in contrast to the cut one above.
    datakit::AdrResponse unframed = adrOk(datakit::adrTextAnswer(AdrQuery::Kana, "KANA"));
    unframed.contentLength = false;
    struct Case {
        const char* what;
        datakit::AdrResponse response;
        int result;
        std::string text;
    };
    // The first six cases must return 0 and leave the buffer alone; the last three succeed. "&KAN"
    // is shorter than the "&KANA=" it should begin with, while "&KANA=" with nothing behind it is
    // a valid empty text that does overwrite the buffer.
    const Case cases[] = {
        {"error answer", datakit::adrError(1003), 0, "unchanged"},
        {"error page of the web server", datakit::adrErrorPage(500, "Internal Server Error"), 0, "unchanged"},
        {"not found page", datakit::adrErrorPage(404, "Not Found"), 0, "unchanged"},
        {"no status header", noStatus, 0, "unchanged"},
        {"cut before its length", cut, 0, "unchanged"},
        {"body shorter than its prefix", adrOk("&KAN"), 0, "unchanged"},
        {"the short status header", shortStatus, 1, "KANA"},
        {"no length, ended by the close", unframed, 1, "KANA"},
        {"empty text", adrOk("&KANA="), 1, ""},
    };
    // One handle serves all the cases, so a failed request must also leave it usable for the next
    // one.
    Start({});
    for (const Case& c : cases) {
        Serve({adrRouteJson(AdrQuery::Kana, c.response)});
        char out[kAdrSrvrTextBytes] = "unchanged";
        EXPECT_EQ(OVAdrSrvrPlaceName2Kana(h, kChiyoda.c_str(), out), c.result) << c.what;
        EXPECT_EQ(std::string(out), c.text) << c.what;
    }
    // A position answer too short for both texts.
    Serve({adrRouteJson(AdrQuery::Bearing, adrOk("&POINT=139,45,35.129,35,40"))});
    char lon[kAdrSrvrBearingBytes] = "unchanged", lat[kAdrSrvrBearingBytes] = "unchanged";
    EXPECT_EQ(OVAdrSrvrPlaceName2Bearing(h, kChiyoda.c_str(), lon, lat), 0);
    EXPECT_STREQ(lon, "unchanged");
    EXPECT_STREQ(lat, "unchanged");
}

// A route whose status header carries `value` as it stands.
std::string StatusRoute(AdrQuery query, const std::string& rcm, const std::string& value,
                        const std::string& body) {
    std::string hex;
    // Unsigned, because a byte of 0x80 or more in a signed char would shift to a negative index
    // into kDigits. The letter "K", 0x4b, becomes "4b".
    for (unsigned char ch : body) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[ch >> 4];
        hex += kDigits[ch & 15];
    }
    // A route matches on RCM and RC together, so the caller must pass "02" for list queries and
    // "00" for the others.
    return R"({"match": {"RCM": ")" + rcm + R"(", "RC": ")" + std::to_string(static_cast<int>(query)) +
           R"("}, "response": {"headers": [["OVAdrSrch-Status", ")" + value + R"("]], "body_hex": ")" + hex +
           R"(", "content_length": "auto"}})";
}

TEST_F(AdrSrvr, AStatusWithoutANumberIsAFailure) {
    Start({});
    // Nothing, a word, and a sign without digits: a plain conversion such as atoi makes 0 of each,
    // and 0 means success here. The bodies are good, so the status alone must cause the failure.
    for (const char* value : {"", "error", "-"}) {
        SCOPED_TRACE(value);
        Serve({StatusRoute(AdrQuery::Kana, "00", value, "&KANA=abc"),
               StatusRoute(AdrQuery::Check, "00", value, "&CHECK=1"),
               StatusRoute(AdrQuery::Search, "02", value, datakit::adrListAnswer({"abc"}))});
        char out[kAdrSrvrTextBytes] = "unchanged";
        EXPECT_EQ(OVAdrSrvrPlaceName2Kana(h, "x", out), 0);
        EXPECT_STREQ(out, "unchanged");
        EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, "x"), 0);
        EXPECT_EQ(OVAdrSrvrSearchPlaceName(h, "x"), 0);
        EXPECT_EQ(OVAdrSrvrGetPlaceNameListCount(h), 0);
    }
    // The same answers with a number go through.
    Serve({StatusRoute(AdrQuery::Kana, "00", " 0", "&KANA=abc"), StatusRoute(AdrQuery::Check, "00", "0", "&CHECK=1"),
           StatusRoute(AdrQuery::Search, "02", "0", datakit::adrListAnswer({"abc"}))});
    char out[kAdrSrvrTextBytes] = "unchanged";
    EXPECT_EQ(OVAdrSrvrPlaceName2Kana(h, "x", out), 1);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, "x"), 1);
    EXPECT_EQ(OVAdrSrvrSearchPlaceName(h, "x"), 1);
    EXPECT_EQ(List(), std::vector<std::string>{"abc"});
}

TEST_F(AdrSrvr, PositionsThatAreNoPositionsFailTheQuery) {
    Start({});
    // Each entry spoils one half and leaves the other valid, some the longitude and some the
    // latitude, so both need their own check. The last one would read N90.000000 once its
    // thousandths are dropped, so the range has to be judged on the server's full text.
    const char* bad[] = {"&POINT=999,99,99.999,35,40,12.300",  // E999.999999
                         "&POINT=139,45,35.129,-9,-9,-9.-9",  // N-9.-9-9-9
                         "&POINT=139,60,35.129,35,40,12.300",  // 60 minutes
                         "&POINT=139,45,35.129,35,40,60.000",  // 60 seconds
                         "&POINT=181,00,00.000,35,40,12.300",  // beyond 180 degrees
                         "&POINT=139,45,35.129,90,00,00.001"};  // beyond the pole
    for (const char* body : bad) {
        SCOPED_TRACE(body);
        Serve({adrRouteJson(AdrQuery::Bearing, adrOk(body))});
        char lon[kAdrSrvrBearingBytes] = "unchanged", lat[kAdrSrvrBearingBytes] = "unchanged";
        EXPECT_EQ(OVAdrSrvrPlaceName2Bearing(h, "x", lon, lat), 0);
        EXPECT_STREQ(lon, "unchanged");
        EXPECT_STREQ(lat, "unchanged");
    }
    // The edges of the globe are positions.
    Serve({adrRouteJson(AdrQuery::Bearing, adrOk("&POINT=180,00,00.000,90,00,00.000"))});
    char lon[kAdrSrvrBearingBytes] = {}, lat[kAdrSrvrBearingBytes] = {};
    ASSERT_EQ(OVAdrSrvrPlaceName2Bearing(h, "x", lon, lat), 1);
    EXPECT_STREQ(lon, "E180.000000");
    EXPECT_STREQ(lat, "N90.000000");

    // One bad point fails the whole polygon, after a good polygon was held.
    const std::vector<datakit::AdrPoint> points = {{139.74, 35.695}, {139.78, 35.695}, {139.78, 35.67}};
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer(points)))});
    ASSERT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 1);
    std::string body = datakit::adrPolygonAnswer(points);
    const std::string second = datakit::adrLongitudeText(139.78);
    // Two points share the longitude 139.78, and find stops at the first of them, the second point
    // of the polygon. The first point stays good, so a reader that kept points as it went would
    // leave one behind.
    const std::size_t at = body.find(second);
    ASSERT_NE(at, std::string::npos);
    body.replace(at, second.size(), "999,99,99.999");
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(body))});
    EXPECT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 0);
    // Neither the three points of the good answer nor the first point of the bad one may remain.
    EXPECT_EQ(OVAdrSrvrGetPolygonCount(h), 0);
}

TEST_F(AdrSrvr, ListCountsAreCheckedAgainstTheAnswer) {
    // Every name has a different length, 2 to 6 bytes, so a name cut at a wrong place or taken
    // from the wrong line would not match.
    const std::vector<std::string> five = {"A1", "B22", "C333", "D4444", "E55555"};
    Start({});
    datakit::AdrListOptions three;
    // Five lines under a count of 3: the count rules, and the names beyond it are ignored without
    // an error.
    three.declaredCount = 3;
    Serve({adrRouteJson(AdrQuery::Search, adrOk(datakit::adrListAnswer(five, three)))});
    ASSERT_EQ(OVAdrSrvrSearchPlaceName(h, "x"), 1);
    EXPECT_EQ(List(), std::vector<std::string>(five.begin(), five.begin() + 3));

    // A count above the names the answer holds: the answer is not whole.
    datakit::AdrListOptions lying;
    // The count asks for nine names where five exist. The query fails as a whole, and the three
    // names held from the answer before are dropped too.
    lying.declaredCount = 9;
    Serve({adrRouteJson(AdrQuery::Search, adrOk(datakit::adrListAnswer(five, lying)))});
    EXPECT_EQ(OVAdrSrvrSearchPlaceName(h, "x"), 0);
    EXPECT_EQ(OVAdrSrvrGetPlaceNameListCount(h), 0);
    // This count still fits a signed 32-bit number, so it parses without overflow. The missing
    // lines have to refuse it, and storage must not be set aside on the strength of the count.
    lying.declaredCount = 2000000000;
    Serve({adrRouteJson(AdrQuery::Search, adrOk(datakit::adrListAnswer(five, lying)))});
    EXPECT_EQ(OVAdrSrvrSearchPlaceName(h, "x"), 0);
    EXPECT_EQ(OVAdrSrvrGetPlaceNameListCount(h), 0);

    // CR LF line ends and a last line without its end.
    datakit::AdrListOptions crlf;
    // The CR belongs to the line end and not to the name; left in, it would make each of the first
    // four names one byte too long. The fifth ends with the text itself.
    crlf.lineEnd = "\r\n";
    crlf.lastLineEnd = false;
    Serve({adrRouteJson(AdrQuery::Search, adrOk(datakit::adrListAnswer(five, crlf)))});
    ASSERT_EQ(OVAdrSrvrSearchPlaceName(h, "x"), 1);
    EXPECT_EQ(List(), five);

    // Ten names and more: the line's number takes two digits.
    std::vector<std::string> twelve;
    // From the tenth line on the prefix is one byte longer, "&PLACE10=" against "&PLACE9=", so a
    // fixed prefix length would leave "=" at the start of the name.
    for (int i = 0; i < 12; ++i) twelve.push_back(Sjis("町") + std::to_string(i));
    Serve({adrRouteJson(AdrQuery::Search, adrOk(datakit::adrListAnswer(twelve)))});
    ASSERT_EQ(OVAdrSrvrSearchPlaceName(h, "x"), 1);
    EXPECT_EQ(List(), twelve);
}

TEST_F(AdrSrvr, PolygonCountsAreCheckedAgainstTheAnswer) {
    const std::vector<datakit::AdrPoint> points = {
        {139.74, 35.695}, {139.78, 35.695}, {139.78, 35.67}};
    Start({});
    datakit::AdrListOptions two;
    // Two of the three points are declared and two are kept, the same rule as for lists.
    two.declaredCount = 2;
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer(points, two)))});
    ASSERT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 1);
    EXPECT_EQ(OVAdrSrvrGetPolygonCount(h), 2);

    datakit::AdrListOptions lying;
    // Seven declared against three present: the query fails, and the two points held before go
    // with it.
    lying.declaredCount = 7;
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer(points, lying)))});
    EXPECT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 0);
    EXPECT_EQ(OVAdrSrvrGetPolygonCount(h), 0);

    // CR LF line ends read as LF ones: every point, in order, the same as with LF alone.
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer(points)))});
    ASSERT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 1);
    // Kept as the measure for the CR LF answers, whose points must be equal text for text.
    const auto withLf = Polygon();
    ASSERT_EQ(withLf.size(), 3u);
    datakit::AdrListOptions crlf;
    crlf.lineEnd = "\r\n";
    // A single point is loaded in between so that the handle no longer holds the LF polygon.
    // Otherwise the comparison below could pass on points that were never replaced.
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer({points[0]}, crlf)))});
    ASSERT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 1);
    EXPECT_EQ(OVAdrSrvrGetPolygonCount(h), 1);
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer(points, crlf)))});
    ASSERT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 1);
    EXPECT_EQ(Polygon(), withLf);
    // The last point now ends with the text, with neither CR nor LF behind its seconds.
    crlf.lastLineEnd = false;
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer(points, crlf)))});
    ASSERT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 1);
    EXPECT_EQ(Polygon(), withLf);

    // The last line without its end still counts.
    datakit::AdrListOptions open;
    open.lastLineEnd = false;
    Serve({adrRouteJson(AdrQuery::Polygon, adrOk(datakit::adrPolygonAnswer(points, open)))});
    ASSERT_EQ(OVAdrSrvrPlaceName2Polygon(h, "x"), 1);
    EXPECT_EQ(OVAdrSrvrGetPolygonCount(h), 3);
}

TEST_F(AdrSrvr, AnswersAreCutToTheCallersBuffersAtACharacterBoundary) {
    // 300 double-byte characters: 600 bytes.
    std::string longName;
    for (int i = 0; i < 300; ++i) longName += Sjis("町");
    // The single-byte letter in front puts each double-byte character at an odd offset. 1 + 255 *
    // 2 = 511 bytes then fill a 512-byte buffer exactly, with the NUL last.
    Start({adrRouteJson(AdrQuery::Kana,
                        adrOk(datakit::adrTextAnswer(AdrQuery::Kana, "x" + longName))),
           adrRouteJson(AdrQuery::Search, adrOk(datakit::adrListAnswer({"y" + longName})))});
    // Twice the documented size and filled with a mark, so a write past byte 511 shows at out[512]
    // and does not damage other memory.
    std::vector<char> out(1024, '#');
    ASSERT_EQ(OVAdrSrvrPlaceName2Kana(h, "a", out.data()), 1);
    const std::string kana(out.data());
    EXPECT_EQ(kana.size(), 511u);  // "x" and 255 characters
    EXPECT_EQ(kana, ("x" + longName).substr(0, 511));
    EXPECT_EQ(out[512], '#');
    ASSERT_EQ(OVAdrSrvrSearchPlaceName(h, "a"), 1);
    // The first call left its text here; refilling makes the check of out[512] count for the
    // getter as well.
    std::fill(out.begin(), out.end(), '#');
    ASSERT_EQ(OVAdrSrvrGetPlaceNameList(h, 0, out.data()), 1);
    EXPECT_EQ(std::string(out.data()), ("y" + longName).substr(0, 511));
    EXPECT_EQ(out[512], '#');
}

TEST_F(AdrSrvr, TheRegistryAddressCannotBeReplaced) {
    // The fixture's Start is not used, because it insists that setting the address succeeds, which
    // must fail in this test.
    ASSERT_TRUE(server.Start(datakit::adrConfigJson(
        {adrRouteJson(AdrQuery::Kana, adrOk(datakit::adrTextAnswer(AdrQuery::Kana, "KANA")))})));
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0,
                                   nullptr, 0, plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    const std::string url = BaseUrl();
    // The value must exist before MakeHandle runs. The size counts the closing NUL, as REG_SZ data
    // should.
    ASSERT_EQ(plat::RegSetValueEx(key, "KALDO_NX_ADRURL", 0, plat::REG_SZ,
                                  reinterpret_cast<const plat::BYTE*>(url.c_str()),
                                  static_cast<plat::DWORD>(url.size() + 1)),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
    h = MakeHandle();
    // The refused address leads to a port other than the test server's, so the successful query at
    // the end also shows that the registry's address stayed in use.
    EXPECT_EQ(OVAdrSrvrSetServerURL(h, "https://127.0.0.1:9/other"), 0);
    char text[kAdrSrvrUrlBytes] = {};
    ASSERT_EQ(OVAdrSrvrGetServerURL(h, text), 1);
    EXPECT_EQ(std::string(text), url + "?RCM=00");
    char kana[kAdrSrvrTextBytes] = {};
    EXPECT_EQ(OVAdrSrvrPlaceName2Kana(h, "a", kana), 1);
    EXPECT_STREQ(kana, "KANA");
}

TEST_F(AdrSrvr, ServerAddresses) {
    Start({adrRouteJson(AdrQuery::Kana, adrOk(datakit::adrTextAnswer(AdrQuery::Kana, "KANA")))});
    char text[kAdrSrvrUrlBytes] = {};
    ASSERT_EQ(OVAdrSrvrGetServerURL(h, text), 1);
    EXPECT_EQ(std::string(text), BaseUrl() + "?RCM=00");
    // Too long: nothing changes.
    EXPECT_EQ(OVAdrSrvrSetServerURL(h, ("https://127.0.0.1/" + std::string(235, 'a')).c_str()), 0);
    ASSERT_EQ(OVAdrSrvrGetServerURL(h, text), 1);
    EXPECT_EQ(std::string(text), BaseUrl() + "?RCM=00");
    // An http address goes over HTTPS.
    std::string http = BaseUrl();
    // Only the scheme changes, "https" to "http"; host, port and path still lead to the HTTPS
    // server. The query succeeds because AdrSrvrRequest rewrites the scheme before it opens the
    // address.
    http.replace(0, 5, "http");
    ASSERT_EQ(OVAdrSrvrSetServerURL(h, http.c_str()), 1);
    char kana[kAdrSrvrTextBytes] = {};
    EXPECT_EQ(OVAdrSrvrPlaceName2Kana(h, "a", kana), 1);
    // A handle without an address asks nothing.
    AdrSrvrHandle* other = MakeHandle();
    // `text` still holds the other handle's address, so the empty result shows that the call wrote
    // to it and that addresses are not shared between handles.
    ASSERT_EQ(OVAdrSrvrGetServerURL(other, text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(OVAdrSrvrPlaceName2Kana(other, "a", kana), 0);
}

TEST_F(AdrSrvr, TheAccountGoesToTheCurrentHandleOnly) {
    // These two exports take no handle and work on the one used last; before the first handle
    // there is none, so they return 0.
    EXPECT_EQ(OVAdrSrvrSetUserID("early"), 0);
    EXPECT_EQ(OVAdrSrvrSetPassword("early"), 0);
    Start({adrRouteJson(AdrQuery::Check, adrOk(datakit::adrCheckAnswer()))});
    AdrSrvrHandle* other = MakeHandle();
    ASSERT_EQ(OVAdrSrvrSetServerURL(other, BaseUrl().c_str()), 1);
    // `other` was used last.
    EXPECT_EQ(OVAdrSrvrSetUserID("kaldo"), 6);
    EXPECT_EQ(OVAdrSrvrSetPassword("pw"), 3);
    // The order matters, since the log is read by position: log[0] is the request of `h`, log[1]
    // that of `other`. The account stays with `other` although `h` is used in between.
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, "a"), 1);
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(other, "a"), 1);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].HasHeader("Authorization"));
    EXPECT_TRUE(log[1].HasHeaderLine("Authorization: Basic a2FsZG86cHc="));  // "kaldo:pw"

    // After its end no handle is current.
    EXPECT_EQ(OVAdrSrvrExit(other), 1);
    // `other` was made last, so it is the back entry; removing it keeps TearDown from ending it
    // again.
    handles.pop_back();
    EXPECT_EQ(OVAdrSrvrSetUserID("late"), 0);
    // A handle that has ended is no longer known, so ending it twice is refused with 0.
    EXPECT_EQ(OVAdrSrvrExit(other), 0);
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, "a"), 1);
    log = server.Requests();
    EXPECT_FALSE(log.back().HasHeader("Authorization"));
}

TEST_F(AdrSrvr, ProxySettings) {
    Start({adrRouteJson(AdrQuery::Check, adrOk(datakit::adrCheckAnswer()))});
    // 260 characters are too many for a proxy name, and the call reports it with 0.
    EXPECT_EQ(OVAdrSrvrSetProxyName(h, std::string(260, 'p').c_str()), 0);
    ASSERT_EQ(OVAdrSrvrSetProxyName(h, "127.0.0.1:9"), 1);
    // A named proxy that is not used changes nothing.
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, "a"), 1);
    // The name is already stored, so this flag alone turns the same query from a success into a
    // failure. That the query fails also shows there is no fallback to a direct connection.
    ASSERT_EQ(OVAdrSrvrSetProxyNameUsed(h, 1), 1);
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, "a"), 0);  // nothing listens there
    ovtest::HttpsTestServer proxy;
    ovtest::HttpsServerOptions options;
    options.proxy = true;
    // The proxy gets an empty configuration and has no answers of its own, so the success below
    // must come from the first server through it.
    ASSERT_TRUE(proxy.Start("{}", options));
    ASSERT_EQ(OVAdrSrvrSetProxyName(h, ("127.0.0.1:" + std::to_string(proxy.port())).c_str()), 1);
    EXPECT_EQ(OVAdrSrvrCheckPlaceName(h, "a"), 1);
    ASSERT_FALSE(proxy.Requests().empty());
    // An HTTPS request through a proxy starts with CONNECT to the real host, which proves that the
    // new name took effect while the flag stayed set.
    EXPECT_NE(proxy.Requests()[0].line.find("CONNECT 127.0.0.1:"), std::string::npos);
}

TEST_F(AdrSrvr, HandlesThatAreNoneAreRefused) {
    EXPECT_EQ(OVAdrSrvrInit(nullptr), 0);
    // The address is valid memory but belongs to the fixture's vector, so a test for null alone
    // would let it through.
    auto* bogus = reinterpret_cast<AdrSrvrHandle*>(&handles);
    char text[kAdrSrvrTextBytes] = "unchanged";
    EXPECT_EQ(OVAdrSrvrGetServerURL(bogus, text), 0);
    EXPECT_EQ(OVAdrSrvrGetPlaceNameListCount(nullptr), 0);
    // An empty name needs no request and would succeed on a real handle, so the handle has to be
    // checked before that shortcut.
    EXPECT_EQ(OVAdrSrvrGetLowerPlaceName(bogus, ""), 0);
    EXPECT_EQ(OVAdrSrvrExit(nullptr), 0);
    EXPECT_STREQ(text, "unchanged");
}

}  // namespace
