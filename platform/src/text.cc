/*
 * Converts text between UTF-8, UTF-16 and CP932 through iconv, and cuts or copies CP932 text
 * without splitting a character. Plain conversions return nullopt when any part of the input
 * cannot be converted. Path conversions are stricter: they also check character by character that
 * the result converts back to the same text, since a changed character would name another file,
 * and they explain a refusal through `why`, which may be null. The converters are kept per thread,
 * so the functions share no changing state between threads.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace plat {
namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    // Throws when iconv does not know the pair, so the first conversion in a direction may throw.
    // The destructor does not run then, and the invalid descriptor is not closed.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `n` bytes; on failure returns false and sets `badOffset` to the offset of the
    // input that could not be converted.
    bool run(const char* in, std::size_t n, std::string& out, std::size_t& badOffset) {
        // Returns the descriptor to its initial state, so a conversion that failed halfway leaves
        // nothing behind for this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // A first guess, grown when it falls short. Ten half-width katakana are 10 bytes of CP932
        // but 30 of UTF-8: the buffer starts at 28, takes nine of them (27 bytes), then doubles to
        // 56 for the last.
        out.assign(n * 2 + 8, '\0');
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = n;
        std::size_t used = 0;
        for (;;) {
            // Worked out anew on each round, because resize() may have moved the buffer.
            char* dst = out.data() + used;
            std::size_t dstLeft = out.size() - used;
            const std::size_t r = iconv(cd_, srcLeft ? &src : nullptr, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            // A positive result counts characters that iconv converted irreversibly, and it passes
            // as success. A true return is therefore no promise that the text converts back to
            // itself.
            if (r != static_cast<std::size_t>(-1)) {
                if (srcLeft == 0) break;
                continue;
            }
            // iconv has moved `src` past what it converted and `used` counts the output so far, so
            // the next round goes on from there.
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // Both an invalid sequence and one cut off by the end of the input leave `src` at the
            // start of that sequence. `out` is not trimmed on this path and must not be used.
            badOffset = static_cast<std::size_t>(src - in);
            return false;
        }
        out.resize(used);
        return true;
    }

private:
    iconv_t cd_;
};

// The converter belongs to the calling thread; do not hand the reference to another one. The same
// holds for the five below.
Converter& utf8ToCp932() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}
Converter& cp932ToUtf8() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}
Converter& cp932ToUtf16() {
    // The byte order is spelled out to match Utf16Bytes and Utf16FromBytes, and to keep byte order
    // marks out of the text.
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}
Converter& utf16ToCp932() {
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}
Converter& utf16ToUtf8() {
    thread_local Converter c("UTF-8", "UTF-16LE");
    return c;
}
Converter& utf8ToUtf16() {
    thread_local Converter c("UTF-16LE", "UTF-8");
    return c;
}

// The UTF-16LE bytes of a text.
std::string Utf16Bytes(std::u16string_view utf16) {
    std::string bytes(utf16.size() * 2, '\0');
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        // Low byte first whatever the machine's own order: U+3042 becomes 42 30.
        bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    return bytes;
}

// The UTF-16 text of little-endian code units.
std::u16string Utf16FromBytes(std::string_view bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Without the unsigned casts a byte of 0x80 or more would be sign-extended and spoil the
        // other half of the unit.
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return out;
}

std::optional<std::string> convert(Converter& c, std::string_view in) {
    std::string out;
    std::size_t bad = 0;
    if (!c.run(in.data(), in.size(), out, bad)) return std::nullopt;
    return out;
}

// Decodes the UTF-8 sequence at `s[at]` for an error message; -1 when it is malformed.
long decodeUtf8At(std::string_view s, std::size_t at, std::size_t& len) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c0 = b(at);
    long cp;
    if (c0 < 0x80) {
        len = 1;
        return c0;
    } else if (c0 >= 0xC2 && c0 < 0xE0) {
        len = 2;
        cp = c0 & 0x1F;
    } else if (c0 >= 0xE0 && c0 < 0xF0) {
        len = 3;
        cp = c0 & 0x0F;
    } else if (c0 >= 0xF0 && c0 < 0xF5) {
        len = 4;
        cp = c0 & 0x07;
    } else {
        return -1;
    }
    if (at + len > s.size()) return -1;
    for (std::size_t i = 1; i < len; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b(at + i) & 0x3F);
    }
    return cp;
}

// A UTF-8 text for a message: "X" (U+XXXX), each character's code point in turn ("XY" (U+XXXX
// U+YYYY)), and "nothing" for the empty text (a character that a conversion drops).
std::string Quoted(std::string_view utf8) {
    if (utf8.empty()) return "nothing";
    std::string codes;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 0;
        const long cp = decodeUtf8At(utf8, i, len);
        char code[32];
        if (cp < 0) {
            std::snprintf(code, sizeof code, "byte %02X", static_cast<unsigned char>(utf8[i]));
            // Step over just the bad byte, so that whatever follows it is still shown.
            len = 1;
        } else {
            std::snprintf(code, sizeof code, "U+%04lX", cp);
        }
        codes += (codes.empty() ? "" : " ") + std::string(code);
        i += len;
    }
    return "\"" + std::string(utf8) + "\" (" + codes + ")";
}

// Why the UTF-8 character `ch` (code point cp) cannot be in a path of the kit; empty when it can.
// A "\" is refused when the path is the system's (it would be a name's character), and taken as
// the separator when the path is written the kit's way.
std::string PathCharacterRefusal(std::string_view ch, long cp, bool systemPath = true) {
    if (ch == "\\" && systemPath) return "\"\\\" in a name, which the kit's paths take as a separator";
    if (cp < 0x80) return {};
    std::string cp932;
    std::size_t bad = 0;
    if (!utf8ToCp932().run(ch.data(), ch.size(), cp932, bad)) return Quoted(ch) + " has no CP932 form";
    std::string back;
    if (!cp932ToUtf8().run(cp932.data(), cp932.size(), back, bad)) return Quoted(ch) + " has no CP932 form";
    // The round trip is the real test. U+301C (wave dash), for one, can convert to the CP932 code
    // that comes back as U+FF5E, a different name.
    if (back == ch) return {};
    return Quoted(ch) + " would become " + Quoted(back) +
           " in CP932 (the code page of the kit's paths), another name";
}

// Why the UTF-8 path `utf8` cannot cross to CP932 as itself, character by character (see
// PathCharacterRefusal); empty when it can. `ascii` tells whether every character is ASCII.
std::string PathRefusal(std::string_view utf8, bool systemPath, bool& ascii) {
    ascii = true;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = 0;
        const long cp = decodeUtf8At(utf8, i, len);
        if (cp < 0) return "malformed UTF-8 at byte " + std::to_string(i);
        std::string refusal = PathCharacterRefusal(utf8.substr(i, len), cp, systemPath);
        if (!refusal.empty()) return refusal;
        ascii = ascii && cp < 0x80;
        i += len;
    }
    return {};
}

}  // namespace

// For a path as the system gives it, where a backslash is part of a name and is refused.
std::optional<std::string> Utf8PathToCp932(std::string_view utf8, std::string* why) {
    bool ascii = true;
    if (std::string refusal = PathRefusal(utf8, true, ascii); !refusal.empty()) {
        if (why) *why = std::move(refusal);
        return std::nullopt;
    }
    if (ascii) return std::string(utf8);  // ASCII is its own CP932
    std::optional<std::string> out = Utf8ToCp932(utf8);
    if (!out && why) *why = "it has no CP932 form";
    return out;
}

// For a path written the kit's way, where a backslash is accepted as the separator.
std::optional<std::string> Utf16PathToCp932(std::u16string_view utf16, std::string* why) {
    std::string utf8;
    std::size_t bad = 0;
    const std::string bytes = Utf16Bytes(utf16);
    if (!utf16ToUtf8().run(bytes.data(), bytes.size(), utf8, bad)) {
        // The offset counts bytes and a code unit has two: byte 6 is unit 3.
        if (why) *why = "a lone surrogate at character " + std::to_string(bad / 2);
        return std::nullopt;
    }
    bool ascii = true;
    if (std::string refusal = PathRefusal(utf8, false, ascii); !refusal.empty()) {
        if (why) *why = std::move(refusal);
        return std::nullopt;
    }
    std::optional<std::string> out = Utf8ToCp932(utf8);
    if (!out && why) *why = "it has no CP932 form";
    return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    auto bytes = convert(utf8ToUtf16(), utf8);
    if (!bytes) return std::nullopt;
    return Utf16FromBytes(*bytes);
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16) {
    return convert(utf16ToUtf8(), Utf16Bytes(utf16));
}

// Goes through the path one CP932 character at a time, to report the offset of the first one that
// fails. A lead byte at the very end counts as a single byte and is left to the conversion to
// refuse.
std::optional<std::string> Cp932PathToUtf8(std::string_view cp932, std::string* why) {
    for (std::size_t i = 0; i < cp932.size();) {
        const std::size_t len =
            IsCp932LeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2 : 1;
        const std::string_view ch = cp932.substr(i, len);
        const std::optional<std::string> utf8 = Cp932ToUtf8(ch);
        if (!utf8) {
            char what[64];
            std::snprintf(what, sizeof what, "byte %zu is not CP932", i);
            if (why) *why = what;
            return std::nullopt;
        }
        // CP932 has characters with more than one code: 8754 and FA4A are both U+2160, which can
        // convert back to only one of them. The other would return as different bytes, so it is
        // refused. A failed conversion back compares unequal too.
        if (Utf8ToCp932(*utf8) != ch) {
            char what[64];
            std::snprintf(what, sizeof what, " (CP932 %02X%02X) at byte %zu", static_cast<unsigned char>(ch[0]),
                          static_cast<unsigned char>(ch[len - 1]), i);
            if (why)
                *why = Quoted(*utf8) + what +
                       " is one of two CP932 codes of that character, and would come back as the other";
            return std::nullopt;
        }
        i += len;
    }
    std::optional<std::string> out = Cp932ToUtf8(cp932);
    if (!out && why) *why = "it is not CP932";
    return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
    return convert(utf8ToCp932(), utf8);
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
    return convert(cp932ToUtf8(), cp932);
}

std::optional<std::u16string> Cp932ToUtf16(std::string_view cp932) {
    auto bytes = convert(cp932ToUtf16(), cp932);
    if (!bytes) return std::nullopt;
    return Utf16FromBytes(*bytes);
}

std::optional<std::string> Utf16ToCp932(std::u16string_view utf16) {
    return convert(utf16ToCp932(), Utf16Bytes(utf16));
}

// Like Utf8ToCp932, but for text that is expected to convert: a failure throws
// std::invalid_argument that names the character and its offset.
std::string Sjis(std::string_view utf8) {
    std::string out;
    std::size_t bad = 0;
    if (utf8ToCp932().run(utf8.data(), utf8.size(), out, bad)) return out;
    std::size_t len = 0;
    const long cp = bad < utf8.size() ? decodeUtf8At(utf8, bad, len) : -1;
    char what[160];
    if (cp < 0) {
        std::snprintf(what, sizeof what, "Sjis: malformed UTF-8 at byte %zu", bad);
    } else {
        std::snprintf(what, sizeof what, "Sjis: U+%04lX \"%.*s\" at byte %zu has no CP932 form", cp,
                      static_cast<int>(len), utf8.data() + bad, bad);
    }
    throw std::invalid_argument(what);
}

// The gap from 0xA0 to 0xDF between the two ranges holds no lead bytes; the half-width katakana
// there are single bytes.
bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Finds the longest prefix of whole characters within `maxBytes`. It must walk from the start,
// since a trail byte can look like ASCII or like a lead byte. For 41 83 5C and a limit of 2 it
// returns 1, because the two-byte character would end at 3.
std::size_t Cp932CutLength(std::string_view s, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n =
            IsCp932LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
        if (i + n > maxBytes) break;
        i += n;
    }
    return i;
}

// Truncates to fit and always terminates, unless there is no room or no buffer at all. Returns the
// bytes copied without the terminator.
std::size_t Cp932Copy(char* dst, std::size_t dstSize, std::string_view src) {
    if (dstSize == 0 || dst == nullptr) return 0;
    const std::size_t n = Cp932CutLength(src, dstSize - 1);
    // memmove allows `src` to overlap `dst`; an empty `src` may have a null pointer, so the call
    // is skipped for it.
    if (n) std::memmove(dst, src.data(), n);
    dst[n] = '\0';
    return n;
}

}  // namespace plat
