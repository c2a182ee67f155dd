/*
 * Checks how a mesh kind, column and row turn into a packed code, and how kinds relate to levels
 * and quarter meshes. A table of expected codes drives the first test. The second goes from level
 * and set to kind and back, then to a full key.
 */
#include "datakit/mesh_code.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using datakit::MeshKey;
using datakit::meshKey;

TEST(MeshCode, PacksEveryKindByItsRule) {
    struct Case {
        std::uint32_t kind;
        std::int32_t column, row;
        std::uint32_t code;
        // For a quarter kind this is column % 4 + 10 * (row % 4): column 21 and row 14 leave 1 and
        // 2, so 21.
        int sub;
    };
    // Each code worked out by hand from the packing table.
    const Case cases[] = {
        {0x10002, 3, 2, 0x01000180, 0},        // (3 << 7) | (2 << 23)
        {0x10003, 5, 3, 0x00C00140, 0},        // (3 << 22) | (5 << 6)
        {0x10004, 0x12, 0x34, 0x34001200, 0},  // (0x34 << 24) | (0x12 << 8)
        {0x10005, 17, 6, 0x18004400, 0},       // (6 << 26) | (17 << 10)
        {0x10005, 65, 0, 0x00000400, 0},       // column bits above the mask are dropped
        {0x10011, 0x123, 0x45, 0x04501230, 0}, // (0x45 << 20) | (0x123 << 4)
        {0x10013, 12, 7, 0x00120022, 0},       // (1 << 20) | (2 << 16) | (2 << 4) | 2
        {0x10014, 0x21, 3, 0x00300210, 0},     // (0x21 << 4) | (3 << 20)
        {0x10021, 0x1234, 0x567, 0x05671234, 0},
        {0x10121, 6, 5, 0x00010001, 12},       // as 0x10021 at (1, 1), sub 2 + 10
        {0x10103, 21, 14, 0x00C00140, 21},     // as 0x10003 at (5, 3), sub 1 + 20
        {0x10113, 51, 30, 0x00120022, 3 + 20}, // as 0x10013 at (12, 7)
    };
    for (const auto& c : cases) {
        const auto key = meshKey(c.kind, c.column, c.row);
        // The fatal assertion leaves the test on an empty result, so the key is not dereferenced
        // below.
        ASSERT_TRUE(key.has_value()) << std::hex << c.kind;
        EXPECT_EQ(key->code, c.code) << std::hex << c.kind << " " << std::dec << c.column << "," << c.row;
        EXPECT_EQ(key->sub, c.sub) << std::hex << c.kind;
        EXPECT_EQ(key->kind, c.kind);
    }
    EXPECT_FALSE(meshKey(0x10012, 1, 1).has_value());
    EXPECT_FALSE(meshKey(0x10000, 0, 0).has_value());
    // 0x10002 packs, yet the same kind with the quarter bit 0x100 is refused.
    EXPECT_FALSE(meshKey(0x10102, 0, 0).has_value());
}

TEST(MeshCode, LevelsAndKindSets) {
    // Indexed by set, then level; a kind in set 1 is its set 0 neighbour plus 0x100.
    const std::uint32_t kinds[2][6] = {{0x10005, 0x10004, 0x10003, 0x10011, 0x10013, 0x10021},
                                       {0x10105, 0x10104, 0x10103, 0x10111, 0x10113, 0x10121}};
    for (int set = 0; set < 2; ++set)
        for (int level = 0; level < 6; ++level) {
            EXPECT_EQ(datakit::mapDataKind(level, set), kinds[set][level]);
            EXPECT_EQ(datakit::dataLevelOf(kinds[set][level]), level);
            EXPECT_EQ(datakit::isQuarterKind(kinds[set][level]), set == 1);
        }
    // These two kinds pack to codes above but belong to no level.
    EXPECT_EQ(datakit::dataLevelOf(0x10002), -1);
    EXPECT_EQ(datakit::dataLevelOf(0x10014), -1);
    EXPECT_FALSE(datakit::isQuarterKind(0x10102));
    EXPECT_THROW(datakit::mapDataKind(6), std::invalid_argument);
    EXPECT_THROW(datakit::mapDataKind(0, 2), std::invalid_argument);
    EXPECT_EQ(datakit::meshKeyAt(4, 0, 12, 7), (MeshKey{0x10013, 0x00120022, 0}));
}

}  // namespace
