// The map view linked to a figure control (a stand-in built from the figure control's side of the
// link): figures of every kind pushed at the link and drawn, replaced with each redraw mode,
// moved, hidden and deleted, seen in the window's pixels; palette colours; clicks on figures
// and labels handed to the figure control; link errors and a failed link giving its layer
// back; records refused; the arrow heads written into the caller's buffer; unlink and destroy
// in either order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "link_standins.h"
#include "ovmapctrl/figure.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "ovmapctrl/style.h"
#include "platform/gdi_objects.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/figdata.h"
#include "qmv20/qmv20ctrl.h"

namespace {

using namespace plat;
using linktest::CallMap;
using linktest::FigBlock;
using linktest::FigCtrlStandIn;
using linktest::StandInFigure;
using qmv20::FigDataBlock;

// The window pixel of a COLORREF (0x00BBGGRR).
std::uint32_t Px(std::uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

class QMV20FigLinkTest : public linktest::LinkFixture<FigCtrlStandIn> {
protected:
    QMV20FigLinkTest() : LinkFixture("qmv20figlink") {}

    BearingPoint At(int x, int y) {
        BearingPoint b{};
        EXPECT_EQ(OVMapWinToBearing(id, x, y, b.x, b.y), 1);
        return b;
    }
    std::vector<BearingPoint> Pts(std::initializer_list<Point> ps) {
        std::vector<BearingPoint> v;
        for (Point p : ps) v.push_back(At(p.x, p.y));
        return v;
    }
    // A figure with a solid pen and, for the kinds with one, a solid brush of one colour.
    StandInFigure Figure(std::int32_t figId, std::int32_t type, std::int32_t colour,
                         std::initializer_list<Point> ps) {
        StandInFigure f;
        f.id = figId;
        f.type = type;
        FigDataBlock& b = f.block;
        b.FigureVisible = 1;
        b.BrushColor = colour;
        b.BrushHatch = 1;
        b.PenColor = colour;
        b.PenWidth = 3;
        b.PenStyle = 1;
        f.points = Pts(ps);
        return f;
    }
    // One figure of each kind, each in its own part of the 400 x 300 window.
    std::vector<StandInFigure> EveryKind() {
        std::vector<StandInFigure> v;
        v.push_back(Figure(1, kFigRect, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}));
        StandInFigure circle = Figure(2, kFigCircle, 0x00FF00, {{160, 60}});
        circle.block.tail.circle.Radius = 100;
        v.push_back(circle);
        StandInFigure line = Figure(3, kFigPolyline, 0xFF0000, {{240, 60}, {340, 60}});
        line.block.tail.polyline.MouseHitcheckWidth = 5;
        v.push_back(line);
        v.push_back(Figure(4, kFigPolygon, 0x00FFFF, {{40, 140}, {80, 140}, {80, 180}, {40, 180}}));
        StandInFigure text = Figure(5, kFigString, 0xFF00FF, {{160, 160}});
        std::strcpy(text.block.Detail, "WWWW");
        text.block.tail.text.FrameColor = -1;
        v.push_back(text);
        StandInFigure point = Figure(6, kFigPoint, 0, {{260, 160}});
        point.block.tail.point.IconID = 1;
        point.block.tail.point.IconColor = -1;
        point.block.tail.point.IconWidth = 16;
        point.block.tail.point.IconHeight = 16;
        v.push_back(point);
        StandInFigure area = Figure(7, kFigPolylineArea, 0xFFFF00, {{40, 240}, {140, 240}});
        area.block.tail.area.AreaWidth = 20;
        v.push_back(area);
        StandInFigure arrow = Figure(8, kFigPolylineArrow, 0x800080, {{200, 240}, {340, 240}});
        arrow.block.tail.arrow.ArrowType = 0;
        arrow.block.tail.arrow.ArrowAngle = 30;
        arrow.block.tail.arrow.ArrowLength = 10;
        arrow.block.tail.arrow.ArrowDir = 1;
        v.push_back(arrow);
        return v;
    }
    void Link() {
        if (!fig) fig = FigCtrlStandIn::Make();
        c.Call("AddLinkLayer", {Variant::Dispatch(fig.get())});
    }
    std::uint32_t Pixel(int x, int y) {
        c.Repaint();
        return c.Snapshot().Pixel(x, y) & 0xFFFFFF;
    }
    // Pixels of a colour in the box of half side r round a point.
    int CountAround(std::uint32_t px, int cx, int cy, int r) {
        const Dib shot = c.Snapshot();
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) n += (shot.Pixel(x, y) & 0xFFFFFF) == px ? 1 : 0;
        return n;
    }
    int ChangedAround(int cx, int cy, int r) {
        const Dib shot = c.Snapshot();
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) n += shot.Pixel(x, y) != before.Pixel(x, y) ? 1 : 0;
        return n;
    }

    ComPtr<FigCtrlStandIn>& fig = standIn;
};

