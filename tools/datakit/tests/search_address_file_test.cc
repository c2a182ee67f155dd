// Tests of the address search file writer against hand-computed bytes.
#include "datakit/search_address_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#ifndef OV_SOURCE_DIR
// Fallback for a build that passes no source directory. It makes the vector file path relative to
// the working directory, so the tests must then start from the source root or set the environment
// variable.
#define OV_SOURCE_DIR "."
#endif

namespace {

using datakit::AddressCode;
using datakit::AddressKey;
using datakit::AddressSearchFile;
using datakit::AddressSearchLayout;
using datakit::AddrMeshPoint;
using datakit::ByteReader;
using datakit::Bytes;
using datakit::SearchAbsPoint;

// The two axes have different scales because a primary mesh is 1 degree wide but 40 minutes tall,
// and both sides count 1,310,720 units. A degree of latitude is therefore 1.5 times as many units
// as a degree of longitude.
TEST(SearchPosition, DegreesAndDmsGiveSearchUnits) {
    // 100 E, 0 N is the origin; one degree is 1,310,720 units east and 1,966,080 north.
    EXPECT_EQ(datakit::searchAbsFromDegrees(100.0, 0.0), (SearchAbsPoint{0, 0}));
    EXPECT_EQ(datakit::searchAbsFromDegrees(101.0, 1.0), (SearchAbsPoint{1310720, 1966080}));
    // 39.5 x 1,310,720 = 51,773,440 and 35 x 1,966,080 = 68,812,800. Both are whole numbers, so
    // rounding plays no part in the expected value.
    EXPECT_EQ(datakit::searchAbsFromDegrees(139.5, 35.0), (SearchAbsPoint{51773440, 68812800}));
    // 139 45' 35.129" E: 143,135.129 seconds east of 100 E x 16384 / 45 = 52,113,910.08 -> truncated.
    EXPECT_EQ(datakit::searchAbsFromDms(139, 45, 35, 129, 0, 0, 0, 0).x, 52113910);
    // 35 40' 30" N: 128,430 seconds x 16384 / 30 = 70,139,904 exactly.
    EXPECT_EQ(datakit::searchAbsFromDms(100, 0, 0, 0, 35, 40, 30, 0), (SearchAbsPoint{0, 70139904}));
}

TEST(SearchPosition, MeshPositionsSplitEachAxis) {
    // The origin and the corners of a third-level mesh.
    EXPECT_EQ(datakit::addrMeshFromSearchAbs({0, 0}), (AddrMeshPoint{0x0000, 0, 0, 0, 0}));
    // x = 39 primary + 6 secondary + 1 third + 100 units; y = 53 + 4 + 1 + 16383 units.
    const SearchAbsPoint p{39 * 1310720 + 6 * 163840 + 1 * 16384 + 100,
                           53 * 1310720 + 4 * 163840 + 1 * 16384 + 16383};
    // Each axis is divided by 1,310,720, the rest by 163,840 and then by 16,384; what remains is
    // the offset inside the third-level mesh.
    const AddrMeshPoint m = datakit::addrMeshFromSearchAbs(p);
    // The codes are BCD with the row (y) digits before the column (x) digits: row 53 and column 39
    // give 0x5339, 4 and 6 give 0x46, 1 and 1 give 0x11. The y offset 16383 is the last one before
    // the next mesh.
    EXPECT_EQ(m, (AddrMeshPoint{0x5339, 0x46, 0x11, 100, 16383}));
    // The inverse must give back the same point exactly, since the split drops no units.
    EXPECT_EQ(datakit::searchAbsFromAddrMesh(m), p);
    // Points west of 100 E or south of the equator have no mesh code, so a negative value on
    // either axis is refused.
    EXPECT_THROW(datakit::addrMeshFromSearchAbs({-1, 0}), std::invalid_argument);
    EXPECT_THROW(datakit::addrMeshFromSearchAbs({0, -5}), std::invalid_argument);
    // The nibble A is not a decimal digit, so 0x53A9 is no primary code.
    EXPECT_THROW(datakit::searchAbsFromAddrMesh({0x53A9, 0, 0, 0, 0}), std::invalid_argument);
    // A primary mesh has 8 secondary rows, 0 to 7, so row 8 is out of range.
    EXPECT_THROW(datakit::searchAbsFromAddrMesh({0x5339, 0x80, 0, 0, 0}), std::invalid_argument);
    // Third-level rows and columns run from 0 to 9; column A would be a tenth step beyond the
    // mesh.
    EXPECT_THROW(datakit::searchAbsFromAddrMesh({0x5339, 0, 0x0A, 0, 0}), std::invalid_argument);
    // An offset of 16384 already belongs to the next mesh. Accepting it would give one point two
    // different codes.
    EXPECT_THROW(datakit::searchAbsFromAddrMesh({0x5339, 0, 0, 16384, 0}), std::invalid_argument);
}

// The JIS X 0410 reference vectors of tools/oracles: the third-level mesh of each point.
TEST(SearchPosition, MeshPositionsMatchTheRegionalMeshCodes) {
    // The environment variable wins over the compiled-in directory, and an empty value counts as
    // unset. This lets a built test run against a source tree in another place.
    const char* env = std::getenv("OV_SOURCE_DIR");
    const std::string path =
        std::string(env != nullptr && *env != '\0' ? env : OV_SOURCE_DIR) + "/tools/oracles/mesh_vectors.txt";
    std::ifstream in(path);
    // Stops here with the path in the message, so that a wrong source directory is not mistaken
    // for bad vectors.
    ASSERT_TRUE(in) << path;
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        long latMs = 0, lonMs = 0;
        std::string primary, secondary, third;
        ls >> latMs >> lonMs >> primary >> secondary >> third;
        // Skips a line that lacks one of the five fields or has no eight-digit third-level code.
        // The count after the loop keeps such skipping from hiding a broken vector file.
        if (!ls || third.size() != 8) continue;
        // The vectors hold whole milliseconds, latitude first, while the function takes longitude
        // first. Integer division keeps the split exact: 503,135,129 ms gives 139 degrees, 45
        // minutes, 35 seconds and 129 ms.
        const SearchAbsPoint p = datakit::searchAbsFromDms(
            static_cast<int>(lonMs / 3600000), static_cast<int>(lonMs / 60000 % 60),
            static_cast<int>(lonMs / 1000 % 60), static_cast<int>(lonMs % 1000),
            static_cast<int>(latMs / 3600000), static_cast<int>(latMs / 60000 % 60),
            static_cast<int>(latMs / 1000 % 60), static_cast<int>(latMs % 1000));
        const AddrMeshPoint m = datakit::addrMeshFromSearchAbs(p);
        // Code "pquvrw" digits: primary pp uu, secondary q v, third r w; BCD reads as hex.
        const unsigned want = static_cast<unsigned>(std::stoul(third, nullptr, 16));
        // Joins the three codes into one 32-bit number in the order of the text: 0x5339, 0x46 and
        // 0x11 become 0x53394611, which is also what "53394611" reads as in hex.
        const unsigned got = static_cast<unsigned>(m.primary) << 16 |
                             static_cast<unsigned>(m.secondary) << 8 | m.third;
        ASSERT_EQ(got, want) << line;
        ++checked;
    }
    // Without a minimum, a file of comments or unreadable lines would pass with nothing compared.
    EXPECT_GE(checked, 1000);
}

