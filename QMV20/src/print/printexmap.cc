// The map print dialog and its map: resources, the page grid drawn over the map, picking pages,
// scales, scrolling, print mesh files and printing.
#include "printexmap.h"

#include <algorithm>
#include <mutex>

#include "../core/dialog_builder.h"
#include "../export/export.h"
#include "../mouse/cursors.h"
#include "../pin/pin_util.h"
#include "../toolbox/toolbox.h"
#include "filedialog.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/pin.h"
#include "platform/dispatch.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/picture.h"
#include "platform/printer.h"
#include "platform/text.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

// The id shared by the static texts that the dialog's code never looks up.
constexpr int kLabel = -1;
constexpr std::int32_t kMsgBadLongitude = 20001;
constexpr std::int32_t kMsgBadLatitude = 20002;
constexpr std::int32_t kMsgBadScale = 20003;
// The framework's printer error (482).
constexpr SCODE kScPrinterError = static_cast<SCODE>(0x800A01E2);
constexpr std::int32_t kMsgPrinterError = 65220;
constexpr std::int32_t kMsgOutOfMemory = 65186;
constexpr DISPID kEvPrintComplete = 15;
// The scale steps a sheet can be printed at.
constexpr std::int32_t kMaxPrintScale = 15;
// Grid lines drawn at most per direction (the scale ratio keeps real grids far below).
constexpr std::int64_t kMaxGridLines = 4096;

// Kept as UTF-8 text; both uses pass it through Sjis(), since C_FileDialog takes its filter in
// CP932.
const char* const kPexFilter = "印刷メッシュファイル (*.pex)|*.pex|";

void FileMessage(HWND owner, const char* utf8) { MessageBox(owner, Sjis(utf8), "", MB_OK); }

}  // namespace

// Must run before the dialog opens: it registers the dialog's template, and OnInitDialog gives up
// when the scale menu is not there. The template is added once per process, however often the
// dialog is shown.
void AddPrintExMapResources() {
    AddToolboxResources();  // menu 245 with the scale steps
    static std::once_flag once;
    std::call_once(once, [] {
        DialogBuilder::Modal(kPrintExMapDialog, "地図印刷", kPGothicFont, 620, 410)
            .Item(kLabel, kStaticClass, "指定ﾌﾞﾛｯｸﾌｧｲﾙ", 0, 10, 10, 90, 20)
            .Item(kIdPexLoad, kButtonClass, "読込み", BS_PUSHBUTTON | WS_TABSTOP, 100, 8, 60, 23)
            .Item(kIdPexSave, kButtonClass, "保存", BS_PUSHBUTTON | WS_TABSTOP, 165, 8, 60, 23)
            .Item(kLabel, kStaticClass, "印刷縮尺", 0, 240, 10, 60, 20)
            .Item(kIdPrintScale, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, 300, 8, 110,
                  300)
            .Item(kIdPrintMapArea, kStaticClass, "", 0, 10, 40, 480, 360)
            .Item(kLabel, kStaticClass, "表示縮尺", 0, 500, 40, 110, 20)
            .Item(kIdViewScale, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, 500, 60, 110,
                  300)
            .Item(kIdScrollUp, kButtonClass, "↑", BS_PUSHBUTTON | WS_TABSTOP, 540, 120, 30, 30)
            .Item(kIdScrollLeft, kButtonClass, "←", BS_PUSHBUTTON | WS_TABSTOP, 505, 155, 30, 30)
            .Item(kIdScrollRight, kButtonClass, "→", BS_PUSHBUTTON | WS_TABSTOP, 575, 155, 30, 30)
            .Item(kIdScrollDown, kButtonClass, "↓", BS_PUSHBUTTON | WS_TABSTOP, 540, 190, 30, 30)
            .Item(IDOK, kButtonClass, "印刷", BS_DEFPUSHBUTTON | WS_TABSTOP, 500, 330, 110, 25)
            .Item(IDCANCEL, kButtonClass, "ｷｬﾝｾﾙ", BS_PUSHBUTTON | WS_TABSTOP, 500, 365, 110, 25)
            .Add();
    });
}

