// Device contexts: creation, selected objects, attributes, clipping, device capabilities and
// printing.
#include <cairo-pdf.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dc_impl.h"
#include "platform/text.h"

namespace plat {

using gdi_detail::DcImpl;

namespace gdi_detail {

// Keeps a device context's drawing state and applies it to a cairo context, which belongs to a
// bitmap or, on a printer, to the PDF of the current job. Setters change the state in DcImpl;
// brushes are turned into cairo sources on demand, and the clip is marked as changed and applied
// later by applyClip. While recording is on, changes are also logged as DcCall snapshots. A print
// job runs StartDoc, StartPage, EndPage, EndDoc, and its output file is replaced only at a
// successful end. Destruction finishes kept drawing and joins the workers before cairo's objects
// go.
DcImpl::~DcImpl() {
    frameRun.reset();  // draws what is kept
    for (Worker& t : exitingBands) t.join();
    if (cr) cairo_destroy(cr);
    if (pdf) {
        cairo_surface_finish(pdf);
        cairo_surface_destroy(pdf);
    }
    // A job that was never ended leaves the output file as it was.
    pdfFile.Abandon();
}

// The area that can be drawn on, with its origin at 0,0. For a printer it is the paper less both
// margins, in printer pixels: 2100 tenths of a millimetre with margins of 50 at 300 dpi give 2000
// * 300 / 254, rounded to 2362. Without a bitmap it is empty.
Rect DcImpl::drawable() const {
    if (kind == Dc::Kind::Printer) {
        auto px = [&](int tenthMm) {
            return int(std::lround(double(tenthMm) * printer.dpi / 254.0));
        };
        int w = px(printer.paperWidthTenthMm - 2 * printer.marginTenthMm);
        int h = px(printer.paperHeightTenthMm - 2 * printer.marginTenthMm);
        return Rect{0, 0, w, h};
    }
    return bitmap ? Rect{0, 0, bitmap.Width(), bitmap.Height()} : Rect{};
}

// Makes `dib` the drawing target with a new cairo context. The clip belonged to the old target and
// is dropped. The caller must pass a bitmap that is not empty, since its surface is used
// unchecked.
void DcImpl::bindBitmap(const Dib& dib) {
    if (cr) cairo_destroy(cr);
    bitmap = dib;
    cr = cairo_create(dib.Impl()->surface);
    // Edges stay hard, so shapes cover whole pixels and add no blended colours.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    clip.reset();
    clipChanged();
}

std::uint32_t DcImpl::pixel(ColorRef c) const {
    // The low 16 bits are a palette index here, looked up on each call, so selecting another
    // palette changes the result for the same ColorRef.
    if (IsPaletteIndex(c)) return ColorRefToPixel(palette.Resolve(std::uint16_t(c)));
    return ColorRefToPixel(c & 0x00FFFFFFu);
}

void DcImpl::setSource(std::uint32_t px) const {
    cairo_set_source_rgb(cr, ((px >> 16) & 0xFF) / 255.0, ((px >> 8) & 0xFF) / 255.0,
                         (px & 0xFF) / 255.0);
}

// Renders a brush to plain pixels. A null brush leaves the raster marked null, a solid one fills a
// single pixel, and the others become a full tile.
BrushRaster DcImpl::brushRaster(const BrushDesc& b) const {
    BrushRaster r;
    switch (b.kind) {
        case BrushKind::Null:
            return r;
        case BrushKind::Solid:
            r.null = false;
            r.tile[0] = pixel(b.color);
            return r;
        case BrushKind::Hatch:
        case BrushKind::Pattern: {
            r.null = false;
            r.tw = b.pattern.Width();
            r.th = b.pattern.Height();
            r.tile.assign(std::size_t(r.tw) * std::size_t(r.th), 0);
            // The two kinds take their colours differently: a hatch draws set bits in its own
            // colour over the background colour, while a pattern shows set bits in the background
            // colour and clear bits in the text colour.
            std::uint32_t on = b.kind == BrushKind::Hatch ? pixel(b.color) : pixel(bkColor);
            std::uint32_t off = b.kind == BrushKind::Hatch ? pixel(bkColor) : pixel(textColor);
            for (int y = 0; y < r.th; ++y) {
                for (int x = 0; x < r.tw; ++x) {
                    r.tile[std::size_t(y) * std::size_t(r.tw) + std::size_t(x)] =
                        b.pattern.Bit(x, y) ? on : off;
                }
            }
            return r;
        }
    }
    return r;
}

// Keeps the last raster and rebuilds it when the brush or a colour it may depend on changes. The
// colours are compared as resolved pixels, so a new palette is noticed too. The reference holds
// only until the next call with a different brush or colours.
const BrushRaster& DcImpl::keptBrushRaster(const BrushDesc& b) {
    const std::uint32_t words[3] = {pixel(b.color), pixel(bkColor), pixel(textColor)};
    auto& k = brushKept;
    if (!k.valid || !std::equal(words, words + 3, k.words) || !(k.desc == b)) {
        // Marked invalid first, so that an exception while rebuilding cannot leave a half-updated
        // entry that later matches.
        k.valid = false;
        k.raster = brushRaster(b);
        k.desc = b;
        std::copy(words, words + 3, k.words);
        k.valid = true;
    }
    return k.raster;
}

// Sets the cairo source for a fill; false means there is nothing to fill with, either because the
// brush is null or because its tile could not be made.
bool DcImpl::setBrushSource(const BrushDesc& b) const {
    switch (b.kind) {
        case BrushKind::Null:
            return false;
        case BrushKind::Solid:
            setSource(pixel(b.color));
            return true;
        case BrushKind::Hatch:
        case BrushKind::Pattern: {
            // Hatch gaps are transparent in the transparent background mode; pattern brushes
            // are always opaque.
            bool seeThrough = b.kind == BrushKind::Hatch && bkMode == BkMode::Transparent;
            BrushRaster r = brushRaster(b);
            cairo_surface_t* tile = cairo_image_surface_create(
                seeThrough ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, r.tw, r.th);
            if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(tile);
                return false;
            }
            // Cairo requires a flush before its pixels are touched directly and mark_dirty after,
            // or it may work from stale contents.
            cairo_surface_flush(tile);
            unsigned char* data = cairo_image_surface_get_data(tile);
            int stride = cairo_image_surface_get_stride(tile);
            for (int y = 0; y < r.th; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
                for (int x = 0; x < r.tw; ++x) {
                    bool on = b.pattern.Bit(x, y);
                    // The top byte is alpha in the ARGB32 tile and must be 0xFF for a visible
                    // pixel; RGB24 ignores it. A gap is written as 0, fully transparent.
                    std::uint32_t px = r.at(x, y) | 0xFF000000u;
                    row[x] = seeThrough && !on ? 0u : px;
                }
            }
            cairo_surface_mark_dirty(tile);
            cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
            cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
            // Tile pixels are copied as they are, not blended with their neighbours.
            cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
            cairo_set_source(cr, pat);
            // The context holds its own reference to the pattern, and the pattern to the tile, so
            // these calls drop only the local ones.
            cairo_pattern_destroy(pat);
            cairo_surface_destroy(tile);
            return true;
        }
    }
    return false;
}

// Brings cairo's clip in line with `clip`, doing nothing when it is already current or there is no
// context.
void DcImpl::applyClip() {
    if (clipApplied || !cr) return;
    // cairo_clip can only narrow what is there, so the old clip has to be removed before the new
    // one is built.
    cairo_reset_clip(cr);
    Rect d = drawable();
    cairo_new_path(cr);
    cairo_rectangle(cr, d.left, d.top, d.Width(), d.Height());
    cairo_clip(cr);
    if (clip) {
        cairo_new_path(cr);
        // All rectangles go into one path, which gives their union; clipping to them one by one
        // would leave only their overlap. A region without rectangles gives an empty path, and
        // nothing is drawn.
        for (const Rect& r : clip->Rects())
            cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
        cairo_clip(cr);
    }
    clipApplied = true;
}

std::vector<Rect> DcImpl::visibleRects(const Rect& area) const {
    Region vis(area);
    vis.Intersect(Region(drawable()));
    if (clip) vis.Intersect(*clip);
    return vis.Rects();
}

// Takes a snapshot of the state as it is now. Callers then fill in what is special to their
// operation, so whether the entry shows the state before or after a change depends on when they
// call this.
DcCall DcImpl::call(DcOp op) const {
    DcCall c;
    c.op = op;
    c.pen = pen.Desc();
    c.brush = brush.Desc();
    c.textColor = textColor;
    c.bkColor = bkColor;
    c.bkMode = bkMode;
    c.fillMode = fillMode;
    const LogFont& lf = font.Log();
    // The face name may fill its array with no terminating zero, so its length is bounded by the
    // array.
    c.fontFace.assign(lf.faceName, strnlen(lf.faceName, sizeof lf.faceName));
    c.fontHeight = lf.height;
    return c;
}

}  // namespace gdi_detail

