// The map view control's mouse handling: the click decision table over the switches, what is
// under the cursor and the button; the drags of the map, the widgets and the pin comments with
// injected input, seen in the window's pixels; the unit selection dialog; comment toggling; the
// figure clicks handed to a figure control; the mouse switches and the cursor table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../src/mouse/cursor_images.h"
#include "../../src/mouse/cursors.h"
#include "../../src/mouse/unitselect.h"
#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "ovmapctrl/figure.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "platform/dispatch.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/picture.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using qmv20::CQMV20Ctrl;

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";

// Window points of the 400 x 300 control: empty map, a pin (or two on one spot), the comment
// box of the pin 40 dots above it, a figure with its label 50 dots above it, a figure with a pin
// on it, and the two widgets in their default places.
constexpr Point kEmpty{100, 200};
constexpr Point kPin{200, 150};
constexpr Point kComment{200, 110};
constexpr Point kFigure{300, 120};
constexpr Point kLabel{300, 70};
constexpr Point kFigPin{60, 80};
constexpr Point kDirWidget{20, 20};
constexpr Point kScaleWidget{300, 282};

// A figure control as far as the map view calls it: the click members and DetailMove, each
// call recorded.
const IID kIidFigStandIn = Guid("{6E1D7C61-3F34-4B55-9C1B-2B2F3F0C1A01}");

class FigStandIn : public DispatchObject {
public:
    static ComPtr<FigStandIn> Make() { return ComPtr<FigStandIn>::Adopt(new FigStandIn); }
    bool FigClickL(std::int32_t id, const std::string& x, const std::string& y) { return Rec("FigClickL", id, x, y); }
    bool FigClickR(std::int32_t id, const std::string& x, const std::string& y) { return Rec("FigClickR", id, x, y); }
    bool FigDblClickL(std::int32_t id, const std::string& x, const std::string& y) { return Rec("FigDblClickL", id, x, y); }
    bool FigDblClickR(std::int32_t id, const std::string& x, const std::string& y) { return Rec("FigDblClickR", id, x, y); }
    bool DetailMove(std::int32_t id, std::int32_t dx, std::int32_t dy) {
        calls.push_back("DetailMove(" + std::to_string(id) + "," + std::to_string(dx) + "," +
                        std::to_string(dy) + ")");
        return true;
    }
    std::vector<std::string> calls;
    std::vector<std::string> positions;

protected:
    const DispatchTable& DispTable() const override {
        static const DispatchTable table("_DFigStandIn", kIidFigStandIn, {
            Method<&FigStandIn::FigClickL>("FigClickL", 1),
            Method<&FigStandIn::FigClickR>("FigClickR", 2),
            Method<&FigStandIn::FigDblClickL>("FigDblClickL", 3),
            Method<&FigStandIn::FigDblClickR>("FigDblClickR", 4),
            Method<&FigStandIn::DetailMove>("DetailMove", 5),
        });
        return table;
    }

private:
    bool Rec(const char* name, std::int32_t id, const std::string& x, const std::string& y) {
        calls.push_back(std::string(name) + "(" + std::to_string(id) + ")");
        positions.push_back(x + " " + y);
        return true;
    }
};

