/*
 * Keeps the form's edges, its width and height and the derived bitmap size in step.
 * MapSurfaceCreate fills a given surface from the window's client area; the operations on the
 * current map's surface do nothing, or report 0, without one. Resizing holds the top-left corner,
 * while a new form start holds the right and bottom edges.
 */
#include "map_surface.h"

#include "map_instance.h"

namespace {

// Measured to the form's far edges, not from its width: right 900 gives 1055, rounded down to
// 1052, and bottom 600 gives 812.
void SizeBitmaps(MapSurface* s) {
    s->bitmapWidth = (s->formRight + 155) & ~3;
    s->bitmapHeight = s->formBottom + 212;
}

MapSurface* Current() {
    MapInstance* inst = MapCurrentInstance();
    return inst ? &inst->surface : nullptr;
}

}  // namespace

int MapSurfaceCreate(plat::HWND window, MapSurface* surface) {
    plat::Rect client{};
    if (!plat::GetClientRect(window, &client)) return 0;
    surface->formLeft = client.left;
    surface->formTop = client.top;
    surface->formRight = client.right;
    surface->formBottom = client.bottom;
    surface->formWidth = client.right - client.left;
    surface->formHeight = client.bottom - client.top;
    SizeBitmaps(surface);
    surface->window = window;
    return 1;
}

void MapSurfaceFree(MapSurface* surface) { surface->window = nullptr; }

int MapSurfaceResize(std::int32_t width, std::int32_t height) {
    MapSurface* s = Current();
    if (!s) return 0;
    if (width == s->formWidth && height == s->formHeight) return 1;
    // Checked before any field is written, so a refused size leaves the form as it was.
    if (width < 0 || height < 0 || width > plat::kMaxWindowSide ||
        height > plat::kMaxWindowSide) {
        return 0;
    }
    s->formWidth = width;
    s->formHeight = height;
    s->formRight = s->formLeft + width;
    s->formBottom = s->formTop + height;
    SizeBitmaps(s);
    return 1;
}

// The bitmap size depends on the right and bottom edges alone, so it stays valid here. With right
// 900, a start of 300 gives width 600, and 900 itself gives 0.
int MapSurfaceSetFormStart(std::int32_t x, std::int32_t y) {
    MapSurface* s = Current();
    if (!s) return 0;
    if (x == s->formLeft && y == s->formTop) return 1;
    if (x < 0 || x > s->formRight || y < 0 || y > s->formBottom) return 0;
    s->formLeft = x;
    s->formTop = y;
    s->formWidth = s->formRight - x;
    s->formHeight = s->formBottom - y;
    return 1;
}

int MapSurfaceGetFormStart(std::int32_t* x, std::int32_t* y) {
    MapSurface* s = Current();
    if (!s) return 0;
    if (x) *x = s->formLeft;
    if (y) *y = s->formTop;
    return 1;
}

int MapSurfaceGetFormSize(std::int32_t* width, std::int32_t* height) {
    MapSurface* s = Current();
    if (!s) return 0;
    if (width) *width = s->formWidth;
    if (height) *height = s->formHeight;
    return 1;
}

// Unlike the form getters, writes zeros without a current map and needs both pointers non-null.
void MapSurfaceTargetSize(std::int32_t* width, std::int32_t* height) {
    MapSurface* s = Current();
    *width = s ? s->bitmapWidth : 0;
    *height = s ? s->bitmapHeight : 0;
}

void MapSurfaceSetVisible(std::int32_t flag) {
    if (MapSurface* s = Current()) s->visible = flag;
}

void MapSurfaceSetWindowOrigin(std::int32_t x, std::int32_t y) {
    if (MapSurface* s = Current()) s->windowOrigin = MapDot{x, y};
}

void MapSurfaceSetPrintCopy(std::int32_t flag) {
    if (MapSurface* s = Current()) s->printCopy = flag;
}

void MapSurfaceInvalidate() {
    if (MapSurface* s = Current()) plat::InvalidateRect(s->window, nullptr, false);
}
