// Tests of the region polygon files.
#include "datakit/search_region.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "byte_literals.h"

namespace {

using datakit_test::H;
using datakit_test::cat;
using datakit::Bytes;
using datakit::GridPoint;
using datakit::Ring;

// 大手町一丁目's rectangle: 139.7615 .. 139.7700 E, 35.6867 .. 35.6895 N.
const Ring kOtemachi = {{1397615, 356867}, {1397700, 356867}, {1397700, 356895}, {1397615, 356895}, {1397615, 356867}};

// The bytes expected here are a 16-bit little-endian word with the vertex count in its low 14 bits
// and the width code in its top two, the first vertex as two three-byte values, then an x, y pair
// of signed deltas for each further vertex.
TEST(SearchRegion, RingsStoreHeadFirstVertexAndDeltasOfTheirWidth) {
    // The first vertex takes three little-endian bytes per coordinate whatever the delta width, so
    // one head serves every encoding below: 1397615 is 0x15536F, stored 6F 53 15.
    const Bytes head = H({0x6F, 0x53, 0x15, 0x03, 0x72, 0x05});  // x0 1397615, y0 356867
    // Deltas (85, 0), (0, 28), (-85, 0), (0, -28).
    EXPECT_EQ(datakit::ringDeltaWidth(kOtemachi), 1);
    // With no width given, the narrowest one that fits is used. Five vertices with code 1 give
    // 0x4005, stored 05 40; -85 is AB and -28 is E4 in two's complement.
    EXPECT_EQ(datakit::regionRingBytes(kOtemachi),
              cat({H({0x05, 0x40}), head, H({0x55, 0x00, 0x00, 0x1C, 0xAB, 0x00, 0x00, 0xE4})}));
    // A width wider than needed is accepted. Negative deltas are then sign-extended, so -85
    // becomes AB FF, while the code bits change to 2 (0x8005).
    EXPECT_EQ(datakit::regionRingBytes(kOtemachi, 2),
              cat({H({0x05, 0x80}), head,
                   H({0x55, 0, 0, 0, 0, 0, 0x1C, 0, 0xAB, 0xFF, 0, 0, 0, 0, 0xE4, 0xFF})}));
    // Code 0 is written with three-byte deltas, like code 3.
    const Bytes wide = H({0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0, 0, 0xAB, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xE4, 0xFF, 0xFF});
    EXPECT_EQ(datakit::regionRingBytes(kOtemachi, 0), cat({H({0x05, 0x00}), head, wide}));
    // Only the code bits differ from the previous case: 0xC005 against 0x0005.
    EXPECT_EQ(datakit::regionRingBytes(kOtemachi, 3), cat({H({0x05, 0xC0}), head, wide}));
    // The widest delta chooses the width: 300 / -300 needs two bytes, 70,000 three.
    EXPECT_EQ(datakit::regionRingBytes({{0, 0}, {300, 0}, {300, 0}}),
              H({0x03, 0x80, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0, 0, 0, 0, 0, 0}));
    // Deltas run from the previous vertex to the next, so going from 300 back to 0 stores -300,
    // which is 0xFED4 or D4 FE.
    EXPECT_EQ(datakit::regionRingBytes({{300, 300}, {0, 0}}), H({0x02, 0x80, 0x2C, 0x01, 0, 0x2C, 0x01, 0, 0xD4, 0xFE, 0xD4, 0xFE}));
    EXPECT_EQ(datakit::regionRingBytes({{0, 0}, {70000, 0}}), H({0x02, 0xC0, 0, 0, 0, 0, 0, 0, 0x70, 0x11, 0x01, 0, 0, 0}));
    // A single vertex has no deltas, so the ring is just its eight-byte head, and the width falls
    // back to 1.
    EXPECT_EQ(datakit::regionRingBytes({{5, 6}}), H({0x01, 0x40, 5, 0, 0, 6, 0, 0}));
    // -128 and 127 still fit one byte; 128 does not.
    EXPECT_EQ(datakit::ringDeltaWidth({{200, 200}, {72, 327}}), 1);
    EXPECT_EQ(datakit::ringDeltaWidth({{200, 200}, {328, 200}}), 2);

    EXPECT_THROW(datakit::regionRingBytes({}), std::invalid_argument);
    // A requested width is not widened to suit the data: 300 does not fit one signed byte, so the
    // call throws.
    EXPECT_THROW(datakit::regionRingBytes({{0, 0}, {300, 0}}, 1), std::invalid_argument);
    EXPECT_THROW(datakit::regionRingBytes({{-1, 0}}), std::invalid_argument);
    // 0x1000000 is the first value that needs more than the three bytes of a start coordinate.
    EXPECT_THROW(datakit::regionRingBytes({{0x1000000, 0}}), std::invalid_argument);
    EXPECT_THROW(datakit::regionRingBytes(kOtemachi, 4), std::invalid_argument);
    // 16384 needs a fifteenth bit and would run into the width code; 16383 (0x3FFF) is the largest
    // count that fits.
    EXPECT_THROW(datakit::regionRingBytes(Ring(16384, GridPoint{1, 1})), std::invalid_argument);
    EXPECT_NO_THROW(datakit::regionRingBytes(Ring(16383, GridPoint{1, 1})));
}

TEST(SearchRegion, RecordsCarryBoxNumberAndPolygonsWithHoles) {
    datakit::RegionRecord r;
    r.number = 101005001;
    // Each polygon is an outer ring followed by its list of holes. No box is set here, so the one
    // written, (0, 0) to (10, 10), is computed from the rings.
    r.polygons = {{datakit::rectangleRing(0, 0, 10, 10), {datakit::rectangleRing(2, 2, 4, 4)}}};
    const Bytes b = datakit::regionRecordBytes(r);
    const Bytes expected = cat({
        H({0, 0, 0, 0, 0, 0, 10, 0, 0, 10, 0, 0}),          // box
        H({0xC9, 0x36, 0x05, 0x06}),                          // 101,005,001
        H({1, 0}),                                            // one polygon
        H({0x05, 0x40, 0, 0, 0, 0, 0, 0, 10, 0, 0, 10, 0xF6, 0, 0, 0xF6}),  // outer ring
        H({1, 0}),                                            // one hole
        H({0x05, 0x40, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0xFE, 0, 0, 0xFE}),    // the hole
    });
    EXPECT_EQ(b, expected);
    // Two records follow each other without anything between them.
    datakit::RegionRecord second;
    second.number = 7;
    // Two polygons of one vertex each, without holes. A hole count of zero is still written, as
    // the two zero bytes that end each polygon.
    second.polygons = {{{{1, 2}}, {}}, {{{3, 4}}, {}}};
    // With this flag the given corners are written as they stand, not the (1, 2) to (3, 4) that
    // the vertices would give.
    second.explicitBox = true;
    second.boxMin = {0, 1};
    second.boxMax = {9, 8};
    EXPECT_EQ(datakit::regionFileBytes({r, second}),
              cat({expected, H({0, 0, 0, 1, 0, 0, 9, 0, 0, 8, 0, 0, 7, 0, 0, 0, 2, 0}),
                   H({0x01, 0x40, 1, 0, 0, 2, 0, 0, 0, 0}), H({0x01, 0x40, 3, 0, 0, 4, 0, 0, 0, 0})}));
    GridPoint lo, hi;
    datakit::regionRecordBox(r, &lo, &hi);
    EXPECT_EQ(lo, (GridPoint{0, 0}));
    EXPECT_EQ(hi, (GridPoint{10, 10}));
}

TEST(SearchRegion, NamesNumbersAndRings) {
    // Both numbers are padded to two digits, which is why 100 is refused as the second one.
    EXPECT_EQ(datakit::regionFileName(13, 1), "a1301.dat");
    EXPECT_EQ(datakit::regionFileName(1, 0), "a0100.dat");
    EXPECT_THROW(datakit::regionFileName(13, 100), std::invalid_argument);
    // city x 1,000,000 + district x 1,000 + block; in hex-ID mode (city x 4,096 + district) x
    // 1,000 + block: city 3, district 722 (2d2), block 2.
    EXPECT_EQ(datakit::regionNumberOf("13101001002"), 101001002u);
    EXPECT_EQ(datakit::regionNumberOf("13101001002", true), (101u * 4096 + 1) * 1000 + 2);
    EXPECT_EQ(datakit::regionNumberOf("010032d2002", true), 13010002u);
    EXPECT_EQ(datakit::regionNumberOf("47201000000"), 201000000u);
    EXPECT_EQ(datakit::regionNumberOf("13000000000"), 0u);
    // The same code as above without hex-ID mode: the letter in 2d2 is refused, not skipped.
    EXPECT_THROW(datakit::regionNumberOf("010032d2002"), std::invalid_argument);
    EXPECT_THROW(datakit::regionNumberOf("1310100100"), std::invalid_argument);

    // Grid units are 1/10,000 of a degree, longitude first.
    EXPECT_EQ(datakit::gridPoint(139.7671, 35.6812), (GridPoint{1397671, 356812}));
    // An open ring gets its first vertex appended; one that already ends where it starts comes
    // back unchanged, so closing twice adds no duplicate.
    EXPECT_EQ(datakit::closedRing({{1, 1}, {2, 1}, {2, 2}}), (Ring{{1, 1}, {2, 1}, {2, 2}, {1, 1}}));
    EXPECT_EQ(datakit::closedRing(kOtemachi), kOtemachi);
    EXPECT_EQ(datakit::rectangleRing(1397615, 356867, 1397700, 356895), kOtemachi);
}

TEST(SearchRegion, BoxIndexHasSectionsAndBoxLines) {
    datakit::RegionRecord a, b;
    a.number = 1;
    a.polygons = {{kOtemachi, {}}};
    b.number = 2;
    // This rectangle adjoins the first on its south side, so the joint box must take its south
    // edge from b and its north edge from a.
    b.polygons = {{datakit::rectangleRing(1397615, 356840, 1397700, 356867), {}}};
    // The box covers all the records and is converted back from grid units to degrees; the tag is
    // passed through.
    const auto line = datakit::regionBoxLineOf({a, b}, 101);
    EXPECT_DOUBLE_EQ(line.minLon, 139.7615);
    EXPECT_DOUBLE_EQ(line.minLat, 35.684);
    EXPECT_DOUBLE_EQ(line.maxLon, 139.77);
    EXPECT_DOUBLE_EQ(line.maxLat, 35.6895);
    EXPECT_EQ(line.tag, 101);
    const std::string text = datakit::regionIndexText(
        {{13, {line, {139.6817, 35.6795, 139.7017, 35.6995, 104}}}, {47, {{127.65, 26.18, 127.72, 26.24, 201}}}});
    EXPECT_EQ(text,
              "#13\n139.7615 35.6840 139.7700 35.6895 101\n139.6817 35.6795 139.7017 35.6995 104\n"
              "#47\n127.6500 26.1800 127.7200 26.2400 201\n");
    EXPECT_EQ(datakit::regionIndexText({}), "");
    // The limit on lines applies to each section: 101 are refused even though their text would be
    // far below the size limit.
    EXPECT_THROW(datakit::regionIndexText({{13, std::vector<datakit::RegionBoxLine>(101)}}), std::invalid_argument);
    EXPECT_THROW(datakit::regionIndexText({{100, {}}}), std::invalid_argument);
    // Ten lines per section stay clear of the line limit, so the total size decides. A line takes
    // at least 30 bytes, giving 80 x (4 + 10 x 30) = 24,320 or more.
    std::vector<datakit::RegionSection> big(80, {13, std::vector<datakit::RegionBoxLine>(10)});
    EXPECT_THROW(datakit::regionIndexText(big), std::invalid_argument);  // over 20,480 bytes
}

}  // namespace
