// The on-map widgets: the tiles (direction mark, scale bar, traffic time caption) and their
// vector list, the widget drag in window points, the home mark, the mesh grid and mesh-code
// labels, the distance rings, and the hooks the pipeline runs them through.
#include "map_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "draw_pass.h"
#include "draw_pen.h"
#include "fig_draw.h"
#include "fig_geometry.h"
#include "fig_store.h"
#include "geodata/geometry.h"
#include "geodata/mesh.h"
#include "map_instance.h"
#include "map_pipeline.h"
#include "ovmapctrl/figure.h"
#include "mesh_cache.h"
#include "palette.h"
#include "pin_bitmaps.h"
#include "platform/picture.h"
#include "platform/text.h"
#include "style_convert.h"
#include "style_templates.h"
#include "symbol_bitmaps.h"
#include "widget_bitmaps.h"

namespace {

// ---- the tiles ----

// The part of each background picture copied into its tile.
constexpr int kDirectionCopyWidth = 33;
constexpr int kDirectionCopyHeight = 32;
constexpr int kScaleBarCopyWidth = 155;
constexpr int kScaleBarCopyHeight = 24;
constexpr int kTrafficCopyWidth = 155;
constexpr int kTrafficCopyHeight = 20;

// The arrow of the direction mark about the tile's centre, pointing up at direction 0.
constexpr int kArrowPoints = 14;
constexpr std::int16_t kArrow[kArrowPoints][2] = {
    {2, 2},   {12, 2},  {12, 4},  {2, 4},   {2, 13},   {-3, 13},  {-3, 4},
    {-13, 4}, {-13, 2}, {-3, 2},  {-3, -2}, {-13, -2}, {2, -14}, {2, 2},
};
constexpr int kTileCentre = 16;
constexpr std::uint16_t kArrowColour = 216;  // white

MapTile* Tile(int tile) {
    MapSurface* s = MapSurfaceCurrent();
    if (s == nullptr || tile < 0 || tile >= kMapTiles || !s->tiles[tile].dc) return nullptr;
    return &s->tiles[tile];
}

// A picture kept as a BMP file in the library's data.
plat::Dib ReadPicture(const std::uint8_t* bytes, std::size_t size) {
    return plat::ReadBmp(std::span<const std::uint8_t>(bytes, size));
}

void CopyPicture(MapTile* t, const plat::Dib& picture, int w, int h) {
    t->dc->StretchDib(0, 0, w, h, picture, 0, 0, w, h, plat::Rop::SrcCopy);
}

// The font of the tile texts: "ＭＳ ゴシック", 11 dots, Shift-JIS.
plat::Font TileFont(std::int32_t weight) {
    plat::LogFont lf{};
    lf.height = -11;
    lf.weight = weight;
    lf.charSet = 128;
    plat::Cp932Copy(lf.faceName, sizeof lf.faceName, plat::Sjis("ＭＳ ゴシック"));
    return plat::Font::Create(lf);
}

// ---- the widget drag ----

// The tile's corner for a pointer position during a drag, in window coordinates; wide, so that
// a far pointer is refused by the fit test instead of wrapping into the form.
MapWideDot DragCorner(const MapTile& t, std::int32_t x, std::int32_t y) {
    return MapWideDot{std::int64_t(x) + t.dragOffset.x, std::int64_t(y) + t.dragOffset.y};
}

// Whether the dragged tile lies wholly inside the form at a corner (window coordinates).
bool Fits(const MapSurface* s, const MapTile& t, const MapWideDot& c) {
    return c.x >= s->formLeft && c.y >= s->formTop &&
           c.x + t.dragWidth <= std::int64_t(s->formLeft) + s->formWidth &&
           c.y + t.dragHeight <= std::int64_t(s->formTop) + s->formHeight;
}

MapTile* DragTile(int tile, MapSurface** surface) {
    if (tile != kMapWidgetDirection && tile != kMapWidgetScaleBar) return nullptr;
    MapSurface* s = MapSurfaceCurrent();
    if (s == nullptr) return nullptr;
    *surface = s;
    return &s->tiles[tile];
}

// ---- the home mark ----

// The built-in home symbol: the downward triangle in palette colour 1, its tip on the point.
const SymbolRecord kHomeSymbol{kHomeMarkBitmap, 0xFF, 7, 15, {1, 0, 0, 0, 0, 0, 0, 0}};

MapInstance* Drawing() {
    MapInstance* inst = MapCurrentInstance();
    return inst != nullptr && DrawPassIsOpen() ? inst : nullptr;
}

// The colour of view entry 326 in the Windows order.
std::int32_t GridColour(MapInstance* inst) {
    ViewEntry* e = nullptr;
    if (!ViewTableLookup(&inst->draw.viewTable, kViewMeshGrid, &e)) return -1;
    return std::int32_t(PaletteWin(e->colour));
}

// A style with no colours but the first; the other fields as given.
DrawStyle OneColourStyle(std::int32_t colour, std::int32_t width, std::uint16_t flags) {
    DrawStyle style{};
    for (std::int32_t& c : style.Colour) c = -1;
    style.Colour[0] = colour;
    style.Width = width;
    style.Flags = flags;
    return style;
}

// A two-point line of absolute positions drawn as a figure polyline (1 dot, solid), clipped to
// the view.
void FigureLine(const AbsolutePoint& a, const AbsolutePoint& b, std::int32_t colour) {
    FigItem line;
    line.kind = kFigPolyline;
    line.visible = 1;
    line.penColour = std::uint32_t(colour);
    line.penWidth = 1;
    line.penStyle = kPenSolid;
    line.points = {a, b};
    FigDrawItem(&line);
}

// ---- the distance rings ----

constexpr std::int32_t kRingCrossSize = 16;
constexpr std::int32_t kRingLabelGap = 3;  // dots between a ring's top and its label

// One ring of r metres around the centre and its label.
void DrawRing(MapInstance* inst, const AbsolutePoint& c, std::int32_t r) {
    FigVector v{};
    if (!FigMetresToAbs(std::uint32_t(r), &v)) return;
    const GeoRect view = DrawPassViewRect();  // top is the smaller y
    if (std::int64_t(c.x) - v.x > view.right || std::int64_t(c.x) + v.x < view.left ||
        std::int64_t(c.y) - v.y > view.bottom || std::int64_t(c.y) + v.y < view.top) {
        return;
    }
    // The ring: an unfilled circle figure, which draws nothing when the view lies inside it.
    FigItem ring;
    ring.kind = kFigCircle;
    ring.visible = 1;
    ring.radius = r;
    ring.penColour = 0x000000;
    ring.penWidth = 1;
    ring.penStyle = kPenSolid;
    ring.points = {c};
    FigDrawItem(&ring);
    MapDot d{};
    if (!MapAbsToSurface(&inst->draw.next, &c, &d)) return;
    const FigVector up = FigMetresToDots(inst->draw.next, r);
    char text[16];
    std::snprintf(text, sizeof text, "%dm", int(r));
    DrawStyle style = OneColourStyle(0x000000, 0, 0);  // no frame
    style.Colour[1] = 0x000000;
    DrawTextRecord record{kTextAnchorBottom, 0, {}};
    DrawFramedText(&record, d.x, d.y - (up.y + kRingLabelGap), style,
                   std::int32_t(std::strlen(text)), text);
}

// The ring radii, in metres, whose circle or label can reach the view: a circle that passes the
// view by or encloses it shows nothing, and a label stands a ring's radius north of the centre.
// Up to two ranges, in increasing order; none when the view cannot be measured.
struct RingSpan {
    double low = 0, high = 0;
};

std::vector<RingSpan> RingSpansInView(MapInstance* inst, const AbsolutePoint& c) {
    const FigVector perThousandKm = FigMetresToDots(inst->draw.next, 1000000);
    if (perThousandKm.x <= 0 || perThousandKm.y <= 0) return {{0, 1e18}};
    const double dot = 1e6 / std::min(perThousandKm.x, perThousandKm.y);  // metres, the larger
    // Absolute units as metres east and north of the centre (the units of FigMetresToAbs).
    const GeoRect v = DrawPassViewRect();
    auto east = [&](std::int64_t x) { return double(x - c.x) * 1136.0 / 16384.0; };
    auto north = [&](std::int64_t y) { return double(y - c.y) * 928.0 / 16384.0; };
    const double x0 = std::min(east(v.left), east(v.right)), x1 = std::max(east(v.left), east(v.right));
    const double y0 = std::min(north(v.top), north(v.bottom)), y1 = std::max(north(v.top), north(v.bottom));
    const double nx = std::clamp(0.0, x0, x1), ny = std::clamp(0.0, y0, y1);
    const double nearest = std::hypot(nx, ny);
    const double farthest = std::hypot(std::max(-x0, x1), std::max(-y0, y1));
    // A few dots for the line and the polygon's corners; a label's size for the labels.
    const double line = 4 * dot, label = 120 * dot;
    std::vector<RingSpan> spans{{nearest - line, farthest + line}};
    if (x0 - label <= 0 && 0 <= x1 + label) {
        const RingSpan l{y0 - label, y1 + label};
        if (l.low > spans[0].high) {
            spans.push_back(l);
        } else if (l.high < spans[0].low) {
            spans.insert(spans.begin(), l);
        } else {
            spans[0] = {std::min(l.low, spans[0].low), std::max(l.high, spans[0].high)};
        }
    }
    return spans;
}

constexpr std::int32_t kGridViewMaxDenominator = 1600000;
constexpr std::int32_t kCodeViewMaxDenominator = 200000;
constexpr int kSecondaryMeshRow = 2;
constexpr int kRegionalSecondaryRow = 9;

// A text figure at a position in the figures' default font: centred on it, unframed, in the
// colour; nothing when the position lies outside the view.
void FigureText(const AbsolutePoint& p, std::int32_t colour, const char* text) {
    FigItem item;
    item.kind = kFigString;
    item.visible = 1;
    item.penColour = std::uint32_t(colour);
    item.brushColour = 0xFFFFFFFF;  // no frame colour
    item.font = MapDefaultFont();
    plat::Cp932Copy(item.detail, sizeof item.detail, text);
    item.points = {p};
    FigDrawItem(&item);
}

// The digits of a packed pair (units digit in the high nibble, tens in the low), tens first.
unsigned TensFirst(std::uint8_t b) { return unsigned((b & 0x0F) << 4) | unsigned(b >> 4); }

}  // namespace

