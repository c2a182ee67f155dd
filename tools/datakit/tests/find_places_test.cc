// The find place file's bytes against a small tree worked out by hand from its layout.
#include "datakit/find_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "byte_literals.h"

namespace {

using datakit::Bytes;
using datakit::FindEntry;
using datakit_test::B;
using datakit_test::cat;
using datakit_test::H;

TEST(FindPlaceFile, SmallTreeByteForByte) {
    // One genre "G" (reading "g") holding one place "P" (reading "g", shared) with all
    // detail numbers and an address.
    FindEntry place = datakit::findPlace("P", "g", {0x1234, 0x0102, 0x0854, 5999});
    place.postalHigh = 100;
    place.postalLow = 5;
    place.areaCode = 3;
    place.exchange = 1234;
    place.subscriber = -2;
    place.address = "AD";
    const Bytes file = datakit::findPlaceFile({datakit::findLevel("G", "g", {place})});
    // Texts: "" at 0, "G" at 1, "g" at 3, "P" at 5, "AD" at 7; 10 bytes.
    const Bytes expected = cat({
        B("OVFD"), H({1, 0, 0, 0}), H({3, 0, 0, 0}), H({10, 0, 0, 0}),
        // root
        H({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes(24, 0),
        // genre: kind 1, parent 0, name 1, reading 3, no place fields
        H({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}), Bytes(24, 0),
        // place: kind 3, parent 1, name 5, reading 3
        H({3, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0}),
        H({0x34, 0x12, 0x02, 0x01, 0x54, 0x08, 0x6F, 0x17}),
        H({100, 0, 5, 0, 3, 0, 0xD2, 0x04, 0xFE, 0xFF}), H({0, 0}), H({7, 0, 0, 0}),
        H({0}), B("G"), H({0}), B("g"), H({0}), B("P"), H({0}), B("AD"), H({0}),
    });
    EXPECT_EQ(file, expected);
}

TEST(FindPlaceFile, NodesGoDepthFirstWithParentsBefore) {
    const Bytes file = datakit::findPlaceFile({
        datakit::findLevel("A", "a", {datakit::findLevel("A1", "a"), datakit::findLevel("A2", "a")}),
        datakit::findLevel("B", "b"),
    });
    ASSERT_EQ(file.size(), 16u + 5 * 40 + 15);  // "", A, a, A1, A2, B, b
    const std::uint8_t parents[5] = {0, 0, 1, 1, 0};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(file[16 + 40 * i + 4], parents[i]) << i;
}

TEST(FindPlaceFile, PositionsAreDegreesMinutesAndHundredthsOfSeconds) {
    // 139 deg 46' 01.56" = 139.767100 deg; 35 deg 40' 52.32" = 35.681200 deg.
    const auto p = datakit::findPosition(139.7671, 35.6812);
    EXPECT_EQ(p[0], 139 * 60 + 46);
    EXPECT_EQ(p[1], 156);
    EXPECT_EQ(p[2], 35 * 60 + 40);
    EXPECT_EQ(p[3], 5232);
}

TEST(FindPlaceFile, RefusesWhatTheFormatCannotHold) {
    FindEntry place = datakit::findPlace("P", "p", {});
    place.children.push_back(datakit::findLevel("X", "x"));
    EXPECT_THROW(datakit::findPlaceFile({datakit::findLevel("G", "g", {place})}), std::invalid_argument);
    EXPECT_THROW(datakit::findPlaceFile({datakit::findLevel(std::string("G\0H", 3), "g")}),
                 std::invalid_argument);
}

}  // namespace
