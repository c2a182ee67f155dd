// The code streams below are assembled by hand from the block format: each literal and
// dictionary code is written with the width that the format's growth rule gives at that point,
// and each expected output is what the dictionary rules make of it, worked out step by step in
// the comments. Nothing here encodes data.
#include "geodata/lzw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"

namespace {

using datakit::Bytes;

// Packs bits most significant first. Only a bit packer: the caller chooses every code and width.
class Bits {
public:
    // '0' and '1'; anything else (spaces) is skipped.
    Bits& Raw(std::string_view s) {
        for (char ch : s) {
            if (ch == '0' || ch == '1') bits_.push_back(ch == '1');
        }
        return *this;
    }
    Bits& Put(std::uint32_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;) bits_.push_back((value >> i) & 1u);
        return *this;
    }
    Bits& Lit(std::uint8_t c) { return Put(0, 1).Put(c, 8); }
    Bits& Lit(std::string_view s) {
        for (char c : s) Lit(static_cast<std::uint8_t>(c));
        return *this;
    }
    // Dictionary code `code` written with `width` value bits.
    Bits& Code(unsigned code, unsigned width) {
        EXPECT_GE(code, 256u);
        EXPECT_LT(code - 256u, 1u << width) << "code does not fit its width";
        return Put(1, 1).Put(code - 256u, width);
    }
    std::size_t size() const { return bits_.size(); }
    std::size_t PaddingBits() const { return (8 - bits_.size() % 8) % 8; }

    // The stream's bytes, the last one filled up with `pad`.
    Bytes Stream(bool pad = false) const {
        Bytes out((bits_.size() + 7) / 8, pad ? 0xFF : 0x00);
        for (std::size_t i = 0; i < bits_.size(); ++i) {
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (i % 8));
            if (bits_[i]) out[i / 8] |= mask;
            else out[i / 8] &= static_cast<std::uint8_t>(~mask);
        }
        return out;
    }
    Bytes Block(std::uint32_t n, bool pad = false) const {
        return datakit::ByteWriter().u32le(n).raw(Stream(pad)).take();
    }

private:
    std::vector<bool> bits_;
};

std::optional<Bytes> Decode(const Bytes& block, std::uint32_t bound = kLzwDecodedSizeLimit) {
    std::uint32_t size = 0xDEADBEEF;
    std::uint8_t* out = LzwDecode(block.data(), block.size(), &size, bound);
    if (out == nullptr) {
        EXPECT_EQ(size, 0u);
        return std::nullopt;
    }
    Bytes result(out, out + size);
    std::free(out);
    return result;
}

