// Bearing text checks and AbsCrd conversions: the accepted forms, pairs worked out from the
// units of an absolute position by hand, and exact round trips at the hundredth of a second.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/memory.h"
#include "qmexv20.h"

namespace {

std::u16string W(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

std::string Narrow(const char16_t* w) {
    std::string s;
    for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
    return s;
}

void Free(char16_t* text) {
    if (text) plat::GlobalFree(reinterpret_cast<plat::HGLOBAL>(text));
}

// The texts of a pair, freed here.
std::pair<std::string, std::string> Texts(std::int32_t x, std::int32_t y) {
    char16_t* lon = nullptr;
    char16_t* lat = nullptr;
    ExAbsCrdToBearing(x, y, &lon, &lat);
    std::pair<std::string, std::string> out{Narrow(lon), Narrow(lat)};
    Free(lon);
    Free(lat);
    return out;
}

}  // namespace

TEST(QMEXV20, ChecksAcceptTheBearingTextForms) {
    struct Case {
        const char* text;
        int x, y;  // ExCheckBearingX, ExCheckBearingY
    } cases[] = {
        {"E139.4535129", 1, 0}, {"E139.453512", 1, 0}, {"E139.4535", 1, 0}, {"e139.4535", 1, 0},
        {"E139", 1, 0},         {"E0.000000", 1, 0},   {"E359.595999", 1, 0},
        {"N35.403900", 0, 1},   {"n35.4039", 0, 1},    {"N0", 0, 1},       {"N89.595999", 0, 1},
        // Refused: no letter or the other axis's, no digits, a point without minutes and
        // seconds, minutes or seconds of 60, too many digits, the range, other characters.
        {"139.4535", 0, 0},     {"E", 0, 0},           {"E.4535", 0, 0},   {"E139.", 0, 0},
        {"E139.45", 0, 0},      {"E139.6035", 0, 0},   {"E139.4560", 0, 0}, {"E1390.4535", 0, 0},
        {"E139.45351299", 0, 0}, {"E360.000000", 0, 0}, {"N90.000000", 0, 0}, {"E139.45 35", 0, 0},
        {"E+139.4535", 0, 0},   {"E139.4535129 ", 0, 0}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        const std::u16string t = W(c.text);
        EXPECT_EQ(ExCheckBearingX(t.c_str()) != 0, c.x == 1) << c.text;
        EXPECT_EQ(ExCheckBearingY(t.c_str()) != 0, c.y == 1) << c.text;
    }
    EXPECT_EQ(ExCheckBearingX(nullptr), 0);
    EXPECT_EQ(ExCheckBearingY(nullptr), 0);
    // A character outside ASCII, and more than 15 characters.
    EXPECT_EQ(ExCheckBearingX(u"E139.4535\u3000"), 0);
    EXPECT_EQ(ExCheckBearingX(u"E139.45351290000"), 0);
}

// x = longitude x 1,310,720 a degree; y = (latitude + 90) x 1,966,080 a degree.
TEST(QMEXV20, PairsAreAbsolutePositions) {
    struct Case {
        const char* lon;
        const char* lat;
        std::int32_t x, y;
    } cases[] = {
        {"E135.000000", "N35.000000", 135 * 1310720, 125 * 1966080},
        {"E139.450000", "N35.400000", 183173120, 125 * 1966080 + 1310720},  // 139.75, 35 2/3
        {"E120", "N22", 120 * 1310720, 112 * 1966080},
        {"E139.0300", "N0.0100", 139 * 1310720 + 65536, 90 * 1966080 + 32768},  // 3' and 1'
    };
    for (const Case& c : cases) {
        std::int32_t x = -1, y = -1;
        ASSERT_TRUE(ExBearingToAbsCrd(W(c.lon).c_str(), W(c.lat).c_str(), &x, &y)) << c.lon;
        EXPECT_EQ(x, c.x) << c.lon;
        EXPECT_EQ(y, c.y) << c.lat;
    }
    // Refused texts write nothing.
    std::int32_t x = 7, y = 8;
    EXPECT_FALSE(ExBearingToAbsCrd(u"N35.000000", u"N35.000000", &x, &y));
    EXPECT_FALSE(ExBearingToAbsCrd(u"E135.000000", u"E35.000000", &x, &y));
    EXPECT_FALSE(ExBearingToAbsCrd(u"E135.000000", nullptr, &x, &y));
    EXPECT_FALSE(ExBearingToAbsCrd(u"E135.000000", u"N35.000000", nullptr, &y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);

    EXPECT_EQ(Texts(183173120, 125 * 1966080 + 1310720),
              std::make_pair(std::string("E139.450000"), std::string("N35.400000")));
}

// Every text -> pair -> text comes back exactly; sums of pairs are positions (a print grid
// adds cell widths): one second of longitude is 1,310,720 / 3,600 units.
TEST(QMEXV20, RoundTripsAreExactAtTheHundredth) {
    int checked = 0;
    for (int deg = 122; deg <= 152; deg += 5) {
        for (int hs = 0; hs < 360000; hs += 3599 * 7 + 13) {  // hundredths of a second
            char lon[16], lat[16];
            std::snprintf(lon, sizeof lon, "E%d.%02d%02d%02d", deg, hs / 6000, hs / 100 % 60,
                          hs % 100);
            std::snprintf(lat, sizeof lat, "N%d.%02d%02d%02d", deg - 100, hs / 6000,
                          (hs / 100 + 17) % 60, (hs + 41) % 100);
            std::int32_t x = 0, y = 0;
            ASSERT_TRUE(ExBearingToAbsCrd(W(lon).c_str(), W(lat).c_str(), &x, &y)) << lon;
            auto back = Texts(x, y);
            EXPECT_EQ(back.first, lon);
            EXPECT_EQ(back.second, lat);
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);

    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(ExBearingToAbsCrd(u"E139.000000", u"N35.000000", &x0, &y0));
    ASSERT_TRUE(ExBearingToAbsCrd(u"E139.004500", u"N35.000000", &x1, &y1));
    EXPECT_NEAR(x1 - x0, 45 * 1310720.0 / 3600, 1.0);
    EXPECT_EQ(y1, y0);
}

TEST(QMEXV20, TextsAreOnlyWrittenWhereAsked) {
    char16_t* lat = nullptr;
    ExAbsCrdToBearing(135 * 1310720, 125 * 1966080, nullptr, &lat);
    EXPECT_EQ(Narrow(lat), "N35.000000");
    Free(lat);
    ExAbsCrdToBearing(0, 0, nullptr, nullptr);
}
