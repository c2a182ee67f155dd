// The route control's avoid-road list given relative to the host's current folder, on the
// sample's route data: the calculation reads the list of the folder it was set (or loaded) in,
// after the host changed its current folder; from a current folder whose name CP932 cannot
// write as itself it reads no list at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "../qmrt_sample.h"
#include "datakit/route_synth.h"
#include "description.h"
#include "platform/propbag.h"
#include "platform/text.h"
#include "route.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using namespace qmrt_test;

// An avoid-road list (comma-separated records of two key pairs) that closes every link of the
// sample's route network, as its route data is written from its description.
std::string ClosingEveryLink() {
    const mksample::SampleRoute route = mksample::buildSampleRoute(mksample::readDescriptionFile(MKSAMPLE_DESCRIPTION));
    const datakit::SyntheticRouteData data =
        datakit::buildSyntheticRouteData(route.graph.graph, datakit::RouteDataForm::Volumes);
    std::string list;
    for (const datakit::NetworkBlock& n : data.set.networks)
        for (std::size_t l = 0; l < n.links.size(); ++l)
            list += std::to_string(n.parcel) + "," + std::to_string(l) + ",,,\n";
    return list;
}

class QMRTSampleAvoid : public ::testing::Test {
protected:
    void SetUp() override {
        MakeSampleFolder(dir, "qmrtsampleavoid", MKSAMPLE_EXE);
        RegisterLibrary(QMRTV20_LIBRARY);
    }
    void TearDown() override {
        route.Close();
        std::error_code ec;
        fs::current_path(dir.parent_path(), ec);
        fs::remove_all(dir, ec);
    }
    // A new route control with the sample's points and the list switched on (its file from the
    // bag when one is given).
    void Start(const PropertyBag* bag = nullptr) {
        route.Close();
        ASSERT_EQ(route.Create("QMRT20.QMRT20Ctrl.1"), S_OK);
        ASSERT_EQ(bag ? route.LoadBag(*bag) : route.InitNew(), S_OK);
        SetSampleStops(route);
        route.Put("AvoidRoad", Variant::Bool(true));
    }
    // The calculation's result code: 0 for a route.
    std::int32_t Calculate() {
        std::int32_t time = -1, distance = -1, sections = -1;
        return route.Call("CalcRoute", {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&sections)})
            .i4();
    }
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    SavedState saved;  // made before the test folder: the registry, drives and current folder
    fs::path dir;
    TestContainer route;
};

TEST_F(QMRTSampleAvoid, ARelativeListIsTheFileOfTheFolderItNamedWhenSet) {
    const fs::path first = dir / "資料～" / "一覧表", second = dir / "elsewhere", unnamed = dir / "資料〜";
    const std::string closing = ClosingEveryLink();
    Write(first / "回避.csv", closing);
    Write(second / "回避.csv", "");
    Write(unnamed / "回避.csv", closing);
    const std::string name = Utf8ToCp932("回避.csv").value();
    ASSERT_NO_FATAL_FAILURE(Start());

    // The lists themselves, named absolutely: the first closes the route, the second does not.
    route.Put("AvoidRoadFile", Variant::Text(Utf8ToCp932((first / "回避.csv").string()).value()));
    EXPECT_NE(Calculate(), 0);
    route.Put("AvoidRoadFile", Variant::Text(Utf8ToCp932((second / "回避.csv").string()).value()));
    EXPECT_EQ(Calculate(), 0);

    // Set in the first folder, calculated from the second.
    fs::current_path(first);
    route.Put("AvoidRoadFile", Variant::Text(name));
    fs::current_path(second);
    EXPECT_EQ(route.Get("AvoidRoadFile").ToText().value_or("?"), name);
    EXPECT_NE(Calculate(), 0);

    // Saved, then loaded in the first folder by a new control and calculated from the second.
    PropertyBag bag;
    ASSERT_EQ(route.SaveBag(&bag), S_OK);
    ASSERT_NE(bag.Find("AvoidRoadFile"), nullptr);
    EXPECT_TRUE(*bag.Find("AvoidRoadFile") == PropValue(name));
    fs::current_path(first);
    ASSERT_NO_FATAL_FAILURE(Start(&bag));
    fs::current_path(second);
    EXPECT_EQ(route.Get("AvoidRoadFile").ToText().value_or("?"), name);
    EXPECT_NE(Calculate(), 0);

    // From a current folder the kit cannot name, the list there is not read: the property reads
    // the text as given and the route is calculated without a list.
    fs::current_path(unnamed);
    route.Put("AvoidRoadFile", Variant::Text(name));
    EXPECT_EQ(route.Get("AvoidRoadFile").ToText().value_or("?"), name);
    EXPECT_EQ(Calculate(), 0);
}

}  // namespace
