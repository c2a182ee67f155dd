// The property bag's text form and the property exchange.
#include "platform/propbag.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace plat {
namespace {

// Pins down the text form of the property bag and the exchange layer above it. A bag is an ordered
// list of typed entries; it is written as a header line followed by one line per entry, and
// parsing the text gives the same list back. The reader skips a damaged line and carries on, but
// gives up on the whole text when the header does not fit. PropExchange lets one sequence of calls
// either save variables to a bag or load them from it, with conversions and defaults on load.
FontDesc Gothic(std::int64_t cy) {
    return FontDesc{Sjis("ＭＳ ゴシック"), cy, 400, 1, false, false, false};
}

TEST(PropertyBag, WritesTheDocumentedTextForm) {
    PropertyBag bag;
    ASSERT_TRUE(bag.Set("_Version", std::int32_t{0x20000}));
    ASSERT_TRUE(bag.Set("ToolboxVisible", false));
    ASSERT_TRUE(bag.Set("MapDir", std::string("C:\\ORVANDEL\\\"x\"\r\n\t\x01")));
    ASSERT_TRUE(bag.Set("PinFont", Gothic(90000)));
    ASSERT_TRUE(bag.Set("ControlPicture0", PictureData{{'B', 'M', 0, 0xFF}}));
    ASSERT_TRUE(bag.Set("ControlPicture1", PictureData{}));
    // Lines appear in the order the keys were set. Backslash, quote and control characters are
    // escaped, while double-byte text is written as it is. A font line holds face, size, weight,
    // charset and three flags. The four picture bytes 42 4D 00 FF become Qk0A/w== in base64, and
    // an empty picture is a lone dash.
    std::string expected = "OVPROPS 1\n"
                           "L _Version 131072\n"
                           "B ToolboxVisible 0\n"
                           "S MapDir \"C:\\\\ORVANDEL\\\\\\\"x\\\"\\r\\n\\t\\x01\"\n"
                           "F PinFont \"" + Sjis("ＭＳ ゴシック") + "\" 90000 400 1 0 0 0\n"
                           "P ControlPicture0 Qk0A/w==\n"
                           "P ControlPicture1 -\n";
    EXPECT_EQ(bag.Serialize(), expected);
}

TEST(PropertyBag, RoundTripsEveryTypeExactly) {
    PropertyBag bag;
    std::vector<std::uint8_t> bytes;
    // 37 is odd, so the products modulo 256 run through all 256 byte values before they repeat.
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 37));
    // Every byte value a CP932 text can hold, including trail bytes 0x5C (ソ) and the escapes.
    std::string text = Sjis("ソ表\\ 能～") + "\"\t\x7F" + std::string(1, '\x1f');
    FontDesc font{Sjis("ＭＳ Ｐゴシック"), 97500, 700, 128, true, false, true};
    bag.Set("b", true);
    // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit in an
    // int literal.
    bag.Set("l", std::int32_t{-2147483647 - 1});
    bag.Set("s", text);
    bag.Set("e", std::string());
    bag.Set("f", font);
    for (std::size_t n : {0u, 1u, 2u, 3u}) {
        // Lengths 997 to 1000 leave remainders 1, 2, 0 and 1 when divided by 3, which covers each
        // kind of base64 padding: two signs, one and none.
        std::vector<std::uint8_t> p(bytes.begin(), bytes.begin() + 997 + n);
        bag.Set("p" + std::to_string(n), PictureData{p});
    }
    BagReadReport report;
    PropertyBag back = PropertyBag::Parse(bag.Serialize(), &report);
    EXPECT_EQ(report.status, BagReadReport::Status::Ok);
    EXPECT_EQ(report.skippedLines, 0u);
    ASSERT_EQ(back.entries().size(), bag.entries().size());
    // Comparing by index checks the order of the entries as well as their contents.
    for (std::size_t i = 0; i < bag.entries().size(); ++i) {
        EXPECT_EQ(back.entries()[i].key, bag.entries()[i].key);
        EXPECT_EQ(back.entries()[i].value, bag.entries()[i].value) << bag.entries()[i].key;
    }
}

TEST(PropertyBag, KeysAreExact) {
    PropertyBag bag = PropertyBag::Parse("OVPROPS 1\nL ToolboxPoint 3\n");
    // Lookup is case-sensitive: a capital B in the middle is another key.
    EXPECT_EQ(bag.Find("ToolBoxPoint"), nullptr);
    ASSERT_NE(bag.Find("ToolboxPoint"), nullptr);
    // Refused keys: empty, with a space, with a control character, and with bytes outside ASCII.
    // The length limit is 255 bytes.
    for (const char* bad : {"", "a b", "a=b\x01", "\x81\x40"}) EXPECT_FALSE(bag.Set(bad, true)) << bad;
    EXPECT_FALSE(bag.Set(std::string(256, 'k'), true));
    EXPECT_TRUE(bag.Set(std::string(255, 'k'), true));
    // Replacing keeps the place.
    bag.Set("Z", true);
    bag.Set("ToolboxPoint", std::int32_t{4});
    EXPECT_EQ(bag.entries().front().key, "ToolboxPoint");
    EXPECT_EQ(std::get<std::int32_t>(bag.entries().front().value), 4);
}

