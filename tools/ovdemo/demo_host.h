// What both demo programs do as hosts: register a control library in the registry store, find
// the installed data set's path there, convert the system's texts (UTF-8: the command line, file
// names) to the kit's (CP932) and back, and call the members of controls and their objects by
// name as a script host does.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geodata/data_path.h"
#include "platform/dispatch.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "platform/server.h"
#include "platform/text.h"

namespace ovdemo {

// Loads a control library and registers its classes; `program` and `what` ("control", "figure
// control") name it in the messages.
inline bool RegisterControlLibrary(const char* program, const std::string& library, const char* what) {
    std::string why;
    const plat::HRESULT hr = plat::RegisterServerLibrary(library, false, &why);
    if (hr == plat::E_MODNOTFOUND) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", program, library.c_str(), why.c_str());
        return false;
    }
    if (plat::FAILED(hr)) {
        std::fprintf(stderr, "%s: registering %s failed (%08X%s%s)\n", program, library.c_str(),
                     static_cast<unsigned>(hr), why.empty() ? "" : ": ", why.c_str());
        return false;
    }
    std::printf("%s: registered the %s library %s\n", program, what, library.c_str());
    return true;
}

// The installed data set's path from the registry store ("InstallImage" first), in CP932 as the
// store holds it.
inline std::string InstalledDataPath() {
    using namespace plat;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\KTW\\Orvandel\\2.00", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::string out;
    for (const char* name : {"InstallImage", "InstallData"}) {
        char buf[261] = {};
        DWORD size = sizeof buf - 1;
        DWORD type = 0;
        if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
            type == REG_SZ && buf[0] != '\0') {
            out = buf;
            break;
        }
    }
    RegCloseKey(key);
    return out;
}

// Why the engines refuse a data path (CP932, as the controls were given it), as ": PATH names
// ..., but the registered data set is ..." in UTF-8 (empty when the path is the registered data
// set).
inline std::string WhyRefused(const std::string& cp932Path) {
    const std::string why = geodata::DataPathRefusal(cp932Path);
    return why.empty() ? why : ": " + why;
}

// The data path (CP932) is a folder the engines can read whole; else says why (naming the path,
// its length and the limit) and answers false, before anything is created.
inline bool DataFolderFits(const char* program, const std::string& cp932Path) {
    const std::string tooLong = geodata::DataFolderLengthRefusal(cp932Path);
    if (tooLong.empty()) return true;
    std::fprintf(stderr, "%s: the data path cannot be used: %s\n", program, tooLong.c_str());
    return false;
}

// A CP932 text as UTF-8 for the console.
inline std::string utf8(const std::string& cp932) { return plat::Cp932ToUtf8(cp932).value_or(cp932); }

// A path of the system (UTF-8: the command line, a file name) as the kit takes it (CP932);
// nullopt, with a message that names it as `what` and the character, when CP932 cannot write it
// as itself (a character CP932 lacks, or one it would write as another, such as 〜 as ～, which
// would name another file). A relative path is joined to the current folder inside the kit, so
// that folder must cross as itself too.
inline std::optional<std::string> KitPath(const char* program, const char* what, const std::string& path) {
    std::string why;
    std::optional<std::string> cp932 = plat::Utf8PathToCp932(path, &why);
    if (!cp932) {
        std::fprintf(stderr,
                     "%s: %s %s cannot be written as itself in CP932 (the code page of the kit's paths), so the kit "
                     "would name another file or none: %s; use a path written in characters of CP932\n",
                     program, what, path.c_str(), why.c_str());
        return std::nullopt;
    }
    if (!path.empty() && path[0] != '/') {
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        if (!ec && !plat::Utf8PathToCp932(here, &why)) {
            std::fprintf(stderr,
                         "%s: %s %s is relative to the current folder %s, which cannot be written as itself in "
                         "CP932 (the code page of the kit's paths): %s; give an absolute path\n",
                         program, what, path.c_str(), here.c_str(), why.c_str());
            return std::nullopt;
        }
    }
    return cp932;
}

