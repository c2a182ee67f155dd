// Pin hits through the exports: by point, circle and polygon; the click on pictures and comment
// boxes and the order of its hits; the comment drag, also when its unit goes mid-way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geodata/geometry.h"
#include "pin_fixture.h"

namespace {

using pintest::Near;
using pintest::Record;
using pintest::Texts;

// The parsed position of a record (what the engine keeps).
AbsolutePoint Kept(const PinUnitRecord& r) {
    AbsolutePoint p{};
    BearingToAbs(&p, r.position.x, r.position.y);
    return p;
}

// The (layer, unit) pairs of hits 0..n-1 of a query or a click; hit n must not exist.
using HitGetter = int (*)(int id, int index, int* layerId, int* unitId);
std::vector<std::pair<int, int>> Numbered(HitGetter get, int id, int n) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i) {
        int l = 0, u = 0;
        EXPECT_EQ(get(id, i, &l, &u), 1) << i;
        out.emplace_back(l, u);
    }
    int l = 0, u = 0;
    EXPECT_EQ(get(id, n, &l, &u), 0);
    return out;
}
std::vector<std::pair<int, int>> Hits(int id, int n) { return Numbered(OVMapGetHitPinUnit, id, n); }
std::vector<std::pair<int, int>> Actions(int id, int n) {
    return Numbered(OVMapGetActionPinUnit, id, n);
}

using Pairs = std::vector<std::pair<int, int>>;

class PinHitTest : public pintest::PinMap {
protected:
    // Layers 1 and 2 (drawn over 1), each with a unit 1 at the station and a unit 2 a little
    // east; layer 1 also a unit 3 on the spot of its unit 1.
    void TwoLayers() {
        ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 0), 1);
        ASSERT_EQ(OVMapAddPinLayer(id, 2, 1, "", 0), 1);
        ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
        ASSERT_EQ(AddUnit(1, 2, Near(4000, 0)), 1);
        ASSERT_EQ(AddUnit(1, 3, Near(0, 0)), 1);
        ASSERT_EQ(AddUnit(2, 1, Near(0, 0)), 1);
        ASSERT_EQ(AddUnit(2, 2, Near(4000, 0)), 1);
    }
    int ByPoint(const AbsolutePoint& p) {
        const auto [lon, lat] = Texts(p);
        return OVMapHitPinUnitByPoint(id, lon.c_str(), lat.c_str());
    }
    // A comment on a unit, shown, centred 40 dots above it.
    void Comment(int layer, int unit, const char* text, int dx = 0, int dy = -40) {
        PinUnitRecord r{};
        ASSERT_EQ(OVMapGetPinUnit(id, layer, unit, &r), 1);
        std::strcpy(r.comment, text);
        r.commentVisible = 1;
        r.commentX = dx;
        r.commentY = dy;
        ASSERT_EQ(OVMapSetPinUnit(id, layer, unit, &r), 1);
    }
};

TEST_F(PinHitTest, ByPointCountsFromTheTopWhateverTheVisibility) {
    ASSERT_NO_FATAL_FAILURE(Draw());
    TwoLayers();
    ASSERT_EQ(OVMapSetPinLayer(id, 2, 0, "", 0), 1);  // hidden: still found
    ASSERT_EQ(OVMapSetPinLayerCheckEnabled(id, 1, 0), 1);
    ASSERT_EQ(OVMapSetPinEnabled(id, 0), 1);
    EXPECT_EQ(ByPoint(Near(0, 0)), 3);
    EXPECT_EQ(Hits(id, 3), (Pairs{{2, 1}, {1, 3}, {1, 1}}));
    EXPECT_EQ(ByPoint(Near(4000, 0)), 2);
    EXPECT_EQ(Hits(id, 2), (Pairs{{2, 2}, {1, 2}}));
    // A few dots off the pin (a dot is about 34 units here): inside the 16-dot box, then outside.
    EXPECT_EQ(ByPoint(Near(150, -150)), 3);
    EXPECT_EQ(ByPoint(Near(400, 0)), 0);
    EXPECT_EQ(Hits(id, 0), Pairs{});
    // Larger pictures are hit farther out.
    ASSERT_EQ(OVMapSetPinLayerIconSize(id, 1, 40, 40), 1);
    EXPECT_EQ(ByPoint(Near(400, 0)), 2);
    EXPECT_EQ(Hits(id, 2), (Pairs{{1, 3}, {1, 1}}));
    // Hit index below 0 and an unknown map.
    int l = 0, u = 0;
    EXPECT_EQ(OVMapGetHitPinUnit(id, -1, &l, &u), 0);
    EXPECT_EQ(OVMapHitPinUnitByPoint(id + 100, "E139.4614", "N35.4038"), -1);
}

