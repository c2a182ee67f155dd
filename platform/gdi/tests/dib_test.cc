#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;

TEST(Dib, NewBitmapIsClearedAndSized) {
    Dib d = Dib::Create(7, 3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d.Width(), 7);
    EXPECT_EQ(d.Height(), 3);
    EXPECT_GE(d.Stride(), 28);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) EXPECT_EQ(d.Row(y)[x], 0u);
    }
}

TEST(Dib, RefusesImpossibleSizes) {
    EXPECT_FALSE(Dib::Create(0, 5));
    EXPECT_FALSE(Dib::Create(5, -1));
    EXPECT_FALSE(Dib::Create(Dib::kMaxSide + 1, 1));
    EXPECT_FALSE(Dib::Create(16384, 16384));  // over the pixel limit
    std::uint32_t buf[16];
    EXPECT_FALSE(Dib::Wrap(buf, 4, 4, 15));  // stride not a multiple of 4
    EXPECT_FALSE(Dib::Wrap(buf, 4, 4, 12));  // stride shorter than a row
    EXPECT_FALSE(Dib::Wrap(nullptr, 4, 4, 16));
}

// Bottom-up addressing: word i is row i / width counted from the bottom.
TEST(Dib, BottomUpAddressing) {
    Dib d = Dib::Create(4, 3);
    for (std::size_t i = 0; i < 12; ++i) d.BottomUpWord(i) = std::uint32_t(i + 1);
    // Word 0 is the bottom-left pixel, word 11 the top-right one.
    EXPECT_EQ(d.Pixel(0, 2), 1u);
    EXPECT_EQ(d.Pixel(3, 2), 4u);
    EXPECT_EQ(d.Pixel(0, 1), 5u);
    EXPECT_EQ(d.Pixel(3, 0), 12u);
    EXPECT_EQ(d.BottomUpRow(0), d.Row(2));
}

// A COLORREF is 0x00BBGGRR; the pixel word is 0x00RRGGBB, blue first in memory.
TEST(Dib, ColourOrderOfDrawnPixels) {
    EXPECT_EQ(ColorRefToPixel(Rgb(0x12, 0x34, 0x56)), 0x123456u);
    EXPECT_EQ(Rgb(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(PixelToColorRef(0x123456), Rgb(0x12, 0x34, 0x56));

    auto dc = Dc::CreateMemory(Dib::Create(4, 4));
    dc->FillRect(Rect{0, 0, 4, 4}, Brush::Solid(Rgb(0x12, 0x34, 0x56)));
    Dib d = dc->Bitmap();
    EXPECT_EQ(d.Pixel(1, 1), 0x123456u);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(d.Row(1));
    EXPECT_EQ(bytes[4], 0x56);  // blue
    EXPECT_EQ(bytes[5], 0x34);  // green
    EXPECT_EQ(bytes[6], 0x12);  // red

    // Lines drawn pixel by pixel use the same order.
    dc->SelectPen(Pen::Cosmetic(PenStyle::Solid, Rgb(0xFF, 0, 0)));
    dc->MoveTo({0, 3});
    dc->LineTo({4, 3});
    EXPECT_EQ(d.Pixel(2, 3), 0xFF0000u);
}

// A context over a buffer the caller owns (a window's pixels) draws into that buffer.
TEST(Dib, ContextOverExternalBuffer) {
    constexpr int kW = 5, kH = 4, kStrideWords = 8;
    std::vector<std::uint32_t> buf(kStrideWords * kH, 0xDEADBEEF);
    Dib d = Dib::Wrap(buf.data(), kW, kH, kStrideWords * 4);
    ASSERT_TRUE(d);
    auto dc = Dc::CreateOnDib(d);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GetKind(), Dc::Kind::Bitmap);
    EXPECT_FALSE(dc->SelectBitmap(Dib::Create(2, 2)));  // its bitmap is fixed
    dc->FillRect(Rect{1, 1, 3, 3}, Brush::Solid(Rgb(0, 0, 0xFF)));
    EXPECT_EQ(buf[1 * kStrideWords + 1] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(buf[2 * kStrideWords + 2] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(buf[0], 0xDEADBEEFu);
    EXPECT_EQ(buf[1 * kStrideWords + 3], 0xDEADBEEFu);
    EXPECT_EQ(buf[1 * kStrideWords + 6], 0xDEADBEEFu);  // padding beyond the width untouched
}

TEST(Dib, MemoryContextSelectsBitmaps) {
    auto dc = Dc::CreateMemory();
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->Bitmap().Width(), 1);
    Dib a = Dib::Create(3, 3), b = Dib::Create(3, 3);
    dc->SelectBitmap(a);
    dc->FillRect(Rect{0, 0, 3, 3}, Brush::Solid(0xFFFFFF));
    Dib old = dc->SelectBitmap(b);
    EXPECT_TRUE(old.SameAs(a));
    dc->FillRect(Rect{0, 0, 1, 1}, Brush::Solid(0x0000FF));
    EXPECT_EQ(a.Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(b.Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(b.Pixel(1, 1), 0u);
}

TEST(Dib, CloneCopiesPixels) {
    Dib a = Dib::Create(2, 2);
    a.SetPixel(1, 0, 0xABCDEF);
    Dib b = a.Clone();
    a.SetPixel(1, 0, 0);
    EXPECT_EQ(b.Pixel(1, 0), 0xABCDEFu);
    EXPECT_FALSE(b.SameAs(a));
}

// Palette-index colours resolve through the selected palette.
TEST(Palette, IndexColoursResolveThroughSelectedPalette) {
    std::vector<PaletteEntry> entries(256);
    for (int i = 0; i < 256; ++i) {
        entries[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0};
    }
    Palette pal = Palette::Create(entries);
    ASSERT_TRUE(pal);
    EXPECT_EQ(pal.Size(), 256);
    EXPECT_FALSE(Palette::Create({}));
    EXPECT_FALSE(Palette::Create(std::vector<PaletteEntry>(257)));

    auto dc = Dc::CreateMemory(Dib::Create(4, 1));
    EXPECT_EQ(dc->ColorToPixel(PaletteIndex(5)), 0u);  // no palette: black
    dc->SelectPalette(pal);
    dc->FillRect(Rect{0, 0, 1, 1}, Brush::Solid(PaletteIndex(5)));
    dc->FillRect(Rect{1, 0, 2, 1}, Brush::Solid(PaletteIndex(255)));
    dc->FillRect(Rect{2, 0, 3, 1}, Brush::Solid(Rgb(5, 250, 2)));
    EXPECT_EQ(dc->Bitmap().Pixel(0, 0), 0x05FA02u);
    EXPECT_EQ(dc->Bitmap().Pixel(1, 0), 0xFF007Fu);
    EXPECT_EQ(dc->Bitmap().Pixel(2, 0), 0x05FA02u);

    Palette small = Palette::Create(std::vector<PaletteEntry>{{9, 8, 7, 0}, {1, 1, 1, 0}});
    dc->SelectPalette(small);
    EXPECT_EQ(dc->ColorToPixel(PaletteIndex(1)), 0x010101u);
    EXPECT_EQ(dc->ColorToPixel(PaletteIndex(40)), 0x090807u);  // past the end: entry 0
}
