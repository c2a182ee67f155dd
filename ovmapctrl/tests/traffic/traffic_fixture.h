// What the traffic tests share: a private registry, a loopback traffic server that answers the
// traffic time and serves traffic blocks per secondary mesh, a window for the download messages,
// and an empty engine traffic cache.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../src/traffic/traffic_cache.h"
#include "geodata/mesh.h"
#include "https_test_server.h"
#include "ovmapctrl/traffic.h"
#include "ovtrfsrvr/ovtrfsrvr.h"
#include "platform/win.h"

namespace trftest {

inline constexpr plat::UINT kTimeMessage = 0x1404;
inline constexpr plat::UINT kDataMessage = 0x1405;

// The secondary mesh of Tokyo station: regional code 533946.
inline constexpr MeshPosition kTokyoMesh{1118, 1508};

inline MeshCode Code(MeshPosition p) {
    MeshCode code = 0;
    std::int32_t sub = 0;
    MeshCodeFromPosition(&p, kTrfDataKind, &code, &sub);
    return code;
}

// The standard regional code of a secondary mesh, counted in 1/8 degree of longitude from 0
// degrees and in 5 minutes of latitude from 90 degrees south: primary latitude number (latitude
// x 1.5), longitude degrees - 100, then the row and column within the primary mesh.
inline std::string Regional(MeshPosition p) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d%02d%d%d", p.row / 8 - 135, p.column / 8 - 100, p.row % 8,
                  p.column % 8);
    return buf;
}

// Bytes that depend on the mesh and on a seed.
inline std::string BlockBytes(MeshPosition p, std::size_t size, int seed = 0) {
    std::string out(size, '\0');
    std::uint32_t v = static_cast<std::uint32_t>(p.column * 31 + p.row * 7 + seed * 7919);
    for (auto& c : out) {
        v = v * 1103515245u + 12345u;
        c = static_cast<char>(v >> 24);
    }
    return out;
}

inline plat::LRESULT MessageProc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
    return plat::DefWindowProc(h, m, w, l);
}

class TrafficFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ORVANDEL_REGISTRY", (server.dir() + "/registry").c_str(), 1);
        mkdir(blockDir().c_str(), 0700);
        plat::WNDCLASS wc;
        wc.lpfnWndProc = &MessageProc;
        wc.lpszClassName = "TrafficMessages";
        plat::RegisterClass(wc);
        messages = plat::CreateWindow("TrafficMessages", "", 0, 0, 0, 10, 10, nullptr, nullptr);
        TrafficCacheFreeAll();
        TrafficCacheInit();
    }
    void TearDown() override {
        TrafficCacheFreeAll();
        OVTrfSrvrClearChacheData();
        plat::DestroyWindow(messages);
    }

    // Starts the server (time "14:35", blocks from blockDir(), status 1003 for a missing one) and
    // gives the traffic client its address through the engine.
    void StartServer() {
        const std::string config =
            "{\"blocks\": {\"match\": {\"RCM\": \"50\", \"type\": \"100\"}, \"key\": [\"mesh\"], "
            "\"status_header\": \"GetVicsData-Status\", \"dir\": " +
            ovtest::JsonString(blockDir()) +
            "}, \"routes\": [{\"match\": {\"RCM\": \"51\", \"type\": \"0\"}, \"response\": "
            "{\"headers\": "
            "[[\"GetVicsTime-Status\", \"0\"]], \"body\": \"14:35\"}}]}";
        ASSERT_TRUE(server.Start(config));
        ASSERT_EQ(OVTrfSetServerURL((server.BaseUrl() + "/trf").c_str()), 1);
    }

    void Serve(MeshPosition p, const std::string& bytes) {
        ASSERT_TRUE(ovtest::WriteWholeFile(blockDir() + "/" + Regional(p), bytes));
    }

    // Waits for one message; its result, or -2 when none came.
    int Wait(plat::UINT message) {
        plat::MSG msg{};
        if (plat::GetMessageTimeout(&msg, messages, message, message, 20000) != 1) return -2;
        return static_cast<int>(msg.wParam);
    }

    // The traffic time through the client, then one block.
    int FetchTime() {
        if (OVTrfSrvrTimeDownload(messages, kTimeMessage) != 1) return -1;
        return Wait(kTimeMessage);
    }
    int Download(MeshPosition p) {
        MeshRange r{p.column, p.row, p.column, p.row};
        if (OVTrfSrvrDataDownload(messages, kDataMessage, &r, 0) != 1) return -1;
        return Wait(kDataMessage);
    }

    // Fetches the block of a mesh from the engine's cache: the slot, its state and its bytes; the
    // slot stays in use unless `release`.
    struct Fetched {
        int slot;
        int state;
        std::string bytes;
    };
    Fetched Fetch(MeshPosition p, bool release = true) {
        Fetched f{TrafficCacheFetch(kTrfDataKind, Code(p), kTrfDataType), 0, ""};
        TrafficCacheSlot s;
        if (TrafficCacheGetSlot(f.slot, &s)) f.state = s.state;
        std::uint32_t n = 0;
        if (const std::uint8_t* d = TrafficCacheData(f.slot, &n)) {
            f.bytes.assign(reinterpret_cast<const char*>(d), n);
            TrafficCacheUnlock(f.slot);
        }
        if (release && f.slot != kTrafficCacheNoSlot) TrafficCacheRelease(f.slot);
        return f;
    }

    std::string blockDir() const { return server.dir() + "/blocks"; }

    ovtest::HttpsTestServer server;
    plat::HWND messages = nullptr;
};

}  // namespace trftest
