// Search text normalisation: digits, the reading test, kana folding (every kana of the tables
// against the Unicode normalisation and glibc's CP932 table), words, blanks, the last character,
// and the banchi and go numbers.
#include "normalise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "../../../geodata/tests/oracle_files.h"
#include "platform/text.h"
#include "qm_srch/text.h"

using namespace qmsrch;
using plat::Sjis;

TEST(NumHanToZen, DigitsBecomeFullWidth) {
    EXPECT_EQ(qmsrch::NumHanToZen("A12"), "A" + Sjis("１２"));
    EXPECT_EQ(qmsrch::NumHanToZen("A12").size(), 5u);
    EXPECT_EQ(qmsrch::NumHanToZen(Sjis("丁目0-9")), Sjis("丁目０-９"));
    EXPECT_EQ(qmsrch::NumHanToZen(""), "");
}

TEST(NumHanToZen, ExportWritesInPlaceWithinItsLimit) {
    char buf[1024] = "A12";
    ::NumHanToZen(buf);
    EXPECT_EQ(std::string(buf), "A" + Sjis("１２"));
    ::NumHanToZen(nullptr);

    // 600 digits would make 1,200 bytes: the result is cut at 1,023 bytes on a character
    // boundary and terminated inside the 1,024-byte buffer.
    char big[1100];
    std::memset(big, '7', 600);
    big[600] = '\0';
    std::memset(big + 1024, 0x5A, sizeof big - 1024);
    ::NumHanToZen(big);
    EXPECT_EQ(std::strlen(big), 1022u);
    EXPECT_EQ(static_cast<unsigned char>(big[1024]), 0x5A);
}

