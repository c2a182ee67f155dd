// The state behind a device context.
#pragma once

#include <cairo.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "impl.h"
#include "platform/dc.h"
#include "platform/file.h"
#include "workers.h"

namespace plat::gdi_detail {

struct StrokeScratch;  // the span stroker's buffers (dc_stroke.cc)
struct WideScratch;    // the bitmap line rule's buffers (dc_wide.cc)
struct FrameRun;       // a frame's kept calls and the threads drawing them (dc_frame.cc)
struct FrameSlots;     // the places of kept calls, kept from frame to frame (dc_frame.cc)

// Bitmap targets draw geometric-pen lines by the bitmap line rule (dc_wide.cc); with this set
// (process-wide) they take the stroke that copies cairo's pixels instead (dc_stroke.cc), so that
// the two can be measured side by side.
PLAT_GDI_API void SetCairoExactLines(bool on);
bool CairoExactLines();

// A brush reduced to pixel words, for the raster operations.
struct BrushRaster {
    bool null = true;
    int tw = 1;
    int th = 1;
    std::vector<std::uint32_t> tile{0};
    std::uint32_t at(int x, int y) const {
        int tx = ((x % tw) + tw) % tw;
        int ty = ((y % th) + th) % th;
        return tile[std::size_t(ty) * std::size_t(tw) + std::size_t(tx)];
    }
};

// A drawing call kept in a frame, with the state it is drawn in.
struct FrameCall {
    DcOp op{};
    std::vector<Point> points;
    Rect rect{};
    Pen pen;
    Brush brush;  // the brush in force, or the one given (FillRect, FrameRect)
    Palette palette;
    ColorRef textColor = 0;
    ColorRef bkColor = 0;
    BkMode bkMode = BkMode::Opaque;
    FillMode fillMode = FillMode::Alternate;
    const Region* clip = nullptr;  // shared by the calls kept under one clip, kept by the frame
    const std::function<void(int, int)>* work = nullptr;  // DrawPixels, kept by the frame
    // Texts: the font and the glyphs at their places on the target (baseline positions); for the
    // halo, the text's rectangle, the draw-text flags and the halo's pixel word.
    FontImpl* font = nullptr;  // kept by the frame
    std::vector<cairo_glyph_t> glyphs;
    std::vector<const GlyphMask*> masks;  // the glyphs' masks, kept by the font
    unsigned textFlags = 0;
    std::uint32_t haloPixel = 0;
    // Rows [top, bottom) outside which the call draws nothing (not for pixel work).
    std::int64_t top = INT64_MIN, bottom = INT64_MAX;
};

struct DcImpl {
    Dc::Kind kind = Dc::Kind::Memory;
    Dib bitmap;
    cairo_surface_t* pdf = nullptr;
    cairo_t* cr = nullptr;
    // A print job's file, written beside the printer's output file until the job ends.
    AtomicFile pdfFile;
    bool pdfWriteFailed = false;

    PrinterSettings printer;
    bool inDoc = false;
    bool inPage = false;
    int pages = 0;

    Pen pen;
    Brush brush;
    Font font;
    Palette palette;
    ColorRef textColor = 0;
    ColorRef bkColor = 0xFFFFFF;
    BkMode bkMode = BkMode::Opaque;
    FillMode fillMode = FillMode::Alternate;
    Point pos;
    std::optional<Region> clip;
    bool clipApplied = false;
    std::uint64_t clipSerial = 0;  // counts the clip's changes

    std::shared_ptr<StrokeScratch> strokeScratch;  // kept from one line to the next
    std::shared_ptr<WideScratch> wideScratch;
    std::vector<std::pair<double, double>> linePoints;  // a wide line's points, reused
    struct {
        bool valid = false;
        BrushDesc desc;
        std::uint32_t words[3] = {};  // the brush's, the background's and the text's pixel words
        BrushRaster raster;
    } brushKept;

    bool recording = false;
    std::vector<DcCall> log;

    int frameBands = 0;  // a frame is kept while not 0
    std::shared_ptr<FrameRun> frameRun;      // the calls kept since the frame began or was last drawn
    std::shared_ptr<FrameSlots> frameSlots;
    std::vector<Worker> exitingBands;         // band threads done with their frame, to be joined
    std::shared_ptr<const Region> frameClip;  // the last clip kept calls were drawn in, shared
    bool frameClipValid = false;              // frameClip is the clip (until the clip changes)
    // Clips kept calls were drawn in, one copy of each, by their bounds (a map sets the same
    // few clips again and again, frame after frame).
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<const Region>>> keptClips;
    std::size_t keptClipCount = 0;

    ~DcImpl();

