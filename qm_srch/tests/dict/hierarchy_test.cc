// The hierarchy line parser and the running name and id of a walk over untrusted lines.
#include "hierarchy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qmsrch::RunningId;
using qmsrch::RunningName;

TEST(HierarchyLines, LinesEndWithLf) {
    std::vector<std::string> seen;
    qmsrch::ForEachHierarchyLine("0A\n1B\r\n\n2C", [&](std::uint32_t n, std::string_view line) {
        seen.push_back(std::to_string(n) + ":" + std::string(line));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"0:0A", "1:1B\r", "2:"}));  // a CR stays text
}

TEST(HierarchyLines, RunningNameRefusesMalformedLines) {
    RunningName rn;
    struct Step {
        std::string line;
        bool accepted;
        std::string name;
    };
    const std::vector<Step> steps = {
        {"0Tokyo", true, "Tokyo"},
        {"2Skipped", false, ""},  // a district under a prefecture
        {"1Chiyoda", true, "TokyoChiyoda"},
        {"", false, ""},  // no level digit
        {"4Deep", false, ""},
        {"2Marunouchi", true, "TokyoChiyodaMarunouchi"},
        {"3" + std::string(1100, 'x'), false, ""},  // too long for the running buffer
        {"3One", true, "TokyoChiyodaMarunouchiOne"},
        {"1" + std::string(1020, 'y'), false, ""},  // refused: its level and those below it go
        {"2Orphan", false, ""},
        {"1Chuo", true, "TokyoChuo"},
        {"0Osaka", true, "Osaka"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(rn.Apply(s.line), s.accepted) << s.line.substr(0, 20);
        EXPECT_EQ(rn.valid(), s.accepted);
        if (s.accepted) {
            EXPECT_EQ(rn.name(), s.name);
        }
    }
    // The longest name that fits the 1,023-byte buffer is accepted.
    RunningName full;
    EXPECT_TRUE(full.Apply("0" + std::string(1000, 'a')));
    EXPECT_TRUE(full.Apply("1" + std::string(23, 'b')));
    EXPECT_EQ(full.name().size(), 1023u);
    EXPECT_FALSE(full.Apply("2c"));
}

TEST(HierarchyLines, RunningIdWritesAtFixedOffsets) {
    RunningId id;
    EXPECT_TRUE(id.Apply("013000000000"));
    EXPECT_EQ(id.id(), "13000000000");
    EXPECT_TRUE(id.Apply("1101000000"));
    EXPECT_EQ(id.id(), "13101000000");
    EXPECT_TRUE(id.Apply("2005000!"));
    EXPECT_EQ(id.id(), "13101005000!");
    EXPECT_TRUE(id.Apply("3002"));
    EXPECT_EQ(id.id(), "13101005002");
    EXPECT_FALSE(id.Apply("x3002"));
    EXPECT_FALSE(id.valid());
    EXPECT_TRUE(id.Apply("1102000000"));
    EXPECT_EQ(id.id(), "13102000000");
}
