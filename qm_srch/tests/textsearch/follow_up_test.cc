// The follow-up search of a numbered prefix on a hand-written dictionary: "本町１２" first finds
// the chome "本町１" (whose rest "２" is no banchi after a chome), then the places that end in
// "本町" with banchi 12, listed by their place ids (district 9 before district 10), not in the
// dictionary's order; with decimal and with hexadecimal district groups. "本町１３", whose banchi
// no place has, answers the places of the name, not the chome 1 that the text does not give.
#include <gtest/gtest.h>

#include "textsearch.h"

#include "../dict/dict_fixture.h"
#include "../list/list_fixture.h"
#include "datakit/search_address_file.h"
#include "datakit/search_dictionary.h"

namespace {

// The same with the district groups in hexadecimal (新本町 "00a", 外神田 "00b"): the sort reads
// them as numbers of base 16, so that "00a" follows "009".
class FollowUpSearch : public ::testing::TestWithParam<bool> {};

TEST_P(FollowUpSearch, NumberedPrefixListsAreSortedByPlaceId) {
    const bool hex = GetParam();
    // 新本町 (district 10) comes before 本町 (district 9) in the dictionary.
    const std::string names = Sj("0東京都\n1千代田区\n2新本町\n3１丁目\n2本町\n3１丁目\n2外神田\n");
    const std::string codes = hex ? "013000000000\n1101000000\n200a000\n3001\n2009000\n3001\n200b000\n"
                                  : "013000000000\n1101000000\n2010000\n3001\n2009000\n3001\n2011000\n";
    DictFolder folder(names, codes);
    datakit::AddressSearchBuilder ash(hex);
    ash.add(hex ? "1310100a000" : "13101010000", 12, 1, datakit::searchAbsFromDegrees(139.77, 35.69));
    ash.add("13101009000", 12, 1, datakit::searchAbsFromDegrees(139.76, 35.69));
    ash.add(hex ? "1310100b000" : "13101011000", 12, 1, datakit::searchAbsFromDegrees(139.75, 35.69));
    folder.Write(ash.build());
    if (hex) folder.WriteBytes("ovadr001.std", datakit::hexIdFlagBytes());
    ASSERT_EQ(VandelBearInit(folder.dir().c_str()), 0);

    // The dictionary order first, as a plain search gives it.
    ASSERT_EQ(CreateBarStrSearchAddrList(Sj("本町").c_str()), 2);
    EXPECT_EQ(StrNames(true),
              (std::vector<std::string>{"東京都千代田区新本町", "東京都千代田区本町"}));
    // A prefix that ends in the text's own number: the follow-up runs on the list found and
    // sorts it by place id.
    ASSERT_EQ(CreateBarStrSearchAddrList(Sj("本町1").c_str()), 2);
    EXPECT_EQ(StrNames(true),
              (std::vector<std::string>{"東京都千代田区本町１丁目", "東京都千代田区新本町１丁目"}));

    ASSERT_EQ(CreateBarStrSearchAddrList(Sj("本町12").c_str()), 2);
    EXPECT_EQ(StrNames(true), (std::vector<std::string>{"東京都千代田区本町１２番地",
                                                        "東京都千代田区新本町１２番地"}));
    // Without a banchi 13 in any place of the prefix, the chome found first are not the
    // number the text gives: the places its name names answer.
    ASSERT_EQ(CreateBarStrSearchAddrList(Sj("本町13").c_str()), 2);
    EXPECT_EQ(StrNames(true),
              (std::vector<std::string>{"東京都千代田区新本町", "東京都千代田区本町"}));
    FreeBarStrSearchAddrList();
}

// The exact-name search of a name whose block lacks the banchi written after it: the number
// search passes over every shortened text that ends at block level (本町１丁目, 本町１丁,
// 本町１) and reads the banchi under the district 本町, which holds banchi 1 directly.
TEST(ExactNameNumberSearch, PassesOverBlockLevelPrefixes) {
    const std::string names = Sj("0東京都\n1千代田区\n2本町\n3１丁目\n");
    const std::string codes = "013000000000\n1101000000\n2009000\n3001\n";
    DictFolder folder(names, codes);
    datakit::AddressSearchBuilder ash;
    ash.add("13101009000", 1, 2, datakit::searchAbsFromDegrees(139.76, 35.69));
    ash.add("13101009001", 7, 1, datakit::searchAbsFromDegrees(139.77, 35.69));
    folder.Write(ash.build());
    ASSERT_EQ(VandelBearInit(folder.dir().c_str()), 0);
    auto names_of = [](qmsrch::AddrListSlot& slot) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < slot.records.size(); ++i) {
            std::string name;
            out.push_back(qmsrch::ListGetName(slot, i, name) == 0 ? Utf8(name.c_str()) : "-");
        }
        return out;
    };
    qmsrch::AddrListSlot slot;
    // The block's own banchi: found exactly, without the number search.
    EXPECT_EQ(qmsrch::ExactNameSearch(slot, Sj("東京都千代田区本町１丁目７番地１号")), 1);
    EXPECT_EQ(names_of(slot), std::vector<std::string>{"東京都千代田区本町１丁目７番地１号"});
    // Banchi 1 is none of the block's: the district's banchi 1 is what the number search reads.
    EXPECT_EQ(qmsrch::ExactNameSearch(slot, Sj("東京都千代田区本町１丁目１番地２号")), 1);
    EXPECT_EQ(names_of(slot), std::vector<std::string>{"東京都千代田区本町１番地"});
    // No exact name: the by-name lookups find nothing, and the next one still answers.
    char kana[1000];
    EXPECT_EQ(GetUpperPlaceName(Sj("東京都千代田区本町１丁目１番地２号").c_str(), kana), 0);
    EXPECT_EQ(GetUpperPlaceName(Sj("東京都千代田区本町１丁目７番地１号").c_str(), kana), 1);
    EXPECT_EQ(Utf8(kana), "東京都千代田区本町１丁目７番地");
}

INSTANTIATE_TEST_SUITE_P(DistrictGroups, FollowUpSearch, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Hexadecimal" : "Decimal"; });

}  // namespace
