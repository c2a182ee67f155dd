// The line and fill primitives: pen kinds, the user dash, gap colours, the wavy line, fill
// patterns and the pen and brush codes of a fill word.
#include "../../src/draw/draw_pen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../draw_helpers.h"
#include "platform/gdi.h"

using plat::Point;

namespace {

// White reads the same in pixel order and Windows order, as does green, so only red and blue need
// a separate constant for each order.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kRed = 0x0000FF;   // Windows order
constexpr std::int32_t kBlue = 0xFF0000;  // Windows order
constexpr std::int32_t kGreen = 0x00FF00;
constexpr std::uint32_t kRedPx = 0xFF0000;  // pixel order
constexpr std::uint32_t kBluePx = 0x0000FF;
constexpr std::uint32_t kGreenPx = 0x00FF00;

// The canvas is painted white before recording starts, so the log begins empty and each test finds
// only the calls made by the primitive it exercises.
std::unique_ptr<plat::Dc> Canvas(int w, int h) {
    auto dc = plat::Dc::CreateRecording(w, h);
    dc->Bitmap().Fill(kWhite);
    dc->StartRecording();
    return dc;
}

// One row of pixels as a string: '#' for `ink`, 'g' for `gap`, '.' for anything else.
std::string Row(const plat::Dib& d, int y, int x0, int x1, std::uint32_t ink,
                std::uint32_t gap = 0x123456) {
    // The range is half open: x1 itself is not read. Ink is tested before gap, and the default gap
    // matches no colour painted where Row is called without one, so a 'g' appears only for callers
    // that pass a gap.
    std::string s;
    for (int x = x0; x < x1; ++x) {
        std::uint32_t p = d.Pixel(x, y);
        s += p == ink ? '#' : p == gap ? 'g' : '.';
    }
    return s;
}

// n dots of the user dash: 5 drawn ('#'), 12 left as `gap`.
std::string UserDash(int n, char gap) {
    std::string s;
    // The pattern repeats every 5 + 12 = 17 dots. A length of 51 is three whole periods, with
    // dashes at offsets 0-4, 17-21 and 34-38, so such a string ends in a gap.
    for (int i = 0; i < n; ++i) s += i % 17 < 5 ? '#' : gap;
    return s;
}

// The returned pointers refer to entries of the context's own log, so the context has to stay
// alive for as long as they are used.
std::vector<const plat::DcCall*> Calls(const plat::Dc& dc, plat::DcOp op) {
    return drawtest::CallsWithOp<const plat::DcCall*>(dc.Log(), op);
}

}  // namespace

// With a gap colour of -1 there is no underlay, so each kind must produce exactly one polyline.
// The three points must arrive in a single call, which lets the pen join them at the corner.
TEST(PenPolyline, PenKindsMapToGeometricPens) {
    struct Case {
        int kind;
        plat::PenStyle style;
    };
    // Kind 6 is absent because it draws computed wave points with a pen that is not geometric; the
    // wavy tests below cover it.
    const Case cases[] = {
        {1, plat::PenStyle::Solid},   {2, plat::PenStyle::Dash},       {3, plat::PenStyle::Dot},
        {4, plat::PenStyle::DashDot}, {5, plat::PenStyle::DashDotDot}, {7, plat::PenStyle::User},
    };
    for (const Case& c : cases) {
        auto dc = Canvas(100, 40);
        Point line[3] = {{10, 10}, {60, 10}, {60, 30}};
        PenPolyline(*dc, line, 3, 3, c.kind, kRed, -1);
        auto polys = Calls(*dc, plat::DcOp::Polyline);
        // This has to be an ASSERT: the next line reads polys[0], which does not exist when
        // nothing was drawn.
        ASSERT_EQ(polys.size(), 1u) << "kind " << c.kind;
        const plat::PenDesc& pen = polys[0]->pen;
        EXPECT_EQ(pen.style, c.style) << "kind " << c.kind;
        EXPECT_TRUE(pen.geometric);
        EXPECT_EQ(pen.width, 3);
        EXPECT_EQ(pen.color, plat::ColorRef(kRed));
        EXPECT_EQ(polys[0]->points, std::vector<Point>(line, line + 3));
        // Only the user pen carries its own dash lengths; the other kinds are told apart by their
        // style alone.
        if (c.kind == 7) {
            EXPECT_EQ(pen.userStyle, (std::vector<std::uint32_t>{5, 12}));
        }
    }
}

