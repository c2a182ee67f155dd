// The figure kinds' own members: positions of the one-position kinds, the text figure's font and
// its change notice, the point lists, the rectangle's corners and centre, and the polygon's
// nearest vertex and nearest outline point (as tables in coordinate pairs, steep and
// degenerate edges included, and through the members with their texts and errors).
#include <gtest/gtest.h>

#include <cmath>

#include "../qmfig_fixture.h"
#include "platform/modal.h"

namespace {

using namespace qmfig_test;
using namespace qmfig;

// A refused argument comes back from Call as text starting with "!", while a call that succeeds
// without a result gives "", so comparing one string tells both outcomes apart.
const std::string kLon = "!経度の値が不正です。";
const std::string kLat = "!緯度の値が不正です。";

// Two texts out of a member with two string out-parameters.
struct Out2 {
    // Variant::RefStr takes the addresses of these members, so the object must outlive the call
    // that fills them.
    Bstr x, y;
    // The text goes from BSTR to CP932 to UTF-8, since the expected literals are UTF-8; if the
    // second step fails, "?" shows up as a mismatch.
    std::string X() const { return Cp932ToUtf8(*detail::Cp932OfBstr(x)).value_or("?"); }
    std::string Y() const { return Cp932ToUtf8(*detail::Cp932OfBstr(y)).value_or("?"); }
};

TEST(QMFIGKindsTest, OnePositionIsCheckedAsAPairAndSent) {
    LinkedCtrl l;
    auto c = Make<C_FigCircle>();
    auto s = Make<C_FigString>();
    auto p = Make<C_FigPoint>();
    for (IDispatch* f : {static_cast<IDispatch*>(c.get()), static_cast<IDispatch*>(s.get()),
                         static_cast<IDispatch*>(p.get())}) {
        l.Add(f);
        // Take returns the recorded calls and empties the record, so dropping the entry made by
        // Add leaves the later checks with the calls of SetPosition alone.
        l.map->Take();
        Out2 o;
        Call(f, "GetPosition", {Variant::RefStr(&o.x), Variant::RefStr(&o.y)});
        EXPECT_EQ(o.X() + " " + o.Y(), "E139.4535129 N35.4045044");
        // One half of the pair is valid in these three calls, and the error names the other: a
        // text without a direction letter, W instead of E, and a trailing character.
        EXPECT_EQ(Call(f, "SetPosition", {Text("E139.4535129"), Text("x")}), kLat);
        EXPECT_EQ(Call(f, "SetPosition", {Text("W139.4535129"), Text("N35.1000")}), kLon);
        EXPECT_EQ(Call(f, "SetPosition", {Text("E139.4535129X"), Text("N35.1000")}), kLon);
        // The valid half of a refused pair must not be sent on its own.
        EXPECT_EQ(l.map->Take(), "");
        EXPECT_EQ(Call(f, "SetPosition", {Text("E135.3000"), Text("N34.4000")}), "");
        // The entry reads Set(mode,id), as in "Set(0,1)". The three figures have different ids in
        // the same control, so the comparison stops after the mode.
        EXPECT_EQ(l.map->Take().substr(0, 5), "Set(0");
        Variant vx, vy;
        Call(f, "GetPositionVbs", {Variant::RefVariant(&vx), Variant::RefVariant(&vy)});
        EXPECT_EQ(Cp932ToUtf8(*detail::Cp932OfBstr(vx.bstr())).value_or(""), "E135.3000");
        EXPECT_EQ(Cp932ToUtf8(*detail::Cp932OfBstr(vy.bstr())).value_or(""), "N34.4000");
    }
    // The recorder keeps the received blocks under the figure's id; a one-position kind sends
    // exactly one point, with the text as it was given.
    const ReceivedBlock& b = l.map->blocks[c->Id()];
    ASSERT_EQ(b.points.size(), 1u);
    EXPECT_STREQ(b.points[0].x, "E135.3000");
    EXPECT_STREQ(b.points[0].y, "N34.4000");
}

TEST(QMFIGKindsTest, TheTextFiguresFontIsCopiedAndItsChangesSent) {
    LinkedCtrl l;
    auto s = Make<C_FigString>();
    l.Add(s.get());
    l.map->Take();
    // This reference is held to the end of the test, where it stands for the font object a host
    // kept from before the replacements.
    const Variant font = DispatchDriver::Borrowing(s.get()).GetByName("Font").value();
    ASSERT_TRUE(font.dispatch());
    // If the name is not convertible from CP932, the raw text is compared, so a failure shows what
    // was really there.
    EXPECT_EQ(Cp932ToUtf8(Get(font.dispatch(), "Name")).value_or(Get(font.dispatch(), "Name")), "ＭＳ Ｐゴシック");
    EXPECT_EQ(Get(font.dispatch(), "Size"), "12");
    // A change through the font object itself is sent once, with mode 0.
    Put(font.dispatch(), "Size", Variant::R8(20));
    EXPECT_EQ(l.map->Take(), "Set(0,1)");
    EXPECT_NE(l.map->blocks[1].block.tail.text.Font, nullptr);
    // Setting another font object copies it: later changes of that object are not the figure's.
    ComPtr<FontObject> mine = FontObject::Create(C_FigString::DefaultFont());
    mine->SetSize(30);
    EXPECT_EQ(Put(s.get(), "Font", Variant::Dispatch(mine.get())), "");
    EXPECT_EQ(l.map->Take(), "Set(0,1)");
    // The figure has to stay at 30 after this: a shared object would make Size read 8 below, and a
    // notice still tied to it would record another Set.
    mine->SetSize(8);
    EXPECT_EQ(l.map->Take(), "");
    const Variant now = DispatchDriver::Borrowing(s.get()).GetByName("Font").value();
    EXPECT_EQ(Get(now.dispatch(), "Size"), "30");
    EXPECT_NE(now.dispatch(), static_cast<IDispatch*>(mine.get()));
    // No font given: the default one.
    EXPECT_EQ(Put(s.get(), "Font", Variant::Dispatch(nullptr)), "");
    const Variant def = DispatchDriver::Borrowing(s.get()).GetByName("Font").value();
    EXPECT_EQ(Get(def.dispatch(), "Size"), "12");
    // The old font object, still held by the host, no longer reaches the figure.
    l.map->Take();
    // Font has been set twice since this object was fetched. If the figure still listened to it, a
    // Set(0,1) would be recorded here.
    Put(font.dispatch(), "Size", Variant::R8(9));
    EXPECT_EQ(l.map->Take(), "");
}

TEST(QMFIGKindsTest, PointListsAreCheckedIndexedAndGiveThePosition) {
    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // four lambdas have different types and the braced list has no common element type.
    for (auto make : {+[] { return ComPtr<C_Fig>(Make<C_FigPolygon>().get()); },
                      +[] { return ComPtr<C_Fig>(Make<C_FigPolyline>().get()); },
                      +[] { return ComPtr<C_Fig>(Make<C_FigPolylineArea>().get()); },
                      +[] { return ComPtr<C_Fig>(Make<C_FigPolylineArrow>().get()); }}) {
        // A new control for each kind starts the ids again at 1, which "Set(0,1)" and blocks[1]
        // below rely on.
        LinkedCtrl l;
        ComPtr<C_Fig> f = make();
        SCOPED_TRACE(f->Kind());
        l.Add(f.get());
        l.map->Take();
        EXPECT_EQ(Call(f.get(), "GetPointCount"), "0");
        EXPECT_EQ(Call(f.get(), "AddPoint", {Text("E139.1000"), Text("bad")}), kLat);
        EXPECT_EQ(Call(f.get(), "AddPoint", {Text("bad"), Text("N35.1000")}), kLon);
        EXPECT_EQ(Call(f.get(), "GetPointCount"), "0");
        EXPECT_EQ(l.map->Take(), "");
        EXPECT_STREQ(f->Position().x, "E139.4535129");  // no point: the position stays
        EXPECT_EQ(Call(f.get(), "AddPoint", {Text("E139.1000"), Text("N35.1000")}), "");
        EXPECT_EQ(Call(f.get(), "AddPoint", {Text("E139.2000"), Text("N35.2000")}), "");
        EXPECT_EQ(l.map->Take(), "Set(0,1) Set(0,1)");
        EXPECT_STREQ(f->Position().x, "E139.1000");
        EXPECT_STREQ(f->Position().y, "N35.1000");
        const DispatchDriver d = DispatchDriver::Borrowing(f.get());
        // PointX and PointY are properties with an index argument, so they are reached by DISPID
        // with the index first and, when setting, the new text after it.
        const DISPID px = *d.IdOfName("PointX"), py = *d.IdOfName("PointY");
        auto text = [](const Variant& v) { return Cp932ToUtf8(*detail::Cp932OfBstr(v.bstr())).value_or(""); };
        EXPECT_EQ(text(d.Get(py, {Variant::I4(1)})), "N35.2000");
        // With two points the valid indexes are 0 and 1, so -1 and 2 are the nearest values
        // outside on either side.
        for (std::int32_t bad : {-1, 2}) {
            try {
                d.Get(px, {Variant::I4(bad)});
                ADD_FAILURE() << "PointX(" << bad << ")";
            } catch (const AutomationError& e) {
                EXPECT_EQ(Cp932ToUtf8(e.description()).value_or(""), "インデックスの値が有効範囲ではありません。");
            }
        }
        // Index 0 exists, so here the text is refused, being a latitude given for a longitude; in
        // the next call index 2 is one past the last point.
        EXPECT_THROW(d.Put(px, {Variant::I4(0), Text("N35")}), AutomationError);
        EXPECT_THROW(d.Put(py, {Variant::I4(2), Text("N35")}), AutomationError);
        EXPECT_EQ(l.map->Take(), "");
        d.Put(px, {Variant::I4(0), Text("E138.5000")});
        EXPECT_STREQ(f->Position().x, "E138.5000");
        d.Put(py, {Variant::I4(1), Text("N36.0000")});
        EXPECT_STREQ(f->Position().y, "N35.1000");  // only point 0 moves the position
        // Both changes are sent, including that of point 1, which left the position alone: sending
        // does not depend on the position having moved.
        EXPECT_EQ(l.map->Take(), "Set(0,1) Set(0,1)");
        const ReceivedBlock& b = l.map->blocks[1];
        ASSERT_EQ(b.points.size(), 2u);
        EXPECT_STREQ(b.points[0].x, "E138.5000");
        EXPECT_STREQ(b.points[1].y, "N36.0000");
    }
}

TEST(QMFIGKindsTest, RectangleCornersAreCheckedTogetherAndItsPositionIsTheCentre) {
    LinkedCtrl l;
    auto r = Make<C_FigRect>();
    l.Add(r.get());
    l.map->Take();
    auto set = [&](const char* a, const char* b, const char* c, const char* d) {
        return Call(r.get(), "SetRectangle", {Text(a), Text(b), Text(c), Text(d)});
    };
    EXPECT_EQ(set("E139.1000", "N35.1000", "E139.x", "N35.2000"), kLon);
    EXPECT_EQ(set("E139.1000", "N35.1000", "E139.2000", "S35.2000"), kLat);
    EXPECT_EQ(l.map->Take(), "");
    Out2 a, b;
    // Both corners still read as the starting position, so the valid first corner of the two
    // refused calls was not stored either.
    Call(r.get(), "GetRectangle", {Variant::RefStr(&a.x), Variant::RefStr(&a.y), Variant::RefStr(&b.x),
                                   Variant::RefStr(&b.y)});
    EXPECT_EQ(a.X() + a.Y() + b.X() + b.Y(), "E139.4535129N35.4045044E139.4535129N35.4045044");
    // 1 degree and 20 minutes between the corners: the centre is 40 minutes from either (the
    // conversion writes hundredths of seconds).
    EXPECT_EQ(set("E139.0000", "N35.0000", "E140.2000", "N35.2000"), "");
    EXPECT_EQ(l.map->Take(), "Set(0,1)");
    // The digits after the point are minutes, seconds and hundredths, not a decimal fraction.
    // Halfway from 139°00' to 140°20' is 139°40', where averaging the texts as decimals would give
    // 139.6. The latitudes 35°00' and 35°20' give 35°10'.
    EXPECT_STREQ(r->Position().x, "E139.400000");
    EXPECT_STREQ(r->Position().y, "N35.100000");
    // Reversed corners: the same centre; the texts are kept as given.
    EXPECT_EQ(set("E140.2000", "N35.2000", "E139.0000", "N35.0000"), "");
    EXPECT_STREQ(r->Position().x, "E139.400000");
    EXPECT_STREQ(r->Position().y, "N35.100000");
    Variant v[4];
    Call(r.get(), "GetRectangleVbs", {Variant::RefVariant(&v[0]), Variant::RefVariant(&v[1]),
                                      Variant::RefVariant(&v[2]), Variant::RefVariant(&v[3])});
    EXPECT_EQ(Cp932ToUtf8(*detail::Cp932OfBstr(v[0].bstr())).value_or(""), "E140.2000");
    EXPECT_EQ(Cp932ToUtf8(*detail::Cp932OfBstr(v[3].bstr())).value_or(""), "N35.0000");
    // The block's corners in their order, unsorted.
    const ReceivedBlock& blk = l.map->blocks[1];
    ASSERT_EQ(blk.points.size(), 4u);
    std::string corners;
    for (const BearingPoint& p : blk.points) corners += std::string(p.x) + "," + p.y + " ";
    // With the corners given as (x1,y1) and (x2,y2), the outline runs (x1,y1), (x1,y2), (x2,y2),
    // (x2,y1), so neighbouring points share one coordinate and the outline does not cross itself.
    EXPECT_EQ(corners, "E140.2000,N35.2000 E140.2000,N35.0000 E139.0000,N35.0000 E139.0000,N35.2000 ");
}

// An edge from a to b, the point p, and the expected nearest point and distance. The distance
// belongs to the whole-number point: for the edge (0,0)-(3,1) and p (0,3) the exact foot (0.9,0.3)
// is cut to (0,0), and 3 is expected, not about 2.85.
struct SegmentCase {
    const char* name;
    AbsolutePoint a, b, p, at;
    double dist;
};

TEST(QMFIGKindsTest, NearestPointOnASegment) {
    // 2^30, so that 2 * (big - 1) + 1 is 2^31 - 1, the largest 32-bit value, reached without
    // overflow on the way. Squared differences come near 2^60 in that case, which 32-bit
    // arithmetic could not hold.
    const std::int32_t big = 1 << 30;
    const std::vector<SegmentCase> cases = {
        {"beside a horizontal edge", {0, 0}, {10, 0}, {5, 3}, {5, 0}, 3},
        {"beyond the end", {0, 0}, {10, 0}, {15, 4}, {10, 0}, std::sqrt(41.0)},
        {"before the start", {0, 0}, {10, 0}, {-3, -4}, {0, 0}, 5},
        {"a point for an edge", {2, 2}, {2, 2}, {5, 6}, {2, 2}, 5},
        {"beside a vertical edge", {0, 0}, {0, 10}, {3, 5}, {0, 5}, 3},
        {"beyond a vertical edge", {0, 10}, {0, 0}, {1, 12}, {0, 10}, std::sqrt(5.0)},
        {"beyond a steep edge", {0, 0}, {1, 1000}, {0, 2000}, {1, 1000}, std::sqrt(1.0 + 1000.0 * 1000.0)},
        {"before a steep edge", {1, 1000}, {0, 0}, {1, -500}, {0, 0}, std::sqrt(1.0 + 500.0 * 500.0)},
        {"beside a steep edge", {0, 0}, {2, 1000}, {100, 500}, {1, 500}, 99},
        {"a diagonal, either way", {10, 10}, {0, 0}, {0, 10}, {5, 5}, std::sqrt(50.0)},
        {"the foot cut toward zero", {0, 0}, {3, 1}, {0, 3}, {0, 0}, 3},
        {"far out in the pair's range", {big, big}, {2 * (big - 1) + 1, big}, {big + big / 2, 0},
         {big + big / 2, big}, static_cast<double>(big)},
    };
    for (const SegmentCase& c : cases) {
        // No distance is negative, so a result that was never written fails the check.
        double d = -1;
        const AbsolutePoint q = NearestOnSegment(c.a, c.b, c.p, &d);
        EXPECT_EQ(q.x, c.at.x) << c.name;
        EXPECT_EQ(q.y, c.at.y) << c.name;
        // The tolerance grows with the distance, as a fixed 1e-6 would be finer than needed near
        // 2^30; below 1 it stays at 1e-6.
        EXPECT_NEAR(d, c.dist, 1e-6 * std::max(1.0, c.dist)) << c.name;
    }
}

TEST(QMFIGKindsTest, NearestVertexAndEdgeOfAPolygon) {
    // Edge i runs from vertex i to vertex i + 1, and edge 3 closes the square from (0,10) back to
    // (0,0).
    const std::vector<AbsolutePoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        AbsolutePoint p;
        std::int32_t vertex, edge;
        AbsolutePoint at;
    };
    const std::vector<Case> cases = {
        {{5, -2}, 0, 0, {5, 0}},     // vertices 0 and 1 tie: the lower wins
        {{12, 4}, 1, 1, {10, 4}},
        {{-1, 5}, 0, 3, {0, 5}},     // the closing edge
        {{11, 11}, 2, 1, {10, 10}},  // a corner: two edges tie, the first wins
        {{5, 5}, 0, 0, {5, 0}},      // the centre: everything ties
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestVertex(square, c.p), c.vertex) << c.p.x << "," << c.p.y;
        AbsolutePoint at{};
        EXPECT_EQ(NearestEdge(square, c.p, &at), c.edge) << c.p.x << "," << c.p.y;
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
    AbsolutePoint at{};
    EXPECT_EQ(NearestEdge({{3, 3}}, {0, 0}, &at), 0);  // one point: one edge of no length
    EXPECT_EQ(at.x, 3);
    // The edge of no length between the equal points and the edge to (9,3) are both 2 away at
    // (3,3); the lower index wins, without a division by the zero length.
    EXPECT_EQ(NearestEdge({{3, 3}, {3, 3}, {9, 3}}, {3, 5}, &at), 0);
    EXPECT_EQ(NearestVertex({}, {0, 0}), -1);
    EXPECT_EQ(NearestEdge({}, {0, 0}, &at), -1);
}

