// The converted congestion and regulation files, byte by byte.
#include <gtest/gtest.h>

#include "datakit/vics_converted.h"

namespace {

using namespace datakit;

// Fields in the tests below are read back as little-endian through these two helpers: U16 joins
// two bytes low first, and U32 joins two U16 halves the same way. The at() calls throw on an
// offset past the end, so a file built too short fails its test instead of giving stray values.
std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8); }
// The upper half is widened before the shift, because a 16-bit value promoted to int could
// overflow when moved up by 16.
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | std::uint32_t{U16(b, at + 2)} << 16; }

TEST(VicsConverted, CongestionRecordFields) {
    ConvertedJamRecord r;
    r.mesh = 0x4123;
    r.link = 77;
    r.stretch = 40;
    r.time = 0x1ABC;
    r.degree = 3;
    r.carried = true;
    r.partLength = 0x0123;
    r.partial = true;
    r.marks = 0x8005;
    r.start = 0x4011;
    r.covered = -1;
    const Bytes b = buildConvertedJamRecord(r);
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(U16(b, 0), 0x4123);
    EXPECT_EQ(U16(b, 2), 77);
    EXPECT_EQ(U16(b, 4), 40);
    // One word packs three fields: the time in the low 13 bits, the degree in bits 13 and 14, the
    // carried flag in bit 15. Here 0x1ABC, 0x6000 and 0x8000 give 0xFABC.
    EXPECT_EQ(U16(b, 6), 0x1ABC | 3 << 13 | 0x8000);
    // The partial flag shares its word with the length: 0x0123 with 0x2000 set.
    EXPECT_EQ(U16(b, 8), 0x2123);
    EXPECT_EQ(U16(b, 10), 0x8005);
    EXPECT_EQ(U16(b, 12), 0x4011);
    EXPECT_EQ(U16(b, 14), 0xFFFF);
    for (std::size_t i = 16; i < 44; ++i) EXPECT_EQ(b[i], 0) << i;
    // 0x2000 is the first time needing a 14th bit, which would run into the degree, so it is
    // refused.
    r.time = 0x2000;
    EXPECT_THROW(buildConvertedJamRecord(r), std::invalid_argument);
}

// Blocks from byte 20,016; a block of 3 records takes 136 bytes and the next starts 9 positions
// later; positions by mesh-list index, 0xFFFFFFFF elsewhere.
TEST(VicsConverted, CongestionLayer1) {
    const Bytes b = buildConvertedJamLayer1({{7, {{}, {}, {}}}, {2, {{}}}});
    EXPECT_EQ(U32(b, 0), 2u);
    // Blocks follow the order of the input, not of the index: mesh 7 comes first and gets position
    // 1251 (20,016 / 16). Its 136 bytes take 136 / 16 + 1 = 9 positions, so mesh 2 starts at 1260.
    EXPECT_EQ(U32(b, 4 + 4 * 7), 1251u);
    EXPECT_EQ(U32(b, 4 + 4 * 2), 1260u);
    EXPECT_EQ(U32(b, 4 + 4 * 0), 0xFFFFFFFFu);
    EXPECT_EQ(U32(b, 4 + 4 * 4999), 0xFFFFFFFFu);
    EXPECT_EQ(U32(b, 20016), 3u);
    EXPECT_EQ(U32(b, 1260 * 16), 1u);
    EXPECT_EQ(b.size(), 1260u * 16 + 48);
    EXPECT_THROW(buildConvertedJamLayer1({{5000, {}}}), std::invalid_argument);
    EXPECT_THROW(buildConvertedJamLayer1({{1, {}}, {1, {}}}), std::invalid_argument);
}

TEST(VicsConverted, CongestionLayer2) {
    ConvertedJamRecord r;
    r.mesh = 12;
    const Bytes b = buildConvertedJamLayer2({{12, {{r, r}, {r}}}, {30, {{r}}}});
    EXPECT_EQ(U32(b, 0), 2u);
    EXPECT_EQ(U16(b, 4), 12);
    EXPECT_EQ(U16(b, 6), 2);
    EXPECT_EQ(U32(b, 8), 7068u);
    // Each list entry takes 1,028 bytes: mesh, block count, then 4-byte positions. The first block
    // holds a count and two 44-byte records, 92 bytes, so the second starts 92 / 16 + 1 = 6
    // positions on.
    EXPECT_EQ(U32(b, 12), 7068u + 92 / 16 + 1);
    EXPECT_EQ(U32(b, 16), 0xFFFFFFFFu);
    EXPECT_EQ(U16(b, 4 + 1028), 30);
    EXPECT_EQ(U16(b, 4 + 1028 + 2), 1);
    // The 48 bytes of the block before fill exactly three units, yet the step is 48 / 16 + 1 = 4:
    // a block ending on a boundary still leaves a whole unit free.
    EXPECT_EQ(U32(b, 4 + 1028 + 4), 7068u + 6 + 48 / 16 + 1);
    EXPECT_EQ(U16(b, 4 + 2 * 1028), 0xFFFF);  // the list ends
    EXPECT_EQ(U32(b, 113088), 2u);
    EXPECT_EQ(U16(b, 113088 + 4), 12);
}

