// Fonts: LOGFONT -> fontconfig match (with the system's aliases) -> cairo scaled font.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>

#include "impl.h"
#include "platform/text.h"

namespace plat {

namespace gdi_detail {
extern const char kFontsConf[];

void* FontConfig() {
    // The configuration is released at exit: fontconfig keeps parts of it where a leak checker
    // cannot see them while it lives.
    struct Holder {
        FcConfig* config;
        ~Holder() {
            if (config) FcConfigDestroy(config);
        }
    };
    static Holder holder{[] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        if (c)
            FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kFontsConf), FcTrue);
        return c;
    }()};
    return holder.config;
}

namespace {

// A glyph's ink bottom below the baseline in ems, from the unhinted outline; false without ink.
bool DesignBottom(cairo_font_face_t* face, unsigned long index, double* bottom) {
    constexpr double kUnits = 1000;
    cairo_matrix_t fm, ctm;
    cairo_matrix_init_scale(&fm, kUnits, kUnits);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* s = cairo_scaled_font_create(face, &fm, &ctm, o);
    cairo_font_options_destroy(o);
    bool ok = cairo_scaled_font_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_glyph_t g{index, 0, 0};
        cairo_text_extents_t te;
        cairo_scaled_font_glyph_extents(s, &g, 1, &te);
        ok = te.height > 0;
        *bottom = (te.y_bearing + te.height) / kUnits;
    }
    cairo_scaled_font_destroy(s);
    return ok;
}

// The lowest pixel row with ink of a glyph drawn as text is drawn, relative to the baseline's
// row; false without ink.
bool InkBottomRow(cairo_scaled_font_t* scaled, unsigned long index, int* row) {
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(scaled, &fe);
    const int size = int(std::clamp(std::ceil(2 * (fe.ascent + fe.descent)) + 8, 16.0, 256.0));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_scaled_font(cr, scaled);
    const int baseline = size / 2;
    cairo_glyph_t g{index, double(size / 4), double(baseline)};
    cairo_show_glyphs(cr, &g, 1);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    bool found = false;
    for (int y = size - 1; y >= 0 && data && !found; --y) {
        for (int x = 0; x < size; ++x) {
            if (data[std::size_t(y) * std::size_t(stride) + std::size_t(x)] != 0) {
                *row = y - baseline;
                found = true;
                break;
            }
        }
    }
    cairo_surface_destroy(surface);
    return found;
}

}  // namespace

int FontImpl::baselineRaise(unsigned long index) {
    // Only glyphs set a little lower than "H" (by more than a round letter's overshoot and less
    // than a comma's tail) are moved, and only in small text, where such a gap is the one row
    // that makes a period look like a comma; everything else is drawn where the face puts it.
    constexpr double kLeast = 0.04, kMost = 0.1;
    constexpr int kSmallText = 32;  // line height in pixels
    if (metrics.height > kSmallText) return 0;
    if (!baselineKnown) {
        baselineKnown = true;
        unsigned long h = 0;
        cairo_glyph_t* list = nullptr;
        int n = 0;
        if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, "H", 1, &list, &n, nullptr, nullptr,
                                             nullptr) == CAIRO_STATUS_SUCCESS &&
            n == 1) {
            h = list[0].index;
        }
        cairo_glyph_free(list);
        hasBaseline = h != 0 && DesignBottom(face, h, &baselineBottom) &&
                      InkBottomRow(scaled, h, &baselineRow);
    }
    if (!hasBaseline) return 0;
    double bottom = 0;
    if (!DesignBottom(face, index, &bottom)) return 0;
    const double gap = bottom - baselineBottom;
    if (gap <= kLeast || gap > kMost) return 0;
    int row = 0;
    if (!InkBottomRow(scaled, index, &row)) return 0;
    return std::max(row - baselineRow, 0);
}

FontImpl::~FontImpl() {
    if (scaled) cairo_scaled_font_destroy(scaled);
    if (face) cairo_font_face_destroy(face);
}

Glyph FontImpl::glyphOf(const CharSpan& c, std::string_view text) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = glyphs.find(c.code);
    if (it != glyphs.end()) return it->second;
    std::string utf8 = plat::Cp932ToUtf8(text.substr(c.pos, c.len)).value_or("?");
    Glyph g;
    cairo_glyph_t* list = nullptr;
    int n = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), int(utf8.size()), &list, &n,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        n >= 1) {
        g.index = list[0].index;
        cairo_text_extents_t te;
        cairo_scaled_font_glyph_extents(scaled, &list[0], 1, &te);
        g.advance = int(std::lround(te.x_advance));
    }
    cairo_glyph_free(list);
    if (c.len == 1 && g.index != 0) g.raise = baselineRaise(g.index);
    glyphs.emplace(c.code, g);
    return g;
}

