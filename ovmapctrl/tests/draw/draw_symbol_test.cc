// Symbols blitted into a pixel target and through a device context, the route shield, the
// built-in pictures and bitmaps at a point.
#include "../../src/draw/draw_symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../src/style/symbol_bitmaps.h"
#include "platform/gdi.h"

namespace {

constexpr std::uint32_t kBg = 0x101010;
constexpr std::int32_t kRedPx = 0xFF0000;  // pixel order
constexpr std::int32_t kBluePx = 0x0000FF;

// A two-plane 10 x 3 test symbol. Plane 0: an outlined box; plane 1: two dots inside it.
//   plane 0        plane 1
//   ##########     ..........
//   #........#     ..#....#..
//   ##########     ..........
const std::vector<std::uint8_t> kTwoPlanes = {
    2,    10,   3,                       // planes, width, height
    0xFF, 0xC0, 0x80, 0x40, 0xFF, 0xC0,  // plane 0
    0x00, 0x00, 0x21, 0x00, 0x00, 0x00,  // plane 1
};
const char* const kTwoPlanesLook[3] = {"RRRRRRRRRR", "R.B....B.R", "RRRRRRRRRR"};

struct Target {
    DrawTarget target{};
    RasterCursor cursor{};
    Target(int w, int h) {
        target.pixels = plat::Dib::Create(w, h);
        target.pixels.Fill(kBg);
        target.width = w;
        target.height = h;
        RasterCursorReset(&cursor, &target);
    }
    // 'R' red, 'B' blue, '.' background, '?' anything else.
    std::string Row(int y, int x0, int x1) const {
        std::string s;
        for (int x = x0; x < x1; ++x) {
            std::uint32_t p = target.pixels.Pixel(x, y);
            s += p == std::uint32_t(kRedPx)    ? 'R'
                 : p == std::uint32_t(kBluePx) ? 'B'
                 : p == kBg                    ? '.'
                                               : '?';
        }
        return s;
    }
    int Count(std::uint32_t colour) const {
        int n = 0;
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) n += target.pixels.Pixel(x, y) == colour;
        }
        return n;
    }
};

const std::int32_t kColours[8] = {kRedPx, kBluePx, -1, -1, -1, -1, -1, -1};

}  // namespace

TEST(SymbolBlit, PlanesAtZoom8) {
    Target t(40, 20);
    SymbolBlit(&t.cursor, 0, 5, 4, kColours, kTwoPlanes.data());
    for (int y = 0; y < 3; ++y) EXPECT_EQ(t.Row(4 + y, 5, 15), kTwoPlanesLook[y]) << y;
    EXPECT_EQ(t.Row(3, 0, 40), std::string(40, '.'));
    EXPECT_EQ(t.Row(7, 0, 40), std::string(40, '.'));
    EXPECT_EQ(t.Count(kRedPx) + t.Count(kBluePx), 24);
    // The target is addressed bottom-up: dot (x, y) is word (height - 1 - y) x width + x.
    EXPECT_EQ(t.target.pixels.BottomUpWord(std::size_t(19 - 5) * 40 + 7) & 0xFFFFFF,
              std::uint32_t(kBluePx));
}

TEST(SymbolBlit, Zoom16DoublesEveryDotAndZoom17DrawsNothing) {
    Target t(40, 20);
    t.cursor.zoomX = t.cursor.zoomY = kZoomLarge;
    SymbolBlit(&t.cursor, 0, 2, 2, kColours, kTwoPlanes.data());
    for (int y = 0; y < 6; ++y) {
        std::string want;
        for (char c : std::string(kTwoPlanesLook[y / 2])) want += std::string(2, c);
        EXPECT_EQ(t.Row(2 + y, 2, 22), want) << y;
    }
    EXPECT_EQ(t.Count(kRedPx) + t.Count(kBluePx), 24 * 4);

    for (int zoom : {17, 0, -8}) {
        Target u(40, 20);
        u.cursor.zoomX = zoom;
        SymbolBlit(&u.cursor, 0, 2, 2, kColours, kTwoPlanes.data());
        EXPECT_EQ(u.Count(kBg), 800) << zoom;
        Target v(40, 20);
        v.cursor.zoomY = zoom;
        SymbolBlit(&v.cursor, 0, 2, 2, kColours, kTwoPlanes.data());
        EXPECT_EQ(v.Count(kBg), 800) << zoom;
    }
}

TEST(SymbolBlit, ShrinkingSetsADotWhenAnyOfItsSourceDotsIsSet) {
    // Zoom 4: 10 x 3 becomes 5 x 2; columns pair up, rows 0 and 1 fall on row 0, row 2 on row 1.
    Target t(20, 10);
    t.cursor.zoomX = t.cursor.zoomY = 4;
    EXPECT_EQ(SymbolScaled(10, 4), 5);
    EXPECT_EQ(SymbolScaled(3, 4), 2);
    SymbolBlit(&t.cursor, 0, 1, 1, kColours, kTwoPlanes.data());
    // Plane 1 is painted over plane 0 where both have a dot.
    EXPECT_EQ(t.Row(1, 1, 6), "RBRBR");
    EXPECT_EQ(t.Row(2, 1, 6), "RRRRR");
    EXPECT_EQ(t.Row(3, 0, 20), std::string(20, '.'));
}

