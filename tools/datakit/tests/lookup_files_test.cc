// The lookup files' bytes against small cases worked out by hand from their layout, and the
// sample's real places.
#include "datakit/lookup_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "byte_literals.h"
#include "platform/text.h"

namespace {

using datakit::ByteReader;
using datakit::Bytes;
using datakit::CodeListEntry;
using datakit::LookupMaster;
using datakit::LookupMasterRecord;
using datakit::TelEntry;
using datakit_test::B;
using datakit_test::cat;
using datakit_test::H;

// Copies n bytes from offset at. There is no bounds check, so at + n must not pass the end of b;
// the tests assert file sizes first where a short file would matter.
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                 b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Reads a big-endian word at a byte offset, the order of the header words and telephone keys in
// these files.
std::uint32_t be32(const Bytes& b, std::size_t at) {
    ByteReader r(b);
    r.seek(at);
    return r.u32be();
}

TEST(LookupScramble, XorsEachGroupWithTheStateInLittleEndianOrder) {
    // The state from the seed 0x4F564E44: x * 1103515245 + 12345 mod 2^32, then x ^ (x >> 16),
    // worked out separately: 0xE030DB1D, then 0x2CFE7D6C.
    EXPECT_EQ(datakit::lookupScrambleNext(datakit::kLookupScrambleSeed), 0xE030DB1Du);
    EXPECT_EQ(datakit::lookupScrambleNext(0xE030DB1Du), 0x2CFE7D6Cu);
    // A state of 0 steps exactly as kLookupScrambleZeroState does, so the two must give the same
    // next state.
    EXPECT_EQ(datakit::lookupScrambleNext(0),
              datakit::lookupScrambleNext(datakit::kLookupScrambleZeroState));

    // A header word 16 (00 00 00 10) and a name key "13101" (the fifth byte takes the second
    // state's low byte).
    EXPECT_EQ(datakit::scrambleLookupUnit(H({0, 0, 0, 0x10})), H({0x1D, 0xDB, 0x30, 0xF0}));
    // Bytes 31 33 31 30 take the first state as 1D DB 30 E0, giving 2C E8 01 D0; the last 31 takes
    // 6C from the second state and gives 5D.
    EXPECT_EQ(datakit::scrambleLookupUnit(B("13101")), H({0x2C, 0xE8, 0x01, 0xD0, 0x5D}));
    // Every unit starts again at the seed; scrambling twice gives the plain bytes back.
    const Bytes block(2048, 0x5A);
    // XOR with the same sequence undoes itself, so one function both scrambles and restores. It
    // holds for a whole block because the sequence depends on the position in the unit and not on
    // the data.
    EXPECT_EQ(datakit::scrambleLookupUnit(datakit::scrambleLookupUnit(block)), block);
    EXPECT_EQ(slice(datakit::scrambleLookupUnit(block), 0, 4),
              H({0x5A ^ 0x1D, 0x5A ^ 0xDB, 0x5A ^ 0x30, 0x5A ^ 0xE0}));
}

TEST(LookupTel, SignificantNumberOfATelephoneText) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> key;
    };
    // In the last case the 16th character is the "e" of "ext", so the 9 at the 20th is ignored and
    // ten digits remain. The eleventh digit of "03-3211-41111" is its 13th character, so it counts
    // and the text gets no key.
    const Case cases[] = {
        {"03-3211-4111", 332114111u},  // ten digits: the leading 0 goes
        {"0332114111", 332114111u},
        {"(045) 671-2121", 456712121u},
        {"06-6941-3044", 69413044u},      // 0 6 6 ...: the second 6 goes, nine digits stay
        {"0123-45-678", 12345678u},       // nine digits: all of them
        {"3-3211-4111", std::nullopt},    // nine digits without the leading 0
        {"03-3211-41111", std::nullopt},  // eleven digits
        {"03-32", std::nullopt},
        {"03-3211-4111   ext 9", 332114111u},  // digits past the 16th character do not count
    };
    for (const auto& c : cases) EXPECT_EQ(datakit::telSignificantNumber(c.text), c.key) << c.text;
}

TEST(LookupTel, DataBlockPacksLiteralThenDifferenceEntries) {
    // A digit takes four bits and an escape the two bits 11. Digits run from 0000 to 1001, so none
    // begins with 11 and a reader can tell the two apart from the first two bits.
    const std::vector<TelEntry> entries = {
        {332114111, "13101004"}, {332114112, "13101004"}, {332115020, "13101005"}};
    // Entry 1: nine digits 3 3 2 1 1 4 1 1 1, escape (11), eight digits 1 3 1 0 1 0 0 4, escape:
    //   33 21 14 11 | 0001 11 0001 0011 0001 0000 0001 0000 0000 0100 11 = 1C 4C 40 40 13.
    // Entry 2: difference 1 (no digits), same code (no digits): 11 11.
    // Entry 3: difference 908, code digit 5: 1001 0000 1000 11 0101 11; with entry 2's bits
    //   1111 1001 0000 1000 1101 0111 = F9 08 D7. Zeros follow.
    EXPECT_EQ(datakit::telEntrySymbols(entries[1], &entries[0]), (std::vector<int>{-1, -1}));
    // In the symbol list -1 is the escape and other values are digits. The codes 13101004 and
    // 13101005 share their first seven digits, so just the 5 is written after the difference.
    EXPECT_EQ(datakit::telEntrySymbols(entries[2], &entries[1]),
              (std::vector<int>{9, 0, 8, -1, 5, -1}));
    const Bytes block = datakit::telDataBlock(entries);
    ASSERT_EQ(block.size(), 2048u);
    EXPECT_EQ(slice(block, 0, 13),
              H({0x33, 0x21, 0x14, 0x11, 0x1C, 0x4C, 0x40, 0x40, 0x13, 0xF9, 0x08, 0xD7, 0x00}));
    // The zeros after the last entry also mark the end: a difference has no leading zero, so four
    // zero bits cannot start another entry.
    EXPECT_EQ(Bytes(block.begin() + 12, block.end()), Bytes(2036, 0));
}

