// The shape clipper (two passes, x edges then y edges, over absolute positions), the part list
// of fixed dots and its conversion into runs of dots for lines and fills, and the point buffers
// the clipping writes into.
#include "draw_clip.h"

#include <algorithm>
#include <cstdlib>

void DrawPartsClear(DrawParts* parts) {
    parts->parts = 0;
    parts->points = 0;
}

int DrawPartsBegin(DrawParts* parts) {
    if (parts->parts >= kDrawPartPoints) return 0;
    parts->sizes[parts->parts++] = 0;
    return 1;
}

int DrawPartsAdd(DrawParts* parts, std::int32_t x, std::int32_t y) {
    if (parts->parts == 0 || parts->points >= kDrawPartPoints) return 0;
    parts->point[parts->points++] = DrawFixedPoint{x, y};
    ++parts->sizes[parts->parts - 1];
    return 1;
}

namespace {

plat::Point ToDot(const DrawFixedPoint& p) {
    return plat::Point{p.x >> kDrawFixedShift, p.y >> kDrawFixedShift};
}

// Both values beyond the same side of lo..hi.
bool SameSideOut(std::int32_t a, std::int32_t b, std::int32_t lo, std::int32_t hi) {
    return (a < lo && b < lo) || (a > hi && b > hi);
}

// Moves end a along the segment toward b onto the bound of coordinate u (x or y) it passes;
// the other coordinate v follows the segment. b must not lie beyond the same bound.
using Coord = std::int32_t plat::Point::*;
void Clamp(plat::Point& a, const plat::Point& b, Coord u, Coord v) {
    const std::int32_t bound = a.*u > kDrawDotLimit    ? kDrawDotLimit
                               : a.*u < -kDrawDotLimit ? -kDrawDotLimit
                                                       : a.*u;
    if (bound == a.*u) return;
    a.*v = GeoInterpolate(a.*u, a.*v, b.*u, b.*v, bound);
    a.*u = bound;
}

void ClampX(plat::Point& a, const plat::Point& b) { Clamp(a, b, &plat::Point::x, &plat::Point::y); }
void ClampY(plat::Point& a, const plat::Point& b) { Clamp(a, b, &plat::Point::y, &plat::Point::x); }

class RunBuilder {
public:
    explicit RunBuilder(DrawRuns* runs) : runs_(runs) {}
    // Ends the run being built; a run of one point is not kept.
    void End() {
        if (open_ == 1) {
            runs_->dots.pop_back();
        } else if (open_ > 1) {
            runs_->sizes.push_back(open_);
        }
        open_ = 0;
    }
    void Segment(const plat::Point& p, const plat::Point& q) {
        if (open_ == 0 || !(runs_->dots.back() == p)) Add(p);
        Add(q);
    }

private:
    void Add(const plat::Point& p) {
        runs_->dots.push_back(p);
        ++open_;
    }
    DrawRuns* runs_;
    std::int32_t open_ = 0;
};

}  // namespace

void DrawLineRuns(const DrawParts& parts, const GeoRect& clip, DrawRuns* runs) {
    runs->Clear();
    const DrawFixedPoint* src = parts.point;
    for (std::int32_t k = 0; k < parts.parts; ++k) {
        std::int32_t n = parts.sizes[k];
        const DrawFixedPoint* part = src;
        src += n;
        if (n < 2) continue;
        plat::Point lo = ToDot(part[0]), hi = lo;
        for (std::int32_t i = 1; i < n; ++i) {
            plat::Point d = ToDot(part[i]);
            lo.x = std::min(lo.x, d.x);
            lo.y = std::min(lo.y, d.y);
            hi.x = std::max(hi.x, d.x);
            hi.y = std::max(hi.y, d.y);
        }
        if (hi.x < clip.left || lo.x > clip.right || hi.y < clip.top || lo.y > clip.bottom) {
            continue;
        }
        if (lo.x >= clip.left && hi.x <= clip.right && lo.y >= clip.top && hi.y <= clip.bottom) {
            for (std::int32_t i = 0; i < n; ++i) runs->dots.push_back(ToDot(part[i]));
            runs->sizes.push_back(n);
            continue;
        }
        RunBuilder run(runs);
        for (std::int32_t i = 0; i + 1 < n; ++i) {
            plat::Point p = ToDot(part[i]);
            plat::Point q = ToDot(part[i + 1]);
            if (SameSideOut(p.x, q.x, clip.left, clip.right) ||
                SameSideOut(p.y, q.y, clip.top, clip.bottom) ||
                SameSideOut(p.x, q.x, -kDrawDotLimit, kDrawDotLimit)) {
                run.End();
                continue;
            }
            plat::Point a = p, b = q;
            ClampX(a, q);
            ClampX(b, p);
            if (SameSideOut(a.y, b.y, -kDrawDotLimit, kDrawDotLimit)) {
                run.End();
                continue;
            }
            plat::Point a2 = a, b2 = b;
            ClampY(a2, b);
            ClampY(b2, a);
            run.Segment(a2, b2);
        }
        run.End();
    }
}

