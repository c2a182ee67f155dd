// The traffic client's test set-up: the loopback server's configuration, served meshes, test
// windows and the client's queue and cache as the tests read them.
#include "fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Every string in `routes` is pasted in as it stands, so it must be one complete JSON object; only
// the directory and the time answer are quoted here by JsonString.
std::string Config(const std::string& meshDir, const std::string& timeAnswer,
                   double timeDelay, const std::vector<std::string>& routes) {
    std::string config = "{\"blocks\": {\"match\": {\"RCM\": \"50\", \"type\": \"100\"}, \"key\": [\"mesh\"], "
                         "\"status_header\": \"GetVicsData-Status\", \"dir\": " +
                         ovtest::JsonString(meshDir) + "}, \"routes\": [";
    // A comma may follow every extra route because the time route always comes after them and
    // closes the array. Standing first also keeps the extra routes ahead of it.
    for (const auto& r : routes) config += r + ", ";
    config += "{\"match\": {\"RCM\": \"51\", \"type\": \"0\"}, \"response\": {\"headers\": "
              "[[\"GetVicsTime-Status\", \"0\"]], \"delay_before_headers\": " +
              std::to_string(timeDelay) + ", \"body\": " + ovtest::JsonString(timeAnswer) + "}}]}";
    return config;
}

}  // namespace

void TrfSrvrFixture::SetUp() {
    // A registry of the test's own, empty unless a test writes it; the one before comes back
    // at the end.
    const char* before = std::getenv("ORVANDEL_REGISTRY");
    // An unset variable is kept apart from one set to an empty text, so that TearDown can unset it
    // again instead of leaving it empty.
    registryBefore = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("ORVANDEL_REGISTRY", (server.dir() + "/registry").c_str(), 1);
    mkdir(meshDir().c_str(), 0700);
}

void TrfSrvrFixture::TearDown() {
    for (plat::HWND w : windows) plat::DestroyWindow(w);
    // Ends the workers while the server still runs; the next test finds the library as a fresh
    // load does.
    EXPECT_TRUE(TrfSrvrLibraryReload());
    // An empty optional means that the variable did not exist before the test.
    if (registryBefore) {
        setenv("ORVANDEL_REGISTRY", registryBefore->c_str(), 1);
    } else {
        unsetenv("ORVANDEL_REGISTRY");
    }
}

void TrfSrvrFixture::StartServer() {
    ASSERT_TRUE(server.Start(Config(meshDir(), timeAnswer, timeDelay, routes)));
}

void TrfSrvrFixture::StartServerAndClient() {
    StartServer();
    ASSERT_EQ(OVTrfSrvrSetURL(BaseUrl().c_str()), 1);
}

void TrfSrvrFixture::Reconfigure() {
    server.SetConfig(Config(meshDir(), timeAnswer, timeDelay, routes));
}

std::string TrfSrvrFixture::Regional(MeshCode code) {
    char buf[16];
    // The hex digits of the regional code read as the decimal mesh number: 0x533946 gives
    // "533946". The client writes its `mesh=` value with the same %x, so a file of this name is
    // found by the request.
    std::snprintf(buf, sizeof buf, "%x", TrfSrvrRegionalMeshCode(code));
    return buf;
}

void TrfSrvrFixture::ServeMesh(MeshCode code, const std::string& bytes) {
    ASSERT_TRUE(ovtest::WriteWholeFile(meshDir() + "/" + Regional(code), bytes));
}

std::string TrfSrvrFixture::MeshBytes(MeshCode code, int seed, std::size_t size) {
    std::string out(size, '\0');
    // The same mesh, seed and size give the same bytes again, so a test can compute the expected
    // block instead of keeping it. The unsigned arithmetic wraps by definition.
    std::uint32_t v = code * 17u + static_cast<std::uint32_t>(seed) * 7919u;
    for (auto& c : out) {
        v = v * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps.
        c = static_cast<char>(v >> 24);
    }
    return out;
}

plat::HWND TrfSrvrFixture::MakeWindow() {
    plat::HWND w = srvrtest::MakeMessageWindow("TrfSrvrTestWindow");
    // TearDown destroys the windows listed here, and Download and FetchTime use the first of them.
    windows.push_back(w);
    return w;
}

std::vector<PostedMessage> TrfSrvrFixture::WaitMessages(plat::HWND window, plat::UINT message, std::size_t count,
                                                        std::uint32_t timeoutMs) {
    return srvrtest::WaitMessages(window, message, count, timeoutMs);
}

std::vector<TrfSrvrQueueEntry> TrfSrvrFixture::Queue() {
    TrfSrvrState& s = TrfSrvr();
    std::lock_guard lock(s.client.mutex);
    // Copied under the client's mutex, since a worker taking a job rewrites the array and the
    // count together.
    return std::vector<TrfSrvrQueueEntry>(s.queue, s.queue + s.queueCount.load());
}

std::string TrfSrvrFixture::Cached(MeshCode code) {
    void* data = nullptr;
    int length = -1;
    // A miss leaves `data` null, so there is nothing to free on this path.
    if (!OVTrfSrvrGetCacheData(kTrfDataKind, code, kTrfDataType, &data, &length)) return "<none>";
    std::string out(static_cast<const char*>(data), static_cast<std::size_t>(length));
    OVTrfSrvrFreeData(data);
    return out;
}

int TrfSrvrFixture::Time() {
    // A result of -3 would mean that the getter reported success without writing a time.
    int t = -3;
    return OVTrfSrvrGetTime(&t) ? t : -2;
}

int TrfSrvrFixture::Download(std::int32_t column, std::int32_t row) {
    plat::HWND w = windows.empty() ? MakeWindow() : windows.front();
    MeshRange r{column, row, column, row};
    // A mesh already cached for the current time is not counted when offered, so asking for it
    // again also ends here with -1.
    if (OVTrfSrvrDataDownload(w, kDataMessage, &r, 25000) != 1) return -1;
    auto m = WaitMessages(w, kDataMessage, 1);
    return m.empty() ? -2 : static_cast<int>(m[0].result);
}

int TrfSrvrFixture::FetchTime() {
    plat::HWND w = windows.empty() ? MakeWindow() : windows.front();
    if (OVTrfSrvrTimeDownload(w, kTimeMessage) != 1) return -1;
    auto m = WaitMessages(w, kTimeMessage, 1);
    return m.empty() ? -2 : static_cast<int>(m[0].result);
}

void TrfSrvrFixture::OccupyWorkers(double seconds) {
    for (int x = 0; x < 4; ++x) {
        routes.push_back("{\"match\": {\"RCM\": \"50\", \"mesh\": " + ovtest::JsonString(Regional(TrfCode(900 + x, 1200))) +
                         "}, \"response\": {\"headers\": [[\"GetVicsData-Status\", \"0\"]], "
                         "\"delay_before_headers\": " + std::to_string(seconds) + ", \"body\": \"x\"}}");
    }
    // The slow routes must be in place before the download is queued, or the workers would get
    // quick answers and be free again.
    Reconfigure();
    plat::HWND w = MakeWindow();
    MeshRange r{900, 1200, 903, 1200};
    // Columns 900 to 903 of a single row make four different keys, one for each worker; equal keys
    // would be joined into one job.
    ASSERT_EQ(OVTrfSrvrDataDownload(w, kDataMessage, &r, 0), 4);
    // A worker takes its entry off the queue before it sends the request, so four requests seen by
    // the server mean four busy workers and a queue emptied of these entries.
    ASSERT_TRUE(server.WaitForRequests("RCM=50", 4));
    ASSERT_TRUE(Queue().empty());
}