Bytes Str(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---------------------------------------------------------------------------------------------
// A short stream written out in hex.
//
//   code  width  bits         string  learnt (previous string + each prefix of this one)
//   'a'   -      0 01100001   a       -
//   'b'   1      0 01100010   b       256 ab
//   256   1      1 0          ab      257 ba, 258 bab
//   258   2      1 10         bab     259 abb, 260 abba, 261 abbab
//   261   3      1 101        abbab   262 baba .. 266 bababbab
//   'z'   4      0 01111010   z       267 abbabz
// 36 bits and four zero bits of padding: 30 98 AD A7 A0.
const Bytes kAbabBlock = {0x0D, 0x00, 0x00, 0x00, 0x30, 0x98, 0xAD, 0xA7, 0xA0};

TEST(LzwDecode, HandAssembledBlock) {
    EXPECT_EQ(Decode(kAbabBlock), Str("ababbababbabz"));
}

TEST(LzwDecode, BitPackerMatchesTheHandAssembledBlock) {
    Bits b;
    b.Lit('a').Lit('b').Code(256, 1).Code(258, 2).Code(261, 3).Lit('z');
    EXPECT_EQ(b.Block(13), kAbabBlock);
}

TEST(LzwDecode, LiteralsOnly) {
    struct Case {
        std::string text;
    };
    const Case cases[] = {
        {"a"},
        {"abc"},
        {std::string("\x00\xFF\x80\x7F\x00", 5)},
        {"aaaaaaaaaaaaaaaaaaaa"},  // repeated pairs: nothing more to learn after "aa"
        {"the quick brown fox jumps over the lazy dog"},
    };
    for (const Case& c : cases) {
        Bits b;
        b.Lit(c.text);
        EXPECT_EQ(Decode(b.Block(static_cast<std::uint32_t>(c.text.size()))), Str(c.text))
            << c.text;
    }
}

// ---------------------------------------------------------------------------------------------
// A run of 'a's: the dictionary learns a^2, a^3, ... in order, so a^k is code 254 + k, and
// using the longest string each time makes the next one the sum of the last two lengths.
//
//   code   string  entries before  width  learnt
//   'a'    a       0               1      -
//   'a'    a       0               1      a^2 (256)
//   256    a^2     1               1      a^3 (257)
//   257    a^3     2  (>= 2)       2      a^4, a^5 (258, 259)
//   259    a^5     4  (>= 4)       3      a^6 .. a^8 (260..262)
//   262    a^8     7               3      a^9 .. a^13 (263..267)
//   267    a^13    12 (>= 8)       4      a^14 .. a^21 (268..275)
//   275    a^21    20 (>= 16)      5      a^22 .. a^34 (276..288)
//   288    a^34    33 (>= 32)      6      a^35 .. a^55 (289..309)
//   309    a^55    54              6      a^56 .. a^89 (310..343)
//   343    a^89    88 (>= 64)      7      a^90 .. a^100 (344..354); a^101 would pass 100 bytes
//   354    a^100   99              7      nothing: a^101 would pass 100 bytes
//   'b'    b       99              7      nothing: a^100 b would pass 100 bytes
Bits RunOfA() {
    Bits b;
    b.Lit('a').Lit('a');
    b.Code(256, 1).Code(257, 2).Code(259, 3).Code(262, 3).Code(267, 4).Code(275, 5);
    b.Code(288, 6).Code(309, 6).Code(343, 7).Code(354, 7);
    b.Lit('b');
    return b;
}
const std::size_t kRunOfALength = 1 + 1 + 2 + 3 + 5 + 8 + 13 + 21 + 34 + 55 + 89 + 100;

TEST(LzwDecode, DictionaryCodesAsTheWidthGrows) {
    const Bits b = RunOfA();
    Bytes expected(kRunOfALength, 'a');
    expected.push_back('b');
    EXPECT_EQ(Decode(b.Block(static_cast<std::uint32_t>(expected.size()))), expected);
}

TEST(LzwDecode, StringsStopGrowingAtOneHundredBytes) {
    // Code 354 is a^100; had a^101 been learnt it would be 355. With 355 undefined the width
    // is still 7 after 99 entries, and 355 is the next free code: refused.
    Bits b = RunOfA();
    b.Code(355, 7);
    EXPECT_EQ(Decode(b.Block(static_cast<std::uint32_t>(kRunOfALength + 1))), std::nullopt);

    // a^100 itself is defined and yields exactly 100 bytes.
    Bits c = RunOfA();
    c.Code(354, 7);
    Bytes expected(kRunOfALength, 'a');
    expected.push_back('b');
    expected.insert(expected.end(), 100, 'a');
    EXPECT_EQ(Decode(c.Block(static_cast<std::uint32_t>(expected.size()))), expected);
}

// ---------------------------------------------------------------------------------------------
// Filling the dictionary. Literal i is byte (b * m) & 0xFF for b = i % 256 and the odd factor
// m = 2 * (i / 256) + 1: a block of 256 literals steps by m through all 256 values, and it and
// the step into the next block give the 256 pairs (x, x + m). So every pair of neighbouring
// literals differs from all others for 16 blocks, and literal i (i >= 1) teaches the new entry
// 255 + i = (literal i-1, literal i): literal 3,840 fills the last free entry 4,095, and from
// then on the least recently used entry is reused. Literals touch no dictionary entry, so the
// entries are in least-recently-used order of creation: 256 first.
std::uint8_t FillLiteral(std::size_t i) {
    const unsigned m = 2 * static_cast<unsigned>(i / 256) + 1;
    return static_cast<std::uint8_t>((i % 256) * m);
}

Bytes FillLiterals(Bits& b, std::size_t count) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        b.Lit(FillLiteral(i));
        out.push_back(FillLiteral(i));
    }
    return out;
}

