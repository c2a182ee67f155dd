// Text conversion and Shift-JIS (code page 932) helpers.
//
// The system's texts are CP932 bytes in std::string. Conversions go through glibc iconv's
// "CP932" table, which maps "～" (U+FF5E) and the NEC and IBM extension rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace PLAT_VISIBLE plat {

// Each conversion returns nullopt when the input is not valid in its encoding or holds a
// character that the target cannot represent. An empty input gives an empty result.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);
std::optional<std::u16string> Cp932ToUtf16(std::string_view cp932);
std::optional<std::string> Utf16ToCp932(std::u16string_view utf16);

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
