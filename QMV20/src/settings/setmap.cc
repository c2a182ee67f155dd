// The display settings dialog and its four pages.
#include "setmap.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "../core/ctrl_util.h"
#include "../core/dialog_builder.h"
#include "../style/view_tables.h"
#include "colordlg.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/style.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// Rows of the grids, in pixels (the layout's dialog units, doubled).
constexpr int kGridTop = 70, kGridStep = 30;
constexpr int kSymbolTop = 72, kSymbolStep = 46;

// Twenty rows stand in two columns of ten: row 13 is at x 294 and y 70 + 3 * 30 = 160.
int ColourRowX(int i) { return i < 10 ? 34 : 294; }
int ColourRowY(int i) { return kGridTop + (i % 10) * kGridStep; }

// The items each page shows (besides the shared buttons).
std::vector<int> PageItems(int page) {
    // ShowPage uses these lists to hide and show whole pages, so an item missing here would stay
    // as it was when the page changes. Buttons common to all pages are left out.
    std::vector<int> ids;
    switch (page) {
        case 0:
            for (int i = 0; i < kColorRows; ++i) {
                ids.push_back(kIdColorCell0 + i);
                ids.push_back(kIdColorLabel0 + i);
            }
            ids.insert(ids.end(), {kIdColorKind, kIdSetMapDefault});
            break;
        case 1:
            // The item names stand in the colour page's labels beside the check boxes.
            for (int i = 0; i < kColorRows; ++i) {
                ids.push_back(kIdVisibleCheck0 + i);
                ids.push_back(kIdColorLabel0 + i);
            }
            ids.insert(ids.end(), {kIdVisibleKind, kIdVisibleClearAll, kIdSetMapDefault});
            break;
        case 2:
            for (int r = 0; r < kSymbolRows; ++r) {
                ids.insert(ids.end(), {kIdSymbolSample0 + r, kIdSymbolName0 + r,
                                       kIdSymbolVisible0 + r, kIdSymbolSize0 + r});
            }
            ids.insert(ids.end(), {kIdSymbolKind, kIdSymbolScroll, kIdSymbolClearAll,
                                   kIdSymbolAllLarge, kIdSymbolAllSmall, kIdSetMapDefault});
            break;
        default:
            // The block items' ids advance by 2 per row because two series interleave, such as the
            // visible and pattern check boxes; OnCommand tells those apart by odd and even.
            for (int r = 0; r < kBlockRows; ++r) {
                ids.insert(ids.end(), {kIdBlockCell0 + 2 * r, kIdBlockName0 + 2 * r,
                                       kIdBlockVisible0 + 2 * r, kIdBlockPattern0 + 2 * r});
            }
            ids.insert(ids.end(), {kIdBlockKind, kIdBlockScroll, kIdBlockDefault, kIdBlockHideAll,
                                   kIdBlockPatternAll, kIdShadow});
            break;
    }
    return ids;
}

// The family counts of a page's flat addressing.
std::span<const int> Counts(int page) {
    if (page == 2) return kSymbolKindItems;
    if (page == 3) return kBlockKindItems;
    // The colour and visibility pages share these counts, since both edit the same records in
    // work_.colours.
    return kColorKindItems;
}

}  // namespace