TEST(IsKanaQuery, AcceptsReadingsAndFoldsSmallHalfWidthKana) {
    struct Case {
        const char* utf8;
        int kana;
        const char* after;
    } cases[] = {
        {"ﾄｳｷｮｳ 1-2", 1, "ﾄｳｷﾖｳ 1-2"},
        {"とうきょう", 1, "とうきょう"},
        {"トウキョウ１－２", 1, "トウキョウ１－２"},
        {"東京ｯｧ", 0, "東京ﾂｱ"},
        {"ﾔｯﾁｬﾝ", 1, "ﾔﾂﾁﾔﾝ"},
        {"ヴァー　", 1, "ヴァー　"},
        {"abc", 0, "abc"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        std::string text = Sjis(c.utf8);
        EXPECT_EQ(IsKanaQuery(text), c.kana) << c.utf8;
        EXPECT_EQ(text, Sjis(c.after)) << c.utf8;
    }
    // A trail byte in the range of the small half-width kana is left alone: "ｧ" is 0xA7, and
    // "ァ" is 0x83 0x40, "ｦ" 0xA6... "ｧ" as a trail byte: the kanji 0x88 0xA7.
    std::string kanji = "\x88\xA7";
    EXPECT_EQ(IsKanaQuery(kanji), 0);
    EXPECT_EQ(kanji, "\x88\xA7");
    // A lead byte without its trail byte is not a reading.
    std::string cut = "\x82";
    EXPECT_EQ(IsKanaQuery(cut), 0);
}

TEST(ToHalfWidthKana, PartExamples) {
    EXPECT_EQ(ToHalfWidthKana(Sjis("がっこう")), Sjis("ｶﾞﾂｺｳ"));
    EXPECT_EQ(ToHalfWidthKana(Sjis("ヴ")), Sjis("ｳﾞ"));
    EXPECT_EQ(ToHalfWidthKana(Sjis("東京ぱ")), Sjis("東京ﾊﾟ"));
    EXPECT_EQ(ToHalfWidthKana(Sjis("１２－３　ー")), "12-3 " + Sjis("ｰ"));
    EXPECT_EQ(ToHalfWidthKana(Sjis("abcｶﾅ")), Sjis("abcｶﾅ"));
}

// "‐" (0x815D) and "―" (0x815C) are typed for "－": they are read as it is.
TEST(ToHalfWidthKana, DashesTypedForTheMinus) {
    EXPECT_EQ(ToHalfWidthKana(Sjis("１‐２―３")), "1-2-3");
    std::string text = Sjis("まるのうち1‐9―1");
    EXPECT_EQ(IsKanaQuery(text), 1);
    EXPECT_EQ(ToHalfWidthKana(Sjis("―")), "-");  // trail byte 0x5C is no ASCII backslash here
}

namespace {

// The Unicode normalisation vectors: NFKC and NFD of each code point.
struct Normalisation {
    std::map<char32_t, std::u32string> nfkc, nfd;
};

std::u32string ParseCodePoints(const std::string& field) {
    std::u32string out;
    std::istringstream in(field);
    std::string part;
    while (std::getline(in, part, '+')) out.push_back(static_cast<char32_t>(std::stoul(part, nullptr, 16)));
    return out;
}

Normalisation LoadNormalisation() {
    Normalisation n;
    std::ifstream in(OracleFilePath("kana_vectors.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string cp, nfkc, nfd;
        fields >> cp >> nfkc >> nfd;
        const auto c = static_cast<char32_t>(std::stoul(cp, nullptr, 16));
        n.nfkc[c] = ParseCodePoints(nfkc);
        n.nfd[c] = ParseCodePoints(nfd);
    }
    return n;
}

// The half-width form of one full-width character, from the normalisation alone: hiragana as
// katakana, the folding's own rules (small kana become large, ゐ ゑ ヰ ヱ become イ エ,
// ヵ ヶ become カ ケ), the voiced marks split off (NFD), then each piece as the half-width
// katakana whose NFKC it is, or as its own NFKC (digits, "-", the blank).
std::u32string ExpectedHalfWidth(char32_t c, const Normalisation& n) {
    if (c >= 0x3041 && c <= 0x3096) c += 0x60;  // hiragana -> katakana
    static const std::map<char32_t, char32_t> kLarge = {
        {U'ァ', U'ア'}, {U'ィ', U'イ'}, {U'ゥ', U'ウ'}, {U'ェ', U'エ'}, {U'ォ', U'オ'},
        {U'ッ', U'ツ'}, {U'ャ', U'ヤ'}, {U'ュ', U'ユ'}, {U'ョ', U'ヨ'}, {U'ヮ', U'ワ'},
        {U'ヰ', U'イ'}, {U'ヱ', U'エ'}, {U'ヵ', U'カ'}, {U'ヶ', U'ケ'},
    };
    if (const auto it = kLarge.find(c); it != kLarge.end()) c = it->second;
    std::u32string out;
    const auto d = n.nfd.find(c);
    const std::u32string pieces = d != n.nfd.end() ? d->second : std::u32string(1, c);
    for (const char32_t piece : pieces) {
        char32_t half = 0;
        for (char32_t h = 0xFF61; h <= 0xFF9F && !half; ++h) {
            const auto k = n.nfkc.find(h);
            if (k != n.nfkc.end() && k->second == std::u32string(1, piece)) half = h;
        }
        if (half) {
            out.push_back(half);
        } else {
            const auto k = n.nfkc.find(piece);
            if (k == n.nfkc.end()) return U"";
            out += k->second;
        }
    }
    return out;
}

std::string Cp932Of(const std::u32string& s) {
    std::u16string u16;
    for (const char32_t c : s) u16.push_back(static_cast<char16_t>(c));
    return plat::Utf16ToCp932(u16).value_or("<none>");
}

}  // namespace

TEST(ToHalfWidthKana, EveryKanaOfTheTablesAgainstUnicode) {
    const Normalisation n = LoadNormalisation();
    ASSERT_GT(n.nfkc.size(), 300u) << OracleFilePath("kana_vectors.txt");
    std::vector<std::uint16_t> codes;
    for (std::uint16_t c = 0x829F; c <= 0x82F1; ++c) codes.push_back(c);       // hiragana
    for (std::uint16_t c = 0x8340; c <= 0x8396; ++c)                           // katakana
        if (c != 0x837F) codes.push_back(c);
    for (std::uint16_t c = 0x824F; c <= 0x8258; ++c) codes.push_back(c);       // digits
    for (const std::uint16_t c : {0x815B, 0x817C, 0x8140}) codes.push_back(c);  // ー － blank
    ASSERT_EQ(codes.size(), 83u + 86u + 10u + 3u);
    for (const std::uint16_t code : codes) {
        const std::string sjis{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const auto u16 = plat::Cp932ToUtf16(sjis);
        ASSERT_TRUE(u16 && u16->size() == 1) << std::hex << code;
        const std::u32string expected = ExpectedHalfWidth((*u16)[0], n);
        ASSERT_FALSE(expected.empty()) << std::hex << code;
        const std::string want = Cp932Of(expected);
        EXPECT_EQ(ToHalfWidthKana(sjis), want) << std::hex << code << " " << *plat::Cp932ToUtf8(sjis);
        EXPECT_LE(want.size(), sjis.size());
    }
}

TEST(SplitWords, BlankRunsSeparateWords) {
    EXPECT_EQ(SplitWords(" a  b"), (std::vector<std::string>{"", "a", "b"}));
    EXPECT_EQ(SplitWords("a "), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(SplitWords(""), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitWords(Sjis("東京都 千代田区")), (std::vector<std::string>{Sjis("東京都"), Sjis("千代田区")}));
    // Never more than 10 words: the tenth keeps the rest.
    const auto words = SplitWords("1 2 3 4 5 6 7 8 9 10 11 12");
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[9], "10 11 12");
    // A word is cut to 1,023 bytes without splitting a double-byte character.
    std::string longWord = "x";
    for (int i = 0; i < 600; ++i) longWord += Sjis("字");
    const auto cut = SplitWords(longWord);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].size(), 1023u);
}

TEST(StripBlanks, RemovesBlanksAndControlsOnly) {
    EXPECT_EQ(StripBlanks(" a\tb\r\n c "), "abc");
    EXPECT_EQ(StripBlanks(Sjis("東 京　都ｱ")), Sjis("東京　都ｱ"));
}

TEST(DropLastCharacter, RemovesWholeCharacters) {
    std::string a = "ab";
    EXPECT_EQ(DropLastCharacter(a), 1u);
    EXPECT_EQ(a, "a");
    std::string one = "a";
    EXPECT_EQ(DropLastCharacter(one), 1u);
    std::string kanji = Sjis("東京");
    EXPECT_EQ(DropLastCharacter(kanji), 2u);
    EXPECT_EQ(kanji, Sjis("東"));
    // A trail byte that looks like ASCII ("ソ" is 0x83 0x5C): both bytes go.
    std::string so = "a" + Sjis("ソ");
    EXPECT_EQ(DropLastCharacter(so), 1u);
}

TEST(ParseBanchiGo, Table) {
    struct Case {
        const char* rest;
        bool chome;
        int banchi, go;
    } cases[] = {
        {"１２番地３号", false, 12, 3},
        {"１２－３", false, 12, 3},
        {"１２-３", false, 12, 3},
        {"１２ー３", false, 12, 3},
        {"１２ｰ３", false, 12, 3},
        {"１２の３", false, 12, 3},
        {"１２ノ３", false, 12, 3},
        {"１２ﾉ３", false, 12, 3},
        {"１２番３号", false, 12, 3},
        {"１２ばんち３", false, 12, 3},
        {"１２バンチ３", false, 12, 3},
        {"１２ﾊﾞﾝﾁ３", false, 12, 3},
        {"１２ば３", false, 12, 3},  // a separator that is not a whole banchi word
        {"１２番地", false, 12, 0},
        {"１２", false, 12, 0},
        {"１２号", false, 12, 0},  // not a separator: only the banchi counts
        {"１２－　３号", false, 12, 3},  // characters before the go digits are passed over
        {"－１２－３", false, 12, 3},
        {"１２３４５－６７８９０", false, 12345, 2354},  // 67890 mod 65536
        {"９９９９９", false, 34463, 0},  // 99999 mod 65536
        {"１２３４５６－７", false, 0, 0},  // six banchi digits
        {"１－２３４５６７", false, 1, 0},  // six go digits
        {"番地", false, 0, 0},
        {"", false, 0, 0},
        {"３", true, 0, 0},
        {"－３－４", true, 3, 4},
        {"の３", true, 3, 0},
        {"１２‐３", false, 12, 3},
        {"１２―３", false, 12, 3},
        {"‐３―４", true, 3, 4},
    };
    for (const Case& c : cases) {
        const BanchiGo r = ParseBanchiGo(Sjis(c.rest), c.chome);
        EXPECT_EQ(r.banchi, c.banchi) << c.rest;
        EXPECT_EQ(r.go, c.go) << c.rest;
    }
    // A byte that starts no character ends the reading.
    const BanchiGo r = ParseBanchiGo(Sjis("１２－") + "\xFF" + Sjis("３"), false);
    EXPECT_EQ(r.banchi, 12);
    EXPECT_EQ(r.go, 0);
}

TEST(SplitTrailingNumber, Table) {
    struct Case {
        const char* text;
        bool split;
        const char* base;
        int banchi, go;
    } cases[] = {
        {"霞が関１２番地３号", true, "霞が関", 12, 3},
        {"霞が関１２番地", true, "霞が関", 12, 0},
        {"霞が関番地３号", false, "霞が関番地３号", 0, 0},
        {"霞が関１２番地号", false, "霞が関１２番地号", 0, 0},
        {"霞が関１２号", false, "霞が関１２号", 0, 0},
        {"霞が関", false, "霞が関", 0, 0},
        {"１番地", true, "", 1, 0},
        {"ab", false, "ab", 0, 0},
    };
    for (const Case& c : cases) {
        std::string base;
        BanchiGo n;
        n.banchi = 99;
        EXPECT_EQ(SplitTrailingNumber(Sjis(c.text), base, n), c.split) << c.text;
        EXPECT_EQ(base, Sjis(c.base)) << c.text;
        EXPECT_EQ(n.banchi, c.banchi) << c.text;
        EXPECT_EQ(n.go, c.go) << c.text;
    }
}

// Numbers typed as words of their own or with blanks around their dashes read as one number;
// other blanks stay.
TEST(NumberBlanksAsDashes, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"丸の内1 - 9 - 1", "丸の内1-9-1"},
        {"丸の内 1 - 9 - 1", "丸の内 1-9-1"},
        {"丸の内1 -9- 1", "丸の内1-9-1"},
        {"丸の内１ － ９", "丸の内１－９"},
        {"丸の内1 ‐ ―9", "丸の内1‐9"},
        {"丸の内1 ー 9", "丸の内1ー9"},
        {"大手町 1 1", "大手町 1-1"},
        {"大手町1 1", "大手町1-1"},
        {"大手町 1丁目 1", "大手町 1丁目-1"},
        {"丸の内1丁目 9番地 1号", "丸の内1丁目-9番地-1号"},
        {"丸の内1丁目 9番 1号", "丸の内1丁目-9番-1号"},
        // "の" with blanks after or around it joins the numbers as it does without them.
        {"1の 1 銀座", "1の1 銀座"},
        {"4の 6の 16 銀座", "4の6の16 銀座"},
        {"1 の 9 の 1 丸の内", "1の9の1 丸の内"},
        {"1ノ 9ノ 1 丸の内", "1ノ9ノ1 丸の内"},
        {"1 ﾉ 9 ﾉ 1 ﾏﾙﾉｳﾁ", "1ﾉ9ﾉ1 ﾏﾙﾉｳﾁ"},
        {"1 の - 9", "1の9"},
        // Blanks between a number and its counter.
        {"丸の内 1 丁目 9 番 1 号", "丸の内 1丁目-9番-1号"},
        {"2 丁目 7 番地 2 号 丸の内", "2丁目-7番地-2号 丸の内"},
        {"1 ちょうめ 9", "1ちょうめ-9"},
        // A "の" that joins no numbers, a counter that follows no number.
        {"1の 丸の内", "1の 丸の内"},
        {"1 の", "1 の"},
        {"丸の内 丁目 1", "丸の内 丁目 1"},
        // Not between a number and a digit.
        {"千代田区 丸の内", "千代田区 丸の内"},
        {"丸の内 1", "丸の内 1"},
        {"1 丸の内", "1 丸の内"},
        {"1 - 丸の内", "1 - 丸の内"},
        {"丸の内 - 1", "丸の内 - 1"},
        {"ｺｰﾋｰ 1", "ｺｰﾋｰ 1"},
        {"丁目 1", "丁目 1"},
        {"1 ", "1 "},
        {"丸の内1-9-1", "丸の内1-9-1"},
        {"", ""},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(NumberBlanksAsDashes(Sjis(text)), Sjis(want)) << text;
}

