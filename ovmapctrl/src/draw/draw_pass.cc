// The drawing pass over the current map's surface: opening and closing it, the view-wide and
// mesh transforms, the visibility test of a mesh, positions to fixed dots, the line, fill and
// rectangle drawing of the pass's part list through the element styles, the drawing of run
// lists, and the labels of figures and pins with their leader lines.
#include "draw_pass.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "draw_pen.h"
#include "draw_symbol.h"
#include "map_scale.h"
#include "map_surface.h"
#include "palette.h"
#include "style_convert.h"

namespace {

// The state of the one drawing pass, shared by the functions below. DrawPassBegin fills it and
// DrawPassEnd clears it, except for transform, which keeps its last value. surface and view are
// borrowed pointers, so the view given to DrawPassBegin must stay alive until the pass ends.
struct PassState {
    int open = 0;
    MapSurface* surface = nullptr;
    const MapViewTransform* view = nullptr;
    // In surface dots with all edges inclusive, unlike viewRect, which is in absolute positions.
    GeoRect clip{};
    GeoRect viewRect{};
    DrawTransform transform{};
    // Scratch for the part and rectangle drawing: each such call overwrites it, so its dots do not
    // outlast the next one.
    DrawRuns runs;
};

PassState g_pass;
// Callers fill this list through DrawPassParts. Drawing does not empty it, so the same parts can
// be filled and then outlined; a caller clears it before starting another shape.
DrawParts g_parts;

// The leader line of a label: 1 dot, solid, palette colour 2.
constexpr std::uint8_t kLeaderPalette = 2;

// Saturates instead of wrapping, so a far-off position stays on its own side of the surface.
std::int32_t Clamp32(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The surface the pass draws into, or none when no pass is open or the surface lost its
// bitmaps.
MapSurface* Surface() {
    if (!g_pass.open || !MapSurfaceReady(g_pass.surface)) return nullptr;
    return g_pass.surface;
}

// The view's absolute rectangle: the bounds of the collection rectangle's corners.
GeoRect ViewRect(const MapViewTransform* v) {
    const MapDotRect& c = v->collectRect;
    const MapDot corners[4] = {
        {c.left, c.top}, {c.right, c.top}, {c.right, c.bottom}, {c.left, c.bottom}};
    // Starts inverted, so the first corner that converts sets all four bounds. All four corners
    // are needed because in a turned view any of them may hold an extreme.
    GeoRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    bool any = false;
    for (const MapDot& q : corners) {
        AbsolutePoint p{};
        if (!MapSurfaceToAbs(v, &q, &p)) continue;
        any = true;
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return any ? r : GeoRect{0, 0, 0, 0};
}

void SetViewTransform() {
    const MapViewTransform* v = g_pass.view;
    // The added half dot puts the origin at the middle of its dot: surface x 100 becomes 100 *
    // 8,192 + 4,096 = 823,296, and shifting right by 13 gives 100 again. With both half sizes 0,
    // point (0, 0) maps to the view's origin.
    g_pass.transform = DrawTransform{
        v->m0,
        v->m1,
        v->m2,
        v->m3,
        std::int64_t(v->originSurface.x) * kDrawFixedOne + kDrawFixedOne / 2,
        std::int64_t(v->originSurface.y) * kDrawFixedOne + kDrawFixedOne / 2,
        0,
        0,
    };
}

// The fill word of a resolved area style.
std::uint16_t FillWord(std::uint16_t flags) {
    // The low four bits count only when 0x40 or 0x80 is set, and the high byte passes only with
    // 0x8000. So 0x8045 gives 0x8005, while 0x8005 gives 0x8000.
    std::uint16_t f = (flags & 0xC0) ? (flags & 0x0F) : 0;
    if (flags & 0x8000) f |= flags & 0xFF00;
    return f;
}

// Only the first run is painted, since DrawRunFill reads sizes[0] alone.
void FillFirstRun(const DrawRuns& runs, const AreaTemplate& area) {
    DrawStyle style{};
    StyleFromAreaTemplate(area, &style);
    DrawRunFill(runs, style);
}

}  // namespace

int DrawPassBegin(const MapViewTransform* view) {
    // Passes do not nest: a begin during an open pass keeps the first view, and a single
    // DrawPassEnd closes it.
    if (g_pass.open) return 1;
    MapSurface* s = MapSurfaceCurrent();
    if (view == nullptr || !MapSurfaceReady(s)) return 0;
    g_pass.open = 1;
    g_pass.surface = s;
    g_pass.view = view;
    RasterCursorReset(&s->cursor, &s->target);
    const MapDotRect& r = view->surfaceRect;
    // Right and bottom are inclusive, hence the minus 1: a target 800 dots wide ends at 799.
    g_pass.clip =
        GeoRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s->target.width - 1),
                std::min(r.bottom, s->target.height - 1)};
    g_pass.viewRect = ViewRect(view);
    // Reads g_pass.view, so the view must be stored before this call.
    SetViewTransform();
    DrawPartsClear(&g_parts);
    return 1;
}

