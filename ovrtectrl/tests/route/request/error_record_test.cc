// The route engine's error record: the first error of a calculation is kept, and the messages of
// the two section errors go to the engine's log hook as CP932 lines, never to standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "request/rte_error.h"

namespace {

std::vector<std::string> g_lines;
void Collect(const std::string& line) { g_lines.push_back(line); }

class ErrorRecord : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        rte::RteResetError();
    }
    void TearDown() override {
        rte::RteSetErrorLog(nullptr);
        rte::RteSetErrorSection(0);
        rte::RteResetError();
    }
};

TEST_F(ErrorRecord, SectionMessagesGoToTheLogHookOnly) {
    struct Case {
        std::uint16_t code;
        std::uint16_t section;
        const char* line;  // UTF-8; empty: no message
    };
    const Case cases[] = {
        {rte::kErrEndUnreachable, 2, "経路区間 2 のＤ点リンクに進入できません\n"},
        {rte::kErrStartUnleavable, 0, "経路区間 0 のＯ点リンクから退出できません\n"},
        {rte::kErrQueueFull, 1, ""},
    };
    rte::RteSetErrorLog(Collect);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_lines.clear();
        rte::RteResetError();
        rte::RteSetErrorSection(c.section);
        testing::internal::CaptureStdout();
        rte::RteSetError(c.code, 1, 2);
        // A second error changes neither the code nor the log.
        rte::RteSetError(rte::kErrStartUnleavable, 0, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(rte::RteGetError(), c.code);
        if (*c.line == '\0') {
            EXPECT_TRUE(g_lines.empty());
        } else {
            ASSERT_EQ(g_lines.size(), 1u);
            EXPECT_EQ(g_lines[0], plat::Sjis(c.line));
        }
    }
    // Without a hook the line is dropped.
    rte::RteSetErrorLog(nullptr);
    g_lines.clear();
    rte::RteResetError();
    testing::internal::CaptureStdout();
    rte::RteSetError(rte::kErrEndUnreachable);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(rte::RteGetError(), rte::kErrEndUnreachable);
}

}  // namespace
