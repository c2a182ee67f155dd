// The line and fill primitives: the seven pen kinds (with the wavy line and the user dash over
// an optional gap colour), the solid and hatch brushes and the eleven fill patterns, and the
// scope that keeps a device context's clip.
#include "draw_pen.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

const std::int8_t kWaveOffsets[kWavePeriod] = {0, 1,  2,  2,  3,  3,  3,  3,  2,  2,  1,
                                               0, -1, -2, -2, -3, -3, -3, -3, -2, -2, -1};

const std::uint8_t kFillPatternRows[kFillPatterns][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid fill colour
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // rising diagonal stripes
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // falling diagonal stripes
    {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // horizontal stripes
    {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0},  // vertical stripes
    {0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA},  // fine lattice
    {0xFF, 0xFF, 0xC3, 0xFF, 0x00, 0xFF, 0xC3, 0xFF},  // brick-like rows
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // checkerboard
    {0x6D, 0xAB, 0xAB, 0xAB, 0xC7, 0xC7, 0xEF, 0xFF},  // marsh glyph
};

namespace {

plat::ColorRef Ref(std::int32_t colour) { return plat::ColorRef(std::uint32_t(colour)); }

plat::PenStyle StyleOfKind(int kind) {
    switch (kind) {
        case 2:
            return plat::PenStyle::Dash;
        case 3:
            return plat::PenStyle::Dot;
        case 4:
            return plat::PenStyle::DashDot;
        case 5:
            return plat::PenStyle::DashDotDot;
        case 7:
            return plat::PenStyle::User;
        default:
            return plat::PenStyle::Solid;
    }
}

void DrawWith(plat::Dc& dc, const plat::Pen& pen, std::span<const plat::Point> dots) {
    plat::Pen old = dc.SelectPen(pen);
    dc.Polyline(dots);
    dc.SelectPen(old);
}

// The wavy path: from the first dot, one step per dot along every segment, each step moved off
// the line by the wave offset of its phase; the phase runs on across the segments.
std::vector<plat::Point> WavyPath(const plat::Point* dots, int count) {
    std::vector<plat::Point> path{dots[0]};
    int phase = 0;
    for (int s = 0; s + 1 < count; ++s) {
        const plat::Point& p = dots[s];
        const plat::Point& q = dots[s + 1];
        double dx = double(q.x) - p.x;
        double dy = double(q.y) - p.y;
        double len = std::sqrt(dx * dx + dy * dy);
        double steps = std::trunc(len);
        if (steps < 1) continue;
        double t = std::atan2(dy, dx);
        double sn = std::sin(t), cs = std::cos(t);
        for (double i = 0; i < steps; ++i) {
            int o = kWaveOffsets[phase % kWavePeriod];
            ++phase;
            double x = p.x + i * dx / len - sn * o + 0.5;
            double y = p.y + i * dy / len + cs * o + 0.5;
            path.push_back(plat::Point{std::int32_t(x), std::int32_t(y)});
        }
    }
    return path;
}

// Pens and brushes are made once and kept for the drawing thread, a few hundred of each by what
// they draw: a map draws thousands of lines and fills with a few dozen of them, and one made and
// freed for every line costs more than the line when the lines are drawn on other threads.
struct PenKey {
    plat::PenStyle style;
    int width;
    std::int32_t colour;
    bool geometric;
    bool userDash;
    bool operator==(const PenKey&) const = default;
};

const plat::Pen& KeptPen(const PenKey& k) {
    struct Entry {
        PenKey key;
        std::optional<plat::Pen> pen;
    };
    thread_local std::array<Entry, 256> table;
    const std::uint32_t h = (std::uint32_t(k.colour) * 2654435761u) ^ (std::uint32_t(k.width) * 40503u) ^
                            (std::uint32_t(k.style) << 3) ^ (k.geometric ? 0x55u : 0u) ^ (k.userDash ? 0xAAu : 0u);
    Entry& e = table[(h ^ (h >> 8) ^ (h >> 16)) & 255u];
    if (!e.pen || !(e.key == k)) {
        e.key = k;
        if (!k.geometric) {
            e.pen = plat::Pen::Cosmetic(k.style, Ref(k.colour));
        } else {
            e.pen = plat::Pen::Geometric(k.style, k.width, Ref(k.colour),
                                         k.userDash ? std::span<const std::uint32_t>(kUserDash)
                                                    : std::span<const std::uint32_t>());
        }
    }
    return *e.pen;
}

const plat::Pen& GeometricPen(plat::PenStyle style, int width, std::int32_t colour, bool userDash = false) {
    return KeptPen(PenKey{style, width, colour, true, userDash});
}

const plat::Pen& NullPen() {
    thread_local const plat::Pen pen = plat::Pen::Null();
    return pen;
}

// A pen of the given style: cosmetic when the width is 0 or 1, geometric otherwise.
const plat::Pen& LinePen(plat::PenStyle style, int width, std::int32_t colour) {
    if (width <= 1) return KeptPen(PenKey{style, 1, colour, false, false});
    return GeometricPen(style, width, colour);
}

// A solid or hatch brush (kind 1 solid, 2 to 7 the hatches of a fill word).
const plat::Brush& KeptBrush(int kind, std::int32_t colour) {
    struct Entry {
        int kind = 0;
        std::int32_t colour = 0;
        std::optional<plat::Brush> brush;
    };
    thread_local std::array<Entry, 128> table;
    const std::uint32_t h = (std::uint32_t(colour) * 2654435761u) ^ (std::uint32_t(kind) * 40503u);
    Entry& e = table[(h ^ (h >> 8) ^ (h >> 16)) & 127u];
    if (!e.brush || e.kind != kind || e.colour != colour) {
        e.kind = kind;
        e.colour = colour;
        const plat::ColorRef b = Ref(colour);
        switch (kind) {
            case 1: e.brush = plat::Brush::Solid(b); break;
            case 2: e.brush = plat::Brush::Hatch(plat::HatchStyle::BDiagonal, b); break;
            case 3: e.brush = plat::Brush::Hatch(plat::HatchStyle::Cross, b); break;
            case 4: e.brush = plat::Brush::Hatch(plat::HatchStyle::DiagCross, b); break;
            case 5: e.brush = plat::Brush::Hatch(plat::HatchStyle::FDiagonal, b); break;
            case 6: e.brush = plat::Brush::Hatch(plat::HatchStyle::Horizontal, b); break;
            default: e.brush = plat::Brush::Hatch(plat::HatchStyle::Vertical, b); break;
        }
    }
    return *e.brush;
}

// The fill word's pen codes 0x100 to 0x500 are the pen kinds 1 to 5.
plat::Pen PenOfWord(std::uint16_t fillWord, int width, std::int32_t colour) {
    const int kind = (fillWord & 0x7F00) >> 8;
    if (colour == -1 || kind < 1 || kind > 5) return NullPen();
    return LinePen(StyleOfKind(kind), width, colour);
}

plat::Brush BrushOfWord(std::uint16_t fillWord, std::int32_t fillColour) {
    const int kind = fillWord & 15;
    if (fillColour == -1 || kind < 1 || kind > 7) return plat::Brush::Null();
    return KeptBrush(kind, fillColour);
}

// The 32 x 32 pattern tile of a pattern number 0..10: its 8 x 8 tile four times each way.
plat::MonoBitmap PatternTile(int number) {
    plat::MonoBitmap tile(32, 32);
    const std::uint8_t* rows = kFillPatternRows[number];
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) tile.SetBit(x, y, (rows[y & 7] >> (7 - (x & 7))) & 1);
    }
    return tile;
}

