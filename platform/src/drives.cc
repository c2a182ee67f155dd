/*
 * Maps drive letters to folders and drive types. The table in ORVANDEL_DRIVES, when that variable
 * is set, is the sole source for lookups, even for letters it lacks; otherwise the values under
 * one registry key are used. Nothing is cached, so each lookup reads its source again. Setting and
 * removing a mapping touch the registry alone and therefore do not show while the variable is set.
 * Registry text is CP932 and has the same folder-and-type form as the variable's entries.
 */
#include "platform/drives.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/error.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace plat {
namespace {

constexpr const char* kDriveKey = "SYSTEM\\Orvandel\\Drives";

// These words are used both for parsing and for storing, so a stored type reads back as itself.
// Other types give nullptr, which SetDriveMapping turns into a refusal.
const char* typeWord(UINT type) {
    switch (type) {
        case DRIVE_FIXED:
            return "fixed";
        case DRIVE_CDROM:
            return "cdrom";
        case DRIVE_REMOTE:
            return "remote";
    }
    return nullptr;
}

// The cast matters because isalpha is undefined for negative values, and the bound keeps the
// letters of other locales out. The null character means "no drive letter" and tests as false in
// the callers.
char driveLetter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && std::isalpha(u) ? static_cast<char>(std::toupper(u)) : '\0';
}

// "<folder>:<type>" or "<folder>"; the type, when the text after the last ":" names one.
bool parseSpec(std::string_view spec, std::string& folder, UINT& type) {
    // "/mnt/cd:cdrom" gives the folder "/mnt/cd" and the CD type. In "/a:b" the last part is no
    // type word, so the whole text is a folder of the fixed type. ":cdrom" leaves no folder and
    // fails.
    type = DRIVE_FIXED;
    folder = std::string(spec);
    if (const auto colon = spec.rfind(':'); colon != std::string_view::npos) {
        const std::string_view word = spec.substr(colon + 1);
        for (UINT t : {DRIVE_FIXED, DRIVE_CDROM, DRIVE_REMOTE}) {
            if (word == typeWord(t)) {
                type = t;
                folder = std::string(spec.substr(0, colon));
            }
        }
    }
    return !folder.empty();
}

void warnOnce(const std::string& env, const std::string& entry) {
    static std::mutex mu;
    // Allocated and not freed, so it stays usable for lookups made while other statics are being
    // destroyed.
    static std::string* warned = new std::string;
    std::lock_guard lock(mu);
    if (*warned == env + '\n' + entry) return;
    *warned = env + '\n' + entry;
    std::fprintf(stderr, "orvandel: ORVANDEL_DRIVES: entry \"%s\" skipped (want L=/folder:type)\n",
                 entry.c_str());
}

// The table from ORVANDEL_DRIVES, or nullopt when it is not set.
std::optional<std::vector<DriveMapping>> envTable() {
    const char* env = std::getenv("ORVANDEL_DRIVES");
    if (!env) return std::nullopt;
    std::vector<DriveMapping> table;
    const std::string_view all = env;
    std::size_t start = 0;
    while (start <= all.size()) {
        // The last entry has no ";" after it, so its end is capped at the size. For "C=/c;D=/d" (9
        // characters) the entries are 0 to 4 and 5 to 9; start then becomes 10 and ends the loop.
        const std::size_t end = std::min(all.find(';', start), all.size());
        const std::string_view entry = all.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        DriveMapping d{};
        // The shortest entry is a letter, "=" and one character of folder. The size is tested
        // first, so the indexing after it stays in range; the letter is stored as part of the
        // test.
        if (entry.size() < 3 || entry[1] != '=' || !(d.letter = driveLetter(entry[0])) ||
            !parseSpec(entry.substr(2), d.folder, d.type)) {
            warnOnce(env, std::string(entry));
            continue;
        }
        // A later entry replaces an earlier one for the same letter: "C=/a;C=/b" leaves only "/b".
        std::erase_if(table, [&](const DriveMapping& m) { return m.letter == d.letter; });
        table.push_back(std::move(d));
    }
    return table;
}

std::optional<DriveMapping> storedMapping(HKEY key, char letter) {
    const char name[2] = {letter, '\0'};
    char buf[4096];
    DWORD type = 0;
    DWORD size = sizeof buf;
    // Missing values, other value types and text longer than the buffer all count as no mapping.
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    auto utf8 = Cp932ToUtf8(buf);
    DriveMapping d{letter, {}, 0};
    if (!utf8 || !parseSpec(*utf8, d.folder, d.type)) return std::nullopt;
    return d;
}

}  // namespace

std::optional<DriveMapping> GetDriveMapping(char letter) {
    letter = driveLetter(letter);
    if (!letter) return std::nullopt;
    if (auto table = envTable()) {
        for (auto& d : *table) {
            if (d.letter == letter) return d;
        }
        // No fallback to the registry: a set variable describes all the drives there are.
        return std::nullopt;
    }
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDriveKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    auto d = storedMapping(key, letter);
    RegCloseKey(key);
    return d;
}

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    if (auto table = envTable()) {
        // Bit 0 is A, so C sets bit 2 and adds 4 to the mask.
        for (const auto& d : *table) mask |= 1u << (d.letter - 'A');
        return mask;
    }
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDriveKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // A value that does not parse leaves its bit clear, which agrees with GetDriveMapping
        // finding nothing for that letter.
        if (storedMapping(key, letter)) mask |= 1u << (letter - 'A');
    }
    RegCloseKey(key);
    return mask;
}

UINT GetDriveType(const char* path) {
    // Only the letter and colon count; the rest of the path is ignored. The order of the tests
    // keeps path[1] from being read past the end of an empty string.
    if (!path || !path[0] || path[1] != ':') return DRIVE_NO_ROOT_DIR;
    auto d = GetDriveMapping(path[0]);
    return d ? d->type : DRIVE_NO_ROOT_DIR;
}

LONG SetDriveMapping(char letter, std::string_view folder, UINT type) {
    letter = driveLetter(letter);
    const char* word = typeWord(type);
    if (!letter || !word || folder.empty()) return ERROR_INVALID_PARAMETER;
    // The store holds CP932: a folder that would not come back as itself would map another one.
    auto text = Utf8PathToCp932(folder);
    if (!text) return ERROR_NO_UNICODE_TRANSLATION;
    *text += std::string(":") + word;
    HKEY key;
    LONG r = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kDriveKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) return r;
    const char name[2] = {letter, '\0'};
    // The stored size includes the terminating null, as REG_SZ data should.
    r = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                      static_cast<DWORD>(text->size() + 1));
    RegCloseKey(key);
    return r;
}

LONG RemoveDriveMapping(char letter) {
    letter = driveLetter(letter);
    if (!letter) return ERROR_INVALID_PARAMETER;
    HKEY key;
    // The key is opened, not created, so removing from a store that has none returns the error of
    // the open.
    LONG r = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDriveKey, 0, KEY_SET_VALUE, &key);
    if (r != ERROR_SUCCESS) return r;
    const char name[2] = {letter, '\0'};
    r = RegDeleteValue(key, name);
    RegCloseKey(key);
    return r;
}

}  // namespace plat
