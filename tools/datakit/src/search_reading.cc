// Writers of the reading files kanaIndex<PP> and kanaData<PP>, and the half-width katakana of
// the sample's readings.
#include "datakit/search_reading.h"

#include <iterator>
#include <stdexcept>

#include "datakit/search_scramble.h"
#include "search_common.h"

namespace datakit {

namespace {

using search_detail::checkPrefectureDigits;

// The half-width forms of the full-width katakana U+30A1 ("ァ") .. U+30F6 ("ヶ"), in order.
constexpr const char* kHalfWidth[] = {
    "ｧ", "ｱ", "ｨ", "ｲ", "ｩ", "ｳ", "ｪ", "ｴ", "ｫ", "ｵ",                          // ァ .. オ
    "ｶ", "ｶﾞ", "ｷ", "ｷﾞ", "ｸ", "ｸﾞ", "ｹ", "ｹﾞ", "ｺ", "ｺﾞ",                    // カ .. ゴ
    "ｻ", "ｻﾞ", "ｼ", "ｼﾞ", "ｽ", "ｽﾞ", "ｾ", "ｾﾞ", "ｿ", "ｿﾞ",                    // サ .. ゾ
    "ﾀ", "ﾀﾞ", "ﾁ", "ﾁﾞ", "ｯ", "ﾂ", "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ", "ﾄﾞ",               // タ .. ド
    "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ",                                                   // ナ .. ノ
    "ﾊ", "ﾊﾞ", "ﾊﾟ", "ﾋ", "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ", "ﾍﾞ", "ﾍﾟ", "ﾎ", "ﾎﾞ", "ﾎﾟ",
    "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ",                                                   // マ .. モ
    "ｬ", "ﾔ", "ｭ", "ﾕ", "ｮ", "ﾖ",                                              // ャ .. ヨ
    "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ",                                                   // ラ .. ロ
    "ﾜ", "ﾜ", "ｲ", "ｴ", "ｦ", "ﾝ", "ｳﾞ", "ｶ", "ｹ",                              // ヮ .. ヶ
};
// The table is looked up by subtracting U+30A1, so a missing entry would shift all later kana. The
// range needs 86 entries.
static_assert(std::size(kHalfWidth) == 0x30F6 - 0x30A1 + 1);

// Decodes one UTF-8 character at `at`; throws on malformed input.
char32_t nextCodePoint(std::string_view s, std::size_t& at) {
    // Reads bytes as unsigned; where char is signed, bytes from 0x80 up would otherwise turn
    // negative and fail the comparisons.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(at);
    // The leading bits give the length. A continuation byte or one from 0xF8 up gives 0 and is
    // refused. The caller must make sure that `at` lies inside the text.
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || at + n > s.size()) throw std::invalid_argument("malformed UTF-8 in a reading");
    // Drops the length bits and then adds six bits per following byte. For E3 82 A1 the value goes
    // from 3 to 0xC2 to 0x30A1.
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) throw std::invalid_argument("malformed UTF-8 in a reading");
        cp = (cp << 6) | (b(at + i) & 0x3F);
    }
    // Moves on only after the whole character has been checked, so `at` is unchanged when this
    // throws.
    at += n;
    return cp;
}

// The CP932 byte of a half-width katakana code point U+FF61 .. U+FF9F.
char halfWidthByte(char32_t cp) { return static_cast<char>(0xA1 + (cp - 0xFF61)); }

// Works on single CP932 bytes, after the conversion. Other bytes, such as the voiced marks 0xDE
// and 0xDF, pass through unchanged.
char largeForm(char b) {
    switch (static_cast<unsigned char>(b)) {
        case 0xA7: return static_cast<char>(0xB1);  // ｧ -> ｱ
        case 0xA8: return static_cast<char>(0xB2);  // ｨ -> ｲ
        case 0xA9: return static_cast<char>(0xB3);  // ｩ -> ｳ
        case 0xAA: return static_cast<char>(0xB4);  // ｪ -> ｴ
        case 0xAB: return static_cast<char>(0xB5);  // ｫ -> ｵ
        case 0xAC: return static_cast<char>(0xD4);  // ｬ -> ﾔ
        case 0xAD: return static_cast<char>(0xD5);  // ｭ -> ﾕ
        case 0xAE: return static_cast<char>(0xD6);  // ｮ -> ﾖ
        case 0xAF: return static_cast<char>(0xC2);  // ｯ -> ﾂ
        default: return b;
    }
}

}  // namespace

