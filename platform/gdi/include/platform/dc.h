// The device context: one type for bitmaps (memory contexts and contexts over a window's pixel
// buffer), printers (PDF) and recording.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dib.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_types.h"

namespace plat {

// Raster operations of the bit-block transfers.
enum class Rop : std::uint32_t {
    SrcCopy = 0x00CC0020,
    // PSDPxax: the destination stays where the source is white (all bits 1) and takes the brush
    // where the source is black; bit by bit, result = S ? D : P.
    PSDPxax = 0x00B8074A,
};

enum class DeviceCap {
    HorzRes,     // width of the drawable area in pixels
    VertRes,     // height of the drawable area in pixels
    HorzSize,    // width of the drawable area in millimetres
    VertSize,    // height of the drawable area in millimetres
    LogPixelsX,  // pixels per inch
    LogPixelsY,
    BitsPixel,      // 32
    Planes,         // 1
    PhysicalWidth,  // printers: the whole paper in pixels
    PhysicalHeight,
    PhysicalOffsetX,  // printers: the left and top margins in pixels
    PhysicalOffsetY,
};

// A printer: the paper, its unprintable margins, the resolution and the PDF file the job is
// written to (replaced by each job).
struct PrinterSettings {
    std::string outputPath;
    int paperWidthTenthMm = 2100;  // A4
    int paperHeightTenthMm = 2970;
    int marginTenthMm = 50;  // on every side
    int dpi = 600;
};

// DrawText flags.
enum DrawTextFlags : unsigned {
    kDtWordBreak = 0x10,  // break lines between words (and between double-byte characters)
    kDtNoClip = 0x100,    // do not clip to the rectangle
};

// One entry of a recording device context's log.
enum class DcOp {
    SelectPen,
    SelectBrush,
    SelectFont,
    SelectPalette,
    SelectBitmap,
    SetTextColor,
    SetBkColor,
    SetBkMode,
    SetPolyFillMode,
    SelectClip,
    RemoveClip,
    IntersectClip,
    ExcludeClip,
    MoveTo,
    LineTo,
    Polyline,
    Polygon,
    Rectangle,
    FillRect,
    FrameRect,
    InvertRect,
    DrawFocusRect,
    TextOut,
    DrawText,
    DrawTextHalo,
    BitBlt,
    StretchBlt,
    DrawIcon,
    StartDoc,
    StartPage,
    EndPage,
    EndDoc,
    AbortDoc,
};

struct PLAT_GDI_API DcCall {
    DcOp op{};
    std::vector<Point> points;  // the points drawn, or the position
    Rect rect{};                // the rectangle (for clips: the clip box afterwards)
    std::string text;           // CP932
    PenDesc pen;                // the pen in force (drawing calls) or selected
    BrushDesc brush;            // the brush in force or given
    ColorRef textColor = 0;
    ColorRef bkColor = 0;
    BkMode bkMode = BkMode::Opaque;
    FillMode fillMode = FillMode::Alternate;
    std::uint32_t value = 0;  // raster operation, draw-text flags, colour or mode set
    std::string fontFace;     // CP932, for text calls and font selection
    int fontHeight = 0;
    // A one-line description, e.g. "Polygon pen=geo/dash/3/0000ff brush=hatch/diagcross/0000ff
    // fill=alt pts=(0,0)(10,0)(10,10)".
    std::string ToString() const;
};

namespace gdi_detail {
struct DcImpl;
}

class PLAT_GDI_API Dc {
public:
    enum class Kind { Memory, Bitmap, Printer };

    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // A memory context (a 1 x 1 bitmap selected until SelectBitmap); or with `bitmap` selected.
    static std::unique_ptr<Dc> CreateMemory(Dib bitmap = {});
    // A context that draws into `target` for its whole life (a window's pixel buffer).
    static std::unique_ptr<Dc> CreateOnDib(Dib target);
    // A printer context; it draws once StartDoc and StartPage have succeeded.
    static std::unique_ptr<Dc> CreatePrinter(const PrinterSettings& settings);
    // A memory context over a new width x height bitmap that logs every call.
    static std::unique_ptr<Dc> CreateRecording(int width, int height);

    Kind GetKind() const;

    // ---- Objects (each returns the one it replaces)
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    Palette SelectPalette(const Palette& palette);
    // Memory contexts only; an empty Dib (and no change) otherwise or for an empty `bitmap`.
    // The clip region is removed.
    Dib SelectBitmap(const Dib& bitmap);
    const Pen& CurrentPen() const;
    const Brush& CurrentBrush() const;
    const Font& CurrentFont() const;
    const Palette& CurrentPalette() const;
    Dib Bitmap() const;  // the bitmap drawn into; empty for a printer

    // ---- Attributes (each returns the previous value)
    ColorRef SetTextColor(ColorRef c);
    ColorRef SetBkColor(ColorRef c);
    BkMode SetBkMode(BkMode m);
    FillMode SetPolyFillMode(FillMode m);
    ColorRef GetTextColor() const;
    ColorRef GetBkColor() const;
    BkMode GetBkMode() const;
    FillMode GetPolyFillMode() const;
    // The 0x00RRGGBB pixel word of a colour in this context (palette indices resolved).
    std::uint32_t ColorToPixel(ColorRef c) const;

