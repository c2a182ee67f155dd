// Pins on the map, in the window's pixels: a unit's picture and comment box where it stands,
// above or below the figures, redrawn without a trace where it was, selected, in a copy of the
// map; the built-in pictures; registered pictures, their deletion and the renumbering after it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "../../src/draw/map_pipeline.h"
#include "../../src/draw/map_surface.h"
#include "../../src/pin/pin_bitmaps.h"
#include "pin_fixture.h"
#include "platform/picture.h"

namespace {

using pintest::Near;
using pintest::Record;

constexpr std::uint32_t kRed = 0xFF0000;    // as a pixel
constexpr std::int32_t kRedRef = 0x0000FF;  // as a COLORREF
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Pixels of a window rectangle, row by row.
std::vector<std::uint32_t> Area(plat::HWND w, int left, int top, int width, int height) {
    std::vector<std::uint32_t> px;
    int ww = 0, wh = 0;
    maphost::WindowPixels(w, &px, &ww, &wh);
    std::vector<std::uint32_t> out;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) out.push_back(px[std::size_t(y) * ww + x]);
    }
    return out;
}

int CountOf(const std::vector<std::uint32_t>& px, std::uint32_t colour) {
    int n = 0;
    for (std::uint32_t p : px) n += p == colour ? 1 : 0;
    return n;
}

class PinDrawTest : public pintest::PinMap {
protected:
    void SetUp() override {
        pintest::PinMap::SetUp();
        ASSERT_NO_FATAL_FAILURE(Draw());
    }
    // Layer 1 with the filled square; unit 1 at the station in red with a comment "AB" in a
    // green box 40 dots above it.
    void RedSquare(int unit = 1, AbsolutePoint at = Near(0, 0)) {
        if (OVMapGetPinLayerCount(id) == 0) {
            ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 2), 1);
        }
        PinUnitRecord r = Record(at);
        r.iconColour = kRedRef;
        std::strcpy(r.comment, "AB");
        r.commentVisible = 1;
        r.commentY = -40;
        r.brushColour = 0x00FF00;
        ASSERT_EQ(OVMapAddPinUnit(id, 1, unit, &r), 1);
    }
    void PinUpdate() {
        ASSERT_EQ(OVMapUpdate(id, 2), 1);
        ASSERT_EQ(OVMapDraw(id, nullptr), 1);
    }
};

TEST(PinBitmaps, BuiltInPicturesAreSixteenDotBlackShapesOnWhite) {
    struct Case {
        int index;
        std::vector<std::pair<int, int>> black, white;
    };
    const Case cases[] = {
        {0, {{7, 7}, {1, 7}, {7, 14}}, {{0, 0}, {1, 1}, {15, 15}}},        // filled circle
        {1, {{1, 7}, {14, 8}, {7, 1}}, {{7, 7}, {0, 0}}},                  // circle outline
        {2, {{2, 2}, {13, 13}, {7, 7}}, {{1, 1}, {14, 14}}},               // filled square
        {3, {{2, 2}, {3, 7}, {13, 13}}, {{7, 7}, {1, 1}}},                 // square outline
        {4, {{7, 1}, {8, 1}, {1, 14}, {14, 14}, {7, 10}}, {{1, 1}, {14, 1}}},  // filled triangle
        {5, {{7, 1}, {1, 14}, {14, 14}}, {{7, 10}, {1, 1}}},               // triangle outline
        {6, {{7, 1}, {8, 14}, {1, 7}, {14, 8}}, {{1, 1}, {3, 3}}},         // upright cross
        {7, {{1, 1}, {14, 14}, {14, 1}, {1, 14}, {7, 7}}, {{7, 1}, {1, 7}}},  // diagonal cross
    };
    for (const Case& c : cases) {
        const plat::Dib d = plat::ReadBmp(std::span<const std::uint8_t>(
            kPinBitmaps[c.index].bytes, kPinBitmaps[c.index].size));
        ASSERT_TRUE(d) << c.index;
        EXPECT_EQ(d.Width(), 16);
        EXPECT_EQ(d.Height(), 16);
        for (auto [x, y] : c.black) EXPECT_EQ(d.Pixel(x, y), kBlack) << c.index << " " << x << "," << y;
        for (auto [x, y] : c.white) EXPECT_EQ(d.Pixel(x, y), kWhite) << c.index << " " << x << "," << y;
        // One dot clear along every edge.
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(d.Pixel(i, 0), kWhite) << c.index;
            EXPECT_EQ(d.Pixel(0, i), kWhite) << c.index;
            EXPECT_EQ(d.Pixel(i, 15), kWhite) << c.index;
            EXPECT_EQ(d.Pixel(15, i), kWhite) << c.index;
        }
    }
    const plat::Icon mark =
        plat::ReadIcon(std::span<const std::uint8_t>(kPinSelectionMark, kPinSelectionMarkSize));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark.Width(), 32);
    EXPECT_EQ(mark.Height(), 32);
}

