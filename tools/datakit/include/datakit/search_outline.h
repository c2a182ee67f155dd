// Place centres and outlines of a search data folder, per prefecture PP.
//
// Numeric place key: the city, district and block groups of a `PlaceID` as one number,
// city x 1,000,000 + district x 1,000 + block, or in hex-ID mode
// (city x 4,096 + district) x 1,000 + block (the region number of search_region.h).
//
// Centre files "a<PP>31bl.cnt" .. "a<PP>34bl.cnt" (scrambled from offset 0): 10-byte records
// {i32 numeric key; i24 longitude; i24 latitude}, little-endian, 1/10,000 degree. A place is in
// file 4 when its block group is not "000", else 3 when its district group is not "000", else 2
// when its city group is above "100", else 1 (prefectures, and cities up to code 100).
//
// Outlines of places without a block group:
//   "hilA<PP>bl.idx" (scrambled): 22-byte text records "<key> <offset>": the key as 9
//                    characters (the ID's characters 2..10, so the district in hexadecimal in
//                    hex-ID mode), a blank, the decimal byte offset of the outline in the data
//                    file, blanks up to 21 bytes and LF.
//   "hilA<PP>BL.POL" (scrambled from offset 0, so that the byte at offset o uses key[o mod 12]):
//                    at each offset: 4 bytes the search does not read (the writer puts the
//                    numeric key, u32), u16 vertex count n, i8 delta width w (bytes per value),
//                    i24 x0, i24 y0, then n pairs (dx, dy) of signed w-byte values of which
//                    the search uses the first n - 1 (the writer fills the last pair with 0).
//                    One ring; the writer stores it closed (first vertex repeated).
// Outlines of places with a block group:
//   "a<PP>.idx"      (scrambled): 24-byte text records "<key> <base> <offset>": the ID's
//                    characters 2..10, the base name of the data file, the decimal offset,
//                    blanks up to 23 bytes and LF.
//   "<base>.dat"     (not scrambled, little-endian): at each offset u16 polygon count, per
//                    polygon the outer ring, u16 hole count, the hole rings; ring: u16 head
//                    (n in the low 14 bits, width code w in the top 2 bits), u24 x0, u24 y0,
//                    then n - 1 pairs (dx, dy) of w bytes each (w = 0: no bytes, the vertex
//                    repeats). The search closes each ring itself; the writer stores rings as
//                    given (the sample: not closed).
//                    The sample names one data file per city: "b" + PP + city group ("b13101").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datakit/bytes.h"
#include "datakit/search_region.h"

namespace datakit {

inline constexpr std::size_t kCentreRecordBytes = 10;
inline constexpr std::size_t kAreaOutlineIndexRecordBytes = 22;
inline constexpr std::size_t kBlockOutlineIndexRecordBytes = 24;
inline constexpr std::size_t kAreaOutlineHeadBytes = 13;

// The numeric place key (as regionNumberOf). Throws std::invalid_argument for a malformed ID.
std::uint32_t numericPlaceKey(std::string_view placeId, bool hexIds = false);

// ---- centres ---------------------------------------------------------------------------------

// 1..4: the centre file of a `PlaceID`. Throws std::invalid_argument for a malformed ID.
int centreFileNumber(std::string_view placeId);
// "a1334bl.cnt" for prefecture "13" and file 4.
std::string centreFileName(std::string_view pp, int fileNumber);

struct CentreRecord {
    std::uint32_t key = 0;  // numeric place key (written as i32 bits)
    GridPoint at;           // 1/10,000 degree
};

// The plain bytes of a centre file. Throws std::invalid_argument for a coordinate outside the
// signed 24-bit range.
Bytes centreFileBytes(const std::vector<CentreRecord>& records);

// ---- outlines without block group --------------------------------------------------------------

// "hilA13bl.idx" and "hilA13BL.POL" for prefecture "13".
std::string areaOutlineIndexName(std::string_view pp);
std::string areaOutlineDataName(std::string_view pp);

struct AreaOutline {
    std::string key;       // 9 characters: the ID's characters 2..10
    std::uint32_t spare = 0;  // the 4 bytes the search does not read
    Ring ring;
    int width = -1;        // bytes per delta value 1..4; -1: the smallest that holds every delta
};

// One outline as stored at its offset (plain). Throws std::invalid_argument for an empty ring,
// more than 65,535 vertices, a coordinate outside the signed 24-bit range or a delta that does
// not fit the width.
Bytes areaOutlineBytes(const AreaOutline& outline);

struct AreaOutlineFiles {
    Bytes index;                      // plain hilA<PP>bl.idx
    Bytes data;                       // plain hilA<PP>BL.POL
    std::vector<std::size_t> offsets; // each outline's offset in `data`
};

// Both files for outlines in the order given (the index in the same order). Throws as
// areaOutlineBytes does, and for a key that is not 9 characters or a record that does not fit.
AreaOutlineFiles areaOutlineFiles(const std::vector<AreaOutline>& outlines);

// ---- outlines with block group -----------------------------------------------------------------

std::string blockOutlineIndexName(std::string_view pp);   // "a13.idx"

// A ring as a block outline stores it. `widthCode` -1 chooses 0 when every delta is 0 and the
// ring has more than one vertex, else ringDeltaWidth; 0..3 writes that code. Throws
// std::invalid_argument for an empty ring, more than 16,383 vertices, a vertex outside
// 0..16,777,215, or a delta that does not fit (any non-zero delta with code 0).
Bytes blockRingBytes(const Ring& ring, int widthCode = -1);

// One outline's bytes at its offset: the polygon count and the polygons.
Bytes blockOutlineBytes(const std::vector<RegionPolygon>& polygons, int widthCode = -1);

struct BlockOutline {
    std::string key;    // 9 characters: the ID's characters 2..10
    std::string base;   // the data file's base name (no extension, no blank)
    std::vector<RegionPolygon> polygons;
};

struct BlockOutlineFiles {
    Bytes index;                                         // plain a<PP>.idx
    std::vector<std::pair<std::string, Bytes>> data;     // (file name "<base>.dat", bytes),
                                                         // in order of first use
    std::vector<std::size_t> offsets;                    // each outline's offset in its file
};

// The index and the data files for outlines in the order given; each outline is appended to
// its base's file. Throws as blockOutlineBytes does, and for a key that is not 9 characters or
// a record that does not fit 24 bytes.
BlockOutlineFiles blockOutlineFiles(const std::vector<BlockOutline>& outlines);

}  // namespace datakit
