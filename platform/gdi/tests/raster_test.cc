#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;
using gditest::RowString;

namespace {

std::unique_ptr<Dc> Canvas(int w, int h, std::uint32_t fill) {
    auto dc = Dc::CreateMemory(Dib::Create(w, h));
    dc->Bitmap().Fill(fill);
    return dc;
}

}  // namespace

// With P = 0xF0, S = 0xCC and D = 0xAA in every byte, each result bit is the raster operation's
// truth-table entry for its (P, S, D) combination: the result bytes spell the operation code.
TEST(Raster, TernaryOperationTruthTable) {
    auto src = Canvas(2, 2, 0xCCCCCC);
    auto dst = Canvas(2, 2, 0xAAAAAA);
    dst->SelectBrush(Brush::Solid(0xF0F0F0));
    EXPECT_TRUE(dst->BitBlt(0, 0, 2, 2, *src, 0, 0, Rop::PSDPxax));
    EXPECT_EQ(dst->Bitmap().Pixel(0, 0), 0xB8B8B8u);
    EXPECT_EQ(dst->Bitmap().Pixel(1, 1), 0xB8B8B8u);

    auto d2 = Canvas(2, 2, 0xAAAAAA);
    EXPECT_TRUE(d2->BitBlt(0, 0, 2, 2, *src, 0, 0, Rop::SrcCopy));
    EXPECT_EQ(d2->Bitmap().Pixel(1, 0), 0xCCCCCCu);
}

// Drawing a black-on-white picture in a colour: white keeps the destination, black takes the
// brush colour; here stretched from 4 x 1 to 8 x 2.
TEST(Raster, MaskedPictureInBrushColour) {
    auto pic = Canvas(4, 1, 0xFFFFFF);
    pic->Bitmap().SetPixel(1, 0, 0);
    pic->Bitmap().SetPixel(2, 0, 0);
    auto dst = Canvas(10, 3, 0x123456);
    dst->SelectBrush(Brush::Solid(Rgb(0xFF, 0, 0)));
    EXPECT_TRUE(dst->StretchBlt(1, 0, 8, 2, *pic, 0, 0, 4, 1, Rop::PSDPxax));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(RowString(dst->Bitmap(), y, 0, 10, 0xFF0000), "...####...");
        EXPECT_EQ(RowString(dst->Bitmap(), y, 0, 10, 0x123456), "###....###");
    }
    EXPECT_EQ(RowString(dst->Bitmap(), 2, 0, 10, 0x123456), "##########");
}

TEST(Raster, StretchPicksNearestSourcePixel) {
    auto src = Canvas(4, 4, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) src->Bitmap().SetPixel(x, y, std::uint32_t(10 * y + x));
    }
    auto up = Canvas(8, 8, 0xFFFFFF);
    up->StretchBlt(0, 0, 8, 8, *src, 0, 0, 4, 4, Rop::SrcCopy);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(up->Bitmap().Pixel(x, y), std::uint32_t(10 * (y / 2) + x / 2));
    }
    auto down = Canvas(2, 2, 0xFFFFFF);
    down->StretchBlt(0, 0, 2, 2, *src, 0, 0, 4, 4, Rop::SrcCopy);
    EXPECT_EQ(down->Bitmap().Pixel(0, 0), 11u);  // the pixel under the centre of each 2 x 2 block
    EXPECT_EQ(down->Bitmap().Pixel(1, 1), 33u);
    // Sizes of zero or less draw nothing.
    EXPECT_FALSE(down->StretchBlt(0, 0, 0, 2, *src, 0, 0, 4, 4, Rop::SrcCopy));
    EXPECT_FALSE(down->StretchBlt(0, 0, 2, 2, *src, 0, 0, -4, 4, Rop::SrcCopy));
}

TEST(Raster, SourceOutsideTheBitmapLeavesDestination) {
    auto src = Canvas(3, 3, 0x111111);
    auto dst = Canvas(6, 1, 0x999999);
    dst->BitBlt(0, 0, 6, 1, *src, -2, 0, Rop::SrcCopy);
    EXPECT_EQ(RowString(dst->Bitmap(), 0, 0, 6, 0x111111), "..###.");
}

TEST(Raster, CopyWithinOneBitmapOverlapping) {
    auto dc = Canvas(6, 1, 0);
    for (int x = 0; x < 6; ++x) dc->Bitmap().SetPixel(x, 0, std::uint32_t(x + 1));
    dc->BitBlt(1, 0, 5, 1, *dc, 0, 0, Rop::SrcCopy);
    for (int x = 1; x < 6; ++x) EXPECT_EQ(dc->Bitmap().Pixel(x, 0), std::uint32_t(x));
}