void DrawFillRuns(const DrawParts& parts, DrawRuns* runs) {
    runs->Clear();
    const DrawFixedPoint* src = parts.point;
    for (std::int32_t k = 0; k < parts.parts; ++k) {
        std::int32_t n = parts.sizes[k];
        const DrawFixedPoint* part = src;
        src += n;
        if (n < 1) continue;
        std::size_t first = runs->dots.size();
        for (std::int32_t i = 0; i < n; ++i) {
            plat::Point d = ToDot(part[i]);
            if (runs->dots.size() > first && runs->dots.back() == d) continue;
            runs->dots.push_back(d);
        }
        if (runs->dots.size() - first == 1) runs->dots.push_back(runs->dots.back());
        runs->sizes.push_back(std::int32_t(runs->dots.size() - first));
    }
}

// ---- Point buffers

namespace {

int AllocList(DrawPointList* list, std::int64_t capacity) {
    *list = DrawPointList{};
    void* p = std::calloc(std::size_t(capacity), sizeof(AbsolutePoint));
    if (p == nullptr) return 0;
    list->points = static_cast<AbsolutePoint*>(p);
    list->capacity = std::int32_t(capacity);
    return 1;
}

}  // namespace

int PointBufferAlloc(DrawPointList* out, std::int32_t n) {
    if (out == nullptr) return 0;
    *out = DrawPointList{};
    if (n < 1 || n > kDrawMaxShapePoints) return 0;
    return AllocList(out, n);
}

void PointBufferFree(DrawPointList* list) {
    if (list == nullptr) return;
    std::free(list->points);
    *list = DrawPointList{};
}

int PointBufferPairAlloc(std::int32_t n, DrawPointList* out, DrawPointList* scratch) {
    if (out == nullptr || scratch == nullptr) return 0;
    *out = DrawPointList{};
    *scratch = DrawPointList{};
    if (n < 1 || n > kDrawMaxShapePoints) return 0;
    if (!AllocList(out, 2 * std::int64_t(n))) return 0;
    if (!AllocList(scratch, 2 * std::int64_t(n))) {
        PointBufferFree(out);
        return 0;
    }
    return 1;
}

void PointBufferPairFree(DrawPointList* out, DrawPointList* scratch) {
    PointBufferFree(out);
    PointBufferFree(scratch);
}

// ---- The shape clipper

namespace {

// One axis of the clipper: pass 1 reads x against left/right, pass 2 y against top/bottom.
struct Axis {
    bool vertical;  // false: clip x, true: clip y
    std::int32_t Along(const AbsolutePoint& p) const { return vertical ? p.y : p.x; }
    // The point of segment p-q whose clipped coordinate is v.
    AbsolutePoint At(const AbsolutePoint& p, const AbsolutePoint& q, std::int32_t v) const {
        if (vertical) return AbsolutePoint{GeoInterpolate(p.y, p.x, q.y, q.x, v), v};
        return AbsolutePoint{v, GeoInterpolate(p.x, p.y, q.x, q.y, v)};
    }
};

bool Same(const AbsolutePoint& a, const AbsolutePoint& b) { return a.x == b.x && a.y == b.y; }

// One pass; false when `out` is too small.
bool ClipPass(const Axis& axis, std::int32_t lo, std::int32_t hi, bool closed, std::int32_t n,
              const AbsolutePoint* in, DrawPointList* out) {
    out->parts = 1;
    out->count = 0;
    out->flags = 0;
    bool fits = true;
    auto emit = [&](const AbsolutePoint& p) {
        if (out->count >= out->capacity) {
            fits = false;
            return;
        }
        out->points[out->count++] = p;
    };
    for (std::int32_t i = 0; i + 1 < n && fits; ++i) {
        const AbsolutePoint& p = in[i];
        const AbsolutePoint& q = in[i + 1];
        if (Same(p, q)) continue;
        std::int32_t a = axis.Along(p), b = axis.Along(q);
        if ((a < lo && b < lo) || (a > hi && b > hi)) continue;
        if (a < lo) {
            emit(axis.At(p, q, lo));
        } else if (a > hi) {
            emit(axis.At(p, q, hi));
        } else {
            emit(p);
        }
        if (b < lo) {
            emit(axis.At(p, q, lo));
        } else if (b > hi) {
            emit(axis.At(p, q, hi));
        }
    }
    if (n > 0 && fits) {
        if (!closed) {
            // The end of an open shape is kept when it lies on the rectangle, its edges
            // included (a line that ends on an edge keeps its last segment); once only, when
            // the last segment came in from outside and its crossing is that very point.
            std::int32_t b = axis.Along(in[n - 1]);
            if (b >= lo && b <= hi &&
                !(out->count > 0 && Same(out->points[out->count - 1], in[n - 1]))) {
                emit(in[n - 1]);
            }
        } else if (out->count > 0 && !Same(out->points[out->count - 1], out->points[0])) {
            emit(out->points[0]);
        }
    }
    return fits;
}

}  // namespace

int DrawClipShapeIn(const GeoRect& r, int mode, std::int32_t count, const AbsolutePoint* points,
                    DrawPointList* out, DrawPointList* scratch) {
    if (out == nullptr || scratch == nullptr || out->points == nullptr ||
        scratch->points == nullptr) {
        return 0;
    }
    out->parts = 1;
    out->count = 0;
    out->flags = 0;
    if (points == nullptr || count < 0) return 0;
    bool closed = mode != 0;
    if (!ClipPass(Axis{false}, r.left, r.right, closed, count, points, scratch)) return 0;
    if (!ClipPass(Axis{true}, r.top, r.bottom, closed, scratch->count, scratch->points, out)) {
        out->count = 0;
        return 0;
    }
    return 1;
}