TEST_F(QMV20FigLinkTest, FiguresOfEveryKindArePushedAtTheLinkAndDrawn) {
    fig = FigCtrlStandIn::Make();
    for (const StandInFigure& f : EveryKind()) fig->Add(f);  // not linked yet: nothing sent
    EXPECT_TRUE(fig->results.empty());
    ASSERT_NO_THROW(Link());
    EXPECT_EQ(Joined(fig->log), "LinkMap SetLayerID(1)");
    EXPECT_EQ(Joined(fig->results), "1 1 1 1 1 1 1 1 1 1");  // 8 figures, visibility, action
    c.Repaint();

    EXPECT_EQ(Pixel(60, 60), Px(0x0000FF)) << "rect";
    EXPECT_EQ(Pixel(163, 63), Px(0x00FF00)) << "circle";
    EXPECT_EQ(Pixel(290, 60), Px(0xFF0000)) << "polyline";
    EXPECT_EQ(Pixel(60, 160), Px(0x00FFFF)) << "polygon";
    EXPECT_GT(CountAround(Px(0xFF00FF), 160, 160, 30), 10) << "string";
    EXPECT_GT(ChangedAround(260, 160, 8), 20) << "point";
    EXPECT_EQ(Pixel(90, 240), Px(0xFFFF00)) << "area";
    EXPECT_GT(CountAround(Px(0xFFFF00), 90, 240, 12), 40) << "area is wide";
    EXPECT_EQ(Pixel(260, 240), Px(0x800080)) << "arrow";
    // Nothing where no figure is.
    EXPECT_EQ(c.Snapshot().Pixel(200, 110), before.Pixel(200, 110));
}

TEST_F(QMV20FigLinkTest, ReplacedMovedHiddenAndDeletedFigures) {
    ASSERT_NO_THROW(Link());
    fig->results.clear();
    fig->Add(Figure(1, kFigRect, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}));
    ASSERT_EQ(Pixel(60, 60), Px(0x0000FF));

    // Mode -1 changes the figure without a redraw; mode 0 redraws the overlays, 1 the figures.
    fig->Set(Figure(1, kFigRect, 0x00FF00, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}), -1);
    EXPECT_EQ(Pixel(60, 60), Px(0x0000FF));
    fig->Set(Figure(1, kFigRect, 0x00FF00, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}), 0);
    EXPECT_EQ(Pixel(60, 60), Px(0x00FF00));
    fig->Set(Figure(1, kFigRect, 0xFF0000, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}), 1);
    EXPECT_EQ(Pixel(60, 60), Px(0xFF0000));
    // A replace with another kind is the engine's failure.
    fig->Set(Figure(1, kFigPolygon, 0x00FF00, {{40, 40}, {40, 80}, {80, 80}}), 0);
    EXPECT_EQ(Pixel(60, 60), Px(0xFF0000));
    EXPECT_EQ(Joined(fig->results), "1 1 1 1 0");

    // Two overlapping figures: the later one on top until the order changes.
    fig->Add(Figure(2, kFigRect, 0x00FFFF, {{60, 60}, {60, 100}, {100, 100}, {100, 60}}));
    EXPECT_EQ(Pixel(70, 70), Px(0x00FFFF));
    const Variant layer = Variant::I4(fig->links[0].layer);
    EXPECT_TRUE(c.Call("MoveFigdataTop", {layer, Variant::I4(1)}).ToBool().value());
    EXPECT_EQ(Pixel(70, 70), Px(0xFF0000));
    EXPECT_TRUE(c.Call("MoveFigdataBottom", {layer, Variant::I4(1)}).ToBool().value());
    EXPECT_EQ(Pixel(70, 70), Px(0x00FFFF));
    EXPECT_TRUE(c.Call("MoveFigdata", {layer, Variant::I4(2), Variant::I4(1)}).ToBool().value());
    EXPECT_EQ(Pixel(70, 70), Px(0xFF0000));
    EXPECT_FALSE(c.Call("MoveFigdataTop", {layer, Variant::I4(9)}).ToBool().value());

    // The layer hidden and shown.
    fig->SetInMapVisible(false);
    EXPECT_EQ(Pixel(70, 70), before.Pixel(70, 70) & 0xFFFFFF);
    fig->SetInMapVisible(true);
    EXPECT_EQ(Pixel(70, 70), Px(0xFF0000));

    // Deleted: the map shows again where the figures were; a second delete fails.
    fig->results.clear();
    fig->Remove(1);
    fig->Remove(2);
    fig->Remove(2);
    EXPECT_EQ(Joined(fig->results), "1 1 0");
    EXPECT_EQ(Pixel(60, 60), before.Pixel(60, 60) & 0xFFFFFF);
    EXPECT_EQ(Pixel(90, 90), before.Pixel(90, 90) & 0xFFFFFF);
}

