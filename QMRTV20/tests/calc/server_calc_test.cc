// The route control's server calculation through the route engine, with the route server double
// in the place of the route server library: the request the server receives, the figures and
// section count the control answers from the server's route, the result held and pushed, the
// server's own codes passed on, and a route without figures refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../qmrt_fixture.h"
#include "route_server_double.h"

namespace {

using namespace qmrt_test;

constexpr const char* kUrl = "https://route.example/calc";

class QMRTServerCalc : public ::testing::Test {
protected:
    void SetUp() override { RouteServer() = {}; }
    void TearDown() override { RouteServer() = {}; }

    // Server mode with points in slots 0, 11 and 40 (only the server sees slots beyond 11).
    static void Ready(RunningCtrl& c) {
        ASSERT_EQ(Put(c.d(), "RouteServerUsed", Variant::Bool(true)), "");
        ASSERT_EQ(Put(c.d(), "RouteServerURL", Text(kUrl)), "");
        for (int slot : {0, 11, 40}) {
            auto p = RoutePointOf(c.d(), slot);
            ASSERT_EQ(Put(p.get(), "X", Text("E139.4500000")), "");
            ASSERT_EQ(Put(p.get(), "Y", Text("N35.4000000")), "");
            ASSERT_EQ(Put(p.get(), "Enabled", Variant::Bool(true)), "");
        }
    }

    struct Out {
        std::int32_t code = 99, time = -7, distance = -7, highwayTime = -7, highwayDistance = -7, sections = -7;
    };
    static Out Calc(IDispatch* d, const std::string& method) {
        Out o;
        std::optional<Variant> r;
        if (method.find("Sep") != std::string::npos)
            r = DispatchDriver::Borrowing(d).CallByName(
                method, {Variant::RefI4(&o.time), Variant::RefI4(&o.distance), Variant::RefI4(&o.highwayTime),
                         Variant::RefI4(&o.highwayDistance), Variant::RefI4(&o.sections)});
        else
            r = DispatchDriver::Borrowing(d).CallByName(
                method, {Variant::RefI4(&o.time), Variant::RefI4(&o.distance), Variant::RefI4(&o.sections)});
        EXPECT_TRUE(r.has_value());
        if (r) o.code = r->i4();
        return o;
    }
};

TEST_F(QMRTServerCalc, ServerRouteGivesItsFiguresAndSectionCountAndIsPushed) {
    RunningCtrl c;
    Ready(c);
    auto map = RouteMapRecorder::Make();
    c.Link(map.get(), 3);
    // Sections of 1,500 m in 120 and 2,000 m in 200, each half on a highway (rounded down).
    const datakit::Bytes block = ServerRouteBlock({{1500, 120}, {2000, 200}});
    AnswerWith(block, 2);

    const Out o = Calc(c.d(), "CalcRouteSep");
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(o.time, 320);
    EXPECT_EQ(o.distance, 3500);
    EXPECT_EQ(o.highwayTime, 60 + 100);
    EXPECT_EQ(o.highwayDistance, 750 + 1000);
    EXPECT_EQ(o.sections, 2);
    // The whole request reached the server: its address at byte 0, every enabled slot.
    const RouteServerDouble& s = RouteServer();
    EXPECT_EQ(s.calls, 1);
    ASSERT_EQ(s.request.size(), sizeof(RteCalcRequest));
    RteCalcRequest seen;
    std::memcpy(&seen, s.request.data(), sizeof seen);
    EXPECT_STREQ(seen.dataPath, kUrl);
    for (int slot : {0, 11, 40}) EXPECT_STREQ(seen.points[slot].x, "E139.4500000") << slot;
    EXPECT_STREQ(seen.points[12].x, "");
    // The engine gave the server's buffer back and the control holds its own copy.
    EXPECT_EQ(s.handedOut, 1);
    EXPECT_EQ(s.freed, 1);
    ASSERT_NE(c.ctrl->HeldResult(), nullptr);
    ASSERT_EQ(c.ctrl->HeldResultSize(), block.size());
    EXPECT_EQ(std::memcmp(c.ctrl->HeldResult(), block.data(), block.size()), 0);
    EXPECT_EQ(map->Take(), "Res(3:none) Res(3:" + std::to_string(block.size()) + ") Vis(3:1)");

    // The plain method answers the same route; CalcRoute2 then keeps nothing and pushes nothing.
    const Out p = Calc(c.d(), "CalcRoute");
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.time, 320);
    EXPECT_EQ(p.distance, 3500);
    EXPECT_EQ(p.sections, 2);
    map->Take();
    const Out t = Calc(c.d(), "CalcRoute2Vbs");
    EXPECT_EQ(t.code, 0);
    EXPECT_EQ(c.ctrl->HeldResult(), nullptr);
    EXPECT_EQ(map->Take(), "");
    EXPECT_EQ(RouteServer().calls, 3);
}

