// The telephone, prefix and postal-code lookup library (libDlovndel.so): the address record of a
// telephone number, and the address records under a telephone prefix or a postal code, read
// from the four data files of a folder the caller names ("Dbovtel", "Dbovprfx", "Dbovpos" and
// the master file "Dbovmst").
//
// Texts are Shift-JIS (code page 932), NUL-terminated. Every call opens the files it needs and
// closes them before it returns. Calls must come from one thread.
#pragma once

#include <cstddef>

#ifndef DLOVNDEL_EXPORT
#define DLOVNDEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// One address record (124 bytes); every field is NUL-padded text.
struct LookupRecord {
    char code[10];    // 8 digits, then 2 NULs
    char digits1[8];  // 4 digits, "00", 2 NULs
    char digits2[8];  // 4 digits, "00", 2 NULs
    char name[42];    // the place name of the address code's first five digits (at most 40 bytes)
    char town[54];    // the town text of the record (at most 53 bytes and its end)
    char mark[2];     // one character, NUL
};
static_assert(sizeof(LookupRecord) == 124);
static_assert(offsetof(LookupRecord, digits1) == 10);
static_assert(offsetof(LookupRecord, digits2) == 18);
static_assert(offsetof(LookupRecord, name) == 26);
static_assert(offsetof(LookupRecord, town) == 68);
static_assert(offsetof(LookupRecord, mark) == 122);

// Statuses.
inline constexpr int kLookupOk = 0;
inline constexpr int kLookupApproximate = 1;  // Ovtel: the record of a neighbouring number
inline constexpr int kLookupMissingFile = 3;  // the index file or the master file does not exist
inline constexpr int kLookupNotFound = 8;     // the key is malformed, or it was not found
inline constexpr int kLookupTelOpen = 51;
inline constexpr int kLookupTelRead = 52;
inline constexpr int kLookupPrefixOpen = 53;
inline constexpr int kLookupPrefixRead = 54;
inline constexpr int kLookupPostalOpen = 55;
inline constexpr int kLookupPostalRead = 56;
inline constexpr int kLookupMasterOpen = 57;
inline constexpr int kLookupMasterRead = 58;

// The record of a telephone number (9 or 10 digits beginning with 0 among the first 16
// characters; other characters are skipped): 0 for the number's own record, 1 for the record
// of a neighbouring number of the same area, or an error status. A null or empty folder means
// the current one.
DLOVNDEL_EXPORT int Ovtel(const char* number, LookupRecord* record, const char* folder);

// The records of a telephone prefix (5 or 6 digits among the first 7 characters). `*count` is
// the number of records `records` can hold: with 0 only the number of the prefix's records is
// stored in it; otherwise up to that many records are written and `*count` is set to the
// prefix's number of records, which may be more than were written.
DLOVNDEL_EXPORT int Ovprfx(const char* prefix, int* count, LookupRecord* records,
                           const char* folder);

// The same for a postal code (7 digits among the first 8 characters, "123-4567" included).
DLOVNDEL_EXPORT int Ovpos(const char* postalCode, int* count, LookupRecord* records,
                          const char* folder);
