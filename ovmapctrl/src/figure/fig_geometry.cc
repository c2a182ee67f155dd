// Figure geometry: metres to absolute units and to dots of the view, ellipse points and the
// circle polygon shared by figures and the distance rings.
#include "fig_geometry.h"

#include <cstdlib>

#include "geodata/geometry.h"
#include "map_view.h"

namespace {

constexpr std::uint32_t kAbsPerMetreScale = 16384;
constexpr std::uint32_t kMetresPerScaleX = 1136;
constexpr std::uint32_t kMetresPerScaleY = 928;
constexpr std::uint32_t kMaxQuotient = 32768;
constexpr std::int64_t kMicrometresPerDot = 280;

// m x 16,384 / d without overflow; false when m / d exceeds 32,768.
bool Scaled(std::uint32_t m, std::uint32_t d, std::int32_t* out) {
    const std::uint32_t q = m / d, r = m % d;
    if (q > kMaxQuotient) return false;
    *out = std::int32_t(std::int64_t(q) * kAbsPerMetreScale + std::int64_t(r) * kAbsPerMetreScale / d);
    return true;
}

std::int32_t Dots(std::int32_t metres, std::int64_t dotsPerSide, std::int64_t metresPerSide) {
    if (metresPerSide <= 0) return 0;
    const std::int64_t v = std::llabs(std::int64_t(metres)) * dotsPerSide / metresPerSide;
    return std::int32_t(metres < 0 ? -v : v);
}

}  // namespace

int FigMetresToAbs(std::uint32_t metres, FigVector* out) {
    FigVector v{};
    if (!Scaled(metres, kMetresPerScaleX, &v.x) || !Scaled(metres, kMetresPerScaleY, &v.y)) {
        return 0;
    }
    *out = v;
    return 1;
}

FigVector FigMetresToDots(const MapViewTransform& view, std::int32_t metres) {
    std::int64_t s = view.denominator;
    if (s <= 0) return FigVector{0, 0};
    std::int64_t f = 1000000;  // micrometres per metre, less a power of ten per reduction
    while (s > 1000) {
        s /= 10;
        f /= 10;
    }
    const std::int64_t mx = view.level.metresX, my = view.level.metresY;
    const std::int64_t dx = f * mx / s / kMicrometresPerDot;
    const std::int64_t dy = f * my / s / kMicrometresPerDot;
    return FigVector{Dots(metres, dx, mx), Dots(metres, dy, my)};
}

FigVector FigEllipsePoint(const FigVector& r, std::int32_t degrees) {
    const auto t = std::uint32_t(std::int64_t(degrees) * (1 << 24) / 360);
    const std::int64_t c = GeoCosInterp(t, 65536), s = GeoSinInterp(t, 65536);
    return FigVector{std::int32_t(r.x * c / 65536), std::int32_t(r.y * s / 65536)};
}

void FigCirclePolygon(const AbsolutePoint& centre, const FigVector& r,
                      AbsolutePoint out[kFigCirclePoints]) {
    const std::int32_t cx = centre.x, cy = centre.y;
    out[0] = out[360] = AbsolutePoint{cx + r.x, cy};
    out[90] = AbsolutePoint{cx, cy + r.y};
    out[180] = AbsolutePoint{cx - r.x, cy};
    out[270] = AbsolutePoint{cx, cy - r.y};
    for (int i = 1; i < 90; ++i) {
        const FigVector e = FigEllipsePoint(r, i);
        out[i] = AbsolutePoint{cx + e.x, cy + e.y};
        out[180 - i] = AbsolutePoint{cx - e.x, cy + e.y};
        out[180 + i] = AbsolutePoint{cx - e.x, cy - e.y};
        out[360 - i] = AbsolutePoint{cx + e.x, cy - e.y};
    }
}
