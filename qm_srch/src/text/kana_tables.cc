// The character tables of search text normalisation: full-width digits and signs (with the two
// dashes people type for "－"), hiragana, katakana, half-width kana, ASCII signs, the conversion
// to half-width katakana and the small half-width kana.
#include "kana_tables.h"

#include <array>
#include <string_view>
#include <unordered_map>

#include "platform/text.h"

namespace qmsrch {
namespace {

// The hiragana from "ぁ" to "ん" in code order, the katakana from "ァ" to "ン" in the same order,
// and the half-width form of each.
constexpr std::string_view kHiragana =
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとど"
    "なにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん";
constexpr std::string_view kKatakana =
    "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトド"
    "ナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲン";
constexpr std::array<std::string_view, 83> kHalfWidth = {
    "ｱ", "ｱ", "ｲ", "ｲ", "ｳ", "ｳ", "ｴ", "ｴ", "ｵ", "ｵ",
    "ｶ", "ｶﾞ", "ｷ", "ｷﾞ", "ｸ", "ｸﾞ", "ｹ", "ｹﾞ", "ｺ", "ｺﾞ",
    "ｻ", "ｻﾞ", "ｼ", "ｼﾞ", "ｽ", "ｽﾞ", "ｾ", "ｾﾞ", "ｿ", "ｿﾞ",
    "ﾀ", "ﾀﾞ", "ﾁ", "ﾁﾞ", "ﾂ", "ﾂ", "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ", "ﾄﾞ",
    "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ",
    "ﾊ", "ﾊﾞ", "ﾊﾟ", "ﾋ", "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ", "ﾍﾞ", "ﾍﾟ", "ﾎ", "ﾎﾞ", "ﾎﾟ",
    "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ",
    "ﾔ", "ﾔ", "ﾕ", "ﾕ", "ﾖ", "ﾖ",
    "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ",
    "ﾜ", "ﾜ", "ｲ", "ｴ", "ｦ", "ﾝ",
};
// The katakana after "ン" and their half-width forms.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kKatakanaTail = {{
    {"ヴ", "ｳﾞ"}, {"ヵ", "ｶ"}, {"ヶ", "ｹ"},
}};

Cp932Code CodeOf(std::string_view twoBytes) {
    return static_cast<Cp932Code>(static_cast<unsigned char>(twoBytes[0]) << 8 |
                                  static_cast<unsigned char>(twoBytes[1]));
}

std::unordered_map<Cp932Code, std::string> BuildHalfWidthTable() {
    std::unordered_map<Cp932Code, std::string> table;
    const std::string hira = plat::Sjis(kHiragana);
    const std::string kata = plat::Sjis(kKatakana);
    for (std::size_t i = 0; i < kHalfWidth.size(); ++i) {
        const std::string half = plat::Sjis(kHalfWidth[i]);
        table[CodeOf(std::string_view(hira).substr(2 * i, 2))] = half;
        table[CodeOf(std::string_view(kata).substr(2 * i, 2))] = half;
    }
    for (const auto& [full, half] : kKatakanaTail) table[CodeOf(plat::Sjis(full))] = plat::Sjis(half);
    table[kProlongedMark] = plat::Sjis("ｰ");
    table[kFullBlank] = " ";
    table[kFullMinus] = "-";
    table[kHyphen] = "-";
    table[kHorizontalBar] = "-";
    for (int d = 0; d <= 9; ++d) table[static_cast<Cp932Code>(kFullDigitZero + d)] = std::string(1, static_cast<char>('0' + d));
    return table;
}

}  // namespace

bool IsFullDigitOrSign(Cp932Code c) {
    return (c >= kFullDigitZero && c <= kFullDigitNine) || c == kFullMinus || c == kHyphen ||
           c == kHorizontalBar || c == kFullBlank;
}

bool IsHiragana(Cp932Code c) {
    return (c >= 0x829F && c <= 0x82F1) || c == kProlongedMark || c == kFullBlank;
}

bool IsKatakana(Cp932Code c) {
    return (c >= 0x8340 && c <= 0x8396 && c != 0x837F) || c == kProlongedMark || c == kFullBlank;
}

bool IsHalfWidthKana(Cp932Code c) { return (c >= 0xA6 && c <= 0xDF) || c == ' '; }

bool IsAsciiSign(Cp932Code c) { return (c >= '0' && c <= '9') || c == '-' || c == ' '; }

const std::string* HalfWidthOf(Cp932Code c) {
    static const std::unordered_map<Cp932Code, std::string> table = BuildHalfWidthTable();
    const auto it = table.find(c);
    return it == table.end() ? nullptr : &it->second;
}

unsigned char LargeHalfWidthKana(unsigned char b) {
    switch (b) {
        case 0xA7: return 0xB1;  // ｧ -> ｱ
        case 0xA8: return 0xB2;  // ｨ -> ｲ
        case 0xA9: return 0xB3;  // ｩ -> ｳ
        case 0xAA: return 0xB4;  // ｪ -> ｴ
        case 0xAB: return 0xB5;  // ｫ -> ｵ
        case 0xAF: return 0xC2;  // ｯ -> ﾂ
        case 0xAC: return 0xD4;  // ｬ -> ﾔ
        case 0xAD: return 0xD5;  // ｭ -> ﾕ
        case 0xAE: return 0xD6;  // ｮ -> ﾖ
        default: return b;
    }
}

}  // namespace qmsrch
