// The overview map dialog driven by injected input through ShowMacroMap: it opens over the
// control's view two scale steps wider with the control's view area framed in red, a click or
// a double click picks the centre the control's map moves to, Cancel changes nothing, and the
// dialog's map instance goes with the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../src/core/ctrl_util.h"
#include "../../src/overview/macromap.h"
#include "../../src/toolbox/toolbox.h"
#include "../print/dialog_drive.h"
#include "../qmv20_fixture.h"
#include "ovmapctrl/map.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"

using namespace plat;
using namespace qmv20;
using qmv20_test::Click;
using qmv20_test::PickRow;
using qmv20_test::RedArea;
using qmv20_test::WindowPixels;

namespace {

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";
constexpr std::uint32_t kRed = 0xFF0000;
// The overview's area in pixels.
constexpr int kAreaW = 280, kAreaH = 180;

// Red pixels away from the centre's mark.
RedArea RedOf(HWND h, Point skipAt = {INT32_MIN / 2, INT32_MIN / 2}, int skip = 18) {
    return qmv20_test::RedOf(h, skipAt, skip);
}

bool IsRed(HWND h, int x, int y) {
    std::vector<std::uint32_t> px;
    int w = 0, ht = 0;
    if (!GetWindowPixels(h, &px, &w, &ht) || x < 0 || y < 0 || x >= w || y >= ht) return false;
    return (px[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF) == kRed;
}

// The bearing of a window point of a map, and the window point of a bearing (also one beyond
// the window, which the engine reports but refuses).
struct Bearing {
    std::string x, y;
};
Bearing At(std::int32_t map, int x, int y) {
    char lon[16] = {}, lat[16] = {};
    EXPECT_NE(OVMapWinToBearing(map, x, y, lon, lat), 0);
    return {Text(lon, sizeof lon), Text(lat, sizeof lat)};
}
Point Where(std::int32_t map, const Bearing& b) {
    Point p{INT32_MIN, INT32_MIN};
    OVMapBearingToWin(map, b.x.c_str(), b.y.c_str(), &p.x, &p.y);
    return p;
}

class MacroMapTest : public qmv20_test::QMV20Fixture {
protected:
    MacroMapTest() : QMV20Fixture("qmv20macromap") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData(kLon, kLat, 13);  // the overview at 11, where the sample data is
        script = std::make_unique<ModalScript>();
        startX = c.Get("CenterX").ToText().value_or("?");
        startY = c.Get("CenterY").ToText().value_or("?");
    }
    void TearDown() override {
        script.reset();
        QMV20Fixture::TearDown();
    }
    // Answers the next dialog request with `drive` on the overview dialog, which then ends
    // with the button `end` (0: `drive` ends it itself).
    void OnOverview(std::function<void(C_MacroMapDlg&)> drive, int end) {
        script->Answer([this, drive, end](ModalRequest& r) {
            auto* d = dynamic_cast<C_MacroMapDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(d, nullptr);
            if (d == nullptr) return IDCANCEL;
            ++opened;
            PumpDialogMessages();
            subMaps.push_back(d->SubMap().Map());
            EXPECT_NE(OVMapGetWindow(d->SubMap().Map()), nullptr);
            drive(*d);
            if (end != 0) Click(d->Item(end), 5, 5);
            // Either button takes the map instance away before the dialog closes.
            EXPECT_EQ(OVMapGetWindow(d->SubMap().Map()), nullptr);
            return d->EndedWith();
        });
    }
    static HWND Area(C_MacroMapDlg& d) { return d.Item(kIdMacroMapArea); }
    // Where the control's window corners lie on the overview, through the engine's own
    // conversions of both maps.
    Rect ControlViewOn(std::int32_t sub) {
        Rect rc{};
        GetClientRect(c.ControlWindow(), &rc);
        const Point a = Where(sub, At(ctrl->MapId(), rc.left, rc.bottom - 1));
        const Point b = Where(sub, At(ctrl->MapId(), rc.right - 1, rc.top));
        return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    bool ShowMacroMap() { return c.Call("ShowMacroMap").boolVal() != 0; }

    CQMV20Ctrl* ctrl = nullptr;
    std::unique_ptr<ModalScript> script;
    int opened = 0;
    std::string startX, startY;  // the control's centre texts as it keeps them
    std::vector<std::int32_t> subMaps;
};

TEST_F(MacroMapTest, OpensOverTheControlsViewWithItsAreaFramedInRed) {
    OnOverview([&](C_MacroMapDlg& d) {
        EXPECT_EQ(GetWindowText(d.hwnd()), Sjis("マクロマップ"));
        EXPECT_EQ(GetWindowText(d.Item(IDOK)), Sjis("位置検索"));
        const std::int32_t sub = d.SubMap().Map();
        HWND area = Area(d);
        Rect rc{};
        GetClientRect(area, &rc);
        ASSERT_EQ(rc.Width(), kAreaW);
        ASSERT_EQ(rc.Height(), kAreaH);
        // Two steps wider, centred where the control is.
        auto* list = d.ItemControl<ComboBox>(kIdMacroMapScale);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 17);
        EXPECT_EQ(list->Selection(), 11);
        EXPECT_EQ(OVMapGetScale(sub), 11);
        const Point centre = Where(sub, {startX, startY});
        EXPECT_NEAR(centre.x, kAreaW / 2, 1);
        EXPECT_NEAR(centre.y, kAreaH / 2, 1);
        // The frame runs where the control's window corners lie on the overview.
        const Rect want = ControlViewOn(sub);
        ASSERT_GT(want.Width(), 40);
        ASSERT_LT(want.Width(), kAreaW);
        const RedArea frame = RedOf(area, centre);
        ASSERT_GT(frame.count, 2 * (want.Width() + want.Height()));
        EXPECT_NEAR(frame.box.left, want.left, 2);
        EXPECT_NEAR(frame.box.right, want.right, 2);
        EXPECT_NEAR(frame.box.top, want.top, 2);
        EXPECT_NEAR(frame.box.bottom, want.bottom, 2);
        // Each edge is drawn along its length, the inside is left alone.
        EXPECT_TRUE(IsRed(area, (want.left + want.right) / 2, want.top) ||
                    IsRed(area, (want.left + want.right) / 2, want.top + 1));
        EXPECT_TRUE(IsRed(area, want.left, (want.top + want.bottom) / 2 - 20) ||
                    IsRed(area, want.left + 1, (want.top + want.bottom) / 2 - 20));
        EXPECT_FALSE(IsRed(area, want.left + 8, want.top + 8));
        // A narrower overview shows the same area larger.
        PickRow(d.Item(kIdMacroMapScale), 12);
        EXPECT_EQ(OVMapGetScale(sub), 12);
        const Rect larger = ControlViewOn(sub);
        const RedArea frame12 = RedOf(area, centre);
        EXPECT_GT(larger.Width(), want.Width());
        // Here it is larger than the overview both ways: no edge crosses it.
        ASSERT_TRUE(larger.left < 0 && larger.right >= kAreaW && larger.top < 0 && larger.bottom >= kAreaH);
        EXPECT_EQ(frame12.count, 0);
        // Back at the first step the frame is drawn again.
        PickRow(d.Item(kIdMacroMapScale), 11);
        EXPECT_NEAR(RedOf(area, centre).box.left, want.left, 2);
    }, IDCANCEL);
    EXPECT_FALSE(ShowMacroMap());
    EXPECT_EQ(opened, 1);
}

TEST_F(MacroMapTest, AClickAndConfirmMovesTheControlAndASecondOpeningFollowsIt) {
    const std::vector<std::uint32_t> before = WindowPixels(c.ControlWindow());
    Bearing picked;
    OnOverview([&](C_MacroMapDlg& d) {
        const std::int32_t sub = d.SubMap().Map();
        picked = At(sub, 220, 50);
        Click(Area(d), 220, 50);
        // The overview recentres on the clicked point, the frame with it.
        const Point now = Where(sub, picked);
        EXPECT_NEAR(now.x, kAreaW / 2, 1);
        EXPECT_NEAR(now.y, kAreaH / 2, 1);
        const Rect want = ControlViewOn(sub);
        const RedArea frame = RedOf(Area(d), now);
        EXPECT_NEAR(frame.box.left + frame.box.right, 2 * (kAreaW / 2), 3);
        EXPECT_NEAR(frame.box.left, want.left + (kAreaW / 2 - (want.left + want.right) / 2), 3);
        // The control is still where it was.
        EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), startX);
    }, IDOK);
    EXPECT_TRUE(ShowMacroMap());
    ASSERT_FALSE(picked.x.empty());
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), picked.x);
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), picked.y);
    EXPECT_EQ(c.EventsNamed("OnJumpMapComplete").size(), 1u);
    // The control's map now has the picked place at its window's centre, marked there.
    c.Repaint();
    const Point mid = Where(ctrl->MapId(), picked);
    EXPECT_NEAR(mid.x, 200, 1);
    EXPECT_NEAR(mid.y, 150, 1);
    EXPECT_NE(WindowPixels(c.ControlWindow()), before);
    EXPECT_GT(RedOf(c.ControlWindow()).count, RedOf(c.ControlWindow(), mid, 17).count);

    // A second opening starts from the new centre, and a drag on the map itself only picks
    // the point where the press was.
    c.ClearEvents();
    Bearing second;
    OnOverview([&](C_MacroMapDlg& d) {
        const std::int32_t sub = d.SubMap().Map();
        const Point centre = Where(sub, picked);
        EXPECT_NEAR(centre.x, kAreaW / 2, 1);
        EXPECT_NEAR(centre.y, kAreaH / 2, 1);
        second = At(sub, 100, 120);
        InjectMouse(Area(d), WM_LBUTTONDOWN, MK_LBUTTON, 100, 120);
        InjectMouse(Area(d), WM_MOUSEMOVE, MK_LBUTTON, 140, 150);
        InjectMouse(Area(d), WM_LBUTTONUP, 0, 140, 150);
        PumpDialogMessages();
    }, IDOK);
    EXPECT_TRUE(ShowMacroMap());
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), second.x);
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), second.y);
    EXPECT_EQ(c.EventsNamed("OnJumpMapComplete").size(), 1u);
    EXPECT_EQ(opened, 2);
    ASSERT_EQ(subMaps.size(), 2u);
    EXPECT_NE(subMaps[0], subMaps[1]);
}

