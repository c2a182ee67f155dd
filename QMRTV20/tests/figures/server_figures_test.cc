// The section figures, lists and toll information after server calculations, with the route
// server double answering routes the datakit wrote: the figures of each section as the server's
// route has them, index errors, what a shorter route, a failed one and a clear leave in the
// objects, and the objects a host keeps after the control is gone.
#include <gtest/gtest.h>

#include <string>

#include "../qmrt_fixture.h"
#include "route_server_double.h"

namespace {

using namespace qmrt_test;

constexpr const char* kIndexError = "!インデックスの値が範囲を超えています。";
constexpr const char* kNoResult = "!経路計算結果がありません";

class QMRTServerFigures : public ::testing::Test {
protected:
    void SetUp() override { RouteServer() = {}; }
    void TearDown() override { RouteServer() = {}; }

    static void Ready(RunningCtrl& c) {
        ASSERT_EQ(Put(c.d(), "RouteServerUsed", Variant::Bool(true)), "");
        ASSERT_EQ(Put(c.d(), "RouteServerURL", Text("https://route.example/calc")), "");
        for (int slot : {0, 11}) ASSERT_EQ(Put(RoutePointOf(c.d(), slot).get(), "Enabled", Variant::Bool(true)), "");
    }
    static std::int32_t Calc(IDispatch* d, const char* method) {
        std::int32_t time = 0, distance = 0, sections = 0;
        const std::optional<Variant> r = DispatchDriver::Borrowing(d).CallByName(
            method, {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&sections)});
        return r ? r->i4() : 99;
    }
    // Section object i's four figures, "distance time tollDistance tollTime".
    static std::string Figures(IDispatch* ctrl, int i) {
        const std::optional<Variant> v = DispatchDriver::Borrowing(ctrl).CallByName("RouteCalcPointInfo", {Variant::I4(i)});
        if (!v || v->vt() != VT_DISPATCH) return "?";
        return Figures(v->dispatch());
    }
    static std::string Figures(IDispatch* s) {
        return Get(s, "Distance") + " " + Get(s, "Time") + " " + Get(s, "TollDistance") + " " + Get(s, "TollTime");
    }
};

TEST_F(QMRTServerFigures, SectionFiguresOfTheLastServerRoute) {
    RunningCtrl c;
    Ready(c);
    EXPECT_EQ(Call(c.d(), "GetRouteCalcPointInfoCount"), "0");
    // Three sections, the highway part of each the first half (rounded down).
    AnswerWith(ServerRouteBlock({{1500, 120}, {2000, 200}, {901, 61}}), 3);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    EXPECT_EQ(Call(c.d(), "GetRouteCalcPointInfoCount"), "3");
    EXPECT_EQ(Figures(c.d(), 0), "1500 120 750 60");
    EXPECT_EQ(Figures(c.d(), 1), "2000 200 1000 100");
    EXPECT_EQ(Figures(c.d(), 2), "901 61 450 30");
    EXPECT_EQ(Figures(c.d(), 3), "0 0 0 0");
    EXPECT_EQ(Figures(c.d(), 100), "0 0 0 0");
    for (int i : {101, -1})
        EXPECT_EQ(Call(c.d(), "RouteCalcPointInfo", {Variant::I4(i)}), std::string(kIndexError) + "(0-100)") << i;
    // The figures are read-only.
    const std::optional<Variant> s0 = DispatchDriver::Borrowing(c.d()).CallByName("RouteCalcPointInfo", {Variant::I4(0)});
    ASSERT_TRUE(s0 && s0->vt() == VT_DISPATCH);
    EXPECT_EQ(Put(s0->dispatch(), "Distance", Variant::I4(5)),
              "!" + Cp932ToUtf8(StandardErrorText(CTL_E_SETNOTSUPPORTED)).value_or("?"));

    // A shorter route next: its sections replace the first ones; the objects beyond its count
    // keep what the first route gave them.
    AnswerWith(ServerRouteBlock({{700, 70}}), 1);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    EXPECT_EQ(Call(c.d(), "GetRouteCalcPointInfoCount"), "1");
    EXPECT_EQ(Figures(c.d(), 0), "700 70 350 35");
    EXPECT_EQ(Figures(c.d(), 1), "2000 200 1000 100");
    EXPECT_EQ(Figures(c.d(), 2), "901 61 450 30");

    // CalcRoute2 keeps no route but its figures stay readable: they are figures it answers.
    AnswerWith(ServerRouteBlock({{1000, 90}, {3000, 300}}), 2);
    ASSERT_EQ(Calc(c.d(), "CalcRoute2"), 0);
    EXPECT_EQ(Call(c.d(), "GetRouteCalcPointInfoCount"), "2");
    EXPECT_EQ(Figures(c.d(), 0), "1000 90 500 45");
    EXPECT_EQ(Figures(c.d(), 1), "3000 300 1500 150");
    EXPECT_EQ(Figures(c.d(), 2), "901 61 450 30");

    // ClearRoute sets every object's figures to 0 and keeps the section count.
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    Call(c.d(), "ClearRoute");
    EXPECT_EQ(Call(c.d(), "GetRouteCalcPointInfoCount"), "2");
    for (int i : {0, 1, 2, 100}) EXPECT_EQ(Figures(c.d(), i), "0 0 0 0") << i;

    // A failed server calculation reads no figures: the objects and the count stay as the last
    // route that gave figures left them.
    Ready(c);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    RouteServer().code = -900;
    EXPECT_EQ(Calc(c.d(), "CalcRoute"), -900);
    EXPECT_EQ(Call(c.d(), "GetRouteCalcPointInfoCount"), "2");
    EXPECT_EQ(Figures(c.d(), 0), "1000 90 500 45");
    EXPECT_EQ(Figures(c.d(), 1), "3000 300 1500 150");
    // And a local calculation after it leaves them too: the objects are filled by server routes.
    ASSERT_EQ(Put(c.d(), "RouteServerUsed", Variant::Bool(false)), "");
    Calc(c.d(), "CalcRoute");
    EXPECT_EQ(Call(c.d(), "GetRouteCalcPointInfoCount"), "2");
    EXPECT_EQ(Figures(c.d(), 1), "3000 300 1500 150");
}

