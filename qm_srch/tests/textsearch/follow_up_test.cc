// The follow-up search of a numbered prefix on a hand-written dictionary: "本町１２" first finds
// the chome "本町１" (whose rest "２" is no banchi after a chome), then the places that end in
// "本町" with banchi 12, listed by their place ids (district 9 before district 10), not in the
// dictionary's order.
#include <gtest/gtest.h>

#include "../dict/dict_fixture.h"
#include "../list/list_fixture.h"
#include "datakit/search_address_file.h"

namespace {

TEST(FollowUpSearch, NumberedPrefixListsAreSortedByPlaceId) {
    // 新本町 (district 10) comes before 本町 (district 9) in the dictionary.
    const std::string names = Sj("0東京都\n1千代田区\n2新本町\n3１丁目\n2本町\n3１丁目\n2外神田\n");
    const std::string codes = "013000000000\n1101000000\n2010000\n3001\n2009000\n3001\n2011000\n";
    DictFolder folder(names, codes);
    datakit::AddressSearchBuilder ash;
    ash.add("13101010000", 12, 1, datakit::searchAbsFromDegrees(139.77, 35.69));
    ash.add("13101009000", 12, 1, datakit::searchAbsFromDegrees(139.76, 35.69));
    ash.add("13101011000", 12, 1, datakit::searchAbsFromDegrees(139.75, 35.69));
    folder.Write(ash.build());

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
    // Without a banchi 12 in any place of the prefix, the chome found first stay.
    ASSERT_EQ(CreateBarStrSearchAddrList(Sj("本町13").c_str()), 2);
    EXPECT_EQ(StrNames(true),
              (std::vector<std::string>{"東京都千代田区新本町１丁目", "東京都千代田区本町１丁目"}));
    FreeBarStrSearchAddrList();
}

}  // namespace