// ---- The map of the dialog -----------------------------------------------------------------

PrintGrid C_PrintExMapWnd::Grid() {
    // An anchor coordinate of 0 means "not taken yet". The first call converts the map's centre,
    // and later calls reuse that anchor, because the cells in the dialog's selection are counted
    // from it: a moving anchor would shift every picked page. When the conversion fails the anchor
    // stays 0, and the next call tries again.
    if (anchorX_ == 0 || anchorY_ == 0) {
        std::int32_t x = 0, y = 0;
        if (BearingToAbsCrd(centerX_, centerY_, &x, &y)) {
            anchorX_ = x;
            anchorY_ = y;
        }
    }
    return PrintGrid::Around(anchorX_, anchorY_,
                             PrintCellSize(paperWidthMm_, paperHeightMm_, printScale_));
}

// Draws in layers: the map of the base class, then the page grid with the pen the context already
// has, then the picked pages with a pen and brush of their own.
void C_PrintExMapWnd::DrawMap(Dc& dc) {
    Rect client{};
    GetClientRect(hwnd(), &client);
    const std::int32_t shown = ScaleDenominator(OVMapGetScale(map_));
    const std::int32_t printed = ScaleDenominator(printScale_);
    // The farther the view is zoomed out against the print scale, the smaller a page gets on the
    // screen: a view of 1:500000 with a print scale of 1:10000 gives a ratio of 50. Above the
    // limit the window is filled black, with no map or grid. The test for 0 comes first because it
    // guards the division.
    if (printed == 0 || shown / printed > kMaxScaleRatio) {
        dc.FillRect(client, Brush::Solid(Rgb(0, 0, 0)));
        return;
    }
    CSubMapBase::DrawMap(dc);
    const PrintGrid grid = Grid();

    // The visible range in AbsCrd units, from the window's corners.
    std::int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    // The client rectangle's right and bottom lie one pixel outside the window, hence the - 1;
    // max() keeps an empty window at pixel 0.
    const int right = std::max(client.right - 1, 0), bottom = std::max(client.bottom - 1, 0);
    const Point corners[] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
    for (const Point& c : corners) {
        std::int32_t x = 0, y = 0;
        // Without all four corners the range is unknown, so the map stays on the screen without
        // grid or picked pages.
        if (!WindowToAbs(c.x, c.y, &x, &y)) return;
        minX = std::min<std::int64_t>(minX, x);
        maxX = std::max<std::int64_t>(maxX, x);
        minY = std::min<std::int64_t>(minY, y);
        maxY = std::max<std::int64_t>(maxY, y);
    }
    // Converts both ends and joins them in the window, so a line also follows a map that is
    // turned. A line with an end that does not convert is left out.
    auto line = [&](std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
        Point a{}, b{};
        if (AbsToWindow(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), &a.x, &a.y) &&
            AbsToWindow(static_cast<std::int32_t>(x2), static_cast<std::int32_t>(y2), &b.x, &b.y)) {
            dc.MoveTo(a);
            dc.LineTo(b);
        }
    };
    // Grid lines with the context's pen: the first line at or after the range's start.
    auto firstLine = [](std::int64_t origin, std::int64_t step, std::int64_t from) {
        std::int64_t k = (from - origin) / step;
        while (origin + k * step < from) ++k;
        while (origin + (k - 1) * step >= from) --k;
        return k;
    };
    const std::int64_t cw = grid.cell.width, ch = grid.cell.height;
    // Bounds the number of lines before anything is drawn. When either direction would exceed the
    // limit, both sets of lines are skipped, but the picked pages are still drawn.
    if ((maxX - minX) / cw < kMaxGridLines && (maxY - minY) / ch < kMaxGridLines) {
        for (std::int64_t k = firstLine(grid.originX, cw, minX); grid.originX + k * cw <= maxX; ++k)
            line(grid.originX + k * cw, minY, grid.originX + k * cw, maxY);
        for (std::int64_t k = firstLine(grid.originY, ch, minY); grid.originY + k * ch <= maxY; ++k)
            line(minX, grid.originY + k * ch, maxX, grid.originY + k * ch);
    }

    // The picked pages: red, 3 pixels wide, cross-hatched.
    const std::vector<PrintMeshCell>& cells = owner_.Selection();
    if (cells.empty()) return;
    Pen oldPen = dc.SelectPen(Pen::Geometric(PenStyle::Solid, 3, Rgb(255, 0, 0)));
    Brush oldBrush = dc.SelectBrush(Brush::Hatch(HatchStyle::DiagCross, Rgb(255, 0, 0)));
    // Transparent mode leaves the gaps between the hatch lines unpainted, so the map under a
    // picked page stays readable.
    BkMode oldMode = dc.SetBkMode(BkMode::Transparent);
    for (const PrintMeshCell& c : cells) {
        // The page is cut to the visible range before conversion. That keeps the values within the
        // 32-bit coordinates the range came from, so the casts below lose nothing. A page from
        // 1000 to 1500 in a view from 1200 to 1400 becomes 1200 to 1400; a page wholly outside
        // ends up with l > r or b > t and is skipped.
        const std::int64_t l = std::max(grid.Left(c), minX), r = std::min(grid.Left(c) + cw, maxX);
        const std::int64_t b = std::max(grid.Bottom(c), minY), t = std::min(grid.Bottom(c) + ch, maxY);
        if (l > r || b > t) continue;
        Point p1{}, p2{};
        if (!AbsToWindow(static_cast<std::int32_t>(l), static_cast<std::int32_t>(t), &p1.x, &p1.y) ||
            !AbsToWindow(static_cast<std::int32_t>(r), static_cast<std::int32_t>(b), &p2.x, &p2.y)) {
            continue;
        }
        // Either converted corner may be the left or the upper one, so min and max put them in
        // order before the box is limited to the client area.
        Rect box{std::max(std::min(p1.x, p2.x), client.left), std::max(std::min(p1.y, p2.y), client.top),
                 std::min(std::max(p1.x, p2.x), client.right),
                 std::min(std::max(p1.y, p2.y), client.bottom)};
        if (box.left < box.right && box.top < box.bottom) dc.Rectangle(box);
    }
    // The context belongs to the caller, so its mode, brush and pen are put back.
    dc.SetBkMode(oldMode);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// The base class sees the click first, since it may start a drag. Only a click that starts none
