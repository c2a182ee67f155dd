// A map view whose data come from the map data server, end to end: the first drawing finds
// every mesh missing and starts their download; the host redraws as the blocks arrive (as the
// map view control does), and the map is then drawn from the server's blocks pixel for pixel as
// the same data set reads from a CD-ROM. A second view of the area is served from the client's
// cache without a further request. Both kind sets: packed standard meshes and raw quarter
// meshes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datakit/map_data_set.h"
#include "datakit/mesh_sample.h"
#include "geodata/coords.h"
#include "../../src/data/mesh_cache.h"
#include "https_test_server.h"
#include "../map_host.h"
#include "ovmapctrl/map.h"
#include "ovmapctrl/server.h"
#include "ovmapctrl/source.h"
#include "ovmapctrl/style.h"
#include "platform/win.h"

namespace {

namespace dk = datakit;

constexpr plat::UINT kDownloadMessage = 0x1403;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A view whose meshes, with the margins collected and downloaded around the window, are sample
// meshes of one kind.
struct ViewCase {
    const char* name;
    int dataKind;     // the server's kind set
    int step;
    int roadMapType;
    AbsolutePoint centre;
    std::uint32_t kind;  // the kind drawn
    std::size_t blocks;  // sample meshes of that kind
};

using maphost::kTokyoStation;

const ViewCase kViews[] = {
    // 1:12,500 from level 4: the four level-4 meshes, about 650 x 530 pixels each.
    {"Level4", 0, 10, 0, kTokyoStation, 0x10013, 4},
    // 1:1,000 from level 4 (road map type 2): the quarter mesh around the station, about
    // 2,000 x 1,650 pixels.
    {"Level4Quarter", 1, 16, 2, kTokyoStation, 0x10113, 1},
    // 1:2,500 from level 5: the middle of the level-5 mesh (17890, 24130), about 1,000 x 830
    // pixels.
    {"Level5", 0, 13, 0, {17890 * 10240 + 5120, 24130 * 10240 + 5120}, 0x10021, 1},
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// What the host windows saw: the download messages and the result of every paint.
struct HostLog {
    std::vector<std::pair<plat::WPARAM, plat::LPARAM>> downloads;
    std::vector<int> paintResults;
};
HostLog g_host;

// The map view control's part: a finished block asks for a full redraw at the next paint, and
// the paint draws what is pending.
plat::LRESULT HostProc(plat::HWND h, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    const int id = static_cast<int>(plat::GetWindowLongPtr(h, plat::GWLP_USERDATA));
    if (msg == kDownloadMessage) {
        g_host.downloads.push_back({wp, lp});
        OVMapUpdate(id, 0);
        return 0;
    }
    if (msg == plat::WM_PAINT) {
        plat::PAINTSTRUCT ps{};
        plat::Dc* dc = plat::BeginPaint(h, &ps);
        OVMapDraw(id, dc);
        g_host.paintResults.push_back(OVMapGetResult());
        plat::EndPaint(h, &ps);
        return 0;
    }
    return plat::DefWindowProc(h, msg, wp, lp);
}

using Picture = std::vector<std::uint32_t>;

Picture WindowPicture(plat::HWND window) {
    Picture px;
    int w = 0, h = 0;
    EXPECT_TRUE(maphost::WindowPixels(window, &px, &w, &h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    return px;
}

std::set<std::uint32_t> Colours(const Picture& p) { return {p.begin(), p.end()}; }

// True when the picture is one fill all over: a colour or an 8 x 8 pattern repeated.
bool IsOneFill(const Picture& p) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (p[std::size_t(y) * kWidth + x] != p[std::size_t(y % 8) * kWidth + x % 8]) return false;
        }
    }
    return true;
}

// The number of pixels in which two pictures differ.
int Differences(const Picture& a, const Picture& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
}

// The block file name the test server serves for a request's type, code and num.
std::string BlockName(std::uint32_t kind, std::uint32_t code, int sub) {
    char name[32];
    std::snprintf(name, sizeof name, "%08x_%08x_%02d", kind, code, sub);
    return name;
}

class MapServerDrawTest : public ::testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        g_host = HostLog{};
        const std::string dir = server.dir();
        fs::create_directories(dir + "/cd");
        fs::create_directories(dir + "/blocks");
        setenv("ORVANDEL_REGISTRY", (dir + "/registry").c_str(), 1);
        setenv("ORVANDEL_DRIVES", ("Q=" + dir + "/cd:cdrom").c_str(), 1);

