// The map data client's version file on damaged files: the input is "ovmapver.inf" of the disk
// cache root, checked against a loopback server's version answer. A file whose first line is
// the server's says "no change" (1), any other readable file "changed" (0).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "ovmapsrvr/ovmapsrvr.h"

// The loopback server of the tests, built into this target (the fuzz build makes no test
// libraries).
#define OV_HTTPS_TEST_SERVER OV_SOURCE_ROOT "/platform/inet/testing/https_test_server.py"
#include "../../platform/inet/testing/https_test_server.cc"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string root;
    static ovtest::HttpsTestServer* server = nullptr;
    if (!server) {
        server = new ovtest::HttpsTestServer;
        const std::string config = R"({"routes": [{"match": {"RCM": "41"}, "response": )"
                                   R"({"body": "2024.04\r\nbuilt on a Monday\r\n"}}]})";
        if (!server->Start(config, {.lifetimeSeconds = 600})) std::abort();
        char tmpl[] = "/tmp/fuzz-mapver-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        root = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
        OVMapServerSetPath(root.c_str());
        OVMapSrvrSetCacheUsed(1);
        if (OVMapSrvrSetURL((server->BaseUrl() + "/map").c_str()) != 1) std::abort();
    }
    const std::string file = root + "/ovmapver.inf";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const int same = OVMapSrvrCheckVersion();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (same != (text.substr(0, text.find('\n')) == "2024.04\r" ? 1 : 0)) std::abort();
    return 0;
}
