// The toll-body block readers on blocks written by the datakit, and on the same blocks damaged:
// counts, offsets and names that point past the block, and fare indices outside their table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datakit/route_blocks.h"
#include "platform/text.h"
#include "toll/toll_blocks.h"

namespace {

using datakit::Bytes;

// The size goes along in bytes, while the offsets stored inside a block count 16-bit words from
// its start.
rte::RteTollBlock View(const Bytes& b) { return {b.data(), b.size()}; }
// Words are stored low byte first. The index counts words, not bytes, and must lie inside the
// block, as nothing here checks it.
void PutWord(Bytes& b, std::size_t word, std::uint16_t v) {
    b[2 * word] = static_cast<std::uint8_t>(v);
    b[2 * word + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t WordAt(const Bytes& b, std::size_t word) {
    return static_cast<std::uint16_t>(b[2 * word] | b[2 * word + 1] << 8);
}

TEST(TollBlocks, NameTablesAndTheirDamage) {
    // Eleven two-byte characters make 22 bytes. The name read back below is the first six, 12
    // bytes, so no character is split.
    const std::string long22 = plat::Sjis("東京中央ジャンクション");
    const Bytes good = datakit::buildTollNameTable(datakit::kKindTollGateNames, 7u << 16,
                                                   {{3, "ABC"}, {7, long22}, {9, ""}});
    EXPECT_TRUE(rte::RteTollBlockIs(View(good), 5, rte::kTollKindGateNames));
    EXPECT_FALSE(rte::RteTollBlockIs(View(good), 5, rte::kTollKindLineNames));
    std::string name;
    ASSERT_TRUE(rte::RteTollNameOf(View(good), 3, &name));
    EXPECT_EQ(name, "ABC");
    ASSERT_TRUE(rte::RteTollNameOf(View(good), 7, &name));
    EXPECT_EQ(name, plat::Sjis("東京中央ジャ"));
    // An empty name is still a name that was found: the return value tells it from key 4, which is
    // not in the table.
    ASSERT_TRUE(rte::RteTollNameOf(View(good), 9, &name));
    EXPECT_EQ(name, "");
    EXPECT_FALSE(rte::RteTollNameOf(View(good), 4, &name));

    struct Case {
        const char* what;
        Bytes block;
        std::uint16_t key;
    };
    // The count is checked against the block before the search counts as good: key 3 is the first
    // entry and undamaged, yet it is refused too.
    Bytes bigCount = good;
    PutWord(bigCount, 12, 0xFFFF);
    // Entries of two words, key and name offset, start at word 14, so the second entry's offset is
    // word 14 + 2 x 1 + 1 = 17.
    Bytes farName = good;
    PutWord(farName, 17, 0xFFFF);  // key 7's name far past the end
    Bytes longName = good;
    // The offset in word 17 counts words, so it is doubled to reach the byte that holds the name's
    // length.
    longName[2 * WordAt(good, 17)] = 200;  // a length past the end
    const std::vector<Case> cases = {
        {"count beyond the block", bigCount, 3},
        {"name offset at the end", farName, 7},
        {"name length past the end", longName, 7},
        {"header only", Bytes(good.begin(), good.begin() + 24), 3},
        {"empty", Bytes{}, 3},
    };
    for (const Case& c : cases) EXPECT_FALSE(rte::RteTollNameOf(View(c.block), c.key, &name)) << c.what;
}

TEST(TollBlocks, GateTablesFindTheFirstEntryOfTheirSide) {
    const Bytes good = datakit::buildTollGateLinks(
        0x101u << 16, {{10, 1, 0, datakit::kGateExit}, {10, 2, 4, datakit::kGateEntrance}, {12, 3, 0, 0x4000},
                       {20, 4, 0, 0x1000}});
    rte::RteTollGate gate;
    // Link 10 has two entries, and the first is an exit. The search must pass over it and go on to
    // gate 2 instead of stopping at the first matching link.
    ASSERT_TRUE(rte::RteTollGateOf(View(good), 10, rte::kGateEntranceFlags, &gate));
    EXPECT_EQ(gate.gate, 2);
    EXPECT_EQ(gate.position, 4);
    ASSERT_TRUE(rte::RteTollGateOf(View(good), 10, rte::kGateExitFlags, &gate));
    EXPECT_EQ(gate.gate, 1);
    ASSERT_TRUE(rte::RteTollGateOf(View(good), 12, rte::kGateEntranceFlags, &gate));  // one bit is enough
    EXPECT_EQ(gate.gate, 3);
    EXPECT_FALSE(rte::RteTollGateOf(View(good), 12, rte::kGateExitFlags, &gate));
    EXPECT_TRUE(rte::RteTollGateOf(View(good), 20, rte::kGateExitFlags, &gate));
    EXPECT_FALSE(rte::RteTollGateOf(View(good), 11, 0xFFFF, &gate));
    // Four entries with a count of 5: link 10 lies at the front, but a table that does not fit its
    // block is refused as a whole.
    Bytes bigCount = good;
    PutWord(bigCount, 12, 5);
    EXPECT_FALSE(rte::RteTollGateOf(View(bigCount), 10, rte::kGateExitFlags, &gate));
    // One word short, the block no longer holds the four entries its count promises.
    const Bytes cut(good.begin(), good.end() - 2);
    EXPECT_FALSE(rte::RteTollGateOf(View(cut), 20, rte::kGateExitFlags, &gate));
}

// A fare block of gates 5, 6, 7 with one group of n = 2 whose entrance is position 2, the toll
// links (0x101, 4) and (0x102, 9), and fares 10 x (exit position) + entrance position.
Bytes FareBlock() {
    datakit::TollFareGroup g;
    g.gates = 2;
    g.entrance = 2;
    // An entry is a leading value and two pairs of mesh and link. A group is found by either pair:
    // (0x101, 4) is a first pair, (0x102, 9) a second one.
    g.entries = {{0, 0x101, 4, 0x101, 5}, {0, 0x300, 1, 0x102, 9}};
    // One row per gate of the block's list, n = 2 fares in each: 3 x 2 = 6 values. The other group
    // has n = 1 and so needs three.
    g.fares = {11, 12, 21, 22, 31, 32};
    datakit::TollFareGroup other;
    other.gates = 1;
    other.entrance = 1;
    other.entries = {{0, 0x200, 1, 0x200, 2}};
    other.fares = {100, 200, 300};
    return datakit::buildTollFares(0x6000u << 16 | 5, {5, 6, 7}, {g, other});
}

TEST(TollBlocks, FaresByGatePositionAndGroup) {
    const Bytes good = FareBlock();
    EXPECT_EQ(rte::RteFareGatePosition(View(good), 5), 1);
    EXPECT_EQ(rte::RteFareGatePosition(View(good), 7), 3);
    // Positions count from 1, so 0 means the gate is not listed. RteFareValue refuses exit 0, so
    // that answer never turns into a fare.
    EXPECT_EQ(rte::RteFareGatePosition(View(good), 8), 0);
    rte::RteFareGroup group;
    std::uint16_t fare = 0;
    ASSERT_TRUE(rte::RteFareGroupOf(View(good), 0x102, 9, &group));  // the second pair
    EXPECT_EQ(group.gates, 2);
    EXPECT_EQ(group.entrance, 2);
    ASSERT_TRUE(rte::RteFareValue(View(good), group, 3, &fare));
    EXPECT_EQ(fare, 32);  // (3 - 1) x 2 + (2 - 1) = index 5
    ASSERT_TRUE(rte::RteFareValue(View(good), group, 1, &fare));
    EXPECT_EQ(fare, 12);
    // Exit 4 would be index (4 - 1) x 2 + 1 = 7 in a table of six.
    EXPECT_FALSE(rte::RteFareValue(View(good), group, 4, &fare));  // beyond the gate list
    EXPECT_FALSE(rte::RteFareValue(View(good), group, 0, &fare));
    ASSERT_TRUE(rte::RteFareGroupOf(View(good), 0x200, 2, &group));  // the second group
    // The index is taken in the group's own table: (2 - 1) x 1 + 0 = 1, the second of 100, 200,
    // 300.
    ASSERT_TRUE(rte::RteFareValue(View(good), group, 2, &fare));
    EXPECT_EQ(fare, 200);
    // Mesh 0x101 is listed with links 4 and 5 only; both parts of a pair must match.
    EXPECT_FALSE(rte::RteFareGroupOf(View(good), 0x101, 6, &group));
}

TEST(TollBlocks, DamagedFareBlocksGiveNoFare) {
    const Bytes good = FareBlock();
    // Words 8 and 9 hold the word offsets of the group list and the gate list. Each list begins
    // with its count; the first group follows with n, its entrance and its entry count, at groups
    // + 1, + 2 and + 3.
    const std::uint16_t groups = WordAt(good, 8), gates = WordAt(good, 9);
    struct Case {
        const char* what;
        std::size_t word;
        std::uint16_t value;
    };
    // An offset of size / 2 words is the first position behind the block.
    const Case cases[] = {
        {"group offset past the end", 8, static_cast<std::uint16_t>(good.size() / 2)},
        {"gate list offset past the end", 9, static_cast<std::uint16_t>(good.size() / 2)},
        {"gate count past the end", gates, 40},
        {"group count past the end", groups, 3},
        {"entry count past the end", static_cast<std::size_t>(groups) + 3, 500},
        {"n larger than the table", static_cast<std::size_t>(groups) + 1, 900},
        {"entrance outside its group", static_cast<std::size_t>(groups) + 2, 3},
        {"entrance 0", static_cast<std::size_t>(groups) + 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        PutWord(b, c.word, c.value);
        rte::RteFareGroup group;
        std::uint16_t fare = 0;
        const bool found = rte::RteFareGroupOf(View(b), 0x101, 4, &group);
        if (found) {  // the group may lie before the damage
            // Whatever the group says, a fare comes only from inside its table and block.
            for (std::uint16_t exit = 0; exit < 50; ++exit)
                if (rte::RteFareValue(View(b), group, exit, &fare)) {
                    // The table's place is in bytes and its length in fares of two bytes each,
                    // hence the doubling.
                    EXPECT_LE(group.table + 2 * group.fares, b.size());
                    // The arithmetic is unsigned, so a fare given for exit 0 would wrap to a huge
                    // index and fail here.
                    EXPECT_LT((exit - 1u) * group.gates + group.entrance - 1u, group.fares);
                }
        }
        // These cases damage the gate list or the way to either list. Even with the group itself
        // intact no group is found, since the number of gates sets the length of its fare table.
        if (c.word == gates || c.word == 9 || c.word == 8) {
            EXPECT_FALSE(found);
        }
        // A link of no group walks every group, up to the damage.
        EXPECT_FALSE(rte::RteFareGroupOf(View(b), 0x999, 1, &group));
        // The lookup still finds a group with a wrong entrance; the fare is what must be refused.
        // A check of the index alone would not do: with n = 2, entrance 3 and exit 1 give index 2,
        // which is inside the table but holds 21, the fare of exit 2 from entrance 1. Entrance 0
        // with exit 2 would likewise read index 1, the fare 12.
        if (c.word == static_cast<std::size_t>(groups) + 2) {
            ASSERT_TRUE(found);
            for (std::uint16_t exit = 0; exit < 5; ++exit) EXPECT_FALSE(rte::RteFareValue(View(b), group, exit, &fare));
        }
    }
}

}  // namespace
