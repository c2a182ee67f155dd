// The display settings dialog driven by injected input through ShowSetMap: its pages and kind
// lists, a colour changed through the colour selection dialog and seen in the preview, Cancel
// leaving the map as it was, OK writing exactly the changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../src/core/ctrl_util.h"
#include "../../src/settings/colordlg.h"
#include "../../src/settings/setmap.h"
#include "../../src/toolbox/toolbox.h"
#include "../print/dialog_drive.h"
#include "../qmv20_fixture.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/style.h"
#include "platform/dlg.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"

using namespace plat;
using namespace qmv20;
using qmv20_test::Click;
using qmv20_test::CountRgb;
using qmv20_test::PickRow;
using qmv20_test::WindowPixels;

namespace {

constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";

std::uint32_t EngineColour(int cell) { return static_cast<std::uint32_t>(OVMapGetPalColor(0, cell)) & 0xFFFFFF; }

void ClickTab(HWND tab, int page) { Click(tab, page * TabControl::kTabWidth + 10, 8); }

class SetMapTest : public qmv20_test::QMV20Fixture {
protected:
    SetMapTest() : QMV20Fixture("qmv20setmap") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData(kLon, kLat, 11);
        map = ctrl->MapId();
        script = std::make_unique<ModalScript>();
        ASSERT_TRUE(OVMapGetViewColor(map, 1, 1, &land));
        marked = land == 200 ? 201 : 200;
    }
    void TearDown() override {
        script.reset();
        QMV20Fixture::TearDown();
    }
    // Answers the next dialog request with `drive` on the settings dialog, which ends it with
    // the button `end`.
    void OnSettings(std::function<void(C_SetMapDlg&)> drive, int end) {
        script->Answer([this, drive, end](ModalRequest& r) {
            auto* d = dynamic_cast<C_SetMapDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(d, nullptr);
            if (d == nullptr) return IDCANCEL;
            ++opened;
            PumpDialogMessages();
            drive(*d);
            Click(d->Item(end), 5, 5);
            return d->EndedWith();
        });
    }
    // The colour selection dialog's next run picks `cell` and ends with `end`.
    void PickColour(int cell, int end) {
        script->Answer([cell, end](ModalRequest& r) {
            auto* d = dynamic_cast<C_ColorSelectDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(d, nullptr);
            if (d == nullptr) return IDCANCEL;
            const Rect rc = d->CellRect(cell);
            Click(d->hwnd(), rc.left + 4, rc.top + 4);
            Click(d->Item(end), 5, 5);
            return d->EndedWith();
        });
    }
    // The land colour changed to `marked` on page 0 through the colour dialog, then seen in the
    // preview, whose own map shows it.
    void ChangeLandAndPreview(C_SetMapDlg& d) {
        PickColour(marked, IDOK);
        Click(d.Item(kIdColorCell0), 5, 5);
        EXPECT_EQ(CountRgb(d.Item(kIdColorCell0), EngineColour(marked)), 26 * 16);
        script->Answer([&](ModalRequest& r) {
            auto* p = dynamic_cast<C_PreviewDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(p, nullptr);
            if (p == nullptr) return IDCANCEL;
            HWND area = p->Item(kIdPreviewArea);
            EXPECT_GT(CountRgb(area, EngineColour(marked)), 1000);
            EXPECT_EQ(CountRgb(area, EngineColour(land)), 0);
            previewMap = p->SubMap().Map();
            Click(p->Item(IDOK), 5, 5);
            return p->EndedWith();
        });
        Click(d.Item(kIdSetMapPreview), 5, 5);
        EXPECT_NE(previewMap, 0);
        EXPECT_EQ(OVMapGetWindow(previewMap), nullptr);
    }

    CQMV20Ctrl* ctrl = nullptr;
    std::int32_t map = 0;
    std::unique_ptr<ModalScript> script;
    int land = 0, marked = 0, opened = 0;
    std::int32_t previewMap = 0;
};

