// Text: extents, TextOut and DrawText with word breaking.
#include <algorithm>
#include <climits>

#include "dc_impl.h"

namespace plat {

using gdi_detail::CharSpan;
using gdi_detail::DcImpl;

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
    DcCall c = d.call(DcOp::TextOut);
    c.points = {Point{x, y}};
    c.text = std::string(text);
    d.record(std::move(c));
    return d.textOut(x, y, text);
}

int Dc::DrawText(std::string_view text, const Rect& r, unsigned flags) {
    DcImpl& d = *impl_;
    DcCall c = d.call(DcOp::DrawText);
    c.rect = r;
    c.text = std::string(text);
    c.value = flags;
    d.record(std::move(c));
    gdi_detail::FontImpl* f = d.font.Impl();
    if (!f || !d.canDraw()) return 0;

    std::vector<std::string_view> lines;
    for (std::string_view para : Paragraphs(text)) {
        if (flags & kDtWordBreak) {
            for (std::string_view l : BreakLines(*f, para, r.Width())) lines.push_back(l);
        } else {
            lines.push_back(para);
        }
    }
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
        y += f->metrics.height;
    }
    if (!(flags & kDtNoClip)) {
        d.clip = std::move(saved);
        d.clipChanged();
    }
    return ok ? y - r.top : 0;
}

}  // namespace plat
