#include "platform/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string bytes(std::initializer_list<unsigned> list) {
    std::string s;
    for (unsigned b : list) s.push_back(static_cast<char>(b));
    return s;
}

// Code points from the published CP932 table.
struct KnownChar {
    const char* utf8;
    std::u16string utf16;
    std::string cp932;
};

TEST(Cp932, KnownCodePointsBothWays) {
    const KnownChar table[] = {
        {"東京", u"\u6771\u4EAC", bytes({0x93, 0x8C, 0x8B, 0x9E})},
        {"～", u"\uFF5E", bytes({0x81, 0x60})},  // full-width tilde
        {"①", u"\u2460", bytes({0x87, 0x40})},   // NEC row 13
        {"ｱ", u"\uFF71", bytes({0xB1})},         // half-width katakana
        {"－", u"\uFF0D", bytes({0x81, 0x7C})},  // full-width minus
        {"￢", u"\uFFE2", bytes({0x81, 0xCA})},
        {"ⅰ", u"\u2170", bytes({0xFA, 0x40})},   // IBM extension
        {"A\\~", u"A\\~", "A\\~"},               // ASCII stays ASCII
        {"ソ", u"\u30BD", bytes({0x83, 0x5C})},  // trail byte 0x5C
        {"", u"", ""},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(plat::Utf8ToCp932(c.utf8), c.cp932);
        EXPECT_EQ(plat::Sjis(c.utf8), c.cp932);
        EXPECT_EQ(plat::Cp932ToUtf8(c.cp932), std::string(c.utf8));
        EXPECT_EQ(plat::Cp932ToUtf16(c.cp932), c.utf16);
        EXPECT_EQ(plat::Utf16ToCp932(c.utf16), c.cp932);
    }
}

TEST(Cp932, OneWayMappings) {
    // U+301C is written as 81 60 like U+FF5E; 81 60 reads back as U+FF5E.
    EXPECT_EQ(plat::Utf8ToCp932("\u301C"), bytes({0x81, 0x60}));
    EXPECT_EQ(plat::Cp932ToUtf16(bytes({0x81, 0x60})), u"\uFF5E");
    // The NEC-selected IBM row (ED 40 = U+7E8A) reads; writing prefers the IBM row (FA 5C).
    EXPECT_EQ(plat::Cp932ToUtf16(bytes({0xED, 0x40})), u"\u7E8A");
    EXPECT_EQ(plat::Utf16ToCp932(u"\u7E8A"), bytes({0xFA, 0x5C}));
}

TEST(Cp932, UnrepresentableAndMalformedInputFail) {
    EXPECT_EQ(plat::Utf8ToCp932("caf\u00E9"), std::nullopt);  // é has no CP932 form
    EXPECT_EQ(plat::Utf8ToCp932("\xFF"), std::nullopt);       // not UTF-8
    EXPECT_EQ(plat::Utf8ToCp932("\xE6\x9D"), std::nullopt);   // truncated sequence
    EXPECT_EQ(plat::Utf16ToCp932(u"\u00E9"), std::nullopt);
    EXPECT_EQ(plat::Utf16ToCp932(std::u16string(1, u'\xD800')), std::nullopt);  // lone surrogate
    EXPECT_EQ(plat::Cp932ToUtf8(bytes({0x93})), std::nullopt);                  // lead byte alone
    EXPECT_EQ(plat::Cp932ToUtf16(bytes({0x81, 0x20})), std::nullopt);           // bad trail byte
}

TEST(Cp932, SjisNamesTheCharacterItCannotConvert) {
    try {
        plat::Sjis("地図\U0001F5FA");
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("U+1F5FA"), std::string::npos) << what;
        EXPECT_NE(what.find("byte 6"), std::string::npos) << what;
    }
    try {
        plat::Sjis("ok\xC0\x80");
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("malformed UTF-8 at byte 2"), std::string::npos)
            << e.what();
    }
}

