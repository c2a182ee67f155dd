// The find window's lists read from blocks laid out as the find library hands them over:
// records of both kinds, counts that do not fit, names without a terminator, the kana row and
// first-level filters, the query paths and the detail text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../src/find/find_lists.h"
#include "find_blocks.h"
#include "platform/text.h"

using namespace qmv20;
using plat::Sjis;
using namespace find_test;

namespace {

std::vector<std::string> Listed(const FndList& l, bool firstLevel, const std::vector<std::string>& pref,
                                int row) {
    std::vector<std::string> out;
    for (const FndEntry& e : l.entries)
        if (FndEntryListed(e, firstLevel, pref, KanaRowFilter(row))) out.push_back(e.name);
    return out;
}

TEST(FindLists, BothKindsOfBlockAreRead) {
    const auto list = ListBlock({{Sjis("東京都"), Sjis("ﾄｳｷｮｳﾄ")}, {Sjis("神奈川県"), Sjis("ｶﾅｶﾞﾜｹﾝ")}});
    const auto l = ReadFndInfoBlock(list.data(), list.size(), kFndKindList);
    ASSERT_TRUE(l);
    ASSERT_EQ(l->entries.size(), 2u);
    EXPECT_EQ(l->entries[1].name, Sjis("神奈川県"));
    EXPECT_EQ(l->entries[1].initial, 0xB6);  // half-width ka
    EXPECT_FALSE(l->detail);

    const auto places = PlaceBlock({{Sjis("横浜駅"), Sjis("ﾖｺﾊﾏｴｷ"), {1, 2, 300, 65535}}}, 1);
    const auto p = ReadFndInfoBlock(places.data(), places.size(), kFndKindPlace);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->entries.size(), 1u);
    EXPECT_EQ(p->entries[0].name, Sjis("横浜駅"));
    EXPECT_EQ(p->entries[0].position, (std::array<std::uint16_t, 4>{1, 2, 300, 65535}));
    EXPECT_TRUE(p->detail);
    const auto noDetail = PlaceBlock({{"a", ""}}, 0);
    EXPECT_FALSE(ReadFndInfoBlock(noDetail.data(), noDetail.size(), kFndKindPlace)->detail);

    // Other kinds list nothing.
    const auto other = ReadFndInfoBlock(list.data(), list.size(), 2);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->entries.empty());
}

TEST(FindLists, CountsThatDoNotFitTheBlockAreRefused) {
    auto list = ListBlock({{"a", ""}, {"b", ""}});
    // One byte short of the last record, a huge count, blocks shorter than their header.
    EXPECT_FALSE(ReadFndInfoBlock(list.data(), list.size() - 1, kFndKindList));
    PutU32(list, 0, 0xFFFFFFFFu);
    EXPECT_FALSE(ReadFndInfoBlock(list.data(), list.size(), kFndKindList));
    auto places = PlaceBlock({{"a", ""}}, 1);
    PutU32(places, 0, 0x80000000u);
    EXPECT_FALSE(ReadFndInfoBlock(places.data(), places.size(), kFndKindPlace));
    EXPECT_FALSE(ReadFndInfoBlock(places.data(), 6, kFndKindPlace));
    EXPECT_FALSE(ReadFndInfoBlock(places.data(), 3, kFndKindList));
    EXPECT_FALSE(ReadFndInfoBlock(nullptr, 0, kFndKindList));
    const auto empty = ListBlock({});
    const auto e = ReadFndInfoBlock(empty.data(), empty.size(), kFndKindList);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->entries.empty());
}

TEST(FindLists, AnUnterminatedNameStopsAtItsFieldWithoutCuttingACharacter) {
    // 63 ASCII bytes then a double-byte character across the field's end, no NUL.
    std::string name(63, 'x');
    name += Sjis("駅");
    auto list = ListBlock({{name, ""}});
    const auto l = ReadFndInfoBlock(list.data(), list.size(), kFndKindList);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->entries[0].name, std::string(63, 'x'));
    // The reading's byte after the field is not part of the name.
    EXPECT_EQ(l->entries[0].initial, static_cast<unsigned char>(Sjis("駅")[1]));
}