TEST_F(PinDrawTest, PictureAndCommentBoxStandWhereThePinIs) {
    RedSquare();
    ASSERT_EQ(OVMapRefresh(id), 1);
    const MapDot a = Win(Record(Near(0, 0)));
    // The square covers dots 2..13 of the 16-dot picture centred on the pin; the white rest of
    // the picture lets the map through.
    EXPECT_EQ(Pixel(a.x, a.y), kRed);
    EXPECT_EQ(Pixel(a.x - 6, a.y - 6), kRed);
    EXPECT_EQ(Pixel(a.x + 5, a.y + 5), kRed);
    EXPECT_NE(Pixel(a.x - 8, a.y), kRed);
    EXPECT_NE(Pixel(a.x + 9, a.y), kRed);
    EXPECT_EQ(CountOf(Area(window, a.x - 12, a.y - 12, 25, 25), kRed), 12 * 12);
    // The comment's green box around the point 40 dots above, with the black text in it.
    const auto box = Area(window, a.x - 20, a.y - 52, 41, 25);
    EXPECT_GT(CountOf(box, kGreen), 100);
    EXPECT_GT(CountOf(box, kBlack), 10);
    EXPECT_EQ(CountOf(Area(window, a.x - 20, a.y - 100, 41, 30), kGreen), 0);
    // The hit where the picture is drawn.
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y), 1);

    // In its own colours: a black square on a white box.
    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 1, &r), 1);
    r.iconColour = -1;
    r.commentVisible = 0;
    ASSERT_EQ(OVMapSetPinUnit(id, 1, 1, &r), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Pixel(a.x, a.y), kBlack);
    EXPECT_EQ(Pixel(a.x - 8, a.y - 8), kWhite);
    EXPECT_EQ(Pixel(a.x + 7, a.y + 7), kWhite);
    EXPECT_EQ(CountOf(Area(window, a.x - 20, a.y - 52, 41, 25), kGreen), 0);
}