// picks or drops a page.
void C_PrintExMapWnd::OnLButtonDown(Point p) {
    CSubMapBase::OnLButtonDown(p);
    if (dragMode_ != kDragNone) return;
    owner_.TogglePageAt(p);
}

// ---- The dialog ----------------------------------------------------------------------------

C_PrintExMapDlg::C_PrintExMapDlg(CQMV20Ctrl& ctrl, std::int32_t paperWidthMm,
                                 std::int32_t paperHeightMm)
    : Dialog(kPrintExMapDialog), ctrl_(ctrl), map_(*this) {
    map_.paperWidthMm_ = paperWidthMm;
    map_.paperHeightMm_ = paperHeightMm;
}

bool C_PrintExMapDlg::OnInitDialog() {
    const std::int32_t source = ctrl_.MapId();
    const auto& p = ctrl_.props();
    map_.centerX_ = p.centerX;
    map_.centerY_ = p.centerY;
    map_.scale_ = p.mapScale;
    // A negative answer is no direction and becomes 0.
    map_.direction_ = std::max(0, OVMapGetDir(source));
    map_.shadow_ = p.mapShadowVisible;
    map_.sourceMap_ = source;
    OVMapGetFont(source, &map_.textFont_);
    OVMapGetPinFont(source, &map_.pinFont_);
    OVMapGetAddressFont(source, &map_.addressFont_);
    // Printing starts at the control's map scale. From here on the print scale and the view scale
    // are separate: the first sets the size of the pages, the second only how the map is shown.
    map_.printScale_ = p.mapScale;

    auto* printScale = ItemControl<ComboBox>(kIdPrintScale);
    auto* viewScale = ItemControl<ComboBox>(kIdViewScale);
    const MenuResource* menu = FindMenuResource(kScaleMenu);
    if (printScale == nullptr || viewScale == nullptr || menu == nullptr || menu->items.empty() ||
        menu->items[0].submenu.empty()) {
        return false;
    }
    // Both lists are filled in menu order, so a list index is itself the scale step, and the
    // selections can be used as scales without a lookup.
    for (const MenuItem& it : menu->items[0].submenu[0].submenu) {
        printScale->Add(it.text.substr(0, 256));
        viewScale->Add(it.text.substr(0, 256));
    }
    printScale->Select(map_.printScale_);
    viewScale->Select(map_.scale_);

    if (!map_.AttachSubMap(Item(kIdPrintMapArea))) return false;
    map_.SetScale(0);
    map_.SetScale(printScale->Selection());
    return true;
}