TEST(PenPolyline, UserDashIsFiveOnTwelveOffWithSquareEnds) {
    auto dc = Canvas(80, 20);
    Point line[2] = {{10, 10}, {60, 10}};
    // From x = 10 to x = 60 there are 51 dots counting both ends, so dashes fall on 10-14, 27-31
    // and 44-48, and the end point at 60 lies in a gap.
    PenPolyline(*dc, line, 2, 1, 7, kRed, -1);
    // The square end reaches half a dot before the first point; the pattern starts there.
    EXPECT_EQ(Row(dc->Bitmap(), 10, 10, 61, kRedPx), UserDash(51, '.'));
    // The row above stays white over its full width, which shows that the square ends and the
    // geometric pen do not thicken a line of width 1.
    EXPECT_EQ(Row(dc->Bitmap(), 9, 0, 80, kRedPx), std::string(80, '.'));
}

TEST(PenPolyline, GapColourShowsBetweenTheDashes) {
    auto dc = Canvas(80, 20);
    Point line[2] = {{10, 10}, {60, 10}};
    // Same geometry as the previous test, but the 12 dots between dashes must now be green instead
    // of untouched canvas.
    PenPolyline(*dc, line, 2, 1, 7, kRed, kGreen);
    EXPECT_EQ(Row(dc->Bitmap(), 10, 10, 61, kRedPx, kGreenPx), UserDash(51, 'g'));
    // The underlay is drawn first, solid, in the line's width.
    auto polys = Calls(*dc, plat::DcOp::Polyline);
    ASSERT_EQ(polys.size(), 2u);
    // The order matters: a solid underlay drawn second would cover the dashes.
    EXPECT_EQ(polys[0]->pen.style, plat::PenStyle::Solid);
    EXPECT_EQ(polys[0]->pen.color, plat::ColorRef(kGreen));
    EXPECT_EQ(polys[1]->pen.style, plat::PenStyle::User);
}

TEST(PenPolyline, UnknownKindsDrawOnlyTheGapUnderlay) {
    // These values lie just outside the range 1 to 7, on both sides, plus a negative one. The gap
    // colour is handled apart from the kind, so it still draws when the kind selects no pen.
    for (int kind : {0, 8, -1}) {
        auto dc = Canvas(40, 20);
        Point line[2] = {{5, 10}, {30, 10}};
        PenPolyline(*dc, line, 2, 1, kind, kRed, -1);
        EXPECT_TRUE(Calls(*dc, plat::DcOp::Polyline).empty()) << kind;
        // The log keeps growing on the same context, so a total of one polyline after this call
        // also confirms that the first call added none.
        PenPolyline(*dc, line, 2, 1, kind, kRed, kGreen);
        auto polys = Calls(*dc, plat::DcOp::Polyline);
        ASSERT_EQ(polys.size(), 1u) << kind;
        EXPECT_EQ(polys[0]->pen.color, plat::ColorRef(kGreen));
        // The solid underlay covers both end points: x = 5 to x = 30 is 26 dots.
        EXPECT_EQ(Row(dc->Bitmap(), 10, 5, 31, kGreenPx), std::string(26, '#'));
    }
}

// Even a valid gap colour draws no underlay here, and the whole log must stay empty, not just its
// polylines. The second call passes a null array, so the count has to be checked before a point is
// read.
TEST(PenPolyline, FewerThanTwoDotsDrawNothing) {
    auto dc = Canvas(20, 20);
    Point one[1] = {{5, 5}};
    PenPolyline(*dc, one, 1, 3, 1, kRed, kGreen);
    PenPolyline(*dc, nullptr, 0, 3, 1, kRed, kGreen);
    EXPECT_TRUE(dc->Log().empty());
}

