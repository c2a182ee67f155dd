// Search text normalisation: digits, kana, the reading test, words, blanks, the last character,
// and the banchi and go numbers.
#include "normalise.h"

#include <algorithm>
#include <cstring>

#include "kana_tables.h"
#include "platform/text.h"
#include "qm_srch/text.h"

namespace qmsrch {
namespace {

// Prepares search text held as CP932 bytes and picks addresses apart: it converts digits, blanks
// and kana, splits words, and recognises banchi and go numbers, postcodes, telephone numbers and
// readings. The scanners share a few helpers that test what stands at a byte offset and return its
// length, 0 meaning no match. Offsets have to be character starts, since a trail byte can look
// like a character of its own. Comparison words are converted to CP932 once, on first use, and
// then shared. Most scanners step over a malformed byte as one character, while some stop or
// reject the text there.
constexpr std::size_t kWordBytes = 1024;
constexpr std::size_t kMaxWords = 10;

// ASCII, or half-width kana at 0xA1 to 0xDF.
bool IsSingleByteChar(unsigned char b) { return b < 0x80 || (b >= 0xA1 && b <= 0xDF); }

// The byte length of the character at `i`: 1 or 2; 0 for a byte that is neither a single-byte
// character nor a lead byte, or a lead byte without its trail byte.
std::size_t CharLength(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i]);
    if (IsSingleByteChar(b)) return 1;
    // Only the presence of a trail byte is checked, not its value.
    if (plat::IsCp932LeadByte(b) && i + 1 < s.size()) return 2;
    return 0;
}

// `len` has to come from CharLength, as a 2 makes this read the byte after `i` without a check.
// The bytes 0x82 0x50 give 0x8250.
Cp932Code CodeAt(std::string_view s, std::size_t i, std::size_t len) {
    if (len == 2)
        return static_cast<Cp932Code>(static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]));
    return static_cast<unsigned char>(s[i]);
}

// The value 0..9 of a full-width digit at `i`, or -1.
int FullDigitAt(std::string_view s, std::size_t i) {
    if (i >= s.size() || CharLength(s, i) != 2) return -1;
    const Cp932Code c = CodeAt(s, i, 2);
    return c >= kFullDigitZero && c <= kFullDigitNine ? c - kFullDigitZero : -1;
}

struct SjisWords {
    std::string dash = plat::Sjis("－"), hyphen = plat::Sjis("‐"), horizontalBar = plat::Sjis("―"),
                bar = plat::Sjis("ｰ"), prolonged = plat::Sjis("ー"), ban = plat::Sjis("番"),
                halfNo = plat::Sjis("ﾉ"), hiraNo = plat::Sjis("の"), kataNo = plat::Sjis("ノ"),
                hiraBa = plat::Sjis("ば"), kataBa = plat::Sjis("バ"), halfHa = plat::Sjis("ﾊ"),
                banchi = plat::Sjis("番地"), hiraBanchi = plat::Sjis("ばんち"),
                kataBanchi = plat::Sjis("バンチ"), halfBanchi = plat::Sjis("ﾊﾞﾝﾁ"),
                go = plat::Sjis("号"), chome = plat::Sjis("丁目"), cho = plat::Sjis("丁"),
                chomeReading = plat::Sjis("ちょうめ"), banchiReading = plat::Sjis("ばんち"),
                banReading = plat::Sjis("ばん"), goReading = plat::Sjis("ごう"),
                postalMark = plat::Sjis("〒");
};

// A local static is built on the first call, and the language guards that step against concurrent
// callers.
const SjisWords& Words() {
    static const SjisWords w;
    return w;
}

// The length of the banchi separator at `i`, or 0.
std::size_t SeparatorAt(std::string_view s, std::size_t i) {
    const std::size_t len = CharLength(s, i);
    if (len == 0) return 0;
    const std::string_view c = s.substr(i, len);
    if (c == "-") return 1;
    const SjisWords& w = Words();
    // Whole characters are compared, so 番 matches at the start of 番地, and ば or ﾊ at the start of
    // the kana forms. A caller that wants the longer word has to ask BanchiWordAt as well.
    for (const std::string* sep :
         {&w.dash, &w.hyphen, &w.horizontalBar, &w.bar, &w.prolonged, &w.ban, &w.halfNo, &w.hiraNo,
          &w.kataNo, &w.hiraBa, &w.kataBa, &w.halfHa}) {
        if (c == *sep) return len;
    }
    return 0;
}

