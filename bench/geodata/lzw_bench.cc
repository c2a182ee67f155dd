// Decoding speed of LZW-type blocks of 64 KiB, in decoded bytes per second.
//
// The blocks are assembled code by code with a plain bit writer:
//   Literals: 64 KiB of literal codes over a 48-symbol alphabet. Every new pair of neighbours is
//     learnt, the dictionary fills and its least recently used entries are reused all along.
//   Mixed: literals that fill the dictionary (so that every code below 4,096 is defined and
//     codes are 12 bits wide), then literals and dictionary codes at random, as a block with
//     repeated content gives them. The stream is cut at the first code that completes 64 KiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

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

std::vector<std::uint8_t> LiteralBlock() {
    std::mt19937 rng(12345);
    BitWriter w;
    for (std::uint32_t i = 0; i < kBlockSize; ++i) w.Literal(static_cast<std::uint8_t>(0x20 + rng() % 48));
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

}  // namespace
