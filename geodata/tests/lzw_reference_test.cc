// The block decoder against the plain reference decoder: on every block the fixture kit writes,
// on the fuzz corpus, and on damaged and random blocks, the same bytes or the same refusal.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datakit/lzw.h"
#include "datakit/mesh_block.h"
#include "datakit/mesh_sample.h"
#include "geodata/lzw.h"
#include "lzw_reference.h"

namespace {

using datakit::Bytes;

struct Result {
    bool ok = false;
    std::uint32_t size = 0;
    Bytes bytes;
};

template <typename Decoder>
Result Run(Decoder decode, const Bytes& block, std::uint32_t bound) {
    Result r;
    std::uint8_t* out = decode(block.data(), block.size(), &r.size, bound);
    r.ok = out != nullptr;
    if (out != nullptr) r.bytes.assign(out, out + r.size);
    std::free(out);
    return r;
}

// Both decoders on one block with the given bounds; says which block on failure.
void ExpectSame(const Bytes& block, const std::string& what,
                std::initializer_list<std::uint32_t> bounds = {kLzwDecodedSizeLimit}) {
    for (std::uint32_t bound : bounds) {
        const Result want = Run(lzw_reference::Decode, block, bound);
        const Result got = Run(LzwDecode, block, bound);
        ASSERT_EQ(got.ok, want.ok) << what << " bound " << bound;
        ASSERT_EQ(got.size, want.size) << what << " bound " << bound;
        ASSERT_TRUE(got.bytes == want.bytes) << what << " bound " << bound;
    }
}

// The block, a few cut-off copies, and copies with flipped bits and a smaller declared size.
void ExpectSameDamaged(const Bytes& block, const std::string& what, unsigned seed) {
    ExpectSame(block, what, {kLzwDecodedSizeLimit, 64});
    std::mt19937 rng(seed);
    for (int k = 0; k < 6 && block.size() > 5; ++k) {
        Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(4 + rng() % (block.size() - 4)));
        ExpectSame(cut, what + " cut at " + std::to_string(cut.size()));
        Bytes flipped = block;
        const std::size_t at = 4 + rng() % (block.size() - 4);
        flipped[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        ExpectSame(flipped, what + " bit flipped at " + std::to_string(at));
        Bytes shorter = block;
        shorter[0] = static_cast<std::uint8_t>(rng());
        shorter[1] = 0;
        shorter[2] = 0;
        shorter[3] = 0;
        ExpectSame(shorter, what + " declaring " + std::to_string(shorter[0]));
    }
}

TEST(LzwDecodeAgainstReference, EverySampleMeshBlock) {
    unsigned seed = 1;
    for (const datakit::SampleMesh& mesh : datakit::sampleMeshes()) {
        const Bytes data = datakit::writeMeshBlock(mesh.block);
        ExpectSameDamaged(datakit::lzwEncode(data), mesh.label, seed++);
        ExpectSameDamaged(datakit::lzwEncode(data, true), mesh.label + " literals", seed++);
    }
}

// Contents that keep the dictionary full and reuse its entries all along, in one sequence of
// blocks, so that each block also starts from the state the last one left.
TEST(LzwDecodeAgainstReference, LongBlocksThatReuseEntries) {
    std::mt19937 rng(99);
    const char* words[] = {"road ", "rail ", "area ", "0000", "\x01\x02\x03", "name", "\xff\xfe"};
    for (int round = 0; round < 6; ++round) {
        Bytes data;
        const std::size_t size = 20000 + rng() % 200000;
        while (data.size() < size) {
            switch (rng() % 3) {
            case 0: {
                const std::string w = words[rng() % 7];
                data.insert(data.end(), w.begin(), w.end());
                break;
            }
            case 1: data.push_back(static_cast<std::uint8_t>(rng() % (round * 40 + 4))); break;
            default:  // a repeat of earlier content, sometimes longer than any string
                if (data.size() > 300) {
                    const std::size_t from = rng() % (data.size() - 250);
                    const std::size_t n = 1 + rng() % 250;
                    for (std::size_t i = 0; i < n; ++i) data.push_back(data[from + i]);
                }
            }
        }
        ExpectSameDamaged(datakit::lzwEncode(data), "round " + std::to_string(round), 1000 + round);
    }
}

// Random streams: mostly dictionary codes of the right width, so that most are defined.
TEST(LzwDecodeAgainstReference, RandomStreams) {
    std::mt19937 rng(7);
    for (int k = 0; k < 400; ++k) {
        Bytes block(4 + rng() % 3000);
        for (std::size_t i = 4; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(rng() & rng());
        const std::uint32_t n = rng() % (block.size() * 4);
        block[0] = static_cast<std::uint8_t>(n);
        block[1] = static_cast<std::uint8_t>(n >> 8);
        block[2] = static_cast<std::uint8_t>(n >> 16);
        block[3] = 0;
        ExpectSame(block, "random stream " + std::to_string(k), {kLzwDecodedSizeLimit, 64});
    }
}

TEST(LzwDecodeAgainstReference, FuzzCorpus) {
    const std::filesystem::path dir =
        std::filesystem::path(OV_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_geodata_lzw_decode";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string what = entry.path().filename().string();
        ExpectSame(block, what, {kLzwDecodedSizeLimit, 64});
        if (block.size() > 4) {
            // The cut that the fuzz target makes.
            const Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(4 + block.back() % (block.size() - 4)));
            ExpectSame(cut, what + " cut");
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