TEST(CountersAsReadings, CountersAfterDigits) {
    EXPECT_EQ(CountersAsReadings(Sjis("まるのうち1丁目9番1号")),
              Sjis("まるのうち1ちょうめ9ばん1ごう"));
    EXPECT_EQ(CountersAsReadings(Sjis("ぎんざ４丁目６番地１６号")),
              Sjis("ぎんざ４ちょうめ６ばんち１６ごう"));
    EXPECT_EQ(CountersAsReadings(Sjis("丁目1 番")), Sjis("丁目1 番"));  // not after a digit
    EXPECT_EQ(CountersAsReadings(""), "");
}

// A run that begins with 0 and holds ten or eleven digits, with or without dashes, is a
// telephone number; its length, or 0.
TEST(TelephoneLength, TenOrElevenDigitsFromAZero) {
    const std::pair<const char*, std::size_t> rows[] = {
        {"03-1234-5678 千代田1-1", 12},
        {"0332121111 丸の内", 10},
        {"090-1234-5678", 13},
        {"09012345678", 11},
        {"０３－１２３４－５６７８", 24},
        {"03-1234-5678-", 12},
        {"0312345678丸の内", 10},
        // Too few or too many digits, no leading zero.
        {"03-1 千代田1-1", 0},
        {"100-0005", 0},
        {"031234567", 0},
        {"031234567890", 0},
        {"1332121111", 0},
        {"", 0},
    };
    for (const auto& [text, length] : rows) EXPECT_EQ(TelephoneLength(Sjis(text), 0), length) << text;
    // Not after another digit.
    EXPECT_EQ(TelephoneLength(Sjis("10332121111"), 1), 0u);
}