void AddSetMapResources() {
    // The colour and preview dialogs open from this one, so their templates are added along with
    // it.
    AddColorDialogResources();
    static std::once_flag once;
    std::call_once(once, [] {
        DialogBuilder d = DialogBuilder::Modal(kSetMapDialog, "表示設定", kGothicFont, 624, 490);
        const UINT button = BS_PUSHBUTTON | WS_TABSTOP;
        const UINT check = BS_AUTOCHECKBOX | WS_TABSTOP;
        const UINT combo = CBS_DROPDOWNLIST | WS_TABSTOP;
        // The tab control first, so that the pages' items lie above it.
        d.Item(kIdSetMapTab, kTabControlClass, "", WS_TABSTOP, 8, 10, 528, 422);
        for (int i = 0; i < kColorRows; ++i) {
            d.HiddenItem(kIdColorCell0 + i, kColorWndClass, "", 0, ColourRowX(i), ColourRowY(i), 30,
                         20);
            d.HiddenItem(kIdColorLabel0 + i, kStaticClass, "", 0, ColourRowX(i) + 40, ColourRowY(i),
                         210, 20);
            // The check box has the same position as the colour cell of its row. That works
            // because the two belong to different pages and ShowPage shows one page at a time.
            d.HiddenItem(kIdVisibleCheck0 + i, kButtonClass, "", check, ColourRowX(i),
                         ColourRowY(i), 30, 20);
        }
        for (int r = 0; r < kSymbolRows; ++r) {
            const int y = kSymbolTop + r * kSymbolStep;
            d.HiddenItem(kIdSymbolSample0 + r, kSignWndClass, "", 0, 34, y, 34, 34);
            d.HiddenItem(kIdSymbolName0 + r, kStaticClass, "", 0, 80, y + 8, 200, 20);
            d.HiddenItem(kIdSymbolVisible0 + r, kButtonClass, "表示", check, 290, y + 8, 60, 20);
            d.HiddenItem(kIdSymbolSize0 + r, kComboBoxClass, "", combo, 360, y + 6, 60, 60);
        }
        for (int r = 0; r < kBlockRows; ++r) {
            const int y = kGridTop + r * kGridStep;
            d.HiddenItem(kIdBlockName0 + 2 * r, kStaticClass, "", 0, 34, y, 180, 20);
            d.HiddenItem(kIdBlockCell0 + 2 * r, kColorWndClass, "", 0, 220, y, 30, 20);
            d.HiddenItem(kIdBlockVisible0 + 2 * r, kButtonClass, "表示", check, 270, y, 60, 20);
            d.HiddenItem(kIdBlockPattern0 + 2 * r, kButtonClass, "ﾊﾟﾀｰﾝ", check, 340, y, 70, 20);
        }
        d.HiddenItem(kIdColorKind, kComboBoxClass, "", combo, 34, 40, 200, 120);
        d.HiddenItem(kIdVisibleKind, kComboBoxClass, "", combo, 34, 40, 200, 120);
        d.HiddenItem(kIdSymbolKind, kComboBoxClass, "", combo, 34, 40, 200, 180);
        d.HiddenItem(kIdBlockKind, kComboBoxClass, "", combo, 34, 40, 200, 120);
        d.HiddenItem(kIdSymbolScroll, kTrackBarClass, "", TBS_VERT | TBS_NOTICKS | WS_TABSTOP, 430,
                     72, 30, 276);
        d.HiddenItem(kIdBlockScroll, kTrackBarClass, "", TBS_VERT | TBS_NOTICKS | WS_TABSTOP, 430,
                     70, 30, 300);
        d.HiddenItem(kIdVisibleClearAll, kButtonClass, "全て解除", button, 400, 390, 110, 26);
        d.HiddenItem(kIdSymbolClearAll, kButtonClass, "全て解除", button, 34, 360, 110, 26);
        d.HiddenItem(kIdSymbolAllLarge, kButtonClass, "全て 大 ", button, 150, 360, 110, 26);
        d.HiddenItem(kIdSymbolAllSmall, kButtonClass, "全て 小 ", button, 266, 360, 110, 26);
        d.HiddenItem(kIdBlockDefault, kButtonClass, "初期設定", button, 34, 390, 100, 26);
        d.HiddenItem(kIdBlockHideAll, kButtonClass, "表示解除", button, 140, 390, 100, 26);
        d.HiddenItem(kIdBlockPatternAll, kButtonClass, "ﾊﾟﾀｰﾝ表示", button, 246, 390, 100, 26);
        d.HiddenItem(kIdShadow, kButtonClass, "影付き", check, 370, 394, 100, 20);
        // The items added with Item rather than HiddenItem are visible from the start and stay so
        // on all four pages.
        d.Item(IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 546, 30, 70, 26);
        d.Item(IDCANCEL, kButtonClass, "ｷｬﾝｾﾙ", button, 546, 62, 70, 26);
        d.HiddenItem(kIdSetMapHelp, kButtonClass, "ヘルプ", button, 546, 94, 70, 26);
        d.Item(kIdSetMapPreview, kButtonClass, "ﾌﾟﾚﾋﾞｭｰ", button, 546, 126, 70, 26);
        d.HiddenItem(kIdSetMapDefault, kButtonClass, "初期設定", button, 400, 40, 110, 26);
        d.Add();
    });
}

