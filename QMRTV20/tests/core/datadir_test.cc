// The data paths of the route control and a map view control given relative to the host's
// current folder, in a folder named in Japanese: they keep naming the folder they named when
// they were set after the host changes its current folder, for the sample's image and its data
// directory alike, while both properties answer the host's text.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../qmrt_sample.h"
#include "platform/dib.h"
#include "platform/modal.h"
#include "platform/propbag.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using namespace qmrt_test;

std::string Cp932(const std::string& utf8) { return Utf8ToCp932(utf8).value_or(std::string()); }

std::string Text(const Variant& v) { return v.bstr().ToCp932().value_or("<bad>"); }

class QMRTDataDirTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qmrtdatadir-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
        fs::create_directories(dir / "elsewhere");
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);
        const std::string make = std::string(MKSAMPLE_EXE) + " " + (dir / "地図" / "sample").string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        SetModalHook([this](ModalRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        RegisterLibrary(QMV20_LIBRARY);
        RegisterLibrary(QMRTV20_LIBRARY);
    }
    void TearDown() override {
        map.Close();
        route.Close();
        SetModalHook({});
        fs::current_path(dir.parent_path());
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    SavedState saved;
    fs::path dir;
    TestContainer map, route;
    std::vector<std::string> boxes;  // texts of the message boxes shown
};

// Both paths set relative, the current folder changed: the route is calculated and a level-5
// place that no earlier redraw read is drawn from its own data, as from the absolute path.
TEST_P(QMRTDataDirTest, RelativePathsKeepTheirFolderAfterTheCurrentFolderChanges) {
    const std::string kind = GetParam();
    const fs::path folder = dir / "地図" / "sample" / kind;
    Register(kind == "image" ? "InstallImage" : "InstallData", Cp932(folder.string()));
    const std::string relative = Cp932("地図/sample/" + kind);

    fs::current_path(dir);
    ASSERT_EQ(map.Create("QMV20.QMV20Ctrl.1"), S_OK);
    ASSERT_EQ(map.InitNew(), S_OK);
    ASSERT_EQ(map.Show(400, 300), S_OK);
    ASSERT_EQ(route.Create("QMRT20.QMRT20Ctrl.1"), S_OK);
    ASSERT_EQ(route.InitNew(), S_OK);
    map.Put("MapDir", Variant::Text(relative));
    route.Put("RouteDataDir", Variant::Text(relative));
    map.Put("MapScale", Variant::I4(7));
    map.Repaint();

    fs::current_path(dir / "elsewhere");
    boxes.clear();
    EXPECT_EQ(Text(map.Get("MapDir")), relative);
    EXPECT_EQ(Text(route.Get("RouteDataDir")), relative);
    EXPECT_EQ(map.Call("IsMapDirOK").boolVal(), -1);

    SetSampleStops(route);
    std::int32_t time = -1, distance = -1, highwayTime = -1, highwayDistance = -1, sections = -1;
    EXPECT_EQ(route.Call("CalcRouteSep", {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&highwayTime),
                                          Variant::RefI4(&highwayDistance), Variant::RefI4(&sections)})
                  .i4(),
              0);
    EXPECT_GT(distance, 15000);

    // Tokyo station at 1:6,200: the sample's level-5 city blocks.
    map.Put("CenterX", Variant::Text("E139.4601"));
    map.Put("CenterY", Variant::Text("N35.4052"));
    map.Put("MapScale", Variant::I4(11));
    map.Repaint();
    const Dib relativeView = map.Snapshot();
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The property set keeps the host's texts.
    PropertyBag bag;
    ASSERT_EQ(map.SaveBag(&bag), S_OK);
    ASSERT_NE(bag.Find("MapDir"), nullptr);
    EXPECT_EQ(std::get<std::string>(*bag.Find("MapDir")), relative);
    ASSERT_EQ(route.SaveBag(&bag), S_OK);
    ASSERT_NE(bag.Find("RouteDataDir"), nullptr);
    EXPECT_EQ(std::get<std::string>(*bag.Find("RouteDataDir")), relative);

    // The same view from the absolute path of the folder.
    map.Put("MapDir", Variant::Text(Cp932(folder.string())));
    map.Call("RefreshDraw");
    map.Repaint();
    const Dib absoluteView = map.Snapshot();
    ASSERT_EQ(relativeView.Width(), absoluteView.Width());
    int differing = 0;
    for (int y = 0; y < absoluteView.Height(); ++y)
        for (int x = 0; x < absoluteView.Width(); ++x)
            differing += (relativeView.Pixel(x, y) & 0xFFFFFF) != (absoluteView.Pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);

    // Set again from here, the same text names a folder without the data set.
    map.Put("MapDir", Variant::Text(relative));
    EXPECT_EQ(map.Call("IsMapDirOK").boolVal(), 0);
    route.Put("RouteDataDir", Variant::Text(relative));
    EXPECT_EQ(Text(route.Get("RouteDataDir")), "");
}