TEST_F(MacroMapTest, ADoubleClickConfirmsTheCentreOfItsFirstClick) {
    Bearing picked;
    OnOverview([&](C_MacroMapDlg& d) {
        picked = At(d.SubMap().Map(), 60, 40);
        HWND area = Area(d);
        InjectMouse(area, WM_LBUTTONDOWN, MK_LBUTTON, 60, 40);
        InjectMouse(area, WM_LBUTTONUP, 0, 60, 40);
        InjectMouse(area, WM_LBUTTONDBLCLK, MK_LBUTTON, 60, 40);
        InjectMouse(area, WM_LBUTTONUP, 0, 60, 40);
        PumpDialogMessages();
        EXPECT_EQ(d.EndedWith(), IDOK);
    }, 0);
    EXPECT_TRUE(ShowMacroMap());
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), picked.x);
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), picked.y);
    EXPECT_EQ(c.EventsNamed("OnJumpMapComplete").size(), 1u);
}

TEST_F(MacroMapTest, CancelAfterClicksLeavesTheControlAsItWas) {
    c.Put("HomeVisible", Variant::Bool(true));
    c.Repaint();
    const std::vector<std::uint32_t> before = WindowPixels(c.ControlWindow());
    OnOverview([&](C_MacroMapDlg& d) {
        Click(Area(d), 30, 30);
        Click(Area(d), 250, 160);
        PickRow(d.Item(kIdMacroMapScale), 5);
    }, IDCANCEL);
    EXPECT_FALSE(ShowMacroMap());
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), startX);
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), startY);
    EXPECT_EQ(c.Get("MapScale").i4(), 13);
    EXPECT_TRUE(c.EventsNamed("OnJumpMapComplete").empty());
    c.Repaint();
    EXPECT_EQ(WindowPixels(c.ControlWindow()), before);
}

