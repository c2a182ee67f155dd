// The deliverable itself, loaded and unloaded as a host would while a download is under way.
#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "geodata/mesh.h"
#include "https_test_server.h"
#include "platform/win.h"

namespace {

using StartDownload = int (*)(plat::HWND, plat::UINT, const MeshRange*, MapDataKind, int, int);
using SetUrl = int (*)(const char*);

plat::LRESULT Proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
    return plat::DefWindowProc(h, m, w, l);
}

TEST(MapSrvrUnload, UnloadingDuringASlowAnswerEndsTheWorkers) {
    ovtest::HttpsTestServer server;
    const char* registryBefore = std::getenv("ORVANDEL_REGISTRY");
    const std::string registry = registryBefore ? registryBefore : "";
    setenv("ORVANDEL_REGISTRY", (server.dir() + "/registry").c_str(), 1);
    ASSERT_TRUE(server.Start(
        R"({"routes": [{"match": {"RCM": "40"}, "response": {"headers": [["OvMap-StatusCode", "0"]], "delay_before_headers": 30, "body": "x"}}]})"));

    plat::WNDCLASS wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "UnloadTest";
    ASSERT_NE(plat::RegisterClass(wc), 0);
    plat::HWND w = plat::CreateWindow("UnloadTest", "", 0, 0, 0, 10, 10, nullptr, nullptr);

    void* lib = dlopen(OV_MAPSRVR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto setUrl = reinterpret_cast<SetUrl>(dlsym(lib, "OVMapSrvrSetURL"));
    auto start = reinterpret_cast<StartDownload>(dlsym(lib, "OVMapSrvrStartDownload"));
    ASSERT_NE(setUrl, nullptr);
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(setUrl((server.BaseUrl() + "/map").c_str()), 1);
    MeshRange r{0, 0, 5, 0};
    ASSERT_EQ(start(w, 0x1403, &r, 0x10021, 0, 1), 6);
    // Four workers are waiting on the server.
    server.WaitForRequests("RCM=40", 4);
    ASSERT_EQ(server.CountRequests("RCM=40"), 4);

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(dlclose(lib), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // Every request still queued was answered as cancelled, none fetched.
    int cancelled = 0;
    plat::MSG msg{};
    while (plat::PeekMessage(&msg, w, 0x1403, 0x1403, plat::PM_REMOVE)) cancelled += msg.wParam == 4002;
    EXPECT_EQ(cancelled, 6);
    EXPECT_EQ(server.CountRequests("RCM=40"), 4);
    plat::DestroyWindow(w);
    // The class and the registry folder are the test's own: the process gets them back as it was.
    EXPECT_TRUE(plat::UnregisterClass("UnloadTest"));
    if (registryBefore) {
        setenv("ORVANDEL_REGISTRY", registry.c_str(), 1);
    } else {
        unsetenv("ORVANDEL_REGISTRY");
    }
}

}  // namespace