// ---- the tiles ----

void TileRunVectors(int tile, const std::uint32_t* commands, int words,
                    const TilePointList* const* lists, int listCount) {
    MapTile* t = Tile(tile);
    if (t == nullptr || commands == nullptr) return;
    for (int i = 0; i < words; ++i) {
        const std::uint32_t w = commands[i];
        if (w == kTileCmdEnd) return;
        switch (w & 0xFF000000u) {
            case kTileCmdColour:
                t->colourIndex = std::int32_t(w & 0xFFFF);
                break;
            case kTileCmdPolygon: {
                if (++i >= words) return;
                const std::uint32_t n = commands[i];
                if (n >= std::uint32_t(listCount) || lists[n] == nullptr) break;
                const TilePointList& list = *lists[n];
                if (list.countLessOne >= std::uint32_t(kTilePointsMax)) break;
                const int count = int(list.countLessOne) + 1;
                plat::Point dots[kTilePointsMax];
                for (int k = 0; k < count; ++k) dots[k] = plat::Point{list.xy[2 * k], list.xy[2 * k + 1]};
                const auto colour = std::int32_t(PaletteWin(std::uint8_t(t->colourIndex & 0xFF)));
                FillPolygon(*t->dc, dots, count, 0, 0, colour, colour);
                break;
            }
            default:
                return;
        }
    }
}

