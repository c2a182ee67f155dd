// The map view control with its map data from the map data server: the server settings as
// properties, a download started by missing data, its two events, the redraws as blocks arrive
// (and their pacing in split mode on a manual clock), and a server that fails part way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "https_test_server.h"
#include "ovmapctrl/server.h"
#include "ovmapctrl/source.h"
#include "platform/propbag.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/win.h"
#include "qmv20/qmv20ctrl.h"
#include "../qmv20_fixture.h"
#include "server_fixture.h"

namespace {

namespace dk = datakit;
using namespace plat;
using qmv20_server_test::Differing;
using qmv20_server_test::kLat;
using qmv20_server_test::kLon;
using qmv20::CQMV20Ctrl;

// 1:12,500: four level-4 meshes of the sample around the station.
constexpr std::int32_t kStep = 10;

std::size_t Colours(const Dib& d) {
    std::set<std::uint32_t> seen;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) seen.insert(d.Pixel(x, y));
    return seen.size();
}

// The block file name the test server serves for a request's type, code and num.
std::string BlockName(std::uint32_t kind, std::uint32_t code, int sub) {
    char name[32];
    std::snprintf(name, sizeof name, "%08x_%08x_%02d", kind, code, sub);
    return name;
}

std::vector<std::int32_t> Args(const std::vector<RecordedEvent>& events) {
    std::vector<std::int32_t> out;
    for (const auto& e : events) out.push_back(e.args.at(0).i4());
    return out;
}

class QMV20DownloadTest : public qmv20_test::QMV20Fixture {
protected:
    QMV20DownloadTest() : QMV20Fixture("qmv20-download") {}

    void SetUp() override {
        QMV20Fixture::SetUp();
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        // The sample data set as the server's blocks (a 24-byte header, then the mesh data,
        // packed except for the quarter kinds).
        std::filesystem::create_directories(blockDir());
        for (const auto& m : dk::sampleMeshes()) {
            dk::StdBlock b;
            b.kind = m.block.kind;
            b.code = m.block.code;
            b.sub = m.block.sub;
            b.data = dk::writeMeshBlock(m.block);
            b.form = (b.kind & 0x100) != 0 ? dk::StdForm::Raw : dk::StdForm::Lzw;
            b.header = {0x5A5A0001, b.kind, b.code, std::uint32_t(b.sub), 0xFFFFFFFF, 0x12345678};
            const dk::Bytes file = dk::buildStdFile(b);
            const std::string name = BlockName(b.kind, b.code, b.sub);
            ASSERT_TRUE(ovtest::WriteWholeFile(blockDir() + "/" + name,
                                               std::string(file.begin(), file.end())));
            if (b.kind == 0x10013) viewBlocks.push_back(name);
        }
        ASSERT_EQ(viewBlocks.size(), 4u);
    }

    // The data kind a test chose through MapDownloadData is the engine's, kept by the process:
    // it goes back to the default for the tests that follow.
    void TearDown() override {
        OVMapSetDataKind(0);
        QMV20Fixture::TearDown();
    }

    std::string blockDir() const { return (dir / "blocks").string(); }
    std::string BlocksConfig(const std::string& routes = "[]") const {
        return "{\"routes\": " + routes + ", \"blocks\": {\"match\": {\"RCM\": \"40\"}, \"dir\": " +
               ovtest::JsonString(blockDir()) + "}}";
    }

    // A control over the sample on the CD-ROM in user mode, the map at the station without the
    // direction mark and the scale bar, painted; its picture.
    Dib ShowFromDataSet() {
        ctrl = ShowOnSampleData(kLon, kLat, kStep);
        c.SetUserMode(true);
        c.Put("DirVisible", Variant::Bool(false));
        c.Put("ScaleVisible", Variant::Bool(false));
        c.Repaint();
        c.ClearEvents();
        return c.Snapshot();
    }

    // The control's map data come from the test server from now on.
    void UseServer() {
        c.Put("MapServerURL", Variant::Text(server.BaseUrl() + "/map"));
        c.Put("MapServerUsed", Variant::Bool(true));
        ASSERT_TRUE(c.Get("MapServerUsed").boolVal());
        ASSERT_EQ(OVMapGetServerUsed(), 1);
    }