// The tile-and-form copy of the map surface: clip to the form, exclude a tile, copy the map.
TEST(Raster, ClipExclusion) {
    auto map = Canvas(20, 20, 0x00AA00);
    auto window = Canvas(20, 20, 0xFFFFFF);
    EXPECT_EQ(window->IntersectClipRect(Rect{2, 2, 18, 18}), RegionKind::Simple);
    EXPECT_EQ(window->ExcludeClipRect(Rect{10, 4, 14, 8}), RegionKind::Complex);
    EXPECT_EQ(window->GetClipBox(), (Rect{2, 2, 18, 18}));
    window->BitBlt(0, 0, 20, 20, *map, 0, 0, Rop::SrcCopy);
    window->FillRect(Rect{0, 19, 20, 20}, Brush::Solid(0));  // wholly clipped away
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            bool in =
                x >= 2 && x < 18 && y >= 2 && y < 18 && !(x >= 10 && x < 14 && y >= 4 && y < 8);
            ASSERT_EQ(window->Bitmap().Pixel(x, y), in ? 0x00AA00u : 0xFFFFFFu) << x << "," << y;
        }
    }
    // Lines and text obey the same clip.
    window->SelectPen(Pen::Cosmetic(PenStyle::Solid, 0));
    window->MoveTo({0, 5});
    window->LineTo({20, 5});
    EXPECT_EQ(RowString(window->Bitmap(), 5, 0, 20, 0), "..########....####..");
    window->SelectPen(Pen::Geometric(PenStyle::Solid, 1, 0));
    window->MoveTo({0, 6});
    window->LineTo({19, 6});
    EXPECT_EQ(RowString(window->Bitmap(), 6, 0, 20, 0), "..########....####..");
    EXPECT_EQ(window->RemoveClip(), RegionKind::Simple);
    EXPECT_FALSE(window->HasClip());
}

TEST(Raster, SelectClipRegionFromPolygon) {
    auto dc = Canvas(10, 10, 0xFFFFFF);
    Point tri[] = {{0, 0}, {10, 0}, {0, 10}};
    dc->SelectClipRegion(Region::FromPolygon(tri, FillMode::Alternate));
    dc->FillRect(Rect{0, 0, 10, 10}, Brush::Solid(0));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(dc->Bitmap().Pixel(x, y), x + y < 9 ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    }
}

TEST(Raster, InvertRect) {
    auto dc = Canvas(8, 4, 0x123456);
    dc->IntersectClipRect(Rect{0, 0, 6, 4});
    dc->InvertRect(Rect{2, 1, 8, 3});
    EXPECT_EQ(RowString(dc->Bitmap(), 1, 0, 8, 0xEDCBA9), "..####..");
    EXPECT_EQ(RowString(dc->Bitmap(), 3, 0, 8, 0x123456), "########");
    dc->InvertRect(Rect{2, 1, 8, 3});
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dc->Bitmap().Pixel(x, 1), 0x123456u);
}

TEST(Raster, FocusRectangleIsDottedAndUndoesItself) {
    auto dc = Canvas(10, 8, 0);
    dc->DrawFocusRect(Rect{1, 1, 8, 7});
    const std::uint32_t kW = 0xFFFFFF;
    EXPECT_EQ(RowString(dc->Bitmap(), 0, 0, 10, kW), "..........");
    EXPECT_EQ(RowString(dc->Bitmap(), 1, 0, 10, kW), ".#.#.#.#..");
    EXPECT_EQ(RowString(dc->Bitmap(), 2, 0, 10, kW), "..........");
    EXPECT_EQ(RowString(dc->Bitmap(), 3, 0, 10, kW), ".#.....#..");
    EXPECT_EQ(RowString(dc->Bitmap(), 6, 0, 10, kW), "..#.#.#...");
    dc->DrawFocusRect(Rect{1, 1, 8, 7});
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(RowString(dc->Bitmap(), y, 0, 10, 0), std::string(10, '#'));
}