// A place ID has 11 digits: prefecture 2, city 3, district 3, block 3. They fill the six bytes
// from the left, one nibble each, and the twelfth nibble is zero.
TEST(SearchAddressCode, PacksThePlaceIdIntoNibbles) {
    const AddressCode code = datakit::addressCodeFromPlaceId("13101001002");
    EXPECT_EQ(code, (AddressCode{0x13, 0x10, 0x10, 0x01, 0x00, 0x20}));
    // The city key holds the first five digits, 13101, from the left, and its last nibble is zero.
    EXPECT_EQ(datakit::cityKeyOf(code), (AddressKey{0x13, 0x10, 0x10}));
    // The block key holds the last six digits, 001 002, as 00 10 02. It is shifted by one nibble
    // against the address code, where the same digits read 01 00 20, so the code's bytes can't be
    // copied as they are.
    EXPECT_EQ(datakit::blockKeyOf(code), (AddressKey{0x00, 0x10, 0x02}));
    EXPECT_EQ(datakit::placeIdFromAddressCode(code), "13101001002");

    const AddressCode yokohama = datakit::addressCodeFromPlaceId("14104041006");
    EXPECT_EQ(yokohama, (AddressCode{0x14, 0x10, 0x40, 0x41, 0x00, 0x60}));
    EXPECT_EQ(datakit::cityKeyOf(yokohama), (AddressKey{0x14, 0x10, 0x40}));
    EXPECT_EQ(datakit::blockKeyOf(yokohama), (AddressKey{0x04, 0x10, 0x06}));

    // Hex-ID mode: the district group may be hexadecimal.
    const AddressCode hex = datakit::addressCodeFromPlaceId("131011a2003", true);
    EXPECT_EQ(hex, (AddressCode{0x13, 0x10, 0x11, 0xA2, 0x00, 0x30}));
    EXPECT_EQ(datakit::placeIdFromAddressCode(hex, true), "131011a2003");
    // The nibble A has no decimal digit, so a code written in hex-ID mode must also be read in
    // that mode.
    EXPECT_THROW(datakit::placeIdFromAddressCode(hex), std::invalid_argument);

    // One digit short, one digit long, a hex digit without hex-ID mode, a letter in the block
    // group and a letter in the prefecture.
    for (std::string_view bad : {"1310100100", "131010010021", "13101a01002", "1310100100x", "a3101001002"})
        EXPECT_THROW(datakit::addressCodeFromPlaceId(bad), std::invalid_argument) << bad;
    // Hex digits must be lower case, which leaves one spelling for each ID.
    EXPECT_THROW(datakit::addressCodeFromPlaceId("131011A2003", true), std::invalid_argument);
    // Hex-ID mode widens the district group alone; the prefecture stays decimal.
    EXPECT_THROW(datakit::addressCodeFromPlaceId("1a101001002", true), std::invalid_argument);
}