// A relative path set while the current folder's name cannot be written in CP932 as itself is
// refused by both controls alike: neither follows the folder that CP932 would name instead (here
// the registered data set, while the current folder holds none), nor keeps the relative text to
// follow later changes of the current folder. Current folders the kit writes as themselves work.
TEST_P(QMRTDataDirTest, RelativePathsFromAFolderTheKitCannotNameAreRefusedByBothControls) {
    const std::string kind = GetParam();
    const fs::path sample = dir / "地図" / "sample";
    Register(kind == "image" ? "InstallImage" : "InstallData", Cp932((sample / kind).string()));
    const std::string relative = "sample/" + kind;
    ASSERT_EQ(map.Create("QMV20.QMV20Ctrl.1"), S_OK);
    ASSERT_EQ(map.InitNew(), S_OK);
    ASSERT_EQ(map.Show(400, 300), S_OK);
    ASSERT_EQ(route.Create("QMRT20.QMRT20Ctrl.1"), S_OK);
    ASSERT_EQ(route.InitNew(), S_OK);

    struct Case {
        const char* here;    // the current folder
        const char* folded;  // the folder CP932 names instead, holding the data set; null: none
    } refused[] = {
        {"資料〜2024", "資料～2024"}, {"A−B", "A－B"}, {"a—b", "a―b"}, {"a‖b", "a∥b"},
        {"¢", "￠"},                {"円¥", "円"},     {"𠮷", nullptr},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.here);
        fs::create_directories(dir / c.here);
        if (c.folded) {
            // "円¥" folds to "円\\", which the kit reads as the folder 円.
            fs::create_directories(dir / c.folded);
            fs::create_directory_symlink(sample, dir / c.folded / "sample");
        } else {
            fs::create_directory_symlink(sample, dir / c.here / "sample");
        }
        fs::current_path(dir / c.here);
        map.Put("MapDir", Variant::Text(relative));
        route.Put("RouteDataDir", Variant::Text(relative));
        EXPECT_EQ(map.Call("IsMapDirOK").boolVal(), 0);
        EXPECT_EQ(Text(route.Get("RouteDataDir")), "");
        fs::current_path(dir);
    }
    for (const char* here : {"資料～2024", "一覧表", "ソフト"}) {
        SCOPED_TRACE(here);
        fs::create_directories(dir / here);
        if (!fs::exists(dir / here / "sample")) fs::create_directory_symlink(sample, dir / here / "sample");
        fs::current_path(dir / here);
        map.Put("MapDir", Variant::Text(relative));
        route.Put("RouteDataDir", Variant::Text(relative));
        fs::current_path(dir / "elsewhere");
        EXPECT_EQ(map.Call("IsMapDirOK").boolVal(), -1);
        EXPECT_EQ(Text(route.Get("RouteDataDir")), relative);
        SetSampleStops(route);
        std::int32_t time = -1, distance = -1, highwayTime = -1, highwayDistance = -1, sections = -1;
        EXPECT_EQ(route.Call("CalcRouteSep", {Variant::RefI4(&time), Variant::RefI4(&distance),
                                              Variant::RefI4(&highwayTime), Variant::RefI4(&highwayDistance),
                                              Variant::RefI4(&sections)})
                      .i4(),
                  0);
        fs::current_path(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(ImageAndDirectory, QMRTDataDirTest, ::testing::Values("image", "data"));

}  // namespace
