// Regions as cairo rectangle regions; polygon regions by scan conversion at pixel centres.
#include <cairo.h>

#include <algorithm>
#include <climits>

#include "platform/gdi_objects.h"

namespace plat {

namespace {

cairo_region_t* R(void* p) { return static_cast<cairo_region_t*>(p); }

// The widest span, from -2^29 to 2^29, is 2^30 wide, still below the int maximum of 2^31 - 1.
constexpr std::int64_t kSpanLimit = std::int64_t(1) << 29;  // widths fit in an int

// Expects ordered, clamped corners, as Normalised returns them; otherwise the subtractions could
// overflow or give a negative size.
cairo_rectangle_int_t ToCairo(const Rect& r) {
    return cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Puts swapped corners in order, then clamps: {10, 5, 2, 1} becomes {2, 1, 10, 5}. A rectangle
// wholly beyond the limit collapses to zero width or height, so the caller must test for empty
// afterwards.
Rect Normalised(const Rect& r) {
    auto clampc = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, -kSpanLimit, kSpanLimit));
    };
    return Rect{clampc(std::min(r.left, r.right)), clampc(std::min(r.top, r.bottom)),
                clampc(std::max(r.left, r.right)), clampc(std::max(r.top, r.bottom))};
}

}  // namespace

// Even an empty region owns a cairo object, so the other members use region_ without a null test.
Region::Region() : region_(cairo_region_create()) {}

Region::Region(const Rect& r) {
    Rect n = Normalised(r);
    if (n.IsEmpty()) {
        region_ = cairo_region_create();
    } else {
        cairo_rectangle_int_t c = ToCairo(n);
        region_ = cairo_region_create_rectangle(&c);
    }
}

Region::Region(const Region& other) : region_(cairo_region_copy(R(other.region_))) {}

Region& Region::operator=(const Region& other) {
    if (this != &other) {
        // Copied before the old region is destroyed, so region_ never points at a freed object.
        cairo_region_t* copy = cairo_region_copy(R(other.region_));
        cairo_region_destroy(R(region_));
        region_ = copy;
    }
    return *this;
}

Region::Region(Region&& other) noexcept : region_(other.region_) {
    // The source gets a fresh empty region: it stays usable, and its destructor has an object of
    // its own to destroy.
    other.region_ = cairo_region_create();
}

Region& Region::operator=(Region&& other) noexcept {
    // The old region goes to `other`, whose destructor frees it; moving onto itself changes
    // nothing.
    std::swap(region_, other.region_);
    return *this;
}

Region::~Region() { cairo_region_destroy(R(region_)); }