TEST_F(QMV20FigLinkTest, PaletteColoursAndTheFrameWithoutColour) {
    ASSERT_NO_THROW(Link());
    StandInFigure f = Figure(1, kFigPolygon, 0x01000005, {{40, 40}, {40, 80}, {80, 80}, {80, 40}});
    f.block.PenColor = 0x01000010;
    fig->Add(f);
    c.Repaint();
    const std::uint32_t brush = std::uint32_t(OVMapGetPalColor(id, 6)) & 0xFFFFFF;
    const std::uint32_t pen = std::uint32_t(OVMapGetPalColor(id, 17)) & 0xFFFFFF;
    ASSERT_NE(brush, pen);
    EXPECT_EQ(Pixel(60, 60), brush);
    EXPECT_EQ(Pixel(40, 60), pen);

    // A text whose frame colour has bit 31 set draws no box behind it; a palette frame colour
    // fills it.
    StandInFigure t = Figure(2, kFigString, 0x0000FF, {{200, 150}});
    std::strcpy(t.block.Detail, "MMMMMMMM");
    t.block.tail.text.FrameColor = static_cast<std::int32_t>(0x80000000);
    fig->Add(t);
    c.Repaint();
    EXPECT_EQ(CountAround(brush, 200, 150, 40), 0);
    t.block.tail.text.FrameColor = 0x01000005;
    fig->Set(t, 0);
    c.Repaint();
    EXPECT_GT(CountAround(brush, 200, 150, 40), 50);
}

