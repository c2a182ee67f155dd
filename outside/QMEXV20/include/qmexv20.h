// The extension library (libQMEXV20.so): checks of bearing texts and their conversion to and
// from AbsCrd pairs.
//
// An AbsCrd pair is the map engine's absolute position: x = east longitude x 1,310,720 per
// degree, y = (north latitude + 90) x 1,966,080 per degree, y growing northward. Bearing texts
// carry hundredths of a second; text -> pair -> text gives the text back exactly (written with
// two fraction digits).
//
// Texts are UTF-16 and null-terminated. An accepted text is a hemisphere letter ("E" or "e" for
// a longitude, "N" or "n" for a latitude), 1 to 3 degree digits, and optionally a "." followed
// by two digits of minutes (0 to 59), two of seconds (0 to 59) and up to three digits of the
// fraction of a second, 15 characters at most; a longitude is below 360 degrees, a latitude
// below 90.
#pragma once

#include <cstdint>

#define QMEXV20_API __attribute__((visibility("default")))

extern "C" {

// Nonzero when the text is an acceptable longitude (X) or latitude (Y) text; 0 otherwise,
// also for a null text.
QMEXV20_API int ExCheckBearingX(const char16_t* text);
QMEXV20_API int ExCheckBearingY(const char16_t* text);

// The AbsCrd pair of a position: nonzero with *x, *y set; 0 (and nothing written) when either
// text fails its check or an out pointer is null.
QMEXV20_API int ExBearingToAbsCrd(const char16_t* lonText, const char16_t* latText,
                                  std::int32_t* x, std::int32_t* y);

// The two bearing texts of an AbsCrd pair (hundredths of a second), each a new fixed global
// memory block (plat::GlobalAlloc, GMEM_FIXED) of null-terminated UTF-16 that the caller frees
// with plat::GlobalFree(reinterpret_cast<plat::HGLOBAL>(text)). A null out pointer gets
// nothing; when memory is short both outs are null.
QMEXV20_API void ExAbsCrdToBearing(std::int32_t x, std::int32_t y, char16_t** lonText,
                                   char16_t** latText);

}  // extern "C"
