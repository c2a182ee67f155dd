// Frames: drawing calls kept with the state they are drawn in, then drawn in horizontal bands of
// the bitmap, each band on a thread of its own.
//
// A band is drawn by a context of its own over the same pixels (its own cairo surface on the
// bitmap's memory), with every kept call's clip cut to the band's rows; every way of drawing
// here decides each pixel from the shape and the pixel's place alone, so a band gets exactly the
// pixels that drawing the whole bitmap gives in its rows, and no two bands write the same
// row. The calling thread keeps the calls and owns all other state; the band threads read the
// kept calls and objects only.
#include <algorithm>
#include <thread>
#include <vector>

#include "dc_impl.h"

namespace plat {

using gdi_detail::DcImpl;

namespace gdi_detail {

bool DcImpl::keep(DcOp op, std::span<const Point> points, const Rect& rect, const Brush* given) {
    if (frameBands == 0) return false;
    FrameCall c;
    c.op = op;
    c.points.assign(points.begin(), points.end());
    c.rect = rect;
    c.pen = pen;
    c.brush = given ? *given : brush;
    c.palette = palette;
    c.textColor = textColor;
    c.bkColor = bkColor;
    c.bkMode = bkMode;
    c.fillMode = fillMode;
    c.clip = clip;
    // The rows the call can reach: its points or rectangle, widened by the pen's width.
    const std::int64_t reach = std::int64_t(pen.Desc().width) + 2;
    if (!points.empty()) {
        std::int64_t lo = points[0].y, hi = points[0].y;
        for (const Point& p : points) {
            lo = std::min<std::int64_t>(lo, p.y);
            hi = std::max<std::int64_t>(hi, p.y);
        }
        c.top = lo - reach;
        c.bottom = hi + reach + 1;
    } else if (op != DcOp::Polyline && op != DcOp::Polygon) {
        c.top = std::int64_t(std::min(rect.top, rect.bottom)) - reach;
        c.bottom = std::int64_t(std::max(rect.top, rect.bottom)) + reach + 1;
    }
    frame.push_back(std::move(c));
    return true;
}

namespace {

// Draws the kept calls into rows [top, bottom) of the bitmap through a context of its own.
void DrawBandCalls(const Dib& pixels, const std::vector<FrameCall>& calls, int top, int bottom) {
    Dib view = Dib::Wrap(const_cast<Dib&>(pixels).Row(0), pixels.Width(), pixels.Height(), pixels.Stride());
    if (!view) return;
    DcImpl band;
    band.kind = Dc::Kind::Memory;
    band.bindBitmap(view);
    const Region rows(Rect{0, top, pixels.Width(), bottom});
    for (const FrameCall& c : calls) {
        if (c.work) {  // pixel work of the caller's own
            view.Impl()->beginDirect();
            c.work(top, bottom);
            view.Impl()->endDirect();
            continue;
        }
        if (c.bottom <= top || c.top >= bottom) continue;  // nothing in this band
        band.pen = c.pen;
        band.brush = c.brush;
        band.palette = c.palette;
        band.textColor = c.textColor;
        band.bkColor = c.bkColor;
        band.bkMode = c.bkMode;
        band.fillMode = c.fillMode;
        band.clip = rows;
        if (c.clip) band.clip->Intersect(*c.clip);
        band.clipChanged();
        switch (c.op) {
            case DcOp::Polyline:
                band.drawLines(c.points, false);
                break;
            case DcOp::Polygon:
                band.polygonNow(c.points);
                break;
            case DcOp::Rectangle:
                band.rectangleNow(c.rect);
                break;
            case DcOp::FillRect:
                band.fillRect(c.rect, c.brush.Desc());
                break;
            case DcOp::FrameRect:
                band.frameRectNow(c.rect, c.brush.Desc());
                break;
            default:
                break;
        }
    }
    cairo_surface_flush(view.Impl()->surface);
}

// As DrawBandCalls; a band that runs short of memory stops where it is, as a call would.
void DrawBand(const Dib& pixels, const std::vector<FrameCall>& calls, int top, int bottom) {
    try {
        DrawBandCalls(pixels, calls, top, bottom);
    } catch (...) {
    }
}

}  // namespace

void DcImpl::drawFrame() {
    if (frame.empty()) return;
    std::vector<FrameCall> calls;
    calls.swap(frame);
    DibImpl* target = raster();
    if (!target) return;
    const int height = bitmap.Height();
    const int bands = std::clamp(frameBands, 1, std::max(1, std::min(16, height)));
    target->beginDirect();
    if (bands == 1) {
        DrawBand(bitmap, calls, 0, height);
    } else {
        std::vector<std::thread> threads;
        threads.reserve(std::size_t(bands - 1));
        try {
            for (int b = 1; b < bands; ++b) {
                threads.emplace_back(DrawBand, std::cref(bitmap), std::cref(calls), height * b / bands,
                                     height * (b + 1) / bands);
            }
        } catch (...) {
            // No thread to be had: the bands left are drawn here.
            for (int b = int(threads.size()) + 1; b < bands; ++b) {
                DrawBand(bitmap, calls, height * b / bands, height * (b + 1) / bands);
            }
        }
        DrawBand(bitmap, calls, 0, height / bands);
        for (std::thread& t : threads) t.join();
    }
    target->endDirect();
}

}  // namespace gdi_detail

void Dc::StartFrame(int bands) {
    DcImpl& d = *impl_;
    if (!d.raster() || d.kind == Kind::Printer) return;
    d.drawFrame();
    d.frameBands = std::clamp(bands, 1, 16);
}

void Dc::EndFrame() {
    DcImpl& d = *impl_;
    d.drawFrame();
    d.frameBands = 0;
}

bool Dc::InFrame() const { return impl_->frameBands != 0; }

void Dc::DrawPixels(std::function<void(int top, int bottom)> work) {
    DcImpl& d = *impl_;
    if (!work || !d.raster()) return;
    if (d.frameBands != 0) {
        gdi_detail::FrameCall c;
        c.work = std::move(work);
        d.frame.push_back(std::move(c));
        return;
    }
    d.raster()->beginDirect();
    work(0, d.bitmap.Height());
    d.raster()->endDirect();
}

}  // namespace plat
