// The map view linked to a route control (a stand-in built from the route control's side of the
// link): its route points and a route result block written by the datakit writer shown at the
// link, hidden and shown, replaced and cleared, removed at unlink; link errors and a failed link
// giving its route display back; short and absent records refused; unlink and destroy in
// either order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "datakit/route_result.h"
#include "geodata/coords.h"
#include "link_standins.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/route.h"
#include "qmv20/qmv20ctrl.h"

namespace {

using namespace plat;
using linktest::CallMap;
using linktest::RouteCtrlStandIn;

class QMV20RouteLinkTest : public linktest::LinkFixture<RouteCtrlStandIn> {
protected:
    QMV20RouteLinkTest() : LinkFixture("qmv20routelink") {}

    AbsolutePoint At(int x, int y) {
        char lon[kBearingTextSize] = {}, lat[kBearingTextSize] = {};
        EXPECT_EQ(OVMapWinToBearing(id, x, y, lon, lat), 1);
        AbsolutePoint p{};
        BearingToAbs(&p, lon, lat);
        return p;
    }
    // A one-section route through window points, its base the third-level mesh under the
    // window's bottom left corner (south-west of every point).
    datakit::Bytes Result(std::initializer_list<Point> pts) {
        const AbsolutePoint corner = At(0, 299);
        const std::int32_t col = corner.x / 16384, row = corner.y / 16384;
        datakit::RouteSection s;
        s.bases.push_back(datakit::RouteBasePoint::fromSeconds(col * 45, (row - 10800) * 30));
        for (Point w : pts) {
            const AbsolutePoint p = At(w.x, w.y);
            datakit::RouteShapePoint sp;
            sp.x = std::uint16_t((p.x - col * 16384) / 4);
            sp.y = std::uint16_t((p.y - row * 16384) / 4);
            s.points.push_back(sp);
            s.otherDistance += 100;
        }
        datakit::RouteRecord r;
        r.sections.push_back(s);
        datakit::RouteTable t;
        t.routes.push_back({r});
        return datakit::writeRouteTable(t);
    }
    RoutePointBlock PointAt(int x, int y) {
        RoutePointBlock b{};
        const AbsolutePoint p = At(x, y);
        AbsToBearing(&p, b.position.x, b.position.y);
        b.enabled = 1;
        b.markerVisible = 1;
        return b;
    }
    // A route control with a route from (60,100) to (340,100) and on to (340,220), its start
    // and goal marked.
    void MakeRoute() {
        route = RouteCtrlStandIn::Make();
        route->result = Result({{60, 100}, {200, 100}, {340, 100}, {340, 220}});
        route->points[0] = PointAt(60, 100);
        route->points[11] = PointAt(340, 220);
    }
    // Pixels that differ from the map before the link, along the route's line and in total.
    int ChangedOnLine(const Dib& d) {
        int n = 0;
        for (int x = 100; x <= 300; x += 10) n += d.Pixel(x, 100) != before.Pixel(x, 100) ? 1 : 0;
        for (int y = 130; y <= 190; y += 10) n += d.Pixel(340, y) != before.Pixel(340, y) ? 1 : 0;
        return n;
    }
    int Changed(const Dib& d) {
        int n = 0;
        for (int y = 0; y < d.Height(); ++y)
            for (int x = 0; x < d.Width(); ++x) n += d.Pixel(x, y) != before.Pixel(x, y) ? 1 : 0;
        return n;
    }
    int ChangedAround(const Dib& d, int cx, int cy) {
        int n = 0;
        for (int y = cy - 6; y <= cy + 6; ++y)
            for (int x = cx - 6; x <= cx + 6; ++x) n += d.Pixel(x, y) != before.Pixel(x, y) ? 1 : 0;
        return n;
    }
    void Link() { c.Call("AddRouteLayer", {Variant::Dispatch(route.get())}); }

