// The figure store through its exports: layer ids, figure ids and the result codes, records the
// store refuses, the drawing order, the arrow-head positions and the label drag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fig_fixture.h"

namespace {

using namespace figtest;

class FigStoreTest : public FigMap {
protected:
    int HitFig(int x, int y) {
        int l = 0, f = 0, part = 0;
        return OVFigHitCheck(id, x, y, &l, &f, &part, 0) ? f : 0;
    }
    int HitPart(int x, int y) {
        int l = 0, f = 0, part = 0;
        OVFigHitCheck(id, x, y, &l, &f, &part, 0);
        return part;
    }
};

TEST_F(FigStoreTest, LayerIdsCountOnAndStartAgainAfterDeleteAll) {
    EXPECT_EQ(OVFigAddLayer(id), 2);
    ASSERT_EQ(OVFigDelLayer(id, 1), 1);
    EXPECT_EQ(OVFigAddLayer(id), 3);
    EXPECT_EQ(OVFigDelLayer(id, 1), 0);
    EXPECT_EQ(OVMapGetResult(), 7003);
    EXPECT_NE(OVFigDeleteAll(id), 0);
    EXPECT_EQ(OVFigAddLayer(id), 1);
    // Unknown maps: -1 and 0, no result stored.
    OVMapGetResult();
    EXPECT_EQ(OVFigAddLayer(id + 100), -1);
    EXPECT_EQ(OVFigDelLayer(id + 100, 1), 0);
    EXPECT_EQ(OVMapGetResult(), 0);
    // The layer switches need the layer.
    EXPECT_EQ(OVFigLayerDisp(id, 9, 0), 0);
    EXPECT_EQ(OVMapGetResult(), 7003);
    EXPECT_EQ(OVFigSetHitCheckEnabled(id, 9, 0), 0);
    EXPECT_EQ(OVMapGetResult(), 7003);
}

TEST_F(FigStoreTest, FigureIdsAndKindsAreChecked) {
    FigRecord p = Polyline(0, kRedRef, {{100, 100}, {200, 100}});
    EXPECT_EQ(OVFigAddPolyline(id, layer, &p), 0);
    EXPECT_EQ(OVMapGetResult(), 7002);
    p.polyline.head.FigId = 21;
    ASSERT_EQ(OVFigAddPolyline(id, layer, &p), 1);
    EXPECT_EQ(OVFigAddPolyline(id, layer, &p), 0);  // present
    EXPECT_EQ(OVMapGetResult(), 7002);
    EXPECT_EQ(OVFigAddPolyline(id, 7, &p), 0);
    EXPECT_EQ(OVMapGetResult(), 7003);
    FigRecord q = Polyline(1, kRedRef, {{100, 200}, {200, 200}});
    ASSERT_EQ(OVFigAddPolyline(id, layer, &q), 1);
    FigRecord absent = Polyline(5, kRedRef, {{100, 200}, {200, 200}});
    EXPECT_EQ(OVFigSetPolyline(id, layer, &absent), 0);
    EXPECT_EQ(OVMapGetResult(), 7002);
    // A replace of another kind keeps the figure.
    FigRecord r = Filled(2, kRedRef, 300, 300, 400, 360);
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    FigRecord c = Circle(2, kRedRef, 100, 400, 10);
    EXPECT_EQ(OVFigSetCircle(id, layer, &c), 0);
    EXPECT_EQ(OVMapGetResult(), 7004);
    EXPECT_EQ(HitFig(350, 330), 2);
    // Ids 21 and 1 both go, in either order; a second delete finds nothing.
    ASSERT_EQ(OVFigDeleteData(id, layer, 1), 1);
    ASSERT_EQ(OVFigDeleteData(id, layer, 21), 1);
    EXPECT_EQ(OVFigDeleteData(id, layer, 21), 0);
    EXPECT_EQ(OVMapGetResult(), 7002);
    EXPECT_EQ(OVFigDeleteData(id, 7, 2), 0);
    EXPECT_EQ(OVMapGetResult(), 7003);
    EXPECT_EQ(HitFig(150, 100), 0);
}

TEST_F(FigStoreTest, BadRecordsAreRefusedAndChangeNothing) {
    FigRecord keep = Filled(1, kRedRef, 100, 100, 200, 160);
    ASSERT_EQ(OVFigAddRect(id, layer, &keep), 1);
    struct Case {
        const char* what;
        FigRecord record;
    };
    std::vector<Case> cases;
    FigRecord r = Polygon(kFigPolygon, 2, kRedRef, {{300, 300}, {400, 300}, {350, 400}});
    r.polygon.PointCount = 1 << 30;  // far past the points given
    cases.push_back({"huge count", r});
    r.polygon.PointCount = -1;
    cases.push_back({"negative count", r});
    r.polygon.PointCount = 3;
    r.polygon.Points = nullptr;
    cases.push_back({"no points", r});
    r = Polygon(kFigRect, 2, kRedRef, {{300, 300}, {400, 300}, {350, 400}});
    cases.push_back({"rect of 3 corners", r});
    for (const Case& c : cases) {
        OVMapGetResult();
        const int added = c.record.Kind == kFigRect ? OVFigAddRect(id, layer, &c.record)
                                                    : OVFigAddPolygon(id, layer, &c.record);
        EXPECT_EQ(added, 0) << c.what;
        EXPECT_EQ(OVMapGetResult(), 7001) << c.what;
        // A replace of the kept figure with the bad record leaves it as it was.
        FigRecord bad = c.record;
        bad.polygon.head.FigId = 1;
        bad.polygon.head.Kind = kFigRect;
        EXPECT_EQ(OVFigSetRect(id, layer, &bad), 0) << c.what;
        EXPECT_EQ(HitFig(150, 130), 1) << c.what;
        EXPECT_EQ(HitFig(350, 330), 0) << c.what;
    }
    EXPECT_EQ(OVFigAddRect(id, layer, nullptr), 0);
}

// A label or text that fills its 256 bytes without an end is taken with its first 255 bytes,
// as pin comments and route point comments are.
TEST_F(FigStoreTest, TextWithoutItsEndKeepsItsFirstBytes) {
    FigRecord r = Polygon(kFigPolygon, 1, kRedRef, {{300, 300}, {400, 300}, {350, 400}});
    std::memset(r.polygon.head.Detail, 'A', sizeof r.polygon.head.Detail);
    r.polygon.head.DetailVisible = 1;
    r.polygon.head.yDetailOffset = -200;  // the label's row: 100
    OVMapGetResult();
    ASSERT_EQ(OVFigAddPolygon(id, layer, &r), 1);
    EXPECT_EQ(OVMapGetResult(), 0);
    FigRecord t = Text(2, kRedRef, 320, 420, "");
    std::memset(t.text.Detail, 'B', sizeof t.text.Detail);
    ASSERT_EQ(OVFigAddString(id, layer, &t), 1);
    Redraw();
    // 255 letters make a label wider than the window: its white box runs across the row.
    EXPECT_GT(Count(0, 96, 640, 8, kWhite), 640 * 8 / 2);
    EXPECT_EQ(HitPart(5, 100), 2);
    EXPECT_EQ(HitPart(635, 100), 2);
    // The text is drawn in red across its row as well.
    EXPECT_GT(Count(0, 410, 100, 20, kRed), 20);
    EXPECT_GT(Count(540, 410, 100, 20, kRed), 20);
    EXPECT_EQ(HitFig(5, 420), 2);
    // A replace with such a record is taken too.
    std::memset(r.polygon.head.Detail, 'C', sizeof r.polygon.head.Detail);
    EXPECT_EQ(OVFigSetPolygon(id, layer, &r), 1);
}

TEST_F(FigStoreTest, EmptyPolygonAndOnePointPolyline) {
    FigRecord p{};
    ShapeHead(&p.polygon.head, kFigPolygon, 1, kRedRef);
    p.polygon.PointCount = 0;
    ASSERT_EQ(OVFigAddPolygon(id, layer, &p), 1);
    FigRecord l = Polyline(2, kRedRef, {{320, 240}});
    std::strcpy(l.polyline.head.Detail, "ONE");
    l.polyline.head.DetailVisible = 1;
    l.polyline.CommentConnectPosition = 2;
    ASSERT_EQ(OVFigAddPolyline(id, layer, &l), 1);
    Redraw();
    // The label stands on the one point.
    EXPECT_EQ(HitFig(320, 240), 2);
    EXPECT_EQ(HitPart(320, 240), 2);
    EXPECT_GT(Count(300, 230, 40, 20, kWhite), 20);
}

TEST_F(FigStoreTest, DrawingOrderMoves) {
    FigRecord a = Filled(1, kRedRef, 100, 100, 200, 160), b = Filled(2, kRedRef, 100, 100, 200, 160),
              c = Filled(3, kRedRef, 100, 100, 200, 160);
    ASSERT_EQ(OVFigAddRect(id, layer, &a), 1);
    EXPECT_EQ(OVFigMoveTop(id, layer, 1), 1);  // a single figure stays drawable
    EXPECT_EQ(OVFigMoveBottom(id, layer, 1), 1);
    EXPECT_EQ(HitFig(150, 130), 1);
    ASSERT_EQ(OVFigAddRect(id, layer, &b), 1);
    ASSERT_EQ(OVFigAddRect(id, layer, &c), 1);
    EXPECT_EQ(HitFig(150, 130), 3);
    ASSERT_EQ(OVFigMoveTop(id, layer, 1), 1);
    EXPECT_EQ(HitFig(150, 130), 1);
    ASSERT_EQ(OVFigMoveBottom(id, layer, 1), 1);
    EXPECT_EQ(HitFig(150, 130), 3);
    ASSERT_EQ(OVFigMove(id, layer, 3, 2), 1);  // order 1, 3, 2
    EXPECT_EQ(HitFig(150, 130), 2);
    ASSERT_EQ(OVFigMove(id, layer, 2, 1), 1);  // order 2, 1, 3
    EXPECT_EQ(HitFig(150, 130), 3);
    EXPECT_EQ(OVFigMove(id, layer, 9, 9), 1);  // the same id: nothing looked up
    EXPECT_EQ(OVFigMove(id, layer, 1, 9), 0);
    EXPECT_EQ(OVMapGetResult(), 7002);
    EXPECT_EQ(OVFigMove(id, layer, 9, 1), 0);
    EXPECT_EQ(OVMapGetResult(), 7002);
    EXPECT_EQ(OVFigMoveTop(id, layer, 9), 0);
    EXPECT_EQ(OVMapGetResult(), 7002);
    EXPECT_EQ(OVFigMoveBottom(id, 7, 1), 0);
    EXPECT_EQ(OVMapGetResult(), 7003);
    // Every figure is still drawn and deletable.
    Redraw();
    EXPECT_EQ(Pixel(150, 130), kRed);
    for (int f : {1, 2, 3}) EXPECT_EQ(OVFigDeleteData(id, layer, f), 1);
    EXPECT_EQ(HitFig(150, 130), 0);
}

TEST_F(FigStoreTest, ArrowCoordinatesOfTheHeadsAskedFor) {
    FigRecord r = Arrow(1, kRedRef, {{100, 240}, {400, 240}});
    r.arrow.ArrowDir = 1;
    ASSERT_EQ(OVFigAddPolylineArrow(id, layer, &r), 1);
    BearingPoint first[4], last[4];
    ASSERT_EQ(OVFigGetArrowCrd(id, layer, 1, first, last), 1);
    const BearingPoint zero = Bearing(AbsolutePoint{0, 0});
    for (const BearingPoint& b : first) {
        EXPECT_STREQ(b.x, zero.x);
        EXPECT_STREQ(b.y, zero.y);
    }
    // The head at the last point: the tip, two barbs 20 dots back, the tip (type 3).
    AbsolutePoint p[4];
    for (int i = 0; i < 4; ++i) BearingToAbs(&p[i], last[i].x, last[i].y);
    const MapDot tip = Win(p[0]), b1 = Win(p[1]), b2 = Win(p[2]);
    EXPECT_NEAR(tip.x, 400, 1);
    EXPECT_NEAR(tip.y, 240, 1);
    EXPECT_NEAR(b1.x, 400 - 17, 2);  // 20 cos 30
    EXPECT_NEAR(b2.x, 400 - 17, 2);
    EXPECT_NEAR(std::abs(b1.y - b2.y), 20, 2);  // 2 x 20 sin 30
    EXPECT_STREQ(last[3].x, last[0].x);
    // Both heads; none when the length is 0.
    r.arrow.ArrowDir = 3;
    ASSERT_EQ(OVFigSetPolylineArrow(id, layer, &r), 1);
    ASSERT_EQ(OVFigGetArrowCrd(id, layer, 1, first, last), 1);
    BearingToAbs(&p[0], first[0].x, first[0].y);
    EXPECT_NEAR(Win(p[0]).x, 100, 1);
    r.arrow.ArrowLength = 0;
    ASSERT_EQ(OVFigSetPolylineArrow(id, layer, &r), 1);
    ASSERT_EQ(OVFigGetArrowCrd(id, layer, 1, first, last), 1);
    EXPECT_STREQ(last[1].x, zero.x);
    // Not an arrow, absent, no layer.
    FigRecord l = Polyline(2, kRedRef, {{100, 100}, {200, 100}});
    ASSERT_EQ(OVFigAddPolyline(id, layer, &l), 1);
    OVMapGetResult();
    EXPECT_EQ(OVFigGetArrowCrd(id, layer, 2, first, last), 0);
    EXPECT_EQ(OVMapGetResult(), 0);
    EXPECT_EQ(OVFigGetArrowCrd(id, layer, 3, first, last), 0);
    EXPECT_EQ(OVMapGetResult(), 7002);
    EXPECT_EQ(OVFigGetArrowCrd(id, 7, 1, first, last), 0);
    EXPECT_EQ(OVMapGetResult(), 7003);
}

TEST_F(FigStoreTest, LabelDragMovesTheLabel) {
    FigRecord r = Rect(1, kRedRef, 100, 100, 200, 160);
    std::strcpy(r.polygon.head.Detail, "AB");
    r.polygon.head.DetailVisible = 1;
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    Redraw();
    ASSERT_EQ(HitPart(150, 130), 2);
    ASSERT_EQ(OVFigDetailMoveStart(id, 150, 130, layer, 1), 1);
    EXPECT_EQ(OVFigDetailMove(id, 200, 200), 1);
    EXPECT_EQ(OVFigDetailMove(id, 200, 200), 1);
    EXPECT_EQ(OVFigDetailMove(id, 250, 230), 1);
    int x = 0, y = 0;
    ASSERT_EQ(OVFigDetailMoveStop(id, 250, 230, 0, 0, &x, &y), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    Redraw();
    EXPECT_EQ(HitPart(250, 230), 2);
    EXPECT_NE(HitPart(150, 130), 2);
    EXPECT_GT(Count(235, 220, 30, 20, kWhite), 40);
    // Without a start the stop does nothing.
    EXPECT_EQ(OVFigDetailMoveStop(id, 250, 230, 0, 0, &x, &y), 0);
    // No drag of a text, a figure without a label, or a hidden layer's figure.
    FigRecord t = Text(2, kRedRef, 320, 240, "T");
    ASSERT_EQ(OVFigAddString(id, layer, &t), 1);
    EXPECT_EQ(OVFigDetailMoveStart(id, 320, 240, layer, 2), 0);
    FigRecord bare = Rect(3, kRedRef, 300, 300, 400, 360);
    ASSERT_EQ(OVFigAddRect(id, layer, &bare), 1);
    EXPECT_EQ(OVFigDetailMoveStart(id, 350, 330, layer, 3), 0);
    ASSERT_EQ(OVFigLayerDisp(id, layer, 0), 1);
    EXPECT_EQ(OVFigDetailMoveStart(id, 250, 230, layer, 1), 0);
}

// While the label is dragged its outline follows the pointer: the box as it would stand.
TEST_F(FigStoreTest, LabelDragOutlineStandsWhereTheBoxWouldGo) {
    FigRecord r = Rect(1, kRedRef, 100, 100, 200, 160);
    std::strcpy(r.polygon.head.Detail, "AB");
    r.polygon.head.DetailVisible = 1;
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    Redraw();
    // Around (250, 230), where the box goes, and 64 dots up and left of it.
    const int there = Count(215, 215, 70, 30, kBlack);
    const int aside = Count(151, 151, 70, 30, kBlack);
    ASSERT_EQ(OVFigDetailMoveStart(id, 150, 130, layer, 1), 1);
    ASSERT_EQ(OVFigDetailMove(id, 250, 230), 1);
    EXPECT_GT(Count(215, 215, 70, 30, kBlack) - there, 40);
    EXPECT_EQ(Count(151, 151, 70, 30, kBlack), aside);
    // The outline stands on the box's edges: black rows above and below the label's centre.
    int rowsAbove = 0, rowsBelow = 0;
    for (int y = 215; y < 230; ++y) rowsAbove += Count(238, y, 24, 1, kBlack) >= 20 ? 1 : 0;
    for (int y = 231; y < 245; ++y) rowsBelow += Count(238, y, 24, 1, kBlack) >= 20 ? 1 : 0;
    EXPECT_GE(rowsAbove, 1);
    EXPECT_GE(rowsBelow, 1);
    // A second move carries it on; the stop places the label there.
    ASSERT_EQ(OVFigDetailMove(id, 400, 300), 1);
    EXPECT_GT(Count(365, 285, 70, 30, kBlack), 40);
    int x = 0, y = 0;
    ASSERT_EQ(OVFigDetailMoveStop(id, 400, 300, 0, 0, &x, &y), 1);
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 170);
    Redraw();
    EXPECT_EQ(HitPart(400, 300), 2);
}

TEST_F(FigStoreTest, DragEndsWhenItsFigureOrLayerGoes) {
    FigRecord r = Rect(1, kRedRef, 100, 100, 200, 160);
    std::strcpy(r.polygon.head.Detail, "AB");
    r.polygon.head.DetailVisible = 1;
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    Redraw();
    // The figure deleted mid-way, and another one added under the same id.
    ASSERT_EQ(OVFigDetailMoveStart(id, 150, 130, layer, 1), 1);
    EXPECT_EQ(OVFigDetailMove(id, 160, 140), 1);
    ASSERT_EQ(OVFigDeleteData(id, layer, 1), 1);
    ASSERT_EQ(OVFigAddRect(id, layer, &r), 1);
    EXPECT_EQ(OVFigDetailMove(id, 170, 150), 0);
    int x = -1, y = -1;
    EXPECT_EQ(OVFigDetailMoveStop(id, 180, 160, 0, 0, &x, &y), 0);
    EXPECT_EQ(x, -1);
    Redraw();
    EXPECT_EQ(HitPart(150, 130), 2);  // the new figure's label where it was given
    // The layer deleted mid-way.
    ASSERT_EQ(OVFigDetailMoveStart(id, 150, 130, layer, 1), 1);
    ASSERT_EQ(OVFigDelLayer(id, layer), 1);
    EXPECT_EQ(OVFigDetailMoveStop(id, 180, 160, 0, 0, &x, &y), 0);
    // A replace keeps the drag: it follows the id.
    ASSERT_EQ(OVFigAddLayer(id), 2);
    ASSERT_EQ(OVFigAddRect(id, 2, &r), 1);
    Redraw();
    ASSERT_EQ(OVFigDetailMoveStart(id, 150, 130, 2, 1), 1);
    ASSERT_EQ(OVFigSetRect(id, 2, &r), 1);
    ASSERT_EQ(OVFigDetailMoveStop(id, 160, 130, 0, 0, &x, &y), 1);
    EXPECT_EQ(x, 10);
}

}  // namespace