TEST_F(PinDrawTest, UnitOfALayerIconTakesTheLayersPictureAndItsOwnOtherwise) {
    ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 2), 1);  // filled square
    PinUnitRecord r = Record(Near(0, 0));
    r.iconColour = kRedRef;
    ASSERT_EQ(OVMapAddPinUnit(id, 1, 1, &r), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const MapDot a = Win(r);
    EXPECT_EQ(Pixel(a.x - 6, a.y - 6), kRed);  // a square's corner
    r.iconIndex = 1;                           // circle outline: hollow, round
    ASSERT_EQ(OVMapSetPinUnit(id, 1, 1, &r), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_NE(Pixel(a.x, a.y), kRed);
    EXPECT_NE(Pixel(a.x - 6, a.y - 6), kRed);
    EXPECT_EQ(Pixel(a.x - 7, a.y), kRed);
    // A hidden layer draws nothing.
    ASSERT_EQ(OVMapSetPinLayer(id, 1, 0, "", 2), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(CountOf(Area(window, a.x - 12, a.y - 12, 25, 25), kRed), 0);
}

// The figure stand-in: a blue square of 40 dots on the station, drawn in the figures' step.
AbsolutePoint g_standIn;
void StandInFigures(int) {
    MapInstance* inst = MapCurrentInstance();
    MapDot d{};
    ASSERT_TRUE(MapAbsToSurface(&inst->draw.next, &g_standIn, &d));
    inst->surface.dc->FillRect(plat::Rect{d.x - 20, d.y - 20, d.x + 20, d.y + 20},
                               plat::Brush::Solid(0xFF0000));  // blue as a COLORREF
}

TEST_F(PinDrawTest, PinsAboveOrBelowTheFiguresAsTheLayerSwitchSays) {
    RedSquare();
    const PinUnitRecord r = Record(Near(0, 0));
    BearingToAbs(&g_standIn, r.position.x, r.position.y);
    MapLayerHooks& hooks = MapLayerHooksOf();
    const auto saved = hooks.figures;
    hooks.figures = StandInFigures;
    const MapDot a = Win(r);
    ASSERT_EQ(OVMapLayerAbove(id, 0), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Pixel(a.x, a.y), kBlue);  // the figures over the pins
    EXPECT_EQ(Pixel(a.x, a.y - 40), kGreen);  // the comment box is beyond the stand-in
    ASSERT_EQ(OVMapLayerAbove(id, 1), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Pixel(a.x, a.y), kRed);  // the pins over the figures
    EXPECT_EQ(Pixel(a.x - 15, a.y), kBlue);
    // A pin update keeps the order: pins first with the switch off, the figures over them.
    ASSERT_EQ(OVMapLayerAbove(id, 0), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    RedSquare(2, Near(100, 0));
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Pixel(a.x, a.y), kBlue);
    hooks.figures = saved;
}

TEST_F(PinDrawTest, PinUpdateLeavesNoTraceWhereAUnitWas) {
    const PinUnitRecord at = Record(Near(0, 0));
    const PinUnitRecord there = Record(Near(3000, -2000));
    const MapDot a = Win(at), b = Win(there);
    // The map alone around both places (the pin and its comment box 40 dots above).
    const auto mapA = Area(window, a.x - 25, a.y - 60, 50, 75);
    const auto mapB = Area(window, b.x - 25, b.y - 60, 50, 75);

    // Added: drawn by the pin update.
    RedSquare();
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Pixel(a.x, a.y), kRed);
    EXPECT_NE(Area(window, a.x - 25, a.y - 60, 50, 75), mapA);

    // Moved: the old place shows the map again.
    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 1, &r), 1);
    std::memcpy(&r.position, &there.position, sizeof r.position);
    ASSERT_EQ(OVMapSetPinUnit(id, 1, 1, &r), 1);
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Area(window, a.x - 25, a.y - 60, 50, 75), mapA);
    EXPECT_EQ(Pixel(b.x, b.y), kRed);

    // Deleted: no trace either; a second pin update changes nothing.
    ASSERT_EQ(OVMapDelPinUnit(id, 1, 1), 1);
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Area(window, b.x - 25, b.y - 60, 50, 75), mapB);
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Area(window, b.x - 25, b.y - 60, 50, 75), mapB);

    // A deleted layer and a hidden one go the same way.
    RedSquare(2);
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Pixel(a.x, a.y), kRed);
    ASSERT_EQ(OVMapSetPinLayer(id, 1, 0, "", 2), 1);
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Area(window, a.x - 25, a.y - 60, 50, 75), mapA);
    ASSERT_EQ(OVMapSetPinLayer(id, 1, 1, "", 2), 1);
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Pixel(a.x, a.y), kRed);
    ASSERT_EQ(OVMapDelPinLayer(id, 1), 1);
    ASSERT_NO_FATAL_FAILURE(PinUpdate());
    EXPECT_EQ(Area(window, a.x - 25, a.y - 60, 50, 75), mapA);
}