    // Pumps until `n` download messages were handled and the window has nothing left to paint.
    bool WaitCompletes(std::size_t n) {
        return c.PumpUntil(
            [&] {
                Rect r{};
                return c.EventsNamed("MapDataDownloadComplete").size() >= n &&
                       !GetUpdateRect(c.ControlWindow(), &r, false);
            },
            30000);
    }

    // The body of ServerFailingPartWayLeavesTheMapDrawable.
    void FailPartWay();

    ovtest::HttpsTestServer server;
    std::vector<std::string> viewBlocks;
    CQMV20Ctrl* ctrl = nullptr;
};

// The default download folder of a new control is the user's cache folder named as the kit
// writes it (CP932): under a home or a cache folder named in Japanese it reads as that folder;
// a folder that CP932 cannot write as itself leaves the default empty, never another folder.
TEST_F(QMV20DownloadTest, TheDefaultDownloadFolderIsTheCacheFolderAsItIs) {
    struct Case {
        const char* home;   // below the test folder
        const char* cache;  // XDG_CACHE_HOME below the test folder, or null
        const char* read;   // below the test folder, or null: empty
    } cases[] = {
        {"ユーザー", nullptr, "ユーザー/.cache/orvandel/download"},
        {"home", "キャッシュ", "キャッシュ/orvandel/download"},
        {"一覧表", "資料～", "資料～/orvandel/download"},
        {"資料〜", nullptr, nullptr},
        {"home", "A−B", nullptr},
        {"円¥", nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.home);
        ::setenv("HOME", (dir.string() + "/" + k.home).c_str(), 1);
        if (k.cache) {
            ::setenv("XDG_CACHE_HOME", (dir.string() + "/" + k.cache).c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
        Place();
        ASSERT_EQ(c.InitNew(), S_OK);
        const Variant v = c.Get("MapDownloadDir");
        ASSERT_EQ(v.vt(), VT_BSTR);
        const std::u16string expected = k.read ? Utf8ToUtf16(dir.string() + "/" + k.read).value() : std::u16string();
        EXPECT_TRUE(v.bstr().str() == expected) << Utf16ToUtf8(v.bstr().str()).value_or("?");
        c.Close();
    }
}

// A relative download folder names the folder of the host's current folder when it is set: the
// blocks downloaded after the host changed its current folder are kept there.
TEST_F(QMV20DownloadTest, ARelativeDownloadFolderKeepsTheFolderItNamed) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(server.Start(BlocksConfig()));
    ShowFromDataSet();
    const fs::path first = dir / "一覧表", second = dir / "elsewhere";
    fs::create_directories(first);
    fs::create_directories(second);
    fs::current_path(first);
    c.Put("MapDownloadDir", Variant::Text("cache"));
    c.Put("MapDataCacheUsed", Variant::Bool(true));
    fs::current_path(second);
    EXPECT_EQ(c.Get("MapDownloadDir").ToText().value_or("?"), "cache");
    ASSERT_NO_FATAL_FAILURE(UseServer());
    c.Call("RefreshDraw");
    ASSERT_TRUE(WaitCompletes(4)) << c.EventsNamed("MapDataDownloadComplete").size();
    const auto files = [](const fs::path& root) {
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            n += it->is_regular_file();
        return n;
    };
    EXPECT_GE(files(first / "cache"), 4u);
    EXPECT_FALSE(fs::exists(second / "cache"));
    c.Put("MapDataCacheUsed", Variant::Bool(false));
}

// The whole way: the no-data picture, the download of the view's meshes with its events, the
// redraws as they arrive, and the picture of the data set on the CD-ROM at the end.
TEST_F(QMV20DownloadTest, ServerMapDownloadsAndRedrawsAsFromTheDataSet) {
    ASSERT_TRUE(server.Start(BlocksConfig()));
    const Dib local = ShowFromDataSet();
    ASSERT_GE(Colours(local), 6u) << "the sample draws more than a fill";
    ASSERT_NO_FATAL_FAILURE(UseServer());

    c.Call("RefreshDraw");
    const Dib missing = c.Snapshot();
    EXPECT_GT(Differing(missing, local), std::size_t(400 * 300 / 2));
    auto start = c.EventsNamed("MapDataDownloadStart");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].args.at(0).i4(), 4);  // the view's four meshes

    ASSERT_TRUE(WaitCompletes(4)) << c.EventsNamed("MapDataDownloadComplete").size();
    EXPECT_EQ(Args(c.EventsNamed("MapDataDownloadComplete")), (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Differing(c.Snapshot(), local), 0u);
    EXPECT_FALSE(ctrl->DownloadActive());
    EXPECT_EQ(server.CountRequests("RCM=40"), 4);

    // Drawn again: everything is there, nothing more is asked for.
    c.ClearEvents();
    c.Call("RefreshDraw");
    c.Repaint();
    EXPECT_TRUE(c.EventsNamed("MapDataDownloadStart").empty());
    EXPECT_EQ(Differing(c.Snapshot(), local), 0u);
    EXPECT_EQ(server.CountRequests("RCM=40"), 4);
}

