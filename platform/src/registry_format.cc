/*
 * Converts the registry tree to and from its text file. ParseRegistry reads line by line, keeps a
 * current key to which value lines belong, and stores lines it cannot read so that FormatRegistry
 * can write them back. encode and decode are a pair: what one writes, the other must turn back
 * into the same CP932 bytes, since names serve as lookup keys. ChildKey and PutValue are the way
 * entries enter the tree, for the parser as well as for the API, so both follow the same rules on
 * name case and duplicates.
 */
#include "registry_format.h"

#include <charconv>
#include <cstdio>

#include "internal.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace plat::internal {

// The position is the root's index in RegTree::roots and its offset among the predefined handles,
// so the order must not change.
const char* const kRegRootNames[kRegRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                  "HKEY_LOCAL_MACHINE"};

namespace {

constexpr std::string_view kHeader = "ORVANDEL-REGISTRY ";
constexpr int kVersion = 1;
// Limits the messages, not the count: problemCount goes on past it.
constexpr std::size_t kMaxProblems = 10;

// Where a piece of text will stand in a line, which decides the characters that would be read as
// syntax there.
enum class Field { KeyName, ValueName, Data };

// Control characters would break the line structure, and "%" starts an escape. "=" ends a value
// name and brackets enclose a key path, so they are escaped only there and stay readable in data.
bool mustEscape(unsigned char c, Field f) {
    if (c < 0x20 || c == 0x7F || c == '%') return true;
    if (f == Field::ValueName && c == '=') return true;
    if (f == Field::KeyName && (c == '[' || c == ']')) return true;
    return false;
}

// The high half of the byte comes first: "%" is 0x25 and becomes "%25".
void putEscaped(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}

// Writes CP932 text as UTF-8, escaping what must be and what would not read back the same.
void encode(std::string& out, std::string_view cp932, Field f) {
    // If the whole text survives the trip to UTF-8 and back, only ASCII characters need a check:
    // every byte of a longer UTF-8 sequence is 0x80 or above and cannot be taken for syntax.
    if (auto utf8 = Cp932ToUtf8(cp932); utf8 && Utf8ToCp932(*utf8) == cp932) {
        for (unsigned char c : *utf8) {
            if (c < 0x80 && mustEscape(c, f)) {
                putEscaped(out, c);
            } else {
                out += static_cast<char>(c);
            }
        }
        return;
    }
    // Something does not read back the same, so the text is handled one character at a time and
    // only the offending ones become escapes. CP932 has characters with two codes, for example,
    // and the conversion back can yield only one of them.
    for (std::size_t i = 0; i < cp932.size();) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        if (c < 0x80) {
            if (mustEscape(c, f)) {
                putEscaped(out, c);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A lead byte at the very end has no partner and is treated as a single byte.
        const std::size_t n = IsCp932LeadByte(c) && i + 1 < cp932.size() ? 2 : 1;
        const std::string_view ch = cp932.substr(i, n);
        auto utf8 = Cp932ToUtf8(ch);
        if (utf8 && Utf8ToCp932(*utf8) == ch) {
            out += *utf8;
        } else {
            for (unsigned char b : ch) putEscaped(out, b);
        }
        i += n;
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The CP932 text of a field; nullopt when it is malformed.
std::optional<std::string> decode(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '%') {
            // Both digits must be present: in "a%4" the "%" is at 1 and 1 + 2 reaches the length
            // 3, so the field is malformed.
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = hexDigit(s[i + 1]);
            const int lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // Yields the raw CP932 byte without conversion, so "%95%5C" gives the two bytes of one
            // double-byte character.
            out += static_cast<char>(hi * 16 + lo);
            i += 3;
            continue;
        }
        std::size_t j = i;
        // Text up to the next escape is converted as one run. Raw control characters are refused,
        // since encode always escapes them.
        while (j < s.size() && s[j] != '%') {
            const auto c = static_cast<unsigned char>(s[j]);
            if (c < 0x20 || c == 0x7F) return std::nullopt;
            ++j;
        }
        auto run = Utf8ToCp932(s.substr(i, j - i));
        if (!run) return std::nullopt;
        out += *run;
        i = j;
    }
    return out;
}

// Accepts decimal or "0x" hex and nothing around the number: signs, spaces and trailing characters
// fail because from_chars must consume the whole text.
std::optional<DWORD> parseDword(std::string_view s) {
    unsigned long long v = 0;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    // Ten digits are enough for 4294967295, the largest DWORD; 4294967296 also has ten and is
    // caught by the range check below.
    if (s.empty() || s.size() > 10) return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size() || v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<DWORD>(v);
}

// The empty name is valid here, unlike for keys. A NUL can come in through "%00", and no caller
// could ask for such a name with a C string.
bool validValueName(std::string_view name) {
    return name.size() <= REG_MAX_VALUE_NAME && name.find('\0') == std::string_view::npos;
}

// Writes one key and then, recursively, its subkeys, each under its full path. path must already
// be encoded. A key with no values still gets its "[...]" line, so empty keys survive a rewrite.
void formatKey(std::string& out, const RegNode& node, const std::string& path) {
    out += '\n';
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& [folded, v] : node.values) {
        out += v.type == REG_DWORD ? "dword " : "sz ";
        encode(out, v.name, Field::ValueName);
        out += '=';
        if (v.type == REG_DWORD) {
            out += std::to_string(v.dword);
        } else {
            encode(out, v.text, Field::Data);
        }
        out += '\n';
    }
    // Kept lines must come before the subkeys: after the next "[...]" line they would belong to
    // another key when read again.
    for (const std::string& line : node.kept) {
        out += line;
        out += '\n';
    }
    for (const auto& [folded, child] : node.keys) {
        std::string childPath = path + "\\";
        encode(childPath, child->name, Field::KeyName);
        formatKey(out, *child, childPath);
    }
}

}  // namespace

