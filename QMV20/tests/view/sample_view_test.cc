// The map view control on the sample data set that mksample builds (data levels covering nested
// areas around Tokyo station): moves to a place at the edge of the detailed data are drawn from
// the data there is, and a move to a place without data fails and leaves the view as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/propbag.h"
#include "platform/registry.h"
#include "platform/testcontainer.h"
#include "platform/text.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/style.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"

namespace {

using namespace plat;

using qmv20_test::DifferingPixels;
using qmv20_test::Str;

// Changes the current folder for the life of the object and changes it back, also when the test
// that made it fails.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path& to) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~CurrentFolder() {
        std::error_code ec;
        std::filesystem::current_path(before_, ec);
    }
    void Change(const std::filesystem::path& to) { std::filesystem::current_path(to); }

private:
    std::filesystem::path before_;
};

class QMV20SampleViewTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20SampleViewTest() : QMV20Fixture("qmv20sample") {}
    void SetUp() override {
        QMV20Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(UseMksampleData());
        ctrl = Place();
        ASSERT_EQ(c.InitNew(), S_OK);
        ASSERT_EQ(c.Show(400, 300), S_OK);
        c.Put("MapDir", Variant::Text((dir / "sample" / "image").string()));
        ASSERT_EQ(c.Call("IsMapDirOK").boolVal(), -1);
    }
    // Tokyo station at a scale step, painted; the window's pixels.
    Dib ShowTokyo(std::int32_t step) {
        c.Put("MapScale", Variant::I4(step));
        c.Put("CenterX", Variant::Text("E139.4600"));
        c.Put("CenterY", Variant::Text("N35.4052"));
        c.Repaint();
        EXPECT_EQ(Str(c.Get("CenterX")), "E139.460000");
        return c.Snapshot();
    }

    qmv20::CQMV20Ctrl* ctrl = nullptr;
};

// E140.0000 lies on the east edge of the sample's level-4 area and inside its level-3 area. At
// step 7 with DetailedRoadMap 1 the first attempt reads level 4, which lacks the eastern half of
// the view; the place is then drawn from level 3, as DetailedRoadMap 0 draws it.
TEST_F(QMV20SampleViewTest, AMoveHalfOutOfTheDetailedDataIsDrawnFromCoarserData) {
    Dib drawn[2];
    for (std::int32_t detailed : {0, 1}) {
        SCOPED_TRACE(detailed);
        c.Put("DetailedRoadMap", Variant::I4(detailed));
        const Dib tokyo = ShowTokyo(7);
        c.Put("CenterX", Variant::Text("E140.0000"));
        c.Repaint();
        drawn[detailed] = c.Snapshot();
        EXPECT_EQ(Str(c.Get("CenterX")), "E140.000000");
        EXPECT_GT(DifferingPixels(tokyo, drawn[detailed]), 400 * 300 / 4);
        // The steps that read level-4 data first draw the place as well.
        for (std::int32_t step : {8, 9, 10}) {
            c.Put("MapScale", Variant::I4(step));
            c.Repaint();
            EXPECT_EQ(Str(c.Get("CenterX")), "E140.000000") << step;
        }
    }
    EXPECT_EQ(DifferingPixels(drawn[0], drawn[1]), 0);
}

// Far from the sample's detailed data (no level 5, 4 or 3 there), step 11 has nothing to draw:
// the move fails, the window keeps the picture, and CenterX reads the centre it shows.
TEST_F(QMV20SampleViewTest, AMoveThatCannotBeDrawnLeavesTheView) {
    const Dib tokyo = ShowTokyo(11);
    c.Put("CenterX", Variant::Text("E141.0000"));
    c.Put("CenterY", Variant::Text("N36.0000"));
    c.Repaint();
    EXPECT_EQ(DifferingPixels(tokyo, c.Snapshot()), 0);
    EXPECT_EQ(Str(c.Get("CenterX")), "E139.460000");
    EXPECT_EQ(Str(c.Get("CenterY")), "N35.405200");

    // JumpMap answers FALSE with the message of missing map data, and keeps the stored view.
    EXPECT_EQ(c.Call("JumpMap", {Variant::Text("E141.0000"), Variant::Text("N36.0000"), Variant::I4(11),
                                 Variant::I4(0)})
                  .boolVal(),
              0);
    std::string text;
    EXPECT_EQ(ctrl->GetLastErr(&text), 2007);
    EXPECT_EQ(text, qmv20::MessageText(2007));
    EXPECT_EQ(Str(c.Get("CenterX")), "E139.460000");
    EXPECT_EQ(c.Get("MapScale").i4(), 11);
    c.Repaint();
    EXPECT_EQ(DifferingPixels(tokyo, c.Snapshot()), 0);

    // A jump that can be drawn is taken, also one drawn with some meshes missing.
    EXPECT_EQ(c.Call("JumpMap", {Variant::Text("E140.0000"), Variant::Text("N35.4052"), Variant::I4(7),
                                 Variant::I4(0)})
                  .boolVal(),
              -1);
    EXPECT_EQ(Str(c.Get("CenterX")), "E140.0000");
    EXPECT_EQ(c.Get("MapScale").i4(), 7);
    c.Repaint();
    EXPECT_EQ(Str(c.Get("CenterX")), "E140.000000");
    EXPECT_GT(DifferingPixels(tokyo, c.Snapshot()), 400 * 300 / 4);
}

