// The map data server as the engine's source: blocks from the map data client's cache unpacked
// into mesh cache slots, and the server settings handed to the client.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "datakit/lzw.h"
#include "https_test_server.h"
#include "../../src/data/map_server_source.h"
#include "../../src/data/map_source.h"
#include "../../src/data/mesh_cache.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/server.h"
#include "ovmapctrl/traffic.h"
#include "ovmapsrvr/ovmapsrvr.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "platform/win.h"

namespace {

using ovtest::JsonString;

constexpr plat::UINT kMessage = 0x1403;

plat::LRESULT Proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
    return plat::DefWindowProc(h, m, w, l);
}

// A server block: a 24-byte header that nobody reads, then the payload.
std::string ServerBlock(const std::string& payload) {
    std::string header(24, '\0');
    for (int i = 0; i < 24; ++i) header[i] = static_cast<char>(0xA0 + i);
    return header + payload;
}

std::string Lzw(const std::string& data) {
    datakit::Bytes b = datakit::lzwEncode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return std::string(b.begin(), b.end());
}

std::string Pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) % 13 + 'a');
    return s;
}

class MapServerSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ORVANDEL_REGISTRY", (server.dir() + "/registry").c_str(), 1);
        mkdir((server.dir() + "/blocks").c_str(), 0700);
        MeshCacheInit();
        plat::WNDCLASS wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "ServerSourceTest";
        plat::RegisterClass(wc);
        window = plat::CreateWindow("ServerSourceTest", "", 0, 0, 0, 10, 10, nullptr, nullptr);
    }
    void TearDown() override {
        DataApplyServerUsed(0);
        plat::DestroyWindow(window);
    }

    void StartServer(const std::string& routes = "") {
        ASSERT_TRUE(server.Start("{\"blocks\": {\"match\": {\"RCM\": \"40\"}, \"dir\": " +
                                 JsonString(server.dir() + "/blocks") + "}, \"routes\": [" + routes + "]}"));
    }

    void Serve(MapDataKind kind, MeshCode code, int sub, const std::string& bytes) {
        char name[64];
        std::snprintf(name, sizeof name, "/blocks/%08x_%08x_%02d", kind, code, sub);
        ASSERT_TRUE(ovtest::WriteWholeFile(server.dir() + name, bytes));
    }

    // Downloads one block through the client and returns the message's result.
    int Download(MapDataKind kind, std::int32_t column, std::int32_t row) {
        MeshRange r{column, row, column, row};
        if (OVMapSrvrStartDownload(window, kMessage, &r, kind, 0, 1) != 1) return -1;
        plat::MSG msg{};
        if (plat::GetMessageTimeout(&msg, window, kMessage, kMessage, 20000) != 1) return -2;
        return static_cast<int>(msg.wParam);
    }

    // The slot's status and, when loaded, its data.
    std::pair<int, std::string> Fetch(MapDataKind kind, MeshCode code, int sub) {
        int slot = MeshCacheFetch(kind, code, sub);
        if (slot == kMeshCacheNoSlot) return {0, "<no slot>"};
        MeshCacheSlot s;
        MeshCacheGetSlot(slot, &s);
        std::string data;
        const std::uint8_t* p = nullptr;
        std::uint32_t n = 0;
        if (s.status == kMeshSlotLoaded && MeshCacheLock(slot, &p, &n)) {
            data.assign(reinterpret_cast<const char*>(p), n);
            MeshCacheUnlock(slot);
        }
        MeshCacheRelease(slot, false);
        return {s.status, data};
    }

    void SettingsReachTheClientBody();

    ovtest::HttpsTestServer server;
    plat::HWND window = nullptr;
};

