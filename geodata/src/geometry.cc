// Small fixed-point geometry on absolute and window coordinates: the implementation.
#include "geodata/geometry.h"

#include <cstdlib>
#include <limits>

namespace {

// Does the map's plane geometry on 32-bit coordinates: sines, square roots, distances, line
// crossings, rectangles and a point-in-polygon test. Sines and metre factors are fixed-point
// numbers scaled by 65,536, so products are formed in 64 bits and shifted right by 16.
// GeoDistanceMetres chains the metre conversion with the integer square root, and RectCrossesLine
// builds on GeoInterpolate and RectContainsPoint. The functions share no state beyond the constant
// sine table. In rectangles top is the smaller y, and several tests rely on left <= right and top
// <= bottom.
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

std::int32_t ClampToInt32(std::int64_t v) {
    if (v > kInt32Max) return static_cast<std::int32_t>(kInt32Max);
    if (v < kInt32Min) return static_cast<std::int32_t>(kInt32Min);
    return static_cast<std::int32_t>(v);
}

// Truncates toward zero, keeping values beyond 32 bits at the nearest end of the range.
std::int32_t TruncateToInt32(double v) {
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined.
    if (v >= 2147483647.0) return static_cast<std::int32_t>(kInt32Max);
    if (v <= -2147483648.0) return static_cast<std::int32_t>(kInt32Min);
    return static_cast<std::int32_t>(v);
}

int Sign(std::int64_t v) { return (v > 0) - (v < 0); }

// v must be above the lowest 64-bit value, whose negation does not fit.
std::uint64_t Magnitude(std::int64_t v) {
    return v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
}

// Sums and differences of 32-bit coordinates wrap at 32 bits instead of overflowing.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Both ends count, and a and b may come in either order.
bool Between(std::int32_t v, std::int32_t a, std::int32_t b) {
    return (a <= b) ? (a <= v && v <= b) : (b <= v && v <= a);
}

// Closed ranges [a0..a1] and [b0..b1], each in either order, overlap.
bool RangesOverlap(std::int32_t a0, std::int32_t a1, std::int32_t b0, std::int32_t b1) {
    const std::int32_t alo = a0 < a1 ? a0 : a1;
    const std::int32_t ahi = a0 < a1 ? a1 : a0;
    const std::int32_t blo = b0 < b1 ? b0 : b1;
    const std::int32_t bhi = b0 < b1 ? b1 : b0;
    // Ranges that share just one end value overlap as well.
    return alo <= bhi && blo <= ahi;
}

}  // namespace

