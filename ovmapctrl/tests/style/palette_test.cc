// The palette: its listed colours, the colour cube and the Windows order.
#include <gtest/gtest.h>

#include <set>

#include "../../src/style/palette.h"

// The listed cube colours sit at 1 + 36 x red + 6 x green + blue, with channel levels 0 to 5. For
// example 0x006699 has levels 0, 2 and 3, which gives 1 + 12 + 3 = 16.
TEST(Palette, ListedColours) {
    struct Case {
        int index;
        std::uint32_t rgb;
    };
    const Case cases[] = {
        {0, 0xC0C0C0},   {1, 0x000000},   {2, 0x000033},   {7, 0x003300},   {16, 0x006699},
        {37, 0x330000},  {44, 0x333333},  {87, 0x666666},  {130, 0x999999}, {211, 0xFFFF00},
        {216, 0xFFFFFF}, {217, 0xC0C0C0}, {218, 0xFAFAFF}, {219, 0xF5F5F5}, {220, 0xFFFFFF},
        {255, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaletteRgb(static_cast<std::uint8_t>(c.index)), c.rgb) << "index " << c.index;
        EXPECT_EQ(PaletteFind(static_cast<std::uint8_t>(c.index)), static_cast<std::int32_t>(c.rgb));
    }
}

TEST(Palette, EntryHoldsItsIndexAndTheCubeIsComplete) {
    std::set<std::uint32_t> cube;
    for (int i = 0; i < kPaletteSize; ++i) {
        EXPECT_EQ(kPalette[i].index, i);
        if (i >= 1 && i <= 216) {
            const std::uint32_t c = kPalette[i].colour;
            for (int shift : {0, 8, 16}) EXPECT_EQ(((c >> shift) & 0xFF) % 0x33, 0u) << i;
            cube.insert(c);
        }
    }
    // The loop has shown that every channel is a multiple of 0x33, which leaves six levels. With 6
    // x 6 x 6 = 216 possible colours, 216 distinct ones can only be the complete cube.
    EXPECT_EQ(cube.size(), 216u);
}

TEST(Palette, WindowsOrderSwapsRedAndBlue) {
    EXPECT_EQ(SwapRedBlue(0x123456), 0x563412u);
    EXPECT_EQ(PaletteWin(16), 0x996600u);   // 0x006699
    EXPECT_EQ(PaletteWin(218), 0xFFFAFAu);  // 0xFAFAFF
}
