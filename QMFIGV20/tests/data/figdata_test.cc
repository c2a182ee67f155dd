// The figure data block of each kind as a linked map view receives it: the record's size, the
// common part, the points and the tail of the kind.
#include <gtest/gtest.h>

#include "../qmfig_fixture.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

// Figures of all eight kinds get their properties by name, are added to a control whose linked map
// view keeps the data blocks it receives, and are then compared with those blocks. The common
// values go in before the figure is added and so travel with the add; the kind-specific ones go in
// afterwards and must arrive as updates of a block the map already holds. The values passed to
// every kind differ from the initial ones, so a field that was not copied would show. The second
// test skips control and map and reads what MakeFigData returns for unowned figures.
TEST(QMFIGDataTest, CommonPartAndTailOfEveryKind) {
    LinkedCtrl l;
    auto rect = Make<C_FigRect>();
    auto circle = Make<C_FigCircle>();
    auto line = Make<C_FigPolyline>();
    auto gon = Make<C_FigPolygon>();
    auto text = Make<C_FigString>();
    auto point = Make<C_FigPoint>();
    auto area = Make<C_FigPolylineArea>();
    auto arrow = Make<C_FigPolylineArrow>();
    const std::string label(255, 'L');
    // List order matters: the control numbers figures from 1 as they are added, so adding them in
    // the order of their kinds makes the figure id equal the kind, which the loop over the blocks
    // below relies on.
    for (C_Fig* f : std::initializer_list<C_Fig*>{rect.get(), circle.get(), line.get(), gon.get(), text.get(),
                                                  point.get(), area.get(), arrow.get()}) {
        Put(f, "FigureVisible", Variant::Bool(false));
        Put(f, "BrushColor", Variant::I4(0x1000002));
        Put(f, "BrushHatch", Variant::I4(4));
        Put(f, "Detail", Text(label.c_str()));
        Put(f, "DetailVisible", Variant::Bool(false));
        Put(f, "xDetailOffset", Variant::I4(-3));
        Put(f, "yDetailOffset", Variant::I4(4));
        Put(f, "CommentLineVisible", Variant::Bool(false));
        Put(f, "PenColor", Variant::I4(-1));
        Put(f, "PenWidth", Variant::I4(300));
        Put(f, "PenStyle", Variant::I4(6));
        Put(f, "ShowScale", Variant::I4(16));
        Put(f, "SelectFlag", Variant::Bool(true));
        Put(f, "Tag", Text("not sent"));
        l.Add(f);
    }
    // From here on the figures are linked, so the map's block must follow each of these puts.
    // AreaWidth takes -40 because it has no lower limit.
    Put(circle.get(), "Radius", Variant::I4(250));
    Put(circle.get(), "CenterVisible", Variant::Bool(true));
    Put(line.get(), "CommentConnectPosition", Variant::I4(2));
    Put(line.get(), "MouseHitcheckWidth", Variant::I4(7));
    Put(text.get(), "FrameColor", Variant::I4(0x00FF00));
    Put(text.get(), "FrameVisible", Variant::Bool(false));
    Put(point.get(), "IconID", Variant::I4(3));
    Put(area.get(), "AreaWidth", Variant::I4(-40));
    Put(arrow.get(), "ArrowType", Variant::I4(4));
    Put(arrow.get(), "ArrowAngle", Variant::I4(30));
    Put(arrow.get(), "ArrowUnitType", Variant::I4(1));
    Put(arrow.get(), "ArrowLength", Variant::I4(999));
    Put(arrow.get(), "ArrowDir", Variant::I4(3));
    Call(area.get(), "AddPoint", {Text("E139.1000"), Text("N35.1000")});
    Call(area.get(), "AddPoint", {Text("E139.2000"), Text("N35.2000")});

    // Indexed by kind; entry 0 is filler. Rectangle and polygon take 320 bytes and the others add
    // a tail: 8 bytes for the circle's two values (328), 4 for the area width (324), 20 for the
    // arrow's five values (340).
    const std::size_t sizes[] = {0, 320, 328, 328, 320, 336, 336, 324, 340};
    // A rectangle sends its 4 corners even when none were set; circle, text and point send their
    // position. Line figures start empty, so the area has 2 points only because of the two
    // AddPoint calls above.
    const std::size_t points[] = {0, 4, 1, 0, 0, 1, 1, 2, 0};
    for (std::int32_t id = 1; id <= 8; ++id) {
        SCOPED_TRACE(id);
        const ReceivedBlock& r = l.map->blocks[id];
        EXPECT_EQ(r.kind, id);
        EXPECT_EQ(r.size, sizes[id]);
        EXPECT_EQ(r.size, qmv20::FigDataBlockSize(id));
        const qmv20::FigDataBlock& b = r.block;
        EXPECT_EQ(b.FigureVisible, 0);
        EXPECT_EQ(b.BrushColor, 0x1000002);
        EXPECT_EQ(b.BrushHatch, 4);
        EXPECT_EQ(std::string(b.Detail), label);
        EXPECT_EQ(b.Detail[255], '\0');
        EXPECT_EQ(b.DetailVisible, 0);
        EXPECT_EQ(b.xDetailOffset, -3);
        EXPECT_EQ(b.yDetailOffset, 4);
        EXPECT_EQ(b.CommentLineVisible, 0);
        EXPECT_EQ(b.PenColor, -1);  // "none" passed on as it is
        EXPECT_EQ(b.PenWidth, 300);
        EXPECT_EQ(b.PenStyle, 6);
        EXPECT_EQ(b.ShowScale, 16);
        EXPECT_EQ(b.SelectFlag, 1);
        EXPECT_EQ(static_cast<std::size_t>(b.PointCount), points[id]);
        EXPECT_EQ(r.points.size(), points[id]);
    }
    const auto& t = l.map->blocks;
    EXPECT_EQ(t.at(2).block.tail.circle.Radius, 250);
    EXPECT_EQ(t.at(2).block.tail.circle.CenterVisible, 1);
    EXPECT_EQ(t.at(3).block.tail.polyline.CommentConnectPosition, 2);
    EXPECT_EQ(t.at(3).block.tail.polyline.MouseHitcheckWidth, 7);
    EXPECT_NE(t.at(5).block.tail.text.Font, nullptr);
    EXPECT_EQ(t.at(5).block.tail.text.FrameColor, 0x00FF00);
    EXPECT_EQ(t.at(5).block.tail.text.FrameVisible, 0);
    EXPECT_EQ(t.at(6).block.tail.point.IconID, 3);
    EXPECT_EQ(t.at(6).block.tail.point.IconColor, -1);
    // The icon size comes with the owner: the same figure without a control reports 0 in the next
    // test.
    EXPECT_EQ(t.at(6).block.tail.point.IconWidth, 16);
    EXPECT_EQ(t.at(6).block.tail.point.IconHeight, 16);
    EXPECT_EQ(t.at(7).block.tail.area.AreaWidth, -40);
    // The coordinate text arrives as it was given to AddPoint, not padded to six decimals.
    EXPECT_STREQ(t.at(7).points[1].x, "E139.2000");
    const qmv20::FigDataArrowTail& a = t.at(8).block.tail.arrow;
    EXPECT_EQ(a.ArrowType, 4);
    EXPECT_EQ(a.ArrowAngle, 30);
    EXPECT_EQ(a.ArrowUnitType, 1);
    EXPECT_EQ(a.ArrowLength, 999);
    EXPECT_EQ(a.ArrowDir, 3);
}

// Reads the block straight from the figure, with no property set, so these are initial values.
// FrameColor -1 with FrameVisible 1 is the state of a new text figure.
TEST(QMFIGDataTest, APointWithoutOwnerHasNoIconSizeAndTheTextFigureNoFrameColour) {
    auto p = Make<C_FigPoint>();
    EXPECT_EQ(p->MakeFigData()->block.tail.point.IconWidth, 0);
    auto s = Make<C_FigString>();
    EXPECT_EQ(s->MakeFigData()->block.tail.text.FrameColor, -1);
    EXPECT_EQ(s->MakeFigData()->block.tail.text.FrameVisible, 1);
    // A bare figure has no kind to describe and yields null, so a caller must test the result
    // before using it.
    auto bare = Make<C_Fig>();
    EXPECT_EQ(bare->MakeFigData(), nullptr);
}

}  // namespace
