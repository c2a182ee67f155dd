// Descrambling of the dictionary files and the chunked record search, against files scrambled
// by the fixture kit.
#include "scramble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "datakit/search_scramble.h"

using namespace qmsrch;

namespace {

std::string TempFolder() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qm_srch_scramble_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

std::string Plain(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(Descramble, KeyIsTheDataSetsKey) {
    EXPECT_EQ(std::string_view(kDescrambleKey), datakit::kSearchScrambleKey);
}

TEST(Descramble, OneCallOrSeveralGiveThePlainText) {
    const std::string plain = "13101 千代田区 chiyoda-ku and some more text past twelve bytes";
    const datakit::Bytes stored = datakit::scrambleBytes(plain);
    std::vector<std::uint8_t> whole(stored.begin(), stored.end());
    EXPECT_EQ(DescrambleData(whole.data(), static_cast<int>(whole.size()), 0), 0);
    EXPECT_EQ(Plain(whole), plain);

    // In pieces of 5, 7, 13 and the rest: the first call starts the key, the others continue it.
    std::vector<std::uint8_t> pieces(stored.begin(), stored.end());
    std::size_t at = 0;
    int first = 0;
    for (const std::size_t n : {5u, 7u, 13u, 1000u}) {
        const std::size_t take = std::min(n, pieces.size() - at);
        DescrambleData(pieces.data() + at, static_cast<int>(take), first);
        first = 1;
        at += take;
    }
    EXPECT_EQ(Plain(pieces), plain);
}

TEST(Descramble, SeekSetsTheKeyPosition) {
    // A read that starts at offset 25 of a file: the next byte is reduced by key[1].
    const datakit::Bytes stored = datakit::scrambleBytes(std::string("offset twenty-five"), 25);
    std::vector<std::uint8_t> b(stored.begin(), stored.end());
    SeekDescrambleKey(25);
    DescrambleData(b.data(), static_cast<int>(b.size()), 1);
    EXPECT_EQ(Plain(b), "offset twenty-five");

    unsigned char one = static_cast<unsigned char>('x' + kDescrambleKey[1]);
    SeekDescrambleKey(25);
    DescrambleData(&one, 1, 1);
    EXPECT_EQ(one, 'x');

    // An offset below 1 starts at key[0]; nothing changes for a length below 1.
    one = static_cast<unsigned char>('y' + kDescrambleKey[0]);
    SeekDescrambleKey(-7);
    DescrambleData(&one, 0, 1);
    DescrambleData(&one, -3, 1);
    DescrambleData(&one, 1, 1);
    EXPECT_EQ(one, 'y');
}

TEST(Descramble, ByteBelowItsKeyWraps) {
    unsigned char b[2] = {0x00, 0x05};
    DescrambleData(b, 2, 0);
    EXPECT_EQ(b[0], static_cast<unsigned char>(0x100 - kDescrambleKey[0]));
    EXPECT_EQ(b[1], static_cast<unsigned char>(0x105 - kDescrambleKey[1]));
}

TEST(ChunkedRecords, FindsTheFirstEqualRecordInAnyChunk) {
    const std::string folder = TempFolder();
    // 10 records of 10 bytes per chunk in this test; 35 records with one key twice.
    std::vector<std::string> records;
    for (int i = 0; i < 35; ++i) records.push_back("k" + std::to_string(1000 + i));
    records[27] = "k1003 dup";  // a later record with the key of record 3 in another chunk
    const std::string path = folder + "records.cnt";
    datakit::writeScrambledFile(path, datakit::fixedRecords(records, 10));

    std::vector<std::uint8_t> record;
    auto keyIs = [](std::string key) {
        return [key](std::span<const std::uint8_t> r) {
            return std::string(r.begin(), r.begin() + static_cast<long>(key.size())) == key;
        };
    };
    EXPECT_EQ(SearchScrambledRecords(path, 10, 10, keyIs("k1031"), record), 0);
    EXPECT_EQ(Plain(record), "k1031     ");
    EXPECT_EQ(SearchScrambledRecords(path, 10, 10, keyIs("k1003"), record), 0);
    EXPECT_EQ(Plain(record), "k1003     ");
    EXPECT_EQ(SearchScrambledRecords(path, 10, 10, keyIs("k1003 dup"), record), 0);
    EXPECT_EQ(Plain(record), "k1003 dup ");
    EXPECT_EQ(SearchScrambledRecords(path, 10, 10, keyIs("k9999"), record), -1);
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(SearchScrambledRecords(folder + "missing.cnt", 10, 10, keyIs("k1000"), record), -14);

    // The library's own chunk size (10,240 records) over two chunks.
    std::vector<std::string> many;
    for (int i = 0; i < 12000; ++i) many.push_back(std::to_string(100000 + i));
    datakit::writeScrambledFile(path, datakit::fixedRecords(many, 13));
    EXPECT_EQ(SearchScrambledRecords(path, 13, datakit::kRecordsPerChunk, keyIs("111999"), record), 0);
    EXPECT_EQ(Plain(record), "111999       ");
    std::filesystem::remove_all(folder);
}

TEST(ChunkedRecords, PartialLastRecordIsNotCompared) {
    const std::string folder = TempFolder();
    const std::string path = folder + "partial.idx";
    datakit::Bytes plain = datakit::fixedRecords({"aaaa", "bbbb"}, 4);
    plain.push_back('c');
    plain.push_back('c');
    datakit::writeScrambledFile(path, plain);
    std::vector<std::uint8_t> record;
    auto startsWithC = [](std::span<const std::uint8_t> r) { return r[0] == 'c'; };
    EXPECT_EQ(SearchScrambledRecords(path, 4, 10, startsWithC, record), -1);
    std::filesystem::remove_all(folder);
}