bool ValidKeyName(std::string_view name) {
    if (name.empty() || name.size() > REG_MAX_KEY_NAME) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Reached only for bytes that do not follow a lead byte, so this "\" is a real separator.
        // The pair 95 5C passes, because its second byte is skipped below.
        if (c == 0 || c == '\\') return false;
        if (IsCp932LeadByte(c)) {
            if (i + 1 >= name.size() || name[i + 1] == '\0') return false;
            ++i;
        }
    }
    return true;
}

RegNode& ChildKey(RegNode& parent, std::string_view name) {
    // operator[] inserts an empty slot for an unknown name, which is filled at once. An existing
    // child keeps the spelling it was created with.
    auto& slot = parent.keys[FoldCp932(name)];
    if (!slot) {
        slot = std::make_unique<RegNode>();
        slot->name = std::string(name);
    }
    return *slot;
}

// If "Timeout" exists and "TIMEOUT" is set, the type and data are replaced but the name stays
// "Timeout".
void PutValue(RegNode& key, RegValue value) {
    auto [it, inserted] = key.values.try_emplace(FoldCp932(value.name));
    if (!inserted) value.name = std::move(it->second.name);
    it->second = std::move(value);
}

// Fills tree, which the caller passes in empty. Damage never stops the parse: each bad line is
// reported and skipped. Only a newer version ends it early, before any entry is read.
RegParseResult ParseRegistry(std::string_view text, RegTree& tree) {
    RegParseResult result;
    auto problem = [&](std::size_t line, const char* what) {
        if (result.problems.size() < kMaxProblems) {
            result.problems.push_back("line " + std::to_string(line) + ": " + what);
        }
        ++result.problemCount;
    };
    // The key that value lines belong to; null before the first key line and after a damaged one.
    RegNode* current = nullptr;
    std::string_view raw;  // the line as it stands, line end aside
    // A line that cannot be read stays in the tree as it stood, to be written back.
    auto damaged = [&](std::size_t line, const char* what) {
        problem(line, what);
        (current ? current->kept : tree.kept).emplace_back(raw);
    };

    bool headerSeen = false;
    std::size_t lineNo = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        std::string_view line =
            text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        raw = line;
        // Accepts files with CRLF line ends. raw still has the "\r", so a damaged line goes back
        // unaltered.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;

        // Only the first line that is neither blank nor a comment can be the version line.
        if (!headerSeen) {
            headerSeen = true;
            if (line.substr(0, kHeader.size()) == kHeader) {
                unsigned long long v = 0;
                const std::string_view num = line.substr(kHeader.size());
                const auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
                if (ec == std::errc() && end == num.data() + num.size() && v > 0) {
                    if (v > kVersion) {
                        result.newerVersion = true;
                        return result;
                    }
                    continue;
                }
            }
            // Reported but not fatal: the line falls through and is read as an ordinary entry, so
            // a file that lost its header keeps its content.
            problem(lineNo, "no version line");
        }

        if (line[0] == '[') {
            // Reset before any check, so that values below a damaged key line are kept as lines
            // outside a key instead of landing in the key above.
            current = nullptr;
            if (line.size() < 2 || line.back() != ']') {
                damaged(lineNo, "key line without ]");
                continue;
            }
            const std::string_view path = line.substr(1, line.size() - 2);
            std::vector<std::string> names;
            std::size_t start = 0;
            bool bad = false;
            for (;;) {
                // Splitting before decoding is sound because the path is still UTF-8, where a "\"
                // byte is never part of a longer character, and a raw 5C trail byte appears as
                // "%5C".
                const std::size_t sep = path.find('\\', start);
                auto name = decode(path.substr(
                    start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
                if (!name) {
                    bad = true;
                    break;
                }
                names.push_back(std::move(*name));
                if (sep == std::string_view::npos) break;
                start = sep + 1;
            }
            // One more than the depth limit, because names[0] is the root.
            if (bad || names.size() > kRegMaxDepth + 1) {
                damaged(lineNo, "malformed key path");
                continue;
            }
            int root = -1;
            for (int r = 0; r < kRegRootCount; ++r) {
                if (EqualNoCaseAscii(names[0], kRegRootNames[r])) root = r;
            }
            if (root < 0) {
                damaged(lineNo, "unknown root key");
                continue;
            }
            bool valid = true;
            // Checks the decoded names, so a "\" or NUL brought in by an escape is caught here.
            for (std::size_t i = 1; i < names.size(); ++i) valid = valid && ValidKeyName(names[i]);
            if (!valid) {
                damaged(lineNo, "invalid key name");
                continue;
            }
            RegNode* node = &tree.roots[root];
            // A key listed twice is merged, as ChildKey returns the existing node. Parents without
            // a line of their own are created on the way.
            for (std::size_t i = 1; i < names.size(); ++i) node = &ChildKey(*node, names[i]);
            current = node;
            continue;
        }

        DWORD type = 0;
        std::string_view rest;
        if (line.substr(0, 3) == "sz ") {
            type = REG_SZ;
            rest = line.substr(3);
        } else if (line.substr(0, 6) == "dword ") {
            type = REG_DWORD;
            rest = line.substr(6);
        } else {
            damaged(lineNo, "not understood");
            continue;
        }
        if (!current) {
            damaged(lineNo, "value outside a key");
            continue;
        }
        // The first "=" ends the name, since those in names are escaped; any later one belongs to
        // the data: "sz a=b=c" gives name "a" and text "b=c".
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos) {
            damaged(lineNo, "value without =");
            continue;
        }
        auto name = decode(rest.substr(0, eq));
        if (!name || !validValueName(*name)) {
            damaged(lineNo, "invalid value name");
            continue;
        }
        RegValue v;
        v.name = std::move(*name);
        v.type = type;
        const std::string_view data = rest.substr(eq + 1);
        if (type == REG_DWORD) {
            auto d = parseDword(data);
            if (!d) {
                damaged(lineNo, "invalid DWORD");
                continue;
            }
            v.dword = *d;
        } else {
            auto t = decode(data);
            // The same length limit as in RegSetValueEx. A NUL would cut the text short for
            // callers that read it as a C string.
            if (!t || t->size() >= REG_MAX_VALUE_DATA || t->find('\0') != std::string::npos) {
                damaged(lineNo, "invalid text");
                continue;
            }
            v.text = std::move(*t);
        }
        // If a name occurs twice in a key, the later data wins.
        PutValue(*current, std::move(v));
    }
    return result;
}

