// Drawing objects: pens, brushes, monochrome patterns, palettes, regions, fonts and icons.
//
// Objects are immutable shared handles: selecting one into a device context keeps it alive there,
// and dropping the last copy deletes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/gdi_types.h"

namespace plat {

namespace gdi_detail {
struct Unowned;
}

// ---- Pens ---------------------------------------------------------------------------------

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null, User };

// Dash patterns, as on-off lengths starting with "on":
// - cosmetic pens (one pixel wide) count pixels along the line's major axis:
//   Dash 18-6, Dot 3-3, DashDot 9-6-3-6, DashDotDot 9-3-3-3-3-3;
// - geometric pens use the same shapes in units of the pen width:
//   Dash 3-1, Dot 1-1, DashDot 3-1-1-1, DashDotDot 3-1-1-1-1-1;
// - a User pen takes its lengths as given, in pixels, whatever the width.
// The pattern starts at the first point of each LineTo, Polyline or Polygon call and runs on
// across its corners. Gaps are left untouched whatever the background mode.
//
// A cosmetic pen draws one-pixel lines that leave out their last point. A geometric pen of width
// w strokes the path at w pixels with square ends (extending w / 2 beyond both end points) and
// round joins; the ends of single dashes are flat.
struct PenDesc {
    PenStyle style = PenStyle::Solid;
    bool geometric = false;
    int width = 1;
    ColorRef color = 0;
    std::vector<std::uint32_t> userStyle;
    friend bool operator==(const PenDesc&, const PenDesc&) = default;
};

class PLAT_GDI_API Pen {
public:
    static constexpr int kMaxPenWidth = 32767;

    Pen();  // the default pen: cosmetic, solid, black
    static Pen Cosmetic(PenStyle style, ColorRef color);
    // Width below 1 counts as 1, above kMaxPenWidth as kMaxPenWidth. A User pen needs 1 to 16
    // lengths, each 1..65535, not all gaps of zero; otherwise, or with any other style and lengths
    // given, the result is a solid pen of that width.
    static Pen Geometric(PenStyle style, int width, ColorRef color,
                         std::span<const std::uint32_t> userStyle = {});
    static Pen Null();

    const PenDesc& Desc() const { return *desc_; }

private:
    friend struct gdi_detail::Unowned;
    explicit Pen(std::shared_ptr<const PenDesc> d) : desc_(std::move(d)) {}
    std::shared_ptr<const PenDesc> desc_;
};

// ---- Monochrome bitmaps and brushes ------------------------------------------------------

// A small one-bit image (pattern brush tiles, icon masks): bit set = 1.
class PLAT_GDI_API MonoBitmap {
public:
    static constexpr int kMaxSide = 4096;

    MonoBitmap() = default;
    // All bits clear; an empty bitmap when a side is outside 1..kMaxSide.
    MonoBitmap(int width, int height);
    // From packed rows, top row first, most significant bit leftmost, `strideBytes` per row
    // (at least (width + 7) / 8). Empty when the sizes are out of range or `rows` is too short.
    static MonoBitmap FromRows(int width, int height, std::span<const std::uint8_t> rows,
                               int strideBytes);
    // An 8 x 8 tile from eight row bytes, top row first, most significant bit leftmost.
    static MonoBitmap Tile8(const std::uint8_t (&rows)[8]);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0; }
    bool Bit(int x, int y) const { return bits_[std::size_t(y) * width_ + x] != 0; }
    void SetBit(int x, int y, bool on) { bits_[std::size_t(y) * width_ + x] = on ? 1 : 0; }
    friend bool operator==(const MonoBitmap&, const MonoBitmap&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bits_;
};

enum class BrushKind { Solid, Hatch, Pattern, Null };

// Hatch tiles are 8 x 8, aligned to the device origin, one line per tile:
// Horizontal row 6; Vertical column 4; FDiagonal "\" (x == y); BDiagonal "/" (x + y == 7);
// Cross row 6 and column 4; DiagCross both diagonals.
// Hatch lines take the brush colour; the rest of the tile takes the background colour when the
// background mode is opaque and is left untouched when it is transparent.
enum class HatchStyle { Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };

struct BrushDesc {
    BrushKind kind = BrushKind::Solid;
    ColorRef color = 0xFFFFFF;
    HatchStyle hatch = HatchStyle::Horizontal;
    MonoBitmap pattern;
    friend bool operator==(const BrushDesc&, const BrushDesc&) = default;
};

class PLAT_GDI_API Brush {
public:
    Brush();  // the default brush: solid white
    static Brush Solid(ColorRef color);
    static Brush Hatch(HatchStyle style, ColorRef color);
    // A pattern brush from a monochrome tile (1..64 pixels a side, as the 8 x 8 and 32 x 32 tiles
    // of the map's fills), repeated from the device origin. Clear bits take the device context's
    // text colour and set bits its background colour, whatever the background mode. A tile out
    // of range gives a null brush.
    static Brush Pattern(const MonoBitmap& tile);
    static Brush Null();

    const BrushDesc& Desc() const { return *desc_; }

private:
    friend struct gdi_detail::Unowned;
    explicit Brush(std::shared_ptr<const BrushDesc> d) : desc_(std::move(d)) {}
    std::shared_ptr<const BrushDesc> desc_;
};