TEST_F(QMV20FigLinkTest, ClicksOnFiguresReachTheFigureControl) {
    fig = FigCtrlStandIn::Make();
    fig->Add(Figure(3, kFigRect, 0x00FF00, {{20, 20}, {20, 40}, {40, 40}, {40, 20}}));
    StandInFigure f = Figure(7, kFigRect, 0x0000FF, {{285, 105}, {285, 135}, {315, 135}, {315, 105}});
    std::strcpy(f.block.Detail, "FIG");
    f.block.DetailVisible = 1;
    f.block.yDetailOffset = -50;
    fig->Add(f);
    ASSERT_NO_THROW(Link());
    c.Repaint();
    const BearingPoint at = At(300, 120);
    const std::string pos = std::string(",") + at.x + "," + at.y + ")";

    ASSERT_TRUE(c.Click(300, 120));
    ASSERT_TRUE(c.RightClick(300, 120));
    ASSERT_TRUE(c.DoubleClick(300, 120));
    ASSERT_TRUE(c.Mouse(WM_RBUTTONDBLCLK, 300, 120, MK_RBUTTON));
    ASSERT_TRUE(c.Mouse(WM_RBUTTONUP, 300, 120));
    // The figure's index in the figure control's list, and the click position.
    EXPECT_EQ(Joined(fig->clicks), "FigClick(1" + pos + " FigClickR(1" + pos + " FigClick(1" + pos +
                                       " FigDblClick(1" + pos + " FigDblClickR(1" + pos);

    // The label: a left click drags it, no click member is called, and the figure control gets
    // the new offsets.
    fig->clicks.clear();
    fig->log.clear();
    ASSERT_TRUE(c.Mouse(WM_LBUTTONDOWN, 300, 70, MK_LBUTTON));
    ASSERT_TRUE(c.MoveMouse(310, 60, MK_LBUTTON));
    ASSERT_TRUE(c.Mouse(WM_LBUTTONUP, 310, 60));
    EXPECT_EQ(Joined(fig->clicks), "");
    EXPECT_EQ(Joined(fig->log), "DetailMove(7,10,-60)");

    // Hit checks off for the layer: the click is the map's.
    fig->clicks.clear();
    const Variant layer = Variant::I4(fig->links[0].layer);
    EXPECT_TRUE(c.Call("SetFigInMapActionEnabled", {layer, Variant::Bool(false)}).ToBool().value());
    ASSERT_TRUE(c.Click(300, 120));
    EXPECT_EQ(Joined(fig->clicks), "");
    EXPECT_TRUE(c.Call("SetFigInMapActionEnabled", {layer, Variant::Bool(true)}).ToBool().value());

    // Unlinked: the figures are gone and clicks reach nobody.
    c.Call("RemoveLinkLayer", {Variant::Dispatch(fig.get())});
    ASSERT_TRUE(c.Click(300, 120));
    EXPECT_EQ(Joined(fig->clicks), "");
    EXPECT_EQ(Pixel(300, 120), before.Pixel(300, 120) & 0xFFFFFF);
}

TEST_F(QMV20FigLinkTest, LinkErrorsAndAFailedLinkGiveTheLayerBack) {
    const std::string text = qmv20::MessageText(20017);
    ASSERT_FALSE(text.empty());
    auto expectRefused = [&](IDispatch* d, SCODE sc, const std::string& description) {
        ExpectRaised("AddLinkLayer", d, sc, description);
    };
    expectRefused(nullptr, qmv20::kScMapError, text);

    // Linked twice: refused, and the first link keeps its figures.
    fig = FigCtrlStandIn::Make();
    fig->Add(Figure(1, kFigRect, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}));
    ASSERT_NO_THROW(Link());
    expectRefused(fig.get(), qmv20::kScMapError, text);
    EXPECT_EQ(fig->links.size(), 1u);
    EXPECT_EQ(Pixel(60, 60), Px(0x0000FF));
    fig->Add(Figure(2, kFigRect, 0x00FF00, {{100, 40}, {100, 80}, {140, 80}, {140, 40}}));
    EXPECT_EQ(Pixel(120, 60), Px(0x00FF00));

    // An object that cannot take the map: refused before any layer is made.
    ComPtr<FigCtrlStandIn> mute = FigCtrlStandIn::Make();
    mute->withLinkMap = false;
    expectRefused(mute.get(), qmv20::kScMapError, text);
    EXPECT_EQ(Joined(mute->log), "");

    // A figure control that raises while it is told its layer: its error reaches the caller,
    // the layer is deleted and the figure control is unlinked again.
    ComPtr<FigCtrlStandIn> bad = FigCtrlStandIn::Make();
    bad->failSetLayerID = true;
    bad->Add(Figure(5, kFigRect, 0xFF0000, {{200, 40}, {200, 80}, {240, 80}, {240, 40}}));
    expectRefused(bad.get(), linktest::kScLinked, "refused");
    EXPECT_EQ(Joined(bad->log), "LinkMap SetLayerID(2) DeleteLinkMap");
    EXPECT_TRUE(bad->links.empty());
    EXPECT_EQ(OVFigDelLayer(id, 2), 0);  // gone already
    EXPECT_EQ(Pixel(220, 60), before.Pixel(220, 60) & 0xFFFFFF);
    // Nothing of it is left in the map view: unlinking it is an error, linking it again works.
    EXPECT_THROW(c.Call("RemoveLinkLayer", {Variant::Dispatch(bad.get())}), AutomationError);
    bad->failSetLayerID = false;
    ASSERT_NO_THROW(c.Call("AddLinkLayer", {Variant::Dispatch(bad.get())}));
    EXPECT_EQ(Pixel(220, 60), Px(0xFF0000));

    // Unlinking: the figure control is told, and a second unlink is refused.
    c.Call("RemoveLinkLayer", {Variant::Dispatch(fig.get())});
    EXPECT_TRUE(fig->links.empty());
    EXPECT_EQ(fig->log.back(), "DeleteLinkMap");
    EXPECT_EQ(Pixel(60, 60), before.Pixel(60, 60) & 0xFFFFFF);
    ExpectRaised("RemoveLinkLayer", fig.get(), qmv20::kScMapError, text);
    ExpectRaised("RemoveLinkLayer", nullptr, qmv20::kScMapError, text);
    c.Call("RemoveLinkLayer", {Variant::Dispatch(bad.get())});
    bad.reset();
    mute.reset();
    EXPECT_EQ(FigCtrlStandIn::alive, 1);
}