// The length of the banchi word at `i`, or 0.
std::size_t BanchiWordAt(std::string_view s, std::size_t i) {
    // substr throws for an offset past the end, so the bound is tested first.
    if (i >= s.size()) return 0;
    const SjisWords& w = Words();
    for (const std::string* word : {&w.banchi, &w.hiraBanchi, &w.kataBanchi, &w.halfBanchi}) {
        if (s.substr(i).starts_with(*word)) return word->size();
    }
    return 0;
}

// True for an ASCII or full-width digit at `i`.
bool DigitAt(std::string_view s, std::size_t i) {
    return i < s.size() && ((s[i] >= '0' && s[i] <= '9') || FullDigitAt(s, i) >= 0);
}

// The length of the dash at `i` ("-", "－", "‐", "―", "ｰ" or "ー"), or 0.
std::size_t DashAt(std::string_view s, std::size_t i) {
    const std::size_t len = CharLength(s, i);
    if (len == 0) return 0;
    const std::string_view c = s.substr(i, len);
    if (c == "-") return 1;
    const SjisWords& w = Words();
    for (const std::string* dash : {&w.dash, &w.hyphen, &w.horizontalBar, &w.bar, &w.prolonged})
        if (c == *dash) return len;
    return 0;
}

// The length of the counter written in kanji at `i` (丁目, 番地, 番 or 号), or 0; `reading`
// receives its reading.
std::size_t CounterAt(std::string_view s, std::size_t i, const std::string** reading = nullptr) {
    if (i >= s.size()) return 0;
    const SjisWords& w = Words();
    // Longer counters stand before their own prefixes: with 番 ahead of 番地, "番地" would match as 番
    // and leave 地 behind.
    const std::pair<const std::string*, const std::string*> counters[] = {
        {&w.chome, &w.chomeReading},
        {&w.cho, &w.chomeReading},
        {&w.banchi, &w.banchiReading},
        {&w.ban, &w.banReading},
        {&w.go, &w.goReading}};
    for (const auto& [counter, said] : counters) {
        if (s.substr(i).starts_with(*counter)) {
            if (reading) *reading = said;
            return counter->size();
        }
    }
    return 0;
}

// Up to five full-width digits from `i`. False when a sixth digit follows; `count` is 0 when
// there was no digit.
bool ReadDigits(std::string_view s, std::size_t& i, int& count, std::uint16_t& value) {
    std::uint32_t v = 0;
    count = 0;
    for (int d = FullDigitAt(s, i); d >= 0; d = FullDigitAt(s, i)) {
        // A sixth digit fails before `value` is written, with `i` already past the first five.
        if (++count > 5) return false;
        v = v * 10 + static_cast<std::uint32_t>(d);
        i += 2;
    }
    // Five digits can exceed 16 bits and wrap: 70000 becomes 4464.
    value = static_cast<std::uint16_t>(v % 65536);
    return true;
}

// The character start offsets of a text, cut before the first byte that does not start a
// character.
std::vector<std::size_t> CharStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = CharLength(s, i);
        if (len == 0) break;
        starts.push_back(i);
        i += len;
    }
    return starts;
}

// The counters of an address number, written in kanji or kana, and what they count.
struct CounterWord {
    std::string text;
    AddressNumber::Kind kind;
};

const std::vector<CounterWord>& AddressCounters() {
    using K = AddressNumber::Kind;
    // The order matters within each kind: 丁目 before 丁, 番地 before 番 and ばんち before ばん, because
    // callers take the first prefix that fits.
    static const std::vector<CounterWord> counters = [] {
        std::vector<CounterWord> c;
        for (const char* t : {"丁目", "丁", "ちょうめ", "ちようめ", "チョウメ", "チヨウメ", "ﾁｮｳﾒ", "ﾁﾖｳﾒ"})
            c.push_back({plat::Sjis(t), K::Chome});
        for (const char* t : {"番地", "ばんち", "バンチ", "ﾊﾞﾝﾁ", "番", "ばん", "バン", "ﾊﾞﾝ"})
            c.push_back({plat::Sjis(t), K::Banchi});
        for (const char* t : {"号", "ごう", "ゴウ", "ｺﾞｳ"}) c.push_back({plat::Sjis(t), K::Go});
        return c;
    }();
    return counters;
}

