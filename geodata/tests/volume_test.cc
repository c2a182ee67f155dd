// Tests of the CD image volume reader and the whole-file loads.
#include "geodata/volume.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>


#include "volume_fixture.h"
#include "../../platform/tests/fifo_watch.h"

namespace {

using geodata::VolumeDirectory;
using geodata::VolumeExtent;
using geodata::VolumeFindMesh;
using volfix::ByteWriter;
using volfix::Bytes;
using volfix::KindTable;
using volfix::Record;

// ---------------------------------------------------------------------------------------------
// Directory sector

TEST(VolumeDirectoryTest, ClassEntryGivesSectorAddressAndLength) {
    // Sector 4,567 = 1 minute, 0 seconds, 67 frames... written as (m, s, f) by the fixture.
    Bytes sector = volfix::DirectorySector(
        {{3, 0x10000 * 2048u, 7}, {1, 4567u * 2048, 12}, {1, 9999u * 2048, 1}}, 3);
    // Count A is 3, so the class entries start at 940 + 3 x 8 = 964; a parser that took count A as
    // the fixture's default of 2 would start 8 bytes early and misread each entry.
    VolumeDirectory d;
    ASSERT_TRUE(d.parse(sector));
    EXPECT_EQ(d.countA(), 3);
    EXPECT_EQ(d.countB(), 3);
    VolumeExtent e = d.findClass(1);  // the first entry of the class wins
    EXPECT_EQ(e.position, 4567u * 2048);
    EXPECT_EQ(e.length, 12u * 2048);
    // The high half of a kind is its data class: 0x10021 leads to class 1 and 0x30000 to class 3,
    // whatever the low half holds.
    EXPECT_EQ(geodata::VolumeFindKind(d, 0x10021).position, 4567u * 2048);
    EXPECT_EQ(geodata::VolumeFindKind(d, 0x30000).length, 7u * 2048);
    VolumeExtent none = d.findClass(5);
    EXPECT_FALSE(none.found());
    EXPECT_EQ(none.position, VolumeExtent::kNoPosition);
}

// The bytes are set one by one instead of through DirectorySector, so the expected address does
// not depend on the fixture's own division. Sector (2 x 60 + 3) x 75 + 4 = 9,229 gives logical
// position 18,900,992.
TEST(VolumeDirectoryTest, MinutesSecondsFramesByHand) {
    // Class entry at 940 (count A 0): minutes 2, seconds 3, frames 4 -> sector (2*60+3)*75+4.
    Bytes sector(2048, 0);
    // Low byte of count B, which is little-endian; its high byte at 933 stays 0. The class number
    // at entry offset 2 is stored the same way.
    sector[932] = 1;
    sector[940 + 2] = 1;
    sector[940 + 6] = 2;
    sector[940 + 7] = 3;
    sector[940 + 8] = 4;
    // The length is a single byte counted in sectors, so 255 is the largest root block an entry
    // can describe: 522,240 bytes.
    sector[940 + 9] = 255;
    VolumeDirectory d;
    ASSERT_TRUE(d.parse(sector));
    EXPECT_EQ(d.findClass(1).position, ((2u * 60 + 3) * 75 + 4) * 2048);
    EXPECT_EQ(d.findClass(1).length, 255u * 2048);
}

TEST(VolumeDirectoryTest, CountsMustFitInTheSector) {
    struct Case {
        std::uint16_t a, b;
        bool fits;
    };
    // 940 + 8A + 10B <= 2,048.
    const Case cases[] = {
        {0, 110, true},  {0, 111, false}, {138, 0, true},   {139, 0, false},
        {1, 110, true}, {2, 110, false}, {6, 106, true},  {7, 106, false},  {0xFFFF, 0, false},
        {0, 0xFFFF, false}, {0xFFFF, 0xFFFF, false},
    };
    // The exact fits are A = 1, B = 110 (940 + 8 + 1,100) and A = 6, B = 106 (940 + 48 + 1,060),
    // both 2,048. The 0xFFFF rows need a sum wider than 16 bits: 940 + 8 x 65,535 is 525,220, but
    // cut to 16 bits it would be 932 and seem to fit.
    for (const Case& c : cases) {
        Bytes sector(2048, 0);
        sector[930] = c.a & 0xFF;
        sector[931] = c.a >> 8;
        sector[932] = c.b & 0xFF;
        sector[933] = c.b >> 8;
        VolumeDirectory d;
        EXPECT_EQ(d.parse(sector), c.fits) << c.a << " " << c.b;
        // A refused sector must leave nothing to look up. Class 0 is asked for because that is the
        // class number the zero-filled entries hold.
        if (!c.fits) {
            EXPECT_FALSE(d.valid());
            EXPECT_FALSE(d.findClass(0).found());
        }
    }
}

// The one class entry ends at byte 966, well inside the 2,047 bytes, so the refusal comes from the
// sector size and not from a cut entry.
TEST(VolumeDirectoryTest, ShortSectorIsRefused) {
    Bytes sector = volfix::DirectorySector({{1, 0x60000, 1}});
    sector.resize(2047);
    VolumeDirectory d;
    EXPECT_FALSE(d.parse(sector));
    EXPECT_FALSE(d.findClass(1).found());
}

// ---------------------------------------------------------------------------------------------
// Index blocks

TEST(VolumeIndexTest, AllSixTableTypes) {
    // The direct and u16-key tables use the high half 0x0123 alone; the u32-key tables compare the
    // low half 0x0456 as well.
    const std::uint32_t code = 0x01230456;  // high half 0x0123
    // With six kind entries the first record table starts at byte 18 + 6 x 10 = 78, stored as word
    // 39. Packed records have 8 bits for the length in 512-byte units, so the lengths 0x1234,
    // 0xFFFF and 0x102 need the wide types; 0x102 cut to 8 bits would read as 2. The zero records
    // hold the places of unused direct indexes.
    Bytes block = volfix::IndexBlock({
        {0x10005, 0x1101, 0x0120, {{0, 0x100 * 512, 3 * 512}, {0, 0, 0}, {0, 0, 0},
                                   {0, 0x200 * 512, 4 * 512}}},
        {0x10004, 0x1102, 0x0121, {{0, 0, 0}, {0, 0, 0}, {0, 0xABCDEull * 512, 0x1234 * 512u}}},
        {0x10003, 0x101, 0, {{0x0122, 0x300 * 512, 1 * 512}, {0x0123, 0x301 * 512, 2 * 512}}},
        {0x10011, 0x102, 0, {{0x0123, 0xFFFFFFull * 512, 0xFFFF * 512u}}},
        {0x10013, 0x201, 0, {{0x01230457, 0x400 * 512, 1 * 512}, {code, 0x401 * 512, 5 * 512}}},
        {0x10021, 0x202, 0, {{code, 0x12345 * 512, 0x102 * 512}}},
    });
    struct Case {
        std::uint32_t kind;
        // Positions need 64 bits: the largest 24-bit record value, 0xFFFFFF x 512, is
        // 8,589,934,080 and does not fit in 32.
        std::uint64_t position;
        std::uint32_t length;
    } const cases[] = {
        {0x10005, 0x200ull * 512, 4 * 512},         // direct: 0x123 - 0x120 = 3
        {0x10004, 0xABCDEull * 512, 0x1234u * 512},  // direct wide: index 2
        {0x10003, 0x301ull * 512, 2 * 512},          // u16 key, in order
        {0x10011, 0xFFFFFFull * 512, 0xFFFFu * 512},  // wide record, largest values
        {0x10013, 0x401ull * 512, 5 * 512},          // u32 key, high half first
        {0x10021, 0x12345ull * 512, 0x102u * 512},
    };
    for (const auto& c : cases) {
        VolumeExtent e = VolumeFindMesh(block, c.kind, code);
        EXPECT_EQ(e.position, c.position) << std::hex << c.kind;
        EXPECT_EQ(e.length, c.length) << std::hex << c.kind;
    }
    // Not listed kind, key not in a searched table, key whose low half differs.
    EXPECT_FALSE(VolumeFindMesh(block, 0x10103, code).found());
    EXPECT_FALSE(VolumeFindMesh(block, 0x10003, 0x01240000).found());
    // The high half 0x0123 matches the stored key, so it takes the comparison of the low halves,
    // 0x0457 against 0x0456, to reject this code.
    EXPECT_FALSE(VolumeFindMesh(block, 0x10021, 0x01230457).found());
}

// With base 0x10 and two records, the high halves 0x10 and 0x11 are the valid ones. 0x12 gives
// index 2, equal to the count. 0x0F lies one below the base, so an unsigned subtraction would wrap
// to a large index that must also be rejected.
TEST(VolumeIndexTest, DirectIndexOutsideItsTable) {
    Bytes block = volfix::IndexBlock({
        {0x10005, 0x1101, 0x0010, {{0, 0x100 * 512, 512}, {0, 0x101 * 512, 512}}},
    });
    EXPECT_EQ(VolumeFindMesh(block, 0x10005, 0x00100000).position, 0x100u * 512);
    EXPECT_EQ(VolumeFindMesh(block, 0x10005, 0x00110000).position, 0x101u * 512);
    EXPECT_FALSE(VolumeFindMesh(block, 0x10005, 0x00120000).found());  // index n
    EXPECT_FALSE(VolumeFindMesh(block, 0x10005, 0x000F0000).found());  // below the base
    EXPECT_FALSE(VolumeFindMesh(block, 0x10005, 0xFFFF0000).found());
}

// 0x8101 with bit 15 masked off is 0x101, and the fixture lays out the records by the masked type
// too. Key 2 stands in the second entry for the same kind, so its lookup shows that the search
// does not go on to a later entry after a miss in the first.
TEST(VolumeIndexTest, FirstKindEntryDecidesAndTypeBit15IsIgnored) {
    Bytes block = volfix::IndexBlock({
        {0x10003, 0x8101, 0, {{0x0001, 0x100 * 512, 512}}},
        {0x10003, 0x101, 0, {{0x0002, 0x200 * 512, 512}}},
    });
    EXPECT_EQ(VolumeFindMesh(block, 0x10003, 0x00010000).position, 0x100u * 512);
    EXPECT_FALSE(VolumeFindMesh(block, 0x10003, 0x00020000).found());
}

// The key matches and the position is not zero, so the length alone decides. This is what lets a
// direct table carry zero records for codes without data.
TEST(VolumeIndexTest, ZeroLengthRecordIsNotFound) {
    Bytes block = volfix::IndexBlock({{0x10003, 0x101, 0, {{0x0001, 0x100 * 512, 0}}}});
    EXPECT_FALSE(VolumeFindMesh(block, 0x10003, 0x00010000).found());
}

TEST(VolumeIndexTest, DamagedBlocksReadAsNotFound) {
    const Bytes good = volfix::IndexBlock({
        {0x10003, 0x101, 0, {{1, 0x100 * 512, 512}, {2, 0x101 * 512, 512}}},
        {0x10021, 0x1102, 0, {{0, 0x102 * 512, 512}}},
    });
    // High half 2 selects the second record of the first table.
    const std::uint32_t key = 0x00020000;
    // Both lookups must work on the intact block, or the failures below would say nothing about
    // the damage.
    ASSERT_TRUE(VolumeFindMesh(good, 0x10003, key).found());
    ASSERT_TRUE(VolumeFindMesh(good, 0x10021, 0).found());

    // Every truncation that cuts the entry table or the record table is "not found".
    for (std::size_t n = 0; n < good.size(); ++n) {
        // The table of kind 0x10021 comes last and its one record ends on the block's last byte:
        // 18 + 20 + 12 + 8 = 58. Losing even one byte therefore cuts the record that is looked up.
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(VolumeFindMesh(cut, 0x10021, 0).found()) << n;
    }

    // Overwrites one little-endian u16 in a copy. Offset 16 holds the number of kind entries;
    // entry i starts at 18 + 10i, with the type at +4, the record count at +6 and the table
    // position at +8. The wanted entry and record remain in place when a count is raised, so "not
    // found" means that the whole table must fit before it is searched. Position 0xFFFF is in
    // words, byte 131,070, which does not fit in 16 bits.
    auto patched = [&](std::size_t at, std::uint16_t v) {
        Bytes b = good;
        b[at] = v & 0xFF;
        b[at + 1] = v >> 8;
        return b;
    };
    // The number of kind entries larger than the block holds.
    EXPECT_FALSE(VolumeFindMesh(patched(16, 0xFFFF), 0x10003, key).found());
    // A record count past the end of the block.
    EXPECT_FALSE(VolumeFindMesh(patched(18 + 6, 0x4000), 0x10003, key).found());
    // A table position past the end of the block.
    EXPECT_FALSE(VolumeFindMesh(patched(18 + 8, 0xFFFF), 0x10003, key).found());
    // An unknown table type.
    EXPECT_FALSE(VolumeFindMesh(patched(18 + 4, 0x0103), 0x10003, key).found());
    // The direct table's base pushed so that the index reaches past the table.
    EXPECT_FALSE(VolumeFindMesh(patched(18 + 10 + 6, 0x0F00), 0x10021, 0x0F000000).found());
}

// A parent code is the block's own code with low bits cleared in both halves. Below 0x10002 the
// mask is 0xFF80FF80, so 0x12345678 becomes 0x12005600; below 0x10014 it is 0xFFF0FFF0, giving
// 0x12305670. Kinds listed directly in the root take 0x10000 and code 0. The root itself has no
// parent, which ends the chain.
TEST(VolumeIndexTest, ChainOfIndexBlocks) {
    struct Case {
        std::uint32_t kind, code;
        bool has;
        std::uint32_t parentKind, parentCode;
    } const cases[] = {
        {0x10005, 0x12345678, true, 0x10000, 0},
        {0x10004, 0x12345678, true, 0x10000, 0},
        {0x10003, 0x12345678, true, 0x10000, 0},
        {0x10105, 0x12345678, true, 0x10000, 0},
        {0x10002, 0x12345678, true, 0x10000, 0},
        {0x10011, 0x12345678, true, 0x10002, 0x12005600},
        {0x10013, 0xFFFFFFFF, true, 0x10002, 0xFF80FF80},
        {0x10113, 0x12345678, true, 0x10002, 0x12005600},
        {0x10014, 0x12345678, true, 0x10002, 0x12005600},
        {0x10021, 0x12345678, true, 0x10014, 0x12305670},
        {0x10121, 0xFFFFFFFF, true, 0x10014, 0xFFF0FFF0},
        {0x10000, 0, false, 0, 0},
        {0x10031, 0, false, 0, 0},
        {0x30011, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t k = 0, p = 0;
        EXPECT_EQ(geodata::VolumeIndexParent(c.kind, c.code, &k, &p), c.has) << std::hex << c.kind;
        // Rows without a parent state no expected outputs, so the return value alone is checked
        // for them.
        if (c.has) {
            EXPECT_EQ(k, c.parentKind) << std::hex << c.kind;
            EXPECT_EQ(p, c.parentCode) << std::hex << c.kind;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The volume list

TEST(VolumeListTest, LineEnds) {
    // Passes the text as raw bytes with an explicit size, so a NUL inside it reaches the splitter.
    auto lines = [](std::string_view s) {
        return geodata::VolumeListLines(
            {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    };
    using V = std::vector<std::string>;
    // CR LF is the one pair that counts as a single line end; LF, CR and NUL each end a line
    // alone. So CR CR, and LF followed by CR LF, leave an empty line between them.
    EXPECT_EQ(lines("a\r\nb\r\n"), (V{"a", "b"}));
    // The last line counts even without a line end.
    EXPECT_EQ(lines("a\nb\rc"), (V{"a", "b", "c"}));
    EXPECT_EQ(lines(std::string_view("a\0b\n", 4)), (V{"a", "b"}));
    EXPECT_EQ(lines("a\n\nb"), (V{"a", "", "b"}));   // an empty line counts
    EXPECT_EQ(lines("a\r\rb"), (V{"a", "", "b"}));
    EXPECT_EQ(lines("a\n\r\nb"), (V{"a", "", "b"}));
    // No bytes give no lines, whereas a lone line end gives one empty line. The difference matters
    // because volume names are found by counting lines.
    EXPECT_EQ(lines(""), V{});
    EXPECT_EQ(lines("\r\n"), V{""});
}

TEST(VolumeListTest, EveryFourthLineNamesAVolume) {
    std::string s = "1\r\n2\r\n3\r\nONE.DAT\r\n5\n6\n7\nTWO.DAT\n9\n10\n";
    auto names = geodata::VolumeListNames({reinterpret_cast<const std::uint8_t*>(s.data()),
                                           s.size()});
    EXPECT_EQ(names, (std::vector<std::string>{"ONE.DAT", "TWO.DAT"}));
}

TEST(VolumeListTest, JoinRespectsThePathLimit) {
    std::string out;
    EXPECT_TRUE(geodata::VolumeJoinPath("D:", "MAPDATA.INF", &out));
    EXPECT_EQ(out, "D:\\MAPDATA.INF");
    // The separator counts toward the limit: 250 + 1 + 8 = 259 is accepted, and one more character
    // makes the join fail instead of shortening the path.
    std::string path(250, 'p');
    EXPECT_TRUE(geodata::VolumeJoinPath(path, "12345678", &out));  // 259 characters
    EXPECT_EQ(out.size(), 259u);
    EXPECT_FALSE(geodata::VolumeJoinPath(path, "123456789", &out));
}

// ---------------------------------------------------------------------------------------------
// Volume files and sets

// A volume whose root index (class 1) lists kind 0x10005 code 0x04000800 and an index of kind
// 0x10002, which lists kind 0x10011 and an index of kind 0x10014, which lists 0x10021.
struct ChainVolume {
    // The root is addressed by a class entry in whole 2,048-byte sectors, so it must stay a
    // multiple of 2,048. Blocks reached through index records need multiples of 512.
    static constexpr std::uint32_t kRoot = 0x60000;      // sector 192
    static constexpr std::uint32_t kGroup = 0x61000;
    static constexpr std::uint32_t kCell = 0x61800;
    static constexpr std::uint32_t kBlocks = 0x62000;
    std::uint32_t code5 = 0x04000800;
    // code11 and code21 must stay equal under the mask 0xFF80FF80, here 0x12005600, because the
    // root lists a single 0x10002 index for both. code21 is also found through its cell code
    // 0x12305670.
    std::uint32_t code11 = 0x12345670;
    std::uint32_t code21 = 0x12345678;

    volfix::VolumeImage image;

    // The tag sets the content of the data blocks: tag 100 yields payloads 105, 111 and 121, so a
    // test can tell which block, and which volume, it has read.
    explicit ChainVolume(std::uint32_t tag) {
        // Class 3 stands before class 1, so taking the first entry without comparing its class
        // would lead to 0x70000 instead of the root.
        image.directory({{3, 0x70000, 1}, {1, kRoot, 1}});
        image.put(kRoot, volfix::IndexBlock({
            {0x10005, 0x201, 0, {{code5, kBlocks, 1024}}},
            {0x10002, 0x202, 0, {{code11 & 0xFF80FF80, kGroup, 512}}},
        }));
        image.put(kGroup, volfix::IndexBlock({
            {0x10011, 0x101, 0, {{code11 >> 16, kBlocks + 1024, 512}}},
            {0x10014, 0x201, 0, {{code21 & 0xFFF0FFF0, kCell, 512}}},
        }));
        // The base equals the high half of code21, which makes its direct index 0. The table has
        // one record, so any other high half falls outside it.
        image.put(kCell, volfix::IndexBlock({
            {0x10021, 0x1101, static_cast<std::uint16_t>(code21 >> 16),
             {{0, kBlocks + 1536, 1536}}},
        }));
        // The three data blocks lie back to back (1,024, 512 and 1,536 bytes), so a wrong length
        // or start would run into a neighbour with other content.
        image.put(kBlocks, volfix::Payload(tag + 5, 1024));
        image.put(kBlocks + 1024, volfix::Payload(tag + 11, 512));
        image.put(kBlocks + 1536, volfix::Payload(tag + 21, 1536));
    }
};

TEST(VolumeFileTest, LocatesAndReadsThroughTheChain) {
    volfix::TempDir dir;
    ChainVolume cv(100);
    cv.image.write(dir / "V1.DAT");
    auto v = geodata::Volume::open(dir / "V1.DAT");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->directory().countB(), 2);

    struct Case {
        std::uint32_t kind, code, tag, length;
    } const cases[] = {
        {0x10005, cv.code5, 105, 1024},
        {0x10011, cv.code11, 111, 512},
        {0x10021, cv.code21, 121, 1536},
    };
    for (const Case& c : cases) {
        // For kind 0x10021 the way is: class 1 to the root at 0x60000, 0x10002 with code
        // 0x12005600 to 0x61000, 0x10014 with code 0x12305670 to 0x61800, then direct index 0 to
        // 0x62600 with 1,536 bytes.
        VolumeExtent e = geodata::VolumeLocate(*v, c.kind, c.code);
        ASSERT_EQ(e.length, c.length) << std::hex << c.kind;
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(geodata::VolumeReadBlock(*v, e, &data));
        EXPECT_EQ(data, volfix::Payload(c.tag, c.length));
    }
    // The three misses fail at different depths. The first has no record in the root. The second,
    // 0x12355678, still reaches the cell index but gives direct index 1 of 1. The third finds no
    // 0x10002 entry for code 0 in the root.
    EXPECT_FALSE(geodata::VolumeLocate(*v, 0x10005, cv.code5 + 0x400).found());
    EXPECT_FALSE(geodata::VolumeLocate(*v, 0x10021, cv.code21 + 0x10000).found());
    EXPECT_FALSE(geodata::VolumeLocate(*v, 0x10021, 0x00000000).found());
}

TEST(VolumeFileTest, LogicalPositionsMapToFileOffsets) {
    volfix::TempDir dir;
    volfix::VolumeImage img;
    img.directory({});
    // The image ends with the directory sector at file offset 34,816; the resize adds zero bytes
    // up to 40,000 so that the last byte has a known place.
    img.bytes().resize(40000);
    img.bytes()[39999] = 0x99;
    img.write(dir / "V.DAT");
    auto v = geodata::Volume::open(dir / "V.DAT");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->fileSize(), 40000u);
    std::uint8_t b = 0;
    // File offset = logical position - 307,200, so logical 347,199 is the last byte. A read that
    // runs over the end fails as a whole instead of returning a part.
    EXPECT_TRUE(v->readAt(307200 + 39999, &b, 1));
    EXPECT_EQ(b, 0x99);
    EXPECT_FALSE(v->readAt(307200 + 39999, &b, 2));     // one byte past the end
    EXPECT_FALSE(v->readAt(307199, &b, 1));             // before the file
    EXPECT_FALSE(v->readAt(0, &b, 1));
    EXPECT_FALSE(v->readAt(~std::uint64_t{0} - 1, &b, 1));
    // An empty range exactly at the end is still inside the volume; one byte there is not.
    EXPECT_TRUE(v->holds(307200 + 40000, 0));
    EXPECT_FALSE(v->holds(307200 + 40000, 1));
}

TEST(VolumeFileTest, DamagedVolumes) {
    volfix::TempDir dir;
    // The directory sector cut short.
    {
        volfix::VolumeImage img;
        img.directory({{1, 0x60000, 1}});
        // The directory sector starts at file offset 0x53000 - 307,200 = 32,768, so this leaves it
        // one byte short.
        img.bytes().resize(32768 + 2047);
        img.write(dir / "short.dat");
        EXPECT_FALSE(geodata::Volume::open(dir / "short.dat"));
    }
    // Counts that do not fit.
    {
        Bytes sector = volfix::DirectorySector({{1, 0x60000, 1}});
        sector[930] = 200;  // count A: 940 + 8 x 200 + 10 > 2,048
        volfix::VolumeImage img;
        // The sector is placed with put because directory() would build a fresh one with matching
        // counts.
        img.put(volfix::kDirectory, sector);
        img.write(dir / "counts.dat");
        EXPECT_FALSE(geodata::Volume::open(dir / "counts.dat"));
    }
    // A root index block that lies past the end of the file, and an index record that points
    // outside the file: located, but never read.
    {
        ChainVolume cv(0);
        // Replaces the directory sector of the finished image. The new root position lies at file
        // offset 8,079,360, far beyond the data. Opening still succeeds, since it does not require
        // the root block to be present; the lookup is what fails.
        cv.image.directory({{1, 0x7FF800, 255}});
        cv.image.write(dir / "root.dat");
        auto v = geodata::Volume::open(dir / "root.dat");
        ASSERT_TRUE(v);
        EXPECT_FALSE(geodata::VolumeLocate(*v, 0x10005, cv.code5).found());
    }
    {
        ChainVolume cv(0);
        // put overwrites in place, and the new block has one kind entry, so bytes left from the
        // longer old root are not reached.
        cv.image.put(ChainVolume::kRoot, volfix::IndexBlock({
            {0x10005, 0x202, 0, {{cv.code5, 0xFFFFFFull * 512, 0xFFFF * 512u}}},
        }));
        cv.image.write(dir / "far.dat");
        auto v = geodata::Volume::open(dir / "far.dat");
        ASSERT_TRUE(v);
        VolumeExtent e = geodata::VolumeLocate(*v, 0x10005, cv.code5);
        // Locating reads the index blocks and does not check the extent they yield, so a found
        // extent may still be unreadable. Callers must test the result of VolumeReadBlock as well.
        ASSERT_TRUE(e.found());
        std::vector<std::uint8_t> data;
        EXPECT_FALSE(geodata::VolumeReadBlock(*v, e, &data));
        EXPECT_TRUE(data.empty());
    }
    // A folder, not a file.
    EXPECT_FALSE(geodata::Volume::open(dir.path()));
    EXPECT_FALSE(geodata::Volume::open(dir / "missing.dat"));
}

TEST(VolumeSetTest, OpensTheVolumesOfTheList) {
    volfix::TempDir dir;
    ChainVolume(100).image.write(dir / "ONE.DAT");
    ChainVolume(200).image.write(dir / "sub/TWO.DAT");
    // The second name has no file and the third uses a backslash, which becomes a slash in the
    // host path.
    datakit::writeFile(dir / "MAPDATA.INF",
                       volfix::VolumeList({"ONE.DAT", "MISSING.DAT", "sub\\TWO.DAT"}));

    geodata::VolumeSet set;
    ASSERT_TRUE(set.open(dir.path()));
    // Indexes count the volumes that opened, not the lines of the list: TWO.DAT is third in the
    // list but has index 1.
    ASSERT_EQ(set.count(), 2u);
    EXPECT_EQ(set.currentIndex(), 0u);
    EXPECT_EQ(set.current()->path(), dir / "ONE.DAT");
    EXPECT_EQ(set.at(1)->path(), dir / "sub/TWO.DAT");
    // The answer comes from the current volume's directory: the high half 1 of the kind selects
    // class 1, and so the root block.
    EXPECT_EQ(set.findKind(0x10011).position, ChainVolume::kRoot);
    const std::uint64_t serial0 = set.at(0)->serial();
    EXPECT_NE(serial0, 0u);
    EXPECT_NE(serial0, set.at(1)->serial());
    set.advance();
    EXPECT_EQ(set.currentIndex(), 1u);
    // Advancing past the last volume wraps round to the first.
    set.advance();
    EXPECT_EQ(set.currentIndex(), 0u);
    set.setCurrent(7);
    EXPECT_EQ(set.currentIndex(), 0u);

    // Opening again starts over.
    set.setCurrent(1);
    // Volume 1 was made current just before, so index 0 afterwards shows that opening resets the
    // choice.
    ASSERT_TRUE(set.open(dir.path()));
    EXPECT_EQ(set.count(), 2u);
    EXPECT_EQ(set.currentIndex(), 0u);
    // Anything remembered under the old serial cannot be taken for the reopened volume, although
    // its path and content are the same.
    EXPECT_NE(set.at(0)->serial(), serial0);  // a reopened volume is a new one

    set.close();
    EXPECT_EQ(set.count(), 0u);
    EXPECT_EQ(set.current(), nullptr);
    // With no current volume a lookup still answers "not found", so callers need not check for an
    // empty set first.
    EXPECT_FALSE(set.findKind(0x10000).found());
}

TEST(VolumeSetTest, MissingOrEmptyListFails) {
    volfix::TempDir dir;
    geodata::VolumeSet set;
    EXPECT_FALSE(set.open(dir.path()));
    // A list file of zero bytes is an error, unlike the short list below.
    datakit::writeFile(dir / "MAPDATA.INF", std::string_view());
    EXPECT_FALSE(set.open(dir.path()));
    // A list with fewer than four lines opens no volume but succeeds.
    datakit::writeFile(dir / "MAPDATA.INF", std::string_view("a\r\nb\r\nc\r\n"));
    // Success means the list was read, not that a volume is available; callers have to look at the
    // count.
    EXPECT_TRUE(set.open(dir.path()));
    EXPECT_EQ(set.count(), 0u);
}

TEST(VolumeSetTest, TooLongVolumePathIsLeftOut) {
    volfix::TempDir dir;
    // The data path and a name together one character over the limit.
    std::string name(geodata::kDataPathMax - dir.path().size(), 'N');
    // Without its first letter the name makes folder, separator and name together exactly
    // kDataPathMax long, the longest path accepted. As the letters are all alike, this is also
    // what the overlong name would become if cut, so a count of 1 instead of 2 shows that it was
    // dropped.
    std::string fits = name.substr(1);
    ChainVolume(1).image.write(dir / fits);
    datakit::writeFile(dir / "MAPDATA.INF", volfix::VolumeList({name, fits}));
    // The overlong name would resolve to an existing file if the path were cut.
    ChainVolume(1).image.write(dir / name.substr(0, name.size() - 1));
    geodata::VolumeSet set;
    ASSERT_TRUE(set.open(dir.path()));
    ASSERT_EQ(set.count(), 1u);
    EXPECT_EQ(set.current()->path(), dir / fits);
}

TEST(VolumeSetTest, ResolverTurnsSystemPathsIntoHostPaths) {
    volfix::TempDir dir;
    ChainVolume(1).image.write(dir / "ONE.DAT");
    datakit::writeFile(dir / "MAPDATA.INF", volfix::VolumeList({"ONE.DAT"}));
    std::vector<std::string> asked;
    // The resolver gets the complete joined path and drops its first three characters. It copies
    // each path into asked, so the check below does not depend on how long the viewed text lives.
    geodata::VolumeSet set([&](std::string_view p) {
        asked.emplace_back(p);
        std::string s(p);
        return dir.path() + "/" + s.substr(3);  // "Q:\" -> the folder
    });
    ASSERT_TRUE(set.open("Q:"));
    EXPECT_EQ(set.count(), 1u);
    // The list is resolved first, then the volume it names, each once, and both with the separator
    // already added after "Q:".
    EXPECT_EQ(asked, (std::vector<std::string>{"Q:\\MAPDATA.INF", "Q:\\ONE.DAT"}));
}

using fifowatch::NotBlockedBy;

TEST(VolumeSetTest, FifosAndFoldersAreNoFiles) {
    volfix::TempDir dir;
    // A FIFO named like the volume list: no list, at once.
    ASSERT_EQ(::mkfifo((dir / "MAPDATA.INF").c_str(), 0600), 0);
    geodata::VolumeSet set;
    // Opening a FIFO for reading normally waits for a writer, so a plain open here could hang
    // instead of failing.
    EXPECT_FALSE(NotBlockedBy(dir / "MAPDATA.INF", [&] { return set.open(dir.path()); }));
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(NotBlockedBy(dir / "MAPDATA.INF", [&] {
        return geodata::FileLoadWhole(dir / "MAPDATA.INF", &bytes, 1 << 20);
    }));
    // FIFOs and folders named like volumes are left out; the real volume opens.
    ::unlink((dir / "MAPDATA.INF").c_str());
    ASSERT_EQ(::mkfifo((dir / "SAMPLE.DAT").c_str(), 0600), 0);
    ::mkdir((dir / "FOLDER.DAT").c_str(), 0700);
    ChainVolume(1).image.write(dir / "ONE.DAT");
    datakit::writeFile(dir / "MAPDATA.INF",
                       volfix::VolumeList({"SAMPLE.DAT", "FOLDER.DAT", "ONE.DAT"}));
    // The FIFO and the folder stand before the real volume, so one bad entry must neither block
    // the opening nor end the pass through the list.
    ASSERT_TRUE(NotBlockedBy(dir / "SAMPLE.DAT", [&] { return set.open(dir.path()); }));
    ASSERT_EQ(set.count(), 1u);
    EXPECT_EQ(set.current()->path(), dir / "ONE.DAT");
    EXPECT_FALSE(NotBlockedBy(dir / "SAMPLE.DAT",
                              [&] { return geodata::Volume::open(dir / "SAMPLE.DAT") != nullptr; }));
    // A character device is refused too; /dev/zero would deliver bytes without end.
    EXPECT_FALSE(geodata::Volume::open("/dev/zero"));
}

TEST(VolumeSetTest, SizesAreBounded) {
    volfix::TempDir dir;
    // A whole-file load takes its limit from the caller: a file one byte over fails, and a
    // sparse file of 1 TiB fails without taking memory for it.
    datakit::writeFile(dir / "ten", std::string_view("0123456789"));
    std::vector<std::uint8_t> bytes;
    // The limit 10 applies to the file's own bytes; the last argument asks for 2 more bytes in the
    // buffer, giving 12.
    EXPECT_TRUE(geodata::FileLoadWhole(dir / "ten", &bytes, 10, 2));
    EXPECT_EQ(bytes.size(), 12u);
    EXPECT_FALSE(geodata::FileLoadWhole(dir / "ten", &bytes, 9));
    // A failed load empties the vector, so the 12 bytes of the earlier load cannot be mistaken for
    // a result.
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(::truncate((dir / "ten").c_str(), std::int64_t{1} << 40), 0);
    EXPECT_FALSE(geodata::FileLoadWhole(dir / "ten", &bytes, std::size_t{1} << 30));
    EXPECT_TRUE(bytes.empty());

    // A volume list of 1 TiB is no list.
    geodata::VolumeSet set;
    datakit::writeFile(dir / "MAPDATA.INF", volfix::VolumeList({"ONE.DAT"}));
    ChainVolume(1).image.write(dir / "ONE.DAT");
    // The set is opened once with a good list, so the count of 0 below shows that a failed open
    // also drops the volumes held before.
    ASSERT_TRUE(set.open(dir.path()));
    ASSERT_EQ(::truncate((dir / "MAPDATA.INF").c_str(), std::int64_t{1} << 40), 0);
    EXPECT_FALSE(set.open(dir.path()));
    EXPECT_EQ(set.count(), 0u);

    // A list naming the same volume far more often than a list may: the volumes opened stop
    // at the bound, and the lines read stop at theirs.
    std::vector<std::string> names(geodata::kVolumeListMaxVolumes + 40, "ONE.DAT");
    const std::string list = volfix::VolumeList(names);
    // The list must stay within the byte bound, or the open would fail for its size and the volume
    // bound would not be reached.
    ASSERT_LE(list.size(), geodata::kVolumeListMaxBytes);
    datakit::writeFile(dir / "MAPDATA.INF", list);
    ASSERT_TRUE(set.open(dir.path()));
    EXPECT_EQ(set.count(), geodata::kVolumeListMaxVolumes);
    const std::vector<std::uint8_t> text(list.begin(), list.end());
    // The text has four lines per name, 4 x (kVolumeListMaxVolumes + 40) in all, so this check
    // needs a line bound no larger than that.
    EXPECT_EQ(geodata::VolumeListLines(text).size(), geodata::kVolumeListMaxLines);
    // One byte past the byte bound: refused whole.
    std::string big(geodata::kVolumeListMaxBytes + 1, 'x');
    // The text is one long line without a line end. If it were cut to the bound, it would be a
    // short list that opens with no volumes, so the failure shows that it is not cut.
    datakit::writeFile(dir / "MAPDATA.INF", big);
    EXPECT_FALSE(set.open(dir.path()));
}

}  // namespace