TEST(IsNumberWord, DigitsDashesAndCounters) {
    for (const char* word :
         {"1", "１２", "1丁目", "9番地", "9番", "1号", "1-9-1", "１－９", "1‐9―1", "1丁目9番1号",
          "4の6の16"})
        EXPECT_TRUE(IsNumberWord(Sjis(word))) << word;
    for (const char* word : {"", "丁目", "大手町1", "1a", "-1", "1丁目東", "1 2"})
        EXPECT_FALSE(IsNumberWord(Sjis(word))) << word;
}

// The text after a leading postal code, or the whole text when it begins with none.
TEST(LeadingPostcodeLength, SevenDigitsWithOrWithoutTheMark) {
    const std::pair<const char*, const char*> rows[] = {
        {"160-0023 西新宿2-8-1", "西新宿2-8-1"},
        {"160-0023西新宿2-8-1", "西新宿2-8-1"},
        {"1600023　西新宿", "西新宿"},
        {"１６０－００２３　西新宿", "西新宿"},
        {"１６０００２３西新宿", "西新宿"},
        {"160ー0023 西新宿", "西新宿"},
        {"〒160-0023 西新宿", "西新宿"},
        {"〒 １６０－００２３西新宿", "西新宿"},
        {"〒　1600023  1-1", "1-1"},
        {"160-0023", ""},
        {"1600023", ""},
        {"〒160-0023", ""},
        {"123", "123"},
        {"160-", "160-"},
        // Written with its dash the code is certain where a digit follows it: the chome.
        {"160-00231 西新宿", "1 西新宿"},
        {"１００ー０００５1　まるのうち", "1　まるのうち"},
        {"〒100-00051-9-1丸の内", "1-9-1丸の内"},
        // Not seven digits in the two groups, or more digits after seven in a row, or a dash.
        {"16-00023 西新宿", "16-00023 西新宿"},
        {"1600-023 西新宿", "1600-023 西新宿"},
        {"16000231 西新宿", "16000231 西新宿"},
        {"160-0023-1 西新宿", "160-0023-1 西新宿"},
        {"160 0023 西新宿", "160 0023 西新宿"},
        {"〒西新宿", "〒西新宿"},
        {"3-1-1 霞が関", "3-1-1 霞が関"},
        {"", ""},
    };
    for (const auto& [text, rest] : rows) {
        const std::string t = Sjis(text);
        EXPECT_EQ(t.substr(LeadingPostcodeLength(t)), Sjis(rest)) << text;
    }
}