// The control's view as a host finds it after a paint, with the saved picture and its credit
// caption.
struct ShownView : qmv20_test::ShownView {
    std::vector<char> saved;
};

class QMV20UndrawnMoveTest : public QMV20SampleViewTest {
protected:
    void SetUp() override {
        QMV20SampleViewTest::SetUp();
        if (HasFatalFailure()) return;
        c.Put("ScaleVisible", Variant::Bool(true));
        c.Put("DirVisible", Variant::Bool(true));
    }
    // Tokyo station at step 11, north up, DetailedRoadMap 0, drawn anew and painted.
    void ShowStart() {
        c.Put("DetailedRoadMap", Variant::I4(0));
        c.Put("Dir", Variant::I4(0));
        c.Put("MapScale", Variant::I4(11));
        c.Put("CenterX", Variant::Text("E139.4600"));
        c.Put("CenterY", Variant::Text("N35.4052"));
        c.Call("RefreshDraw");
        c.Repaint();
    }
    ShownView Read() {
        ShownView v;
        static_cast<qmv20_test::ShownView&>(v) = qmv20_test::ReadShownView(c, ctrl);
        const std::filesystem::path file = dir / "c" / "shown.bmp";
        EXPECT_EQ(c.Call("SaveBmp", {Variant::Text("C:\\shown.bmp")}).boolVal(), -1);
        std::ifstream in(file, std::ios::binary);
        v.saved.assign(std::istreambuf_iterator<char>(in), {});
        return v;
    }
    static void ExpectSame(const ShownView& got, const ShownView& fresh) {
        EXPECT_EQ(DifferingPixels(got.pixels, fresh.pixels), 0);
        EXPECT_EQ(got.centerX, fresh.centerX);
        EXPECT_EQ(got.centerY, fresh.centerY);
        EXPECT_EQ(got.scale, fresh.scale);
        EXPECT_EQ(got.scaleEx, fresh.scaleEx);
        EXPECT_EQ(got.dir, fresh.dir);
        EXPECT_EQ(got.dirEx, fresh.dirEx);
        EXPECT_EQ(got.rect, fresh.rect);
        EXPECT_FALSE(got.saved.empty());
        EXPECT_TRUE(got.saved == fresh.saved);
    }
};

// Far from the sample's data (E141.0000 N36.0000) step 11 has nothing to draw. After any move
// there, of the engine or of the control, each follow-up acts on the view the window shows:
// the window, the scale bar and direction widgets, the properties and the saved credit are
// those of the same follow-up on Tokyo station drawn fresh.
TEST_F(QMV20UndrawnMoveTest, AFollowUpOfAMoveThatCannotBeDrawnStartsFromTheShownView) {
    struct Call {
        const char* name;
        std::function<void()> call;
    };
    const int id = ctrl->MapId();
    const Variant far[] = {Variant::Text("E141.0000"), Variant::Text("N36.0000")};
    const Call moves[] = {
        {"OVMapSetCenter", [&] { EXPECT_EQ(OVMapSetCenter(id, "E141.0000", "N36.0000"), 0); }},
        {"OVMapJump", [&] { EXPECT_EQ(OVMapJump(id, "E141.0000", "N36.0000", 11, 2), 0); }},
        {"OVMapJumpEx", [&] { EXPECT_EQ(OVMapJumpEx(id, "E141.0000", "N36.0000", 11, 100), 0); }},
        {"OVMapSetHomePosition", [&] { EXPECT_EQ(OVMapSetHomePosition(id, "E141.0000", "N36.0000"), 0); }},
        {"CenterX, CenterY",
         [&] {
             c.Put("CenterX", far[0]);
             c.Put("CenterY", far[1]);
         }},
        {"CenterX", [&] { c.Put("CenterX", far[0]); }},
        {"JumpMap",
         [&] { EXPECT_EQ(c.Call("JumpMap", {far[0], far[1], Variant::I4(11), Variant::I4(2)}).boolVal(), 0); }},
        {"SetHomePosition", [&] { EXPECT_EQ(c.Call("SetHomePosition", {far[0], far[1]}).boolVal(), 0); }},
    };
    const Call followUps[] = {
        {"repaint", [] {}},
        {"RefreshDraw", [&] { c.Call("RefreshDraw"); }},
        {"MapScale 10", [&] { c.Put("MapScale", Variant::I4(10)); }},
        {"MapScale 12", [&] { c.Put("MapScale", Variant::I4(12)); }},
        {"MapScaleEx 40", [&] { c.Put("MapScaleEx", Variant::I4(40)); }},
        {"Dir 1", [&] { c.Put("Dir", Variant::I4(1)); }},
        {"ScrollMove 2", [&] { c.Call("ScrollMove", {Variant::I4(2)}); }},
        {"DetailedRoadMap 1, RefreshDraw",
         [&] {
             c.Put("DetailedRoadMap", Variant::I4(1));
             c.Call("RefreshDraw");
         }},
    };
    for (const Call& f : followUps) {
        SCOPED_TRACE(f.name);
        ShowStart();
        f.call();
        const ShownView fresh = Read();
        for (const Call& m : moves) {
            SCOPED_TRACE(m.name);
            ShowStart();
            const ShownView start = Read();
            m.call();
            ExpectSame(Read(), start);
            f.call();
            ExpectSame(Read(), fresh);
        }
    }
}

