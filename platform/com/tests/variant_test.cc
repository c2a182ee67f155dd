// Class ids, BSTRs and variants: conversions, booleans, by-reference values and record pointers.
#include "platform/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/dispatch.h"
#include "platform/text.h"

namespace plat {
namespace {

// Checks the value types that cross the automation boundary: class ids, wide strings and variants.
// The tests build values through the factory functions, convert or copy them, and compare both the
// result and the error code. By-reference variants and records keep addresses of the tests' local
// variables, so those locals must outlive the variants that refer to them.
TEST(Guid, ParsesAndPrintsRegistryForm) {
    constexpr GUID g = Guid("{B967AE8D-587D-4974-AD3C-1873E453EB0A}");
    EXPECT_EQ(g.Data1, 0xB967AE8Du);
    EXPECT_EQ(g.Data2, 0x587D);
    EXPECT_EQ(g.Data3, 0x4974);
    EXPECT_EQ(g.Data4[0], 0xAD);
    EXPECT_EQ(g.Data4[7], 0x0A);
    EXPECT_EQ(GuidToString(g), "{B967AE8D-587D-4974-AD3C-1873E453EB0A}");
    auto lower = ParseGuid("{b967ae8d-587d-4974-ad3c-1873e453eb0a}");
    ASSERT_TRUE(lower);
    EXPECT_EQ(*lower, g);
    EXPECT_TRUE(ParseGuid("B967AE8D-587D-4974-AD3C-1873E453EB0A"));
    for (const char* bad : {"", "{}", "{B967AE8D-587D-4974-AD3C-1873E453EB0}",
                            "{B967AE8D+587D-4974-AD3C-1873E453EB0A}",
                            "{B967AE8D-587D-4974-AD3C-1873E453EB0G}",
                            "(B967AE8D-587D-4974-AD3C-1873E453EB0A)"})
        EXPECT_FALSE(ParseGuid(bad)) << bad;
}

// Strict and lenient conversion differ on bad input: FromCp932 gives no value, while FromText
// keeps what it can and puts U+FFFD in place of the broken byte. ToCp932 fails as a whole when a
// character cannot be written.
TEST(Bstr, ConvertsCp932AtTheBoundary) {
    std::string sjis = Sjis("地図が表示できません。");
    auto b = Bstr::FromCp932(sjis);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->str(), u"地図が表示できません。");
    EXPECT_EQ(b->ToCp932(), sjis);
    // A lone lead byte is not CP932.
    EXPECT_FALSE(Bstr::FromCp932("\x82"));
    EXPECT_EQ(Bstr::FromText("a\x82").str(), u"a\uFFFD");
    // A character without a CP932 form.
    EXPECT_FALSE(Bstr(u"\u00e9\u4e02\U0001F600").ToCp932());
}

// A copy holds the same value as its source, while a move leaves the source empty.
TEST(Variant, CopiesAndMovesOwnedValues) {
    Variant a = Variant::Text("abc");
    Variant b = a;
    EXPECT_EQ(b.vt(), VT_BSTR);
    EXPECT_EQ(b.bstr().str(), u"abc");
    Variant c = std::move(a);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(c.bstr().str(), u"abc");
    c = Variant::I4(5);
    EXPECT_EQ(c.i4(), 5);
    c = c;  // self-assignment keeps the value
    EXPECT_EQ(c.i4(), 5);
}

TEST(Variant, BooleanIsMinusOne) {
    EXPECT_EQ(Variant::Bool(true).boolVal(), -1);
    EXPECT_EQ(Variant::Bool(true).ToI4(), -1);
    EXPECT_EQ(Variant::Bool(false).ToI4(), 0);
    // Any nonzero number is true.
    for (Variant v : {Variant::I4(1), Variant::I4(-1), Variant::I2(2), Variant::R8(0.5)})
        EXPECT_EQ(v.ToBool(), true);
    EXPECT_EQ(Variant::I4(0).ToBool(), false);
    EXPECT_EQ(Variant::Text("True").ToBool(), true);
    EXPECT_EQ(Variant::Text("false").ToBool(), false);
    EXPECT_EQ(Variant::Bool(true).ToText(), "True");
}

// One double column serves all targets because a double holds every 32-bit integer exactly. Where
// hr is a failure, expect is not compared.
struct Conversion {
    Variant from;
    VARTYPE to;
    HRESULT hr;
    double expect;  // numeric targets
};

TEST(Variant, NumericConversionsRoundHalfToEvenAndCheckRange) {
    // Rounding comes before the range check: 2147483647.4 rounds down to the largest I4, while
    // 2147483647.5 goes to the even 2147483648 and overflows. Text takes the same way, so "1.5"
    // gives 2. A text that is a number too large for I4 overflows, but one that is no finite
    // double, such as "1e999", is a type mismatch.
    const Conversion cases[] = {
        {Variant::R8(2.5), VT_I4, S_OK, 2},
        {Variant::R8(3.5), VT_I4, S_OK, 4},
        {Variant::R8(-2.5), VT_I4, S_OK, -2},
        {Variant::R8(2147483647.4), VT_I4, S_OK, 2147483647},
        {Variant::R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
        {Variant::R8(-2147483648.0), VT_I4, S_OK, -2147483648.0},
        {Variant::R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
        {Variant::I4(32767), VT_I2, S_OK, 32767},
        {Variant::I4(32768), VT_I2, DISP_E_OVERFLOW, 0},
        {Variant::I4(-32769), VT_I2, DISP_E_OVERFLOW, 0},
        {Variant(), VT_I4, S_OK, 0},
        {Variant::Text(" 42 "), VT_I4, S_OK, 42},
        {Variant::Text("-7"), VT_I2, S_OK, -7},
        {Variant::Text("1.5"), VT_I4, S_OK, 2},
        {Variant::Text("1e3"), VT_R8, S_OK, 1000},
        {Variant::Text("0x10"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {Variant::Text("inf"), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {Variant::Text(""), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {Variant::Text("12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {Variant::Text("1e999"), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {Variant::Text("99999999999"), VT_I4, DISP_E_OVERFLOW, 0},
        {Variant::Dispatch(nullptr), VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Conversion& c : cases) {
        Variant out;
        HRESULT hr = c.from.ChangeType(c.to, &out);
        EXPECT_EQ(hr, c.hr) << "to " << c.to << " expect " << c.expect;
        if (hr != S_OK) continue;
        // Reads the member that belongs to the target type.
        double got = c.to == VT_I4 ? out.i4() : c.to == VT_I2 ? out.i2() : out.r8();
        EXPECT_EQ(got, c.expect);
    }
}

TEST(Variant, NumbersToText) {
    EXPECT_EQ(Variant::I4(-12).ToText(), "-12");
    EXPECT_EQ(Variant::I2(7).ToText(), "7");
    // The text is the short form, not the digits of the nearest binary fraction. Large values use
    // a capital E and a signed exponent.
    EXPECT_EQ(Variant::R8(0.1).ToText(), "0.1");
    EXPECT_EQ(Variant::R8(1.5e20).ToText(), "1.5E+20");
    EXPECT_EQ(Variant().ToText(), "");
}

TEST(Variant, ByReferenceValuesAreFollowed) {
    std::int32_t n = 9;
    // inner holds the address of n and outer the address of inner, so reading outer takes two
    // steps to reach 9.
    Variant inner = Variant::RefI4(&n);
    Variant outer = Variant::RefVariant(&inner);
    EXPECT_EQ(outer.ToI4(), 9);
    EXPECT_EQ(outer.Value().vt(), VT_I4);

    // Writing through: converted to the pointed type.
    EXPECT_EQ(inner.AssignThroughRef(Variant::Text("12")), S_OK);
    EXPECT_EQ(n, 12);
    // A failed conversion must leave the target untouched, so n is still 12.
    EXPECT_EQ(inner.AssignThroughRef(Variant::Text("x")), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(n, 12);
    Bstr s;
    EXPECT_EQ(Variant::RefStr(&s).AssignThroughRef(Variant::I4(5)), S_OK);
    EXPECT_EQ(s.str(), u"5");
    VARIANT_BOOL b = 0;
    EXPECT_EQ(Variant::RefBool(&b).AssignThroughRef(Variant::I4(1)), S_OK);
    // The number 1 is stored as VARIANT_TRUE, which is -1, and not copied as 1.
    EXPECT_EQ(b, VARIANT_TRUE);
    Variant slot = Variant::I4(1);
    EXPECT_EQ(Variant::RefVariant(&slot).AssignThroughRef(Variant::Text("t")), S_OK);
    // A variant target takes over the new value with its type; the I4 it held before does not
    // force a conversion.
    EXPECT_EQ(slot.vt(), VT_BSTR);
    // A plain value cannot be written through.
    EXPECT_EQ(Variant::I4(1).AssignThroughRef(Variant::I4(2)), DISP_E_TYPEMISMATCH);

    // A cycle of by-reference variants ends as empty.
    Variant a, c;
    // a refers to c and c back to a, so following the references without a limit would never end.
    // The record lookup has to stop in the same way.
    a = Variant::RefVariant(&c);
    c = Variant::RefVariant(&a);
    EXPECT_TRUE(a.Value().IsEmpty());
    EXPECT_EQ(a.RecordData("X", 0), nullptr);
}

TEST(Variant, RecordPointersAreCheckedByTypeAndSize) {
    struct Block {
        std::int32_t a;
        std::int32_t b;
    } block{1, 2};
    Variant r = Variant::Record("Block", &block, sizeof block);
    EXPECT_EQ(r.RecordPtr<Block>("Block"), &block);
    EXPECT_EQ(r.RecordPtr<Block>("Other"), nullptr);
    // The block is 8 bytes long and 9 are asked for. A request beyond the recorded size gives
    // null, so a caller cannot read past the end of the record.
    EXPECT_EQ(r.RecordData("Block", sizeof block + 1), nullptr);
    // Through a VARIANT* slot, as linked controls pass it.
    Variant byRef = Variant::RefVariant(&r);
    EXPECT_EQ(byRef.RecordPtr<Block>("Block"), &block);
    // An absent record.
    EXPECT_EQ(Variant::Record("Block", nullptr, 8).RecordPtr<Block>("Block"), nullptr);
    EXPECT_EQ(Variant::I4(5).RecordPtr<Block>("Block"), nullptr);
    Variant copy = r;
    // Copying the variant copies the address and size, not the block, so both variants refer to
    // the same memory.
    EXPECT_EQ(copy.record().data, &block);
    EXPECT_EQ(copy.record().size, sizeof block);
}

}  // namespace
}  // namespace plat
