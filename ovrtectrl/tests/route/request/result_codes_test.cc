// Tests of the codes a calculation answers its caller.
#include <gtest/gtest.h>

#include <climits>

#include "request/result_codes.h"

namespace {

TEST(CalcResultCodes, Mapping) {
    // Both 0 and 1 count as success, and -69, -66 and -63 pass through. Everything else tried
    // becomes -100, including the close neighbours -70 and -62, the positive 2 and both int
    // limits.
    const std::pair<int, int> table[] = {
        {0, 0},        {1, 0},           {-69, -69},      {-66, -66},   {-63, -63},
        {-70, -100},   {-62, -100},      {-1, -100},      {2, -100},    {-100, -100},
        {32031, -100}, {32243, -100},    {0x8D02, -100},  {INT_MAX, -100}, {INT_MIN, -100},
    };
    for (auto [internal, shown] : table) {
        SCOPED_TRACE(internal);
        EXPECT_EQ(rte::MapCalcResult(internal), shown);
    }
}

}  // namespace
