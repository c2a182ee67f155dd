// The arithmetic of the view transform. Values are carried in 64 bits wherever a 32-bit step
// could overflow (far points, level-3 data at large scales); inside the range where 32 bits
// suffice the results are the same as with 32-bit steps.
#include "map_view.h"

#include <algorithm>
#include <cstdlib>

#include "geodata/geometry.h"

namespace {

// ((t x a) / n) >> 3 with bit 0 cleared.
std::int32_t MatrixTerm(std::int64_t t, std::int64_t a, std::int64_t n) {
    // The division truncates toward zero, but the shift rounds down: a quotient of 100 gives 12,
    // while -100 gives -13 and, with bit 0 cleared, -14.
    auto v = static_cast<std::int32_t>((t * a) / n);
    return (v >> 3) & ~1;
}

// Absolute offset -> 1/8 data points of the view's level (truncating).
std::int64_t EighthsX(const MapViewTransform* v, std::int64_t d) {
    // A data point spans unitNumX / unitDenX absolute units. Multiplying first keeps the eighths:
    // with 3 / 2, an offset of 10 gives 160 / 3 = 53 eighths, about 6.6 points.
    return d * v->level.unitDenX * 8 / v->level.unitNumX;
}
std::int64_t EighthsY(const MapViewTransform* v, std::int64_t d) {
    return d * v->level.unitDenY * 8 / v->level.unitNumY;
}

// The surface point of p relative to an origin and its surface point, without a range check.
void AbsToSurfaceWide(const MapViewTransform* v, const AbsolutePoint& origin,
                      const MapDot& originSurface, const AbsolutePoint& p, std::int64_t* sx,
                      std::int64_t* sy) {
    const std::int64_t px = v->level.pointsX;
    const std::int64_t py = v->level.pointsY;
    std::int64_t x8 = EighthsX(v, static_cast<std::int64_t>(p.x) - origin.x);
    std::int64_t y8 = EighthsY(v, static_cast<std::int64_t>(p.y) - origin.y);
    // Quotient and remainder take the sign of x8, so qx x px + rx gives x8 again on either side of
    // the origin. The sums below count 1/65536 dots, and 32768 is the half dot that rounds them.
    std::int64_t qx = x8 / px, rx = x8 % px;
    std::int64_t qy = y8 / py, ry = y8 % py;
    *sx = ((v->m0 * rx + v->m1 * ry + (v->m0 * qx + v->m1 * qy) * px + 32768) >> 16) +
          originSurface.x;
    *sy = ((v->m2 * rx + v->m3 * ry + (v->m2 * qx + v->m3 * qy) * py + 32768) >> 16) +
          originSurface.y;
}

// round(|a| x 8192 / |d|): the quotient and 13 more binary digits, rounded half up.
std::int64_t ScaledQuotient(std::int64_t a, std::int64_t d) {
    // Widened before the negation because the lowest 64-bit value has no positive counterpart, and
    // before the shift because 13 more bits may not fit in 64. The denominator must not be 0.
    unsigned __int128 num = static_cast<unsigned __int128>(a < 0 ? -static_cast<__int128>(a) : a)
                            << 13;
    auto den = static_cast<unsigned __int128>(d < 0 ? -static_cast<__int128>(d) : d);
    unsigned __int128 q = num / den;
    unsigned __int128 r = num % den;
    // For a = 1 and d = 3, 8192 / 3 is 2730 with remainder 2, and 4 >= 3 makes it 2731.
    if (2 * r >= den) ++q;
    return static_cast<std::int64_t>(q);
}

// Zero counts as positive, so a divisor built from these signs is never 0.
int Sign(std::int64_t v) { return v < 0 ? -1 : 1; }

}  // namespace