class QMV20MouseTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20MouseTest() : QMV20Fixture("qmv20mouse") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData(kLon, kLat, 11);
        id = ctrl->MapId();
    }
    void TearDown() override {
        if (ctrl && fig) ctrl->RemoveFigLinkEntry(fig.get());
        QMV20Fixture::TearDown();
    }

    BearingPoint At(Point p) {
        BearingPoint b{};
        EXPECT_EQ(OVMapWinToBearing(id, p.x, p.y, b.x, b.y), 1);
        return b;
    }
    std::string Centre() {
        char x[16] = {}, y[16] = {};
        OVMapGetCenter(id, x, y);
        return std::string(x) + " " + y;
    }
    // A pin unit at a window point, its comment box `cy` dots below it (shown when it has a
    // comment).
    void AddPin(int layer, int unit, Point p, const char* comment = "", int cy = -40) {
        int visible = 0, icon = 0;
        char buf[256];
        if (OVMapGetPinLayer(id, layer, &visible, buf, &icon) == 0) {
            ASSERT_EQ(OVMapAddPinLayer(id, layer, 1, ("layer" + std::to_string(layer)).c_str(), 0), 1);
        }
        PinUnitRecord r{};
        r.position = At(p);
        r.commentX = 0;
        r.commentY = cy;
        r.penColour = -1;
        r.brushColour = -1;
        r.iconColour = -1;
        r.iconIndex = -1;
        r.commentVisible = comment[0] != '\0';
        std::strncpy(r.comment, comment, sizeof r.comment - 1);
        ASSERT_EQ(OVMapAddPinUnit(id, layer, unit, &r), 1);
    }
    // A filled 30 x 30 square figure round a window point with its label `ly` dots above it,
    // in a layer linked to the stand-in figure control.
    void AddFigure(int figId, Point p, int ly = -50) {
        if (figLayer == 0) {
            figLayer = OVFigAddLayer(id);
            ASSERT_GT(figLayer, 0);
            fig = FigStandIn::Make();
            ctrl->AddFigLinkEntry(fig.get(), figLayer);
        }
        std::vector<BearingPoint>& pts = kept.emplace_back();
        for (Point q : {Point{p.x - 15, p.y - 15}, Point{p.x + 15, p.y - 15}, Point{p.x + 15, p.y + 15},
                        Point{p.x - 15, p.y + 15}})
            pts.push_back(At(q));
        FigRecord r{};
        FigShapeHead& h = r.polygon.head;
        h.Kind = kFigRect;
        h.FigId = figId;
        h.FigureVisible = 1;
        h.PenColor = 0x0000FF;
        h.PenWidth = 1;
        h.PenStyle = 1;
        h.BrushColor = 0x00FF00;
        h.BrushHatch = 1;
        std::strcpy(h.Detail, "FIG");
        h.DetailVisible = 1;
        h.yDetailOffset = ly;
        r.polygon.PointCount = 4;
        r.polygon.Points = pts.data();
        ASSERT_EQ(OVFigAddRect(id, figLayer, &r), 1);
    }
    // Everything the tests click on, drawn.
    void Scene() {
        ASSERT_NO_FATAL_FAILURE(AddPin(1, 1, kPin, "Tokyo"));
        ASSERT_NO_FATAL_FAILURE(AddPin(2, 5, kFigPin));
        ASSERT_NO_FATAL_FAILURE(AddFigure(7, kFigure));
        ASSERT_NO_FATAL_FAILURE(AddFigure(8, kFigPin, -60));
        Redraw();
    }
    void Redraw() {
        OVMapRedraw(id);
        c.Repaint();
        c.ClearEvents();
    }
    // The events since the last clear: names and number arguments (the click position texts
    // left out, checked on their own).
    std::string Events() const {
        std::string s;
        for (const RecordedEvent& e : c.Events()) {
            if (e.name == "MouseMove" || e.name == "MouseUp" || e.name == "RedrawComplete" ||
                e.name == "MaploadStart" || e.name == "MaploadComplete")
                continue;
            if (!s.empty()) s += " ";
            s += e.name;
            if (e.name == "MouseDown") continue;
            std::string args;
            for (const Variant& v : e.args)
                if (v.vt() == VT_I4) args += (args.empty() ? "" : ",") + std::to_string(v.i4());
            if (!args.empty()) s += "(" + args + ")";
        }
        return s;
    }
    std::string FigCalls() const {
        std::string s;
        if (fig)
            for (const std::string& call : fig->calls) s += (s.empty() ? "" : " ") + call;
        return s;
    }
    void ClearAll() {
        c.ClearEvents();
        if (fig) fig->calls.clear();
        modal.clear();
        titles.clear();
    }
    Dib Shot() { return c.Snapshot(); }

    CQMV20Ctrl* ctrl = nullptr;
    int id = 0;
    int figLayer = 0;
    ComPtr<FigStandIn> fig;
    std::vector<std::vector<BearingPoint>> kept;
};

// ---- The click decision table -----------------------------------------------------------------

enum Button { kLeft, kRight, kLeftDbl, kRightDbl };

struct ClickCase {
    const char* name;
    std::int32_t scroll;  // MapScroll
    // Switches that are on: P PinActionEnabled, p PinActionEnabledR, M MapActionEnabled,
    // m MapActionEnabledR, L PinActionListShow, A AutoCommentDisp, F LayerAbove.
    const char* on;
    Point at;
    Button button;
    const char* events;   // what the container receives from the (last) button down
    const char* figure;   // what the figure control receives
    std::int32_t drag;    // the drag mode after the button down
    bool recentred;
};

void ApplySwitches(TestContainer& c, const char* on) {
    auto has = [on](char k) { return Variant::Bool(std::strchr(on, k) != nullptr); };
    c.Put("PinActionEnabled", has('P'));
    c.Put("PinActionEnabledR", has('p'));
    c.Put("MapActionEnabled", has('M'));
    c.Put("MapActionEnabledR", has('m'));
    c.Put("PinActionListShow", has('L'));
    c.Put("AutoCommentDisp", has('A'));
    c.Put("LayerAbove", has('F'));
}

