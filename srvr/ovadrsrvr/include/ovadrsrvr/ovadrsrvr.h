// The address server client (libovadrsrvr.so): place-name and address questions answered by an
// address server. Every call that asks the server runs one HTTPS GET on the caller's thread and
// returns when the answer has been read; there are no threads, queues or caches.
//
// A client program works through a handle made by OVAdrSrvrInit, which holds the server
// addresses, the search limit, the account, the proxy choice, and the last list of names and the
// last polygon. OVAdrSrvrInit reads the server address from the registry value
// "KALDO_NX_ADRURL" under HKEY_LOCAL_MACHINE\SOFTWARE\KTW\Orvandel\2.00; an address from there
// cannot be replaced with OVAdrSrvrSetServerURL.
//
// Texts are Shift-JIS (code page 932), NUL-terminated. Every function returns 1 for success and
// 0 for refusal or failure, unless it returns a count; a failure leaves the out texts
// unchanged. Out texts are cut where they would not fit, never inside a double-byte character.
// Calls must not overlap.
#pragma once

#include <cstddef>

#define OVADRSRVR_API extern "C" __attribute__((visibility("default")))

struct AdrSrvrHandle;

// Sizes of the out texts, terminating NUL included.
inline constexpr std::size_t kAdrSrvrUrlBytes = 260;     // OVAdrSrvrGetServerURL
inline constexpr std::size_t kAdrSrvrTextBytes = 512;    // names, readings and the list's names
inline constexpr std::size_t kAdrSrvrBearingBytes = 16;  // a longitude or latitude text

// Makes a handle (search limit 100) and reads the registry: 1, or 0 when memory is short.
OVADRSRVR_API int OVAdrSrvrInit(AdrSrvrHandle** handle);
// Frees the handle with its list and polygon: 1, or 0 for a handle that is not one.
OVADRSRVR_API int OVAdrSrvrExit(AdrSrvrHandle* handle);

// The query address (the base address followed by "?RCM=00"; empty while none is set): 1.
OVADRSRVR_API int OVAdrSrvrGetServerURL(AdrSrvrHandle* handle, char* url);
// Sets the base address of the server ("https://host/path"; an "http:" address is sent over
// HTTPS). 0, changing nothing, when the registry gave the address or the text is longer than
// 252 characters.
OVADRSRVR_API int OVAdrSrvrSetServerURL(AdrSrvrHandle* handle, const char* url);

// The reading of a name.
OVADRSRVR_API int OVAdrSrvrPlaceName2Kana(AdrSrvrHandle* handle, const char* name, char* kana);
// The position of a name as a longitude text ("E139.453512") and a latitude text ("N35.401230").
OVADRSRVR_API int OVAdrSrvrPlaceName2Bearing(AdrSrvrHandle* handle, const char* name,
                                             char* longitude, char* latitude);
// The name at a position given as a longitude and a latitude text.
OVADRSRVR_API int OVAdrSrvrBearing2PlaceName(AdrSrvrHandle* handle, const char* longitude,
                                             const char* latitude, char* name);
// Drops the last polygon and asks for the outline of a name (at most the search limit of points).
OVADRSRVR_API int OVAdrSrvrPlaceName2Polygon(AdrSrvrHandle* handle, const char* name);
OVADRSRVR_API int OVAdrSrvrGetPolygonCount(AdrSrvrHandle* handle);
// Point `index` (from 0) of the last polygon.
OVADRSRVR_API int OVAdrSrvrGetPolygonPoint(AdrSrvrHandle* handle, int index, char* longitude,
                                           char* latitude);
// Drops the last list and asks for the names that a search for `name` finds.
OVADRSRVR_API int OVAdrSrvrSearchPlaceName(AdrSrvrHandle* handle, const char* name);
// Drops the last list and asks for the names one level below `name`; for an empty name the list
// becomes the 47 prefectures, without asking the server.
OVADRSRVR_API int OVAdrSrvrGetLowerPlaceName(AdrSrvrHandle* handle, const char* name);
// The name one level above `name`.
OVADRSRVR_API int OVAdrSrvrGetUpperPlaceName(AdrSrvrHandle* handle, const char* name, char* upper);
// 1 when the server knows the name, or names below it.
OVADRSRVR_API int OVAdrSrvrCheckPlaceName(AdrSrvrHandle* handle, const char* name);
OVADRSRVR_API int OVAdrSrvrCheckLowerPlaceName(AdrSrvrHandle* handle, const char* name);
// The normalised form of a name.
OVADRSRVR_API int OVAdrSrvrJustifyPlaceName(AdrSrvrHandle* handle, const char* name,
                                            char* justified);
OVADRSRVR_API int OVAdrSrvrGetPlaceNameListCount(AdrSrvrHandle* handle);
// Name `index` (from 0) of the last list.
OVADRSRVR_API int OVAdrSrvrGetPlaceNameList(AdrSrvrHandle* handle, int index, char* name);
// The search limit sent with list and polygon questions (any value may be set).
OVADRSRVR_API int OVAdrSrvrGetSearchMaxCount(AdrSrvrHandle* handle);
OVADRSRVR_API int OVAdrSrvrSetSearchMaxCount(AdrSrvrHandle* handle, int max);
OVADRSRVR_API int OVAdrSrvrSetProxyNameUsed(AdrSrvrHandle* handle, int used);
// 0 for a name of 260 characters or more.
OVADRSRVR_API int OVAdrSrvrSetProxyName(AdrSrvrHandle* handle, const char* proxy);
// The account of the server's Basic authentication, for the handle used last (the current
// handle): the length of the text kept (at most 259 characters) + 1, or 0 when no handle is
// current. Neither is ever returned or written anywhere.
OVADRSRVR_API int OVAdrSrvrSetUserID(const char* userId);
OVADRSRVR_API int OVAdrSrvrSetPassword(const char* password);