// Icons: where the mask is set the destination stays (XOR with the colour), elsewhere the
// colour replaces it.
TEST(Raster, IconWithMask) {
    Dib color = Dib::Create(2, 2);
    color.SetPixel(0, 0, 0x00FF00);  // mask clear: drawn
    color.SetPixel(1, 0, 0);         // mask set, black: transparent
    color.SetPixel(0, 1, 0xFFFFFF);  // mask set, white: inverts
    color.SetPixel(1, 1, 0);         // mask clear, black: black
    MonoBitmap mask(2, 2);
    mask.SetBit(1, 0, true);
    mask.SetBit(0, 1, true);
    Icon icon = Icon::Create(color, mask);
    ASSERT_TRUE(icon);
    auto dc = Canvas(6, 4, 0x123456);
    EXPECT_TRUE(dc->DrawIcon(0, 0, icon));
    EXPECT_EQ(dc->Bitmap().Pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(dc->Bitmap().Pixel(1, 0), 0x123456u);
    EXPECT_EQ(dc->Bitmap().Pixel(0, 1), 0xEDCBA9u);
    EXPECT_EQ(dc->Bitmap().Pixel(1, 1), 0u);
    // Stretched to 4 x 4 at (2, 0).
    EXPECT_TRUE(dc->DrawIcon(2, 0, icon, 4, 4));
    EXPECT_EQ(dc->Bitmap().Pixel(3, 1), 0x00FF00u);
    EXPECT_EQ(dc->Bitmap().Pixel(5, 1), 0x123456u);
    EXPECT_EQ(dc->Bitmap().Pixel(2, 3), 0xEDCBA9u);
    EXPECT_EQ(dc->Bitmap().Pixel(4, 2), 0u);

    EXPECT_FALSE(Icon::Create(color, MonoBitmap(3, 2)));
}

TEST(Raster, IconWithAlpha) {
    Dib color = Dib::Create(3, 1);
    color.Fill(0xFF0000);
    Icon icon = Icon::Create(color, MonoBitmap(3, 1), {255, 0, 128});
    auto dc = Canvas(3, 1, 0x0000FF);
    dc->DrawIcon(0, 0, icon);
    EXPECT_EQ(dc->Bitmap().Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(dc->Bitmap().Pixel(1, 0), 0x0000FFu);
    EXPECT_EQ(dc->Bitmap().Pixel(2, 0), 0x80007Fu);
}

// Copies of a window's size and more, which are shared out between threads by rows: every
// visible pixel shows its source pixel once (its colour, the top byte the source may carry
// cleared), pixels outside the clip, the source or the destination keep theirs; unscaled (also
// to an odd column), stretched, with the masked operation, and within one bitmap over rows that
// overlap.
TEST(LargeCopies, EveryVisiblePixelShowsItsSourcePixel) {
    const int w = 1500, h = 900;
    auto word = [](int x, int y) { return std::uint32_t((x * 7919 + y * 104729) & 0xFFFFFF); };
    auto src = Dc::CreateMemory(Dib::Create(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) src->Bitmap().Row(y)[x] = word(x, y) | 0xAB000000u;
    }
    src->Bitmap().MarkChanged();
    struct Case {
        const char* name;
        int dx, dy, dw, dh, sx, sy, sw, sh;
        Rop rop;
    };
    const Case cases[] = {
        {"unscaled", 0, 0, w, h, 0, 0, w, h, Rop::SrcCopy},
        {"moved, partly outside the source", -30, 17, w, h, 45, -20, w, h, Rop::SrcCopy},
        {"to an odd column", 3, 0, w - 4, h, 0, 0, w - 4, h, Rop::SrcCopy},
        {"stretched", 3, 5, w - 10, h - 20, 100, 50, 700, 400, Rop::SrcCopy},
        {"masked", 0, 0, w, h, 0, 0, w, h, Rop::PSDPxax},
    };
    for (const Case& c : cases) {
        auto dst = Canvas(w, h, 0x123456);
        dst->SelectBrush(Brush::Solid(0x0F0F0F));
        // A clip of several rectangles: everything but a tile in the top right corner.
        dst->ExcludeClipRect(Rect{w - 200, 10, w - 10, 90});
        ASSERT_TRUE(dst->StretchBlt(c.dx, c.dy, c.dw, c.dh, *src, c.sx, c.sy, c.sw, c.sh, c.rop)) << c.name;
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t want = 0x123456;
                const bool inTile = x >= w - 200 && x < w - 10 && y >= 10 && y < 90;
                if (!inTile && x >= c.dx && x < c.dx + c.dw && y >= c.dy && y < c.dy + c.dh) {
                    // The source pixel under the destination pixel's centre.
                    const std::int64_t sx = c.sx + ((2 * std::int64_t(x - c.dx) + 1) * c.sw) / (2 * c.dw);
                    const std::int64_t sy = c.sy + ((2 * std::int64_t(y - c.dy) + 1) * c.sh) / (2 * c.dh);
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                        const std::uint32_t s = word(int(sx), int(sy));
                        want = c.rop == Rop::SrcCopy ? s : ((s & 0x123456) | (~s & 0x0F0F0F)) & 0xFFFFFF;
                    }
                }
                if (dst->Bitmap().Row(y)[x] != want) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
    // Within one bitmap, the rows read overlapping the rows written.
    auto same = Dc::CreateMemory(Dib::Create(w, h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) same->Bitmap().Row(y)[x] = word(x, y);
    }
    same->Bitmap().MarkChanged();
    ASSERT_TRUE(same->BitBlt(0, 40, w, h - 40, *same, 0, 0, Rop::SrcCopy));
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (same->Bitmap().Pixel(x, y) != (y < 40 ? word(x, y) : word(x, y - 40))) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "within one bitmap";
}
