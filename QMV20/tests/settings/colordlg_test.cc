// The colour cells, the symbol samples, the colour selection dialog and the preview dialog,
// seen through their pixels and what they hand back, beside a control over the sample data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../src/settings/cells.h"
#include "../../src/settings/colordlg.h"
#include "../../src/settings/workcopy.h"
#include "../print/dialog_drive.h"
#include "../../src/core/ctrl_util.h"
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

namespace {

// Drives the colour cell, symbol sample, colour selection and preview windows over a shown control
// and checks them by reading pixels back. The fixture shows the control, then registers the window
// classes and dialog resources. Cell tests create a small host dialog and send it messages. Modal
// tests queue an answer on the script before calling DoModal; that answer runs inside the modal
// call, inspects the dialog, clicks a button and returns the dialog's result. Expected colours
// come from the engine's palette, so only background and frame colours are literals.
constexpr const char* kLon = "E139.4600";
constexpr const char* kLat = "N35.4052";
constexpr int kCellsDialog = 31800;
constexpr int kCell = 31801;
constexpr int kSample = 31802;
constexpr std::uint32_t kFace = 0xC0C0C0;

// A window's pixels with their width, read by point.
struct Pixels {
    // Rows are stored one after another from the top, so point (x, y) is element y * w + x and
    // must lie inside the window.
    std::vector<std::uint32_t> px;
    int w = 0;
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
    // Compares the whole 32-bit value, so a colour given here must have its top byte clear, as
    // EngineColour's results do.
    long Count(std::uint32_t rgb) const { return static_cast<long>(std::count(px.begin(), px.end(), rgb)); }
};

// The width is taken from the client rectangle because the pixel vector alone does not tell where
// a row ends.
Pixels PixelsOf(HWND h) {
    Rect r{};
    GetClientRect(h, &r);
    return Pixels{qmv20_test::WindowPixels(h), r.Width()};
}

// The mask drops everything above the low 24 bits; otherwise the result could not equal a pixel in
// At and Count.
std::uint32_t EngineColour(int cell) { return static_cast<std::uint32_t>(OVMapGetPalColor(0, cell)) & 0xFFFFFF; }

// A dialog holding one colour cell and one symbol sample, recording the cells' clicks.
class CellsDialog : public Dialog {
public:
    CellsDialog() : Dialog(kCellsDialog) {}
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        // Recorded before the base class sees the message, which it still does. wParam carries the
        // control's id and lParam the palette cell, so a click on cell 100 becomes {kCell, 100}.
        if (msg == WM_COLORCELL_CLICKED) clicks.push_back({static_cast<int>(wp), static_cast<int>(lp)});
        return Dialog::OnMessage(msg, wp, lp);
    }
    std::vector<std::pair<int, int>> clicks;
};

class ColorDialogTest : public qmv20_test::QMV20Fixture {
protected:
    ColorDialogTest() : QMV20Fixture("qmv20colour") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // checked here before the control is used.
        if (HasFatalFailure()) return;
        ctrl = ShowOnSampleData(kLon, kLat, 11);
        script = std::make_unique<ModalScript>();
        AddColorDialogResources();
        // The cell classes must be registered before a CellsDialog is created, since the template
        // below names them for its items.
        RegisterCellClasses(ctrl->MapId());
        DialogResource r;
        r.id = kCellsDialog;
        r.style = WS_POPUP;
        r.cx = 200;
        r.cy = 100;
        // The tests count on these sizes: an empty cell is 30 * 20 = 600 face pixels, an empty
        // sample 34 * 34 = 1156 white ones.
        r.items.push_back(DialogItem{kCell, kColorWndClass, "", WS_VISIBLE, 10, 10, 30, 20});
        r.items.push_back(DialogItem{kSample, kSignWndClass, "", WS_VISIBLE, 60, 10, 34, 34});
        AddDialogResource(std::move(r));
    }
    void TearDown() override {
        // The script goes before the base class tears down the control it was created after.
        script.reset();
        QMV20Fixture::TearDown();
    }
    CQMV20Ctrl* ctrl = nullptr;
    std::unique_ptr<ModalScript> script;
};

