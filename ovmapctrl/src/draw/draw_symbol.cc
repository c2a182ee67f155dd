// Map symbols written dot by dot into a pixel target or drawn through a device context, the
// route-number shield, and bitmaps and icons centred on a point.
#include "draw_symbol.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "palette.h"
#include "symbol_bitmaps.h"

void RasterCursorReset(RasterCursor* cursor, const DrawTarget* target) {
    *cursor = RasterCursor{};
    cursor->target = target;
    cursor->clipRight = target ? target->width - 1 : -1;
    cursor->clipBottom = target ? target->height - 1 : -1;
    cursor->zoomX = kZoomNormal;
    cursor->zoomY = kZoomNormal;
}

std::int32_t SymbolScaled(std::int32_t side, std::int32_t zoom) { return (zoom * side + 7) / 8; }

namespace {

constexpr int kMaxPlanes = 8;
// The largest scaled side: 255 dots at zoom 16.
constexpr int kMaxScaled = 512;

// For every scaled dot along one axis, the source dots it takes: first and count.
struct AxisMap {
    std::int32_t size = 0;  // scaled
    // Entries 0 to size - 1 are written by Build; the rest are never read.
    std::array<std::int16_t, kMaxScaled> first;
    std::array<std::int16_t, kMaxScaled> count;

    void Build(std::int32_t side, std::int32_t zoom) {
        size = SymbolScaled(side, zoom);
        for (std::int32_t k = 0; k < size; ++k) {
            if (zoom >= kZoomNormal) {
                first[k] = std::int16_t(k * 8 / zoom);
                count[k] = 1;
            } else {
                std::int32_t c = (k * 8 + zoom - 1) / zoom;
                std::int32_t n = 0;
                while (c + n < side && (c + n) * zoom / 8 == k) ++n;
                first[k] = std::int16_t(c);
                count[k] = std::int16_t(n);
            }
        }
    }
};

struct Placement {
    std::int32_t x, y;  // top-left, relative to the cursor's origin
    AxisMap cols, rows;
};

// Scales and places the symbol; false when nothing is to be drawn.
bool Place(const RasterCursor* cursor, std::uint32_t flags, std::int32_t x, std::int32_t y,
           const std::uint8_t* bitmap, Placement* p) {
    if (cursor == nullptr || bitmap == nullptr) return false;
    std::int32_t zx = cursor->zoomX, zy = cursor->zoomY;
    if (zx < 1 || zx > 16 || zy < 1 || zy > 16) return false;
    std::int32_t width = bitmap[1], height = bitmap[2];
    if (bitmap[0] == 0 || width == 0 || height == 0) return false;
    p->cols.Build(width, zx);
    p->rows.Build(height, zy);
    std::int32_t w = p->cols.size, h = p->rows.size;
    if (flags & kBlitCentreX) {
        x -= w / 2;
    } else if (flags & kBlitRight) {
        x -= w;
    }
    if (flags & kBlitCentreY) {
        y -= h / 2;
    } else if (flags & kBlitBottom) {
        y -= h;
    }
    if (x + w - 1 < cursor->clipLeft || x > cursor->clipRight || y + h - 1 < cursor->clipTop ||
        y > cursor->clipBottom) {
        return false;
    }
    p->x = x;
    p->y = y;
    return true;
}

// Calls plot(plane, x, y) for every set dot of the scaled symbol inside the clip, x and y
// relative to the cursor's origin; planes whose colour is -1 are left out.
template <typename Plot>
void ForEachDot(const RasterCursor* cursor, const Placement& p, const std::int32_t* colours,
                const std::uint8_t* bitmap, Plot plot) {
    const int planes = bitmap[0] < kMaxPlanes ? bitmap[0] : kMaxPlanes;
    const std::int32_t width = bitmap[1], height = bitmap[2];
    const std::int32_t stride = (width + 7) / 8;
    std::array<std::uint8_t, kMaxScaled> row{};  // the source dots of one scaled row
    for (int plane = 0; plane < planes; ++plane) {
        if (colours == nullptr || colours[plane] == -1) continue;
        const std::uint8_t* bits = bitmap + 3 + std::size_t(plane) * std::size_t(height * stride);
        for (std::int32_t j = 0; j < p.rows.size; ++j) {
            std::int32_t y = p.y + j;
            if (y < cursor->clipTop || y > cursor->clipBottom) continue;
            // The source row, or the rows that fall on this one, as one row of dots.
            for (std::int32_t c = 0; c < width; ++c) row[std::size_t(c)] = 0;
            for (std::int32_t r = p.rows.first[j], n = 0; n < p.rows.count[j]; ++r, ++n) {
                const std::uint8_t* src = bits + std::size_t(r * stride);
                for (std::int32_t c = 0; c < width; ++c) {
                    row[std::size_t(c)] |= (src[c >> 3] >> (7 - (c & 7))) & 1;
                }
            }
            for (std::int32_t k = 0; k < p.cols.size; ++k) {
                std::int32_t x = p.x + k;
                if (x < cursor->clipLeft || x > cursor->clipRight) continue;
                bool set = false;
                for (std::int32_t c = p.cols.first[k], n = 0; n < p.cols.count[k]; ++c, ++n) {
                    set |= row[std::size_t(c)] != 0;
                }
                if (set) plot(plane, x, y);
            }
        }
    }
}

}  // namespace