TEST_F(QMRTServerCalc, ServerCodesArePassedOnWithTheSectionCountOnly) {
    RunningCtrl c;
    Ready(c);
    auto map = RouteMapRecorder::Make();
    c.Link(map.get(), 1);
    AnswerWith(ServerRouteBlock({{1000, 100}}), 1);
    ASSERT_EQ(Calc(c.d(), "CalcRoute").code, 0);
    map->Take();
    for (int code : {1, 5, -63, -900}) {
        SCOPED_TRACE(code);
        RouteServer().code = code;
        const Out o = Calc(c.d(), "CalcRouteSep");
        EXPECT_EQ(o.code, code);
        EXPECT_EQ(o.time, -7);
        EXPECT_EQ(o.distance, -7);
        EXPECT_EQ(o.highwayDistance, -7);
        EXPECT_EQ(o.sections, 0);
        // The old route is gone from the control and from the map; nothing more is pushed.
        EXPECT_EQ(c.ctrl->HeldResult(), nullptr);
        EXPECT_EQ(map->Take(), "Res(1:none)");
    }
    // Credentials set through the control reach the server library.
    EXPECT_EQ(Put(c.d(), "RteServerUserID", Text("someone")), "");
    EXPECT_EQ(Put(c.d(), "RteServerPassword", Text("secret")), "");
    EXPECT_EQ(RouteServer().userId, "someone");
    EXPECT_EQ(RouteServer().password, "secret");
}

TEST_F(QMRTServerCalc, RouteWithoutItsFiguresGivesMinusOneAndIsNotPushed) {
    RunningCtrl c;
    Ready(c);
    auto map = RouteMapRecorder::Make();
    c.Link(map.get(), 1);
    // A table whose first route is "no route": the server answered, but the route has no figures.
    datakit::RouteTable table;
    table.routes.push_back(datakit::RouteTableEntry{});
    const datakit::Bytes block = datakit::writeRouteTable(table);
    AnswerWith(block, 1);
    const Out o = Calc(c.d(), "CalcRouteSep");
    EXPECT_EQ(o.code, -1);
    // The figures were written before the code was decided.
    EXPECT_EQ(o.time, -1);
    EXPECT_EQ(o.distance, -1);
    EXPECT_EQ(o.highwayTime, -1);
    EXPECT_EQ(o.highwayDistance, -1);
    EXPECT_EQ(o.sections, 1);
    EXPECT_EQ(map->Take(), "Res(1:none)");
}

// The route server login is the process's: a second control made afresh, a saved set loaded
// into another, and a set saved earlier with a password in it leave the login that a control's
// setters gave the route server library.
TEST_F(QMRTServerCalc, NewAndLoadedControlsKeepTheServerLogin) {
    RunningCtrl a;
    ASSERT_EQ(Put(a.d(), "RteServerUserID", Text("someone")), "");
    ASSERT_EQ(Put(a.d(), "RteServerPassword", Text("secret")), "");
    ASSERT_EQ(RouteServer().userId, "someone");
    ASSERT_EQ(RouteServer().password, "secret");
    const std::string saved = a.container.SaveBagText();

    RunningCtrl b;  // a new control, initialised with its defaults
    EXPECT_EQ(RouteServer().userId, "someone");
    EXPECT_EQ(RouteServer().password, "secret");

    PropertyBag older;  // a set saved before passwords were saved empty
    older.Set("RteServerUserID", std::string("other"));
    older.Set("RteServerPassword", std::string("oldsecret"));
    const PropertyBag* const sets[] = {nullptr, &older};
    for (const PropertyBag* bag : sets) {
        TestContainer c;
        auto ctrl = ComPtr<CQMRT20Ctrl>::Adopt(new CQMRT20Ctrl);
        ASSERT_EQ(c.Attach(ctrl->Unknown()), S_OK);
        ASSERT_EQ(bag ? c.LoadBag(*bag) : c.LoadBag(saved), S_OK);
        EXPECT_EQ(Get(ctrl.get(), "RteServerUserID"), bag ? "other" : "someone");
        EXPECT_EQ(RouteServer().userId, "someone");
        EXPECT_EQ(RouteServer().password, "secret");
        // A server calculation of the reloaded control leaves it too.
        ASSERT_EQ(Put(ctrl.get(), "RouteServerUsed", Variant::Bool(true)), "");
        ASSERT_EQ(Put(ctrl.get(), "RouteServerURL", Text(kUrl)), "");
        AnswerWith(ServerRouteBlock({{1000, 100}}), 1);
        EXPECT_EQ(Calc(ctrl.get(), "CalcRoute").code, 0);
        EXPECT_EQ(RouteServer().userId, "someone");
        EXPECT_EQ(RouteServer().password, "secret");
        c.Close();
    }
    // The setters still hand a new login over.
    ASSERT_EQ(Put(b.d(), "RteServerUserID", Text("another")), "");
    EXPECT_EQ(RouteServer().userId, "another");
    EXPECT_EQ(RouteServer().password, "secret");
}

}  // namespace
