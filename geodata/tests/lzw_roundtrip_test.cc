// The decoder against the independent encoder of the fixture kit: whatever the encoder emits,
// in dictionary or literal-only mode, must decode to the bytes it was given.
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "datakit/lzw.h"
#include "geodata/lzw.h"

namespace {

// Builds repeatable byte inputs, encodes them with the fixture kit and checks that LzwDecode
// returns the same length and bytes. Each Case picks a kind, a size and the encoder mode, and the
// parameterised test passes the first two to Sample with a fixed seed, so a failing case repeats
// exactly. A kind that matches none of the compared names falls through to the word mix, so a
// misspelt one still yields data.
datakit::Bytes Sample(const std::string& kind, std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    datakit::Bytes out;
    out.reserve(n);
    if (kind == "random") {
        while (out.size() < n) out.push_back(static_cast<std::uint8_t>(rng()));
    } else if (kind == "four-letters") {
        while (out.size() < n) out.push_back(static_cast<std::uint8_t>("ACGT"[rng() % 4]));
    } else if (kind == "run") {
        out.assign(n, 0x5A);
    } else {  // words from a small vocabulary, like names and attribute tables in mesh blocks
        static const char* words[] = {"東京", "road ", "rail ", "area ", "0000", "\x01\x02\x03", "駅"};
        while (out.size() < n) {
            std::string w = words[rng() % 7];
            out.insert(out.end(), w.begin(), w.end());
        }
        // The last word may run past n; cutting it, even in mid-word, gives exactly n bytes.
        out.resize(n);
    }
    return out;
}

struct Case {
    const char* kind;
    std::size_t size;
    bool literalOnly;
};

class LzwRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(LzwRoundTrip, DecodesWhatTheEncoderWrote) {
    const Case& c = GetParam();
    datakit::Bytes input = Sample(c.kind, c.size, 7);
    datakit::Bytes block = datakit::lzwEncode(input, c.literalOnly);
    std::uint32_t decoded = 0;
    std::uint8_t* out = LzwDecode(block.data(), block.size(), &decoded);
    ASSERT_NE(out, nullptr);
    // Must hold before the comparison below, which reads input.size() bytes from out.
    ASSERT_EQ(decoded, input.size());
    EXPECT_TRUE(std::equal(input.begin(), input.end(), out));
    std::free(out);
}

// One byte has no pair to learn from; the run of 50000, at 100 bytes a string at most, needs at
// least 500 codes.
INSTANTIATE_TEST_SUITE_P(Inputs, LzwRoundTrip,
                         ::testing::Values(Case{"random", 1, false}, Case{"random", 4096, false},
                                           Case{"random", 4096, true},
                                           Case{"four-letters", 200 * 1024, false},
                                           Case{"run", 50000, false},
                                           Case{"words", 300 * 1024, false},
                                           Case{"words", 64 * 1024, true},
                                           Case{"random", 200 * 1024, false}));

}  // namespace
