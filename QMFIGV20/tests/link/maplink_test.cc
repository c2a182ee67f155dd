// The figure control beside the map view control, which is loaded from its library by ProgID as
// a container places it: figures of every kind drawn in the map's window, changes and removals
// redrawn, clicks and label drags on the map reaching the figure control's events and figures,
// and the map view unlinking itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "platform/dib.h"
#include "platform/modal.h"
#include "platform/server.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmfigv20/qmfigctrl.h"

namespace {

using namespace plat;

// The window pixel of a colour value 0x00BBGGRR.
std::uint32_t Px(std::uint32_t colorref) {
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

std::string Utf8(const Bstr& b) { return Cp932ToUtf8(*detail::Cp932OfBstr(b)).value_or("?"); }

void Register(const char* path) {
    void* lib = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << ::dlerror();
    auto reg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), S_OK) << path;
}

class QMFIGMapLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qmfigmaplink-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        std::filesystem::create_directories(dir / "c");
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        datakit::writeDataSet(datakit::sampleDataSet(), (dir / "data").string());
        ::setenv("ORVANDEL_DRIVES",
                 ("C=" + (dir / "c").string() + ":fixed;Q=" + (dir / "data").string() + ":cdrom").c_str(), 1);
        SetModalHook([](ModalRequest&) { return IDOK; });
        Register(QMV20_LIBRARY);
        if (HasFatalFailure()) return;
        ASSERT_EQ(map.Create("QMV20.QMV20Ctrl.1"), S_OK);
        ASSERT_EQ(map.InitNew(), S_OK);
        ASSERT_EQ(map.Show(400, 300), S_OK);
        map.Put("CenterX", Variant::Text("E139.4600"));
        map.Put("CenterY", Variant::Text("N35.4052"));
        map.Put("MapScale", Variant::I4(11));
        map.Repaint();
        before = map.Snapshot();
        IUnknown* ctrl = qmfig::CQMFIGCtrl::CreateInstance();
        const HRESULT attached = figs.Attach(ctrl);
        ctrl->Release();  // the container holds its own
        ASSERT_EQ(attached, S_OK);
        ASSERT_EQ(figs.InitNew(), S_OK);
    }
    void TearDown() override {
        map.Close();
        figs.Close();
        SetModalHook({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The texts of a window point.
    std::pair<Bstr, Bstr> At(int x, int y) {
        Bstr bx, by;
        map.Call("WinToBearing", {Variant::I4(x), Variant::I4(y), Variant::RefStr(&bx), Variant::RefStr(&by)});
        return {bx, by};
    }
    // A figure object of the class registered under that ProgID.
    static ComPtr<IDispatch> New(const char* progId) {
        for (const qmfig::FigClassInfo& c : qmfig::FigClasses())
            if (std::string(c.progId) == progId)
                return ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(c.create()));
        ADD_FAILURE() << progId;
        return {};
    }
    static void Set(IDispatch* d, const char* name, Variant v) { DispatchDriver::Borrowing(d).PutByName(name, {v}); }
    static Variant Call(IDispatch* d, const char* name, std::initializer_list<Variant> args) {
        return DispatchDriver::Borrowing(d).CallByName(name, args).value();
    }
    // A figure of a kind with a solid pen and brush of one colour.
    ComPtr<IDispatch> Figure(const char* progId, std::int32_t colour) {
        ComPtr<IDispatch> f = New(progId);
        Set(f.get(), "BrushColor", Variant::I4(colour));
        Set(f.get(), "PenColor", Variant::I4(colour));
        Set(f.get(), "PenWidth", Variant::I4(3));
        Set(f.get(), "DetailVisible", Variant::Bool(false));
        return f;
    }
    void AddPoints(IDispatch* f, std::initializer_list<Point> ps) {
        for (Point p : ps) {
            auto [x, y] = At(p.x, p.y);
            Call(f, "AddPoint", {Variant::Str(x), Variant::Str(y)});
        }
    }
    void Place(IDispatch* f, int x, int y) {
        auto [bx, by] = At(x, y);
        Call(f, "SetPosition", {Variant::Str(bx), Variant::Str(by)});
    }
    // A rectangle from the window corner (left, bottom) to (right, top).
    void SetRect(IDispatch* f, int left, int bottom, int right, int top) {
        auto [x1, y1] = At(left, bottom);
        auto [x2, y2] = At(right, top);
        Call(f, "SetRectangle", {Variant::Str(x1), Variant::Str(y1), Variant::Str(x2), Variant::Str(y2)});
    }
    std::int32_t Add(IDispatch* f) {
        return figs.Call("AddFigure", {Variant::Dispatch(f)}).i4();
    }
    void Link() { map.Call("AddLinkLayer", {Variant::Dispatch(figs.Dispatch())}); }
    std::uint32_t Pixel(int x, int y) {
        map.Repaint();
        return map.Snapshot().Pixel(x, y) & 0xFFFFFF;
    }
    std::uint32_t Before(int x, int y) const { return before.Pixel(x, y) & 0xFFFFFF; }
    int CountAround(std::uint32_t px, int cx, int cy, int r) {
        map.Repaint();
        const Dib shot = map.Snapshot();
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) n += (shot.Pixel(x, y) & 0xFFFFFF) == px ? 1 : 0;
        return n;
    }
    int ChangedAround(int cx, int cy, int r, std::uint32_t except = 0xFFFFFFFF) {
        map.Repaint();
        const Dib shot = map.Snapshot();
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                const std::uint32_t p = shot.Pixel(x, y) & 0xFFFFFF;
                n += p != (before.Pixel(x, y) & 0xFFFFFF) && p != except ? 1 : 0;
            }
        return n;
    }
    std::string Events() {
        std::string s;
        for (const RecordedEvent& e : figs.Events()) s += (s.empty() ? "" : " ") + e.Describe();
        figs.ClearEvents();
        return s;
    }

    std::filesystem::path dir;
    TestContainer map;
    TestContainer figs;
    Dib before;
};