TEST(PropertyBag, RefusesValuesTheTextCannotHold) {
    PropertyBag bag;
    // The explicit length is needed; without it the string would end at the null byte and be a
    // valid "a".
    EXPECT_FALSE(bag.Set("s", std::string("a\0b", 3)));
    EXPECT_FALSE(bag.Set("s", std::string(PropertyBag::kMaxString + 1, 'a')));
    FontDesc f = Gothic(90000);
    f.weight = 1001;
    EXPECT_FALSE(bag.Set("f", f));
    f = Gothic(-1);
    EXPECT_FALSE(bag.Set("f", f));
    // A refused Set adds nothing, so the bag is still empty after four failures.
    EXPECT_TRUE(bag.empty());
}

TEST(PropertyBag, DamagedLinesAreSkippedAndCounted) {
    std::string text =
        "OVPROPS 1\r\n"
        "# comment\r\n"
        "\r\n"
        "L Good 5\r\n"
        "L Big 2147483648\r\n"       // out of range
        "L Hex 0x10\r\n"             // not decimal
        "X Unknown 1\r\n"            // unknown type
        "S NoQuote abc\r\n"
        "S Open \"abc\r\n"
        "S BadEscape \"a\\qb\"\r\n"
        "S Nul \"a\\x00b\"\r\n"
        "S NotSjis \"\x82\"\r\n"
        "S Trailing \"a\" b\r\n"
        "F Font \"f\" 1 400 1 0 0\r\n"  // one field short
        "F Font2 \"f\" 1 1001 1 0 0 0\r\n"
        "P Pic Qk0\r\n"               // not a multiple of 4
        "P Pic2 Qk1=\r\n"             // unused bits set
        "B\r\n"
        "L Good 6\r\n"                // repeated key: the first stays
        "B Flag -1\r\n"
        "S Text \"ok\"";             // last line without a line end
    BagReadReport r;
    PropertyBag bag = PropertyBag::Parse(text, &r);
    EXPECT_EQ(r.status, BagReadReport::Status::Ok);
    EXPECT_EQ(r.skippedLines, 15u);
    EXPECT_EQ(r.firstSkippedLine, 5u);
    ASSERT_EQ(bag.entries().size(), 3u);
    EXPECT_EQ(std::get<std::int32_t>(*bag.Find("Good")), 5);
    // A flag need not be 0 or 1: the stored -1 reads as true.
    EXPECT_EQ(std::get<bool>(*bag.Find("Flag")), true);
    EXPECT_EQ(std::get<std::string>(*bag.Find("Text")), "ok");
}

TEST(PropertyBag, UnreadableTextsGiveAnEmptyBag) {
    struct Case {
        std::string text;
        BagReadReport::Status status;
    };
    // The header alone decides. The tag must match as a whole word and be followed by exactly one
    // version number; a higher version is reported apart from a text that is no bag. Most cases
    // carry a good entry line to show that nothing after a bad header is read.
    const Case cases[] = {
        {"", BagReadReport::Status::NotABag},
        {"L a 1\n", BagReadReport::Status::NotABag},
        {"OVPROPS\nL a 1\n", BagReadReport::Status::NotABag},
        {"OVPROPSX 1\nL a 1\n", BagReadReport::Status::NotABag},
        {"OVPROPS 1 2\nL a 1\n", BagReadReport::Status::NotABag},
        {"OVPROPS 2\nL a 1\n", BagReadReport::Status::NewerFormat},
    };
    for (const Case& c : cases) {
        BagReadReport r;
        PropertyBag bag = PropertyBag::Parse(c.text, &r);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_TRUE(bag.empty()) << c.text;
    }
}