namespace {

// A glyph drawn alone as text draws it, at a whole-pixel origin, its inked pixels cut out.
std::unique_ptr<const GlyphMask> MakeMask(cairo_scaled_font_t* scaled, int lineHeight, unsigned long index) {
    auto out = std::make_unique<GlyphMask>();
    cairo_glyph_t g{index, 0, 0};
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(scaled, &g, 1, &te);
    if (!(te.width > 0 && te.height > 0) || te.width > 4096 || te.height > 4096 || std::abs(te.x_bearing) > 4096 ||
        std::abs(te.y_bearing) > 4096) {
        return out;  // no ink (a space), or nothing a line of text could hold
    }
    // A margin around the ink the extents give, for hinting's moves.
    const int margin = 4 + lineHeight / 4;
    const int x0 = int(std::floor(te.x_bearing)) - margin, y0 = int(std::floor(te.y_bearing)) - margin;
    const int w = int(std::ceil(te.width)) + 2 * margin + 2, h = int(std::ceil(te.height)) + 2 * margin + 2;
    // Drawn as a text is drawn on a bitmap: black on white, in a surface of the bitmaps' format;
    // once alone and once in a run with a second copy to its right. A glyph whose image lies
    // between pixels (a bold or slanted face made from a regular one) is put on other pixels
    // in a run than alone, and its mask is not used.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2 * w, 2 * h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_scaled_font(cr, scaled);
    cairo_set_source_rgb(cr, 0, 0, 0);
    g.x = -x0;
    g.y = -y0;
    cairo_show_glyphs(cr, &g, 1);
    const cairo_glyph_t run[2] = {{index, double(-x0), double(h - y0)}, {index, double(w - x0), double(h - y0)}};
    cairo_show_glyphs(cr, run, 2);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto inked = [&](int x, int y) {
        std::uint32_t word;
        std::memcpy(&word, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
        return (word & 0xFFFFFFu) != 0xFFFFFFu;
    };
    out->exact = data != nullptr;
    int bx0 = w, by0 = h, bx1 = -1, by1 = -1;
    for (int y = 0; data && y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (inked(x, y) != inked(x, h + y)) out->exact = false;
            if (!inked(x, y)) continue;
            bx0 = std::min(bx0, x);
            bx1 = std::max(bx1, x);
            by0 = std::min(by0, y);
            by1 = std::max(by1, y);
        }
    }
    if (bx1 >= 0) {
        out->left = x0 + bx0;
        out->top = y0 + by0;
        out->width = bx1 - bx0 + 1;
        out->height = by1 - by0 + 1;
        out->bits.resize(std::size_t(out->width) * std::size_t(out->height));
        for (int y = 0; y < out->height; ++y) {
            for (int x = 0; x < out->width; ++x) {
                out->bits[std::size_t(y) * std::size_t(out->width) + std::size_t(x)] = inked(bx0 + x, by0 + y);
            }
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace

void FontImpl::masksOf(std::span<const cairo_glyph_t> list, std::vector<const GlyphMask*>& out) {
    std::lock_guard<std::mutex> lock(mu);
    out.clear();
    out.reserve(list.size());
    for (const cairo_glyph_t& g : list) {
        auto it = masks.find(g.index);
        if (it == masks.end()) it = masks.emplace(g.index, MakeMask(scaled, metrics.height, g.index)).first;
        out.push_back(it->second.get());
    }
}

LineLayout LayoutLine(FontImpl& font, std::string_view text) {
    LineLayout out;
    std::vector<CharSpan> chars = SplitCp932(text);
    out.glyphs.reserve(chars.size());
    std::int64_t x = 0;
    for (const CharSpan& c : chars) {
        Glyph g = font.glyphOf(c, text);
        out.glyphs.push_back(cairo_glyph_t{g.index, double(x), double(-g.raise)});
        x += g.advance;
    }
    out.width = int(std::min<std::int64_t>(x, INT32_MAX));
    return out;
}

}  // namespace gdi_detail

namespace {

using gdi_detail::FontImpl;

std::string FaceName(const LogFont& lf) {
    return std::string(lf.faceName, strnlen(lf.faceName, sizeof lf.faceName));
}

cairo_font_options_t* AliasedOptions() {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
}

cairo_scaled_font_t* MakeScaled(cairo_font_face_t* face, double size, bool hinted) {
    cairo_matrix_t fm, ctm;
    cairo_matrix_init_scale(&fm, size, size);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* o = AliasedOptions();
    if (!hinted) {
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    }
    cairo_scaled_font_t* s = cairo_scaled_font_create(face, &fm, &ctm, o);
    cairo_font_options_destroy(o);
    if (cairo_scaled_font_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(s);
        return nullptr;
    }
    return s;
}

std::shared_ptr<FontImpl> Build(const LogFont& lf) {
    auto* config = static_cast<FcConfig*>(gdi_detail::FontConfig());
    if (!config) return nullptr;
    FcPattern* pat = FcPatternCreate();
    std::string face = FaceName(lf);
    if (!face.empty()) {
        if (auto utf8 = plat::Cp932ToUtf8(face)) {
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8->c_str()));
        }
    }
    if (lf.charSet == 128) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    int weight = std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000);
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return nullptr;

    auto impl = std::make_shared<FontImpl>();
    impl->lf = lf;
    FcChar8* s = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch) {
        impl->family = reinterpret_cast<const char*>(s);
    }
    if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch) {
        impl->file = reinterpret_cast<const char*>(s);
    }
    impl->face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (cairo_font_face_status(impl->face) != CAIRO_STATUS_SUCCESS) return nullptr;

    // Pixel size of the em: a negative height is the character height; a positive one is the
    // cell height (ascent + descent), converted through the face's proportions.
    constexpr double kMaxEm = 4096;
    std::int64_t h = lf.height;
    double em = 12;
    if (h < 0) {
        em = double(std::min<std::int64_t>(-h, std::int64_t(kMaxEm)));
    } else if (h > 0) {
        cairo_scaled_font_t* probe = MakeScaled(impl->face, 256, false);
        if (!probe) return nullptr;
        cairo_font_extents_t fe;
        cairo_scaled_font_extents(probe, &fe);
        cairo_scaled_font_destroy(probe);
        double cell = (fe.ascent + fe.descent) / 256;
        em = cell > 0 ? std::min(double(h) / cell, kMaxEm) : std::min(double(h), kMaxEm);
        em = std::max(em, 1.0);
    }
    impl->scaled = MakeScaled(impl->face, em, true);
    if (!impl->scaled) return nullptr;
    // The line height comes from the face's own proportions, rounded once, so that a cell
    // height asked for is the height measured; the ascent is rounded down, which keeps the ink
    // of Japanese text inside the line.
    cairo_scaled_font_t* plain = MakeScaled(impl->face, em, false);
    if (!plain) return nullptr;
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(plain, &fe);
    cairo_scaled_font_destroy(plain);
    impl->metrics.height = std::max(int(std::lround(fe.ascent + fe.descent)), 1);
    impl->metrics.ascent = std::clamp(int(std::floor(fe.ascent + 1e-6)), 0, impl->metrics.height);
    impl->metrics.descent = impl->metrics.height - impl->metrics.ascent;
    return impl;
}