TEST(SymbolBlit, PlacementFlags) {
    struct Case {
        std::uint32_t flags;
        int left, top;
    };
    // The 10 x 3 symbol at (20, 10), or 20 x 6 at zoom 16.
    const Case cases[] = {
        {0, 20, 10},
        {kBlitCentreX, 15, 10},
        {kBlitRight, 10, 10},
        {kBlitCentreY, 20, 9},
        {kBlitBottom, 20, 7},
        {kBlitCentreX | kBlitCentreY, 15, 9},
        {kBlitRight | kBlitBottom, 10, 7},
    };
    for (const Case& c : cases) {
        Target t(40, 20);
        SymbolBlit(&t.cursor, c.flags, 20, 10, kColours, kTwoPlanes.data());
        EXPECT_EQ(t.Row(c.top, c.left, c.left + 10), kTwoPlanesLook[0]) << std::hex << c.flags;
        EXPECT_EQ(t.Row(c.top + 1, c.left, c.left + 10), kTwoPlanesLook[1]) << std::hex << c.flags;
        EXPECT_EQ(t.Count(kRedPx), 22) << std::hex << c.flags;
    }
}

TEST(SymbolBlit, ClipAndOriginAndMissingColours) {
    Target t(40, 20);
    t.cursor.originX = 10;
    t.cursor.originY = 5;
    t.cursor.clipLeft = 0;
    t.cursor.clipTop = 0;
    t.cursor.clipRight = 4;  // relative to the origin: target columns 10..14
    t.cursor.clipBottom = 10;
    SymbolBlit(&t.cursor, 0, 0, 0, kColours, kTwoPlanes.data());
    EXPECT_EQ(t.Row(5, 8, 18), "..RRRRR...");
    EXPECT_EQ(t.Row(6, 8, 18), "..R.B.....");
    // A box wholly left of the clip draws nothing.
    Target u(40, 20);
    u.cursor.clipLeft = 20;
    SymbolBlit(&u.cursor, 0, 5, 5, kColours, kTwoPlanes.data());
    EXPECT_EQ(u.Count(kBg), 800);
    // A plane without a colour is left out; dots beyond the target's edges are skipped.
    Target v(12, 4);
    const std::int32_t onlyBlue[8] = {-1, kBluePx, -1, -1, -1, -1, -1, -1};
    v.cursor.clipLeft = -100;
    v.cursor.clipRight = 100;
    SymbolBlit(&v.cursor, 0, 6, 1, onlyBlue, kTwoPlanes.data());
    EXPECT_EQ(v.Row(2, 0, 12), "........B...");
    EXPECT_EQ(v.Count(kBluePx), 1);
}

TEST(SymbolBlitToDC, SameDotsAsOneDotLines) {
    Target t(40, 20);
    SymbolBlit(&t.cursor, kBlitCentreX, 20, 4, kColours, kTwoPlanes.data());
    auto dc = plat::Dc::CreateRecording(40, 20);
    dc->Bitmap().Fill(kBg);
    dc->StartRecording();
    Target dcCursor(40, 20);
    const std::int32_t windows[8] = {0x0000FF, 0xFF0000, -1, -1, -1, -1, -1, -1};
    SymbolBlitToDC(*dc, &dcCursor.cursor, kBlitCentreX, 20, 4, windows, kTwoPlanes.data());
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(dc->Bitmap().Pixel(x, y), t.target.pixels.Pixel(x, y)) << x << "," << y;
        }
    }
    int lines = 0;
    for (const plat::DcCall& c : dc->Log()) {
        if (c.op != plat::DcOp::LineTo) continue;
        ++lines;
        ASSERT_EQ(c.points.size(), 2u);
        EXPECT_EQ(c.points[1].x, c.points[0].x + 1);
        EXPECT_EQ(c.points[1].y, c.points[0].y);
    }
    EXPECT_EQ(lines, 24);
}

