// The word search over the fixture dictionary in cache and block mode, the places one level
// below a result, and the nlist helpers.
#include "nlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dict_fixture.h"

namespace {

struct NlistDeleter {
    void operator()(NlistNode* n) const { nlist_free(n); }
};
using Nlist = std::unique_ptr<NlistNode, NlistDeleter>;

// "name:line,line;..." of a list.
std::string Describe(const NlistNode* list) {
    std::string s;
    for (; list; list = list->next) {
        s += list->name;
        s += ":";
        for (const int* l = list->lines; *l != -1; ++l)
            s += (l == list->lines ? "" : ",") + std::to_string(*l);
        if (list->next) s += ";";
    }
    return s;
}

std::string Search(std::vector<const char*> words, int limit = 100, int expect = 0) {
    NlistNode* out = reinterpret_cast<NlistNode*>(1);
    EXPECT_EQ(VandelWord2Nlist(static_cast<int>(words.size()), words.data(), &out, limit), expect);
    Nlist list(out);
    return Describe(list.get());
}

class SearchModeScope {
public:
    explicit SearchModeScope(int mode) : old_(qmsrch::SearchMode()) { qmsrch::SetSearchMode(mode); }
    ~SearchModeScope() { qmsrch::SetSearchMode(old_); }

private:
    int old_;
};

}  // namespace

TEST(WordSearch, PlacesAreListedWhereTheirWordsEnd) {
    DictFolder dict;
    for (const int mode : {2, 1}) {
        SearchModeScope scope(mode);
        SCOPED_TRACE(mode);
        // A word of the city part makes the city a hit, not its districts and blocks.
        EXPECT_EQ(Search({"BB"}), "AABB:1");
        // Places sharing one full name give one node with every line.
        EXPECT_EQ(Search({"DD"}), "AABBCCDD:3,4");
        EXPECT_EQ(Search({"CC"}), "AABBCC:2,5");
        // Several words: one of them must reach into the line's own part.
        EXPECT_EQ(Search({"AA", "EE"}), "AABBEE:7");
        EXPECT_EQ(Search({"FF", "BB"}), "AABBCCFF:6");
        EXPECT_EQ(Search({"CCDD"}), "AABBCCDD:3,4");
        EXPECT_EQ(Search({"AA", "XX"}), "");
        // Refused lines and the last line without its LF are never hits; the lines after a
        // refused one keep their numbers.
        EXPECT_EQ(Search({"ZZ"}), "");
        EXPECT_EQ(Search({"QQ"}), "");
        EXPECT_EQ(Search({"LLLL"}), "");
        EXPECT_EQ(Search({"VV"}), "");
        EXPECT_EQ(Search({"WW"}), "XXWW:12");
        // A one-byte word at the first byte of a name.
        EXPECT_EQ(Search({"X"}), "XX:8");
        // No words, an empty word.
        EXPECT_EQ(Search({}), "");
        EXPECT_EQ(Search({""}), "");
    }
}

TEST(WordSearch, CacheModeMatchesOnCharacterBoundaries) {
    DictFolder dict;
    // "AB" straddles two two-byte parts: no match in mode 2, a match at any byte in block mode.
    EXPECT_EQ(Search({"AB"}), "");
    {
        SearchModeScope scope(1);
        EXPECT_EQ(Search({"AB"}), "AABB:1");
    }
    // "A" occurs last at an odd offset of "AA", but also at 0: the aligned one counts.
    EXPECT_EQ(Search({"A"}), "AA:0");
}

TEST(WordSearch, LimitStopsAtTheNthName) {
    DictFolder dict;
    EXPECT_EQ(Search({"CC"}, 1), "AABBCC:2");
    EXPECT_EQ(Search({"CC"}, 0), "AABBCC:2");
    EXPECT_EQ(Search({"D"}, 2), "AABBCCDD:3,4");
    EXPECT_EQ(Search({"AA"}, 100), "AA:0");
}

