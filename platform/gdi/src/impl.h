// Internal representations shared by the sources of the graphics layer.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dc.h"
#include "platform/dib.h"
#include "platform/gdi_objects.h"

namespace plat::gdi_detail {

struct DibImpl {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    std::uint8_t* data = nullptr;

    ~DibImpl() {
        if (surface) cairo_surface_destroy(surface);
    }
    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
    }
    // Direct pixel access must be bracketed so that cairo sees the change.
    void beginDirect() const { cairo_surface_flush(surface); }
    void endDirect() const { cairo_surface_mark_dirty(surface); }
};

// One glyph of a CP932 character: its glyph index in the face, its advance in pixels, and how
// many pixel rows it is drawn above its place (see FontImpl::baselineRaise).
struct Glyph {
    unsigned long index = 0;
    int advance = 0;
    int raise = 0;
};

// A CP932 character: its bytes in the text and whether it is a double-byte character.
struct CharSpan {
    std::size_t pos = 0;
    std::size_t len = 0;
    std::uint32_t code = 0;
};

// Splits CP932 text into characters (a lead byte followed by any byte is one character).
std::vector<CharSpan> SplitCp932(std::string_view text);

// A glyph's inked pixels as text draws them, around its origin on the baseline: rows of `width`
// bytes (1 inked) from (left, top).
struct GlyphMask {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> bits;
    bool exact = true;  // the glyph falls on the same pixels alone and in a run of glyphs
};

struct FontImpl {
    LogFont lf{};
    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* scaled = nullptr;
    TextMetrics metrics;
    std::string family;
    std::string file;

    std::mutex mu;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    // The reference of the baseline snap, found with the first single-byte glyph: the bottom
    // of "H" in ems (unhinted) and its lowest pixel row as drawn; none when the face has no "H".
    bool baselineKnown = false;
    bool hasBaseline = false;
    double baselineBottom = 0;
    int baselineRow = 0;

    // Made once per glyph and kept while the font lives (never moved, so others may keep their
    // addresses), under `mu`.
    std::unordered_map<unsigned long, std::unique_ptr<const GlyphMask>> masks;

    ~FontImpl();
    Glyph glyphOf(const CharSpan& c, std::string_view text);
    // The masks of the glyphs (by index), made as needed; the pointers stay valid while the font
    // lives and may be read on any thread.
    void masksOf(std::span<const cairo_glyph_t> glyphs, std::vector<const GlyphMask*>& out);
    // Rows to raise a single-byte glyph by so that punctuation which the face sets a little
    // below its letters' baseline (a period, "!", "?") sits on it in small aliased text, where a
    // dot one row low reads as a comma. Called with `mu` held, after the metrics are set.
    int baselineRaise(unsigned long index);
};

// The layout of one line of text: glyphs with their x offsets (and y offsets of raised glyphs)
// and the total width.
struct LineLayout {
    std::vector<cairo_glyph_t> glyphs;
    int width = 0;
};
LineLayout LayoutLine(FontImpl& font, std::string_view text);

// The fontconfig configuration with the system's aliases (fontconfig's FcConfig*).
void* FontConfig();

}  // namespace plat::gdi_detail