TEST_F(QMV20MouseTest, ClickDecisionTable) {
    ASSERT_NO_FATAL_FAILURE(Scene());
    const ClickCase cases[] = {
        // Left button.
        {"no scroll, empty map, map clicks on", 0, "M", kEmpty, kLeft, "MouseDown OnMapClick", "", 0, false},
        {"no scroll, empty map, map clicks off", 0, "", kEmpty, kLeft, "MouseDown", "", 0, false},
        {"no scroll, pin, pin clicks on", 0, "PM", kPin, kLeft, "MouseDown OnPinClick(1,1,1)", "", 0, false},
        {"no scroll, pin, pin clicks off", 0, "M", kPin, kLeft, "MouseDown OnMapClick", "", 0, false},
        {"smooth, pin: a map drag", 1, "PM", kPin, kLeft, "MouseDown", "", 1, false},
        {"click scroll, pin: recentre", 2, "PM", kPin, kLeft, "MouseDown", "", 0, true},
        {"smooth+pins, empty: a map drag", 3, "PM", kEmpty, kLeft, "MouseDown", "", 1, false},
        {"smooth+pins, pin: the pin, no drag", 3, "PM", kPin, kLeft, "MouseDown OnPinClick(1,1,1)", "", 0, false},
        {"click+pins, empty: recentre, no event", 4, "PM", kEmpty, kLeft, "MouseDown", "", 0, true},
        {"click+pins, pin: the pin", 4, "PM", kPin, kLeft, "MouseDown OnPinClick(1,1,1)", "", 0, false},
        {"comment box: a comment drag", 0, "PM", kComment, kLeft, "MouseDown", "", 5, false},
        {"comment box, pin clicks off", 0, "M", kComment, kLeft, "MouseDown OnMapClick", "", 0, false},
        {"figure", 0, "PM", kFigure, kLeft, "MouseDown", "FigClickL(7)", 0, false},
        {"figure label: a label drag", 0, "PM", kLabel, kLeft, "MouseDown", "", 2, false},
        {"figure over pin, figures first", 0, "PM", kFigPin, kLeft, "MouseDown", "FigClickL(8)", 0, false},
        {"figure over pin, pins first", 0, "PMF", kFigPin, kLeft, "MouseDown OnPinClick(2,5,1)", "", 0, false},
        {"smooth, figure: a map drag", 1, "PM", kFigure, kLeft, "MouseDown", "", 1, false},
        {"scale widget", 4, "PM", kScaleWidget, kLeft, "MouseDown", "", 3, false},
        {"direction widget", 2, "PM", kDirWidget, kLeft, "MouseDown", "", 4, false},
        // Left double click (after its own down and up).
        {"dbl, empty map", 0, "M", kEmpty, kLeftDbl, "MouseDown OnMapDblClick", "", 0, false},
        {"dbl, pin", 0, "PM", kPin, kLeftDbl, "MouseDown OnPinDblClick(1,1)", "", 0, false},
        {"dbl, smooth: nothing", 1, "PM", kPin, kLeftDbl, "MouseDown", "", 0, false},
        {"dbl, click+pins, empty: recentre", 4, "PM", kEmpty, kLeftDbl, "MouseDown", "", 0, true},
        {"dbl, figure", 0, "PM", kFigure, kLeftDbl, "MouseDown", "FigDblClickL(7)", 0, false},
        {"dbl, figure label: no drag", 0, "PM", kLabel, kLeftDbl, "MouseDown OnMapDblClick", "", 0, false},
        {"dbl, comment box: a comment drag", 3, "PM", kComment, kLeftDbl, "MouseDown", "", 5, false},
        // Right button: the stock MouseDown only when nothing took the click.
        {"right, empty, map clicks on", 0, "m", kEmpty, kRight, "OnMapClickR", "", 0, false},
        {"right, empty, map clicks off", 0, "", kEmpty, kRight, "MouseDown", "", 0, false},
        {"right, pin", 0, "pm", kPin, kRight, "OnPinClickR(1,1,1)", "", 0, false},
        {"right, pin, smooth: nothing", 1, "pm", kPin, kRight, "", "", 0, false},
        {"right, empty, smooth: nothing", 2, "pm", kEmpty, kRight, "", "", 0, false},
        {"right, pin, auto comment: toggled", 0, "Am", kPin, kRight, "", "", 0, false},
        {"right, pin, no auto comment", 0, "m", kPin, kRight, "OnMapClickR", "", 0, false},
        {"right, comment box, auto comment", 3, "A", kComment, kRight, "", "", 0, false},
        {"right, comment box: a comment drag", 0, "pm", kComment, kRight, "", "", 5, false},
        {"right, figure", 0, "pm", kFigure, kRight, "", "FigClickR(7)", 0, false},
        {"right, figure label", 0, "pm", kLabel, kRight, "OnMapClickR", "", 0, false},
        {"right, figure over pin, pins first", 0, "pmF", kFigPin, kRight, "OnPinClickR(2,5,1)", "", 0, false},
        {"right, scale widget", 0, "pm", kScaleWidget, kRight, "", "", 3, false},
        // Right double click.
        {"rdbl, empty", 0, "m", kEmpty, kRightDbl, "OnMapDblClickR", "", 0, false},
        {"rdbl, empty, map clicks off", 0, "", kEmpty, kRightDbl, "MouseDown", "", 0, false},
        {"rdbl, pin", 0, "pm", kPin, kRightDbl, "OnPinDblClickR(1,1)", "", 0, false},
        {"rdbl, pin, click scroll: nothing", 2, "pm", kPin, kRightDbl, "", "", 0, false},
        {"rdbl, pin, auto comment", 0, "Am", kPin, kRightDbl, "", "", 0, false},
        {"rdbl, figure", 0, "pm", kFigure, kRightDbl, "", "FigDblClickR(7)", 0, false},
    };
    for (const ClickCase& k : cases) {
        SCOPED_TRACE(k.name);
        c.Put("MapScroll", Variant::I4(k.scroll));
        ApplySwitches(c, k.on);
        const std::string centre = Centre();
        const UINT first = k.button == kLeft || k.button == kLeftDbl ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
        const UINT up = first == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP;
        const WPARAM key = first == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON;
        if (k.button == kLeftDbl || k.button == kRightDbl) {
            ASSERT_TRUE(c.Mouse(first, k.at.x, k.at.y, key));
            ASSERT_TRUE(c.Mouse(up, k.at.x, k.at.y));
            ClearAll();
            if (k.recentred) OVMapSetCenter(id, kLon, kLat);
            const std::string again = Centre();
            ASSERT_TRUE(c.Mouse(k.button == kLeftDbl ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK, k.at.x,
                                k.at.y, key));
            EXPECT_EQ(Centre() != again, k.recentred);
        } else {
            ASSERT_TRUE(c.Mouse(first, k.at.x, k.at.y, key));
            EXPECT_EQ(Centre() != centre, k.recentred);
        }
        EXPECT_EQ(Events(), k.events);
        EXPECT_EQ(FigCalls(), k.figure);
        EXPECT_EQ(ctrl->CurrentDragMode(), k.drag);
        EXPECT_TRUE(modal.empty());
        ASSERT_TRUE(c.Mouse(up, k.at.x, k.at.y));
        EXPECT_EQ(ctrl->CurrentDragMode(), 0);
        EXPECT_EQ(GetCapture(), nullptr);
        // Back to the scene as it was: the view, and the comments some cases toggled.
        // (The sample does not cover the whole view: the engine reports the missing data.)
        OVMapSetCenter(id, kLon, kLat);
        ASSERT_EQ(Centre(), centre);
        OVMapSetPinUnitCommentVisible(id, 1, 1, 1);
        OVMapSetPinUnitCommentVisible(id, 2, 5, 0);
        OVMapSetPinUnitCommentPoint(id, 1, 1, 0, -40);
        Redraw();
        ClearAll();
    }
}

