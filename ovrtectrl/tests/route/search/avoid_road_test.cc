// The avoid-road file into its normalised text, and the text into the table.
#include <gtest/gtest.h>

#include <string>

#include "search/avoid_road.h"

namespace {

// The length goes in with the pointer, so the end of the data comes from the size and not from a
// terminator.
std::string Normalise(const std::string& file) {
    return rte::AvoidRecordsToText(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

// The text lists the first pairs of all records and then their second pairs, so two records of
// 1,2,3,4 and 5,6,7,8 come out as 1-2, 5-6, 3-4, 7-8. A pair with an empty field is dropped
// without its partner.
TEST(AvoidRoadFile, RecordsToNormalisedLines) {
    struct Case {
        const char* what;
        std::string file;
        std::string text;
    };
    // An empty field drops its pair, while a field with text but no digits counts as 0. Values
    // saturate as signed 32-bit numbers and print as unsigned hex of at least four digits:
    // 4294967297 would wrap to 1 but gives 0x7fffffff, and -1 gives 0xffffffff. An incomplete last
    // record is lost whole, even when its first pair is complete.
    const Case cases[] = {
        {"one record", "1,2,3,4,\n", "0x0001,0x0002,0\n0x0003,0x0004,0\n"},
        {"the end of the file ends a record", "1,2,3,4,", "0x0001,0x0002,0\n0x0003,0x0004,0\n"},
        {"trailing text after the fourth comma", "1,2,3,4,comment\r\n5,6,7,8,x",
         "0x0001,0x0002,0\n0x0005,0x0006,0\n0x0003,0x0004,0\n0x0007,0x0008,0\n"},
        {"second pair absent", "1,2,,,\n", "0x0001,0x0002,0\n"},
        {"first pair half absent", ",2,3,4,\n", "0x0003,0x0004,0\n"},
        {"duplicates once per list, not across lists", "1,2,1,2,\n1,2,1,2,\n3,4,1,2,\n",
         "0x0001,0x0002,0\n0x0003,0x0004,0\n0x0001,0x0002,0\n"},
        {"decimal with white space and sign", " 10,\t+11,  0012,4660,\n",
         "0x000a,0x000b,0\n0x000c,0x1234,0\n"},
        {"digits up to the first other character", "7abc,8.9,x,65535,\n",
         "0x0007,0x0008,0\n0x0000,0xffff,0\n"},
        {"value above 0xFFFF keeps all its digits", "65536,1,,,\n", "0x10000,0x0001,0\n"},
        {"negative value", "-1,1,,,\n", "0xffffffff,0x0001,0\n"},
        {"huge value does not wrap", "4294967297,1,,,\n", "0x7fffffff,0x0001,0\n"},
        // Without a fourth comma the line feed and the next line continue the fourth field
        // ("4\n5") up to the next comma; the rest of that line is skipped.
        {"fourth field without a comma", "1,2,3,4\n5,6,7,8,\n9,10,11,12,\n",
         "0x0001,0x0002,0\n0x0009,0x000a,0\n0x0003,0x0004,0\n0x000b,0x000c,0\n"},
        {"incomplete record at the end", "1,2,3,4,\n9,9,9", "0x0001,0x0002,0\n0x0003,0x0004,0\n"},
        {"empty file", "", ""},
        {"Shift-JIS text in a field counts as 0", "\x93\x8C,5,,,\n", "0x0000,0x0005,0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Normalise(c.file), c.text);
    }
}

TEST(AvoidRoadFile, OverlongFieldIsCutNotOverrun) {
    // 300 digits: the field keeps its first 279 characters, whose value saturates; a field of
    // zeros followed by a real number beyond the limit loses that number.
    const std::string zeros(290, '0');
    // The 5 is character 291 of its field and falls to the cut, leaving zeros; the next field
    // still reads as 1, so the excess is skipped up to the comma.
    EXPECT_EQ(Normalise(zeros + "5,1,,,\n"), "0x0000,0x0001,0\n");
    // Blanks and digits make 272 characters, short of the cut, so 42 (0x2a) survives.
    EXPECT_EQ(Normalise(std::string(270, ' ') + "42,1,,,\n"), "0x002a,0x0001,0\n");
}

// Lines of 13 to 17 characters can pass, with each key 0x and exactly four hex digits in either
// case. A missing value reads as 0. The five-digit key line has 16 characters, so its form rejects
// it and not its length.
TEST(AvoidRoadTable, LinesIntoEntries) {
    struct Case {
        std::string line;
        bool taken;
        // Compared only for lines that are taken; the zeros of refused lines are fillers.
        std::uint16_t first, second, value;
    };
    const Case cases[] = {
        {"0x0001,0x0002", true, 1, 2, 0},  // 13 characters
        {"0x0001,0x0002,", true, 1, 2, 0},
        {"0x0001,0x0002,0", true, 1, 2, 0},
        {"0x0001,0x0002,12", true, 1, 2, 12},
        {"0xABcd,0xffff,999", true, 0xABCD, 0xFFFF, 999},
        {"0x0001,0x0002,0\r", true, 1, 2, 0},
        {"#0x0001,0x0002,12", false, 0, 0, 0},
        {"0x0001,0x000", false, 0, 0, 0},
        {"0x0001,0x0002,1000", false, 0, 0, 0},  // 18 characters
        {"0x10000,0x0001,0", false, 0, 0, 0},    // more than four digits
        {"0X0001,0x0002,0", false, 0, 0, 0},
        {"0x00g1,0x0002,0", false, 0, 0, 0},
        {"0x0001;0x0002,0", false, 0, 0, 0},
        {"0x0001,0x0002;0", false, 0, 0, 0},
        {"0x0001,0x0002,1a", false, 0, 0, 0},
        {"0x0001,0x0002,-1", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh table for each line lets the entry count show whether that line alone was added.
        rte::AvoidRoadTable t;
        EXPECT_EQ(t.parseLine(c.line.data(), c.line.size()), c.taken);
        // A failed ASSERT leaves the test before entries()[0] is read from an empty table.
        ASSERT_EQ(t.entries().size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(t.entries()[0].first, c.first);
            EXPECT_EQ(t.entries()[0].second, c.second);
            EXPECT_EQ(t.entries()[0].value, c.value);
        }
    }
}

// 70000 becomes 0x11170, which the text keeps but the table refuses for its fifth digit, so four
// lines give three entries in their original order.
TEST(AvoidRoadTable, FileToTextToTable) {
    // Good records, a duplicate, a value too large for a key, and a half record.
    const std::string text = Normalise("1,2,3,4,\n1,2,70000,5,\n,9,16,17,\n");
    EXPECT_EQ(text, "0x0001,0x0002,0\n0x0003,0x0004,0\n0x11170,0x0005,0\n0x0010,0x0011,0\n");
    rte::AvoidRoadTable t;
    t.parseText(text.data(), text.size());
    ASSERT_EQ(t.entries().size(), 3u);
    EXPECT_EQ(t.entries()[0].first, 1);
    EXPECT_EQ(t.entries()[0].second, 2);
    EXPECT_EQ(t.entries()[1].first, 3);
    EXPECT_EQ(t.entries()[1].second, 4);
    EXPECT_EQ(t.entries()[2].first, 16);
    EXPECT_EQ(t.entries()[2].second, 17);
    for (const auto& e : t.entries()) EXPECT_EQ(e.value, 0);
}

TEST(AvoidRoadTable, TextWithoutFinalLineFeedAndBadLines) {
    const std::string text = "# header\n0x0001,0x0002,30\r\n\nrubbish\n0x00ff,0x0100";
    rte::AvoidRoadTable t;
    // Five lines give two entries: the header, the empty line and the rubbish are passed over
    // without ending the parse, and the last line ends at the given size.
    t.parseText(text.data(), text.size());
    ASSERT_EQ(t.entries().size(), 2u);
    EXPECT_EQ(t.entries()[0].value, 30);
    EXPECT_EQ(t.entries()[1].first, 0xFF);
    EXPECT_EQ(t.entries()[1].second, 0x100);
}

TEST(AvoidRoadTable, GrowsBySixteenAndClears) {
    rte::AvoidRoadTable t;
    std::string text;
    for (int i = 0; i < 17; ++i) {
        char line[32];
        // Each line is exactly 16 bytes, line feed included, so the byte offsets below fall on
        // line borders.
        std::snprintf(line, sizeof line, "0x%04x,0x0001,0\n", i);
        text += line;
    }
    t.parseText(text.data(), 16 * 16);
    EXPECT_EQ(t.entries().size(), 16u);
    EXPECT_EQ(t.capacity(), 16u);
    // A second parse appends to the entries already there; the seventeenth one takes the capacity
    // from 16 to 32.
    t.parseText(text.data() + 16 * 16, 16);
    EXPECT_EQ(t.entries().size(), 17u);
    EXPECT_EQ(t.capacity(), 32u);
    t.clear();
    EXPECT_EQ(t.entries().size(), 0u);
    // Clearing also gives up the capacity, not just the entries.
    EXPECT_EQ(t.capacity(), 0u);
}

}  // namespace
