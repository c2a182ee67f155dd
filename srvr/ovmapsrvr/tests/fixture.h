// Shared test set-up of the map data client: a private registry, a loopback map data server
// serving block files, windows that receive the download messages.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "https_test_server.h"
#include "map_srvr.h"
#include "message_windows.h"
#include "ovmapsrvr/ovmapsrvr.h"

inline constexpr plat::UINT kDownloadMessage = 0x1403;

using srvrtest::PostedMessage;

class MapSrvrFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server: blocks for RCM=40 from blocksDir(), and the extra routes (JSON objects).
    void StartServer(const std::vector<std::string>& routes = {});
    // Starts the server and gives the client its address.
    void StartServerAndClient(const std::vector<std::string>& routes = {});
    std::string BaseUrl() const { return server.BaseUrl() + "/map"; }

    // Serves a block under the name the client asks for.
    void ServeBlock(MapDataKind kind, MeshCode code, int sub, const std::string& bytes);
    // A block of `size` bytes whose bytes depend on the key.
    static std::string BlockBytes(MapDataKind kind, MeshCode code, int sub, std::size_t size = 100);

    plat::HWND MakeWindow();
    // The download messages posted to `window`, waiting until `count` arrived or the time ran out.
    std::vector<PostedMessage> WaitMessages(plat::HWND window, std::size_t count, std::uint32_t timeoutMs = 20000);

    // The queue as (kind, code, sub, window) entries, newest first.
    std::vector<SrvrQueueEntry> Queue();

    // A copy of a cached block, or "<none>".
    std::string Cached(MapDataKind kind, MeshCode code, int sub);

    std::string blocksDir() const { return server.dir() + "/blocks"; }
    std::string cacheDir() const { return server.dir() + "/cache"; }

    ovtest::HttpsTestServer server;
    std::vector<plat::HWND> windows;
    std::optional<std::string> registryBefore;  // ORVANDEL_REGISTRY before the test
};

// The mesh code of a 0x10021 position as the server protocol packs it.
inline MeshCode Code21(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(y) << 16) ^ (static_cast<std::uint32_t>(x) & 0xFFFFu);
}
