// The map data client's test set-up: the loopback server serving block files, test windows,
// and the client's queue and cache as the tests read them.
#include "fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

void MapSrvrFixture::SetUp() {
    // A registry of the test's own, empty unless a test writes it; the one before comes back
    // at the end.
    const char* before = std::getenv("ORVANDEL_REGISTRY");
    registryBefore = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("ORVANDEL_REGISTRY", (server.dir() + "/registry").c_str(), 1);
    mkdir(blocksDir().c_str(), 0700);
}

void MapSrvrFixture::TearDown() {
    for (plat::HWND w : windows) plat::DestroyWindow(w);
    // Ends the workers while the server still runs; the next test finds the library as a fresh
    // load does.
    EXPECT_TRUE(MapSrvrLibraryReload());
    if (registryBefore) {
        setenv("ORVANDEL_REGISTRY", registryBefore->c_str(), 1);
    } else {
        unsetenv("ORVANDEL_REGISTRY");
    }
}

void MapSrvrFixture::StartServer(const std::vector<std::string>& routes) {
    std::string config = "{\"blocks\": {\"match\": {\"RCM\": \"40\"}, \"dir\": " + ovtest::JsonString(blocksDir()) +
                         "}, \"routes\": [";
    for (std::size_t i = 0; i < routes.size(); ++i) config += (i ? ", " : "") + routes[i];
    config += "]}";
    ASSERT_TRUE(server.Start(config));
}

void MapSrvrFixture::StartServerAndClient(const std::vector<std::string>& routes) {
    StartServer(routes);
    ASSERT_EQ(OVMapSrvrSetURL(BaseUrl().c_str()), 1);
}

void MapSrvrFixture::ServeBlock(MapDataKind kind, MeshCode code, int sub, const std::string& bytes) {
    char name[64];
    std::snprintf(name, sizeof name, "/%08x_%08x_%02d", kind, code, sub);
    ASSERT_TRUE(ovtest::WriteWholeFile(blocksDir() + name, bytes));
}

std::string MapSrvrFixture::BlockBytes(MapDataKind kind, MeshCode code, int sub, std::size_t size) {
    std::string out(size, '\0');
    std::uint32_t v = kind * 31u + code * 17u + static_cast<std::uint32_t>(sub);
    for (auto& c : out) {
        v = v * 1103515245u + 12345u;
        c = static_cast<char>(v >> 24);
    }
    return out;
}

plat::HWND MapSrvrFixture::MakeWindow() {
    plat::HWND w = srvrtest::MakeMessageWindow("MapSrvrTestWindow");
    windows.push_back(w);
    return w;
}

std::vector<PostedMessage> MapSrvrFixture::WaitMessages(plat::HWND window, std::size_t count, std::uint32_t timeoutMs) {
    return srvrtest::WaitMessages(window, kDownloadMessage, count, timeoutMs);
}

std::vector<SrvrQueueEntry> MapSrvrFixture::Queue() {
    MapSrvrState& s = MapSrvr();
    std::lock_guard lock(s.client.mutex);
    return std::vector<SrvrQueueEntry>(s.queue, s.queue + s.queueCount.load());
}

std::string MapSrvrFixture::Cached(MapDataKind kind, MeshCode code, int sub) {
    void* data = nullptr;
    int length = -1;
    if (!OVMapSrvrGetCacheData(kind, code, sub, &data, &length)) return "<none>";
    std::string out(static_cast<const char*>(data), static_cast<std::size_t>(length));
    OVMapSrvrFreeData(data);
    return out;
}
