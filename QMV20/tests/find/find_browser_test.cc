// The find window's walk over a find library that serves blocks laid out as the library hands
// them over: genres, levels opened and closed again, the kana rows, the first-level names, the
// found point of a place, its detail text, and failed or damaged queries that keep the list.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../src/find/find_browser.h"
#include "find_blocks.h"
#include "platform/text.h"

using namespace qmv20;
using plat::Sjis;
using namespace find_test;

namespace {

std::string P(std::initializer_list<const char*> parts) {
    std::string path;
    for (const char* p : parts) path += "\\" + Sjis(p);
    return path.empty() ? "\\" : path;
}

class FindBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        lib.lists[P({})] = {1, ListBlock({{Sjis("公園"), Sjis("ｺｳｴﾝ")}, {Sjis("駅"), Sjis("ｴｷ")}, {"Park", ""}})};
        lib.lists[P({"駅"})] = {1, ListBlock({{Sjis("神奈川県"), Sjis("ｶﾅｶﾞﾜｹﾝ")},
                                              {Sjis("東京都"), Sjis("ﾄｳｷｮｳﾄ")},
                                              {Sjis("埼玉県"), Sjis("ｻｲﾀﾏｹﾝ")}})};
        lib.lists[P({"駅", "神奈川県"})] = {1, ListBlock({{Sjis("川崎市"), Sjis("ｶﾜｻｷｼ")},
                                                         {Sjis("厚木市"), Sjis("ｱﾂｷﾞｼ")},
                                                         {Sjis("横浜市"), Sjis("ﾖｺﾊﾏｼ")}})};
        lib.lists[P({"駅", "神奈川県", "横浜市"})] = {
            3, PlaceBlock({{Sjis("横浜駅"), Sjis("ﾖｺﾊﾏｴｷ"), {139, 37, 35, 27}},
                           {Sjis("関内駅"), Sjis("ｶﾝﾅｲｴｷ"), {139, 38, 35, 26}}},
                          1)};
        lib.records[P({"駅", "神奈川県", "横浜市", "横浜駅"})] =
            DetailRecord(220, 11, 45, 123, 4567, Sjis("横浜市西区"));
    }
    std::vector<std::string> S(std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const char* n : names) out.push_back(Sjis(n));
        return out;
    }
    FakeFindLibrary lib;
};

TEST_F(FindBrowserTest, WalkDownToAPlaceAndReadItsDetail) {
    FindBrowser b(lib, "/data/find", "");
    ASSERT_TRUE(b.Open(Sjis("駅")));
    EXPECT_EQ(lib.dirs, std::vector<std::string>{"/data/find"});
    EXPECT_EQ(b.Genres(), (std::vector<std::string>{Sjis("公園"), Sjis("駅"), "Park"}));
    EXPECT_EQ(b.Genre(), Sjis("駅"));
    EXPECT_EQ(b.Items(), S({"神奈川県", "東京都", "埼玉県"}));
    EXPECT_EQ(b.Selected(), 0);
    EXPECT_TRUE(lib.alls.back());
    EXPECT_FALSE(b.CanBack());
    EXPECT_TRUE(b.CanForward());
    EXPECT_FALSE(b.CanFind());

    ASSERT_TRUE(b.Forward());
    EXPECT_EQ(lib.queries.back(), P({"駅", "神奈川県"}));
    EXPECT_EQ(b.FirstLevel(), Sjis("神奈川県"));
    // "か行" lists the ka reading and not the a one, and passes FALSE for "ＡＬＬ".
    ASSERT_TRUE(b.SelectRow(1));
    EXPECT_EQ(b.Items(), S({"川崎市"}));
    EXPECT_FALSE(lib.alls.back());
    ASSERT_TRUE(b.SelectRow(kKanaRowAll));
    EXPECT_EQ(b.Items(), S({"川崎市", "厚木市", "横浜市"}));
    EXPECT_TRUE(lib.alls.back());

    b.Select(2);
    ASSERT_TRUE(b.Forward());
    EXPECT_EQ(b.Kind(), kFndKindPlace);
    EXPECT_EQ(b.Items(), S({"横浜駅", "関内駅"}));
    EXPECT_FALSE(b.CanForward());
    EXPECT_TRUE(b.CanFind());
    EXPECT_TRUE(b.CanBack());
    // The first place is selected and its found point is known; another selection moves it.
    EXPECT_EQ(b.FoundX(), "E139.37");
    EXPECT_EQ(b.FoundY(), "N35.27");
    EXPECT_EQ(b.DetailText(), Sjis("〒220-0011\r\n横浜市西区\r\n045-123-4567"));
    EXPECT_EQ(lib.details.back(), P({"駅", "神奈川県", "横浜市", "横浜駅"}));
    b.Select(1);
    EXPECT_EQ(b.SelectedName(), Sjis("関内駅"));
    EXPECT_EQ(b.FoundX(), "E139.38");
    EXPECT_EQ(b.FoundY(), "N35.26");
    EXPECT_EQ(b.DetailText(), Sjis("詳細情報はありません"));
    EXPECT_EQ(b.FirstLevel(), Sjis("神奈川県"));
}