TEST(PenPolyline, WavyLineFollowsTheWaveTableAcrossSegments) {
    // 5 dots to the right, then 30 down: the second segment goes on at phase 5.
    auto dc = Canvas(100, 100);
    Point line[3] = {{20, 10}, {25, 10}, {25, 40}};
    PenPolyline(*dc, line, 3, 1, 6, kRed, -1);
    auto polys = Calls(*dc, plat::DcOp::Polyline);
    ASSERT_EQ(polys.size(), 1u);
    // One period is 22 dots with a swing of 3 to either side; the offset returns to zero at steps
    // 0 and 11.
    const int wave[22] = {0, 1,  2,  2,  3,  3,  3,  3,  2,  2,  1,
                          0, -1, -2, -2, -3, -3, -3, -3, -2, -2, -1};
    // The polyline opens with the first point of the line itself. Step 0 has offset 0, so (20, 10)
    // then appears twice in a row.
    std::vector<Point> want{{20, 10}};
    // Along +x the offset goes down the screen (+y); along +y it goes to the left (-x).
    for (int i = 0; i < 5; ++i) want.push_back({20 + i, 10 + wave[i]});
    // The first step down is at phase 5, where the offset is 3, giving (22, 10); a phase restarted
    // at the corner would give (25, 10). The index wraps at i = 17, where the wave is back on x =
    // 25.
    for (int i = 0; i < 30; ++i) want.push_back({25 - wave[(5 + i) % 22], 10 + i});
    EXPECT_EQ(polys[0]->points, want);
    EXPECT_EQ(polys[0]->pen.style, plat::PenStyle::Solid);
    EXPECT_FALSE(polys[0]->pen.geometric);
}

