// The find library (libovfndctrl.so): the place lists of a find data directory (genres, the
// levels below them and their places), the position texts and the details of a place.
//
// Its data is one place file, "OVFIND.DAT", in the find data directory (found as the platform's
// path layer finds names: either separator, any letter case). All numbers little-endian, texts
// CP932:
//
//   header, 16 bytes
//     0   4 bytes  "OVFD"
//     4   u16      version: 1
//     6   u16      0 (not read)
//     8   u32      node count N, at least 1
//     12  u32      text area size T, at least 1
//   N nodes of 40 bytes from offset 16
//     0   u8       kind: 0 the root (node 0, and no other node), 1 a level (a genre, an area,
//                  anything that lists further), 3 a place
//     1   3 bytes  0 (not read)
//     4   u32      parent: the index of an earlier node of kind 0 or 1 (0 for the root itself)
//     8   u32      name: offset of its text in the text area
//     12  u32      reading: offset of its text, half-width katakana, whose first byte is the
//                  kana initial of the entry
//     16  4 x u16  places: the position numbers, in this order: longitude degrees x 60 +
//                  minutes, longitude seconds in hundredths (0 to 5,999), latitude degrees x 60 +
//                  minutes, latitude seconds in hundredths; 0 for other kinds
//     24  5 x i16  places: postal code, first three digits (0: none) and last four; telephone
//                  area code without its leading 0 (0: no number), exchange number, subscriber
//                  number; 0 for other kinds
//     34  u16      0 (not read)
//     36  u32      places: offset of the address text (an empty text: none); 0 for other kinds
//   text area, T bytes from offset 16 + 40 N to the end of the file: each offset above points
//   into it, and its text ends at the first NUL, which lies inside the area.
//
// The file is exactly 16 + 40 N + T bytes and at most kOvFndMaxFileBytes. The children of a node
// are the nodes whose parent it is, in file order, and form one list: all of them levels (a list
// of kind 1) or all places (kind 3); the root's children are levels, the genres. A name or
// reading longer than 63 bytes and an address longer than 255 are cut where no double-byte
// character is split. A file that breaks any of these rules is refused as a whole.
//
// Query paths: "\" lists the genres; "\" and a genre's name list its children; each further
// "\" and name goes one level down (the first child of that name). A path that does not lead to
// a level (a name not found, an empty name, a place) fails.
#pragma once

#include <cstddef>
#include <cstdint>

#define OVFNDCTRL_API __attribute__((visibility("default")))

inline constexpr const char* kOvFndPlaceFileName = "OVFIND.DAT";
inline constexpr std::size_t kOvFndMaxFileBytes = 16u << 20;
inline constexpr std::size_t kOvFndHeaderBytes = 16;
inline constexpr std::size_t kOvFndNodeBytes = 40;
inline constexpr int kOvFndKindRoot = 0;
inline constexpr int kOvFndKindList = 1;
inline constexpr int kOvFndKindPlace = 3;

// The blocks the library hands out (little-endian, CP932; free each with OVFndFreeInfo):
//   list block (kind 1): u32 count, then count records of 128 bytes: the name (NUL-terminated,
//     at most 63 bytes) at 0, the reading (likewise) at 64, zeros after each text;
//   place block (kind 3): u32 count, u32 detail flag (1 when at least one place of the list has
//     a postal code, an address or a telephone number, else 0), then count records of 136
//     bytes: name at 0 and reading at 64 as above, the four position numbers (u16) at 128;
//   detail record: i16 postal code first part at 0, last part at 2, telephone area code at 4,
//     exchange at 6, subscriber at 8, the address (NUL-terminated, at most 255 bytes) at 10,
//     kOvFndDetailRecordBytes in all.
inline constexpr std::size_t kOvFndListRecordBytes = 128;
inline constexpr std::size_t kOvFndPlaceRecordBytes = 136;
inline constexpr std::size_t kOvFndTextFieldBytes = 64;
inline constexpr std::size_t kOvFndAddressBytes = 256;
inline constexpr std::size_t kOvFndDetailRecordBytes = 10 + kOvFndAddressBytes;
// The data directory kept by OVFndSetPath and written by OVFndGetPath, with its NUL.
inline constexpr std::size_t kOvFndPathBytes = 260;
// Each position text of OVFndChangeBearing, with its NUL.
inline constexpr std::size_t kOvFndBearingBytes = 16;

extern "C" {

// Keeps the data directory (CP932, at most kOvFndPathBytes - 1 bytes) and reads its place file,
// dropping the lists of the directory before. 1 when the place file was read, 0 when it is
// missing or refused (every query then fails until another directory is set). The directory
// may end in a separator or in a character whose second byte is 0x5C ("表"); an empty one names
// no folder and holds no place file, and so does a longer one, which no kept text could name
// (the library then keeps no directory). A null text keeps nothing.
OVFNDCTRL_API int OVFndSetPath(const char* dataDir);

// Writes the kept data directory into `path` (kOvFndPathBytes bytes): 1 when one was set, else
// 0 with an empty text. A null buffer gets nothing.
OVFNDCTRL_API int OVFndGetPath(char* path);

// The list at a query path: nonzero with *block a new block and *kind its kind (1 or 3); 0 with
// *block null and *kind 0 when the path leads to no list, no place file was read, an argument is
// null or memory is short. `all` (nonzero when the caller lists every kana row) does not change
// the list: the caller narrows it itself.
OVFNDCTRL_API int OVFndGetInfo(const char* path, void** block, int* kind, int all);

// The longitude and latitude texts ("E139.453512", "N35.405232": degrees, two digits each of
// minutes, seconds and hundredths) of a place's four position numbers into two buffers of
// kOvFndBearingBytes. 0 with both texts empty when a number is out of range (seconds 6,000 or
// more, a longitude of 360 degrees or more, a latitude of 90 or more); a null buffer gets nothing.
OVFNDCTRL_API int OVFndChangeBearing(std::uint16_t lonMinutes, std::uint16_t lonSeconds,
                                     std::uint16_t latMinutes, std::uint16_t latSeconds, char* x,
                                     char* y);

// The detail record of the place a query path ends in (the path of its list, "\" and its name):
// nonzero with *record a new record; 0 with *record null when the path names no place.
OVFNDCTRL_API int OVFndGetDetail(const char* path, void** record);

// Frees a block of OVFndGetInfo or a record of OVFndGetDetail; null does nothing.
OVFNDCTRL_API void OVFndFreeInfo(void* block);

}  // extern "C"