TEST(QMFIGKindsTest, NearestVertexAndPointThroughThePolygonsMembers) {
    std::vector<ModalRequest> boxes;
    // Message boxes are recorded and answered with IDOK instead of waiting for a user. The hook
    // refers to the local vector, so it has to be removed before the test ends.
    SetModalHook([&](ModalRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    auto g = Make<C_FigPolygon>();
    Out2 o;
    // A marker that shows whether a call without a result touches the out-parameters.
    o.x = Bstr(u"keep");
    auto call = [&](const char* m, const char* x, const char* y) {
        return Call(g.get(), m, {Text(x), Text(y), Variant::RefStr(&o.x), Variant::RefStr(&o.y)});
    };
    // The polygon is still empty, yet the bad latitude is reported and no box appears: the texts
    // are checked before the points are looked at.
    EXPECT_EQ(call("GetNearSummit", "E139.0000", "bad"), kLat);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(call("GetNearSummit", "E139.0000", "N35.0000"), "-1");
    EXPECT_EQ(call("GetNearPoint", "E139.0000", "N35.0000"), "-1");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Cp932ToUtf8(boxes[0].text).value_or(""), "登録されているデータはありません。");
    EXPECT_EQ(boxes[0].style, MB_OK);
    EXPECT_EQ(o.X(), "keep");
    // A square of 10 minutes.
    for (auto [x, y] : {std::pair{"E139.0000", "N35.0000"}, {"E139.1000", "N35.0000"},
                        {"E139.1000", "N35.1000"}, {"E139.0000", "N35.1000"}})
        Call(g.get(), "AddPoint", {Text(x), Text(y)});
    // The point is 1 minute of longitude and 2 of latitude from vertex 2. The vertex comes back in
    // its stored text, with four digits, while GetNearPoint below converts a computed point and
    // gives six.
    EXPECT_EQ(call("GetNearSummit", "E139.0900", "N35.0800"), "2");
    EXPECT_EQ(o.X() + " " + o.Y(), "E139.1000 N35.1000");
    // West of the western edge, half way up: the closing edge, at its middle.
    EXPECT_EQ(call("GetNearPoint", "E138.5900", "N35.0500"), "3");
    EXPECT_EQ(o.X() + " " + o.Y(), "E139.000000 N35.050000");
    // South-east beyond the corner: the corner itself, converted back.
    EXPECT_EQ(call("GetNearPoint", "E139.1500", "N34.5000"), "0");
    EXPECT_EQ(o.X() + " " + o.Y(), "E139.100000 N35.000000");
    SetModalHook({});
}

}  // namespace