void C_PrintExMapDlg::RedrawMap() {
    if (map_.hwnd() != nullptr) InvalidateRect(map_.hwnd(), nullptr, true);
}

// Works as a switch: a page already picked is removed, another one is appended. So clicks never
// put the same page in the selection twice. A point that does not convert to map coordinates
// changes nothing.
void C_PrintExMapDlg::TogglePageAt(Point p) {
    std::int32_t x = 0, y = 0;
    if (!map_.WindowToAbs(p.x, p.y, &x, &y)) return;
    const PrintMeshCell cell = map_.Grid().CellAt(x, y);
    auto it = std::find(selection_.begin(), selection_.end(), cell);
    if (it != selection_.end()) selection_.erase(it);
    else selection_.push_back(cell);
    RedrawMap();
}

// Sets the scale and shows it in the list, but leaves the selection to the caller. Load() replaces
// the selection after this call, as the old cells belong to the old page size.
void C_PrintExMapDlg::SetPrintScale(std::int32_t step) {
    map_.printScale_ = step;
    if (auto* combo = ItemControl<ComboBox>(kIdPrintScale)) combo->Select(step);
}

bool C_PrintExMapDlg::OnCommand(int id, int code, HWND control) {
    switch (id) {
        case kIdPrintScale:
            if (code == CBN_SELCHANGE) {
                // A list without a selection answers a negative index, which must not become a
                // scale step.
                if (auto* combo = ItemControl<ComboBox>(kIdPrintScale); combo && combo->Selection() >= 0) {
                    map_.printScale_ = combo->Selection();
                    // The print scale sets the size of a page, so the same cell numbers would now
                    // cover other ground; the old picks are dropped. Changing the view scale below
                    // keeps them, because the grid does not depend on it.
                    selection_.clear();
                    RedrawMap();
                }
            }
            return true;
        case kIdViewScale:
            if (code == CBN_SELCHANGE) {
                if (auto* combo = ItemControl<ComboBox>(kIdViewScale); combo && combo->Selection() >= 0) {
                    map_.SetScale(combo->Selection());
                    RedrawMap();
                }
            }
            return true;
        case kIdScrollUp:
        case kIdScrollDown:
        case kIdScrollLeft:
        case kIdScrollRight:
            if (code == BN_CLICKED) {
                const int d = kPrintScrollPixels;
                // One button moves one axis, with left and up negative as in window coordinates:
                // "up" passes (0, -d) and "right" passes (d, 0).
                map_.ScrollByPixels(id == kIdScrollLeft ? -d : id == kIdScrollRight ? d : 0,
                                    id == kIdScrollUp ? -d : id == kIdScrollDown ? d : 0);
                RedrawMap();
            }
            return true;
        case kIdPexSave:
            if (code == BN_CLICKED) Save();
            return true;
        case kIdPexLoad:
            if (code == BN_CLICKED) Load();
            return true;
        case IDOK:
            // Printing leaves the dialog open.
            if (code == BN_CLICKED) Print();
            return true;
        default:
            return Dialog::OnCommand(id, code, control);
    }
}