void MapViewMatrix(MapViewTransform* view) {
    std::int64_t k = 1000000;
    std::int64_t s = view->denominator;
    // Scales s and k down together, so that k / s stays near 1000000 / denominator: 12000 ends as
    // s = 120 and k = 10000. Digits dropped from s are lost, so 12345 counts as 12300. The
    // denominator must be at least 1.
    while (s > 1000) {
        s /= 10;
        k /= 10;
    }
    const MapDataLevel& L = view->level;
    std::int64_t px = static_cast<std::int64_t>(L.metresX) * k / s;  // micrometres on paper
    std::int64_t py = static_cast<std::int64_t>(L.metresY) * k / s;
    // At 1:12000, 10000 metres come to 833333 micrometres and so 2976 dots.
    std::int64_t ax = px / 280;  // dots of 0.28 mm
    std::int64_t ay = py / 280;
    const int d = view->direction & 255;
    // The cosine is the sine a quarter turn (64 of 256 steps) further on, so the table is read up
    // to entry 319.
    const std::int64_t c = GeoSinTable[d + 64];
    const std::int64_t sn = GeoSinTable[d];
    view->m0 = MatrixTerm(c, ax, L.pointsX);
    view->m1 = -MatrixTerm(sn, ay, L.pointsY);
    view->m2 = -MatrixTerm(sn, ax, L.pointsX);
    // Negative at direction 0, because absolute y grows northward and surface y downward; the
    // determinant is then negative too.
    view->m3 = -MatrixTerm(c, ay, L.pointsY);
    view->determinant = static_cast<std::int64_t>(view->m3) * view->m0 -
                        static_cast<std::int64_t>(view->m2) * view->m1;
    // The terms hold dots per data point times 8192, which the shift by 13 takes out. The absolute
    // values add up to the box around the turned mesh.
    view->meshPixelWidth = static_cast<std::int32_t>(
        (std::llabs(view->m0) * L.pointsX + std::llabs(view->m1) * L.pointsY) >> 13);
    view->meshPixelHeight = static_cast<std::int32_t>(
        (std::llabs(view->m2) * L.pointsX + std::llabs(view->m3) * L.pointsY) >> 13);
}

int MapAbsToSurface(const MapViewTransform* view, const AbsolutePoint* p, MapDot* out) {
    std::int64_t sx = 0, sy = 0;
    AbsToSurfaceWide(view, view->origin, view->originSurface, *p, &sx, &sy);
    // Beyond the signed 16-bit range `out` stays as it was, so the answer must be checked before
    // it is used.
    if (sx < -32768 || sx > 32767 || sy < -32768 || sy > 32767) return 0;
    out->x = static_cast<std::int32_t>(sx);
    out->y = static_cast<std::int32_t>(sy);
    return 1;
}

int MapSurfaceToAbs(const MapViewTransform* view, const MapDot* q, AbsolutePoint* out) {
    std::int64_t dx = (static_cast<std::int64_t>(q->x) - view->originSurface.x) * 8;
    std::int64_t dy = (static_cast<std::int64_t>(q->y) - view->originSurface.y) * 8;
    // The offsets are in eighths of a dot, so the bound is 131072 dots on either side of the
    // origin's surface point.
    if (dx < -1048576 || dx > 1048576 || dy < -1048576 || dy > 1048576) return 0;
    const std::int64_t d = view->determinant;
    if (d == 0) return 0;
    // Inverts the matrix by Cramer's rule; a / d and b / d are the offsets along the data axes.
    std::int64_t a = view->m3 * dx - view->m1 * dy;
    std::int64_t b = view->m0 * dy - view->m2 * dx;
    // ScaledQuotient returns magnitudes in eighths of a data point, so these divisors bring back
    // the sign together with the 8. At direction 0 a step to the right makes a and d both
    // negative, and x grows.
    std::int64_t divA = 8 * Sign(a) * Sign(d);
    std::int64_t divB = 8 * Sign(b) * Sign(d);
    std::int64_t qa = ScaledQuotient(a, d);
    std::int64_t qb = ScaledQuotient(b, d);
    const MapDataLevel& L = view->level;
    std::int64_t x = view->origin.x + (L.unitNumX * qa / L.unitDenX) / divA;
    std::int64_t y = view->origin.y + (L.unitNumY * qb / L.unitDenY) / divB;
    out->x = static_cast<std::int32_t>(x);
    out->y = static_cast<std::int32_t>(y);
    return 1;
}