TEST_F(ColorDialogTest, ColourCellShowsItsPaletteColourAndReportsClicks) {
    CellsDialog d;
    ASSERT_TRUE(d.Create(ctrl->GetControlWindow()));
    HWND cell = d.Item(kCell);
    // Empty: the button face, and a click sends nothing.
    UpdateWindow(cell);
    EXPECT_EQ(PixelsOf(cell).Count(kFace), 30 * 20);
    Click(cell, 10, 10);
    EXPECT_TRUE(d.clicks.empty());

    // Cell 100 through the palette handle and through the palette block alone: the same colour
    // inside, a black frame one pixel outside the fill.
    const PaletteBlock block = EnginePaletteBlock(ctrl->MapId());
    // Both are handed to the cell by address. They are declared after the dialog and so die before
    // it, which is why the test destroys the window explicitly at its end.
    const Palette palette = PaletteOf(block);
    for (const bool withHandle : {true, false}) {
        SendMessage(cell, WM_COLORCELL_SETCOLOR, 100, 0);
        SendMessage(cell, WM_CELL_SETPALETTE, reinterpret_cast<WPARAM>(&block),
                    withHandle ? reinterpret_cast<LPARAM>(&palette) : 0);
        // UpdateWindow paints only a pending update region, so the first pass also depends on the
        // two messages having marked the cell for redraw.
        UpdateWindow(cell);
        const Pixels p = PixelsOf(cell);
        EXPECT_EQ(p.At(15, 10), EngineColour(100)) << withHandle;
        EXPECT_EQ(p.At(2, 2), EngineColour(100));
        // In the 30 by 20 cell the fill starts at (2, 2), the black frame runs through (1, 1) and
        // (28, 18), and the outermost ring keeps the face colour.
        EXPECT_EQ(p.At(1, 1), 0u);
        EXPECT_EQ(p.At(28, 18), 0u);
        EXPECT_EQ(p.At(0, 0), kFace);
    }
    Click(cell, 10, 10);
    EXPECT_EQ(d.clicks, (std::vector<std::pair<int, int>>{{kCell, 100}}));
    // Emptied again: face, and no click.
    SendMessage(cell, WM_COLORCELL_SETCOLOR, static_cast<WPARAM>(-1), 0);
    InvalidateRect(cell, nullptr, true);
    UpdateWindow(cell);
    EXPECT_EQ(PixelsOf(cell).Count(kFace), 30 * 20);
    Click(cell, 10, 10);
    // The count stays at the one click recorded while the cell held a colour.
    EXPECT_EQ(d.clicks.size(), 1u);
    d.Destroy();
}

TEST_F(ColorDialogTest, SymbolSampleDrawsTheEnginesSymbolAtItsSize) {
    CellsDialog d;
    ASSERT_TRUE(d.Create(ctrl->GetControlWindow()));
    HWND sample = d.Item(kSample);
    UpdateWindow(sample);
    EXPECT_EQ(PixelsOf(sample).Count(0xFFFFFF), 34 * 34);  // empty: the background only
    // Kind 1 item 1, small then large: the large one covers more pixels.
    long drawn[2] = {0, 0};
    for (int size : {0, 1}) {
        // wParam packs the kind into the high word and the item into the low word; lParam selects
        // the size, 0 for small and 1 for large.
        SendMessage(sample, WM_SIGNCELL_SETITEM, (1u << 16) | 1u, size);
        InvalidateRect(sample, nullptr, true);
        UpdateWindow(sample);
        // Counts what is no longer background: 1156 minus the white pixels. White parts of a
        // symbol are therefore not counted as drawn.
        drawn[size] = 34 * 34 - PixelsOf(sample).Count(0xFFFFFF);
    }
    EXPECT_GT(drawn[0], 0);
    EXPECT_GT(drawn[1], drawn[0]);
    SendMessage(sample, WM_SIGNCELL_SETITEM, static_cast<WPARAM>(-1), 0);
    InvalidateRect(sample, nullptr, true);
    UpdateWindow(sample);
    EXPECT_EQ(PixelsOf(sample).Count(0xFFFFFF), 34 * 34);
    d.Destroy();
}