// The cell classes are registered before the items are made.
C_SetMapDlg::C_SetMapDlg(SetMapParams& params) : Dialog(kSetMapDialog), params_(params) {
    RegisterCellClasses(params.map);
}

// ---- Small helpers ------------------------------------------------------------------------

void C_SetMapDlg::Show(int id, bool show) {
    if (HWND h = Item(id)) ShowWindow(h, show ? SW_SHOW : SW_HIDE);
}

void C_SetMapDlg::SetText(int id, const std::string& text) {
    if (auto* s = ItemControl<Static>(id)) s->SetText(text);
}

void C_SetMapDlg::SetCheck(int id, bool on) {
    if (auto* b = ItemControl<Button>(id)) b->SetChecked(on);
}

// A missing item counts as not checked.
bool C_SetMapDlg::Checked(int id) const {
    const auto* b = ItemControl<Button>(id);
    return b != nullptr && b->Checked();
}

// Pages and the kinds in kind_ count from 0, the view tables from 1. The server flag is passed
// because the tables take it into account for their counts and names.
int C_SetMapDlg::KindCount(int page) const { return ViewKindCount(page + 1, serverUsed_); }

int C_SetMapDlg::ItemCount(int page, int kind) const {
    return ViewItemCount(page + 1, kind + 1, serverUsed_);
}

// ---- Opening ------------------------------------------------------------------------------

bool C_SetMapDlg::OnInitDialog() {
    const std::int32_t map = params_.map;
    // Must be read before the lists are filled: KindCount, ItemCount and the item names depend on
    // it. It is kept for the life of the dialog so that they go on agreeing.
    serverUsed_ = OVMapGetServerUsed() != 0;
    // From here on the pages show and edit this working copy. OnOK applies it to the map, and
    // Preview applies it to a map of its own.
    work_.Load(map);
    palette_ = EnginePaletteBlock(map);
    paletteHandle_ = PaletteOf(palette_);

    auto* tab = ItemControl<TabControl>(kIdSetMapTab);
    if (tab == nullptr) return false;
    for (int g = 1; g <= 4; ++g) tab->Add(ViewGenreCaption(g));
    tab->Select(0);
    // Listed in page order, so that the position in the array is the page number; OnCommand relies
    // on the same order.
    const int kindLists[] = {kIdColorKind, kIdVisibleKind, kIdSymbolKind, kIdBlockKind};
    for (int page = 0; page < 4; ++page) {
        auto* list = ItemControl<ComboBox>(kindLists[page]);
        if (list == nullptr) return false;
        for (int k = 1; k <= KindCount(page); ++k) list->Add(ViewKindName(page + 1, k, serverUsed_));
        list->Select(0);
    }
    for (int r = 0; r < kSymbolRows; ++r) {
        if (auto* sizes = ItemControl<ComboBox>(kIdSymbolSize0 + r)) {
            // Added in this order so that a list position equals the size value: 0 small, 1 large.
            for (int size : {0, 1}) sizes->Add(SymbolSizeName(size));
        }
        // The cells copy what the pointers lead to while SendMessage runs, so they do not depend
        // on these members later.
        SendMessage(Item(kIdSymbolSample0 + r), WM_CELL_SETPALETTE, 0,
                    reinterpret_cast<LPARAM>(&paletteHandle_));
    }
    for (int i = 0; i < kColorRows; ++i) {
        SendMessage(Item(kIdColorCell0 + i), WM_CELL_SETPALETTE, reinterpret_cast<WPARAM>(&palette_),
                    reinterpret_cast<LPARAM>(&paletteHandle_));
    }
    for (int r = 0; r < kBlockRows; ++r) {
        // Block cells get the palette without the entries, which are a fallback for when there is
        // no palette.
        SendMessage(Item(kIdBlockCell0 + 2 * r), WM_CELL_SETPALETTE, 0,
                    reinterpret_cast<LPARAM>(&paletteHandle_));
    }
    SetCheck(kIdShadow, params_.shadow);
    // Comes last because filling the page needs the lists, the palettes and the working copy.
    ShowPage(0);
    return true;
}