// ---- Creation

Dc::Dc(std::unique_ptr<DcImpl> impl) : impl_(std::move(impl)) {}
// Draws what is still held for the frame while the DcImpl is whole, before its own destructor
// starts.
Dc::~Dc() { impl_->drawFrame(); }

std::unique_ptr<Dc> Dc::CreateMemory(Dib bitmap) {
    // An empty bitmap is replaced by one of a single pixel, so a memory context has a surface from
    // the start.
    if (!bitmap) bitmap = Dib::Create(1, 1);
    if (!bitmap) return nullptr;
    auto impl = std::make_unique<DcImpl>();
    impl->kind = Kind::Memory;
    impl->bindBitmap(bitmap);
    return std::unique_ptr<Dc>(new Dc(std::move(impl)));
}

std::unique_ptr<Dc> Dc::CreateOnDib(Dib target) {
    if (!target) return nullptr;
    auto impl = std::make_unique<DcImpl>();
    impl->kind = Kind::Bitmap;
    impl->bindBitmap(target);
    return std::unique_ptr<Dc>(new Dc(std::move(impl)));
}

std::unique_ptr<Dc> Dc::CreatePrinter(const PrinterSettings& s) {
    // Settings are checked here, but no file is opened until StartDoc. Paper sides run from 10 mm
    // to 1 m, and more than 5 mm must remain between the margins.
    if (s.outputPath.empty() || s.dpi < 72 || s.dpi > 2400) return nullptr;
    if (s.paperWidthTenthMm < 100 || s.paperWidthTenthMm > 10000 || s.paperHeightTenthMm < 100 ||
        s.paperHeightTenthMm > 10000) {
        return nullptr;
    }
    if (s.marginTenthMm < 0 || 2 * s.marginTenthMm >= s.paperWidthTenthMm - 50 ||
        2 * s.marginTenthMm >= s.paperHeightTenthMm - 50) {
        return nullptr;
    }
    auto impl = std::make_unique<DcImpl>();
    impl->kind = Kind::Printer;
    impl->printer = s;
    return std::unique_ptr<Dc>(new Dc(std::move(impl)));
}

