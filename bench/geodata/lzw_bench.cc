// Decoding speed of LZW-type blocks of 64 KiB, in decoded bytes per second.
//
// The blocks are assembled code by code with a plain bit writer:
//   Literals: 64 KiB of literal codes over a 48-symbol alphabet. Every new pair of neighbours is
//     learnt; there are only 2,304 pairs, so the dictionary never fills.
//   WideLiterals: the same over a 96-symbol alphabet: 9,216 pairs, so the dictionary fills and
//     its least recently used entries are reused all along.
//   Mixed: literals that fill the dictionary (so that every code below 4,096 is defined and
//     codes are 12 bits wide), then literals and dictionary codes at random, as a block with
//     repeated content gives them. The stream is cut at the first code that completes 64 KiB.
//   DenseMesh: 64 KiB of mesh content (road polylines and area polygons of 16-bit coordinates
//     walking a few units at a time, with their element words), written by the fixture kit's
//     encoder.
// Each is measured against zlib's inflate of the same decoded bytes (compressed at level 9):
// the *VsInflate benchmarks decode both ways in every iteration and report the time of each
// and their ratio, so that the ratio holds however busy the machine is: on the clock (`lzw_us`,
// `inflate_us`, `ratio`) and on the thread's CPU time (`lzw_cpu_us`, `inflate_cpu_us`,
// `cpu_ratio`), which a machine shared with other work disturbs less.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <stdexcept>
#include <vector>

#include "datakit/lzw.h"
#include "geodata/lzw.h"

namespace {

constexpr std::uint32_t kBlockSize = 64 * 1024;

class BitWriter {
public:
    void Put(std::uint32_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (bits_ % 8));
            ++bits_;
        }
    }
    void Literal(std::uint8_t c) { Put(0, 1); Put(c, 8); }
    void Entry(unsigned code) { Put(1, 1); Put(code - 256, 12); }
    std::size_t bits() const { return bits_; }

    // The block of the first `bits` bits, zero padded, declaring `n` decoded bytes.
    std::vector<std::uint8_t> Block(std::uint32_t n, std::size_t bits) const {
        std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                         static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
        out.insert(out.end(), bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>((bits + 7) / 8));
        if (bits % 8 != 0) out.back() &= static_cast<std::uint8_t>(0xFF00u >> (bits % 8));
        return out;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bits_ = 0;
};

std::vector<std::uint8_t> LiteralBlock(unsigned symbols = 48) {
    std::mt19937 rng(12345);
    BitWriter w;
    for (std::uint32_t i = 0; i < kBlockSize; ++i) w.Literal(static_cast<std::uint8_t>(0x20 + rng() % symbols));
    return w.Block(kBlockSize, w.bits());
}

bool Decodes(const std::vector<std::uint8_t>& block) {
    std::uint32_t n = 0;
    std::uint8_t* out = LzwDecode(block.data(), block.size(), &n);
    std::free(out);
    return out != nullptr;
}

std::vector<std::uint8_t> MixedBlock() {
    BitWriter w;
    // Literal i is (i % 256) * (2 * (i / 256) + 1): no pair of neighbours repeats, so each of
    // literals 1..3,840 learns one entry and the last fills entry 4,095.
    for (unsigned i = 0; i <= 3840; ++i) {
        w.Literal(static_cast<std::uint8_t>((i % 256) * (2 * (i / 256) + 1)));
    }
    std::mt19937 rng(54321);
    std::vector<std::size_t> ends;  // bit offset after each code
    for (std::uint32_t i = 0; i < kBlockSize; ++i) {  // every code yields at least one byte
        if (rng() % 8 < 3) w.Literal(static_cast<std::uint8_t>(0x20 + rng() % 48));
        else w.Entry(256 + rng() % 3840);
        ends.push_back(w.bits());
    }
    // The shortest prefix that yields the whole block.
    std::size_t lo = 0;
    std::size_t hi = ends.size() - 1;
    if (!Decodes(w.Block(kBlockSize, ends[hi]))) throw std::runtime_error("mixed stream too short");
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (Decodes(w.Block(kBlockSize, ends[mid]))) hi = mid;
        else lo = mid + 1;
    }
    return w.Block(kBlockSize, ends[lo]);
}