// After this Surface() yields null, so the drawing functions return without drawing. The part list
// keeps its points until the next DrawPassBegin.
void DrawPassEnd() {
    g_pass.open = 0;
    g_pass.surface = nullptr;
    g_pass.view = nullptr;
    g_pass.clip = GeoRect{};
    g_pass.viewRect = GeoRect{};
    g_pass.runs.Clear();
}

int DrawPassIsOpen() { return g_pass.open; }
GeoRect DrawPassClip() { return g_pass.clip; }
GeoRect DrawPassViewRect() { return g_pass.viewRect; }
DrawParts* DrawPassParts() { return &g_parts; }
const DrawTransform* DrawPassTransform() { return &g_pass.transform; }

void DrawSetViewTransform() {
    if (g_pass.open) SetViewTransform();
}

void DrawSetMeshTransform(const MeshPosition* mesh) {
    if (!g_pass.open || mesh == nullptr) return;
    // Starting again from the view transform keeps successive meshes from adding up their offsets.
    // It also stays in force when the level's sizes are unusable and the function returns below.
    SetViewTransform();
    const MapViewTransform* v = g_pass.view;
    const MapDataLevel& L = v->level;
    if (L.pointsX <= 0 || L.pointsY <= 0 || L.unitNumX <= 0 || L.unitNumY <= 0) return;
    // The mesh of the view's origin (the south-west corner of a mesh of the level's grid).
    const std::int64_t col0 =
        (std::int64_t(v->origin.x) - L.originX) * L.unitDenX / L.unitNumX / L.pointsX;
    // Units become data points, then whole meshes: an offset of 6,400 units with unitDenY 1,
    // unitNumY 8 and pointsY 400 is 800 points, so row 2.
    const std::int64_t row0 =
        (std::int64_t(v->origin.y) - L.originY) * L.unitDenY / L.unitNumY / L.pointsY;
    DrawTransform& t = g_pass.transform;
    t.halfW = L.pointsX / 2;
    t.halfH = L.pointsY / 2;
    // The distance in data points from the view's origin to the centre of the mesh. With pointsX
    // 400, a mesh one column past col0 gives 400 + 200 = 600; DrawTransformPoint takes halfW off
    // again, so u = 0 lands 400 points from the origin, on the mesh's edge.
    const std::int64_t u = (mesh->column - col0) * L.pointsX + t.halfW;
    const std::int64_t w = (mesh->row - row0) * L.pointsY + t.halfH;
    // From here cx and cy are the mesh centre in fixed dots, which DrawMeshVisible relies on.
    t.cx += std::int64_t(t.a) * u + std::int64_t(t.b) * w;
    t.cy += std::int64_t(t.c) * u + std::int64_t(t.d) * w;
}