// The rows of the decision table where a right click or right double click with AutoCommentDisp
// takes the click: the pin's comment flag flips, and no event is fired.
TEST_F(QMV20MouseTest, AutoCommentFlipsThePinsCommentFlag) {
    ASSERT_NO_FATAL_FAILURE(Scene());
    struct Case {
        const char* name;
        std::int32_t scroll;
        const char* on;
        Point at;
        bool dbl;
    };
    const Case cases[] = {
        {"right, pin, auto comment", 0, "Am", kPin, false},
        {"right, comment box, auto comment", 3, "A", kComment, false},
        {"rdbl, pin, auto comment", 0, "Am", kPin, true},
    };
    auto shown = [&] {
        int v = -1;
        EXPECT_EQ(OVMapGetPinUnitCommentVisible(id, 1, 1, &v), 1);
        return v;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.Put("MapScroll", Variant::I4(k.scroll));
        ApplySwitches(c, k.on);
        if (k.dbl) {
            ASSERT_TRUE(c.Mouse(WM_RBUTTONDOWN, k.at.x, k.at.y, MK_RBUTTON));
            ASSERT_TRUE(c.Mouse(WM_RBUTTONUP, k.at.x, k.at.y));
            ClearAll();
        }
        const int before = shown();
        ASSERT_TRUE(c.Mouse(k.dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN, k.at.x, k.at.y, MK_RBUTTON));
        EXPECT_EQ(shown(), before != 0 ? 0 : 1);
        EXPECT_EQ(Events(), "");
        ASSERT_TRUE(c.Mouse(WM_RBUTTONUP, k.at.x, k.at.y));
        // A second click on the pin flips it back (a hidden comment has no box to click).
        if (k.at.x == kPin.x && k.at.y == kPin.y) {
            ASSERT_TRUE(c.Mouse(k.dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN, k.at.x, k.at.y, MK_RBUTTON));
            ASSERT_TRUE(c.Mouse(WM_RBUTTONUP, k.at.x, k.at.y));
            EXPECT_EQ(shown(), before);
        }
        OVMapSetPinUnitCommentVisible(id, 1, 1, 1);
        OVMapSetPinUnitCommentPoint(id, 1, 1, 0, -40);
        Redraw();
        ClearAll();
    }
}

// The click events carry the clicked point as the engine converts it.
TEST_F(QMV20MouseTest, ClickEventsCarryTheClickedPosition) {
    ASSERT_NO_FATAL_FAILURE(Scene());
    c.Put("MapActionEnabled", Variant::Bool(true));
    c.Put("PinActionEnabled", Variant::Bool(true));
    ASSERT_TRUE(c.Click(kEmpty.x, kEmpty.y));
    ASSERT_TRUE(c.Click(kPin.x, kPin.y));
    ASSERT_TRUE(c.Click(kFigure.x, kFigure.y));
    const auto maps = c.EventsNamed("OnMapClick");
    const auto pins = c.EventsNamed("OnPinClick");
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_EQ(pins.size(), 1u);
    const BearingPoint e = At(kEmpty), p = At(kPin), f = At(kFigure);
    EXPECT_EQ(maps[0].args[0].bstr().ToCp932(), std::string(e.x));
    EXPECT_EQ(maps[0].args[1].bstr().ToCp932(), std::string(e.y));
    EXPECT_EQ(pins[0].args[0].bstr().ToCp932(), std::string(p.x));
    EXPECT_EQ(pins[0].args[1].bstr().ToCp932(), std::string(p.y));
    ASSERT_EQ(fig->positions.size(), 1u);
    EXPECT_EQ(fig->positions[0], std::string(f.x) + " " + f.y);
}

// ---- Several pins under the cursor ----------------------------------------------------------

