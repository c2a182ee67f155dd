// The place dictionary: place ids of search results, names of ids, the level above, the caches'
// life and the refusal of malformed lines, on the hand-written fixture dictionary.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dict_fixture.h"
#include "place_ids.h"

namespace {

struct NlistDeleter {
    void operator()(NlistNode* n) const { nlist_free(n); }
};
using Nlist = std::unique_ptr<NlistNode, NlistDeleter>;

std::string IdOf(NlistNode* node) {
    char out[12];
    std::memset(out, 'x', sizeof out);
    if (VandelNlist2PlaceID(node, out) != 0) return "fail:" + std::string(out);
    return out;
}

std::string NameOf(const char* id, int expect = 0) {
    char out[1024] = "untouched";
    EXPECT_EQ(VandelPlaceID2PlaceName(id, out), expect) << id;
    return out;
}

}  // namespace

TEST(PlaceDictionary, NodeToIdPrefersCodesWithoutMark) {
    DictFolder dict;
    // Lines 2 (13101001000) and 5 (13101003000!) share the name: the unmarked one wins, also
    // when the marked line comes first in the walk.
    Nlist both(HandNode("AABBCC", {2, 5}));
    EXPECT_EQ(IdOf(both.get()), "13101001000");
    // Only marked lines: the first one without its mark.
    Nlist marked(HandNode("AABBCC", {5}));
    EXPECT_EQ(IdOf(marked.get()), "13101003000");
    // The same id as ever for a plain line, in a second request.
    Nlist block(HandNode("AABBCCDD", {4}));
    EXPECT_EQ(IdOf(block.get()), "13101001002");
    // Lines that are not ascending, a refused line, a line past the end: none, `out` empty.
    Nlist descending(HandNode("AABBCC", {5, 2}));
    EXPECT_EQ(IdOf(descending.get()), "fail:");
    Nlist refused(HandNode("ZZ", {10}));
    EXPECT_EQ(IdOf(refused.get()), "fail:");
    Nlist past(HandNode("VV", {14}));
    EXPECT_EQ(IdOf(past.get()), "fail:");
    EXPECT_EQ(IdOf(nullptr), "fail:");
}

TEST(PlaceDictionary, NodesToRows) {
    DictFolder dict;
    Nlist list(HandNode("AABB", {1}));
    list.reset(qmsrch::NlistAddLine(list.release(), "AABBCC", 5));
    list.reset(qmsrch::NlistAddLine(list.release(), "XXWW", 12));
    PlaceIdRow* rows = nullptr;
    ASSERT_EQ(VandelNlist2PlaceIDInfo(list.get(), &rows), 0);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(std::string(rows[0].id, 11), "13101000000");
    EXPECT_EQ(std::string(rows[1].id, 11), "13101003000");  // the first 11 characters: no mark
    EXPECT_EQ(std::string(rows[2].id, 11), "14202000000");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].zero, 0);
        EXPECT_EQ(rows[i].line, 0u);
    }
    EXPECT_EQ(rows[3].id[0], 0);
    EXPECT_EQ(VandelBearFree(rows), 0);

    // A node on a refused line names no place: the whole list fails.
    Nlist refused(HandNode("AABB", {1}));
    refused.reset(qmsrch::NlistAddLine(refused.release(), "ZZ", 10));
    rows = nullptr;
    EXPECT_EQ(VandelNlist2PlaceIDInfo(refused.get(), &rows), -1);
    EXPECT_EQ(rows, nullptr);

    // Nodes out of line order fail with nothing returned.
    Nlist backwards(HandNode("XXWW", {12}));
    backwards.reset(qmsrch::NlistAddLine(backwards.release(), "AABB", 1));
    PlaceIdRow dummy{};
    rows = &dummy;
    EXPECT_EQ(VandelNlist2PlaceIDInfo(backwards.get(), &rows), -1);
    EXPECT_EQ(rows, nullptr);
}

TEST(PlaceDictionary, IdToName) {
    DictFolder dict;
    EXPECT_EQ(NameOf("13101001001"), "AABBCCDD");
    EXPECT_EQ(NameOf("13000000000"), "AA");
    EXPECT_EQ(NameOf("14202000000"), "XXWW");  // after refused lines the files stay in step
    // A marked code never names its line; an unknown id gives 1 and an empty text.
    EXPECT_EQ(NameOf("13101003000", 1), "");
    EXPECT_EQ(NameOf("13101003000!", -1), "untouched");
    EXPECT_EQ(NameOf("99999999999", 1), "");
    EXPECT_EQ(NameOf("1310100100", -1), "untouched");
    EXPECT_EQ(NameOf("131010010011", -1), "untouched");
    EXPECT_EQ(NameOf("14203000000", 1), "");  // the last line has no LF of its own
}

