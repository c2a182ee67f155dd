// The property bag's text form and the property exchange.
#include "platform/propbag.h"

#include <charconv>
#include <unordered_set>
#include <limits>

#include "platform/text.h"
#include "platform/variant.h"

namespace PLAT_VISIBLE plat {

namespace {

constexpr std::string_view kMagic = "OVPROPS";
constexpr std::int64_t kMaxFontSizeCy = 16384LL * 10000;  // far beyond any usable font

// ---- Base64 -------------------------------------------------------------------------------

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns each three bytes into four characters of six bits and pads the last group with '='. The
// single byte 0x41 gives v = 0x410000, whose top two sextets are both 16, so the text is "QQ==".
std::string Base64Encode(const std::vector<std::uint8_t>& in) {
    std::string out;
    // The exact final length: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (std::size_t rest = in.size() - i) {
        std::uint32_t v = std::uint32_t{in[i]} << 16;
        if (rest == 2) v |= std::uint32_t{in[i + 1]} << 8;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        // Two left-over bytes fill three characters and one '='; a single byte fills two
        // characters and two '='.
        out += rest == 2 ? kB64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Gives -1 for anything outside the alphabet, '=' included, which is how Base64Decode rejects
// padding in the wrong place.
int B64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict: length a multiple of 4, padding only at the end, unused bits zero.
bool Base64Decode(std::string_view in, std::vector<std::uint8_t>& out) {
    if (in.size() % 4 != 0) return false;
    // Refuses oversized input before memory is reserved. Padding can make this estimate up to two
    // bytes too high, hence the + 2; the exact size is checked at the end.
    if (in.size() / 4 * 3 > PropertyBag::kMaxPicture + 2) return false;
    out.clear();
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        bool last = i + 4 == in.size();
        int a = B64Value(in[i]), b = B64Value(in[i + 1]);
        if (a < 0 || b < 0) return false;
        int pad = 0;
        int c = 0, d = 0;
        // Only the last group may be padded. In "A=B=" the '=' at the second place still reaches
        // B64Value and fails.
        if (last && in[i + 3] == '=') {
            pad = in[i + 2] == '=' ? 2 : 1;
        }
        if (pad < 2) {
            c = B64Value(in[i + 2]);
            if (c < 0) return false;
        }
        if (pad < 1) {
            d = B64Value(in[i + 3]);
            if (d < 0) return false;
        }
        std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(d);
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
        // Bits that belong to no output byte must be zero, so each byte sequence has a single
        // accepted spelling. "QQ==" gives v = 0x410000 and passes; "QR==" gives 0x411000 and is
        // refused, though both start with the byte 0x41.
        if ((pad == 2 && (v & 0xFFFF)) || (pad == 1 && (v & 0xFF))) return false;
    }
    return out.size() <= PropertyBag::kMaxPicture;
}

// ---- Text values --------------------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    // Read as unsigned, so bytes from 0x80 up, which occur in code page 932 text, are copied as
    // they are and not taken for negative values below 0x20.
    for (unsigned char c : s) {
        switch (c) {
            // Escaping goes byte by byte, even inside a double-byte character. The pair 0x95 0x5C
            // is written with its second byte doubled, and ReadQuoted halves it again before the
            // text is converted.
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                // Other control bytes become \x and two hex digits, so byte 0x01 is written as
                // \x01. With the line-end escapes above, this keeps an entry on one line.
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view& s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
}

// Reads a quoted text from the front of s; false when it is malformed.
bool ReadQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    // From here s is consumed as it is read, also when the function then fails, so after a false
    // result the caller must drop the line and not read on.
    s.remove_prefix(1);
    out.clear();
    while (true) {
        if (s.empty()) return false;
        char c = s.front();
        s.remove_prefix(1);
        // The closing quote is consumed and whatever follows stays in s for the caller to read.
        if (c == '"') break;
        if (c != '\\') {
            // Raw control bytes do not occur in the written form.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
            out += c;
        } else {
            if (s.empty()) return false;
            char e = s.front();
            s.remove_prefix(1);
            switch (e) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'r': out += '\r'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'x': {
                    if (s.size() < 2) return false;
                    int hi = detail::HexDigit(s[0]), lo = detail::HexDigit(s[1]);
                    // Two valid hex digits are needed, and \x00 is refused because a bag text may
                    // not hold a null character, as CanHoldText also demands.
                    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
                    out += static_cast<char>(hi * 16 + lo);
                    s.remove_prefix(2);
                    break;
                }
                default: return false;
            }
        }
        // Checked after every decoded character, so a long text stops as soon as it passes the
        // limit. The limit counts decoded bytes, not the escaped length.
        if (out.size() > PropertyBag::kMaxString) return false;
    }
    // The decoded bytes must also convert from code page 932, otherwise the whole entry counts as
    // damaged.
    return Cp932ToUtf16(out).has_value();
}

// Reads the token up to the next blank and accepts it only within lo to hi. On failure both s and
// out are left unchanged.
template <class T>
bool ReadInt(std::string_view& s, T& out, T lo, T hi) {
    std::size_t n = 0;
    while (n < s.size() && !IsBlank(s[n])) ++n;
    std::string_view tok = s.substr(0, n);
    if (tok.empty()) return false;
    // Decimal only: an optional minus and digits.
    std::size_t start = tok.front() == '-' ? 1 : 0;
    // A lone minus has no digits.
    if (start == tok.size()) return false;
    for (std::size_t i = start; i < tok.size(); ++i)
        if (tok[i] < '0' || tok[i] > '9') return false;
    long long v = 0;
    auto r = std::from_chars(tok.data(), tok.data() + tok.size(), v);
    // The characters were checked above, so what can still fail here is a number too large for
    // long long.
    if (r.ec != std::errc() || r.ptr != tok.data() + tok.size()) return false;
    // Compared in the wide type before narrowing. A font weight of 70000 is refused here, while a
    // cast to 16 bits first would turn it into 4464 and hide the real value.
    if (v < static_cast<long long>(lo) || v > static_cast<long long>(hi)) return false;
    out = static_cast<T>(v);
    s.remove_prefix(n);
    return true;
}

bool ValidString(const std::string& s) { return PropertyBag::CanHoldText(s); }

// The number limits match those ParseLine applies to an F line, so a size, weight or charset
// accepted by Set is in range when read back. Change both together.
bool ValidFont(const FontDesc& f) {
    return ValidString(f.face) && f.sizeCy >= 0 && f.sizeCy <= kMaxFontSizeCy && f.weight >= 0 &&
           f.weight <= 1000 && f.charset >= 0 && f.charset <= 255;
}

// One entry line without its line end; false when damaged.
bool ParseLine(std::string_view line, PropEntry& e) {
    // A line is a one-letter type, a blank, the key, a blank and the value, such as: L Width 120.
    // Extra blanks between the parts are allowed.
    if (line.size() < 2 || !IsBlank(line[1])) return false;
    char type = line[0];
    line.remove_prefix(1);
    SkipBlanks(line);
    std::size_t n = 0;
    while (n < line.size() && !IsBlank(line[n])) ++n;
    e.key = std::string(line.substr(0, n));
    if (!PropertyBag::ValidKey(e.key)) return false;
    line.remove_prefix(n);
    // A key with nothing after it is damaged, whatever its type. Even an empty text must be
    // written as a pair of quotes.
    if (line.empty() || !IsBlank(line.front())) return false;
    SkipBlanks(line);
    switch (type) {
        case 'B': {
            std::int32_t v = 0;
            if (!ReadInt(line, v, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max()))
                return false;
            // Any non-zero number reads as true, although Serialize writes only 1 or 0.
            e.value = v != 0;
            break;
        }
        case 'L': {
            std::int32_t v = 0;
            if (!ReadInt(line, v, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max()))
                return false;
            e.value = v;
            break;
        }
        case 'S': {
            std::string s;
            if (!ReadQuoted(line, s)) return false;
            e.value = std::move(s);
            break;
        }
        case 'F': {
            FontDesc f;
            bool ok = ReadQuoted(line, f.face);
            // Reads one blank-separated number. Once ok is false the remaining calls do nothing,
            // so a single test after the last field covers them all.
            auto field = [&](auto& v, auto lo, auto hi) {
                if (!ok) return;
                if (line.empty() || !IsBlank(line.front())) {
                    ok = false;
                    return;
                }
                SkipBlanks(line);
                ok = ReadInt(line, v, lo, hi);
            };
            // The order of the fields must match Serialize. In F Font "Arial" 90000 400 0 0 0 0
            // the size is 90000, the weight 400 and the charset 0, followed by the three flags.
            field(f.sizeCy, std::int64_t{0}, kMaxFontSizeCy);
            field(f.weight, std::int16_t{0}, std::int16_t{1000});
            field(f.charset, std::int16_t{0}, std::int16_t{255});
            // The flags are read as int within 0 to 1, so a 2 makes the line damaged and is not
            // taken for true.
            int italic = 0, underline = 0, strike = 0;
            field(italic, 0, 1);
            field(underline, 0, 1);
            field(strike, 0, 1);
            if (!ok) return false;
            f.italic = italic;
            f.underline = underline;
            f.strikethrough = strike;
            e.value = std::move(f);
            break;
        }
        case 'P': {
            std::size_t m = 0;
            while (m < line.size() && !IsBlank(line[m])) ++m;
            std::string_view tok = line.substr(0, m);
            PictureData p;
            // A dash stands for an empty picture, because an empty value would leave no token to
            // read. Anything else has to be valid Base64.
            if (tok != "-" && (tok.empty() || !Base64Decode(tok, p.bytes))) return false;
            line.remove_prefix(m);
            e.value = std::move(p);
            break;
        }
        default: return false;
    }
    SkipBlanks(line);
    // Trailing blanks are accepted, but any other left-over text makes the line damaged.
    return line.empty();
}

}  // namespace