TEST_F(PinHitTest, ByPointNeedsADrawnView) {
    TwoLayers();
    EXPECT_EQ(ByPoint(Near(0, 0)), 0);
}

TEST_F(PinHitTest, ByCircleIncludesTheRim) {
    TwoLayers();
    const PinUnitRecord east = Record(Near(4000, 0));
    const PinUnitRecord centre = Record(Near(0, 0));
    std::uint32_t metres = 0;
    const AbsolutePoint a = Kept(centre), b = Kept(east);
    GeoDistanceMetres(&metres, &a, &b);
    ASSERT_GT(metres, 100u);
    const int r = int(metres);
    EXPECT_EQ(OVMapHitPinUnitByCircle(id, centre.position.x, centre.position.y, r), 5);
    EXPECT_EQ(Hits(id, 5), (Pairs{{2, 2}, {2, 1}, {1, 3}, {1, 2}, {1, 1}}));
    EXPECT_EQ(OVMapHitPinUnitByCircle(id, centre.position.x, centre.position.y, r - 1), 3);
    EXPECT_EQ(Hits(id, 3), (Pairs{{2, 1}, {1, 3}, {1, 1}}));
    // Round the east pins: the station lies farther out.
    EXPECT_EQ(OVMapHitPinUnitByCircle(id, east.position.x, east.position.y, 1), 2);
    // A radius below 1 finds nothing and clears the last hits.
    EXPECT_EQ(OVMapHitPinUnitByCircle(id, centre.position.x, centre.position.y, 0), 0);
    EXPECT_EQ(Hits(id, 0), Pairs{});
}

// A polygon of points near the station, as the caller lays it out.
std::vector<std::uint8_t> Polygon(const std::vector<AbsolutePoint>& points) {
    std::vector<std::uint8_t> bytes(sizeof(std::uint32_t) + points.size() * sizeof(BearingPoint));
    const auto n = std::uint32_t(points.size());
    std::memcpy(bytes.data(), &n, sizeof n);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PinUnitRecord r = Record(points[i]);
        std::memcpy(bytes.data() + 4 + i * sizeof(BearingPoint), &r.position, sizeof r.position);
    }
    return bytes;
}

TEST_F(PinHitTest, ByPolygonConcaveWithAPointOnItsEdge) {
    ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 0), 1);
    // A U open to the north: legs 0..1000 and 2000..3000 wide, the notch 1000..2000 down to 1000.
    const std::vector<AbsolutePoint> u = {Near(0, 0),       Near(3000, 0),    Near(3000, 3000),
                                          Near(2000, 3000), Near(2000, 1000), Near(1000, 1000),
                                          Near(1000, 3000), Near(0, 3000)};
    struct Pin {
        int unit;
        AbsolutePoint at;
    };
    const Pin pins[] = {
        {1, Near(500, 2000)},    // in the west leg
        {2, Near(1500, 2000)},   // in the notch: outside
        {3, Near(1500, 1000)},   // on the notch's floor
        {4, Near(2500, 500)},    // in the base
        {5, Near(3000, 1500)},   // on the east edge
        {6, Near(3500, 1500)},   // east of it
        {7, Near(1000, 2500)},   // on the notch's west wall
    };
    for (const Pin& p : pins) ASSERT_EQ(AddUnit(1, p.unit, p.at), 1);
    const std::vector<std::uint8_t> open = Polygon(u);
    const auto* poly = reinterpret_cast<const BearingPolygon*>(open.data());
    EXPECT_EQ(OVMapHitPinUnitByPolygon(id, poly), 5);
    EXPECT_EQ(Hits(id, 5), (Pairs{{1, 7}, {1, 5}, {1, 4}, {1, 3}, {1, 1}}));
    // Closed by the caller: the same.
    std::vector<AbsolutePoint> closed = u;
    closed.push_back(u.front());
    const std::vector<std::uint8_t> ring = Polygon(closed);
    EXPECT_EQ(OVMapHitPinUnitByPolygon(id, reinterpret_cast<const BearingPolygon*>(ring.data())),
              5);
    // Two points are no polygon.
    const std::vector<std::uint8_t> two = Polygon({Near(0, 0), Near(3000, 3000)});
    EXPECT_EQ(OVMapHitPinUnitByPolygon(id, reinterpret_cast<const BearingPolygon*>(two.data())),
              0);
    EXPECT_EQ(Hits(id, 0), Pairs{});
    EXPECT_EQ(OVMapHitPinUnitByPolygon(id, nullptr), 0);
}