// Fonts are made again for every map draw; the same LOGFONT gives the same font.
std::shared_ptr<FontImpl> Cached(const LogFont& lf) {
    static std::mutex mu;
    static std::map<std::string, std::shared_ptr<FontImpl>> cache;
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    std::shared_ptr<FontImpl> impl = Build(lf);
    if (!impl) return nullptr;
    if (cache.size() >= 64) cache.clear();
    cache.emplace(std::move(key), impl);
    return impl;
}

LogFont DefaultLogFont() {
    LogFont lf;
    lf.height = -12;
    lf.weight = 400;
    lf.charSet = 128;
    static const char kFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    std::memcpy(lf.faceName, kFace, sizeof kFace);
    return lf;
}

}  // namespace

Font::Font() : impl_(Cached(DefaultLogFont())) {}

Font Font::Create(const LogFont& lf) {
    LogFont copy;
    std::memcpy(&copy, &lf, sizeof copy);
    return Font(Cached(copy));
}

const LogFont& Font::Log() const {
    static const LogFont kNone{};
    return impl_ ? impl_->lf : kNone;
}

TextMetrics Font::Metrics() const { return impl_ ? impl_->metrics : TextMetrics{}; }
std::string Font::ResolvedFamily() const { return impl_ ? impl_->family : std::string(); }
std::string Font::ResolvedFile() const { return impl_ ? impl_->file : std::string(); }

}  // namespace plat
