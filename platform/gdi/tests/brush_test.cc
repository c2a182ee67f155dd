/*
 * Checks what hatch, monochrome pattern and null brushes leave in a bitmap, pixel by pixel. A test
 * draws on a memory context whose bitmap was first filled with a known word, then compares the
 * result with a value worked out from a small table of 8 x 8 tiles. Text, background and fill
 * colours differ, so a wrong pixel also tells which source it was taken from. Brushes reach the
 * bitmap by two routes: passed straight to FillRect, or selected into the context and used by
 * Polygon.
 */
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "test_util.h"

using namespace plat;

namespace {

// Pixel words, 0x00RRGGBB, as Pixel() returns them. The context's setters and the brushes take a
// COLORREF with red and blue swapped, so these go through PixelToColorRef first: kHatch 0xFF0000
// is passed as 0x0000FF.
constexpr std::uint32_t kHatch = 0xFF0000, kBk = 0x0000FF, kText = 0x00FF00, kUnder = 0x808080;

// The 8 x 8 tiles, top row first, '#' for a line pixel.
struct HatchCase {
    HatchStyle style;
    const char* rows[8];
};
const HatchCase kHatches[] = {
    {HatchStyle::Horizontal,
     {"........", "........", "........", "........", "........", "........", "########",
      "........"}},
    {HatchStyle::Vertical,
     {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...",
      "....#..."}},
    {HatchStyle::FDiagonal,
     {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.",
      ".......#"}},
    {HatchStyle::BDiagonal,
     {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......",
      "#......."}},
    {HatchStyle::Cross,
     {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "########",
      "....#..."}},
    {HatchStyle::DiagCross,
     {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.",
      "#......#"}},
};

// Bitmap() hands out a handle to the same pixels the context draws on, so the Fill here is what
// later drawing lands on.
std::unique_ptr<Dc> Canvas(int w, int h, std::uint32_t fill) {
    auto dc = Dc::CreateMemory(Dib::Create(w, h));
    dc->Bitmap().Fill(fill);
    return dc;
}

}  // namespace

// Hatch tiles are fixed to the device origin: a fill at an odd offset shows the same tile
// positions as one at the origin.
TEST(Brush, HatchTilesPixelExact) {
    for (const HatchCase& c : kHatches) {
        for (BkMode mode : {BkMode::Opaque, BkMode::Transparent}) {
            auto dc = Canvas(24, 24, kUnder);
            dc->SetBkColor(PixelToColorRef(kBk));
            dc->SetBkMode(mode);
            // Neither 3 nor 5 is a multiple of 8, so a tile started at the rectangle's corner
            // would show up shifted. Vertical lines must fall at x = 4, 12 and 20, not at 7 and
            // 15. Right and bottom edges are exclusive: columns 3 to 20, rows 5 to 22.
            dc->FillRect(Rect{3, 5, 21, 23}, Brush::Hatch(c.style, PixelToColorRef(kHatch)));
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 24; ++x) {
                    bool inside = x >= 3 && x < 21 && y >= 5 && y < 23;
                    bool line = c.rows[y % 8][x % 8] == '#';
                    // The order of the tests matters: outside the rectangle the old fill must
                    // survive whatever the tile says. Inside, line pixels are the same in both
                    // modes, and the gaps are painted with the background colour in the opaque
                    // mode alone.
                    std::uint32_t want = !inside                  ? kUnder
                                         : line                   ? kHatch
                                         : mode == BkMode::Opaque ? kBk
                                                                  : kUnder;
                    ASSERT_EQ(dc->Bitmap().Pixel(x, y), want)
                        << "style " << int(c.style) << " mode " << int(mode) << " at " << x << ","
                        << y;
                }
            }
        }
    }
}

TEST(Brush, HatchTileTable) {
    for (const HatchCase& c : kHatches) {
        // Reads the tile without drawing, so a wrong tile can be told from a wrong fill.
        MonoBitmap t = HatchTile(c.style);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) EXPECT_EQ(t.Bit(x, y), c.rows[y][x] == '#');
        }
    }
}

// Pattern brushes: clear bits take the text colour, set bits the background colour, in either
// background mode. The tiles are those of the map's area fills.
TEST(Brush, MonochromePatternTiles) {
    struct Case {
        const char* name;
        std::uint8_t rows[8];
    } cases[] = {
        {"rising stripes", {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81}},
        {"grid", {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {"checkerboard", {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
        {"marsh", {0x6D, 0xAB, 0xAB, 0xAB, 0xC7, 0xC7, 0xEF, 0xFF}},
    };
    for (const Case& c : cases) {
        MonoBitmap tile8 = MonoBitmap::Tile8(c.rows);
        // The same tile repeated into 32 x 32, as the fill brushes are made.
        std::vector<std::uint8_t> rows32;
        // One byte holds eight pixels, so four copies of a row byte make a 32-pixel row, which is
        // the stride of 4 passed below. As 32 is a multiple of 8, both tiles must paint identical
        // pixels.
        for (int y = 0; y < 32; ++y) {
            for (int k = 0; k < 4; ++k) rows32.push_back(c.rows[y % 8]);
        }
        MonoBitmap tile32 = MonoBitmap::FromRows(32, 32, rows32, 4);
        ASSERT_FALSE(tile32.Empty());
        for (const MonoBitmap* tile : {&tile8, &tile32}) {
            for (BkMode mode : {BkMode::Opaque, BkMode::Transparent}) {
                auto dc = Canvas(40, 40, kUnder);
                dc->SetTextColor(PixelToColorRef(kText));
                dc->SetBkColor(PixelToColorRef(kBk));
                dc->SetBkMode(mode);
                // Without a pen no outline is drawn over the filled pixels checked below.
                dc->SelectPen(Pen::Null());
                dc->SelectBrush(Brush::Pattern(*tile));
                Point tri[] = {{0, 0}, {40, 0}, {0, 40}};
                dc->Polygon(tri);
                for (int y = 0; y < 40; ++y) {
                    // Pixels with x + y = 39 have their centres right on the slanted edge, so they
                    // are left out and the result does not hang on the edge rule.
                    for (int x = 0; x + y < 39; ++x) {
                        // The top bit is the leftmost pixel: 0x03 sets x = 6 and 7, which take the
                        // background colour, while x = 0 to 5 take the text colour.
                        bool set = (c.rows[y % 8] >> (7 - x % 8)) & 1;
                        ASSERT_EQ(dc->Bitmap().Pixel(x, y), set ? kBk : kText)
                            << c.name << " " << tile->Width() << " at " << x << "," << y;
                    }
                }
                EXPECT_EQ(dc->Bitmap().Pixel(39, 39), kUnder);
            }
        }
    }
}

TEST(Brush, NullBrushFillsNothing) {
    auto dc = Canvas(10, 10, kUnder);
    dc->SelectPen(Pen::Null());
    dc->SelectBrush(Brush::Null());
    Point sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    dc->Polygon(sq);
    dc->FillRect(Rect{0, 0, 10, 10}, Brush::Null());
    EXPECT_EQ(dc->Bitmap().Pixel(5, 5), kUnder);
    // A tile 65 pixels wide is turned down, and the result is a null brush rather than a pattern.
    EXPECT_EQ(Brush::Pattern(MonoBitmap(65, 8)).Desc().kind, BrushKind::Null);
}
