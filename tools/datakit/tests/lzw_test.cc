#include "datakit/lzw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using datakit::Bytes;
using datakit::lzwEncode;
using Codes = std::vector<std::uint16_t>;

// A plain model of the decoder's dictionary, kept apart from the encoder's own: entries in a
// vector, children in a map keyed by (parent, byte), the recency order in a std::list whose
// front is the most recent entry. Each rule below is one step of the decoding algorithm.
class ReferenceDictionary {
public:
    ReferenceDictionary() : parent_(4096, -1), byte_(4096, 0), text_(4096), where_(4096) {
        for (int i = 0; i < 256; ++i) {
            byte_[i] = static_cast<std::uint8_t>(i);
            text_[i] = std::string(1, static_cast<char>(i));
        }
    }

    // Before each code: one width step when next - 256 has reached the threshold.
    int beginCode() {
        if (next_ - 256 >= threshold_) {
            threshold_ *= 2;
            ++width_;
        }
        maxWidth = std::max(maxWidth, width_);
        return width_;
    }
    int next() const { return next_; }

    // The string of a code, walking up to its root.
    std::string stringOf(int code) const {
        std::string s;
        for (int e = code; e >= 0; e = e >= 256 ? parent_[e] : -1) s.push_back(static_cast<char>(byte_[e]));
        std::reverse(s.begin(), s.end());
        return s;
    }

    // The longest entry in use, among those whose value fits `width` bits, that is a prefix of
    // `rest`: a brute-force search over every entry (strings cached when entries are made).
    int longestMatch(std::string_view rest, int width) const {
        int best = static_cast<std::uint8_t>(rest[0]);
        std::size_t bestLength = 1;
        const int limit = std::min(next_, 256 + (1 << width));
        for (int e = 256; e < limit; ++e) {
            const std::string& t = text_[e];
            if (t.size() > bestLength && rest.substr(0, t.size()) == t) {
                best = e;
                bestLength = t.size();
            }
        }
        return best;
    }

    // Steps 5 and 7 for a code that has just been read; returns its string.
    std::string apply(int code) {
        const std::string s = stringOf(code);
        std::vector<int> path;
        for (int e = code; e >= 256; e = parent_[e]) path.push_back(e);
        for (int e : path) {  // the code's own entry first, then each ancestor
            lru_.erase(where_[e]);
            lru_.push_front(e);
            where_[e] = lru_.begin();
        }
        if (prev_ >= 0) extend(s);
        prev_ = code;
        prevLength_ = s.size();
        maxLength = std::max(maxLength, s.size());
        return s;
    }

    int reuses = 0;
    int capStops = 0;
    int maxWidth = 0;
    std::size_t maxLength = 0;

private:
    void extend(const std::string& s) {
        int p = prev_;
        std::size_t length = prevLength_;
        for (char ch : s) {
            const auto c = static_cast<std::uint8_t>(ch);
            length += 1;
            if (length > 100) {
                ++capStops;
                return;
            }
            auto found = children_.find({p, c});
            if (found != children_.end()) {
                p = found->second;
                continue;
            }
            int e;
            if (next_ < 4096) {
                e = next_++;
            } else {
                e = lru_.back();
                if (e == p) return;
                ++reuses;
                lru_.erase(where_[e]);
                children_.erase({parent_[e], byte_[e]});
            }
            parent_[e] = p;
            byte_[e] = c;
            text_[e] = text_[p] + static_cast<char>(c);
            children_[{p, c}] = e;
            if (p < 256) {
                lru_.push_front(e);
                where_[e] = lru_.begin();
            } else {
                where_[e] = lru_.insert(std::next(where_[p]), e);  // just behind p
            }
            p = e;
        }
    }

    std::vector<int> parent_;
    std::vector<std::uint8_t> byte_;
    std::vector<std::string> text_;
    std::map<std::pair<int, int>, int> children_;
    std::list<int> lru_;
    std::vector<std::list<int>::iterator> where_;
    int next_ = 256;
    int width_ = 1;
    int threshold_ = 2;
    int prev_ = -1;
    std::size_t prevLength_ = 0;
};

struct Decoded {
    Bytes data;
    Codes codes;
    int paddingBits = 0;
    bool paddingZero = true;
    ReferenceDictionary dict;
};