void C_SetMapDlg::ShowPage(int page) {
    // A tab control without a selection may report a negative number; that opens the first page.
    page_ = std::clamp(page, 0, 3);
    for (int p = 0; p < 4; ++p) {
        // The other pages are hidden before the current one is shown, because pages 0 and 1 share
        // the name labels. In the reverse order, hiding page 0 would take the labels away from
        // page 1.
        if (p == page_) continue;
        for (int id : PageItems(p)) Show(id, false);
    }
    for (int id : PageItems(page_)) Show(id, true);
    if (auto* tab = ItemControl<TabControl>(kIdSetMapTab)) tab->Select(page_);
    // Has to follow the showing above: the fill methods hide the rows that have no item in the
    // chosen kind, and showing the page afterwards would bring them back.
    FillPage();
    InvalidateRect(hwnd(), nullptr, true);
}

void C_SetMapDlg::FillPage() {
    switch (page_) {
        case 0: FillColours(); break;
        case 1: FillVisibility(); break;
        case 2: FillSymbols(); break;
        default: FillBlocks(); break;
    }
}

// ---- Pages --------------------------------------------------------------------------------

void C_SetMapDlg::FillColours() {
    // Shows the chosen kind of the colour page. Rows past the last item stay in place but are
    // emptied, with cell number -1 and a blank label.
    const int kind = kind_[0], n = ItemCount(0, kind);
    for (int i = 0; i < kColorRows; ++i) {
        HWND cell = Item(kIdColorCell0 + i);
        if (i < n) {
            // FlatIndex turns a kind and an item, both counted from 1, into the one position that
            // the working copy uses across all kinds.
            const int flat = FlatIndex(kColorKindItems, kind + 1, i + 1);
            SendMessage(cell, WM_COLORCELL_SETCOLOR,
                        static_cast<WPARAM>(work_.colours[static_cast<std::size_t>(flat)].colour), 0);
            SetText(kIdColorLabel0 + i, ViewItemName(1, kind + 1, i + 1, serverUsed_));
        } else {
            SendMessage(cell, WM_COLORCELL_SETCOLOR, static_cast<WPARAM>(-1), 0);
            SetText(kIdColorLabel0 + i, "");
        }
        // Needed because WM_COLORCELL_SETCOLOR stores the number without repainting.
        InvalidateRect(cell, nullptr, true);
    }
}

// Writes the labels again with the names of this page, since the colour page uses the same labels.
// Check boxes past the last item are hidden, as an empty one could still be clicked.
void C_SetMapDlg::FillVisibility() {
    const int kind = kind_[1], n = ItemCount(1, kind);
    for (int i = 0; i < kColorRows; ++i) {
        const int id = kIdVisibleCheck0 + i;
        Show(id, i < n);
        SetText(kIdColorLabel0 + i, i < n ? ViewItemName(2, kind + 1, i + 1, serverUsed_) : "");
        if (i >= n) continue;
        const int flat = FlatIndex(kColorKindItems, kind + 1, i + 1);
        SetCheck(id, work_.colours[static_cast<std::size_t>(flat)].visible != 0);
    }
}

// Shows the window of symbols that starts at symbolRow_. OnCommand and Scroll call it again after
// a change, so it sets every row from the working copy, including the bar.
void C_SetMapDlg::FillSymbols() {
    const int kind = kind_[2], n = ItemCount(2, kind);
    if (auto* bar = ItemControl<TrackBar>(kIdSymbolScroll)) {
        // The bar's range is the number of items that do not fit: with three more items than rows
        // it runs from 0 to 3. When everything fits, the bar is disabled.
        bar->SetRange(0, std::max(0, n - kSymbolRows), true);
        bar->SetPos(symbolRow_, true);
        EnableWindow(Item(kIdSymbolScroll), n > kSymbolRows);
    }
    for (int r = 0; r < kSymbolRows; ++r) {
        // With symbolRow_ at 3, the first row shows item 4.
        const int item = symbolRow_ + r + 1;
        HWND sample = Item(kIdSymbolSample0 + r);
        const bool have = item <= n;
        Show(kIdSymbolVisible0 + r, have);
        Show(kIdSymbolSize0 + r, have);
        if (have) {
            const SetMapSymbolItem& s =
                work_.symbols[static_cast<std::size_t>(FlatIndex(kSymbolKindItems, kind + 1, item))];
            // Kind in the high word, item in the low one, the form C_SignCell::Paint unpacks: the
            // second kind with item 4 is sent as 0x00020004.
            SendMessage(sample, WM_SIGNCELL_SETITEM,
                        (static_cast<WPARAM>(kind + 1) << 16) | static_cast<WPARAM>(item), s.size);
            SetText(kIdSymbolName0 + r, ViewItemName(3, kind + 1, item, serverUsed_));
            SetCheck(kIdSymbolVisible0 + r, s.visible != 0);
            if (auto* sizes = ItemControl<ComboBox>(kIdSymbolSize0 + r)) sizes->Select(s.size != 0 ? 1 : 0);
        } else {
            SendMessage(sample, WM_SIGNCELL_SETITEM, static_cast<WPARAM>(-1), 0);
            SetText(kIdSymbolName0 + r, "");
        }
        InvalidateRect(sample, nullptr, true);
    }
}