namespace {

using Wide = __int128;

// Division in C++ cuts towards zero, so a negative quotient with a remainder is one too high: -7 /
// 2 gives -3, and the floor is -4.
Wide FloorDiv(Wide a, Wide b) {  // b > 0
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

}  // namespace

// Walks the rows from top to bottom with a list of the edges that cross the current one, sorts
// their crossings and turns them into spans one pixel high, which cairo joins into a region. The
// last point is joined to the first; fewer than three points give an empty region.
Region Region::FromPolygon(std::span<const Point> points, FillMode mode) {
    Region out;
    if (points.size() < 3) return out;
    struct Edge {
        std::int64_t x0, y0, dx, dy;  // from (x0, y0), dy != 0
        std::int64_t ymin, ymax;
        int dir;
    };
    std::vector<Edge> edges;
    std::int64_t ylo = INT64_MAX, yhi = INT64_MIN;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const Point& q = points[(i + 1) % points.size()];
        // A level edge crosses no row of centres, and its dy of 0 would become a divisor below.
        if (p.y == q.y) continue;
        Edge e{p.x,
               p.y,
               std::int64_t(q.x) - p.x,
               std::int64_t(q.y) - p.y,
               std::min<std::int64_t>(p.y, q.y),
               std::max<std::int64_t>(p.y, q.y),
               q.y > p.y ? 1 : -1};
        ylo = std::min(ylo, e.ymin);
        yhi = std::max(yhi, e.ymax);
        edges.push_back(e);
    }
    if (edges.empty()) return out;
    // Sorted by top row, so that `next` can admit each edge once while the rows advance.
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.ymin < b.ymin; });
    // Rows beyond the limit are cut off, which bounds the loop. Edges that start above the first
    // row are all admitted on it, and those already finished are removed at once.
    std::int64_t yStart = std::max<std::int64_t>(ylo, -kPolygonRowLimit);
    std::int64_t yEnd = std::min<std::int64_t>(yhi, kPolygonRowLimit);

    // Row y samples the pixel centres y + 0.5. Each edge crossing the row is kept as the first
    // pixel whose centre lies on or right of it: b = ceil(x - 0.5), in exact integer arithmetic,
    // so that a pixel is inside when the crossings with b <= its x say so.
    std::vector<cairo_rectangle_int_t> spans;
    std::vector<std::size_t> active;
    std::vector<std::pair<std::int64_t, int>> xs;
    std::size_t next = 0;
    for (std::int64_t y = yStart; y < yEnd; ++y) {
        // An edge spans the row when ymin <= y < ymax (its ends are whole numbers).
        while (next < edges.size() && edges[next].ymin <= y) active.push_back(next++);
        // With the bottom row left out, a vertex where one edge ends and the next begins counts
        // once, not twice.
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](std::size_t i) { return edges[i].ymax <= y; }),
                     active.end());
        xs.clear();
        for (std::size_t i : active) {
            const Edge& e = edges[i];
            // x - 0.5 = ((2 x0 - 1) dy + (2 y + 1 - 2 y0) dx) / (2 dy)
            Wide num = Wide(2 * e.x0 - 1) * e.dy + Wide(2 * y + 1 - 2 * e.y0) * e.dx;
            Wide den = Wide(2) * e.dy;
            if (den < 0) {
                // FloorDiv needs a positive divisor; changing both signs keeps the quotient.
                num = -num;
                den = -den;
            }
            // The ceiling is the negated floor of the negated value. For the edge (0, 0) to (3, 2)
            // on row 0, num = 1 and den = 4 give 1: the edge passes at x = 0.75, right of the
            // centre of pixel 0.
            Wide b = -FloorDiv(-num, den);
            b = std::clamp<Wide>(b, -Wide(kSpanLimit), Wide(kSpanLimit));
            xs.emplace_back(std::int64_t(b), e.dir);
        }
        std::sort(xs.begin(), xs.end());
        auto emit = [&](std::int64_t a, std::int64_t b) {
            if (b > a) spans.push_back({int(a), int(y), int(b - a), 1});
        };
        if (mode == FillMode::Alternate) {
            // A closed outline crosses a row an even number of times, so the crossings pair up.
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) emit(xs[i].first, xs[i + 1].first);
        } else {
            int wind = 0;
            std::int64_t start = 0;
            // A span runs from where the winding leaves 0 to where it returns. Crossings 0 (+1), 2
            // (+1), 6 (-1), 8 (-1) give one span 0 to 8, where Alternate gives 0 to 2 and 6 to 8.
            for (const auto& [x, dir] : xs) {
                int before = wind;
                wind += dir;
                if (before == 0 && wind != 0) start = x;
                if (before != 0 && wind == 0) emit(start, x);
            }
        }
    }
    cairo_region_t* r = cairo_region_create_rectangles(spans.data(), int(spans.size()));
    // `out` already owns the empty region from its constructor, which would leak if simply
    // overwritten.
    cairo_region_destroy(R(out.region_));
    out.region_ = r;
    return out;
}

bool Region::Contains(int x, int y) const { return cairo_region_contains_point(R(region_), x, y); }

bool Region::IsEmpty() const { return cairo_region_is_empty(R(region_)); }

Rect Region::Bounds() const {
    if (IsEmpty()) return {};
    cairo_rectangle_int_t e;
    cairo_region_get_extents(R(region_), &e);
    return Rect{e.x, e.y, e.x + e.width, e.y + e.height};
}

RegionKind Region::Kind() const {
    // Asked first, because cairo counts no rectangles in a region in error, which would then pass
    // for Null.
    if (cairo_region_status(R(region_)) != CAIRO_STATUS_SUCCESS) return RegionKind::Error;
    int n = cairo_region_num_rectangles(R(region_));
    return n == 0 ? RegionKind::Null : n == 1 ? RegionKind::Simple : RegionKind::Complex;
}

std::vector<Rect> Region::Rects() const {
    int n = cairo_region_num_rectangles(R(region_));
    std::vector<Rect> out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t e;
        cairo_region_get_rectangle(R(region_), i, &e);
        out.push_back(Rect{e.x, e.y, e.x + e.width, e.y + e.height});
    }
    return out;
}

Region& Region::Intersect(const Region& other) {
    // A failure is recorded in the region itself, so Kind reports it later; Union and Subtract
    // work the same way.
    cairo_region_intersect(R(region_), R(other.region_));
    return *this;
}

Region& Region::Union(const Region& other) {
    cairo_region_union(R(region_), R(other.region_));
    return *this;
}

Region& Region::Subtract(const Region& other) {
    cairo_region_subtract(R(region_), R(other.region_));
    return *this;
}

void Region::Offset(int dx, int dy) { cairo_region_translate(R(region_), dx, dy); }

bool operator==(const Region& a, const Region& b) {
    // Compares the area covered, however it was built up. A region in error equals nothing, not
    // even itself.
    return cairo_region_equal(R(a.region_), R(b.region_));
}

}  // namespace plat