void MapViewBuildFor(MapViewTransform* view, std::int32_t targetWidth,
                     std::int32_t targetHeight) {
    const std::int32_t w = view->formWidth;
    const std::int32_t h = view->formHeight;
    const MapMargin& m = MapMarginTable[kMapMarginSurface];

    // The drawn area widened by the surface margin; what the bitmap cannot hold comes off the
    // margins, half on each side.
    MapDotRect r{-m.left, -m.top, w - 1 + m.right, h - 1 + m.bottom};
    // A window 800 wide needs 928 dots with its margins. A bitmap of 901 is 27 short: left goes
    // from -64 to -51 and right from 863 to 849, which is 901 columns with both ends counted.
    std::int32_t ex = w + m.left + m.right - targetWidth;
    if (ex > 0) {
        r.left += ex / 2;
        r.right -= (ex + 1) / 2;
    }
    std::int32_t ey = h + m.top + m.bottom - targetHeight;
    if (ey > 0) {
        r.top += ey / 2;
        r.bottom -= (ey + 1) / 2;
    }
    const MapDot offset{r.left, r.top};

    // Has to come before the conversion below, which uses the matrix; level, denominator and
    // direction must be set by now.
    MapViewMatrix(view);

    // Origin: the south-west corner of the centre's mesh in the level's grid; its surface point
    // with the window centre standing at the requested centre.
    const MapDataLevel& L = view->level;
    std::int64_t col = (static_cast<std::int64_t>(view->centre.x) - L.originX) * L.unitDenX /
                       L.unitNumX / L.pointsX;
    std::int64_t row = (static_cast<std::int64_t>(view->centre.y) - L.originY) * L.unitDenY /
                       L.unitNumY / L.pointsY;
    view->origin.x = static_cast<std::int32_t>(col * L.pointsX * L.unitNumX / L.unitDenX);
    view->origin.y = static_cast<std::int32_t>(row * L.pointsY * L.unitNumY / L.unitDenY);
    std::int64_t sx = 0, sy = 0;
    // Used the other way round: the centre is the fixed point at the window's middle and the
    // origin is the point converted. The origin may lie far outside the window, so the variant
    // without a range check is used.
    AbsToSurfaceWide(view, view->centre, MapDot{w / 2, h / 2}, view->origin, &sx, &sy);

    // Everything shifted so that the surface rectangle starts at 0, 0.
    view->originSurface = MapDot{static_cast<std::int32_t>(sx - offset.x),
                                 static_cast<std::int32_t>(sy - offset.y)};
    view->surfaceRect = MapDotRect{0, 0, r.right - offset.x, r.bottom - offset.y};
    const MapMargin widest = MapMarginWidest();
    view->collectRect =
        MapDotRect{view->surfaceRect.left - widest.left, view->surfaceRect.top - widest.top,
                   view->surfaceRect.right + widest.right,
                   view->surfaceRect.bottom + widest.bottom};
    view->windowBase = MapDot{-offset.x, -offset.y};
    view->windowOffset = view->windowBase;

    view->state = kMapViewBuilt;
    view->redrawMask = 0;
    view->change = MapViewChange{0, 0, view->centre};
}

