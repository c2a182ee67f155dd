// Helpers the control's source files share.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/path.h"
#include "platform/propbag.h"
#include "platform/text.h"

namespace qmv20 {

// The text in a fixed buffer the engine filled: up to its first NUL, at most the whole buffer.
inline std::string Text(const char* buf, std::size_t size) {
    return std::string(buf, strnlen(buf, size));
}

// The folder a data path names from here, as plat::AnchoredPath joins it; a path that cannot be
// joined (the current folder unreadable or without a CP932 form) is taken as it is.
inline std::string FolderNamedBy(const std::string& path) {
    return plat::AnchoredPath(path).value_or(path);
}

// The default description of a font of the control at a size (CY units), also the fallback
// of a font that cannot be read.
inline plat::FontDesc DefaultFont(std::int64_t sizeCy) {
    return plat::FontDesc{plat::Sjis("ＭＳ ゴシック"), sizeCy, 400, 1, false, false, false};
}

}  // namespace qmv20