    ComPtr<RouteCtrlStandIn>& route = standIn;
};

TEST_F(QMV20RouteLinkTest, TheRouteShowsAtTheLinkAndGoesAtTheUnlink) {
    MakeRoute();
    ASSERT_NO_THROW(Link());
    ASSERT_EQ(route->idsGiven.size(), 1u);
    EXPECT_GT(route->idsGiven[0], 0);
    EXPECT_EQ(Joined(route->log), "LinkMap SetRouteID(" + std::to_string(route->idsGiven[0]) + ")");
    // Twelve points and the result, each taken.
    EXPECT_EQ(Joined(route->results), "1 1 1 1 1 1 1 1 1 1 1 1 1");

    const Dib shown = Shot();
    EXPECT_EQ(ChangedOnLine(shown), 28);  // every sampled point of the line
    EXPECT_GT(ChangedAround(shown, 60, 100), 60);   // the start marker
    EXPECT_GT(ChangedAround(shown, 340, 220), 60);  // the goal marker
    EXPECT_EQ(shown.Pixel(200, 200), before.Pixel(200, 200));

    // Hidden and shown again by the route control.
    route->SetInMapVisible(false);
    EXPECT_EQ(ChangedOnLine(Shot()), 0);
    route->SetInMapVisible(true);
    EXPECT_EQ(ChangedOnLine(Shot()), 28);

    // Unlinked: the route control is told, and the route goes at once.
    c.Call("RemoveRouteLayer", {Variant::Dispatch(route.get())});
    EXPECT_EQ(route->log.back(), "DeleteLinkMap");
    EXPECT_TRUE(route->links.empty());
    EXPECT_EQ(Changed(Shot()), 0);
    // Unlinking what is not linked is silent.
    EXPECT_NO_THROW(c.Call("RemoveRouteLayer", {Variant::Dispatch(route.get())}));
    EXPECT_NO_THROW(c.Call("RemoveRouteLayer", {Variant::Dispatch(nullptr)}));
}

TEST_F(QMV20RouteLinkTest, PointsWaitForTheNextRedrawAndANewResultReplacesTheOld) {
    MakeRoute();
    ASSERT_NO_THROW(Link());
    const std::int32_t rid = route->idsGiven[0];
    ASSERT_EQ(ChangedOnLine(Shot()), 28);

    // A point alone does not redraw; the next redraw shows it.
    RoutePointBlock via = PointAt(200, 200);
    Variant rec = Variant::Record("RoutePointBlock", &via, sizeof via);
    EXPECT_EQ(CallMap(c.Dispatch(), "SetRoutePointInMap", {Variant::I4(rid), Variant::I4(1), Variant::RefVariant(&rec)}), "1");
    EXPECT_EQ(ChangedAround(Shot(), 200, 200), 0);
    c.Call("Redraw");
    EXPECT_GT(ChangedAround(Shot(), 200, 200), 60);

    // A new result in place of the old one.
    route->result = Result({{60, 250}, {340, 250}});
    route->PushAll();
    Dib d = Shot();
    EXPECT_EQ(d.Pixel(200, 100), before.Pixel(200, 100));
    EXPECT_NE(d.Pixel(200, 250), before.Pixel(200, 250));

    // The route control without a result: the line goes, the points stay.
    route->result.clear();
    route->PushAll();
    d = Shot();
    EXPECT_EQ(d.Pixel(200, 250), before.Pixel(200, 250));
    EXPECT_GT(ChangedAround(d, 60, 100), 60);
}

TEST_F(QMV20RouteLinkTest, ShortAndAbsentRecordsAreRefused) {
    MakeRoute();
    ASSERT_NO_THROW(Link());
    const std::int32_t rid = route->idsGiven[0];
    const Dib shown = Shot();
    ASSERT_EQ(ChangedOnLine(shown), 28);

    // Route points: no record, another type, short, absent.
    RoutePointBlock p = PointAt(200, 200);
    std::vector<Variant> points = {
        Variant(), Variant::I4(3), Variant::Record("RouteResult", &p, sizeof p),
        Variant::Record("RoutePointBlock", &p, sizeof p - 1), Variant::Record("RoutePointBlock", nullptr, 0)};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(CallMap(c.Dispatch(), "SetRoutePointInMap",
                          {Variant::I4(rid), Variant::I4(1), Variant::RefVariant(&points[i])}), "0") << i;
    }

    // Results: a size beyond the record, a negative size, a present record of size 0, an absent
    // one with a size, no record: refused, the route shown as it was.
    datakit::Bytes other = Result({{60, 250}, {340, 250}});
    const std::int32_t n = std::int32_t(other.size());
    struct Case {
        const char* name;
        Variant record;
        std::int32_t size;
    } cases[] = {
        {"size beyond the record", Variant::Record("RouteResult", other.data(), other.size() - 1), n},
        {"negative size", Variant::Record("RouteResult", other.data(), other.size()), -1},
        {"present, size 0", Variant::Record("RouteResult", other.data(), other.size()), 0},
        {"absent with a size", Variant::Record("RouteResult", nullptr, 0), n},
        {"another type", Variant::Record("RoutePointBlock", other.data(), other.size()), n},
        {"no record", Variant(), n},
    };
    for (Case& k : cases) {
        EXPECT_EQ(CallMap(c.Dispatch(), "SetRouteResultInMap",
                          {Variant::I4(rid), Variant::RefVariant(&k.record), Variant::I4(k.size)}), "0")
            << k.name;
    }
    c.Call("Redraw");
    const Dib after = Shot();
    EXPECT_EQ(ChangedOnLine(after), 28);
    EXPECT_EQ(after.Pixel(200, 250), before.Pixel(200, 250));
    EXPECT_EQ(ChangedAround(after, 200, 200), 0);
    // A block the engine finds damaged (its size word cut short) is refused too, and the route
    // it was to replace goes with it: the map shows no route the route control no longer holds.
    datakit::Bytes cut(other.begin(), other.begin() + 12);
    Variant cutRec = Variant::Record("RouteResult", cut.data(), cut.size());
    EXPECT_EQ(CallMap(c.Dispatch(), "SetRouteResultInMap",
                      {Variant::I4(rid), Variant::RefVariant(&cutRec), Variant::I4(std::int32_t(cut.size()))}), "0");
    c.Call("Redraw");
    EXPECT_EQ(ChangedOnLine(Shot()), 0);
    // A null VARIANT* fails the call itself.
    EXPECT_THROW(c.Driver().CallByName("SetRoutePointInMap", {Variant::I4(rid), Variant::I4(1), Variant::RefVariant(nullptr)}),
                 AutomationError);
}