void MapViewCompare(MapViewTransform* current, MapViewChange* change,
                    const MapViewTransform* next) {
    // With no committed view to compare against, -1 sets every bit of both flag words.
    if (current == nullptr || current->state < kMapViewCommitted) {
        *change = MapViewChange{-1, -1, next->centre};
        return;
    }
    // A move is assumed until the window proves to fit on the current surface; a centre too far
    // away to convert leaves the flag set.
    std::int32_t f1 = kMapChangeMoved;
    std::int32_t f2 = 0;
    change->centre = next->centre;
    if (!MapCheckServiceArea(&next->centre)) f1 |= kMapChangeOutsideArea;

    // Where the window would lie on the current surface with the requested centre.
    const std::int32_t w = next->formWidth;
    const std::int32_t h = next->formHeight;
    const MapDot base = current->windowBase;
    MapDot at{};
    if (MapAbsToSurface(current, &next->centre, &at)) {
        const MapDot shift{at.x - (base.x + w / 2), at.y - (base.y + h / 2)};
        const MapDotRect& s = current->surfaceRect;
        // Distances from the window's edges to the surface's, negative where the window sticks
        // out. With base 64, width 800, surface columns 0 to 927 and a shift of 100, right is 927
        // - 963 = -36, and the centre is pulled back by 36.
        std::int32_t left = (base.x + shift.x) - s.left;
        std::int32_t top = (base.y + shift.y) - s.top;
        std::int32_t right = s.right - (base.x + w - 1 + shift.x);
        std::int32_t bottom = s.bottom - (base.y + h - 1 + shift.y);
        std::int32_t least = std::min({left, top, right, bottom});
        if (least < 0) {
            // The window would leave the drawn surface: the centre that keeps it on it.
            MapDot c = at;
            if (left < 0) c.x -= left;
            if (right < 0) c.x += right;
            if (top < 0) c.y -= top;
            if (bottom < 0) c.y += bottom;
            AbsolutePoint p{};
            if (MapSurfaceToAbs(current, &c, &p)) change->centre = p;
        } else {
            // Without a pending redraw mask, sliding the window over the drawn surface is enough.
            // This test needs the old centre, so the centre is stored only after it.
            if (current->redrawMask == 0 || (next->centre.x == current->centre.x &&
                                             next->centre.y == current->centre.y)) {
                f1 &= ~kMapChangeMoved;
            }
            current->windowOffset = MapDot{base.x + shift.x, base.y + shift.y};
            current->centre = next->centre;
        }
    }

    if (next->denominator != current->denominator) f1 |= kMapChangeDenominator;
    if (next->dataLevel != current->dataLevel) f1 |= kMapChangeDataLevel;
    if (next->direction != current->direction) f1 |= kMapChangeDirection;
    if (next->meshGrid != current->meshGrid) f1 |= kMapChangeMeshGrid;
    if (next->meshCode != current->meshCode) f1 |= kMapChangeMeshCode;
    // The block type counts at data level 5 only; elsewhere a change of it raises no flag.
    if (next->dataLevel == 5 && next->blockType != current->blockType) {
        f1 |= kMapChangeBlockType;
    }
    if (next->roadType != current->roadType) f1 |= kMapChangeRoadType;
    for (int i = 0; i < kMapDrawingSwitches; ++i) {
        if (next->switches[i] != current->switches[i]) f2 |= 1 << i;
    }

    // Without any difference, the second flag word carries the pending redraw mask instead of
    // switch bits. Any difference drops that mask.
    if (f1 == 0 && f2 == 0) {
        f2 = static_cast<std::int32_t>(current->redrawMask);
    } else {
        current->redrawMask = 0;
    }
    change->flags1 = f1;
    change->flags2 = f2;
}

bool MapViewTakeScaleRecord(MapViewTransform* next, int row, int step,
                            std::int32_t denominator) {
    row = std::clamp(row, 0, kMapTypeRows - 1);
    step = std::clamp(step, 0, kMapScaleSteps - 1);
    const int record = MapTypeTable[row][step];
    // Compared before the fields are overwritten. A new denominator counts even within one record,
    // as from 12000 to 11000, while going from row 0 to row 3 at step 2 does not, since both name
    // record 2.
    bool changed = record != next->scaleRecord || denominator != next->denominator;
    const MapScaleRecord& rec = MapScaleTable[record];
    next->scaleRecord = record;
    next->scaleStep = step;
    next->denominator = denominator;
    next->dataLevel = rec.DataLevel();
    // The record sets only switches 4, 5 and 7 to 10, so the others must be cleared here or they
    // would keep old values.
    for (int& s : next->switches) s = 0;
    next->switches[kMapElementMaskSwitch] = rec.ElementMaskByte();
    for (int i = 0; i < 5; ++i) next->switches[kMapScaleSwitchOfByte[i]] = rec.Byte(7 + i);
    return changed;
}