TEST(SearchAddressFile, HeaderHoldsTheTextAndTheVersion) {
    const Bytes h = datakit::addressSearchHeader();
    ASSERT_EQ(h.size(), 128u);
    // "Norvakarto Ver1.0 " and 住所検索データ in CP932 (0x8F5A 0x8F8A 0x8C9F 0x8DF5 0x8366 0x815B 0x835E).
    const std::string text = std::string("Norvakarto Ver1.0 ") +
                             "\x8F\x5A\x8F\x8A\x8C\x9F\x8D\xF5\x83\x66\x81\x5B\x83\x5E";
    EXPECT_EQ(datakit::addressSearchHeaderText(), text);
    // The text is 18 ASCII bytes and seven two-byte characters, 32 bytes in all, so the zero at
    // byte 32 directly follows it.
    EXPECT_EQ(std::string(h.begin(), h.begin() + 32), text);
    EXPECT_EQ(h[32], 0);
    EXPECT_EQ(h[64], 0x0B);  // 3000, big-endian
    EXPECT_EQ(h[65], 0xB8);
    // Everything behind the text except the version at 64 and 65 must be zero.
    for (std::size_t i = 33; i < 128; ++i) {
        if (i == 64 || i == 65) continue;
        EXPECT_EQ(h[i], 0) << i;
    }
}

// Keeps the mesh fixed at 5339-46-11, so that entries differ only in their offsets and are easy to
// find in the bytes.
AddrMeshPoint meshOf(std::uint16_t x, std::uint16_t y) { return {0x5339, 0x46, 0x11, x, y}; }