TEST_F(PinHitTest, ClickCountsPicturesFromTheTopInShownCheckedLayers) {
    ASSERT_NO_FATAL_FAILURE(Draw());
    TwoLayers();
    const MapDot at = Win(Record(Near(0, 0)));
    EXPECT_EQ(OVMapActionPinUnit(id, at.x, at.y), 3);
    EXPECT_EQ(Actions(id, 3), (Pairs{{2, 1}, {1, 3}, {1, 1}}));
    // The picture's box: 8 dots either side of the pin for 16 dots, edges included.
    struct Case {
        int dx, dy, hits;
    };
    for (const Case& c : {Case{8, 0, 3}, Case{9, 0, 0}, Case{-8, -8, 3}, Case{0, 9, 0},
                          Case{-9, 0, 0}, Case{0, -8, 3}}) {
        EXPECT_EQ(OVMapActionPinUnit(id, at.x + c.dx, at.y + c.dy), c.hits) << c.dx << "," << c.dy;
    }
    // A hidden layer, a layer with its check off, and pins disabled are not clicked.
    ASSERT_EQ(OVMapSetPinLayer(id, 2, 0, "", 0), 1);
    EXPECT_EQ(OVMapActionPinUnit(id, at.x, at.y), 2);
    EXPECT_EQ(Actions(id, 2), (Pairs{{1, 3}, {1, 1}}));
    ASSERT_EQ(OVMapSetPinLayerCheckEnabled(id, 1, 0), 1);
    EXPECT_EQ(OVMapActionPinUnit(id, at.x, at.y), 0);
    ASSERT_EQ(OVMapSetPinLayerCheckEnabled(id, 1, 1), 1);
    ASSERT_EQ(OVMapSetPinEnabled(id, 0), 1);
    EXPECT_EQ(OVMapGetPinEnabled(id), 0);
    EXPECT_EQ(OVMapActionPinUnit(id, at.x, at.y), 0);
    EXPECT_EQ(Actions(id, 0), Pairs{});
    EXPECT_EQ(OVMapActionPinUnit(id + 100, at.x, at.y), -1);
}

TEST_F(PinHitTest, CommentHitAgainstPictureHit) {
    ASSERT_NO_FATAL_FAILURE(Draw());
    ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 0), 1);
    ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
    ASSERT_EQ(AddUnit(1, 2, Near(4000, 0)), 1);
    Comment(1, 1, "Tokyo");
    const MapDot a = Win(Record(Near(0, 0)));
    const MapDot b = Win(Record(Near(4000, 0)));
    int l = -1, u = -1;

    // On the box: no picture, the comment.
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y - 40), 0);
    ASSERT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 1);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(u, 1);
    // On the picture: the picture, no comment.
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y), 1);
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 0);
    EXPECT_EQ(l, 0);
    // Beside the box: nothing.
    EXPECT_EQ(OVMapActionPinUnit(id, a.x + 80, a.y - 40), 0);
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 0);
    // The box is 3 dots wider than the text either side, and as high as the text: a 16-dot font
    // gives a box well within 20 dots above and below its centre.
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y - 40 + 5), 0);
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 1);
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y - 40 + 20), 0);
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 0);

    // A comment over another pin's picture: the comment of the upper unit is found first, the
    // picture below still counts.
    Comment(1, 2, "Over", 0, 0);  // unit 2's box centred on itself
    EXPECT_EQ(OVMapActionPinUnit(id, b.x, b.y), 1);
    EXPECT_EQ(Actions(id, 1), (Pairs{{1, 2}}));
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 0);  // its own picture came first
    // A hidden comment is not hit.
    ASSERT_EQ(OVMapSetPinUnitCommentVisible(id, 1, 1, 0), 1);
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y - 40), 0);
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 0);
    ASSERT_EQ(OVMapSetPinUnitCommentVisible(id, 1, 1, 1), 1);
    // With the layer's check off, or pins disabled, the comment is still reported.
    ASSERT_EQ(OVMapSetPinLayerCheckEnabled(id, 1, 0), 1);
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y - 40), 0);
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 1);
    EXPECT_EQ(u, 1);
    ASSERT_EQ(OVMapSetPinLayerCheckEnabled(id, 1, 1), 1);
    ASSERT_EQ(OVMapSetPinEnabled(id, 0), 1);
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y - 40), 0);
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 1);
    // A hidden layer's comment is not.
    ASSERT_EQ(OVMapSetPinLayer(id, 1, 0, "", 0), 1);
    EXPECT_EQ(OVMapActionPinUnit(id, a.x, a.y - 40), 0);
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 0);
}