// What a floor, room or building number is counted in (3階, 3F, 2号館, 101号室).
const std::vector<std::string>& FloorCounters() {
    // Several of these begin with an address counter (号室 with 号, 番館 with 番), so they have to be
    // tested before AddressCounters.
    static const std::vector<std::string> counters = [] {
        std::vector<std::string> c;
        for (const char* t : {"階", "F", "f", "Ｆ", "ｆ", "号館", "号室", "号棟", "番館", "棟", "館", "室"})
            c.push_back(plat::Sjis(t));
        return c;
    }();
    return counters;
}

std::size_t PrefixLengthOf(std::string_view s, std::size_t i, const std::string& word) {
    return i < s.size() && s.substr(i).starts_with(word) ? word.size() : 0;
}

// The length of a joiner between two numbers at `i` (a dash, or "の" in any of its forms).
std::size_t NumberJoinerAt(std::string_view s, std::size_t i) {
    if (const std::size_t d = DashAt(s, i)) return d;
    const SjisWords& w = Words();
    for (const std::string* no : {&w.hiraNo, &w.kataNo, &w.halfNo})
        if (const std::size_t n = PrefixLengthOf(s, i, *no)) return n;
    return 0;
}

// The length of "の" in any of its forms at `i`, or 0.
std::size_t NoAt(std::string_view s, std::size_t i) {
    const SjisWords& w = Words();
    for (const std::string* no : {&w.hiraNo, &w.kataNo, &w.halfNo})
        if (const std::size_t n = PrefixLengthOf(s, i, *no)) return n;
    return 0;
}

// The length of an address number's counter (丁目, 番地, 番, 号, in kanji or kana) at `i`, or 0.
std::size_t AddressCounterAt(std::string_view s, std::size_t i) {
    for (const CounterWord& c : AddressCounters())
        if (const std::size_t len = PrefixLengthOf(s, i, c.text)) return len;
    return 0;
}

// True for a kanji numeral at `i`.
bool KanjiNumeralAt(std::string_view s, std::size_t i) {
    // Each numeral takes two bytes in CP932, which KanjiChomeLength relies on when it steps.
    static const std::vector<std::string> numerals = [] {
        std::vector<std::string> n;
        for (const char* t : {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百"})
            n.push_back(plat::Sjis(t));
        return n;
    }();
    for (const std::string& n : numerals)
        if (PrefixLengthOf(s, i, n)) return true;
    return false;
}

}  // namespace

// A plain byte walk is enough, because no CP932 trail byte lies in the range of the ASCII digits.
// '5' becomes 0x82 0x54.
std::string NumHanToZen(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            out.push_back(static_cast<char>(0x82));
            out.push_back(static_cast<char>(0x4F + (c - '0')));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Does two jobs: it tells whether each character is kana, a digit, a dash or a blank, and it
// enlarges small half-width kana in place. The second happens even when the answer is 0. An empty
// text gives 1.
int IsKanaQuery(std::string& text) {
    int all = 1;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = CharLength(text, i);
        if (len == 0) {
            all = 0;
            ++i;
            continue;
        }
        const Cp932Code c = CodeAt(text, i, len);
        const bool member = len == 2 ? IsFullDigitOrSign(c) || IsHiragana(c) || IsKatakana(c)
                                     : IsHalfWidthKana(c) || IsAsciiSign(c);
        if (!member) all = 0;
        // One byte replaces one byte, so the offsets of the walk stay valid.
        if (len == 1) text[i] = static_cast<char>(LargeHalfWidthKana(static_cast<unsigned char>(text[i])));
        i += len;
    }
    return all;
}

std::string ToHalfWidthKana(std::string_view src) {
    std::string out;
    // The result is never longer than the source: a two-byte character becomes one byte, or two
    // with its voicing mark, as in が to ｶﾞ.
    out.reserve(src.size());
    for (std::size_t i = 0; i < src.size();) {
        std::size_t len = CharLength(src, i);
        if (len == 0) len = 1;
        const std::string* half = len == 2 ? HalfWidthOf(CodeAt(src, i, 2)) : nullptr;
        if (half)
            out += *half;
        else
            out.append(src.substr(i, len));
        i += len;
    }
    return out;
}

// A run of blanks separates once, but a leading or trailing run yields an empty word: " a" gives
// "" and "a". An empty text gives one empty word.
std::vector<std::string> SplitWords(std::string_view text) {
    std::vector<std::string> words;
    auto add = [&](std::string_view w) {
        words.emplace_back(w.substr(0, plat::Cp932CutLength(w, kWordBytes - 1)));
    };
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != ' ') {
            i += (CharLength(text, i) == 2) ? 2 : 1;
            continue;
        }
        // With nine words stored, the tenth takes everything that is left, blanks included.
        if (words.size() + 1 == kMaxWords) break;  // the last word keeps the rest
        add(text.substr(start, i - start));
        while (i < text.size() && text[i] == ' ') ++i;
        start = i;
    }
    add(text.substr(std::min(start, text.size())));
    return words;
}

