// The address exports of the place-name and address search (libqm_srch.so): address positions
// from the address search file, and the division and merging of that file.
//
// Texts are Shift-JIS (code page 932), NUL-terminated. Lists are moveable global memory blocks
// of the platform's GlobalAlloc family; the caller frees them with FreeAddress. All calls must
// come from one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"

#ifndef QMSRCH_EXPORT
#define QMSRCH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Statuses of the address functions.
inline constexpr std::int16_t kSrchOk = 0;
inline constexpr std::int16_t kSrchGoNotFound = 1;      // GetAddressPos: a nearby go was given
inline constexpr std::int16_t kSrchBanchiNotFound = 2;  // GetAddressPos: a nearby banchi was given
inline constexpr std::int16_t kSrchNotFound = -1;       // not found, or a short read
inline constexpr std::int16_t kSrchCreateFailed = -11;  // a file to be written could not be created
inline constexpr std::int16_t kSrchCloseFailed = -12;   // closing or rewinding a file failed
inline constexpr std::int16_t kSrchBadFile =
    -13;  // seek or write failed, or not an address search file
inline constexpr std::int16_t kSrchMissingFile = -14;  // a file could not be opened
inline constexpr std::int16_t kSrchNoMemory = -21;

// A position inside a third-level regional mesh, in host byte order.
struct AddrMeshPoint {
    std::uint16_t primary;   // high byte the latitude code, low byte the longitude code, both BCD
    std::uint8_t secondary;  // high nibble the row 0..7, low nibble the column 0..7
    std::uint8_t third;      // high nibble the row 0..9, low nibble the column 0..9
    std::uint16_t xOffset;   // 0..16383 inside the third-level mesh
    std::uint16_t yOffset;   // 0..16383
};
static_assert(sizeof(AddrMeshPoint) == 8);

// One go of a banchi as GetAddressPosUnder lists it (266 bytes).
struct GoEntry {
    std::uint16_t go;
    AddrMeshPoint point;
    std::uint8_t zero;      // always 0
    std::uint8_t lastByte;  // the last byte of the file's entry
    std::uint8_t unused[254];
};
static_assert(sizeof(GoEntry) == 266);
static_assert(offsetof(GoEntry, point) == 2);
static_assert(offsetof(GoEntry, lastByte) == 11);

// One banchi with its go entries: a global memory block of 8 + 266 x goCount bytes (room for at
// least one entry).
#pragma pack(push, 1)
struct BanchiRecord {
    std::uint16_t banchi;
    std::uint32_t goTableOffset;  // of its go table in the file, relative to the go region
    std::uint16_t goCount;
    GoEntry goes[1];
};
#pragma pack(pop)
static_assert(offsetof(BanchiRecord, goCount) == 6);
static_assert(offsetof(BanchiRecord, goes) == 8);
static_assert(sizeof(BanchiRecord) == 8 + 266);

// The position of one address of the main address search file of the search data folder.
// `code` is a 6-byte address code (prefecture, city, district and block as 12 nibbles).
// 0 found; 1 the banchi was found but not the go (`out` holds the go where the search
// stopped); 2 the banchi was not found (`out` holds a position of the banchi where the search
// stopped); -1 not found (`out` unchanged); -13 damaged or not an address search file; -14 no
// file.
QMSRCH_EXPORT std::int16_t GetAddressPos(const std::uint8_t* code, std::uint16_t banchi,
                                         std::uint16_t go, AddrMeshPoint* out);

// Every banchi of a block (banchi 0) or the one banchi given, with all their go entries, as a
// list of BanchiRecord handles ended by a 0 handle. `*list` and `*count` are set to 0 first;
// on success `*count` is the number of records. The caller frees the list with FreeAddress.
QMSRCH_EXPORT std::int16_t GetAddressPosUnder(const std::uint8_t* code, std::uint16_t banchi,
                                              plat::HGLOBAL* list, std::uint32_t* count);

// GetAddressPosUnder from the first 16 characters of a 22-character address id (place id and
// five banchi digits); with a banchi, `*count` is the number of its go entries.
QMSRCH_EXPORT std::int16_t GetCodeUnder(const char* addressId, plat::HGLOBAL* list,
                                        std::uint32_t* count);

// Frees a list and every record in it; a 0 handle is ignored.
QMSRCH_EXPORT void FreeAddress(plat::HGLOBAL list);

// The address of a point given as two 32-bit search units {x, y} (x = (east longitude - 100) x
// 1,310,720 per degree, y = north latitude x 1,966,080 per degree): the place name of the house
// or city block under it with its banchi ("番地") and go ("号") in full-width digits, or, where
// the mesh address files have none, the name of the place region under it. `out` is a buffer of
// kAddressTextBytes (a longer text is cut on a character boundary). 0; -1 no place (`out`
// empty).
inline constexpr std::size_t kAddressTextBytes = 1024;
QMSRCH_EXPORT std::int16_t AbsPointToAddress(const std::int32_t* point, char* out);

// Merges the address search file `addPath` into "<folder>VANDELKIT.ASH" (`folder` ends with a
// separator). Both files must be address search files. The main file is replaced as a whole, so
// that a failure keeps it as it was; without a main file, the file to add becomes it.
// 0 success; -1 a short or damaged file; -11 the new main file could not be made; -13 not an
// address search file, or a write failed; -14 the file to add is missing; -21 no memory.
QMSRCH_EXPORT std::int16_t GetAddressFileAdd(const char* addPath, const char* folder);

// Writes the part of the main address search file that belongs to the place `name` (looked up
// in the place dictionary, first hit) into a file of its own. `path` is a buffer of 260 bytes
// that holds the target folder (ending with a separator) and receives the output path. 0
// written; 1 the place's city is not in the main file (`path` holds the bare file name); -1 no
// such place, or a short or damaged main file; -11 the output cannot be created; -13 a write
// failed; -14 no main file or no dictionary; -21 no memory.
QMSRCH_EXPORT std::int16_t GetAddressFileDivide(const char* name, char* path);
