// The colour selection dialog and the preview dialog.
#include "colordlg.h"

#include <mutex>

#include "../core/dialog_builder.h"
#include "../style/view_tables.h"
#include "ovmapctrl/map.h"
#include "platform/dc.h"
#include "platform/text.h"

namespace qmv20 {

using namespace plat;

namespace {

void Frame(Dc& dc, const Rect& r) { dc.FrameRect(r, Brush::Solid(Rgb(0, 0, 0))); }

}  // namespace

// The grid and sample items stay hidden: they are placeholders whose rectangles OnInitDialog
// reads, while the dialog paints the cells itself. Moving or resizing them here moves what is
// drawn and what can be clicked.
void AddColorDialogResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Positions in pixels: the dialog units of the layout, doubled.
        DialogBuilder::Modal(kColorSelectDialog, "色の選択", kGothicFont, 504, 510)
            .Item(IDOK, kButtonClass, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 290, 460, 90, 28)
            .Item(IDCANCEL, kButtonClass, "ｷｬﾝｾﾙ", BS_PUSHBUTTON | WS_TABSTOP, 396, 460, 90, 28)
            .HiddenItem(kIdColorGrid, kStaticClass, "", 0, 20, 40, 460, 390)
            .HiddenItem(kIdColorSample, kStaticClass, "", 0, 20, 460, 110, 40)
            .Add();

        DialogBuilder::Modal(kPreviewDialog, "プレビュー", kGothicFont, 604, 438)
            .Item(kIdPreviewArea, kStaticClass, "", 0, 18, 18, 560, 360)
            .Item(IDOK, kButtonClass, "閉じる", BS_DEFPUSHBUTTON | WS_TABSTOP, 488, 396, 90, 28)
            .Add();
    });
}

// ---- Colour selection -----------------------------------------------------------------------

C_ColorSelectDlg::C_ColorSelectDlg(ColorSelectRecord& record)
    : Dialog(kColorSelectDialog), record_(record) {}

bool C_ColorSelectDlg::OnInitDialog() {
    // Without a palette in the record, palette_ stays empty and CellColour gives black for the
    // cells.
    if (record_.palette != nullptr) palette_ = PaletteOf(*record_.palette);
    selected_ = record_.cell;
    auto rectOf = [&](int id) {
        Rect r{};
        if (HWND h = Item(id)) GetWindowRect(h, &r);
        // An item that is not there gives an empty rectangle. With an empty grid, CellAt then
        // finds no cell at any point.
        return r;
    };
    grid_ = rectOf(kIdColorGrid);
    sample_ = rectOf(kIdColorSample);
    Paint();
    return true;
}

// Cells run row by row from 1, so cell kPalColumns + 1 starts the second row. Cell sizes are whole
// pixels; what the division leaves over at the right and bottom belongs to no cell. CellAt is the
// inverse and must use the same sizes.
Rect C_ColorSelectDlg::CellRect(int cell) const {
    if (cell < 1 || cell > kPalCells) return Rect{};
    const int w = grid_.Width() / kPalColumns, h = grid_.Height() / kPalRows;
    const int col = (cell - 1) % kPalColumns, row = (cell - 1) / kPalColumns;
    return Rect{grid_.left + col * w, grid_.top + row * h, grid_.left + (col + 1) * w,
                grid_.top + (row + 1) * h};
}

int C_ColorSelectDlg::CellAt(Point p) const {
    const int w = grid_.Width() / kPalColumns, h = grid_.Height() / kPalRows;
    // The size test prevents a division by zero. The left and top tests are needed because integer
    // division rounds toward zero and would put a point just outside into the first column or row.
    if (w <= 0 || h <= 0 || p.x < grid_.left || p.y < grid_.top) return 0;
    const int col = (p.x - grid_.left) / w, row = (p.y - grid_.top) / h;
    if (col >= kPalColumns || row >= kPalRows) return 0;
    return row * kPalColumns + col + 1;
}

void C_ColorSelectDlg::Paint() {
    // Takes its own drawing context because it is also called on opening and after a click,
    // outside any WM_PAINT.
    Dc* dc = GetDC(hwnd());
    if (dc == nullptr) return;
    Palette previous;
    if (palette_) previous = dc->SelectPalette(palette_);
    auto colour = [&](int cell) {
        return palette_ ? PaletteIndex(static_cast<std::uint16_t>(cell)) : CellColour(cell, palette_, record_.palette);
    };
    for (int n = 1; n <= kPalCells; ++n) {
        const Rect r = CellRect(n);
        dc->FillRect(r, Brush::Solid(colour(n)));
        Frame(*dc, r);
    }
    if (selected_ >= 1 && selected_ <= kPalCells) {
        const Rect r = CellRect(selected_);
        // Two more frames inside the cell's own make the border of the chosen cell three pixels
        // thick. With selection 0, neither this mark nor the sample is drawn.
        Frame(*dc, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
        Frame(*dc, Rect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
        dc->FillRect(sample_, Brush::Solid(colour(selected_)));
        Frame(*dc, sample_);
    }
    if (palette_) dc->SelectPalette(previous);
    ReleaseDC(hwnd(), dc);
}

LRESULT C_ColorSelectDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            // This pair draws nothing; it marks the window as painted, without which WM_PAINT
            // would keep coming.
            if (BeginPaint(hwnd(), &ps) != nullptr) EndPaint(hwnd(), &ps);
            Paint();
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const int cell = CellAt(Point{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            // A click outside the cells keeps the present selection.
            if (cell != 0) {
                selected_ = cell;
                Paint();
            }
            return 0;
        }
        default:
            return Dialog::OnMessage(msg, wp, lp);
    }
}

bool C_ColorSelectDlg::OnOK() {
    // The record is written here and nowhere else, so after a cancel the caller still has its old
    // cell number.
    record_.cell = selected_;
    palette_ = Palette();
    return true;
}

void C_ColorSelectDlg::OnCancel() { palette_ = Palette(); }

// ---- Preview --------------------------------------------------------------------------------

C_PreviewDlg::C_PreviewDlg() : Dialog(kPreviewDialog) {}

bool C_PreviewDlg::OnInitDialog() {
    map_.dragEnabled_ = true;
    // The map must exist before the working copy can be applied to it. The styles go to the
    // preview's own map, and the refresh and repaint follow so that the first picture already
    // shows them.
    if (!map_.AttachSubMap(Item(kIdPreviewArea))) return false;
    if (work_ != nullptr) work_->ApplyTo(map_.Map());
    OVMapRefresh(map_.Map());
    InvalidateRect(map_.hwnd(), nullptr, true);
    UpdateWindow(map_.hwnd());
    return true;
}

}  // namespace qmv20
