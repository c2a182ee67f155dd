// Blocks per second located and read from a CD image volume, and the index lookup alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geodata/volume.h"

namespace {

// Times lookups in a small synthetic volume that the benchmarks build themselves. The index from
// RootIndex is either searched in memory or written by VolumeFile, with a directory and 1,000 data
// blocks, to a temporary file that is opened and read. kRoot, kBlocks and the directory address
// are volume positions, and subtracting kFileBase gives the offset in the file.
constexpr std::uint32_t kFileBase = 307200;
constexpr std::uint32_t kRoot = 0x60000;
constexpr std::uint32_t kBlocks = 0x100000;
constexpr std::uint32_t kBlockBytes = 4096;
constexpr std::uint32_t kCount = 1000;

// Stores the low 16 bits of v, low byte first. The vector does not grow, so at + 1 must already
// lie inside it.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

// The root index block: one kind entry of type 0x1102 (direct, wide records) with kCount
// records of kBlockBytes each.
std::vector<std::uint8_t> RootIndex() {
    std::vector<std::uint8_t> b(18 + 10 + 2 + 6 * kCount, 0);
    Put16(b, 16, 1);
    Put16(b, 18, 1);        // kind 0x10005
    Put16(b, 20, 5);
    Put16(b, 22, 0x1102);
    Put16(b, 24, kCount);
    Put16(b, 26, 28 / 2);   // table at byte 28
    Put16(b, 28, 0);        // base
    for (std::uint32_t i = 0; i < kCount; ++i) {
        std::size_t r = 30 + 6 * i;
        // Positions count 512-byte units: record 0 gets 0x100000 / 512 = 2048 and each later one 8
        // more, up to 10040 for record 999.
        std::uint32_t pos = (kBlocks + i * kBlockBytes) / 512;
        b[r] = pos & 0xFF;
        b[r + 1] = (pos >> 8) & 0xFF;
        b[r + 2] = (pos >> 16) & 0xFF;
        Put16(b, r + 4, kBlockBytes / 512);
    }
    return b;
}

// Owns the temporary file from construction to destruction. Only the process id varies in its
// name, so two live instances in one process would share a file.
class VolumeFile {
public:
    VolumeFile() {
        path_ = (std::filesystem::temp_directory_path() /
                 ("ovbench_volume_" + std::to_string(getpid()) + ".dat"))
                    .string();
        std::vector<std::uint8_t> file(kBlocks - kFileBase + kCount * kBlockBytes, 0x33);
        // Directory sector: count A 0, count B 1, class 1 at sector kRoot / 2048, 2 sectors.
        std::size_t dir = 0x53000 - kFileBase;
        // Clears the 0x33 filler first, so that directory fields not set below read as zero.
        std::fill(file.begin() + dir, file.begin() + dir + 2048, 0);
        Put16(file, dir + 930, 0);
        Put16(file, dir + 932, 1);
        std::uint32_t sector = kRoot / 2048;
        Put16(file, dir + 942, 1);
        // The sector is split in base 60 and 75: 192 becomes 0, 2, 42, as 2 * 75 + 42 = 192.
        file[dir + 946] = sector / (60 * 75);
        file[dir + 947] = (sector / 75) % 60;
        file[dir + 948] = sector % 75;
        file[dir + 949] = 4;
        std::vector<std::uint8_t> root = RootIndex();
        std::copy(root.begin(), root.end(), file.begin() + (kRoot - kFileBase));
        // The temporary stream closes at the end of this statement, so the file can be opened once
        // the constructor returns.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    ~VolumeFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_VolumeLocateAndRead(benchmark::State& state) {
    // Declared before the volume, so the volume is destroyed before the file is removed.
    VolumeFile file;
    auto volume = geodata::Volume::open(file.path());
    if (!volume) {
        state.SkipWithError("volume did not open");
        return;
    }
    std::vector<std::uint8_t> data;
    std::uint32_t i = 0;
    for (auto _ : state) {
        // The record number goes in the upper 16 bits of the code, and the modulo keeps it within
        // the 1,000 records.
        geodata::VolumeExtent e = geodata::VolumeLocate(*volume, 0x10005, (i % kCount) << 16);
        bool ok = geodata::VolumeReadBlock(*volume, e, &data);
        benchmark::DoNotOptimize(ok);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
}
BENCHMARK(BM_VolumeLocateAndRead);

void BM_VolumeFindMeshInIndex(benchmark::State& state) {
    std::vector<std::uint8_t> root = RootIndex();
    std::uint32_t i = 0;
    for (auto _ : state) {
        geodata::VolumeExtent e = geodata::VolumeFindMesh(root, 0x10005, (i % kCount) << 16);
        benchmark::DoNotOptimize(e);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VolumeFindMeshInIndex);

}  // namespace