// clang-format off
const std::int32_t GeoSinTable[kGeoSinTableSize] = {
    0, 1608, 3216, 4821, 6424, 8022, 9616, 11204,
    12785, 14359, 15924, 17479, 19024, 20557, 22078, 23586,
    25080, 26558, 28020, 29466, 30893, 32303, 33692, 35062,
    36410, 37736, 39040, 40320, 41576, 42806, 44011, 45190,
    46341, 47464, 48559, 49624, 50660, 51665, 52639, 53581,
    54491, 55368, 56212, 57022, 57798, 58538, 59244, 59914,
    60547, 61145, 61705, 62228, 62714, 63162, 63572, 63944,
    64277, 64571, 64827, 65043, 65220, 65358, 65457, 65516,
    65536, 65516, 65457, 65358, 65220, 65043, 64827, 64571,
    64277, 63944, 63572, 63162, 62714, 62228, 61705, 61145,
    60547, 59914, 59244, 58538, 57798, 57022, 56212, 55368,
    54491, 53581, 52639, 51665, 50660, 49624, 48559, 47464,
    46341, 45190, 44011, 42806, 41576, 40320, 39040, 37736,
    36410, 35062, 33692, 32303, 30893, 29466, 28020, 26558,
    25080, 23586, 22078, 20557, 19024, 17479, 15924, 14359,
    12785, 11204, 9616, 8022, 6424, 4821, 3216, 1608,
    0, -1608, -3216, -4821, -6424, -8022, -9616, -11204,
    -12785, -14359, -15924, -17479, -19024, -20557, -22078, -23586,
    -25080, -26558, -28020, -29466, -30893, -32303, -33692, -35062,
    -36410, -37736, -39040, -40320, -41576, -42806, -44011, -45190,
    -46341, -47464, -48559, -49624, -50660, -51665, -52639, -53581,
    -54491, -55368, -56212, -57022, -57798, -58538, -59244, -59914,
    -60547, -61145, -61705, -62228, -62714, -63162, -63572, -63944,
    -64277, -64571, -64827, -65043, -65220, -65358, -65457, -65516,
    -65536, -65516, -65457, -65358, -65220, -65043, -64827, -64571,
    -64277, -63944, -63572, -63162, -62714, -62228, -61705, -61145,
    -60547, -59914, -59244, -58538, -57798, -57022, -56212, -55368,
    -54491, -53581, -52639, -51665, -50660, -49624, -48559, -47464,
    -46341, -45190, -44011, -42806, -41576, -40320, -39040, -37736,
    -36410, -35062, -33692, -32303, -30893, -29466, -28020, -26558,
    -25080, -23586, -22078, -20557, -19024, -17479, -15924, -14359,
    -12785, -11204, -9616, -8022, -6424, -4821, -3216, -1608,
    0, 1608, 3216, 4821, 6424, 8022, 9616, 11204,
    12785, 14359, 15924, 17479, 19024, 20557, 22078, 23586,
    25080, 26558, 28020, 29466, 30893, 32303, 33692, 35062,
    36410, 37736, 39040, 40320, 41576, 42806, 44011, 45190,
    46341, 47464, 48559, 49624, 50660, 51665, 52639, 53581,
    54491, 55368, 56212, 57022, 57798, 58538, 59244, 59914,
    60547, 61145, 61705, 62228, 62714, 63162, 63572, 63944,
    64277, 64571, 64827, 65043, 65220, 65358, 65457, 65516,
};
// clang-format on

std::int32_t GeoSinMul(std::int32_t step, std::int16_t v) {
    // A full turn has 256 steps, and the mask folds negative or larger steps into it. Adding
    // 32768, half of the scale, rounds to the nearest integer: step 32 and v = 100 give 46341 *
    // 100 / 65536 = 70.7, returned as 71.
    const std::int64_t t = GeoSinTable[step & 255];
    return static_cast<std::int32_t>((t * v + 32768) >> 16);
}

std::int32_t GeoCosMul(std::int32_t step, std::int16_t v) {
    // Cosine is the sine a quarter turn, 64 steps, ahead. The table runs on for 64 entries past
    // the full turn, so the index, at most 319, needs no second mask.
    const std::int64_t t = GeoSinTable[(step & 255) + 64];
    return static_cast<std::int32_t>((t * v + 32768) >> 16);
}

// A full turn is 2^24: the top 8 bits choose the table entry and the low 16 bits blend it with the
// next one. For angle 0x208000, entry 32 (46341) and entry 33 (47464) blend half way to 46902, and
// length 1000 then gives 715. Entry i + 1 is at most 256, which the table still holds.
std::int32_t GeoSinInterp(std::uint32_t angle, std::int32_t length) {
    const std::uint32_t a = angle & 0xFFFFFFu;
    const std::uint32_t i = a >> 16;
    const std::int32_t f = static_cast<std::int32_t>(a & 0xFFFFu);
    const std::int32_t t0 = GeoSinTable[i];
    const std::int32_t t1 = GeoSinTable[i + 1];
    const std::int32_t s = t0 + (((t1 - t0) * f) >> 16);
    // s x r / 65,536, floored; for r >= 0 the same as ((s & 0xFFFF) x r) >> 16 plus (s >> 16) x r.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(s) * length) >> 16);
}