TEST_F(MapServerSourceTest, BlocksOfTheClientBecomeMeshData) {
    StartServer();
    ASSERT_EQ(OVMapSetServerURL((server.BaseUrl() + "/map").c_str()), 1);
    const std::string packed = Pattern(5000, 1);
    const std::string raw = Pattern(700, 2);
    // Kind 0x10021 at (3, 2): code (2 << 16) ^ 3. Kind 0x10121 at (7, 5): code of (1, 1), sub 13.
    Serve(0x10021, 0x00020003, 0, ServerBlock(Lzw(packed)));
    Serve(0x10121, 0x00010001, 13, ServerBlock(raw));
    // A stream whose first code refers to an entry that does not exist yet.
    Serve(0x10021, 0x00020004, 0, ServerBlock(std::string("\x10\x00\x00\x00\xFF\xFF", 6)));
    ASSERT_EQ(Download(0x10021, 3, 2), 0);
    ASSERT_EQ(Download(0x10121, 7, 5), 0);
    ASSERT_EQ(Download(0x10021, 4, 2), 0);

    DataApplyServerUsed(1);
    EXPECT_EQ(Fetch(0x10021, 0x00020003, 0), std::make_pair(1, packed));
    EXPECT_EQ(Fetch(0x10121, 0x00010001, 13), std::make_pair(1, raw));
    EXPECT_EQ(Fetch(0x10021, 0x00020004, 0).first, kMeshSlotFailed);
    // Not downloaded: missing, so that the host starts a download.
    EXPECT_EQ(Fetch(0x10021, 0x00020005, 0).first, kMeshSlotNotFound);
    EXPECT_EQ(Fetch(0x10121, 0x00010001, 12).first, kMeshSlotNotFound);
}

// Stopping the downloads stops the map data client until the library is unloaded, and the account
// and the disk cache stay with it: this test runs in a process of its own, so that the tests
// after it meet the client as a host that has just loaded it.
TEST_F(MapServerSourceTest, SettingsReachTheClient) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SettingsReachTheClientBody(); std::exit(HasFailure() ? 1 : 0),
                ::testing::ExitedWithCode(0), "");
}

void MapServerSourceTest::SettingsReachTheClientBody() {
    StartServer("{\"match\": {\"RCM\": \"41\"}, \"response\": {\"body\": \"2024.04\\r\\n\"}}");
    const std::string cache = server.dir() + "/cache";
    mkdir(cache.c_str(), 0700);
    EXPECT_EQ(OVMapSetServerURL((server.BaseUrl() + "/map").c_str()), 1);
    EXPECT_EQ(OVMapSetUserID("kaldo"), 6);
    EXPECT_EQ(OVMapSetPassword("pw"), 3);
    EXPECT_EQ(OVMapSetTimeout(30), 1);
    EXPECT_EQ(OVMapSetProxyNameUsed(0), 1);
    EXPECT_EQ(OVMapSetProxyName("127.0.0.1:9"), 1);
    EXPECT_EQ(OVMapSetCachePath(cache.c_str()), 1);
    EXPECT_EQ(OVMapSetCacheUsed(1), 1);

    const std::string block = ServerBlock(Lzw(Pattern(100, 3)));
    Serve(0x10021, 0x00000001, 0, block);
    ASSERT_EQ(Download(0x10021, 1, 0), 0);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].HasHeaderLine("Authorization: Basic a2FsZG86cHc="));
    EXPECT_EQ(ovtest::FileText(cache + "/00010021/00000000/0000000100.STD"), block);

    EXPECT_EQ(OVMapCheckVersion(), 1);
    EXPECT_EQ(ovtest::FileText(cache + "/ovmapver.inf"), "2024.04\r\n");

    EXPECT_EQ(OVMapStopDownload(), 1);
    EXPECT_EQ(Download(0x10021, 2, 0), 4002);
}

TEST_F(MapServerSourceTest, TrafficAccountReachesTheTrafficClient) {
    StartServer(
        "{\"match\": {\"RCM\": \"51\"}, \"response\": {\"headers\": [[\"GetVicsTime-Status\", \"0\"]], "
        "\"body\": \"14:35\"}}");
    ASSERT_EQ(OVTrfSrvrSetURL((server.BaseUrl() + "/trf").c_str()), 1);
    EXPECT_EQ(OVTrfSetUserID("traffic"), 8);
    EXPECT_EQ(OVTrfSetPassword(std::string(300, 'p').c_str()), 260);
    EXPECT_EQ(OVTrfSetPassword("tpw"), 4);
    // The map data client's account stays apart.
    EXPECT_EQ(OVMapSetUserID("kaldo"), 6);
    ASSERT_EQ(OVTrfSrvrTimeDownload(window, 0x1404), 1);
    plat::MSG msg{};
    ASSERT_EQ(plat::GetMessageTimeout(&msg, window, 0x1404, 0x1404, 20000), 1);
    EXPECT_EQ(msg.wParam, 0u);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].HasHeaderLine("Authorization: Basic dHJhZmZpYzp0cHc="));  // "traffic:tpw"
}

