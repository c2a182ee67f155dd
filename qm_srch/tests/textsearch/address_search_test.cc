// The address text search on the sample search data folder: one table of typed texts (blanks,
// readings, names with banchi and go, chome, numbered prefixes, several words) and the names of
// the list each gives, and the exact-name search of the by-name lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../list/list_fixture.h"
#include "nlist.h"

namespace {

struct Query {
    const char* text;
    int count;
    std::vector<std::string> names;  // the first names of the list
};

TEST(AddressTextSearch, QueryTable) {
    SampleListFolder folder;
    const std::string maru1 = "東京都千代田区丸の内１丁目";
    const Query queries[] = {
        // Blanks only: the 47 prefectures.
        {"", 47, {"北海道", "青森県"}},
        {"   ", 47, {"北海道", "青森県"}},
        // A written name, a reading in hiragana and in half-width kana.
        {"丸の内", 1, {"東京都千代田区丸の内"}},
        {"まるのうち", 1, {"東京都千代田区丸の内"}},
        {"ﾏﾙﾉｳﾁ", 1, {"東京都千代田区丸の内"}},
        // Several words: every place holding all of them.
        {"千代田区 丸の内", 1, {"東京都千代田区丸の内"}},
        {"中央区", 5, {"北海道札幌市中央区", "東京都中央区", "大阪府大阪市中央区"}},
        // A name followed by banchi and go, written in several ways.
        {"丸の内1-9-1", 1, {maru1 + "９番地１号"}},
        {"丸の内１－９－１", 1, {maru1 + "９番地１号"}},
        {"丸の内1丁目9-1", 1, {maru1 + "９番地１号"}},
        {"丸の内1丁目9番地1号", 1, {maru1 + "９番地１号"}},
        {"まるのうち1ちようめ9-1", 1, {maru1 + "９番地１号"}},
        {"西新宿2-8-1", 1, {"東京都新宿区西新宿２丁目８番地１号"}},
        {"東京都千代田区丸の内１丁目９番地１号", 1, {maru1 + "９番地１号"}},
        // A banchi without go.
        {"丸の内1丁目9", 1, {maru1 + "９番地"}},
        // Chome: after a prefix ending in a digit, numbers are read only after a separator.
        {"丸の内19-1", 1, {maru1}},
        // A banchi that does not exist: the places of the prefix without numbers.
        {"丸の内1丁目99-1", 1, {maru1}},
        // A numbered prefix of the reading and of the name.
        {"丸の内2", 1, {"東京都千代田区丸の内２丁目"}},
        {"ﾏﾙﾉｳﾁ2", 1, {"東京都千代田区丸の内２丁目"}},
        // A district divided into chome, without a reading record of its own.
        {"霞が関", 1, {"東京都千代田区霞が関"}},
        // Nothing known.
        {"xyz", -1, {}},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.text);
        EXPECT_EQ(CreateBarStrSearchAddrList(Sj(q.text).c_str()), q.count);
        const std::vector<std::string> names = StrNames(true);
        ASSERT_GE(names.size(), q.names.size());
        for (std::size_t i = 0; i < q.names.size(); ++i) EXPECT_EQ(names[i], q.names[i]);
    }
}

// A text of block names (the same chome in several districts) lists each district's block, and
// numbers after it resolve in every one of them that has the address.
TEST(AddressTextSearch, SharedBlockNames) {
    SampleListFolder folder;
    EXPECT_EQ(CreateBarStrSearchAddrList(Sj("１丁目").c_str()), 4);
    EXPECT_EQ(CreateBarStrSearchAddrList(Sj("1ﾁﾖｳﾒ1-1").c_str()), 3);
    EXPECT_EQ(StrNames(true), (std::vector<std::string>{"東京都千代田区丸の内１丁目１番地１号",
                                                        "東京都千代田区大手町１丁目１番地１号",
                                                        "東京都千代田区霞が関１丁目１番地１号"}));
    EXPECT_EQ(CreateBarStrSearchAddrList(Sj("１丁目9").c_str()), 2);
    EXPECT_EQ(StrNames(true), (std::vector<std::string>{"東京都千代田区丸の内１丁目９番地",
                                                        "東京都千代田区大手町１丁目９番地"}));
}

TEST(AddressTextSearch, ExactNamesThroughTheByNameLookups) {
    SampleListFolder folder;
    char kana[1000];
    // A district, a block, a go entry: each found by its exact display name.
    EXPECT_EQ(GetPlaceKana(Sj("東京都千代田区大手町").c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸｵｵﾃﾏﾁ");
    EXPECT_EQ(GetPlaceKana(Sj("東京都千代田区丸の内１丁目９番地１号").c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ19ﾊﾞﾝﾁ1ｺﾞｳ");
    // A part of a name is not an exact name.
    EXPECT_EQ(GetPlaceKana(Sj("丸の内").c_str(), kana), 0);
    EXPECT_STREQ(kana, "");
    EXPECT_EQ(GetPlaceKana(Sj("東京都千代田区丸の内１丁目９９番地").c_str(), kana), 0);
}

}  // namespace

namespace {

// With the name cache, an exact name that begins with a prefecture's name is searched in that
// prefecture's section only; names of other prefectures are still found in theirs.
TEST(AddressTextSearch, ExactNamesInTheNameCache) {
    SampleListFolder folder;
    qmsrch::SetSearchMode(2);
    ASSERT_EQ(CreateBarStrSearchAddrList(Sj("中央区").c_str()), 5);  // loads the cache
    char upper[1024];
    for (const char* name :
         {"東京都中央区", "大阪府大阪市中央区", "福岡県福岡市中央区", "北海道札幌市中央区"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(GetUpperPlaceName(Sj(name).c_str(), upper), 1);
    }
    EXPECT_EQ(Utf8(upper), "北海道");  // a ward of a designated city is a city-level place
    char kana[1000];
    ASSERT_EQ(GetPlaceKana(Sj("東京都千代田区丸の内１丁目９番地１号").c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ19ﾊﾞﾝﾁ1ｺﾞｳ");
    // A name under another prefecture than the one it begins with is not there.
    EXPECT_EQ(GetPlaceKana(Sj("東京都大阪市中央区").c_str(), kana), 0);
    qmsrch::SetSearchMode(0);
}

}  // namespace
