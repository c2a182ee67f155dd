// Text: extents, TextOut and DrawText with word breaking.
#include <algorithm>
#include <climits>
#include <cmath>

#include "dc_impl.h"

namespace plat {

using gdi_detail::CharSpan;
using gdi_detail::DcImpl;
using gdi_detail::DibImpl;

namespace gdi_detail {

namespace {

// The glyphs of a laid-out line whose top-left corner is (x, y), at their places on the target:
// only those near the drawable area (none for a line well above or below it), which is all that
// can show. False for a line too far above or below to show at all.
bool PlaceLine(const DcImpl& d, const FontImpl& f, const LineLayout& line, int x, int y,
               std::vector<cairo_glyph_t>& out) {
    const Rect dr = d.drawable();
    const int h = f.metrics.height;
    if (std::int64_t(y) + h < dr.top - h || y > std::int64_t(dr.bottom) + h) return false;
    const double left = double(dr.left) - 2.0 * h - 16, right = double(dr.right) + h + 16;
    for (const cairo_glyph_t& g : line.glyphs) {
        const double gx = g.x + x;
        if (gx < left || gx > right) continue;
        out.push_back(cairo_glyph_t{g.index, gx, g.y + double(y) + f.metrics.ascent});
    }
    return true;
}

}  // namespace

bool DcImpl::textOut(int x, int y, std::string_view text) {
    FontImpl* f = font.Impl();
    if (!f || !canDraw()) return false;
    LineLayout line = LayoutLine(*f, text);
    std::vector<cairo_glyph_t> shown;
    if (!PlaceLine(*this, *f, line, x, y, shown)) return true;
    const int h = f->metrics.height;
    applyClip();
    if (bkMode == BkMode::Opaque && line.width > 0) {
        Rect box{x, y, int(std::min<std::int64_t>(std::int64_t(x) + line.width, INT32_MAX)),
                 int(std::min<std::int64_t>(std::int64_t(y) + h, INT32_MAX))};
        fillRect(box, BrushDesc{BrushKind::Solid, bkColor, {}, {}});
    }
    return glyphsNow(*f, shown);
}

bool DcImpl::glyphsNow(FontImpl& f, std::span<const cairo_glyph_t> glyphs) {
    if (!canDraw()) return false;
    if (glyphs.empty()) return true;
    applyClip();
    cairo_set_scaled_font(cr, f.scaled);
    setSource(pixel(textColor));
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace gdi_detail

namespace {

bool IsSpace(std::string_view text, const CharSpan& c) { return c.len == 1 && text[c.pos] == ' '; }

// Splits text at CR LF, CR and LF.
std::vector<std::string_view> Paragraphs(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (const CharSpan& c : gdi_detail::SplitCp932(text)) {
        if (c.pos < start) continue;  // the LF of a CR LF
        char ch = c.len == 1 ? text[c.pos] : 0;
        if (ch == '\r' || ch == '\n') {
            out.push_back(text.substr(start, c.pos - start));
            start = c.pos + 1;
            if (ch == '\r' && start < text.size() && text[start] == '\n') ++start;
        }
    }
    out.push_back(text.substr(start));
    return out;
}

// Breaks one paragraph into lines no wider than `width` where it can: after spaces (which are
// dropped at the break) and next to double-byte characters. A word wider than the line stays
// whole.
std::vector<std::string_view> BreakLines(gdi_detail::FontImpl& font, std::string_view text,
                                         int width) {
    std::vector<std::string_view> lines;
    std::vector<CharSpan> chars = gdi_detail::SplitCp932(text);
    std::vector<int> adv;
    adv.reserve(chars.size());
    for (const CharSpan& c : chars) adv.push_back(font.glyphOf(c, text).advance);
    auto bytes = [&](std::size_t from, std::size_t to) {
        std::size_t b0 = from < chars.size() ? chars[from].pos : text.size();
        std::size_t b1 = to < chars.size() ? chars[to].pos : text.size();
        return text.substr(b0, b1 - b0);
    };
    std::size_t n = chars.size(), start = 0, i = 0;
    std::int64_t w = 0;
    std::size_t breakEnd = 0, breakNext = 0;  // the line would end at breakEnd, go on at breakNext
    bool canBreak = false;
    while (i < n) {
        if (IsSpace(text, chars[i])) {
            std::size_t j = i;
            while (j < n && IsSpace(text, chars[j])) w += adv[j++];
            breakEnd = i;
            breakNext = j;
            canBreak = j > start;
            i = j;
            continue;
        }
        if (i > start && (chars[i].len == 2 || chars[i - 1].len == 2) &&
            !IsSpace(text, chars[i - 1])) {
            breakEnd = breakNext = i;
            canBreak = true;
        }
        if (w + adv[i] > width && canBreak && breakNext > start) {
            lines.push_back(bytes(start, breakEnd));
            start = i = breakNext;
            w = 0;
            canBreak = false;
            continue;
        }
        w += adv[i++];
    }
    lines.push_back(bytes(start, n));
    return lines;
}

}  // namespace

Size Dc::GetTextExtent(std::string_view text) const {
    gdi_detail::FontImpl* f = impl_->font.Impl();
    if (!f) return {};
    return Size{gdi_detail::LayoutLine(*f, text).width, f->metrics.height};
}

TextMetrics Dc::GetTextMetrics() const { return impl_->font.Metrics(); }

namespace {

// In a frame on a bitmap, a text in the transparent background mode is kept like the lines;
// an opaque background is drawn at once, with what is kept before it.
bool KeepsText(const DcImpl& d) {
    return d.frameBands != 0 && d.raster() && d.font.Impl() && d.canDraw() && d.bkMode == BkMode::Transparent;
}

}  // namespace

bool Dc::TextOut(int x, int y, std::string_view text) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::TextOut);
        c.points = {Point{x, y}};
        c.text = std::string(text);
        d.record(std::move(c));
    }
    if (KeepsText(d)) {
        std::vector<cairo_glyph_t> glyphs;
        gdi_detail::PlaceLine(d, *d.font.Impl(), gdi_detail::LayoutLine(*d.font.Impl(), text), x, y, glyphs);
        if (glyphs.empty() || d.keepText(DcOp::TextOut, std::move(glyphs))) return true;
    }
    d.drawFrame();
    return d.textOut(x, y, text);
}

