// The toolbox: holding an arrow scrolls the map, the scale list sets the scale, the buttons
// follow their switches, the placement follows ToolboxPoint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../src/toolbox/toolbox.h"
#include "ovmapctrl/map.h"
#include "platform/dispatch.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"

using namespace plat;
using namespace qmv20;

namespace {

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";

class QMV20ToolboxTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20ToolboxTest() : QMV20Fixture("qmv20toolbox") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData(kLon, kLat, 11);
        tb = ctrl->Toolbox();
        ASSERT_NE(tb, nullptr);
        ASSERT_NE(tb->hwnd(), nullptr);
    }
    std::string Centre() {
        char x[16] = {}, y[16] = {};
        OVMapGetCenter(ctrl->MapId(), x, y);
        return std::string(x) + " " + y;
    }
    Rect ItemRect(int id) {
        Rect r{};
        GetWindowRect(tb->Item(id), &r);
        return r;
    }
    Rect Frame() {
        Rect r{};
        GetWindowRect(tb->hwnd(), &r);
        return r;
    }
    CQMV20Ctrl* ctrl = nullptr;
    ToolBoxDlg* tb = nullptr;
};

TEST_F(QMV20ToolboxTest, ResourceAndInitialLayout) {
    EXPECT_EQ(GetOwner(tb->hwnd()), c.ControlWindow());
    EXPECT_EQ(GetWindowText(tb->hwnd()), Sjis("ﾂｰﾙﾎﾞｯｸｽ"));
    EXPECT_EQ(tb->ExStyle(), WS_EX_TOOLWINDOW);
    EXPECT_FALSE(IsWindowVisible(tb->hwnd()));  // ToolboxVisible is FALSE by default
    Rect r = ItemRect(201);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right - r.left, 29);
    r = ItemRect(208);
    EXPECT_EQ(r.left, 78);
    EXPECT_EQ(r.top, 68);
    auto* list = tb->ItemControl<ComboBox>(kIdScaleList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 17);
    EXPECT_EQ(list->Item(0), Sjis("1/1280万"));
    EXPECT_EQ(list->Item(10), Sjis("1/1万2千5百"));
    EXPECT_EQ(list->Item(16), Sjis("1/1千"));
    EXPECT_EQ(list->Selection(), 11);  // the list follows MapScale
    // All four buttons, in their 2 x 2 block; the full width.
    EXPECT_EQ(ItemRect(kIdFind).left, 190);
    EXPECT_EQ(ItemRect(kIdSetMap).top, 60);
    EXPECT_EQ(Frame().right - Frame().left, 270);
    EXPECT_EQ(Frame().bottom - Frame().top, 150);
    // The arrow pictures are drawn into the buttons: up points up, down points down, a
    // disabled arrow is grey.
    auto pixel = [](HWND h, int x, int y) {
        UpdateWindow(h);
        std::vector<std::uint32_t> px;
        int w = 0, hh = 0;
        EXPECT_TRUE(GetWindowPixels(h, &px, &w, &hh));
        return px.at(static_cast<std::size_t>(y * w + x)) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(tb->Item(202), 14, 7), 0u);
    EXPECT_EQ(pixel(tb->Item(202), 14, 22), 0xC0C0C0u);
    EXPECT_EQ(pixel(tb->Item(207), 14, 21), 0u);
    EXPECT_EQ(pixel(tb->Item(207), 14, 6), 0xC0C0C0u);
    EXPECT_EQ(pixel(tb->Item(205), 21, 14), 0u);  // right
    EnableWindow(tb->Item(202), false);
    EXPECT_EQ(pixel(tb->Item(202), 14, 7), 0x808080u);
    EXPECT_FALSE(ToolboxBitmap(220));  // no such picture
}