// SplitWords separates at the ASCII blank only, so wide blanks have to pass through here first if
// they are to split words.
std::string WideBlanksAsBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = CharLength(text, i) == 2 ? 2 : 1;
        if (len == 2 && CodeAt(text, i, 2) == kFullBlank)
            out += ' ';
        else
            out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

// Joins numbers that are separated by blanks: "1 2" and "1 - 2" both become "1-2", and "1 の 2"
// becomes "1の2". "1 丁目 2" becomes "1丁目-2", while a blank before anything but a number or a counter
// stays.
std::string NumberBlanksAsDashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool numberEnds = false;  // the text so far ends in a digit, or in a counter after one
    bool afterDigit = false;
    for (std::size_t i = 0; i < text.size();) {
        if (numberEnds && (text[i] == ' ' || DashAt(text, i) > 0 || NoAt(text, i) > 0)) {
            // A run of blanks, dashes and one "の" after a number.
            std::size_t j = i;
            bool blank = false;
            std::string_view dash, no;
            for (;;) {
                if (j < text.size() && text[j] == ' ') {
                    blank = true;
                    ++j;
                } else if (const std::size_t d = j < text.size() ? DashAt(text, j) : 0) {
                    if (dash.empty()) dash = text.substr(j, d);
                    j += d;
                } else if (const std::size_t n = no.empty() && j < text.size() ? NoAt(text, j) : 0) {
                    no = text.substr(j, n);
                    j += n;
                } else {
                    break;
                }
            }
            // Dropping the blanks leaves `afterDigit` set, so the next turn of the loop copies the
            // counter as part of the number.
            if (afterDigit && blank && dash.empty() && no.empty() && AddressCounterAt(text, j) > 0) {
                // 1 丁目: the counter belongs to the number before it.
                i = j;
                continue;
            }
            // A の wins over a dash, and a dash that was typed wins over the "-" put in for bare
            // blanks. A run without blank or の is copied as it stands.
            if ((blank || !no.empty()) && DigitAt(text, j))
                out += !no.empty() ? no : dash.empty() ? std::string_view("-") : dash;
            else
                out.append(text.substr(i, j - i));
            i = j;
            numberEnds = afterDigit = false;
            continue;
        }
        if (afterDigit) {
            if (const std::size_t c = AddressCounterAt(text, i)) {
                out.append(text.substr(i, c));
                i += c;
                // `numberEnds` stays true, so blanks after the counter can still become a dash.
                afterDigit = false;
                continue;
            }
        }
        std::size_t len = CharLength(text, i);
        if (len == 0) len = 1;
        afterDigit = numberEnds = DigitAt(text, i);
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

// Only a counter directly after a digit is replaced, so "１番地" becomes "１ばんち" while the 番 of a name
// is left alone. 丁 and 丁目 both give ちょうめ.
std::string CountersAsReadings(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    bool afterDigit = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::string* reading = nullptr;
        if (afterDigit) {
            if (const std::size_t c = CounterAt(text, i, &reading)) {
                out += *reading;
                i += c;
                afterDigit = false;
                continue;
            }
        }
        std::size_t len = CharLength(text, i);
        if (len == 0) len = 1;
        afterDigit = DigitAt(text, i);
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

// The word has to begin with a digit, which also rules out an empty one. "3丁目2-5" passes; one
// foreign character makes it fail.
bool IsNumberWord(std::string_view word) {
    if (!DigitAt(word, 0)) return false;
    for (std::size_t i = 0; i < word.size();) {
        std::size_t len = 0;
        if (word[i] >= '0' && word[i] <= '9')
            len = 1;
        else if (FullDigitAt(word, i) >= 0)
            len = 2;
        else if (!(len = NumberJoinerAt(word, i)))
            len = CounterAt(word, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Collects address numbers as long as each is followed by a joiner and a digit, or by a counter.
// "3丁目2-5" gives 3 as Chome, then 2 and 5 as Any. `length` ends after the last accepted number and
// its counter, so it leaves out a joiner before a rejected one.
NumberRun ReadNumberRun(std::string_view text, std::size_t i) {
    NumberRun run;
    std::size_t j = i;
    while (DigitAt(text, j)) {
        const std::size_t start = j;
        std::uint32_t value = 0;
        while (DigitAt(text, j)) {
            const bool ascii = text[j] >= '0' && text[j] <= '9';
            const int d = ascii ? text[j] - '0' : FullDigitAt(text, j);
            // The cap at 1000000 keeps a long row of digits from overflowing.
            value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(d), 1000000);
            j += ascii ? 1 : 2;
        }
        // Tested before the address counters, or "101号室" would be read as go number 101. `floor`
        // is set only when the run starts with such a number; after "2-5-" the run just ends at
        // the 5.
        if (std::any_of(FloorCounters().begin(), FloorCounters().end(),
                        [&](const std::string& c) { return PrefixLengthOf(text, j, c) > 0; })) {
            // A floor, room or building: no address number, and the end of the run.
            if (run.numbers.empty()) run.floor = true;
            j = start;
            break;
        }
        AddressNumber n{value, AddressNumber::Kind::Any};
        bool counted = false;
        for (const CounterWord& c : AddressCounters()) {
            if (const std::size_t len = PrefixLengthOf(text, j, c.text)) {
                n.kind = c.kind;
                j += len;
                counted = true;
                break;
            }
        }
        run.numbers.push_back(n);
        run.length = j - i;
        // A joiner is consumed only with a digit behind it, so a trailing dash stays outside the
        // run.
        if (const std::size_t joiner = NumberJoinerAt(text, j); joiner && DigitAt(text, j + joiner)) {
            j += joiner;
        } else if (!counted) {
            break;
        }
    }
    return run;
}

std::size_t NumberJoinerLength(std::string_view text, std::size_t i) { return NumberJoinerAt(text, i); }

// The text has to begin with a zero and hold 10 or 11 digits, with single dashes allowed between
// them. Groups of 2, 4 and 4 ASCII digits with two dashes give a length of 12.
std::size_t TelephoneLength(std::string_view text, std::size_t i) {
    if (!(i < text.size() && (text[i] == '0' || FullDigitAt(text, i) == 0))) return 0;
    // A zero right after an ASCII digit lies inside a longer number and starts nothing.
    if (i > 0 && DigitAt(text, i - 1)) return 0;
    std::size_t j = i, end = i;
    int digits = 0;
    for (;;) {
        if (DigitAt(text, j)) {
            ++digits;
            j += text[j] >= '0' && text[j] <= '9' ? 1 : 2;
            end = j;
        } else if (const std::size_t d = DashAt(text, j); d > 0 && DigitAt(text, j + d)) {
            j += d;
        } else {
            break;
        }
    }
    return digits == 10 || digits == 11 ? end - i : 0;
}

// Accepts 丁目 but not the short 丁. "三丁目" gives 2 + 4 = 6 bytes.
std::size_t KanjiChomeLength(std::string_view text, std::size_t i) {
    std::size_t j = i;
    while (KanjiNumeralAt(text, j)) j += 2;
    if (j == i) return 0;
    const std::size_t chome = PrefixLengthOf(text, j, Words().chome);
    return chome ? j + chome - i : 0;
}

std::string KanaKey(std::string_view text) {
    std::string key = ToHalfWidthKana(text);
    // Called for its rewriting, not its answer. It has to follow the conversion because it
    // enlarges single-byte kana only, such as a ｬ that was typed half-width.
    IsKanaQuery(key);
    key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
    return key;
}

std::size_t LeadingPostcodeLength(std::string_view text) {
    const auto blanks = [&](std::size_t i) {
        while (i < text.size()) {
            if (text[i] == ' ')
                ++i;
            else if (CharLength(text, i) == 2 && CodeAt(text, i, 2) == kFullBlank)
                i += 2;
            else
                break;
        }
        return i;
    };
    // `i` may have moved when this fails, so a failing caller has to give up rather than carry on
    // from it.
    const auto digits = [&](std::size_t& i, int count) {
        for (int n = 0; n < count; ++n) {
            if (!DigitAt(text, i)) return false;
            i += text[i] >= '0' && text[i] <= '9' ? 1 : 2;
        }
        return true;
    };
    std::size_t i = 0;
    // Leading blanks are skipped only behind the postal mark; without the mark the text has to
    // open with a digit.
    if (text.starts_with(Words().postalMark)) i = blanks(Words().postalMark.size());
    if (!digits(i, 3)) return 0;
    const std::size_t dash = DashAt(text, i);
    i += dash;
    // Written with its dash, the code is certain even where a digit follows it (the chome of
    // the address glued to it); seven digits in a row are a code only where no digit follows.
    if (!digits(i, 4) || (DigitAt(text, i) && dash == 0) || DashAt(text, i) > 0) return 0;
    // The length includes the blanks behind the code, so the address starts right there: "123-4567
    // " gives 9.
    return blanks(i);
}

bool IsOnlyNumberSigns(std::string_view text) {
    // At least one digit is required, so a text of dashes or blanks alone gives false.
    bool digit = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = CharLength(text, i);
        if (DigitAt(text, i)) {
            digit = true;
        } else if (!(text[i] == ' ' || (len == 2 && CodeAt(text, i, 2) == kFullBlank) ||
                     DashAt(text, i) > 0)) {
            return false;
        }
        i += len == 0 ? 1 : len;
    }
    return digit;
}

// Returns where the unbroken run of kana and signs begins that reaches the first digit, or the end
// of the text. Any other character discards the run. In "東京 とうきょう1" the result is 4, the blank
// after 東京, because a blank belongs to the run.
std::size_t TrailingReadingStart(std::string_view text) {
    std::size_t start = std::string_view::npos;
    bool kana = false;  // the run from `start` holds a kana
    for (std::size_t i = 0; i < text.size() && !DigitAt(text, i);) {
        const std::size_t len = CharLength(text, i);
        if (len == 0) return std::string_view::npos;
        const Cp932Code c = CodeAt(text, i, len);
        const bool letter = len == 2 ? IsHiragana(c) || IsKatakana(c) : IsHalfWidthKana(c);
        const bool sign = len == 2 ? IsFullDigitOrSign(c) : IsAsciiSign(c);
        if (letter || sign) {
            if (start == std::string_view::npos) start = i;
            // The kana tests accept the blanks as well, so these are excluded here; a run of
            // blanks and dashes is no reading.
            if (letter && c != kFullBlank && c != ' ') kana = true;
        } else {
            start = std::string_view::npos;
            kana = false;
        }
        i += len;
    }
    return kana ? start : std::string_view::npos;
}

std::string StripBlanks(std::string_view src) {
    std::string out;
    out.reserve(src.size());
    for (std::size_t i = 0; i < src.size();) {
        std::size_t len = CharLength(src, i);
        if (len == 0) len = 1;
        const auto b = static_cast<unsigned char>(src[i]);
        // Drops the blank and the control characters 1 to 31. A NUL byte and the wide blank are
        // kept.
        if (!(len == 1 && b >= 1 && b <= 32)) out.append(src.substr(i, len));
        i += len;
    }
    return out;
}

std::size_t DropLastCharacter(std::string& text) {
    // A text shorter than two bytes is returned unchanged.
    if (text.size() < 2) return text.size();
    std::size_t last = 0;
    // The walk starts at the front because, seen from the end, a trail byte cannot be told from a
    // single-byte character.
    for (std::size_t i = 0; i < text.size();) {
        last = i;
        const std::size_t len = CharLength(text, i);
        i += len == 0 ? 1 : len;
    }
    text.resize(last);
    return text.size();
}

// Only full-width digits are read, so ASCII digits have to be widened beforehand. With `chome`
// set, a separator must come before the banchi. "－１２番地３号" gives banchi 12 and go 3. Whatever is
// not found keeps its default.
BanchiGo ParseBanchiGo(std::string_view rest, bool chome) {
    BanchiGo out;
    if (const std::size_t nul = rest.find('\0'); nul != std::string_view::npos) rest = rest.substr(0, nul);
    std::size_t i = 0;
    if (i >= rest.size() || CharLength(rest, i) == 0) return out;
    if (const std::size_t sep = SeparatorAt(rest, i)) {
        i += sep;
    } else if (chome) {
        return out;
    }
    int digits = 0;
    std::uint16_t banchi = 0;
    if (!ReadDigits(rest, i, digits, banchi)) return out;
    if (digits == 0) return out;
    out.banchi = banchi;
    if (i >= rest.size()) return out;
    const std::size_t sep = SeparatorAt(rest, i);
    if (sep == 0) return out;
    // The separator test above accepts just the first character of 番地, so the whole word is looked
    // up here to step past it.
    const std::size_t word = BanchiWordAt(rest, i);
    i += word ? word : sep;
    // Anything between the separator and the next full-width digit is skipped, whatever it is.
    while (i < rest.size() && FullDigitAt(rest, i) < 0) {
        const std::size_t len = CharLength(rest, i);
        if (len == 0) return out;
        i += len;
    }
    std::uint16_t go = 0;
    if (ReadDigits(rest, i, digits, go) && digits > 0) out.go = go;
    return out;
}

// Works from the end: an optional number with 号, then a required number with 番地. "東１２番地３号" gives
// the base "東", banchi 12 and go 3. On failure `base` is the whole text and `numbers` is reset,
// since `found` is copied only at the end.
bool SplitTrailingNumber(std::string_view text, std::string& base, BanchiGo& numbers) {
    base.assign(text);
    numbers = {};
    if (text.size() < 3) return false;
    const std::vector<std::size_t> starts = CharStarts(text);
    auto charAt = [&](std::size_t k) {
        // The last character runs to the end of the text, so bytes left behind a malformed one
        // keep it from matching 号 or 番地.
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        return text.substr(starts[k], end - starts[k]);
    };
    // Reads the full-width digits that end before character `end`; their first character.
    auto digitsBefore = [&](std::size_t end, std::uint16_t& value) {
        std::size_t k = end;
        while (k > 0 && FullDigitAt(text, starts[k - 1]) >= 0) --k;
        std::uint32_t v = 0;
        for (std::size_t j = k; j < end; ++j) v = (v * 10 + static_cast<std::uint32_t>(FullDigitAt(text, starts[j]))) % 65536;
        value = static_cast<std::uint16_t>(v);
        return k;
    };
    const SjisWords& w = Words();
    std::size_t end = starts.size();
    BanchiGo found;
    if (end > 0 && charAt(end - 1) == w.go) {
        const std::size_t k = digitsBefore(end - 1, found.go);
        // A 号 without digits before it fails the whole split.
        if (k == end - 1) return false;
        end = k;
    }
    // charAt yields single characters, so 番地 is compared as its two halves.
    if (end < 2 || charAt(end - 2) != w.banchi.substr(0, 2) || charAt(end - 1) != w.banchi.substr(2, 2))
        return false;
    const std::size_t k = digitsBefore(end - 2, found.banchi);
    if (k == end - 2) return false;
    base.assign(text.substr(0, starts[k]));
    numbers = found;
    return true;
}

}  // namespace qmsrch

// Works in place and can double the length, so the buffer has to hold at least 1024 bytes, or the
// text's own length plus one if that is more.
extern "C" void NumHanToZen(char* text) {
    if (!text) return;
    try {
        const std::size_t length = std::strlen(text);
        const std::string wide = qmsrch::NumHanToZen(std::string_view(text, length));
        // A text already longer than 1023 bytes may not grow past its own length, and the widened
        // result is cut to fit.
        const std::size_t limit = std::max<std::size_t>(length, 1023);
        const std::size_t n = plat::Cp932CutLength(wide, limit);
        // The caller's buffer is written only here, after the steps that can throw.
        std::memcpy(text, wide.data(), n);
        text[n] = '\0';
    } catch (...) {
        // out of memory: the text stays as it was
    }
}