// The result is of kind Memory, so SelectBitmap works on it as well.
std::unique_ptr<Dc> Dc::CreateRecording(int width, int height) {
    Dib dib = Dib::Create(width, height);
    if (!dib) return nullptr;
    auto dc = CreateMemory(dib);
    if (dc) dc->StartRecording();
    return dc;
}

Dc::Kind Dc::GetKind() const { return impl_->kind; }

// ---- Objects

Pen Dc::SelectPen(const Pen& pen) {
    if (impl_->recording) {
        // The snapshot is taken before the change, so the new pen has to be put into the entry by
        // hand.
        DcCall c = impl_->call(DcOp::SelectPen);
        c.pen = pen.Desc();
        impl_->record(std::move(c));
    }
    // The old pen moves out and the new one is copied in once: each copy of a pen changes its
    // shared count, and lines select pens by the thousand.
    Pen old = std::move(impl_->pen);
    impl_->pen = pen;
    return old;
}

Brush Dc::SelectBrush(const Brush& brush) {
    if (impl_->recording) {
        DcCall c = impl_->call(DcOp::SelectBrush);
        c.brush = brush.Desc();
        impl_->record(std::move(c));
    }
    Brush old = std::move(impl_->brush);
    impl_->brush = brush;
    return old;
}

Font Dc::SelectFont(const Font& font) {
    Font old = impl_->font;
    // An empty font is ignored and the current one stays selected. The log entry is made
    // afterwards, so it names the font really in use.
    if (font) impl_->font = font;
    if (impl_->recording) impl_->record(impl_->call(DcOp::SelectFont));
    return old;
}

