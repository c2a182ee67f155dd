// Tests of the place dictionary files of a search folder.
#include "datakit/search_dictionary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "datakit/search_scramble.h"
#include "byte_literals.h"

namespace {

using datakit_test::B;
using datakit::Bytes;
using datakit::DictionaryEntry;

// CP932 bytes of the names used below (JIS X 0208 code points in Shift-JIS).
const std::string kTokyo = "\x93\x8C\x8B\x9E\x93\x73";           // 東京都
const std::string kChiyoda = "\x90\xE7\x91\xE3\x93\x63\x8B\xE6";  // 千代田区
const std::string kMarunouchi = "\x8A\xDB\x82\xCC\x93\xE0";       // 丸の内
const std::string kChome1 = "\x82\x50\x92\x9A\x96\xDA";           // １丁目

// Builds the fixture the hierarchy, code, running name and file tests share. Its order is depth
// first, one line per level from 0 to 3, then a secondary entry that repeats the third entry's
// name and reading under another ID. The expected texts below depend on this order.
std::vector<DictionaryEntry> smallDictionary() {
    return {
        {"13000000000", 0, kTokyo, "\xC4\xB3\xB7\xD6\xB3\xC4", false},         // ﾄｳｷﾖｳﾄ
        {"13101000000", 1, kChiyoda, "\xC1\xD6\xC0\xDE\xB8", false},           // ﾁﾖﾀﾞｸ
        {"13101004000", 2, kMarunouchi, "\xCF\xD9\xC9\xB3\xC1", false},        // ﾏﾙﾉｳﾁ
        {"13101004001", 3, kChome1, "1\xC1\xD6\xB3\xD2", false},               // 1ﾁﾖｳﾒ
        {"13101006000", 2, kMarunouchi, "\xCF\xD9\xC9\xB3\xC1", true},
    };
}

TEST(SearchDictionary, HierarchyFilesAreLevelDigitTextAndLf) {
    const auto d = smallDictionary();
    // A line holds just the entry's own name after its level digit. The ancestors are implied by
    // the lines above, so reordering entries would change their full names.
    EXPECT_EQ(datakit::placeNameText(d),
              B("0" + kTokyo + "\n1" + kChiyoda + "\n2" + kMarunouchi + "\n3" + kChome1 + "\n2" +
                kMarunouchi + "\n"));
    // Each code line carries the ID from its level's offset; the secondary line a "!".
    EXPECT_EQ(datakit::placeCodeText(d), B("013000000000\n1101000000\n2004000\n3001\n2006000!\n"));
    // The fourth line starts with "31": 3 is the level digit and 1 is the first character of the
    // reading itself.
    EXPECT_EQ(datakit::readingText(d),
              B("0\xC4\xB3\xB7\xD6\xB3\xC4\n1\xC1\xD6\xC0\xDE\xB8\n2\xCF\xD9\xC9\xB3\xC1\n"
                "31\xC1\xD6\xB3\xD2\n2\xCF\xD9\xC9\xB3\xC1\n"));
    // A CR is written as it stands (it becomes part of the line).
    EXPECT_EQ(datakit::hierarchyText({{0, "a\r"}}), B("0a\r\n"));
    // An empty list gives no bytes at all, not a lone LF.
    EXPECT_EQ(datakit::hierarchyText({}), Bytes{});
    // The level is written as one digit and has four values, 0 to 3, so 4 and -1 throw. An LF
    // inside a text throws too, because it would end the line early and shift the lines after it.
    EXPECT_THROW(datakit::hierarchyText({{4, "x"}}), std::invalid_argument);
    EXPECT_THROW(datakit::hierarchyText({{-1, "x"}}), std::invalid_argument);
    EXPECT_THROW(datakit::hierarchyText({{1, "a\nb"}}), std::invalid_argument);
}

TEST(SearchDictionary, CodeLinesRebuildEveryPlaceIdByTheFixedOffsets) {
    struct Case {
        const char* id;
        int level;
        bool secondary;
        const char* text;
    };
    // The level picks the offset where the text starts: 0, 2, 5 or 8. At level 2, "13101004000"
    // loses "13101" and leaves "004000". The last case has a letter in its district digits, which
    // passes through unchanged.
    const Case cases[] = {
        {"13000000000", 0, false, "13000000000"}, {"13101000000", 1, false, "101000000"},
        {"13101004000", 2, false, "004000"},      {"13101004001", 3, false, "001"},
        {"13101006000", 2, true, "006000!"},      {"1310100e001", 3, false, "001"},
    };
    for (const auto& c : cases) EXPECT_EQ(datakit::placeCodeLineText(c.id, c.level, c.secondary), c.text) << c.id;
    // The cut at fixed offsets needs an ID of exactly 11 characters, so 10 and 12 throw. Level 4
    // has no offset.
    EXPECT_THROW(datakit::placeCodeLineText("1310100400", 2), std::invalid_argument);
    EXPECT_THROW(datakit::placeCodeLineText("131010040011", 2), std::invalid_argument);
    EXPECT_THROW(datakit::placeCodeLineText("13101004001", 4), std::invalid_argument);

    // The walk of the code file: each line's text written at offset 0, 2, 5 or 8 of the ID
    // buffer, which ends after it.
    const Bytes plain = datakit::placeCodeText(smallDictionary());
    // The buffer lives across lines, since a line below level 0 supplies just the tail of its ID
    // and takes the head from the lines before it.
    std::string running, got;
    std::vector<std::string> ids;
    static constexpr std::size_t kAt[] = {0, 2, 5, 8};
    std::size_t start = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != '\n') continue;
        const int level = plain[start] - '0';
        // Cutting before appending drops the old tail. After "13101004001" the line "2006000!"
        // cuts the buffer to "13101" and makes it "13101006000!".
        running.resize(kAt[level]);
        // The + 1 steps over the level digit, and the range stops before the LF.
        running.append(plain.begin() + static_cast<long>(start) + 1, plain.begin() + static_cast<long>(i));
        ids.push_back(running);
        start = i + 1;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"13000000000", "13101000000", "13101004000", "13101004001",
                                             "13101006000!"}));
}

