// The drawing surface of a map: creating, resizing and freeing its bitmaps and tiles, moving the
// form start, the saved base image, the copy to a window or device context with the tiles and
// the drag outline, the drag preview and the print copy.
#include "map_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "draw_pen.h"
#include "map_instance.h"
#include "map_widget.h"

namespace {

// The size of a tile's own bitmap in dots; MakeTiles reads the table by tile number, so its rows
// must stay in that order.
struct TileSpec {
    std::int32_t width;
    std::int32_t height;
};
constexpr TileSpec kTileSpecs[kMapTiles] = {{32, 32}, {156, 24}, {156, 20}};

// The grey of the drag preview where the image has moved away.
constexpr plat::ColorRef kPreviewGrey = 0xC0C0C0;

// The target and the cursor are emptied with the bitmaps, so neither still points at freed pixels.
// Form size, window and tiles stay, which lets MapSurfaceResize make new bitmaps later; until then
// MapSurfaceReady returns 0.
void FreeBitmaps(MapSurface* s) {
    s->base.reset();
    s->dc.reset();
    s->printDc.reset();
    s->bitmap = plat::Dib{};
    s->printBitmap = plat::Dib{};
    s->target = DrawTarget{};
    RasterCursorReset(&s->cursor, nullptr);
    s->bitmapWidth = 0;
    s->bitmapHeight = 0;
}

// The main bitmap with its context and the base image, both cleared; false (and nothing made)
// when either cannot be made. The print bitmap is made when it is first needed (PrintBitmap).
bool MakeBitmaps(MapSurface* s, std::int32_t width, std::int32_t height) {
    // The old set goes first, so a failure further down leaves the surface without bitmaps rather
    // than with ones of the old size.
    FreeBitmaps(s);
    plat::Dib main = plat::Dib::Create(width, height);
    if (!main) return false;
    // One 32-bit pixel per dot, zeroed by the trailing parentheses. Both sides are widened before
    // the product, which could otherwise overflow 32 bits.
    std::unique_ptr<std::uint32_t[]> base(
        new (std::nothrow) std::uint32_t[std::size_t(width) * std::size_t(height)]());
    if (!base) return false;
    s->dc = plat::Dc::CreateMemory(main);
    if (!s->dc) {
        FreeBitmaps(s);
        return false;
    }
    s->bitmap = main;
    s->base = std::move(base);
    s->target = DrawTarget{main, s->base.get(), width, height};
    // The target must be filled in before the cursor is reset on it.
    RasterCursorReset(&s->cursor, &s->target);
    s->bitmapWidth = width;
    s->bitmapHeight = height;
    return true;
}

// The print bitmap's context, made cleared at the main bitmap's size when the surface has none
// yet: a view that is never printed or saved keeps no second bitmap. Once made, it stays until
// the bitmaps are remade or freed, so that it keeps the last copy. None without bitmaps or when
// it cannot be made.
plat::Dc* PrintBitmap(MapSurface* s) {
    if (!MapSurfaceReady(s)) return nullptr;
    if (s->printDc) return s->printDc.get();
    plat::Dib print = plat::Dib::Create(s->bitmapWidth, s->bitmapHeight);
    if (!print) return nullptr;
    std::unique_ptr<plat::Dc> dc = plat::Dc::CreateMemory(print);
    if (!dc) return nullptr;
    // Stored after both steps have succeeded, so a failure leaves no context behind and the next
    // call tries again.
    s->printBitmap = print;
    s->printDc = std::move(dc);
    return s->printDc.get();
}

// Frees the pixels but keeps places, shown flags and pinned state.
void FreeTiles(MapSurface* s) {
    for (MapTile& t : s->tiles) {
        t.dc.reset();
        t.bitmap = plat::Dib{};
        t.target = DrawTarget{};
        RasterCursorReset(&t.cursor, nullptr);
    }
}

// Makes the tiles' bitmaps and gives them their starting places, for which the form size must
// already be set. On false some tiles may exist; MapSurfaceCreate then frees them through
// MapSurfaceFree. A resize does not come here, so tile images outlive it.
bool MakeTiles(MapSurface* s) {
    for (int i = 0; i < kMapTiles; ++i) {
        MapTile& t = s->tiles[i];
        t.width = kTileSpecs[i].width;
        t.height = kTileSpecs[i].height;
        t.bitmap = plat::Dib::Create(t.width, t.height);
        if (!t.bitmap) return false;
        t.dc = plat::Dc::CreateMemory(t.bitmap);
        if (!t.dc) return false;
        // A tile has no base image, hence the null.
        t.target = DrawTarget{t.bitmap, nullptr, t.width, t.height};
        RasterCursorReset(&t.cursor, &t.target);
        t.colourIndex = 0;
        t.pinned = 0;
    }
    // rightOffset runs from the form's right edge back to the tile's left edge. With formWidth - 4
    // the direction mark starts 4 dots from the left; with 159 a tile 156 dots wide ends 3 dots
    // short of the right edge.
    MapTile* t = s->tiles;
    t[kTileDirection].rightOffset = s->formWidth - 4;
    t[kTileDirection].top = 4;
    t[kTileDirection].shown = 1;
    t[kTileScaleBar].rightOffset = 159;
    t[kTileScaleBar].top = s->formHeight - 30;
    t[kTileScaleBar].shown = 1;
    t[kTileTraffic].rightOffset = 159;
    t[kTileTraffic].top = 4;
    t[kTileTraffic].shown = 0;
    return true;
}

// Keeps the direction mark's left edge and the scale bar's distance from the bottom when the
// form changes size; a tile that would come closer than 4 dots to the far edge is pinned there
// and returns to its place when the form grows again.
void RepositionTiles(MapSurface* s, std::int32_t ow, std::int32_t oh, std::int32_t nw,
                     std::int32_t nh) {
    // The place and form size from before the first pinning are kept through further shrinking, as
    // the way back is reckoned from them.
    auto pin = [&](MapTile& t) {
        if (t.pinned) return;
        t.savedRightOffset = t.rightOffset;
        t.savedTop = t.top;
        t.savedFormWidth = ow;
        t.savedFormHeight = oh;
        t.pinned = 1;
    };
    MapTile& dir = s->tiles[kTileDirection];
    // Example: in a form 640 wide the mark has offset 636. At width 5 it would get 636 - 635 = 1,
    // so it is pinned at 4. At width 300 the saved values give 636 - 340 = 296, again 4 dots from
    // the left; counting from the pinned 4 would give 299. The traffic tile needs no such step,
    // since its offsets from the right and top edges do not depend on the form size.
    std::int32_t r =
        dir.pinned ? dir.savedRightOffset + (nw - dir.savedFormWidth) : dir.rightOffset + (nw - ow);
    if (r >= 4) {
        dir.rightOffset = r;
        dir.pinned = 0;
    } else {
        pin(dir);
        dir.rightOffset = 4;
    }
    MapTile& bar = s->tiles[kTileScaleBar];
    // The same for the height: a top of 450 in a form 480 high becomes 170 at height 200, still 30
    // dots above the bottom.
    std::int32_t t = bar.pinned ? bar.savedTop + (nh - bar.savedFormHeight) : bar.top + (nh - oh);
    if (t >= 4) {
        bar.top = t;
        bar.pinned = 0;
    } else {
        pin(bar);
        bar.top = 4;
    }
}

// The form in window coordinates; right and bottom lie one past the last dot.
plat::Rect FormRect(const MapSurface* s) {
    return plat::Rect{s->formLeft, s->formTop, s->formLeft + s->formWidth,
                      s->formTop + s->formHeight};
}

// Copies the shown tiles to their places and cuts them out of the context's clip.
void CopyTiles(MapSurface* s, plat::Dc* dc) {
    // Tiles go out before the map, and cutting them from the clip keeps the map copied afterwards
    // from painting over them. The cuts remain on return, so the caller has to deal with the clip.
    for (MapTile& t : s->tiles) {
        if (!t.shown || !t.dc) continue;
        const auto [x, y] = MapTileWindowCorner(s, t);
        dc->BitBlt(x, y, t.width, t.height, *t.dc, 0, 0, plat::Rop::SrcCopy);
        dc->ExcludeClipRect(plat::Rect{x, y, x + t.width, y + t.height});
    }
}

// One copy of the surface to a window, a host's context or the print bitmap, in the same window
// coordinates for all. Does nothing with a null context or without bitmaps, so callers may pass on
// a failed PrintBitmap.
void CopyToDc(MapSurface* s, plat::Dc* dc) {
    if (dc == nullptr || !MapSurfaceReady(s)) return;
    // A hidden map is blanked in the bitmap itself, so showing it again takes a redraw or a base
    // restore; the saved base image is not touched.
    if (!s->visible) s->bitmap.Fill(0);
    ClipScope keep(*dc);
    dc->IntersectClipRect(FormRect(s));
    if (s->visible) CopyTiles(s, dc);
    dc->BitBlt(s->formLeft, s->formTop, s->formWidth, s->formHeight, *s->dc, s->windowOrigin.x,
               s->windowOrigin.y, plat::Rop::SrcCopy);
    MapDragOutline& o = s->dragOutline;
    // An outline is drawn in one copy and then dropped. The clip still has the tiles cut out, so
    // it passes behind them.
    if (o.pending) {
        // Surface coordinates -> form coordinates -> window coordinates.
        const std::int32_t x = o.x - s->windowOrigin.x + s->formLeft;
        const std::int32_t y = o.y - s->windowOrigin.y + s->formTop;
        // The fifth point repeats the first to close the box.
        const plat::Point box[5] = {
            {x, y}, {x + o.width, y}, {x + o.width, y + o.height}, {x, y + o.height}, {x, y}};
        plat::Pen old = dc->SelectPen(
            plat::Pen::Cosmetic(plat::PenStyle::Solid, plat::ColorRef(std::uint32_t(o.colour))));
        dc->Polyline(box);
        dc->SelectPen(old);
        o.pending = 0;
    }
}

}  // namespace

