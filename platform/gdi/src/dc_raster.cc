// Raster operations on pixel words: inversion, focus rectangles, block transfers and icons.
#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dc_impl.h"
#include "workers.h"

namespace plat {

using gdi_detail::DcImpl;
using gdi_detail::DibImpl;

namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;
// Copies of more pixels than this are shared out between threads (at most kMostParts), a part
// per so many pixels: below it a thread costs more than it saves.
constexpr std::int64_t kPixelsPerPart = 1 << 19;
constexpr std::int64_t kMostParts = 4;

// n pixel words from `in` to `out` with the top byte cleared. `stream`: written past the caches,
// for copies far larger than they are, whose pixels are not read again soon; the writes are
// ordered before the caller's next ones by StreamEnd.
void CopyRgb(std::uint32_t* out, const std::uint32_t* in, std::int64_t n, bool stream) {
    std::int64_t i = 0;
#if defined(__SSE2__)
    if (stream) {
        const __m128i mask = _mm_set1_epi32(int(kRgbMask));
        for (; i < n && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i) {
            out[i] = in[i] & kRgbMask;
        }
        for (; i + 4 <= n; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(v, mask));
        }
    }
#else
    (void)stream;
#endif
    for (; i < n; ++i) out[i] = in[i] & kRgbMask;
}

void StreamEnd() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Source coordinate for destination offset i of n, when n destination pixels show m source
// pixels: the source pixel under the destination pixel's centre.
int Nearest(std::int64_t i, std::int64_t n, std::int64_t m) {
    return int(((2 * i + 1) * m) / (2 * n));
}

// The rectangle x, y, w, h with its far edges kept within the integer range.
Rect AreaOf(int x, int y, int w, int h) {
    auto clamp = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return Rect{x, y, clamp(std::int64_t(x) + w), clamp(std::int64_t(y) + h)};
}

Rect BoundsOf(const std::vector<Rect>& rects) {
    Rect b = rects.front();
    for (const Rect& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

// Inverts the pixels of `area` that are visible and pass `keep`.
template <class Keep>
void InvertWhere(DcImpl& d, const Rect& area, Keep keep) {
    DibImpl* t = d.raster();
    t->beginDirect();
    for (const Rect& r : d.visibleRects(area)) {
        for (int y = r.top; y < r.bottom; ++y) {
            std::uint32_t* row = t->row(y);
            for (int x = r.left; x < r.right; ++x) {
                if (keep(x, y)) row[x] = (row[x] ^ kRgbMask) & kRgbMask;
            }
        }
    }
    t->endDirect();
}

}  // namespace

bool Dc::InvertRect(const Rect& r) {
    DcImpl& d = *impl_;
    d.drawFrame();
    if (d.recording) {
        DcCall c = d.call(DcOp::InvertRect);
        c.rect = r;
        d.record(std::move(c));
    }
    if (!d.raster()) return false;
    InvertWhere(d, r, [](int, int) { return true; });
    return true;
}

bool Dc::DrawFocusRect(const Rect& r) {
    DcImpl& d = *impl_;
    d.drawFrame();
    if (d.recording) {
        DcCall c = d.call(DcOp::DrawFocusRect);
        c.rect = r;
        d.record(std::move(c));
    }
    if (!d.raster()) return false;
    if (r.IsEmpty()) return true;
    auto border = [&](int x, int y) {
        bool edge = x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1;
        return edge && ((x + y) & 1) == 0;
    };
    InvertWhere(d, r, border);
    return true;
}

bool Dc::BitBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, Rop rop) {
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool Dc::StretchBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh,
                    Rop rop) {
    DcImpl& d = *impl_;
    src.impl_->drawFrame();  // the source's pixels as drawn
    if (!src.impl_->bitmap) {
        if (d.recording) {
            DcCall c = d.call(w == sw && h == sh ? DcOp::BitBlt : DcOp::StretchBlt);
            c.rect = AreaOf(x, y, w, h);
            c.value = std::uint32_t(rop);
            d.record(std::move(c));
        }
        return false;
    }
    return StretchDib(x, y, w, h, src.impl_->bitmap, sx, sy, sw, sh, rop);
}

