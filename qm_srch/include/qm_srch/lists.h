// The address result lists of the place-name and address search (libqm_srch.so): three
// families of lists (Str, BarStr and Item), each with its own list, that a client fills from a
// typed text or the 47 prefectures and walks up and down the address levels (prefecture, city,
// district, block, banchi, go); the drive plan that sets the families' lists aside for a nested
// session; and the setting of the search's folders.
//
// Texts are Shift-JIS (code page 932), NUL-terminated; out texts are buffers of 1,024 bytes
// (a longer text is cut on a character boundary). Results: 0 or more success (for searches and
// level changes the new entry count); -1 no list, an index outside the list, or nothing found;
// -14 a data file could not be opened; -21 no memory; other negative values from the place
// dictionary or the address search file. All calls must come from one thread.
#pragma once

#include <cstdint>

#ifndef QMSRCH_EXPORT
#define QMSRCH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// A position: x = (east longitude - 100) x 1,310,720 per degree, y = north latitude x
// 1,966,080 per degree.
struct SrchAbsPoint {
    std::int32_t x;
    std::int32_t y;
};

// Str family: after a search with entries, the level below entry 0 is checked.
QMSRCH_EXPORT std::int16_t CreateStrSearchAddrList(const char* text);
QMSRCH_EXPORT std::int16_t FreeStrSearchAddrList();
QMSRCH_EXPORT std::int16_t GetStrSearchCount();
QMSRCH_EXPORT std::int16_t GetStrSearchName(std::int16_t i, char* name);
QMSRCH_EXPORT std::int16_t GetStrSearchPoint(std::int16_t i, SrchAbsPoint* point);
QMSRCH_EXPORT std::int16_t CheckStrSearchUnder(std::int16_t i);
QMSRCH_EXPORT std::int16_t CheckStrSearchUpper(std::int16_t i);
QMSRCH_EXPORT std::int16_t CreateStrSearchUnder(std::int16_t i);
QMSRCH_EXPORT std::int16_t CreateStrSearchUpper(std::int16_t i);

// BarStr family: the same on a list of its own.
QMSRCH_EXPORT std::int16_t CreateBarStrSearchAddrList(const char* text);
QMSRCH_EXPORT std::int16_t FreeBarStrSearchAddrList();
QMSRCH_EXPORT std::int16_t GetBarStrSearchCount();
QMSRCH_EXPORT std::int16_t GetBarStrSearchName(std::int16_t i, char* name);
QMSRCH_EXPORT std::int16_t GetBarStrSearchPoint(std::int16_t i, SrchAbsPoint* point);
QMSRCH_EXPORT std::int16_t CheckBarStrSearchUnder(std::int16_t i);
QMSRCH_EXPORT std::int16_t CheckBarStrSearchUpper(std::int16_t i);
QMSRCH_EXPORT std::int16_t CreateBarStrSearchUnder(std::int16_t i);
QMSRCH_EXPORT std::int16_t CreateBarStrSearchUpper(std::int16_t i);

// Item family: starts at the 47 prefectures; entries are addressed through its reading index
// and view (SetItemSearchKanaList with 0 for every entry, or with the Shift-JIS code of a row
// head of the syllabary, 0x82A0 "あ" .. 0x82ED "わ", for the entries of that row by reading).
QMSRCH_EXPORT std::int16_t CreateItemSearchAddrList();
QMSRCH_EXPORT std::int16_t FreeItemSearchAddrList();
QMSRCH_EXPORT std::int16_t SetItemSearchKanaList(std::uint16_t rowHead);
QMSRCH_EXPORT std::int16_t GetItemSearchCount();
QMSRCH_EXPORT std::int16_t GetItemSearchName(std::int16_t i, char* name);
QMSRCH_EXPORT std::int16_t GetItemSearchPoint(std::int16_t i, SrchAbsPoint* point);
QMSRCH_EXPORT std::int16_t CheckItemSearchUnder(std::int16_t i);
QMSRCH_EXPORT std::int16_t CheckItemSearchUpper(std::int16_t i);
QMSRCH_EXPORT std::int16_t CreateItemSearchUnder(std::int16_t i);
QMSRCH_EXPORT std::int16_t CreateItemSearchUpper(std::int16_t i);
QMSRCH_EXPORT std::int16_t GetItemSearchUpperName(std::int16_t i, char* name);

// Sets the three families' lists aside and starts with empty ones (-1 while a drive plan is
// already running); EndDrivePlan frees those and brings the set-aside lists back (-1 without a
// drive plan). 0.
QMSRCH_EXPORT std::int16_t StartDrivePlan();
QMSRCH_EXPORT std::int16_t EndDrivePlan();

// Keeps the search data folder and the map folder of the address files, starts the map-data
// area lookup and reads the hex-id flag. 1 when the area lookup found a data source, else 0.
QMSRCH_EXPORT std::int16_t SetSearchInit(const char* dataFolder, const char* mapFolder);
