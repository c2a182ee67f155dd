// The extension library of the map view control (libQMEXV20.so): checks of position texts.
//
// A longitude text is "E", the degrees (1 to 3 digits, at most 180), ".", two digits of minutes
// (00 to 59), two digits of seconds (00 to 59) and any further digits of the fraction of the
// second, at most 15 characters in all ("E139.4535129"); a latitude text is the same with "N"
// and at most 90 degrees. Nothing else is accepted: no blanks, signs or other letters.
#pragma once

#define QMEXV20_API __attribute__((visibility("default")))

extern "C" {

// Nonzero when the zero-terminated UTF-16 text is a longitude text; 0 otherwise (also for null).
QMEXV20_API int ExCheckBearingX(const char16_t* text);
// Nonzero when the text is a latitude text.
QMEXV20_API int ExCheckBearingY(const char16_t* text);

}  // extern "C"