TEST(SearchDictionary, RunningNamesJoinTheAncestors) {
    const auto names = datakit::runningNames(smallDictionary());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], kTokyo);
    EXPECT_EQ(names[3], kTokyo + kChiyoda + kMarunouchi + kChome1);
    // A level 2 line discards both the block and the district before it, but keeps the prefecture
    // and the city.
    EXPECT_EQ(names[4], kTokyo + kChiyoda + kMarunouchi);  // back up to a district
    // A line two levels below the one before it has no parent line.
    EXPECT_THROW(datakit::runningNames({{"13000000000", 0, kTokyo, "", false}, {"13101004000", 2, "x", "", false}}),
                 std::invalid_argument);
    // The first line has to be at level 0, as nothing above it could supply a parent name.
    EXPECT_THROW(datakit::runningNames({{"13101000000", 1, "x", "", false}}), std::invalid_argument);
}

TEST(SearchDictionary, WrittenFilesDescrambleToThePlainTexts) {
    const std::string dir = testing::TempDir() + "search_dictionary_test/";
    // Leftovers of an earlier run are removed first, so the files read below come from this call.
    std::filesystem::remove_all(dir);
    const auto d = smallDictionary();
    datakit::writeDictionaryFiles(dir, d);
    const std::pair<const char*, Bytes> files[] = {{"dname.txt", datakit::placeNameText(d)},
                                                   {"dcode.txt", datakit::placeCodeText(d)},
                                                   {"kana.txt", datakit::readingText(d)}};
    for (const auto& [name, plain] : files) {
        const Bytes stored = datakit::readFile(dir + name);
        // The stored bytes must differ from the plain text, otherwise a writer that skipped the
        // scrambling would pass the next check as well.
        EXPECT_NE(stored, plain) << name;
        EXPECT_EQ(datakit::descrambleBytes(stored), plain) << name;
    }
    // The first stored byte is "0" plus the key's first letter.
    EXPECT_EQ(datakit::readFile(dir + "dcode.txt")[0], static_cast<std::uint8_t>('0' + 'v'));
    // The folder is joined to the file names as it stands, so a path without its closing slash is
    // refused.
    EXPECT_THROW(datakit::writeDictionaryFiles(dir.substr(0, dir.size() - 1), d), std::invalid_argument);
    std::filesystem::remove_all(dir);
}