// Road polylines and area polygons as a mesh block holds them: an element word, an attribute,
// a point count and the points, each coordinate a few units from the last.
std::vector<std::uint8_t> DenseMeshData() {
    std::mt19937 rng(2024);
    std::vector<std::uint8_t> b;
    auto u16 = [&](unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    while (b.size() < kBlockSize) {
        const bool area = rng() % 4 == 0;
        const unsigned points = area ? 12 : 24;
        u16(area ? 0xFF21 : ((rng() % 11 + 1) << 12 | 20));
        u16(area ? 0x0A05 : (rng() % 3) << 10);
        u16(points);
        int x = static_cast<int>(rng() % 4096), y = static_cast<int>(rng() % 4096);
        for (unsigned p = 0; p < points; ++p) {
            u16(static_cast<unsigned>(x));
            u16(static_cast<unsigned>(y));
            x = std::min(4095, std::max(0, x + static_cast<int>(rng() % 61) - 30));
            y = std::min(4095, std::max(0, y + static_cast<int>(rng() % 61) - 30));
        }
    }
    b.resize(kBlockSize);
    return b;
}

std::vector<std::uint8_t> Decoded(const std::vector<std::uint8_t>& block) {
    std::uint32_t n = 0;
    std::uint8_t* out = LzwDecode(block.data(), block.size(), &n);
    if (out == nullptr) throw std::runtime_error("block refused");
    std::vector<std::uint8_t> bytes(out, out + n);
    std::free(out);
    return bytes;
}

// The same decoded bytes for inflate.
std::vector<std::uint8_t> Deflated(const std::vector<std::uint8_t>& data) {
    uLongf size = compressBound(data.size());
    std::vector<std::uint8_t> z(size);
    if (compress2(z.data(), &size, data.data(), data.size(), 9) != Z_OK) throw std::runtime_error("deflate");
    z.resize(size);
    return z;
}

// Into a new buffer of the decoded size, as the block decoder gives its result.
bool Inflate(const std::vector<std::uint8_t>& z, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(std::malloc(n));
    uLongf size = n;
    const bool ok = uncompress(out, &size, z.data(), z.size()) == Z_OK && size == n;
    benchmark::DoNotOptimize(out);
    std::free(out);
    return ok;
}

void Run(benchmark::State& state, const std::vector<std::uint8_t>& block) {
    for (auto _ : state) {
        std::uint32_t n = 0;
        std::uint8_t* out = LzwDecode(block.data(), block.size(), &n);
        if (out == nullptr) {
            state.SkipWithError("block refused");
            break;
        }
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize);
    state.counters["block_bytes"] = static_cast<double>(block.size());
}

void BM_LzwDecodeLiterals(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = LiteralBlock();
    Run(state, block);
}
BENCHMARK(BM_LzwDecodeLiterals);

void BM_LzwDecodeMixed(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = MixedBlock();
    Run(state, block);
}
BENCHMARK(BM_LzwDecodeMixed);

void BM_LzwDecodeDenseMesh(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = datakit::lzwEncode(DenseMeshData());
    Run(state, block);
}
BENCHMARK(BM_LzwDecodeDenseMesh);

void RunInflate(benchmark::State& state, const std::vector<std::uint8_t>& block) {
    const std::vector<std::uint8_t> z = Deflated(Decoded(block));
    for (auto _ : state) {
        if (!Inflate(z, kBlockSize)) {
            state.SkipWithError("inflate failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize);
    state.counters["deflated_bytes"] = static_cast<double>(z.size());
}

void BM_InflateLiterals(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = LiteralBlock();
    RunInflate(state, block);
}
BENCHMARK(BM_InflateLiterals);

void BM_InflateMixed(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = MixedBlock();
    RunInflate(state, block);
}
BENCHMARK(BM_InflateMixed);

void BM_InflateDenseMesh(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = datakit::lzwEncode(DenseMeshData());
    RunInflate(state, block);
}
BENCHMARK(BM_InflateDenseMesh);

// Both decoders in turn in every iteration; `ratio` is the block decoder's time over inflate's.
double ThreadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void RunSideBySide(benchmark::State& state, const std::vector<std::uint8_t>& block) {
    const std::vector<std::uint8_t> z = Deflated(Decoded(block));
    using Clock = std::chrono::steady_clock;
    double lzw = 0, inflate = 0, lzw_cpu = 0, inflate_cpu = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double c0 = ThreadMicros();
        std::uint32_t n = 0;
        std::uint8_t* out = LzwDecode(block.data(), block.size(), &n);
        benchmark::DoNotOptimize(out);
        std::free(out);
        const auto t1 = Clock::now();
        const double c1 = ThreadMicros();
        const bool ok = Inflate(z, kBlockSize);
        const auto t2 = Clock::now();
        const double c2 = ThreadMicros();
        if (out == nullptr || !ok) {
            state.SkipWithError("decoding failed");
            break;
        }
        lzw += std::chrono::duration<double, std::micro>(t1 - t0).count();
        inflate += std::chrono::duration<double, std::micro>(t2 - t1).count();
        lzw_cpu += c1 - c0;
        inflate_cpu += c2 - c1;
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["lzw_us"] = lzw / it;
    state.counters["inflate_us"] = inflate / it;
    state.counters["ratio"] = inflate > 0 ? lzw / inflate : 0;
    state.counters["lzw_cpu_us"] = lzw_cpu / it;
    state.counters["inflate_cpu_us"] = inflate_cpu / it;
    state.counters["cpu_ratio"] = inflate_cpu > 0 ? lzw_cpu / inflate_cpu : 0;
}

void BM_LiteralsVsInflate(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = LiteralBlock();
    RunSideBySide(state, block);
}
BENCHMARK(BM_LiteralsVsInflate);

void BM_WideLiteralsVsInflate(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = LiteralBlock(96);
    RunSideBySide(state, block);
}
BENCHMARK(BM_WideLiteralsVsInflate);

void BM_MixedVsInflate(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = MixedBlock();
    RunSideBySide(state, block);
}
BENCHMARK(BM_MixedVsInflate);

void BM_DenseMeshVsInflate(benchmark::State& state) {
    static const std::vector<std::uint8_t> block = datakit::lzwEncode(DenseMeshData());
    RunSideBySide(state, block);
}
BENCHMARK(BM_DenseMeshVsInflate);

}  // namespace