// A regulation: head of 20 bytes, the time condition at byte 8, link entries from byte 20.
TEST(VicsConverted, RegulationRecord) {
    ConvertedRegulation r;
    r.type = 2;
    r.thirdDistance = 0x1234;
    r.code1 = 5;
    r.code2 = 6;
    r.hasTime = true;
    r.time = {1, 12, 1, 22, 0, 1, 31, 6, 0};
    r.links = {{0x10, 3, 100, 0}, {0x11, 4, 0, 7}};
    const Bytes b = buildConvertedRegulation(r);
    // The 9 time bytes fill 8 to 16 and zeros pad the head to 20. Each link entry is four
    // little-endian words, 8 bytes, so two links make 36 bytes in all.
    const Bytes expected = {0x04, 0x20, 2, 0, 0x34, 0x12, 5, 6, 1, 12, 1, 22, 0, 1, 31, 6, 0, 0, 0, 0,
                            0x10, 0, 3, 0, 100, 0, 0, 0, 0x11, 0, 4, 0, 0, 0, 7, 0};
    EXPECT_EQ(b, expected);
}

// Two records of 3 and 1 link entries: offsets 804 and 848, the block ends at 876 and the next
// starts 876 / 16 + 1 = 55 positions later.
TEST(VicsConverted, RegulationLayer1) {
    ConvertedRegulation three, one;
    three.links.resize(3);
    one.links.resize(1);
    const Bytes b = buildConvertedAccLayer1({{3, {three, one}}, {9, {one}}});
    EXPECT_EQ(U32(b, 0), 2u);
    EXPECT_EQ(U32(b, 4 + 12), 1251u);
    EXPECT_EQ(U32(b, 4 + 36), 1251u + 55);
    const std::size_t block = 20016;
    EXPECT_EQ(U32(b, block), 2u);
    // Offsets count from the start of the block, not of the file. The first record has 20 + 3 x 8
    // = 44 bytes, which puts the second at 848.
    EXPECT_EQ(U32(b, block + 4), 804u);
    EXPECT_EQ(U32(b, block + 8), 848u);
    // An unused offset slot holds 0, unlike the 0xFFFFFFFF of an unused position in the file's
    // head.
    EXPECT_EQ(U32(b, block + 12), 0u);
    EXPECT_EQ(U16(b, block + 804 + 2), 3);
    EXPECT_EQ(U16(b, block + 848 + 2), 1);
    EXPECT_EQ(b.size(), (1251u + 55) * 16 + 804 + 28);
}

TEST(VicsConverted, RegulationLayer2) {
    ConvertedRegulation three, one;
    three.links.resize(3);
    one.links.resize(1);
    const Bytes b = buildConvertedAccLayer2({{40, {three, one}}});
    EXPECT_EQ(U32(b, 0), 1u);
    EXPECT_EQ(U16(b, 4), 40);
    EXPECT_EQ(U16(b, 6), 2);
    EXPECT_EQ(U32(b, 8), 44028u);
    EXPECT_EQ(U32(b, 12), 44028u + 44 / 16 + 1);
    EXPECT_EQ(U16(b, 4 + 6404), 0xFFFF);
    // Records stand directly at their positions with no count before them, so the word at byte 2
    // is already the record's number of links.
    EXPECT_EQ(U16(b, 704448 + 2), 3);
    EXPECT_EQ(U16(b, (44028 + 3) * 16 + 2), 1);
    // The records start at byte 704,448, and 4 + 110 x 6,404 = 704,444 bytes of list fit before
    // them; a 111th mesh is refused.
    std::vector<ConvertedAccRouteMesh> many(111);
    EXPECT_THROW(buildConvertedAccLayer2(many), std::invalid_argument);
}

TEST(VicsConverted, MeshList) {
    const Bytes b = buildMeshListFile({0x10, 0x20});
    ASSERT_EQ(b.size(), 20000u);
    EXPECT_EQ(U32(b, 0), 0x10u);
    EXPECT_EQ(U32(b, 4), 0x20u);
    EXPECT_EQ(U32(b, 8), 0xFFFFFFFFu);
}

}  // namespace