std::int32_t GeoCosInterp(std::uint32_t angle, std::int32_t length) {
    // 0x400000 is a quarter of 2^24. A sum past the full turn is harmless, as GeoSinInterp keeps
    // the low 24 bits.
    return GeoSinInterp(angle + 0x400000u, length);
}

std::uint32_t IntSqrt(std::uint32_t n) {
    // Zero would never leave the scaling loop below, and one would lead to a first estimate of
    // zero, which is then a divisor.
    if (n < 2) return n;
    std::uint32_t m = n;
    std::uint32_t s = 16;
    // Scales m by powers of four into 16384..65535, while s records the shift so that half of it
    // can be undone on the root. A value already in that range keeps s at 16.
    if (n >= 65536) {
        while (m >= 65536) {
            m >>= 2;
            s -= 2;
        }
    } else if (n < 16384) {
        while (m < 16384) {
            m *= 4;
            s += 2;
        }
    }
    const std::uint32_t t = m >> 8;
    // A parabola in the top bits of m gives the first estimate, and two Newton steps refine it.
    std::uint32_t e = ((512 - t) * t) >> (s / 2);
    e = (n / e + e) / 2;
    e = (n / e + e) / 2;
    // Moves up when n lies past the midpoint between e and e + 1: for n = 7, e is 2 and 2 * 3 < 7
    // gives 3, while n = 6 stays at 2.
    return (e * (e + 1) < n) ? e + 1 : e;  // the product wraps at 32 bits
}

std::uint32_t IntSqrt64(std::uint64_t v) {
    const std::uint32_t high = static_cast<std::uint32_t>(v >> 32);
    if (high == 0) return IntSqrt(static_cast<std::uint32_t>(v));
    // Skips leading zero bits in pairs, because an even shift of the value is a whole shift of its
    // root.
    std::uint32_t s = 0;
    while (s < 30 && (high & (3u << (30 - s))) == 0) s += 2;
    // Keeps the 32 bits from the first non-zero pair on. For v = 2^34, s is 28, w is 2^30 and the
    // root is shifted back by 2; the bits cut off here make the result approximate.
    const std::uint32_t w = static_cast<std::uint32_t>(v >> (32 - s));
    const std::uint64_t root = static_cast<std::uint64_t>(IntSqrt(w)) << ((32 - s) / 2);
    // Only the largest inputs reach 2^32; keep them at the largest 32-bit value.
    return root > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(root);
}

// Gives y at position x on the line through both points. x may lie outside x0..x1, in which case
// the line is extended.
std::int32_t GeoInterpolate(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                            std::int32_t x) {
    if (y1 == y0) return y0;
    if (x1 == x0) return x0;
    const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
    const std::int64_t dx = static_cast<std::int64_t>(x) - x0;
    const std::int64_t span = static_cast<std::int64_t>(x1) - x0;
    // The sign is kept apart so that the division works on magnitudes and the change is cut toward
    // zero: from (0, 10) to (3, 0), x = 1 gives a change of -3 and the result 7.
    const int sign = Sign(dy) * Sign(dx) * Sign(span);

    // |dy| x |dx| / |span|, the quotient built from the high word down one bit at a time.
    const std::uint64_t product = Magnitude(dy) * Magnitude(dx);
    const std::uint64_t divisor = Magnitude(span);
    const std::uint64_t high = product >> 32;
    const std::uint32_t low = static_cast<std::uint32_t>(product);
    // Dividing the high word first leaves a remainder below the divisor, which the loop needs to
    // bring in the 32 low bits one by one.
    std::uint64_t q = high / divisor;
    std::uint64_t rem = high % divisor;
    bool overflow = false;
    for (int bit = 31; bit >= 0; --bit) {
        rem = (rem << 1) | ((low >> bit) & 1u);
        q <<= 1;
        if (rem >= divisor) {
            rem -= divisor;
            q |= 1;
            // A 1 bit that takes the quotient to 2^30 or more ends the division, and the change
            // then counts as the largest 32-bit value.
            if (q >= (1u << 30)) {
                overflow = true;
                break;
            }
        }
    }
    // A quotient past 31 bits without a 1 bit appended beyond 2^30 is too large all the same.
    const std::int64_t magnitude = (overflow || q > static_cast<std::uint64_t>(kInt32Max))
                                       ? kInt32Max
                                       : static_cast<std::int64_t>(q);
    // The sum is formed in 64 bits, so a saturated change ends at the limit of the range instead
    // of wrapping.
    return ClampToInt32(static_cast<std::int64_t>(y0) + sign * magnitude);
}

