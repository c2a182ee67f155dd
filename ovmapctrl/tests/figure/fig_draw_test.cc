// Figures on the map, in the window's pixels: every kind where it stands with its fill, outline
// and label; the figure update from the first changed figure; no trace after a move or a delete;
// the order with the pins; a copied map; point figures after a pin picture goes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "fig_fixture.h"

namespace {

using namespace figtest;

class FigDrawTest : public FigMap {};

TEST_F(FigDrawTest, RectangleFilledOutlinedAndLabelled) {
    FigRecord r = Rect(1, kGreenRef, 100, 100, 200, 160);
    r.polygon.head.BrushHatch = 1;
    r.polygon.head.BrushColor = kRedRef;
    r.polygon.head.PenWidth = 3;
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    FigRecord l = Rect(2, kBlueRef, 300, 100, 400, 160);  // outline only, labelled
    std::strcpy(l.polygon.head.Detail, "AB");
    l.polygon.head.DetailVisible = 1;
    l.polygon.head.yDetailOffset = -60;
    ASSERT_EQ(OVFigAddRect(id, layer, &l), 1);
    Redraw();
    // Filled inside, the green outline on the edges, the map outside.
    EXPECT_EQ(Pixel(150, 130), kRed);
    EXPECT_EQ(Count(110, 110, 80, 40, kRed), 80 * 40);
    EXPECT_EQ(Pixel(150, 100), kGreen);
    EXPECT_EQ(Pixel(100, 130), kGreen);
    EXPECT_NE(Pixel(150, 95), kGreen);
    EXPECT_NE(Pixel(150, 95), kRed);
    // The unfilled one: its outline, the map inside, the label's white box with black text
    // around the point 60 dots above the centre.
    EXPECT_EQ(Pixel(350, 100), kBlue);
    EXPECT_EQ(Pixel(400, 130), kBlue);
    EXPECT_EQ(Count(310, 110, 80, 40, kBlue), 0);
    EXPECT_GT(Count(335, 60, 30, 20, kWhite), 40);
    EXPECT_GT(Count(335, 60, 30, 20, kBlack), 5);
}

TEST_F(FigDrawTest, PolygonOfThreePointsIsDrawnAndHatchedFillsOnlyItsLines) {
    FigRecord r = Polygon(kFigPolygon, 1, kBlueRef, {{100, 100}, {200, 100}, {150, 200}});
    r.polygon.head.BrushHatch = 6;  // horizontal hatch
    r.polygon.head.BrushColor = kRedRef;
    ASSERT_EQ(OVFigAddPolygon(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(150, 100), kBlue);
    const int red = Count(130, 110, 40, 40, kRed);
    EXPECT_GT(red, 40);
    EXPECT_LT(red, 40 * 40 / 2);  // a hatch, not solid
    // Two given points (three stored) make no polygon.
    FigRecord two = Polygon(kFigPolygon, 2, kGreenRef, {{300, 300}, {400, 300}});
    two.polygon.head.BrushHatch = 1;
    two.polygon.head.BrushColor = kGreenRef;
    two.polygon.head.PenWidth = 3;
    ASSERT_EQ(OVFigAddPolygon(id, layer, &two), 1);
    Redraw();
    EXPECT_EQ(Count(290, 290, 120, 20, kGreen), 0);
}

TEST_F(FigDrawTest, CircleFillOutlineAndCentreMark) {
    // 100 m at 1:6,200 is about 57 dots.
    FigRecord r = Circle(1, kBlueRef, 320, 240, 100);
    r.circle.head.BrushHatch = 1;
    r.circle.head.BrushColor = kRedRef;
    r.circle.CenterVisible = 1;
    ASSERT_EQ(OVFigAddCircle(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(320 + 30, 240), kRed);
    EXPECT_EQ(Pixel(320, 240 - 30), kRed);
    EXPECT_EQ(Pixel(320, 240), kBlack);        // the upright cross on the centre
    EXPECT_EQ(Pixel(320 - 5, 240 - 5), kRed);  // beside its arms
    EXPECT_EQ(Count(320 + 54, 237, 6, 7, kBlue) > 0, true);  // the outline near 57 dots
    EXPECT_EQ(Count(320 + 62, 230, 10, 20, kRed) + Count(320 + 62, 230, 10, 20, kBlue), 0);
    EXPECT_EQ(Count(320 - 48, 240 - 48, 5, 5, kRed), 0);  // beyond the rim on the diagonal
}

TEST_F(FigDrawTest, FilledCircleOverTheWholeViewFillsItWithoutOutline) {
    FigRecord r = Circle(1, kBlueRef, 320, 240, 20000);
    r.circle.head.BrushHatch = 1;
    r.circle.head.BrushColor = kRedRef;
    r.circle.head.PenWidth = 5;
    ASSERT_EQ(OVFigAddCircle(id, layer, &r), 1);
    Redraw();
    // (The scale bar and direction mark stand over the corners.)
    EXPECT_EQ(Count(0, 100, 640, 280, kRed), 640 * 280);
    EXPECT_EQ(Count(0, 0, 640, 480, kBlue), 0);
    // Unfilled, nothing is drawn.
    r.circle.head.BrushHatch = 0;
    ASSERT_EQ(OVFigSetCircle(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Count(0, 0, 640, 480, kRed) + Count(0, 0, 640, 480, kBlue), 0);
}

TEST_F(FigDrawTest, PolylineWithItsLabelAtTheMiddle) {
    FigRecord r = Polyline(1, kRedRef, {{100, 300}, {300, 300}, {300, 400}});
    r.polyline.head.PenWidth = 3;
    r.polyline.CommentConnectPosition = 2;  // the anchor 150 dots along: (250, 300)
    std::strcpy(r.polyline.head.Detail, "MID");
    r.polyline.head.DetailVisible = 1;
    r.polyline.head.yDetailOffset = -40;
    ASSERT_EQ(OVFigAddPolyline(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(150, 300), kRed);
    EXPECT_EQ(Pixel(300, 350), kRed);
    EXPECT_NE(Pixel(200, 350), kRed);
    EXPECT_GT(Count(235, 250, 30, 20, kWhite), 40);
    EXPECT_EQ(Count(135, 250, 30, 20, kWhite) > 40 && Pixel(150, 260) == kWhite, false);
}

TEST_F(FigDrawTest, TextFramedInItsColours) {
    FigRecord r = Text(1, kRedRef, 320, 240, "TEXT");
    r.text.FrameColor = kGreenRef;
    r.text.FrameVisible = 1;
    ASSERT_EQ(OVFigAddString(id, layer, &r), 1);
    Redraw();
    EXPECT_GT(Count(290, 225, 60, 30, kRed), 20);
    EXPECT_GT(Count(290, 225, 60, 30, kGreen), 50);
    // No frame colour: the text only.
    r.text.FrameColor = -1;
    ASSERT_EQ(OVFigSetString(id, layer, &r), 1);
    Redraw();
    EXPECT_GT(Count(290, 225, 60, 30, kRed), 20);
    EXPECT_EQ(Count(290, 225, 60, 30, kGreen), 0);
}

TEST_F(FigDrawTest, PointShowsItsPinPictureOrOnlyItsLabel) {
    FigRecord r = Point(1, 2, kRedRef, 320, 240);  // the filled square
    ASSERT_EQ(OVFigAddPoint(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Count(314, 234, 12, 12, kRed), 12 * 12);
    EXPECT_EQ(Count(300, 220, 40, 40, kRed), 12 * 12);
    // An unregistered picture is refused; -1 draws none but the label.
    r.point.IconIndex = 12;
    EXPECT_EQ(OVFigSetPoint(id, layer, &r), 0);
    EXPECT_EQ(OVMapGetResult(), 7005);
    r.point.IconIndex = -1;
    std::strcpy(r.point.Detail, "P");
    r.point.DetailVisible = 1;
    ASSERT_EQ(OVFigSetPoint(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Count(300, 220, 40, 40, kRed), 0);
    EXPECT_GT(Count(310, 230, 20, 20, kWhite), 20);
}

TEST_F(FigDrawTest, AreaIsABandAroundItsLineOnlyWhenFilled) {
    // 50 m each side: about 28 dots.
    FigRecord r = Area(1, kBlueRef, 50, {{100, 240}, {500, 240}});
    r.area.head.BrushHatch = 1;
    r.area.head.BrushColor = kRedRef;
    ASSERT_EQ(OVFigAddPolylineArea(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(300, 240), kBlue);  // the centre line
    EXPECT_EQ(Pixel(300, 220), kRed);
    EXPECT_EQ(Pixel(300, 260), kRed);
    EXPECT_EQ(Pixel(80, 240), kRed);  // the disc round the end
    EXPECT_NE(Pixel(300, 200), kRed);
    r.area.head.BrushHatch = 0;
    ASSERT_EQ(OVFigSetPolylineArea(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(300, 240), kBlue);
    EXPECT_EQ(Count(100, 200, 400, 30, kRed), 0);
}

TEST_F(FigDrawTest, ArrowHeadAtTheLastPoint) {
    FigRecord r = Arrow(1, kBlueRef, {{100, 240}, {400, 240}});
    r.arrow.head.BrushHatch = 1;
    r.arrow.head.BrushColor = kRedRef;
    ASSERT_EQ(OVFigAddPolylineArrow(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(200, 240), kBlue);
    // A filled triangle 20 dots back from the tip, barbs 30 degrees off the shaft.
    EXPECT_EQ(Pixel(390, 243), kRed);
    EXPECT_EQ(Pixel(390, 237), kRed);
    EXPECT_NE(Pixel(390, 250), kRed);
    EXPECT_EQ(Count(90, 225, 30, 30, kRed), 0);  // no head at the first point
    r.arrow.ArrowDir = 3;
    ASSERT_EQ(OVFigSetPolylineArrow(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(110, 243), kRed);
}

TEST_F(FigDrawTest, OffsetLineShiftedLeftOfItsTravelWithItsHead) {
    FigRecord r = OffsetLine(1, kRedRef, 6, {{100, 240}, {400, 240}});
    r.offsetLine.EndArrow = 1;
    ASSERT_EQ(OVFigAddOffsetLine(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(200, 234), kRed);  // 6 dots up: left of eastward travel
    EXPECT_NE(Pixel(200, 240), kRed);
    // The head: a triangle at the (shifted) end, 9 dots long.
    EXPECT_GT(Count(389, 225, 12, 12, kRed), 20);
    // Travelling west the line lies below.
    r = OffsetLine(1, kRedRef, 6, {{400, 300}, {100, 300}});
    ASSERT_EQ(OVFigSetOffsetLine(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(200, 306), kRed);
    EXPECT_NE(Pixel(200, 300), kRed);
    EXPECT_NE(Pixel(200, 234), kRed);
}

TEST_F(FigDrawTest, OffsetLineLabelBesideItsMiddle) {
    FigRecord r = OffsetLine(1, kRedRef, 0, {{100, 240}, {400, 240}});
    r.offsetLine.CommentConnectPosition = 2;
    r.offsetLine.LabelOnLine = 1;
    std::strcpy(r.offsetLine.head.Detail, "MID");
    r.offsetLine.head.DetailVisible = 1;
    r.offsetLine.head.yDetailOffset = 60;
    ASSERT_EQ(OVFigAddOffsetLine(id, layer, &r), 1);
    int l = 0, f = 0, part = 0;
    // Until it is drawn the line has no label anchor: neither at its middle nor at its start.
    ASSERT_EQ(OVFigHitCheck(id, 250, 300, &l, &f, &part, 0), 0);
    ASSERT_EQ(OVFigHitCheck(id, 100, 300, &l, &f, &part, 0), 0);
    EXPECT_EQ(OVFigDetailMoveStart(id, 100, 300, layer, 1), 0);
    Redraw();
    // Blue text 8 dots above the middle, on no box; the label 60 dots below the middle.
    EXPECT_GT(Count(230, 220, 40, 16, kBlue), 5);
    EXPECT_EQ(Count(230, 220, 40, 16, kWhite), 0);
    EXPECT_GT(Count(235, 290, 30, 20, kWhite), 40);
    ASSERT_EQ(OVFigHitCheck(id, 250, 300, &l, &f, &part, 0), 1);
    EXPECT_EQ(part, 2);
}

// A line whose middle lies outside the view puts no label at its start.
TEST_F(FigDrawTest, OffsetLineLabelOfAMiddleOutsideTheViewIsNotDrawn) {
    const int white = Count(300, 230, 40, 20, kWhite);
    // 540 + 920 + 900 dots: the middle lies 640 dots along the second stretch, above the view.
    FigRecord r = OffsetLine(1, kRedRef, 0, {{320, 240}, {320, -300}, {-600, -300}, {-600, -1200}});
    r.offsetLine.CommentConnectPosition = 2;
    std::strcpy(r.offsetLine.head.Detail, "MID");
    r.offsetLine.head.DetailVisible = 1;
    ASSERT_EQ(OVFigAddOffsetLine(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(320, 200), kRed);  // the line is there
    EXPECT_LE(Count(300, 230, 40, 20, kWhite), white);
    int l = 0, f = 0, part = 0;
    EXPECT_EQ(OVFigHitCheck(id, 330, 240, &l, &f, &part, 0), 0);
    EXPECT_EQ(OVFigDetailMoveStart(id, 320, 240, layer, 1), 0);
}

TEST_F(FigDrawTest, OutlinedOffsetLineIsBlackWithTheColourInside) {
    FigRecord r = OffsetLine(1, kRedRef, 0, {{100, 240}, {400, 240}});
    r.offsetLine.OutlinedLine = 1;
    r.offsetLine.head.PenWidth = 5;
    ASSERT_EQ(OVFigAddOffsetLine(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(200, 240), kRed);
    EXPECT_EQ(Pixel(200, 238), kBlack);
    EXPECT_EQ(Pixel(200, 242), kBlack);
}

TEST_F(FigDrawTest, SelectedRectangleIsDarkened) {
    FigRecord r = Filled(1, 0x00FF8040, 100, 100, 200, 160);
    r.polygon.head.SelectFlag = 1;
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(150, 130), 0x00007Fu);  // red 0x40 and green 0x80 gone, blue 0xFF to 0x7F
}

TEST_F(FigDrawTest, ScaleAndVisibilityDecideWhatIsDrawn) {
    FigRecord r = Filled(1, kRedRef, 100, 100, 200, 160);
    r.polygon.head.ShowScale = 12;  // the view is at step 11
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Count(100, 100, 100, 60, kRed), 0);
    r.polygon.head.ShowScale = 11;
    ASSERT_EQ(OVFigSetRect(id, layer, &r), 1);
    Redraw();
    EXPECT_EQ(Pixel(150, 130), kRed);
    ASSERT_EQ(OVFigLayerDisp(id, layer, 0), 1);
    Redraw();
    EXPECT_EQ(Count(100, 100, 100, 60, kRed), 0);
}

TEST_F(FigDrawTest, FigureUpdateDrawsFromTheFirstChangedFigure) {
    FigRecord a = Filled(1, kRedRef, 100, 100, 200, 160);
    ASSERT_EQ(OVFigAddRect(id, layer, &a), 1);
    Redraw();
    // Nothing changed: nothing drawn (paint red over the figure to see it is left alone).
    inst->surface.dc->FillRect(plat::Rect{0, 0, 2000, 2000}, plat::Brush::Solid(0x00FF00));
    FigureUpdate();
    // The update drew over the current image: the green stays where no figure changed.
    EXPECT_EQ(Pixel(150, 130), kGreen);
    // A new figure is drawn by the update, over the current image.
    FigRecord b = Filled(2, kBlueRef, 300, 100, 400, 160);
    ASSERT_EQ(OVFigAddRect(id, layer, &b), 1);
    FigureUpdate();
    EXPECT_EQ(Pixel(350, 130), kBlue);
    EXPECT_EQ(Pixel(150, 130), kGreen);
}

TEST_F(FigDrawTest, UpdateAfterAMoveOrDeleteLeavesNoTrace) {
    FigRecord a = Filled(1, kRedRef, 100, 100, 200, 160);
    ASSERT_EQ(OVFigAddRect(id, layer, &a), 1);
    Redraw();
    ASSERT_EQ(Pixel(150, 130), kRed);
    // Moved: replaced at another place.
    FigRecord moved = Filled(1, kRedRef, 300, 300, 400, 360);
    ASSERT_EQ(OVFigSetRect(id, layer, &moved), 1);
    FigureUpdate();
    EXPECT_EQ(Count(100, 100, 101, 61, kRed), 0);
    EXPECT_EQ(Pixel(350, 330), kRed);
    // Deleted.
    ASSERT_EQ(OVFigDeleteData(id, layer, 1), 1);
    FigureUpdate();
    EXPECT_EQ(Count(0, 0, 640, 480, kRed), 0);
    // A layer hidden, and a figure moved beneath another.
    ASSERT_EQ(OVFigAddRect(id, layer, &a), 1);
    FigRecord b = Filled(2, kBlueRef, 150, 100, 250, 160);
    ASSERT_EQ(OVFigAddRect(id, layer, &b), 1);
    FigureUpdate();
    EXPECT_EQ(Pixel(175, 130), kBlue);
    ASSERT_EQ(OVFigMoveBottom(id, layer, 1), 1);
    ASSERT_EQ(OVFigMoveBottom(id, layer, 2), 1);
    FigureUpdate();
    EXPECT_EQ(Pixel(175, 130), kRed);
    ASSERT_EQ(OVFigLayerDisp(id, layer, 0), 1);
    FigureUpdate();
    EXPECT_EQ(Count(0, 0, 640, 480, kRed) + Count(0, 0, 640, 480, kBlue), 0);
}

TEST_F(FigDrawTest, PinsAboveOrBelowTheFiguresAsTheLayerSwitchSays) {
    FigRecord a = Filled(1, kBlueRef, 300, 220, 340, 260);
    ASSERT_EQ(OVFigAddRect(id, layer, &a), 1);
    ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 2), 1);  // the filled square picture
    PinUnitRecord u{};
    u.position = Bearing(At(320, 240));
    u.penColour = u.brushColour = -1;
    u.iconColour = kRedRef;
    u.iconIndex = -1;
    ASSERT_EQ(OVMapAddPinUnit(id, 1, 1, &u), 1);
    ASSERT_EQ(OVMapLayerAbove(id, 0), 1);
    Redraw();
    EXPECT_EQ(Pixel(320, 240), kBlue);  // the figures over the pins
    ASSERT_EQ(OVMapLayerAbove(id, 1), 1);
    Redraw();
    EXPECT_EQ(Pixel(320, 240), kRed);  // the pins over the figures
    EXPECT_EQ(Pixel(305, 240), kBlue);
    // A figure update keeps the order: the pins drawn again over the figures.
    FigRecord b = Filled(2, kGreenRef, 310, 230, 330, 250);
    ASSERT_EQ(OVFigAddRect(id, layer, &b), 1);
    FigureUpdate();
    EXPECT_EQ(Pixel(320, 240), kRed);
    EXPECT_EQ(Pixel(312, 232), kGreen);
}

TEST_F(FigDrawTest, CopiedMapShowsTheFiguresWhicheverMapGoesFirst) {
    FigRecord a = Filled(1, kRedRef, 100, 100, 200, 160);
    ASSERT_EQ(OVFigAddRect(id, layer, &a), 1);
    for (int sourceFirst = 0; sourceFirst < 2; ++sourceFirst) {
        const plat::HWND w2 = maphost::OpenPlainHost("FigCopy", 640, 480);
        const int copy = OVMapCopyWindow(w2, id);
        ASSERT_GT(copy, 0);
        ASSERT_EQ(OVMapRefresh(copy), 1);
        EXPECT_EQ(maphost::WindowPixel(w2, 150, 130), kRed);
        // A figure added through the copy shows in the source.
        FigRecord b = Filled(2, kBlueRef, 300, 100, 400, 160);
        ASSERT_EQ(OVFigAddRect(copy, layer, &b), 1);
        Redraw();
        EXPECT_EQ(Pixel(350, 130), kBlue);
        ASSERT_EQ(OVFigDeleteData(id, layer, 2), 1);
        if (sourceFirst) {
            ASSERT_EQ(OVMapDeleteLayer(id), 1);
            ASSERT_EQ(OVMapRefresh(copy), 1);
            EXPECT_EQ(maphost::WindowPixel(w2, 150, 130), kRed);
            EXPECT_NE(maphost::WindowPixel(w2, 350, 130), kBlue);
            ASSERT_EQ(OVMapDeleteLayer(copy), 1);
        } else {
            ASSERT_EQ(OVMapDeleteLayer(copy), 1);
            Redraw();
            EXPECT_EQ(Pixel(150, 130), kRed);
        }
        plat::DestroyWindow(w2);
    }
}

TEST_F(FigDrawTest, DeletingAPinPictureRenumbersPointFigures) {
    // Two registered bitmaps: 8 a blank white one, 9 the filled square.
    plat::Dib blank = plat::Dib::Create(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) blank.SetPixel(x, y, kWhite);
    }
    plat::Dib square = plat::Dib::Create(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) square.SetPixel(x, y, x >= 2 && x < 14 && y >= 2 && y < 14 ? kBlack : kWhite);
    }
    ASSERT_EQ(OVMapEntryPinBitmapHandle(id, &blank), 8);
    ASSERT_EQ(OVMapEntryPinBitmapHandle(id, &square), 9);
    FigRecord p = Point(1, 9, kRedRef, 320, 240);
    ASSERT_EQ(OVFigAddPoint(id, layer, &p), 1);
    Redraw();
    EXPECT_EQ(Count(300, 220, 40, 40, kRed), 12 * 12);
    // Picture 9 is in use by the point: it stays.
    EXPECT_EQ(OVMapDeletePinIcon(id, 9), 0);
    // Picture 8 goes: the point's picture is now 9 - 1 and it still shows the square.
    ASSERT_EQ(OVMapDeletePinIcon(id, 8), 1);
    Redraw();
    EXPECT_EQ(Count(300, 220, 40, 40, kRed), 12 * 12);
    EXPECT_EQ(OVMapDeletePinIcon(id, 8), 0);
}

// A label moved to the ends of the coordinate range lies far outside the window: the figure is
// drawn, no box or text shows, and a leader line (mode 1) leaves the anchor toward the label,
// clipped to the window. Nothing else in the window changes.
TEST_F(FigDrawTest, LabelOffsetsAtTheEndsOfTheRangeDrawNoBox) {
    FigRecord r = Filled(1, kRedRef, 300, 220, 340, 260);  // the label's anchor: (320, 240)
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    Redraw();
    auto snapshot = [this] {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(maphost::WindowPixels(window, &px, &w, &h));
        EXPECT_EQ(w, 640);
        return px;
    };
    const std::vector<std::uint32_t> plain = snapshot();
    constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    struct Case {
        std::int32_t dx, dy;
        int sx, sy;  // the side of the anchor the leader line runs to (-1, 0, 1)
    } cases[] = {
        {kMax, kMax, 1, 1}, {kMin, kMin, -1, -1}, {kMax, kMin, 1, -1},
        {kMin, kMax, -1, 1}, {kMax, 0, 1, 0},     {0, kMin, 0, -1},
    };
    std::strcpy(r.polygon.head.Detail, "FAR");
    r.polygon.head.DetailVisible = 1;
    for (const Case& k : cases) {
        for (std::int32_t line : {0, 1}) {
            SCOPED_TRACE(testing::Message() << k.dx << "," << k.dy << " line " << line);
            r.polygon.head.xDetailOffset = k.dx;
            r.polygon.head.yDetailOffset = k.dy;
            r.polygon.head.CommentLineVisible = line;
            ASSERT_EQ(OVFigSetRect(id, layer, &r), 1);
            Redraw();
            const std::vector<std::uint32_t> now = snapshot();
            ASSERT_EQ(now.size(), plain.size());
            int changed = 0, astray = 0;
            for (std::size_t i = 0; i < now.size(); ++i) {
                if (now[i] == plain[i]) continue;
                ++changed;
                const int x = int(i % 640) - 320, y = int(i / 640) - 240;
                // On the leader line: beside the anchor on the side of the label.
                const bool side = (k.sx == 0 ? std::abs(x) <= 1 : x * k.sx >= -1) &&
                                  (k.sy == 0 ? std::abs(y) <= 1 : y * k.sy >= -1);
                if (!side || now[i] != 0x000033) ++astray;
            }
            EXPECT_EQ(astray, 0);
            if (line == 0) {
                EXPECT_EQ(changed, 0);
            } else {
                EXPECT_GT(changed, 150);  // the line reaches the window's edge
            }
        }
    }
    // A label near its figure still shows after them.
    r.polygon.head.xDetailOffset = 0;
    r.polygon.head.yDetailOffset = -60;
    r.polygon.head.CommentLineVisible = 0;
    ASSERT_EQ(OVFigSetRect(id, layer, &r), 1);
    Redraw();
    EXPECT_GT(Count(300, 170, 40, 20, kWhite), 40);
}

}  // namespace
