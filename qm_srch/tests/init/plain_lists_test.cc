// The plain place API's lists on the sample search data folder: searching names into the main
// list, the level below a name, the entries' names and address ids, and the lookups by name
// (reading, bearing, outline, upper name, lowest level, spelling) with their OV forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "../dict/dict_fixture.h"
#include "../list/list_fixture.h"

namespace {

// A caller's buffer of 1,024 bytes holding a CP932 text.
struct Buffer {
    char text[1024] = {};
    explicit Buffer(const char* utf8) { std::strcpy(text, Sj(utf8).c_str()); }
    std::string utf8() const { return Utf8(text); }
};

std::vector<std::string> MainNames() {
    std::vector<std::string> out;
    for (int i = 0; i < GetPlaceNameListCount(); ++i) {
        char name[1024];
        EXPECT_EQ(GetPlaceNameList(i, name), 1);
        out.push_back(Utf8(name));
    }
    return out;
}

TEST(PlainLists, SearchAndLowerLevels) {
    SampleListFolder folder;
    Buffer text("  千代田区 永田町 ");
    ASSERT_EQ(SearchPlaceName(text.text), 1);
    EXPECT_EQ(text.utf8(), "千代田区 永田町");  // trimmed in the caller's buffer
    EXPECT_EQ(GetPlaceNameListCount(), 1);
    EXPECT_EQ(MainNames(), std::vector<std::string>{"東京都千代田区永田町"});
    char id[23];
    ASSERT_EQ(GetPlaceIDList(0, id), 1);
    EXPECT_STREQ(id, "1310101400000000000000");
    EXPECT_EQ(GetPlaceIDList(1, id), 0);
    EXPECT_STREQ(id, "");

    // The level below the main list's entry of that name.
    Buffer name("東京都千代田区永田町");
    ASSERT_EQ(SearchLowerPlaceName(name.text), 1);
    EXPECT_EQ(MainNames(), (std::vector<std::string>{"東京都千代田区永田町１丁目",
                                                     "東京都千代田区永田町２丁目"}));
    // A name not in the main list is searched first.
    Buffer block(" 東京都千代田区永田町１丁目７番地 ");
    ASSERT_EQ(SearchLowerPlaceName(block.text), 1);
    EXPECT_EQ(block.utf8(), "東京都千代田区永田町１丁目７番地");
    EXPECT_EQ(MainNames().front(), "東京都千代田区永田町１丁目７番地１号");
    ASSERT_EQ(GetPlaceIDList(0, id), 1);
    EXPECT_STREQ(id, "1310101400100007000100");

    // A failed search leaves an empty list.
    Buffer none("xyz");
    EXPECT_EQ(SearchPlaceName(none.text), 0);
    EXPECT_EQ(GetPlaceNameListCount(), 0);
    char out[1024] = "x";
    EXPECT_EQ(GetPlaceNameList(0, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(SearchLowerPlaceName(none.text), 0);
    EXPECT_EQ(FreeList(), 0);
}

TEST(PlainLists, LookupsByName) {
    SampleListFolder folder;
    const std::string diet = Sj("東京都千代田区永田町１丁目７番地１号");
    char e[12], n[12];
    ASSERT_EQ(GetPlaceBearing(diet.c_str(), e, n), 1);
    // The Diet building at 139.7450 E, 35.6759 N: 139°44'42.00", 35°40'33.24" (to the
    // hundredth of a second the address file's mesh position keeps).
    EXPECT_EQ(e[0], 'E');
    EXPECT_EQ(n[0], 'N');
    EXPECT_NEAR(std::atof(e + 1), 139.444200, 0.000002);
    EXPECT_NEAR(std::atof(n + 1), 35.403324, 0.000002);
    EXPECT_EQ(IsLowestPlace(diet.c_str()), 1);
    EXPECT_EQ(IsLowestPlace(Sj("東京都千代田区永田町").c_str()), 0);
    EXPECT_EQ(OVIsLowestPlace(Sj("東京都千代田区永田町").c_str()), 0);
    char upper[1024];
    ASSERT_EQ(GetUpperPlaceName(Sj("東京都千代田区永田町").c_str(), upper), 1);
    EXPECT_EQ(Utf8(upper), "東京都千代田区");
    EXPECT_EQ(OVGetUpperPlaceName(Sj("どこにもない").c_str(), upper), 0);
    EXPECT_STREQ(upper, "");

    // The outline of a block, kept for GetPoint.
    ASSERT_EQ(GetPlacePolygon(Sj("東京都千代田区大手町１丁目").c_str()), 1);
    ASSERT_GE(GetPointCount(), 4);
    char pe[12], pn[12];
    ASSERT_EQ(GetPoint(0, pe, pn), 1);
    EXPECT_EQ(std::string(pe).substr(0, 7), "E139.45");
    EXPECT_EQ(GetPlacePolygon(Sj("どこにもない").c_str()), 0);
    EXPECT_EQ(GetPointCount(), 0);

    // The main list answers first: an entry found there is not searched again.
    Buffer text("大手町");
    ASSERT_EQ(SearchPlaceName(text.text), 1);
    char kana[1000];
    ASSERT_EQ(OVGetPlaceKana(Sj("東京都千代田区大手町").c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸｵｵﾃﾏﾁ");
}

TEST(PlainLists, SpellingChecks) {
    SampleListFolder folder;
    // Blanks are removed and the buffer rewritten.
    Buffer spaced("東京都千代田区 永田町 ");
    EXPECT_EQ(IsPlaceNameOK(spaced.text), 1);
    EXPECT_EQ(spaced.utf8(), "東京都千代田区永田町");
    // The OV form refuses a name that had to be rewritten.
    EXPECT_EQ(OVIsPlaceNameOK(Sj("東京都千代田区 永田町 ").c_str()), 0);
    EXPECT_EQ(OVIsPlaceNameOK(Sj("東京都千代田区永田町").c_str()), 1);
    // A partial name completed to exactly one place.
    Buffer partial("永田町");
    EXPECT_EQ(IsPlaceNameOK(partial.text), 1);
    EXPECT_EQ(partial.utf8(), "東京都千代田区永田町");
    // Several places: IsPlaceNameOK refuses, JustifyPlaceName takes the first.
    Buffer ward("中央区");
    EXPECT_EQ(IsPlaceNameOK(ward.text), 0);
    EXPECT_EQ(ward.utf8(), "中央区");
    EXPECT_EQ(JustifyPlaceName(ward.text), 1);
    EXPECT_EQ(ward.utf8(), "北海道札幌市中央区");
    char out[1024];
    EXPECT_EQ(OVJustifyPlaceName(Sj("中央区").c_str(), out), 1);
    EXPECT_EQ(Utf8(out), "北海道札幌市中央区");
    Buffer none("xyz");
    EXPECT_EQ(JustifyPlaceName(none.text), 0);
    EXPECT_EQ(none.utf8(), "xyz");
}

// Two blocks of one full name found by their readings: the first lies under a district known
// only by a secondary code, so that its upper name cannot be read; the scan of the main list
// goes on to the second, under AABBCC.
TEST(PlainLists, UpperNamePassesOverAnEntryWithoutOne) {
    DictFolder dict("0AA\n1BB\n2CC\n3FF\n2CC\n3FF\n",
                    "013000000000\n1101000000\n2003000!\n3001\n2001000\n3002\n");
    datakit::writeScrambledFile(dict.path("kana.txt"), Sj("0ｱ\n1ﾋﾞ\n2ｼ\n3ｴﾌ\n2ｼ\n3ｴﾌｳ\n"));
    Buffer text("ｴﾌ");
    ASSERT_EQ(SearchPlaceName(text.text), 1);
    EXPECT_EQ(MainNames(), (std::vector<std::string>{"AABBCCFF", "AABBCCFF"}));
    char id[23];
    ASSERT_EQ(GetPlaceIDList(0, id), 1);
    EXPECT_STREQ(id, "1310100300100000000000");
    char upper[1024];
    ASSERT_EQ(GetUpperPlaceName("AABBCCFF", upper), 1);
    EXPECT_STREQ(upper, "AABBCC");
    // Other lookups still take the first entry of the name.
    char kana[1000];
    EXPECT_EQ(GetPlaceKana("AABBCCFF", kana), 0);  // the folder has no reading files
    FreeList();
}

}  // namespace