TEST(RouteShield, DigitsAndShieldPlaces) {
    struct Case {
        std::vector<std::int32_t> digits;
        std::vector<int> lefts;  // of each digit, from the point
    };
    const Case cases[] = {
        {{7}, {-2}},
        {{1, 6}, {-6, 2}},
        {{2, 4, 6}, {-8, -2, 4}},
    };
    const std::uint32_t white = 0xFFFFFF, face = 0x006699;
    for (const Case& c : cases) {
        Target t(60, 40);
        DrawRouteShieldAt(&t.cursor, kZoomNormal, 30, 20, std::int32_t(c.digits.size()),
                          c.digits.data());
        // The shield's box is 21 x 19 from (x - 10, y - 7).
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                bool inBox = x >= 20 && x < 41 && y >= 13 && y < 32;
                if (!inBox) {
                    ASSERT_EQ(t.target.pixels.Pixel(x, y), kBg) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(t.target.pixels.Pixel(30, 14), face);   // the face under the top border
        EXPECT_EQ(t.target.pixels.Pixel(21, 13), white);  // the top border
        // Each digit's 5 x 7 dots at y - 3: white where its glyph is set, the face elsewhere.
        for (std::size_t i = 0; i < c.digits.size(); ++i) {
            const std::uint8_t* glyph = kRouteDigitBitmaps[c.digits[i]];
            for (int gy = 0; gy < 7; ++gy) {
                for (int gx = 0; gx < 5; ++gx) {
                    bool set = (glyph[3 + gy] >> (7 - gx)) & 1;
                    std::uint32_t p = t.target.pixels.Pixel(30 + c.lefts[i] + gx, 17 + gy);
                    EXPECT_EQ(p, set ? white : face) << "digit " << i << " at " << gx << "," << gy;
                }
            }
        }
    }
    // No digit or too many draws nothing.
    Target t(60, 40);
    const std::int32_t four[4] = {1, 2, 3, 4};
    DrawRouteShieldAt(&t.cursor, kZoomNormal, 30, 20, 4, four);
    DrawRouteShieldAt(&t.cursor, kZoomNormal, 30, 20, 0, four);
    const std::int32_t bad[1] = {10};
    DrawRouteShieldAt(&t.cursor, kZoomNormal, 30, 20, 1, bad);
    EXPECT_EQ(t.Count(kBg), 60 * 40);
}

TEST(BuiltInSymbols, EveryPictureIsWellFormed) {
    auto check = [](const std::uint8_t* b, const char* what) {
        ASSERT_NE(b, nullptr) << what;
        EXPECT_GE(b[0], 1) << what;
        EXPECT_LE(b[0], 8) << what;
        EXPECT_GE(b[1], 1) << what;
        EXPECT_GE(b[2], 1) << what;
    };
    for (int n = 0; n < kMapSymbolCount; ++n) check(kMapSymbolBitmaps[n], "map symbol");
    check(kRouteShieldBitmap, "shield");
    EXPECT_EQ(kRouteShieldBitmap[0], 2);
    EXPECT_EQ(kRouteShieldBitmap[1], 21);
    EXPECT_EQ(kRouteShieldBitmap[2], 19);
    for (const auto& d : kRouteDigitBitmaps) {
        EXPECT_EQ(d[0], 1);
        EXPECT_EQ(d[1], 5);
        EXPECT_EQ(d[2], 7);
    }
    // The home mark: a 16 x 16 plane whose only dot on the last row is its tip at (7, 15).
    EXPECT_EQ(kHomeMarkBitmap[0], 1);
    EXPECT_EQ(kHomeMarkBitmap[1], 16);
    EXPECT_EQ(kHomeMarkBitmap[2], 16);
    EXPECT_EQ(kHomeMarkBitmap[3 + 15 * 2], 0x01);
    EXPECT_EQ(kHomeMarkBitmap[3 + 15 * 2 + 1], 0x00);
}

TEST(DrawBitmapAt, CopyOrPaintTheBlackDots) {
    // A 2 x 2 picture: black on the diagonal, white elsewhere; stretched to 4 x 4 around (10, 10).
    plat::Dib pic = plat::Dib::Create(2, 2);
    pic.SetPixel(0, 0, 0x000000);
    pic.SetPixel(1, 0, 0xFFFFFF);
    pic.SetPixel(0, 1, 0xFFFFFF);
    pic.SetPixel(1, 1, 0x000000);
    auto dc = plat::Dc::CreateMemory(plat::Dib::Create(20, 20));
    dc->Bitmap().Fill(kBg);
    DrawBitmapOn(*dc, 4, 4, -1, 10, 10, pic);
    EXPECT_EQ(dc->Bitmap().Pixel(8, 8), 0x000000u);
    EXPECT_EQ(dc->Bitmap().Pixel(11, 8), 0xFFFFFFu);
    EXPECT_EQ(dc->Bitmap().Pixel(7, 8), kBg);
    dc->Bitmap().Fill(kBg);
    DrawBitmapOn(*dc, 4, 4, 0x0000FF, 10, 10, pic);  // red in the Windows order
    EXPECT_EQ(dc->Bitmap().Pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(dc->Bitmap().Pixel(11, 11), 0xFF0000u);
    EXPECT_EQ(dc->Bitmap().Pixel(11, 8), kBg);
    EXPECT_EQ(dc->CurrentBrush().Desc().color, 0xFFFFFFu);  // the brush is restored
}
