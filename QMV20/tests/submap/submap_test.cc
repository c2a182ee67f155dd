// The sub-map window base on a dialog's static item beside a control over the sample data:
// its own map instance, dragging it, the widgets' cursor, and the instance deleted at close.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "../../src/mouse/cursors.h"
#include "../../src/submap/submap.h"
#include "../../src/core/ctrl_util.h"
#include "../print/dialog_drive.h"
#include "../qmv20_fixture.h"
#include "ovmapctrl/map.h"
#include "platform/dlg.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"

using namespace plat;
using namespace qmv20;

namespace {

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";
constexpr int kTestDialog = 31900;
constexpr int kArea = 31901;

std::vector<std::uint32_t> Pixels(HWND h) {
    std::vector<std::uint32_t> px;
    int w = 0, ht = 0;
    GetWindowPixels(h, &px, &w, &ht);
    return px;
}

std::pair<std::string, std::string> CenterOf(std::int32_t map) {
    char x[16] = {}, y[16] = {};
    if (OVMapGetCenter(map, x, y) == 0) return {};
    return {Text(x, sizeof x), Text(y, sizeof y)};
}

using qmv20_test::Drag;

// A point of the map on which the hit check answers 1.
bool FindWidget(std::int32_t map, int (*hit)(int, int, int), int w, int h, int* x, int* y) {
    for (*y = 0; *y < h; *y += 2)
        for (*x = 0; *x < w; *x += 2)
            if (hit(map, *x, *y) == 1) return true;
    return false;
}

class SubMapTest : public qmv20_test::QMV20Fixture {
protected:
    SubMapTest() : QMV20Fixture("qmv20submap") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData(kLon, kLat, 11);
        DialogResource r;
        r.id = kTestDialog;
        r.style = WS_POPUP;
        r.cx = 320;
        r.cy = 260;
        r.items.push_back(DialogItem{kArea, kStaticClass, "", WS_VISIBLE, 10, 10, 300, 240});
        AddDialogResource(std::move(r));
        dlg = std::make_unique<Dialog>(kTestDialog);
        ASSERT_TRUE(dlg->Create(ctrl->GetControlWindow()));
        area = dlg->Item(kArea);
    }
    void TearDown() override {
        sub.reset();
        if (dlg) dlg->Destroy();
        dlg.reset();
        QMV20Fixture::TearDown();
    }
    // A sub-map with the control's view, attached to the dialog's area.
    CSubMapBase& Attach(bool drag) {
        sub = std::make_unique<CSubMapBase>();
        const auto [x, y] = CenterOf(ctrl->MapId());
        sub->centerX_ = x;
        sub->centerY_ = y;
        sub->scale_ = OVMapGetScale(ctrl->MapId());
        sub->direction_ = OVMapGetDir(ctrl->MapId());
        sub->sourceMap_ = ctrl->MapId();
        sub->dragEnabled_ = drag;
        EXPECT_TRUE(sub->AttachSubMap(area));
        return *sub;
    }

    CQMV20Ctrl* ctrl = nullptr;
    std::unique_ptr<Dialog> dlg;
    std::unique_ptr<CSubMapBase> sub;
    HWND area = nullptr;
};

TEST_F(SubMapTest, OwnInstanceDrawnDraggedWithoutTouchingTheControl) {
    const std::vector<std::uint32_t> ctrlPixels = Pixels(ctrl->GetControlWindow());
    const auto ctrlCenter = CenterOf(ctrl->MapId());
    CSubMapBase& m = Attach(true);
    ASSERT_NE(m.Map(), 0);
    EXPECT_NE(m.Map(), ctrl->MapId());
    EXPECT_EQ(OVMapGetWindow(m.Map()), area);
    EXPECT_EQ(CenterOf(m.Map()), ctrlCenter);
    // Drawn at once: the area is no longer blank.
    const std::vector<std::uint32_t> before = Pixels(area);
    ASSERT_FALSE(before.empty());
    EXPECT_NE(std::count(before.begin(), before.end(), before[0]), static_cast<long>(before.size()));

    // A drag from a point away from the widgets moves the sub-map only.
    int x = 0, y = 0;
    ASSERT_FALSE(OVMapScaleHitCheck(m.Map(), 150, 120) == 1 || OVMapDirHitCheck(m.Map(), 150, 120) == 1);
    Drag(area, 150, 120, 110, 90);
    EXPECT_EQ(m.DragModeNow(), CSubMapBase::kDragNone);
    EXPECT_NE(GetCapture(), area);
    EXPECT_NE(CenterOf(m.Map()), ctrlCenter);
    EXPECT_EQ(std::make_pair(m.CenterX(), m.CenterY()), CenterOf(m.Map()));
    UpdateWindow(area);
    EXPECT_NE(Pixels(area), before);
    // The point under the press is now under the release.
    ASSERT_TRUE(OVMapBearingToWin(m.Map(), ctrlCenter.first.c_str(), ctrlCenter.second.c_str(), &x, &y));
    EXPECT_NEAR(x, 150 - 40, 1);
    EXPECT_NEAR(y, 120 - 30, 1);

    // The control's map is as it was, in its view and its pixels.
    EXPECT_EQ(CenterOf(ctrl->MapId()), ctrlCenter);
    c.Repaint();
    EXPECT_EQ(Pixels(ctrl->GetControlWindow()), ctrlPixels);
}