TEST_F(MacroMapTest, TheWidgetsChangeScaleOrDirectionWithoutMovingTheCentre) {
    OnOverview([&](C_MacroMapDlg& d) {
        const std::int32_t sub = d.SubMap().Map();
        HWND area = Area(d);
        // A point on the scale widget.
        Point onScale{-1, -1};
        for (int y = 0; y < kAreaH && onScale.x < 0; ++y)
            for (int x = 0; x < kAreaW && onScale.x < 0; ++x)
                if (OVMapScaleHitCheck(sub, x, y) == 1) onScale = {x, y};
        ASSERT_GE(onScale.x, 0);
        Click(area, onScale.x, onScale.y);
        const Point centre = Where(sub, {startX, startY});
        EXPECT_NEAR(centre.x, kAreaW / 2, 1);
        EXPECT_NEAR(centre.y, kAreaH / 2, 1);
    }, IDOK);
    EXPECT_TRUE(ShowMacroMap());
    EXPECT_EQ(c.Get("CenterX").ToText().value_or("?"), startX);
    EXPECT_EQ(c.Get("CenterY").ToText().value_or("?"), startY);
}

TEST_F(MacroMapTest, LowScalesOpenAtTheWidestStepAndAFrameWiderThanTheOverviewIsCut) {
    // A control 400 x 100 at step 1: the overview opens at step 0 and the frame of the
    // control's view is wider than the overview, so only its top and bottom edges show,
    // cut at the overview's sides.
    ASSERT_EQ(c.Resize(400, 100), S_OK);
    c.Put("MapScale", Variant::I4(1));
    c.Repaint();
    OnOverview([&](C_MacroMapDlg& d) {
        const std::int32_t sub = d.SubMap().Map();
        EXPECT_EQ(OVMapGetScale(sub), 0);
        EXPECT_EQ(d.ItemControl<ComboBox>(kIdMacroMapScale)->Selection(), 0);
        // The same scale as the control's: the frame is the control's own size.
        PickRow(d.Item(kIdMacroMapScale), 1);
        const Rect want = ControlViewOn(sub);
        ASSERT_LT(want.left, 0);
        ASSERT_GT(want.right, kAreaW);
        ASSERT_GT(want.top, 0);
        ASSERT_LT(want.bottom, kAreaH);
        const RedArea frame = RedOf(Area(d), {kAreaW / 2, kAreaH / 2});
        EXPECT_LE(frame.box.left, 1);
        EXPECT_GE(frame.box.right, kAreaW - 2);
        EXPECT_NEAR(frame.box.top, want.top, 2);
        EXPECT_NEAR(frame.box.bottom, want.bottom, 2);
        EXPECT_FALSE(IsRed(Area(d), 1, kAreaH / 2));
        EXPECT_FALSE(IsRed(Area(d), kAreaW - 2, kAreaH / 2));
        // At the control's step 1 the frame is larger than the overview both ways: nothing
        // of it shows but the centre's mark.
        PickRow(d.Item(kIdMacroMapScale), 3);
        EXPECT_EQ(RedOf(Area(d), {kAreaW / 2, kAreaH / 2}).count, 0);
    }, IDCANCEL);
    EXPECT_FALSE(ShowMacroMap());
}

TEST_F(MacroMapTest, TheToolboxButtonOpensTheOverview) {
    c.Put("ToolboxVisible", Variant::Bool(true));
    ToolBoxDlg* tb = ctrl->Toolbox();
    ASSERT_NE(tb, nullptr);
    c.Put("MacroMapEnabled", Variant::Bool(true));
    OnOverview([](C_MacroMapDlg&) {}, IDCANCEL);
    Click(tb->Item(kIdMacroMap), 5, 5);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(qmv20_test::MessageBoxTexts(*script).empty());
}

}  // namespace