TEST_F(QMFIGMapLinkTest, FiguresOfEveryKindAreDrawnChangedAndRemoved) {
    auto rect = Figure("QMFIG.FigRect", 0x0000FF);
    SetRect(rect.get(), 40, 80, 80, 40);
    auto circle = Figure("QMFIG.FigCircle", 0x00FF00);
    Place(circle.get(), 160, 60);
    Set(circle.get(), "Radius", Variant::I4(100));
    auto line = Figure("QMFIG.FigPolyline", 0xFF0000);
    AddPoints(line.get(), {{240, 60}, {340, 60}});
    auto gon = Figure("QMFIG.FigPolygon", 0x00FFFF);
    AddPoints(gon.get(), {{40, 140}, {80, 140}, {80, 180}, {40, 180}});
    auto text = Figure("QMFIG.FigString", 0xFF00FF);
    Place(text.get(), 160, 160);
    Set(text.get(), "Detail", Variant::Text("WWWW"));
    Set(text.get(), "DetailVisible", Variant::Bool(true));
    auto point = Figure("QMFIG.FigPoint", 0);
    Place(point.get(), 260, 160);
    Set(point.get(), "IconID", Variant::I4(1));
    auto area = Figure("QMFIG.FigPolylineArea", 0xFFFF00);
    AddPoints(area.get(), {{40, 240}, {140, 240}});
    Set(area.get(), "AreaWidth", Variant::I4(20));
    auto arrow = Figure("QMFIG.FigPolylineArrow", 0x800080);
    AddPoints(arrow.get(), {{200, 240}, {340, 240}});
    Set(arrow.get(), "ArrowDir", Variant::I4(1));
    // Half before the link, half after.
    for (IDispatch* f : {rect.get(), circle.get(), line.get(), gon.get()}) Add(f);
    Link();
    for (IDispatch* f : {text.get(), point.get(), area.get(), arrow.get()}) Add(f);

    EXPECT_EQ(Pixel(60, 60), Px(0x0000FF)) << "rect";
    EXPECT_EQ(Pixel(163, 63), Px(0x00FF00)) << "circle";
    EXPECT_EQ(Pixel(290, 60), Px(0xFF0000)) << "polyline";
    EXPECT_EQ(Pixel(60, 160), Px(0x00FFFF)) << "polygon";
    EXPECT_GT(CountAround(Px(0xFF00FF), 160, 160, 30), 10) << "string";
    // The text's frame colour is "none" (-1): no box behind the text.
    EXPECT_EQ(ChangedAround(160, 160, 30, Px(0xFF00FF)), 0) << "string frame";
    EXPECT_GT(ChangedAround(260, 160, 8), 20) << "point";
    EXPECT_EQ(Pixel(90, 240), Px(0xFFFF00)) << "area";
    EXPECT_GT(CountAround(Px(0xFFFF00), 90, 240, 12), 40) << "area is wide";
    EXPECT_EQ(Pixel(260, 240), Px(0x800080)) << "arrow";
    EXPECT_EQ(Pixel(200, 110), Before(200, 110)) << "nothing else";

    // Changes reach the map: a new brush, a frame colour, a figure moved.
    Set(rect.get(), "BrushColor", Variant::I4(0x00FF00));
    EXPECT_EQ(Pixel(60, 60), Px(0x00FF00));
    Set(text.get(), "FrameColor", Variant::I4(0x00FF00));
    EXPECT_GT(CountAround(Px(0x00FF00), 160, 160, 30), 50) << "a frame with a colour";
    DispatchDriver::Borrowing(gon.get()).Put(*DispatchDriver::Borrowing(gon.get()).IdOfName("PointX"),
                                             {Variant::I4(0), Variant::Str(At(20, 140).first)});
    EXPECT_EQ(Pixel(30, 160), Px(0x00FFFF)) << "polygon widened";
    // Removed figures leave the map; the rest stays.
    figs.Call("RemoveFigure", {Variant::I4(0)});
    EXPECT_EQ(Pixel(60, 60), Before(60, 60));
    EXPECT_EQ(Pixel(163, 63), Px(0x00FF00));
    figs.Call("ClearFigure");
    EXPECT_EQ(Pixel(163, 63), Before(163, 63));
    EXPECT_EQ(Pixel(260, 240), Before(260, 240));
}