TEST(FindLists, KanaRowAndFirstLevelFilters) {
    const auto list = ListBlock({{Sjis("川崎市"), Sjis("ｶﾜｻｷｼ")},
                                 {Sjis("厚木市"), Sjis("ｱﾂｷﾞｼ")},
                                 {Sjis("鎌倉市"), Sjis("ｶﾏｸﾗｼ")},
                                 {Sjis("読みなし"), ""}});
    const auto l = ReadFndInfoBlock(list.data(), list.size(), kFndKindList);
    ASSERT_TRUE(l);
    const std::vector<std::string> none;
    // "か行" keeps the readings starting with ka and drops a; "ＡＬＬ" keeps every record.
    EXPECT_EQ(Listed(*l, false, none, 1), (std::vector<std::string>{Sjis("川崎市"), Sjis("鎌倉市")}));
    EXPECT_EQ(Listed(*l, false, none, 0), (std::vector<std::string>{Sjis("厚木市")}));
    EXPECT_EQ(Listed(*l, false, none, kKanaRowAll).size(), 4u);
    // A record with an empty reading is in no row.
    for (int row = 0; row < kKanaRowAll; ++row)
        for (const std::string& n : Listed(*l, false, none, row)) EXPECT_NE(n, Sjis("読みなし"));

    // Two names of the list limit the first level to exactly those names; deeper levels are not
    // limited; a name that only begins like one is not kept.
    const auto pref = SplitFindPrefList(Sjis("川崎市,厚木市"));
    EXPECT_EQ(Listed(*l, true, pref, kKanaRowAll), (std::vector<std::string>{Sjis("川崎市"), Sjis("厚木市")}));
    EXPECT_EQ(Listed(*l, false, pref, kKanaRowAll).size(), 4u);
    EXPECT_TRUE(Listed(*l, true, SplitFindPrefList(Sjis("川崎")), kKanaRowAll).empty());
    // Both filters at once.
    EXPECT_EQ(Listed(*l, true, pref, 1), (std::vector<std::string>{Sjis("川崎市")}));
}

TEST(FindLists, KanaRowTexts) {
    EXPECT_EQ(KanaRowFilter(1), Sjis("ｶｷｸｹｺ"));
    EXPECT_EQ(KanaRowFilter(9), Sjis("ﾜｦﾝﾞﾟ"));
    EXPECT_EQ(KanaRowFilter(7).size(), 3u);
    EXPECT_TRUE(KanaRowFilter(kKanaRowAll).empty());
    EXPECT_TRUE(KanaRowFilter(-1).empty());
    EXPECT_TRUE(KanaRowFilter(kKanaRows).empty());
}

TEST(FindLists, PrefListSplitAndQueryPaths) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const Case cases[] = {{"", {}}, {"a", {"a"}}, {"a,b", {"a", "b"}}, {"a,", {"a", ""}}, {",b", {"", "b"}}};
    for (const Case& c : cases) EXPECT_EQ(SplitFindPrefList(c.text), c.names) << c.text;

    EXPECT_EQ(FindQueryPath("", {}), "\\");
    EXPECT_EQ(FindQueryPath(Sjis("駅"), {}), "\\" + Sjis("駅"));
    EXPECT_EQ(FindQueryPath(Sjis("駅"), {Sjis("神奈川県"), Sjis("横浜市")}),
              "\\" + Sjis("駅") + "\\" + Sjis("神奈川県") + "\\" + Sjis("横浜市"));
}

TEST(FindLists, DetailTexts) {
    struct Case {
        std::vector<std::uint8_t> record;
        std::string text;
    };
    const Case cases[] = {
        {DetailRecord(100, 1, 0, 0, 0, ""), Sjis("〒") + "100-0001\r\n"},
        {DetailRecord(0, 0, 3, 1234, 5678, ""), "03-1234-5678"},
        {DetailRecord(0, 0, 0, 0, 0, ""), Sjis("詳細情報はありません")},
        {DetailRecord(231, 23, 45, 671, 12, Sjis("横浜市中区")),
         Sjis("〒") + "231-0023\r\n" + Sjis("横浜市中区") + "\r\n045-671-0012"},
        {DetailRecord(0, 5, 0, 0, 0, Sjis("住所")), Sjis("住所") + "\r\n"},
    };
    for (const Case& c : cases) {
        const auto d = ReadFndDetailRecord(c.record.data(), c.record.size());
        ASSERT_TRUE(d);
        EXPECT_EQ(FindDetailText(d), c.text);
    }
    // A record shorter than its fixed part is no record; an address without a terminator stops
    // at the record's end.
    const auto shortRec = DetailRecord(100, 1, 3, 1, 1, "");
    EXPECT_FALSE(ReadFndDetailRecord(shortRec.data(), 9));
    EXPECT_EQ(FindDetailText(std::nullopt), Sjis("詳細情報はありません"));
    auto open = DetailRecord(0, 0, 0, 0, 0, "abc" + Sjis("区"));
    const auto d = ReadFndDetailRecord(open.data(), open.size() - 2);  // drop NUL and a trail byte
    ASSERT_TRUE(d);
    EXPECT_EQ(d->address, "abc");
}

}  // namespace