// Takes data points counted from the mesh's corner after DrawSetMeshTransform, or from the view's
// origin after DrawSetViewTransform. The products are formed in 64 bits and saturated at the end.
DrawFixedPoint DrawTransformPoint(std::int32_t u, std::int32_t v) {
    const DrawTransform& t = g_pass.transform;
    const std::int64_t du = std::int64_t(u) - t.halfW, dv = std::int64_t(v) - t.halfH;
    return DrawFixedPoint{Clamp32(t.a * du + t.b * dv + t.cx), Clamp32(t.c * du + t.d * dv + t.cy)};
}

// Tests the mesh of the last DrawSetMeshTransform, so that call must come first. A margin kind
// outside the table means no margin.
int DrawMeshVisible(int marginKind) {
    if (!g_pass.open) return 0;
    const MapMargin m = marginKind >= 0 && marginKind < kMapMargins ? MapMarginTable[marginKind]
                                                                    : MapMargin{0, 0, 0, 0};
    const std::int64_t x = g_pass.transform.cx >> kDrawFixedShift;
    const std::int64_t y = g_pass.transform.cy >> kDrawFixedShift;
    const std::int64_t hw = g_pass.view->meshPixelWidth / 2, hh = g_pass.view->meshPixelHeight / 2;
    const GeoRect& c = g_pass.clip;
    // The clip rectangle is widened by half a mesh and the margin, then the centre is tested: with
    // a clip of 0 to 799, a mesh 200 dots wide and no margin, centres from -100 to 899 pass.
    return x >= std::int64_t(c.left) - m.left - hw && x <= std::int64_t(c.right) + m.right + hw &&
                   y >= std::int64_t(c.top) - m.top - hh &&
                   y <= std::int64_t(c.bottom) + m.bottom + hh
               ? 1
               : 0;
}

// Works from the view itself and not from the pass's transform, so it gives the same result while
// a mesh transform is set. On 0, out is left untouched.
int DrawAbsToFixed(DrawFixedPoint* out, const AbsolutePoint* p) {
    if (!g_pass.open || out == nullptr || p == nullptr) return 0;
    const GeoRect& r = g_pass.viewRect;
    if (p->x < r.left || p->y < r.top || p->x > r.right || p->y > r.bottom) return 0;
    const MapViewTransform* v = g_pass.view;
    const MapDataLevel& L = v->level;
    if (L.unitNumX <= 0 || L.unitNumY <= 0) return 0;
    // Offsets in quarters of a data point.
    const std::int64_t dx = (std::int64_t(p->x) - v->origin.x) * L.unitDenX * 4 / L.unitNumX;
    // Multiplying by 4 before dividing keeps part of the fraction: 3 units with unitDenY 1 and
    // unitNumY 8 give 1 quarter, where whole points would give 0.
    const std::int64_t dy = (std::int64_t(p->y) - v->origin.y) * L.unitDenY * 4 / L.unitNumY;
    const std::int64_t cx = std::int64_t(v->originSurface.x) * kDrawFixedOne + kDrawFixedOne / 2;
    const std::int64_t cy = std::int64_t(v->originSurface.y) * kDrawFixedOne + kDrawFixedOne / 2;
    // The shift by 2 takes out the factor 4 of the quarters, after the matrix has been applied, so
    // the fraction survives into the fixed dots.
    out->x = Clamp32(((v->m0 * dx + v->m1 * dy) >> 2) + cx);
    out->y = Clamp32(((v->m2 * dx + v->m3 * dy) >> 2) + cy);
    return 1;
}

int DrawClipShape(int mode, std::int32_t count, const AbsolutePoint* points, DrawPointList* out,
                  DrawPointList* scratch) {
    if (!g_pass.open) return 0;
    // Clips in absolute positions against the same rectangle that DrawAbsToFixed tests.
    return DrawClipShapeIn(g_pass.viewRect, mode, count, points, out, scratch);
}

