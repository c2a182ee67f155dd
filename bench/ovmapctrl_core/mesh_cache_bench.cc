// The cost of a mesh cache hit and of a miss read from a CD image volume.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../ovmapctrl/src/data/map_source.h"
#include "../../ovmapctrl/src/data/mesh_cache.h"

namespace {

// Each benchmark builds its own DataSet, which writes a synthetic volume and its description to a
// temporary directory and opens them as the data source. The timed loops then fetch a mesh by kind
// and code and release the slot again. The release flag sets what is measured: false leaves the
// mesh cached, true drops it so that a later fetch reads the volume.
constexpr std::uint32_t kFileBase = 307200;
constexpr std::uint32_t kRoot = 0x60000;
constexpr std::uint32_t kBlocks = 0x100000;
constexpr std::uint32_t kBlockBytes = 4096;
constexpr std::uint32_t kCount = 600;

// Stores the low 16 bits low byte first, so 0x1102 becomes 02 11; the caller keeps at + 1 inside
// the buffer.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

// A data set of one volume whose root index lists kCount blocks of kind 0x10005 (codes i << 16).
class DataSet {
public:
    DataSet() {
        // The process id keeps concurrent runs apart, but two DataSets alive in one process would
        // share this directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("ovbench_cache_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // The vector starts at volume address kFileBase, so each address has kFileBase subtracted
        // before it is used as an index.
        std::vector<std::uint8_t> file(kBlocks - kFileBase + kCount * kBlockBytes, 0x44);
        std::size_t dir = 0x53000 - kFileBase;
        std::fill(file.begin() + dir, file.begin() + dir + 2048, 0);
        Put16(file, dir + 932, 1);
        std::uint32_t sector = kRoot / 2048;
        Put16(file, dir + 942, 1);
        // Splits the sector into minutes, seconds and frames at 75 frames a second: 0x60000 / 2048
        // = 192 gives 0, 2, 42.
        file[dir + 946] = sector / (60 * 75);
        file[dir + 947] = (sector / 75) % 60;
        file[dir + 948] = sector % 75;
        file[dir + 949] = 2;
        std::size_t root = kRoot - kFileBase;
        std::fill(file.begin() + root, file.begin() + root + 4096, 0);
        Put16(file, root + 16, 1);
        Put16(file, root + 18, 1);
        Put16(file, root + 20, 5);
        Put16(file, root + 22, 0x1102);
        Put16(file, root + 24, kCount);
        Put16(file, root + 26, 14);
        Put16(file, root + 28, 0);
        for (std::uint32_t i = 0; i < kCount; ++i) {
            // Entries take 6 bytes from offset 30, so 600 end at 3630; above 677 they would
            // overrun the 4096 bytes cleared for the root.
            std::size_t r = root + 30 + 6 * i;
            // Counted in 512-byte units from the volume's start, without subtracting kFileBase:
            // block 0 is at 2048, block 1 at 2056.
            std::uint32_t pos = (kBlocks + i * kBlockBytes) / 512;
            file[r] = pos & 0xFF;
            file[r + 1] = (pos >> 8) & 0xFF;
            file[r + 2] = (pos >> 16) & 0xFF;
            Put16(file, r + 4, kBlockBytes / 512);
        }
        // The temporary stream closes at the end of the statement, so the data is flushed before
        // the source is opened.
        std::ofstream((dir_ / "VOL.DAT").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        std::ofstream((dir_ / "MAPDATA.INF").string(), std::ios::binary)
            << "BENCH\r\nVOL\r\n1\r\nVOL.DAT\r\n";
        MeshCacheInit();
        ok_ = DataSetSource(dir_.string(), kDataSourceImage) == 1 && DataVolumeCount() == 1;
    }
    ~DataSet() {
        DataReleaseSource();
        MeshCacheFree();
        // With an error code remove_all reports failure without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path dir_;
    bool ok_ = false;
};

void BM_MeshCacheHit(benchmark::State& state) {
    DataSet set;
    if (!set.ok()) return state.SkipWithError("data set did not open");
    // Takes the first, uncached read outside the timed loop.
    MeshCacheRelease(MeshCacheFetch(0x10005, 7 << 16, 0), false);
    for (auto _ : state) {
        int slot = MeshCacheFetch(0x10005, 7 << 16, 0);
        benchmark::DoNotOptimize(slot);
        MeshCacheRelease(slot, false);
    }
}
BENCHMARK(BM_MeshCacheHit);

// A hit on the least recently used of `range` cached meshes: the walk over the whole used list.
void BM_MeshCacheHitOldest(benchmark::State& state) {
    DataSet set;
    if (!set.ok()) return state.SkipWithError("data set did not open");
    const std::uint32_t n = static_cast<std::uint32_t>(state.range(0));
    for (std::uint32_t i = 0; i < n; ++i) MeshCacheRelease(MeshCacheFetch(0x10005, i << 16, 0), false);
    std::uint32_t i = 0;
    for (auto _ : state) {
        // Fetching in the order of filling keeps the next code the oldest: after 0 is hit, 1 is.
        int slot = MeshCacheFetch(0x10005, (i % n) << 16, 0);
        benchmark::DoNotOptimize(slot);
        MeshCacheRelease(slot, false);
        ++i;
    }
}
BENCHMARK(BM_MeshCacheHitOldest)->Arg(16)->Arg(500);

// A miss: the block is read from the volume (its index block stays cached) and freed again.
void BM_MeshCacheMiss(benchmark::State& state) {
    DataSet set;
    if (!set.ok()) return state.SkipWithError("data set did not open");
    std::uint32_t i = 0;
    for (auto _ : state) {
        int slot = MeshCacheFetch(0x10005, (i % kCount) << 16, 0);
        benchmark::DoNotOptimize(slot);
        MeshCacheRelease(slot, true);
        ++i;
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
}
BENCHMARK(BM_MeshCacheMiss);

}  // namespace