// Example: form left 10, form width 640 and offset 159 put the tile's left edge at 10 + 640 - 159
// = 491.
MapDot MapTileWindowCorner(const MapSurface* surface, const MapTile& tile) {
    return MapDot{surface->formLeft + surface->formWidth - tile.rightOffset,
                  surface->formTop + tile.top};
}

// Takes the window's client area as the form. On failure everything made so far is freed and 0
// returned.
int MapSurfaceCreate(plat::HWND window, MapSurface* surface) {
    plat::Rect client{};
    if (!plat::GetClientRect(window, &client)) return 0;
    surface->formLeft = client.left;
    surface->formTop = client.top;
    surface->formRight = client.right;
    surface->formBottom = client.bottom;
    surface->formWidth = client.right - client.left;
    surface->formHeight = client.bottom - client.top;
    // Sized from the right and bottom edges, not from width and height: the form start can later
    // move back towards 0 without new bitmaps.
    if (!MakeBitmaps(surface, MapSurfaceBitmapWidth(surface->formRight),
                     MapSurfaceBitmapHeight(surface->formBottom)) ||
        !MakeTiles(surface)) {
        MapSurfaceFree(surface);
        return 0;
    }
    surface->window = window;
    return 1;
}

// Accepts null and a partly made surface, as MapSurfaceCreate leaves one when a step fails.
void MapSurfaceFree(MapSurface* surface) {
    if (surface == nullptr) return;
    BackPicturesForget(surface);
    FreeTiles(surface);
    FreeBitmaps(surface);
    surface->window = nullptr;
}

