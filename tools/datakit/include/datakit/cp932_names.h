// Names for the tests of paths in CP932: the characters whose second byte is 0x5C, which a
// search for "\" byte by byte takes for a separator.
#pragma once

#include <string>
#include <vector>

#include "platform/text.h"

namespace datakit {

// Every double-byte character of the CP932 code table whose second byte is 0x5C ("ソ" 83 5C,
// "表" 95 5C, "能" 94 5C, ...), as its two bytes, in code order: each lead byte (0x81-0x9F,
// 0xE0-0xFC) followed by 0x5C that reads as a character written back as the same two bytes (the
// NEC and IBM rows hold some characters twice; the second code of such a pair is left out).
inline std::vector<std::string> cp932SecondByte5CCharacters() {
    std::vector<std::string> out;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead < 0xE0) continue;
        const std::string ch{static_cast<char>(lead), '\x5C'};
        const std::optional<std::string> utf8 = plat::Cp932ToUtf8(ch);
        if (utf8 && plat::Utf8ToCp932(*utf8) == ch) out.push_back(ch);
    }
    return out;
}

}  // namespace datakit