        // One data set, twice: as a CD-ROM and as the server's blocks (a 24-byte header, then
        // the mesh data, packed except for the quarter kinds).
        dk::writeDataSet(dk::sampleDataSet(), dir + "/cd");
        for (const auto& m : dk::sampleMeshes()) {
            dk::StdBlock b;
            b.kind = m.block.kind;
            b.code = m.block.code;
            b.sub = m.block.sub;
            b.data = dk::writeMeshBlock(m.block);
            b.form = (b.kind & 0x100) != 0 ? dk::StdForm::Raw : dk::StdForm::Lzw;
            b.header = {0x5A5A0001, b.kind, b.code, std::uint32_t(b.sub), 0xFFFFFFFF, 0x12345678};
            const dk::Bytes file = dk::buildStdFile(b);
            ASSERT_TRUE(ovtest::WriteWholeFile(dir + "/blocks/" + BlockName(b.kind, b.code, b.sub),
                                               std::string(file.begin(), file.end())));
            if (b.kind == GetParam().kind) viewBlocks.insert(BlockName(b.kind, b.code, b.sub));
        }
        ASSERT_EQ(viewBlocks.size(), GetParam().blocks);
        ASSERT_TRUE(server.Start("{\"blocks\": {\"match\": {\"RCM\": \"40\"}, \"dir\": " +
                                 ovtest::JsonString(dir + "/blocks") + "}}"));

        plat::WNDCLASS wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "ServerDrawHost";
        plat::RegisterClass(wc);

        AbsolutePoint centre = GetParam().centre;
        LatLongDms dms{};
        AbsToLatLong(&dms, &centre);
        BearingFormat(&dms, lon, lat);
    }

    // A host window with a map whose view is the test's; the map id, 0 on failure.
    int OpenMap(plat::HWND* window) {
        *window = plat::CreateWindow("ServerDrawHost", "", plat::WS_VISIBLE, 0, 0, kWidth, kHeight,
                                     nullptr, nullptr);
        if (*window == nullptr) return 0;
        const int id = OVMapSetWindow(*window);
        if (id <= 0) return 0;
        plat::SetWindowLongPtr(*window, plat::GWLP_USERDATA, id);
        OVMapSetDirVisible(id, 0);
        OVMapSetScaleVisible(id, 0);
        OVMapSetScale(id, GetParam().step);
        OVMapSetCenter(id, lon, lat);
        OVMapSetRoadMapType(id, GetParam().roadMapType);  // draws with the present source
        OVMapGetResult();  // the setters may leave a code
        return id;
    }

    // The block names that the server was asked for, one entry per request.
    std::multiset<std::string> RequestedBlocks() const {
        std::multiset<std::string> out;
        for (const auto& r : server.Requests()) {
            const std::string t = r.target();
            const auto type = t.find("&type="), code = t.find("&code="), num = t.find("&num=");
            if (type == std::string::npos || code == std::string::npos || num == std::string::npos) {
                out.insert("<bad request " + t + ">");
                continue;
            }
            out.insert(t.substr(type + 6, 8) + "_" + t.substr(code + 6, 8) + "_" + t.substr(num + 5, 2));
        }
        return out;
    }

    ovtest::HttpsTestServer server;
    std::set<std::string> viewBlocks;  // the block names of the sample meshes of the view's kind
    char lon[16] = {};
    char lat[16] = {};
};

