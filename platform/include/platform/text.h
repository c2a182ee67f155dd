// Text conversion and Shift-JIS (code page 932) helpers.
//
// The system's texts are CP932 bytes in std::string. Conversions go through glibc iconv's
// "CP932" table, which maps "～" (U+FF5E) and the NEC and IBM extension rows. That table also
// takes some characters that CP932 lacks to a neighbour that reads back as another character:
// 〜 (U+301C) to ～, − (U+2212) to －, — (U+2014) to ―, ‖ to ∥, ¢ £ ¬ to ￠ ￡ ￢, ¥ to "\" and
// ‾ to "~"; and the NEC and IBM rows hold characters twice, so that two CP932 texts can read as
// one. An ordinary text (a name, a label, a search word) takes that neighbour, as it would on
// Windows; a path must not, since it would name another file: paths cross with
// Utf8PathToCp932 and Cp932PathToUtf8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace PLAT_VISIBLE plat {

// Each conversion returns nullopt when the input is not valid in its encoding or holds a
// character that the target has neither in its own form nor as a neighbour (such as "𠮷"); a
// character that has only a neighbour is converted to it (see above). An empty input gives an
// empty result.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);
std::optional<std::u16string> Cp932ToUtf16(std::string_view cp932);
std::optional<std::string> Utf16ToCp932(std::u16string_view utf16);

// A path of the system (UTF-8) as the kit's path (CP932), only when that path names the same
// file: its CP932 text converts back to exactly the given text, and no name holds "\", which the
// kit reads as a separator. Otherwise nullopt, and `why` (when given) receives, in UTF-8, the
// character and the reason: "〜" (U+301C) would become "～" (U+FF5E) in CP932, U+E0041 would become
// nothing, "𠮷" (U+20BB7) has no CP932 form, and the like. An empty input gives an empty result.
std::optional<std::string> Utf8PathToCp932(std::string_view utf8, std::string* why = nullptr);

// A path that a host gives as an automation string (UTF-16) as the kit's path (CP932), only when
// its CP932 text converts back to exactly the given text: the rule of Utf8PathToCp932, except
// that "\" is the separator that such a path is written with (¥, which CP932 would write as "\",
// is refused). Otherwise nullopt, with `why` in UTF-8 as there.
std::optional<std::string> Utf16PathToCp932(std::u16string_view utf16, std::string* why = nullptr);

// UTF-8 as UTF-16 (for a message to a host); nullopt when the UTF-8 is malformed.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
// UTF-16 as UTF-8 (a host's text for the terminal); nullopt for a lone surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

// A path of the kit (CP932) as the system's path (UTF-8), only when it converts back to exactly
// itself (a character of the NEC or IBM rows that CP932 holds twice does not); otherwise
// nullopt, and `why` (when given) receives, in UTF-8, the character and the reason.
std::optional<std::string> Cp932PathToUtf8(std::string_view cp932, std::string* why = nullptr);

// CP932 form of a UTF-8 literal from our sources. Throws std::invalid_argument naming the
// character (and its byte offset) when it has no CP932 form or the UTF-8 is malformed.
std::string Sjis(std::string_view utf8);

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool IsCp932LeadByte(unsigned char b);

// ASCII letters upper-cased, leaving the trail bytes of double-byte characters alone: the key
// of a name compared without regard to case.
std::string FoldCp932(std::string_view s);

// The largest length <= maxBytes that does not cut a double-byte character of `s`
// (scanned from its start; a lead byte at the very end of `s` counts as one byte).
std::size_t Cp932CutLength(std::string_view s, std::size_t maxBytes);

// Copies as much of `src` as fits in dstSize - 1 bytes without cutting a double-byte
// character, then a terminating NUL. Writes nothing when dstSize is 0. Returns the number of
// bytes copied, not counting the NUL.
std::size_t Cp932Copy(char* dst, std::size_t dstSize, std::string_view src);

}  // namespace plat
