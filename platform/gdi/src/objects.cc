// Pens, brushes, monochrome bitmaps, palettes and icons.
#include <algorithm>

#include "platform/gdi_objects.h"

namespace plat {

namespace {

// A description on cache lines of its own, apart from its shared count: the threads drawing a
// frame read descriptions while the calling thread keeps changing their counts (selecting and
// keeping objects), and a count on the same line would send it from core to core each time.
template <typename T>
struct alignas(64) Apart : T {
    // Takes over the description's storage, so a pen's user style or a palette's entries are not
    // copied a second time.
    explicit Apart(T&& d) : T(std::move(d)) {}
};

template <typename T>
std::shared_ptr<const T> Describe(T d = T()) {
    // The count lives in a control block that this constructor allocates apart from the
    // description, and alignas rounds the object's size up to a multiple of 64, so nothing else
    // shares its last line. The deleter remembers Apart<T>, so T needs no virtual destructor when
    // the last owner goes.
    return std::shared_ptr<const Apart<T>>(new Apart<T>(std::move(d)));
}

}  // namespace

// ---- Pens

Pen::Pen() : desc_(Describe<PenDesc>()) {}

Pen Pen::Cosmetic(PenStyle style, ColorRef color) {
    PenDesc d;
    // No pattern can be given here, so User becomes Solid; other styles, Null included, pass
    // through.
    d.style = style == PenStyle::User ? PenStyle::Solid : style;
    d.geometric = false;
    d.width = 1;
    d.color = color;
    return Pen(Describe<PenDesc>(std::move(d)));
}

Pen Pen::Geometric(PenStyle style, int width, ColorRef color,
                   std::span<const std::uint32_t> userStyle) {
    PenDesc d;
    d.style = style;
    d.geometric = true;
    // A width of 0 or below becomes 1.
    d.width = std::clamp(width, 1, kMaxPenWidth);
    d.color = color;
    if (style == PenStyle::User) {
        bool ok = !userStyle.empty() && userStyle.size() <= 16;
        // Sums the even positions, the lengths drawn: {0, 5} would draw nothing and ends up Solid.
        // For an accepted pattern the sum is at most 8 * 65535 = 524280, so it cannot wrap.
        std::uint32_t onTotal = 0;
        for (std::size_t i = 0; ok && i < userStyle.size(); ++i) {
            if (userStyle[i] > 65535) ok = false;
            if (i % 2 == 0) onTotal += userStyle[i];
        }
        if (ok && onTotal > 0) {
            d.userStyle.assign(userStyle.begin(), userStyle.end());
            // An odd count repeats with on and off swapped, as the pattern runs on.
            if (d.userStyle.size() % 2 == 1) {
                // {3, 1, 2} becomes {3, 1, 2, 3, 1, 2}. The copy is needed because insert may
                // reallocate, which would invalidate iterators into the same vector.
                std::vector<std::uint32_t> twice = d.userStyle;
                twice.insert(twice.end(), d.userStyle.begin(), d.userStyle.end());
                d.userStyle = std::move(twice);
            }
        } else {
            // A refused pattern costs only the style: width and colour stay, and userStyle stays
            // empty.
            d.style = PenStyle::Solid;
        }
    }
    return Pen(Describe<PenDesc>(std::move(d)));
}

Pen Pen::Null() {
    PenDesc d;
    d.style = PenStyle::Null;
    return Pen(Describe<PenDesc>(std::move(d)));
}

// ---- Monochrome bitmaps

MonoBitmap::MonoBitmap(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return;
    width_ = width;
    height_ = height;
    // One element per pixel, not packed bits; the sizes are widened before the product so it is
    // not formed in int.
    bits_.assign(std::size_t(width) * std::size_t(height), 0);
}

MonoBitmap MonoBitmap::FromRows(int width, int height, std::span<const std::uint8_t> rows,
                                int strideBytes) {
    // Tested before the sums below: a height of 0 would turn height - 1 into a huge unsigned
    // number.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return {};
    if (strideBytes < (width + 7) / 8) return {};
    // The last row needs no padding: 9 x 2 pixels at a stride of 4 take 4 * 1 + 2 = 6 bytes.
    if (rows.size() < std::size_t(strideBytes) * std::size_t(height - 1) + (width + 7) / 8) {
        return {};
    }
    MonoBitmap m(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* r = rows.data() + std::size_t(y) * std::size_t(strideBytes);
        // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 7 - 2 = 5.
        for (int x = 0; x < width; ++x) m.SetBit(x, y, (r[x >> 3] >> (7 - (x & 7))) & 1);
    }
    return m;
}

MonoBitmap MonoBitmap::Tile8(const std::uint8_t (&rows)[8]) {
    return FromRows(8, 8, std::span<const std::uint8_t>(rows, 8), 1);
}

// ---- Brushes

Brush::Brush() : desc_(Describe<BrushDesc>()) {}

Brush Brush::Solid(ColorRef color) {
    BrushDesc d;
    d.kind = BrushKind::Solid;
    d.color = color;
    return Brush(Describe<BrushDesc>(std::move(d)));
}

Brush Brush::Hatch(HatchStyle style, ColorRef color) {
    BrushDesc d;
    d.kind = BrushKind::Hatch;
    d.color = color;
    d.hatch = style;
    d.pattern = HatchTile(style);
    return Brush(Describe<BrushDesc>(std::move(d)));
}

Brush Brush::Pattern(const MonoBitmap& tile) {
    // An unusable tile gives a brush that paints nothing instead of an error.
    if (tile.Empty() || tile.Width() > 64 || tile.Height() > 64) return Null();
    BrushDesc d;
    d.kind = BrushKind::Pattern;
    d.color = 0;
    d.pattern = tile;
    return Brush(Describe<BrushDesc>(std::move(d)));
}

Brush Brush::Null() {
    BrushDesc d;
    d.kind = BrushKind::Null;
    d.color = 0;
    return Brush(Describe<BrushDesc>(std::move(d)));
}

// Builds one byte per row, leftmost pixel in the top bit as Tile8 reads it. For y = 2, fdiag is
// 0x20 (x = 2) and bdiag 0x04 (x = 5), so DiagCross stores 0x24.
MonoBitmap HatchTile(HatchStyle style) {
    std::uint8_t rows[8] = {};
    for (int y = 0; y < 8; ++y) {
        std::uint8_t vertical = 0x08;                  // column 4
        std::uint8_t horizontal = y == 6 ? 0xFF : 0;   // row 6
        std::uint8_t fdiag = std::uint8_t(0x80 >> y);  // x == y
        std::uint8_t bdiag = std::uint8_t(0x01 << y);  // x + y == 7
        switch (style) {
            case HatchStyle::Horizontal:
                rows[y] = horizontal;
                break;
            case HatchStyle::Vertical:
                rows[y] = vertical;
                break;
            case HatchStyle::FDiagonal:
                rows[y] = fdiag;
                break;
            case HatchStyle::BDiagonal:
                rows[y] = bdiag;
                break;
            case HatchStyle::Cross:
                rows[y] = std::uint8_t(horizontal | vertical);
                break;
            case HatchStyle::DiagCross:
                rows[y] = std::uint8_t(fdiag | bdiag);
                break;
        }
    }
    return MonoBitmap::Tile8(rows);
}

// ---- Palettes

Palette Palette::Create(std::span<const PaletteEntry> entries) {
    Palette p;
    // A refused palette keeps entries_ null, which Resolve answers with 0. One that is accepted
    // has at least one entry, and Resolve relies on that for its fallback.
    if (entries.empty() || entries.size() > std::size_t(kMaxEntries)) return p;
    p.entries_ = Describe<std::vector<PaletteEntry>>(std::vector<PaletteEntry>(entries.begin(), entries.end()));
    return p;
}

ColorRef Palette::Resolve(std::uint16_t index) const {
    if (!entries_) return 0;
    // An index past the end takes entry 0: with 16 entries, index 16 resolves like index 0.
    const PaletteEntry& e = index < entries_->size() ? (*entries_)[index] : (*entries_)[0];
    return Rgb(e.red, e.green, e.blue);
}

// ---- Icons

Icon Icon::Create(const Dib& color, const MonoBitmap& mask, std::vector<std::uint8_t> alpha,
                  Point hotSpot) {
    Icon icon;
    if (!color || mask.Width() != color.Width() || mask.Height() != color.Height()) return icon;
    // Alpha is optional, but when given it must hold exactly one byte per pixel.
    if (!alpha.empty() &&
        alpha.size() != std::size_t(color.Width()) * std::size_t(color.Height())) {
        return icon;
    }
    auto d = std::make_shared<Data>();
    d->color = color;
    d->mask = mask;
    d->alpha = std::move(alpha);
    d->hotSpot = hotSpot;
    icon.data_ = std::move(d);
    return icon;
}

}  // namespace plat