bool Dc::StretchDib(int x, int y, int w, int h, const Dib& src, int sx, int sy, int sw, int sh,
                    Rop rop) {
    DcImpl& d = *impl_;
    d.drawFrame();
    DcCall c = d.call(w == sw && h == sh ? DcOp::BitBlt : DcOp::StretchBlt);
    c.rect = AreaOf(x, y, w, h);
    Rect from = AreaOf(sx, sy, sw, sh);
    c.points = {Point{from.left, from.top}, Point{from.right, from.bottom}};
    c.value = std::uint32_t(rop);
    d.record(std::move(c));
    if (!src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || !d.canDraw()) return false;
    if (rop != Rop::SrcCopy && rop != Rop::PSDPxax) return false;

    DibImpl* t = d.raster();
    if (!t) {
        // A vector target: only copies, drawn as an image pattern without smoothing.
        if (rop != Rop::SrcCopy) return false;
        d.applyClip();
        Rect area = d.nearDrawable(AreaOf(x, y, w, h));
        if (area.IsEmpty()) return true;
        cairo_save(d.cr);
        cairo_new_path(d.cr);
        cairo_rectangle(d.cr, area.left, area.top, area.Width(), area.Height());
        cairo_clip(d.cr);
        cairo_translate(d.cr, x, y);
        cairo_scale(d.cr, double(w) / sw, double(h) / sh);
        cairo_set_source_surface(d.cr, src.Impl()->surface, -sx, -sy);
        cairo_pattern_set_filter(cairo_get_source(d.cr), CAIRO_FILTER_NEAREST);
        cairo_paint(d.cr);
        cairo_restore(d.cr);
        return cairo_status(d.cr) == CAIRO_STATUS_SUCCESS;
    }

    std::vector<Rect> visible = d.visibleRects(AreaOf(x, y, w, h));
    if (visible.empty()) return true;
    Rect vb = BoundsOf(visible);
    const DibImpl* s = src.Impl();
    // Source column and row of every visible destination column and row (-1: outside the
    // source).
    std::vector<int> colMap(std::size_t(vb.Width())), rowMap(std::size_t(vb.Height()));
    for (int i = vb.left; i < vb.right; ++i) {
        std::int64_t v = std::int64_t(sx) + Nearest(std::int64_t(i) - x, w, sw);
        colMap[std::size_t(i - vb.left)] = v >= 0 && v < s->width ? int(v) : -1;
    }
    for (int i = vb.top; i < vb.bottom; ++i) {
        std::int64_t v = std::int64_t(sy) + Nearest(std::int64_t(i) - y, h, sh);
        rowMap[std::size_t(i - vb.top)] = v >= 0 && v < s->height ? int(v) : -1;
    }
    // A copy within one bitmap reads from a snapshot of the source rows it needs.
    std::vector<std::uint32_t> snapshot;
    int snapTop = 0;
    s->beginDirect();
    if (s->data == t->data) {
        int top = s->height, bottom = 0;
        for (int r : rowMap) {
            if (r >= 0) {
                top = std::min(top, r);
                bottom = std::max(bottom, r + 1);
            }
        }
        if (bottom > top) {
            snapTop = top;
            snapshot.resize(std::size_t(bottom - top) * std::size_t(s->width));
            for (int r = top; r < bottom; ++r) {
                std::memcpy(&snapshot[std::size_t(r - top) * std::size_t(s->width)], s->row(r),
                            std::size_t(s->width) * 4);
            }
        }
    }
    auto srcRow = [&](int r) -> const std::uint32_t* {
        if (!snapshot.empty()) return &snapshot[std::size_t(r - snapTop) * std::size_t(s->width)];
        return s->row(r);
    };

    gdi_detail::BrushRaster brush;
    if (rop == Rop::PSDPxax) brush = d.brushRaster(d.brush.Desc());
    t->beginDirect();
    // The rows [top, bottom) of the visible rectangles; a large copy is shared out between
    // threads by rows, each writing rows of its own, past the caches.
    std::int64_t pixels = 0;
    for (const Rect& r : visible) pixels += std::int64_t(r.Width()) * r.Height();
    const int parts = int(std::clamp<std::int64_t>(pixels / kPixelsPerPart, 1, kMostParts));
    const bool stream = parts > 1;
    auto copyRows = [&](int top, int bottom) {
        for (const Rect& r : visible) {
            for (int dy = std::max(r.top, top); dy < std::min(r.bottom, bottom); ++dy) {
                int sr = rowMap[std::size_t(dy - vb.top)];
                if (sr < 0) continue;
                const std::uint32_t* in = srcRow(sr);
                std::uint32_t* out = t->row(dy);
                if (rop == Rop::SrcCopy && w == sw) {
                    // Unscaled copy: destination column dx shows source column dx + shift (the
                    // visible rectangles lie within the destination area), a straight run of the
                    // row within the source's width.
                    const std::int64_t shift = std::int64_t(sx) - x;
                    const std::int64_t lo = std::max<std::int64_t>(r.left, -shift);
                    const std::int64_t hi = std::min<std::int64_t>(r.right, s->width - shift);
                    if (hi > lo) CopyRgb(out + lo, in + lo + shift, hi - lo, stream);
                    continue;
                }
                for (int dx = r.left; dx < r.right; ++dx) {
                    int sc = colMap[std::size_t(dx - vb.left)];
                    if (sc < 0) continue;
                    std::uint32_t S = in[sc];
                    if (rop == Rop::SrcCopy) {
                        out[dx] = S & kRgbMask;
                    } else {
                        std::uint32_t P = brush.null ? 0 : brush.at(dx, dy);
                        std::uint32_t D = out[dx];
                        out[dx] = ((S & D) | (~S & P)) & kRgbMask;
                    }
                }
            }
        }
    };
    if (parts == 1) {
        copyRows(vb.top, vb.bottom);
    } else {
        gdi_detail::RunParts(parts, [&](int k) {
            copyRows(int(vb.top + std::int64_t(vb.Height()) * k / parts),
                     int(vb.top + std::int64_t(vb.Height()) * (k + 1) / parts));
            if (stream) StreamEnd();
        });
    }
    t->endDirect();
    return true;
}

