// The outline of each figure kind as primitives in the coordinate pair.
#include <cstring>

#include "platform/text.h"
#include "qmfigv20/qmfigctrl.h"

namespace qmfig {

using namespace plat;

ShapePoint ShapePointOf(const BearingPoint& p) {
    AbsolutePoint a{};
    if (!FigBearingToAbs(p.x, p.y, &a)) ThrowAutomationError(kScFigConvert, Sjis(kTextConvert));
    return ShapePoint{a.x, a.y};
}

namespace {

std::vector<ShapePoint> ShapePointsOf(const std::vector<BearingPoint>& v) {
    std::vector<ShapePoint> r;
    r.reserve(v.size());
    for (const BearingPoint& p : v) r.push_back(ShapePointOf(p));
    return r;
}

}  // namespace

void C_Fig::GetShapes(FigShapes&) const {}

void C_FigPoint::GetShapes(FigShapes& s) const { s.push_back(FigShape::Point(ShapePointOf(position_))); }

void C_FigString::GetShapes(FigShapes& s) const { s.push_back(FigShape::Point(ShapePointOf(position_))); }

void C_FigCircle::GetShapes(FigShapes& s) const {
    s.push_back(FigShape::Ellipse(ShapePointOf(position_), HalfAxisX(radius_), HalfAxisY(radius_)));
}

void C_FigPolyline::GetShapes(FigShapes& s) const {
    s.push_back(FigShape::Line(ShapePointsOf(points_), SHAPE_POLYLINE));
}

void C_FigPolygon::GetShapes(FigShapes& s) const {
    s.push_back(FigShape::Line(ShapePointsOf(points_), SHAPE_POLYGON));
}

void C_FigRect::GetShapes(FigShapes& s) const {
    BearingPoint lo{}, hi{};
    std::memcpy(lo.x, minX_, sizeof lo.x);
    std::memcpy(lo.y, minY_, sizeof lo.y);
    std::memcpy(hi.x, maxX_, sizeof hi.x);
    std::memcpy(hi.y, maxY_, sizeof hi.y);
    const ShapePoint a = ShapePointOf(lo), b = ShapePointOf(hi);
    s.push_back(FigShape::Line({{a.x, b.y}, {b.x, b.y}, {b.x, a.y}, {a.x, a.y}}, SHAPE_POLYGON));
}

void C_FigPolylineArea::GetShapes(FigShapes& s) const {
    const std::vector<ShapePoint> v = ShapePointsOf(points_);
    const std::int64_t hx = HalfAxisX(areaWidth_), hy = HalfAxisY(areaWidth_);
    for (std::size_t i = 0; i < v.size(); ++i) {
        s.push_back(FigShape::Ellipse(v[i], hx, hy));
        // A segment of no length or a band of no height has no band: its end circles cover it.
        std::vector<ShapePoint> band;
        if (i > 0 && BandPolygon(v[i - 1], v[i], hx, hy, &band))
            s.push_back(FigShape::Line(std::move(band), SHAPE_POLYGON));
    }
}

void C_FigPolylineArrow::GetShapes(FigShapes& s) const {
    s.push_back(FigShape::Line(ShapePointsOf(points_), SHAPE_POLYLINE));
    if (!Owner() || Owner()->Links().empty() || dir_ == 0) return;
    qmv20::FigArrowPoints heads{};
    if (!Owner()->Links().front()->GetFigArrowCrd(Id(), &heads)) return;
    const std::size_t n = type_ == 1 || type_ == 2 ? 2 : 3;
    // Each head is a primitive of its own (head 1, then head 2), so that nothing between the two
    // heads of a two-headed arrow is taken for either. A head whose points do not convert (the
    // map answers such texts for an arrow too short to have heads) is no head.
    auto addHead = [&](const BearingPoint* head) {
        std::vector<ShapePoint> v;
        for (std::size_t i = 0; i < n; ++i) {
            AbsolutePoint a{};
            if (!FigBearingToAbs(head[i].x, head[i].y, &a)) return;
            v.push_back(ShapePoint{a.x, a.y});
        }
        s.push_back(FigShape::Line(std::move(v), type_ >= 3 ? SHAPE_POLYGON : SHAPE_POLYLINE));
    };
    if (dir_ == 2 || dir_ == 3) addHead(heads.first);
    if (dir_ == 1 || dir_ == 3) addHead(heads.last);
}

}  // namespace qmfig