// The 8 x 8 tile of a hatch style, as used by hatch brushes.
PLAT_GDI_API MonoBitmap HatchTile(HatchStyle style);

// ---- Palettes -----------------------------------------------------------------------------

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// A logical palette of 1 to 256 entries. A device context resolves PaletteIndex(i) colours
// through its selected palette: entry i, or entry 0 when i is past the end. Without a palette
// selected such colours are black.
class PLAT_GDI_API Palette {
public:
    static constexpr int kMaxEntries = 256;
    Palette() = default;  // no palette
    // Empty when `entries` holds 0 or more than 256 entries.
    static Palette Create(std::span<const PaletteEntry> entries);

    explicit operator bool() const { return entries_ != nullptr; }
    int Size() const { return entries_ ? int(entries_->size()) : 0; }
    PaletteEntry Entry(int i) const { return (*entries_)[std::size_t(i)]; }
    // The RGB colour of PaletteIndex(i) (black without entries).
    ColorRef Resolve(std::uint16_t index) const;

private:
    friend struct gdi_detail::Unowned;
    std::shared_ptr<const std::vector<PaletteEntry>> entries_;
};

// ---- Regions ------------------------------------------------------------------------------

enum class RegionKind { Error = 0, Null = 1, Simple = 2, Complex = 3 };

// A set of device pixels kept as rectangles. Polygon regions cover the pixels whose centres lie
// inside the polygon under the fill mode; rows beyond +-32,768 are left out.
class PLAT_GDI_API Region {
public:
    static constexpr int kPolygonRowLimit = 32768;

    Region();  // empty
    explicit Region(const Rect& r);
    static Region FromPolygon(std::span<const Point> points, FillMode mode);
    Region(const Region& other);
    Region& operator=(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(Region&& other) noexcept;
    ~Region();

    bool Contains(int x, int y) const;  // the pixel (x, y) belongs to the region
    bool IsEmpty() const;
    Rect Bounds() const;  // an empty rectangle when the region is empty
    RegionKind Kind() const;
    std::vector<Rect> Rects() const;

    Region& Intersect(const Region& other);
    Region& Union(const Region& other);
    Region& Subtract(const Region& other);
    void Offset(int dx, int dy);
    friend PLAT_GDI_API bool operator==(const Region& a, const Region& b);

    void* Native() const { return region_; }  // the cairo_region_t

private:
    void* region_;
};

// ---- Fonts --------------------------------------------------------------------------------

// The 60-byte ANSI LOGFONT, laid out as the system passes it: four-byte little-endian integers,
// single bytes, and a NUL-terminated CP932 face name.
struct LogFont {
    std::int32_t height = 0;  // < 0: character height in pixels; > 0: cell height; 0: 12 pixels
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;  // 0 or 100..1000; 400 regular, 700 bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;  // 128: Shift-JIS
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    char faceName[32] = {};
};
static_assert(sizeof(LogFont) == 60);

namespace gdi_detail {
struct FontImpl;
}

struct TextMetrics {
    int height = 0;  // ascent + descent: the height of one line
    int ascent = 0;
    int descent = 0;
};

// A font made from a LOGFONT. The face name is matched through fontconfig with the system's own
// aliases added ("ＭＳ ゴシック" is IPAGothic, "ＭＳ Ｐゴシック" IPAPGothic); character set 128
// asks for a Japanese font when the face is unknown. Height, weight and character set are used;
// width, escapement, orientation, italic, underline and strike-out are not.
class PLAT_GDI_API Font {
public:
    Font();  // the default font: "ＭＳ Ｐゴシック", 12 pixels, regular, character set 128
    // An empty Font when no font at all can be found.
    static Font Create(const LogFont& lf);

    explicit operator bool() const { return impl_ != nullptr; }
    const LogFont& Log() const;
    TextMetrics Metrics() const;
    std::string ResolvedFamily() const;  // the family fontconfig chose (UTF-8)
    std::string ResolvedFile() const;    // the font file behind it

    gdi_detail::FontImpl* Impl() const { return impl_.get(); }

private:
    explicit Font(std::shared_ptr<gdi_detail::FontImpl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<gdi_detail::FontImpl> impl_;
};

// ---- Icons and cursors --------------------------------------------------------------------

// An icon or cursor image: the colour image, the AND mask (set = keep the destination) and,
// for 32-bit images that carry it, an alpha channel used instead of the mask.
class PLAT_GDI_API Icon {
public:
    Icon() = default;
    // Empty when the sizes of colour image and mask differ or the alpha size does not match.
    static Icon Create(const Dib& color, const MonoBitmap& mask,
                       std::vector<std::uint8_t> alpha = {}, Point hotSpot = {});

    explicit operator bool() const { return data_ != nullptr; }
    int Width() const { return data_->color.Width(); }
    int Height() const { return data_->color.Height(); }
    const Dib& Color() const { return data_->color; }
    const MonoBitmap& Mask() const { return data_->mask; }
    bool HasAlpha() const { return !data_->alpha.empty(); }
    std::uint8_t Alpha(int x, int y) const { return data_->alpha[std::size_t(y) * Width() + x]; }
    Point HotSpot() const { return data_->hotSpot; }

private:
    struct Data {
        Dib color;
        MonoBitmap mask;
        std::vector<std::uint8_t> alpha;
        Point hotSpot;
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace plat