// Returns 1 if the segments meet, end points included. For lines that are not parallel, out is
// written even when the result is 0 and then holds the crossing of the extended lines.
int GeoSegmentIntersect(const AbsolutePoint* p0, const AbsolutePoint* p1, const AbsolutePoint* q0,
                        const AbsolutePoint* q1, AbsolutePoint* out) {
    const double dpx = static_cast<double>(p1->x) - p0->x;
    const double dpy = static_cast<double>(p1->y) - p0->y;
    const double dqx = static_cast<double>(q1->x) - q0->x;
    const double dqy = static_cast<double>(q1->y) - q0->y;
    const double d = dpx * dqy - dpy * dqx;
    // Zero means parallel directions or a segment of no length. There is no single crossing to
    // report, and out stays untouched.
    if (d == 0.0) return 0;
    const double ex = static_cast<double>(q0->x) - p0->x;
    const double ey = static_cast<double>(q0->y) - p0->y;
    // t and u are the positions of the crossing along p and q, from 0 at the first point to 1 at
    // the second. For (0,0)-(4,4) and (0,4)-(4,0), d is -32, both are 0.5 and the crossing is
    // (2,2).
    const double t = (dqy * ex - dqx * ey) / d;
    const double u = (dpy * ex - dpx * ey) / d;

    // On a vertical segment x is known exactly, so it is copied rather than computed and cut,
    // which could miss it by one. Level segments get the same treatment for y below.
    if (p0->x == p1->x) {
        out->x = p0->x;
    } else if (q0->x == q1->x) {
        out->x = q0->x;
    } else {
        out->x = TruncateToInt32(p0->x + t * dpx);
    }
    if (p0->y == p1->y) {
        out->y = p0->y;
    } else if (q0->y == q1->y) {
        out->y = q0->y;
    } else {
        out->y = TruncateToInt32(p0->y + t * dpy);
    }
    return (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) ? 1 : 0;
}

// The shift rounds down, not toward zero: a product of -1 becomes -1, while a product of 1 becomes
// 0.
void GeoAbsToMetres(std::int64_t dx, std::int64_t dy, std::int64_t* mx, std::int64_t* my) {
    *mx = (dx * kGeoMetresPerUnitsX) >> 16;
    *my = (dy * kGeoMetresPerUnitsY) >> 16;
}

// Straight-line distance with one fixed factor for each axis, whatever the latitude of the points.
void GeoDistanceMetres(std::uint32_t* out, const AbsolutePoint* a, const AbsolutePoint* b) {
    std::int64_t mx = 0;
    std::int64_t my = 0;
    // Widening before the subtraction keeps the difference of two far-apart coordinates from
    // overflowing.
    GeoAbsToMetres(static_cast<std::int64_t>(b->x) - a->x, static_cast<std::int64_t>(b->y) - a->y,
                   &mx, &my);
    const std::uint64_t ax = Magnitude(mx);
    const std::uint64_t ay = Magnitude(my);
    *out = IntSqrt64(ax * ax + ay * ay);
}

// Right and bottom are taken as one past the last unit, which matches the rectangles
// RectBoundPoints makes.
void RectSize(const GeoRect* r, std::int32_t* width, std::int32_t* height) {
    *width = WrapSub(r->right, r->left);
    *height = WrapSub(r->bottom, r->top);
}

