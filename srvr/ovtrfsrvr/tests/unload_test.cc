// The deliverable itself, loaded and unloaded as a host would while downloads are under way.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "geodata/mesh.h"
#include "https_test_server.h"
#include "platform/win.h"

namespace {

using DataDownload = int (*)(plat::HWND, plat::UINT, const MeshRange*, int);
using TimeDownload = int (*)(plat::HWND, plat::UINT);
using SetUrl = int (*)(const char*);

plat::LRESULT Proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
    return plat::DefWindowProc(h, m, w, l);
}

TEST(TrfSrvrUnload, UnloadingDuringASlowAnswerEndsTheWorkers) {
    ovtest::HttpsTestServer server;
    const char* registryBefore = std::getenv("ORVANDEL_REGISTRY");
    const std::string registry = registryBefore ? registryBefore : "";
    setenv("ORVANDEL_REGISTRY", (server.dir() + "/registry").c_str(), 1);
    ASSERT_TRUE(server.Start(
        R"({"routes": [{"match": {"RCM": "50"}, "response": {"headers": [["GetVicsData-Status", "0"]], "delay_before_headers": 30, "body": "x"}},
                       {"match": {"RCM": "51"}, "response": {"headers": [["GetVicsTime-Status", "0"]], "delay_before_body": 30, "body": "14:35"}}]})"));

    plat::WNDCLASS wc;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "TrfUnloadTest";
    ASSERT_NE(plat::RegisterClass(wc), 0);
    plat::HWND w = plat::CreateWindow("TrfUnloadTest", "", 0, 0, 0, 10, 10, nullptr, nullptr);

    void* lib = dlopen(OV_TRFSRVR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto setUrl = reinterpret_cast<SetUrl>(dlsym(lib, "OVTrfSrvrSetURL"));
    auto time = reinterpret_cast<TimeDownload>(dlsym(lib, "OVTrfSrvrTimeDownload"));
    auto data = reinterpret_cast<DataDownload>(dlsym(lib, "OVTrfSrvrDataDownload"));
    ASSERT_NE(setUrl, nullptr);
    ASSERT_NE(time, nullptr);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(setUrl((server.BaseUrl() + "/trf").c_str()), 1);
    ASSERT_EQ(time(w, 0x1404), 1);
    MeshRange r{1118, 1508, 1122, 1508};
    ASSERT_EQ(data(w, 0x1405, &r, 0), 5);
    // Four workers are waiting on the server.
    server.WaitForRequests("/trf?RCM=5", 4);
    ASSERT_EQ(server.CountRequests("/trf?RCM=5"), 4);

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(dlclose(lib), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // Every request was answered as cancelled; the ones still queued were never sent.
    int cancelled = 0;
    plat::MSG msg{};
    while (plat::PeekMessage(&msg, w, 0x1404, 0x1405, plat::PM_REMOVE)) cancelled += msg.wParam == 4002;
    EXPECT_EQ(cancelled, 6);
    EXPECT_EQ(server.CountRequests("/trf?RCM=5"), 4);
    plat::DestroyWindow(w);
    // The class and the registry folder are the test's own: the process gets them back as it was.
    EXPECT_TRUE(plat::UnregisterClass("TrfUnloadTest"));
    if (registryBefore) {
        setenv("ORVANDEL_REGISTRY", registry.c_str(), 1);
    } else {
        unsetenv("ORVANDEL_REGISTRY");
    }
}

}  // namespace