void DrawLineParts(const LineTemplate& line) {
    if (Surface() == nullptr) return;
    DrawLineRuns(g_parts, g_pass.clip, &g_pass.runs);
    if (g_pass.runs.Count() == 0) return;
    DrawStyle style{};
    // The base line goes first and the overlay over it, both along the same runs. Each is drawn
    // only if its style conversion succeeds.
    if (StyleFromLineTemplate(line, &style)) DrawRunsLines(g_pass.runs, style);
    if (StyleFromOverlay(line, &style)) DrawRunsLines(g_pass.runs, style);
}

void DrawFillParts(const AreaTemplate& area) {
    if (Surface() == nullptr) return;
    // The runs are not cut at the clip rectangle, as that could change the polygon's outline;
    // DrawRunFill sets the clip on the device context instead.
    DrawFillRuns(g_parts, &g_pass.runs);
    FillFirstRun(g_pass.runs, area);
}

void DrawFillPartsShifted(std::int32_t dx, std::int32_t dy, const AreaTemplate& area) {
    if (Surface() == nullptr) return;
    DrawFillRuns(g_parts, &g_pass.runs);
    // The shift, in whole dots, moves only the runs and not the part list.
    for (plat::Point& p : g_pass.runs.dots) {
        p.x = Clamp32(std::int64_t(p.x) + dx);
        p.y = Clamp32(std::int64_t(p.y) + dy);
    }
    FillFirstRun(g_pass.runs, area);
    if (area.outline != nullptr && (area.kind == 0 || g_pass.view->blockType == 1)) {
        // DrawLineParts rebuilds the runs from the unshifted parts, so the outline lies at the
        // original place over the shifted fill. It must follow the fill, because it overwrites the
        // shared runs.
        DrawLineParts(*area.outline);
    }
}

void DrawFillRect(const AreaTemplate& area, const GeoRect& rect) {
    if (Surface() == nullptr) return;
    DrawRuns& runs = g_pass.runs;
    runs.Clear();
    runs.dots = {{rect.left, rect.top},
                 {rect.right, rect.top},
                 {rect.right, rect.bottom},
                 {rect.left, rect.bottom}};
    runs.sizes = {4};
    FillFirstRun(runs, area);
}

void DrawRunsLines(const DrawRuns& runs, const DrawStyle& style) {
    MapSurface* s = Surface();
    if (s == nullptr || runs.Count() == 0) return;
    // Runs may reach beyond the clip rectangle, as DrawLineRuns bounds cut segments only to 4,080
    // dots.
    ClipScope clip(*s->dc, g_pass.clip);
    std::size_t at = 0;
    for (std::int32_t n : runs.sizes) {
        PenPolyline(*s->dc, runs.dots.data() + at, n, style.Width, style.Flags, style.Colour[0],
                    style.Colour[1]);
        // Runs lie end to end in dots: with sizes 3 and 2, the second polyline starts at dot 3.
        at += std::size_t(n);
    }
}

void DrawRunFill(const DrawRuns& runs, const DrawStyle& style) {
    MapSurface* s = Surface();
    if (s == nullptr || runs.Count() == 0) return;
    ClipScope clip(*s->dc, g_pass.clip);
    FillPolygon(*s->dc, runs.dots.data(), runs.sizes[0], FillWord(style.Flags), style.Width,
                style.Colour[0], style.Colour[1]);
}

void DrawFramedText(DrawTextRecord* record, std::int32_t x, std::int32_t y, const DrawStyle& style,
                    std::int32_t length, const char* text) {
    MapSurface* s = Surface();
    if (s == nullptr) return;
    DrawFramedTextOn(*s->dc, g_pass.clip, record, x, y, style, length, text);
}