TEST(PenPolyline, WavySegmentOf22DotsDrawsOneFullPeriod) {
    auto dc = Canvas(60, 30);
    // A length of 22 gives steps at x = 10 to x = 31. The end point at 32 is not a step, so its
    // column must stay free of ink.
    Point line[2] = {{10, 15}, {32, 15}};
    PenPolyline(*dc, line, 2, 1, 6, kBlue, -1);
    const plat::Dib& d = dc->Bitmap();
    // Every column of the period has ink, from 3 dots below the line to 3 above, and none
    // beyond the last step.
    int top = 30, bottom = 0;
    // The scan stops at column 30 and so does not depend on whether the pen paints the very last
    // point, at x = 31.
    for (int x = 10; x < 31; ++x) {
        bool any = false;
        for (int y = 0; y < 30; ++y) {
            if (d.Pixel(x, y) != kBluePx) continue;
            any = true;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        EXPECT_TRUE(any) << x;
    }
    // The line runs at y = 15, so the swing of 3 gives 12 and 18. Reaching both values shows that
    // the positive and the negative half of the wave were drawn.
    EXPECT_EQ(top, 12);
    EXPECT_EQ(bottom, 18);
    for (int y = 0; y < 30; ++y) EXPECT_NE(d.Pixel(32, y), kBluePx);
}

// A segment of length 0 has no direction and no steps. No polyline may be issued, not even one
// holding just the starting point.
TEST(PenPolyline, WavyLineOfEqualPointsDrawsNothing) {
    auto dc = Canvas(30, 30);
    Point line[2] = {{10, 10}, {10, 10}};
    PenPolyline(*dc, line, 2, 1, 6, kRed, -1);
    EXPECT_TRUE(Calls(*dc, plat::DcOp::Polyline).empty());
}

namespace {

// Fills a 32 x 32 square at the origin with a pattern word; red for clear bits, blue for set.
std::unique_ptr<plat::Dc> PatternSquare(std::uint16_t word) {
    auto dc = Canvas(40, 40);
    // The square spans four 8-dot tiles each way, so repetition is checked as well as the tile
    // itself. The larger canvas leaves a white margin for checking the edge.
    Point square[4] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
    FillPolygon(*dc, square, 4, word, 1, kRed, kBlue);
    return dc;
}

}  // namespace

TEST(FillPolygon, PatternsPaintSetBitsInTheFillColourAndClearBitsInThePenColour) {
    struct Case {
        std::uint16_t word;
        const char* look;
        bool (*fill)(int x, int y);  // true where the fill colour shows
    };
    const Case cases[] = {
        {0x0000, "solid", [](int, int) { return true; }},
        {0x0009, "checkerboard", [](int x, int y) { return (x + y) % 2 == 0; }},
        {0x0005, "horizontal stripes", [](int, int y) { return y % 8 < 2; }},
        {0x0006, "vertical stripes", [](int x, int) { return x % 8 < 2; }},
        {0x0002, "grid", [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
        {0x000C, "no pattern: solid", [](int, int) { return true; }},
    };
    for (const Case& c : cases) {
        auto dc = PatternSquare(c.word);
        const plat::Dib& d = dc->Bitmap();
        // Mismatches are counted and reported once per pattern, because a wrong pattern could
        // otherwise print up to 1024 failures.
        int wrong = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                std::uint32_t want = c.fill(x, y) ? kBluePx : kRedPx;
                if (d.Pixel(x, y) != want) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.look;
        // Without a pen the fill covers x = 0 to 31 only; the column of the right-hand vertices
        // stays white.
        EXPECT_EQ(d.Pixel(32, 5), kWhite) << c.look;
        // No pen outlines a pattern fill.
        auto polys = Calls(*dc, plat::DcOp::Polygon);
        ASSERT_EQ(polys.size(), 1u);
        EXPECT_EQ(polys[0]->pen.style, plat::PenStyle::Null);
    }
}

TEST(FillPolygon, PatternTilesRepeatFromTheDeviceOrigin) {
    // The rising stripes of pattern 1 at (8, 8) continue those at (0, 0).
    auto dc = Canvas(40, 40);
    Point a[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    // This corner is deliberately off the 8-dot grid. Since 19 & 7 and 11 & 7 are both 3, its
    // first dot must equal tile dot (3, 3); a pattern restarted at the polygon's corner would show
    // (0, 0) there.
    Point b[4] = {{19, 11}, {27, 11}, {27, 19}, {19, 19}};
    FillPolygon(*dc, a, 4, 1, 1, kRed, kBlue);
    FillPolygon(*dc, b, 4, 1, 1, kRed, kBlue);
    const plat::Dib& d = dc->Bitmap();
    for (int y = 11; y < 19; ++y) {
        for (int x = 19; x < 27; ++x)
            EXPECT_EQ(d.Pixel(x, y), d.Pixel(x & 7, y & 7)) << x << "," << y;
    }
    // Pattern 1 sets two neighbouring dots per row, moving left one dot per row.
    EXPECT_EQ(Row(d, 0, 0, 8, kBluePx), "......##");
    EXPECT_EQ(Row(d, 1, 0, 8, kBluePx), ".....##.");
    EXPECT_EQ(Row(d, 7, 0, 8, kBluePx), "#......#");
    // Row 11 is tile row 3, with dots 3 and 4 set. Column 19 is tile column 3, so the pair opens
    // the string.
    EXPECT_EQ(Row(d, 11, 19, 27, kBluePx), "##......");
    EXPECT_EQ(Row(d, 16, 19, 27, kBluePx), "...##...");
}

TEST(FillPolygon, PenAndBrushWordFillsSolidWithOutline) {
    auto dc = Canvas(40, 40);
    Point square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    FillPolygon(*dc, square, 4, 0x8101, 1, kRed, kBlue);
    const plat::Dib& d = dc->Bitmap();
    // The pen paints on the vertices, so the outline reaches x = 30 and y = 30 and is 21 dots
    // long, leaving 19 filled dots inside. A fill without a pen would stop one dot short on the
    // right and at the bottom.
    EXPECT_EQ(Row(d, 10, 9, 32, kRedPx), ".#####################.");
    EXPECT_EQ(Row(d, 20, 9, 32, kRedPx, kBluePx), ".#ggggggggggggggggggg#.");
    EXPECT_EQ(Row(d, 30, 9, 32, kRedPx), ".#####################.");
}

TEST(FillPolygon, BrushAndPenCodesOfTheWord) {
    struct Case {
        std::uint16_t word;
        plat::BrushKind brush;
        plat::HatchStyle hatch;
        plat::PenStyle pen;
    };
    using B = plat::BrushKind;
    using H = plat::HatchStyle;
    using P = plat::PenStyle;
    // With the top bit set, the word holds a pen code in its second hex digit and a brush code in
    // its lowest one: 0x8202 is pen 2, dash, with brush 2, a diagonal hatch. Pen codes 0 and 6
    // give no outline; brush codes 0 and 8 give no fill.
    const Case cases[] = {
        {0x8001, B::Solid, H::Horizontal, P::Null},
        {0x8202, B::Hatch, H::BDiagonal, P::Dash},
        {0x8303, B::Hatch, H::Cross, P::Dot},
        {0x8404, B::Hatch, H::DiagCross, P::DashDot},
        {0x8505, B::Hatch, H::FDiagonal, P::DashDotDot},
        {0x8606, B::Hatch, H::Horizontal, P::Null},
        {0x8107, B::Hatch, H::Vertical, P::Solid},
        {0x8180, B::Null, H::Horizontal, P::Solid},
        {0x8188, B::Null, H::Horizontal, P::Solid},
    };
    for (const Case& c : cases) {
        auto dc = Canvas(40, 40);
        Point tri[3] = {{5, 5}, {35, 5}, {20, 30}};
        FillPolygon(*dc, tri, 3, c.word, 2, kRed, kGreen);
        auto polys = Calls(*dc, plat::DcOp::Polygon);
        ASSERT_EQ(polys.size(), 1u) << std::hex << c.word;
        EXPECT_EQ(polys[0]->brush.kind, c.brush) << std::hex << c.word;
        // The hatch column is compared only for hatch brushes; its value in the other rows is not
        // read.
        if (c.brush == B::Hatch) {
            EXPECT_EQ(polys[0]->brush.hatch, c.hatch) << std::hex << c.word;
        }
        if (c.brush != B::Null) {
            EXPECT_EQ(polys[0]->brush.color, plat::ColorRef(kGreen));
        }
        EXPECT_EQ(polys[0]->pen.style, c.pen) << std::hex << c.word;
        if (c.pen != P::Null) {
            EXPECT_EQ(polys[0]->pen.width, 2);
            EXPECT_EQ(polys[0]->pen.color, plat::ColorRef(kRed));
        }
    }
}

TEST(FillPolygon, NothingToDrawAndStateRestored) {
    auto dc = Canvas(40, 40);
    // Unusual colours are set first, so that any text or background colour left behind by a fill
    // shows up in the checks at the end.
    dc->SetTextColor(0x123456);
    dc->SetBkColor(0x654321);
    Point tri[3] = {{5, 5}, {35, 5}, {20, 30}};
    FillPolygon(*dc, tri, 3, 0x8008, 1, kRed, kGreen);  // no pen, no brush
    FillPolygon(*dc, tri, 1, 0x0000, 1, kRed, kGreen);  // one dot
    EXPECT_TRUE(Calls(*dc, plat::DcOp::Polygon).empty());
    // The count of one after this pattern fill also covers the two calls above, since the log
    // keeps every call.
    FillPolygon(*dc, tri, 3, 0x0009, 1, kRed, kGreen);
    EXPECT_EQ(Calls(*dc, plat::DcOp::Polygon).size(), 1u);
    EXPECT_EQ(dc->GetTextColor(), 0x123456u);
    EXPECT_EQ(dc->GetBkColor(), 0x654321u);
    // A pattern fill draws with a Null pen, so finding a Solid one here shows that the earlier pen
    // was selected back.
    EXPECT_EQ(dc->CurrentPen().Desc().style, plat::PenStyle::Solid);
    EXPECT_EQ(dc->CurrentBrush().Desc().kind, plat::BrushKind::Solid);
}