void C_PrintExMapDlg::Save() {
    C_FileDialog dlg(C_FileDialog::kSave, "pex", Sjis(kPexFilter));
    if (RunModalDialog(hwnd(), dlg) != IDOK) {
        RedrawMap();
        return;
    }
    AtomicFile f = AtomicFile::Create(dlg.PathName());
    if (!f) {
        FileMessage(hwnd(), "ファイルオープンに失敗しました。");
        return;
    }
    PexContent content;
    content.scaleStep = map_.printScale_;
    content.cells = selection_;
    // The cells count from the grid's anchor, which stays where the dialog first showed the
    // map while the map scrolls: the file keeps the anchor in its centre, so that a load
    // brings back the very pages, wherever the map is then.
    map_.Grid();  // takes the anchor when the map was never drawn
    content.centerX = map_.anchorX_;
    content.centerY = map_.anchorY_;
    // An anchor coordinate still 0 after Grid() means that there is no usable centre. The bytes
    // then stay empty, and the check below takes the same path as a failed write.
    const std::vector<std::uint8_t> bytes =
        content.centerX != 0 && content.centerY != 0 ? PexBytes(content)
                                                     : std::vector<std::uint8_t>();
    // The old file stays as it was unless the new one is written whole.
    if (bytes.empty() || !f.Write(bytes.data(), bytes.size()) || !f.Commit()) {
        f.Abandon();
        FileMessage(hwnd(), "ファイルの書き込みに失敗しました。");
        return;
    }
    RedrawMap();
}

void C_PrintExMapDlg::Load() {
    C_FileDialog dlg(C_FileDialog::kOpen, "pex", Sjis(kPexFilter));
    if (RunModalDialog(hwnd(), dlg) != IDOK) {
        RedrawMap();
        return;
    }
    File f = File::Open(dlg.PathName(), FileAccess::Read);
    if (!f) {
        FileMessage(hwnd(), "ファイルオープンに失敗しました。");
        return;
    }
    // Read no more than the largest file taken, and one byte to tell a larger one.
    std::vector<std::uint8_t> bytes(kPexMaxFileBytes + 1);
    std::size_t got = 0;
    if (!f.Read(bytes.data(), bytes.size(), got)) {
        FileMessage(hwnd(), "ファイルの読み込みに失敗しました。");
        return;
    }
    bytes.resize(got);
    PexContent content;
    // With the extra byte read above, a size beyond the limit proves that the file is too large,
    // and it is refused without being parsed.
    PexError e = bytes.size() > kPexMaxFileBytes ? PexError::kNotPex : ParsePex(bytes, &content);
    std::string x, y;
    if (e == PexError::kNone) {
        // The stored cells count from the grid anchored at the stored centre at the stored
        // scale: each must be a page the map engine can print, and the centre must convert.
        const PrintGrid grid = PrintGrid::Around(content.centerX, content.centerY,
                                 PrintCellSize(map_.paperWidthMm_, map_.paperHeightMm_,
                                               content.scaleStep));
        if (!CellsInArea(grid, content.cells) ||
            !AbsCrdToBearing(content.centerX, content.centerY, &x, &y)) {
            e = PexError::kNotPex;
        }
    }
    // Every refusal returns before the dialog's state is touched, so after a bad file the scale,
    // the anchor and the picked pages are the same as before.
    if (e == PexError::kNotPex) {
        FileMessage(hwnd(), "印刷メッシュファイルではありません。");
        return;
    }
    if (e == PexError::kReadFailed) {
        FileMessage(hwnd(), "ファイルの読み込みに失敗しました。");
        return;
    }
    // Scale, anchor and cells change together: the cells are numbered from the anchor in pages of
    // this scale, and any one of them alone would point at other ground.
    SetPrintScale(content.scaleStep);
    map_.centerX_ = x;
    map_.centerY_ = y;
    map_.anchorX_ = content.centerX;
    map_.anchorY_ = content.centerY;
    selection_ = std::move(content.cells);
    RedrawMap();
}

