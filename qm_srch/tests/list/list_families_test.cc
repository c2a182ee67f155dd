// The result-list families on the sample search data folder: lists of each family apart from
// the others, the drive plan, the prefecture table's positions against their DMS texts, the
// display names, readings and upper names of banchi and go entries, and an address patch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "addr_list.h"
#include "datakit/search_address_file.h"
#include "list_fixture.h"

namespace {

TEST(ListFamilies, EachFamilyKeepsItsOwnList) {
    SampleListFolder folder;
    EXPECT_EQ(GetStrSearchCount(), -1);
    EXPECT_EQ(GetBarStrSearchCount(), -1);
    EXPECT_EQ(GetItemSearchCount(), -1);
    char name[1024] = "x";
    EXPECT_EQ(GetStrSearchName(0, name), -1);
    EXPECT_STREQ(name, "");

    EXPECT_EQ(CreateStrSearchAddrList(Sj("丸の内").c_str()), 1);
    EXPECT_EQ(CreateBarStrSearchAddrList(""), 47);
    EXPECT_EQ(CreateItemSearchAddrList(), 47);
    EXPECT_EQ(SetItemSearchKanaList(0), 47);
    EXPECT_EQ(GetStrSearchCount(), 1);
    EXPECT_EQ(GetBarStrSearchCount(), 47);

    // Freeing or replacing one list leaves the others.
    EXPECT_EQ(FreeBarStrSearchAddrList(), 0);
    EXPECT_EQ(GetBarStrSearchCount(), -1);
    EXPECT_EQ(StrNames(), std::vector<std::string>{"東京都千代田区丸の内"});
    EXPECT_EQ(CreateStrSearchUnder(0), 3);
    EXPECT_EQ(GetItemSearchCount(), 47);
    EXPECT_EQ(GetItemSearchName(12, name), 0);
    EXPECT_EQ(Utf8(name), "東京都");
    EXPECT_EQ(GetStrSearchName(3, name), -1);
    EXPECT_EQ(GetStrSearchName(-1, name), -1);
    FreeStrSearchAddrList();
    EXPECT_EQ(GetStrSearchCount(), -1);
    EXPECT_EQ(GetItemSearchCount(), 47);
}

TEST(ListFamilies, DrivePlanSetsTheListsAsideAndBringsThemBack) {
    SampleListFolder folder;
    ASSERT_EQ(CreateStrSearchAddrList(Sj("丸の内").c_str()), 1);
    ASSERT_EQ(CreateItemSearchAddrList(), 47);
    EXPECT_EQ(StartDrivePlan(), 0);
    EXPECT_EQ(GetStrSearchCount(), -1);
    EXPECT_EQ(GetItemSearchCount(), -1);
    EXPECT_EQ(CreateStrSearchAddrList(Sj("中央区").c_str()), 5);
    // A second start before the end is refused: the lists set aside are kept.
    EXPECT_EQ(StartDrivePlan(), -1);
    EXPECT_EQ(GetStrSearchCount(), 5);
    EXPECT_EQ(EndDrivePlan(), 0);
    EXPECT_EQ(StrNames(), std::vector<std::string>{"東京都千代田区丸の内"});
    EXPECT_EQ(GetItemSearchCount(), 0);  // the Item list is back, without a view yet
    EXPECT_EQ(EndDrivePlan(), -1);
    // The next drive plan starts empty again.
    EXPECT_EQ(StartDrivePlan(), 0);
    EXPECT_EQ(GetStrSearchCount(), -1);
    EXPECT_EQ(EndDrivePlan(), 0);
}

// Degrees, minutes, seconds and hundredths of a "ddd.mmsshh" text.
double Degrees(const char* text) {
    int d = 0, m = 0, s = 0, h = 0;
    EXPECT_EQ(std::sscanf(text, "%d.%2d%2d%2d", &d, &m, &s, &h), 4) << text;
    return d + m / 60.0 + s / 3600.0 + h / 360000.0;
}

TEST(ListFamilies, PrefecturePositionsMatchTheirDmsTexts) {
    SampleListFolder folder;
    ASSERT_EQ(CreateStrSearchAddrList("   "), 47);
    const auto& table = qmsrch::PrefectureTable();
    for (int i = 0; i < 47; ++i) {
        SCOPED_TRACE(table[i].placeId);
        SrchAbsPoint p{};
        ASSERT_EQ(GetStrSearchPoint(static_cast<std::int16_t>(i), &p), 0);
        const auto want =
            datakit::searchAbsFromDegrees(Degrees(table[i].lonText), Degrees(table[i].latText));
        EXPECT_NEAR(p.x, want.x, 1);
        EXPECT_NEAR(p.y, want.y, 1);
        char name[1024];
        ASSERT_EQ(GetStrSearchName(static_cast<std::int16_t>(i), name), 0);
        EXPECT_EQ(Utf8(name), table[i].nameUtf8);
    }
    SrchAbsPoint tokyo{};
    EXPECT_EQ(GetStrSearchPoint(12, &tokyo), 0);
    EXPECT_EQ(tokyo.x, 52028779);
    EXPECT_EQ(tokyo.y, 70162115);
    EXPECT_EQ(CheckStrSearchUnder(12), 1);
    EXPECT_EQ(CheckStrSearchUpper(12), 0);
    EXPECT_EQ(GetStrSearchPoint(47, &tokyo), -1);
}

TEST(ListFamilies, BanchiAndGoEntries) {
    SampleListFolder folder;
    // 丸の内１丁目 12 has go 1 (12 % 4 = 0).
    ASSERT_EQ(CreateStrSearchAddrList(Sj("丸の内1-12-1").c_str()), 1);
    EXPECT_EQ(StrNames()[0], "東京都千代田区丸の内１丁目１２番地１号");
    char kana[1000], upper[1024];
    const std::string full = Sj("東京都千代田区丸の内１丁目１２番地１号");
    ASSERT_EQ(GetPlaceKana(full.c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ112ﾊﾞﾝﾁ1ｺﾞｳ");
    // The level above a go entry is its banchi; above a banchi entry, its place.
    ASSERT_EQ(GetUpperPlaceName(full.c_str(), upper), 1);
    EXPECT_EQ(Utf8(upper), "東京都千代田区丸の内１丁目１２番地");
    ASSERT_EQ(GetUpperPlaceName(upper, kana), 1);
    EXPECT_EQ(Utf8(kana), "東京都千代田区丸の内１丁目");
    ASSERT_EQ(GetUpperPlaceName(kana, upper), 1);
    EXPECT_EQ(Utf8(upper), "東京都千代田区丸の内");
    EXPECT_EQ(GetUpperPlaceName(Sj("東京都").c_str(), upper), 0);
    EXPECT_STREQ(upper, "");
}

TEST(ListFamilies, AnAddressPatchMovesThePointGiven) {
    SampleListFolder folder;
    // The sample's patch moves 丸の内１丁目 9-1 to 139.7666 E, 35.6810 N.
    ASSERT_EQ(CreateStrSearchAddrList(Sj("丸の内1-9-1").c_str()), 1);
    const auto patched = datakit::searchAbsFromDegrees(139.7666, 35.6810);
    for (int round = 0; round < 2; ++round) {
        SrchAbsPoint p{};
        ASSERT_EQ(GetStrSearchPoint(0, &p), 0);
        EXPECT_NEAR(p.x, patched.x, 15);
        EXPECT_NEAR(p.y, patched.y, 15);
    }
    // Its neighbour 9-2 is not patched: it lies near the station's real position.
    ASSERT_EQ(CreateStrSearchAddrList(Sj("丸の内1-9-2").c_str()), 1);
    SrchAbsPoint q{};
    ASSERT_EQ(GetStrSearchPoint(0, &q), 0);
    EXPECT_NE(q.x, 0);
    EXPECT_FALSE(std::abs(q.x - patched.x) <= 15 && std::abs(q.y - patched.y) <= 15);
}

// Address patch rows come from a file: a position text whose degrees lie outside 0 to 359, or
// whose minutes or seconds reach 60, is no position, and the entry keeps its own point.
TEST(ListFamilies, AddressPatchRowsOutsideTheirRangesAreRefused) {
    SampleListFolder folder;
    const auto own = datakit::searchAbsFromDegrees(139.7671, 35.6812);  // the address file's
    struct Case {
        const char* lon;
        const char* lat;
        double wantLon, wantLat;  // 0: refused
    };
    const Case cases[] = {
        {"E-99.000000", "N35.405232", 0, 0},
        {"E360.000000", "N35.405232", 0, 0},
        {"E139.600000", "N35.405232", 0, 0},   // 60 minutes
        {"E139.456000", "N35.405232", 0, 0},   // 60 seconds
        {"E139.460156", "N35.-10000", 0, 0},   // negative minutes
        {"E139.460156", "N-1.405232", 0, 0},
        {"E139.460156", "N35.405232", 139 + 46 / 60.0 + 1.56 / 3600, 35 + 40 / 60.0 + 52.32 / 3600},
        {"E0.000000", "N0.000000", 0.000001, 0.000001},  // the smallest position read
        {"E359.595999", "N89.595999", 359 + 59 / 60.0 + 59.99 / 3600, 89 + 59 / 60.0 + 59.99 / 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lon) + " " + c.lat);
        const std::string row = std::string("13101004001,9,1,") + c.lon + "," + c.lat + "\n";
        folder.WriteBytes("adrspatch.csv", datakit::Bytes(row.begin(), row.end()));
        ASSERT_EQ(VandelBearInit(folder.dir().c_str()), 0);
        ASSERT_EQ(CreateStrSearchAddrList(Sj("丸の内1-9-1").c_str()), 1);
        SrchAbsPoint p{};
        ASSERT_EQ(GetStrSearchPoint(0, &p), 0);
        const auto want = c.wantLon == 0 ? own : datakit::searchAbsFromDegrees(c.wantLon, c.wantLat);
        EXPECT_NEAR(p.x, want.x, 15);
        EXPECT_NEAR(p.y, want.y, 15);
        // The bearing texts of the position given.
        char e[12], n[12];
        ASSERT_EQ(GetPlaceBearing(Sj("東京都千代田区丸の内１丁目９番地１号").c_str(), e, n), 1);
        if (c.wantLon == 0) {
            EXPECT_EQ(std::string(e).substr(0, 7), "E139.46");
            EXPECT_EQ(std::string(n).substr(0, 6), "N35.40");
        } else if (c.wantLon > 1) {
            EXPECT_EQ(std::string(e).substr(0, 9), std::string(c.lon).substr(0, 9));
            EXPECT_EQ(std::string(n).substr(0, 8), std::string(c.lat).substr(0, 8));
        }
    }
}

}  // namespace