// All four edges count as inside, and a rectangle with swapped edges contains nothing.
int RectContainsPoint(const GeoRect* r, const AbsolutePoint* p) {
    return (r->left <= p->x && p->x <= r->right && r->top <= p->y && p->y <= r->bottom) ? 1 : 0;
}

int RectCrossesLine(const AbsolutePoint* p0, const AbsolutePoint* p1, const GeoRect* r) {
    // Upright and level lines are settled here by range overlap. What goes on has differing x and
    // y at its two points, so GeoInterpolate gets neither a zero span nor a flat line.
    if (p0->x == p1->x) {
        return (r->left <= p0->x && p0->x <= r->right &&
                RangesOverlap(p0->y, p1->y, r->top, r->bottom))
                   ? 1
                   : 0;
    }
    if (p0->y == p1->y) {
        return (r->top <= p0->y && p0->y <= r->bottom &&
                RangesOverlap(p0->x, p1->x, r->left, r->right))
                   ? 1
                   : 0;
    }
    // Where the line meets the extension of each edge: y at the left and right edges, then x at
    // the top and bottom with the axes swapped. One such point within the rectangle is enough.
    const AbsolutePoint edges[4] = {
        {r->left, GeoInterpolate(p0->x, p0->y, p1->x, p1->y, r->left)},
        {r->right, GeoInterpolate(p0->x, p0->y, p1->x, p1->y, r->right)},
        {GeoInterpolate(p0->y, p0->x, p1->y, p1->x, r->top), r->top},
        {GeoInterpolate(p0->y, p0->x, p1->y, p1->x, r->bottom), r->bottom},
    };
    for (const AbsolutePoint& e : edges) {
        if (RectContainsPoint(r, &e)) return 1;
    }
    return 0;
}

int RectIntersect(GeoRect* out, const GeoRect* a, const GeoRect* b) {
    // Strict comparisons: rectangles that merely share an edge have no common area, and they yield
    // 0 and an all-zero rectangle.
    if (a->left < b->right && a->top < b->bottom && b->left < a->right && b->top < a->bottom) {
        // Built aside before the store, so out may be the same object as a or b.
        const GeoRect common = {
            a->left > b->left ? a->left : b->left,
            a->top > b->top ? a->top : b->top,
            a->right < b->right ? a->right : b->right,
            a->bottom < b->bottom ? a->bottom : b->bottom,
        };
        *out = common;
        return 1;
    }
    *out = GeoRect{0, 0, 0, 0};
    return 0;
}

void RectOffset(GeoRect* out, const GeoRect* r, std::int32_t dx, std::int32_t dy) {
    // Computed in full before the store, so out may be r itself.
    const GeoRect moved = {WrapAdd(r->left, dx), WrapAdd(r->top, dy), WrapAdd(r->right, dx),
                           WrapAdd(r->bottom, dy)};
    *out = moved;
}

void RectBoundPoints(GeoRect* out, std::int32_t n, const AbsolutePoint* points) {
    // Without points the result is the zero rectangle, and points is not read.
    if (n <= 0) {
        *out = GeoRect{0, 0, 0, 0};
        return;
    }
    GeoRect b = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (std::int32_t i = 1; i < n; ++i) {
        const AbsolutePoint& p = points[i];
        // A point cannot pass both edges, since left never exceeds right here, so the second test
        // can be an else.
        if (p.x < b.left) {
            b.left = p.x;
        } else if (p.x > b.right) {
            b.right = p.x;
        }
        if (p.y < b.top) {
            b.top = p.y;
        } else if (p.y > b.bottom) {
            b.bottom = p.y;
        }
    }
    // Puts the far edges one past the largest coordinates: the single point (5, 7) gives 5, 7, 6,
    // 8, a rectangle of size 1 by 1.
    b.right = WrapAdd(b.right, 1);
    b.bottom = WrapAdd(b.bottom, 1);
    *out = b;
}