namespace {

// The lines that DrawText draws in r.
std::vector<std::string_view> TextLines(gdi_detail::FontImpl& f, std::string_view text, const Rect& r,
                                        unsigned flags) {
    std::vector<std::string_view> lines;
    for (std::string_view para : Paragraphs(text)) {
        if (flags & kDtWordBreak) {
            for (std::string_view l : BreakLines(f, para, r.Width())) lines.push_back(l);
        } else {
            lines.push_back(para);
        }
    }
    return lines;
}

// The clip cut to DrawText's rectangle (unless kDtNoClip) while it lives.
class TextClip {
public:
    TextClip(gdi_detail::DcImpl& d, const Rect& r, unsigned flags) : d_(d), on_(!(flags & kDtNoClip)) {
        if (!on_) return;
        saved_ = d.clip;
        if (d.clip) {
            d.clip->Intersect(Region(r));
        } else {
            d.clip = Region(d.drawable()).Intersect(Region(r));
        }
        d.clipChanged();
    }
    ~TextClip() {
        if (!on_) return;
        d_.clip = std::move(saved_);
        d_.clipChanged();
    }
    TextClip(const TextClip&) = delete;
    TextClip& operator=(const TextClip&) = delete;

private:
    gdi_detail::DcImpl& d_;
    bool on_;
    std::optional<Region> saved_;
};

// DrawText without the recording.
int DrawLines(gdi_detail::DcImpl& d, gdi_detail::FontImpl& f, const std::vector<std::string_view>& lines,
              const Rect& r, unsigned flags) {
    TextClip cut(d, r, flags);
    int y = r.top;
    bool ok = true;
    for (std::string_view l : lines) {
        ok = d.textOut(r.left, y, l) && ok;
        y += f.metrics.height;
    }
    return ok ? y - r.top : 0;
}

// The eight moves of the halo.
constexpr Point kHaloMoves[8] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

Rect Grown(const Rect& r, int by) { return Rect{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

Rect Common(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

}  // namespace

int Dc::DrawText(std::string_view text, const Rect& r, unsigned flags) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::DrawText);
        c.rect = r;
        c.text = std::string(text);
        c.value = flags;
        d.record(std::move(c));
    }
    gdi_detail::FontImpl* f = d.font.Impl();
    if (!f || !d.canDraw()) {
        d.drawFrame();
        return 0;
    }
    const std::vector<std::string_view> lines = TextLines(*f, text, r, flags);
    if (KeepsText(d)) {
        std::vector<cairo_glyph_t> glyphs;
        int y = r.top;
        for (std::string_view l : lines) {
            gdi_detail::PlaceLine(d, *f, gdi_detail::LayoutLine(*f, l), r.left, y, glyphs);
            y += f->metrics.height;
        }
        TextClip cut(d, r, flags);
        if (glyphs.empty() || d.keepText(DcOp::DrawText, std::move(glyphs))) return y - r.top;
    }
    d.drawFrame();
    return DrawLines(d, *f, lines, r, flags);
}