TEST_F(ColorDialogTest, ColourSelectionPicksACellOnOkAndKeepsTheRecordOnCancel) {
    const PaletteBlock block = EnginePaletteBlock(ctrl->MapId());
    ColorSelectRecord record{&block, 5};
    int picked = 0;
    // Runs during DoModal, so the locals captured by reference are still alive. A failed cast
    // returns IDCANCEL, which ends the modal call instead of using a null dialog.
    script->Answer([&](ModalRequest& r) {
        auto* d = dynamic_cast<C_ColorSelectDlg*>(Dialog::FromRequest(r));
        EXPECT_NE(d, nullptr);
        if (d == nullptr) return IDCANCEL;
        EXPECT_EQ(GetWindowText(d->hwnd()), Sjis("色の選択"));
        // Cell 5 framed three times, the sample in its colour.
        Pixels p = PixelsOf(d->hwnd());
        const Rect five = d->CellRect(5);
        // Two pixels in is still the black innermost frame; four pixels in is the cell's own
        // colour.
        EXPECT_EQ(p.At(five.left + 2, five.top + 2), 0u);
        EXPECT_EQ(p.At(five.left + 4, five.top + 4), EngineColour(5));
        EXPECT_EQ(p.At(30, 480), EngineColour(5));
        // Row 3, column 7 is cell 43.
        const Rect target = d->CellRect(43);
        EXPECT_EQ(d->CellAt(Point{target.left + 3, target.top + 3}), 43);
        Click(d->hwnd(), target.left + 5, target.top + 5);
        picked = d->Selected();
        p = PixelsOf(d->hwnd());
        // The sample follows the click at once, before OK is pressed.
        EXPECT_EQ(p.At(30, 480), EngineColour(43));
        EXPECT_EQ(p.At(five.left + 2, five.top + 2), EngineColour(5));  // no longer framed
        Click(d->Item(IDOK), 5, 5);
        return d->EndedWith();
    });
    AddColorDialogResources();
    C_ColorSelectDlg dlg(record);
    EXPECT_EQ(dlg.DoModal(ctrl->GetControlWindow()), IDOK);
    EXPECT_EQ(picked, 43);
    EXPECT_EQ(record.cell, 43);

    // A second run: a pick then Cancel leaves the record as the first run left it; a click
    // outside the grid picks nothing.
    script->Answer([&](ModalRequest& r) {
        auto* d = dynamic_cast<C_ColorSelectDlg*>(Dialog::FromRequest(r));
        if (d == nullptr) return IDCANCEL;
        // The second dialog starts from the record, so it opens on the cell the first run wrote.
        EXPECT_EQ(d->Selected(), 43);
        Click(d->hwnd(), 5, 5);
        EXPECT_EQ(d->Selected(), 43);
        // Cell 252 is the last one, 14 rows of 18, and so checks the far corner of the hit test.
        const Rect last = d->CellRect(252);
        Click(d->hwnd(), last.left + 3, last.top + 3);
        EXPECT_EQ(d->Selected(), 252);
        Click(d->Item(IDCANCEL), 5, 5);
        return d->EndedWith();
    });
    C_ColorSelectDlg again(record);
    EXPECT_EQ(again.DoModal(ctrl->GetControlWindow()), IDCANCEL);
    EXPECT_EQ(record.cell, 43);
}