TEST_F(QMFIGMapLinkTest, TheDrawingOrderFollowsTheList) {
    auto a = Figure("QMFIG.FigPolygon", 0x0000FF);
    AddPoints(a.get(), {{40, 40}, {120, 40}, {120, 120}, {40, 120}});
    auto b = Figure("QMFIG.FigPolygon", 0x00FF00);
    AddPoints(b.get(), {{80, 80}, {160, 80}, {160, 160}, {80, 160}});
    Link();
    Add(a.get());
    Add(b.get());
    EXPECT_EQ(Pixel(100, 100), Px(0x00FF00));
    figs.Call("MoveFigureTop", {Variant::I4(0)});
    EXPECT_EQ(Pixel(100, 100), Px(0x0000FF));
    figs.Call("MoveFigureBottom", {Variant::I4(1)});
    EXPECT_EQ(Pixel(100, 100), Px(0x00FF00));
    figs.Call("MoveFigure", {Variant::I4(1), Variant::I4(0)});
    EXPECT_EQ(Pixel(100, 100), Px(0x0000FF));
    figs.Put("InMapVisible", Variant::Bool(false));
    EXPECT_EQ(Pixel(100, 100), Before(100, 100));
    figs.Put("InMapVisible", Variant::Bool(true));
    EXPECT_EQ(Pixel(100, 100), Px(0x0000FF));
}

TEST_F(QMFIGMapLinkTest, ClicksAndLabelDragsOnTheMapReachTheFigureControl) {
    auto other = Figure("QMFIG.FigRect", 0x00FF00);
    SetRect(other.get(), 20, 40, 40, 20);
    auto f = Figure("QMFIG.FigRect", 0x0000FF);
    SetRect(f.get(), 285, 135, 315, 105);
    Set(f.get(), "Detail", Variant::Text("FIG"));
    Set(f.get(), "DetailVisible", Variant::Bool(true));
    Set(f.get(), "xDetailOffset", Variant::I4(0));
    Set(f.get(), "yDetailOffset", Variant::I4(-50));
    Add(other.get());
    Add(f.get());
    Link();
    auto [cx, cy] = At(300, 120);
    const std::string pos = ", \"" + Utf8(cx) + "\", \"" + Utf8(cy) + "\")";

    // Hit checks are off until the figure control turns them on.
    ASSERT_TRUE(map.Click(300, 120));
    EXPECT_EQ(Events(), "");
    figs.Put("InMapActionEnabled", Variant::Bool(true));
    ASSERT_TRUE(map.Click(300, 120));
    ASSERT_TRUE(map.RightClick(300, 120));
    ASSERT_TRUE(map.DoubleClick(300, 120));
    EXPECT_EQ(Events(), "FigClick(1" + pos + " FigClickR(1" + pos + " FigClick(1" + pos + " FigDblClick(1" + pos);
    // The figures' order changed: the event names the new index.
    figs.Call("MoveFigureBottom", {Variant::I4(1)});
    ASSERT_TRUE(map.Click(300, 120));
    EXPECT_EQ(Events(), "FigClick(0" + pos);

    // The label dragged: the figure keeps the new offsets.
    ASSERT_TRUE(map.Mouse(WM_LBUTTONDOWN, 300, 70, MK_LBUTTON));
    ASSERT_TRUE(map.MoveMouse(310, 60, MK_LBUTTON));
    ASSERT_TRUE(map.Mouse(WM_LBUTTONUP, 310, 60));
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(DispatchDriver::Borrowing(f.get()).GetByName("xDetailOffset")->i4(), 10);
    EXPECT_EQ(DispatchDriver::Borrowing(f.get()).GetByName("yDetailOffset")->i4(), -60);

    // The map view unlinks itself: its figures go, clicks reach nobody, changes are not sent.
    map.Call("RemoveLinkLayer", {Variant::Dispatch(figs.Dispatch())});
    EXPECT_EQ(Pixel(300, 120), Before(300, 120));
    ASSERT_TRUE(map.Click(300, 120));
    EXPECT_EQ(Events(), "");
    Set(f.get(), "BrushColor", Variant::I4(0xFF0000));
    EXPECT_EQ(Pixel(300, 120), Before(300, 120));
    // And links again: everything comes back as it now is.
    Link();
    EXPECT_EQ(Pixel(300, 120), Px(0xFF0000));
}

}  // namespace