// Works as FillSymbols does, but hides a surplus row entirely, so its remaining contents need no
// clearing.
void C_SetMapDlg::FillBlocks() {
    const int kind = kind_[3], n = ItemCount(3, kind);
    if (auto* bar = ItemControl<TrackBar>(kIdBlockScroll)) {
        bar->SetRange(0, std::max(0, n - kBlockRows), true);
        bar->SetPos(blockRow_, true);
        EnableWindow(Item(kIdBlockScroll), n > kBlockRows);
    }
    for (int r = 0; r < kBlockRows; ++r) {
        const int item = blockRow_ + r + 1;
        const bool have = item <= n;
        for (int id : {kIdBlockName0, kIdBlockCell0, kIdBlockVisible0, kIdBlockPattern0}) Show(id + 2 * r, have);
        if (!have) continue;
        const SetMapBlockItem& b =
            work_.blocks[static_cast<std::size_t>(FlatIndex(kBlockKindItems, kind + 1, item))];
        SetText(kIdBlockName0 + 2 * r, ViewItemName(4, kind + 1, item, serverUsed_));
        SendMessage(Item(kIdBlockCell0 + 2 * r), WM_COLORCELL_SETCOLOR, static_cast<WPARAM>(b.colour), 0);
        InvalidateRect(Item(kIdBlockCell0 + 2 * r), nullptr, true);
        SetCheck(kIdBlockVisible0 + 2 * r, b.visible == 1);
        SetCheck(kIdBlockPattern0 + 2 * r, b.pattern == 1);
    }
}

void C_SetMapDlg::SelectKind(int page, int kind) {
    // A list without a selection gives -1, which is dropped here before it can be used as an
    // index.
    if (kind < 0 || kind >= KindCount(page)) return;
    kind_[static_cast<std::size_t>(page)] = kind;
    // The new kind may have fewer items than the old scroll position, so its list starts at the
    // top.
    if (page == 2) symbolRow_ = 0;
    if (page == 3) blockRow_ = 0;
    FillPage();
}

// Moves the first visible row of the symbol page or, for any other page number, the block page.
// The new position is worked out freely, then limited to what the list allows.
void C_SetMapDlg::Scroll(int page, int code, int thumb) {
    const int rows = page == 2 ? kSymbolRows : kBlockRows;
    const int pageStep = page == 2 ? 5 : kBlockRows;
    int& first = page == 2 ? symbolRow_ : blockRow_;
    // The last position that still fills the rows; 0 when all items fit.
    const int top = std::max(0, ItemCount(page, kind_[static_cast<std::size_t>(page)]) - rows);
    int pos = first;
    switch (code) {
        case TB_LINEUP: --pos; break;
        case TB_LINEDOWN: ++pos; break;
        case TB_PAGEUP:
            if (pos > 0) pos -= pageStep;
            break;
        case TB_PAGEDOWN:
            // May overshoot, which the clamp below corrects: on the symbol page with top at 3, a
            // page down from 0 gives 5 and ends at 3.
            if (pos < top) pos += pageStep;
            break;
        case TB_THUMBTRACK:
        case TB_THUMBPOSITION: pos = thumb; break;
        // Other codes, such as the end of a drag, need no move, as the position was taken while
        // tracking.
        default: return;
    }
    pos = std::clamp(pos, 0, top);
    if (pos == first) {
        // The bar's own move undone where the list cannot follow.
        if (auto* bar = ItemControl<TrackBar>(page == 2 ? kIdSymbolScroll : kIdBlockScroll)) bar->SetPos(first, true);
        return;
    }
    // first refers to symbolRow_ or blockRow_, so this stores the new position, and FillPage then
    // redraws the rows and sets the bar from it.
    first = pos;
    FillPage();
}