std::string kanaIndexFileName(std::string_view pp) {
    checkPrefectureDigits(pp);
    return "kanaIndex" + std::string(pp);
}

std::string kanaDataFileName(std::string_view pp) {
    checkPrefectureDigits(pp);
    return "kanaData" + std::string(pp);
}

// With IDs of exactly 11 characters and CR LF, each record takes 13 bytes, so record n, counted
// from 0, starts at 13 * n.
Bytes kanaIndexBytes(const std::vector<KanaRecord>& records) {
    ByteWriter w;
    for (const auto& r : records) {
        if (r.placeId.size() != 11)
            throw std::invalid_argument("PlaceID must be 11 characters: " + r.placeId);
        w.raw(r.placeId).raw(std::string_view("\r\n"));
    }
    return w.take();
}

// The readings carry no place ID. Only their order ties them to the lines of kanaIndexBytes, so a
// line end inside a reading would put all later ones out of step. CR and LF are refused whatever
// `lineEnd` is; an empty reading still gets its line.
Bytes kanaDataBytes(const std::vector<KanaRecord>& records, std::string_view lineEnd) {
    ByteWriter w;
    for (const auto& r : records) {
        if (r.reading.find_first_of("\r\n") != std::string::npos)
            throw std::invalid_argument("reading holds a line end");
        w.raw(r.reading).raw(lineEnd);
    }
    return w.take();
}

// Both files must come from the same list in the same order, since line n of one belongs to line n
// of the other.
void writeKanaFiles(const std::string& folder, std::string_view pp,
                    const std::vector<KanaRecord>& records) {
    writeScrambledFile(search_detail::folderFile(folder, kanaIndexFileName(pp)), kanaIndexBytes(records));
    writeScrambledFile(search_detail::folderFile(folder, kanaDataFileName(pp)), kanaDataBytes(records));
}

std::string halfWidthKatakana(std::string_view utf8, bool largeSmallKana) {
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, at);
        // The two blocks run in parallel 0x60 apart, so one table serves both: U+3042 becomes
        // U+30A2.
        if (cp >= 0x3041 && cp <= 0x3096) cp += 0x60;  // hiragana to katakana
        if ((cp >= '0' && cp <= '9') || cp == '-' || cp == ' ') {
            out += static_cast<char>(cp);
        } else if (cp == 0x3000) {
            out += ' ';
        } else if (cp == 0x30FC) {
            // The long vowel mark lies outside the table's range and gives byte 0xB0, whatever
            // `largeSmallKana` says.
            out += halfWidthByte(0xFF70);  // ｰ
        } else if (cp >= 0x30A1 && cp <= 0x30F6) {
            // An entry may hold two characters, so one kana can give two bytes: U+30AC is entry
            // 11, a base letter and a voiced mark, and becomes 0xB6 0xDE.
            const std::string_view half = kHalfWidth[cp - 0x30A1];
            // No step in the loop header, because nextCodePoint advances `i` itself.
            for (std::size_t i = 0; i < half.size();) {
                const char b = halfWidthByte(nextCodePoint(half, i));
                out += largeSmallKana ? largeForm(b) : b;
            }
        } else {
            // Katakana already in half width also end here, as do Latin letters and full-width
            // digits. The whole reading is refused, not just the character.
            throw std::invalid_argument("not a kana, digit, hyphen or blank in a reading: U+" +
                                        std::to_string(static_cast<unsigned>(cp)));
        }
    }
    return out;
}

}  // namespace datakit