TEST(Cp932, LeadBytes) {
    for (unsigned b = 0; b < 256; ++b) {
        const bool want = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(plat::IsCp932LeadByte(static_cast<unsigned char>(b)), want) << b;
    }
}

TEST(Cp932, CutLengthNeverSplitsADoubleByteCharacter) {
    // "aソb東" = 61 | 83 5C | 62 | 93 8C : the trail byte 5C of "ソ" must not be taken for a
    // single-byte character when counting from the start.
    const std::string s = "a" + bytes({0x83, 0x5C}) + "b" + bytes({0x93, 0x8C});
    const std::size_t want[] = {0, 1, 1, 3, 4, 4, 6, 6};
    for (std::size_t max = 0; max < std::size(want); ++max) {
        EXPECT_EQ(plat::Cp932CutLength(s, max), want[max]) << max;
    }
    // A lead byte that ends the text counts as one byte.
    EXPECT_EQ(plat::Cp932CutLength("ab" + bytes({0x93}), 3), 3u);
}

TEST(Cp932, CopyIsBoundedTerminatedAndWhole) {
    const std::string tokyo = plat::Sjis("東京都");  // 6 bytes
    struct Case {
        std::size_t dstSize;
        std::size_t copied;
    } cases[] = {{1, 0}, {2, 0}, {3, 2}, {4, 2}, {6, 4}, {7, 6}, {20, 6}};
    for (const auto& c : cases) {
        char buf[24];
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(plat::Cp932Copy(buf, c.dstSize, tokyo), c.copied) << c.dstSize;
        EXPECT_EQ(std::string(buf), tokyo.substr(0, c.copied));
        EXPECT_EQ(buf[c.dstSize], 'X') << "wrote past the destination";
    }
    char untouched = 'X';
    EXPECT_EQ(plat::Cp932Copy(&untouched, 0, tokyo), 0u);
    EXPECT_EQ(untouched, 'X');
}

}  // namespace

// A path crosses to the kit only when it names the same file there: every character that CP932
// takes to a neighbour (which reads back as another character) or lacks, and "\" (a separator
// in the kit's paths), is refused with a message naming it; plain Japanese names and the
// characters whose second byte is 0x5C cross unchanged.
TEST(Cp932Path, SystemPathsCrossOnlyWhenTheyComeBackAsThemselves) {
    struct Refused {
        const char* path;
        const char* named;  // in the message
    } refused[] = {
        {"/tmp/資料〜2024/x", "U+301C"}, {"A−B", "U+2212"}, {"a—b", "U+2014"}, {"a‖b", "U+2016"},
        {"¢", "U+00A2"},                {"£1", "U+00A3"},  {"¬x", "U+00AC"},  {"円¥", "U+00A5"},
        {"a‾b", "U+203E"},              {"𠮷野家", "U+20BB7"}, {"a\\b", "\"\\\""},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_EQ(plat::Utf8PathToCp932(c.path, &why), std::nullopt);
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
        EXPECT_EQ(plat::Utf8PathToCp932(c.path), std::nullopt);  // without a message too
    }
    std::string why;
    EXPECT_EQ(plat::Utf8PathToCp932(std::string("a\xE3\x80", 3), &why), std::nullopt);
    EXPECT_NE(why.find("malformed"), std::string::npos);
    // The folded character's neighbour itself is a character of CP932 and crosses.
    EXPECT_NE(plat::Utf8PathToCp932("/tmp/資料〜2024/x", &why), plat::Utf8PathToCp932("/tmp/資料～2024/x"));
    for (const char* path : {"/home/me/地図/sample/image", "資料～2024", "－―∥￠￡￢", "表", "ソフト/能", "一覧表/",
                             "D:/QMSTD3", "~/x", ""}) {
        SCOPED_TRACE(path);
        const std::optional<std::string> cp932 = plat::Utf8PathToCp932(path);
        ASSERT_TRUE(cp932);
        EXPECT_EQ(*cp932, plat::Sjis(path));
        EXPECT_EQ(plat::Cp932PathToUtf8(*cp932), std::string(path));
    }
}

