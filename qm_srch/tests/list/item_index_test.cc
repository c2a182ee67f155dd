// The Item family's reading index on the sample search data folder: the prefectures and Tokyo's
// wards by rows of the kana syllabary (sorted by their real readings), name labels without the
// level above, banchi and go entries, and the index dropped with every change of the list.
#include <gtest/gtest.h>

#include "list_fixture.h"

namespace {

constexpr std::uint16_t kRowA = 0x82A0, kRowKa = 0x82A9, kRowTa = 0x82BD, kRowWa = 0x82ED;

std::vector<std::string> ItemNames() {
    std::vector<std::string> out;
    const int n = GetItemSearchCount();
    for (int i = 0; i < n; ++i) {
        char name[1024];
        const int st = GetItemSearchName(static_cast<std::int16_t>(i), name);
        out.push_back(st == 0 ? Utf8(name) : "<" + std::to_string(st) + ">");
    }
    return out;
}

TEST(ItemReadingIndex, RowsOfTheSyllabary) {
    SampleListFolder folder;
    EXPECT_EQ(SetItemSearchKanaList(0), -1);  // no list yet
    ASSERT_EQ(CreateItemSearchAddrList(), 47);
    char name[1024];
    EXPECT_EQ(GetItemSearchName(0, name), -1);  // no index yet
    ASSERT_EQ(SetItemSearchKanaList(0), 47);
    EXPECT_EQ(ItemNames().front(), "北海道");

    // The た row, sorted by reading: ﾁﾊﾞｹﾝ, ﾄｯﾄﾘｹﾝ, ﾄｳｷｮｳﾄ, ﾄｸｼﾏｹﾝ, ﾄﾁｷﾞｹﾝ, ﾄﾔﾏｹﾝ.
    ASSERT_EQ(SetItemSearchKanaList(kRowTa), 6);
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"千葉県", "鳥取県", "東京都", "徳島県",
                                                     "栃木県", "富山県"}));
    EXPECT_EQ(GetItemSearchName(6, name), -1);
    EXPECT_EQ(GetItemSearchUpperName(2, name), 0);
    EXPECT_STREQ(name, "");
    SrchAbsPoint p{};
    ASSERT_EQ(GetItemSearchPoint(2, &p), 0);
    EXPECT_EQ(p.x, 52028779);
    EXPECT_EQ(CheckItemSearchUnder(2), 1);
    // わ: ﾜｶﾔﾏｹﾝ alone.
    ASSERT_EQ(SetItemSearchKanaList(kRowWa), 1);
    EXPECT_EQ(ItemNames(), std::vector<std::string>{"和歌山県"});
    // An unknown row head shows nothing.
    EXPECT_EQ(SetItemSearchKanaList(0x82A2), 0);
    EXPECT_EQ(GetItemSearchCount(), 0);

    // Down to Tokyo's wards: the index is dropped with the old list.
    ASSERT_EQ(SetItemSearchKanaList(kRowTa), 6);
    ASSERT_EQ(CreateItemSearchUnder(2), 25);
    EXPECT_EQ(GetItemSearchName(0, name), -1);
    // The か row by the readings after ﾄｳｷｮｳﾄ: ｶﾂｼｶｸ, ｷﾀｸ, ｺｳﾄｳｸ; labels without "東京都".
    ASSERT_EQ(SetItemSearchKanaList(kRowKa), 3);
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"葛飾区", "北区", "江東区"}));
    ASSERT_EQ(GetItemSearchUpperName(1, name), 0);
    EXPECT_EQ(Utf8(name), "東京都");
    ASSERT_EQ(SetItemSearchKanaList(kRowA), 5);
    EXPECT_EQ(ItemNames(),
              (std::vector<std::string>{"足立区", "荒川区", "板橋区", "江戸川区", "大田区"}));

    // Up again: the prefectures, then free.
    ASSERT_EQ(CreateItemSearchUpper(0), 47);
    EXPECT_EQ(GetItemSearchCount(), 0);
    ASSERT_EQ(SetItemSearchKanaList(0), 47);
    EXPECT_EQ(FreeItemSearchAddrList(), 0);
    EXPECT_EQ(GetItemSearchCount(), -1);
    EXPECT_EQ(GetItemSearchName(0, name), -1);
}

// A level change that gives no entries keeps the list and its view: 鳥取県 has nothing below
// it in the sample.
TEST(ItemReadingIndex, ARefusedLevelChangeKeepsTheView) {
    SampleListFolder folder;
    ASSERT_EQ(CreateItemSearchAddrList(), 47);
    ASSERT_EQ(SetItemSearchKanaList(kRowTa), 6);
    ASSERT_EQ(ItemNames()[1], "鳥取県");
    EXPECT_EQ(CreateItemSearchUnder(1), -1);
    EXPECT_EQ(GetItemSearchCount(), 6);
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"千葉県", "鳥取県", "東京都", "徳島県",
                                                     "栃木県", "富山県"}));
    // The view still leads to the entries: 東京都 and its wards.
    ASSERT_EQ(CreateItemSearchUnder(2), 25);
    EXPECT_EQ(GetItemSearchCount(), 0);
}

TEST(ItemReadingIndex, BanchiAndGoEntriesShowTheirNumbers) {
    SampleListFolder folder;
    ASSERT_EQ(CreateItemSearchAddrList(), 47);
    ASSERT_EQ(SetItemSearchKanaList(kRowTa), 6);
    ASSERT_EQ(CreateItemSearchUnder(2), 25);
    ASSERT_EQ(SetItemSearchKanaList(0), 25);
    ASSERT_EQ(CreateItemSearchUnder(0), 5);  // 千代田区
    ASSERT_EQ(SetItemSearchKanaList(0), 5);
    EXPECT_EQ(ItemNames(),
              (std::vector<std::string>{"千代田", "丸の内", "大手町", "霞が関", "永田町"}));
    // A district without blocks: its banchi; every row is shown whatever the row head.
    ASSERT_EQ(CreateItemSearchUnder(0), 3);
    ASSERT_EQ(SetItemSearchKanaList(kRowKa), 3);
    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"１番地", "２番地", "３番地"}));
    char name[1024];
    ASSERT_EQ(GetItemSearchUpperName(0, name), 0);
    EXPECT_EQ(Utf8(name), "東京都千代田区千代田");
    ASSERT_GE(CreateItemSearchUnder(0), 1);
    ASSERT_GE(SetItemSearchKanaList(0), 1);
    EXPECT_EQ(ItemNames().front(), "１号");
    ASSERT_EQ(GetItemSearchUpperName(0, name), 0);
    EXPECT_EQ(Utf8(name), "東京都千代田区千代田１番地");
}

}  // namespace