// Osaka (E135.3000 N34.4000) is drawn at step 8 from coarse data; steps 9 to 12, and step 8 with
// DetailedRoadMap 1, have nothing to draw there, so the view stays. CenterX then CenterY move it
// to Tokyo station all the same: the window is Tokyo station at the step it shows, drawn fresh.
TEST_F(QMV20UndrawnMoveTest, CenterXThenCenterYLeaveAKeptView) {
    for (std::int32_t detailed : {0, 1}) {
        for (std::int32_t step : {9, 10, 11, 12}) {
            SCOPED_TRACE(std::to_string(detailed) + " " + std::to_string(step));
            ShowStart();
            ASSERT_EQ(c.Call("JumpMap", {Variant::Text("E135.3000"), Variant::Text("N34.4000"), Variant::I4(8),
                                         Variant::I4(0)})
                          .boolVal(),
                      -1);
            c.Put("DetailedRoadMap", Variant::I4(detailed));
            c.Repaint();
            const Dib osaka = c.Snapshot();
            c.Put("MapScale", Variant::I4(step));
            EXPECT_EQ(c.Get("MapScale").i4(), 8);
            c.Repaint();
            EXPECT_EQ(DifferingPixels(c.Snapshot(), osaka), 0);
            c.Put("CenterX", Variant::Text("E139.4600"));
            c.Put("CenterY", Variant::Text("N35.4052"));
            c.Repaint();
            const Dib moved = c.Snapshot();
            EXPECT_EQ(Str(c.Get("CenterX")), "E139.460000");
            EXPECT_EQ(Str(c.Get("CenterY")), "N35.405200");
            EXPECT_EQ(c.Get("MapScale").i4(), 8);

            c.Put("DetailedRoadMap", Variant::I4(detailed));
            c.Put("MapScale", Variant::I4(8));
            c.Call("RefreshDraw");
            c.Repaint();
            EXPECT_EQ(DifferingPixels(moved, c.Snapshot()), 0);
            EXPECT_GT(DifferingPixels(moved, osaka), 400 * 300 / 4);
        }
    }
}

// A MapDir relative to the host's current folder (in a folder named in Japanese), loaded from a
// property set before the control has a window: the window is made after the host changed its
// current folder, and the map is read, checked and saved as the path named it when it was loaded.
class QMV20RelativeMapDirTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20RelativeMapDirTest() : QMV20Fixture("qmv20reldir") {}
};