int Dc::DrawTextHalo(std::string_view text, const Rect& r, unsigned flags, ColorRef halo) {
    DcImpl& d = *impl_;
    if (d.recording) {
        DcCall c = d.call(DcOp::DrawTextHalo);
        c.rect = r;
        c.text = std::string(text);
        c.value = flags;
        c.textColor = halo;
        c.bkMode = BkMode::Transparent;
        d.record(std::move(c));
    }
    gdi_detail::FontImpl* f = d.font.Impl();
    if (!f || !d.canDraw()) {
        d.drawFrame();
        return 0;
    }
    const std::vector<std::string_view> lines = TextLines(*f, text, r, flags);
    const int height = int(lines.size()) * f->metrics.height;

    if (!d.raster()) {
        // Other targets: the eight moved copies.
        const ColorRef oldText = d.textColor;
        const BkMode oldMode = d.bkMode;
        d.textColor = halo;
        d.bkMode = BkMode::Transparent;
        int drawn = 0;
        for (const Point& m : kHaloMoves) {
            drawn = DrawLines(d, *f, lines, Rect{r.left + m.x, r.top + m.y, r.right + m.x, r.bottom + m.y}, flags);
        }
        d.textColor = oldText;
        d.bkMode = oldMode;
        return drawn;
    }

    // Bitmaps: the glyphs at their places, and the halo around them.
    std::vector<cairo_glyph_t> glyphs;
    int y = r.top;
    for (std::string_view l : lines) {
        for (const cairo_glyph_t& g : gdi_detail::LayoutLine(*f, l).glyphs) {
            glyphs.push_back(cairo_glyph_t{g.index, g.x + r.left, g.y + double(y) + f->metrics.ascent});
        }
        y += f->metrics.height;
    }
    const std::uint32_t px = d.pixel(halo);
    if (d.frameBands != 0 && d.keepText(DcOp::DrawTextHalo, glyphs, r, flags, px)) return height;
    d.drawFrame();
    return d.haloNow(*f, glyphs, r, flags, px) ? height : 0;
}

namespace gdi_detail {

namespace {

// Where a halo can show: the visible pixels (the drawable area within the clip), their bounds,
// and the part of the text's rectangle that a one-dot move can bring into them; none when
// nothing can show.
struct HaloPlace {
    Region vis;
    Rect box;
    bool simple = true;
    Rect area;
};

std::optional<HaloPlace> HaloPlaceOf(const DcImpl& d, const Rect& r, unsigned flags) {
    HaloPlace h{Region(d.drawable()), {}, true, {}};
    if (d.clip) h.vis.Intersect(*d.clip);
    h.box = h.vis.Bounds();
    if (h.box.IsEmpty()) return std::nullopt;
    h.simple = h.vis.Kind() == RegionKind::Simple;
    h.area = Grown(h.box, 1);
    if (!(flags & kDtNoClip)) h.area = Common(h.area, r);
    if (h.area.IsEmpty()) return std::nullopt;
    return h;
}

// The visible pixels next to an inked one of `near` (over the area grown by one dot) take the
// halo's colour.
void PaintHalo(DibImpl& target, const HaloPlace& h, const std::vector<std::uint8_t>& near, std::uint32_t px) {
    const Rect grown = Grown(h.area, 1);
    const std::size_t gw = std::size_t(grown.Width());
    const Rect out = Common(h.box, grown);
    target.beginDirect();
    for (int yy = out.top; yy < out.bottom; ++yy) {
        std::uint32_t* row = target.row(yy);
        const std::uint8_t* nrow = near.data() + std::size_t(yy - grown.top) * gw;
        for (int xx = out.left; xx < out.right; ++xx) {
            if (nrow[xx - grown.left] && (h.simple || h.vis.Contains(xx, yy))) row[xx] = px;
        }
    }
    target.endDirect();
}

}  // namespace

bool DcImpl::haloNow(FontImpl& f, std::span<const cairo_glyph_t> glyphs, const Rect& r, unsigned flags,
                     std::uint32_t px) {
    DibImpl* target = raster();
    if (!target) return false;
    const std::optional<HaloPlace> place = HaloPlaceOf(*this, r, flags);
    if (!place || glyphs.empty()) return true;
    const Rect& area = place->area;
    // The text once, as a mask over the area.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, area.Width(), area.Height());
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return false;
    }
    cairo_t* mc = cairo_create(mask);
    cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
    cairo_set_scaled_font(mc, f.scaled);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    std::vector<cairo_glyph_t> shown;
    const double h = f.metrics.height;
    const double left = area.left - 2.0 * h - 16, right = area.right + h + 16;
    for (const cairo_glyph_t& g : glyphs) {
        if (g.x < left || g.x > right) continue;
        shown.push_back(cairo_glyph_t{g.index, g.x - area.left, g.y - area.top});
    }
    if (!shown.empty()) cairo_show_glyphs(mc, shown.data(), int(shown.size()));
    const bool ok = cairo_status(mc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    const unsigned char* bits = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);