void WidgetDrawDirection(std::int32_t step) {
    MapTile* t = Tile(kTileDirection);
    if (t == nullptr) return;
    static const plat::Dib picture = ReadPicture(kWidgetBitmap103, kWidgetBitmap103Size);
    CopyPicture(t, picture, kDirectionCopyWidth, kDirectionCopyHeight);
    TilePointList arrow{kArrowPoints - 1, {}};
    for (int i = 0; i < kArrowPoints; ++i) {
        const std::int16_t x = kArrow[i][0], y = kArrow[i][1];
        arrow.xy[2 * i] = std::int16_t(GeoCosMul(step, x) + GeoSinMul(step, y) + kTileCentre);
        arrow.xy[2 * i + 1] = std::int16_t(GeoCosMul(step, y) - GeoSinMul(step, x) + kTileCentre);
    }
    const std::uint32_t commands[] = {kTileCmdColour | kArrowColour, kTileCmdPolygon, 0,
                                      kTileCmdEnd};
    const TilePointList* lists[] = {&arrow};
    TileRunVectors(kTileDirection, commands, int(std::size(commands)), lists, 1);
}

void WidgetDrawScaleBar(std::uint32_t denominator) {
    MapTile* t = Tile(kTileScaleBar);
    if (t == nullptr) return;
    static const plat::Dib picture = ReadPicture(kWidgetBitmap101, kWidgetBitmap101Size);
    CopyPicture(t, picture, kScaleBarCopyWidth, kScaleBarCopyHeight);
    plat::Font old = t->dc->SelectFont(TileFont(400));
    char text[48];
    std::snprintf(text, sizeof text, "1/%u", denominator);
    t->dc->TextOut(15, 10, text);
    // The ground length of the ruler's 4 cm, in kilometres.
    const double d = denominator * 0.01 * 0.004;
    if (d < 1.0) {
        std::snprintf(text, sizeof text, "%.1fm", d * 1000);
    } else {
        std::snprintf(text, sizeof text, "%.3fkm", d);
    }
    t->dc->TextOut(95, 10, text);
    t->dc->SelectFont(old);
}