// A host's path (an automation string) crosses by the same rule, written with "\" as its
// separator: 〜 − — ‖ ¢ £ ¬ ¥ ‾ and characters CP932 lacks are refused naming the character; the
// neighbours themselves, 表 and ソ (second byte 0x5C) and plain names cross as they are.
TEST(Cp932Path, HostPathsCrossOnlyWhenTheyComeBackAsThemselves) {
    struct Refused {
        const char16_t* path;
        const char* named;
    } refused[] = {
        {u"C:\\資料〜2024\\x", "U+301C"}, {u"A−B", "U+2212"}, {u"a—b", "U+2014"}, {u"a‖b", "U+2016"},
        {u"¢", "U+00A2"}, {u"£1", "U+00A3"}, {u"¬x", "U+00AC"}, {u"C:\\地図¥image", "U+00A5"},
        {u"a‾b", "U+203E"}, {u"𠮷野家", "U+20BB7"}, {u"a\xD800" u"b", "surrogate"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.named);
        std::string why;
        EXPECT_EQ(plat::Utf16PathToCp932(c.path, &why), std::nullopt);
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
        EXPECT_EQ(plat::Utf16PathToCp932(c.path), std::nullopt);
    }
    std::string why;
    EXPECT_EQ(plat::Utf16PathToCp932(u"C:\\資料〜2024", &why), std::nullopt);
    EXPECT_NE(why.find("U+FF5E"), std::string::npos) << why;  // the character it would become
    const struct {
        const char16_t* path;
        const char* utf8;
    } crossing[] = {
        {u"C:\\地図\\sample\\image", "C:\\地図\\sample\\image"}, {u"資料～2024", "資料～2024"},
        {u"－―∥￠￡￢", "－―∥￠￡￢"}, {u"一覧表\\表", "一覧表\\表"}, {u"/tmp/ソフト/能", "/tmp/ソフト/能"},
        {u"", ""},
    };
    for (const auto& c : crossing) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(plat::Utf16PathToCp932(c.path), plat::Sjis(c.utf8));
    }
}

// A kit path reaches the system only when it converts back to the same bytes: a character that
// CP932 holds twice (NEC row 13 and the IBM rows beside the JIS ones) is refused, naming it.
TEST(Cp932Path, KitPathsCrossOnlyWhenTheyComeBackAsThemselves) {
    std::string why;
    EXPECT_EQ(plat::Cp932PathToUtf8(bytes({'a', 0x87, 0x90}), &why), std::nullopt);  // ≒ of NEC row 13
    EXPECT_NE(why.find("U+2252"), std::string::npos) << why;
    EXPECT_EQ(plat::Cp932PathToUtf8(bytes({0xED, 0x40}), &why), std::nullopt);  // 纊 of the NEC-selected IBM rows
    EXPECT_EQ(plat::Cp932PathToUtf8(bytes({'a', 0x81}), &why), std::nullopt);
    EXPECT_EQ(plat::Cp932PathToUtf8(bytes({0x81, 0xE0})), "≒");
    EXPECT_EQ(plat::Cp932PathToUtf8(bytes({0x95, 0x5C, '\\', 0x83, 0x5C})), "表\\ソ");
}

// Ordinary texts keep the neighbours that CP932 offers: a search word typed with 〜 or − finds
// the name written with ～ or －.
TEST(Cp932Path, OrdinaryTextsTakeTheNeighbour) {
    EXPECT_EQ(plat::Utf8ToCp932("〜−"), plat::Sjis("～－"));
    EXPECT_EQ(plat::Utf8ToCp932("¥"), "\\");
}

namespace {

// A code point as UTF-8, encoded here rather than by the code under test.
std::string Utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18);
        s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::u16string Utf16Of(char32_t cp) {
    if (cp < 0x10000) return std::u16string(1, static_cast<char16_t>(cp));
    cp -= 0x10000;
    return {static_cast<char16_t>(0xD800 | cp >> 10), static_cast<char16_t>(0xDC00 | (cp & 0x3FF))};
}