namespace {

plat::Dc* g_keepDc = nullptr;  // the frame that symbol blits into g_keepPixels are kept in
plat::Dib g_keepPixels;

// Writes the placed symbol's dots into the pixels, within rows [top, bottom) of the target.
bool WriteDots(const RasterCursor& cursor, const Placement& p, const std::int32_t* planeColours,
               const std::uint8_t* bitmap, plat::Dib& pixels, std::int32_t tw, std::int32_t th, std::int32_t top,
               std::int32_t bottom) {
    std::uint32_t* row = nullptr;
    std::int64_t rowY = -1;
    bool wrote = false;
    th = std::min(th, bottom);
    ForEachDot(&cursor, p, planeColours, bitmap, [&](int plane, std::int32_t dx, std::int32_t dy) {
        std::int64_t tx = std::int64_t(cursor.originX) + dx;
        std::int64_t ty = std::int64_t(cursor.originY) + dy;
        if (tx < 0 || ty < top || tx >= tw || ty >= th) return;
        if (ty != rowY) {
            row = pixels.Row(int(ty));
            rowY = ty;
        }
        row[tx] = std::uint32_t(planeColours[plane]) & 0x00FFFFFFu;
        wrote = true;
    });
    return wrote;
}

// A symbol kept in a frame: everything its dots need, copied.
struct KeptSymbol {
    RasterCursor cursor;
    Placement placement;
    std::array<std::int32_t, kMaxPlanes> colours;
    std::vector<std::uint8_t> bitmap;
    plat::Dib pixels;
    std::int32_t tw, th;
};

// The places of the symbols kept in the frame being drawn, used again frame after frame: once
// the first frames are drawn, keeping a symbol makes nothing and frees nothing. A frame begins
// only once the last one is drawn (each ends before its pass returns), so its places are free.
std::deque<KeptSymbol> g_kept;
std::size_t g_keptUsed = 0;

// The part of an axis map that is used.
void CopyUsed(const AxisMap& from, AxisMap& to) {
    to.size = from.size;
    const auto n = std::size_t(std::clamp(from.size, 0, kMaxScaled));
    std::copy_n(from.first.begin(), n, to.first.begin());
    std::copy_n(from.count.begin(), n, to.count.begin());
}

}  // namespace

void SymbolBlitKeepIn(plat::Dc* dc, const plat::Dib& pixels) {
    g_keepDc = dc;
    g_keepPixels = dc ? pixels : plat::Dib{};
    if (dc) g_keptUsed = 0;
}

void SymbolBlit(const RasterCursor* cursor, std::uint32_t flags, std::int32_t x, std::int32_t y,
                const std::int32_t* planeColours, const std::uint8_t* bitmap) {
    Placement p;
    if (!Place(cursor, flags, x, y, bitmap, &p)) return;
    const DrawTarget* t = cursor->target;
    if (t == nullptr || !t->pixels) return;
    const std::int32_t tw = std::min(t->width, t->pixels.Width());
    const std::int32_t th = std::min(t->height, t->pixels.Height());
    if (g_keepDc != nullptr && g_keepDc->InFrame() && t->pixels.SameAs(g_keepPixels)) {
        if (g_keptUsed == g_kept.size()) g_kept.emplace_back();
        KeptSymbol* kept = &g_kept[g_keptUsed++];
        kept->cursor = *cursor;
        kept->cursor.target = nullptr;
        kept->placement.x = p.x;
        kept->placement.y = p.y;
        CopyUsed(p.cols, kept->placement.cols);
        CopyUsed(p.rows, kept->placement.rows);
        const int planes = bitmap[0] < kMaxPlanes ? bitmap[0] : kMaxPlanes;
        kept->colours.fill(-1);
        for (int i = 0; i < planes && planeColours != nullptr; ++i) kept->colours[std::size_t(i)] = planeColours[i];
        const std::size_t size = 3 + std::size_t(bitmap[0]) * std::size_t(bitmap[2]) * std::size_t((bitmap[1] + 7) / 8);
        kept->bitmap.assign(bitmap, bitmap + size);
        kept->pixels = t->pixels;
        kept->tw = tw;
        kept->th = th;
        g_keepDc->DrawPixels([kept](int top, int bottom) {
            // Bands that the symbol's rows miss have nothing to do.
            const std::int64_t first = std::int64_t(kept->cursor.originY) + kept->placement.y;
            if (first >= bottom || first + kept->placement.rows.size <= top) return;
            WriteDots(kept->cursor, kept->placement, kept->colours.data(), kept->bitmap.data(), kept->pixels,
                      kept->tw, kept->th, top, bottom);
        });
        return;
    }
    plat::Dib pixels = t->pixels;
    if (WriteDots(*cursor, p, planeColours, bitmap, pixels, tw, th, 0, th)) pixels.MarkChanged();
}

