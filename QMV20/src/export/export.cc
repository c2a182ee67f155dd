// Bitmap export, clipboard and printing of the map view control: the control's own map or a
// hidden copy with its own view, turned into a packed DIB with the map credit caption, then
// placed on the clipboard, saved as a bitmap file or printed.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "cursors.h"
#include "export.h"
#include "ovgdi32.h"
#include "ovmapctrl/map.h"
#include "platform/clipboard.h"
#include "platform/dispatch.h"
#include "platform/picture.h"
#include "platform/printer.h"
#include "platform/text.h"
#include "platform/variant.h"
#include "qmexv20.h"
#include "qmv20/qmv20ctrl.h"

namespace qmv20 {

using namespace plat;

namespace {

constexpr SCODE kScClipboard = static_cast<SCODE>(0x800A2711);
// Message ids of the failures; the framework's own texts stand behind the last three.
constexpr std::int32_t kMsgBadLongitude = 20001;
constexpr std::int32_t kMsgBadLatitude = 20002;
constexpr std::int32_t kMsgBadScale = 20003;
constexpr std::int32_t kMsgBadDirection = 20004;
// MessageText has no entry for this id or for the three below, so failures that carry them must
// bring their own text. With a null text the record would hold an empty string.
constexpr std::int32_t kMsgClipboard = 21002;
constexpr std::int32_t kMsgOutOfMemory = 65186;
constexpr std::int32_t kMsgDeviceIo = 65194;
constexpr std::int32_t kMsgPrinter = 65220;

constexpr DISPID kEvOnPrintComplete = 15;

// The map credits (texts of this control).
constexpr const char* kCreditFirst = "(C) 地図データ 道路地図データ提供者";
constexpr const char* kCreditSecond = "(C) 地図データ 詳細地図データ提供者";

// Shows the wait cursor while it lives.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(kCursorWait)) {}
    ~WaitCursor() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

// Frees a global block when it goes, unless released.
struct GlobalBlock {
    HGLOBAL mem = nullptr;
    explicit GlobalBlock(HGLOBAL m) : mem(m) {}
    ~GlobalBlock() {
        if (mem) GlobalFree(mem);
    }
    HGLOBAL release() { return std::exchange(mem, nullptr); }
};

// The memory DC is a temporary that lives to the end of the expression, just long enough to be
// asked.
int ScreenDpiX() { return Dc::CreateMemory()->GetDeviceCaps(DeviceCap::LogPixelsX); }
int ScreenDpiY() { return Dc::CreateMemory()->GetDeviceCaps(DeviceCap::LogPixelsY); }

}  // namespace

// The first credit is also the answer when both kinds are 0, so the caption is never empty. With
// only the second kind in use the second credit stands alone, and with both in use they are joined
// by " / ".
std::string CreditCaption(std::int32_t baseKinds, std::int32_t level5Kind) {
    if (level5Kind == 0) return Sjis(kCreditFirst);
    if (baseKinds == 0) return Sjis(kCreditSecond);
    return Sjis(kCreditFirst) + " / " + Sjis(kCreditSecond);
}

LogFont CreditFont() {
    LogFont lf;
    // A negative height asks for the size of the characters themselves, without the internal
    // leading. Character set 128 is Shift-JIS, the encoding that the face name and the caption are
    // passed in.
    lf.height = -12;
    lf.weight = 400;
    lf.charSet = 128;
    const std::string face = Sjis("ＭＳ ゴシック");
    std::strncpy(lf.faceName, face.c_str(), sizeof lf.faceName - 1);
    return lf;
}

// Returns a global block that the caller owns and must free, or null if the id is not valid, the
// engine refuses print mode or a later step fails. The map is drawn by the engine, copied into a
// bitmap, captioned there and then packed, so the caption does not touch the engine's own picture.
// The id may be the control's map or that of a hidden copy.
HGLOBAL CQMV20Ctrl::RenderMapToDIB(std::int32_t mapId, const Size* tile) {
    if (mapId <= 0 || !OVMapSetPrint(mapId, 1)) return nullptr;
    // Print mode is on from here, so there must be no early return before it is switched off
    // below. Each failure falls through to that line with dib still null.
    OVMapRefresh(mapId);
    HGLOBAL dib = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    Dc* engineDc = OVMapGetDC(mapId, &x, &y, &width, &height);
    // Without an engine DC the bitmap is empty, which leaves mem null and skips the drawing.
    Dib bitmap = engineDc ? Dib::Create(width, height) : Dib();
    std::unique_ptr<Dc> mem = bitmap ? Dc::CreateMemory(bitmap) : nullptr;
    if (mem && mem->BitBlt(0, 0, width, height, *engineDc, x, y, Rop::SrcCopy)) {
        std::int32_t first = 0, second = 0;
        OVMapGetUsedDataKind(mapId, &first, &second);
        const std::string caption = CreditCaption(first, second);
        // The font has to be selected before the caption is measured, since the extent depends on
        // it.
        Font previousFont = mem->SelectFont(Font::Create(CreditFont()));
        BkMode previousMode = mem->SetBkMode(BkMode::Opaque);
        const Size extent = mem->GetTextExtent(caption);
        // The y at which the text starts, leaving five pixels under it: a height of 900 and a text
        // 12 high give 883.
        const int bottom = height - extent.cy - 5;
        // A tile without area cannot repeat the caption.
        if (tile && tile->cx > 0 && tile->cy > 0) {
            // The counters have 64 bits, so the last step past the edge cannot overflow with a
            // very large tile.
            for (std::int64_t ty = 0; ty < height; ty += tile->cy) {
                for (std::int64_t tx = 0; tx < width; tx += tile->cx) {
                    // Keeps the caption inside the image when the last tile is cut off. With tiles
                    // of 1000 by 700, an image of 1500 by 900 and a text 12 high, the first row is
                    // at min(683, 883) = 683 and the second at min(1383, 883) = 883, in columns 5
                    // and 1005.
                    const std::int64_t cy = std::min<std::int64_t>(ty + tile->cy - extent.cy - 5,
                                                                   bottom);
                    mem->TextOut(int(tx + 5), int(cy), caption);
                }
            }
        }
        // Drawn in every case, as this is the only caption when no tile is given. With tiles it
        // falls on the one already at the lower left.
        mem->TextOut(5, bottom, caption);
        mem->SetBkMode(previousMode);
        mem->SelectFont(previousFont);
        const int bits = mem->GetDeviceCaps(DeviceCap::BitsPixel) *
                         mem->GetDeviceCaps(DeviceCap::Planes);
        dib = OvgdiCreateDIB(mem.get(), &bitmap, bits);
    }
    // Reached after success and failure alike, so the map goes back to normal drawing.
    OVMapSetPrint(mapId, 0);
    return dib;
}

// The tile is the size of a printed page in screen pixels, as PrintMap works it out. The image
// goes on one page if it fits and is cut into tiles if not. The block is only read and stays the
// caller's.
bool PrintDIB(Dc& printer, HGLOBAL dib, const std::string& docName, const Size& tile) {
    const std::int64_t screenX = ScreenDpiX(), screenY = ScreenDpiY();
    const std::int64_t printerX = printer.GetDeviceCaps(DeviceCap::LogPixelsX);
    const std::int64_t printerY = printer.GetDeviceCaps(DeviceCap::LogPixelsY);
    const int pageW = printer.GetDeviceCaps(DeviceCap::HorzRes);
    const int pageH = printer.GetDeviceCaps(DeviceCap::VertRes);
    // The resolutions are divisors below, and a tile side of 0 would keep the page loops from
    // advancing.
    if (screenX <= 0 || screenY <= 0 || tile.cx <= 0 || tile.cy <= 0) return false;

    Dib image;
    {
        void* p = GlobalLock(dib);
        if (!p) return false;
        // The image is used long after the block is unlocked, so it must hold its own pixels.
        // GlobalSize can be more than was asked for, so the span is an upper limit.
        image = ReadPackedDib(std::span(static_cast<const std::uint8_t*>(p), GlobalSize(dib)));
        GlobalUnlock(dib);
    }
    if (!image) return false;
    Palette palette;
    // The palette is declared outside this test because it stays selected in the printer while the
    // pages are made.
    if (OvgdiCreateDIBPalette(dib, &palette)) printer.SelectPalette(palette);

    const std::int64_t w = image.Width(), h = image.Height();
    // Each page gets a bitmap of its own part of the image only, so that the document holds
    // every pixel once.
    auto page = [&](int dx, int dy, std::int64_t sx, std::int64_t sy, std::int64_t sw,
                    std::int64_t sh) {
        Dib part = Dib::Create(int(sw), int(sh));
        if (!part) return false;
        for (int r = 0; r < sh; ++r) {
            // Four bytes a pixel, copied row by row since the part is narrower than the image.
            std::memcpy(part.Row(r), image.Row(int(sy) + r) + sx, std::size_t(sw) * 4);
        }
        part.MarkChanged();
        // The steps stop at the first failure, so a page can be left open; the caller of this
        // lambda then aborts the whole document. Sizes go from screen to printer dots: 96 pixels
        // at 96 dpi become 600 dots at 600 dpi.
        return printer.StartPage() &&
               printer.StretchDib(dx, dy, int(sw * printerX / screenX),
                                  int(sh * printerY / screenY), part, 0, 0, int(sw), int(sh),
                                  Rop::SrcCopy) &&
               printer.EndPage();
    };
    // Once this succeeds, each way out ends the document, with either AbortDoc or EndDoc.
    if (!printer.StartDoc(docName)) return false;
    bool ok = true;
    if (w <= tile.cx && h <= tile.cy) {
        // Centred on the page. On a page of 4800 by 6600 dots at 600 dpi, an image of 480 by 320
        // pixels at 96 dpi becomes 3000 by 2000 dots and starts at 900, 2300.
        const std::int64_t dw = w * printerX / screenX, dh = h * printerY / screenY;
        ok = page(int((pageW - dw) / 2), int((pageH - dh) / 2), 0, 0, w, h);
    } else {
        // Pages run left to right, then down, each placed at the upper left. An image of 1000 by
        // 1500 with tiles of 768 by 1056 gives four pages: widths 768 and 232, heights 1056 and
        // 444.
        for (std::int64_t r = 0; ok && r < h; r += tile.cy) {
            for (std::int64_t c = 0; ok && c < w; c += tile.cx) {
                ok = page(0, 0, c, r, std::min<std::int64_t>(tile.cx, w - c),
                          std::min<std::int64_t>(tile.cy, h - r));
            }
        }
    }
    if (!ok) {
        printer.AbortDoc();
        return false;
    }
    return printer.EndDoc();
}

namespace {

// Records a failure of the export members.
void Fail(CQMV20Ctrl* ctrl, SCODE sc, std::int32_t messageId, const std::string& text) {
    // The pointer is never null here, so SetLastErr keeps this text and does not look in the
    // table.
    ctrl->SetLastErr(sc, messageId, text.c_str());
}

void FailStandard(CQMV20Ctrl* ctrl, SCODE sc, std::int32_t messageId) {
    Fail(ctrl, sc, messageId, StandardErrorText(sc));
}

// Checks the centre, scale and direction of a hidden copy in the order of their errors.
bool CheckCopyView(CQMV20Ctrl* ctrl, const std::string& x, const std::string& y,
                   std::int32_t scaleId, std::int32_t dirId) {
    // The first failed check ends the call, so one error is recorded even if several values are
    // bad.
    if (!ExCheckBearingX(Bstr::FromText(x).c_str())) {
        Fail(ctrl, kScMapError, kMsgBadLongitude, Sjis("東経の値が不正です。"));
        return false;
    }
    if (!ExCheckBearingY(Bstr::FromText(y).c_str())) {
        Fail(ctrl, kScMapError, kMsgBadLatitude, Sjis("北緯の値が不正です。"));
        return false;
    }
    // Both ends are allowed: 0 to 15 here and 0 to 7 for the direction below.
    if (scaleId < 0 || scaleId > 15) {
        Fail(ctrl, kScMapError, kMsgBadScale, Sjis("ｽｹｰﾙの値が不正です。"));
        return false;
    }
    if (dirId < 0 || dirId > 7) {
        Fail(ctrl, kScMapError, kMsgBadDirection, Sjis("方位の値が不正です。"));
        return false;
    }
    return true;
}

}  // namespace

bool CQMV20Ctrl::CopyClip() {
    ClearLastErr();
    // The map is rendered before the clipboard is opened, so a failed render leaves the user's
    // clipboard as it was.
    GlobalBlock dib(RenderMapToDIB(mapId_));
    if (!dib.mem) {
        FailStandard(this, CTL_E_OUTOFMEMORY, kMsgOutOfMemory);
        return false;
    }
    if (!OpenClipboard(Window())) {
        Fail(this, kScClipboard, kMsgClipboard, Sjis("ｸﾘｯﾌﾟﾎﾞｰﾄﾞのｵｰﾌﾟﾝに失敗しました。"));
        return false;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_DIB, dib.mem) != nullptr;
    // After a successful call the system owns the block and it must not be freed here. If the call
    // failed, the guard still frees it.
    if (placed) dib.release();
    // Closed on both paths before the result is looked at; otherwise other programs could not open
    // the clipboard.
    CloseClipboard();
    if (!placed) {
        Fail(this, kScClipboard, kMsgClipboard, Sjis("ｸﾘｯﾌﾟﾎﾞｰﾄﾞのｵｰﾌﾟﾝに失敗しました。"));
        return false;
    }
    return true;
}

bool CQMV20Ctrl::SaveBmp(const plat::PathText& fileName) {
    ClearLastErr();
    // The guard frees the block on every return, as the file writer only reads from it.
    GlobalBlock dib(RenderMapToDIB(mapId_));
    if (!dib.mem) {
        FailStandard(this, CTL_E_OUTOFMEMORY, kMsgOutOfMemory);
        return false;
    }
    if (!OvgdiSaveDIBFile(dib.mem, fileName.c_str())) {
        FailStandard(this, CTL_E_DEVICEIOERROR, kMsgDeviceIo);
        return false;
    }
    return true;
}

bool CQMV20Ctrl::PrintMap() {
    ClearLastErr();
    PrinterSettings chosen;
    switch (ShowPrintDialog(Window(), &chosen)) {
    // Returns false with an empty error record, which is how a caller can tell a cancelled dialog
    // from a failure.
    case PrintDialogResult::Cancelled: return false;
    case PrintDialogResult::NoPrinter:
        FailStandard(this, CTL_E_PRINTERERROR, kMsgPrinter);
        return false;
    case PrintDialogResult::Ok: break;
    }
    // Made after the dialog has closed, so the user does not choose a printer under a wait cursor.
    // Its destructor restores the old cursor on each return.
    WaitCursor wait;
    std::unique_ptr<Dc> printer = Dc::CreatePrinter(chosen);
    if (!printer) {
        FailStandard(this, CTL_E_PRINTERERROR, kMsgPrinter);
        return false;
    }
    // The printed page in screen pixels.
    const Size tile{
        std::int32_t(std::int64_t(printer->GetDeviceCaps(DeviceCap::HorzRes)) * ScreenDpiX() /
                     printer->GetDeviceCaps(DeviceCap::LogPixelsX)),
        std::int32_t(std::int64_t(printer->GetDeviceCaps(DeviceCap::VertRes)) * ScreenDpiY() /
                     printer->GetDeviceCaps(DeviceCap::LogPixelsY))};
    // The same tile goes to the renderer and to PrintDIB, so each printed page carries its own
    // credit caption. A page 4800 dots wide at 600 dpi is 768 pixels on a 96 dpi screen.
    GlobalBlock dib(RenderMapToDIB(mapId_, &tile));
    if (!dib.mem) {
        FailStandard(this, CTL_E_OUTOFMEMORY, kMsgOutOfMemory);
        return false;
    }
    if (!PrintDIB(*printer, dib.mem, Sjis("ｵﾙｳﾞｧﾝﾃﾞﾙ地図"), tile)) {
        FailStandard(this, CTL_E_PRINTERERROR, kMsgPrinter);
        return false;
    }
    // Fired only after the whole document was printed; no failure path gets here.
    FireEvent(kEvOnPrintComplete);
    return true;
}

namespace {

// A DIB of a hidden copy of the control's map; null with the failure recorded.
HGLOBAL CopyToDIB(CQMV20Ctrl* ctrl, std::int32_t width, std::int32_t height,
                  const std::string& x, const std::string& y, std::int32_t scaleId,
                  std::int32_t dirId, bool scaleVisible, bool dirVisible) {
    CHideMapWnd hidden(GetParent(ctrl->GetControlWindow()));
    HGLOBAL dib = nullptr;
    if (hidden.CreateMapCopy(ctrl->MapId(), width, height, x, y, scaleId, dirId, scaleVisible,
                             dirVisible, 0)) {
        // The control's method works on the copy because it takes the map by id, so the control's
        // own view does not change.
        dib = ctrl->RenderMapToDIB(hidden.MapId());
    }
    // The engine's result is taken before the copy is destroyed and reported after it.
    const std::int32_t refused = hidden.EngineResult();
    hidden.DestroyMapCopy();
    // An engine result says more than a missing block, so it goes first. Only without one is a
    // null DIB reported as lack of memory.
    if (refused) {
        ctrl->SetLastErr(kScMapError, ResultToStringID(refused), nullptr);
    } else if (!dib) {
        FailStandard(ctrl, CTL_E_OUTOFMEMORY, kMsgOutOfMemory);
    }
    return dib;
}

}  // namespace

// Asks nothing of the user: the default printer is taken and the view comes from the arguments.
// They are checked before any printer or window is made.
bool CQMV20Ctrl::PrintExMapDirect(const std::string& centerX, const std::string& centerY,
                                  std::int32_t scaleId, std::int32_t dirId, bool scaleVisible,
                                  bool dirVisible) {
    ClearLastErr();
    if (!CheckCopyView(this, centerX, centerY, scaleId, dirId)) return false;
    WaitCursor wait;
    std::unique_ptr<Dc> printer = CreateDefaultPrinterDc();
    if (!printer) {
        FailStandard(this, CTL_E_PRINTERERROR, kMsgPrinter);
        return false;
    }
    // 0.28 mm a pixel.
    const std::int32_t width = printer->GetDeviceCaps(DeviceCap::HorzSize) * 100 / 28;
    // The paper size in millimetres, times 100 to stay in whole numbers: 210 mm gives 750 pixels
    // and 297 mm gives 1060, the fraction being dropped.
    const std::int32_t height = printer->GetDeviceCaps(DeviceCap::VertSize) * 100 / 28;
    GlobalBlock dib(CopyToDIB(this, width, height, centerX, centerY, scaleId, dirId,
                              scaleVisible, dirVisible));
    // CopyToDIB has already recorded the reason, and recording again here would overwrite it.
    if (!dib.mem) return false;
    if (!OvgdiPrintOutDIB(printer.get(), dib.mem, Sjis("ｵﾙｳﾞｧﾝﾃﾞﾙ実寸印刷").c_str(),
                          kOvgdiPrintRealSize)) {
        FailStandard(this, CTL_E_PRINTERERROR, kMsgPrinter);
        return false;
    }
    FireEvent(kEvOnPrintComplete);
    return true;
}

bool CQMV20Ctrl::SaveExMapBmp(const plat::PathText& fileName, std::int32_t width,
                              std::int32_t height, const std::string& centerX,
                              const std::string& centerY, std::int32_t scaleId,
                              std::int32_t dirId, bool scaleVisible, bool dirVisible) {
    ClearLastErr();
    if (!CheckCopyView(this, centerX, centerY, scaleId, dirId)) return false;
    GlobalBlock dib(CopyToDIB(this, width, height, centerX, centerY, scaleId, dirId,
                              scaleVisible, dirVisible));
    if (!dib.mem) return false;
    // The hidden copy is already gone by now, and only the block is left to write.
    if (!OvgdiSaveDIBFile(dib.mem, fileName.c_str())) {
        FailStandard(this, CTL_E_DEVICEIOERROR, kMsgDeviceIo);
        return false;
    }
    return true;
}

}  // namespace qmv20
