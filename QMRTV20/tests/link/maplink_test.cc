// The route control beside two map view controls, all three created by ProgID from their
// libraries as a container places them, on the sample's image with its route data: the map views link themselves
// to the route control, and a route calculated through its members is drawn in both windows,
// hidden, and cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../qmrt_sample.h"
#include "platform/dib.h"
#include "platform/modal.h"

namespace {

using namespace plat;
using namespace qmrt_test;

class QMRTMapLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample's image with its route data, registered as the installed data set.
        MakeSampleFolder(dir, "qmrtmaplink", MKSAMPLE_EXE);
        if (HasFatalFailure()) return;
        SetModalHook([](ModalRequest&) { return IDOK; });
        RegisterLibrary(QMV20_LIBRARY);
        RegisterLibrary(QMRTV20_LIBRARY);
        if (HasFatalFailure()) return;
        for (TestContainer* m : {&map1, &map2}) {
            ASSERT_EQ(m->Create("QMV20.QMV20Ctrl.1"), S_OK);
            ASSERT_EQ(m->InitNew(), S_OK);
            ASSERT_EQ(m->Show(800, 600), S_OK);
            m->Put("CenterX", Variant::Text(BearingOf('E', 139.815)));
            m->Put("CenterY", Variant::Text(BearingOf('N', 35.7006)));
            m->Put("MapScale", Variant::I4(7));
            m->Repaint();
        }
        before1 = map1.Snapshot();
        before2 = map2.Snapshot();
        ASSERT_EQ(route.Create("QMRT20.QMRT20Ctrl.1"), S_OK);
        ASSERT_EQ(route.InitNew(), S_OK);
    }
    void TearDown() override {
        map1.Close();
        map2.Close();
        route.Close();
        SetModalHook({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static int Changed(TestContainer& m, const Dib& before) {
        m.Repaint();
        const Dib d = m.Snapshot();
        int n = 0;
        for (int y = 0; y < d.Height(); ++y)
            for (int x = 0; x < d.Width(); ++x) n += (d.Pixel(x, y) & 0xFFFFFF) != (before.Pixel(x, y) & 0xFFFFFF);
        return n;
    }
    void SetStops() { SetSampleStops(route); }
    std::int32_t CalcRoute(std::int32_t* time, std::int32_t* distance) {
        std::int32_t sections = -1;
        return route.Call("CalcRoute", {Variant::RefI4(time), Variant::RefI4(distance), Variant::RefI4(&sections)})
            .i4();
    }

    std::filesystem::path dir;
    TestContainer map1, map2, route;
    Dib before1, before2;
};

TEST_F(QMRTMapLinkTest, ARouteCalculatedThroughTheControlIsDrawnInBothLinkedMaps) {
    // The route data path is the one the engine finds: the installed sample.
    EXPECT_FALSE(route.Get("RouteDataDir").ToBstr().value_or(Bstr()).empty());
    map1.Call("AddRouteLayer", {Variant::Dispatch(route.Dispatch())});
    map2.Call("AddRouteLayer", {Variant::Dispatch(route.Dispatch())});
    EXPECT_GT(route.Call("GetRouteID", {Variant::Dispatch(map1.Dispatch())}).i4(), 0);
    EXPECT_GT(route.Call("GetRouteID", {Variant::Dispatch(map2.Dispatch())}).i4(), 0);
    EXPECT_EQ(Changed(map1, before1), 0);  // no point enabled, no route

    SetStops();
    map1.Call("Redraw", {});
    const int markers = Changed(map1, before1);
    EXPECT_GT(markers, 0);  // the three route points are marked
    std::int32_t time = -1, distance = -1;
    ASSERT_EQ(CalcRoute(&time, &distance), 0);
    EXPECT_GT(distance, 15000);  // more than the straight 15 km from the start to the goal
    EXPECT_GT(time, 0);
    const int drawn1 = Changed(map1, before1), drawn2 = Changed(map2, before2);
    EXPECT_GT(drawn1, markers + 500);
    EXPECT_GT(drawn2, markers + 500);

    // Hidden through the control, then shown again.
    route.Put("InMapVisible", Variant::Bool(false));
    EXPECT_LT(Changed(map1, before1), drawn1);
    EXPECT_LT(Changed(map2, before2), drawn2);
    route.Put("InMapVisible", Variant::Bool(true));
    EXPECT_EQ(Changed(map1, before1), drawn1);

    // CalcRoute2 keeps nothing and leaves the maps with the last route.
    std::int32_t sections = -1;
    ASSERT_EQ(route.Call("CalcRoute2", {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&sections)})
                  .i4(),
              0);
    EXPECT_EQ(Changed(map1, before1), drawn1);

    // ClearRoute takes the route and the points off both maps.
    route.Call("ClearRoute", {});
    EXPECT_EQ(Changed(map1, before1), 0);
    EXPECT_EQ(Changed(map2, before2), 0);

    // The second map unlinks itself; a new route reaches only the first.
    map2.Call("RemoveRouteLayer", {Variant::Dispatch(route.Dispatch())});
    EXPECT_EQ(route.Call("GetRouteID", {Variant::Dispatch(map2.Dispatch())}).i4(), -1);
    SetStops();
    ASSERT_EQ(CalcRoute(&time, &distance), 0);
    EXPECT_EQ(Changed(map1, before1), drawn1);
    EXPECT_EQ(Changed(map2, before2), 0);
}

}  // namespace