Palette Dc::SelectPalette(const Palette& palette) {
    if (impl_->recording) {
        DcCall c = impl_->call(DcOp::SelectPalette);
        // The log holds only the number of entries in the new palette, not its colours.
        c.value = std::uint32_t(palette.Size());
        impl_->record(std::move(c));
    }
    Palette old = impl_->palette;
    impl_->palette = palette;
    return old;
}

Dib Dc::SelectBitmap(const Dib& bitmap) {
    if (impl_->kind != Kind::Memory || !bitmap) return {};
    // Drawing still held back was meant for the old bitmap and must reach it before the target
    // changes.
    impl_->drawFrame();
    if (impl_->recording) {
        DcCall c = impl_->call(DcOp::SelectBitmap);
        c.rect = Rect{0, 0, bitmap.Width(), bitmap.Height()};
        impl_->record(std::move(c));
    }
    Dib old = impl_->bitmap;
    impl_->bindBitmap(bitmap);
    return old;
}

const Pen& Dc::CurrentPen() const { return impl_->pen; }
const Brush& Dc::CurrentBrush() const { return impl_->brush; }
const Font& Dc::CurrentFont() const { return impl_->font; }
const Palette& Dc::CurrentPalette() const { return impl_->palette; }
Dib Dc::Bitmap() const { return impl_->bitmap; }

// ---- Attributes

ColorRef Dc::SetTextColor(ColorRef c) {
    if (impl_->recording) {
        // The entry's `textColor` is still the old colour; the new one is in `value`. The three
        // setters below log in the same way.
        DcCall call = impl_->call(DcOp::SetTextColor);
        call.value = c;
        impl_->record(std::move(call));
    }
    ColorRef old = impl_->textColor;
    impl_->textColor = c;
    return old;
}

ColorRef Dc::SetBkColor(ColorRef c) {
    if (impl_->recording) {
        DcCall call = impl_->call(DcOp::SetBkColor);
        call.value = c;
        impl_->record(std::move(call));
    }
    ColorRef old = impl_->bkColor;
    impl_->bkColor = c;
    return old;
}

BkMode Dc::SetBkMode(BkMode m) {
    if (impl_->recording) {
        DcCall call = impl_->call(DcOp::SetBkMode);
        call.value = std::uint32_t(m);
        impl_->record(std::move(call));
    }
    BkMode old = impl_->bkMode;
    impl_->bkMode = m;
    return old;
}

FillMode Dc::SetPolyFillMode(FillMode m) {
    if (impl_->recording) {
        DcCall call = impl_->call(DcOp::SetPolyFillMode);
        call.value = std::uint32_t(m);
        impl_->record(std::move(call));
    }
    FillMode old = impl_->fillMode;
    impl_->fillMode = m;
    return old;
}