// Puts the edges in the order that RectContainsPoint and RectIntersect depend on; each axis is
// swapped on its own.
void RectNormalize(GeoRect* r) {
    if (r->left > r->right) {
        const std::int32_t t = r->left;
        r->left = r->right;
        r->right = t;
    }
    if (r->top > r->bottom) {
        const std::int32_t t = r->top;
        r->top = r->bottom;
        r->bottom = t;
    }
}

// Counts the polygon's crossings with the level line to the left of p; an odd count means inside,
// and a point on an edge is inside too. Edges run between neighbouring points with none from last
// to first, so the list must repeat its first point at the end. That is why a triangle takes 4
// points.
int GeoPointInPolygon(std::int32_t n, const AbsolutePoint* points, const AbsolutePoint* p) {
    if (n < 4) return kGeoOutside;
    // Work copy without consecutive repeats.
    auto* pts = static_cast<AbsolutePoint*>(
        std::malloc(sizeof(AbsolutePoint) * static_cast<std::size_t>(n)));
    // Running out of memory is reported as outside, so callers cannot tell the two apart.
    if (pts == nullptr) return kGeoOutside;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (count > 0 && pts[count - 1].x == points[i].x && pts[count - 1].y == points[i].y) {
            continue;
        }
        pts[count++] = points[i];
    }
    // Counted again because dropped repeats may leave too few points for a closed triangle.
    if (count < 4) {
        std::free(pts);
        return kGeoOutside;
    }

    const double px = p->x;
    const double py = p->y;
    // The side of the vertex before the first edge: the y offset of the last point off the test
    // point's line, walking back from the end (at most to the first point).
    std::int32_t j = count - 1;
    while (j > 0 && pts[j].y == p->y) --j;
    // side holds the last known side of p's line, so that a vertex lying on that line can be
    // judged by where the outline came from.
    double side = static_cast<double>(pts[j].y) - py;

    int result = 0;
    std::int32_t crossings = 0;
    for (std::int32_t i = 1; i < count && result == 0; ++i) {
        const AbsolutePoint& a = pts[i - 1];
        const AbsolutePoint& b = pts[i];
        const bool strictlyBetween = (a.y < p->y && p->y < b.y) || (b.y < p->y && p->y < a.y);
        if (strictlyBetween) {
            const AbsolutePoint& lo = (a.y < b.y) ? a : b;
            const AbsolutePoint& hi = (a.y < b.y) ? b : a;
            // lo.y and hi.y lie strictly on either side of p, so the divisor cannot be zero.
            const double x = lo.x + (py - lo.y) / (static_cast<double>(hi.y) - lo.y) *
                                        (static_cast<double>(hi.x) - lo.x);
            if (x == px) {
                result = kGeoInside;
            } else {
                if (x < px) ++crossings;
                side = static_cast<double>(b.y) - py;
            }
        } else if (b.y == p->y) {
            if (b.x == p->x) {
                result = kGeoInside;
            } else if (a.y == b.y && Between(p->x, a.x, b.x)) {
                result = kGeoInside;
            }
        } else if (a.y == p->y) {
            const double offset = static_cast<double>(b.y) - py;
            // The outline leaves the line at a. It counts as a crossing only if it goes on to the
            // other side; a tip that touches the line and turns back adds nothing.
            if (((offset > 0.0 && side < 0.0) || (offset < 0.0 && side > 0.0)) && a.x <= p->x) {
                ++crossings;
            }
            side = offset;
        }
    }
    // Hits on the outline end the loop through result rather than returning, so the copy is
    // released here in every case.
    std::free(pts);
    if (result != 0) return result;
    // For the square (0,0), (4,0), (4,4), (0,4), (0,0) and the point (2,2), only the edge at x = 0
    // lies to the left, so the count is 1 and the point is inside.
    return (crossings % 2 == 1) ? kGeoInside : kGeoOutside;
}