TEST_F(ColorDialogTest, SelectionOutsideThePaletteDrawsNeitherFrameNorSample) {
    const PaletteBlock block = EnginePaletteBlock(ctrl->MapId());
    // The values just outside the valid cells 1 to 252, one on each side.
    for (std::int32_t start : {0, 253}) {
        ColorSelectRecord record{&block, start};
        script->Answer([&](ModalRequest& r) {
            auto* d = dynamic_cast<C_ColorSelectDlg*>(Dialog::FromRequest(r));
            if (d == nullptr) return IDCANCEL;
            const Pixels p = PixelsOf(d->hwnd());
            // The sample's place and its frame keep the dialog's own background.
            EXPECT_EQ(p.At(30, 480), p.At(5, 5)) << start;
            EXPECT_EQ(p.At(20, 460), p.At(5, 5)) << start;
            // No cell has the selection's inner frames.
            for (int n : {1, 252}) {
                const Rect r = d->CellRect(n);
                // An unselected cell shows its own colour one pixel in, where a selected one would
                // have a frame.
                EXPECT_EQ(p.At(r.left + 1, r.top + 1), EngineColour(n));
            }
            EXPECT_EQ(d->CellRect(start).Width(), 0);
            Click(d->Item(IDOK), 5, 5);
            return d->EndedWith();
        });
        C_ColorSelectDlg dlg(record);
        EXPECT_EQ(dlg.DoModal(ctrl->GetControlWindow()), IDOK);
        // OK without a pick hands the starting value back unchanged, even though it names no cell.
        EXPECT_EQ(record.cell, start);
    }
}

TEST_F(ColorDialogTest, PreviewShowsTheWorkingCopyOnItsOwnMapOnly) {
    const std::int32_t map = ctrl->MapId();
    int land = 0;
    ASSERT_TRUE(OVMapGetViewColor(map, 1, 1, &land));
    // Any cell other than the land's will do; the second choice covers a map whose land already
    // uses 200.
    const int marked = land == 200 ? 201 : 200;
    const Pixels ctrlBefore = PixelsOf(ctrl->GetControlWindow());
    // The land must fill a good part of the view, or the pixel counts on the preview would prove
    // nothing.
    ASSERT_GT(ctrlBefore.Count(EngineColour(land)), 1000);

    // Runs one preview over the given working copy. The view and source map are set on the sub map
    // before DoModal, and the dialog holds only the address of the working copy, which must
    // outlive the call.
    auto runPreview = [&](const SetMapWorkingCopy& work, std::function<void(C_PreviewDlg&)> check) {
        script->Answer([&, check](ModalRequest& r) {
            auto* d = dynamic_cast<C_PreviewDlg*>(Dialog::FromRequest(r));
            EXPECT_NE(d, nullptr);
            if (d == nullptr) return IDCANCEL;
            EXPECT_EQ(GetWindowText(d->hwnd()), Sjis("プレビュー"));
            check(*d);
            Click(d->Item(IDOK), 5, 5);
            return d->EndedWith();
        });
        C_PreviewDlg dlg;
        C_PreviewWnd& m = dlg.SubMap();
        char x[16] = {}, y[16] = {};
        ASSERT_TRUE(OVMapGetCenter(map, x, y));
        m.centerX_ = Text(x, sizeof x);
        m.centerY_ = Text(y, sizeof y);
        m.scale_ = OVMapGetScale(map);
        m.direction_ = OVMapGetDir(map);
        m.sourceMap_ = map;
        dlg.work_ = &work;
        EXPECT_EQ(dlg.DoModal(ctrl->GetControlWindow()), IDOK);
        EXPECT_EQ(OVMapGetWindow(m.Map()), nullptr);  // the preview's instance is gone
    };

    // No changes: the control's styles and view.
    SetMapWorkingCopy work;
    work.Load(map);
    runPreview(work, [&](C_PreviewDlg& d) {
        const std::int32_t pm = d.SubMap().Map();
        EXPECT_NE(pm, map);
        EXPECT_EQ(OVMapGetScale(pm), OVMapGetScale(map));
        EXPECT_EQ(OVMapGetDir(pm), OVMapGetDir(map));
        char a[16] = {}, b[16] = {}, c2[16] = {}, e[16] = {};
        OVMapGetCenter(pm, a, b);
        OVMapGetCenter(map, c2, e);
        EXPECT_EQ(Text(a, 16) + Text(b, 16), Text(c2, 16) + Text(e, 16));
        const Pixels p = PixelsOf(d.Item(kIdPreviewArea));
        EXPECT_GT(p.Count(EngineColour(land)), 1000);
        // Shows that the marker colour does not occur by itself, so finding it in the next run can
        // only come from the working copy.
        EXPECT_EQ(p.Count(EngineColour(marked)), 0);
    });

    // The land colour changed in the working copy: the preview's land has it, and a drag of
    // the preview leaves the control alone.
    const int flat = FlatIndex(kColorKindItems, 1, 1);
    // The new colour is judged against the map's own: a different one sets the changed bit, the
    // same one clears it, as the last step checks.
    work.SetColour(map, flat, marked);
    ASSERT_EQ(work.colours[static_cast<std::size_t>(flat)].changed, kChangedColour);
    runPreview(work, [&](C_PreviewDlg& d) {
        HWND area = d.Item(kIdPreviewArea);
        const Pixels p = PixelsOf(area);
        EXPECT_GT(p.Count(EngineColour(marked)), 1000);
        EXPECT_EQ(p.Count(EngineColour(land)), 0);
        InjectMouse(area, WM_LBUTTONDOWN, MK_LBUTTON, 280, 180);
        InjectMouse(area, WM_MOUSEMOVE, MK_LBUTTON, 200, 120);
        InjectMouse(area, WM_LBUTTONUP, 0, 200, 120);
        // The injected mouse messages are pumped through before the pixels are read again.
        PumpDialogMessages();
        EXPECT_NE(PixelsOf(area).px, p.px);
    });
    int now = 0;
    ASSERT_TRUE(OVMapGetViewColor(map, 1, 1, &now));
    EXPECT_EQ(now, land);
    // Repainted first, so that a change leaked into the control's map would show up instead of
    // being hidden by old pixels.
    c.Repaint();
    EXPECT_EQ(PixelsOf(ctrl->GetControlWindow()).px, ctrlBefore.px);

    // Choosing the map's own colour again clears the bit.
    work.SetColour(map, flat, land);
    EXPECT_EQ(work.colours[static_cast<std::size_t>(flat)].changed, 0);
}