// Output depends only on the tree, with keys and values in order of their folded names. Blank
// lines and comments of the file read are not part of the tree, so a rewrite drops them.
std::string FormatRegistry(const RegTree& tree) {
    std::string out = std::string(kHeader) + std::to_string(kVersion) + "\n";
    out += "# Orvandel registry. UTF-8 text; %HH is one raw CP932 byte.\n";
    // Written before any key line, so that they are again outside any key when the file is read.
    for (const std::string& line : tree.kept) {
        out += line;
        out += '\n';
    }
    for (int r = 0; r < kRegRootCount; ++r) {
        const RegNode& root = tree.roots[r];
        // A root gets a line of its own only if it holds values or kept lines. They are copied
        // into a node without subkeys, because formatKey would otherwise write the subkeys here
        // and the loop below would write them again.
        if (!root.values.empty() || !root.kept.empty()) {
            RegNode valuesOnly;
            for (const auto& [k, v] : root.values) valuesOnly.values.emplace(k, v);
            valuesOnly.kept = root.kept;
            formatKey(out, valuesOnly, kRegRootNames[r]);
        }
        for (const auto& [folded, child] : root.keys) {
            std::string path = kRegRootNames[r];
            path += '\\';
            encode(path, child->name, Field::KeyName);
            formatKey(out, *child, path);
        }
    }
    return out;
}

}  // namespace plat::internal
