// The HTTP body as a server sends it, read by the server clients' request: a loopback HTTPS
// server answers each input with its body, a Content-Length that may be missing, short or long,
// and a connection that may close early. A request that succeeds must hand on exactly the bytes
// its Content-Length announced, as they were sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "srvr/request.h"

// The loopback server of the tests, built into this target (the fuzz build makes no test
// libraries).
#define OV_HTTPS_TEST_SERVER OV_SOURCE_ROOT "/platform/inet/testing/https_test_server.py"
#include "../../platform/inet/testing/https_test_server.cc"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ovtest::HttpsTestServer* server = [] {
        auto* s = new ovtest::HttpsTestServer;
        if (!s->Start(R"({"routes": []})", {.lifetimeSeconds = 600})) std::abort();
        return s;
    }();
    static SrvrClient client;
    client.timeoutMs = 3000;  // a body announced longer than it is ends with the connection
    if (size < 3) return 0;
    // Byte 0: how the length is announced; byte 1: how much of the body is sent; the rest is
    // the body.
    const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string length = "\"auto\"";
    if (data[0] % 3 == 1) length = std::to_string((body.size() + data[0] / 3) % (body.size() + 40));
    if (data[0] % 3 == 2) length = "null";
    std::string send;
    if (data[1] != 0) send = ", \"send_bytes\": " + std::to_string(data[1] % (body.size() + 1));
    server->SetConfig(R"({"routes": [{"path": "/body", "response": {"status": 200, "body_hex": ")" +
                      ovtest::Hex(body) + "\", \"close\": true, \"content_length\": " + length + send +
                      "}}]}");

    SrvrRequest r(&client);
    if (!SrvrOpenSession(&r)) return 0;
    std::snprintf(r.url, sizeof r.url, "%s/body", server->BaseUrl().c_str());
    SrvrGetUrl(&r);
    if (r.result == 0 && r.response) {
        if (r.length > body.size() || std::memcmp(r.response.get(), body.data(), r.length) != 0) {
            std::abort();
        }
    }
    return 0;
}