TEST_F(QMV20MouseTest, TwoPinsOpenTheUnitSelectionDialog) {
    ASSERT_NO_FATAL_FAILURE(AddPin(1, 1, kPin, "Tokyo"));
    ASSERT_NO_FATAL_FAILURE(AddPin(3, 9, kPin, ""));
    Redraw();
    c.Put("PinActionEnabled", Variant::Bool(true));
    c.Put("PinActionEnabledR", Variant::Bool(true));

    // Cancelled: no event. The dialog is a resource dialog: list box 274 with a line per
    // pin, line 0 selected, buttons OK and "CANCEL".
    std::vector<std::string> lines;
    SetModalHook([&](ModalRequest& r) {
        titles.push_back(r.dialog ? r.dialog->Title() : r.caption);
        Dialog* d = Dialog::FromRequest(r);
        EXPECT_NE(d, nullptr);
        if (d == nullptr) return IDCANCEL;
        EXPECT_EQ(d->DialogId(), 266);
        EXPECT_EQ(GetWindowText(d->Item(IDOK)), "OK");
        EXPECT_EQ(GetWindowText(d->Item(IDCANCEL)), "CANCEL");
        auto* list = d->ItemControl<ListBox>(274);
        EXPECT_NE(list, nullptr);
        if (list == nullptr) return IDCANCEL;
        for (int i = 0; i < list->Count(); ++i) lines.push_back(list->Item(i));
        EXPECT_EQ(list->Selection(), 0);
        InjectMouse(d->Item(IDCANCEL), WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
        InjectMouse(d->Item(IDCANCEL), WM_LBUTTONUP, 0, 5, 5);
        PumpDialogMessages();
        return d->EndedWith();
    });
    ASSERT_TRUE(c.Click(kPin.x, kPin.y));
    EXPECT_EQ(Events(), "MouseDown");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], Sjis("ユニット選択"));
    ASSERT_EQ(lines.size(), 2u);
    // The upper pin first: its layer's comment and its own, in columns of 20 and 50.
    EXPECT_EQ(lines[0], std::string("layer3") + std::string(14, ' ') + " " + std::string(50, ' ') + " ");
    EXPECT_EQ(lines[1], std::string("layer1") + std::string(14, ' ') + " Tokyo" + std::string(45, ' ') + " ");

    // OK as it opens: the first line's pin.
    SetModalHook([&](ModalRequest&) { return IDOK; });
    ClearAll();
    ASSERT_TRUE(c.Click(kPin.x, kPin.y));
    EXPECT_EQ(Events(), "MouseDown OnPinClick(3,9,2)");

    // The second line chosen, by a double click on it, then by a click on it and OK: its pin,
    // with the hit count 2; left and right alike.
    SetModalHook([&](ModalRequest& r) {
        Dialog* d = Dialog::FromRequest(r);
        EXPECT_NE(d, nullptr);
        if (d == nullptr) return IDCANCEL;
        InjectMouse(d->Item(274), WM_LBUTTONDBLCLK, MK_LBUTTON, 10, ListBox::kItemHeight + 4);
        PumpDialogMessages();
        return d->EndedWith();
    });
    ClearAll();
    ASSERT_TRUE(c.Click(kPin.x, kPin.y));
    SetModalHook([&](ModalRequest& r) {
        Dialog* d = Dialog::FromRequest(r);
        EXPECT_NE(d, nullptr);
        if (d == nullptr) return IDCANCEL;
        InjectMouse(d->Item(274), WM_LBUTTONDOWN, MK_LBUTTON, 10, ListBox::kItemHeight + 4);
        InjectMouse(d->Item(274), WM_LBUTTONUP, 0, 10, ListBox::kItemHeight + 4);
        InjectMouse(d->Item(IDOK), WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
        InjectMouse(d->Item(IDOK), WM_LBUTTONUP, 0, 5, 5);
        PumpDialogMessages();
        return d->EndedWith();
    });
    ASSERT_TRUE(c.RightClick(kPin.x, kPin.y));
    EXPECT_EQ(Events(), "MouseDown OnPinClick(1,1,2) OnPinClickR(1,1,2)");

    // A right double click takes the chosen line from its own hit list.
    ClearAll();
    ASSERT_TRUE(c.Mouse(WM_RBUTTONDBLCLK, kPin.x, kPin.y, MK_RBUTTON));
    ASSERT_TRUE(c.Mouse(WM_RBUTTONUP, kPin.x, kPin.y));
    EXPECT_EQ(Events(), "OnPinDblClickR(1,1)");

    // Without the list the top pin is reported with the hit count 2, and no dialog opens.
    int opened = 0;
    SetModalHook([&](ModalRequest&) {
        ++opened;
        return IDOK;
    });
    c.Put("PinActionListShow", Variant::Bool(false));
    ClearAll();
    ASSERT_TRUE(c.Click(kPin.x, kPin.y));
    EXPECT_EQ(Events(), "MouseDown OnPinClick(3,9,2)");
    EXPECT_EQ(opened, 0);
}

// ---- Comments -------------------------------------------------------------------------------

TEST_F(QMV20MouseTest, RightClickTogglesTheCommentInThePixels) {
    ASSERT_NO_FATAL_FAILURE(AddPin(1, 1, kPin, "Tokyo"));
    Redraw();
    c.Put("AutoCommentDisp", Variant::Bool(true));
    const Dib shown = Shot();
    // On the pin: the comment goes, and the box's place shows the map again.
    ASSERT_TRUE(c.RightClick(kPin.x, kPin.y));
    c.Repaint();
    int flag = -1;
    ASSERT_EQ(OVMapGetPinUnitCommentVisible(id, 1, 1, &flag), 1);
    EXPECT_EQ(flag, 0);
    const Dib hidden = Shot();
    EXPECT_NE(shown.Pixel(kComment.x, kComment.y), hidden.Pixel(kComment.x, kComment.y));
    EXPECT_EQ(Events(), "");
    // A second right click on the pin brings it back, pixel for pixel.
    ASSERT_TRUE(c.RightClick(kPin.x, kPin.y));
    c.Repaint();
    const Dib again = Shot();
    for (int y = kComment.y - 8; y <= kComment.y + 8; ++y)
        for (int x = kComment.x - 20; x <= kComment.x + 20; ++x)
            ASSERT_EQ(again.Pixel(x, y), shown.Pixel(x, y)) << x << "," << y;
    // With AutoCommentDisp off the click is a map click.
    c.Put("AutoCommentDisp", Variant::Bool(false));
    ASSERT_TRUE(c.RightClick(kPin.x, kPin.y));
    ASSERT_EQ(OVMapGetPinUnitCommentVisible(id, 1, 1, &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Events(), "MouseDown");
}

// ---- Drags with injected input --------------------------------------------------------------

// Pixels of a rectangle of `from` found moved by (dx, dy) in `to`: the share that match.
double Moved(const Dib& from, const Dib& to, Rect r, int dx, int dy) {
    int same = 0, all = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            ++all;
            same += from.Pixel(x, y) == to.Pixel(x + dx, y + dy);
        }
    return all ? double(same) / all : 0;
}