// Reads a block by the decoding rules. Fails the test on any code that is not yet defined.
Decoded referenceDecode(const Bytes& block) {
    Decoded d;
    EXPECT_GE(block.size(), 4u);
    if (block.size() < 4) return d;
    const std::uint32_t n = block[0] | (block[1] << 8) | (block[2] << 16) | (std::uint32_t(block[3]) << 24);
    const std::size_t totalBits = (block.size() - 4) * 8;
    std::size_t bit = 0;
    auto read = [&](int count) {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i, ++bit)
            v = (v << 1) | ((block[4 + bit / 8] >> (7 - bit % 8)) & 1u);
        return v;
    };
    while (bit < totalBits) {
        const int width = d.dict.beginCode();
        // Every entry in use can be named at the current width.
        EXPECT_LE(d.dict.next() - 256, 1 << width);
        const std::size_t left = totalBits - bit;
        const bool flag = (block[4 + bit / 8] >> (7 - bit % 8)) & 1u;
        if (left < 1u + (flag ? width : 8)) {  // trailing padding shorter than a code
            d.paddingBits = static_cast<int>(left);
            d.paddingZero = read(static_cast<int>(left)) == 0;
            break;
        }
        read(1);
        int code = flag ? 256 + static_cast<int>(read(width)) : static_cast<int>(read(8));
        if (code >= d.dict.next()) {
            ADD_FAILURE() << "code " << code << " not yet defined (next " << d.dict.next() << ")";
            return d;
        }
        d.codes.push_back(static_cast<std::uint16_t>(code));
        for (char c : d.dict.apply(code)) d.data.push_back(static_cast<std::uint8_t>(c));
    }
    EXPECT_GE(d.data.size(), n);
    d.data.resize(std::min<std::size_t>(d.data.size(), n));
    return d;
}

// The greedy code sequence by the reference dictionary: at each step the longest entry that
// matches and whose value fits the width.
Codes referenceCodes(const Bytes& input) {
    ReferenceDictionary dict;
    const std::string text(input.begin(), input.end());
    Codes codes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const int width = dict.beginCode();
        const int code = dict.longestMatch(std::string_view(text).substr(pos), width);
        codes.push_back(static_cast<std::uint16_t>(code));
        pos += dict.apply(code).size();
    }
    return codes;
}

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes randomBytes(std::size_t n, int alphabet, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>('a' + pick(rng));
    return b;
}

Bytes randomFullBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

// Words drawn at random from a small vocabulary: text-like data with long repeats.
Bytes wordSoup(std::size_t n, std::uint32_t seed) {
    static const char* words[] = {"mesh ", "road ", "link ", "node ", "tokyo ", "osaka ", "\x90\x56\x8F\x68 ",
                                  "0x1F ", "section ", "base "};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        std::string_view w = words[rng() % std::size(words)];
        b.insert(b.end(), w.begin(), w.end());
    }
    b.resize(n);
    return b;
}

// Encodes, decodes with the reference rules, and checks the round trip, the code list and the
// padding. Returns the decoder's dictionary for further checks.
ReferenceDictionary roundTrip(const Bytes& input, bool literalOnly = false) {
    Codes codes;
    const Bytes block = lzwEncode(input, literalOnly, &codes);
    Decoded d = referenceDecode(block);
    EXPECT_EQ(d.data, input);
    EXPECT_EQ(d.codes, codes) << "the bit stream does not carry the codes the encoder reports";
    EXPECT_LT(d.paddingBits, 8);
    EXPECT_TRUE(d.paddingZero);
    return d.dict;
}

TEST(LzwEncode, LiteralOnlyBitLayout) {
    struct Case {
        const char* name;
        Bytes input;
        Bytes want;
    };
    const Case cases[] = {
        {"empty", {}, {0, 0, 0, 0}},
        // 0 01000001, then 7 zero bits of padding
        {"A", bytesOf("A"), {1, 0, 0, 0, 0x20, 0x80}},
        // 0 01000001 0 01000010: 00100000 10010000 10|000000
        {"AB", bytesOf("AB"), {2, 0, 0, 0, 0x20, 0x90, 0x80}},
        // 0 11111111 0 00000000: 01111111 10000000 00|000000
        {"FF 00", {0xFF, 0x00}, {2, 0, 0, 0, 0x7F, 0x80, 0x00}},
        // "AA" stays two literals even though the second could follow the first
        {"AA", bytesOf("AA"), {2, 0, 0, 0, 0x20, 0x90, 0x40}},
    };
    for (const auto& c : cases) {
        Codes codes;
        EXPECT_EQ(lzwEncode(c.input, true, &codes), c.want) << c.name;
        EXPECT_EQ(codes, Codes(c.input.begin(), c.input.end())) << c.name;
    }
}