namespace {

// Colour -1 ("none") travels in the figure data block as it stands, and the map view keeps it
// "none" for the pen and the brush: a polygon without colours leaves the map as it was.
TEST_F(QMFIGMapLinkTest, ColourNoneStaysNoneInTheMap) {
    auto g = Figure("QMFIG.FigPolygon", -1);
    AddPoints(g.get(), {{40, 40}, {120, 40}, {120, 120}, {40, 120}});
    Link();
    Add(g.get());
    EXPECT_EQ(ChangedAround(80, 80, 45), 0);
}

}  // namespace

namespace {

// Arrows tested against the heads that a real map view works out. A host builds an arrow point
// by point: while it has no two distinct points the map answers heads that do not convert, and
// such an arrow is hit as its line alone, never failing the hit test of the other figures.
TEST_F(QMFIGMapLinkTest, ArrowHeadsInTheHitTest) {
    auto hit = [&](int x, int y) {
        auto [bx, by] = At(x, y);
        return figs.Call("HitCheckFigure", {Variant::Str(bx), Variant::Str(by)}).i4();
    };
    auto under = Figure("QMFIG.FigPolygon", 0x0000FF);
    AddPoints(under.get(), {{20, 20}, {120, 20}, {120, 120}, {20, 120}});
    Link();
    Add(under.get());
    auto building = Figure("QMFIG.FigPolylineArrow", 0x800080);
    Set(building.get(), "ArrowDir", Variant::I4(3));
    Add(building.get());
    // No point, one point, two equal points: the polygon below is still found, and the arrow's
    // line alone meets it once it has two points.
    const struct {
        std::vector<Point> add;
        bool meets;
    } steps[] = {{{}, false}, {{{70, 70}}, false}, {{{70, 70}}, true}};
    for (const auto& step : steps) {
        for (Point p : step.add) AddPoints(building.get(), {p});
        SCOPED_TRACE(Call(building.get(), "GetPointCount", {}).i4());
        EXPECT_EQ(hit(50, 50), 0);
        EXPECT_EQ(hit(200, 200), -1);
        EXPECT_EQ(figs.Call("CheckFigure", {Variant::Dispatch(building.get()), Variant::Dispatch(under.get())})
                          .boolVal() != 0,
                  step.meets);
    }
    figs.Call("RemoveFigure", {Variant::I4(1)});

    // Two heads, each a triangle of its own: inside a head hits, between the heads beside the
    // line does not, and the line itself does.
    auto arrow = Figure("QMFIG.FigPolylineArrow", 0x800080);
    AddPoints(arrow.get(), {{150, 200}, {350, 200}});
    Set(arrow.get(), "ArrowType", Variant::I4(3));
    Set(arrow.get(), "ArrowUnitType", Variant::I4(0));
    Set(arrow.get(), "ArrowLength", Variant::I4(20));
    Set(arrow.get(), "ArrowAngle", Variant::I4(30));
    Set(arrow.get(), "ArrowDir", Variant::I4(3));
    EXPECT_EQ(Add(arrow.get()), 1);
    EXPECT_EQ(hit(160, 202), 1);  // inside the head at the first point
    EXPECT_EQ(hit(340, 198), 1);  // inside the head at the last point
    EXPECT_EQ(hit(250, 200), 1);  // on the line
    for (int dy : {-3, -2, 2, 3}) EXPECT_EQ(hit(250, 200 + dy), -1) << dy;
    // One head: only its side hits.
    Set(arrow.get(), "ArrowDir", Variant::I4(1));
    EXPECT_EQ(hit(340, 198), 1);
    EXPECT_EQ(hit(160, 202), -1);
}

}  // namespace
