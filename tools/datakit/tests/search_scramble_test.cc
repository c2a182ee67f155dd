// Tests of the scrambler and the fixed-size record files.
#include "datakit/search_scramble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using datakit::Bytes;
using datakit::descrambleBytes;
using datakit::scrambleBytes;

constexpr std::string_view kAbc = "abcdefghijkl";  // key bytes 0x61 .. 0x6C

TEST(SearchScramble, AddsTheKeyByteOfEachFileOffset) {
    struct Case {
        Bytes plain;
        std::uint64_t offset;
        Bytes stored;
    };
    // Worked out by hand: stored = (plain + key[offset mod 12]) mod 256.
    const Case cases[] = {
        {{0x41, 0x42, 0x43}, 0, {0xA2, 0xA4, 0xA6}},         // 'A'+'a', 'B'+'b', 'C'+'c'
        {{0x00}, 11, {0x6C}},                                // the last key byte
        {{0x00, 0x00}, 11, {0x6C, 0x61}},                    // the key wraps after 12 bytes
        {{0x10}, 25, {0x72}},                                // 25 mod 12 = 1: key[1] = 'b'
        {{0xF0, 0xFF}, 0, {0x51, 0x61}},                     // 0xF0+0x61, 0xFF+0x62 wrap mod 256
        {{}, 7, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scrambleBytes(c.plain, c.offset, kAbc), c.stored) << c.offset;
        EXPECT_EQ(descrambleBytes(c.stored, c.offset, kAbc), c.plain) << c.offset;
    }
}

TEST(SearchScramble, TheDefaultKeyShowsThroughZeros) {
    const Bytes zeros(24, 0);
    const Bytes stored = scrambleBytes(zeros);
    const std::string key(datakit::kSearchScrambleKey);
    ASSERT_EQ(stored.size(), 24u);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 12), key);
    EXPECT_EQ(std::string(stored.begin() + 12, stored.end()), key);
}

TEST(SearchScramble, DescramblingInPiecesFromTheirOffsetsGivesThePlainText) {
    Bytes plain(1000);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const Bytes stored = scrambleBytes(plain);
    ASSERT_NE(stored, plain);
    // Pieces of odd sizes, each descrambled from its own file offset.
    Bytes joined;
    for (std::size_t at = 0, len = 1; at < stored.size(); at += len, len = len * 3 % 97 + 1) {
        const std::size_t n = std::min(len, stored.size() - at);
        const Bytes piece(stored.begin() + at, stored.begin() + at + n);
        const Bytes out = descrambleBytes(piece, at);
        joined.insert(joined.end(), out.begin(), out.end());
    }
    EXPECT_EQ(joined, plain);
    // Every byte value survives the round trip at every key position.
    Bytes all(256 * 12);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i / 12);
    EXPECT_EQ(descrambleBytes(scrambleBytes(all, 5, kAbc), 5, kAbc), all);
}

TEST(SearchScramble, RejectsKeysThatAreNotTwelveLowerCaseLetters) {
    const Bytes b{1};
    for (std::string_view bad : {"", "abcdefghijk", "abcdefghijklm", "Abcdefghijkl", "abcdefghijk1"})
        EXPECT_THROW(scrambleBytes(b, 0, bad), std::invalid_argument) << bad;
    EXPECT_NO_THROW(datakit::checkScrambleKey(datakit::kSearchScrambleKey));
}

TEST(SearchScramble, WritesTheScrambledFile) {
    const std::string dir = testing::TempDir() + "search_scramble_file/";
    std::filesystem::remove_all(dir);
    datakit::writeScrambledFile(dir + "sub/dname.txt", std::string_view("\x8d\x63\n", 3), kAbc);
    EXPECT_EQ(datakit::readFile(dir + "sub/dname.txt"), (Bytes{0xEE, 0xC5, 0x6D}));
    std::filesystem::remove_all(dir);
}

TEST(SearchScramble, RecordFilesPadEachRecordAndChunksHoldWholeRecords) {
    EXPECT_EQ(datakit::fixedRecords({"ab", "cdef", ""}, 4),
              (Bytes{'a', 'b', ' ', ' ', 'c', 'd', 'e', 'f', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(datakit::fixedRecords({"x"}, 3, 0), (Bytes{'x', 0, 0}));
    EXPECT_THROW(datakit::fixedRecords({"abcde"}, 4), std::invalid_argument);
    EXPECT_THROW(datakit::fixedRecords({"a"}, 0), std::invalid_argument);
    // The chunk sizes the search reads its record files in.
    EXPECT_EQ(datakit::recordChunkBytes(10), 102400u);
    EXPECT_EQ(datakit::recordChunkBytes(22), 225280u);
    EXPECT_EQ(datakit::recordChunkBytes(24), 245760u);
    EXPECT_EQ(datakit::recordChunkBytes(13), 133120u);
}

}  // namespace