TEST_F(QMV20ToolboxTest, HoldingAnArrowScrollsByRepeatedSteps) {
    ManualClock clock{5000};
    const std::string start = Centre();
    // The expected centre after four steps up left, done through the member.
    for (int i = 0; i < 4; ++i) ctrl->ScrollMove(7);
    const std::string fourSteps = Centre();
    ASSERT_NE(fourSteps, start);
    c.Put("CenterX", Variant::Text(kLon));
    c.Put("CenterY", Variant::Text(kLat));
    ASSERT_EQ(Centre(), start);
    c.Repaint();
    const Dib before = c.Snapshot();

    HWND arrow = tb->Item(201);
    InjectMouse(arrow, WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    PumpDialogMessages();  // the press: one step
    for (int i = 0; i < 3; ++i) {
        clock.Advance(kScrollRepeatMs);
        PumpDialogMessages();
    }
    InjectMouse(arrow, WM_LBUTTONUP, 0, 10, 10);
    PumpDialogMessages();
    EXPECT_EQ(Centre(), fourSteps);
    clock.Advance(100);
    PumpDialogMessages();
    EXPECT_EQ(Centre(), fourSteps);  // no steps after the release
    EXPECT_EQ(GetFocus(), tb->hwnd());
    // The release repaints the control: its pixels show the moved map.
    c.Pump();
    const Dib after = c.Snapshot();
    int differing = 0;
    for (int y = 0; y < after.Height(); y += 4)
        for (int x = 0; x < after.Width(); x += 4) differing += before.Pixel(x, y) != after.Pixel(x, y);
    EXPECT_GT(differing, 100);
}

TEST_F(QMV20ToolboxTest, ScaleListSetsMapScale) {
    HWND list = tb->Item(kIdScaleList);
    InjectMouse(list, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);  // drop the list down
    PumpDialogMessages();
    InjectMouse(list, WM_LBUTTONDOWN, MK_LBUTTON, 5,
                ComboBox::kFieldHeight + 10 * ComboBox::kItemHeight + 4);
    PumpDialogMessages();
    EXPECT_EQ(c.Get("MapScale").i4(), 10);
    EXPECT_EQ(OVMapGetScale(ctrl->MapId()), 10);
    // By key: Down moves to the next step.
    SetFocus(list);
    InjectKeystroke(list, VK_DOWN, 0);
    PumpDialogMessages();
    EXPECT_EQ(c.Get("MapScale").i4(), 11);
    // A scale set through the property shows in the list at the next layout.
    c.Put("MapScale", Variant::I4(3));
    c.Put("FindEnabled", Variant::Bool(false));
    EXPECT_EQ(tb->ItemControl<ComboBox>(kIdScaleList)->Selection(), 3);
}

TEST_F(QMV20ToolboxTest, ButtonsShownPerProperty) {
    struct Case {
        bool macro, find, print, set;
        std::vector<std::pair<int, Point>> shown;
        int width;
    };
    const Case cases[] = {
        {false, false, true, true, {{kIdPrint, {120, 23}}, {kIdSetMap, {120, 60}}}, 195},
        {false, false, false, false, {}, 132},
        {false, true, false, false, {{kIdFind, {120, 40}}}, 195},
        {true, false, true, true,
         {{kIdMacroMap, {120, 13}}, {kIdPrint, {120, 42}}, {kIdSetMap, {120, 71}}}, 195},
        {true, true, false, true,
         {{kIdMacroMap, {120, 13}}, {kIdFind, {120, 42}}, {kIdSetMap, {120, 71}}}, 195},
        {false, true, true, true,
         {{kIdPrint, {120, 13}}, {kIdSetMap, {120, 42}}, {kIdFind, {120, 71}}}, 195},
        {true, true, true, true,
         {{kIdMacroMap, {120, 23}}, {kIdFind, {190, 23}}, {kIdSetMap, {120, 60}},
          {kIdPrint, {190, 60}}}, 270},
    };
    for (const Case& k : cases) {
        c.Put("MacroMapEnabled", Variant::Bool(k.macro));
        c.Put("FindEnabled", Variant::Bool(k.find));
        c.Put("PrintEnabled", Variant::Bool(k.print));
        c.Put("SetEnabled", Variant::Bool(k.set));
        int visible = 0;
        for (int id = kIdMacroMap; id <= kIdPrint; ++id) visible += IsWindowVisible(tb->Item(id));
        EXPECT_EQ(visible, static_cast<int>(k.shown.size()));
        for (auto& [id, p] : k.shown) {
            EXPECT_TRUE(IsWindowVisible(tb->Item(id))) << id;
            EXPECT_EQ(ItemRect(id).left, p.x) << id;
            EXPECT_EQ(ItemRect(id).top, p.y) << id;
        }
        EXPECT_EQ(Frame().right - Frame().left, k.width);
    }
    // A script's True (-1) counts as true.
    c.Put("PrintEnabled", Variant::I4(-1));
    EXPECT_TRUE(c.Get("PrintEnabled").boolVal());
}

TEST_F(QMV20ToolboxTest, ShownAtTheCornerOfToolboxPoint) {
    try {
        c.Put("ToolboxPoint", Variant::I4(5));
        ADD_FAILURE() << "5 taken";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.scode(), kScInvalidPropertyValue);
    }
    EXPECT_EQ(c.Get("ToolboxPoint").i4(), 0);
    c.Put("ToolboxVisible", Variant::Bool(true));
    ASSERT_TRUE(IsWindowVisible(tb->hwnd()));
    Rect r = Frame();
    const int w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_EQ(r.left, (kWorkArea.left + kWorkArea.right - w) / 2);
    EXPECT_EQ(r.top, (kWorkArea.top + kWorkArea.bottom - h) / 2);
    c.Put("ToolboxPoint", Variant::I4(4));
    EXPECT_EQ(Frame().left, r.left);  // applies at the next showing
    c.Put("ToolboxVisible", Variant::Bool(false));
    EXPECT_FALSE(IsWindowVisible(tb->hwnd()));
    EnableWindow(c.ControlWindow(), false);
    c.Put("ToolboxVisible", Variant::Bool(true));
    c.Pump();
    PumpDialogMessages();
    EXPECT_EQ(Frame().left, kWorkArea.right - w);
    EXPECT_EQ(Frame().top, kWorkArea.bottom - h);
    EXPECT_FALSE(IsWindowEnabled(tb->hwnd()));  // follows the control's window
    // Hidden by the user: the property reads FALSE.
    ShowWindow(tb->hwnd(), SW_HIDE);
    EXPECT_FALSE(c.Get("ToolboxVisible").boolVal());
    // Design mode hides it.
    c.Put("ToolboxVisible", Variant::Bool(true));
    EXPECT_TRUE(IsWindowVisible(tb->hwnd()));
    c.SetUserMode(false);
    EXPECT_FALSE(IsWindowVisible(tb->hwnd()));
}

