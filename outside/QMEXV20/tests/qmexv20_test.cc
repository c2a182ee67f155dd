// The checks of longitude and latitude texts.
#include "qmexv20.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct Case {
    const char16_t* text;
    int x;  // ExCheckBearingX
    int y;  // ExCheckBearingY
};

TEST(BearingChecks, AcceptTheTextFormOnly) {
    const Case cases[] = {
        {u"E139.4535129", 1, 0},
        {u"N35.4045044", 0, 1},
        {u"E139.4535", 1, 0},          // no fraction
        {u"E0.0000", 1, 0},
        {u"E180.0000", 1, 0},
        {u"E181.0000", 0, 0},          // beyond 180 degrees
        {u"N90.0000", 0, 1},
        {u"N91.0000", 0, 0},
        {u"E139.4535129000", 1, 0},    // 15 characters
        {u"E139.45351290000", 0, 0},   // 16 characters
        {u"E1390.4535129", 0, 0},      // four digits of degrees
        {u"E139.6035129", 0, 0},       // 60 minutes
        {u"E139.4560", 0, 0},          // 60 seconds
        {u"E139.453", 0, 0},           // seconds cut short
        {u"E139", 0, 0},
        {u"E.4535", 0, 0},             // no degrees
        {u"E139.4535x", 0, 0},
        {u" E139.4535", 0, 0},
        {u"e139.4535", 0, 0},
        {u"E-39.4535", 0, 0},
        {u"X", 0, 0},
        {u"", 0, 0},
        {u"Ｅ139.4535", 0, 0},         // full-width letter
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(ExCheckBearingX(c.text) != 0, c.x != 0);
        EXPECT_EQ(ExCheckBearingY(c.text) != 0, c.y != 0);
    }
    EXPECT_EQ(ExCheckBearingX(nullptr), 0);
    EXPECT_EQ(ExCheckBearingY(nullptr), 0);
}

}  // namespace