ColorRef Dc::GetTextColor() const { return impl_->textColor; }
ColorRef Dc::GetBkColor() const { return impl_->bkColor; }
BkMode Dc::GetBkMode() const { return impl_->bkMode; }
FillMode Dc::GetPolyFillMode() const { return impl_->fillMode; }
std::uint32_t Dc::ColorToPixel(ColorRef c) const { return impl_->pixel(c); }

// ---- Clipping

namespace {
// Describes the clip's shape. Without a clip the drawable area takes its place, and as a single
// rectangle it is either Simple or Null.
RegionKind KindOf(const std::optional<Region>& clip, const Rect& drawable) {
    if (!clip) return drawable.IsEmpty() ? RegionKind::Null : RegionKind::Simple;
    return clip->Kind();
}
}  // namespace

// Copies the region, leaving the caller's untouched, and hands the copy to the overload that takes
// it over.
RegionKind Dc::SelectClipRegion(const Region& region) { return SelectClipRegion(Region(region)); }

RegionKind Dc::SelectClipRegion(Region&& region) {
    impl_->clip = std::move(region);
    // Without this mark applyClip would go on using the clip cairo already has.
    impl_->clipChanged();
    if (impl_->recording) {
        DcCall c = impl_->call(DcOp::SelectClip);
        // Logged after the change, so the rectangle is the clip box that results.
        c.rect = GetClipBox();
        impl_->record(std::move(c));
    }
    return KindOf(impl_->clip, impl_->drawable());
}

RegionKind Dc::RemoveClip() {
    impl_->clip.reset();
    impl_->clipChanged();
    if (impl_->recording) {
        DcCall c = impl_->call(DcOp::RemoveClip);
        c.rect = GetClipBox();
        impl_->record(std::move(c));
    }
    return KindOf(impl_->clip, impl_->drawable());
}

RegionKind Dc::IntersectClipRect(const Rect& r) {
    if (impl_->clip) {
        impl_->clip->Intersect(Region(r));
    } else {
        // With no clip set, the drawable area is the starting point. On a 100 by 100 bitmap, a
        // rectangle from 50,50 to 200,200 leaves a clip from 50,50 to 100,100.
        impl_->clip = Region(impl_->drawable()).Intersect(Region(r));
    }
    impl_->clipChanged();
    if (impl_->recording) {
        DcCall c = impl_->call(DcOp::IntersectClip);
        // Two corners carry the rectangle as passed in, while `rect` holds the resulting clip box.
        c.points = {Point{r.left, r.top}, Point{r.right, r.bottom}};
        c.rect = GetClipBox();
        impl_->record(std::move(c));
    }
    return KindOf(impl_->clip, impl_->drawable());
}

RegionKind Dc::ExcludeClipRect(const Rect& r) {
    // Subtracting needs something to subtract from, so a missing clip first becomes the whole
    // drawable area.
    if (!impl_->clip) impl_->clip = Region(impl_->drawable());
    impl_->clip->Subtract(Region(r));
    impl_->clipChanged();
    if (impl_->recording) {
        DcCall c = impl_->call(DcOp::ExcludeClip);
        c.points = {Point{r.left, r.top}, Point{r.right, r.bottom}};
        c.rect = GetClipBox();
        impl_->record(std::move(c));
    }
    return KindOf(impl_->clip, impl_->drawable());
}

// A selected region may reach beyond the surface, so it is cut to the drawable area first; the
// result is the bounds of what remains, which may include excluded parts.
Rect Dc::GetClipBox() const {
    Region vis(impl_->drawable());
    if (impl_->clip) vis.Intersect(*impl_->clip);
    return vis.Bounds();
}

bool Dc::HasClip() const { return impl_->clip.has_value(); }

Region Dc::GetClipRegion() const { return impl_->clip ? *impl_->clip : Region(impl_->drawable()); }

// ---- Device