bool Dc::DrawIcon(int x, int y, const Icon& icon, int w, int h) {
    DcImpl& d = *impl_;
    d.drawFrame();
    if (icon && (w == 0 || h == 0)) {
        w = icon.Width();
        h = icon.Height();
    }
    if (d.recording) {
        DcCall c = d.call(DcOp::DrawIcon);
        c.rect = AreaOf(x, y, w, h);
        d.record(std::move(c));
    }
    DibImpl* t = d.raster();
    if (!icon || !t || w <= 0 || h <= 0) return false;
    const DibImpl* s = icon.Color().Impl();
    bool alpha = icon.HasAlpha();
    s->beginDirect();
    t->beginDirect();
    for (const Rect& r : d.visibleRects(AreaOf(x, y, w, h))) {
        for (int dy = r.top; dy < r.bottom; ++dy) {
            int sy = Nearest(std::int64_t(dy) - y, h, icon.Height());
            const std::uint32_t* in = s->row(sy);
            std::uint32_t* out = t->row(dy);
            for (int dx = r.left; dx < r.right; ++dx) {
                int sx = Nearest(std::int64_t(dx) - x, w, icon.Width());
                std::uint32_t C = in[sx] & kRgbMask;
                std::uint32_t D = out[dx] & kRgbMask;
                if (alpha) {
                    std::uint32_t a = icon.Alpha(sx, sy), res = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        std::uint32_t cc = (C >> shift) & 0xFF, dc = (D >> shift) & 0xFF;
                        res |= ((cc * a + dc * (255 - a) + 127) / 255) << shift;
                    }
                    out[dx] = res;
                } else {
                    out[dx] = ((icon.Mask().Bit(sx, sy) ? D : 0) ^ C) & kRgbMask;
                }
            }
        }
    }
    t->endDirect();
    return true;
}

}  // namespace plat