    // ---- Clipping (device coordinates)
    RegionKind SelectClipRegion(const Region& region);
    RegionKind SelectClipRegion(Region&& region);
    RegionKind RemoveClip();
    RegionKind IntersectClipRect(const Rect& r);
    RegionKind ExcludeClipRect(const Rect& r);
    Rect GetClipBox() const;  // the clip region's bounds, or the whole drawable area
    bool HasClip() const;
    Region GetClipRegion() const;  // the drawable area when no clip is set

    // ---- Lines and shapes
    Point MoveTo(Point p);  // returns the previous current position
    Point CurrentPosition() const;
    bool LineTo(Point p);
    bool Polyline(std::span<const Point> points);  // needs 2 points or more
    // Filled with the brush under the fill mode (pixels whose centres lie inside), then outlined
    // with the pen; needs 2 points or more.
    bool Polygon(std::span<const Point> points);
    // With a pen: the outline on the border pixels of [left, right) x [top, bottom) and the
    // inside filled. With the null pen: [left, right - 1) x [top, bottom - 1) filled.
    bool Rectangle(const Rect& r);
    bool FillRect(const Rect& r, const Brush& brush);
    bool FrameRect(const Rect& r, const Brush& brush);  // a one-pixel border inside r

    // ---- Raster operations (bitmap contexts; false on a printer unless said otherwise)
    bool InvertRect(const Rect& r);
    // Inverts the border pixels of r whose x + y is even; drawing it twice restores the pixels.
    bool DrawFocusRect(const Rect& r);
    // Sources outside the source bitmap leave the destination pixel as it is. Stretching picks
    // the nearest source pixel. SrcCopy also works on a printer.
    bool BitBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, Rop rop);
    bool StretchBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh,
                    Rop rop);
    // As StretchBlt from a bitmap (source rectangle in top-down rows).
    bool StretchDib(int x, int y, int w, int h, const Dib& src, int sx, int sy, int sw, int sh,
                    Rop rop);
    // Draws the icon stretched to w x h at (x, y) (its own size when w or h is 0): through its
    // alpha channel when it has one, else destination AND mask XOR colour.
    bool DrawIcon(int x, int y, const Icon& icon, int w = 0, int h = 0);

    // ---- Text (CP932)
    Size GetTextExtent(std::string_view text) const;  // one line; height = line height
    TextMetrics GetTextMetrics() const;
    // The text's top-left corner at (x, y); with an opaque background mode the extent is first
    // filled with the background colour.
    bool TextOut(int x, int y, std::string_view text);
    // Lines break at CR LF, CR and LF, and with kDtWordBreak where the next word would pass the
    // right edge; lines are left-aligned from the top of r. Returns the height drawn, 0 on error.
    int DrawText(std::string_view text, const Rect& r, unsigned flags);
    // The one-dot halo of DrawText(text, r, flags) in `halo`: the same pixels as drawing the text
    // eight times, moved by one dot to each side and corner (each copy clipped to its moved
    // rectangle unless kDtNoClip), in the transparent background mode. Bitmap targets draw it
    // in one pass. Returns what DrawText returns.
    int DrawTextHalo(std::string_view text, const Rect& r, unsigned flags, ColorRef halo);

    // ---- Device
    int GetDeviceCaps(DeviceCap cap) const;

    // ---- Printing (printer contexts; the document name is CP932)
    bool StartDoc(std::string_view docName);
    bool StartPage();
    bool EndPage();
    bool EndDoc();  // writes the file; false (and no file) when no page was printed
    bool AbortDoc();
    int PagesPrinted() const;

    // ---- Frames (bitmap contexts)
    // From StartFrame on, the lines, shapes and fills, the texts and halos drawn in the
    // transparent background mode and the caller's own pixel writes (DrawPixels) are kept with
    // the state they are drawn in instead of being drawn; every other call works as ever, and a
    // call that draws or reads pixels in another way (text on an opaque background, raster
    // operations, bit-block transfers from or to this context, selecting a bitmap) first draws
    // what is kept. The bitmap is cut into `bands` horizontal bands of rows (1 to 16),
    // each drawn by a thread of its own, with the pixels drawing on one thread gives; with more
    // than one band the threads draw the kept calls while more are kept, and a thread done with
    // its band takes over rows of a busy one (so does the calling thread while it waits for the
    // bands to draw what is kept). EndFrame draws what is kept and ends the frame. Until then
    // the bitmap's pixels may show any part of the kept calls, and the bitmap must not be read
    // or written other than through this context.
    // Nothing on a printer.
    void StartFrame(int bands);
    void EndFrame();
    bool InFrame() const;
    // Pixel writes of the caller's own: `work` is called with the rows [top, bottom) it may
    // write (the whole bitmap outside a frame), on the thread that draws them; in a frame, once
    // for each part of the rows, maybe on several threads at once.
    void DrawPixels(std::function<void(int top, int bottom)> work);

    // ---- Recording
    void StartRecording();
    void StopRecording();
    bool Recording() const;
    const std::vector<DcCall>& Log() const;
    void ClearLog();

    gdi_detail::DcImpl* Impl() const { return impl_.get(); }

private:
    explicit Dc(std::unique_ptr<gdi_detail::DcImpl> impl);
    std::unique_ptr<gdi_detail::DcImpl> impl_;
};

}  // namespace plat