MapSurface* MapSurfaceCurrent() {
    MapInstance* inst = MapCurrentInstance();
    return inst ? &inst->surface : nullptr;
}

// Says nothing of the base image or the print bitmap; code that needs those checks them itself.
int MapSurfaceReady(const MapSurface* surface) {
    return surface != nullptr && surface->dc != nullptr && surface->bitmap ? 1 : 0;
}

// Remakes the bitmaps for a new form size with the form start unchanged. The new ones are cleared,
// so the map has to be drawn again. A negative size is refused with the old bitmaps kept.
int MapSurfaceResize(std::int32_t width, std::int32_t height) {
    MapSurface* s = MapSurfaceCurrent();
    if (!s) return 0;
    // The same size still goes on when the bitmaps are gone, so a call after a failed resize can
    // make them anew.
    if (width == s->formWidth && height == s->formHeight && MapSurfaceReady(s)) return 1;
    if (width < 0 || height < 0) return 0;
    // Added in 64 bits, since the form start plus a large width could overflow 32.
    const std::int64_t right = std::int64_t(s->formLeft) + width;
    const std::int64_t bottom = std::int64_t(s->formTop) + height;
    // A form too large for a bitmap loses the old ones too, as a failed MakeBitmaps does; the
    // recorded form size stays the old one in both cases.
    if (right > plat::Dib::kMaxSide || bottom > plat::Dib::kMaxSide) {
        FreeBitmaps(s);
        return 0;
    }
    if (!MakeBitmaps(s, MapSurfaceBitmapWidth(std::int32_t(right)),
                     MapSurfaceBitmapHeight(std::int32_t(bottom)))) {
        return 0;
    }
    // RepositionTiles needs the old size, which the next lines overwrite.
    const std::int32_t ow = s->formWidth, oh = s->formHeight;
    s->formWidth = width;
    s->formHeight = height;
    s->formRight = s->formLeft + width;
    s->formBottom = s->formTop + height;
    RepositionTiles(s, ow, oh, width, height);
    return 1;
}