TEST(SearchAddressFile, OneAddressIsLaidOutByteForByte) {
    AddressSearchFile f;
    f.cities.push_back({{0x13, 0x10, 0x10}, 0, {}});
    f.cities[0].blocks.push_back({{0x00, 0x10, 0x02}, 0, {}});
    // The last two values of a go are the length and first byte of its optional field; 0, 0 means
    // that the entry has no such field.
    f.cities[0].blocks[0].banchi.push_back({9, {{1, {0x5339, 0x45, 0x67, 0x0102, 0x0304}, 0, 0}}});
    AddressSearchLayout lay;
    const Bytes b = datakit::writeAddressSearchFile(f, &lay);
    ASSERT_EQ(b.size(), 190u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 128), datakit::addressSearchHeader());
    // Worked out by hand: R2 = 132 + 8 = 140, R3 = 140 + 4 + 4 + 8 = 156, R4 = 156 + 4 + 4 + 6 = 170.
    const Bytes tail{
        0, 0, 0, 1,                                    // 128 N1
        0x13, 0x10, 0x10, 0, 0, 0, 0, 0,               // 132 city key, spare, offset 0
        0, 0, 0, 1,                                    // 140 M
        0, 0, 0, 1, 0x00, 0x10, 0x02, 0, 0, 0, 0, 0,   // 144 block table
        0, 0, 0, 1,                                    // 156 K
        0, 0, 0, 1, 0x00, 0x09, 0, 0, 0, 0,            // 160 banchi table: banchi 9, offset 0
        0, 0, 0, 1,                                    // 170 G
        0x00, 0x01, 0x00, 0x0C,                        // 174 go table: n 1, 12 bytes
        0x00, 0x01, 0x53, 0x39, 0x45, 0x67, 0x01, 0x02, 0x03, 0x04, 0, 0,  // go 1
    };
    // Each region opens with a u32 count of its entries over all its tables, and each table then
    // repeats its own count. With a single address both are 1.
    EXPECT_EQ(Bytes(b.begin() + 128, b.end()), tail);
    EXPECT_EQ(lay.r2, 140u);
    EXPECT_EQ(lay.r3, 156u);
    EXPECT_EQ(lay.r4, 170u);
    EXPECT_EQ(lay.size, 190u);
}

TEST(SearchAddressFile, LongGoEntriesCarryTheirTails) {
    // Go 1 has a field of 3 bytes from its spare byte on: 2 bytes follow it; go 2 starts after.
    AddressSearchFile f;
    f.cities.push_back({{0x13, 0x10, 0x10}, 0, {}});
    f.cities[0].blocks.push_back({{0x00, 0x10, 0x02}, 0, {}});
    f.cities[0].blocks[0].banchi.push_back(
        {9, {{1, {0x5339, 0x45, 0x67, 0x0102, 0x0304}, 3, 0xA1}, {2, {0x5339, 0x45, 0x67, 0x0506, 0x0708}, 0, 0}}});
    // The second banchi puts another go table behind the long one, so its position shows whether
    // the tail was counted.
    f.cities[0].blocks[0].banchi.push_back({10, {{1, {0x5339, 0x45, 0x67, 0, 0}, 0, 0}}});
    // The key 0 stands for the first go. The tail has 2 bytes and not 3, because the field length
    // of 3 includes the 0xA1 stored in the entry itself.
    f.goTails[0] = {0xA2, 0xA3};
    AddressSearchLayout lay;
    const Bytes b = datakit::writeAddressSearchFile(f, &lay);
    ASSERT_EQ(lay.goTableAt.size(), 2u);
    // A 4-byte table head, go 1 with 12 bytes, its 2-byte tail, and go 2 with 12 bytes: 30 in all.
    EXPECT_EQ(lay.goTableAt[1] - lay.goTableAt[0], 4u + 12 + 2 + 12);
    EXPECT_EQ(lay.size, b.size());
    const std::size_t t = lay.goTableAt[0];
    // Two entries and 26 bytes. The byte count takes in the tail but not the table's own 4-byte
    // head.
    EXPECT_EQ(Bytes(b.begin() + static_cast<long>(t), b.begin() + static_cast<long>(t) + 4), (Bytes{0, 2, 0, 26}));
    // Byte 14 is the 4-byte head plus 10 bytes of go 1. From there come the length 3, the three
    // field bytes, and the high byte of go 2's number.
    EXPECT_EQ(Bytes(b.begin() + static_cast<long>(t) + 14, b.begin() + static_cast<long>(t) + 19),
              (Bytes{3, 0xA1, 0xA2, 0xA3, 0x00}));
}

