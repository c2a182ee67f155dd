// Figure outlines and hit tests: the single tests as tables in coordinate pairs (boxes' edges,
// exact slopes, notches, degenerate lists and segments, huge radii and band widths), then the
// figure control's hit test and figure check on figures of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../qmfig_fixture.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

FigShape Poly(std::vector<ShapePoint> v) { return FigShape::Line(std::move(v), SHAPE_POLYGON); }
FigShape Line(std::vector<ShapePoint> v) { return FigShape::Line(std::move(v), SHAPE_POLYLINE); }
FigShape Pt(std::int64_t x, std::int64_t y) { return FigShape::Point({x, y}); }

TEST(QMFIGShapesTest, PointTests) {
    const FigShape e = FigShape::Ellipse({100, 100}, 20, 10);  // box 80..120, 90..110
    struct Case {
        ShapePoint p;
        bool in;
    };
    for (const Case& c : std::vector<Case>{{{100, 100}, true},
                                           {{80, 100}, true},    // left end
                                           {{120, 100}, true},   // right end
                                           {{100, 90}, false},   // top of the box
                                           {{100, 110}, false},  // bottom
                                           {{100, 109}, true},
                                           {{118, 105}, false},  // inside the box, outside the ellipse
                                           {{79, 100}, false}})
        EXPECT_EQ(PointInEllipse(e, c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(PointInEllipse(FigShape::Ellipse({5, 5}, 0, 0), {5, 5}));  // radius 0

    // On a sloped segment: exactly on the line, or one unit off.
    EXPECT_TRUE(PointOnSegment({0, 0}, {30, 10}, {15, 5}));
    EXPECT_FALSE(PointOnSegment({0, 0}, {30, 10}, {15, 6}));
    EXPECT_FALSE(PointOnSegment({0, 0}, {30, 10}, {16, 5}));
    EXPECT_TRUE(PointOnSegment({0, 0}, {0, 10}, {0, 10}));
    EXPECT_FALSE(PointOnSegment({0, 0}, {0, 10}, {0, 11}));

    // A U-shaped polygon: its notch is outside; its first edge is inside.
    const std::vector<ShapePoint> u = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    EXPECT_FALSE(PointInPolygon(u, {15, 20}));
    EXPECT_TRUE(PointInPolygon(u, {5, 20}));
    EXPECT_TRUE(PointInPolygon(u, {15, 0}));
    EXPECT_TRUE(PointInPolygon(u, {25, 5}));
    EXPECT_FALSE(PointInPolygon(u, {31, 5}));
    EXPECT_FALSE(PointInPolygon(u, {-1, 15}));
}

TEST(QMFIGShapesTest, SegmentsAgainstEllipsesAndSegments) {
    const FigShape e = FigShape::Ellipse({0, 0}, 20, 10);
    EXPECT_TRUE(SegmentMeetsEllipse({-50, 0}, {50, 0}, e));    // through the centre
    EXPECT_TRUE(SegmentMeetsEllipse({-50, 9}, {50, 9}, e));    // near the top
    EXPECT_FALSE(SegmentMeetsEllipse({-50, 11}, {50, 11}, e));
    EXPECT_FALSE(SegmentMeetsEllipse({30, 0}, {50, 0}, e));    // on the line, beyond the ellipse
    EXPECT_TRUE(SegmentMeetsEllipse({5, 2}, {6, 3}, e));       // wholly inside
    EXPECT_TRUE(SegmentMeetsEllipse({5, 2}, {5, 2}, e));       // a point
    EXPECT_FALSE(SegmentMeetsEllipse({-50, 0}, {50, 0}, FigShape::Ellipse({0, 0}, 0, 10)));

    EXPECT_TRUE(SegmentsCross({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    EXPECT_TRUE(SegmentsCross({0, 0}, {10, 10}, {10, 10}, {20, 0}));  // touching
    EXPECT_FALSE(SegmentsCross({0, 0}, {10, 10}, {1, 0}, {11, 10}));  // parallel
    EXPECT_TRUE(SegmentsCross({0, 0}, {10, 0}, {5, 0}, {20, 0}));     // overlapping on a line
    EXPECT_FALSE(SegmentsCross({0, 0}, {10, 0}, {11, 0}, {20, 0}));
}

TEST(QMFIGShapesTest, ListsOfPrimitives) {
    const FigShape square = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(FigShapesIntersect({Pt(5, 5)}, {square}));
    EXPECT_TRUE(FigShapesIntersect({square}, {Pt(5, 5)}));  // either order
    EXPECT_TRUE(FigShapesIntersect({Pt(3, 3)}, {Pt(3, 3)}));
    EXPECT_FALSE(FigShapesIntersect({Pt(3, 3)}, {Pt(3, 4)}));
    EXPECT_TRUE(FigShapesIntersect({Line({{-5, 5}, {5, -5}})}, {square}));
    EXPECT_TRUE(FigShapesIntersect({Line({{2, 2}, {3, 3}})}, {square}));   // inside
    EXPECT_TRUE(FigShapesIntersect({Poly({{2, 2}, {3, 2}, {3, 3}})}, {square}));
    EXPECT_TRUE(FigShapesIntersect({square}, {Poly({{-5, -5}, {20, -5}, {20, 20}, {-5, 20}})}));
    EXPECT_FALSE(FigShapesIntersect({square}, {Poly({{11, 0}, {20, 0}, {20, 10}})}));
    EXPECT_TRUE(FigShapesIntersect({FigShape::Ellipse({5, 5}, 1, 1)}, {square}));    // centre inside
    EXPECT_TRUE(FigShapesIntersect({FigShape::Ellipse({12, 5}, 3, 3)}, {square}));   // over an edge
    EXPECT_FALSE(FigShapesIntersect({FigShape::Ellipse({14, 5}, 3, 3)}, {square}));
    EXPECT_TRUE(FigShapesIntersect({FigShape::Ellipse({0, 0}, 3, 3)}, {FigShape::Ellipse({5, 0}, 3, 3)}));
    EXPECT_FALSE(FigShapesIntersect({FigShape::Ellipse({0, 0}, 3, 3)}, {FigShape::Ellipse({7, 0}, 3, 3)}));
    EXPECT_FALSE(FigShapesIntersect({FigShape::Ellipse({0, 0}, 0, 3)}, {FigShape::Ellipse({0, 0}, 3, 3)}));
    EXPECT_TRUE(FigShapesIntersect({FigShape::Ellipse({0, 0}, 3, 3)}, {Line({{-9, 1}, {9, 1}})}));
    // A one-point polyline ends the walk with false, also for later pairs that would meet.
    EXPECT_FALSE(FigShapesIntersect({Pt(5, 5)}, {Line({{5, 5}}), square}));
    EXPECT_TRUE(FigShapesIntersect({Pt(5, 5)}, {square, Line({{5, 5}})}));
    EXPECT_FALSE(FigShapesIntersect({Pt(5, 5)}, {Poly({{0, 0}, {9, 9}}), square}));
    EXPECT_FALSE(FigShapesIntersect({}, {square}));
}

TEST(QMFIGShapesTest, HalfAxesAndBandsOfLargeAndDegenerateWidths) {
    EXPECT_EQ(HalfAxisX(100), 1450);  // 1449.91
    EXPECT_EQ(HalfAxisY(100), 1773);  // 1773.16
    EXPECT_EQ(HalfAxisX(0), 0);
    // The widest radius scaled into the pair passes 32 bits without wrapping.
    const std::int32_t most = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(HalfAxisX(most), static_cast<std::int64_t>(std::trunc(most * (8192.0 / 565.0) + 0.5)));
    EXPECT_GT(HalfAxisY(most), std::int64_t(1) << 35);
    const FigShape huge = FigShape::Ellipse({131072000, 176947200}, HalfAxisX(most), HalfAxisY(most));
    EXPECT_TRUE(PointInEllipse(huge, {0, 0}));
    EXPECT_TRUE(PointInEllipse(huge, {std::numeric_limits<std::int32_t>::max(), 1}));

    std::vector<ShapePoint> band;
    ASSERT_TRUE(BandPolygon({0, 0}, {1000, 0}, 100, 100, &band));
    EXPECT_EQ(band, (std::vector<ShapePoint>{{0, -100}, {0, 100}, {1000, 100}, {1000, -100}}));
    ASSERT_TRUE(BandPolygon({0, 0}, {0, 1000}, 100, 50, &band));  // y half axis of 50
    EXPECT_EQ(band, (std::vector<ShapePoint>{{100, 0}, {-100, 0}, {-100, 1000}, {100, 1000}}));
    EXPECT_FALSE(BandPolygon({5, 5}, {5, 5}, 100, 100, &band));  // no length: no division by zero
    EXPECT_FALSE(BandPolygon({0, 0}, {9, 9}, 100, 0, &band));
    EXPECT_FALSE(BandPolygon({0, 0}, {9, 9}, 0, 100, &band));
    ASSERT_TRUE(BandPolygon({0, 0}, {1, 0}, HalfAxisX(most), HalfAxisY(most), &band));
    EXPECT_EQ(band[0].y, -HalfAxisY(most));  // wide, not wrapped
}

// Figures of the control at window-free positions: texts made from coordinate pairs.
struct Texts {
    Bstr x, y;
};
Texts TextsOf(std::int32_t x, std::int32_t y) {
    BearingPoint b{};
    FigAbsToBearing(AbsolutePoint{x, y}, &b);
    return {BearingTextOf(b.x), BearingTextOf(b.y)};
}
AbsolutePoint PairOf(const Texts& t) {
    BearingPoint b{};
    StoreBearingText(b.x, t.x);
    StoreBearingText(b.y, t.y);
    AbsolutePoint a{};
    EXPECT_TRUE(FigBearingToAbs(b.x, b.y, &a));
    return a;
}

TEST(QMFIGShapesTest, HitCheckAndCheckOfTheControlsFigures) {
    LinkedCtrl l;
    const std::int32_t x0 = 183500000, y0 = 246000000;  // about E140, N35
    auto hit = [&](std::int32_t x, std::int32_t y) {
        const Texts t = TextsOf(x, y);
        return Call(l.ctrl.get(), "HitCheckFigure", {Variant::Str(t.x), Variant::Str(t.y)});
    };
    EXPECT_EQ(hit(x0, y0), "-1");  // nothing listed
    auto square = [&](std::int32_t left, std::int32_t top, std::int32_t size) {
        ComPtr<C_FigPolygon> g = Make<C_FigPolygon>();
        for (auto [dx, dy] : {std::pair{0, 0}, {size, 0}, {size, size}, {0, size}}) {
            const Texts t = TextsOf(left + dx, top + dy);
            Call(g.get(), "AddPoint", {Variant::Str(t.x), Variant::Str(t.y)});
        }
        return g;
    };
    auto a = square(x0, y0, 40000);
    auto b = square(x0 + 20000, y0 + 20000, 40000);
    l.Add(a.get());
    l.Add(b.get());
    EXPECT_EQ(hit(x0 + 30000, y0 + 30000), "1");  // both: the top one
    EXPECT_EQ(hit(x0 + 5000, y0 + 5000), "0");
    EXPECT_EQ(hit(x0 - 5000, y0 + 5000), "-1");
    Call(l.ctrl.get(), "MoveFigureTop", {Variant::I4(0)});
    EXPECT_EQ(hit(x0 + 30000, y0 + 30000), "1");
    EXPECT_EQ(hit(x0 + 55000, y0 + 55000), "0");

    // A point figure is hit on its own position only.
    auto p = Make<C_FigPoint>();
    const Texts at = TextsOf(x0 + 100000, y0);
    Call(p.get(), "SetPosition", {Variant::Str(at.x), Variant::Str(at.y)});
    l.Add(p.get());
    const AbsolutePoint pp = PairOf(at);
    EXPECT_EQ(hit(pp.x, pp.y), "2");
    EXPECT_EQ(Call(l.ctrl.get(), "HitCheckFigure", {Variant::Str(at.x), Variant::Str(at.y)}), "2");
    EXPECT_EQ(hit(pp.x + 8, pp.y), "-1");

    // A circle of 100 m; one of radius 0 is never hit.
    auto c = Make<C_FigCircle>();
    const Texts centre = TextsOf(x0 + 200000, y0);
    Call(c.get(), "SetPosition", {Variant::Str(centre.x), Variant::Str(centre.y)});
    l.Add(c.get());
    const AbsolutePoint cp = PairOf(centre);
    EXPECT_EQ(hit(cp.x, cp.y), "-1");
    Put(c.get(), "Radius", Variant::I4(100));
    EXPECT_EQ(hit(cp.x + 1400, cp.y), "3");
    EXPECT_EQ(hit(cp.x + 1500, cp.y), "-1");

    // The figure check: any two figures, listed or not.
    auto far = square(x0 + 500000, y0, 100);
    EXPECT_EQ(Call(l.ctrl.get(), "CheckFigure", {Variant::Dispatch(a.get()), Variant::Dispatch(b.get())}), "True");
    EXPECT_EQ(Call(l.ctrl.get(), "CheckFigure", {Variant::Dispatch(a.get()), Variant::Dispatch(far.get())}), "False");
    EXPECT_EQ(Call(l.ctrl.get(), "CheckFigure", {Variant::Dispatch(p.get()), Variant::Dispatch(p.get())}), "True");
    auto bare = Make<C_Fig>();
    EXPECT_EQ(Call(l.ctrl.get(), "CheckFigure", {Variant::Dispatch(a.get()), Variant::Dispatch(bare.get())}),
              "!図形オブジェクトの値が不正です。");
    EXPECT_EQ(Call(l.ctrl.get(), "CheckFigure", {Variant::Dispatch(nullptr), Variant::Dispatch(a.get())}),
              "!図形オブジェクトの値が不正です。");
    EXPECT_EQ(Call(l.ctrl.get(), "HitCheckFigure", {Text("x"), Text("y")}), "!座標の変換に失敗しました。");
}

TEST(QMFIGShapesTest, BandsAndArrowHeads) {
    LinkedCtrl l;
    const std::int32_t x0 = 183500000, y0 = 246000000;
    auto area = Make<C_FigPolylineArea>();
    for (std::int32_t dx : {0, 0, 50000}) {  // a repeated point: a segment of no length
        const Texts t = TextsOf(x0 + dx, y0);
        Call(area.get(), "AddPoint", {Variant::Str(t.x), Variant::Str(t.y)});
    }
    Put(area.get(), "AreaWidth", Variant::I4(50));
    FigShapes s;
    area->GetShapes(s);
    ASSERT_EQ(s.size(), 4u);  // three circles, one band (none for the repeated point)
    EXPECT_EQ(s[0].kind, SHAPE_ELLIPSE);
    EXPECT_EQ(s[3].kind, SHAPE_POLYGON);
    l.Add(area.get());
    const AbsolutePoint start = PairOf(TextsOf(x0, y0));
    auto hit = [&](std::int32_t x, std::int32_t y) {
        const Texts t = TextsOf(x, y);
        return Call(l.ctrl.get(), "HitCheckFigure", {Variant::Str(t.x), Variant::Str(t.y)});
    };
    EXPECT_EQ(hit(start.x + 25000, start.y + 500), "0");   // inside the band
    EXPECT_EQ(hit(start.x + 25000, start.y + 3000), "-1");  // beyond its half width (887 units)

    // The arrow asks the first map for its heads; without a layer it is its line alone.
    auto arrow = Make<C_FigPolylineArrow>();
    for (std::int32_t dx : {0, 10000}) {
        const Texts t = TextsOf(x0 + dx, y0 + 100000);
        Call(arrow.get(), "AddPoint", {Variant::Str(t.x), Variant::Str(t.y)});
    }
    Put(arrow.get(), "ArrowDir", Variant::I4(1));
    FigShapes alone;
    arrow->GetShapes(alone);
    EXPECT_EQ(alone.size(), 1u);
    l.Add(arrow.get());
    l.map->Take();
    // The recorder's heads are texts that do not convert: no head, the line stays.
    FigShapes withHead;
    EXPECT_NO_THROW(arrow->GetShapes(withHead));
    EXPECT_EQ(l.map->Take(), "Arrow(2)");
    ASSERT_EQ(withHead.size(), 1u);
    EXPECT_EQ(withHead[0].kind, SHAPE_POLYLINE);
    EXPECT_EQ(Call(l.ctrl.get(), "CheckFigure", {Variant::Dispatch(arrow.get()), Variant::Dispatch(area.get())}),
              "False");
}

}  // namespace