    // The target.
    DibImpl* raster() const { return bitmap ? bitmap.Impl() : nullptr; }
    bool canDraw() const { return cr != nullptr && (kind != Dc::Kind::Printer || inPage); }
    Rect drawable() const;
    Rect nearDrawable(const Rect& r) const;
    void bindBitmap(const Dib& dib);

    // Colours.
    std::uint32_t pixel(ColorRef c) const;
    void setSource(std::uint32_t px) const;
    // Sets the brush as cairo's source; false for the null brush.
    bool setBrushSource(const BrushDesc& b) const;
    BrushRaster brushRaster(const BrushDesc& b) const;
    // The same, kept until a fill with another brush or colours asks for another (fills come by
    // the thousand, mostly in a few brushes, and a pattern's tile is a thousand pixel words).
    const BrushRaster& keptBrushRaster(const BrushDesc& b);

    // Clipping.
    void clipChanged() {
        clipApplied = false;
        frameClipValid = false;
        ++clipSerial;
    }
    void applyClip();
    // The visible part of `area` as rectangles (clip, target bounds).
    std::vector<Rect> visibleRects(const Rect& area) const;

    // Drawing (no recording, no argument checks beyond the geometry).
    void polygonPath(std::span<const Point> points);  // sets cairo's path to the polygon
    // Fills the polygon with the brush straight into a bitmap target; false when cairo must.
    bool fillPolygonSpans(std::span<const Point> points, const BrushDesc& b);
    void fillPath(const BrushDesc& b);                // fills cairo's current path with the brush
    void fillRect(const Rect& r, const BrushDesc& b);
    void drawLines(std::span<const Point> pts, bool closed);  // with the current pen
    void cosmeticLines(std::span<const Point> pts, bool closed, const PenDesc& pd);
    void geometricLines(std::span<const Point> pts, bool closed, const PenDesc& pd);
    // Strokes a line of the width with round joins and flat ends, solid or (with on-off lengths
    // starting with "on") dashed from its first point, straight into a bitmap target, covering
    // the pixels cairo's stroke covers; false (nothing drawn) where cairo must.
    bool strokeSpans(std::span<const std::pair<double, double>> v, bool closed, int width,
                     std::span<const double> dashes, std::uint32_t px);
    // Draws a geometric pen's line of the width by the bitmap line rule, solid or (with on-off
    // lengths starting with "on") dashed, straight into a bitmap target; false (nothing drawn)
    // where cairo must: other targets, points beyond what the rule's arithmetic holds.
    bool wideLineSpans(std::span<const Point> pts, bool closed, int width, std::span<const double> dashes,
                       std::uint32_t px);
    bool textOut(int x, int y, std::string_view text);
    // Placed glyphs of the font in the text colour within the clip (the transparent background
    // mode), and their one-dot halo in the pixel word `px` within the clip and, unless kDtNoClip,
    // the rectangle r (bitmap targets); dc_text.cc.
    bool glyphsNow(FontImpl& f, std::span<const cairo_glyph_t> glyphs);
    bool haloNow(FontImpl& f, std::span<const cairo_glyph_t> glyphs, const Rect& r, unsigned flags,
                 std::uint32_t px);
    // The same from the glyphs' masks, on bitmap targets only (a frame's bands draw texts so).
    void maskedGlyphsNow(std::span<const cairo_glyph_t> glyphs, std::span<const GlyphMask* const> masks);
    void maskedHaloNow(std::span<const cairo_glyph_t> glyphs, std::span<const GlyphMask* const> masks,
                       const Rect& r, unsigned flags, std::uint32_t px);

    // The shapes as the public calls draw them once recorded (no recording, no frame).
    void polygonNow(std::span<const Point> points);
    void rectangleNow(const Rect& rect);
    void frameRectNow(const Rect& rect, const BrushDesc& b);

    // Frames: a call kept with the current state (false outside a frame: draw it now), and the
    // drawing of what is kept (dc_frame.cc).
    FrameCall& keepState(DcOp op, const Brush* given);
    bool keep(DcOp op, std::span<const Point> points = {}, const Rect& rect = {}, const Brush* given = nullptr);
    void keepWork(std::function<void(int, int)> work);
    // A text in the transparent background mode: DcOp::TextOut or DrawText (the glyphs in the text
    // colour, within the clip in force) or DrawTextHalo (their halo, see haloNow); false outside
    // a frame.
    bool keepText(DcOp op, std::vector<cairo_glyph_t> glyphs, const Rect& r = {}, unsigned flags = 0,
                  std::uint32_t haloPx = 0);
    void drawFrame();

    // Recording.
    DcCall call(DcOp op) const;
    void record(DcCall c) {
        if (recording) log.push_back(std::move(c));
    }
};

}  // namespace plat::gdi_detail