TEST(SearchAddressFile, OffsetsAreRelativeToTheirRegions) {
    AddressSearchFile f;
    f.header[100] = 0x5A;  // a byte the format leaves alone is copied
    // Two cities, a block with two banchi and a banchi with two gos, so that each kind of offset
    // takes a value other than zero at least once.
    f.cities = {
        {{0x13, 0x10, 0x10}, 0x77,
         {{{0x00, 0x40, 0x01}, 0, {{3, {{1, meshOf(1, 2), 0, 0}, {2, meshOf(3, 4), 1, 0xEE}}}, {7, {{1, meshOf(5, 6), 0, 0}}}}},
          {{0x00, 0x40, 0x02}, 0, {{1, {{5, meshOf(7, 8), 0, 0}}}}}}},
        {{0x14, 0x10, 0x40}, 0, {{{0x04, 0x10, 0x06}, 0, {{50, {{10, meshOf(9, 10), 0, 0}}}}}}},
    };
    AddressSearchLayout lay;
    const Bytes b = datakit::writeAddressSearchFile(f, &lay);
    // By hand: N1 2, M 3, K 4, G 5.
    // R2 = 132 + 16 = 148; block tables at 152 (4 + 2 x 8) and 172.
    // R3 = 148 + 4 + 8 + 24 = 184; banchi tables at 188 (4 + 2 x 6), 204 (4 + 6), 214.
    // R4 = 184 + 4 + 12 + 24 = 224; go tables at 228 (4 + 24), 256 (4 + 12), 272, 288; end 304.
    ASSERT_EQ(b.size(), 304u);
    EXPECT_EQ(b[100], 0x5A);
    ByteReader r(b);
    r.seek(128);
    EXPECT_EQ(r.u32be(), 2u);
    EXPECT_EQ(r.raw(4), (Bytes{0x13, 0x10, 0x10, 0x77}));
    EXPECT_EQ(r.u32be(), 0u);
    EXPECT_EQ(r.raw(4), (Bytes{0x14, 0x10, 0x40, 0x00}));
    // Offsets count from the first table of the next region, just behind its u32 count: 172 - 152
    // = 20, which is the 4 + 2 x 8 bytes of the first city's table.
    EXPECT_EQ(r.u32be(), 20u);
    EXPECT_EQ(r.pos(), 148u);
    EXPECT_EQ(r.u32be(), 3u);  // M
    EXPECT_EQ(r.u32be(), 2u);
    EXPECT_EQ(r.raw(4), (Bytes{0x00, 0x40, 0x01, 0}));
    EXPECT_EQ(r.u32be(), 0u);
    EXPECT_EQ(r.raw(4), (Bytes{0x00, 0x40, 0x02, 0}));
    EXPECT_EQ(r.u32be(), 16u);
    EXPECT_EQ(r.u32be(), 1u);
    EXPECT_EQ(r.raw(4), (Bytes{0x04, 0x10, 0x06, 0}));
    // 214 - 188 = 26: the first banchi table takes 16 bytes and the second 10. The offsets run on
    // across cities and do not restart.
    EXPECT_EQ(r.u32be(), 26u);
    EXPECT_EQ(r.pos(), 184u);
    EXPECT_EQ(r.u32be(), 4u);  // K
    EXPECT_EQ(r.u32be(), 2u);
    EXPECT_EQ(r.u16be(), 3u);
    EXPECT_EQ(r.u32be(), 0u);
    EXPECT_EQ(r.u16be(), 7u);
    EXPECT_EQ(r.u32be(), 28u);
    EXPECT_EQ(r.u32be(), 1u);
    EXPECT_EQ(r.u16be(), 1u);
    EXPECT_EQ(r.u32be(), 44u);
    EXPECT_EQ(r.u32be(), 1u);
    EXPECT_EQ(r.u16be(), 50u);
    // 288 - 228 = 60, behind go tables of 28, 16 and 16 bytes.
    EXPECT_EQ(r.u32be(), 60u);
    EXPECT_EQ(r.pos(), 224u);
    EXPECT_EQ(r.u32be(), 5u);  // G
    EXPECT_EQ(r.u16be(), 2u);
    EXPECT_EQ(r.u16be(), 24u);
    EXPECT_EQ(r.raw(12), (Bytes{0, 1, 0x53, 0x39, 0x46, 0x11, 0, 1, 0, 2, 0, 0}));
    // The last two bytes carry the length 1 and the byte 0xEE. A field of length 1 fits in the
    // entry and needs no tail.
    EXPECT_EQ(r.raw(12), (Bytes{0, 2, 0x53, 0x39, 0x46, 0x11, 0, 3, 0, 4, 1, 0xEE}));
    EXPECT_EQ(r.pos(), 256u);
    // Jumps over the two single-entry tables at 256 and 272 to the last one, which must end the
    // file.
    r.seek(288);
    EXPECT_EQ(r.u16be(), 1u);
    EXPECT_EQ(r.u16be(), 12u);
    EXPECT_EQ(r.raw(12), (Bytes{0, 10, 0x53, 0x39, 0x46, 0x11, 0, 9, 0, 10, 0, 0}));
    EXPECT_EQ(r.remaining(), 0u);

    // The layout lists absolute file positions in writing order, one flat list per kind, whereas
    // the offsets in the file are relative.
    EXPECT_EQ(lay.cityEntryAt, (std::vector<std::size_t>{132, 140}));
    EXPECT_EQ(lay.blockTableAt, (std::vector<std::size_t>{152, 172}));
    EXPECT_EQ(lay.banchiTableAt, (std::vector<std::size_t>{188, 204, 214}));
    EXPECT_EQ(lay.goTableAt, (std::vector<std::size_t>{228, 256, 272, 288}));
    EXPECT_EQ(lay.n1, 2u);
    EXPECT_EQ(lay.m, 3u);
    EXPECT_EQ(lay.k, 4u);
    EXPECT_EQ(lay.g, 5u);
}