// The picked pages print as one document, one sheet per page at real size, so that a printer
// whose every job replaces its output keeps them all. A page that fails leaves its sheet out
// and the next pages still print; the first failure stays in the last-error record.
void C_PrintExMapDlg::Print() {
    SortForPrinting(selection_);
    if (selection_.empty()) return;
    const PrintGrid grid = map_.Grid();
    const auto& p = ctrl_.props();
    const HCURSOR oldCursor = SetCursor(kCursorWait);
    ctrl_.ClearLastErr();
    bool failed = false;
    LastError firstFailure;
    // Records every failure as the last error and keeps a copy of the first, because later
    // failures overwrite the record. The copy is written back at the end.
    auto fail = [&](SCODE sc, std::int32_t messageId, const std::string& text) {
        ctrl_.SetLastErr(sc, messageId, text.c_str());
        if (!failed) firstFailure = ctrl_.LastErr();
        failed = true;
    };
    // Without a printer or a started document no page is tried. The error is already recorded by
    // fail(), so only the cursor has to be restored before leaving.
    std::unique_ptr<Dc> printer = CreateDefaultPrinterDc();
    if (!printer || !printer->StartDoc(Sjis("ｵﾙｳﾞｧﾝﾃﾞﾙ実寸印刷"))) {
        fail(kScPrinterError, kMsgPrinterError, StandardErrorText(kScPrinterError));
        SetCursor(oldCursor);
        return;
    }
    // The map of a sheet: 0.28 mm a pixel over the printable area.
    const std::int32_t width = printer->GetDeviceCaps(DeviceCap::HorzSize) * 100 / 28;
    const std::int32_t height = printer->GetDeviceCaps(DeviceCap::VertSize) * 100 / 28;
    const std::int64_t dpiX = printer->GetDeviceCaps(DeviceCap::LogPixelsX);
    const std::int64_t dpiY = printer->GetDeviceCaps(DeviceCap::LogPixelsY);
    int printed = 0;
    for (const PrintMeshCell& c : selection_) {
        if (map_.printScale_ < 0 || map_.printScale_ > kMaxPrintScale) {
            fail(kScMapError, kMsgBadScale, MessageText(kMsgBadScale));
            continue;
        }
        std::string x, y;
        // The map copy takes its centre as longitude and latitude texts, so the middle of the page
        // is converted from map coordinates first.
        if (!AbsCrdToBearing(static_cast<std::int32_t>(grid.CentreX(c)),
                             static_cast<std::int32_t>(grid.CentreY(c)), &x, &y)) {
            fail(kScMapError, kMsgBadLongitude, MessageText(kMsgBadLongitude));
            continue;
        }
        CHideMapWnd hidden(GetParent(ctrl_.Window()));
        HGLOBAL dib = nullptr;
        if (hidden.CreateMapCopy(ctrl_.MapId(), width, height, x, y, map_.printScale_, 0,
                                 p.scaleVisible, p.dirVisible, 0)) {
            dib = ctrl_.RenderMapToDIB(hidden.MapId());
        }
        // The engine's answer is read before the map copy is destroyed, and is kept for the check
        // after the image has been handled.
        const std::int32_t refused = hidden.EngineResult();
        hidden.DestroyMapCopy();
        Dib image;
        if (dib != nullptr) {
            if (const void* bytes = GlobalLock(dib)) {
                image = ReadPackedDib({static_cast<const std::uint8_t*>(bytes), GlobalSize(dib)});
                GlobalUnlock(dib);
            }
            // Freed here, before the checks that skip to the next page, so that a failing page
            // does not leak its image memory. This also covers a block that could not be locked.
            GlobalFree(dib);
        }
        // Checked before the image, as a refused map may leave no image either; the engine's own
        // reason is then reported instead of lack of memory.
        if (refused != 0) {
            fail(kScMapError, ResultToStringID(refused), MessageText(ResultToStringID(refused)));
            continue;
        }
        if (!image) {
            fail(kScOutOfMemory, kMsgOutOfMemory, StandardErrorText(kScOutOfMemory));
            continue;
        }
        // Pixels to printer dots at real size: 28 hundredths of a millimetre per pixel, 2540 to
        // the inch. At 600 dpi, 714 pixels become 714 * 28 * 600 / 2540 = 4722 dots, about 200 mm.
        // The product is 64-bit because the division comes last.
        const int w = static_cast<int>(std::int64_t{image.Width()} * 28 * dpiX / 2540);
        const int h = static_cast<int>(std::int64_t{image.Height()} * 28 * dpiY / 2540);
        if (!printer->StartPage() ||
            !printer->StretchDib(0, 0, w, h, image, 0, 0, image.Width(), image.Height(), Rop::SrcCopy) ||
            !printer->EndPage()) {
            fail(kScPrinterError, kMsgPrinterError, StandardErrorText(kScPrinterError));
            continue;
        }
        ++printed;
        // Fired once for each sheet that was printed, not once for the whole document; a page that
        // failed fires nothing.
        ctrl_.FireEvent(kEvPrintComplete);
    }
    // A document without a sheet writes nothing.
    if (printed == 0) printer->AbortDoc();
    else if (!printer->EndDoc()) fail(kScPrinterError, kMsgPrinterError, StandardErrorText(kScPrinterError));
    if (failed) ctrl_.SetLastErr(firstFailure.scode, firstFailure.messageId, firstFailure.text.c_str());
    SetCursor(oldCursor);
}

}  // namespace qmv20