TEST(WordSearch, MissingAndOversizedDictionary) {
    AshFolder empty;
    empty.Use();
    EXPECT_EQ(Search({"AA"}), "");  // cache mode: no hits, no error
    {
        SearchModeScope scope(1);
        EXPECT_EQ(Search({"AA"}, 100, -1), "");
    }
    DictFolder big(FixtureNames() + "\n" + std::string(8u << 20, '0'), FixtureCodes());
    EXPECT_EQ(Search({"AA"}, 100, -1), "");
}

TEST(WordSearch, ReloadAfterEnd) {
    DictFolder dict;
    EXPECT_EQ(Search({"BB"}), "AABB:1");
    EXPECT_EQ(qmsrch::PrefectureSections()[1].firstLine, 8u);
    dict.WriteDictionary("0MM\n1BB\n", "013000000000\n1101000000\n");
    EXPECT_EQ(Search({"BB"}), "AABB:1");
    QmsrchEnd();
    EXPECT_EQ(qmsrch::PrefectureSections()[1].firstLine, 0u);
    EXPECT_EQ(Search({"BB"}), "MMBB:1");
    EXPECT_EQ(qmsrch::PrefectureSections()[0].length, 8u);
}

TEST(WordSearch, BlockModeReadsLinesAcrossBlocks) {
    // Enough lines that the file spans several 100 KB blocks; the key position continues.
    std::string names = "0AA\n", codes = "013000000000\n";
    for (int i = 0; i < 30000; ++i) {
        names += "1C" + std::to_string(i) + "\n";
        codes += "1" + std::to_string(100 + i % 900) + "000000\n";
    }
    names += "1BB\n";
    codes += "1999000000\n";
    DictFolder dict(names, codes);
    SearchModeScope scope(1);
    EXPECT_EQ(Search({"BB"}), "AABB:30001");
    EXPECT_EQ(Search({"C29999"}), "AAC29999:30000");
}