TEST_F(PinDrawTest, SelectedUnitIsFramedAndItsCommentDarkened) {
    RedSquare();
    const MapDot a = Win(Record(Near(0, 0)));
    ASSERT_EQ(OVMapSetPinUnitSelect(id, 1, 1, 1), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    // The frame of the mark, 32 dots for a 16-dot picture, two dots wide.
    for (auto [x, y] : {std::pair{a.x - 16, a.y}, {a.x - 15, a.y + 3}, {a.x + 15, a.y},
                        {a.x, a.y - 16}, {a.x + 14, a.y + 15}}) {
        EXPECT_EQ(Pixel(x, y), kBlack) << x - a.x << "," << y - a.y;
    }
    EXPECT_EQ(Pixel(a.x, a.y), kRed);
    // The box 56 darker in each byte.
    const auto box = Area(window, a.x - 20, a.y - 52, 41, 25);
    EXPECT_EQ(CountOf(box, kGreen), 0);
    EXPECT_GT(CountOf(box, 0x00C700), 100);
}

// Icon sizes are not checked: the largest, empty and negative ones draw without harm.
TEST_F(PinDrawTest, ExtremeIconSizesDrawWithoutHarm) {
    RedSquare();
    ASSERT_EQ(OVMapSetPinUnitSelect(id, 1, 1, 1), 1);
    const MapDot a = Win(Record(Near(0, 0)));
    for (auto [w, h] : {std::pair{INT_MAX, INT_MAX}, {0, 0}, {-40, -40}, {INT_MIN, 3}}) {
        ASSERT_EQ(OVMapSetPinUnitIconSize(id, 1, 1, w, h), 1);
        ASSERT_EQ(OVMapRefresh(id), 1) << w;
        EXPECT_GE(OVMapActionPinUnit(id, a.x, a.y), 0) << w;
    }
    ASSERT_EQ(OVMapSetPinUnitIconSize(id, 1, 1, 16, 16), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Pixel(a.x, a.y), kRed);
}

TEST_F(PinDrawTest, CopyShowsTheSourcesPinsAfterTheSourceWent) {
    RedSquare();
    ASSERT_EQ(OVMapRefresh(id), 1);
    plat::HWND w2 = maphost::OpenPlainHost("PinCopyDraw", 640, 480);
    const int copy = OVMapCopyWindow(w2, id);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(OVMapRefresh(copy), 1);
    int x = 0, y = 0;
    const PinUnitRecord r = Record(Near(0, 0));
    ASSERT_EQ(OVMapBearingToWin(copy, r.position.x, r.position.y, &x, &y), 1);
    EXPECT_EQ(maphost::WindowPixel(w2, x, y), kRed);
    ASSERT_EQ(OVMapDeleteLayer(id), 1);
    ASSERT_EQ(OVMapRefresh(copy), 1);
    EXPECT_EQ(maphost::WindowPixel(w2, x, y), kRed);
    EXPECT_EQ(OVMapActionPinUnit(copy, x, y), 1);
    ASSERT_EQ(OVMapDeleteLayer(copy), 1);
    plat::DestroyWindow(w2);
}

// ---- registered pictures ----

class PinIconTest : public PinDrawTest {
protected:
    std::string SolidBmp(const std::string& name, std::uint32_t rgb, int w = 8, int h = 8) {
        plat::Dib d = plat::Dib::Create(w, h);
        d.Fill(rgb);
        const std::string path = dir.path() + "/" + name;
        EXPECT_TRUE(plat::WriteBmpFile(d, path, 24));
        return path;
    }
};

TEST_F(PinIconTest, FileNamesAndPicturesThatCannotBeUsed) {
    struct Case {
        const char* what;
        std::string path;
        int result;
    };
    const std::string good = SolidBmp("PIN.BMP", 0x123456);
    // A damaged file: the header names more pixels than there are.
    std::vector<std::uint8_t> bytes = plat::EncodeBmp(plat::Dib::Create(8, 8), 24);
    bytes.resize(bytes.size() - 40);
    const std::string cut = dir.path() + "/cut.bmp";
    {
        FILE* f = std::fopen(cut.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const Case cases[] = {
        {"PIN.BMP", good, 8},
        {"again", good, 9},
        {"pin.gif", dir.path() + "/pin.gif", -1},
        {"short name", ".bmp", -1},
        {"missing file", dir.path() + "/none.bmp", -1},
        {"damaged file", cut, -1},
        {"bitmap as an icon", SolidBmp("bmp.ico", 0x123456), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(OVMapEntryPinIcon(id, c.path.c_str()), c.result) << c.what;
    EXPECT_EQ(OVMapEntryPinIcon(id, nullptr), -1);
    // Handles: empty, missing and oversized pictures are refused.
    const plat::Dib empty;
    const plat::Dib wide = plat::Dib::Create(plat::kPictureMaxSide + 1, 1);
    ASSERT_TRUE(wide);
    EXPECT_EQ(OVMapEntryPinBitmapHandle(id, nullptr), -1);
    EXPECT_EQ(OVMapEntryPinBitmapHandle(id, &empty), -1);
    EXPECT_EQ(OVMapEntryPinBitmapHandle(id, &wide), -1);
    const plat::Icon noIcon;
    EXPECT_EQ(OVMapEntryPinIconHandle(id, nullptr), -1);
    EXPECT_EQ(OVMapEntryPinIconHandle(id, &noIcon), -1);
    EXPECT_EQ(OVMapGetIconCount(id), 2);
    EXPECT_EQ(OVMapEntryPinIcon(id + 100, good.c_str()), -1);
}

TEST_F(PinIconTest, DeletingAPictureRenumbersTheOnesAfterIt) {
    // A (8) green, B (9) an icon, C (10) blue, each drawn in its own colours.
    ASSERT_EQ(OVMapEntryPinIcon(id, SolidBmp("a.bmp", 0x00FF00).c_str()), 8);
    plat::Dib bDib = plat::Dib::Create(16, 16);
    bDib.Fill(0xFF00FF);
    const plat::Icon b = plat::Icon::Create(bDib, plat::MonoBitmap(16, 16));
    ASSERT_TRUE(b);
    ASSERT_EQ(OVMapEntryPinIconHandle(id, &b), 9);
    plat::Dib cDib = plat::Dib::Create(4, 4);
    cDib.Fill(kBlue);
    ASSERT_EQ(OVMapEntryPinBitmapHandle(id, &cDib), 10);
    EXPECT_EQ(OVMapGetIconCount(id), 3);

    ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 8), 1);  // the layer shows A
    const PinUnitRecord atA = Record(Near(0, 0));
    PinUnitRecord atB = Record(Near(3000, 0)), atC = Record(Near(-3000, 0));
    atB.iconIndex = 9;
    atC.iconIndex = 10;
    ASSERT_EQ(OVMapAddPinUnit(id, 1, 1, &atA), 1);
    ASSERT_EQ(OVMapAddPinUnit(id, 1, 2, &atB), 1);
    ASSERT_EQ(OVMapAddPinUnit(id, 1, 3, &atC), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    const MapDot a = Win(atA), pb = Win(atB), c = Win(atC);
    EXPECT_EQ(Pixel(a.x, a.y), kGreen);
    EXPECT_EQ(Pixel(pb.x, pb.y), 0xFF00FF);
    EXPECT_EQ(Pixel(c.x + 7, c.y + 7), kBlue);  // a 4-dot bitmap stretched over 16 dots

    // In use: by the layer (A), by a unit (B).
    EXPECT_EQ(OVMapDeletePinIcon(id, 8), 0);
    EXPECT_EQ(OVMapDeletePinIcon(id, 9), 0);
    EXPECT_EQ(OVMapDeletePinIcon(id, 11), 0);
    EXPECT_EQ(OVMapDeletePinIcon(id, 3), 0);
    // B goes once its unit does; C moves down to 9 and is still drawn.
    ASSERT_EQ(OVMapDelPinUnit(id, 1, 2), 1);
    ASSERT_EQ(OVMapDeletePinIcon(id, 9), 1);
    EXPECT_EQ(OVMapGetIconCount(id), 2);
    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 3, &r), 1);
    EXPECT_EQ(r.iconIndex, 9);
    int visible = 0, icon = 0;
    char comment[256];
    ASSERT_EQ(OVMapGetPinLayer(id, 1, &visible, comment, &icon), 1);
    EXPECT_EQ(icon, 8);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Pixel(c.x, c.y), kBlue);
    EXPECT_EQ(Pixel(a.x, a.y), kGreen);
    EXPECT_EQ(Pixel(pb.x, pb.y) == 0xFF00FF, false);
    // Index 10 is no longer registered.
    atC.iconIndex = 10;
    EXPECT_EQ(OVMapSetPinUnit(id, 1, 3, &atC), 0);
    EXPECT_EQ(OVMapGetResult(), 3002);
    // A new picture takes 10.
    EXPECT_EQ(OVMapEntryPinBitmapHandle(id, &cDib), 10);
}

// A copy of the map shares its pictures: a picture named only in the copy is in use, and the
// indices move down in the copy's layers as well, each shared unit once.
TEST_F(PinIconTest, DeletingAPictureRenumbersInEveryCopyOfTheMap) {
    constexpr std::uint32_t kMagenta = 0xFF00FF;
    ASSERT_EQ(OVMapEntryPinIcon(id, SolidBmp("a.bmp", kGreen, 16, 16).c_str()), 8);
    plat::Dib magenta = plat::Dib::Create(16, 16), blue = plat::Dib::Create(16, 16);
    magenta.Fill(kMagenta);
    blue.Fill(kBlue);
    ASSERT_EQ(OVMapEntryPinBitmapHandle(id, &magenta), 9);
    ASSERT_EQ(OVMapEntryPinBitmapHandle(id, &blue), 10);
    // The source's layer 1 with a unit in picture 10, made before the copy: both maps hold it.
    ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 0), 1);
    PinUnitRecord east = Record(Near(3000, 0));
    east.iconIndex = 10;
    ASSERT_EQ(OVMapAddPinUnit(id, 1, 1, &east), 1);
    plat::HWND w2 = maphost::OpenPlainHost("PinCopyIcons", 640, 480);
    ASSERT_NE(w2, nullptr);
    const int copy = OVMapCopyWindow(w2, id);
    ASSERT_GT(copy, 0);
    // The copy's own layer shows picture 9.
    ASSERT_EQ(OVMapAddPinLayer(copy, 5, 1, "", 9), 1);
    ASSERT_EQ(pintest::AddUnitTo(copy, 5, 1, Near(0, 0)), 1);
    EXPECT_EQ(OVMapGetIconCount(copy), 3);

    // Picture 9 is in use in the copy, whichever map asks.
    EXPECT_EQ(OVMapDeletePinIcon(id, 9), 0);
    EXPECT_EQ(OVMapDeletePinIcon(copy, 9), 0);
    EXPECT_EQ(OVMapDeletePinIcon(id, 10), 0);
    // Picture 8 goes: 9 becomes 8 and 10 becomes 9 in both maps.
    ASSERT_EQ(OVMapDeletePinIcon(id, 8), 1);
    EXPECT_EQ(OVMapGetIconCount(id), 2);
    EXPECT_EQ(OVMapGetIconCount(copy), 2);
    int visible = 0, icon = 0;
    char comment[256];
    ASSERT_EQ(OVMapGetPinLayer(copy, 5, &visible, comment, &icon), 1);
    EXPECT_EQ(icon, 8);
    for (int m : {id, copy}) {
        PinUnitRecord r{};
        ASSERT_EQ(OVMapGetPinUnit(m, 1, 1, &r), 1);
        EXPECT_EQ(r.iconIndex, 9) << m;
    }
    // Both maps draw what they showed before.
    ASSERT_EQ(OVMapRefresh(id), 1);
    ASSERT_EQ(OVMapRefresh(copy), 1);
    int x = 0, y = 0, ex = 0, ey = 0;
    const PinUnitRecord station = Record(Near(0, 0));
    ASSERT_EQ(OVMapBearingToWin(copy, station.position.x, station.position.y, &x, &y), 1);
    ASSERT_EQ(OVMapBearingToWin(copy, east.position.x, east.position.y, &ex, &ey), 1);
    EXPECT_EQ(maphost::WindowPixel(w2, x, y), kMagenta);
    EXPECT_EQ(maphost::WindowPixel(w2, ex, ey), kBlue);
    const MapDot e = Win(east);
    EXPECT_EQ(Pixel(e.x, e.y), kBlue);
    // Once the copy's layer lets go of it, picture 8 (the magenta one) can go from the copy's
    // side too, and the shared unit moves down once more.
    ASSERT_EQ(OVMapDelPinLayer(copy, 5), 1);
    ASSERT_EQ(OVMapDeletePinIcon(copy, 8), 1);
    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 1, &r), 1);
    EXPECT_EQ(r.iconIndex, 8);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Pixel(e.x, e.y), kBlue);
    ASSERT_EQ(OVMapDeleteLayer(copy), 1);
    plat::DestroyWindow(w2);
}

