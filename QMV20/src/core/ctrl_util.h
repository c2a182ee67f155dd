// Helpers the control's source files share.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/propbag.h"
#include "platform/text.h"

namespace qmv20 {

// The text in a fixed buffer the engine filled: up to its first NUL, at most the whole buffer.
inline std::string Text(const char* buf, std::size_t size) {
    return std::string(buf, strnlen(buf, size));
}

// The default description of a font of the control at a size (CY units), also the fallback
// of a font that cannot be read.
inline plat::FontDesc DefaultFont(std::int64_t sizeCy) {
    return plat::FontDesc{plat::Sjis("ＭＳ ゴシック"), sizeCy, 400, 1, false, false, false};
}

}  // namespace qmv20