TEST_F(SetMapTest, CancelAfterEditsAndAPreviewLeavesTheMapAsItWas) {
    const std::vector<std::uint32_t> before = WindowPixels(c.ControlWindow());
    const bool shadow = c.Get("MapShadowVisible").boolVal() != 0;
    int symVisible = 0, symSize = 0;
    ASSERT_TRUE(OVMapGetViewSymbol(map, 1, 1, &symVisible, &symSize));
    OnSettings([&](C_SetMapDlg& d) {
        EXPECT_EQ(GetWindowText(d.hwnd()), Sjis("表示設定"));
        ChangeLandAndPreview(d);
        ClickTab(d.Item(kIdSetMapTab), 2);
        EXPECT_EQ(d.Page(), 2);
        Click(d.Item(kIdSymbolAllLarge), 5, 5);
        Click(d.Item(kIdSymbolVisible0), 5, 5);
        ClickTab(d.Item(kIdSetMapTab), 3);
        Click(d.Item(kIdShadow), 5, 5);
    }, IDCANCEL);
    EXPECT_EQ(c.Call("ShowSetMap").boolVal(), 0);
    EXPECT_EQ(opened, 1);
    int now = 0;
    ASSERT_TRUE(OVMapGetViewColor(map, 1, 1, &now));
    EXPECT_EQ(now, land);
    int v = 0, s = 0;
    ASSERT_TRUE(OVMapGetViewSymbol(map, 1, 1, &v, &s));
    EXPECT_EQ(std::make_pair(v, s), std::make_pair(symVisible, symSize));
    EXPECT_EQ(c.Get("MapShadowVisible").boolVal() != 0, shadow);
    EXPECT_TRUE(c.EventsNamed("OnSetColorComplete").empty());
    c.Repaint();
    EXPECT_EQ(WindowPixels(c.ControlWindow()), before);
}

TEST_F(SetMapTest, OkAppliesTheChangedColourAndFiresOnce) {
    ASSERT_GT(CountRgb(c.ControlWindow(), EngineColour(land)), 1000);
    OnSettings([&](C_SetMapDlg& d) { ChangeLandAndPreview(d); }, IDOK);
    EXPECT_EQ(c.Call("ShowSetMap").boolVal(), -1);
    int now = 0;
    ASSERT_TRUE(OVMapGetViewColor(map, 1, 1, &now));
    EXPECT_EQ(now, marked);
    c.Repaint();
    EXPECT_GT(CountRgb(c.ControlWindow(), EngineColour(marked)), 1000);
    EXPECT_EQ(CountRgb(c.ControlWindow(), EngineColour(land)), 0);
    EXPECT_EQ(c.EventsNamed("OnSetColorComplete").size(), 1u);

    // A second run with nothing changed still fires once, and changes nothing.
    c.ClearEvents();
    const std::vector<std::uint32_t> after = WindowPixels(c.ControlWindow());
    OnSettings([](C_SetMapDlg&) {}, IDOK);
    EXPECT_EQ(c.Call("ShowSetMap").boolVal(), -1);
    EXPECT_EQ(c.EventsNamed("OnSetColorComplete").size(), 1u);
    c.Repaint();
    EXPECT_EQ(WindowPixels(c.ControlWindow()), after);
}

TEST_F(SetMapTest, OkWritesOnlyChangedItems) {
    // The map's own colour picked again is no change; a colour changed and then set back to the
    // default by "初期設定" is written as the default.
    ASSERT_TRUE(OVMapSetViewColor(map, 1, 2, marked));
    int def2 = 0;
    ASSERT_TRUE(OVMapGetDefaultViewColor(map, 1, 2, &def2));
    ASSERT_NE(def2, marked);
    OnSettings([&](C_SetMapDlg& d) {
        PickColour(land, IDOK);
        Click(d.Item(kIdColorCell0), 5, 5);
        EXPECT_EQ(d.Work().colours[0].changed, 0);
        // Cancel in the colour dialog changes nothing either.
        PickColour(marked, IDCANCEL);
        Click(d.Item(kIdColorCell0), 5, 5);
        EXPECT_EQ(d.Work().colours[0].changed, 0);
        Click(d.Item(kIdSetMapDefault), 5, 5);
        EXPECT_EQ(d.Work().colours[1].colour, def2);
        EXPECT_EQ(d.Work().colours[1].changed, kChangedColour);
        EXPECT_EQ(CountRgb(d.Item(kIdColorCell0 + 1), EngineColour(def2)), 26 * 16);
    }, IDOK);
    EXPECT_EQ(c.Call("ShowSetMap").boolVal(), -1);
    int now = 0;
    ASSERT_TRUE(OVMapGetViewColor(map, 1, 2, &now));
    EXPECT_EQ(now, def2);
    ASSERT_TRUE(OVMapGetViewColor(map, 1, 1, &now));
    EXPECT_EQ(now, land);
}