TEST_F(FindBrowserTest, GoingBackRestoresTheRowAndReselectsTheOpenedName) {
    FindBrowser b(lib, "d", "");
    EXPECT_FALSE(b.Open(""));  // no genre named: the first, which has no list
    EXPECT_EQ(b.Genre(), Sjis("公園"));
    ASSERT_TRUE(b.SelectGenre(1));
    ASSERT_TRUE(b.SelectRow(1));
    EXPECT_EQ(b.Items(), S({"神奈川県"}));
    ASSERT_TRUE(b.Forward());
    EXPECT_EQ(b.Row(), kKanaRowAll);
    ASSERT_TRUE(b.SelectRow(7));  // "や行"
    EXPECT_EQ(b.Items(), S({"横浜市"}));
    ASSERT_TRUE(b.Forward());
    EXPECT_EQ(b.Path().size(), 2u);

    ASSERT_TRUE(b.Back());
    EXPECT_EQ(b.Row(), 7);
    EXPECT_EQ(b.SelectedName(), Sjis("横浜市"));
    ASSERT_TRUE(b.Back());
    EXPECT_EQ(b.Row(), 1);
    EXPECT_EQ(b.SelectedName(), Sjis("神奈川県"));
    EXPECT_FALSE(b.CanBack());
    EXPECT_FALSE(b.Back());

    b.SelectRow(kKanaRowAll);
    b.Select(2);
    // 埼玉県 has no level below: the failed query keeps the list and the path.
    EXPECT_FALSE(b.Forward());
    EXPECT_EQ(b.Items(), S({"神奈川県", "東京都", "埼玉県"}));
    EXPECT_TRUE(b.Path().empty());
    EXPECT_EQ(b.SelectedName(), Sjis("埼玉県"));
}

TEST_F(FindBrowserTest, GenreIsChosenByPrefixWithoutCase) {
    FindBrowser b(lib, "d", "");
    ASSERT_FALSE(b.Open("pa"));  // "Park" has no list below it
    EXPECT_EQ(b.Genre(), "Park");
    EXPECT_TRUE(b.Items().empty());
    FindBrowser c(lib, "d", "");
    ASSERT_TRUE(c.Open(Sjis("駅")));
    // A genre change clears the opened levels and the row.
    c.SelectRow(1);
    c.Forward();
    ASSERT_FALSE(c.SelectGenre(0));  // no list for it: all stays
    EXPECT_EQ(c.Genre(), Sjis("駅"));
    EXPECT_EQ(c.Path().size(), 1u);
    EXPECT_EQ(c.Items(), S({"川崎市", "厚木市", "横浜市"}));
    ASSERT_TRUE(c.SelectGenre(1));
    EXPECT_TRUE(c.Path().empty());
    EXPECT_EQ(c.Row(), kKanaRowAll);
}

TEST_F(FindBrowserTest, PrefListLimitsOnlyTheFirstLevel) {
    FindBrowser b(lib, "d", Sjis("神奈川県,東京都"));
    ASSERT_TRUE(b.Open(Sjis("駅")));
    EXPECT_EQ(b.Genres().size(), 3u);
    EXPECT_EQ(b.Items(), S({"神奈川県", "東京都"}));
    ASSERT_TRUE(b.Forward());
    EXPECT_EQ(b.Items(), S({"川崎市", "厚木市", "横浜市"}));
    ASSERT_TRUE(b.Back());
    EXPECT_EQ(b.Items(), S({"神奈川県", "東京都"}));
}

TEST_F(FindBrowserTest, MissingOrDamagedDataKeepsWhatIsShown) {
    FindBrowser none(lib, "d", "");
    FakeFindLibrary empty;
    FindBrowser e(empty, "d", "");
    EXPECT_FALSE(e.Open(""));
    EXPECT_TRUE(e.Genres().empty());
    EXPECT_TRUE(e.Items().empty());
    EXPECT_FALSE(e.CanForward());

    FindBrowser b(lib, "d", "");
    ASSERT_TRUE(b.Open(Sjis("駅")));
    auto& damaged = lib.lists[P({"駅", "神奈川県"})].second;
    PutU32(damaged, 0, 1000);  // more records than the block holds
    EXPECT_FALSE(b.Forward());
    EXPECT_EQ(b.Items(), S({"神奈川県", "東京都", "埼玉県"}));
    EXPECT_TRUE(b.Path().empty());
    // A damaged genre block gives no genres.
    PutU32(lib.lists[P({})].second, 0, 0xFFFFFFFFu);
    EXPECT_FALSE(none.Open(""));
    EXPECT_TRUE(none.Genres().empty());
}

}  // namespace
