// The data paths of the map view's MapDir and the route control's RouteDataDir as a host gives
// them for the registered sample: folders whose name ends in a character whose second byte is
// 0x5C (表, ソ, 能, 十, 予), as the data folder and inside a parent, and folders of every length
// around the limit that the engines read. Each is either used whole (the map draws what it
// draws from a short path, the route is calculated) or refused at once (IsMapDirOK false,
// RouteDataDir empty), with the registry store, the files and the folders as before. A path
// that the host writes with a character CP932 would fold into another (〜, −, —, ‖, ¢, ¥) is
// refused with an error naming it, and the controls keep the folder they had.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../../../geodata/tests/path_machine.h"
#include "../qmrt_sample.h"
#include "platform/dib.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;
using namespace qmrt_test;

std::string Cp932(const std::string& utf8) { return Utf8ToCp932(utf8).value(); }

std::string Text(const Variant& v) { return v.bstr().ToCp932().value_or("<bad>"); }

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and folder below `root`, by name.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// How a case gives the data folder: its absolute path, through the drive letter C: (the test
// folder), or relative to its parent as the current folder; then a separator or none.
enum class Given { Absolute, Drive, Relative };

struct Case {
    std::string folder;  // UTF-8, below the test folder; empty: made `bytes` long
    std::size_t bytes;   // the folder's absolute path in CP932, when `folder` is empty
    bool image;          // the sample's CD image, else its data directory
    Given given;
    const char* end;     // "", "\\" or "/"
    bool usable;
};

class QMRTDataDirNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qmrtnames-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = fs::canonical(tmpl);
        ::setenv("ORVANDEL_REGISTRY", (dir / "registry").c_str(), 1);
        ::setenv("ORVANDEL_DRIVES", ("C=" + dir.string() + ":fixed").c_str(), 1);
        const std::string make = std::string(MKSAMPLE_EXE) + " " + (dir / "sample").string() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        SetModalHook([this](ModalRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        RegisterLibrary(QMV20_LIBRARY);
        RegisterLibrary(QMRTV20_LIBRARY);
    }
    void TearDown() override {
        SetModalHook({});
        fs::current_path(dir.parent_path());
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The view of Tokyo station at 1:6,200 (the sample's level-5 city blocks) that a map view
    // control draws from `mapDir`, and whether the control took the path.
    Dib View(TestContainer& map, const std::string& mapDir) {
        map.Put("MapDir", Variant::Text(mapDir));
        map.Put("CenterX", Variant::Text("E139.4601"));
        map.Put("CenterY", Variant::Text("N35.4052"));
        map.Put("MapScale", Variant::I4(11));
        map.Repaint();
        return map.Snapshot();
    }

    SavedState saved;
    fs::path dir;
    std::vector<std::string> boxes;  // texts of the message boxes shown
};

int Differing(const Dib& a, const Dib& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += (a.Pixel(x, y) & 0xFFFFFF) != (b.Pixel(x, y) & 0xFFFFFF);
    return n;
}

TEST_F(QMRTDataDirNamesTest, EveryDataFolderIsUsedWholeOrRefusedAtOnce) {
    const Case cases[] = {
        {"一覧表/表", 0, true, Given::Absolute, "", true},
        {"一覧表/表", 0, false, Given::Relative, "", true},
        {"資料/ソ", 0, true, Given::Relative, "\\", true},
        {"資料/ソ", 0, false, Given::Drive, "", true},
        {"地図/能", 0, true, Given::Drive, "\\", true},
        {"十", 0, false, Given::Absolute, "/", true},
        {"予/ソフト表", 0, true, Given::Relative, "", true},
        {"一覧表/image", 0, false, Given::Drive, "\\", true},
        {"", 226, true, Given::Absolute, "", true},
        {"", 226, false, Given::Relative, "\\", true},
        {"", 227, true, Given::Relative, "", false},
        {"", 230, false, Given::Absolute, "", false},
        {"", 231, true, Given::Absolute, "\\", false},
        {"", 231, false, Given::Relative, "", false},
        {"", 254, true, Given::Absolute, "", false},
        {"", 259, false, Given::Absolute, "", false},
    };

    // The view drawn from the sample at a short path, as every usable case must draw it.
    const fs::path sample = dir / "sample";
    Register("InstallImage", Cp932((sample / "image").string()));
    Dib reference;
    {
        TestContainer map;
        ASSERT_EQ(map.Create("QMV20.QMV20Ctrl.1"), S_OK);
        ASSERT_EQ(map.InitNew(), S_OK);
        ASSERT_EQ(map.Show(400, 300), S_OK);
        reference = View(map, Cp932((sample / "image").string()));
        ASSERT_EQ(map.Call("IsMapDirOK").boolVal(), -1);
        map.Close();
    }

    for (const Case& c : cases) {
        const fs::path folder = c.folder.empty() ? fs::path(pathfix::FolderOfLength(dir.string(), c.bytes))
                                                 : dir / c.folder;
        const std::string kind = c.image ? "image" : "data";
        SCOPED_TRACE(folder.string() + " " + kind + " " + std::to_string(static_cast<int>(c.given)) + c.end);
        fs::create_directories(folder.parent_path());
        fs::rename(sample / kind, folder);
        const std::string absolute = Cp932(folder.string());
        if (c.folder.empty()) {
            ASSERT_EQ(absolute.size(), c.bytes);
        }
        Register(c.image ? "InstallImage" : "InstallData", absolute);
        std::string given;
        switch (c.given) {
            case Given::Absolute: given = absolute; break;
            case Given::Drive: given = "C:\\" + Cp932(folder.lexically_relative(dir).string()); break;
            case Given::Relative:
                fs::current_path(folder.parent_path());
                given = Cp932(folder.filename().string());
                break;
        }
        given += c.end;
        const std::string registryBefore = FileText(dir / "registry");
        const std::vector<std::string> treeBefore = Tree(dir);
        boxes.clear();
        {
            TestContainer map, route;
            ASSERT_EQ(map.Create("QMV20.QMV20Ctrl.1"), S_OK);
            ASSERT_EQ(map.InitNew(), S_OK);
            ASSERT_EQ(map.Show(400, 300), S_OK);
            ASSERT_EQ(route.Create("QMRT20.QMRT20Ctrl.1"), S_OK);
            ASSERT_EQ(route.InitNew(), S_OK);
            const Dib view = View(map, given);
            route.Put("RouteDataDir", Variant::Text(given));
            SetSampleStops(route);
            std::int32_t time = -1, distance = -1, highwayTime = -1, highwayDistance = -1, sections = -1;
            const std::int32_t calc =
                route
                    .Call("CalcRouteSep", {Variant::RefI4(&time), Variant::RefI4(&distance), Variant::RefI4(&highwayTime),
                                           Variant::RefI4(&highwayDistance), Variant::RefI4(&sections)})
                    .i4();
            if (c.usable) {
                EXPECT_EQ(map.Call("IsMapDirOK").boolVal(), -1);
                // A relative path reads back as given; another as the engine's path, which has no
                // trailing separator.
                EXPECT_EQ(Text(map.Get("MapDir")),
                          c.given == Given::Relative ? given : given.substr(0, given.size() - std::strlen(c.end)));
                EXPECT_EQ(Differing(view, reference), 0);
                EXPECT_EQ(Text(route.Get("RouteDataDir")), given);
                EXPECT_EQ(calc, 0);
                EXPECT_GT(distance, 15000);
            } else {
                EXPECT_EQ(map.Call("IsMapDirOK").boolVal(), 0);
                EXPECT_EQ(Text(route.Get("RouteDataDir")), "");
                EXPECT_NE(calc, 0);
            }
            map.Close();
            route.Close();
        }
        EXPECT_EQ(FileText(dir / "registry"), registryBefore);
        EXPECT_EQ(Tree(dir), treeBefore);
        fs::current_path(dir);
        fs::rename(folder, sample / kind);
    }
}

// The container program says why it refuses a data folder longer than the engines read: the
// path, its length and the limit, for the map view's MapDir and the route control's
// RouteDataDir alike; it exits with a failure and the registry store is as before.
TEST_F(QMRTDataDirNamesTest, TheContainerProgramNamesTheLengthOfAFolderTooLong) {
    const fs::path folder = pathfix::FolderOfLength(dir.string(), 231);
    fs::create_directories(folder.parent_path());
    fs::rename(dir / "sample" / "image", folder);
    Register("InstallImage", Cp932(folder.string()));
    const std::string registry = FileText(dir / "registry");
    for (const auto& [progId, property] : {std::pair{"QMV20.QMV20Ctrl.1", "MapDir"},
                                           std::pair{"QMRT20.QMRT20Ctrl.1", "RouteDataDir"}}) {
        SCOPED_TRACE(property);
        const std::string cmd = std::string(OV_CONTAINER_TOOL) + " " + progId + " --set " + property + "='" +
                                folder.string() + "' 2>&1";
        std::string out;
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int st = ::pclose(p);
        EXPECT_NE(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0) << out;
        EXPECT_NE(out.find("cannot use " + folder.string() + " as its " + property + ": " + folder.string() +
                           " is too long for a data folder: its path is 231 bytes in CP932"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("at most 226 bytes"), std::string::npos) << out;
        EXPECT_EQ(FileText(dir / "registry"), registry);
    }
}

// The folder a host names as an automation string: one that CP932 would write as another name
// raises an error naming the character and leaves MapDir, RouteDataDir, AvoidRoadFile, the view
// and the route as they were, while that other folder (the twin) holds a data set; a name that
// crosses as itself is used whole.
TEST_F(QMRTDataDirNamesTest, AHostsFolderThatCp932WouldFoldIsRefusedAndChangesNothing) {
    struct Case {
        const char* given;  // the name the host writes, with what follows it
        const char* twin;   // the folder holding the data set
        const char* named;  // in the error; empty: the folder is used
    } cases[] = {
        {"地図〜/", "地図～", "U+301C"}, {"A−B/", "A－B", "U+2212"}, {"a—b/", "a―b", "U+2014"},
        {"線‖/", "線∥", "U+2016"},      {"¢1/", "￠1", "U+00A2"},    {"地図¥", "地図", "U+00A5"},
        {"地図/", "地図", ""},           {"資料～/", "資料～", ""},    {"一覧表/", "一覧表", ""},
        {"ソフト/", "ソフト", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The data set is the registered one in the twin, which the controls name first through
        // the drive letter C: (the test folder).
        const fs::path twin = dir / c.twin;
        fs::create_directories(twin.parent_path());
        fs::rename(dir / "sample", twin);
        Register("InstallImage", Cp932((twin / "image").string()));
        const std::string imageBefore = Cp932("C:\\" + std::string(c.twin) + "\\image");
        const std::string avoidBefore = Cp932("C:\\" + std::string(c.twin) + "\\avoid.txt");
        const std::string registryBefore = FileText(dir / "registry");
        const std::vector<std::string> treeBefore = Tree(dir);
        const auto host = [&](const char* last) { return Bstr(fs::path(dir.string() + "/" + c.given + last).u16string()); };
        {
            TestContainer map, route;
            ASSERT_EQ(map.Create("QMV20.QMV20Ctrl.1"), S_OK);
            ASSERT_EQ(map.InitNew(), S_OK);
            ASSERT_EQ(map.Show(400, 300), S_OK);
            ASSERT_EQ(route.Create("QMRT20.QMRT20Ctrl.1"), S_OK);
            ASSERT_EQ(route.InitNew(), S_OK);
            const Dib before = View(map, imageBefore);
            route.Put("RouteDataDir", Variant::Text(imageBefore));
            route.Put("AvoidRoadFile", Variant::Text(avoidBefore));
            SetSampleStops(route);
            const auto calc = [&route](std::int32_t* distance) {
                std::int32_t time = -1, highwayTime = -1, highwayDistance = -1, sections = -1;
                return route
                    .Call("CalcRouteSep", {Variant::RefI4(&time), Variant::RefI4(distance), Variant::RefI4(&highwayTime),
                                           Variant::RefI4(&highwayDistance), Variant::RefI4(&sections)})
                    .i4();
            };
            std::int32_t distanceBefore = -1;
            ASSERT_EQ(calc(&distanceBefore), 0);
            ASSERT_EQ(map.Call("IsMapDirOK").boolVal(), -1);
            const std::string mapDirBefore = Text(map.Get("MapDir"));
            ASSERT_EQ(Text(route.Get("RouteDataDir")), imageBefore);
            int refusals = 0;
            for (const auto& [ctrl, property, last] :
                 {std::tuple{&map, "MapDir", "image"}, std::tuple{&route, "RouteDataDir", "image"},
                  std::tuple{&route, "AvoidRoadFile", "avoid.txt"}}) {
                SCOPED_TRACE(property);
                try {
                    ctrl->Put(property, Variant::Str(host(last)));
                    EXPECT_EQ(*c.named, '\0') << "taken";
                } catch (const AutomationError& e) {
                    ++refusals;
                    EXPECT_EQ(e.scode(), CTL_E_BADFILENAME);
                    EXPECT_NE(e.description().find(c.named), std::string::npos) << e.description();
                    EXPECT_NE(*c.named, '\0') << e.description();
                }
            }
            std::int32_t distance = -1;
            if (*c.named) {
                EXPECT_EQ(refusals, 3);
                EXPECT_EQ(Text(map.Get("MapDir")), mapDirBefore);
                EXPECT_EQ(map.Call("IsMapDirOK").boolVal(), -1);
                EXPECT_EQ(Text(route.Get("RouteDataDir")), imageBefore);
                EXPECT_EQ(Text(route.Get("AvoidRoadFile")), avoidBefore);
                map.Repaint();
                EXPECT_EQ(Differing(map.Snapshot(), before), 0);
            } else {
                const std::string given = Cp932(dir.string() + "/" + c.given);
                EXPECT_EQ(Text(map.Get("MapDir")), given + "image");
                EXPECT_EQ(map.Call("IsMapDirOK").boolVal(), -1);
                EXPECT_EQ(Text(route.Get("RouteDataDir")), given + "image");
                EXPECT_EQ(Text(route.Get("AvoidRoadFile")), given + "avoid.txt");
                map.Put("CenterX", Variant::Text("E139.4601"));
                map.Put("CenterY", Variant::Text("N35.4052"));
                map.Put("MapScale", Variant::I4(11));
                map.Repaint();
                EXPECT_EQ(Differing(map.Snapshot(), before), 0);  // the same data set, another folder
            }
            EXPECT_EQ(calc(&distance), 0);
            EXPECT_EQ(distance, distanceBefore);
            map.Close();
            route.Close();
        }
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(FileText(dir / "registry"), registryBefore);
        EXPECT_EQ(Tree(dir), treeBefore);
        fs::rename(twin, dir / "sample");
    }
}

}  // namespace