// The bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
inline bool IsUtf8(const std::string& s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = b(i);
        std::size_t n;
        unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return false;
        for (std::size_t k = 2; k < n; ++k)
            if ((b(i + k) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The characters of well-formed UTF-8 (IsUtf8): each one's code point and bytes.
struct Utf8Character {
    char32_t cp;
    std::string bytes;
};
inline std::vector<Utf8Character> Utf8Characters(const std::string& s) {
    std::vector<Utf8Character> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = std::min<std::size_t>(c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4, s.size() - i);
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back({cp, s.substr(i, n)});
        i += n;
    }
    return out;
}

// Why a pin file cannot be given to the map view, whose pin files are CP932 (Shift-JIS); empty
// when it can. Bytes beyond ASCII can spell a text both in CP932 and in UTF-8 (the half-width
// katakana ﾃｽ are C3 BD, which UTF-8 reads as "ý"), so the file is taken as UTF-8, as a Linux
// editor saves it, only when it is well-formed UTF-8 and its CP932 reading is not ordinary text
// (a byte CP932 does not use, a control character, a user-defined character), or its UTF-8
// reading is Japanese text: every character beyond ASCII is one CP932 has and lies at U+0800 or
// above (kana, kanji and their signs; not the Latin, Greek or Cyrillic letters and the signs
// below U+0800 that two half-width katakana or a half-width katakana and a kanji spell in UTF-8).
// Otherwise it is CP932.
inline std::string PinFileRefusal(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "it cannot be read";
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return {};
    const std::optional<std::string> asCp932 = plat::Cp932ToUtf8(text);
    bool ordinaryCp932 = asCp932.has_value();
    if (asCp932) {
        for (const Utf8Character& c : Utf8Characters(*asCp932)) {
            const bool control = (c.cp < 0x20 && c.cp != '\t' && c.cp != '\r' && c.cp != '\n') || c.cp == 0x7F;
            ordinaryCp932 = ordinaryCp932 && !control && !(c.cp >= 0xE000 && c.cp <= 0xF8FF);
        }
    }
    if (IsUtf8(text)) {
        const Utf8Character* lacking = nullptr;  // the first character that CP932 has no form of
        bool japanese = true;
        const std::vector<Utf8Character> chars = Utf8Characters(text);
        for (const Utf8Character& c : chars) {
            if (c.cp < 0x80) continue;
            const std::optional<std::string> cp932 = plat::Utf8ToCp932(c.bytes);
            const bool inCp932 = cp932 && !cp932->empty();
            if (!inCp932 && !lacking) lacking = &c;
            japanese = japanese && inCp932 && c.cp >= 0x800;
        }
        if (lacking && !ordinaryCp932) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(lacking->cp));
            return "it is UTF-8, but pin files are CP932 (Shift-JIS), which has no form of \"" + lacking->bytes +
                   "\" (" + code + ")";
        }
        if (!ordinaryCp932 || japanese)
            return "it is UTF-8, but pin files are CP932 (Shift-JIS); convert it first, e.g. iconv -f UTF-8 -t CP932";
    }
    if (!asCp932) return "it is not CP932 (Shift-JIS) text";
    return {};
}

// A member of a control or one of its objects called by name, as a script host calls it; a name
// the object does not have is a failure of the demo.
inline plat::Variant callByName(plat::IDispatch* d, const char* name, std::initializer_list<plat::Variant> args = {}) {
    std::optional<plat::Variant> r = plat::DispatchDriver::Borrowing(d).CallByName(name, args);
    if (!r) throw std::runtime_error(std::string("no member ") + name);
    return *std::move(r);
}
inline void putByName(plat::IDispatch* d, const char* name, plat::Variant v) {
    if (!plat::DispatchDriver::Borrowing(d).PutByName(name, {std::move(v)}))
        throw std::runtime_error(std::string("no property ") + name);
}

}  // namespace ovdemo