// The lists and the toll information of a server route: the route's shape from its position,
// no toll sections, the engine's (empty) texts.
TEST_F(QMRTServerFigures, ListsAndTollInformationOfAServerRoute) {
    RunningCtrl c;
    Ready(c);
    // Two sections from 139 degrees 45 minutes east, 35 degrees 40 minutes north, 45" each east:
    // the last point lies 1 minute 30 seconds east of the first.
    AnswerWith(ServerRouteBlock({{1000, 100}, {1100, 110}}, 503100, 128400), 2);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    const int n = OVRteGetPolylineCount(c.ctrl->HeldResult(), 1);
    ASSERT_GE(n, 3);
    EXPECT_EQ(Call(c.d(), "GetPolylineData"), std::to_string(n));
    EXPECT_EQ(Call(c.d(), "PointX", {Variant::I4(0)}), "E139.450000");
    EXPECT_EQ(Call(c.d(), "PointY", {Variant::I4(0)}), "N35.400000");
    EXPECT_EQ(Call(c.d(), "PointX", {Variant::I4(n - 1)}), "E139.463000");
    EXPECT_EQ(Call(c.d(), "PointX", {Variant::I4(n)}), std::string(kIndexError) + "(0-" + std::to_string(n - 1) + ")");
    EXPECT_EQ(Call(c.d(), "GetCrossListData"), "0");
    EXPECT_EQ(Call(c.d(), "CrossX", {Variant::I4(0)}), kIndexError);

    EXPECT_EQ(Call(c.d(), "TollWayChargeCount", {Variant::I4(1)}), "0");
    EXPECT_EQ(Call(c.d(), "TollWayChargeInfo", {Variant::I4(1), Variant::I4(1)}), std::string(kIndexError) + "(0-0)");
    const std::optional<Variant> v =
        DispatchDriver::Borrowing(c.d()).CallByName("TollWayChargeInfo", {Variant::I4(1), Variant::I4(0)});
    ASSERT_TRUE(v && v->vt() == VT_DISPATCH);
    IDispatch* t = v->dispatch();
    EXPECT_EQ(Get(t, "RouteServerUsed"), "True");
    for (const char* m : {"EnterName", "EnterRosen", "EnterTime", "ExitName", "ExitRosen", "ExitTime", "ETCInfo",
                          "ETCInfoDetail", "GetStartTime"})
        EXPECT_EQ(Call(t, m), "") << m;
    EXPECT_EQ(Call(t, "NormalCharge"), "0");
    EXPECT_EQ(Call(t, "ETCCharge"), "0");
    EXPECT_EQ(Call(c.d(), "StartTime"), "");
}

// Objects a host keeps after the control is gone: the section figures keep the values they were
// given, the toll information object answers with an error.
TEST_F(QMRTServerFigures, ObjectsOutlivingTheirControl) {
    ComPtr<IDispatch> section, toll;
    {
        RunningCtrl c;
        Ready(c);
        AnswerWith(ServerRouteBlock({{1500, 120}}), 1);
        ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
        section = ComPtr<IDispatch>(
            DispatchDriver::Borrowing(c.d()).CallByName("RouteCalcPointInfo", {Variant::I4(0)})->dispatch());
        toll = ComPtr<IDispatch>(DispatchDriver::Borrowing(c.d())
                                     .CallByName("TollWayChargeInfo", {Variant::I4(1), Variant::I4(0)})
                                     ->dispatch());
        EXPECT_EQ(Call(toll.get(), "GetTollWayChargeCount", {Variant::I4(1)}), "0");
    }
    EXPECT_EQ(Figures(section.get()), "1500 120 750 60");
    EXPECT_EQ(Call(toll.get(), "GetTollWayChargeCount", {Variant::I4(1)}), kNoResult);
    EXPECT_EQ(Call(toll.get(), "EnterName"), kNoResult);
    EXPECT_EQ(Call(toll.get(), "GetStartTime"), kNoResult);
}

}  // namespace