// A call that keeps the file of its block searches (the address text search) lists what the
// block reading lists, line for line: a line that runs on past the end of a block after more than
// a block's bytes counts as an unknown line, a shorter long line as a line too long for the
// running name (the lines below it refused). Long lines start at many offsets of their blocks.
// The file is read again by the next call.
TEST(WordSearch, ACallThatKeepsTheFileReadsItAsTheBlocksDo) {
    constexpr std::size_t kBlock = 102400;
    std::string names = "0AA\n1BB\n";
    std::string codes = "013000000000\n1101000000\n";
    const std::size_t lengths[] = {kBlock - 5, kBlock + 1, kBlock + 40000, 2 * kBlock - 3, 2 * kBlock + 7};
    int n = 0;
    for (int shift = 0; shift < 12; ++shift) {
        for (const std::size_t length : lengths) {
            // A level-2 line its level-3 line hangs below, then the long line and a level-3 line:
            // named below the first when the long line is unknown, refused when it is too long.
            const std::string tag = std::to_string(n++);
            names += "2CC" + tag + "\n" + "2" + std::string(length + static_cast<std::size_t>(shift) * 9173, 'L') +
                     "\n3ZZ" + tag + "\n";
            codes += "2" + std::to_string(100 + n) + "000\n2999000\n3001\n";
        }
    }
    DictFolder dict(names, codes);
    SearchModeScope scope(1);
    std::vector<std::string> outside;
    for (int i = 0; i < n; ++i) outside.push_back(Search({("ZZ" + std::to_string(i)).c_str()}));
    // Both kinds of long line are there.
    EXPECT_NE(std::count(outside.begin(), outside.end(), ""), 0);
    EXPECT_NE(std::count(outside.begin(), outside.end(), ""), n);
    const std::vector<std::string> expectAll = {Search({"ZZ"}, 1000), Search({"CC"}, 1000), Search({"BB"})};
    qmsrch::BeginBlockFileUse();
    for (int i = 0; i < n; ++i) EXPECT_EQ(Search({("ZZ" + std::to_string(i)).c_str()}), outside[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(Search({"ZZ"}, 1000), expectAll[0]);
    EXPECT_EQ(Search({"CC"}, 1000), expectAll[1]);
    EXPECT_EQ(Search({"BB"}), expectAll[2]);
    EXPECT_EQ(Search({"ZZ1"}, 1), outside[1].substr(0, outside[1].find(';')));
    qmsrch::EndBlockFileUse();
    // Replaced after the call: the next call reads the new file.
    dict.WriteDictionary("0AA\n1BB\n2ZZ0\n", "013000000000\n1101000000\n2001000\n");
    qmsrch::BeginBlockFileUse();
    EXPECT_EQ(Search({"ZZ0"}), "AABBZZ0:2");
    qmsrch::EndBlockFileUse();
    EXPECT_EQ(Search({"ZZ0"}), "AABBZZ0:2");
}

TEST(LowerLevel, PlacesOneLevelBelow) {
    DictFolder dict;
    Nlist city(HandNode("AABB", {1}));
    NlistNode* out = nullptr;
    ASSERT_EQ(VandelNlist2Lower(city.get(), &out), 0);
    Nlist lower(out);
    EXPECT_EQ(Describe(lower.get()), "AABBCC:2,5;AABBEE:7");

    // Both places of a shared name: their subtrees follow each other, and the second line
    // itself closes the first subtree.
    ASSERT_EQ(VandelNlist2Lower(lower.get(), &out), 0);
    Nlist blocks(out);
    EXPECT_EQ(Describe(blocks.get()), "AABBCCDD:3,4;AABBCCFF:6");

    // A block has nothing below it.
    Nlist block(HandNode("AABBCCDD", {3}));
    out = reinterpret_cast<NlistNode*>(1);
    ASSERT_EQ(VandelNlist2Lower(block.get(), &out), 0);
    EXPECT_EQ(out, nullptr);

    // Refused lines are not listed below their prefecture.
    Nlist pref(HandNode("XX", {8}));
    ASSERT_EQ(VandelNlist2Lower(pref.get(), &out), 0);
    Nlist cities(out);
    EXPECT_EQ(Describe(cities.get()), "XXYY:9;XXWW:12");
}

TEST(NlistHelpers, CountLookAndAdd) {
    EXPECT_EQ(nlist_count(nullptr), 0);
    EXPECT_EQ(nlist_look(nullptr, 0), nullptr);
    EXPECT_EQ(nlist_look_name(nullptr), nullptr);
    nlist_free(nullptr);
    Nlist list(HandNode("one", {4, 9}));
    list.reset(qmsrch::NlistAddLine(list.release(), "two", 1));
    EXPECT_EQ(qmsrch::NlistAddLine(list.get(), "three", -1), nullptr);
    EXPECT_EQ(nlist_count(list.get()), 2);
    EXPECT_STREQ(nlist_look_name(nlist_look(list.get(), 1)), "two");
    EXPECT_EQ(nlist_look(list.get(), 2), nullptr);
    EXPECT_EQ(nlist_look(list.get(), -1), nullptr);
    EXPECT_EQ(Describe(list.get()), "one:4,9;two:1");
    EXPECT_EQ(list->first, 0.0);
    EXPECT_EQ(list->unused, 0);
}

TEST(NlistHelpers, ReverseFind) {
    using qmsrch::ReverseFindWord;
    constexpr auto npos = std::string_view::npos;
    EXPECT_EQ(ReverseFindWord("abcabc", "abc", 1), 3u);
    EXPECT_EQ(ReverseFindWord("abcabc", "c", 1), 5u);
    EXPECT_EQ(ReverseFindWord("abcabc", "a", 1), 3u);
    EXPECT_EQ(ReverseFindWord("xyz", "x", 1), 0u);
    EXPECT_EQ(ReverseFindWord("xyz", "xyzz", 1), npos);
    EXPECT_EQ(ReverseFindWord("", "x", 1), npos);
    EXPECT_EQ(ReverseFindWord("x", "", 1), npos);
    // Aligned: a later occurrence at an odd offset does not hide an earlier even one.
    EXPECT_EQ(ReverseFindWord("ABxAB", "AB", 2), 0u);
    EXPECT_EQ(ReverseFindWord("xABAB", "AB", 2), npos);
    EXPECT_EQ(ReverseFindWord("aaaa", "aa", 2), 2u);
    EXPECT_EQ(ReverseFindWord("abaab", "ab", 1), 3u);
}