void DrawLabel(const DrawLabelRecord* label) {
    MapSurface* s = Surface();
    if (s == nullptr || label == nullptr || label->text == nullptr || label->text[0] == '\0') {
        return;
    }
    DrawFixedPoint fa{};
    // An anchor outside the view rectangle drops the whole label, even if its offset would bring
    // the box into view.
    if (!DrawAbsToFixed(&fa, &label->anchor)) return;
    // From here on, a and b hold surface dots, although their type is the one for absolute
    // positions.
    const AbsolutePoint a{fa.x >> kDrawFixedShift, fa.y >> kDrawFixedShift};
    const AbsolutePoint b{Clamp32(std::int64_t(a.x) + label->dx),
                          Clamp32(std::int64_t(a.y) + label->dy)};
    plat::Dc& dc = *s->dc;
    const GeoRect& clip = g_pass.clip;
    const std::int32_t length = std::int32_t(strnlen(label->text, kTextRecordBytes + 1));

    // The leader line, when the rectangle spanned by the anchor and the box centre meets the
    // clip rectangle.
    const bool meets = std::max(a.x, b.x) >= clip.left && std::min(a.x, b.x) <= clip.right &&
                       std::max(a.y, b.y) >= clip.top && std::min(a.y, b.y) <= clip.bottom;
    AbsolutePoint line[4];
    std::int32_t lineCount = 0;
    // Modes 2 and 3 end the leader at the edge of the text box. Mode 1 runs it to the box centre,
    // and the box is drawn afterwards.
    if (meets && (label->mode == 2 || label->mode == 3)) {
        std::int32_t w = 0, h = 0;
        TextExtent(dc, &w, &h, std::string_view(label->text, std::size_t(length)));
        GeoRect box{};
        TextAnchorRect(kTextAnchorCentre, b.x, b.y, &box, w, h);
        // The box grows by 3 dots left and right and 2 above, with nothing below: 10 to 50 by 20
        // to 32 becomes 7 to 53 by 18 to 32.
        const std::int32_t left = Clamp32(std::int64_t(box.left) - 3);
        const std::int32_t top = Clamp32(std::int64_t(box.top) - 2);
        const std::int32_t right = Clamp32(std::int64_t(box.right) + 3);
        const AbsolutePoint corner[5] = {
            {left, top}, {right, top}, {right, box.bottom}, {left, box.bottom}, {left, top}};
        // The first side crossed ends the line. An anchor inside the box crosses none, so no
        // leader is drawn.
        for (int side = 0; side < 4; ++side) {
            AbsolutePoint cross{};
            if (GeoSegmentIntersect(&a, &b, &corner[side], &corner[side + 1], &cross) == 1) {
                line[0] = a;
                line[1] = cross;
                lineCount = 2;
                break;
            }
        }
    } else if (meets && label->mode == 1) {
        AbsolutePoint outPts[4], scratchPts[4];
        DrawPointList out{4, 0, 0, 0, outPts}, scratch{4, 0, 0, 0, scratchPts};
        const AbsolutePoint ab[2] = {a, b};
        // Two points need room for 2n = 4. When a and b coincide the clipper leaves one point, and
        // no line follows.
        if (DrawClipShapeIn(clip, 0, 2, ab, &out, &scratch) && out.count >= 2) {
            lineCount = std::min(out.count, 4);
            std::copy(outPts, outPts + lineCount, line);
        }
    }
    if (lineCount >= 2) {
        plat::Point dots[4];
        for (std::int32_t i = 0; i < lineCount; ++i) dots[i] = plat::Point{line[i].x, line[i].y};
        ClipScope scope(dc, g_pass.clip);
        PenPolyline(dc, dots, lineCount, 1, 1, std::int32_t(PaletteWin(kLeaderPalette)), -1);
    }

    // The box and the text, centred on the box centre. A box centre outside the clip rectangle
    // (a label moved far off) is measured first: a box and frame wholly outside it show nothing
    // and are not drawn.
    if (b.x < clip.left || b.x > clip.right || b.y < clip.top || b.y > clip.bottom) {
        std::int32_t w = 0, h = 0;
        TextExtent(dc, &w, &h, std::string_view(label->text, std::size_t(length)));
        GeoRect box{};
        TextAnchorRect(kTextAnchorCentre, b.x, b.y, &box, w, h);
        // The frame reaches 3 dots left, 2 right and above, the halo 1 beyond the box.
        if (std::int64_t(box.right) + 3 < clip.left || std::int64_t(box.left) - 4 > clip.right ||
            std::int64_t(box.bottom) + 1 < clip.top || std::int64_t(box.top) - 3 > clip.bottom) {
            // The leader has already been drawn by now, so it can show without its box.
            return;
        }
    }
    DrawStyle style{};
    for (std::int32_t& c : style.Colour) c = -1;
    style.Colour[0] = label->textColour;
    style.Colour[1] = label->boxColour;
    style.Width = 1;
    // Modes 0 and 1 share a frame and differ only in the leader.
    switch (label->mode) {
        case 0:
        case 1:
            style.Flags = 0x8000 | kFrameBoxOutline;
            break;
        case 2:
            style.Flags = 0x8000 | kFrameOutline;
            style.Colour[1] = label->textColour;  // the outline in the text colour
            break;
        default:
            style.Flags = 0x8008;  // no frame, the text in Colour[0]
            break;
    }
    // The same centre anchor as in the measurements above, so the text lands where the leader was
    // aimed.
    DrawTextRecord record{kTextAnchorCentre, 0, {}};
    DrawFramedTextOn(dc, clip, &record, b.x, b.y, style, length, label->text);
}