// The FIND button opens the find window on the genre of stations (cancelled here) and leaves
// the toolbox as it was.
TEST_F(QMV20ToolboxTest, FindButtonOpensTheFindWindow) {
    ModalScript script;
    InjectMouse(tb->Item(kIdFind), WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    InjectMouse(tb->Item(kIdFind), WM_LBUTTONUP, 0, 5, 5);
    PumpDialogMessages();
    ASSERT_GE(script.records().size(), 1u);
    EXPECT_EQ(script.records()[0].kind, ModalKind::Dialog);
    EXPECT_EQ(script.records()[0].dialogId, 12010);
    EXPECT_TRUE(IsWindow(tb->hwnd()));
}

}  // namespace

namespace {

// A scale the engine refuses (here: its map instance is gone) raises inside the list's
// handling, which reports it; the list keeps the user's choice and the property its value.
TEST_F(QMV20ToolboxTest, ScaleTheEngineRefusesKeepsTheListSelection) {
    auto* list = tb->ItemControl<ComboBox>(kIdScaleList);
    ASSERT_EQ(list->Selection(), 11);
    ASSERT_EQ(OVMapDeleteLayer(ctrl->MapId()), 1);
    HWND h = tb->Item(kIdScaleList);
    InjectMouse(h, WM_LBUTTONDOWN, MK_LBUTTON, 5, 5);
    PumpDialogMessages();
    InjectMouse(h, WM_LBUTTONDOWN, MK_LBUTTON, 5, ComboBox::kFieldHeight + 5 * ComboBox::kItemHeight + 4);
    PumpDialogMessages();
    EXPECT_EQ(list->Selection(), 5);
    EXPECT_EQ(c.Get("MapScale").i4(), 11);
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0].kind, ModalKind::MessageBox);
    EXPECT_TRUE(c.EventsNamed("OnChangeScaleComplete").empty());
}

class QMV20ToolboxBeforeWindowTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20ToolboxBeforeWindowTest() : QMV20Fixture("qmv20toolbox0") {}
};

// The toolbox exists from the construction, hidden and without an owner, and stays hidden until
// the window creation makes it again for the control's window.
TEST_F(QMV20ToolboxBeforeWindowTest, UnownedToolboxBeforeTheWindow) {
    CQMV20Ctrl* ctrl = Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    ToolBoxDlg* early = ctrl->Toolbox();
    ASSERT_NE(early, nullptr);
    HWND first = early->hwnd();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetOwner(first), nullptr);
    EXPECT_EQ(early->ItemControl<ComboBox>(kIdScaleList)->Count(), 17);
    c.Put("ToolboxVisible", Variant::Bool(true));
    EXPECT_FALSE(IsWindowVisible(first));
    EXPECT_TRUE(c.Get("ToolboxVisible").boolVal());
    ASSERT_EQ(c.Show(320, 240), S_OK);
    EXPECT_FALSE(IsWindow(first));
    ASSERT_NE(ctrl->Toolbox(), nullptr);
    EXPECT_EQ(GetOwner(ctrl->Toolbox()->hwnd()), c.ControlWindow());
    EXPECT_TRUE(IsWindowVisible(ctrl->Toolbox()->hwnd()));
}

}  // namespace
