// The route control made by ProgID from its library, on the sample's image with its route data:
// the polyline of a route across the sample runs from its start to its goal over about the
// route's distance, and its crossings are points of its polyline.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "platform/scriptcalls.h"
#include "platform/server.h"
#include "platform/testcontainer.h"

namespace {

using namespace plat;
using plat::script::Call;
using plat::script::Get;

// A coordinate text: the hemisphere letter, degrees, a point, two digits each of minutes and
// seconds, and the hundredths of the second.
std::string BearingOf(char hemisphere, double degrees) {
    const long hundredths = std::lround(degrees * 360000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%c%ld.%02ld%02ld%02ld", hemisphere, hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return text;
}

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

struct Stop {
    int slot;
    double lon, lat;
};
// From Tokyo station over a via point to the east of the sample.
constexpr Stop kStops[] = {{0, 139.76710, 35.68120}, {1, 139.70000, 35.69000}, {11, 139.93000, 35.72000}};

class QMRTSampleRoute : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qmrtsample-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);
        const std::string make = std::string(MKSAMPLE_EXE) + " --register image " + (dir / "sample").string() +
                                 " > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        void* lib = ::dlopen(QMRTV20_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(lib) << ::dlerror();
        auto reg = reinterpret_cast<DllSimpleFn>(::dlsym(lib, "DllRegisterServer"));
        ASSERT_TRUE(reg);
        ASSERT_EQ(reg(), S_OK);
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
    for (const Stop& s : kStops) {
        Variant v = route.Driver().Get(54, {Variant::I4(s.slot)});
        IDispatch* p = v.dispatch();
        DispatchDriver::Borrowing(p).PutByName("X", {Variant::Text(BearingOf('E', s.lon))});
        DispatchDriver::Borrowing(p).PutByName("Y", {Variant::Text(BearingOf('N', s.lat))});
        DispatchDriver::Borrowing(p).PutByName("Enabled", {Variant::Bool(true)});
    }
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
    EXPECT_LT(Metres(first, {kStops[0].lon, kStops[0].lat}), 600);
    EXPECT_LT(Metres(last, {kStops[2].lon, kStops[2].lat}), 600);
    EXPECT_GT(length, 0.9 * distance);
    EXPECT_LT(length, 1.1 * distance);

    const int crossings = std::stoi(Call(d, "GetCrossListData"));
    ASSERT_GE(crossings, 0);
    for (int i = 0; i < crossings; ++i) {
        const std::pair<std::string, std::string> c{Call(d, "CrossX", {Variant::I4(i)}), Call(d, "CrossY", {Variant::I4(i)})};
        EXPECT_TRUE(points.count(c)) << c.first << " " << c.second;
    }
}

}  // namespace
