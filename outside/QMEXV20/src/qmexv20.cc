// The checks of longitude and latitude texts.
#include "qmexv20.h"

namespace {

constexpr int kMaxChars = 15;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The text after its hemisphere letter: degrees up to maxDegrees, ".", minutes and seconds
// below 60, then fraction digits; the whole text at most kMaxChars characters.
int Check(const char16_t* text, char16_t letter, int maxDegrees) {
    if (text == nullptr || text[0] != letter) return 0;
    int i = 1;
    int degrees = 0;
    int degreeDigits = 0;
    while (IsDigit(text[i])) {
        if (++degreeDigits > 3) return 0;
        degrees = degrees * 10 + (text[i] - u'0');
        ++i;
    }
    if (degreeDigits == 0 || degrees > maxDegrees || text[i] != u'.') return 0;
    ++i;
    for (int k = 0; k < 4; ++k)
        if (!IsDigit(text[i + k])) return 0;
    const int minutes = (text[i] - u'0') * 10 + (text[i + 1] - u'0');
    const int seconds = (text[i + 2] - u'0') * 10 + (text[i + 3] - u'0');
    if (minutes > 59 || seconds > 59) return 0;
    i += 4;
    while (IsDigit(text[i])) {
        if (i >= kMaxChars) return 0;
        ++i;
    }
    return text[i] == 0 && i <= kMaxChars ? 1 : 0;
}

}  // namespace

extern "C" {

QMEXV20_API int ExCheckBearingX(const char16_t* text) { return Check(text, u'E', 180); }

QMEXV20_API int ExCheckBearingY(const char16_t* text) { return Check(text, u'N', 90); }

}  // extern "C"
