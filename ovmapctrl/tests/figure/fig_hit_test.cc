// The figure hit test through OVFigHitCheck: each kind inside, on its edge, just outside and on
// its label; the order of figures and layers; the switches that take figures out of the test.
#include <gtest/gtest.h>

#include <string>

#include "fig_fixture.h"

namespace {

using namespace figtest;

// Clicks window points on figures of known size and checks which part answers: 0 for none, 1 for
// the shape, 2 for its label. Most tests build one record, pass it to Replace, which empties the
// map and stores it as the sole figure, and then run a table of clicks through ExpectParts.
// Changing a record has no effect on the clicks until it is stored again, so each variation is
// followed by another Replace or a set call. The last test instead stacks figures and layers on
// the fixture's own layer and depends on the order of its steps.
struct Hit {
    int found = 0;
    int layer = 0;
    int fig = 0;
    // Starts at -1, a value no click expects, so a miss passes only if the check itself writes 0
    // here.
    int part = -1;
};

class FigHitTest : public FigMap {
protected:
    Hit Check(int x, int y, int noLabel = 0) {
        Hit h;
        h.found = OVFigHitCheck(id, x, y, &h.layer, &h.fig, &h.part, noLabel);
        return h;
    }
    // Each click of a table: the part it hits (0 none).
    void ExpectParts(const char* what, std::initializer_list<std::tuple<int, int, int>> clicks) {
        // The figure id is compared only on a hit and must be 1, so records given to Replace carry
        // that id.
        for (auto [x, y, part] : clicks) {
            const Hit h = Check(x, y);
            EXPECT_EQ(h.found, part != 0 ? 1 : 0) << what << " at " << x << "," << y;
            EXPECT_EQ(h.part, part) << what << " at " << x << "," << y;
            if (part != 0) {
                EXPECT_EQ(h.fig, 1) << what;
            }
        }
    }
    void Replace(FigRecord* r) {
        // Deleting everything also restarts the layer ids, which is why the new layer must be 1
        // and the adds below can name it outright. A failed ASSERT leaves Replace only; the
        // calling test goes on.
        ASSERT_EQ(OVFigDeleteAll(id), 1);
        ASSERT_EQ(OVFigAddLayer(id), 1);
        const int kind = r->Kind;
        int ok = 0;
        switch (kind) {
        case kFigRect: ok = OVFigAddRect(id, 1, r); break;
        case kFigCircle: ok = OVFigAddCircle(id, 1, r); break;
        case kFigPolyline: ok = OVFigAddPolyline(id, 1, r); break;
        case kFigPolygon: ok = OVFigAddPolygon(id, 1, r); break;
        case kFigString: ok = OVFigAddString(id, 1, r); break;
        case kFigPoint: ok = OVFigAddPoint(id, 1, r); break;
        case kFigPolylineArea: ok = OVFigAddPolylineArea(id, 1, r); break;
        case kFigPolylineArrow: ok = OVFigAddPolylineArrow(id, 1, r); break;
        // Any kind without a case of its own is stored as an offset line.
        default: ok = OVFigAddOffsetLine(id, 1, r); break;
        }
        ASSERT_EQ(ok, 1);
    }
};

TEST_F(FigHitTest, NoLayerOrUnknownMapIsNoHit) {
    ASSERT_EQ(OVFigDeleteAll(id), 1);
    Hit h = Check(320, 240);
    EXPECT_EQ(h.found, 0);
    EXPECT_EQ(h.part, 0);
    EXPECT_EQ(OVFigHitCheck(id + 100, 320, 240, &h.layer, &h.fig, &h.part, 0), 0);
}

TEST_F(FigHitTest, RectangleInsideEdgeOutsideAndLabel) {
    FigRecord r = Rect(1, kRedRef, 100, 100, 200, 160);
    r.polygon.head.PenWidth = 5;
    std::strcpy(r.polygon.head.Detail, "AB");
    r.polygon.head.DetailVisible = 1;
    r.polygon.head.yDetailOffset = -60;  // the label box round (150, 70)
    Replace(&r);
    // With a pen of 5 the top edge at y 100 answers on the line but not 6 dots above it, at 94;
    // the right edge at x 200 answers at 201 but not at 208. The centre is a miss because only the
    // outline counts.
    ExpectParts("unfilled rect", {{150, 130, 0}, {150, 100, 1}, {201, 130, 1}, {150, 94, 0},
                                  {208, 130, 0}, {150, 70, 2}, {150, 40, 0}});
    r.polygon.head.BrushHatch = 1;
    Replace(&r);
    ExpectParts("filled rect", {{150, 130, 1}, {110, 150, 1}, {150, 94, 0}});
}

TEST_F(FigHitTest, CircleInsideEdgeOutside) {
    // 100 m: about 57 dots at this scale.
    FigRecord r = Circle(1, kRedRef, 320, 240, 100);
    r.circle.head.PenWidth = 7;
    Replace(&r);
    // The diagonal clicks check roundness: 40 and 40 lie about 56.6 dots from the centre, on the
    // outline, while 48 and 48 lie about 67.9 away, beyond the pen.
    ExpectParts("unfilled circle", {{320, 240, 0}, {377, 240, 1}, {320, 183, 1}, {388, 240, 0},
                                    {320 + 40, 240 + 40, 1}, {320 + 48, 240 + 48, 0}});
    r.circle.head.BrushHatch = 1;
    Replace(&r);
    ExpectParts("filled circle", {{320, 240, 1}, {340, 260, 1}, {388, 240, 0}});
}

TEST_F(FigHitTest, CircleOverTheWholeViewIsHitOnlyWhenFilled) {
    // At about 57 dots per 100 m this radius is some 11,400 dots, so the outline runs far outside
    // the window and only a fill can be hit.
    FigRecord r = Circle(1, kRedRef, 320, 240, 20000);
    Replace(&r);
    ExpectParts("unfilled", {{320, 240, 0}, {5, 5, 0}, {600, 400, 0}});
    r.circle.head.BrushHatch = 1;
    Replace(&r);
    ExpectParts("filled", {{320, 240, 1}, {5, 5, 1}});
}

TEST_F(FigHitTest, PolylineWithinItsHitWidthAndLabelAtTheEnd) {
    FigRecord r = Polyline(1, kRedRef, {{100, 300}, {300, 300}, {300, 400}});
    r.polyline.MouseHitcheckWidth = 5;
    r.polyline.CommentConnectPosition = 1;  // the label at (300, 400)
    std::strcpy(r.polyline.head.Detail, "END");
    r.polyline.head.DetailVisible = 1;
    Replace(&r);
    // One dot off the line is a hit, 6 dots off is a miss. At (300, 400) line end and label
    // coincide, and the label wins.
    ExpectParts("polyline", {{200, 300, 1}, {200, 301, 1}, {200, 306, 0}, {300, 350, 1},
                             {306, 350, 0}, {200, 350, 0}, {300, 400, 2}, {100, 300, 1}});
}

TEST_F(FigHitTest, TextBoxAndPointIcon) {
    FigRecord t = Text(1, kRedRef, 320, 240, "TEXT");
    Replace(&t);
    ExpectParts("text", {{320, 240, 1}, {320, 270, 0}, {380, 240, 0}});
    t.text.Detail[0] = '\0';
    Replace(&t);
    // Without text there is no box, so even the anchor point misses.
    ExpectParts("empty text", {{320, 240, 0}});
    FigRecord p = Point(1, 2, kRedRef, 320, 240);
    Replace(&p);
    // The 16-dot box: 8 dots each way, edges included.
    const MapDot c = Win(At(320, 240));
    ExpectParts("point", {{c.x, c.y, 1}, {c.x + 8, c.y + 8, 1}, {c.x - 8, c.y - 8, 1},
                          {c.x + 9, c.y, 0}, {c.x, c.y - 9, 0}});
}

TEST_F(FigHitTest, AreaBandAndEnds) {
    // 50 m to each side: about 28 dots.
    FigRecord r = Area(1, kRedRef, 50, {{100, 240}, {500, 240}});
    r.area.head.BrushHatch = 1;
    Replace(&r);
    // 22 dots off the centre line is inside the band, 35 is outside. Beyond the first point the
    // end disc still answers 20 dots out, but not 40.
    ExpectParts("area", {{300, 240, 1}, {300, 262, 1}, {300, 218, 1}, {80, 240, 1},
                         {300, 275, 0}, {60, 240, 0}});
    // Unfilled: the outlines of the band and the discs only.
    r.area.head.BrushHatch = 0;
    Replace(&r);
    ExpectParts("unfilled area", {{300, 250, 0}});
}

TEST_F(FigHitTest, ArrowLineAndHead) {
    FigRecord r = Arrow(1, kRedRef, {{100, 240}, {400, 240}});
    r.arrow.head.BrushHatch = 1;
    Replace(&r);
    // The barbs end about 17 dots behind the tip and 10 to each side, so 10 dots back the head
    // reaches nearly 6 dots from the line: 4 off hits, 12 off misses. The same 4 dots miss at
    // mid-line and near the first point, which has no head.
    ExpectParts("arrow", {{200, 240, 1}, {200, 244, 0}, {390, 244, 1}, {390, 236, 1},
                          {390, 252, 0}, {110, 244, 0}});
    r.arrow.ArrowLength = 0;  // no heads: the line only
    Replace(&r);
    ExpectParts("no head", {{200, 240, 1}, {390, 244, 0}});
}

TEST_F(FigHitTest, OffsetLineShiftedAndOnePointNever) {
    FigRecord r = OffsetLine(1, kRedRef, 6, {{100, 240}, {400, 240}});
    Replace(&r);
    // The offset of 6 moves this left-to-right line up to y 234; the given points at y 240 no
    // longer answer.
    ExpectParts("offset line", {{200, 234, 1}, {200, 240, 0}, {200, 228, 0}});
    // A single point gives no segment to shift or hit.
    r = OffsetLine(1, kRedRef, 0, {{200, 240}});
    Replace(&r);
    ExpectParts("one point", {{200, 240, 0}});
}

TEST_F(FigHitTest, LaterFiguresAndLayersWinAndSwitchesTakeFiguresOut) {
    FigRecord a = Rect(1, kRedRef, 100, 100, 200, 160);
    a.polygon.head.BrushHatch = 1;
    std::strcpy(a.polygon.head.Detail, "A");
    a.polygon.head.DetailVisible = 1;
    // Moves the label clear of both rectangles, so shape and label can be clicked separately.
    a.polygon.head.xDetailOffset = 200;  // the label round (350, 130)
    ASSERT_EQ(OVFigAddRect(id, layer, &a), 1);
    FigRecord b = Rect(2, kRedRef, 150, 100, 250, 160);
    b.polygon.head.BrushHatch = 1;
    ASSERT_EQ(OVFigAddRect(id, layer, &b), 1);
    // x 175 lies in the overlap of a (100 to 200) and b (150 to 250), so the answer shows which is
    // on top.
    EXPECT_EQ(Check(175, 130).fig, 2);
    ASSERT_EQ(OVFigMoveTop(id, layer, 1), 1);
    EXPECT_EQ(Check(175, 130).fig, 1);
    // Another layer on top.
    const int top = OVFigAddLayer(id);
    ASSERT_EQ(top, 2);
    // Reuses figure id 1, as ids count per layer; only the layer number tells this one from a.
    FigRecord c = Rect(1, kRedRef, 170, 120, 180, 140);
    c.polygon.head.BrushHatch = 1;
    ASSERT_EQ(OVFigAddRect(id, top, &c), 1);
    Hit h = Check(175, 130);
    EXPECT_EQ(h.layer, 2);
    EXPECT_EQ(h.fig, 1);
    // The layer stays hidden for the rest of the test; otherwise c would answer the next click at
    // (175, 130).
    ASSERT_EQ(OVFigLayerDisp(id, top, 0), 1);
    EXPECT_EQ(Check(175, 130).layer, 1);
    // The hit check off: shapes are not hit, labels are.
    ASSERT_EQ(OVFigSetHitCheckEnabled(id, layer, 0), 1);
    EXPECT_EQ(Check(175, 130).found, 0);
    h = Check(350, 130);
    EXPECT_EQ(h.fig, 1);
    EXPECT_EQ(h.part, 2);
    // No labels asked for.
    EXPECT_EQ(Check(350, 130, 1).found, 0);
    ASSERT_EQ(OVFigSetHitCheckEnabled(id, layer, 1), 1);
    // x 120 is inside a only, so b cannot answer in its place here or below.
    EXPECT_EQ(Check(120, 130, 1).part, 1);
    // A scale step below the figure's, and an invisible figure.
    a.polygon.head.ShowScale = 12;
    ASSERT_EQ(OVFigSetRect(id, layer, &a), 1);
    EXPECT_EQ(Check(120, 130).found, 0);
    EXPECT_EQ(Check(350, 130).found, 0);
    // Cleared first, so that the miss below can come only from FigureVisible.
    a.polygon.head.ShowScale = 0;
    a.polygon.head.FigureVisible = 0;
    ASSERT_EQ(OVFigSetRect(id, layer, &a), 1);
    EXPECT_EQ(Check(120, 130).found, 0);
}

}  // namespace
