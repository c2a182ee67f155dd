// Shared test set-up of the traffic client: a private registry, a loopback traffic server that
// answers the time and serves mesh files, windows that receive the download messages.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "https_test_server.h"
#include "message_windows.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "trf_srvr.h"

inline constexpr plat::UINT kTimeMessage = 0x1404;
inline constexpr plat::UINT kDataMessage = 0x1405;

using srvrtest::PostedMessage;

// The secondary mesh of a position, counted in secondary meshes from the origin of the absolute
// coordinates (1/8 degree of longitude from 0 degrees, 5 minutes of latitude from 90 south).
inline MeshCode TrfCode(std::int32_t column, std::int32_t row) {
    return (static_cast<std::uint32_t>(row) << 20) | ((static_cast<std::uint32_t>(column) << 4) & 0xFFF0u);
}

// Around Tokyo Station: the mesh 533946 is at column 800 + 318, row 1080 + 428.
inline constexpr std::int32_t kTokyoColumn = 1118;
inline constexpr std::int32_t kTokyoRow = 1508;

// Sets the traffic time as a time answer would.
inline bool SetTime(const std::string& answer) {
    return TrfSrvrParseTime(TrfSrvr(), reinterpret_cast<const std::uint8_t*>(answer.data()),
                            static_cast<std::uint32_t>(answer.size()));
}

class TrfSrvrFixture : public ::testing::Test {
public:
    // The regional code of a mesh as the client sends it.
    static std::string Regional(MeshCode code);

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server: the time answer (status 0, body `timeAnswer`, delayed by
    // `timeDelay` seconds), mesh files from meshDir() for RCM=50 (status 1003 when missing),
    // and the extra routes (JSON objects) before them.
    void StartServer();
    // Starts the server and gives the client its address.
    void StartServerAndClient();
    // Writes the configuration again after a change of the members below.
    void Reconfigure();
    std::string BaseUrl() const { return server.BaseUrl() + "/trf"; }

    // Serves a mesh under its regional code (six decimal digits).
    void ServeMesh(MeshCode code, const std::string& bytes);
    // Bytes that depend on the mesh and on a seed.
    static std::string MeshBytes(MeshCode code, int seed = 0, std::size_t size = 100);

    plat::HWND MakeWindow();
    // The messages `message` posted to `window`, waiting until `count` arrived or the time ran
    // out.
    std::vector<PostedMessage> WaitMessages(plat::HWND window, plat::UINT message, std::size_t count,
                                            std::uint32_t timeoutMs = 20000);

    // The queue, newest first.
    std::vector<TrfSrvrQueueEntry> Queue();
    // A copy of the data cached for the current time, or "<none>".
    std::string Cached(MeshCode code);
    int Time();  // the traffic time, or -2 when OVTrfSrvrGetTime says none is known

    // Downloads one mesh and returns the message's result (-1: not queued, -2: no message).
    int Download(std::int32_t column, std::int32_t row);
    // Runs a time request and returns the message's result.
    int FetchTime();

    // Keeps all four workers inside slow answers of four meshes of row 1200, so that what is queued
    // afterwards stays queued.
    void OccupyWorkers(double seconds = 30);

    std::string meshDir() const { return server.dir() + "/meshes"; }

    ovtest::HttpsTestServer server;
    std::vector<plat::HWND> windows;
    std::string timeAnswer = "14:35";
    double timeDelay = 0;
    std::vector<std::string> routes;
    std::optional<std::string> registryBefore;  // ORVANDEL_REGISTRY before the test
};