void DrawSymbol(std::int32_t zoom, std::int32_t x, std::int32_t y, const DrawStyle& style) {
    MapSurface* s = Surface();
    if (s == nullptr || style.Bitmap == nullptr) return;
    const std::int32_t w = SymbolScaled(style.Bitmap[1], zoom);
    const std::int32_t h = SymbolScaled(style.Bitmap[2], zoom);
    // Bits 0 and 1 of the flags place the symbol horizontally, bits 2 and 3 vertically; 0 leaves
    // the coordinate alone.
    switch (style.Flags & 3) {
        case 1:
            x -= w / 2;
            break;
        case 2:
            x += w / 2;
            break;
        case 3:
            // The hot spot is scaled in eighths and rounded up for positive values: HotX 5 at zoom
            // 4 gives (20 + 7) / 8 = 3, and at zoom 8 it stays 5.
            x -= (style.HotX * zoom + 7) / 8;
            break;
        default:
            break;
    }
    switch (style.Flags & 12) {
        case 4:
            y -= h / 2;
            break;
        case 8:
            y += h / 2;
            break;
        case 12:
            y -= (style.HotY * zoom + 7) / 8;
            break;
        default:
            break;
    }
    const GeoRect& c = g_pass.clip;
    // Only the adjusted point is tested: a symbol whose point lies outside the clip rectangle is
    // left out entirely.
    if (x < c.left || x > c.right || y < c.top || y > c.bottom) return;
    // The cursor belongs to the surface and is shared with the route shields, so the zoom is set
    // before each blit.
    s->cursor.zoomX = s->cursor.zoomY = zoom;
    SymbolBlit(&s->cursor, 0, x, y, style.Colour, style.Bitmap);
}

void DrawRouteShield(std::int32_t zoom, std::int32_t x, std::int32_t y, std::int32_t count,
                     const std::int32_t* digits) {
    MapSurface* s = Surface();
    if (s == nullptr) return;
    DrawRouteShieldAt(&s->cursor, zoom, x, y, count, digits);
}

void DrawBitmapAt(std::int32_t w, std::int32_t h, std::int32_t colour, std::int32_t x,
                  std::int32_t y, const plat::Dib& bitmap) {
    MapSurface* s = Surface();
    if (s == nullptr) return;
    // Bitmaps and icons go through the device context and take their clip from it, whereas symbols
    // go through the raster cursor.
    ClipScope clip(*s->dc, g_pass.clip);
    DrawBitmapOn(*s->dc, w, h, colour, x, y, bitmap);
}

void DrawIconAt(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y,
                const plat::Icon& icon) {
    MapSurface* s = Surface();
    if (s == nullptr) return;
    ClipScope clip(*s->dc, g_pass.clip);
    DrawIconOn(*s->dc, w, h, x, y, icon);
}