TEST(LzwEncode, DictionaryCodesBitLayout) {
    // "ABAB": literal A, literal B (adds 256 = "AB"), then 256 with width 1 (value 0): "1 0".
    //   001000001 001000010 10 -> 00100000 10010000 10|100000
    // "ABABAB": the third code adds 257 "BA" and 258 "BAB"; before the fourth code 3 entries are
    // in use, so the width grows to 2 and 256 is sent as "1 00".
    //   ... 10 100 -> 00100000 10010000 1010100|0
    // "ABC": three literals; the dictionary gains "AB" and "BC" but none is used.
    //   001000001 001000010 001000011 -> 00100000 10010000 10001000 011|00000
    struct Case {
        const char* input;
        Codes codes;
        Bytes want;
    };
    const Case cases[] = {
        {"ABAB", {65, 66, 256}, {4, 0, 0, 0, 0x20, 0x90, 0xA0}},
        {"ABABAB", {65, 66, 256, 256}, {6, 0, 0, 0, 0x20, 0x90, 0xA8}},
        {"ABC", {65, 66, 67}, {3, 0, 0, 0, 0x20, 0x90, 0x88, 0x60}},
    };
    for (const auto& c : cases) {
        Codes codes;
        EXPECT_EQ(lzwEncode(bytesOf(c.input), false, &codes), c.want) << c.input;
        EXPECT_EQ(codes, c.codes) << c.input;
    }
}

TEST(LzwEncode, GreedyCodesMatchTheReferenceDictionary) {
    struct Case {
        const char* name;
        Bytes input;
        bool reusesEntries;
    };
    const Case cases[] = {
        {"single byte", bytesOf("x"), false},
        {"two-letter text", randomBytes(3000, 2, 1), false},
        {"four-letter text", randomBytes(16000, 4, 2), true},
        {"random bytes", randomFullBytes(12000, 3), true},
        {"word soup", wordSoup(20000, 4), true},
        {"long run", Bytes(3000, 'z'), false},
        {"run then text", [] {
             Bytes b(700, 0);
             Bytes t = wordSoup(5000, 5);
             b.insert(b.end(), t.begin(), t.end());
             return b;
         }(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Codes codes;
        lzwEncode(c.input, false, &codes);
        EXPECT_EQ(codes, referenceCodes(c.input));
        ReferenceDictionary dict = roundTrip(c.input);
        if (c.reusesEntries) {
            EXPECT_GT(dict.reuses, 0);
        }
    }
}

TEST(LzwEncode, LargeInputsReuseLeastRecentEntries) {
    // 200 KiB fills the 3,840 dictionary entries many times over.
    struct Case {
        const char* name;
        Bytes input;
    };
    const Case cases[] = {
        {"random bytes", randomFullBytes(200 * 1024, 11)},
        {"four letters", randomBytes(200 * 1024, 4, 12)},
        {"word soup", wordSoup(200 * 1024, 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReferenceDictionary dict = roundTrip(c.input);
        EXPECT_GT(dict.reuses, 1000);
        EXPECT_EQ(dict.maxWidth, 12);
    }
}

TEST(LzwEncode, LongRunsStopAtHundredByteStrings) {
    for (std::size_t n : {99u, 100u, 101u, 250u, 5000u, 100000u}) {
        SCOPED_TRACE(n);
        const Bytes input(n, 'q');
        ReferenceDictionary dict = roundTrip(input);
        EXPECT_LE(dict.maxLength, 100u);
        if (n >= 5000) {
            EXPECT_GT(dict.capStops, 0);
            EXPECT_EQ(dict.maxLength, 100u);
        }
    }
    // A run compresses far below its literal form.
    EXPECT_LT(lzwEncode(Bytes(100000, 'q')).size(), 100000u / 20);
}

TEST(LzwEncode, LiteralOnlyRoundTripsAndHasNineBitsPerByte) {
    for (std::size_t n : {1u, 7u, 8u, 9u, 1000u, 50000u}) {
        SCOPED_TRACE(n);
        const Bytes input = randomFullBytes(n, static_cast<std::uint32_t>(n));
        const Bytes block = lzwEncode(input, true);
        EXPECT_EQ(block.size(), 4 + (9 * n + 7) / 8);
        EXPECT_EQ(block[0] | (block[1] << 8) | (block[2] << 16) | (block[3] << 24), static_cast<int>(n));
        roundTrip(input, true);
    }
}

TEST(LzwEncode, DictionaryModeBeatsLiteralsOnRepetitiveData) {
    const Bytes input = wordSoup(64 * 1024, 21);
    EXPECT_LT(lzwEncode(input).size() * 2, lzwEncode(input, true).size());
}

}  // namespace