TEST(SearchAddressFile, EmptyFileAndEmptyTables) {
    // No city: four zero counts behind the header.
    AddressSearchFile none;
    const Bytes b = datakit::writeAddressSearchFile(none);
    ASSERT_EQ(b.size(), 128u + 16u);
    EXPECT_EQ(Bytes(b.begin() + 128, b.end()), Bytes(16, 0));
    // A block without banchi keeps its (empty) banchi table: u32 0.
    AddressSearchFile empty;
    empty.cities.push_back({{0x13, 0x10, 0x10}, 0, {{{0x00, 0x10, 0x01}, 0, {}}}});
    AddressSearchLayout lay;
    const Bytes e = datakit::writeAddressSearchFile(empty, &lay);
    // R2 = 140, R3 = 140 + 4 + 4 + 8 = 156, R4 = 156 + 4 + 4 = 164, end 168.
    EXPECT_EQ(e.size(), 168u);
    EXPECT_EQ(lay.r4, 164u);
    // Three zero words: the entry count K, the block's own empty table, and the count G.
    EXPECT_EQ(Bytes(e.begin() + 156, e.end()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SearchAddressFile, RefusesWhatTheFormatCannotHold) {
    AddressSearchFile shortHeader;
    shortHeader.header.resize(64);
    EXPECT_THROW(datakit::writeAddressSearchFile(shortHeader), std::invalid_argument);
    AddressSearchFile big;
    big.cities.push_back({{0x13, 0x10, 0x10}, 0, {{{0x00, 0x10, 0x01}, 0, {{1, {}}}}}});
    // A go table's byte count is a u16, so at 12 bytes an entry it can describe at most 5,461
    // entries. The limit itself must pass and one more must fail.
    big.cities[0].blocks[0].banchi[0].gos.resize(datakit::kAshMaxGoPerTable);
    EXPECT_NO_THROW(datakit::writeAddressSearchFile(big));
    big.cities[0].blocks[0].banchi[0].gos.resize(datakit::kAshMaxGoPerTable + 1);
    EXPECT_THROW(datakit::writeAddressSearchFile(big), std::invalid_argument);
}

TEST(SearchAddressFile, BuilderSortsAndGroupsAddresses) {
    datakit::AddressSearchBuilder b;
    b.add("14104041006", 50, 10, meshOf(1, 1));
    b.add("13101004001", 9, 1, meshOf(2, 2));
    b.add("13101004001", 3, 2, meshOf(3, 3));
    b.add("13101004001", 3, 1, meshOf(4, 4));
    b.add("13101004000", 1, 1, meshOf(5, 5));
    b.add("13101001000", 1, 1, datakit::searchAbsFromDegrees(139.7528, 35.6852));
    // The same place, banchi and go a second time is refused even with another position; otherwise
    // it would be unclear which position counts.
    EXPECT_THROW(b.add("13101004001", 3, 2, meshOf(6, 6)), std::invalid_argument);
    EXPECT_THROW(b.add("1310100400", 3, 2, meshOf(6, 6)), std::invalid_argument);
    // The two refused calls must leave nothing behind.
    EXPECT_EQ(b.size(), 6u);
    // The addresses went in out of order; the result must be sorted at each level, by city, block,
    // banchi and go.
    const AddressSearchFile f = b.build();
    ASSERT_EQ(f.cities.size(), 2u);
    EXPECT_EQ(f.cities[0].key, (AddressKey{0x13, 0x10, 0x10}));
    EXPECT_EQ(f.cities[1].key, (AddressKey{0x14, 0x10, 0x40}));
    const auto& blocks = f.cities[0].blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].key, (AddressKey{0x00, 0x10, 0x00}));  // 001 000
    EXPECT_EQ(blocks[1].key, (AddressKey{0x00, 0x40, 0x00}));  // 004 000
    EXPECT_EQ(blocks[2].key, (AddressKey{0x00, 0x40, 0x01}));  // 004 001
    ASSERT_EQ(blocks[2].banchi.size(), 2u);
    EXPECT_EQ(blocks[2].banchi[0].banchi, 3u);
    ASSERT_EQ(blocks[2].banchi[0].gos.size(), 2u);
    EXPECT_EQ(blocks[2].banchi[0].gos[0].go, 1u);
    // The position must move with its address when sorted: go 1 was added after go 2 but comes
    // first, still with its own offsets.
    EXPECT_EQ(blocks[2].banchi[0].gos[0].pos, meshOf(4, 4));
    EXPECT_EQ(blocks[2].banchi[0].gos[1].go, 2u);
    EXPECT_EQ(blocks[2].banchi[1].banchi, 9u);
    // The Imperial Palace: 139.7528 E, 35.6852 N lies in mesh 5339-46-20.
    const AddrMeshPoint palace = blocks[0].banchi[0].gos[0].pos;
    EXPECT_EQ(palace.primary, 0x5339);
    EXPECT_EQ(palace.secondary, 0x46);
    EXPECT_EQ(palace.third, 0x20);
}

}  // namespace