// The address numbers from a digit on, with the kind their counters give; a floor, room or
// building number ends them.
TEST(ReadNumberRun, NumbersCountersAndFloors) {
    using K = AddressNumber::Kind;
    struct Row {
        const char* text;
        const char* rest;  // what follows the run
        std::vector<AddressNumber> numbers;
        bool floor;
    };
    const Row rows[] = {
        {"1-9-1", "", {{1, K::Any}, {9, K::Any}, {1, K::Any}}, false},
        {"１－９－１丸の内", "丸の内", {{1, K::Any}, {9, K::Any}, {1, K::Any}}, false},
        {"1丁目9番地1号ビル", "ビル", {{1, K::Chome}, {9, K::Banchi}, {1, K::Go}}, false},
        {"1丁目-9番-1号", "", {{1, K::Chome}, {9, K::Banchi}, {1, K::Go}}, false},
        {"1ちょうめ9ばんち1ごう", "", {{1, K::Chome}, {9, K::Banchi}, {1, K::Go}}, false},
        {"1ﾁﾖｳﾒ9ﾊﾞﾝﾁ1", "", {{1, K::Chome}, {9, K::Banchi}, {1, K::Any}}, false},
        {"4の6-16", "", {{4, K::Any}, {6, K::Any}, {16, K::Any}}, false},
        {"1番地2号館", "2号館", {{1, K::Banchi}}, false},
        {"1-9-1 3階", " 3階", {{1, K::Any}, {9, K::Any}, {1, K::Any}}, false},
        {"3階", "3階", {}, true},
        {"3F", "3F", {}, true},
        {"101号室", "101号室", {}, true},
        {"1-", "-", {{1, K::Any}}, false},
        {"12 3", " 3", {{12, K::Any}}, false},
        {"丸の内1", "丸の内1", {}, false},
        {"", "", {}, false},
    };
    for (const Row& r : rows) {
        const std::string text = Sjis(r.text);
        const NumberRun run = ReadNumberRun(text, 0);
        EXPECT_EQ(text.substr(run.length), Sjis(r.rest)) << r.text;
        EXPECT_EQ(run.numbers, r.numbers) << r.text;
        EXPECT_EQ(run.floor, r.floor) << r.text;
    }
    // A run at the end of a text reads no byte past it.
    const std::string digits = Sjis("丸の内１２");
    EXPECT_EQ(ReadNumberRun(std::string_view(digits).substr(0, digits.size() - 1), 6).length, 2u);
}