int Dc::GetDeviceCaps(DeviceCap cap) const {
    Rect d = impl_->drawable();
    bool printer = impl_->kind == Kind::Printer;
    const PrinterSettings& p = impl_->printer;
    // Contexts that are not printers count as 96 dpi, so a bitmap 1920 pixels wide reports 1920 *
    // 25.4 / 96 = 508 mm.
    int dpi = printer ? p.dpi : 96;
    auto px = [&](int tenthMm) { return int(std::lround(double(tenthMm) * dpi / 254.0)); };
    switch (cap) {
        case DeviceCap::HorzRes:
            return d.Width();
        case DeviceCap::VertRes:
            return d.Height();
        case DeviceCap::HorzSize:
            // Paper sizes are in tenths of a millimetre; the whole division drops the fraction.
            return printer ? (p.paperWidthTenthMm - 2 * p.marginTenthMm) / 10
                           : int(std::lround(d.Width() * 25.4 / dpi));
        case DeviceCap::VertSize:
            return printer ? (p.paperHeightTenthMm - 2 * p.marginTenthMm) / 10
                           : int(std::lround(d.Height() * 25.4 / dpi));
        case DeviceCap::LogPixelsX:
        case DeviceCap::LogPixelsY:
            return dpi;
        case DeviceCap::BitsPixel:
            return 32;
        case DeviceCap::Planes:
            return 1;
        case DeviceCap::PhysicalWidth:
            return printer ? px(p.paperWidthTenthMm) : 0;
        case DeviceCap::PhysicalHeight:
            return printer ? px(p.paperHeightTenthMm) : 0;
        case DeviceCap::PhysicalOffsetX:
        case DeviceCap::PhysicalOffsetY:
            return printer ? px(p.marginTenthMm) : 0;
    }
    return 0;
}

// ---- Printing

namespace {

// cairo's writer of a print job's PDF stream: into the job's temporary file.
cairo_status_t writePdf(void* closure, const unsigned char* data, unsigned int length) {
    auto* d = static_cast<DcImpl*>(closure);
    // One failed write makes all later ones fail, because a gap in the stream would ruin the file.
    // The flag stays set for finishPdf to see.
    if (d->pdfWriteFailed || !d->pdfFile.Write(data, length)) {
        d->pdfWriteFailed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// Ends the PDF surface of a job; true when all of it reached the job's file.
bool finishPdf(DcImpl& d) {
    // The context goes first, since it still refers to the surface.
    if (d.cr) cairo_destroy(d.cr);
    d.cr = nullptr;
    cairo_surface_finish(d.pdf);
    // Read only after the surface is finished, because finishing writes out the rest of the PDF
    // and can itself fail.
    const bool ok = cairo_surface_status(d.pdf) == CAIRO_STATUS_SUCCESS && !d.pdfWriteFailed;
    cairo_surface_destroy(d.pdf);
    d.pdf = nullptr;
    d.inDoc = false;
    d.inPage = false;
    return ok;
}

}  // namespace

// Opens a job: temporary file, PDF surface, then a context scaled to printer pixels. It returns
// false if a job is already open or a step fails, and the call is logged even when opening the
// file then fails.
bool Dc::StartDoc(std::string_view docName) {
    DcImpl& d = *impl_;
    if (d.kind != Kind::Printer || d.inDoc) return false;
    if (d.recording) {
        DcCall c = d.call(DcOp::StartDoc);
        c.text = std::string(docName);
        d.record(std::move(c));
    }
    const PrinterSettings& p = d.printer;
    // 254 tenths of a millimetre are one inch, or 72 points: 2100 tenths come to about 595.3
    // points.
    double wPt = p.paperWidthTenthMm / 254.0 * 72.0;
    double hPt = p.paperHeightTenthMm / 254.0 * 72.0;
    // The document goes to a temporary file beside the output file, which replaces the output
    // file only when the job ends well: a failed or abandoned job leaves the old file whole.
    d.pdfFile = AtomicFile::CreateNative(p.outputPath);
    if (!d.pdfFile) return false;
    d.pdfWriteFailed = false;
    // The surface keeps the address of `d` for its writes, so the DcImpl must outlive it;
    // finishPdf and the destructor both end the surface first.
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(writePdf, &d, wPt, hPt);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        d.pdfFile.Abandon();
        return false;
    }
    // A name that cannot be converted leaves the PDF without a title but does not stop the job.
    if (auto title = plat::Cp932ToUtf8(docName)) {
        cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, title->c_str());
    }
    d.pdf = s;
    d.cr = cairo_create(s);
    cairo_set_antialias(d.cr, CAIRO_ANTIALIAS_NONE);
    // Device units are printer pixels from the corner of the printable area.
    double scale = 72.0 / p.dpi;
    // The scale comes first, so the offset below is in printer pixels. At 300 dpi a pixel is 0.24
    // points, and a margin of 50 tenths moves the origin by 59 pixels.
    cairo_scale(d.cr, scale, scale);
    double off = std::lround(double(p.marginTenthMm) * p.dpi / 254.0);
    cairo_translate(d.cr, off, off);
    d.inDoc = true;
    d.pages = 0;
    // The new context has no clip yet, so one selected before the job has to be applied again.
    d.clipChanged();
    return true;
}

