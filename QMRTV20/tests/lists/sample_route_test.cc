// The route control made by ProgID from its library, on the sample's image with its route data:
// the polyline of a route across the sample runs from its start to its goal over about the
// route's distance, and its crossings are points of its polyline named as the sample's
// description names the crossings there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "../qmrt_sample.h"
#include "description.h"
#include "platform/scriptcalls.h"
#include "platform/text.h"
#include "route.h"

namespace {

using namespace plat;
using namespace qmrt_test;
using plat::script::Call;
using plat::script::Get;

// The degrees of such a text.
double DegreesOf(const std::string& text) {
    unsigned deg = 0;
    char digits[16] = {};
    if (std::sscanf(text.c_str() + 1, "%u.%15s", &deg, digits) != 2) return -1;
    const std::string d = std::string(digits) + "000000";
    return deg + std::stoi(d.substr(0, 2)) / 60.0 + (std::stoi(d.substr(2, 2)) + std::stoi(d.substr(4, 2)) / 100.0) / 3600;
}

// Metres between two positions (lon, lat) near Tokyo.
double Metres(std::pair<double, double> a, std::pair<double, double> b) {
    const double kx = 111320 * std::cos(35.68 * M_PI / 180), ky = 110950;
    return std::hypot((a.first - b.first) * kx, (a.second - b.second) * ky);
}

class QMRTSampleRoute : public ::testing::Test {
protected:
    void SetUp() override {
        MakeSampleFolder(dir, "qmrtsample", MKSAMPLE_EXE);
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

    std::filesystem::path dir;
    TestContainer route;
};

TEST_F(QMRTSampleRoute, ListsAndTollsOfARouteAcrossTheSample) {
    IDispatch* d = route.Dispatch();
    SetSampleStops(route);
    std::int32_t time = -1, distance = -1, sections = -1;
    ASSERT_EQ(route.Call("CalcRoute", {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&sections)}).i4(), 0);

    const int n = std::stoi(Call(d, "GetPolylineData"));
    ASSERT_GT(n, 2);
    ASSERT_EQ(Get(d, "PointCount"), std::to_string(n));
    std::set<std::pair<std::string, std::string>> points;
    double length = 0;
    std::pair<double, double> last{}, first{};
    for (int i = 0; i < n; ++i) {
        const std::string x = Call(d, "PointX", {Variant::I4(i)}), y = Call(d, "PointY", {Variant::I4(i)});
        points.insert({x, y});
        const std::pair<double, double> p{DegreesOf(x), DegreesOf(y)};
        if (i == 0) first = p;
        if (i > 0) length += Metres(last, p);
        last = p;
        EXPECT_EQ(Call(d, "PointTollRoad", {Variant::I4(i)}).find_first_not_of("01"), std::string::npos);
    }
    // The polyline runs from the road next to the start to the road next to the goal (the streets
    // of the sample are local roads: the route takes the nearest network road), about as long
    // as the route.
    EXPECT_LT(Metres(first, {kSampleStops[0].lon, kSampleStops[0].lat}), 600);
    EXPECT_LT(Metres(last, {kSampleStops[2].lon, kSampleStops[2].lat}), 600);
    EXPECT_GT(length, 0.9 * distance);
    EXPECT_LT(length, 1.1 * distance);

    // The route passes named crossings of the sample: each is a point of its polyline, named as
    // the description names the crossing nearest to it, and lies within the reach of that name.
    const mksample::Description description = mksample::readDescriptionFile(MKSAMPLE_DESCRIPTION);
    ASSERT_FALSE(description.crossings.empty());
    const int crossings = std::stoi(Call(d, "GetCrossListData"));
    ASSERT_GT(crossings, 0);
    ASSERT_EQ(Get(d, "CrossListCount"), std::to_string(crossings));
    for (int i = 0; i < crossings; ++i) {
        const std::pair<std::string, std::string> c{Call(d, "CrossX", {Variant::I4(i)}), Call(d, "CrossY", {Variant::I4(i)})};
        EXPECT_TRUE(points.count(c)) << c.first << " " << c.second;
        const std::string name = Call(d, "CrossName", {Variant::I4(i)});
        const std::pair<double, double> at{DegreesOf(c.first), DegreesOf(c.second)};
        const mksample::NamedCrossing* nearest = nullptr;
        for (const mksample::NamedCrossing& n : description.crossings)
            if (!nearest || Metres(at, {n.point.lon, n.point.lat}) < Metres(at, {nearest->point.lon, nearest->point.lat}))
                nearest = &n;
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(name, Cp932ToUtf8(nearest->name).value_or("?")) << c.first << " " << c.second;
        EXPECT_LT(Metres(at, {nearest->point.lon, nearest->point.lat}), mksample::kCrossingReachMetres) << name;
    }
    // Near its start the route passes the crossing at Tokyo station.
    EXPECT_LT(Metres({DegreesOf(Call(d, "CrossX", {Variant::I4(0)})), DegreesOf(Call(d, "CrossY", {Variant::I4(0)}))},
                     {kSampleStops[0].lon, kSampleStops[0].lat}),
              600);
}

}  // namespace
