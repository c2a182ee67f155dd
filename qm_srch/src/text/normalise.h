// Search text normalisation: full-width digits, half-width katakana, the reading test, words,
// blanks, and the banchi and go numbers written after a place name. Texts are CP932.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qmsrch {

// Every ASCII digit as its full-width digit.
std::string NumHanToZen(std::string_view text);

// 1 when every character is a full-width digit or sign, a hiragana, a katakana, a half-width
// kana or an ASCII digit, "-" or blank (an empty text too), else 0. Either way the small
// half-width kana of `text` then become their large forms.
int IsKanaQuery(std::string& text);

// Hiragana, katakana, full-width digits, the dashes "－", "‐" and "―" and the full-width blank as
// half-width katakana (with the voiced marks), digits, "-" and " "; every other character
// unchanged. The result is never longer than the source.
std::string ToHalfWidthKana(std::string_view src);

// The words between runs of ASCII blanks: at most 10, each cut to 1,023 bytes; a leading or
// trailing run gives an empty first or last word. After nine runs the tenth word keeps the rest
// of the text.
std::vector<std::string> SplitWords(std::string_view text);

// The text with every full-width blank as one ASCII blank.
std::string WideBlanksAsBlanks(std::string_view text);

// A number typed as words of its own, or with blanks around its dashes or "の", as one number:
// each run of blanks, dashes ("-", "－", "‐", "―", "ｰ", "ー") and at most one "の" ("の", "ノ",
// "ﾉ") that holds a blank or a "の", follows a number and comes before a digit becomes its "の",
// else its first dash, else "-"; blanks between a digit and the counter after it (丁目, 丁, 番地,
// 番, 号, in kanji or kana) are dropped. A number ends in a digit (ASCII or full-width), or in a
// counter written after one. Never longer than the text.
std::string NumberBlanksAsDashes(std::string_view text);

// The counters 丁目, 番地, 番 and 号 written after a digit as their readings (ちょうめ, ばんち,
// ばん, ごう).
std::string CountersAsReadings(std::string_view text);

// True for a word that is only a number: a digit first, then digits, dashes, "の" and the
// counters 丁目, 番地, 番 and 号.
bool IsNumberWord(std::string_view word);

// One number of an address as typed, and what its counter makes it.
struct AddressNumber {
    enum class Kind : std::uint8_t { Any, Chome, Banchi, Go };
    std::uint32_t value = 0;
    Kind kind = Kind::Any;
    bool operator==(const AddressNumber&) const = default;
};

// The address numbers typed from a digit on: digits of either width, each with or without its
// counter (丁目, 番地, 番 or 号, in kanji or kana), joined by a dash or "の" or following a
// counter directly. A number counted as a floor, room or building (3階, 3F, 2号館, 101号室)
// ends the run and is none of its numbers; `floor` tells that the run's first number is one.
struct NumberRun {
    std::size_t length = 0;  // bytes from the start, 0 when no address number starts there
    std::vector<AddressNumber> numbers;
    bool floor = false;
};
NumberRun ReadNumberRun(std::string_view text, std::size_t i);

// The length of a joiner between two numbers at `i` (a dash, or "の" in any of its forms), or 0.
std::size_t NumberJoinerLength(std::string_view text, std::size_t i);

// The length of a telephone number at `i`: a run that begins with the digit 0 (not right after
// another digit) and holds ten or eleven digits of either width, with or without dashes between
// them; 0 when there is none.
std::size_t TelephoneLength(std::string_view text, std::size_t i);

// The length of a chome written in kanji numerals at `i` (三丁目, 十二丁目), or 0.
std::size_t KanjiChomeLength(std::string_view text, std::size_t i);

// A text as the half-width katakana of its kana, in their large forms, without blanks: the form
// in which a typed reading and a place's reading are compared.
std::string KanaKey(std::string_view text);

// The length of a postal code at the start of a text, with the blanks after it: "〒" and blanks
// (either width) if any, then seven digits written as three, a dash and four (no dash after
// them), or as seven in a row (either width, no digit or dash after them). 0 when the text does
// not begin with one.
std::size_t LeadingPostcodeLength(std::string_view text);

// True for a text that holds a digit and nothing but digits, dashes and blanks (either width).
bool IsOnlyNumberSigns(std::string_view text);

// Where a name that ends in its reading begins to be typed in kana: the start of the run of
// kana and signs of the reading tables that ends where the text's first digit is (or at its
// end) and holds a kana; npos when there is none.
std::size_t TrailingReadingStart(std::string_view text);

// The text without its single-byte blanks and control characters (codes 1 to 32).
std::string StripBlanks(std::string_view src);

// Removes the last character (both bytes of a double-byte one) of a text of two bytes or more;
// returns the new length.
std::size_t DropLastCharacter(std::string& text);

// The banchi and go written after a found place name; `rest` has full-width digits. Both are 0
// when absent.
struct BanchiGo {
    std::uint16_t banchi = 0;
    std::uint16_t go = 0;
};
BanchiGo ParseBanchiGo(std::string_view rest, bool chome);

// Splits a trailing "<digits>番地" or "<digits>番地<digits>号" (full-width digits) off a text:
// true with `base` the text before the banchi digits; else false with `base` the whole text and
// the numbers 0.
bool SplitTrailingNumber(std::string_view text, std::string& base, BanchiGo& numbers);

}  // namespace qmsrch
