// The route block cache: block loads from block files while the 4 MB budget keeps evicting, on
// files written long before and just after a change, and the cost of finding a block among 512
// cached ones.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data_set_times.h"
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
            .write(reinterpret_cast<const char*>(out.data()),
                   static_cast<std::streamsize>(out.size()));
    }

private:
    std::string path_;
};

enum class When { Settled, JustAfterChange };

// The folder of `blocks` block files of 128 KB, written once per process (the benchmark library
// runs a case several times).
constexpr std::size_t kBlockBytes = 128 * 1024;

struct BlockFiles {
    DataDirectory dir;
    std::vector<std::string> entries;  // the folder and everything below it
    std::int64_t fileBytes = 0;        // the size of one block file
};

const BlockFiles& BlockFilesOf(std::uint32_t blocks) {
    static std::map<std::uint32_t, std::unique_ptr<BlockFiles>> written;
    std::unique_ptr<BlockFiles>& f = written[blocks];
    if (!f) {
        f = std::make_unique<BlockFiles>();
        for (std::uint32_t k = 1; k <= blocks; ++k) f->dir.writeBlock(k, kBlockBytes);
        f->entries = benchtimes::EntriesOf(f->dir.path());
        char rel[64];
        std::snprintf(rel, sizeof rel, "/00030000/%08X/%08X.STD", kKind, 1u);
        f->fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(f->dir.path() + rel));
    }
    return *f;
}

// Loads block `key` and lets it go: whether it was in the cache.
bool LoadBlock(std::uint32_t key) {
    const bool cached = rte::RteCacheFind(kKind, key, 0, 0) != rte::kCacheNoSlot;
    const std::uint16_t slot = rte::RteCacheLoad(1, kKind, key, 0, 0);
    void* data = nullptr;
    rte::RteCacheGetData(slot, &data);
    benchmark::DoNotOptimize(data);
    rte::RteCacheRelease(1, slot, 0);
    return cached;
}

// Blocks of 128 KB visited in turn: 48 of them are 6 MB, so with the 4 MB budget every load
// misses and evicts the least recently used block; 16 of them stay in the cache.
//
// "settled": the block files were written long before (the case waits once until they are past
// the store's 2.1 s window), so the store keeps the decoded content of the files it read (up to
// 4 MB) and takes a block the cache let go of from it. "just_after_change": before every timed
// load every file and folder gets the time of now, so each load falls inside the window and the
// block file is read and decoded again. Both report the bytes a load reads from files
// (read_bytes). Only the loads that miss look at the files, so the second case runs on 48
// blocks.
void BM_BlockLoadsUnderEviction(benchmark::State& state, When when) {
    const std::uint32_t blocks = static_cast<std::uint32_t>(state.range(0));
    const BlockFiles& files = BlockFilesOf(blocks);
    if (when == When::Settled)
        benchtimes::WaitUntilSettled(files.dir.path());
    else
        benchtimes::TouchAll(files.entries);
    rte::RteOpenDataSet(files.dir.path().c_str(), 0);
    // Untimed: a first round reads every file; in a second, after the cache let go of every
    // block, a settled data set serves some blocks from what the store kept, while one just
    // changed reads every file again.
    for (std::uint32_t k = 1; k <= blocks; ++k) LoadBlock(k);
    rte::RteCacheReset();
    if (when == When::JustAfterChange) benchtimes::TouchAll(files.entries);
    const std::int64_t roundBefore = benchtimes::BytesRead();
    for (std::uint32_t k = 1; k <= blocks; ++k) LoadBlock(k);
    const std::int64_t round = benchtimes::BytesRead() - roundBefore;
    const std::int64_t allFiles = files.fileBytes * blocks;
    if (roundBefore < 0) {
        state.SkipWithError("the system does not tell the bytes read");
    } else if (when == When::Settled && round >= allFiles) {
        state.SkipWithError("a settled data set served no block from what the store kept");
    } else if (when == When::JustAfterChange && round < allFiles) {
        state.SkipWithError("a data set just changed served a block from what the store kept");
    }

    std::uint32_t next = 0;
    std::int64_t misses = 0, unread = 0;
    bool lastMissed = false;
    const std::int64_t before = benchtimes::BytesRead();
    std::int64_t mark = before;
    for (auto _ : state) {
        if (when == When::JustAfterChange) {
            state.PauseTiming();
            const std::int64_t now = benchtimes::BytesRead();
            if (lastMissed && now - mark < files.fileBytes) ++unread;
            mark = now;
            benchtimes::TouchAll(files.entries);
            state.ResumeTiming();
        }
        lastMissed = !LoadBlock(next++ % blocks + 1);
        if (lastMissed) ++misses;
    }
    const std::int64_t after = benchtimes::BytesRead();
    rte::RteCloseDataSet();
    if (when == When::JustAfterChange) {
        if (lastMissed && after - mark < files.fileBytes) ++unread;
        if (unread != 0)
            state.SkipWithError("a load just after a change did not read its block file");
    }
    const double iterations = static_cast<double>(state.iterations() ? state.iterations() : 1);
    state.SetItemsProcessed(state.iterations());
    state.counters["miss_ratio"] = benchmark::Counter(static_cast<double>(misses) / iterations);
    state.counters["read_bytes"] = static_cast<double>(after - before) / iterations;
    state.SetBytesProcessed(misses * static_cast<std::int64_t>(kBlockBytes));
}
BENCHMARK_CAPTURE(BM_BlockLoadsUnderEviction, settled, When::Settled)
    ->Arg(16)
    ->Arg(48)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BlockLoadsUnderEviction, just_after_change, When::JustAfterChange)
    ->Arg(48)
    ->Unit(benchmark::kMicrosecond);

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