TEST(SearchDictionary, PrefectureListHasFixedRecordsThatParse) {
    const Bytes b = datakit::prefectureListBytes({{kTokyo, 139.6917, 35.6895, 14}, {"X", -1.5, 0, 0}});
    // The file is a 15 byte header and 63 bytes per record, which lets a reader seek to record k
    // at 15 + 63 k.
    ASSERT_EQ(b.size(), 15u + 2 * 63);
    // The header is the record count padded with blanks to 14 characters, then an LF.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 15), B("2             \n"));
    const std::string rec1 = kTokyo + " 139.691700 35.689500 14";
    // The first record fills bytes 15 to 77: name, longitude, latitude and line number split by
    // blanks, padded to 62 characters before the LF.
    EXPECT_EQ(Bytes(b.begin() + 15, b.begin() + 78), B(rec1 + std::string(62 - rec1.size(), ' ') + "\n"));
    // Each record parses as "%s %lf %lf %d" from its fixed offset.
    char name[64];
    double first = 0, second = 0;
    int line = -1;
    const std::string rec2(b.begin() + 78, b.end());
    // The width 63 leaves room for the terminator in the 64 byte buffer.
    ASSERT_EQ(std::sscanf(rec2.c_str(), "%63s %lf %lf %d", name, &first, &second, &line), 4);
    EXPECT_STREQ(name, "X");
    EXPECT_DOUBLE_EQ(first, -1.5);
    EXPECT_EQ(line, 0);
    // Blanks separate the fields, so an empty name or one with a blank would shift the numbers
    // after it.
    EXPECT_THROW(datakit::prefectureListBytes({{"", 0, 0, 0}}), std::invalid_argument);
    EXPECT_THROW(datakit::prefectureListBytes({{"a b", 0, 0, 0}}), std::invalid_argument);
    // With 50 name characters the record would need 50 + 20 = 70 characters, more than the 62 it
    // has.
    EXPECT_THROW(datakit::prefectureListBytes({{std::string(50, 'x'), 0, 0, 0}}), std::invalid_argument);
}