TEST(LookupTel, EightDigitNumbersAndWholeCodeChanges) {
    // 069413044 (an Osaka number) is written with its leading 0; a code differing in its first
    // digit is written whole.
    const std::vector<TelEntry> entries = {{69413044, "27128001"}, {69413046, "47201001"}};
    // Without a previous entry the number is written as nine digits and the code as all eight,
    // each closed by an escape.
    EXPECT_EQ(datakit::telEntrySymbols(entries[0], nullptr),
              (std::vector<int>{0, 6, 9, 4, 1, 3, 0, 4, 4, -1, 2, 7, 1, 2, 8, 0, 0, 1, -1}));
    // Only a common beginning is left out. Both codes end in 001, yet they differ from the first
    // digit, so all eight digits are written after the difference 2.
    EXPECT_EQ(datakit::telEntrySymbols(entries[1], &entries[0]),
              (std::vector<int>{2, -1, 4, 7, 2, 0, 1, 0, 0, 1, -1}));
}

TEST(LookupTel, RejectsWhatTheFormatCannotHold) {
    EXPECT_THROW(datakit::telIndexFile({{332114111, "1310100"}}), std::invalid_argument);
    // 1,000,000,000 has ten digits, one more than the literal entry can hold.
    EXPECT_THROW(datakit::telIndexFile({{1000000000, "13101004"}}), std::invalid_argument);
    EXPECT_THROW(datakit::telIndexFile({{332114111, "13101004"}, {332114111, "13101005"}}),
                 std::invalid_argument);
    // telDataBlock wants its entries already in rising order, since it stores differences;
    // telIndexFile takes them in any order and sorts them, as a later test shows.
    EXPECT_THROW(datakit::telDataBlock({{332114112, "13101004"}, {332114111, "13101004"}}),
                 std::invalid_argument);
    // A block holds 16,384 bits with four zero bits after its last entry: a literal entry (72
    // bits), then entries of 64 bits (a difference of 1,000,000 in seven digits, escape, a code
    // whose first digit changes in eight, escape): 72 + 254 x 64 + 4 = 16,332 fit, one more not.
    std::vector<TelEntry> many;
    // Alternating codes with different first digits make each entry after the first write its
    // whole code, which gives the 64 bits counted above.
    for (std::uint32_t i = 0; i < 256; ++i)
        many.push_back({100000000 + i * 1000000, i % 2 ? "27128001" : "13101004"});
    // Seven difference digits, an escape, eight code digits and an escape are 17 symbols: 15 x 4 +
    // 2 x 2 = 64 bits.
    EXPECT_EQ(datakit::telEntrySymbols(many[1], &many[0]).size(), 17u);
    // All 256 entries need 72 + 255 x 64 + 4 = 16,396 bits, 12 more than the block has. A single
    // block must refuse them, whereas the index file below opens another block.
    EXPECT_THROW(datakit::telDataBlock(many), std::invalid_argument);
    many.pop_back();
    EXPECT_NO_THROW(datakit::telDataBlock(many));
    EXPECT_EQ(datakit::telIndexFile(many).size(), 4096u + 2048u);
    // The 255 entries already use 16,328 bits, so this 72-bit entry with nine difference digits
    // cannot join them and goes to a second block.
    many.push_back({999000000, "47201001"});
    EXPECT_EQ(datakit::telIndexFile(many).size(), 4096u + 2 * 2048u);
}

TEST(LookupTel, IndexFileLevelsPointAtTheFirstNumberOfEachBlock) {
    const std::vector<TelEntry> entries = {
        {456712121, "14104002"}, {332114111, "13101004"}, {332114112, "13101004"}};
    // Two entries per block force a split. The Yokohama number is given first but has the largest
    // value, so it must end up alone in the second block.
    const Bytes f = datakit::telIndexFile(entries, {.maxEntriesPerBlock = 2});
    // Header: level 1 at 12, level 2 at 2048, data at 4096; two data blocks.
    ASSERT_EQ(f.size(), 4096u + 2 * 2048u);
    EXPECT_EQ(slice(f, 0, 12), H({0, 0, 0, 12, 0, 0, 0x08, 0, 0, 0, 0x10, 0}));
    // Level 1 holds the first number of each level 2 block. Level 2 fits in one block here, so
    // there is one key and then the zero that ends the list.
    EXPECT_EQ(be32(f, 12), 332114111u);
    EXPECT_EQ(be32(f, 16), 0u);  // the end of level 1
    EXPECT_EQ(be32(f, 2048), 332114111u);
    EXPECT_EQ(be32(f, 2052), 456712121u);
    // A level 2 block has room for 2048 / 4 = 512 keys; the slots without a data block stay zero.
    for (std::size_t k = 2; k < 512; ++k) ASSERT_EQ(be32(f, 2048 + 4 * k), 0u) << k;
    EXPECT_EQ(slice(f, 4096, 2048), datakit::telDataBlock({entries[1], entries[2]}));
    EXPECT_EQ(slice(f, 6144, 2048), datakit::telDataBlock({entries[0]}));
}

