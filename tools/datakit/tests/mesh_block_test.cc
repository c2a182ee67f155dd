/*
 * Exercises writeMeshBlock by building MeshBlock values in memory and comparing the bytes it
 * returns with hand-written byte lists, or by checking that it throws std::invalid_argument. Two
 * tests pin complete blocks, one in the wide form and one in the packed form, and the later ones
 * vary polylines, extensions, area groups, absent sections and field limits. Where a test needs to
 * know where something landed, it passes a MeshBlockLayout that the writer fills with byte offsets
 * counted from the start of the block, then uses those offsets to index the result. The tests
 * share only the byte-list helper and one text constant, so they can run in any order.
 */
#include "datakit/mesh_block.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace {

using datakit::AreaElement;
using datakit::AreaGroup;
using datakit::AreaSection;
using datakit::Bytes;
using datakit::MeshBlock;
using datakit::MeshBlockLayout;
using datakit::MeshExtension;
using datakit::NameSection;
using datakit::Polyline;
using datakit::RoadGroup;
using datakit::RoadPoint;
using datakit::RoadSection;
using datakit::SymbolSection;
using datakit::writeMeshBlock;

// Takes ints so that the expected lists can mix hex, decimal and character literals without a cast
// on each. The cast keeps only the low eight bits, so a list entry above 255 would be cut silently
// instead of failing.
Bytes bytesOf(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// Four bytes of text; the terminating zero is dropped on conversion to a string, which is why the
// expected name record carries length 4.
const char kTokyo[] = "\x93\x8C\x8B\x9E";  // 東京 in CP932

TEST(MeshBlockWriter, WideDetailedGoldenBytes) {
    MeshBlock b;
    // The 32-bit kind and code are each stored high half first, with each half little-endian:
    // 0x10013 becomes 01 00 13 00, and 0x5E4145E0 becomes 41 5E E0 45.
    b.kind = 0x10013;
    b.code = 0x5E4145E0;

    Polyline p;
    p.attribute = 0x0430;  // bits 5 and 4: two four-byte fields
    p.bytes20 = {1, 2, 3, 4};
    p.bytes10 = {5, 6, 7, 8};
    RoadPoint plain{10, 20};
    RoadPoint rich{1023, 0};
    // The bits share the x word with the coordinate, just above its ten bits: 5 << 10 is 0x1400,
    // and with 1023 (0x3FF) that gives 0x17FF. Two set bits go with the two entries in xWords.
    rich.xBits = 0x05;  // bits 10 and 12: two extra words
    rich.xWords = {0xAAAA, 0xBBBB};
    // Having yWords and an extension is signalled in the top two bits of the y word, so y = 0 is
    // written as 0xC000. The three words come after the xWords and before the extension bytes.
    rich.yWords = std::array<std::uint16_t, 3>{1, 2, 3};
    rich.extension = MeshExtension{9, 8, 7, 6};
    p.points = {plain, rich};
    p.trailer = 0x7777;
    RoadSection roads;
    // The group entry packs class and polyline count into one word: 3 << 12 | 1 = 0x3001. Its
    // other word is an offset in two-byte units from the section start: 32 + 6 x 2 = 44.
    roads.groups = {RoadGroup{3, {p}}};
    b.roads = roads;

    AreaElement polygon{33, 0xFF, 2, 0, {}, {{0, 0}, {512, 0}, {0, 512}}};
    // An element with an extension has bit 7 set in its code byte, so 37 is written as 0xA5. The
    // third extension byte is 0xC0, which calls for the six-byte form. The two extra words sit
    // between the element's first four bytes and its point count.
    AreaElement blocky{37, 0xFF, 10, 4, {0x1111, 0x2222}, {{5, 6}}, MeshExtension{0x0A, 0x0B, 0xC0, 0x0D, 0x0E, 0x0F}};
    b.areas = AreaSection{{AreaGroup{{polygon, blocky}}}};

    b.names = NameSection{{{0xFF18, 343, 445, 0x3200, {0x0102}, kTokyo, MeshExtension{1, 2, 3, 4}}}};
    b.symbols = SymbolSection{{{0xFF00, 100, 200, 0x1D00}}};

    MeshBlockLayout layout;
    const Bytes got = writeMeshBlock(b, &layout);
    const Bytes want = bytesOf({
        // header
        0x01, 0x00, 0x13, 0x00, 0x41, 0x5E, 0xE0, 0x45, 0x00, 0x00, 0x00, 0x00,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x08, 0x00, 0x15, 0x00, 0x21, 0x00, 0x27, 0x00,  // sections at 32, 84, 132, 156
        // road section (32): u32 not read, N = 1, entry: group at word 6, class 3, one polyline
        0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x30,
        0x30, 0x04, 0x00, 0x00,                          // attribute, flags
        1, 2, 3, 4, 5, 6, 7, 8,                          // the bit-5 and bit-4 fields
        0x02, 0x00,                                      // two points
        0x0A, 0x00, 0x14, 0x00,                          // (10, 20)
        0xFF, 0x17, 0x00, 0xC0,                          // 1023 | 5 << 10; 0 | bits 15 and 14
        0xAA, 0xAA, 0xBB, 0xBB, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 9, 8, 7, 6,
        0x77, 0x77,                                      // trailer
        0x00, 0x00,                                      // to the next 4-byte boundary
        // area section (84): N = 1, entry: 2 elements at section + 4 x 2
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00,
        0x21, 0xFF, 0x00, 0x02, 0x03, 0x00, 0, 0, 0, 0, 0x00, 0x02, 0, 0, 0, 0, 0x00, 0x02,
        0xA5, 0xFF, 0x04, 0x0A, 0x11, 0x11, 0x22, 0x22, 0x01, 0x00, 0x05, 0x00, 0x06, 0x00,
        0x0A, 0x0B, 0xC0, 0x0D, 0x0E, 0x0F,
        0x00, 0x00,
        // name section (132): one record, code 0xFF18 | 1 extra word | bit 7
        0x01, 0x00, 0x99, 0xFF, 0x57, 0x01, 0xBD, 0x01, 0x00, 0x32, 0x02, 0x01,
        0x04, 0x93, 0x8C, 0x8B, 0x9E, 1, 2, 3, 4,
        0x00, 0x00, 0x00,
        // symbol section (156)
        0x01, 0x00, 0x00, 0xFF, 0x64, 0x00, 0xC8, 0x00, 0x00, 0x1D,
    });
    EXPECT_EQ(got, want);
    EXPECT_FALSE(layout.packed);
    EXPECT_EQ(layout.level, 4);
    EXPECT_EQ(layout.roads, 32u);
    EXPECT_EQ(layout.areas, 84u);
    EXPECT_EQ(layout.names, 132u);
    EXPECT_EQ(layout.symbols, 156u);
    EXPECT_EQ(layout.roadEntries, std::vector<std::size_t>{40});
    EXPECT_EQ(layout.polylines, std::vector<std::vector<std::size_t>>{{44}});
    EXPECT_EQ(layout.areaEntries, std::vector<std::size_t>{88});
    // The first element takes 6 bytes of header and count plus 3 points of 4 bytes, so the second
    // starts at 92 + 18 = 110. Elements inside a group follow each other without padding.
    EXPECT_EQ(layout.elements, (std::vector<std::vector<std::size_t>>{{92, 110}}));
    EXPECT_EQ(layout.nameRecords, std::vector<std::size_t>{134});
    EXPECT_EQ(layout.symbolRecords, std::vector<std::size_t>{158});
    // The block ends at 158 + 8 = 166, which is not a multiple of 4: padding goes before a
    // following section, not after the last one.
    EXPECT_EQ(layout.size, got.size());
}

TEST(MeshBlockWriter, PackedGoldenBytes) {
    MeshBlock b;
    // Compared with the wide test's 0x10013, bit 8 is set, and this selects the packed form:
    // coordinates shrink to one byte each, section offsets count from byte 24, and the road
    // section loses its leading u32 and the polyline its flags word.
    b.kind = 0x10113;
    b.code = 0x5E4145E0;
    // Stored in the header as a 16-bit word at byte 10, after word8.
    b.sub = 32;
    Polyline p;
    p.attribute = 0x0020;  // level 4: the bit-5 field follows the attribute
    p.bytes20 = {1, 2, 3, 4};
    p.points = {{1, 2}, {255, 128}};
    b.roads = RoadSection{0, {RoadGroup{1, {p}}}};
    b.areas = AreaSection{{AreaGroup{{AreaElement{32, 0x0F, 20, 0, {}, {{0, 0}, {128, 128}}, MeshExtension{1, 2, 3, 4}}}}}};
    b.names = NameSection{{{0xFF00, 64, 32, 0x3200, {}, "R246"}}};
    b.symbols = SymbolSection{{{0xFF00, 10, 20, 0x1D00}}};

    const Bytes want = bytesOf({
        0x01, 0x00, 0x13, 0x01, 0x41, 0x5E, 0xE0, 0x45, 0x00, 0x00, 0x20, 0x00,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x02, 0x00, 0x08, 0x00, 0x0E, 0x00, 0x12, 0x00,  // sections at 24 + 4 x offset: 32, 56, 80, 96
        // road section (32): N = 1, entry: group at word 4, class 1, one polyline
        0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x10,
        0x20, 0x00, 1, 2, 3, 4, 0x02, 0x00, 0x01, 0x02, 0xFF, 0x80, 0x00, 0x00,
        0x00, 0x00,
        // area section (56): one group, one line element with an extension
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
        0xA0, 0x0F, 0x00, 0x14, 0x02, 0x00, 0x00, 0x00, 0x80, 0x80, 1, 2, 3, 4,
        0x00, 0x00,
        // name section (80)
        0x01, 0x00, 0x00, 0xFF, 0x40, 0x20, 0x00, 0x32, 0x04, 'R', '2', '4', '6',
        0x00, 0x00, 0x00,
        // symbol section (96)
        0x01, 0x00, 0x00, 0xFF, 0x0A, 0x14, 0x00, 0x1D,
    });
    MeshBlockLayout layout;
    EXPECT_EQ(writeMeshBlock(b, &layout), want);
    EXPECT_TRUE(layout.packed);
    EXPECT_EQ(layout.areas, 56u);
}

TEST(MeshBlockWriter, PlainRoadsAtLevelsZeroToTwo) {
    // Wide layout at level 1: no flags word and no attribute fields; the word after the
    // attribute is written as given.
    MeshBlock b;
    b.kind = 0x10004;
    b.code = 0x34001200;
    Polyline p;
    // Same attribute value as in the wide detailed test, but at this level bits 5 and 4 bring no
    // four-byte fields; the attribute itself is still written unchanged.
    p.attribute = 0x0430;
    p.word2 = 0x1234;
    p.points = {{1, 2}, {1023, 511}};
    p.trailer = 0xBEEF;
    // The leading u32 is copied out as given, in plain little-endian order, unlike kind and code
    // with their high half first.
    b.roads = RoadSection{0xDEADBEEF, {RoadGroup{2, {p}}}};
    const Bytes got = writeMeshBlock(b);
    const Bytes want = bytesOf({
        0x01, 0x00, 0x04, 0x00, 0x00, 0x34, 0x00, 0x12, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x20,
        0x30, 0x04, 0x34, 0x12, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0xFF, 0x03, 0xFF, 0x01, 0xEF, 0xBE,
    });
    EXPECT_EQ(got, want);
}

TEST(MeshBlockWriter, LengthFormPolyline) {
    MeshBlock b;
    b.kind = 0x10011;
    Polyline first;
    // These flags select the form that carries lengthWord and a length after the flags. The second
    // polyline leaves flags at zero and so has neither word.
    first.flags = 0x0801;
    first.lengthWord = 0x5555;
    // Pad words count towards the length. With length left unset the writer computes it in
    // two-byte units: five header words, two for the point and two of padding make 9, or 18 bytes.
    first.padWords = 2;
    first.points = {{3, 4}};
    Polyline second;
    second.attribute = 0x0010;
    second.bytes10 = {9, 9, 9, 9};
    second.points = {{5, 6}};
    b.roads = RoadSection{0, {RoadGroup{4, {first, second}}}};
    MeshBlockLayout layout;
    const Bytes got = writeMeshBlock(b, &layout);
    // Stops the test here if the group is missing, since the next lines index into the list.
    ASSERT_EQ(layout.polylines.size(), 1u);
    const std::size_t at = layout.polylines[0][0];
    // attribute, flags, word, L = 9, n, (3, 4), two pad words: the next polyline 18 bytes on.
    const Bytes want = bytesOf({0x00, 0x00, 0x01, 0x08, 0x55, 0x55, 0x09, 0x00, 0x01, 0x00,
                                0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x10, 0x00, 0x00, 0x00, 9, 9, 9, 9, 0x01, 0x00, 0x05, 0x00, 0x06, 0x00, 0x00, 0x00});
    // Comparing through to the end of the block works because roads are the only section and
    // nothing is padded after it.
    EXPECT_EQ(Bytes(got.begin() + static_cast<std::ptrdiff_t>(at), got.end()), want);
    EXPECT_EQ(layout.polylines[0][1], at + 18);

    first.length = 40;  // a length longer than the polyline is written as given
    b.roads = RoadSection{0, {RoadGroup{4, {first}}}};
    const Bytes given = writeMeshBlock(b, &layout);
    EXPECT_EQ(given[layout.polylines[0][0] + 6], 40);
}

TEST(MeshBlockWriter, ExtensionRule) {
    struct Case {
        Bytes ext;
        bool ok;
    };
    // The top two bits of the third byte fix the size: both set means six bytes, any other
    // combination four. An extension that is present but empty is refused, which differs from
    // leaving the extension out.
    const Case cases[] = {
        {{1, 2, 0x00, 4}, true},
        {{1, 2, 0x80, 4}, true},
        {{1, 2, 0x40, 4}, true},
        {{1, 2, 0xC0, 4, 5, 6}, true},
        {{1, 2, 0xFF, 4, 5, 6}, true},
        {{1, 2, 0xC0, 4}, false},
        {{1, 2, 0x80, 4, 5, 6}, false},
        {{1, 2, 3}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext.size());
        MeshBlock b;
        b.kind = 0x10021;
        b.symbols = SymbolSection{{{0xFF00, 1, 2, 3, c.ext}}};
        if (c.ok) {
            MeshBlockLayout layout;
            const Bytes got = writeMeshBlock(b, &layout);
            // Two bytes of record count, eight for the fixed part of the record, then the
            // extension, with no padding behind it.
            EXPECT_EQ(got.size(), layout.symbols + 2 + 8 + c.ext.size());
            EXPECT_EQ(Bytes(got.end() - static_cast<std::ptrdiff_t>(c.ext.size()), got.end()), c.ext);
            EXPECT_EQ(got[layout.symbols + 2], 0x80);  // bit 7 of the code word
        } else {
            EXPECT_THROW(writeMeshBlock(b), std::invalid_argument);
        }
    }
}

TEST(MeshBlockWriter, AreaGroupsAndLongElements) {
    MeshBlock b;
    b.kind = 0x10021;
    AreaElement big{33, 0xFF, 2, 0};
    big.points.resize(5121, datakit::MeshPoint{7, 7});
    // Five extra words are written for this element even though the list is empty, which moves its
    // point count from byte 4 to byte 14.
    AreaElement after{40, 0x01, 23, 1, {}, {{1, 1}, {2, 2}}};  // five zero extra words
    AreaGroup skipped{{AreaElement{33, 0xFF, 2, 0, {}, {{0, 0}}}}, 0x3F};
    // The third member is the element count for the group's entry, given here explicitly as 0.
    AreaGroup empty{{}, 0, 0};
    AreaGroup odd{{AreaElement{32, 0xFF, 20, 0, {}, {{0, 0}}}}};  // 10 bytes: the next group pads to 4
    b.areas = AreaSection{{AreaGroup{{big, after}}, skipped, odd, empty}};
    MeshBlockLayout layout;
    const Bytes got = writeMeshBlock(b, &layout);
    // Reads a little-endian 16-bit word from the block; the result is an int, hence the casts
    // before comparing with sizes.
    const auto u16 = [&](std::size_t at) { return got[at] | (got[at + 1] << 8); };
    ASSERT_EQ(layout.elements.size(), 4u);
    EXPECT_EQ(layout.elements[0][1], layout.elements[0][0] + 6 + 5121 * 4);
    EXPECT_EQ(u16(layout.elements[0][1]), 0x0128);  // code 40, scale bits 0x01
    EXPECT_EQ(u16(layout.elements[0][1] + 2), 0x1701);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(u16(layout.elements[0][1] + 4 + 2 * i), 0);
    EXPECT_EQ(u16(layout.elements[0][1] + 14), 2);  // point count after the extra words
    // Flags take the upper six bits of the word and the element count the lower ten: 0x3F << 10 |
    // 1 = 0xFC01.
    EXPECT_EQ(u16(layout.areaEntries[1]), 0xFC01);   // flags 0x3F, one element
    EXPECT_EQ(u16(layout.areaEntries[3]), 0x0000);
    // Stops before the fourth group, which has no first element to index. Entry offsets count in
    // units of four bytes from the section start, so each group must begin on such a boundary.
    for (std::size_t g = 0; g < 3; ++g) {
        EXPECT_EQ((layout.elements[g][0] - layout.areas) % 4, 0u);
        EXPECT_EQ(static_cast<std::size_t>(u16(layout.areaEntries[g] + 2)) * 4 + layout.areas, layout.elements[g][0]);
    }
    // The empty group's offset points at the section's end.
    EXPECT_EQ(static_cast<std::size_t>(u16(layout.areaEntries[3] + 2)) * 4 + layout.areas, got.size());
}

TEST(MeshBlockWriter, AbsentAndEmptySections) {
    MeshBlock b;
    b.kind = 0x10005;
    b.code = 0x18004400;
    b.sub = 0;
    b.word8 = 0xA1B2;
    b.reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(writeMeshBlock(b), bytesOf({0x01, 0x00, 0x05, 0x00, 0x00, 0x18, 0x00, 0x44, 0xB2, 0xA1, 0x00, 0x00,
                                          1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Names are assigned before areas, yet areas come first in the output: section order is fixed
    // as roads, areas, names, symbols. An empty section still takes up its count and gets an
    // offset, while an absent one has offset 0 and no bytes.
    b.names = NameSection{};
    b.areas = AreaSection{};
    const Bytes got = writeMeshBlock(b);
    // Areas at 32 (u32 0), names at 36 (u16 0); roads and symbols stay absent.
    EXPECT_EQ(Bytes(got.begin() + 24, got.end()),
              bytesOf({0x00, 0x00, 0x08, 0x00, 0x09, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0}));
}

TEST(MeshBlockWriter, RefusesWhatTheFormatCannotHold) {
    const auto withRoads = [](std::uint32_t kind, Polyline p) {
        MeshBlock b;
        b.kind = kind;
        b.roads = RoadSection{0, {RoadGroup{1, {p}}}};
        return b;
    };
    Polyline far;
    // The largest wide road coordinate is 1023, because the bits above the low ten carry other
    // data.
    far.points = {{1024, 0}};
    EXPECT_THROW(writeMeshBlock(withRoads(0x10013, far)), std::invalid_argument);
    Polyline packedFar;
    packedFar.points = {{256, 0}};
    EXPECT_THROW(writeMeshBlock(withRoads(0x10113, packedFar)), std::invalid_argument);
    Polyline extras;
    RoadPoint rp{1, 1};
    rp.xBits = 1;
    extras.points = {rp};
    // One bit set with no words supplied is accepted; below, two words for that one bit are
    // refused, so a list that is not empty has to match the bits.
    EXPECT_NO_THROW(writeMeshBlock(withRoads(0x10011, extras)));
    EXPECT_THROW(writeMeshBlock(withRoads(0x10003, extras)), std::invalid_argument);  // plain walker
    EXPECT_THROW(writeMeshBlock(withRoads(0x10111, extras)), std::invalid_argument);  // packed
    extras.points[0].xWords = {1, 2};
    EXPECT_THROW(writeMeshBlock(withRoads(0x10011, extras)), std::invalid_argument);  // one bit, two words
    Polyline flagged;
    flagged.flags = 0x800;
    // This level writes no flags word, so a nonzero value would be lost.
    EXPECT_THROW(writeMeshBlock(withRoads(0x10004, flagged)), std::invalid_argument);
    Polyline padded;
    padded.padWords = 1;
    // Padding needs the length form, and flags are zero here.
    EXPECT_THROW(writeMeshBlock(withRoads(0x10013, padded)), std::invalid_argument);

    MeshBlock notMap;
    notMap.kind = 0x10002;
    EXPECT_THROW(writeMeshBlock(notMap), std::invalid_argument);

    const auto withName = [](std::uint32_t kind, NameSection::Record r) {
        MeshBlock b;
        b.kind = kind;
        b.names = NameSection{{r}};
        return b;
    };
    // The low two bits of the code word hold the number of extra words and are filled in by the
    // writer, so the caller must leave them clear. In the wide form the same goes for bit 7, the
    // extension mark.
    EXPECT_THROW(writeMeshBlock(withName(0x10013, {0xFF01})), std::invalid_argument);   // bits 0..1
    EXPECT_THROW(writeMeshBlock(withName(0x10013, {0xFF80})), std::invalid_argument);   // bit 7, wide
    EXPECT_NO_THROW(writeMeshBlock(withName(0x10113, {0xFF80})));                       // packed: just a bit
    EXPECT_THROW(writeMeshBlock(withName(0x10113, {0xFF00, 0, 0, 0, {}, "", MeshExtension{1, 2, 3, 4}})),
                 std::invalid_argument);
    // Four extra words do not fit a two-bit count, whose maximum is 3.
    EXPECT_THROW(writeMeshBlock(withName(0x10013, {0xFF00, 0, 0, 0, {1, 2, 3, 4}})), std::invalid_argument);
    // The text length is stored in one byte, so 255 bytes is the longest name.
    EXPECT_THROW(writeMeshBlock(withName(0x10013, {0xFF00, 0, 0, 0, {}, std::string(256, 'a')})),
                 std::invalid_argument);
    EXPECT_NO_THROW(writeMeshBlock(withName(0x10013, {0xFF00, 0, 0, 0, {}, std::string(255, 'a')})));
    EXPECT_THROW(writeMeshBlock(withName(0x10113, {0xFF00, 256, 0})), std::invalid_argument);

    MeshBlock areas;
    areas.kind = 0x10013;
    // The number of extra words must suit the element: two are refused for this one, and one is
    // refused for the element with code 33 below.
    areas.areas = AreaSection{{AreaGroup{{AreaElement{36, 0xFF, 1, 1, {1, 2}}}}}};
    EXPECT_THROW(writeMeshBlock(areas), std::invalid_argument);
    areas.areas = AreaSection{{AreaGroup{{AreaElement{33, 0xFF, 1, 1, {1}}}}}};
    EXPECT_THROW(writeMeshBlock(areas), std::invalid_argument);
    // Codes stop at 127, since bit 7 of that byte marks an extension.
    areas.areas = AreaSection{{AreaGroup{{AreaElement{128}}}}};
    EXPECT_THROW(writeMeshBlock(areas), std::invalid_argument);
    // Just past the ten-bit count, whose maximum is 1023; the flags value 0x40 below is likewise
    // one past six bits.
    areas.areas = AreaSection{{AreaGroup{{}, 0, 1024}}};
    EXPECT_THROW(writeMeshBlock(areas), std::invalid_argument);
    areas.areas = AreaSection{{AreaGroup{{}, 0x40}}};
    EXPECT_THROW(writeMeshBlock(areas), std::invalid_argument);

    MeshBlock roads;
    roads.kind = 0x10013;
    // Class has four bits and the polyline count twelve, so 16 and 4096 are the first values that
    // do not fit.
    roads.roads = RoadSection{0, {RoadGroup{16}}};
    EXPECT_THROW(writeMeshBlock(roads), std::invalid_argument);
    roads.roads = RoadSection{0, {RoadGroup{1, {}, 4096}}};
    EXPECT_THROW(writeMeshBlock(roads), std::invalid_argument);
}

}  // namespace