TEST(KanjiChomeLength, KanjiNumeralsBeforeChome) {
    EXPECT_EQ(KanjiChomeLength(Sjis("三丁目霞が関"), 0), 6u);
    EXPECT_EQ(KanjiChomeLength(Sjis("十二丁目"), 0), 8u);
    EXPECT_EQ(KanjiChomeLength(Sjis("霞が関三丁目"), 6), 6u);
    for (const char* text : {"三重県", "千代田", "3丁目", "丁目", "三", ""})
        EXPECT_EQ(KanjiChomeLength(Sjis(text), 0), 0u) << text;
}

TEST(IsOnlyNumberSigns, DigitsDashesAndBlanks) {
    for (const char* text : {"1", "１", "1-1", "１－１　２", "160-0023", "1 ー 2", "-1-"})
        EXPECT_TRUE(IsOnlyNumberSigns(Sjis(text))) << text;
    for (const char* text : {"", " ", "-", "1丁目", "〒160-0023", "１ 大手町", "大手町１", "ｱ1"})
        EXPECT_FALSE(IsOnlyNumberSigns(Sjis(text))) << text;
}

TEST(TrailingReadingStart, TheKanaBeforeTheNumbers) {
    const std::string npos = "npos";
    auto start = [](const char* text) {
        const std::size_t at = TrailingReadingStart(Sjis(text));
        return at == std::string::npos ? std::string("npos") : std::to_string(at);
    };
    EXPECT_EQ(start("千代田区まるのうち1-9-1"), "8");
    EXPECT_EQ(start("千代田区 まるのうち"), "8");
    EXPECT_EQ(start("まるのうち1丁目"), "0");
    EXPECT_EQ(start("東京都ﾏﾙﾉｳﾁ"), "6");
    EXPECT_EQ(start("丸のうち1"), "2");
    EXPECT_EQ(start("丸の内1-9-1"), npos);
    EXPECT_EQ(start("千代田区"), npos);
    EXPECT_EQ(start("千代田区 1-9"), npos);  // signs without a kana
    EXPECT_EQ(start("1まるのうち"), npos);
    EXPECT_EQ(start(""), npos);
}
