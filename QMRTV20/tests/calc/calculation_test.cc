// The route control's calculation on the synthetic grid data set: a route set and calculated
// through the control's members, its figures against the route engine's accessors, the result
// held, released and pushed to linked maps, failures passed on, and calculations in a row.
#include <gtest/gtest.h>

#include <string>

#include "../qmrt_grid_fixture.h"

namespace {

using namespace qmrt_test;

class QMRTCalc : public GridRouteTest {
protected:
    void SetUp() override { Build(datakit::GridSpec{}); }
    void Ready(RunningCtrl& c) const {
        GridRouteTest::Ready(c);
        ASSERT_EQ(Get(c.d(), "RouteDataDir"), dataDir_);
    }

    // A calculation method called as a script calls it: the result code and the outputs.
    struct Out {
        std::int32_t code = 99, time = -7, distance = -7, highwayTime = -7, highwayDistance = -7, sections = -7;
    };
    static Out Calc(IDispatch* d, const char* method) {
        Out o;
        const bool sep = std::string(method).find("Sep") != std::string::npos;
        std::optional<Variant> r;
        if (sep)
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

TEST_F(QMRTCalc, RouteThroughTheControlMatchesTheEngineAccessorsAndIsPushed) {
    RunningCtrl c;
    Ready(c);
    auto a = RouteMapRecorder::Make("A");
    auto b = RouteMapRecorder::Make("B");
    std::vector<std::string> shared;
    a->shared = b->shared = &shared;
    c.Link(a.get(), 1);
    c.Link(b.get(), 2);
    SetPoint(c, 0, 300, 200);
    SetPoint(c, 11, 7300, 4900);
    shared.clear();

    const Out o = Calc(c.d(), "CalcRoute");
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(o.sections, 0);
    const void* held = c.ctrl->HeldResult();
    ASSERT_NE(held, nullptr);
    EXPECT_GT(o.distance, 0);
    EXPECT_EQ(o.distance, OVRteGetDistance(held, 1));
    // The time is the summary's (the data's link times), not the accessors' piece times.
    EXPECT_GT(o.time, 0);
    EXPECT_EQ(Call(c.d(), "RoadKindDistance", {Variant::I4(0)}), std::to_string(o.distance));
    std::int32_t kinds = 0;
    for (int k = 1; k <= 6; ++k) kinds += std::stoi(Call(c.d(), "RoadKindDistance", {Variant::I4(k)}));
    EXPECT_EQ(kinds, o.distance);
    for (int k : {-1, 7}) EXPECT_EQ(Call(c.d(), "RoadKindDistance", {Variant::I4(k)}), "0");
    // The clearing push before, then the result and the visibility, first-linked first.
    const std::string size = std::to_string(c.ctrl->HeldResultSize());
    const std::vector<std::string> expect = {"ARes(1:none)", "BRes(2:none)", "ARes(1:" + size + ")", "AVis(1:1)",
                                             "BRes(2:" + size + ")", "BVis(2:1)"};
    EXPECT_EQ(shared, expect);

    // With highway figures: the same route, its highway part from the engine.
    const Out s = Calc(c.d(), "CalcRouteSep");
    ASSERT_EQ(s.code, 0);
    held = c.ctrl->HeldResult();
    EXPECT_EQ(s.distance, o.distance);
    EXPECT_EQ(s.time, o.time);
    EXPECT_EQ(s.highwayDistance, OVRteGetHighWayDistance(held, 1));
    EXPECT_GT(s.highwayTime, 0);
    EXPECT_LE(s.highwayTime, s.time);
    EXPECT_LE(s.highwayDistance, s.distance);

    // CalcRoute2 answers the figures, keeps nothing and leaves the maps with the last route.
    shared.clear();
    const Out t = Calc(c.d(), "CalcRoute2");
    ASSERT_EQ(t.code, 0);
    EXPECT_EQ(t.distance, o.distance);
    EXPECT_EQ(c.ctrl->HeldResult(), nullptr);
    EXPECT_TRUE(shared.empty());
    EXPECT_EQ(Call(c.d(), "RoadKindDistance", {Variant::I4(0)}), "0");

    // A map linked now gets no route: none is held. The next CalcRoute brings it.
    auto late = RouteMapRecorder::Make();
    c.Link(late.get(), 9);
    ASSERT_EQ(Calc(c.d(), "CalcRoute").code, 0);
    EXPECT_EQ(late->Take(), "Res(9:none) Res(9:" + size + ") Vis(9:1)");
    // SetRouteID after a calculation shows the held route at once.
    auto later = RouteMapRecorder::Make();
    EXPECT_EQ(Put(c.d(), "LinkMap", Variant::Dispatch(later.get())), "");
    Call(c.d(), "SetRouteID", {Variant::Dispatch(later.get()), Variant::I4(4)});
    EXPECT_EQ(later->resultSize, static_cast<std::int32_t>(c.ctrl->HeldResultSize()));
    // ClearRoute releases the result.
    Call(c.d(), "ClearRoute");
    EXPECT_EQ(c.ctrl->HeldResult(), nullptr);
}

TEST_F(QMRTCalc, ScriptTwinsSetLongVariants) {
    RunningCtrl c;
    Ready(c);
    SetPoint(c, 0, 300, 200);
    SetPoint(c, 11, 5300, 600);
    Variant t, d, ht, hd, s;
    const std::optional<Variant> r = DispatchDriver::Borrowing(c.d()).CallByName(
        "CalcRoute2SepVbs", {Variant::RefVariant(&t), Variant::RefVariant(&d), Variant::RefVariant(&ht),
                             Variant::RefVariant(&hd), Variant::RefVariant(&s)});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->i4(), 0);
    for (const Variant* v : {&t, &d, &ht, &hd, &s}) EXPECT_EQ(v->vt(), VT_I4);
    const Out plain = Calc(c.d(), "CalcRoute2Sep");
    EXPECT_EQ(d.i4(), plain.distance);
    EXPECT_EQ(t.i4(), plain.time);
    EXPECT_EQ(hd.i4(), plain.highwayDistance);
    EXPECT_EQ(s.i4(), 0);
}

TEST_F(QMRTCalc, EngineFailuresArePassedOnAndNothingIsPushedAfterTheClearing) {
    RunningCtrl c;
    Ready(c);
    auto a = RouteMapRecorder::Make();
    c.Link(a.get(), 1);
    // No enabled point: the engine's own code, outputs other than the sections untouched.
    Out o = Calc(c.d(), "CalcRoute");
    EXPECT_LT(o.code, 0);
    EXPECT_EQ(o.time, -7);
    EXPECT_EQ(o.distance, -7);
    EXPECT_EQ(o.sections, 0);
    EXPECT_EQ(a->Take(), "Res(1:none)");
    // A good route, then a failing one: the maps are cleared and the old result is gone.
    SetPoint(c, 0, 300, 200);
    SetPoint(c, 11, 7300, 4900);
    ASSERT_EQ(Calc(c.d(), "CalcRoute").code, 0);
    a->Take();
    Put(c.d(), "RouteDataDir", Text(root_.string() + "/nowhere"));
    EXPECT_EQ(Get(c.d(), "RouteDataDir"), "");  // refused by the path check
    o = Calc(c.d(), "CalcRoute");
    EXPECT_LT(o.code, 0);
    EXPECT_EQ(a->Take(), "Res(1:none)");
    EXPECT_EQ(Call(c.d(), "RoadKindDistance", {Variant::I4(0)}), "0");
    // The path back: calculations work again.
    Ready(c);
    EXPECT_EQ(Calc(c.d(), "CalcRoute").code, 0);
}

}  // namespace