bool PropertyBag::CanHoldText(std::string_view text) {
    // The limit is in bytes, not characters.
    return text.size() <= kMaxString && text.find('\0') == std::string_view::npos;
}

bool PropertyBag::ValidKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKey) return false;
    // Printable ASCII without the space. The text form ends a key at the first blank and writes it
    // unquoted, so a blank or control character in a key would break the line apart.
    for (unsigned char c : key)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

// The first line decides whether the text is read at all; after it, a bad line costs only itself
// and is counted. The report may be null, and one that is passed in is reset first.
PropertyBag PropertyBag::Parse(std::string_view text, BagReadReport* report) {
    BagReadReport local;
    BagReadReport& r = report ? *report : local;
    r = BagReadReport{};
    PropertyBag bag;
    if (text.size() > kMaxText) {
        r.status = BagReadReport::Status::TooLarge;
        return bag;
    }
    std::size_t lineNo = 0;
    bool header = false;
    std::unordered_set<std::string> seen;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // The last line may lack its line end: find then gives npos, substr takes the rest and the
        // whole text is consumed, which ends the loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Accepts Windows line ends as well.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++lineNo;
        if (!header) {
            // "OVPROPS <version>"
            if (line.substr(0, kMagic.size()) != kMagic) {
                r.status = BagReadReport::Status::NotABag;
                return bag;
            }
            std::string_view rest = line.substr(kMagic.size());
            // A blank must follow the magic word, so "OVPROPS2 1" is not taken for a bag.
            if (rest.empty() || !IsBlank(rest.front())) {
                r.status = BagReadReport::Status::NotABag;
                return bag;
            }
            SkipBlanks(rest);
            int version = 0;
            if (!ReadInt(rest, version, 1, 1 << 30)) {
                r.status = BagReadReport::Status::NotABag;
                return bag;
            }
            SkipBlanks(rest);
            if (!rest.empty()) {
                r.status = BagReadReport::Status::NotABag;
                return bag;
            }
            // Older versions are read like the current one. A newer one is refused before any
            // entry is read, and the bag comes back empty with its own status.
            if (version > kFormatVersion) {
                r.status = BagReadReport::Status::NewerFormat;
                return bag;
            }
            header = true;
            continue;
        }
        std::string_view probe = line;
        SkipBlanks(probe);
        // Blank lines and lines starting with '#' are passed over without counting as skipped, but
        // they still advance lineNo.
        if (probe.empty() || probe.front() == '#') continue;
        PropEntry e;
        // The key is noted last, so a damaged line does not claim it: after a broken L Width x, a
        // later L Width 5 is still kept. Of two good lines with the same key the first wins and
        // the second counts as skipped.
        bool ok = ParseLine(line, e) && bag.entries_.size() < kMaxEntries && seen.insert(e.key).second;
        if (!ok) {
            if (r.skippedLines++ == 0) r.firstSkippedLine = lineNo;
            continue;
        }
        bag.entries_.push_back(std::move(e));
    }
    // Reached without a header only when the text was empty.
    if (!header) r.status = BagReadReport::Status::NotABag;
    return bag;
}