TEST(PlaceDictionary, LevelAbove) {
    DictFolder dict;
    struct Case {
        const char* id;
        int result;
        const char* parent;
    };
    for (const Case& c :
         {Case{"13101001002", 0, "13101001000"}, Case{"13101001000", 0, "13101000000"},
          Case{"13101000000", 0, "13000000000"}, Case{"13000000000", 1, "00000000000"}}) {
        char out[12] = {};
        EXPECT_EQ(VandelPlaceID2HighLevelPlaceID(c.id, out), c.result) << c.id;
        EXPECT_STREQ(out, c.parent) << c.id;
    }
    char out[12] = "untouched";
    EXPECT_EQ(VandelPlaceID2HighLevelPlaceID("1310100100", out), -1);
    EXPECT_STREQ(out, "untouched");

    char name[1024] = {};
    EXPECT_EQ(VandelPlaceID2HighLevelPlaceName("13101001002", name), 0);
    EXPECT_STREQ(name, "AABBCC");
    EXPECT_EQ(VandelPlaceID2HighLevelPlaceName("13101000000", name), 0);
    EXPECT_STREQ(name, "AA");
    EXPECT_EQ(VandelPlaceID2HighLevelPlaceName("13000000000", name), -1);
    EXPECT_EQ(VandelPlaceID2HighLevelPlaceName("14299000000", name), 0);  // parent 14000000000
    EXPECT_STREQ(name, "XX");
}

TEST(PlaceDictionary, NodeToName) {
    DictFolder dict;
    Nlist node(HandNode("whatever", {7}));
    std::string name;
    EXPECT_EQ(qmsrch::NodeToPlaceName(node.get(), name), 0);
    EXPECT_EQ(name, "AABBEE");
    Nlist refused(HandNode("x", {11}));
    EXPECT_EQ(qmsrch::NodeToPlaceName(refused.get(), name), -1);
    EXPECT_EQ(name, "");
}

TEST(PlaceDictionary, CachesLiveUntilTheEnd) {
    DictFolder dict;
    EXPECT_EQ(NameOf("13101000000"), "AABB");
    // New files are not seen while the caches are loaded, and are after QmsrchEnd.
    dict.WriteDictionary("0PP\n1QQ\n", "013000000000\n1101000000\n");
    EXPECT_EQ(NameOf("13101000000"), "AABB");
    QmsrchEnd();
    EXPECT_EQ(NameOf("13101000000"), "PPQQ");
}

TEST(PlaceDictionary, EmptyCodeFileFailsUntilTheEnd) {
    DictFolder dict(FixtureNames(), "");
    Nlist node(HandNode("AABB", {1}));
    EXPECT_EQ(IdOf(node.get()), "fail:");
    dict.WriteDictionary(FixtureNames(), FixtureCodes());
    EXPECT_EQ(IdOf(node.get()), "fail:");  // the empty cache stays loaded
    QmsrchEnd();
    EXPECT_EQ(IdOf(node.get()), "13101000000");
}

TEST(PlaceDictionary, MissingAndOversizedFiles) {
    AshFolder empty;
    empty.Use();
    Nlist node(HandNode("AABB", {1}));
    EXPECT_EQ(IdOf(node.get()), "fail:");
    EXPECT_EQ(NameOf("13101000000", 1), "");

    // A code file larger than its 3 MiB cache is an error, not a cut dictionary.
    DictFolder big(FixtureNames(), FixtureCodes() + "\n" + std::string(3u << 20, '3'));
    EXPECT_EQ(IdOf(node.get()), "fail:");
    EXPECT_EQ(NameOf("13101000000", -1), "untouched");
}

TEST(PlaceDictionary, FreeBlocks) {
    EXPECT_EQ(VandelBearFree(nullptr), -1);
    EXPECT_EQ(VandelCharFree(nullptr), -1);
    EXPECT_EQ(VandelPolygonFree(nullptr), -1);
    EXPECT_EQ(VandelCharFree(qmsrch::AllocResultBlock(8)), 0);
}
