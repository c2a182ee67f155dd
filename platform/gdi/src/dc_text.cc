// Text: extents, TextOut and DrawText with word breaking.
#include <algorithm>
#include <climits>

#include "dc_impl.h"

namespace plat {

using gdi_detail::CharSpan;
using gdi_detail::DcImpl;
using gdi_detail::DibImpl;

namespace gdi_detail {

bool DcImpl::textOut(int x, int y, std::string_view text) {
    FontImpl* f = font.Impl();
    if (!f || !canDraw()) return false;
    LineLayout line = LayoutLine(*f, text);
    // Only what can show is handed to cairo: glyphs near the drawable area.
    Rect d = drawable();
    int h = f->metrics.height;
    if (std::int64_t(y) + h < d.top - h || y > std::int64_t(d.bottom) + h) return true;
    applyClip();
    if (bkMode == BkMode::Opaque && line.width > 0) {
        Rect box{x, y, int(std::min<std::int64_t>(std::int64_t(x) + line.width, INT32_MAX)),
                 int(std::min<std::int64_t>(std::int64_t(y) + h, INT32_MAX))};
        fillRect(box, BrushDesc{BrushKind::Solid, bkColor, {}, {}});
    }
    std::vector<cairo_glyph_t> shown;
    double left = double(d.left) - 2.0 * h - 16, right = double(d.right) + h + 16;
    for (const cairo_glyph_t& g : line.glyphs) {
        double gx = g.x + x;
        if (gx < left || gx > right) continue;
        shown.push_back(cairo_glyph_t{g.index, gx, g.y + double(y) + f->metrics.ascent});
    }
    if (shown.empty()) return true;
    cairo_set_scaled_font(cr, f->scaled);
    setSource(pixel(textColor));
    cairo_show_glyphs(cr, shown.data(), int(shown.size()));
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

bool Dc::TextOut(int x, int y, std::string_view text) {
    DcImpl& d = *impl_;
    d.drawFrame();
    DcCall c = d.call(DcOp::TextOut);
    c.points = {Point{x, y}};
    c.text = std::string(text);
    d.record(std::move(c));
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

// DrawText without the recording.
int DrawLines(gdi_detail::DcImpl& d, gdi_detail::FontImpl& f, const std::vector<std::string_view>& lines,
              const Rect& r, unsigned flags) {
    std::optional<Region> saved = d.clip;
    if (!(flags & kDtNoClip)) {
        if (d.clip) {
            d.clip->Intersect(Region(r));
        } else {
            d.clip = Region(d.drawable()).Intersect(Region(r));
        }
        d.clipChanged();
    }
    int y = r.top;
    bool ok = true;
    for (std::string_view l : lines) {
        ok = d.textOut(r.left, y, l) && ok;
        y += f.metrics.height;
    }
    if (!(flags & kDtNoClip)) {
        d.clip = std::move(saved);
        d.clipChanged();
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
    d.drawFrame();
    DcCall c = d.call(DcOp::DrawText);
    c.rect = r;
    c.text = std::string(text);
    c.value = flags;
    d.record(std::move(c));
    gdi_detail::FontImpl* f = d.font.Impl();
    if (!f || !d.canDraw()) return 0;
    return DrawLines(d, *f, TextLines(*f, text, r, flags), r, flags);
}

int Dc::DrawTextHalo(std::string_view text, const Rect& r, unsigned flags, ColorRef halo) {
    DcImpl& d = *impl_;
    d.drawFrame();
    DcCall c = d.call(DcOp::DrawTextHalo);
    c.rect = r;
    c.text = std::string(text);
    c.value = flags;
    c.textColor = halo;
    c.bkMode = BkMode::Transparent;
    d.record(std::move(c));
    gdi_detail::FontImpl* f = d.font.Impl();
    if (!f || !d.canDraw()) return 0;
    const std::vector<std::string_view> lines = TextLines(*f, text, r, flags);
    const int height = int(lines.size()) * f->metrics.height;

    DibImpl* target = d.raster();
    if (!target) {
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

    // The pixels that show: the drawable area within the clip.
    Region vis(d.drawable());
    if (d.clip) vis.Intersect(*d.clip);
    const Rect box = vis.Bounds();
    if (box.IsEmpty() || lines.empty()) return height;
    const bool simple = vis.Kind() == RegionKind::Simple;

    // The text once, as a mask over the part of its rectangle that a one-dot move can bring
    // into view.
    Rect area = Grown(box, 1);
    if (!(flags & kDtNoClip)) area = Common(area, r);
    if (area.IsEmpty()) return height;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, area.Width(), area.Height());
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return 0;
    }
    cairo_t* mc = cairo_create(mask);
    cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
    cairo_set_scaled_font(mc, f->scaled);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    int y = r.top;
    std::vector<cairo_glyph_t> shown;
    const double left = -2.0 * f->metrics.height - 16, right = area.Width() + f->metrics.height + 16;
    for (std::string_view l : lines) {
        gdi_detail::LineLayout line = gdi_detail::LayoutLine(*f, l);
        shown.clear();
        for (const cairo_glyph_t& g : line.glyphs) {
            const double gx = g.x + r.left - area.left;
            if (gx < left || gx > right) continue;
            shown.push_back(cairo_glyph_t{g.index, gx, g.y + double(y - area.top) + f->metrics.ascent});
        }
        if (!shown.empty()) cairo_show_glyphs(mc, shown.data(), int(shown.size()));
        y += f->metrics.height;
    }
    const bool ok = cairo_status(mc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    const unsigned char* bits = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);

    // Every pixel next to an inked one, on any of the eight sides, over the mask's area grown
    // by one dot; then the visible ones take the halo's colour.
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
    const Rect out = Common(box, grown);
    const std::uint32_t px = d.pixel(halo);
    target->beginDirect();
    for (int yy = out.top; yy < out.bottom; ++yy) {
        std::uint32_t* row = target->row(yy);
        const std::uint8_t* nrow = near.data() + std::size_t(yy - grown.top) * gw;
        for (int xx = out.left; xx < out.right; ++xx) {
            if (nrow[xx - grown.left] && (simple || vis.Contains(xx, yy))) row[xx] = px;
        }
    }
    target->endDirect();
    cairo_surface_destroy(mask);
    return ok ? height : 0;
}

}  // namespace plat