TEST(LzwDecode, FillPatternHasDistinctPairs) {
    // The premise of the two tests below.
    std::vector<bool> seen(65536);
    for (std::size_t i = 1; i < 3842; ++i) {
        const unsigned pair = FillLiteral(i - 1) * 256u + FillLiteral(i);
        EXPECT_FALSE(seen[pair]) << i;
        seen[pair] = true;
    }
    EXPECT_EQ(FillLiteral(3839), 227);  // the last literal of block 14 (m = 29)
    EXPECT_EQ(FillLiteral(3840), 0);
    EXPECT_EQ(FillLiteral(3841), 31);  // block 15: m = 31
}

// A used entry becomes most recent, so older untouched ones are reused before it.
//   literals 0..3840    entries 256..4095 = (0,1), (1,2), ... ; full; width 12
//   256  (0,1)          256 becomes most recent. Learns 0+(0), 0+(0,1): 0 has no child 0, so
//                       the least recent entries 257 and then 258 are reused: 257 = (0,0),
//                       258 = (0,0,1)
//   258  (0,0,1)        learns (0,1)+prefixes: 259 = (0,1,0), 260 = (0,1,0,0), 261 = (0,1,0,0,1)
//   256  (0,1)          still itself: it was never the least recent
//   261  (0,1,0,0,1)
TEST(LzwDecode, RecentlyUsedEntriesOutliveOlderOnes) {
    Bits b;
    const Bytes literals = FillLiterals(b, 3841);
    b.Code(256, 12).Code(258, 12).Code(256, 12).Code(261, 12);
    const Bytes expected = Cat({literals, {0, 1}, {0, 0, 1}, {0, 1}, {0, 1, 0, 0, 1}});
    EXPECT_EQ(Decode(b.Block(static_cast<std::uint32_t>(expected.size()))), expected);
}

// Reuse of the least recently used leaf, step by step.
//   literals 0..3841    literal 3841 (31) learns (0,31) in the least recent entry 256
//   256  (0,31)         learns 31+(0) in 257 and 31+(0,31) in 258
//   258  (31,0,31)      257 and 258 become most recent; learns (0,31)+prefixes in 259..261:
//                       261 = (0,31,31,0,31)
//   261  (0,31,31,0,31) learns (31,0,31)+prefixes in 262..266: 266 = (31,0,31,0,31,31,0,31)
//   266  (31,0,31,0,31,31,0,31)
//   4095 (227,0)        the last entry learnt before the dictionary was full is untouched
// The last byte is padded with one bits: too few for the 13-bit code they announce.
TEST(LzwDecode, LeastRecentlyUsedLeavesAreReused) {
    Bits b;
    const Bytes literals = FillLiterals(b, 3842);
    b.Code(256, 12).Code(258, 12).Code(261, 12).Code(266, 12).Code(4095, 12);
    const Bytes expected = Cat({literals,
                                {0, 31},
                                {31, 0, 31},
                                {0, 31, 31, 0, 31},
                                {31, 0, 31, 0, 31, 31, 0, 31},
                                {227, 0}});
    ASSERT_GT(b.PaddingBits(), 0u);
    EXPECT_EQ(Decode(b.Block(static_cast<std::uint32_t>(expected.size()), /*pad=*/true)),
              expected);
}

// ---------------------------------------------------------------------------------------------
// Decoded size.

TEST(LzwDecode, BytesBeyondTheDecodedSizeAreDropped) {
    Bytes block = kAbabBlock;
    block[0] = 5;
    EXPECT_EQ(Decode(block), Str("ababb"));
    block[0] = 0;
    EXPECT_EQ(Decode(block), Bytes{});
}

TEST(LzwDecode, EmptyBlock) {
    const Bytes block = {0, 0, 0, 0};
    std::uint32_t size = 7;
    std::uint8_t* out = LzwDecode(block.data(), block.size(), &size);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(size, 0u);
    std::free(out);
}