// Moves the left and top edges while right and bottom stay, so the size changes: a form from 0 to
// 640 started at 100 becomes 540 wide. The bitmaps are not remade. A start on the right or bottom
// edge is accepted and gives an empty form.
int MapSurfaceSetFormStart(std::int32_t x, std::int32_t y) {
    MapSurface* s = MapSurfaceCurrent();
    if (!s) return 0;
    if (x == s->formLeft && y == s->formTop) return 1;
    if (x < 0 || x > s->formRight || y < 0 || y > s->formBottom) return 0;
    const std::int32_t ow = s->formWidth, oh = s->formHeight;
    s->formLeft = x;
    s->formTop = y;
    s->formWidth = s->formRight - x;
    s->formHeight = s->formBottom - y;
    RepositionTiles(s, ow, oh, s->formWidth, s->formHeight);
    return 1;
}

int MapSurfaceGetFormStart(std::int32_t* x, std::int32_t* y) {
    MapSurface* s = MapSurfaceCurrent();
    if (!s) return 0;
    if (x) *x = s->formLeft;
    if (y) *y = s->formTop;
    return 1;
}

int MapSurfaceGetFormSize(std::int32_t* width, std::int32_t* height) {
    MapSurface* s = MapSurfaceCurrent();
    if (!s) return 0;
    if (width) *width = s->formWidth;
    if (height) *height = s->formHeight;
    return 1;
}

// Both pointers must be valid, unlike in the getters above; without a current map they receive 0.
void MapSurfaceTargetSize(std::int32_t* width, std::int32_t* height) {
    MapSurface* s = MapSurfaceCurrent();
    *width = s ? s->target.width : 0;
    *height = s ? s->target.height : 0;
}

// The base image is packed without gaps, and its row 0 is the bottom row of the picture.
// MapSurfaceRestoreBase relies on the same layout.
void MapSurfaceSaveBase() {
    MapSurface* s = MapSurfaceCurrent();
    if (!MapSurfaceReady(s) || !s->base) return;
    const std::int32_t w = s->target.width, h = s->target.height;
    for (std::int32_t r = 0; r < h; ++r) {
        std::memcpy(s->base.get() + std::size_t(r) * std::size_t(w), s->bitmap.BottomUpRow(r),
                    std::size_t(w) * 4);
    }
}

