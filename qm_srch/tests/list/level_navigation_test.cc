// Level navigation of the result lists on the sample search data folder: down from a prefecture
// to a go and back up, level by level, and the checks of the levels below and above.
#include <gtest/gtest.h>

#include "list_fixture.h"

namespace {

TEST(LevelNavigation, DownToAGoAndBackUp) {
    SampleListFolder folder;
    ASSERT_EQ(CreateStrSearchAddrList(""), 47);
    // The start list has no name list: the prefecture's name is searched first.
    ASSERT_EQ(CreateStrSearchUnder(12), 25);
    std::vector<std::string> wards = StrNames();
    EXPECT_EQ(wards.front(), "東京都千代田区");
    EXPECT_EQ(wards.back(), "東京都立川市");
    ASSERT_EQ(CreateStrSearchUnder(0), 5);
    const std::vector<std::string> districts = StrNames();
    EXPECT_EQ(districts, (std::vector<std::string>{"東京都千代田区千代田", "東京都千代田区丸の内",
                                                   "東京都千代田区大手町", "東京都千代田区霞が関",
                                                   "東京都千代田区永田町"}));
    // 千代田 has banchi directly under it and no blocks.
    EXPECT_EQ(CheckStrSearchUnder(0), 1);
    ASSERT_EQ(CreateStrSearchUnder(1), 3);
    const std::vector<std::string> blocks = StrNames();
    EXPECT_EQ(blocks[1], "東京都千代田区丸の内２丁目");
    ASSERT_EQ(CreateStrSearchUnder(1), 6);  // 丸の内２丁目: banchi 1, 2, 3, 4, 6, 7
    const std::vector<std::string> banchi = StrNames();
    EXPECT_EQ(banchi[4], "東京都千代田区丸の内２丁目６番地");
    EXPECT_EQ(CheckStrSearchUnder(5), 1);
    ASSERT_EQ(CreateStrSearchUnder(5), 4);  // banchi 7: go 1 .. 4
    const std::vector<std::string> goes = StrNames();
    EXPECT_EQ(goes[1], "東京都千代田区丸の内２丁目７番地２号");
    // Nothing lies below a go: the list stays.
    EXPECT_EQ(CheckStrSearchUnder(1), 0);
    EXPECT_EQ(CreateStrSearchUnder(1), 0);
    EXPECT_EQ(StrNames(), goes);
    EXPECT_EQ(CheckStrSearchUpper(1), 1);
    SrchAbsPoint p{};
    EXPECT_EQ(GetStrSearchPoint(1, &p), 0);
    EXPECT_NE(p.x, 0);

    // Back up: a go gives its place's level, in which its banchi is listed.
    ASSERT_EQ(CreateStrSearchUpper(1), 6);
    EXPECT_EQ(StrNames(), banchi);
    ASSERT_EQ(CreateStrSearchUpper(0), 3);
    EXPECT_EQ(StrNames(), blocks);
    ASSERT_EQ(CreateStrSearchUpper(0), 5);
    EXPECT_EQ(StrNames(), districts);
    ASSERT_EQ(CreateStrSearchUpper(0), 25);
    EXPECT_EQ(StrNames(), wards);
    ASSERT_EQ(CreateStrSearchUpper(0), 47);
    EXPECT_EQ(StrNames().front(), "北海道");
    // Above a prefecture: the prefectures again.
    ASSERT_EQ(CreateStrSearchUpper(12), 47);
    EXPECT_EQ(CheckStrSearchUpper(12), 0);
    EXPECT_EQ(CreateStrSearchUpper(47), -1);
}

TEST(LevelNavigation, LowerLevelsOfBanchiAndPlaces) {
    SampleListFolder folder;
    // 千代田 (a district without blocks) lists its banchi.
    ASSERT_EQ(CreateStrSearchAddrList(Sj("千代田区 千代田").c_str()), 2);
    EXPECT_EQ(StrNames(), (std::vector<std::string>{"東京都千代田区", "東京都千代田区千代田"}));
    ASSERT_EQ(CreateStrSearchUnder(1), 3);
    EXPECT_EQ(StrNames()[0], "東京都千代田区千代田１番地");
    // The Kanagawa prefectural office: 日本大通 1 has a go 0 beside go 1 and 2; the go level
    // lists only the numbered goes.
    ASSERT_EQ(CreateStrSearchAddrList(Sj("日本大通1").c_str()), 1);
    EXPECT_EQ(StrNames()[0], "神奈川県横浜市中区日本大通１番地");
    EXPECT_EQ(CheckStrSearchUnder(0), 1);
    EXPECT_EQ(CreateStrSearchUnder(0), 2);
    EXPECT_EQ(StrNames(), (std::vector<std::string>{"神奈川県横浜市中区日本大通１番地１号",
                                                    "神奈川県横浜市中区日本大通１番地２号"}));
    // A prefecture without places below it in the sample.
    ASSERT_EQ(CreateStrSearchAddrList(""), 47);
    EXPECT_EQ(CreateStrSearchUnder(30), -1);
    EXPECT_EQ(GetStrSearchCount(), 47);
}

}  // namespace
