/*
 * Turns CP932 paths with drive letters and either separator into native UTF-8 paths, and offers
 * helpers that cut or anchor such paths. NativePath swaps the drive for its mapped folder,
 * resolves "." and ".." by text, converts each name, then matches names against the disk without
 * regard to ASCII case. FullNativePath builds on it to give an absolute path with links resolved
 * where possible. Scans for separators step over double-byte characters, since a trail byte can
 * equal the backslash.
 */
#include "platform/path.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <vector>

#include "internal.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/types.h"

namespace plat {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Splits at "\" and "/", stepping over double-byte characters, whose trail byte may be 0x5C.
std::vector<std::string_view> splitNames(std::string_view s) {
    // Doubled or trailing separators give empty names, which NativePath drops: "a\\b\" splits into
    // "a", "", "b", "".
    std::vector<std::string_view> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (IsCp932LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            ++i;
        } else if (isSeparator(s[i])) {
            names.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    names.push_back(s.substr(start));
    return names;
}

bool exists(const std::string& p) {
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The first entry of `folder` (in byte order) equal to `name` without regard to ASCII case.
std::optional<std::string> findNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        // Taking the smallest match makes the choice independent of readdir's order when both
        // "README" and "Readme" are present.
        if (internal::EqualNoCaseAscii(n, name) && (!best || n < *best)) best = std::string(n);
    }
    ::closedir(dir);
    return best;
}

}  // namespace

std::optional<std::string> NativePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    if (path.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }

    std::string base;
    bool rooted = false;
    std::string_view rest = path;
    const auto c0 = static_cast<unsigned char>(path[0]);
    if (path.size() >= 2 && path[1] == ':' && c0 < 0x80 && std::isalpha(c0)) {
        auto drive = GetDriveMapping(static_cast<char>(c0));
        if (!drive) {
            SetLastError(ERROR_INVALID_DRIVE);
            return std::nullopt;
        }
        base = drive->folder;
        // Whatever follows the colon is taken from the mapped folder, so "C:x" and "C:\x" give the
        // same path.
        rooted = true;
        rest = path.substr(2);
    } else if (isSeparator(path[0])) {
        base = "/";
        rooted = true;
    }

    std::vector<std::string> names;
    for (std::string_view n : splitNames(rest)) {
        if (n.empty() || n == ".") continue;
        if (n == "..") {
            // A rooted path cannot climb above its base: "C:\..\x" gives just x there. A relative
            // one keeps the excess: "a\..\..\b" becomes "../b".
            if (!names.empty() && names.back() != "..") {
                names.pop_back();
            } else if (!rooted) {
                names.emplace_back("..");
            }
            continue;
        }
        // Conversion comes after splitting, because the split relies on CP932 lead bytes.
        if (isAscii(n)) {
            names.emplace_back(n);
        } else if (auto utf8 = Cp932PathToUtf8(n)) {
            names.push_back(std::move(*utf8));
        } else {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return std::nullopt;
        }
    }

    std::string out = base;
    bool found = true;  // every name so far exists
    for (const std::string& n : names) {
        std::string next = internal::JoinPath(out, n);
        // An exact spelling wins over a case-insensitive match. After the first name that is not
        // found, the rest are appended as written without touching the disk, which lets paths of
        // files yet to be created through.
        if (found && n != ".." && !exists(next)) {
            if (auto match = findNoCase(out, n)) {
                next = internal::JoinPath(out, *match);
            } else {
                found = false;
            }
        }
        out = std::move(next);
    }
    // A relative path whose names cancel out, such as "a\..", means the current folder.
    if (out.empty()) out = ".";
    return out;
}

std::optional<std::string> FullNativePath(std::string_view path) {
    std::optional<std::string> native = NativePath(path);
    if (!native) return std::nullopt;
    std::filesystem::path p = *native;
    if (p.is_relative()) {
        // With a null buffer getcwd allocates the result, so it is released with free.
        std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
        if (!cwd) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        p = std::filesystem::path(cwd.get()) / p;
    }
    p = p.lexically_normal();
    // The part that exists with its links resolved; the rest as written.
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(p, ec);
    // On an error the lexically normalised path is kept, so failing to resolve links does not fail
    // the call.
    if (!ec) p = std::move(resolved);
    std::string out = p.string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::optional<std::string> AnchoredPath(std::string_view path) {
    // Paths that start with a separator or a drive letter come back unchanged; others get the
    // current folder in CP932 put in front.
    if (path.empty() || path.front() == '\\' || path.front() == '/') return std::string(path);
    const auto c0 = static_cast<unsigned char>(path.front());
    if (path.size() >= 2 && path[1] == ':' && c0 < 0x80 && std::isalpha(c0)) return std::string(path);
    std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0), &::free);
    if (!cwd) return std::nullopt;
    // The folder as the kit writes it, only when that names the same folder again.
    std::optional<std::string> folder = Utf8PathToCp932(cwd.get());
    if (!folder) return std::nullopt;
    // At the root the folder is already "/", so no second slash is added. Testing the last byte
    // suffices, as 0x2F is never a CP932 trail byte.
    if (folder->empty() || folder->back() != '/') *folder += '/';
    *folder += path;
    return folder;
}

std::size_t LastSeparator(std::string_view path) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // In a name ending in bytes 0x95 0x5C, the 0x5C belongs to the character and is not a
        // separator.
        if (IsCp932LeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            ++i;
        } else if (isSeparator(path[i])) {
            last = i;
        }
    }
    return last;
}

bool EndsWithSeparator(std::string_view path) {
    // The empty check is needed: size() - 1 would wrap to npos, which equals LastSeparator's
    // "none" result.
    return !path.empty() && LastSeparator(path) == path.size() - 1;
}

std::string_view WithoutTrailingSeparator(std::string_view path) {
    // Removes one separator at most and leaves a lone "\" as the root. "C:\" becomes "C:", which
    // NativePath maps to the same folder.
    if (path.size() > 1 && EndsWithSeparator(path)) path.remove_suffix(1);
    return path;
}

}  // namespace plat