void MapSurfaceSaveBaseInFrame() {
    MapSurface* s = MapSurfaceCurrent();
    if (!MapSurfaceReady(s) || !s->base) return;
    // Outside a frame the pixels are copied directly; inside one the copy goes through the
    // context's DrawPixels.
    if (!s->dc || !s->dc->InFrame()) {
        MapSurfaceSaveBase();
        return;
    }
    const std::int32_t w = s->target.width, h = s->target.height;
    plat::Dib bitmap = s->bitmap;
    std::uint32_t* base = s->base.get();
    // The callback gets a range of top-down rows, and separate ranges write separate base rows. It
    // holds the plain base pointer, so the base image must not be freed before it has run.
    s->dc->DrawPixels([bitmap, base, w, h](int top, int bottom) {
        // Base row r (bottom-up) is bitmap row height - 1 - r.
        const std::int32_t last = bitmap.Height() - 1;
        const plat::Dib& from = bitmap;
        for (int y = top; y < bottom; ++y) {
            // With a height of 100, bitmap row 0 goes to base row 99.
            const std::int32_t r = last - y;
            if (r < 0 || r >= h) continue;
            std::memcpy(base + std::size_t(r) * std::size_t(w), from.Row(y), std::size_t(w) * 4);
        }
    });
}

void MapSurfaceRestoreBase() {
    MapSurface* s = MapSurfaceCurrent();
    if (!MapSurfaceReady(s) || !s->base) return;
    const std::int32_t w = s->target.width, h = s->target.height;
    for (std::int32_t r = 0; r < h; ++r) {
        std::memcpy(s->bitmap.BottomUpRow(r), s->base.get() + std::size_t(r) * std::size_t(w),
                    std::size_t(w) * 4);
    }
    // The rows were written straight into memory, not through the context, so the bitmap has to be
    // told.
    s->bitmap.MarkChanged();
}

// Takes effect at the next copy; nothing is drawn here.
void MapSurfaceSetVisible(std::int32_t flag) {
    if (MapSurface* s = MapSurfaceCurrent()) s->visible = flag;
}

void MapSurfaceSetWindowOrigin(std::int32_t x, std::int32_t y) {
    if (MapSurface* s = MapSurfaceCurrent()) s->windowOrigin = MapDot{x, y};
}

// Unlike MapSurfaceDrawTo, this leaves the print copy as it is.
void MapSurfaceCopyTo(plat::Dc* dc) { CopyToDc(MapSurfaceCurrent(), dc); }

void MapSurfacePresent() {
    MapSurface* s = MapSurfaceCurrent();
    if (!MapSurfaceReady(s)) return;
    plat::Dc* dc = plat::GetDC(s->window);
    if (dc == nullptr) return;
    MapSurfaceDrawTo(dc);
    plat::ReleaseDC(s->window, dc);
}

// The window copy comes first and uses up a pending drag outline, so the print copy made after it
// does not show the outline.
void MapSurfaceDrawTo(plat::Dc* dc) {
    MapSurface* s = MapSurfaceCurrent();
    if (!MapSurfaceReady(s) || dc == nullptr) return;
    CopyToDc(s, dc);
    if (s->printCopy) CopyToDc(s, PrintBitmap(s));
}

// Marks the whole window for painting without erasing its background first.
void MapSurfaceInvalidate() {
    if (MapSurface* s = MapSurfaceCurrent()) plat::InvalidateRect(s->window, nullptr, false);
}