std::string PropertyBag::Serialize() const {
    std::string out = std::string(kMagic) + " " + std::to_string(kFormatVersion) + "\n";
    for (const PropEntry& e : entries_) {
        // std::visit picks the overload for the type held in the entry. Each writes the type
        // letter ParseLine expects, so a new kind of value needs a change in both places.
        struct Writer {
            std::string& out;
            const std::string& key;
            void Head(char t) {
                out += t;
                out += ' ';
                out += key;
                out += ' ';
            }
            void operator()(bool v) {
                Head('B');
                out += v ? '1' : '0';
            }
            void operator()(std::int32_t v) {
                Head('L');
                out += std::to_string(v);
            }
            void operator()(const std::string& v) {
                Head('S');
                AppendQuoted(out, v);
            }
            void operator()(const FontDesc& f) {
                Head('F');
                AppendQuoted(out, f.face);
                // Every number is preceded by one blank, which ParseLine requires between fields.
                out += ' ' + std::to_string(f.sizeCy) + ' ' + std::to_string(f.weight) + ' ' +
                       std::to_string(f.charset) + ' ' + (f.italic ? '1' : '0') + ' ' +
                       (f.underline ? '1' : '0') + ' ' + (f.strikethrough ? '1' : '0');
            }
            void operator()(const PictureData& p) {
                Head('P');
                out += p.bytes.empty() ? std::string("-") : Base64Encode(p.bytes);
            }
        };
        std::visit(Writer{out, e.key}, e.value);
        out += '\n';
    }
    return out;
}