TEST_F(QMV20FigLinkTest, RecordsThatDoNotHoldTheirFigureAreRefused) {
    ASSERT_NO_THROW(Link());
    const std::int32_t layer = fig->links[0].layer;
    auto add = [&](std::int32_t type, Variant arg) {
        return CallMap(c.Dispatch(), "AddFigdata", {Variant::I4(layer), Variant::I4(1), Variant::I4(type),
                                                    std::move(arg), Variant::Bool(true)});
    };
    const StandInFigure good = Figure(1, kFigPolygon, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}});
    std::vector<unsigned char> bytes(sizeof(FigDataBlock));
    {
        FigDataBlock b = good.block;
        b.PointCount = 4;
        b.Points = good.points.data();
        std::memcpy(bytes.data(), &b, sizeof b);
    }
    struct Case {
        const char* name;
        std::int32_t type;
        Variant record;
    };
    std::vector<Case> records;
    records.push_back({"empty variant", kFigPolygon, Variant()});
    records.push_back({"a number", kFigPolygon, Variant::I4(5)});
    records.push_back({"another record type", kFigPolygon, Variant::Record("RoutePointBlock", bytes.data(), bytes.size())});
    records.push_back({"an absent record", kFigPolygon, Variant::Record(qmv20::kFigDataBlockType, nullptr, 0)});
    records.push_back({"short of the common part", kFigPolygon,
                       Variant::Record(qmv20::kFigDataBlockType, bytes.data(), qmv20::FigDataBlockSize(kFigPolygon) - 1)});
    records.push_back({"short of the circle's tail", kFigCircle,
                       Variant::Record(qmv20::kFigDataBlockType, bytes.data(), qmv20::FigDataBlockSize(kFigCircle) - 1)});
    records.push_back({"type 9", 9, Variant::Record(qmv20::kFigDataBlockType, bytes.data(), bytes.size())});
    records.push_back({"type 0", 0, Variant::Record(qmv20::kFigDataBlockType, bytes.data(), bytes.size())});
    for (Case& k : records) {
        Variant r = k.record;
        EXPECT_EQ(add(k.type, Variant::RefVariant(&r)), "0") << k.name;
    }

    // Point counts the figure cannot take: nothing past the given points is read.
    struct CountCase {
        const char* name;
        std::int32_t type;
        std::int32_t count;
        bool points;
    } counts[] = {
        {"negative", kFigPolygon, -1, true},
        {"a count without a list", kFigPolygon, 2, false},
        {"above the bound", kFigPolygon, qmv20::kFigDataMaxPoints + 1, true},
        {"a rectangle of 3 corners", kFigRect, 3, true},
        {"a rectangle of 5 corners", kFigRect, 5, true},
        {"a circle without its centre", kFigCircle, 0, true},
        {"a text without its point", kFigString, 0, true},
        {"a point without its position", kFigPoint, 0, true},
    };
    for (const CountCase& k : counts) {
        StandInFigure f = good;
        f.type = k.type;
        f.pointCount = k.count;
        if (!k.points) f.points.clear();
        FigBlock b(f);
        EXPECT_EQ(add(k.type, b.Arg()), "0") << k.name;
    }
    // SetFigInfo with a type outside 1 to 8 changes nothing.
    {
        FigBlock b(good);
        EXPECT_EQ(CallMap(c.Dispatch(), "SetFigInfo", {Variant::I4(layer), Variant::I4(1), Variant::I4(9),
                                                         b.Arg(), Variant::I4(0)}), "0");
    }
    // A null VARIANT* fails the call itself.
    EXPECT_THROW(c.Driver().CallByName("AddFigdata", {Variant::I4(layer), Variant::I4(1), Variant::I4(4),
                                                      Variant::RefVariant(nullptr), Variant::Bool(true)}),
                 AutomationError);

    // None of them stored figure 1 or drew anything; the good record does.
    EXPECT_EQ(Pixel(60, 60), before.Pixel(60, 60) & 0xFFFFFF);
    FigBlock b(good);
    EXPECT_EQ(add(kFigPolygon, b.Arg()), "1");
    EXPECT_EQ(Pixel(60, 60), Px(0x0000FF));
    // The record may also come as the value itself rather than by reference.
    StandInFigure second = good;
    second.id = 2;
    second.type = kFigRect;
    FigBlock direct(second);
    Variant value = direct.Arg();
    EXPECT_EQ(CallMap(c.Dispatch(), "AddFigdata", {Variant::I4(layer), Variant::I4(2), Variant::I4(kFigRect),
                                                   *value.refVariant(), Variant::Bool(true)}), "1");
}

