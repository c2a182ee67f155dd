// Tests of the place reading files.
#include "datakit/search_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "datakit/search_scramble.h"
#include "platform/text.h"
#include "byte_literals.h"

namespace {

using datakit_test::B;
using datakit::Bytes;
using datakit::halfWidthKatakana;

// The second argument turns small kana into full-size ones, so ョ gives 0xD6 instead of 0xAE. A
// voiced kana becomes two bytes, the plain kana and its mark: ガ is B6 DE. Small ヵ, ヶ and ヮ have no
// half-width form and become full size even without the flag.
TEST(SearchReading, HalfWidthKatakanaAreTheSingleBytesOfCp932) {
    struct Case {
        const char* utf8;
        bool large;
        const char* cp932;
    };
    // Half-width katakana are the single bytes 0xA1 .. 0xDF of code page 932.
    const Case cases[] = {
        {"トウキョウト", false, "\xC4\xB3\xB7\xAE\xB3\xC4"},  // ﾄｳｷｮｳﾄ
        {"トウキョウト", true, "\xC4\xB3\xB7\xD6\xB3\xC4"},   // ﾄｳｷﾖｳﾄ
        {"ガッコウ", false, "\xB6\xDE\xAF\xBA\xB3"},          // ｶﾞｯｺｳ
        {"がっこう", true, "\xB6\xDE\xC2\xBA\xB3"},           // ｶﾞﾂｺｳ from hiragana
        {"パヴ", false, "\xCA\xDF\xB3\xDE"},                  // ﾊﾟｳﾞ
        {"ヲンー", false, "\xA6\xDD\xB0"},                    // ｦﾝｰ
        {"ァィゥェォャュョ", true, "\xB1\xB2\xB3\xB4\xB5\xD4\xD5\xD6"},
        {"ァィゥェォャュョ", false, "\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE"},
        {"ヵヶヰヱヮ", false, "\xB6\xB9\xB2\xB4\xDC"},
        {"ホドガヤ 1-2", false, "\xCE\xC4\xDE\xB6\xDE\xD4 1-2"},
        {"ア　イ", false, "\xB1 \xB2"},
        {"", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(halfWidthKatakana(c.utf8, c.large), c.cp932) << c.utf8;
    // The same bytes as the platform's CP932 conversion of the half-width characters.
    EXPECT_EQ(halfWidthKatakana("サッポロシチュウオウク"), plat::Sjis("ｻｯﾎﾟﾛｼﾁｭｳｵｳｸ"));
    // Kanji have no single-byte form, and Latin letters are refused too, although digits, hyphens
    // and spaces pass through.
    EXPECT_THROW(halfWidthKatakana("東京"), std::invalid_argument);
    EXPECT_THROW(halfWidthKatakana("A"), std::invalid_argument);
    EXPECT_THROW(halfWidthKatakana("\xE3\x83"), std::invalid_argument);  // cut UTF-8
}

TEST(SearchReading, IndexRecordsAre13BytesAndDataLinesFollowThem) {
    // The literal is split before the final 1 because a hexadecimal escape takes in every hex
    // digit that follows, so \xC11 would be one oversized escape.
    const std::vector<datakit::KanaRecord> recs = {
        {"13101004000", "\xC4\xB3\xB7\xAE\xB3\xC4 \xCF\xD9\xC9\xB3\xC1"},
        {"13101004001", "\xC4\xB3\xB7\xAE\xB3\xC4 \xCF\xD9\xC9\xB3\xC1" "1"},
    };
    // Eleven id characters plus CR LF give the fixed 13 bytes, so record n starts at 13 * n. Ids
    // and readings are matched only by their order.
    const Bytes index = datakit::kanaIndexBytes(recs);
    ASSERT_EQ(index.size(), 2 * datakit::kKanaIndexRecordBytes);
    EXPECT_EQ(index, B("13101004000\r\n13101004001\r\n"));
    EXPECT_EQ(datakit::kanaDataBytes(recs),
              B("\xC4\xB3\xB7\xAE\xB3\xC4 \xCF\xD9\xC9\xB3\xC1\r\n\xC4\xB3\xB7\xAE\xB3\xC4 \xCF\xD9\xC9\xB3\xC1" "1\r\n"));
    // The readings are 12 and 13 bytes long, and each line now ends in one byte: 27 in total.
    EXPECT_EQ(datakit::kanaDataBytes(recs, "\n").size(), 2 * 12 + 1 + 2u);
    // A ten-character id would shorten its record and shift all later ones.
    EXPECT_THROW(datakit::kanaIndexBytes({{"1310100400", ""}}), std::invalid_argument);
    // A carriage return inside a reading would look like a line end and put later readings out of
    // step with the index.
    EXPECT_THROW(datakit::kanaDataBytes({{"13101004000", "a\rb"}}), std::invalid_argument);

    EXPECT_EQ(datakit::kanaIndexFileName("13"), "kanaIndex13");
    EXPECT_EQ(datakit::kanaDataFileName("01"), "kanaData01");
    EXPECT_THROW(datakit::kanaIndexFileName("1"), std::invalid_argument);
    EXPECT_THROW(datakit::kanaDataFileName("1a"), std::invalid_argument);

    const std::string dir = testing::TempDir() + "search_reading_test/";
    // Clearing the directory first keeps files left by an aborted run from satisfying the reads
    // below. It also means that the writer has to create the directory itself.
    std::filesystem::remove_all(dir);
    datakit::writeKanaFiles(dir, "13", recs);
    EXPECT_EQ(datakit::descrambleBytes(datakit::readFile(dir + "kanaIndex13")), index);
    EXPECT_EQ(datakit::descrambleBytes(datakit::readFile(dir + "kanaData13")), datakit::kanaDataBytes(recs));
    // The second record, descrambled from its own offset, reads alone.
    const Bytes stored = datakit::readFile(dir + "kanaIndex13");
    // The second argument is the file position of the first byte passed in, here 13, where the
    // second record begins.
    EXPECT_EQ(datakit::descrambleBytes(Bytes(stored.begin() + 13, stored.end()), 13), B("13101004001\r\n"));
    std::filesystem::remove_all(dir);
}

}  // namespace
