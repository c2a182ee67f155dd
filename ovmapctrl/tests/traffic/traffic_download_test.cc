// The traffic of a map's view end to end: the map asks the loopback traffic server for the time
// and for the secondary meshes under its drawing surface, the messages arrive, and the blocks
// land in the engine's traffic cache as the server sent them.
#include <algorithm>
#include <set>
#include <string>

#include "../../../geodata/tests/volume_fixture.h"
#include "../map_host.h"
#include "ovmapctrl/traffic.h"
#include "traffic_fixture.h"

namespace {

using namespace trftest;

// The value of the query parameter `name` in a request target, or "".
std::string Param(const std::string& target, const std::string& name) {
    const std::string key = name + "=";
    std::size_t at = target.find("?" + key);
    if (at == std::string::npos) at = target.find("&" + key);
    if (at == std::string::npos) return "";
    at += key.size() + 1;
    return target.substr(at, target.find('&', at) - at);
}

class TrafficDownloadTest : public TrafficFixture {
protected:
    void TearDown() override {
        if (id > 0) OVMapDeleteLayer(id);
        if (host) plat::DestroyWindow(host);
        TrafficFixture::TearDown();
    }
    plat::HWND host = nullptr;
    int id = 0;
};

TEST_F(TrafficDownloadTest, AMapAsksForItsViewAndTheBlocksArriveUnchanged) {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    EXPECT_EQ(OVTrfSetUserID("traffic"), 8);
    EXPECT_EQ(OVTrfSetPassword("tpw"), 4);
    EXPECT_EQ(OVTrfSetProxyNameUsed(0), 1);
    // Blocks for the meshes around Tokyo station.
    for (int dr = -6; dr <= 6; ++dr)
        for (int dc = -6; dc <= 6; ++dc) {
            const MeshPosition p{kTokyoMesh.column + dc, kTokyoMesh.row + dr};
            Serve(p, BlockBytes(p, 200 + 10 * (dc + 6) + dr + 6));
        }

    host = maphost::OpenPlainHost("TrafficDownloadHost", 320, 240);
    ASSERT_NE(host, nullptr);
    id = OVMapSetWindow(host);
    ASSERT_GT(id, 0);
    volfix::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(maphost::UseSampleAtTokyoStation(MapCurrentInstance(), dir.path()));
    OVMapSetScaleEx(id, 50000);
    ASSERT_EQ(OVMapGetScaleEx(id), 50000);

    ASSERT_EQ(OVTrfGetTimeInfomation(id, messages, kTimeMessage), 1);
    ASSERT_EQ(Wait(kTimeMessage), 0);
    int time = 0;
    ASSERT_EQ(OVTrfSrvrGetTime(&time), 1);
    EXPECT_EQ(time, 1435);

    const int queued = OVTrfGetDataInfomation(id, messages, kDataMessage);
    ASSERT_GT(queued, 1);  // the surface reaches past the mesh of its centre
    for (int i = 0; i < queued; ++i) ASSERT_EQ(Wait(kDataMessage), 0) << i;

    std::set<std::string> asked;
    for (const auto& r : server.Requests()) {
        const std::string target = r.target();
        if (Param(target, "RCM") != "50") continue;
        asked.insert(Param(target, "mesh"));
        EXPECT_TRUE(r.HasHeaderLine("Authorization: Basic dHJhZmZpYzp0cHc="));  // "traffic:tpw"
    }
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(queued));
    // The view's own mesh is among them, and the meshes asked for form the rectangle around it.
    EXPECT_EQ(asked.count(Regional(kTokyoMesh)), 1u);
    int found = 0;
    int left = 99, right = -99, top = 99, bottom = -99;
    for (int dr = -6; dr <= 6; ++dr)
        for (int dc = -6; dc <= 6; ++dc) {
            const MeshPosition p{kTokyoMesh.column + dc, kTokyoMesh.row + dr};
            const Fetched f = Fetch(p);
            if (asked.count(Regional(p))) {
                ++found;
                left = std::min(left, dc);
                right = std::max(right, dc);
                top = std::min(top, dr);
                bottom = std::max(bottom, dr);
                EXPECT_EQ(f.state, kTrafficSlotLoaded) << dc << "," << dr;
                EXPECT_EQ(f.bytes, BlockBytes(p, 200 + 10 * (dc + 6) + dr + 6)) << dc << "," << dr;
            } else {
                EXPECT_EQ(f.state, kTrafficSlotNotCached) << dc << "," << dr;
            }
        }
    EXPECT_EQ(found, queued) << queued;
    EXPECT_EQ((right - left + 1) * (bottom - top + 1), found);
    EXPECT_TRUE(left < 0 || right > 0 || top < 0 || bottom > 0);

    // A second request marks the engine's copies stale; nothing is fetched again, since the client
    // holds every mesh for this traffic time.
    const int before = server.CountRequests("RCM=50");
    EXPECT_EQ(OVTrfGetDataInfomation(id, messages, kDataMessage), 0);
    EXPECT_EQ(server.CountRequests("RCM=50"), before);
    const Fetched again = Fetch(kTokyoMesh);
    EXPECT_EQ(again.state, kTrafficSlotLoaded);
    EXPECT_EQ(again.bytes, BlockBytes(kTokyoMesh, 200 + 60 + 6));
}

}  // namespace