TEST(SearchDictionary, HexIdFlagFileIsANumberIn160Bytes) {
    const Bytes b = datakit::hexIdFlagBytes(7);
    ASSERT_EQ(b.size(), 160u);
    // The number is text ended by CR LF, and the loop below checks that zero bytes fill the rest
    // of the 160.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), B("7\r\n"));
    for (std::size_t i = 3; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(SearchDictionary, AreaCellKeysFollowTheGridOf128CellsPerDegree) {
    // 100 E 0 N: row 17,280, column 12,800; 135 E 35 N: row (35 + 90) x 192, column 135 x 128.
    EXPECT_EQ(datakit::areaCellKeyOf(100.0, 0.0), 17280u * 65536 + 12800);
    // The row sits in the upper 16 bits and the column in the lower 16. Here 125 x 192 = 24,000
    // and 135 x 128 = 17,280.
    EXPECT_EQ(datakit::areaCellKeyOf(135.0, 35.0), 24000u * 65536 + 17280);
    // Inside a cell the key does not change; one cell east it grows by one.
    EXPECT_EQ(datakit::areaCellKeyOf(135.007, 35.005), 24000u * 65536 + 17280);
    // The extra 1e-6 puts the point just past the cell border instead of on it.
    EXPECT_EQ(datakit::areaCellKeyOf(135.0 + 1.0 / 128 + 1e-6, 35.0), 24000u * 65536 + 17281);
}

TEST(SearchDictionary, PatchTablesAreCommaSeparatedLines) {
    // The key is written in upper case hexadecimal without a prefix or leading zeros, so 0xA
    // becomes "A". Lines end in CR LF unless the second argument says otherwise.
    EXPECT_EQ(datakit::mapPatchCsv({{0x5DC04380, "27105005000", "27128005000"}, {0xA, "13101004000", "13101004001"}}),
              "5DC04380,27105005000,27128005000\r\nA,13101004000,13101004001\r\n");
    EXPECT_EQ(datakit::mapPatchCsv({{1, "13101004000", "13101004001"}}, "\n"), "1,13101004000,13101004001\n");
    EXPECT_EQ(datakit::mapPatchCsv({}), "");
    // The first ID is 12 characters long. The next case has the right 11 but contains a comma,
    // which would split the field, so length alone is not enough.
    EXPECT_THROW(datakit::mapPatchCsv({{1, "131010040001", "13101004001"}}), std::invalid_argument);
    EXPECT_THROW(datakit::mapPatchCsv({{1, "13101,04000", "13101004001"}}), std::invalid_argument);

    // Degrees, minutes, seconds, hundredths: 139 45' 35.12" E and 35 40' 30.12" N.
    EXPECT_EQ(datakit::addrPatchLonText(139 + 45 / 60.0 + 35.12 / 3600), "E139.453512");
    EXPECT_EQ(datakit::addrPatchLatText(35 + 40 / 60.0 + 30.12 / 3600), "N35.403012");
    EXPECT_EQ(datakit::addrPatchLonText(139.7671), "E139.460156");  // 139 46' 01.56"
    EXPECT_EQ(datakit::addrPatchLatText(35.6812), "N35.405232");    // 35 40' 52.32"
    // Degrees of latitude are padded to two digits, and half a degree is 30 minutes, hence "09.30"
    // and four zeros.
    EXPECT_EQ(datakit::addrPatchLatText(9.5), "N09.300000");
    // The value is 0.000036 seconds short of 136 degrees. The carry has to run through seconds and
    // minutes into the degrees, or a 60 would appear in the text.
    EXPECT_EQ(datakit::addrPatchLonText(135.99999999), "E136.000000");  // rounds up into the degree

    EXPECT_EQ(datakit::addrPatchCsv({{"13101004001", 9, 1, "E139.460156", "N35.405232"}}),
              "13101004001,9,1,E139.460156,N35.405232\r\n");
    // The coordinate texts have fixed lengths, 11 characters for longitude and 10 for latitude.
    // One more digit throws, as does a place ID of 10 characters.
    EXPECT_THROW(datakit::addrPatchCsv({{"13101004001", 9, 1, "E139.4601560", "N35.405232"}}), std::invalid_argument);
    EXPECT_THROW(datakit::addrPatchCsv({{"13101004001", 9, 1, "E139.460156", "N35.4052320"}}), std::invalid_argument);
    EXPECT_THROW(datakit::addrPatchCsv({{"1310100400", 9, 1, "E139.460156", "N35.405232"}}), std::invalid_argument);
}

TEST(SearchDictionary, CdromConfigNamesTheDrive) {
    EXPECT_EQ(datakit::cdromConfigText("Q:\\"), "CD-ROM DRIVE=Q:\\\n");
    // The drive must not be empty, and a CR in it is refused because the value shares its line
    // with the key.
    EXPECT_THROW(datakit::cdromConfigText(""), std::invalid_argument);
    EXPECT_THROW(datakit::cdromConfigText("Q:\\\r"), std::invalid_argument);
}

}  // namespace