// The brush of a pattern number 0..10, made once. Its colours come from the device context's
// text and background colours, so one brush serves every fill.
const plat::Brush& PatternBrush(int number) {
    static const auto brushes = [] {
        std::array<plat::Brush, kFillPatterns> b;
        for (int i = 0; i < kFillPatterns; ++i) {
            b[std::size_t(i)] = plat::Brush::Pattern(PatternTile(i));
        }
        return b;
    }();
    return brushes[std::size_t(number)];
}

}  // namespace

plat::Rect InclusiveRect(const GeoRect& r) {
    return plat::Rect{r.left, r.top, r.right + 1, r.bottom + 1};
}

ClipScope::ClipScope(plat::Dc& dc)
    : dc_(dc), had_(dc.HasClip()), clip_(had_ ? dc.GetClipRegion() : plat::Region()) {}

ClipScope::ClipScope(plat::Dc& dc, const GeoRect& inclusive) : ClipScope(dc) {
    dc_.SelectClipRegion(plat::Region(InclusiveRect(inclusive)));
}

ClipScope::~ClipScope() {
    if (had_) {
        dc_.SelectClipRegion(clip_);
    } else {
        dc_.RemoveClip();
    }
}

void PenPolyline(plat::Dc& dc, const plat::Point* dots, int count, int width, int penKind,
                 std::int32_t colour, std::int32_t gapColour) {
    if (dots == nullptr || count < 2) return;
    std::span<const plat::Point> line(dots, std::size_t(count));
    if (gapColour != -1) {
        DrawWith(dc, GeometricPen(plat::PenStyle::Solid, width, gapColour), line);
    }
    if (penKind < 1 || penKind > 7 || colour == -1) return;
    if (penKind == 6) {
        std::vector<plat::Point> path = WavyPath(dots, count);
        if (path.size() < 2) return;
        DrawWith(dc, LinePen(plat::PenStyle::Solid, width, colour), path);
        return;
    }
    DrawWith(dc, GeometricPen(StyleOfKind(penKind), width, colour, penKind == 7), line);
}

void FillPolygon(plat::Dc& dc, const plat::Point* dots, int count, std::uint16_t fillWord,
                 int penWidth, std::int32_t colour, std::int32_t fillColour) {
    if (dots == nullptr || count < 2) return;
    std::span<const plat::Point> shape(dots, std::size_t(count));
    if (fillWord & kFillPenAndBrush) {
        plat::Pen pen = PenOfWord(fillWord, penWidth, colour);
        plat::Brush brush = BrushOfWord(fillWord, fillColour);
        if (pen.Desc().style == plat::PenStyle::Null &&
            brush.Desc().kind == plat::BrushKind::Null) {
            return;
        }
        plat::Pen oldPen = dc.SelectPen(pen);
        plat::Brush oldBrush = dc.SelectBrush(brush);
        dc.Polygon(shape);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
        return;
    }
    if (fillColour == -1) return;
    int number = fillWord & 15;
    plat::Brush brush =
        number < kFillPatterns ? PatternBrush(number) : KeptBrush(1, fillColour);
    plat::ColorRef oldText = dc.SetTextColor(Ref(colour == -1 ? fillColour : colour));
    plat::ColorRef oldBk = dc.SetBkColor(Ref(fillColour));
    plat::Pen oldPen = dc.SelectPen(NullPen());
    plat::Brush oldBrush = dc.SelectBrush(brush);
    dc.Polygon(shape);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    dc.SetBkColor(oldBk);
    dc.SetTextColor(oldText);
}
