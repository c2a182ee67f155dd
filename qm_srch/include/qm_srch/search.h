// The initialisation and release of the place-name and address search (libqm_srch.so), and
// the plain place API with its OV-prefixed forms.
//
// Texts are Shift-JIS (code page 932), NUL-terminated. All calls must come from one thread.
#pragma once

#include <cstdint>

#ifndef QMSRCH_EXPORT
#define QMSRCH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Statuses of OwSrchInit.
inline constexpr std::int16_t kSrchInitOk = 0;
inline constexpr std::int16_t kSrchInitNoMapData = -1;     // the map data marker is missing
inline constexpr std::int16_t kSrchInitNoDictionary = -2;  // "dname.txt" is missing
inline constexpr std::int16_t kSrchInitNoRewind = -3;      // a file opened but cannot be rewound

// Sets the search data folder (through VandelBearInit) and checks that its "dname.txt" and the
// map folder's "QMSTD3\QM400\0.0" open. Folders end with "\" or "/".
QMSRCH_EXPORT std::int16_t OwSrchInit(const char* mapFolder, const char* dataFolder);
// Initialises the search from the data drive: the drive "config.vkt" of the current directory
// names on its "CD-ROM DRIVE=" line, else the first CD-ROM drive whose root holds
// "QMSTD3\QM400\0.0"; the search data folder is its "data\" folder. Without a drive the
// folders are relative to the current directory. Does nothing while a drive is kept (until
// QmsrchEnd).
QMSRCH_EXPORT void QmsrchInit();
// Releases the dictionary caches, the kept outline, the place name list count and the patch
// tables; the next operation that needs a cache loads it again.
QMSRCH_EXPORT void QmsrchEnd();

// The bearing texts below are "E" + degrees (3 digits) + "." + minutes, seconds and
// hundredths (2 digits each) and "N" + degrees (2 digits) likewise: buffers of 12 bytes.

// The kept outline (the one the outline lookup of the plain API keeps).
QMSRCH_EXPORT void FreePolygon();
QMSRCH_EXPORT int GetPointCount();
QMSRCH_EXPORT void SetPointCount(int count);
// Vertex i of the kept outline as bearing texts. 1; 0 (texts empty for GetPoint) when i is
// negative, not below the point count, or no outline is kept.
QMSRCH_EXPORT int GetPoint(int i, char* eText, char* nText);
QMSRCH_EXPORT int GetPointX(int i, char* eText);
QMSRCH_EXPORT int GetPointY(int i, char* nText);

// The place name list count.
QMSRCH_EXPORT int GetPlaceNameListCount();
QMSRCH_EXPORT int SetPlaceNameListCount(int count);

// The hit limit of the result lists' word searches: 0 .. 32,767, initially 100. A negative
// value is ignored; a larger one sets 32,767.
QMSRCH_EXPORT int GetMaxSearchCount();
QMSRCH_EXPORT void SetMaxSearchCount(int n);

// The place name under a point given as bearing texts: the name of the area element of the map
// data under it with its banchi ("番地") and go ("号") in full-width digits; else, from the
// fixed positions of the texts (E + degrees, minutes, seconds, hundredths), the address of the
// mesh address files or the name of the region under it. `name` is a buffer of 1,024 bytes (a
// longer text is cut on a character boundary). 1; 0 no place (`name` empty).
QMSRCH_EXPORT int GetPlaceNameByBearing(const char* eText, const char* nText, char* name);
QMSRCH_EXPORT int OVGetPlaceNameByBearing(const char* eText, const char* nText, char* name);

// The place name list: the main list of SearchPlaceName and SearchLowerPlaceName (bounded by
// the place name list count) and a second list the lookups by name search into.
// Frees both lists and sets the count to 0. 0.
QMSRCH_EXPORT int FreeList();
// Trims the text (written back) and replaces the main list by the places and addresses of it.
// 1 with entries; 0 (count 0) without.
QMSRCH_EXPORT int SearchPlaceName(char* text);
// The level below the main list's entry of that name (else of the place the name names).
// 1; 0 (the list freed, count 0).
QMSRCH_EXPORT int SearchLowerPlaceName(char* name);
// Entry i's name (1,024 bytes) and 22-character address id (23 bytes). 1; 0 (empty).
QMSRCH_EXPORT int GetPlaceNameList(int i, char* name);
QMSRCH_EXPORT int GetPlaceIDList(int i, char* id);
// Lookups by name (a place name or an address with banchi and go): the reading (1,000 bytes),
// the position as bearing texts, the outline (kept for GetPoint), the name of the level above
// (1,024 bytes), and whether no level lies below. 1; 0 (outputs empty).
QMSRCH_EXPORT int GetPlaceKana(const char* name, char* kana);
QMSRCH_EXPORT int GetPlaceBearing(const char* name, char* eText, char* nText);
QMSRCH_EXPORT int GetPlacePolygon(const char* name);
QMSRCH_EXPORT int GetUpperPlaceName(const char* name, char* upper);
QMSRCH_EXPORT int IsLowestPlace(const char* name);
// Checks a name without its blanks (written back); a name the search completes to exactly one
// place (IsPlaceNameOK) or to several (JustifyPlaceName, the first) is rewritten to it. The
// buffer must hold 1,024 bytes. 1; 0.
QMSRCH_EXPORT int IsPlaceNameOK(char* name);
QMSRCH_EXPORT int JustifyPlaceName(char* name);

QMSRCH_EXPORT int OVFreeList();
QMSRCH_EXPORT int OVSearchPlaceName(char* text);
QMSRCH_EXPORT int OVSearchLowerPlaceName(char* name);
QMSRCH_EXPORT int OVGetPlaceNameList(int i, char* name);
QMSRCH_EXPORT int OVGetPlaceKana(const char* name, char* kana);
QMSRCH_EXPORT int OVGetPlaceBearing(const char* name, char* eText, char* nText);
QMSRCH_EXPORT int OVGetPlacePolygon(const char* name);
QMSRCH_EXPORT int OVGetUpperPlaceName(const char* name, char* upper);
// IsPlaceNameOK on a copy: 0 also when the name had to be rewritten.
QMSRCH_EXPORT int OVIsPlaceNameOK(const char* name);
// JustifyPlaceName of `in` into `out` (1,024 bytes).
QMSRCH_EXPORT int OVJustifyPlaceName(const char* in, char* out);
QMSRCH_EXPORT int OVIsLowestPlace(const char* name);

QMSRCH_EXPORT std::int16_t OVSrchInit(const char* mapFolder, const char* dataFolder);
QMSRCH_EXPORT void OVSrchEnd();
QMSRCH_EXPORT void OVFreePolygon();
QMSRCH_EXPORT int OVGetPointCount();
QMSRCH_EXPORT int OVGetPlaceNameListCount();
QMSRCH_EXPORT void OVSetMaxSearchCount(int n);
QMSRCH_EXPORT int OVGetPoint(int i, char* eText, char* nText);
QMSRCH_EXPORT int OVGetPointX(int i, char* eText);
QMSRCH_EXPORT int OVGetPointY(int i, char* nText);