TEST(LookupTel, SecondLevelTwoBlocksFrom513DataBlocks) {
    std::vector<TelEntry> entries;
    // One entry per block gives 514 data blocks, two more than the 512 keys of one level 2 block,
    // so level 2 takes two blocks and the data moves from 4096 to 6144.
    for (std::uint32_t i = 0; i < 514; ++i) entries.push_back({100000000 + 7 * i, "13101004"});
    const Bytes f = datakit::telIndexFile(entries, {.maxEntriesPerBlock = 1});
    EXPECT_EQ(be32(f, 0), 12u);
    EXPECT_EQ(be32(f, 4), 2048u);
    EXPECT_EQ(be32(f, 8), 2048u + 2 * 2048u);
    EXPECT_EQ(be32(f, 12), 100000000u);
    // The second level 1 key is the number at position 512, the first one listed in the second
    // level 2 block.
    EXPECT_EQ(be32(f, 16), 100000000u + 7 * 512);
    EXPECT_EQ(be32(f, 20), 0u);
    // The first level 2 block is full to its last slot, so no zero ends it; the next key follows
    // directly at 4096.
    EXPECT_EQ(be32(f, 2048 + 4 * 511), 100000000u + 7 * 511);
    EXPECT_EQ(be32(f, 4096), 100000000u + 7 * 512);
    EXPECT_EQ(be32(f, 4100), 100000000u + 7 * 513);
    EXPECT_EQ(be32(f, 4104), 0u);
    EXPECT_EQ(f.size(), 6144u + 514 * 2048u);
}

