// The map data client: queueing a 20 x 20 mesh range with the caches cold and warm, and
// blocks per second fetched from the loopback server.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "https_test_server.h"
#include "map_srvr.h"
#include "ovmapsrvr/ovmapsrvr.h"

namespace {

constexpr MapDataKind kKind = 0x10021;
constexpr plat::UINT kMessage = 0x1403;
const MeshRange kRange{100, 200, 119, 219};  // 20 x 20

plat::LRESULT Proc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
    return plat::DefWindowProc(h, m, w, l);
}

plat::HWND Window() {
    static plat::HWND w = [] {
        plat::WNDCLASS wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "MapSrvrBench";
        plat::RegisterClass(wc);
        return plat::CreateWindow("MapSrvrBench", "", 0, 0, 0, 10, 10, nullptr, nullptr);
    }();
    return w;
}

// The temporary folders of this run, under $TMPDIR (else /tmp), removed when the program ends.
class TempFolders {
public:
    ~TempFolders() {
        for (const std::string& d : made_) {
            std::error_code ec;
            std::filesystem::remove_all(d, ec);
        }
    }
    std::string Make() {
        const char* env = std::getenv("TMPDIR");
        const std::string base = env != nullptr && *env != '\0' ? env : "/tmp";
        std::string pattern = base + "/ovmapsrvr-bench.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return base;
        made_.push_back(pattern);
        return pattern;
    }

private:
    std::vector<std::string> made_;
};

// Made before the library starts, so that the folders go only after the library has ended.
std::string TempDir() {
    static TempFolders folders;
    return folders.Make();
}

void ClearQueueAndMemory() {
    MapSrvrState& s = MapSrvr();
    std::lock_guard lock(s.client.mutex);
    s.queueCount.store(0);
    MapSrvrCacheFree(s);
}

void StoreRange(std::size_t blockBytes) {
    std::string block(blockBytes, 'm');
    for (std::int32_t y = kRange.firstRow; y <= kRange.lastRow; ++y)
        for (std::int32_t x = kRange.firstColumn; x <= kRange.lastColumn; ++x) {
            MeshCode code = 0;
            std::int32_t sub = 0;
            MapSrvrMeshCode(x, y, kKind, &code, &sub);
            MapSrvrStoreBlock(MapSrvr(), kKind, code, sub, reinterpret_cast<const std::uint8_t*>(block.data()),
                              static_cast<std::uint32_t>(block.size()));
        }
}

void Configure() {
    static bool done = [] {
        setenv("ORVANDEL_REGISTRY", (TempDir() + "/registry").c_str(), 1);
        // An address is needed for queueing; nothing is fetched, since no worker is woken.
        OVMapSrvrSetURL("https://127.0.0.1:9/map");
        return true;
    }();
    (void)done;
}

// Nothing cached: every block of the range is queued.
void BM_StartDownloadCold(benchmark::State& state) {
    Configure();
    OVMapSrvrSetCacheUsed(0);
    for (auto _ : state) {
        state.PauseTiming();
        ClearQueueAndMemory();
        state.ResumeTiming();
        benchmark::DoNotOptimize(OVMapSrvrStartDownload(Window(), kMessage, &kRange, kKind, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_StartDownloadCold);

// Every block in the memory cache: nothing is queued.
void BM_StartDownloadWarmMemory(benchmark::State& state) {
    Configure();
    OVMapSrvrSetCacheUsed(0);
    ClearQueueAndMemory();
    StoreRange(4096);
    for (auto _ : state) benchmark::DoNotOptimize(OVMapSrvrStartDownload(Window(), kMessage, &kRange, kKind, 0, 0));
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_StartDownloadWarmMemory);

// Every block on disk, none in memory: each is read back into the memory cache.
void BM_StartDownloadWarmDisk(benchmark::State& state) {
    Configure();
    const std::string root = TempDir();
    OVMapServerSetPath(root.c_str());
    OVMapSrvrSetCacheUsed(1);
    ClearQueueAndMemory();
    StoreRange(4096);  // written to disk as well
    for (auto _ : state) {
        state.PauseTiming();
        ClearQueueAndMemory();
        state.ResumeTiming();
        benchmark::DoNotOptimize(OVMapSrvrStartDownload(Window(), kMessage, &kRange, kKind, 0, 0));
    }
    OVMapSrvrSetCacheUsed(0);
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_StartDownloadWarmDisk);

// Blocks of state.range(0) bytes fetched by the four workers from the loopback server.
void BM_BlocksPerSecondFromLoopback(benchmark::State& state) {
    Configure();
    // Ended, and its folder removed, when the program ends.
    static std::unique_ptr<ovtest::HttpsTestServer> server;
    static std::string blocks;
    if (server == nullptr) {
        server = std::make_unique<ovtest::HttpsTestServer>();
        blocks = server->dir() + "/blocks";
        mkdir(blocks.c_str(), 0700);
        if (!server->Start("{\"blocks\": {\"match\": {\"RCM\": \"40\"}, \"dir\": " + ovtest::JsonString(blocks) + "}}")) {
            state.SkipWithError("loopback server did not start");
            return;
        }
    }
    const std::string body(static_cast<std::size_t>(state.range(0)), 'b');
    const MeshRange range{0, 0, 9, 9};
    for (std::int32_t y = 0; y <= 9; ++y)
        for (std::int32_t x = 0; x <= 9; ++x) {
            MeshCode code = 0;
            std::int32_t sub = 0;
            MapSrvrMeshCode(x, y, kKind, &code, &sub);
            char name[64];
            std::snprintf(name, sizeof name, "/%08x_%08x_%02d", kKind, code, sub);
            ovtest::WriteWholeFile(blocks + name, body);
        }
    if (OVMapSrvrSetURL((server->BaseUrl() + "/map").c_str()) != 1) {
        state.SkipWithError("the client did not take the loopback address");
        return;
    }
    OVMapSrvrSetCacheUsed(0);
    for (auto _ : state) {
        state.PauseTiming();
        ClearQueueAndMemory();
        state.ResumeTiming();
        int n = OVMapSrvrStartDownload(Window(), kMessage, &range, kKind, 0, 1);
        for (int i = 0; i < n; ++i) {
            plat::MSG msg{};
            if (plat::GetMessageTimeout(&msg, Window(), kMessage, kMessage, 20000) != 1) {
                state.SkipWithError("a block did not arrive");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
    state.SetBytesProcessed(state.iterations() * 100 * state.range(0));
}
BENCHMARK(BM_BlocksPerSecondFromLoopback)->Arg(4 << 10)->Arg(64 << 10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