// ---- The control's member ------------------------------------------------------------------

namespace qmv20 {

void CQMV20Ctrl::PrintExMap(const std::string& centerX, const std::string& centerY,
                            std::int32_t scaleId, bool, bool) {
    // The arguments are checked in order and the first bad one ends the call, before a printer is
    // looked for. So a wrong argument is reported as such even when there is no printer.
    ClearLastErr();
    if (!CheckBearingX(centerX)) return SetLastErr(kScMapError, kMsgBadLongitude, nullptr);
    if (!CheckBearingY(centerY)) return SetLastErr(kScMapError, kMsgBadLatitude, nullptr);
    if (scaleId < 0 || scaleId > 15) return SetLastErr(kScMapError, kMsgBadScale, nullptr);
    // The pages are as large as the default printer's printable area; without a printer there
    // is nothing to lay pages out for.
    const std::optional<PrinterSettings> printer = DefaultPrinter();
    if (!printer) {
        return SetLastErr(kScPrinterError, kMsgPrinterError,
                          StandardErrorText(kScPrinterError).c_str());
    }
    // Sizes come in tenths of a millimetre and the margin counts on both sides: 2100 wide with a
    // margin of 50 gives (2100 - 100) / 10 = 200 mm.
    const std::int32_t widthMm = (printer->paperWidthTenthMm - 2 * printer->marginTenthMm) / 10;
    const std::int32_t heightMm = (printer->paperHeightTenthMm - 2 * printer->marginTenthMm) / 10;
    AddPrintExMapResources();
    C_PrintExMapDlg dlg(*this, widthMm, heightMm);
    dlg.DoModal(Window());
}

}  // namespace qmv20
