// Tests of the national holidays of Japan by rule.
#include "datakit/japan_holidays.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The holidays against the Cabinet Office's published lists.
TEST(JapaneseHolidays, PublishedYears) {
    // Pairs give the lists a plain == and readable failures; comparing whole vectors also catches
    // an extra day or a wrong order.
    const auto list = [](int year) {
        std::vector<std::pair<int, int>> out;
        for (const auto& d : datakit::japaneseHolidays(year)) out.push_back({d.month, d.day});
        return out;
    };
    using V = std::vector<std::pair<int, int>>;
    // In 2025 May 4 is a Sunday and May 5 is already a holiday, so the substitute day moves on to
    // May 6.
    EXPECT_EQ(list(2025), (V{{1, 1}, {1, 13}, {2, 11}, {2, 23}, {2, 24}, {3, 20}, {4, 29}, {5, 3}, {5, 4}, {5, 5},
                             {5, 6}, {7, 21}, {8, 11}, {9, 15}, {9, 23}, {10, 13}, {11, 3}, {11, 23}, {11, 24}}));
    // In 2026 September 22 is a holiday because it lies between two others, the 21st and the 23rd.
    EXPECT_EQ(list(2026), (V{{1, 1}, {1, 12}, {2, 11}, {2, 23}, {3, 20}, {4, 29}, {5, 3}, {5, 4}, {5, 5}, {5, 6},
                             {7, 20}, {8, 11}, {9, 21}, {9, 22}, {9, 23}, {10, 12}, {11, 3}, {11, 23}}));
    // March 21, 2027 is a Sunday, which adds the 22nd.
    EXPECT_EQ(list(2027), (V{{1, 1}, {1, 11}, {2, 11}, {2, 23}, {3, 21}, {3, 22}, {4, 29}, {5, 3}, {5, 4}, {5, 5},
                             {7, 19}, {8, 11}, {9, 20}, {9, 23}, {10, 11}, {11, 3}, {11, 23}}));
    EXPECT_THROW(datakit::japaneseHolidays(2021), std::invalid_argument);
    EXPECT_THROW(datakit::japaneseHolidays(2100), std::invalid_argument);
}

}  // namespace