void WidgetDrawTrafficTime(std::int32_t time) {
    if (time < 0) return;
    MapTile* t = Tile(kTileTraffic);
    if (t == nullptr) return;
    static const plat::Dib picture = ReadPicture(kWidgetBitmap123, kWidgetBitmap123Size);
    CopyPicture(t, picture, kTrafficCopyWidth, kTrafficCopyHeight);
    plat::Font old = t->dc->SelectFont(TileFont(500));
    char text[64];
    std::snprintf(text, sizeof text, "交通情報　%02d時 %02d分現在", int(time / 100),
                  int(time % 100));
    t->dc->TextOut(8, 6, plat::Sjis(text));
    t->dc->SelectFont(old);
}

void WidgetShowTrafficCaption() {
    MapInstance* inst = MapCurrentInstance();
    if (inst == nullptr) return;
    inst->surface.tiles[kTileTraffic].shown = inst->traffic.drawn ? 1 : 0;
    WidgetDrawTrafficTime(inst->traffic.time);
}

// ---- the widget drag ----

int WidgetHitTest(int tile, std::int32_t x, std::int32_t y) {
    MapSurface* s = nullptr;
    MapTile* t = DragTile(tile, &s);
    if (t == nullptr) return 0;
    const MapDot c = MapTileWindowCorner(s, *t);
    return x >= c.x && std::int64_t(x) <= std::int64_t(c.x) + t->width && y >= c.y &&
                   std::int64_t(y) <= std::int64_t(c.y) + t->height
               ? 1
               : 0;
}