    // Every pixel next to an inked one, on any of the eight sides, over the mask's area grown
    // by one dot.
    const Rect grown = Grown(area, 1);
    const std::size_t gw = std::size_t(grown.Width());
    std::vector<std::uint8_t> near(gw * std::size_t(grown.Height()), 0);
    for (int my = 0; my < area.Height(); ++my) {
        const unsigned char* mrow = bits + std::size_t(my) * std::size_t(stride);
        for (int mx = 0; mx < area.Width(); ++mx) {
            if (mrow[mx] == 0) continue;
            // (mx, my) is (mx + 1, my + 1) in the grown area.
            for (const Point& m : kHaloMoves) {
                near[std::size_t(my + 1 + m.y) * gw + std::size_t(mx + 1 + m.x)] = 1;
            }
        }
    }
    PaintHalo(*target, *place, near, px);
    cairo_surface_destroy(mask);
    return ok;
}

namespace {

// A glyph's mask at its place: the pixel of its first bit.
Point MaskCorner(const cairo_glyph_t& g, const GlyphMask& m) {
    return Point{int(std::lround(g.x)) + m.left, int(std::lround(g.y)) + m.top};
}

// The pixels the glyphs' masks cover, as a rectangle.
Rect MasksBounds(std::span<const cairo_glyph_t> glyphs, std::span<const GlyphMask* const> masks) {
    Rect b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (std::size_t i = 0; i < glyphs.size() && i < masks.size(); ++i) {
        const GlyphMask* m = masks[i];
        if (!m || m->bits.empty()) continue;
        const Point p = MaskCorner(glyphs[i], *m);
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x + m->width);
        b.bottom = std::max(b.bottom, p.y + m->height);
    }
    return b.left > b.right ? Rect{} : b;
}

// Calls `ink(x, y)` for each inked pixel of the glyphs within `area`.
template <typename Ink>
void ForEachInked(std::span<const cairo_glyph_t> glyphs, std::span<const GlyphMask* const> masks, const Rect& area,
                  Ink&& ink) {
    for (std::size_t i = 0; i < glyphs.size() && i < masks.size(); ++i) {
        const GlyphMask* m = masks[i];
        if (!m || m->bits.empty()) continue;
        const Point p = MaskCorner(glyphs[i], *m);
        const int y0 = std::max(area.top, p.y), y1 = std::min(area.bottom, p.y + m->height);
        const int x0 = std::max(area.left, p.x), x1 = std::min(area.right, p.x + m->width);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* bits = m->bits.data() + std::size_t(y - p.y) * std::size_t(m->width);
            for (int x = x0; x < x1; ++x) {
                if (bits[x - p.x]) ink(x, y);
            }
        }
    }
}

}  // namespace

void DcImpl::maskedGlyphsNow(std::span<const cairo_glyph_t> glyphs, std::span<const GlyphMask* const> masks) {
    DibImpl* target = raster();
    if (!target) return;
    const Rect bounds = MasksBounds(glyphs, masks);
    if (bounds.IsEmpty()) return;
    // As cairo leaves a glyph's pixels: the unused top byte set.
    const std::uint32_t px = pixel(textColor) | 0xFF000000u;
    target->beginDirect();
    for (const Rect& v : visibleRects(bounds)) {
        ForEachInked(glyphs, masks, v, [&](int x, int y) { target->row(y)[x] = px; });
    }
    target->endDirect();
}

void DcImpl::maskedHaloNow(std::span<const cairo_glyph_t> glyphs, std::span<const GlyphMask* const> masks,
                           const Rect& r, unsigned flags, std::uint32_t px) {
    DibImpl* target = raster();
    if (!target) return;
    const std::optional<HaloPlace> place = HaloPlaceOf(*this, r, flags);
    if (!place || glyphs.empty()) return;
    // Every pixel next to an inked one, on any of the eight sides, over the area grown by one
    // dot.
    const Rect grown = Grown(place->area, 1);
    const std::size_t gw = std::size_t(grown.Width());
    std::vector<std::uint8_t> near(gw * std::size_t(grown.Height()), 0);
    ForEachInked(glyphs, masks, place->area, [&](int x, int y) {
        for (const Point& m : kHaloMoves) {
            near[std::size_t(y - grown.top + m.y) * gw + std::size_t(x - grown.left + m.x)] = 1;
        }
    });
    PaintHalo(*target, *place, near, px);
}

}  // namespace gdi_detail

}  // namespace plat
