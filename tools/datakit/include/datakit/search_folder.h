// A small search data folder built from real Japanese place names: the 47 prefectures with their
// JIS X 0401 codes and prefectural offices, a set of cities and wards with their JIS X 0402
// codes (Tokyo's 23 special wards, Yokohama and its 18 wards, Osaka, Kyoto, Sapporo, Nagoya and
// some other cities), a few districts and blocks (chome) under them, and addresses (banchi and
// go) with positions near the real places.
//
// Every place carries its `PlaceID` (prefecture 2, city 3, district 3, block 3 digits, "000"
// where a level is absent), its name and kana reading in CP932 (converted from the UTF-8 of our
// sources by the platform's text helper) and a position, and the texts and shapes that the
// dictionary, reading, region and outline files hold for it.
//
// Dictionary texts. A ward of a designated city (a city group 100..199 whose place is named
// "...市") is a city-level place; its dictionary name carries the city's name ("札幌市中央区"),
// so that its full name is the written address ("北海道札幌市中央区"). A block named "N丁目"
// is written with full-width digits ("１丁目"), as typed addresses are matched; its kana.txt
// text is the number in ASCII digits and "ﾁﾖｳﾒ"; its full reading is its district's followed by
// the number ("ﾄｳｷｮｳﾄ ﾁﾖﾀﾞｸ ﾏﾙﾉｳﾁ1").
//
// Shapes (1/10,000 degree). Every place without places below it (designated cities aside, whose
// wards cover them) has a region: by default a square around its position, as large as keeps it
// apart from every other region (at most 0.01 degree each way). The sample's special shapes:
//   - 那覇市 (47201000000): a rectangle 127.6500..127.7200 E, 26.1800..26.2400 N with a hole
//     for the tidal flat 漫湖, 127.6780..127.6940 E, 26.1900..26.2040 N (its centre lies more
//     than 0.005 degree from every edge, so no retry leaves the hole);
//   - 大手町一丁目 (13101005001) and 大手町二丁目 (13101005002): rectangles 139.7615..139.7700 E,
//     north and south of a shared border at 35.6867 N (35.6867..35.6895 and 35.6840..35.6867);
//     both rings start on the border and run along it first, so its vertices are the same
//     values in both, and 356,867 x 0.0001 is the same double as the text "35.6867" reads as;
//   - 丸の内一丁目 (13101004001): two polygons inside its square, the western one with a hole
//     (a courtyard), the eastern one a strip beyond a street; its block outline has three rings.
// The outline of a place with a region is its region (for places without a block group the
// outer ring of its first polygon, as one ring is all that file holds); a place without a region
// has the bounding rectangle of its position and the regions below it, widened by 0.001 degree
// (prefectures without places below them: 0.05 degree each way around the office).
//
// Dictionary extras of the sample: 大手町 (13101005000) has a second dictionary line of the same
// name with the secondary code 13101006000 "!", right after its blocks; the district 霞が関
// (13101009000) has no reading record of its own (its blocks have), as a district fully divided
// into chome; one map patch and one address patch.
//
// Files the builder writes (names relative to the folder):
//   VANDELKIT.ASH              the address search file of every address of the data
//   dname.txt, dcode.txt, kana.txt, Todofuken.nlist         the dictionary (scrambled)
//   mappatch.csv, adrspatch.csv                             the patch tables
//   ovadr001.std               only in hex-ID mode
//   kanaIndex<PP>, kanaData<PP>                             readings, per prefecture with places
//   all.rcs, a<PP><NN>.dat     box index and region files (one region file per city)
//   a<PP>31bl.cnt .. a<PP>34bl.cnt                          centres (files with records only)
//   hilA<PP>bl.idx, hilA<PP>BL.POL                          outlines of places without block
//   a<PP>.idx, b<PP><CCC>.dat  outlines of blocks (one data file per city)
// The CD-ROM configuration file is not part of the folder (the search reads it from its current
// directory): write it with cdromConfigText (search_dictionary.h). The mesh address files and the
// address elements of the map data, which lie beside the map data, come from search_address_map.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/search_address_file.h"
#include "datakit/search_dictionary.h"
#include "datakit/search_region.h"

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

    // Dictionary and reading texts (CP932).
    std::string dictName;     // its dname.txt text ("１丁目", "札幌市中央区")
    std::string fullName;     // its full name ("東京都千代田区丸の内１丁目")
    std::string kanaText;     // its kana.txt text ("ﾏﾙﾉｳﾁ", "1ﾁﾖｳﾒ")
    std::string fullReading;  // its kanaData line ("ﾄｳｷｮｳﾄ ﾁﾖﾀﾞｸ ﾏﾙﾉｳﾁ1")

    // Shapes in 1/10,000 degree.
    std::vector<RegionPolygon> region;   // empty when the place has no region of its own
    std::vector<RegionPolygon> outline;  // never empty; one polygon without holes for places
                                         // without a block group
};

// A second dictionary line of a place's name under another code, marked "!".
struct SecondaryCode {
    std::string placeId;      // the place whose name the line repeats
    std::string secondaryId;  // the code of the line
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
    std::vector<SecondaryCode> secondaryCodes;
    std::vector<std::string> withoutReadingRecord;  // places left out of the kana files
    std::vector<MapPatch> mapPatches;
    std::vector<AddrPatch> addrPatches;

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

// The address search file of a data set's addresses (with hexadecimal district groups in
// hex-ID mode).
AddressSearchFile addressSearchFileOf(const SearchData& data, bool hexIds = false);

// `placeId` with its district group in lower-case hexadecimal when `hexIds` is set (unchanged
// otherwise). Throws std::invalid_argument for a malformed ID.
std::string placeIdText(std::string_view placeId, bool hexIds);

// The dictionary of a data set in depth-first order (places in ID order, each secondary line
// after the subtree of its place), with IDs as placeIdText gives them.
std::vector<DictionaryEntry> dictionaryOf(const SearchData& data, bool hexIds = false);

// The line of each place in the dictionary of dictionaryOf (the first line for a place with a
// secondary line), or -1 for an ID that is not a place of the data.
int dictionaryLineOf(const SearchData& data, std::string_view placeId);

struct SearchFolderOptions {
    // Hex-ID mode: write "ovadr001.std", and write every ID, key and region number with the
    // district group in hexadecimal (the same district numbers: district 17 is "011").
    bool hexIds = false;
};

struct SearchFolder {
    std::string folder;               // as given, with a trailing "/"
    std::vector<std::string> files;   // names of the files written, relative to the folder
};

// Writes the search data folder for `data` into `folder` (created when missing; existing files
// of the same names are replaced) and returns what it wrote.
SearchFolder buildSearchFolder(const std::string& folder,
                               const SearchData& data = sampleSearchData(),
                               const SearchFolderOptions& options = {});

}  // namespace datakit