TEST_F(SetMapTest, PagesKindListsAndScrolling) {
    OnSettings([&](C_SetMapDlg& d) {
        // Four colour kinds without the map server; the captions are the genres'.
        auto* kinds = d.ItemControl<ComboBox>(kIdColorKind);
        ASSERT_NE(kinds, nullptr);
        EXPECT_EQ(kinds->Count(), 4);
        EXPECT_EQ(kinds->Item(1), Sjis("道路/鉄道"));
        auto* tab = d.ItemControl<TabControl>(kIdSetMapTab);
        ASSERT_EQ(tab->Count(), 4);
        EXPECT_TRUE(IsWindowVisible(d.Item(kIdColorCell0)));
        EXPECT_FALSE(IsWindowVisible(d.Item(kIdVisibleCheck0)));
        EXPECT_EQ(d.ItemControl<Static>(kIdColorLabel0)->Text(), Sjis("島および陸地"));
        // Kind "道路/鉄道": eight cells filled, the rest empty (button face).
        PickRow(d.Item(kIdColorKind), 1);
        EXPECT_EQ(d.Kind(0), 1);
        EXPECT_EQ(d.ItemControl<Static>(kIdColorLabel0 + 7)->Text(), Sjis("ルート"));
        EXPECT_EQ(d.ItemControl<Static>(kIdColorLabel0 + 8)->Text(), "");
        UpdateWindow(d.Item(kIdColorCell0 + 8));
        EXPECT_EQ(CountRgb(d.Item(kIdColorCell0 + 8), 0xC0C0C0), 30 * 20);

        // Visibility: "全て解除" clears the kind's check boxes; extra boxes hidden.
        ClickTab(d.Item(kIdSetMapTab), 1);
        EXPECT_TRUE(IsWindowVisible(d.Item(kIdVisibleCheck0)));
        EXPECT_FALSE(IsWindowVisible(d.Item(kIdColorCell0)));
        PickRow(d.Item(kIdVisibleKind), 1);
        EXPECT_FALSE(IsWindowVisible(d.Item(kIdVisibleCheck0 + 8)));
        EXPECT_EQ(d.ItemControl<Static>(kIdColorLabel0 + 5)->Text(), Sjis("JR"));
        EXPECT_EQ(d.ItemControl<Static>(kIdColorLabel0 + 8)->Text(), "");
        Click(d.Item(kIdVisibleClearAll), 5, 5);
        for (int i = 0; i < 8; ++i) EXPECT_FALSE(d.ItemControl<Button>(kIdVisibleCheck0 + i)->Checked());

        // Symbols: "ビジネス" scrolls over positions 0 to 19; a short kind does not scroll.
        ClickTab(d.Item(kIdSetMapTab), 2);
        PickRow(d.Item(kIdSymbolKind), 6);
        EXPECT_EQ(d.Kind(2), 6);
        HWND bar = d.Item(kIdSymbolScroll);
        for (int i = 0; i < 30; ++i) SendMessage(d.hwnd(), WM_VSCROLL, MAKEWPARAM(TB_LINEDOWN, 0), reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(d.FirstRow(2), 19);
        SendMessage(d.hwnd(), WM_VSCROLL, MAKEWPARAM(TB_PAGEUP, 0), reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(d.FirstRow(2), 14);
        SendMessage(d.hwnd(), WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, 3), reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(d.FirstRow(2), 3);
        EXPECT_EQ(d.ItemControl<Static>(kIdSymbolName0)->Text(), Sjis("機械会社"));
        // Changing the kind goes back to the first row.
        PickRow(d.Item(kIdSymbolKind), 0);
        EXPECT_EQ(d.FirstRow(2), 0);
        EXPECT_TRUE(IsWindowEnabled(bar));
        // The samples follow "全て 小 " and "全て 大 ": the large symbol covers more pixels.
        HWND sample = d.Item(kIdSymbolSample0);
        auto drawn = [&] {
            UpdateWindow(sample);
            return 34 * 34 - CountRgb(sample, 0xFFFFFF);
        };
        Click(d.Item(kIdSymbolAllSmall), 5, 5);
        const long small = drawn();
        Click(d.Item(kIdSymbolAllLarge), 5, 5);
        const long large = drawn();
        EXPECT_GT(small, 0);
        EXPECT_GT(large, small);
        EXPECT_EQ(d.ItemControl<ComboBox>(kIdSymbolSize0)->Selection(), 1);

        // Block maps: "その他" shows four items without the map server, and "街区" (six items)
        // does not scroll.
        ClickTab(d.Item(kIdSetMapTab), 3);
        EXPECT_FALSE(IsWindowEnabled(d.Item(kIdBlockScroll)));
        PickRow(d.Item(kIdBlockKind), 4);
        EXPECT_TRUE(IsWindowVisible(d.Item(kIdBlockName0 + 2 * 3)));
        EXPECT_FALSE(IsWindowVisible(d.Item(kIdBlockName0 + 2 * 4)));
        Click(d.Item(kIdBlockPatternAll), 5, 5);
        EXPECT_TRUE(d.ItemControl<Button>(kIdBlockPattern0)->Checked());
    }, IDCANCEL);
    EXPECT_EQ(c.Call("ShowSetMap").boolVal(), 0);
    EXPECT_EQ(opened, 1);
}

TEST_F(SetMapTest, SymbolsAndShadowWrittenOnOk) {
    int v = 0, s = 0;
    ASSERT_TRUE(OVMapGetViewSymbol(map, 2, 1, &v, &s));
    const bool shadow = c.Get("MapShadowVisible").boolVal() != 0;
    int blockColour = 0, blockVisible = 0, blockPattern = 0;
    ASSERT_TRUE(OVMapGetViewGaiku(map, 1, 2, &blockColour, &blockVisible, &blockPattern));
    const int blockPick = blockColour == 30 ? 31 : 30;
    OnSettings([&](C_SetMapDlg& d) {
        ClickTab(d.Item(kIdSetMapTab), 2);
        PickRow(d.Item(kIdSymbolKind), 1);
        PickRow(d.Item(kIdSymbolSize0), s == 0 ? 1 : 0);
        if (v != 0) Click(d.Item(kIdSymbolVisible0), 5, 5);
        ClickTab(d.Item(kIdSetMapTab), 3);
        Click(d.Item(kIdShadow), 5, 5);
        // The second block-map item's colour through its cell and the colour dialog.
        PickColour(blockPick, IDOK);
        Click(d.Item(kIdBlockCell0 + 2), 5, 5);
        EXPECT_EQ(CountRgb(d.Item(kIdBlockCell0 + 2), EngineColour(blockPick)), 26 * 16);
        EXPECT_EQ(d.Work().blocks[1].changed, kChangedColour);
    }, IDOK);
    EXPECT_EQ(c.Call("ShowSetMap").boolVal(), -1);
    int bc = 0, bv = 0, bp = 0;
    ASSERT_TRUE(OVMapGetViewGaiku(map, 1, 2, &bc, &bv, &bp));
    EXPECT_EQ(bc, blockPick);
    EXPECT_EQ(std::make_pair(bv, bp), std::make_pair(blockVisible, blockPattern));
    int v2 = 0, s2 = 0;
    ASSERT_TRUE(OVMapGetViewSymbol(map, 2, 1, &v2, &s2));
    EXPECT_EQ(v2, 0);
    EXPECT_EQ(s2, s == 0 ? 1 : 0);
    EXPECT_EQ(c.Get("MapShadowVisible").boolVal() != 0, !shadow);
}

TEST_F(SetMapTest, TheToolboxButtonOpensTheDialog) {
    c.Put("SetEnabled", Variant::Bool(true));
    ToolBoxDlg* tb = ctrl->Toolbox();
    ASSERT_NE(tb, nullptr);
    OnSettings([](C_SetMapDlg&) {}, IDCANCEL);
    Click(tb->Item(kIdSetMap), 5, 5);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ctrl->LastErr().scode, 0);
}

}  // namespace