TEST_F(QMV20MouseTest, DraggingTheMapMovesItByTheDrag) {
    c.Put("MapScroll", Variant::I4(1));
    const Dib before = Shot();
    const std::string centre = Centre();
    const BearingPoint grabbed = At(Point{200, 150});
    ASSERT_TRUE(c.Mouse(WM_LBUTTONDOWN, 200, 150, MK_LBUTTON));
    EXPECT_EQ(GetCursor(), qmv20::kCursorDragging);
    EXPECT_EQ(GetCapture(), c.ControlWindow());
    ASSERT_TRUE(c.MoveMouse(220, 160, MK_LBUTTON));
    ASSERT_TRUE(c.MoveMouse(240, 170, MK_LBUTTON));
    ASSERT_TRUE(c.Mouse(WM_LBUTTONUP, 240, 170));
    EXPECT_EQ(GetCursor(), qmv20::kCursorSmooth);
    c.Repaint();
    const Dib after = Shot();
    EXPECT_NE(Centre(), centre);
    // The middle of the map (away from the widgets) shows 40 dots right and 20 down.
    EXPECT_GT(Moved(before, after, Rect{60, 60, 300, 220}, 40, 20), 0.97);
    EXPECT_LT(Moved(before, after, Rect{60, 60, 300, 220}, 0, 0), 0.9);
    // The position that was under the pointer at the start is under it at the end.
    int wx = 0, wy = 0;
    ASSERT_EQ(OVMapBearingToWin(id, grabbed.x, grabbed.y, &wx, &wy), 1);
    EXPECT_NEAR(wx, 240, 1);
    EXPECT_NEAR(wy, 170, 1);
}

TEST_F(QMV20MouseTest, DraggingTheScaleBarMovesItByTheDrag) {
    const Dib before = Shot();
    // The scale bar: 156 x 24 at (241, 270) in the 400 x 300 window.
    const Rect bar{241, 270, 241 + 155, 270 + 24};
    ASSERT_TRUE(c.Mouse(WM_LBUTTONDOWN, kScaleWidget.x, kScaleWidget.y, MK_LBUTTON));
    EXPECT_EQ(ctrl->CurrentDragMode(), 3);
    ASSERT_TRUE(c.MoveMouse(kScaleWidget.x - 100, kScaleWidget.y - 80, MK_LBUTTON));
    ASSERT_TRUE(c.MoveMouse(kScaleWidget.x - 150, kScaleWidget.y - 100, MK_LBUTTON));
    ASSERT_TRUE(c.Mouse(WM_LBUTTONUP, kScaleWidget.x - 150, kScaleWidget.y - 100));
    c.Repaint();
    const Dib after = Shot();
    EXPECT_EQ(Moved(before, after, bar, -150, -100), 1.0);
    EXPECT_EQ(Events(), "MouseDown");
    // The map itself did not move.
    EXPECT_GT(Moved(before, after, Rect{60, 60, 200, 150}, 0, 0), 0.97);
}

TEST_F(QMV20MouseTest, DraggingTheDirectionMarkMovesItByTheDrag) {
    c.Put("MapScroll", Variant::I4(1));
    const Dib before = Shot();
    // The direction mark: 32 x 32 at (4, 4).
    const Rect mark{4, 4, 36, 36};
    ASSERT_TRUE(c.Mouse(WM_RBUTTONDOWN, kDirWidget.x, kDirWidget.y, MK_RBUTTON));
    EXPECT_EQ(ctrl->CurrentDragMode(), 4);
    ASSERT_TRUE(c.MoveMouse(kDirWidget.x + 70, kDirWidget.y + 90, MK_RBUTTON));
    ASSERT_TRUE(c.Mouse(WM_RBUTTONUP, kDirWidget.x + 70, kDirWidget.y + 90));
    c.Repaint();
    const Dib after = Shot();
    EXPECT_EQ(Moved(before, after, mark, 70, 90), 1.0);
    // A right-button drag of the mark is no click: not even the stock MouseDown.
    EXPECT_EQ(Events(), "");
}

TEST_F(QMV20MouseTest, DraggingACommentMovesItsBoxByTheDrag) {
    ASSERT_NO_FATAL_FAILURE(AddPin(1, 1, kPin, "Tokyo"));
    Redraw();
    c.Put("PinActionEnabled", Variant::Bool(true));
    c.Put("MapActionEnabled", Variant::Bool(true));
    const Dib before = Shot();
    ASSERT_TRUE(c.Mouse(WM_LBUTTONDOWN, kComment.x, kComment.y, MK_LBUTTON));
    ASSERT_TRUE(c.MoveMouse(kComment.x + 30, kComment.y - 10, MK_LBUTTON));
    ASSERT_TRUE(c.MoveMouse(kComment.x + 60, kComment.y - 20, MK_LBUTTON));
    ASSERT_TRUE(c.Mouse(WM_LBUTTONUP, kComment.x + 60, kComment.y - 20));
    c.Repaint();
    const Dib after = Shot();
    int cx = 0, cy = 0;
    ASSERT_EQ(OVMapGetPinUnitCommentPoint(id, 1, 1, &cx, &cy), 1);
    EXPECT_EQ(cx, 60);
    EXPECT_EQ(cy, -60);
    // The box's pixels moved 60 right and 20 up; no click event came of the drag.
    EXPECT_EQ(Moved(before, after, Rect{kComment.x - 12, kComment.y - 5, kComment.x + 12, kComment.y + 5}, 60, -20), 1.0);
    EXPECT_EQ(Events(), "MouseDown");
    // Two clicks in a row after the drag: each reports, nothing is left of the drag.
    ASSERT_TRUE(c.Click(kPin.x, kPin.y));
    ASSERT_TRUE(c.Click(kEmpty.x, kEmpty.y));
    EXPECT_EQ(Events(), "MouseDown MouseDown OnPinClick(1,1,1) MouseDown OnMapClick");
}

