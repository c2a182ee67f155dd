// The path layer: how the system's paths name files of this machine.
//
// The system's paths are CP932 text with "\" or "/" between names and an optional drive
// letter ("D:\QMDATA\MAPDATA.INF"). NativePath maps one to a path of this machine:
//  - a drive letter and colon become the drive's folder from the drive table
//    (platform/drives.h); a path without one is taken as written (relative to the current
//    folder, or from "/" when it starts with a separator);
//  - "." and empty names are dropped; ".." drops the name before it, and never climbs above
//    a drive's folder or "/";
//  - each name that does not exist as written is looked up without regard to ASCII case in
//    its folder (the first match in name order is taken); a name that is not found at all, and
//    everything after it, stays as written, so that a new file can be created;
//  - names are converted from CP932 to the machine's UTF-8 (Cp932PathToUtf8: a name that would
//    not come back as itself is not valid).
// A path of MAX_PATH (260) bytes or more is refused (ERROR_FILENAME_EXCED_RANGE), as are an
// empty path or one with a NUL (ERROR_INVALID_NAME), a name that is not valid CP932
// (ERROR_NO_UNICODE_TRANSLATION) and a drive letter that is not in the table
// (ERROR_INVALID_DRIVE). Failures set the last error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace PLAT_VISIBLE plat {

std::optional<std::string> NativePath(std::string_view path);

// What a system path names, as one text for comparing paths: NativePath made absolute from the
// current folder, without "." and ".." names or a trailing "/", and with symbolic links resolved
// as far as the path exists. Two paths that name one folder (relative and absolute, with a
// trailing separator or not, through a drive letter or the drive's folder) answer the same
// text. Fails as NativePath does, or when the current folder cannot be read.
std::optional<std::string> FullNativePath(std::string_view path);

// A system path that names its file from the current folder (neither a drive letter nor a
// leading separator) joined to the current folder, in CP932, so that it names the same file
// after the current folder changes; other paths as given. Fails when the current folder cannot
// be read or its path does not cross to the kit as itself (Utf8PathToCp932: a character that
// CP932 folds or lacks, or a "\" in a name).
std::optional<std::string> AnchoredPath(std::string_view path);

// Separators of a system path, found character by character: the second byte of a double-byte
// character may be 0x5C ("表", "ソ") and is never a "\".
// The position of the last "\" or "/" of `path`; npos when it has none.
std::size_t LastSeparator(std::string_view path);
// The last character of `path` is "\" or "/".
bool EndsWithSeparator(std::string_view path);
// `path` without one trailing separator; a path that is only one separator stays.
std::string_view WithoutTrailingSeparator(std::string_view path);

}  // namespace plat