TEST_P(MapServerDrawTest, ServerMapDrawsAfterItsBlocksArriveAsFromTheDataSet) {
    plat::HWND window = nullptr;
    const int id = OpenMap(&window);
    ASSERT_GT(id, 0);
    // The server's kind set is taken while the server is the source and stays when the source
    // changes, so the CD-ROM is read with it too.
    ASSERT_EQ(OVMapSetServerUsed(id, 1), 1);
    ASSERT_EQ(OVMapSetDataKind(GetParam().dataKind), 1);
    ASSERT_EQ(OVMapSetServerUsed(id, 0), 1);

    // The reference: the view drawn from the data set on the CD-ROM.
    ASSERT_EQ(OVMapSetPath("Q:"), 1);
    ASSERT_EQ(OVMapRefresh(id), 1) << OVMapGetResult();
    int base = 0, level5 = 0;
    ASSERT_EQ(OVMapGetUsedDataKind(id, &base, &level5), 1);
    const bool level5Kind = (GetParam().kind & 0xFF) == 0x21;
    ASSERT_EQ(std::make_pair(base, level5), std::make_pair(level5Kind ? 0 : 1, level5Kind ? 1 : 0));
    const Picture local = WindowPicture(window);
    ASSERT_GE(Colours(local).size(), 6u) << "the sample draws more than a fill";

    // The server becomes the source: nothing is cached yet, so every mesh is missing and the
    // picture is the no-data fill alone (a colour, or a pattern at level 5).
    ASSERT_EQ(OVMapSetServerURL((server.BaseUrl() + "/map").c_str()), 1);
    ASSERT_EQ(OVMapSetServerUsed(id, 1), 1);
    EXPECT_EQ(OVMapRefresh(id), 0);
    EXPECT_EQ(OVMapGetResult(), 1004);
    const Picture missing = WindowPicture(window);
    EXPECT_TRUE(IsOneFill(missing));
    EXPECT_GT(Differences(missing, local), kWidth * kHeight / 2);
    EXPECT_TRUE(server.Requests().empty());

    // The download of the view: exactly its meshes, each announced by a message; the host
    // redraws on each and the last paint draws the whole view.
    const int queued = OVMapStartDownload(id, window, kDownloadMessage, 0);
    ASSERT_EQ(queued, static_cast<int>(GetParam().blocks));
    const bool done = plat::PumpMessagesUntil(
        [&] {
            plat::Rect r{};
            return g_host.downloads.size() >= std::size_t(queued) && !plat::GetUpdateRect(window, &r, false);
        },
        30000);
    ASSERT_TRUE(done) << g_host.downloads.size() << " of " << queued << " blocks announced";
    ASSERT_EQ(g_host.downloads.size(), GetParam().blocks);
    for (const auto& [result, left] : g_host.downloads) EXPECT_EQ(result, 0u) << left;
    EXPECT_EQ(g_host.downloads.back().second, 0);
    ASSERT_FALSE(g_host.paintResults.empty());
    EXPECT_EQ(g_host.paintResults.back(), 0);  // no missing data left

    const Picture fromServer = WindowPicture(window);
    EXPECT_EQ(Differences(fromServer, local), 0);
    EXPECT_EQ(OVMapRefresh(id), 1);
    EXPECT_EQ(Differences(WindowPicture(window), local), 0);

    // One request per block, each for one of the view's meshes.
    const std::multiset<std::string> requested = RequestedBlocks();
    EXPECT_EQ(requested, std::multiset<std::string>(viewBlocks.begin(), viewBlocks.end()));

    // A second map of the same area, drawn after the source was switched again (which empties
    // the engine's mesh cache): its blocks are read again, out of the client's cache, and
    // nothing is downloaded again.
    plat::HWND second = nullptr;
    const int id2 = OpenMap(&second);
    ASSERT_GT(id2, 0);
    ASSERT_EQ(OVMapSetServerUsed(id2, 1), 1);
    const std::uint64_t loads = MeshCacheLoadCount();
    EXPECT_EQ(OVMapRefresh(id2), 1) << OVMapGetResult();
    EXPECT_EQ(MeshCacheLoadCount() - loads, GetParam().blocks);
    EXPECT_EQ(Differences(WindowPicture(second), local), 0);
    EXPECT_EQ(OVMapStartDownload(id2, second, kDownloadMessage, 0), 0);
    EXPECT_FALSE(plat::PumpMessagesUntil([&] { return g_host.downloads.size() > GetParam().blocks; }, 300));
    EXPECT_EQ(RequestedBlocks(), requested);

    plat::DestroyWindow(second);
    plat::DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(KindSets, MapServerDrawTest, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