// Opens the colour dialog for a clicked cell and puts the choice into the working copy. The cell's
// id tells which page and row it belongs to.
void C_SetMapDlg::ColourCellClicked(int id, int cell) {
    ColorSelectRecord record{&palette_, cell};
    C_ColorSelectDlg dlg(record);
    // After a cancel neither the working copy nor the cell changes.
    if (dlg.DoModal(hwnd()) != IDOK) return;
    const std::int32_t map = params_.map;
    if (id >= kIdColorCell0 && id < kIdColorCell0 + kColorRows) {
        const int flat = FlatIndex(kColorKindItems, kind_[0] + 1, id - kIdColorCell0 + 1);
        if (flat < 0) return;
        work_.SetColour(map, flat, record.cell);
    } else if (id >= kIdBlockCell0 && id < kIdBlockCell0 + 2 * kBlockRows && (id - kIdBlockCell0) % 2 == 0) {
        // Cells are two ids apart and the list may be scrolled: id kIdBlockCell0 + 4 is row 2, and
        // with blockRow_ at 2 it stands for item 2 + 2 + 1 = 5.
        const int flat = FlatIndex(kBlockKindItems, kind_[3] + 1, blockRow_ + (id - kIdBlockCell0) / 2 + 1);
        if (flat < 0) return;
        work_.SetBlockColour(map, flat, record.cell);
    } else {
        return;
    }
    // The cell holds its own number, so it has to be told the new one and repainted; changing the
    // working copy does not reach it.
    SendMessage(Item(id), WM_COLORCELL_SETCOLOR, static_cast<WPARAM>(record.cell), 0);
    InvalidateRect(Item(id), nullptr, true);
    UpdateWindow(Item(id));
}

// Shows the unsaved styles on a separate map that starts at the present scale, centre and
// direction. All of it is handed over before DoModal, because OnInitDialog attaches the map and
// applies the copy.
void C_SetMapDlg::Preview() {
    const std::int32_t map = params_.map;
    C_PreviewDlg dlg;
    C_PreviewWnd& m = dlg.SubMap();
    m.scale_ = OVMapGetScale(map);
    char x[16] = {}, y[16] = {};
    // If the engine gives no centre, the preview keeps its own initial one.
    if (OVMapGetCenter(map, x, y) != 0) {
        m.centerX_ = Text(x, sizeof x);
        m.centerY_ = Text(y, sizeof y);
    }
    // A negative direction is replaced by 0.
    m.direction_ = std::max(0, OVMapGetDir(map));
    m.shadow_ = params_.shadow;
    m.textFont_ = params_.textFont;
    m.pinFont_ = params_.pinFont;
    m.addressFont_ = params_.addressFont;
    m.sourceMap_ = map;
    // The preview keeps a bare pointer, which is sound because DoModal returns before work_ can go
    // away.
    dlg.work_ = &work_;
    dlg.DoModal(hwnd());
}

// ---- Input --------------------------------------------------------------------------------

bool C_SetMapDlg::OnNotify(const NMHDR& n) {
    if (static_cast<int>(n.idFrom) == kIdSetMapTab && n.code == TCN_SELCHANGE) {
        if (auto* tab = ItemControl<TabControl>(kIdSetMapTab)) ShowPage(tab->Selection());
        return true;
    }
    return false;
}

LRESULT C_SetMapDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COLORCELL_CLICKED:
            // Sent by C_ColorCell with its id and its present cell number; empty cells do not send
            // it.
            ColourCellClicked(static_cast<int>(wp), static_cast<int>(lp));
            return 0;
        case WM_VSCROLL: {
            // Both bars send the same message, so the window in lParam decides which list moves.
            const HWND from = reinterpret_cast<HWND>(lp);
            if (from == Item(kIdSymbolScroll)) Scroll(2, LOWORD(wp), HIWORD(wp));
            else if (from == Item(kIdBlockScroll)) Scroll(3, LOWORD(wp), HIWORD(wp));
            return 0;
        }
        default:
            return Dialog::OnMessage(msg, wp, lp);
    }
}