// The mesh positions of level `level` under the drawn area of map `id`, found through the
// exported conversion of window points into bearing texts.
MeshRange ViewRange(int id, std::int32_t level) {
    int w = 0, h = 0;
    OVMapGetFormSize(id, &w, &h);
    const int xs[2] = {0, w - 1};
    const int ys[2] = {0, h - 1};
    MeshRange r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int x : xs) {
        for (int y : ys) {
            char lon[16] = {}, lat[16] = {};
            OVMapWinToBearing(id, x, y, lon, lat);
            LatLongDms d{};
            BearingParse(&d, lon, lat);
            AbsolutePoint p{};
            LatLongToAbs(&p, &d);
            MeshPosition m{};
            MeshPositionFromAbs(&m, &p, level);
            r.firstColumn = std::min(r.firstColumn, m.column);
            r.firstRow = std::min(r.firstRow, m.row);
            r.lastColumn = std::max(r.lastColumn, m.column);
            r.lastRow = std::max(r.lastRow, m.row);
        }
    }
    return r;
}

TEST_F(MapServerSourceTest, StartDownloadQueuesTheViewFirstAndTheMarginAfter) {
    // Every block is missing; each answer takes a moment, so that the first requests show the
    // head of the queue.
    ASSERT_TRUE(server.Start("{\"blocks\": {\"match\": {\"RCM\": \"40\"}, \"delay\": 0.3, \"dir\": " +
                             JsonString(server.dir() + "/blocks") + "}}"));
    plat::HWND host = plat::CreateWindow("ServerSourceTest", "", plat::WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
    const int id = OVMapSetWindow(host);
    ASSERT_GT(id, 0);
    // Before the first drawing there is no view to take meshes from.
    ASSERT_EQ(OVMapSetServerURL((server.BaseUrl() + "/map").c_str()), 1);
    EXPECT_EQ(OVMapStartDownload(id, window, kMessage, 0), 0);
    EXPECT_EQ(OVMapStartDownload(id + 100, window, kMessage, 0), 0);
    ASSERT_EQ(OVMapSetDirEx(id, 0), 1);

    const int n = OVMapStartDownload(id, window, kMessage, 0);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        plat::MSG msg{};
        ASSERT_EQ(plat::GetMessageTimeout(&msg, window, kMessage, kMessage, 30000), 1);
        EXPECT_EQ(msg.wParam, 1003u);
    }
    auto log = server.Requests();
    ASSERT_EQ(static_cast<int>(log.size()), n);

    // Every request is of one kind, that of a data level; every block is asked for once.
    std::set<std::string> codes;
    std::string type;
    for (const auto& r : log) {
        const std::string t = r.target();
        const auto at = t.find("&type=");
        ASSERT_NE(at, std::string::npos);
        if (type.empty()) type = t.substr(at + 6, 8);
        EXPECT_EQ(t.substr(at + 6, 8), type);
        codes.insert(t.substr(t.find("&code=") + 6, 8));
    }
    EXPECT_EQ(static_cast<int>(codes.size()), n);
    const MapDataKind kind = static_cast<MapDataKind>(std::stoul(type, nullptr, 16));
    std::int32_t level = -1;
    for (std::int32_t l = 0; l < 6; ++l)
        if (MapDataLevelRow(l) != nullptr && static_cast<MapDataKind>(MapDataLevelRow(l)->kind) == kind) level = l;
    ASSERT_GE(level, 0);

    // The whole view is among them, and its blocks were asked for first.
    const MeshRange view = ViewRange(id, level);
    std::set<std::string> viewCodes;
    for (std::int32_t y = view.firstRow; y <= view.lastRow; ++y) {
        for (std::int32_t x = view.firstColumn; x <= view.lastColumn; ++x) {
            MeshPosition pos{x, y};
            MeshCode code = 0;
            std::int32_t sub = 0;
            ASSERT_TRUE(MeshCodeFromPosition(&pos, kind, &code, &sub));
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08x", code);
            viewCodes.insert(hex);
            EXPECT_EQ(codes.count(hex), 1u) << hex;
        }
    }
    EXPECT_GT(n, static_cast<int>(viewCodes.size()));  // the margin brings more
    const std::size_t head = std::min<std::size_t>(4, viewCodes.size());
    for (std::size_t i = 0; i < head; ++i) {
        const std::string t = log[i].target();
        EXPECT_EQ(viewCodes.count(t.substr(t.find("&code=") + 6, 8)), 1u) << t;
    }
    plat::DestroyWindow(host);
}

}  // namespace