TEST_F(QMV20FigLinkTest, PointIconIdsBecomeEngineIconIndices) {
    // One icon entered into the map (index 8: no user pictures are held), drawn solid red.
    Dib colour = Dib::Create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) colour.Row(y)[x] = 0xFF0000;
    const Icon icon = Icon::Create(colour, MonoBitmap(16, 16));
    ASSERT_EQ(OVMapEntryPinIconHandle(id, &icon), 8);  // its index
    ASSERT_NO_THROW(Link());
    fig->results.clear();
    auto point = [&](std::int32_t figId, std::int32_t iconId, Point at) {
        StandInFigure f = Figure(figId, kFigPoint, 0, {at});
        f.block.tail.point.IconID = iconId;
        f.block.tail.point.IconColor = -1;
        f.block.tail.point.IconWidth = 16;
        f.block.tail.point.IconHeight = 16;
        fig->Add(f);
    };
    point(1, 257, {100, 100});  // the first entered icon: index 8
    point(2, 258, {200, 100});  // none entered: refused by the map
    point(3, 7, {300, 100});    // a built-in icon
    point(4, -5, {100, 200});   // no icon
    EXPECT_EQ(Joined(fig->results), "1 0 1 1");
    c.Repaint();
    EXPECT_GT(CountAround(0xFF0000, 100, 100, 8), 100);
    EXPECT_EQ(CountAround(0xFF0000, 300, 100, 8), 0);
    EXPECT_GT(ChangedAround(300, 100, 8), 20);
}

TEST_F(QMV20FigLinkTest, LabelsAreCutWithinTheirField) {
    ASSERT_NO_THROW(Link());
    fig->results.clear();
    // A label field without its terminating zero, ending in the lead byte of a double-byte
    // character at byte 255: the engine takes the 254 bytes before it.
    StandInFigure f = Figure(1, kFigRect, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}});
    std::memset(f.block.Detail, 'A', sizeof f.block.Detail);
    f.block.Detail[254] = '\x82';
    f.block.Detail[255] = '\xA0';
    f.block.DetailVisible = 1;
    f.block.yDetailOffset = 200;  // the label below the window
    fig->Add(f);
    EXPECT_EQ(Joined(fig->results), "1");
    EXPECT_EQ(Pixel(60, 60), Px(0x0000FF));
}