int WidgetDragStart(int tile, std::int32_t x, std::int32_t y) {
    MapSurface* s = nullptr;
    MapTile* t = DragTile(tile, &s);
    if (t == nullptr) return 0;
    const MapDot c = MapTileWindowCorner(s, *t);
    t->dragWidth = t->width;
    t->dragHeight = t->height;
    t->dragOffset = MapWideDot{std::int64_t(c.x) - x, std::int64_t(c.y) - y};
    t->dragStart = MapDot{x, y};
    t->dragLast = MapDot{x, y};
    return 1;
}

int WidgetDragMove(int tile, std::int32_t x, std::int32_t y) {
    MapSurface* s = nullptr;
    MapTile* t = DragTile(tile, &s);
    if (t == nullptr) return 0;
    if (x == t->dragLast.x && y == t->dragLast.y) return 0;
    const MapWideDot c = DragCorner(*t, x, y);
    if (!Fits(s, *t, c)) return 0;
    t->dragLast = MapDot{x, y};
    // The corner lies in the form: the outline's place in form coordinates plus the origin.
    MapSurfaceSetDragOutline(std::int32_t(c.x - s->formLeft) + s->windowOrigin.x,
                             std::int32_t(c.y - s->formTop) + s->windowOrigin.y, t->dragWidth,
                             t->dragHeight, 0);
    return 1;
}

int WidgetDragStop(int tile, std::int32_t x, std::int32_t y) {
    MapSurface* s = nullptr;
    MapTile* t = DragTile(tile, &s);
    if (t == nullptr) return 0;
    MapWideDot c = DragCorner(*t, x, y);
    // The last accepted position (or the start) gives the tile's corner as it was then, which
    // 32 bits hold.
    if (!Fits(s, *t, c)) c = DragCorner(*t, t->dragLast.x, t->dragLast.y);
    t->rightOffset = s->formWidth - std::int32_t(c.x - s->formLeft);
    t->top = std::int32_t(c.y - s->formTop);
    return 1;
}

// ---- the home mark, the grid and the codes ----

int HomeMarkSet(std::int32_t shown, const AbsolutePoint* position) {
    MapInstance* inst = MapCurrentInstance();
    if (!inst || position == nullptr) return 0;
    inst->draw.home = MapHomeMark{shown, *position};
    return 1;
}

void HomeMarkDraw() {
    MapInstance* inst = Drawing();
    if (inst == nullptr) return;
    DrawSetViewTransform();
    if (!inst->draw.home.shown) return;
    DrawFixedPoint f{};
    if (!DrawAbsToFixed(&f, &inst->draw.home.position)) return;
    DrawStyle style{};
    StyleFromSymbol(kHomeSymbol, &style);
    DrawSymbol(kZoomNormal, f.x >> kDrawFixedShift, f.y >> kDrawFixedShift, style);
}