void SymbolBlitToDC(plat::Dc& dc, const RasterCursor* cursor, std::uint32_t flags, std::int32_t x,
                    std::int32_t y, const std::int32_t* planeColours, const std::uint8_t* bitmap) {
    Placement p;
    if (!Place(cursor, flags, x, y, bitmap, &p)) return;
    plat::Pen old = dc.SelectPen(plat::Pen::Null());
    int selected = -1;
    ForEachDot(cursor, p, planeColours, bitmap, [&](int plane, std::int32_t dx, std::int32_t dy) {
        if (plane != selected) {
            dc.SelectPen(plat::Pen::Cosmetic(plat::PenStyle::Solid,
                                             plat::ColorRef(std::uint32_t(planeColours[plane]))));
            selected = plane;
        }
        plat::Point at{cursor->originX + dx, cursor->originY + dy};
        dc.MoveTo(at);
        dc.LineTo(plat::Point{at.x + 1, at.y});
    });
    dc.SelectPen(old);
}

void DrawRouteShieldAt(RasterCursor* cursor, std::int32_t zoom, std::int32_t x, std::int32_t y,
                       std::int32_t count, const std::int32_t* digits) {
    if (cursor == nullptr || digits == nullptr || count < 1 || count > 3) return;
    for (std::int32_t i = 0; i < count; ++i) {
        if (digits[i] < 0 || digits[i] > 9) return;
    }
    auto at = [zoom](std::int32_t v) { return v * zoom / kZoomNormal; };
    const std::int32_t white = std::int32_t(PaletteRgb(216));
    const std::int32_t shield[2] = {std::int32_t(PaletteRgb(16)), white};
    const std::int32_t digit[1] = {white};
    const std::int32_t zx = cursor->zoomX, zy = cursor->zoomY;
    cursor->zoomX = cursor->zoomY = zoom;
    SymbolBlit(cursor, 0, x + at(-10), y + at(-7), shield, kRouteShieldBitmap);
    const std::int32_t first = count == 1 ? -2 : count == 2 ? -6 : -8;
    const std::int32_t step = count == 2 ? 8 : 6;
    for (std::int32_t i = 0; i < count; ++i) {
        SymbolBlit(cursor, 0, x + at(first + i * step), y + at(-3), digit,
                   kRouteDigitBitmaps[digits[i]]);
    }
    cursor->zoomX = zx;
    cursor->zoomY = zy;
}

void DrawBitmapOn(plat::Dc& dc, std::int32_t w, std::int32_t h, std::int32_t colour, std::int32_t x,
                  std::int32_t y, const plat::Dib& bitmap) {
    if (!bitmap) return;
    const int left = x - w / 2, top = y - h / 2;
    if (colour == -1) {
        dc.StretchDib(left, top, w, h, bitmap, 0, 0, bitmap.Width(), bitmap.Height(),
                      plat::Rop::SrcCopy);
        return;
    }
    plat::Brush old = dc.SelectBrush(plat::Brush::Solid(plat::ColorRef(std::uint32_t(colour))));
    dc.StretchDib(left, top, w, h, bitmap, 0, 0, bitmap.Width(), bitmap.Height(),
                  plat::Rop::PSDPxax);
    dc.SelectBrush(old);
}

void DrawIconOn(plat::Dc& dc, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y,
                const plat::Icon& icon) {
    if (!icon) return;
    dc.DrawIcon(x - w / 2, y - h / 2, icon, w, h);
}