TEST_F(QMV20FigLinkTest, ArrowHeadsFillTheCallersBufferAndNoMore) {
    ASSERT_NO_THROW(Link());
    const std::int32_t layer = fig->links[0].layer;
    StandInFigure arrow = Figure(8, kFigPolylineArrow, 0x800080, {{100, 150}, {300, 150}});
    arrow.block.tail.arrow.ArrowAngle = 30;
    arrow.block.tail.arrow.ArrowLength = 20;
    arrow.block.tail.arrow.ArrowDir = 3;
    fig->Add(arrow);
    fig->Add(Figure(1, kFigRect, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}));

    struct Guarded {
        qmv20::FigArrowPoints points;
        unsigned char guard[32];
    } buf;
    std::memset(&buf, 0x55, sizeof buf);
    Variant rec = Variant::Record(qmv20::kFigArrowPointsType, &buf.points, sizeof buf.points);
    EXPECT_EQ(CallMap(c.Dispatch(), "GetFigArrowCrd", {Variant::I4(layer), Variant::I4(8), Variant::RefVariant(&rec)}), "1");
    BearingPoint first[4], last[4];
    ASSERT_EQ(OVFigGetArrowCrd(id, layer, 8, first, last), 1);
    EXPECT_EQ(std::memcmp(buf.points.first, first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(buf.points.last, last, sizeof last), 0);
    EXPECT_NE(std::string(first[0].x), std::string(last[0].x));
    for (unsigned char g : buf.guard) ASSERT_EQ(g, 0x55);

    // A buffer short of 256 bytes, a record of another type, no record, a figure that is no
    // arrow: refused, the buffer untouched.
    Guarded again;
    std::memset(&again, 0x55, sizeof again);
    Variant shortRec = Variant::Record(qmv20::kFigArrowPointsType, &again.points, sizeof again.points - 1);
    Variant otherRec = Variant::Record(qmv20::kFigDataBlockType, &again.points, sizeof again.points);
    Variant okRec = Variant::Record(qmv20::kFigArrowPointsType, &again.points, sizeof again.points);
    Variant none;
    EXPECT_EQ(CallMap(c.Dispatch(), "GetFigArrowCrd", {Variant::I4(layer), Variant::I4(8), Variant::RefVariant(&shortRec)}), "0");
    EXPECT_EQ(CallMap(c.Dispatch(), "GetFigArrowCrd", {Variant::I4(layer), Variant::I4(8), Variant::RefVariant(&otherRec)}), "0");
    EXPECT_EQ(CallMap(c.Dispatch(), "GetFigArrowCrd", {Variant::I4(layer), Variant::I4(8), Variant::RefVariant(&none)}), "0");
    EXPECT_EQ(CallMap(c.Dispatch(), "GetFigArrowCrd", {Variant::I4(layer), Variant::I4(1), Variant::RefVariant(&okRec)}), "0");
    for (std::size_t i = 0; i < sizeof again; ++i)
        ASSERT_EQ(reinterpret_cast<const unsigned char*>(&again)[i], 0x55) << i;
}

// Unlink and destroy in every order: each object is freed once its last holder lets it go (the
// sanitizer build reports any leak or use after free).
TEST_F(QMV20FigLinkTest, UnlinkThenDestroy) {
    fig = FigCtrlStandIn::Make();
    fig->Add(Figure(1, kFigRect, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}));
    ASSERT_NO_THROW(Link());
    c.Call("RemoveLinkLayer", {Variant::Dispatch(fig.get())});
    EXPECT_TRUE(fig->links.empty());
    fig.reset();
    EXPECT_EQ(FigCtrlStandIn::alive, 0);  // the map view let it go
    c.Close();
}

TEST_F(QMV20FigLinkTest, MapViewDestroyedWhileLinked) {
    fig = FigCtrlStandIn::Make();
    ASSERT_NO_THROW(Link());
    const StandInFigure f = Figure(1, kFigRect, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}});
    c.Close();  // the map view's window and the container's reference go
    // The figure control still holds the map view; its calls reach a map view without a map.
    fig->Add(f);
    EXPECT_EQ(Joined(fig->results), "1 1 0");
    fig.reset();  // the last reference on both
    EXPECT_EQ(FigCtrlStandIn::alive, 0);
}

TEST_F(QMV20FigLinkTest, FigureControlReleasedWhileLinked) {
    fig = FigCtrlStandIn::Make();
    fig->Add(Figure(1, kFigRect, 0x0000FF, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}));
    ASSERT_NO_THROW(Link());
    fig.reset();  // the host lets it go; the link keeps it
    EXPECT_EQ(FigCtrlStandIn::alive, 1);
    EXPECT_EQ(Pixel(60, 60), Px(0x0000FF));
    c.Close();
    EXPECT_EQ(FigCtrlStandIn::alive, 0);
}

}  // namespace