// Handles the combo boxes first, as their notices carry a code other than BN_CLICKED and would be
// turned away by the test further down. Past that test, only clicks remain.
bool C_SetMapDlg::OnCommand(int id, int code, HWND control) {
    const std::int32_t map = params_.map;
    const int kindLists[] = {kIdColorKind, kIdVisibleKind, kIdSymbolKind, kIdBlockKind};
    for (int page = 0; page < 4; ++page) {
        if (id != kindLists[page]) continue;
        if (code == CBN_SELCHANGE) {
            if (auto* list = ItemControl<ComboBox>(id)) SelectKind(page, list->Selection());
        }
        // The other notices of these lists, such as opening and closing, end here without effect.
        return true;
    }
    if (id >= kIdSymbolSize0 && id < kIdSymbolSize0 + kSymbolRows) {
        if (code == CBN_SELCHANGE) {
            const int flat = FlatIndex(kSymbolKindItems, kind_[2] + 1, symbolRow_ + id - kIdSymbolSize0 + 1);
            auto* list = ItemControl<ComboBox>(id);
            // An index below 0 means the row has no item, and a selection below 0 that no size is
            // chosen; neither may reach the working copy.
            if (flat >= 0 && list != nullptr && list->Selection() >= 0) {
                work_.SetSymbolSize(map, flat, list->Selection());
                // The sample draws at the size it was last sent, so the rows are filled again to
                // show the new one.
                FillSymbols();
            }
        }
        return true;
    }
    if (code != BN_CLICKED) return Dialog::OnCommand(id, code, control);

    // Runs fn over all items of the page's chosen kind, including those scrolled out of sight, but
    // not over other kinds. fn gets the kind and item from 1, as the engine counts them, and the
    // flat index for the working copy.
    auto eachItem = [&](int page, auto&& fn) {
        const int kind = kind_[static_cast<std::size_t>(page)];
        for (int i = 1; i <= ItemCount(page, kind); ++i) fn(kind + 1, i, FlatIndex(Counts(page), kind + 1, i));
    };
    if (id >= kIdVisibleCheck0 && id < kIdVisibleCheck0 + kColorRows) {
        const int flat = FlatIndex(kColorKindItems, kind_[1] + 1, id - kIdVisibleCheck0 + 1);
        if (flat >= 0) work_.SetColourVisible(map, flat, Checked(id) ? 1 : 0);
        return true;
    }
    if (id >= kIdSymbolVisible0 && id < kIdSymbolVisible0 + kSymbolRows) {
        const int flat = FlatIndex(kSymbolKindItems, kind_[2] + 1, symbolRow_ + id - kIdSymbolVisible0 + 1);
        if (flat >= 0) work_.SetSymbolVisible(map, flat, Checked(id) ? 1 : 0);
        FillSymbols();
        return true;
    }
    if (id >= kIdBlockVisible0 && id < kIdBlockPattern0 + 2 * kBlockRows) {
        // Visible and pattern boxes alternate: kIdBlockVisible0 + 3 is row 1, and being odd it is
        // the pattern box. With blockRow_ at 2 it belongs to item 4.
        const int r = (id - kIdBlockVisible0) / 2;
        const int flat = FlatIndex(kBlockKindItems, kind_[3] + 1, blockRow_ + r + 1);
        if (flat < 0) return true;
        if ((id - kIdBlockVisible0) % 2 == 0) work_.SetBlockVisible(map, flat, Checked(id) ? 1 : 0);
        else work_.SetBlockPattern(map, flat, Checked(id) ? 1 : 0);
        return true;
    }
    switch (id) {
        case kIdSetMapDefault:
            // Three pages share this button, so the page on show decides what is reset; the block
            // page has its own button.
            if (page_ == 0) {
                eachItem(0, [&](int k, int i, int flat) {
                    int c = 0;
                    // An item for which the engine gives no default keeps its present value.
                    if (OVMapGetDefaultViewColor(map, k, i, &c)) work_.SetColour(map, flat, c);
                });
            } else if (page_ == 1) {
                eachItem(1, [&](int k, int i, int flat) {
                    int v = 0;
                    if (OVMapGetDefaultViewVisible(map, k, i, &v)) work_.SetColourVisible(map, flat, v);
                });
            } else if (page_ == 2) {
                eachItem(2, [&](int k, int i, int flat) {
                    int v = 0, s = 0;
                    if (OVMapGetDefaultViewSymbol(map, k, i, &v, &s)) {
                        work_.SetSymbolVisible(map, flat, v);
                        work_.SetSymbolSize(map, flat, s);
                    }
                });
            }
            FillPage();
            return true;
        case kIdVisibleClearAll:
            eachItem(1, [&](int, int, int flat) { work_.SetColourVisible(map, flat, 0); });
            FillPage();
            return true;
        case kIdSymbolClearAll:
        case kIdSymbolAllLarge:
        case kIdSymbolAllSmall:
            eachItem(2, [&](int, int, int flat) {
                // Clearing hides the symbols and leaves their sizes alone; the other two buttons
                // change sizes without making anything visible.
                if (id == kIdSymbolClearAll) work_.SetSymbolVisible(map, flat, 0);
                else work_.SetSymbolSize(map, flat, id == kIdSymbolAllLarge ? 1 : 0);
            });
            FillPage();
            return true;
        case kIdBlockDefault:
            eachItem(3, [&](int k, int i, int flat) {
                int c = 0, v = 0, p = 0;
                // The three values come from one call, so colour, visibility and pattern are reset
                // together or not at all.
                if (OVMapGetDefaultViewGaiku(map, k, i, &c, &v, &p)) {
                    work_.SetBlockColour(map, flat, c);
                    work_.SetBlockVisible(map, flat, v);
                    work_.SetBlockPattern(map, flat, p);
                }
            });
            FillPage();
            return true;
        case kIdBlockHideAll:
            eachItem(3, [&](int, int, int flat) { work_.SetBlockVisible(map, flat, 0); });
            FillPage();
            return true;
        case kIdBlockPatternAll:
            eachItem(3, [&](int, int, int flat) { work_.SetBlockPattern(map, flat, 1); });
            FillPage();
            return true;
        case kIdShadow:
            // The shadow is not part of the working copy. It goes straight into the parameters,
            // where Preview and OnOK read it; after a cancel ShowSetMap does not take it over.
            params_.shadow = Checked(kIdShadow);
            return true;
        case kIdSetMapPreview:
            Preview();
            return true;
        default:
            return Dialog::OnCommand(id, code, control);
    }
}

