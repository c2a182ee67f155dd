// The toll information of the route control, made by ProgID from its library, for routes over
// the sample's expressways: each toll section is a record with the gates the route enters and
// leaves by and, for every vehicle body kind, the fare the sample's data set holds between them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../qmrt_sample.h"
#include "platform/scriptcalls.h"
#include "platform/text.h"
#include "route.h"

namespace {

using namespace plat;
using namespace qmrt_test;
using plat::script::Call;

// The sample's toll gates and fares, as its route data is written from its description.
struct SampleTolls {
    std::vector<std::string> gates;  // UTF-8, by gate id - 1
    datakit::RoadGraph graph;

    // The charge of a body kind (1..6) from gate a to gate b in yen, as the route data holds it:
    // the fare table in tens of yen, scaled by the toll body's share.
    long Charge(std::size_t a, std::size_t b, int kind) const {
        const unsigned percent = graph.tollBodyPercent[static_cast<std::size_t>(kind)];
        if (percent == 0) return 0;  // the body has no data
        return static_cast<long>(std::uint64_t{graph.tollFares[a][b]} * percent / 100 * 10);
    }
    int Gate(const std::string& name) const {
        for (std::size_t i = 0; i < gates.size(); ++i)
            if (gates[i] == name) return static_cast<int>(i);
        return -1;
    }
};

SampleTolls ReadSampleTolls() {
    SampleTolls t;
    t.graph = mksample::buildSampleRoute(mksample::readDescriptionFile(MKSAMPLE_DESCRIPTION)).graph.graph;
    for (const datakit::TollGate& g : t.graph.tollGates) t.gates.push_back(Cp932ToUtf8(g.name).value_or(""));
    return t;
}

class QMRTSampleTolls : public ::testing::Test {
protected:
    void SetUp() override {
        MakeSampleFolder(dir, "qmrtsampletolls", MKSAMPLE_EXE);
        RegisterLibrary(QMRTV20_LIBRARY);
        if (HasFatalFailure()) return;
        ASSERT_EQ(route.Create("QMRT20.QMRT20Ctrl.1"), S_OK);
        ASSERT_EQ(route.InitNew(), S_OK);
    }
    void TearDown() override {
        route.Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Sets the points (slot, lon, lat), the others disabled, and calculates.
    void Calculate(std::initializer_list<Stop> stops) {
        route.Call("ClearRoute", {});
        for (const Stop& s : stops) {
            IDispatch* p = route.Driver().Get(54, {Variant::I4(s.slot)}).dispatch();
            DispatchDriver::Borrowing(p).PutByName("X", {Variant::Text(BearingOf('E', s.lon))});
            DispatchDriver::Borrowing(p).PutByName("Y", {Variant::Text(BearingOf('N', s.lat))});
            DispatchDriver::Borrowing(p).PutByName("Enabled", {Variant::Bool(true)});
        }
        std::int32_t time = -1, distance = -1, highwayTime = -1, highwayDistance = -1, sections = -1;
        ASSERT_EQ(route
                      .Call("CalcRouteSep", {Variant::RefI4(&time), Variant::RefI4(&distance),
                                             Variant::RefI4(&highwayTime), Variant::RefI4(&highwayDistance),
                                             Variant::RefI4(&sections)})
                      .i4(),
                  0);
        highway = highwayDistance;
    }

    // Checks the route's one toll record: entered at gate `in`, left at gate `out` (ids from 1),
    // with the data set's fare for every body kind, alone and as the whole route's.
    void ExpectOneTollSection(const SampleTolls& tolls, int in, int out) {
        IDispatch* d = route.Dispatch();
        for (int kind = 1; kind <= 6; ++kind) {
            SCOPED_TRACE("body kind " + std::to_string(kind));
            ASSERT_EQ(Call(d, "TollWayChargeCount", {Variant::I4(kind)}), "1");
            for (int index : {0, 1}) {
                const Variant v = route.Call("TollWayChargeInfo", {Variant::I4(kind), Variant::I4(index)});
                IDispatch* info = v.dispatch();
                ASSERT_TRUE(info);
                EXPECT_EQ(tolls.Gate(Call(info, "EnterName")), in - 1) << Call(info, "EnterName");
                EXPECT_EQ(tolls.Gate(Call(info, "ExitName")), out - 1) << Call(info, "ExitName");
                EXPECT_EQ(Call(info, "NormalCharge"), std::to_string(tolls.Charge(in - 1, out - 1, kind)));
            }
        }
    }

    std::filesystem::path dir;
    TestContainer route;
    std::int32_t highway = -1;  // metres on highways of the last route
};

TEST_F(QMRTSampleTolls, RoutesOverTheExpresswaysGetTheFaresOfTheDataSet) {
    const SampleTolls tolls = ReadSampleTolls();
    // Three interchanges in the sample's route area, numbered from the west: Setagaya, the
    // inner loop's west side, and the north-east of the centre.
    ASSERT_EQ(tolls.gates.size(), 3u);
    ASSERT_EQ(tolls.gates[0], "第1料金所");
    ASSERT_GT(tolls.Charge(2, 0, 3), 0);
    // An ordinary car pays the fare itself; a light car less, a large vehicle more.
    EXPECT_EQ(tolls.Charge(2, 0, 3), long{tolls.graph.tollFares[2][0]} * 10);
    EXPECT_LT(tolls.Charge(2, 0, 2), tolls.Charge(2, 0, 3));
    EXPECT_GT(tolls.Charge(2, 0, 6), tolls.Charge(2, 0, 5));

    // From Tokyo station west to Setagaya: in at the north-east interchange, out at Setagaya.
    Calculate({{0, 139.76710, 35.68120}, {11, 139.66000, 35.64000}});
    ASSERT_GT(highway, 5000);
    ExpectOneTollSection(tolls, 3, 1);

    // From the north-east over a via point on the south side of the inner loop to the road west
    // of the loop: out at the loop's west interchange, whose last kilometres run through a
    // parcel of the route data without a gate.
    Calculate({{0, 139.80000, 35.75000}, {1, 139.75900, 35.66200}, {11, 139.72000, 35.66600}});
    ASSERT_GT(highway, 5000);
    ExpectOneTollSection(tolls, 3, 2);

    // A route that stays off the expressways has no toll record.
    Calculate({{0, 139.76710, 35.68120}, {11, 139.70000, 35.69000}});
    ASSERT_EQ(highway, 0);
    EXPECT_EQ(Call(route.Dispatch(), "TollWayChargeCount", {Variant::I4(3)}), "0");
    const Variant none = route.Call("TollWayChargeInfo", {Variant::I4(3), Variant::I4(0)});
    ASSERT_TRUE(none.dispatch());
    EXPECT_EQ(Call(none.dispatch(), "NormalCharge"), "0");
    EXPECT_EQ(Call(none.dispatch(), "EnterName"), "");
}

}  // namespace