// One block the server does not have and one whose answer breaks off: the events say which
// failed and how, the meshes that came are drawn once the queue is empty, and the map stays
// drawable: a later download with the server mended completes the picture.
TEST_F(QMV20DownloadTest, ServerFailingPartWayLeavesTheMapDrawable) {
    // The map data client keeps every block it fetched for the life of the process, and no
    // call makes it forget them: the view's blocks that an earlier test of this process
    // fetched would never be asked for. The test runs in a process of its own (this binary
    // again, for this test only), where the client has fetched nothing yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FailPartWay();
            std::fflush(nullptr);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

void QMV20DownloadTest::FailPartWay() {
    std::sort(viewBlocks.begin(), viewBlocks.end());
    // The second block breaks off after 10 bytes; the third is not on the server.
    const std::string broken = viewBlocks[1];
    const std::string code = broken.substr(9, 8);
    const std::string routes =
        "[{\"match\": {\"RCM\": \"40\", \"code\": \"" + code +
        "\"}, \"response\": {\"headers\": [[\"OvMap-StatusCode\", \"0\"]], \"body\": "
        "\"0123456789abcdefghijklmnopqrstuvwxyz\", \"content_length\": 36, \"send_bytes\": 10}}]";
    const std::string absent = blockDir() + "/" + viewBlocks[2];
    const std::string kept = (dir / "kept").string();
    std::filesystem::rename(absent, kept);
    ASSERT_TRUE(server.Start(BlocksConfig(routes)));

    const Dib local = ShowFromDataSet();
    ASSERT_NO_FATAL_FAILURE(UseServer());
    c.Call("RefreshDraw");
    const Dib missing = c.Snapshot();
    ASSERT_EQ(c.EventsNamed("MapDataDownloadStart").size(), 1u);
    ASSERT_TRUE(WaitCompletes(4));
    std::multiset<std::int32_t> statuses;
    for (std::int32_t s : Args(c.EventsNamed("MapDataDownloadComplete"))) statuses.insert(s);
    // Two arrived; the missing block is status 1, the broken answer an error status (never 0).
    EXPECT_EQ(statuses.count(0), 2u);
    EXPECT_EQ(statuses.count(1), 1u);
    EXPECT_EQ(statuses.count(5), 1u);
    EXPECT_FALSE(ctrl->DownloadActive());
    // What came is drawn: neither the empty picture nor the whole one.
    const Dib part = c.Snapshot();
    EXPECT_GT(Differing(part, missing), 0u);
    EXPECT_GT(Differing(part, local), 0u);

    // The server mended: the next drawing asks for what is missing and completes the map.
    ASSERT_TRUE((server.SetConfig(BlocksConfig()), true));
    std::filesystem::rename(kept, absent);
    c.ClearEvents();
    c.Call("RefreshDraw");
    auto start = c.EventsNamed("MapDataDownloadStart");
    ASSERT_EQ(start.size(), 1u);
    const std::int32_t again = start[0].args.at(0).i4();
    EXPECT_EQ(again, 2);
    ASSERT_TRUE(WaitCompletes(static_cast<std::size_t>(again)));
    EXPECT_EQ(Args(c.EventsNamed("MapDataDownloadComplete")), (std::vector<std::int32_t>{0, 0}));
    c.Repaint();
    EXPECT_EQ(Differing(c.Snapshot(), local), 0u);
}

// ---- The messages of the map data client, posted as its workers post them ----------------------

class QMV20DownloadMessageTest : public QMV20DownloadTest {
protected:
    // Posts one download message and handles it; the event statuses fired and the number of
    // paints it caused.
    struct Handled {
        std::vector<std::int32_t> statuses;
        std::size_t paints;
    };
    Handled Post(WPARAM result, LPARAM queued) {
        c.ClearEvents();
        EXPECT_TRUE(PostMessage(c.ControlWindow(), qmv20::WM_MAPDOWNLOAD, result, queued));
        c.Pump();
        return {Args(c.EventsNamed("MapDataDownloadComplete")), c.EventsNamed("RedrawComplete").size()};
    }
};

TEST_F(QMV20DownloadMessageTest, StatusesOfTheClientsResults) {
    ShowFromDataSet();
    struct Case {
        WPARAM result;
        std::int32_t status;
    };
    // Results the table does not name (a network failure, no memory, no body, a status of the
    // server's own, 1) are failures all the same.
    const Case cases[] = {{0, 0},    {1000, 0}, {1003, 1}, {4001, 3}, {4002, 2}, {4003, 4},
                          {3002, 5}, {3003, 5}, {4005, 5}, {1, 5},    {999999, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        EXPECT_EQ(Post(k.result, 3).statuses, std::vector<std::int32_t>{k.status});
    }
    // Without the events switched on nothing is fired, and a success still redraws.
    c.Put("MapDataDownloadEnabled", Variant::Bool(false));
    const Handled h = Post(0, 2);
    EXPECT_TRUE(h.statuses.empty());
    EXPECT_EQ(h.paints, 1u);
}

// Normal mode: every success redraws, failures only the last one.
TEST_F(QMV20DownloadMessageTest, NormalModeRedrawsAfterEverySuccessAndTheLastFailure) {
    ShowFromDataSet();
    ASSERT_EQ(c.Get("MapDownloadData").i4(), 0);
    struct Step {
        WPARAM result;
        LPARAM queued;
        std::size_t paints;
    };
    const Step steps[] = {{0, 5, 1}, {1003, 4, 0}, {1000, 3, 1}, {3002, 2, 0},
                          {0, 1, 1}, {4001, 0, 1}, {0, 0, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.result << " " << s.queued);
        EXPECT_EQ(Post(s.result, s.queued).paints, s.paints);
    }
}

// Split mode on a manual clock: a redraw at once when the queue is empty or a multiple of 16,
// else at most once per 2,500 ms; failures wait for the empty queue. The tick count wraps at
// 2^32 in the middle of it.
TEST_F(QMV20DownloadMessageTest, SplitModePacesTheRedraws) {
    ManualClock clock(0xFFFFF000ull);  // 4,096 ms before the tick count wraps
    ShowFromDataSet();
    c.Put("MapDownloadData", Variant::I4(1));
    ASSERT_EQ(c.Get("MapDownloadData").i4(), 1);
    struct Step {
        std::uint64_t advance;  // ms before the message
        WPARAM result;
        LPARAM queued;
        std::size_t paints;
    };
    const Step steps[] = {
        {2500, 0, 40, 1},   // no redraw yet
        {1000, 0, 33, 0},   // within 2,500 ms of the last redraw
        {500, 0, 32, 1},    // a multiple of 16
        {1000, 0, 31, 0},   // 1,000 ms since (across the wrap)
        {1499, 0, 30, 0},   // 2,499 ms since
        {1, 0, 29, 1},      // 2,500 ms since
        {1000, 1003, 28, 0},  // a failure with requests left
        {0, 0, 17, 0},      // 1,000 ms since the last redraw
        {0, 0, 16, 1},
        {0, 1003, 0, 1},    // the last one failed: the map is drawn with what came
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.result << " " << s.queued);
        clock.Advance(s.advance);
        EXPECT_EQ(Post(s.result, s.queued).paints, s.paints);
    }
    // A failure keeps the time of the last redraw; a success that empties the queue sets it
    // back to 0, so that the next message redraws (the tick count is past 2,500 again).
    clock.Advance(10);
    EXPECT_EQ(Post(0, 7).paints, 0u);
    EXPECT_EQ(Post(0, 0).paints, 1u);
    clock.Advance(10);
    EXPECT_EQ(Post(0, 7).paints, 1u);
}

// ---- Settings --------------------------------------------------------------------------------

// Each server setting in user mode reaches the engine and the getter; in design mode nothing
// changes, the saved set included. The passwords are never answered nor saved.
// A map drag and a click that recentres, each ending where the map data are not there yet, ask
// the server for them.
TEST_F(QMV20DownloadTest, ADragOrARecentreOntoMissingDataStartsADownload) {
    ASSERT_TRUE(server.Start(BlocksConfig()));
    ShowFromDataSet();
    ASSERT_NO_FATAL_FAILURE(UseServer());
    // Smooth scrolling: the map dragged by most of the window, far from the sample's meshes.
    c.Put("MapScroll", Variant::I4(1));
    ASSERT_TRUE(c.Mouse(WM_LBUTTONDOWN, 380, 280, MK_LBUTTON));
    ASSERT_TRUE(c.MoveMouse(200, 150, MK_LBUTTON));
    ASSERT_TRUE(c.MoveMouse(20, 20, MK_LBUTTON));
    c.ClearEvents();
    ASSERT_TRUE(c.Mouse(WM_LBUTTONUP, 20, 20));
    EXPECT_EQ(c.EventsNamed("MapDataDownloadStart").size(), 1u);
    // Click scrolling: the click's point becomes the centre, further out again.
    c.Put("MapScroll", Variant::I4(2));
    c.ClearEvents();
    ASSERT_TRUE(c.Click(390, 290));
    EXPECT_EQ(c.EventsNamed("MapDataDownloadStart").size(), 1u);
    // Without the download events the same moves start the download silently.
    c.Put("MapDataDownloadEnabled", Variant::Bool(false));
    c.ClearEvents();
    ASSERT_TRUE(c.Click(390, 290));
    EXPECT_TRUE(c.EventsNamed("MapDataDownloadStart").empty());
    // Nothing is left queued for the tests after this one.
    EXPECT_TRUE(c.PumpUntil([&] { return !ctrl->DownloadActive(); }, 30000));
}

// A control saved with its map data from the server takes them from the server again when its
// window is made in user mode; in design mode the saved switch stays the control's alone.
TEST_F(QMV20DownloadTest, ASavedServerSwitchReachesTheEngineInUserMode) {
    ASSERT_TRUE(server.Start(BlocksConfig()));
    ShowFromDataSet();
    ASSERT_NO_FATAL_FAILURE(UseServer());
    const std::string text = c.SaveBagText();
    c.Close();
    ASSERT_EQ(OVMapGetServerUsed(), 0);
    for (bool userMode : {false, true}) {
        SCOPED_TRACE(userMode);
        TestContainer again;
        auto* ctrl2 = new CQMV20Ctrl;
        ASSERT_EQ(again.Attach(ctrl2->Unknown()), S_OK);
        ctrl2->Unknown()->Release();
        again.SetUserMode(userMode);
        ASSERT_EQ(again.LoadBag(text), S_OK);
        ASSERT_EQ(again.Show(400, 300), S_OK);
        EXPECT_EQ(OVMapGetServerUsed(), userMode ? 1 : 0);
        EXPECT_TRUE(again.Get("MapServerUsed").boolVal());
        EXPECT_EQ(again.Get("MapServerURL").bstr().ToCp932().value_or("?"), server.BaseUrl() + "/map");
        if (userMode) {
            // Switched off and on again as the host sets it.
            again.Put("MapServerUsed", Variant::Bool(false));
            EXPECT_EQ(OVMapGetServerUsed(), 0);
            again.Put("MapServerUsed", Variant::Bool(true));
            EXPECT_EQ(OVMapGetServerUsed(), 1);
        }
        again.Close();
    }
}

TEST_F(QMV20DownloadTest, ServerSettingsInUserAndDesignMode) {
    ShowFromDataSet();
    struct Text {
        const char* name;
        std::string value;
    };
    const Text texts[] = {{"MapProxyName", "127.0.0.1:3128"},
                          {"MapServerUserID", "mapuser"},
                          {"TrfServerURL", "https://127.0.0.1:1/trf"},
                          {"TrfProxyName", "127.0.0.1:8080"},
                          {"TrfServerUserID", "trfuser"},
                          {"MapServerURL", "https://127.0.0.1:1/map"}};
    const char* switches[] = {"MapProxyNameUsed", "TrfProxyNameUsed", "TrfServerUsed"};

    // Design mode: ignored, and not saved either.
    c.SetUserMode(false);
    for (const Text& t : texts) c.Put(t.name, Variant::Text(t.value));
    for (const char* s : switches) c.Put(s, Variant::Bool(true));
    c.Put("MapServerUsed", Variant::Bool(true));
    c.Put("MapServerPassword", Variant::Text("secret-map"));
    for (const Text& t : texts) EXPECT_EQ(c.Get(t.name).bstr().ToCp932().value_or("?"), "") << t.name;
    for (const char* s : switches) EXPECT_FALSE(c.Get(s).boolVal()) << s;
    EXPECT_FALSE(c.Get("MapServerUsed").boolVal());
    EXPECT_EQ(OVMapGetServerUsed(), 0);
    PropertyBag saved;
    ASSERT_EQ(c.SaveBag(&saved), S_OK);
    ASSERT_NE(saved.Find("MapServerURL"), nullptr);
    EXPECT_EQ(std::get<std::string>(*saved.Find("MapServerURL")), "");

    // User mode: taken.
    c.SetUserMode(true);
    for (const Text& t : texts) c.Put(t.name, Variant::Text(t.value));
    for (const char* s : switches) c.Put(s, Variant::Bool(true));
    c.Put("MapServerPassword", Variant::Text("secret-map"));
    c.Put("TrfServerPassword", Variant::Text("secret-trf"));
    for (const Text& t : texts) EXPECT_EQ(c.Get(t.name).bstr().ToCp932().value_or("?"), t.value) << t.name;
    for (const char* s : switches) EXPECT_TRUE(c.Get(s).boolVal()) << s;
    EXPECT_EQ(c.Get("MapServerPassword").bstr().ToCp932().value_or("?"), "");
    EXPECT_EQ(c.Get("TrfServerPassword").bstr().ToCp932().value_or("?"), "");
    EXPECT_TRUE(c.IsDirty());
    const std::string text = c.SaveBagText();
    EXPECT_NE(text.find("mapuser"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);

    // Switching the server off gives the engine its data path again: the CD-ROM draws.
    c.Put("MapServerUsed", Variant::Bool(true));
    EXPECT_EQ(OVMapGetServerUsed(), 1);
    c.Put("MapServerUsed", Variant::Bool(false));
    EXPECT_EQ(OVMapGetServerUsed(), 0);
    c.Call("RefreshDraw");
    EXPECT_TRUE(c.EventsNamed("MapDataDownloadStart").empty());
}

TEST_F(QMV20DownloadTest, DownloadKindCacheAndFolder) {
    // A new control's download folder lies in the user's cache folder.
    CQMV20Ctrl* fresh = Place();
    ASSERT_EQ(c.InitNew(), S_OK);
    EXPECT_EQ(c.Get("MapDownloadDir").bstr().ToCp932().value_or("?"),
              (dir / "cache" / "orvandel" / "download").string());
    (void)fresh;
    c.Close();

    ShowFromDataSet();
    // The kind: 0 and 1 taken, anything else refused and the last one kept.
    c.Put("MapDownloadData", Variant::I4(1));
    EXPECT_EQ(c.Get("MapDownloadData").i4(), 1);
    c.Put("MapDownloadData", Variant::I4(2));
    EXPECT_EQ(c.Get("MapDownloadData").i4(), 1);
    c.Put("MapDownloadData", Variant::I4(0));
    EXPECT_EQ(c.Get("MapDownloadData").i4(), 0);

    // The download folder and the cache switch.
    const std::string folder = (dir / "downloads").string();
    std::filesystem::create_directories(folder);
    c.Put("MapDownloadDir", Variant::Text(folder));
    EXPECT_EQ(c.Get("MapDownloadDir").bstr().ToCp932().value_or("?"), folder);
    c.Put("MapDataCacheUsed", Variant::Bool(true));
    EXPECT_TRUE(c.Get("MapDataCacheUsed").boolVal());

    // Without the cache the version check has nothing to check.
    c.Put("MapDataCacheUsed", Variant::Bool(false));
    EXPECT_TRUE(c.Call("CheckMapDataVersion").boolVal());
    EXPECT_TRUE(c.Call("StopMapDownload").boolVal());
}

}  // namespace