TEST_F(SubMapTest, WithoutDraggingAPressMovesNothingAndTheCursorFollowsTheWidgets) {
    CSubMapBase& m = Attach(false);
    const auto center = CenterOf(m.Map());
    Drag(area, 150, 120, 110, 90);
    EXPECT_EQ(CenterOf(m.Map()), center);
    InjectMouse(area, WM_MOUSEMOVE, 0, 150, 120);
    PumpDialogMessages();
    EXPECT_EQ(GetCursor(), kCursorArrow);

    // Dragging allowed: the map's cursor away from the widgets, the arrow over them, and the
    // arrow after a drag of the map released over the direction widget.
    m.dragEnabled_ = true;
    InjectMouse(area, WM_MOUSEMOVE, 0, 150, 120);
    PumpDialogMessages();
    EXPECT_EQ(GetCursor(), kCursorSmooth);
    int dx = 0, dy = 0;
    ASSERT_TRUE(FindWidget(m.Map(), OVMapDirHitCheck, 300, 240, &dx, &dy));
    InjectMouse(area, WM_MOUSEMOVE, 0, dx, dy);
    PumpDialogMessages();
    EXPECT_EQ(GetCursor(), kCursorArrow);
    InjectMouse(area, WM_LBUTTONDOWN, MK_LBUTTON, 150, 120);
    PumpDialogMessages();
    EXPECT_EQ(GetCursor(), kCursorDragging);
    EXPECT_EQ(m.DragModeNow(), CSubMapBase::kDragMove);
    InjectMouse(area, WM_LBUTTONUP, 0, 150, 120);
    PumpDialogMessages();
    // The release point is a widget point only of the unmoved map; look again.
    ASSERT_TRUE(FindWidget(m.Map(), OVMapDirHitCheck, 300, 240, &dx, &dy));
    InjectMouse(area, WM_LBUTTONDOWN, MK_LBUTTON, 150, 120);
    PumpDialogMessages();
    InjectMouse(area, WM_LBUTTONUP, 0, dx, dy);
    PumpDialogMessages();
    EXPECT_EQ(m.DragModeNow(), CSubMapBase::kDragNone);
    if (OVMapDirHitCheck(m.Map(), dx, dy) == 1) {
        EXPECT_EQ(GetCursor(), kCursorArrow);
    }
}

TEST_F(SubMapTest, LosingTheCaptureInAMoveEndsIt) {
    CSubMapBase& m = Attach(true);
    InjectMouse(area, WM_LBUTTONDOWN, MK_LBUTTON, 150, 120);
    PumpDialogMessages();
    ASSERT_EQ(m.DragModeNow(), CSubMapBase::kDragMove);
    SetCapture(dlg->hwnd());
    ReleaseCapture();
    InjectMouse(area, WM_MOUSEMOVE, MK_LBUTTON, 100, 100);
    PumpDialogMessages();
    EXPECT_EQ(m.DragModeNow(), CSubMapBase::kDragNone);
    // A second press starts a new move.
    InjectMouse(area, WM_LBUTTONDOWN, MK_LBUTTON, 150, 120);
    PumpDialogMessages();
    EXPECT_EQ(m.DragModeNow(), CSubMapBase::kDragMove);
    InjectMouse(area, WM_LBUTTONUP, 0, 150, 120);
    PumpDialogMessages();
}

TEST_F(SubMapTest, ScrollingByPixelsAndACentreOutsideTheWindow) {
    CSubMapBase& m = Attach(true);
    const auto center = CenterOf(m.Map());
    m.ScrollByPixels(30, -20);
    int x = 0, y = 0;
    ASSERT_TRUE(OVMapBearingToWin(m.Map(), center.first.c_str(), center.second.c_str(), &x, &y));
    EXPECT_NEAR(x, 150 - 30, 1);
    EXPECT_NEAR(y, 120 + 20, 1);
    EXPECT_EQ(std::make_pair(m.CenterX(), m.CenterY()), CenterOf(m.Map()));
    // A stored centre that the engine cannot place changes nothing.
    const auto now = CenterOf(m.Map());
    m.centerX_ = "E200.0000";
    m.ScrollByPixels(30, 30);
    EXPECT_EQ(CenterOf(m.Map()), now);
}

TEST_F(SubMapTest, ClosingDeletesTheInstanceAndTwoSubMapsNeverShareOne) {
    CSubMapBase& m = Attach(true);
    const std::int32_t first = m.Map();
    ASSERT_NE(OVMapGetWindow(first), nullptr);
    SendMessage(area, WM_CLOSE, 0, 0);
    EXPECT_EQ(OVMapGetWindow(first), nullptr);
    EXPECT_EQ(OVMapGetCenter(first, std::array<char, 16>{}.data(), std::array<char, 16>{}.data()), 0);
    // The control's map lives on.
    EXPECT_EQ(OVMapGetWindow(ctrl->MapId()), ctrl->GetControlWindow());
    EXPECT_FALSE(IsWindow(area));
    sub.reset();

    // A new sub-map on a new dialog gets a new instance, deleted with its window.
    dlg->Destroy();
    dlg = std::make_unique<Dialog>(kTestDialog);
    ASSERT_TRUE(dlg->Create(ctrl->GetControlWindow()));
    area = dlg->Item(kArea);
    CSubMapBase& again = Attach(true);
    EXPECT_GT(again.Map(), first);
    const std::int32_t second = again.Map();
    dlg->Destroy();
    dlg.reset();
    EXPECT_EQ(OVMapGetWindow(second), nullptr);
    sub.reset();
    EXPECT_EQ(OVMapGetWindow(ctrl->MapId()), ctrl->GetControlWindow());
}

}  // namespace
