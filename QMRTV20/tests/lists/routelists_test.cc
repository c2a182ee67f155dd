// The polyline and crossing lists of a route control on the synthetic grid data set: unpacked
// from the held route as the route engine's accessors give it, read by index with the range
// errors a script sees, refused at design time, and kept until their next fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../qmrt_grid_fixture.h"

namespace {

using namespace qmrt_test;

constexpr const char* kIndexError = "!インデックスの値が範囲を超えています。";

class QMRTLists : public GridRouteTest {
protected:
    void SetUp() override {
        datakit::GridSpec spec;
        spec.crossingNames = true;
        spec.shapePoints = true;
        Build(spec);
    }

    struct Element {
        std::string x, y, name;
        std::int32_t toll = -1;
        bool operator==(const Element&) const = default;
    };
    // The engine's elements of route 1 of a result, as its accessors give them.
    static std::vector<Element> EnginePolyline(const void* result) {
        std::vector<Element> v;
        const int n = OVRteGetPolylineCount(result, 1);
        for (int i = 1; i <= n; ++i) {
            char lon[16] = {}, lat[16] = {};
            Element e;
            EXPECT_EQ(OVRteGetPolylineData(result, 1, static_cast<std::uint32_t>(i), lon, lat, &e.toll), 1);
            e.x = lon;
            e.y = lat;
            v.push_back(e);
        }
        return v;
    }
    static std::vector<Element> EngineCrossings(const void* result) {
        std::vector<Element> v;
        const int n = OVRteGetCrossCount(result, 1);
        for (int i = 1; i <= n; ++i) {
            char lon[16] = {}, lat[16] = {}, name[32] = {};
            Element e;
            EXPECT_EQ(OVRteGetCrossData(result, 1, static_cast<std::uint32_t>(i), lon, lat, name, &e.toll), 1);
            e.x = lon;
            e.y = lat;
            e.name = Cp932ToUtf8(name).value_or("?");
            v.push_back(e);
        }
        return v;
    }
    // The lists as a script reads them.
    static std::vector<Element> ControlPolyline(IDispatch* d) {
        std::vector<Element> v;
        const int n = std::stoi(Get(d, "PointCount"));
        for (int i = 0; i < n; ++i)
            v.push_back({Call(d, "PointX", {Variant::I4(i)}), Call(d, "PointY", {Variant::I4(i)}), "",
                         std::stoi(Call(d, "PointTollRoad", {Variant::I4(i)}))});
        return v;
    }
    static std::vector<Element> ControlCrossings(IDispatch* d) {
        std::vector<Element> v;
        const int n = std::stoi(Get(d, "CrossListCount"));
        for (int i = 0; i < n; ++i)
            v.push_back({Call(d, "CrossX", {Variant::I4(i)}), Call(d, "CrossY", {Variant::I4(i)}),
                         Call(d, "CrossName", {Variant::I4(i)}), std::stoi(Call(d, "CrossTollRoad", {Variant::I4(i)}))});
        return v;
    }
};

TEST_F(QMRTLists, ListsOfTheHeldRouteAreTheEnginesElements) {
    RunningCtrl c;
    Ready(c);
    SetPoint(c, 0, 300, 200);
    SetPoint(c, 11, 7300, 4900);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    const void* held = c.ctrl->HeldResult();

    const std::vector<Element> polyline = EnginePolyline(held);
    ASSERT_GT(polyline.size(), 2u);
    EXPECT_EQ(Call(c.d(), "GetPolylineData"), std::to_string(polyline.size()));
    EXPECT_EQ(ControlPolyline(c.d()), polyline);
    // The route runs over the highway of the grid: some points lie on the toll road, not all.
    int tolled = 0;
    for (const Element& e : polyline) tolled += e.toll;
    EXPECT_GT(tolled, 0);
    EXPECT_LT(tolled, static_cast<int>(polyline.size()));
    for (const Element& e : polyline) {
        EXPECT_EQ(e.x.substr(0, 4), "E139") << e.x;
        EXPECT_EQ(e.y.substr(0, 3), "N35") << e.y;
    }

    const std::vector<Element> crossings = EngineCrossings(held);
    ASSERT_GT(crossings.size(), 0u);
    EXPECT_EQ(Call(c.d(), "GetCrossListData"), std::to_string(crossings.size()));
    EXPECT_EQ(ControlCrossings(c.d()), crossings);
    // Every crossing of the grid is named after one of its four names and its node number, cut
    // to 16 bytes before a character that does not fit.
    const std::vector<std::string> names = {"本町一丁目", "東京駅八重洲口前", "国道1号日比谷", "ｶｽﾐｶﾞｾｷ"};
    for (const Element& e : crossings) {
        bool named = false;
        for (const std::string& n : names) named = named || e.name.rfind(n, 0) == 0;
        EXPECT_TRUE(named) << e.name;
        EXPECT_LE(Sjis(e.name).size(), 16u) << e.name;
    }
    // A second fill gives the same lists.
    EXPECT_EQ(Call(c.d(), "GetPolylineData"), std::to_string(polyline.size()));
    EXPECT_EQ(ControlPolyline(c.d()), polyline);
}

TEST_F(QMRTLists, IndexErrorsAndDesignTime) {
    RunningCtrl c;
    Ready(c);
    SetPoint(c, 0, 300, 200);
    SetPoint(c, 11, 5300, 600);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    const int points = std::stoi(Call(c.d(), "GetPolylineData"));
    ASSERT_GT(points, 0);
    const std::string last = "(0-" + std::to_string(points - 1) + ")";
    // The crossing list is still empty: its getters name no range.
    const struct {
        const char* member;
        int index;
        std::string answer;
    } cases[] = {
        {"PointX", points, kIndexError + last},
        {"PointY", -1, kIndexError + last},
        {"PointTollRoad", points, kIndexError + last},
        {"CrossX", 0, kIndexError},
        {"CrossY", -1, kIndexError},
        {"CrossName", 0, kIndexError},
        {"CrossTollRoad", 5, kIndexError},
    };
    for (const auto& k : cases) EXPECT_EQ(Call(c.d(), k.member, {Variant::I4(k.index)}), k.answer) << k.member;
    EXPECT_EQ(Call(c.d(), "PointX", {Variant::I4(points - 1)}).substr(0, 1), "E");
    EXPECT_EQ(Get(c.d(), "CrossListCount"), "0");

    // The listed setters and the counts' missing setters are refused, and nothing changes.
    const std::string setNotSupported = "!" + Cp932ToUtf8(StandardErrorText(CTL_E_SETNOTSUPPORTED)).value_or("?");
    for (const char* m : {"PointX", "PointY", "CrossName"}) {
        std::string answer;
        try {
            DispatchDriver::Borrowing(c.d()).PutByName(m, {Variant::I4(0), Text("E139.0000000")});
        } catch (const AutomationError& e) {
            answer = ErrorOf(e);
        }
        EXPECT_EQ(answer, setNotSupported) << m;
    }
    EXPECT_EQ(Put(c.d(), "PointCount", Variant::I4(3)), setNotSupported);
    EXPECT_EQ(Get(c.d(), "PointCount"), std::to_string(points));

    // At design time every getter of the lists is refused.
    c.container.SetUserMode(false);
    const std::string getNotSupported = "!" + Cp932ToUtf8(StandardErrorText(CTL_E_GETNOTSUPPORTED)).value_or("?");
    EXPECT_EQ(Get(c.d(), "PointCount"), getNotSupported);
    EXPECT_EQ(Get(c.d(), "CrossListCount"), getNotSupported);
    for (const char* m : {"PointX", "PointY", "PointTollRoad", "CrossX", "CrossY", "CrossName", "CrossTollRoad"})
        EXPECT_EQ(Call(c.d(), m, {Variant::I4(0)}), getNotSupported) << m;
    c.container.SetUserMode(true);
    EXPECT_EQ(Get(c.d(), "PointCount"), std::to_string(points));
}

// The lists are copies of what a fill read: a new calculation, CalcRoute2 and ClearRoute leave
// them as they are, and only the next fill of the same list replaces (or empties) it.
TEST_F(QMRTLists, ListsStayUntilTheirNextFill) {
    RunningCtrl c;
    Ready(c);
    EXPECT_EQ(Call(c.d(), "GetPolylineData"), "-1");
    EXPECT_EQ(Call(c.d(), "GetCrossListData"), "-1");
    EXPECT_EQ(Get(c.d(), "PointCount"), "0");

    SetPoint(c, 0, 300, 200);
    SetPoint(c, 11, 7300, 4900);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    const std::vector<Element> first = EnginePolyline(c.ctrl->HeldResult());
    const std::vector<Element> firstCrossings = EngineCrossings(c.ctrl->HeldResult());
    ASSERT_EQ(Call(c.d(), "GetPolylineData"), std::to_string(first.size()));
    ASSERT_EQ(Call(c.d(), "GetCrossListData"), std::to_string(firstCrossings.size()));
    ASSERT_GT(firstCrossings.size(), 0u);

    // A second route: the lists still hold the first's until each is filled again.
    SetPoint(c, 0, 7300, 600);
    SetPoint(c, 11, 300, 4300);
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    const std::vector<Element> second = EnginePolyline(c.ctrl->HeldResult());
    const std::vector<Element> secondCrossings = EngineCrossings(c.ctrl->HeldResult());
    ASSERT_NE(second, first);
    ASSERT_NE(secondCrossings, firstCrossings);
    EXPECT_EQ(ControlPolyline(c.d()), first);
    EXPECT_EQ(ControlCrossings(c.d()), firstCrossings);
    EXPECT_EQ(Call(c.d(), "GetPolylineData"), std::to_string(second.size()));
    EXPECT_EQ(ControlPolyline(c.d()), second);
    EXPECT_EQ(ControlCrossings(c.d()), firstCrossings);
    EXPECT_EQ(Call(c.d(), "GetCrossListData"), std::to_string(secondCrossings.size()));
    EXPECT_EQ(ControlCrossings(c.d()), secondCrossings);

    // CalcRoute2 releases the held route and holds none of its own: the lists stay readable;
    // a fill then finds no route and empties only its own list.
    ASSERT_EQ(Calc(c.d(), "CalcRoute2"), 0);
    EXPECT_EQ(ControlPolyline(c.d()), second);
    EXPECT_EQ(ControlCrossings(c.d()), secondCrossings);
    EXPECT_EQ(Call(c.d(), "GetPolylineData"), "-1");
    EXPECT_EQ(Get(c.d(), "PointCount"), "0");
    EXPECT_EQ(Call(c.d(), "PointX", {Variant::I4(0)}), kIndexError);
    EXPECT_EQ(ControlCrossings(c.d()), secondCrossings);

    // ClearRoute leaves both lists; a failed calculation after it too.
    ASSERT_EQ(Calc(c.d(), "CalcRoute"), 0);
    ASSERT_EQ(Call(c.d(), "GetPolylineData"), std::to_string(second.size()));
    Call(c.d(), "ClearRoute");
    EXPECT_EQ(ControlPolyline(c.d()), second);
    EXPECT_EQ(ControlCrossings(c.d()), secondCrossings);
    EXPECT_NE(Calc(c.d(), "CalcRoute"), 0);  // no point is enabled after the clear
    EXPECT_EQ(ControlPolyline(c.d()), second);
    EXPECT_EQ(ControlCrossings(c.d()), secondCrossings);
    EXPECT_EQ(Call(c.d(), "GetCrossListData"), "-1");
    EXPECT_EQ(Get(c.d(), "CrossListCount"), "0");
    EXPECT_EQ(ControlPolyline(c.d()), second);
}

}  // namespace
