// Tests of the place centre and outline files.
#include "datakit/search_outline.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "byte_literals.h"

namespace {

using datakit_test::H;
using datakit_test::B;
using datakit_test::cat;
using datakit::Bytes;
using datakit::GridPoint;
using datakit::Ring;

// Coordinates count ten-thousandths of a degree. The ring is closed, its fifth vertex repeating
// the first, so its moves are +85 east, +28 north, -85 and -28, and the expected bytes below
// depend on them.
const Ring kOtemachi = {{1397615, 356867}, {1397700, 356867}, {1397700, 356895}, {1397615, 356895}, {1397615, 356867}};

TEST(SearchOutline, CentreFilesByLevelAndTheirRecords) {
    struct Case {
        const char* id;
        int file;
    };
    // Prefectures and cities up to code 100 in file 1, other cities in 2, districts 3, blocks 4.
    const Case cases[] = {{"13000000000", 1}, {"01100000000", 1}, {"13101000000", 2}, {"47201000000", 2},
                          {"13101004000", 3}, {"1310100e000", 3}, {"13101004001", 4}, {"13101000001", 4}};
    // An id holds two prefecture, three city, three district and three block characters, and the
    // last part that is not zero picks the file. So 13101000001 goes to file 4 although its
    // district is 000.
    for (const auto& c : cases) EXPECT_EQ(datakit::centreFileNumber(c.id), c.file) << c.id;
    EXPECT_THROW(datakit::centreFileNumber("1310100400"), std::invalid_argument);
    EXPECT_EQ(datakit::centreFileName("13", 4), "a1334bl.cnt");
    EXPECT_EQ(datakit::centreFileName("01", 1), "a0131bl.cnt");
    EXPECT_THROW(datakit::centreFileName("13", 5), std::invalid_argument);

    // The key leaves out the two prefecture digits. With the flag set the district is read as
    // three hexadecimal digits, so 00e becomes 14 and the city is scaled by 4096 instead of 1000.
    EXPECT_EQ(datakit::numericPlaceKey("13101004001"), 101004001u);
    EXPECT_EQ(datakit::numericPlaceKey("1310100e001", true), (101u * 4096 + 14) * 1000 + 1);
    // {i32 key; i24 longitude; i24 latitude}: Tokyo station at 139.7671 E, 35.6812 N.
    EXPECT_EQ(datakit::centreFileBytes({{101004001, {1397671, 356812}}, {0, {-1, -2}}}),
              H({0xE1, 0x32, 0x05, 0x06, 0xA7, 0x53, 0x15, 0xCC, 0x71, 0x05,  //
                 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));
    // 0x800000 is one past the largest signed 24-bit value; stored in three bytes it would read
    // back as a negative longitude.
    EXPECT_THROW(datakit::centreFileBytes({{0, {0x800000, 0}}}), std::invalid_argument);
}

// The head is the key in four little-endian bytes, the vertex count in two, the delta width in one
// and the first vertex as two 24-bit numbers.
TEST(SearchOutline, AreaOutlinesHaveAThirteenByteHeadAndNPairs) {
    // A width of -1 lets the writer choose. The largest move here is 85, which fits a signed byte,
    // so the width byte comes out as 1.
    datakit::AreaOutline o{"101000000", 101000000, kOtemachi, -1};
    const Bytes head = H({0x40, 0x23, 0x05, 0x06, 0x05, 0x00, 0x01, 0x6F, 0x53, 0x15, 0x03, 0x72, 0x05});
    // Four used pairs and a fifth that the search does not use.
    EXPECT_EQ(datakit::areaOutlineBytes(o), cat({head, H({0x55, 0, 0, 0x1C, 0xAB, 0, 0, 0xE4, 0, 0})}));
    o.width = 2;
    Bytes head2 = head;
    head2[6] = 2;
    // Wider deltas are sign-extended and little-endian: -85 is AB in one byte and AB FF in two.
    EXPECT_EQ(datakit::areaOutlineBytes(o),
              cat({head2, H({0x55, 0, 0, 0, 0, 0, 0x1C, 0, 0xAB, 0xFF, 0, 0, 0, 0, 0xE4, 0xFF, 0, 0, 0, 0})}));
    o.width = 4;
    EXPECT_EQ(datakit::areaOutlineBytes(o).size(), 13u + 5 * 4 * 2);
    o.width = 0;
    EXPECT_THROW(datakit::areaOutlineBytes(o), std::invalid_argument);
    // A forced width that cannot hold a delta is refused, not cut: 300 does not fit in one byte.
    EXPECT_THROW(datakit::areaOutlineBytes({"101000000", 0, {{0, 0}, {300, 0}}, 1}), std::invalid_argument);
    EXPECT_THROW(datakit::areaOutlineBytes({"101000000", 0, {}, -1}), std::invalid_argument);
    // The width grows with the deltas: 200 needs two bytes.
    EXPECT_EQ(datakit::areaOutlineBytes({"101000000", 0, {{0, 0}, {200, 0}}, -1})[6], 2);

    // The one-vertex outline takes 13 head bytes and one zero pair, 15 in all, so the second
    // starts at 15. The index gives that offset as text padded to 11 columns, which keeps every
    // line at 22 bytes.
    const auto files = datakit::areaOutlineFiles({{"000000000", 0, {{1, 2}}, -1}, {"101004000", 0, kOtemachi, -1}});
    EXPECT_EQ(files.offsets, (std::vector<std::size_t>{0, 15}));
    EXPECT_EQ(files.index, B("000000000 0          \n101004000 15         \n"));
    EXPECT_EQ(files.data.size(), 15u + 23);
    EXPECT_EQ(Bytes(files.data.begin(), files.data.begin() + 15),
              H({0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 0, 0, 0}));
    // An index id must have nine characters; the eight here would shift the offset column.
    EXPECT_THROW(datakit::areaOutlineFiles({{"10100000", 0, {{1, 2}}, -1}}), std::invalid_argument);
    EXPECT_EQ(datakit::areaOutlineIndexName("13"), "hilA13bl.idx");
    EXPECT_EQ(datakit::areaOutlineDataName("13"), "hilA13BL.POL");
}

TEST(SearchOutline, BlockRingsUseWidthCodeZeroForARepeatedVertex) {
    const Ring square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Block rings store one pair fewer than they have vertices, unlike area outlines: 2 head
    // bytes, 6 for the first vertex and 3 pairs make 14. The second head byte is 0x40 for one-byte
    // deltas, and 0xF6 is -10.
    EXPECT_EQ(datakit::blockRingBytes(square), H({0x04, 0x40, 0, 0, 0, 0, 0, 0, 10, 0, 0, 10, 0xF6, 0}));
    EXPECT_EQ(datakit::blockRingBytes(square, 3).size(), 2u + 6 + 3 * 6);
    // Width 0: no delta bytes, every vertex repeats the first.
    EXPECT_EQ(datakit::blockRingBytes({{5, 6}, {5, 6}, {5, 6}}), H({0x03, 0x00, 5, 0, 0, 6, 0, 0}));
    // A single vertex has no deltas to measure, yet it gets the one-byte code 0x40 and not the
    // zero code of repeated vertices.
    EXPECT_EQ(datakit::blockRingBytes({{5, 6}}), H({0x01, 0x40, 5, 0, 0, 6, 0, 0}));
    // Width 0 leaves no room for movement, so asking for it on a ring whose vertices differ must
    // fail.
    EXPECT_THROW(datakit::blockRingBytes(square, 0), std::invalid_argument);
    EXPECT_THROW(datakit::blockRingBytes({}), std::invalid_argument);
    EXPECT_THROW(datakit::blockRingBytes({{0, 0}, {0, 300}}, 1), std::invalid_argument);

    // One polygon with one hole of four vertices each, neither closed.
    const Ring hole = {{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    EXPECT_EQ(datakit::blockOutlineBytes({{square, {hole}}}),
              cat({H({1, 0}), datakit::blockRingBytes(square), H({1, 0}), datakit::blockRingBytes(hole)}));
    // Each outer ring is followed by its own hole count, even when that is zero; without it a
    // reader could not tell a hole from the next polygon.
    EXPECT_EQ(datakit::blockOutlineBytes({{square, {}}, {hole, {}}}),
              cat({H({2, 0}), datakit::blockRingBytes(square), H({0, 0}), datakit::blockRingBytes(hole), H({0, 0})}));
}

TEST(SearchOutline, BlockIndexPointsIntoOneDataFilePerBase) {
    const Ring a = {{0, 0}, {10, 0}, {10, 10}};
    // Index lines keep the input order while data is gathered by base name. The third entry
    // therefore lands behind the first in b13101, at offset 16, and the b13102 entry between them
    // starts at 0 in its own file.
    const auto files = datakit::blockOutlineFiles({{"101004001", "b13101", {{a, {}}}},
                                                   {"102007004", "b13102", {{a, {}}}},
                                                   {"101004002", "b13101", {{a, {}}, {a, {a}}}}});
    const std::size_t one = 2 + 2 + 6 + 2 * 2 + 2;  // count, head, first vertex, two pairs, holes
    EXPECT_EQ(files.offsets, (std::vector<std::size_t>{0, 0, one}));
    EXPECT_EQ(files.index, B("101004001 b13101 0     \n"
                             "102007004 b13102 0     \n"
                             "101004002 b13101 16    \n"));
    ASSERT_EQ(files.data.size(), 2u);
    EXPECT_EQ(files.data[0].first, "b13101.dat");
    EXPECT_EQ(files.data[1].first, "b13102.dat");
    EXPECT_EQ(files.data[0].second, cat({datakit::blockOutlineBytes({{a, {}}}), datakit::blockOutlineBytes({{a, {}}, {a, {a}}})}));
    EXPECT_EQ(files.data[1].second, datakit::blockOutlineBytes({{a, {}}}));
    // A space inside a base would add a field to the space-separated line. The 13-character base
    // below would alone fill the 13 columns that base and offset share in the lines above.
    EXPECT_THROW(datakit::blockOutlineFiles({{"101004001", "b 1", {{a, {}}}}}), std::invalid_argument);
    EXPECT_THROW(datakit::blockOutlineFiles({{"101004001", "b131011234567", {{a, {}}}}}), std::invalid_argument);
    EXPECT_EQ(datakit::blockOutlineIndexName("13"), "a13.idx");
}

}  // namespace