TEST(SetMapWorkingCopy, FlatIndicesRunOverTheKinds) {
    struct Case {
        int kind, item, flat;
    };
    // Flat indices start at 0 and kinds and items at 1. Kind 1 has 20 items, so its last is 19 and
    // kind 2 begins at 20; kinds 2 to 4 hold 27 together, putting kind 5 at 47.
    for (const Case& k : {Case{1, 1, 0}, Case{1, 20, 19}, Case{2, 1, 20}, Case{5, 1, 47}}) {
        EXPECT_EQ(FlatIndex(kColorKindItems, k.kind, k.item), k.flat);
        int kind = 0, item = 0;
        ASSERT_TRUE(KindItemOf(kColorKindItems, k.flat, &kind, &item));
        EXPECT_EQ(kind, k.kind);
        EXPECT_EQ(item, k.item);
    }
    EXPECT_EQ(FlatIndex(kSymbolKindItems, 8, 21), kSymbolItems - 1);
    EXPECT_EQ(FlatIndex(kSymbolKindItems, 7, 26), -1);  // the two unnamed items are not edited
    EXPECT_EQ(FlatIndex(kBlockKindItems, 5, 5), kBlockItems - 1);
    EXPECT_EQ(FlatIndex(kBlockKindItems, 6, 1), -1);
    EXPECT_EQ(FlatIndex(kColorKindItems, 1, 0), -1);
    int kind = 0, item = 0;
    // The total is one past the last flat index, so it is refused just like -1.
    EXPECT_FALSE(KindItemOf(kColorKindItems, kColorItems, &kind, &item));
    EXPECT_FALSE(KindItemOf(kColorKindItems, -1, &kind, &item));
}

}  // namespace