TEST(LookupCodes, PrefixFileKeysAreRightAlignedDecimalValues) {
    // The entries are given in falling order of value to show that the file sorts them: 3321 comes
    // before 33211. Sorted as text, 033211 would have come first.
    const std::vector<CodeListEntry> entries = {{"033211", {"13101004", "13101005"}},
                                                {"03321", {"13101002"}}};
    const Bytes f = datakit::prefixIndexFile(entries);
    // Header: key table at 8, data at 4096. Keys: 03321 is 3321 (00 33 21), 033211 is 33211.
    ASSERT_EQ(f.size(), 8192u);
    EXPECT_EQ(slice(f, 0, 14), H({0, 0, 0, 8, 0, 0, 0x10, 0, 0x00, 0x33, 0x21, 0xFF, 0xFF, 0xFF}));
    // A record is the key in three bytes of two decimal digits each, a big-endian u16 count, and
    // four bytes per code. A key of FF FF FF ends the block, which no decimal key can equal.
    const Bytes block =
        cat({H({0x00, 0x33, 0x21, 0x00, 0x01, 0x13, 0x10, 0x10, 0x02}),
             H({0x03, 0x32, 0x11, 0x00, 0x02, 0x13, 0x10, 0x10, 0x04, 0x13, 0x10, 0x10, 0x05}),
             H({0xFF, 0xFF, 0xFF})});
    EXPECT_EQ(slice(f, 4096, block.size()), block);
    EXPECT_EQ(slice(f, 4096 + block.size(), 4096 - block.size()), Bytes(4096 - block.size(), 0));

    // One record per block: two keys in the table.
    const Bytes g = datakit::prefixIndexFile(entries, {.maxRecordsPerBlock = 1});
    ASSERT_EQ(g.size(), 3 * 4096u);
    // The key table holds the first key of each block, so with one record per block both keys
    // appear before the end key.
    EXPECT_EQ(slice(g, 8, 9), H({0x00, 0x33, 0x21, 0x03, 0x32, 0x11, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(slice(g, 8192, 16), H({0x03, 0x32, 0x11, 0x00, 0x02, 0x13, 0x10, 0x10, 0x04, 0x13,
                                     0x10, 0x10, 0x05, 0xFF, 0xFF, 0xFF}));
}

// A record with n codes takes 5 + 4n bytes. With 1,021 codes that is 4,089, one more than even an
// empty block allows, so the last case throws instead of splitting the record.
TEST(LookupCodes, PrefixRecordsEndAtByte4088) {
    // Three records of 9 bytes and one of 5 + 4 x 1014 = 4061 bytes end exactly at 4,088.
    auto codes = [](std::size_t n) { return std::vector<std::string>(n, "13101004"); };
    const Bytes fits = datakit::prefixIndexFile({{"033211", codes(1)},
                                                 {"033212", codes(1)},
                                                 {"033213", codes(1)},
                                                 {"033214", codes(1014)}});
    EXPECT_EQ(fits.size(), 8192u);
    // The end key still has to follow the last record, which is why records stop at 4,088 and not
    // at the full 4,096.
    EXPECT_EQ(slice(fits, 4096 + 4088, 3), H({0xFF, 0xFF, 0xFF}));
    // One code more moves the last record to a second block.
    const Bytes moves = datakit::prefixIndexFile({{"033211", codes(1)},
                                                  {"033212", codes(1)},
                                                  {"033213", codes(1)},
                                                  {"033214", codes(1015)}});
    // With 1,015 codes the last record takes 4,065 bytes and would end at 27 + 4,065 = 4,092, past
    // the limit. It moves as a whole, and the first block ends after its 27 bytes.
    EXPECT_EQ(moves.size(), 3 * 4096u);
    EXPECT_EQ(slice(moves, 8, 9), H({0x03, 0x32, 0x11, 0x03, 0x32, 0x14, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(slice(moves, 4096 + 27, 3), H({0xFF, 0xFF, 0xFF}));
    // A record larger than a block cannot be written.
    EXPECT_THROW(datakit::prefixIndexFile({{"033211", codes(1021)}}), std::invalid_argument);
}

TEST(LookupCodes, PostalFileWithFourByteKeys) {
    const Bytes f = datakit::postalIndexFile(
        {{"1000005", {"13101004", "13101005", "13101006"}}, {"0600001", {"01101001"}}});
    ASSERT_EQ(f.size(), 8192u);
    // The seven digits get a leading 0 to fill four bytes: 0600001 becomes 00 60 00 01. Every key
    // therefore starts with the half-byte 0, and the 1 in 1F FF FF FF is enough to mark the end.
    EXPECT_EQ(slice(f, 0, 20), H({0,    0,    0,    8,    0,    0,    0x10, 0, 0x00, 0x60,
                                  0x00, 0x01, 0x1F, 0xFF, 0xFF, 0xFF, 0,    0, 0,    0}));
    const Bytes block = cat({H({0x00, 0x60, 0x00, 0x01, 0x00, 0x01, 0x01, 0x10, 0x10, 0x01}),
                             H({0x01, 0x00, 0x00, 0x05, 0x00, 0x03, 0x13, 0x10, 0x10, 0x04, 0x13,
                                0x10, 0x10, 0x05, 0x13, 0x10, 0x10, 0x06}),
                             H({0x1F, 0xFF, 0xFF, 0xFF})});
    EXPECT_EQ(slice(f, 4096, block.size()), block);
}

TEST(LookupCodes, RejectsMalformedKeys) {
    const std::vector<std::string> one = {"13101004"};
    EXPECT_THROW(datakit::prefixIndexFile({{"0332", one}}), std::invalid_argument);
    EXPECT_THROW(datakit::prefixIndexFile({{"0332111", one}}), std::invalid_argument);
    EXPECT_THROW(datakit::prefixIndexFile({{"000000", one}}), std::invalid_argument);
    // These two texts differ, but both have the value 33211 and would give the same three key
    // bytes, so they count as a duplicate.
    EXPECT_THROW(datakit::prefixIndexFile({{"033211", one}, {"33211", one}}),
                 std::invalid_argument);
    EXPECT_THROW(datakit::prefixIndexFile({{"033211", {}}}), std::invalid_argument);
    EXPECT_THROW(datakit::postalIndexFile({{"100-0005", one}}), std::invalid_argument);
    EXPECT_THROW(datakit::postalIndexFile({{"1000005", {"1310100x"}}}), std::invalid_argument);
}

// A master with one city and one matching record, valid as it stands. The tests below compare its
// bytes or change a single field of a copy.
LookupMaster marunouchi() {
    LookupMaster m;
    m.names = {{"13101", "東京都千代田区"}};
    LookupMasterRecord r;
    r.code = "13101004";
    r.digits8 = "53394611";
    r.digits4a = "5339";
    r.digits4b = "0003";
    r.mark = '1';
    r.townUtf8 = "丸の内1";
    // With this set, the town's closing digit is stored with "-" after it and shown as a wide
    // digit with 丁目.
    r.chome = true;
    m.records = {r};
    return m;
}

TEST(LookupMaster, PlainLayoutOfOneNameAndOneRecord) {
    const Bytes f = datakit::lookupMasterFile(marunouchi(), {.scramble = false});
    // Header 16 bytes; name keys at 16 ("13101", "00000"); code keys at 26 (13 10 10 04, 0);
    // name blocks at 2048, record blocks at 4096.
    ASSERT_EQ(f.size(), 6144u);
    EXPECT_EQ(slice(f, 0, 16), H({0, 0, 0, 16, 0, 0, 0x08, 0, 0, 0, 0, 26, 0, 0, 0x10, 0}));
    // Name keys are five ASCII characters ended by "00000"; code keys are four packed bytes ended
    // by four zero bytes.
    EXPECT_EQ(slice(f, 16, 18), cat({B("1310100000"), H({0x13, 0x10, 0x10, 0x04, 0, 0, 0, 0})}));
    const Bytes name = cat({B("13101"), B(plat::Sjis("東京都千代田区")), H({0})});
    EXPECT_EQ(slice(f, 2048, name.size()), name);
    EXPECT_EQ(slice(f, 2048 + name.size(), 2048 - name.size()), Bytes(2048 - name.size(), 0));
    // Twelve packed bytes hold the code, digits8, digits4a and digits4b. The mark follows as a
    // character, then the town, whose digit stays a one-byte character and whose "-" also ends the
    // record.
    const Bytes rec =
        cat({H({0x13, 0x10, 0x10, 0x04, 0x53, 0x39, 0x46, 0x11, 0x53, 0x39, 0x00, 0x03}), B("1"),
             B(plat::Sjis("丸の内")), B("1-"), H({0})});
    EXPECT_EQ(slice(f, 4096, rec.size()), rec);
}

TEST(LookupMaster, ScrambledFileIsThePlainOneUnitByUnit) {
    const Bytes plain = datakit::lookupMasterFile(marunouchi(), {.scramble = false});
    const Bytes f = datakit::lookupMasterFile(marunouchi());
    ASSERT_EQ(f.size(), plain.size());
    EXPECT_EQ(slice(f, 0, 4), H({0x1D, 0xDB, 0x30, 0xF0}));  // the word 16, as worked out above
    std::size_t at = 0;
    // The units are the four header words, two five-byte name keys and two four-byte code keys,
    // each list counted with its end key: 16 + 10 + 8 = 34 bytes. Each is scrambled from the seed
    // on its own, so a wrong boundary would spoil the comparison.
    for (std::size_t n : {4, 4, 4, 4, 5, 5, 4, 4}) {
        EXPECT_EQ(datakit::scrambleLookupUnit(slice(f, at, n)), slice(plain, at, n)) << at;
        at += n;
    }
    EXPECT_EQ(slice(f, at, 2048 - at), slice(plain, at, 2048 - at));  // unused bytes stay zero
    // Name and record blocks are one unit of 2048 bytes each, so their unused tails are scrambled
    // too.
    for (std::size_t b : {2048, 4096})
        EXPECT_EQ(datakit::scrambleLookupUnit(slice(f, b, 2048)), slice(plain, b, 2048));
}

TEST(LookupMaster, BlocksSplitBeforeTheirLastByte) {
    // Name records of 5 + 40 bytes: 45 of them fill 2,025 bytes, the 46th goes to a second block.
    LookupMaster m;
    for (int i = 1; i <= 46; ++i) {
        char city[8];
        std::snprintf(city, sizeof city, "01%03d", i);
        m.names.push_back({city, "北海道北海道北海道北海道北海道北海道北海"});
    }
    const Bytes f = datakit::lookupMasterFile(m, {.scramble = false});
    // The key table lists the first city of each block, 01001 and 01046, and then the end key.
    EXPECT_EQ(slice(f, 16, 15), B("010010104600000"));
    EXPECT_EQ(be32(f, 4), 2048u);
    // Byte 2,025 is the zero that ends the first block; the 23 bytes left could not take another
    // 45-byte record.
    EXPECT_EQ(f[2048 + 45 * 45], 0);
    EXPECT_EQ(slice(f, 4096, 5), B("01046"));

    // Record blocks, one record each: the code key table has both first codes.
    LookupMaster two = marunouchi();
    auto r = two.records[0];
    r.code = "13101005";
    r.townUtf8 = "丸の内2";
    two.records.push_back(r);
    const Bytes g = datakit::lookupMasterFile(two, {.maxRecordsPerBlock = 1, .scramble = false});
    EXPECT_EQ(be32(g, 8), 26u);
    EXPECT_EQ(slice(g, 26, 12), H({0x13, 0x10, 0x10, 0x04, 0x13, 0x10, 0x10, 0x05, 0, 0, 0, 0}));
    // The single name block keeps 2048 to 4095, so the two record blocks start at 4096 and 6144.
    EXPECT_EQ(be32(g, 12), 4096u);
    EXPECT_EQ(g.size(), 4096u + 2 * 2048u);
    EXPECT_EQ(slice(g, 6144, 4), H({0x13, 0x10, 0x10, 0x05}));
}

TEST(LookupMaster, RejectsTextsTheRecordCannotHold) {
    // Each case starts from a fresh valid master and changes one thing, so a throw can be put down
    // to that change alone.
    auto with = [](auto change) {
        LookupMaster m = marunouchi();
        change(m);
        return m;
    };
    const LookupMaster bad[] = {
        with([](LookupMaster& m) { m.names[0].nameUtf8 = "Tokyo"; }),
        with([](LookupMaster& m) {
            // The name field of the 124-byte record has 42 bytes, so this name would leave no zero
            // after it. The 40-byte names in the previous test are accepted.
            m.names[0].nameUtf8 = "東京都千代田区東京都千代田区東京都千代田区";
        }),  // 42 bytes
        with([](LookupMaster& m) { m.names.push_back(m.names[0]); }),
        with([](LookupMaster& m) { m.records[0].townUtf8 = "丸の内,1"; }),
        with([](LookupMaster& m) { m.records[0].code = "1310100"; }),
        with([](LookupMaster& m) { m.records[0].digits4a = "539"; }),
        with([](LookupMaster& m) { m.records[0].mark = ','; }),
        with([](LookupMaster& m) { m.records.push_back(m.records[0]); }),
        // 24 characters and "1" shown as "１丁目": 48 + 2 + 4 = 54 bytes, one too many.
        with([](LookupMaster& m) {
            m.records[0].townUtf8 = "丸の内丸の内丸の内丸の内丸の内丸の内丸の内丸の内1";
        }),
    };
    for (const auto& m : bad) EXPECT_THROW(datakit::lookupMasterFile(m), std::invalid_argument);
    // 23 characters, "A" and "１丁目" fill the 53 bytes exactly.
    EXPECT_NO_THROW(datakit::lookupMasterFile(with([](LookupMaster& m) {
        // The count is 46 bytes for the characters, 1 for "A", 2 for the wide digit and 4 for 丁目.
        // The 54-byte town field keeps one zero at its end.
        m.records[0].townUtf8 = "丸の内丸の内丸の内丸の内丸の内丸の内丸の内丸のA1";
    })));
}

TEST(LookupMaster, RecordOfACodeAsTheLibraryGivesIt) {
    const Bytes r = datakit::lookupRecordOf(marunouchi(), "13101004");
    // The fields are 10 + 8 + 8 + 42 + 54 + 2 = 124 bytes, each text followed by zeros. The two
    // four-digit fields come out with "00" added, so 5339 reads 533900.
    ASSERT_EQ(r.size(), 124u);
    EXPECT_EQ(slice(r, 0, 10), cat({B("53394611"), H({0, 0})}));
    EXPECT_EQ(slice(r, 10, 8), cat({B("533900"), H({0, 0})}));
    EXPECT_EQ(slice(r, 18, 8), cat({B("000300"), H({0, 0})}));
    const std::string name = plat::Sjis("東京都千代田区");
    EXPECT_EQ(slice(r, 26, 42), cat({B(name), Bytes(42 - name.size(), 0)}));
    const std::string town = plat::Sjis("丸の内１丁目");
    EXPECT_EQ(slice(r, 68, 54), cat({B(town), Bytes(54 - town.size(), 0)}));
    EXPECT_EQ(slice(r, 122, 2), H({'1', 0}));
    // An unknown code gives a record of zeros and not an exception.
    EXPECT_EQ(datakit::lookupRecordOf(marunouchi(), "13101005"), Bytes(124, 0));
}

// A decoder of the telephone data blocks from the layout, for the sample's round trip.
std::vector<TelEntry> decodeTelBlock(const Bytes& block) {
    // The position is shared by both lambdas below, which move it forward; saving it and putting
    // it back is how the decoder looks ahead.
    std::size_t bit = 0;
    auto bits = [&](int n) {
        std::uint32_t v = 0;
        // Bits are taken from the high end of each byte. There is no check for the end of the
        // block, so the callers have to stop in time.
        for (int i = 0; i < n; ++i, ++bit) v = v << 1 | ((block[bit / 8] >> (7 - bit % 8)) & 1u);
        return v;
    };
    auto part = [&] {
        std::string digits;
        for (;;) {
            const std::size_t at = bit;
            // Two bits decide: 11 is the escape that closes the part. Otherwise the position goes
            // back and the same two bits are read again as the first half of a digit.
            if (bits(2) == 3) return digits;
            bit = at;
            digits += static_cast<char>('0' + bits(4));
        }
    };
    std::vector<TelEntry> out;
    while (bit + 4 <= block.size() * 8) {
        // The end test is left out for the first entry, because its literal number may begin with
        // the digit 0, as 069413044 does, and would look like the end mark.
        if (!out.empty()) {
            const std::size_t at = bit;
            if (bits(4) == 0) break;
            bit = at;
        }
        const std::string a = part(), b = part();
        TelEntry e;
        if (out.empty()) {
            e.number = static_cast<std::uint32_t>(std::stoul(a));
            e.code = b;
        } else {
            // No digits stands for a difference of 1, the commonest step in a run of numbers, so
            // 332114111 is followed by 332114112.
            e.number =
                out.back().number + (a.empty() ? 1 : static_cast<std::uint32_t>(std::stoul(a)));
            // The digits read replace the tail of the previous code: 13101004 with "5" becomes
            // 13101005, and an empty part keeps the code as it was.
            e.code = out.back().code.substr(0, 8 - b.size()) + b;
        }
        out.push_back(e);
    }
    return out;
}

TEST(LookupSample, RealPlacesAndTheirKeys) {
    const auto& s = datakit::sampleLookupData();
    // JIS X 0402 codes and names of the cities.
    auto nameOf = [&](std::string_view city) {
        // A missing city gives an empty string, so the comparison fails with a readable message.
        for (const auto& n : s.master.names)
            if (n.city == city) return n.nameUtf8;
        return std::string();
    };
    EXPECT_EQ(nameOf("13101"), "東京都千代田区");
    EXPECT_EQ(nameOf("14104"), "神奈川県横浜市中区");
    EXPECT_EQ(nameOf("27128"), "大阪府大阪市中央区");
    // 100-0005 is 丸の内 (1 to 3 chome) of 千代田区.
    auto postal = [&](std::string_view key) {
        for (const auto& e : s.postal)
            if (e.key == key) return e.codes;
        return std::vector<std::string>();
    };
    EXPECT_EQ(postal("1000005"), (std::vector<std::string>{"13101004", "13101005", "13101006"}));
    EXPECT_EQ(postal("2310005"), (std::vector<std::string>{"14104002"}));
    // Tokyo station's JIS X 0410 third-level mesh is 53394611; Yokohama's area code is 045.
    const Bytes r = datakit::lookupRecordOf(s.master, "13101004");
    EXPECT_EQ(slice(r, 0, 8), B("53394611"));
    EXPECT_EQ(slice(r, 68, 12), B(plat::Sjis("丸の内１丁目")));
    EXPECT_EQ(slice(datakit::lookupRecordOf(s.master, "14104002"), 18, 4), B("0045"));
    // Every telephone number of the directory under its own key.
    ASSERT_EQ(s.telTexts.size(), s.tel.size());
    // telTexts and tel run side by side, entry i of one belonging to entry i of the other, which
    // is why the sizes are asserted first.
    for (std::size_t i = 0; i < s.tel.size(); ++i)
        EXPECT_EQ(datakit::telSignificantNumber(s.telTexts[i]), s.tel[i].number) << s.telTexts[i];
}

TEST(LookupSample, FolderHoldsTheFourFilesAndTheDirectoryDecodes) {
    const std::string dir = ::testing::TempDir() + "lookup_sample_folder";
    // Files left by an earlier run would let the existence checks pass even if nothing was
    // written.
    std::filesystem::remove_all(dir);
    const auto paths =
        datakit::buildLookupFolder(dir, datakit::sampleLookupData(),
                                   {.tel = {.maxEntriesPerBlock = 4}, .codes = {}, .master = {}});
    ASSERT_EQ(paths.size(), 4u);
    for (const char* name : {"Dbovtel", "Dbovprfx", "Dbovpos", "Dbovmst"})
        EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/" + name)) << name;

    // The telephone index read back from its layout gives the directory in number order.
    const Bytes f = datakit::readFile(dir + "/Dbovtel");
    auto sorted = datakit::sampleLookupData().tel;
    // The file holds the numbers in rising order, so the copy is sorted before the two are
    // compared entry by entry.
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.number < b.number; });
    std::vector<TelEntry> decoded;
    for (std::size_t at = be32(f, 8); at < f.size(); at += 2048) {
        const auto part = decodeTelBlock(slice(f, at, 2048));
        // Level 2 starts at 2048 and has one key per data block, so the key at a block's position
        // must be the first number decoded from that block.
        EXPECT_EQ(be32(f, 2048 + 4 * ((at - be32(f, 8)) / 2048)), part.front().number);
        decoded.insert(decoded.end(), part.begin(), part.end());
    }
    ASSERT_EQ(decoded.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(decoded[i].number, sorted[i].number) << i;
        EXPECT_EQ(decoded[i].code, sorted[i].code) << i;
    }
}

// Reads the sample folder's files by their layout: an index key to its address codes, and an
// address code to its record as the master file gives it.
struct LayoutReader {
    // The index is read as it is, while the master goes through unit() because it is scrambled.
    Bytes index, master;
    // 3 for the prefix file and 4 for the postal file; it sets the key width and which end key to
    // look for.
    std::size_t keyBytes;

    // at must be the start of a unit as the file was written, since the XOR sequence begins again
    // there; a read from the middle of a unit would give wrong bytes.
    Bytes unit(std::size_t at, std::size_t n) const {
        return datakit::scrambleLookupUnit(slice(master, at, n));
    }
    std::uint32_t word(int i) const { return be32(unit(4 * static_cast<std::size_t>(i), 4), 0); }

    // Finds the codes of a packed key in two steps: the key table picks the one block that can
    // hold it, then that block is read record by record. A key that is absent gives an empty list.
    std::vector<std::string> codesOf(const Bytes& key) const {
        std::vector<std::string> out;
        std::size_t count = 0;
        for (std::size_t at = be32(index, 0);; at += keyBytes) {
            const Bytes k = slice(index, at, keyBytes);
            // Packed decimal keys of equal length compare byte by byte in number order, so the
            // scan can stop at the first larger key. The last one counted opens the block to
            // search.
            if (k[0] == 0xFF || (keyBytes == 4 && k[0] >> 4 == 1) || k > key) break;
            ++count;
        }
        if (count == 0) return out;
        const std::size_t block = be32(index, 4) + (count - 1) * 4096;
        const Bytes data = slice(index, block, 4096);
        ByteReader r(data);
        while (r.pos() < 4096 - 9) {
            const Bytes k = r.raw(keyBytes);
            // The end key has no count after it, so it must be recognised before the count is
            // read.
            if (k[0] == (keyBytes == 3 ? 0xFF : 0x1F)) break;
            const std::size_t n = r.u16be();
            // The codes are read even for other keys, because that is what moves the reader on to
            // the next record.
            for (std::size_t i = 0; i < n; ++i) {
                char buf[9];
                const Bytes c = r.raw(4);
                std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", c[0], c[1], c[2], c[3]);
                if (k == key) out.push_back(buf);
            }
        }
        return out;
    }

    // The block of a key table with `entryBytes` entries whose last entry <= `key` is chosen.
    std::size_t blockOf(std::uint32_t table, std::uint32_t blocks, std::size_t entryBytes,
                        const Bytes& key) const {
        std::size_t count = 0;
        for (std::size_t at = table;; at += entryBytes) {
            const Bytes k = unit(at, entryBytes);
            // Name tables end with five "0" characters and code tables with four zero bytes, so
            // the entry width tells which end key applies.
            if (k == Bytes(entryBytes, entryBytes == 5 ? '0' : 0) || k > key) break;
            ++count;
        }
        // The key must not lie below the first entry of the table, because count - 1 is the number
        // of the block.
        EXPECT_GT(count, 0u);
        return blocks + (count - 1) * 2048;
    }

    // Rebuilds the 124-byte record from the file alone, for comparison with lookupRecordOf: the
    // first five digits find the city name, then the packed code finds the record with the digits,
    // mark and town.
    Bytes recordOf(const std::string& code) const {
        Bytes out(124, 0);
        const Bytes city(code.begin(), code.begin() + 5);
        const Bytes names = unit(blockOf(word(0), word(1), 5, city), 2048);
        std::string name;
        for (std::size_t at = 0; names[at] != 0;) {
            // Names consist of two-byte characters, so the scan moves by two and stops at the zero
            // or at the first digit of the next record's city.
            std::size_t end = at + 5;
            while (names[end] != 0 && !(names[end] >= '0' && names[end] <= '9')) end += 2;
            if (Bytes(names.begin() + at, names.begin() + at + 5) == city)
                name.assign(names.begin() + at + 5, names.begin() + end);
            at = end;
        }
        Bytes bcd;
        for (std::size_t i = 0; i < 8; i += 2)
            bcd.push_back(static_cast<std::uint8_t>((code[i] - '0') << 4 | (code[i + 1] - '0')));
        const Bytes recs = unit(blockOf(word(2), word(3), 4, bcd), 2048);
        for (std::size_t at = 0; recs[at] != 0;) {
            // The 13 fixed bytes are the code (4), digits8 (4), digits4a (2), digits4b (2) and the
            // mark (1); the town starts right after them.
            const Bytes head = slice(recs, at, 13);
            std::size_t end = at + 13;
            std::string town;
            while (recs[end] != ',' && recs[end] != '-') {
                // A lead byte takes its second byte along, so that byte is not mistaken for a
                // character of its own.
                if (plat::IsCp932LeadByte(recs[end])) {
                    town.append(recs.begin() + end, recs.begin() + end + 2);
                    end += 2;
                } else if (recs[end] >= '0' && recs[end] <= '9') {
                    town += plat::Sjis("０");
                    // The wide digits follow each other in the code page, so adding the value to
                    // the last byte of "０", 82 4F, gives "１", 82 50, for 1.
                    town.back() = static_cast<char>(town.back() + (recs[end] - '0'));
                    ++end;
                } else {
                    town += static_cast<char>(recs[end++]);
                }
            }
            // A "-" as the closing mark adds 丁目, so "丸の内1-" is read as 丸の内１丁目; a comma just ends
            // the town.
            if (recs[end] == '-') town += plat::Sjis("丁目");
            if (slice(head, 0, 4) == bcd) {
                // The packed bytes are printed as hex to get their decimal digits back. The copies
                // take the digits without the closing zero, and out already holds zeros around
                // them.
                char d[32];
                std::snprintf(d, sizeof d, "%02x%02x%02x%02x", head[4], head[5], head[6], head[7]);
                std::copy(d, d + 8, out.begin());
                std::snprintf(d, sizeof d, "%02x%02x00", head[8], head[9]);
                std::copy(d, d + 6, out.begin() + 10);
                std::snprintf(d, sizeof d, "%02x%02x00", head[10], head[11]);
                std::copy(d, d + 6, out.begin() + 18);
                std::copy(name.begin(), name.end(), out.begin() + 26);
                std::copy(town.begin(), town.end(), out.begin() + 68);
                out[122] = head[12];
                return out;
            }
            at = end + 1;
        }
        return out;
    }
};

TEST(LookupSample, PostalAndPrefixKeysReadBackToTheirRecords) {
    const std::string dir = ::testing::TempDir() + "lookup_sample_layout";
    std::filesystem::remove_all(dir);
    const auto& s = datakit::sampleLookupData();
    // Small blocks make the reader choose between several of them, which the default sizes might
    // not require for a small sample.
    datakit::buildLookupFolder(
        dir, s,
        {.tel = {},
         .codes = {.maxRecordsPerBlock = 3},
         .master = {.maxNamesPerBlock = 3, .maxRecordsPerBlock = 4, .scramble = true}});
    const Bytes master = datakit::readFile(dir + "/Dbovmst");
    const LayoutReader postal{datakit::readFile(dir + "/Dbovpos"), master, 4};
    const LayoutReader prefix{datakit::readFile(dir + "/Dbovprfx"), master, 3};

    // 〒100-0005: the three chome of 丸の内, 千代田区.
    const auto marunouchi = postal.codesOf(H({0x01, 0x00, 0x00, 0x05}));
    ASSERT_EQ(marunouchi, (std::vector<std::string>{"13101004", "13101005", "13101006"}));
    const Bytes first = postal.recordOf(marunouchi[0]);
    EXPECT_EQ(slice(first, 26, 14), B(plat::Sjis("東京都千代田区")));
    EXPECT_EQ(slice(first, 68, 12), B(plat::Sjis("丸の内１丁目")));
    // 100-0006 still leads to the block of the nearest lower key, but no record there has that
    // key.
    EXPECT_TRUE(postal.codesOf(H({0x01, 0x00, 0x00, 0x06})).empty());

    for (const auto& e : s.postal) {
        Bytes key;
        // The leading 0 makes eight digits, which pack into the four bytes of a postal key.
        const std::string k = "0" + e.key;
        for (std::size_t i = 0; i < 8; i += 2)
            key.push_back(static_cast<std::uint8_t>((k[i] - '0') << 4 | (k[i + 1] - '0')));
        ASSERT_EQ(postal.codesOf(key), e.codes) << e.key;
        // The record read from the scrambled file must equal the one lookupRecordOf makes from the
        // data in memory, for each code of each postal key.
        for (const auto& c : e.codes)
            EXPECT_EQ(postal.recordOf(c), datakit::lookupRecordOf(s.master, c)) << c;
    }
    for (const auto& e : s.prefixes) {
        Bytes key;
        // No padding is done here, so this relies on the sample's prefixes having six digits; a
        // five-digit one would first need a leading 0.
        for (std::size_t i = 0; i < 6; i += 2)
            key.push_back(static_cast<std::uint8_t>((e.key[i] - '0') << 4 | (e.key[i + 1] - '0')));
        ASSERT_EQ(prefix.codesOf(key), e.codes) << e.key;
    }
}

}  // namespace
