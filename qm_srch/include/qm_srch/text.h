// The text exports of the place-name and address search (libqm_srch.so). Texts are Shift-JIS
// (code page 932), NUL-terminated.
#pragma once

#ifndef QMSRCH_EXPORT
#define QMSRCH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Makes every ASCII digit of `text` a full-width digit, in place; the text grows by one byte
// per digit. The buffer must hold the longer text, or 1,024 bytes when that is less: a result
// longer than both the original text and 1,023 bytes is cut, on a character boundary, to the
// larger of the two. A null text is ignored.
QMSRCH_EXPORT void NumHanToZen(char* text);