TEST_F(QMV20RelativeMapDirTest, LoadedBeforeTheWindowKeepsItsFolder) {
    const std::filesystem::path home = dir / "地図";
    const std::string make = std::string(MKSAMPLE_EXE) + " " + (home / "sample").string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string image = Utf8ToCp932((home / "sample" / "image").string()).value();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              0);
    ASSERT_EQ(RegSetValueEx(key, "InstallImage", 0, REG_SZ, reinterpret_cast<const BYTE*>(image.c_str()),
                            static_cast<DWORD>(image.size() + 1)),
              0);
    RegCloseKey(key);
    const std::string relative = Utf8ToCp932("sample/image").value();

    CurrentFolder cwd(home);
    PropertyBag bag;
    ASSERT_TRUE(bag.Set("MapDir", relative));
    ASSERT_TRUE(bag.Set("MapScale", std::int32_t{11}));
    ASSERT_TRUE(bag.Set("CenterX", std::string("E139.4600")));
    ASSERT_TRUE(bag.Set("CenterY", std::string("N35.4052")));
    Place();
    ASSERT_EQ(c.LoadBag(bag), S_OK);
    cwd.Change(dir / "c");
    ASSERT_EQ(c.Show(400, 300), S_OK);
    c.Repaint();
    EXPECT_TRUE(modal.empty());  // no message about a missing data path
    EXPECT_EQ(Str(c.Get("MapDir")), relative);
    EXPECT_EQ(c.Call("IsMapDirOK").boolVal(), -1);
    EXPECT_EQ(Str(c.Get("CenterX")), "E139.460000");  // a view was drawn
    const Dib loaded = c.Snapshot();
    PropertyBag saved;
    ASSERT_EQ(c.SaveBag(&saved), S_OK);
    ASSERT_NE(saved.Find("MapDir"), nullptr);
    EXPECT_EQ(std::get<std::string>(*saved.Find("MapDir")), relative);
    // The same view from the absolute path.
    c.Put("MapDir", Variant::Text(image));
    c.Call("RefreshDraw");
    c.Repaint();
    EXPECT_EQ(DifferingPixels(loaded, c.Snapshot()), 0);
}

// ovcontainer with paths named with characters that CP932 writes as another (〜 as ～): a MapDir
// whose folded twin holds the registered data set, a picture file, and a relative MapDir from a
// current folder of such a name are refused with exit status 1, naming the character, and no
// file is written under either name; names that CP932 writes as themselves work as given.
TEST_F(QMV20SampleViewTest, ContainerProgramRefusesPathsThatCp932WouldFold) {
    void* lib = RegisterLibrary();
    ASSERT_TRUE(lib);
    namespace fs = std::filesystem;
    const fs::path image = dir / "sample" / "image";
    const std::string view = " --size 200x150 --set CenterX=E139.4600 --set CenterY=N35.4052 --set MapScale=9";
    struct Case {
        const char* name;
        const char* folded;  // the name CP932 gives back
        const char* code;    // in the message
    } cases[] = {
        {"地図〜", "地図～", "U+301C"}, {"A−B", "A－B", "U+2212"}, {"a—b", "a―b", "U+2014"},
        {"a‖b", "a∥b", "U+2016"},     {"¢", "￠", "U+00A2"},      {"円¥", "円\\", "U+00A5"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string twin = std::string(k.folded) == "円\\" ? "円" : k.folded;
        fs::create_directories(dir / twin);
        fs::create_directory_symlink(image, dir / twin / "image");  // the registered data set
        fs::create_directories(dir / k.name);
        const fs::path png = dir / "ok.png";
        qmv20_test::ProgramRun r = qmv20_test::RunContainer("--set \"MapDir=" + (dir / k.name / "image").string() +
                                                            "\"" + view + " --png '" + png.string() + "'");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("MapDir: the control cannot be given " + (dir / k.name / "image").string()),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(k.code), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(png));

        const fs::path picture = dir / (std::string("絵") + k.name + ".png");
        r = qmv20_test::RunContainer("--set 'MapDir=" + image.string() + "'" + view + " --png '" + picture.string() +
                                     "'");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("cannot write " + picture.string()), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(k.code), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(picture));
        EXPECT_FALSE(fs::exists(dir / (std::string("絵") + twin + ".png")));

        // A relative MapDir from the folder of that name.
        const std::string cd = "cd '" + (dir / k.name).string() + "' && ";
        const std::string cmd = cd + OV_CONTAINER_TOOL + " QMV20.QMV20Ctrl.1 --set MapDir=image" + view + " --png '" +
                                png.string() + "' 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        const int st = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << out;
        EXPECT_NE(out.find("the control cannot be given image: it is relative to the current folder"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(k.code), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(png));
    }
    // Names that CP932 writes as themselves: the data set and the picture under the names given.
    for (const char* name : {"地図～", "一覧表", "ソ"}) {
        SCOPED_TRACE(name);
        if (!fs::exists(dir / name / "image")) {
            fs::create_directories(dir / name);
            fs::create_directory_symlink(image, dir / name / "image");
        }
        const fs::path picture = dir / name / (std::string("絵") + name + ".png");
        qmv20_test::ProgramRun r = qmv20_test::RunContainer("--set 'MapDir=" + (dir / name / "image").string() + "'" +
                                                            view + " --png '" + picture.string() + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(fs::is_regular_file(picture));
    }
    UnregisterLibrary(lib);
}

}  // namespace