void MeshGridDrawMesh(const MeshVisit& visit) {
    MapInstance* inst = Drawing();
    if (inst == nullptr || visit.entry == nullptr) return;
    const MeshPosition pos{visit.entry->column, visit.entry->row};
    DrawSetMeshTransform(&pos);
    if (!DrawMeshVisible(0)) return;
    const std::int32_t w = inst->draw.next.level.pointsX, h = inst->draw.next.level.pointsY;
    const std::int32_t corners[5][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    DrawParts* parts = DrawPassParts();
    DrawPartsClear(parts);
    DrawPartsBegin(parts);
    for (const auto& c : corners) {
        const DrawFixedPoint f = DrawTransformPoint(c[0], c[1]);
        DrawPartsAdd(parts, f.x, f.y);
    }
    ViewEntry* e = nullptr;
    if (!ViewTableLookup(&inst->draw.viewTable, kViewMeshGrid, &e)) return;
    LineTemplate line = *StyleLineTemplate(0);
    line.colour = e->colour;
    DrawLineParts(line);
}

void MeshGridDrawView() {
    MapInstance* inst = Drawing();
    if (inst == nullptr || inst->draw.next.denominator > kGridViewMaxDenominator) return;
    const MeshGrid* g = nullptr;
    MeshGridRow(&g, kSecondaryMeshRow);
    if (g == nullptr || g->size <= 0) return;
    DrawSetViewTransform();
    const GeoRect v = DrawPassViewRect();
    const std::int32_t colour = GridColour(inst);
    const std::int64_t s = g->size;
    for (std::int64_t k = (std::int64_t(v.left) - g->originX) / s;
         k <= (std::int64_t(v.right) - g->originX) / s; ++k) {
        const auto x = std::int32_t(s * k + g->originX);
        FigureLine(AbsolutePoint{x, v.top}, AbsolutePoint{x, v.bottom - 1}, colour);
    }
    for (std::int64_t k = (std::int64_t(v.top) - g->originY) / s;
         k <= (std::int64_t(v.bottom) - g->originY) / s; ++k) {
        const auto y = std::int32_t(s * k + g->originY);
        FigureLine(AbsolutePoint{v.left, y}, AbsolutePoint{v.right - 1, y}, colour);
    }
}

void MeshCodeDrawView() {
    MapInstance* inst = Drawing();
    MapSurface* surface = MapSurfaceCurrent();
    if (inst == nullptr || inst->draw.next.denominator > kCodeViewMaxDenominator ||
        !MapSurfaceReady(surface)) {
        return;
    }
    const MeshGrid* g = nullptr;
    MeshGridRow(&g, kSecondaryMeshRow);
    if (g == nullptr || g->size <= 0) return;
    DrawSetViewTransform();
    const GeoRect v = DrawPassViewRect();
    const std::int32_t colour = GridColour(inst);
    const std::int64_t s = g->size;
    for (std::int64_t i = (std::int64_t(v.left) - g->originX) / s;
         i <= (std::int64_t(v.right) - g->originX) / s; ++i) {
        for (std::int64_t j = (std::int64_t(v.top) - g->originY) / s;
             j <= (std::int64_t(v.bottom) - g->originY) / s; ++j) {
            const AbsolutePoint centre{std::int32_t(s * i + g->originX + s / 2),
                                       std::int32_t(s * j + g->originY + s / 2)};
            MeshLabel label{};
            AbsToMeshLabel(&label, &centre, kRegionalSecondaryRow);
            const RegionalMeshCode& c = label.code;
            char text[32];
            std::snprintf(text, sizeof text, "%04X-%02X\r\n",
                          (TensFirst(c.primaryLat) << 8) | TensFirst(c.primaryLon),
                          TensFirst(c.secondary));
            FigureText(centre, colour, text);
        }
    }
}

void MeshCodeDrawMesh(const MeshVisit& visit) {
    MapInstance* inst = Drawing();
    if (inst == nullptr || visit.entry == nullptr || visit.block == nullptr ||
        visit.status != kMeshSlotLoaded) {
        return;
    }
    const MeshPosition pos{visit.entry->column, visit.entry->row};
    DrawSetMeshTransform(&pos);
    const MapDataLevel& L = inst->draw.next.level;
    const DrawFixedPoint f = DrawTransformPoint(L.pointsX / 2, L.pointsY / 2);
    const MeshBlockInfo& b = *visit.block;
    char text[64];
    if (b.kind & 0x100) {
        std::snprintf(text, sizeof text, "%04X%04X\r\n%04X%04X\r\n%02d", unsigned(b.kind >> 16),
                      unsigned(b.kind & 0xFFFF), unsigned(b.code >> 16), unsigned(b.code & 0xFFFF),
                      int(b.sub));
    } else {
        std::snprintf(text, sizeof text, "%04X%04X\r\n%04X%04X", unsigned(b.kind >> 16),
                      unsigned(b.kind & 0xFFFF), unsigned(b.code >> 16),
                      unsigned(b.code & 0xFFFF));
    }
    DrawStyle style = OneColourStyle(0x000000, 1, kFrameBoxOutline);  // black text and border
    style.Colour[1] = 0xFFFFFF;                                         // in a white box
    DrawTextRecord record{kTextAnchorCentre, 0, {}};
    DrawFramedText(&record, f.x >> kDrawFixedShift, f.y >> kDrawFixedShift, style,
                   std::int32_t(std::strlen(text)), text);
}

// ---- the distance rings ----

void RangeRingsSet(const AbsolutePoint* centre, std::int32_t rangeMetres,
                   std::int32_t stepMetres) {
    MapInstance* inst = MapCurrentInstance();
    if (!inst || centre == nullptr) return;
    inst->draw.rings = MapRangeRings{1, *centre, rangeMetres, stepMetres};
}

void RangeRingsDraw() {
    MapInstance* inst = Drawing();
    if (inst == nullptr || !inst->draw.rings.shown) return;
    const MapRangeRings rings = inst->draw.rings;
    DrawSetViewTransform();
    DrawFixedPoint f{};
    if (DrawAbsToFixed(&f, &rings.centre)) {
        static const plat::Dib cross =
            ReadPicture(kPinBitmapUprightCross, kPinBitmapUprightCrossSize);
        DrawBitmapAt(kRingCrossSize, kRingCrossSize, 0, f.x >> kDrawFixedShift,
                     f.y >> kDrawFixedShift, cross);
    }
    if (rings.stepMetres <= 0 || rings.rangeMetres <= 0) return;
    // The rings of the steps below the range, leaving out those that can show nothing in the
    // view and those within a dot of the ring drawn before: the work is bounded by the view,
    // however small the step.
    const std::int64_t step = rings.stepMetres, range = rings.rangeMetres;
    const std::int64_t lastStep = (range - 1) / step;  // the steps k with k x step < range
    auto dotsOf = [&](std::int64_t k) {
        const FigVector d = FigMetresToDots(inst->draw.next, std::int32_t(k * step));
        return std::max<std::int64_t>(std::llabs(d.x), std::llabs(d.y));
    };
    std::int64_t drawnDots = -1;  // the radius in dots of the last ring drawn
    for (const RingSpan& span : RingSpansInView(inst, rings.centre)) {
        std::int64_t k = std::max<std::int64_t>(1, std::int64_t(std::ceil(span.low / double(step))));
        const std::int64_t end = std::min<std::int64_t>(
            lastStep, std::int64_t(std::min(std::floor(span.high / double(step)), 9e15)));
        while (k <= end) {
            if (dotsOf(k) <= drawnDots) {
                // The first later step a dot further out.
                std::int64_t lo = k + 1, hi = end + 1;
                while (lo < hi) {
                    const std::int64_t mid = lo + (hi - lo) / 2;
                    if (dotsOf(mid) > drawnDots) {
                        hi = mid;
                    } else {
                        lo = mid + 1;
                    }
                }
                k = lo;
                continue;
            }
            drawnDots = dotsOf(k);
            DrawRing(inst, rings.centre, std::int32_t(k * step));
            ++k;
        }
    }
    DrawRing(inst, rings.centre, rings.rangeMetres);
}

void RangeRingsClear() {
    MapInstance* inst = MapCurrentInstance();
    if (!inst) return;
    inst->draw.rings = MapRangeRings{};
}

void WidgetInstallHooks(MapLayerHooks* hooks) {
    hooks->directionWidget = [](int direction) { WidgetDrawDirection(direction); };
    hooks->scaleBarWidget = [](int denominator) {
        WidgetDrawScaleBar(std::uint32_t(denominator));
    };
    hooks->backPictures = BackPicturesDraw;
    hooks->meshGridMesh = MeshGridDrawMesh;
    hooks->meshGridView = MeshGridDrawView;
    hooks->meshCodeMesh = MeshCodeDrawMesh;
    hooks->meshCodeView = MeshCodeDrawView;
    hooks->rangeRings = RangeRingsDraw;
    hooks->homeMark = HomeMarkDraw;
    hooks->trafficCaption = WidgetShowTrafficCaption;
}