// Shows the drawn image shifted by the drag, with grey where it has moved away, without redrawing
// the map. Example: a form of 640 by 480 at 0, 0 dragged 30 right and 20 down gives dx -30 and dy
// -20; grey covers the left 30 columns and, beside them, the top 20 rows, and 610 by 460 dots are
// copied to 30, 20.
void MapSurfaceDragPreview() {
    MapSurface* s = MapSurfaceCurrent();
    if (!MapSurfaceReady(s)) return;
    plat::Dc* dc = plat::GetDC(s->window);
    if (dc == nullptr) return;
    dc->IntersectClipRect(FormRect(s));
    // The tiles keep their places while the map moves beneath them.
    if (s->visible) CopyTiles(s, dc);

    // The pointer's way is taken wide and clamped to the form, so a drag between far points
    // shows a grey form instead of a wrapped short move.
    const auto dx = std::int32_t(std::clamp<std::int64_t>(
        std::int64_t(s->dragStart.x) - s->dragNow.x, -s->formWidth, s->formWidth));
    const auto dy = std::int32_t(std::clamp<std::int64_t>(
        std::int64_t(s->dragStart.y) - s->dragNow.y, -s->formHeight, s->formHeight));
    // The part of the image still inside the form; 0 once the drag spans the whole form.
    const std::int32_t w = s->formWidth - std::abs(dx), h = s->formHeight - std::abs(dy);
    plat::Pen oldPen = dc->SelectPen(plat::Pen::Cosmetic(plat::PenStyle::Solid, kPreviewGrey));
    plat::Brush oldBrush = dc->SelectBrush(plat::Brush::Solid(kPreviewGrey));
    // The pen draws a rectangle's edge and the brush its inside, so both are grey. Empty strips
    // are skipped.
    auto strip = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        if (r > l && b > t) dc->Rectangle(plat::Rect{l, t, r, b});
    };
    std::int32_t x, sx;
    if (dx <= 0) {
        strip(s->formLeft, s->formTop, s->formLeft - dx, s->formBottom);
        x = s->formLeft - dx;
        sx = 0;
    } else {
        // Dragged left: the grey is on the right, and the copy starts dx columns into the image.
        strip(s->formRight - dx, s->formTop, s->formRight, s->formBottom);
        x = s->formLeft;
        sx = dx;
    }
    std::int32_t y, sy;
    if (dy <= 0) {
        // Runs from x to x + w, because the side strip already covers the full height.
        strip(x, s->formTop, x + w, s->formTop - dy);
        y = s->formTop - dy;
        sy = 0;
    } else {
        strip(x, s->formBottom - dy, x + w, s->formBottom);
        y = s->formTop;
        sy = dy;
    }
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
    if (!s->visible) s->bitmap.Fill(0);
    if (w > 0 && h > 0) {
        dc->BitBlt(x, y, w, h, *s->dc, s->windowOrigin.x + sx, s->windowOrigin.y + sy,
                   plat::Rop::SrcCopy);
    }
    plat::ReleaseDC(s->window, dc);
}

// Takes surface coordinates. There is room for one outline, so a new one replaces one not yet
// drawn.
void MapSurfaceSetDragOutline(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, std::int32_t colour) {
    MapSurface* s = MapSurfaceCurrent();
    if (!s) return;
    s->dragOutline = MapDragOutline{1, x, y, width, height, colour};
}

// Switching it off keeps an existing print bitmap and its last copy.
void MapSurfaceSetPrintCopy(std::int32_t flag) {
    if (MapSurface* s = MapSurfaceCurrent()) s->printCopy = flag;
}

// The place and size are filled in even when the context cannot be made and null is returned. The
// surface owns the context, and remaking or freeing the bitmaps ends it, so it should be fetched
// again after a resize.
plat::Dc* MapSurfacePrintContext(std::int32_t* left, std::int32_t* top, std::int32_t* width,
                                 std::int32_t* height) {
    MapSurface* s = MapSurfaceCurrent();
    if (!s) return nullptr;
    if (left) *left = s->formLeft;
    if (top) *top = s->formTop;
    if (width) *width = s->formWidth;
    if (height) *height = s->formHeight;
    return PrintBitmap(s);
}