bool Dc::StartPage() {
    DcImpl& d = *impl_;
    if (d.kind != Kind::Printer || !d.inDoc || d.inPage) return false;
    if (d.recording) d.record(d.call(DcOp::StartPage));
    d.inPage = true;
    return true;
}

bool Dc::EndPage() {
    DcImpl& d = *impl_;
    if (d.kind != Kind::Printer || !d.inPage) return false;
    if (d.recording) d.record(d.call(DcOp::EndPage));
    cairo_show_page(d.cr);
    d.inPage = false;
    ++d.pages;
    // An error stays in a cairo context once it occurs, so this also reports failures from earlier
    // drawing.
    return cairo_status(d.cr) == CAIRO_STATUS_SUCCESS;
}

bool Dc::EndDoc() {
    DcImpl& d = *impl_;
    if (d.kind != Kind::Printer || !d.inDoc) return false;
    if (d.recording) d.record(d.call(DcOp::EndDoc));
    // A page left open is finished and counted, and while recording it adds its own EndPage entry
    // after EndDoc.
    if (d.inPage) EndPage();
    // Must be read before finishPdf, which destroys the context. A job without pages counts as
    // failed.
    bool ok = cairo_status(d.cr) == CAIRO_STATUS_SUCCESS && d.pages > 0;
    // finishPdf stands on the left so that it runs even when `ok` is already false.
    ok = finishPdf(d) && ok;
    // Only here is the output file replaced, once the whole PDF has been written.
    if (ok) ok = d.pdfFile.Commit();
    d.pdfFile.Abandon();
    return ok;
}

// Ends the job without a Commit, so the output file keeps its old contents. The surface is still
// finished first, as its last writes go to the temporary file.
bool Dc::AbortDoc() {
    DcImpl& d = *impl_;
    if (d.kind != Kind::Printer || !d.inDoc) return false;
    if (d.recording) d.record(d.call(DcOp::AbortDoc));
    finishPdf(d);
    d.pdfFile.Abandon();
    return true;
}

// The count is reset by StartDoc, not by the end of a job, so it can still be read afterwards.
int Dc::PagesPrinted() const { return impl_->pages; }

// ---- Recording

void Dc::StartRecording() { impl_->recording = true; }
// Entries already logged stay until ClearLog.
void Dc::StopRecording() { impl_->recording = false; }
bool Dc::Recording() const { return impl_->recording; }
const std::vector<DcCall>& Dc::Log() const { return impl_->log; }
void Dc::ClearLog() { impl_->log.clear(); }

}  // namespace plat