TEST(PropExchange, LoadsStoredValuesOrDefaults) {
    PropertyBag bag = PropertyBag::Parse(
        "OVPROPS 1\n"
        "B On 1\n"
        "L AsLong 7\n"
        "S NumText \"12\"\n"
        "S Word \"abc\"\n"
        "B FlagAsLong 1\n"
        "L LongAsFlag 2\n"
        "F PinFont \"f\" 90000 400 1 0 0 0\n"
        "L FontAsLong 1\n");
    PropExchange px(bag, PropExchange::Mode::Load);
    bool b = false;
    std::int32_t n = 0;
    std::string s;
    EXPECT_TRUE(px.Bool("On", b, false));
    EXPECT_TRUE(b);
    // The variable is true from the call before, so this shows that a missing key assigns the
    // default and does not just leave the variable alone.
    EXPECT_FALSE(px.Bool("Missing", b, false));
    EXPECT_FALSE(b);
    EXPECT_TRUE(px.Long("NumText", n, 0));  // text converted
    EXPECT_EQ(n, 12);
    EXPECT_FALSE(px.Long("Word", n, 99));  // not a number: the default
    EXPECT_EQ(n, 99);
    EXPECT_TRUE(px.Long("FlagAsLong", n, 0));
    // A stored flag converts to -1 for true, as in Automation, and not to 1. In the other
    // direction any nonzero number, here 2, gives true.
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(px.Bool("LongAsFlag", b, false));
    EXPECT_TRUE(b);
    EXPECT_TRUE(px.String("AsLong", s, "d"));
    EXPECT_EQ(s, "7");
    EXPECT_FALSE(px.String("PinFont", s, "d"));  // a font is not a text
    EXPECT_EQ(s, "d");
    FontDesc f, def = Gothic(80000);
    EXPECT_TRUE(px.Font("PinFont", f, def));
    EXPECT_EQ(f.sizeCy, 90000);
    // There is no conversion from a number to a font, so the entry counts as absent and the
    // default is assigned.
    EXPECT_FALSE(px.Font("FontAsLong", f, def));
    EXPECT_EQ(f, def);
    // Filled beforehand to show that a failed load clears it. Picture takes no default, so the
    // result is empty.
    PictureData p{{1, 2}};
    EXPECT_FALSE(px.Picture("ControlPicture0", p));
    EXPECT_TRUE(p.bytes.empty());
    std::uint32_t version = 0;
    EXPECT_FALSE(px.Version(version, 0x20000));
    EXPECT_EQ(version, 0x20000u);
}

TEST(PropExchange, SecretsAreReadButNeverWritten) {
    PropertyBag old = PropertyBag::Parse("OVPROPS 1\nS MapServerPassword \"pw\"\nS Other \"x\"\n");
    std::string secret;
    PropExchange load(old, PropExchange::Mode::Load);
    EXPECT_TRUE(load.Secret("MapServerPassword", secret));
    EXPECT_EQ(secret, "pw");

    // Saving into the same bag drops the stored secret; EmptyValue writes an empty text.
    PropExchange save(old, PropExchange::Mode::Save);
    // In the default mode a save removes an entry that an earlier save left behind and returns
    // false, as nothing was written.
    EXPECT_FALSE(save.Secret("MapServerPassword", secret));
    EXPECT_EQ(old.Find("MapServerPassword"), nullptr);
    EXPECT_TRUE(save.Secret("RteServerPassword", secret, SecretSave::EmptyValue));
    EXPECT_EQ(std::get<std::string>(*old.Find("RteServerPassword")), "");
    // Searches the whole text, so the secret would be noticed under any key.
    EXPECT_EQ(old.Serialize().find("pw"), std::string::npos);

    PropertyBag none;
    PropExchange loadNone(none, PropExchange::Mode::Load);
    EXPECT_FALSE(loadNone.Secret("MapServerPassword", secret));
    // A load that finds no secret leaves the variable empty.
    EXPECT_EQ(secret, "");
}

TEST(PropExchange, SaveThenLoadRestores) {
    PropertyBag bag;
    bool b = true;
    std::int32_t n = 42;
    std::string s = Sjis("地図");
    FontDesc f = Gothic(90000);
    PictureData p{{'B', 'M'}};
    std::uint32_t v = 0;
    {
        PropExchange px(bag, PropExchange::Mode::Save);
        // What gets stored is the second argument, 0x20000, and not the variable, which is 0 here.
        px.Version(v, 0x20000);
        px.Bool("B", b, false);
        px.Long("L", n, 0);
        px.String("S", s, "");
        px.Font("F", f, FontDesc{});
        px.Picture("P", p);
    }
    PropertyBag back = PropertyBag::Parse(bag.Serialize());
    // The targets start with values unlike the saved ones, so a load that assigned nothing would
    // fail the comparisons.
    bool b2 = false;
    std::int32_t n2 = 0;
    std::string s2;
    FontDesc f2;
    PictureData p2;
    std::uint32_t v2 = 0;
    PropExchange px(back, PropExchange::Mode::Load);
    // On load the stored version wins over the 0x30000 passed in, which is how a caller can tell
    // that the data is older than itself.
    EXPECT_TRUE(px.Version(v2, 0x30000));
    EXPECT_EQ(v2, 0x20000u);
    EXPECT_TRUE(px.Bool("B", b2, false));
    EXPECT_TRUE(px.Long("L", n2, 0));
    EXPECT_TRUE(px.String("S", s2, ""));
    EXPECT_TRUE(px.Font("F", f2, FontDesc{}));
    EXPECT_TRUE(px.Picture("P", p2));
    EXPECT_EQ(b2, b);
    EXPECT_EQ(n2, n);
    EXPECT_EQ(s2, s);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(p2, p);
}

}  // namespace
}  // namespace plat
