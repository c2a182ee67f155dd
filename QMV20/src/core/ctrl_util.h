// Helpers the control's source files share.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/propbag.h"
#include "platform/text.h"

namespace qmv20 {

// The text in a fixed buffer the engine filled: up to its first NUL, at most the whole buffer.
inline std::string Text(const char* buf, std::size_t size) {
    return std::string(buf, strnlen(buf, size));
}

// The folder a data path (CP932) names from here: a path that names it from the current folder
// (neither a drive letter nor a leading separator) is joined to the current folder, so that it
// keeps naming that folder after the host changes its current folder. Other paths, and a path
// whose current folder cannot be read or written in CP932, are taken as they are.
inline std::string FolderNamedBy(const std::string& path) {
    if (path.empty() || path[0] == '\\' || path[0] == '/') return path;
    const auto c0 = static_cast<unsigned char>(path[0]);
    if (path.size() >= 2 && path[1] == ':' && c0 < 0x80 &&
        ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z'))) {
        return path;
    }
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return path;
    const std::optional<std::string> folder = plat::Utf8ToCp932(cwd);
    std::free(cwd);
    if (!folder) return path;
    return *folder + (!folder->empty() && folder->back() == '/' ? "" : "/") + path;
}

// The default description of a font of the control at a size (CY units), also the fallback
// of a font that cannot be read.
inline plat::FontDesc DefaultFont(std::int64_t sizeCy) {
    return plat::FontDesc{plat::Sjis("ＭＳ ゴシック"), sizeCy, 400, 1, false, false, false};
}

}  // namespace qmv20
