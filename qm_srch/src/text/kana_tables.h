// The character tables of search text normalisation, as CP932 codes.
#pragma once

#include <cstdint>
#include <string>

namespace qmsrch {

// A character's code: one byte, or lead byte << 8 | trail byte.
using Cp932Code = std::uint16_t;

inline constexpr Cp932Code kFullBlank = 0x8140;
inline constexpr Cp932Code kFullMinus = 0x817C;
inline constexpr Cp932Code kHyphen = 0x815D;         // "‐", typed for "－"
inline constexpr Cp932Code kHorizontalBar = 0x815C;  // "―", typed for "－"
inline constexpr Cp932Code kProlongedMark = 0x815B;  // "ー"
inline constexpr Cp932Code kFullDigitZero = 0x824F;
inline constexpr Cp932Code kFullDigitNine = 0x8258;

bool IsFullDigitOrSign(Cp932Code c);
bool IsHiragana(Cp932Code c);
bool IsKatakana(Cp932Code c);
bool IsHalfWidthKana(Cp932Code c);
bool IsAsciiSign(Cp932Code c);

// The half-width form of a member of the first three tables; null for any other character.
const std::string* HalfWidthOf(Cp932Code c);

// The large form of a small half-width kana, or the byte itself.
unsigned char LargeHalfWidthKana(unsigned char b);

}  // namespace qmsrch