// The code points that glibc's CP932 table gives back for one character written to CP932 and read
// back, straight from iconv; nullopt when it has no CP932 form.
std::optional<std::vector<char32_t>> RoundTrip(char32_t cp) {
    struct Iconv {
        Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
        ~Iconv() { iconv_close(cd); }
        std::optional<std::string> operator()(std::string in) const {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            std::string out(in.size() * 4 + 16, '\0');
            char* src = in.data();
            char* dst = out.data();
            std::size_t srcLeft = in.size(), dstLeft = out.size();
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
                iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
                return std::nullopt;
            out.resize(out.size() - dstLeft);
            return out;
        }
        iconv_t cd;
    };
    static const Iconv toCp932("CP932", "UTF-32LE"), fromCp932("UTF-32LE", "CP932");
    const char32_t in[1] = {cp};
    const auto cp932 = toCp932(std::string(reinterpret_cast<const char*>(in), 4));
    if (!cp932) return std::nullopt;
    const auto back = fromCp932(*cp932);
    if (!back) return std::nullopt;
    std::vector<char32_t> cps(back->size() / 4);
    if (!cps.empty()) std::memcpy(cps.data(), back->data(), cps.size() * 4);
    return cps;
}

// Every "U+XXXX" a message names, in order.
std::vector<unsigned long> CodesNamed(const std::string& why) {
    std::vector<unsigned long> codes;
    for (std::size_t at = why.find("U+"); at != std::string::npos; at = why.find("U+", at + 2)) {
        codes.push_back(std::strtoul(why.c_str() + at + 2, nullptr, 16));
    }
    return codes;
}

}  // namespace

// A refused character is named by its own code point, written as U+XXXX, whatever the plane, and
// so is what CP932 would make of it: another character by its code point, or nothing for a
// character that the conversion drops (the tag characters). Over every code point from U+0080 to
// U+10FFFF, a path "地図<c>x" is refused exactly when iconv's CP932 round trip does not give the
// character back, and the message names the code points that iconv reports.
TEST(Cp932Path, RefusalsNameTheCodePointOfEveryCharacter) {
    std::size_t refused = 0, dropped = 0;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::optional<std::vector<char32_t>> back = RoundTrip(cp);
        const bool crosses = back && back->size() == 1 && (*back)[0] == cp;
        std::string why8, why16;
        const std::optional<std::string> from8 = plat::Utf8PathToCp932("地図" + Utf8Of(cp) + "x", &why8);
        const std::optional<std::string> from16 = plat::Utf16PathToCp932(u"地図" + Utf16Of(cp) + u"x", &why16);
        if (crosses) {
            if (!from8 || !from16) ADD_FAILURE() << std::hex << static_cast<unsigned long>(cp) << ": " << why8 << why16;
            continue;
        }
        ++refused;
        std::vector<unsigned long> expected = {static_cast<unsigned long>(cp)};
        if (back) expected.insert(expected.end(), back->begin(), back->end());
        for (const std::string* why : {&why8, &why16}) {
            if (CodesNamed(*why) != expected || why->find(Utf8Of(cp)) == std::string::npos ||
                (back && back->empty()) != (why->find("would become nothing") != std::string::npos)) {
                ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned long>(cp) << ": " << *why;
            }
        }
        if (from8 || from16) ADD_FAILURE() << std::hex << static_cast<unsigned long>(cp) << " crossed";
        dropped += back && back->empty();
    }
    EXPECT_GT(refused, 1000000u);  // most of Unicode has no CP932 form
    EXPECT_EQ(dropped, 128u);      // the tag characters, U+E0000 to U+E007F

    std::string why;
    EXPECT_EQ(plat::Utf8PathToCp932("地図\U000E0041", &why), std::nullopt);
    EXPECT_EQ(why, "\"\U000E0041\" (U+E0041) would become nothing in CP932 (the code page of the kit's paths), "
                   "another name");
}