TEST(LzwDecode, DecodedSizeBound) {
    Bits b;
    b.Lit("abc");
    EXPECT_EQ(Decode(b.Block(3), 3), Str("abc"));
    EXPECT_EQ(Decode(b.Block(3), 2), std::nullopt);  // the caller's bound

    // Never more than 16 MiB, whatever the caller allows: a stream of a^100 codes that yields
    // just over 16 MiB decodes to 16 MiB, and refuses to decode to one byte more.
    // After RunOfA, the first a^100 follows 'b' and learns b a^1 .. b a^99 (entries 355..453),
    // which takes the width to 8; each further a^100 follows a^100 and learns nothing.
    Bits big = RunOfA();
    big.Code(354, 7);
    std::uint64_t total = kRunOfALength + 1 + 100;
    while (total <= kLzwDecodedSizeLimit) {
        big.Code(354, 8);
        total += 100;
    }
    EXPECT_EQ(Decode(big.Block(kLzwDecodedSizeLimit + 1), UINT32_MAX), std::nullopt);
    const auto at_limit = Decode(big.Block(kLzwDecodedSizeLimit), UINT32_MAX);
    ASSERT_TRUE(at_limit.has_value());
    ASSERT_EQ(at_limit->size(), kLzwDecodedSizeLimit);
    EXPECT_EQ((*at_limit)[kRunOfALength], 'b');
    EXPECT_EQ(at_limit->back(), 'a');
}

TEST(LzwDecode, NullDecodedSizeIsAllowed) {
    std::uint8_t* out = LzwDecode(kAbabBlock.data(), kAbabBlock.size(), nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 13), "ababbababbabz");
    std::free(out);
}

// ---------------------------------------------------------------------------------------------
// Damaged blocks.

TEST(LzwDecode, RefusesDamagedBlocks) {
    struct Case {
        const char* what;
        Bytes block;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"one byte", {0x01}},
        {"three bytes", {0x01, 0x00, 0x00}},
        {"size but no stream", {0x01, 0x00, 0x00, 0x00}},
        {"first code names entry 256", Bits().Raw("1 0").Block(1)},
        // 'a' 'b' learn 256 only; 257 is the next free code (no special case for it).
        {"code equal to the next free code", Bits().Lit("ab").Raw("1 1").Block(4)},
        // After 'a' 'b' 256 the entries are 256..258; width 2 can name 259, which is not defined.
        {"code above the entries", Bits().Lit("ab").Code(256, 1).Raw("1 11").Block(7)},
        {"stream yields fewer than N bytes", Bits().Lit("abc").Block(4)},
        // Eight literals end on a byte boundary; a whole zero byte more is a literal cut off
        // after 8 of its 9 bits, not padding.
        {"code cut off by the end of the block", Bits().Lit("abcdefgh").Raw("0 0000000").Block(8)},
        {"bad code after N bytes", Bits().Lit("abc").Raw("1 11").Block(1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.block), std::nullopt) << c.what;
    }
    EXPECT_EQ(LzwDecode(nullptr, 10, nullptr), nullptr);
}

TEST(LzwDecode, EveryTruncationIsRefused) {
    for (const Bytes& full : {kAbabBlock, RunOfA().Block(static_cast<std::uint32_t>(kRunOfALength + 1))}) {
        ASSERT_TRUE(Decode(full).has_value());
        for (std::size_t len = 0; len < full.size(); ++len) {
            const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
            EXPECT_EQ(Decode(cut), std::nullopt) << len;
        }
    }
}

TEST(LzwDecode, PaddingEndsTheStream) {
    // Eight literals end on a byte boundary (no padding); one to seven more literals leave
    // 1 to 7 zero bits in the last byte.
    const std::string text = "abcdefghijklmno";
    for (std::size_t n = 8; n <= text.size(); ++n) {
        Bits b;
        b.Lit(text.substr(0, n));
        EXPECT_EQ(Decode(b.Block(static_cast<std::uint32_t>(n))), Str(text.substr(0, n))) << n;
    }
}

}  // namespace
