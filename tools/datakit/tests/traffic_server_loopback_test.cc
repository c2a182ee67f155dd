// The traffic server's answers served by the loopback HTTPS server and fetched by the traffic
// client: the time, the blocks of the served meshes exactly as written, a failure status for the
// others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "datakit/traffic_block.h"
#include "https_test_server.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "platform/win.h"
#include "trf_srvr.h"

namespace {

using namespace datakit;

constexpr plat::UINT kTimeMessage = 0x1404;
constexpr plat::UINT kDataMessage = 0x1405;

// The key of a secondary mesh's traffic block: row in bits 20 and up, column in bits 4..15.
MeshCode Code(std::int32_t column, std::int32_t row) {
    return (static_cast<std::uint32_t>(row) << 20) |
           ((static_cast<std::uint32_t>(column) << 4) & 0xFFF0u);
}

plat::LRESULT Proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
    return plat::DefWindowProc(h, m, w, l);
}

// The results of `count` messages, -2 for each that did not come.
std::vector<int> Results(plat::HWND window, plat::UINT message, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        plat::MSG msg{};
        out.push_back(plat::GetMessageTimeout(&msg, window, message, message, 20000) == 1
                          ? static_cast<int>(msg.wParam)
                          : -2);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A copy of the block the client holds for a mesh, or nullopt.
std::optional<Bytes> Cached(std::int32_t column, std::int32_t row) {
    void* data = nullptr;
    int length = 0;
    if (!OVTrfSrvrGetCacheData(kTrfDataKind, Code(column, row), kTrfDataType, &data, &length))
        return std::nullopt;
    const auto* p = static_cast<const std::uint8_t*>(data);
    Bytes out(p, p + length);
    OVTrfSrvrFreeData(data);
    return out;
}

// The client as a fresh load finds it (empty cache, address from the registry) and the registry
// folder of the test; both come back as they were when the test ends.
class ClientScope {
public:
    explicit ClientScope(const std::string& registry) {
        const char* before = std::getenv("ORVANDEL_REGISTRY");
        if (before) registryBefore_ = before;
        setenv("ORVANDEL_REGISTRY", registry.c_str(), 1);
        EXPECT_TRUE(TrfSrvrLibraryReload());
    }
    ~ClientScope() {
        EXPECT_TRUE(TrfSrvrLibraryReload());
        plat::UnregisterClass("TrafficServerLoopback");
        if (registryBefore_) {
            setenv("ORVANDEL_REGISTRY", registryBefore_->c_str(), 1);
        } else {
            unsetenv("ORVANDEL_REGISTRY");
        }
    }

private:
    std::optional<std::string> registryBefore_;
};

TEST(TrafficServerLoopback, ClientFetchesTheTimeAndTheBlocksAsWritten) {
    ovtest::HttpsTestServer server;
    ClientScope scope(server.dir() + "/registry");

    TrafficBlockDesc tokyo;
    TrafficParking park;
    park.kind = 2;
    park.point = {512, 256};
    park.name = "P1";
    tokyo.parking.emplace().groups.push_back(
        TrafficGroup<TrafficParking>{TrafficBase::ofMesh(1118, 1508), {park}});
    TrafficJam jam{1, 0, true, {{0, 0}, {511, 511}}};
    tokyo.congestion.emplace().groups.push_back(
        TrafficGroup<TrafficJam>{TrafficBase::ofMesh(1118, 1508), {jam}});
    const std::vector<TrafficServedMesh> meshes = {{1118, 1508, tokyo}, {1119, 1508, {}}};
    ASSERT_TRUE(server.Start(trafficServerConfigJson(meshes, "09:05", "/trf")));
    ASSERT_EQ(OVTrfSrvrSetURL((server.BaseUrl() + "/trf").c_str()), 1);

    plat::WNDCLASS wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "TrafficServerLoopback";
    plat::RegisterClass(wc);
    plat::HWND window =
        plat::CreateWindow("TrafficServerLoopback", "", 0, 0, 0, 10, 10, nullptr, nullptr);

    ASSERT_EQ(OVTrfSrvrTimeDownload(window, kTimeMessage), 1);
    EXPECT_EQ(Results(window, kTimeMessage, 1), std::vector<int>{0});
    int time = -1;
    ASSERT_EQ(OVTrfSrvrGetTime(&time), 1);
    EXPECT_EQ(time, 905);

    // Three meshes in a row: two served (one with an empty block), one not.
    MeshRange range{1117, 1508, 1119, 1508};
    ASSERT_EQ(OVTrfSrvrDataDownload(window, kDataMessage, &range, 0), 3);
    EXPECT_EQ(Results(window, kDataMessage, 3), (std::vector<int>{0, 0, 1003}));
    EXPECT_EQ(Cached(1118, 1508), writeTrafficBlock(tokyo));
    EXPECT_EQ(Cached(1119, 1508), Bytes(20, 0));
    EXPECT_EQ(Cached(1117, 1508), std::nullopt);
    EXPECT_EQ(server.CountRequests("mesh=533946"), 1);
    EXPECT_EQ(server.CountRequests("mesh=533947"), 1);
    EXPECT_EQ(server.CountRequests("mesh=533945"), 1);

    plat::DestroyWindow(window);
}

}  // namespace