TEST_F(QMV20MouseTest, DraggingAFigureLabelSendsTheOffsetsToTheFigureControl) {
    ASSERT_NO_FATAL_FAILURE(AddFigure(7, kFigure));
    Redraw();
    ASSERT_TRUE(c.Mouse(WM_LBUTTONDOWN, kLabel.x, kLabel.y, MK_LBUTTON));
    EXPECT_EQ(ctrl->CurrentDragMode(), 2);
    ASSERT_TRUE(c.MoveMouse(kLabel.x - 25, kLabel.y + 5, MK_LBUTTON));
    ASSERT_TRUE(c.Mouse(WM_LBUTTONUP, kLabel.x - 25, kLabel.y + 5));
    EXPECT_EQ(FigCalls(), "DetailMove(7,-25,-45)");
    // Without a figure control for the layer nothing is sent.
    ctrl->RemoveFigLinkEntry(fig.get());
    fig->calls.clear();
    ASSERT_TRUE(c.Mouse(WM_LBUTTONDOWN, kLabel.x, kLabel.y, MK_LBUTTON));
    ASSERT_TRUE(c.Mouse(WM_LBUTTONUP, kLabel.x + 10, kLabel.y));
    EXPECT_EQ(FigCalls(), "");
    EXPECT_EQ(ctrl->CurrentDragMode(), 0);
    // A click on the figure now reaches no figure control: the map takes it.
    c.Put("MapActionEnabled", Variant::Bool(true));
    ClearAll();
    ASSERT_TRUE(c.Click(kFigure.x, kFigure.y));
    EXPECT_EQ(Events(), "MouseDown OnMapClick");
}

TEST_F(QMV20MouseTest, TwoClickScrollsInARowRecentreTwice) {
    c.Put("MapScroll", Variant::I4(2));
    char x0[16] = {}, y0[16] = {};
    ASSERT_EQ(OVMapWinToBearing(id, 300, 200, x0, y0), 1);
    ASSERT_TRUE(c.Click(300, 200));
    char x1[16] = {}, y1[16] = {};
    ASSERT_EQ(OVMapGetCenter(id, x1, y1), 1);
    EXPECT_EQ(std::string(x1), std::string(x0));
    EXPECT_EQ(std::string(y1), std::string(y0));
    ASSERT_EQ(OVMapWinToBearing(id, 100, 100, x0, y0), 1);
    ASSERT_TRUE(c.Click(100, 100));
    ASSERT_EQ(OVMapGetCenter(id, x1, y1), 1);
    EXPECT_EQ(std::string(x1), std::string(x0));
    EXPECT_EQ(std::string(y1), std::string(y0));
    EXPECT_EQ(Events(), "MouseDown MouseDown");
}

// ---- Switches and cursors -------------------------------------------------------------------

TEST_F(QMV20MouseTest, MapScrollAndMousePointerRefuseValuesOutOfRange) {
    c.Put("MapScroll", Variant::I4(3));
    for (int bad : {-1, 5}) {
        try {
            c.Put("MapScroll", Variant::I4(bad));
            ADD_FAILURE() << bad;
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.scode(), qmv20::kScInvalidPropertyValue);
        }
    }
    EXPECT_EQ(c.Get("MapScroll").i4(), 3);
    for (int bad : {-1, 5}) {
        try {
            c.Put("MousePointer", Variant::I4(bad));
            ADD_FAILURE() << bad;
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.scode(), qmv20::kScInvalidPropertyValue);
        }
    }
    c.Put("MousePointer", Variant::I4(3));
    EXPECT_EQ(GetCursor(), qmv20::kCursorCross);
    EXPECT_EQ(c.Get("MousePointer").i4(), 3);
}

TEST_F(QMV20MouseTest, BoolSwitchesTakeAnyNonzeroValueAsTrue) {
    c.Put("MapActionEnabled", Variant::I4(2));
    c.Put("PinActionListShow", Variant::I4(0));
    c.Put("AutoCommentDisp", Variant::I4(-1));
    EXPECT_TRUE(c.Get("MapActionEnabled").boolVal());
    EXPECT_FALSE(c.Get("PinActionListShow").boolVal());
    EXPECT_TRUE(c.Get("AutoCommentDisp").boolVal());
    ASSERT_TRUE(c.Click(kEmpty.x, kEmpty.y));
    EXPECT_EQ(Events(), "MouseDown OnMapClick");
    // The switches persist.
    const std::string bag = c.SaveBagText();
    EXPECT_NE(bag.find("MapActionEnabled"), std::string::npos);
}