TEST_F(PinIconTest, IconFilePictureDrawnWithItsMask) {
    // A 16 x 16 icon file: red, its left half masked out.
    plat::Dib colour = plat::Dib::Create(16, 16);
    colour.Fill(kRed);
    plat::MonoBitmap mask(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) mask.SetBit(x, y, true);
    }
    // Written from the ICO layout: directory, one entry, a 32-bit image with its AND mask.
    std::vector<std::uint8_t> f;
    auto u16 = [&](int v) { f.push_back(std::uint8_t(v)); f.push_back(std::uint8_t(v >> 8)); };
    auto u32 = [&](std::uint32_t v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); };
    const std::uint32_t imageBytes = 40 + 16 * 16 * 4 + 16 * 4;
    u16(0); u16(1); u16(1);
    f.push_back(16); f.push_back(16); f.push_back(0); f.push_back(0);
    u16(1); u16(32); u32(imageBytes); u32(22);
    u32(40); u32(16); u32(32); u16(1); u16(32); u32(0); u32(16 * 16 * 4 + 64); u32(0); u32(0);
    u32(0); u32(0);
    for (int y = 15; y >= 0; --y) {
        for (int x = 0; x < 16; ++x) u32(x < 8 ? 0 : 0xFFFF0000u);  // ARGB, opaque red
    }
    for (int y = 15; y >= 0; --y) {
        f.push_back(0xFF); f.push_back(0x00); f.push_back(0); f.push_back(0);
    }
    const std::string path = dir.path() + "/Pin.Ico";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    ASSERT_EQ(OVMapEntryPinIcon(id, path.c_str()), 8);
    ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 8), 1);
    ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
    const MapDot a = Win(Record(Near(0, 0)));
    const std::uint32_t before = Pixel(a.x - 4, a.y);
    ASSERT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Pixel(a.x + 4, a.y), kRed);
    EXPECT_EQ(Pixel(a.x - 4, a.y), before);
}

}  // namespace