TEST_F(PinHitTest, CommentDragMovesTheBoxByThePointersWay) {
    ASSERT_NO_FATAL_FAILURE(Draw());
    ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 0), 1);
    ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
    const MapDot a = Win(Record(Near(0, 0)));
    // No comment: no drag.
    EXPECT_EQ(OVMapPinUnitCommentMoveStart(id, a.x, a.y - 40, 1, 1), 0);
    int x = 0, y = 0;
    EXPECT_EQ(OVMapPinUnitCommentMoveStop(id, a.x, a.y, 0, 0, &x, &y), 0);
    Comment(1, 1, "Tokyo");
    PinUnitRecord r{};
    ASSERT_EQ(OVMapGetPinUnit(id, 1, 1, &r), 1);
    r.penColour = 0x0000FF;  // red: the text, and the outline of the dragged box
    ASSERT_EQ(OVMapSetPinUnit(id, 1, 1, &r), 1);
    ASSERT_EQ(OVMapRefresh(id), 1);
    auto redNear = [&](int x, int y) {
        int n = 0;
        for (int dy = -15; dy <= 15; ++dy) {
            for (int dx = -40; dx <= 40; ++dx) n += Pixel(x + dx, y + dy) == 0xFF0000 ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(redNear(a.x + 100, a.y - 140), 0);
    ASSERT_EQ(OVMapPinUnitCommentMoveStart(id, a.x, a.y - 40, 1, 1), 1);
    EXPECT_EQ(OVMapPinUnitCommentMove(id, a.x + 100, a.y - 140), 1);
    EXPECT_GT(redNear(a.x + 100, a.y - 140), 40);  // the outline where the box would go
    EXPECT_EQ(OVMapPinUnitCommentMove(id, a.x + 100, a.y - 140), 1);  // the same point
    ASSERT_EQ(OVMapPinUnitCommentMoveStop(id, a.x + 30, a.y - 50, 0, 0, &x, &y), 1);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, -50);
    ASSERT_EQ(OVMapGetPinUnitCommentPoint(id, 1, 1, &x, &y), 1);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, -50);
    // The box is now clicked at its new place.
    EXPECT_EQ(OVMapActionPinUnit(id, a.x + 30, a.y - 50), 0);
    int l = 0, u = 0;
    EXPECT_EQ(OVMapGetActionPinUnitComment(id, &l, &u), 1);
    // A second stop without a start.
    EXPECT_EQ(OVMapPinUnitCommentMoveStop(id, a.x, a.y, 0, 0, &x, &y), 0);
    EXPECT_EQ(OVMapPinUnitCommentMove(id, a.x, a.y), 0);
}

// Deleting or replacing the dragged unit, or deleting its layer, ends the drag; a unit added
// again under the same id is not moved by the old drag.
TEST_F(PinHitTest, DragEndsWhenItsUnitGoesMidWay) {
    ASSERT_NO_FATAL_FAILURE(Draw());
    const MapDot a = Win(Record(Near(0, 0)));
    struct Case {
        const char* what;
        void (*cut)(int id);
    };
    const Case cases[] = {
        {"unit deleted and added again",
         [](int m) {
             ASSERT_EQ(OVMapDelPinUnit(m, 1, 1), 1);
             ASSERT_EQ(pintest::AddUnitTo(m, 1, 1, Near(0, 0)), 1);
         }},
        {"unit replaced",
         [](int m) {
             const PinUnitRecord r = Record(Near(100, 100));
             ASSERT_EQ(OVMapSetPinUnit(m, 1, 1, &r), 1);
         }},
        {"layer deleted and added again",
         [](int m) {
             ASSERT_EQ(OVMapDelPinLayer(m, 1), 1);
             ASSERT_EQ(OVMapAddPinLayer(m, 1, 1, "", 0), 1);
             ASSERT_EQ(pintest::AddUnitTo(m, 1, 1, Near(0, 0)), 1);
         }},
    };
    for (const Case& c : cases) {
        if (OVMapGetPinLayerCount(id) == 0) {
            ASSERT_EQ(OVMapAddPinLayer(id, 1, 1, "", 0), 1);
        }
        if (OVMapGetPinUnitCount(id, 1) == 0) {
            ASSERT_EQ(AddUnit(1, 1, Near(0, 0)), 1);
        }
        Comment(1, 1, "Tokyo");
        ASSERT_EQ(OVMapPinUnitCommentMoveStart(id, a.x, a.y - 40, 1, 1), 1) << c.what;
        EXPECT_EQ(OVMapPinUnitCommentMove(id, a.x + 5, a.y - 40), 1) << c.what;
        ASSERT_NO_FATAL_FAILURE(c.cut(id)) << c.what;
        EXPECT_EQ(OVMapPinUnitCommentMove(id, a.x + 9, a.y - 40), 0) << c.what;
        int x = 77, y = 77;
        EXPECT_EQ(OVMapPinUnitCommentMoveStop(id, a.x + 20, a.y - 40, 0, 0, &x, &y), 0) << c.what;
        EXPECT_EQ(x, 77);
        int ox = -1, oy = -1;
        ASSERT_EQ(OVMapGetPinUnitCommentPoint(id, 1, 1, &ox, &oy), 1);
        EXPECT_EQ(ox, 0) << c.what;
        EXPECT_EQ(oy, 0) << c.what;
    }
}

}  // namespace