// A switch set to its value marks the control modified, except the list and comment switches;
// MapScroll and MousePointer set to their values change nothing.
TEST_F(QMV20MouseTest, WhichSettersMarkTheControlModified) {
    struct Case {
        const char* name;
        Variant same;
        bool marks;
    };
    const Case cases[] = {
        {"MapActionEnabled", Variant::Bool(false), true},
        {"MapActionEnabledR", Variant::Bool(false), true},
        {"PinActionEnabled", Variant::Bool(false), true},
        {"PinActionEnabledR", Variant::Bool(false), true},
        {"PinActionListShow", Variant::Bool(true), false},
        {"AutoCommentDisp", Variant::Bool(true), false},
        {"MapScroll", Variant::I4(0), false},
        {"MousePointer", Variant::I4(0), false},
    };
    for (const Case& k : cases) {
        c.SaveBagText();  // clears the modified flag
        ASSERT_FALSE(c.IsDirty()) << k.name;
        c.Put(k.name, k.same);
        EXPECT_EQ(c.IsDirty(), k.marks) << k.name;
    }
}

// A button up without a drag repaints the control and reports only the stock events.
TEST_F(QMV20MouseTest, ButtonUpWithoutADragOnlyRepaints) {
    ASSERT_TRUE(c.Mouse(WM_LBUTTONDOWN, kEmpty.x, kEmpty.y, MK_LBUTTON));
    c.ClearEvents();
    ASSERT_TRUE(c.Mouse(WM_LBUTTONUP, kEmpty.x, kEmpty.y));
    std::string names;
    for (const RecordedEvent& e : c.Events()) names += e.name + " ";
    EXPECT_EQ(names, "MouseUp RedrawComplete ");
    EXPECT_EQ(ctrl->CurrentDragMode(), 0);
}

TEST_F(QMV20MouseTest, EntryMousePointerAddsCursorsFromFiles) {
    const fs::path cur = dir / "c" / "hand.cur";
    {
        std::ofstream out(cur, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kCursorFiles[0].bytes),
                  std::streamsize(kCursorFiles[0].size));
    }
    std::ofstream(dir / "c" / "bad.cur") << "not a cursor";
    try {
        c.Call("EntryMousePointer", {Variant::Text("C:\\bad.cur")});
        ADD_FAILURE();
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), qmv20::kScCursorLoad);
        EXPECT_EQ(e.description(), Sjis("指定ファイルからカーソルのロードに失敗しました。"));
    }
    EXPECT_THROW(c.Put("MousePointer", Variant::I4(5)), AutomationError);
    EXPECT_EQ(c.Call("EntryMousePointer", {Variant::Text("C:\\hand.cur")}).i4(), 5);
    EXPECT_EQ(c.Call("EntryMousePointer", {Variant::Text("C:\\HAND.CUR")}).i4(), 6);
    c.Put("MousePointer", Variant::I4(5));
    const HCURSOR shown = GetCursor();
    EXPECT_NE(shown, qmv20::kCursorArrow);
    const Icon image = qmv20::CursorImage(shown);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Width(), 32);
    // Moving over the map keeps it; smooth scrolling shows its own cursor.
    ASSERT_TRUE(c.MoveMouse(50, 50));
    EXPECT_EQ(GetCursor(), shown);
    c.Put("MapScroll", Variant::I4(1));
    ASSERT_TRUE(c.MoveMouse(60, 50));
    EXPECT_EQ(GetCursor(), qmv20::kCursorSmooth);
}

// The cursors a control loaded are freed with the control, not kept by the process: controls
// made in turn leave no cursor of theirs behind.
TEST_F(QMV20MouseTest, CursorsLoadedFromFilesGoWithTheirControl) {
    const fs::path cur = dir / "c" / "hand.cur";
    {
        std::ofstream out(cur, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kCursorFiles[0].bytes),
                  std::streamsize(kCursorFiles[0].size));
    }
    std::vector<HCURSOR> loaded;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TestContainer other;
        auto* ctrl = new qmv20::CQMV20Ctrl;
        ASSERT_EQ(other.Attach(ctrl->Unknown()), S_OK);
        ctrl->Unknown()->Release();
        ASSERT_EQ(other.InitNew(), S_OK);
        ASSERT_EQ(other.Show(100, 80), S_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(other.Call("EntryMousePointer", {Variant::Text("C:\\hand.cur")}).i4(), 5 + i);
        other.Put("MousePointer", Variant::I4(7));
        const HCURSOR shown = GetCursor();
        ASSERT_TRUE(qmv20::CursorImage(shown));
        for (HCURSOR before : loaded) EXPECT_NE(before, shown);
        loaded.push_back(shown);
        other.Close();
        EXPECT_FALSE(qmv20::CursorImage(shown));
    }
    // The fixture's control keeps its own while the others come and go.
    EXPECT_EQ(c.Call("EntryMousePointer", {Variant::Text("C:\\hand.cur")}).i4(), 5);
    c.Put("MousePointer", Variant::I4(5));
    EXPECT_TRUE(qmv20::CursorImage(GetCursor()));
}

TEST(QMV20Cursors, ResourceCursorsAreReadableCursorsWithCentredHotSpots) {
    for (HCURSOR id : {qmv20::kCursorSmooth, qmv20::kCursorDragging}) {
        const Icon icon = qmv20::CursorImage(id);
        ASSERT_TRUE(icon) << id;
        EXPECT_EQ(icon.Width(), 32);
        EXPECT_EQ(icon.Height(), 32);
        EXPECT_EQ(icon.HotSpot().x, 15);
        EXPECT_EQ(icon.HotSpot().y, 15);
        // Shown at the hot spot, transparent in the corner.
        EXPECT_FALSE(icon.Mask().Bit(15, 15)) << id;
        EXPECT_TRUE(icon.Mask().Bit(0, 0)) << id;
    }
    EXPECT_FALSE(qmv20::CursorImage(qmv20::kCursorArrow));
}

}  // namespace
