// The route block cache: block loads from block files while the 4 MB budget keeps evicting,
// and the cost of finding a block among 512 cached ones.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/block_cache.h"

namespace {

constexpr std::uint32_t kKind = 0x32104;

class DataDirectory {
public:
    DataDirectory() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bench-rte-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl;
        std::ofstream(path_ + "/MAPDATA.INF").flush();  // block files only
    }
    ~DataDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

    // Block file `key` of kind 0x32104 holding `size` bytes, stored as literal codes.
    void writeBlock(std::uint32_t key, std::size_t size) const {
        std::vector<std::uint8_t> out(24, 0);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        std::uint32_t acc = 0;
        int bits = 0;
        for (std::size_t i = 0; i < size; ++i) {
            acc = (acc << 9) | static_cast<std::uint8_t>(i * 7 + key);
            bits += 9;
            while (bits >= 8) {
                out.push_back(static_cast<std::uint8_t>(acc >> (bits - 8)));
                bits -= 8;
            }
        }
        if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
        char rel[64];
        std::snprintf(rel, sizeof rel, "/00030000/%08X/%08X.STD", kKind, key);
        const std::filesystem::path p = path_ + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }

private:
    std::string path_;
};

// Blocks of 128 KB visited in turn: 48 of them are 6 MB, so with the 4 MB budget every load
// misses and evicts the least recently used block.
void BM_BlockLoadsUnderEviction(benchmark::State& state) {
    const std::uint32_t blocks = static_cast<std::uint32_t>(state.range(0));
    constexpr std::size_t kBlockBytes = 128 * 1024;
    DataDirectory dir;
    for (std::uint32_t k = 1; k <= blocks; ++k) dir.writeBlock(k, kBlockBytes);
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    std::uint32_t next = 0;
    std::int64_t misses = 0;
    for (auto _ : state) {
        const std::uint32_t key = next++ % blocks + 1;
        const bool cached = rte::RteCacheFind(kKind, key, 0, 0) != rte::kCacheNoSlot;
        const std::uint16_t slot = rte::RteCacheLoad(1, kKind, key, 0, 0);
        void* data = nullptr;
        rte::RteCacheGetData(slot, &data);
        benchmark::DoNotOptimize(data);
        rte::RteCacheRelease(1, slot, 0);
        if (!cached) ++misses;
    }
    rte::RteCloseDataSet();
    state.SetItemsProcessed(state.iterations());
    state.counters["miss_ratio"] =
        benchmark::Counter(static_cast<double>(misses) / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(misses * static_cast<std::int64_t>(kBlockBytes));
}
BENCHMARK(BM_BlockLoadsUnderEviction)->Arg(16)->Arg(48)->Unit(benchmark::kMicrosecond);

// Finding a block among 512 cached ones: the most recently used (at the head of the list),
// the least recently used (at its tail), and a block that is not cached (a whole walk).
void BM_CacheFind(benchmark::State& state) {
    DataDirectory dir;
    for (std::uint32_t k = 1; k <= rte::kCacheSlots; ++k) dir.writeBlock(k, 64);
    rte::RteOpenDataSet(dir.path().c_str(), 0);
    for (std::uint32_t k = 1; k <= rte::kCacheSlots; ++k) rte::RteCacheLoad(1, kKind, k, 0, 0);
    const std::uint32_t keys[] = {rte::kCacheSlots, 1, 9999};
    const std::uint32_t key = keys[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(rte::RteCacheFind(kKind, key, 0, 0));
    rte::RteCloseDataSet();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheFind)->ArgName("most_recent_lru_missing")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
