/*
 * Checks the call log of a drawing context: drawing and state calls made while it records are kept
 * in order as DcCall entries, readable as text or as fields. Each test makes a fixed series of
 * calls and compares the whole list of strings, so a missing, extra or reordered call fails.
 * Colours in the strings have red in the lowest byte, so Rgb(255, 0, 0) reads 0000ff, while the
 * same red is 0xFF0000 as a bitmap pixel.
 */
#include <gtest/gtest.h>

#include "platform/gdi.h"

using namespace plat;

namespace {
std::vector<std::string> Lines(const Dc& dc) {
    std::vector<std::string> out;
    for (const DcCall& c : dc.Log()) out.push_back(c.ToString());
    return out;
}
}  // namespace

// The fill primitive's sequence: select pen and brush, clip, draw the polygon, restore.
TEST(Recording, LogsPenBrushPolygonTextAndClip) {
    auto dc = Dc::CreateRecording(50, 50);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(dc->Recording());
    dc->SelectClipRegion(Region(Rect{0, 0, 40, 40}));
    // The pen handed back is the one the context started with, so selecting it again below logs
    // cos/solid/1/000000.
    Pen oldPen = dc->SelectPen(Pen::Geometric(PenStyle::Dash, 3, Rgb(255, 0, 0)));
    Brush oldBrush = dc->SelectBrush(Brush::Hatch(HatchStyle::DiagCross, Rgb(255, 0, 0)));
    Point tri[] = {{0, 0}, {10, 0}, {10, 10}};
    dc->Polygon(tri);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
    dc->RemoveClip();
    dc->SetTextColor(Rgb(0, 0, 255));
    dc->SetBkMode(BkMode::Transparent);
    dc->TextOut(3, 4, "1/12000");
    // Cutting off one corner leaves an L-shaped area that still reaches all four sides, so the
    // logged box stays (0,0,50,50).
    dc->ExcludeClipRect(Rect{0, 0, 10, 10});
    std::uint32_t style[] = {5, 12};
    dc->SelectPen(Pen::Geometric(PenStyle::User, 2, 0x00FF00, style));
    Point line[] = {{1, 1}, {20, 1}};
    dc->Polyline(line);

    std::vector<std::string> want = {
        "SelectClip box=(0,0,40,40)",
        "SelectPen geo/dash/3/0000ff",
        "SelectBrush hatch/diagcross/0000ff",
        "Polygon pen=geo/dash/3/0000ff brush=hatch/diagcross/0000ff fill=alt "
        "pts=(0,0)(10,0)(10,10)",
        "SelectPen cos/solid/1/000000",
        "SelectBrush solid/ffffff",
        "RemoveClip box=(0,0,50,50)",
        "SetTextColor ff0000",
        "SetBkMode transparent",
        "TextOut at=(3,4) color=ff0000 bk=none font=-12 text=1/12000",
        "ExcludeClip (0,0,10,10) box=(0,0,50,50)",
        "SelectPen geo/user{5,12}/2/00ff00",
        "Polyline pen=geo/user{5,12}/2/00ff00 pts=(1,1)(20,1)",
    };
    EXPECT_EQ(Lines(*dc), want);
    // Each entry also carries the state as fields.
    const DcCall& poly = dc->Log()[3];
    EXPECT_EQ(poly.op, DcOp::Polygon);
    EXPECT_EQ(poly.pen.width, 3);
    EXPECT_EQ(poly.brush.hatch, HatchStyle::DiagCross);
    EXPECT_EQ(poly.points.size(), 3u);
    EXPECT_EQ(dc->Log()[9].text, "1/12000");

    // The recording context draws as well.
    EXPECT_EQ(dc->Bitmap().Pixel(9, 5), 0xFF0000u);

    // Emptied before the last fill, so that an empty log at the end proves the fill was not
    // recorded.
    dc->ClearLog();
    dc->StopRecording();
    dc->FillRect(Rect{0, 0, 1, 1}, Brush::Solid(0));
    EXPECT_TRUE(dc->Log().empty());
}

// Any context can record: the map surface's context can be watched in tests.
TEST(Recording, AnyContextCanRecord) {
    auto dc = Dc::CreateMemory(Dib::Create(10, 10));
    EXPECT_FALSE(dc->Recording());
    dc->StartRecording();
    dc->SelectBrush(Brush::Solid(Rgb(1, 2, 3)));
    dc->SelectPen(Pen::Null());
    dc->SetTextColor(Rgb(0, 0, 0));
    dc->SetBkColor(Rgb(255, 255, 255));
    MonoBitmap tile(8, 8);
    // FillRect takes its own brush and leaves the selected one alone: the Rectangle after it still
    // logs solid/030201.
    dc->FillRect(Rect{0, 0, 5, 5}, Brush::Pattern(tile));
    dc->Rectangle(Rect{1, 1, 4, 4});
    dc->InvertRect(Rect{0, 0, 2, 2});
    // Source and destination are the same context; the entry names the destination rectangle, the
    // operation and the brush, but not the source position.
    dc->BitBlt(0, 0, 2, 2, *dc, 1, 1, Rop::PSDPxax);
    std::vector<std::string> want = {
        "SelectBrush solid/030201",
        "SelectPen null",
        "SetTextColor 000000",
        "SetBkColor ffffff",
        "FillRect brush=pattern/8x8 (0,0,5,5)",
        "Rectangle pen=null brush=solid/030201 (1,1,4,4)",
        "InvertRect (0,0,2,2)",
        "BitBlt (0,0,2,2) rop=00b8074a brush=solid/030201",
    };
    EXPECT_EQ(Lines(*dc), want);
}
