// Bearing text checks and the conversions between bearing texts and AbsCrd pairs, on the
// geodata coordinate functions (an AbsCrd pair is an AbsolutePoint).
#include "qmexv20.h"

#include <cstring>
#include <string>

#include "geodata/coords.h"
#include "platform/memory.h"

namespace {

// The ASCII form of a checked text; empty when the text is not one.
std::string CheckedText(const char16_t* text, char letter, int maxDegrees) {
    if (!text) return {};
    std::string s;
    for (const char16_t* p = text; *p; ++p) {
        if (*p > 0x7F || s.size() >= kBearingTextMaxChars) return {};
        s.push_back(static_cast<char>(*p));
    }
    if (s.empty() || (s[0] != letter && s[0] != letter + ('a' - 'A'))) return {};
    auto digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    auto number = [&](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    std::size_t i = 1;
    while (digit(i) && i < 4) ++i;
    if (i == 1 || digit(i) || number(1, i - 1) >= maxDegrees) return {};
    if (i == s.size()) return s;
    if (s[i] != '.') return {};
    ++i;
    // Two digits of minutes and two of seconds, then up to three of the fraction.
    for (int field = 0; field < 2; ++field, i += 2) {
        if (!digit(i) || !digit(i + 1) || number(i, 2) > 59) return {};
    }
    std::size_t fraction = 0;
    while (digit(i)) ++i, ++fraction;
    if (i != s.size() || fraction > 3) return {};
    return s;
}

std::string CheckedX(const char16_t* text) { return CheckedText(text, 'E', 360); }
std::string CheckedY(const char16_t* text) { return CheckedText(text, 'N', 90); }

char16_t* NewWideText(const char* ascii) {
    std::size_t n = strnlen(ascii, kBearingTextSize);
    // A fixed block's handle is its address.
    auto* out = reinterpret_cast<char16_t*>(
        plat::GlobalAlloc(plat::GMEM_FIXED, (n + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(ascii[i]);
    out[n] = 0;
    return out;
}

}  // namespace

extern "C" {

QMEXV20_API int ExCheckBearingX(const char16_t* text) { return !CheckedX(text).empty(); }

QMEXV20_API int ExCheckBearingY(const char16_t* text) { return !CheckedY(text).empty(); }

QMEXV20_API int ExBearingToAbsCrd(const char16_t* lonText, const char16_t* latText,
                                  std::int32_t* x, std::int32_t* y) {
    if (!x || !y) return 0;
    std::string lon = CheckedX(lonText), lat = CheckedY(latText);
    if (lon.empty() || lat.empty()) return 0;
    AbsolutePoint p{};
    BearingToAbs(&p, lon.c_str(), lat.c_str());
    *x = p.x;
    *y = p.y;
    return 1;
}

QMEXV20_API void ExAbsCrdToBearing(std::int32_t x, std::int32_t y, char16_t** lonText,
                                   char16_t** latText) {
    AbsolutePoint p{x, y};
    BearingText lon{}, lat{};
    AbsToBearing(&p, lon, lat);
    char16_t* wideLon = lonText ? NewWideText(lon) : nullptr;
    char16_t* wideLat = latText ? NewWideText(lat) : nullptr;
    if ((lonText && !wideLon) || (latText && !wideLat)) {
        if (wideLon) plat::GlobalFree(reinterpret_cast<plat::HGLOBAL>(wideLon));
        if (wideLat) plat::GlobalFree(reinterpret_cast<plat::HGLOBAL>(wideLat));
        wideLon = wideLat = nullptr;
    }
    if (lonText) *lonText = wideLon;
    if (latText) *latText = wideLat;
}

}  // extern "C"