bool C_SetMapDlg::OnOK() {
    const std::int32_t map = params_.map;
    // Applies the working copy to the real map, then the shadow, which is sent apart as block type
    // 2 for on and 0 for off. Redrawing is left to ShowSetMap.
    work_.ApplyTo(map);
    OVMapSetGaikuType(map, params_.shadow ? 2 : 0);
    return true;
}

}  // namespace qmv20

// ---- The control's member -------------------------------------------------------------------


namespace qmv20 {

namespace {
constexpr DISPID kEvOnSetColorComplete = 14;
}  // namespace

// Runs the dialog on the control's own map and returns false when it does not end with OK, before
// the control's shadow property is changed or the event fired.
bool CQMV20Ctrl::ShowSetMap() {
    SetMapParams params;
    params.map = mapId_;
    params.shadow = p_.mapShadowVisible;
    OVMapGetFont(mapId_, &params.textFont);
    OVMapGetPinFont(mapId_, &params.pinFont);
    OVMapGetAddressFont(mapId_, &params.addressFont);
    // Must come before DoModal, which opens the dialog from the resources added here.
    AddSetMapResources();
    C_SetMapDlg dlg(params);
    if (dlg.DoModal(Window()) != IDOK) return false;
    // The home mark's visibility is sent again from the control's property after the dialog has
    // applied its styles, so the property still decides it.
    OVMapSetHomeVisible(mapId_, p_.homeVisible ? 1 : 0);
    p_.mapShadowVisible = params.shadow;
    OVMapRefresh(mapId_);
    SetModifiedFlag();
    InvalidateControl();
    // Fired last, so that a handler finds the shadow property updated and the map refreshed.
    FireEvent(kEvOnSetColorComplete);
    return true;
}

}  // namespace qmv20