TEST_F(QMV20RouteLinkTest, LinkErrorsAndAFailedLinkGiveTheRouteDisplayBack) {
    const std::string text = qmv20::MessageText(20020);
    ASSERT_FALSE(text.empty());
    auto expectRefused = [&](IDispatch* d, SCODE sc, const std::string& description) {
        ExpectRaised("AddRouteLayer", d, sc, description);
    };
    expectRefused(nullptr, qmv20::kScMapError, text);

    // Twice: refused, and the first link keeps working.
    MakeRoute();
    ASSERT_NO_THROW(Link());
    expectRefused(route.get(), qmv20::kScMapError, text);
    EXPECT_EQ(route->links.size(), 1u);
    route->SetInMapVisible(false);
    EXPECT_EQ(ChangedOnLine(Shot()), 0);
    route->SetInMapVisible(true);
    EXPECT_EQ(ChangedOnLine(Shot()), 28);

    // A route control that raises while it is told its id: the error reaches the caller, the
    // display is deleted and the route control unlinked again.
    ComPtr<RouteCtrlStandIn> bad = RouteCtrlStandIn::Make();
    bad->failSetRouteID = true;
    expectRefused(bad.get(), linktest::kScLinked, "refused");
    ASSERT_EQ(bad->idsGiven.size(), 1u);
    EXPECT_EQ(OVMapDelRouteID(id, bad->idsGiven[0]), 0);  // gone already
    EXPECT_TRUE(bad->links.empty());
    EXPECT_EQ(Joined(bad->log), "LinkMap SetRouteID(" + std::to_string(bad->idsGiven[0]) + ") DeleteLinkMap");
    // Linked again it works, with a new id.
    bad->failSetRouteID = false;
    bad->result = Result({{60, 250}, {340, 250}});
    ASSERT_NO_THROW(c.Call("AddRouteLayer", {Variant::Dispatch(bad.get())}));
    ASSERT_EQ(bad->idsGiven.size(), 2u);
    EXPECT_GT(bad->idsGiven[1], bad->idsGiven[0]);
    EXPECT_NE(Shot().Pixel(200, 250), before.Pixel(200, 250));
    c.Call("RemoveRouteLayer", {Variant::Dispatch(bad.get())});
    bad.reset();
    EXPECT_EQ(RouteCtrlStandIn::alive, 1);
    // The first route still shows.
    EXPECT_EQ(ChangedOnLine(Shot()), 28);
}

TEST_F(QMV20RouteLinkTest, UnlinkThenDestroy) {
    MakeRoute();
    ASSERT_NO_THROW(Link());
    c.Call("RemoveRouteLayer", {Variant::Dispatch(route.get())});
    route.reset();
    EXPECT_EQ(RouteCtrlStandIn::alive, 0);
    c.Close();
}

TEST_F(QMV20RouteLinkTest, MapViewDestroyedWhileLinked) {
    MakeRoute();
    ASSERT_NO_THROW(Link());
    c.Close();
    // The route control still holds the map view; its calls reach a map view without a map.
    route->results.clear();
    route->PushAll();
    EXPECT_EQ(route->results.size(), 13u);
    for (const std::string& r : route->results) EXPECT_EQ(r, "0");
    route.reset();
    EXPECT_EQ(RouteCtrlStandIn::alive, 0);
}

TEST_F(QMV20RouteLinkTest, RouteControlReleasedWhileLinked) {
    MakeRoute();
    ASSERT_NO_THROW(Link());
    route.reset();
    EXPECT_EQ(RouteCtrlStandIn::alive, 1);
    EXPECT_EQ(ChangedOnLine(Shot()), 28);
    c.Close();
    EXPECT_EQ(RouteCtrlStandIn::alive, 0);
}

}  // namespace
