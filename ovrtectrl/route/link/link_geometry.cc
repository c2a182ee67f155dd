// Geometry on the points of detailed link data: the implementation.
#include "link/link_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "geodata/geometry.h"

namespace rte {

namespace {

// Works out distances, costs, turn penalties and directions between link points, mostly in
// integers. Floating point appears only where the direction table is built, on the first call that
// needs it. That table is the only state kept between calls, so the functions can be called in any
// order.
constexpr int kDefaultWidth = 2260;
constexpr int kDefaultHeight = 1848;

}  // namespace

std::int64_t RteNearestOnSegment(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                 std::int32_t y2, std::int32_t* fx, std::int32_t* fy) {
    const std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    const std::int64_t dy = static_cast<std::int64_t>(y2) - y1;
    std::int64_t len = dx * dx + dy * dy;
    std::int64_t c = static_cast<std::int64_t>(x1) * y2 - static_cast<std::int64_t>(y1) * x2;
    int shift = 0;
    // Scales len and c by the same power of two, which nearly keeps their quotient and makes the
    // products below smaller. In each case len is still at least 65536 afterwards, so the shift
    // cannot make it zero.
    if (len >= (std::int64_t{1} << 28))
        shift = 12;
    else if (len >= (std::int64_t{1} << 24))
        shift = 8;
    else if (len >= (std::int64_t{1} << 20))
        shift = 4;
    len >>= shift;
    c >>= shift;
    std::int64_t px = x1, py = y1;
    // A segment of zero length has no direction to project on, so its single point stays the
    // answer.
    if (len != 0) {
        // Foot of the perpendicular from the origin, c * (dy, -dx) / len. For (3, 4)-(9, 4), c is
        // -24 and len 36, giving (0, 4); that lies left of the segment, so the clamp below returns
        // (3, 4) and 25.
        px = dy * c / len;
        py = -dx * c / len;
        // Keep the foot on the segment: along y for a vertical segment or a foot level with an
        // end's x, else along x.
        const bool alongY = x1 == x2 || px == x1 || px == x2;
        if (alongY) {
            const bool firstLow = y1 <= y2;
            const std::int64_t lowY = firstLow ? y1 : y2, highY = firstLow ? y2 : y1;
            if (py < lowY) {
                px = firstLow ? x1 : x2;
                py = lowY;
            } else if (py > highY) {
                px = firstLow ? x2 : x1;
                py = highY;
            }
        } else {
            const bool firstLow = x1 <= x2;
            const std::int64_t lowX = firstLow ? x1 : x2, highX = firstLow ? x2 : x1;
            if (px < lowX) {
                px = lowX;
                py = firstLow ? y1 : y2;
            } else if (px > highX) {
                px = highX;
                py = firstLow ? y2 : y1;
            }
        }
    }
    *fx = static_cast<std::int32_t>(px);
    *fy = static_cast<std::int32_t>(py);
    return px * px + py * py;
}

std::uint32_t RteDetailStepLength(const RteDetailBlock& block, int x1, int y1, int x2, int y2) {
    std::uint16_t kind = 0, width = 0, height = 0;
    std::uint32_t mesh = 0;
    std::int64_t xs = kDefaultWidth, ys = kDefaultHeight;
    if (RteDetailBlockHeader(block, &kind, &mesh, &width, &height) && kind == kDetailLinkKind &&
        width != 0 && height != 0) {
        xs = width;
        ys = height;
    }
    // Each axis is scaled before the root because a mesh may differ in width and height. With the
    // defaults, 256 units along x give 256 * 2260 / 512 = 1130 metres.
    const std::int64_t mx = (static_cast<std::int64_t>(x2) - x1) * xs / 512;
    const std::int64_t my = (static_cast<std::int64_t>(y2) - y1) * ys / 512;
    const std::uint64_t sum = static_cast<std::uint64_t>(mx * mx + my * my);
    return sum <= 0xFFFFFFFFu ? IntSqrt(static_cast<std::uint32_t>(sum)) : IntSqrt64(sum);
}

std::uint32_t RteDetailStepCost(int x1, int y1, int x2, int y2, int /*variant*/, int /*dir*/) {
    const std::uint32_t ax = static_cast<std::uint32_t>(std::abs(x2 - x1));
    const std::uint32_t ay = static_cast<std::uint32_t>(std::abs(y2 - y1));
    // 53 / 128 is about the square root of 2 minus 1, so a diagonal step of 100 by 100 costs 100 +
    // 41 = 141. The product must come before the division, since 53 / 128 alone is 0 in integers.
    return std::max(ax, ay) + std::min(ax, ay) * 53 / 128;
}

std::uint16_t RteTurnPenalty(int ax, int ay, int bx, int by, int nodeX, int nodeY) {
    const std::int64_t ux = ax - nodeX, uy = ay - nodeY;
    const std::int64_t vx = bx - nodeX, vy = by - nodeY;
    const std::int64_t cross = ux * vy - uy * vx;
    const std::int64_t dot = ux * vx + uy * vy;
    // Both vectors start at the node, so a negative dot product means a and b lie on opposite
    // sides. With the node at the origin and a at (-10, 0), b at (10, 5) gives dot -100 and cross
    // -50, hence 2; b at (5, 10) gives 10. Exactly 45 degrees does not count as a turn.
    if (std::llabs(dot) >= std::llabs(cross)) return dot < 0 ? 2 : 15;
    return 10;
}

void RteCoarseToDetail(int coarse, int* sub, int* position) {
    *sub = (coarse * 5) >> 9;
    *position = (coarse * 5) & 0x1FF;
}

const std::array<std::uint32_t, 33>& RteDirectionAngleTable() {
    static const std::array<std::uint32_t, 33> table = [] {
        std::array<std::uint32_t, 33> t{};
        // The bounds lie half a step apart from whole steps, which is what makes the lookup round
        // to the nearest step. They rise with k, as the binary search requires.
        for (int k = 1; k <= 32; ++k)
            t[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(
                std::lround(65536.0 * std::tan((k - 0.5) * std::numbers::pi / 128.0)));
        return t;
    }();
    return table;
}

std::uint8_t RteDirectionAngle(std::int32_t dx, std::int32_t dy) {
    if (dx == 0 && dy == 0) return 0;
    // base is the nearest axis and s the sign in which the angle moves away from it. For (-1, 2),
    // base goes from 128 to 64 and s from -1 to 1; the ratio 32768 gives k = 19, so the result is
    // 83.
    int base = dx < 0 ? 128 : 0;
    int s = dx < 0 ? -1 : 1;
    if (dy < 0) s = -s;
    const std::int64_t ax = std::llabs(static_cast<std::int64_t>(dx));
    const std::int64_t ay = std::llabs(static_cast<std::int64_t>(dy));
    std::int64_t ratio = 0;
    if (ax < ay) {
        ratio = ax * 65536 / ay;
        base += 64 * s;
        s = -s;
    } else {
        ratio = ay * 65536 / ax;
    }
    int k = 32;
    if (ratio != 65536) {
        // The k with T[k] <= ratio < T[k + 1] (T[33] taken as 65536).
        const auto& t = RteDirectionAngleTable();
        // T[0] is 0 and the ratio is never negative, so the search passes at least one entry and k
        // cannot fall below 0.
        k = static_cast<int>(std::upper_bound(t.begin(), t.end(), static_cast<std::uint32_t>(ratio)) -
                             t.begin()) - 1;
    }
    // The mask wraps angles below +x: (1, -1) gives -32, which becomes 224.
    return static_cast<std::uint8_t>((base + s * k) & 0xFF);
}

}  // namespace rte
