// A small search data folder built from real Japanese place names: the 47 prefectures with their
// JIS X 0401 codes and prefectural offices, a set of cities and wards with their JIS X 0402
// codes (Tokyo's 23 special wards, Yokohama and its 18 wards, Osaka, Kyoto, Sapporo, Nagoya and
// some other cities), a few districts and blocks (chome) under them, and addresses (banchi and
// go) with positions near the real places.
//
// Every place carries its `PlaceID` (prefecture 2, city 3, district 3, block 3 digits, "000"
// where a level is absent), its name and kana reading in CP932 (converted from the UTF-8 of our
// sources by the platform's text helper) and a position. Later search writers add their files
// to the folder from the same data.
//
// Files the builder writes now:
//   VANDELKIT.ASH   the address search file of every address of the data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/search_address_file.h"

namespace datakit {

// Levels of a place, as its `PlaceID` shows them.
enum class PlaceLevel : int { Prefecture = 0, City = 1, District = 2, Block = 3 };

struct SearchPlace {
    std::string placeId;     // 11 digits
    PlaceLevel level = PlaceLevel::Prefecture;
    std::string nameUtf8;    // e.g. "千代田区"
    std::string readingUtf8; // katakana, e.g. "チヨダク"
    std::string name;        // CP932 of nameUtf8
    std::string reading;     // CP932 of readingUtf8
    double longitude = 0;    // degrees east (prefectures: the prefectural office)
    double latitude = 0;     // degrees north
    SearchAbsPoint pos;      // the same position as a `SearchAbsPoint`
};

struct SearchAddress {
    std::string placeId;     // the district or block the address belongs to
    std::uint16_t banchi = 0;
    std::uint16_t go = 0;
    double longitude = 0;
    double latitude = 0;
    AddrMeshPoint pos;       // the position as the address search file stores it
};

struct SearchData {
    std::vector<SearchPlace> places;        // prefectures, cities, districts, blocks in ID order
    std::vector<SearchAddress> addresses;   // in place, banchi, go order

    // The place with this ID, or nullptr.
    const SearchPlace* find(std::string_view placeId) const;
    // The places of one level, in ID order.
    std::vector<const SearchPlace*> level(PlaceLevel level) const;
    // The places whose ID starts with `prefix` (e.g. "13" for Tokyo and everything in it,
    // "13101" for Chiyoda and its districts and blocks), in ID order.
    std::vector<const SearchPlace*> under(std::string_view prefix) const;
};

// The sample data (built once; the CP932 texts are converted on first use).
const SearchData& sampleSearchData();

// The address search file of a data set's addresses.
AddressSearchFile addressSearchFileOf(const SearchData& data);

struct SearchFolder {
    std::string folder;               // as given, with a trailing "/"
    std::vector<std::string> files;   // names of the files written, relative to the folder
};

// Writes the search data folder for `data` into `folder` (created when missing; existing files
// of the same names are replaced) and returns what it wrote.
SearchFolder buildSearchFolder(const std::string& folder,
                               const SearchData& data = sampleSearchData());

}  // namespace datakit