// The checks come before any change, so a false result leaves the bag as it was.
bool PropertyBag::Set(std::string_view key, PropValue value) {
    if (!ValidKey(key)) return false;
    if (auto* s = std::get_if<std::string>(&value); s && !ValidString(*s)) return false;
    if (auto* f = std::get_if<FontDesc>(&value); f && !ValidFont(*f)) return false;
    if (auto* p = std::get_if<PictureData>(&value); p && p->bytes.size() > kMaxPicture) return false;
    // An existing key is replaced in its place. That keeps the order of the written text and still
    // works when the bag is full, since the entry limit applies only to new keys.
    for (PropEntry& e : entries_) {
        if (e.key == key) {
            e.value = std::move(value);
            return true;
        }
    }
    if (entries_.size() >= kMaxEntries) return false;
    entries_.push_back(PropEntry{std::string(key), std::move(value)});
    return true;
}

bool PropertyBag::Remove(std::string_view key) {
    // Set and Parse both refuse to hold a key twice, so removing the first match is enough.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

// The pointer leads into entries_, so it must not be kept across a Set or Remove.
const PropValue* PropertyBag::Find(std::string_view key) const {
    for (const PropEntry& e : entries_)
        if (e.key == key) return &e.value;
    return nullptr;
}

// ---- Exchange -----------------------------------------------------------------------------

namespace {

// The stored value as an automation value, for the conversions among B, L and S.
std::optional<Variant> AsVariant(const PropValue* v) {
    if (!v) return std::nullopt;
    if (auto* b = std::get_if<bool>(v)) return Variant::Bool(*b);
    if (auto* l = std::get_if<std::int32_t>(v)) return Variant::I4(*l);
    if (auto* s = std::get_if<std::string>(v)) {
        auto b = Bstr::FromCp932(*s);
        // Text that does not convert from code page 932 counts as having no value, so the caller
        // falls back to its default.
        if (!b) return std::nullopt;
        return Variant::Str(std::move(*b));
    }
    // Fonts and pictures have no automation form here, so asking for one as a Bool, Long or String
    // gives the default.
    return std::nullopt;
}

}  // namespace

// The same call serves both directions: saving writes value to the bag, loading overwrites it. A
// false result on loading means the key was missing or did not convert, and value then holds def.
bool PropExchange::Bool(std::string_view key, bool& value, bool def) {
    if (!IsLoading()) return Saved(bag_.Set(key, value));
    if (auto v = AsVariant(bag_.Find(key))) {
        if (auto b = v->ToBool()) {
            value = *b;
            return true;
        }
    }
    value = def;
    return false;
}

bool PropExchange::Long(std::string_view key, std::int32_t& value, std::int32_t def) {
    if (!IsLoading()) return Saved(bag_.Set(key, value));
    if (auto v = AsVariant(bag_.Find(key))) {
        // Conversion goes through the variant, so a number that was stored as text can still load
        // if ToI4 accepts it.
        if (auto n = v->ToI4()) {
            value = *n;
            return true;
        }
    }
    value = def;
    return false;
}

bool PropExchange::String(std::string_view key, std::string& value, std::string_view def) {
    if (!IsLoading()) return Saved(bag_.Set(key, value));
    if (auto v = AsVariant(bag_.Find(key))) {
        // An entry stored as B or L can also be loaded as text this way.
        if (auto s = v->ToText()) {
            value = std::move(*s);
            return true;
        }
    }
    value = std::string(def);
    return false;
}

bool PropExchange::Font(std::string_view key, FontDesc& value, const FontDesc& def) {
    if (!IsLoading()) return Saved(bag_.Set(key, value));
    if (const PropValue* v = bag_.Find(key)) {
        // Unlike the simple types, a font is not converted: an entry of any other type counts as
        // missing and gives def.
        if (auto* f = std::get_if<FontDesc>(v)) {
            value = *f;
            return true;
        }
    }
    value = def;
    return false;
}

bool PropExchange::Picture(std::string_view key, PictureData& value) {
    if (!IsLoading()) return Saved(bag_.Set(key, value));
    if (const PropValue* v = bag_.Find(key)) {
        if (auto* p = std::get_if<PictureData>(v)) {
            value = *p;
            return true;
        }
    }
    // A missing entry clears value, so a picture from an earlier load cannot linger.
    // ExchangePicture relies on the false result.
    value = PictureData{};
    return false;
}

// The saving branch does not read value, so the secret itself is not passed to the bag. Loading is
// the same as for String, with an empty default.
bool PropExchange::Secret(std::string_view key, std::string& value, SecretSave save) {
    if (!IsLoading()) {
        if (save == SecretSave::Omit) {
            // An entry left from an earlier save or load is removed too, so the key is gone from
            // the written text.
            bag_.Remove(key);
            return false;
        }
        return Saved(bag_.Set(key, std::string()));
    }
    return String(key, value, {});
}

bool PropExchange::Version(std::uint32_t& loaded, std::uint32_t current) {
    // Stored as a signed 32-bit value because the bag has no unsigned type; the casts back and
    // forth keep the bits.
    std::int32_t v = static_cast<std::int32_t>(current);
    bool r = Long("_Version", v, static_cast<std::int32_t>(current));
    // When loading finds no version entry, Long has put the default in v, so loaded equals current
    // and only the false result tells the cases apart.
    loaded = IsLoading() ? static_cast<std::uint32_t>(v) : current;
    return r;
}

}  // namespace plat
