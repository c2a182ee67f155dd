// The place dictionary of a search data folder: the hierarchy files "dname.txt" (names),
// "dcode.txt" (codes) and "kana.txt" (readings), the prefecture list "Todofuken.nlist", the
// hex-ID flag file "ovadr001.std", the patch tables "mappatch.csv" and "adrspatch.csv", and the
// CD-ROM configuration file "config.vkt" that the search reads from its current directory.
//
// Hierarchy files. The plain text is one line per place, each ended by one LF (0x0A): the level
// digit "0" (prefecture), "1" (city), "2" (district) or "3" (block), then the line's text in
// CP932. The lines are the depth-first listing of the place tree (every line follows its
// parent's line), and line i of the three files describes the same place.
//   dname.txt  the text is the place's own part of the name; the full name of a line is the
//              names of its ancestors' lines and its own, joined ("東京都" "千代田区" "丸の内"
//              "１丁目" -> "東京都千代田区丸の内１丁目").
//   dcode.txt  the text is the `PlaceID` from its level's offset (0, 2, 5, 8) to its end: a
//              prefecture line carries all 11 characters, a city line "101000000", a district
//              line "004000", a block line "001". One trailing "!" marks a secondary code of a
//              place (a second line of the same name whose code the dictionary lookups prefer
//              not to give).
//   kana.txt   the text is the place's own part of the reading in half-width katakana with the
//              small kana written large ("ﾄｳｷﾖｳﾄ"), the form a reading query is folded to.
// All three are scrambled (search_scramble.h) from offset 0.
//
// "Todofuken.nlist" (scrambled): 15 bytes not interpreted, then one 63-byte record per
// prefecture: the text "<name> <first> <second> <line>" (the name in CP932, two decimal numbers,
// the number of the prefecture's line in dname.txt), padded to 63 bytes.
//
// "ovadr001.std" (not scrambled): its presence switches the folder to hex-ID mode (the district
// group of every `PlaceID` in three lower-case hexadecimal digits). It starts with a decimal
// number and is at least 160 bytes long.
//
// "mappatch.csv" (not scrambled): lines "<cell key in hexadecimal>,<old PlaceID>,<new PlaceID>".
// "adrspatch.csv" (not scrambled): lines "<PlaceID>,<banchi>,<go>,<longitude text>,<latitude
// text>", the position texts as "E139.453512" and "N35.403012" (degrees, a point, two digits
// each of minutes, seconds and hundredths).
//
// "config.vkt" (plain text): a line "CD-ROM DRIVE=<drive root>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::string_view kPlaceNameFileName = "dname.txt";
inline constexpr std::string_view kPlaceCodeFileName = "dcode.txt";
inline constexpr std::string_view kReadingFileName = "kana.txt";
inline constexpr std::string_view kPrefectureListFileName = "Todofuken.nlist";
inline constexpr std::string_view kHexIdFlagFileName = "ovadr001.std";
inline constexpr std::string_view kMapPatchFileName = "mappatch.csv";
inline constexpr std::string_view kAddrPatchFileName = "adrspatch.csv";
inline constexpr std::string_view kCdromConfigFileName = "config.vkt";

inline constexpr std::size_t kPrefectureListHeaderBytes = 15;
inline constexpr std::size_t kPrefectureListRecordBytes = 63;
inline constexpr std::size_t kHexIdFlagFileBytes = 160;

// ---- hierarchy files ------------------------------------------------------------------------

// One line of a hierarchy file: the level digit 0..3 and the text after it (CP932, no LF).
struct HierarchyLine {
    int level = 0;
    std::string text;
};

// The plain text of a hierarchy file: per line the level digit, the text and one LF. Throws
// std::invalid_argument for a level outside 0..3 or a text holding an LF. (A CR in a text is
// written as it is: it becomes part of the line.)
Bytes hierarchyText(const std::vector<HierarchyLine>& lines);

// The code line text of `placeId` (11 characters) at `level`: the ID from the level's offset
// (0, 2, 5, 8) to its end, with a trailing "!" for a secondary code. Throws
// std::invalid_argument for an ID that is not 11 characters or a level outside 0..3.
std::string placeCodeLineText(std::string_view placeId, int level, bool secondary = false);

// One place of the dictionary, i.e. one line of each of the three hierarchy files.
struct DictionaryEntry {
    std::string placeId;   // 11 characters (hex district group in hex-ID mode)
    int level = 0;         // 0..3
    std::string name;      // dname.txt text: the place's own part of the name (CP932)
    std::string reading;   // kana.txt text: its own part of the reading (half-width katakana)
    bool secondary = false;  // dcode.txt line carries a trailing "!"
};

// The plain texts of the three files for `entries` in the order given (which must be the
// depth-first order of the tree; the writer does not reorder). Each throws as hierarchyText /
// placeCodeLineText do.
Bytes placeNameText(const std::vector<DictionaryEntry>& entries);
Bytes placeCodeText(const std::vector<DictionaryEntry>& entries);
Bytes readingText(const std::vector<DictionaryEntry>& entries);

// The full name (the `RunningName`) of every entry: its ancestors' names and its own, joined,
// as the dictionary's depth-first walk builds it. Throws std::invalid_argument when an entry's
// level is more than one below the line before it (a skipped level).
std::vector<std::string> runningNames(const std::vector<DictionaryEntry>& entries);

// Writes dname.txt, dcode.txt and kana.txt, scrambled, into `folder` (which ends with "/").
void writeDictionaryFiles(const std::string& folder, const std::vector<DictionaryEntry>& entries);

// ---- prefecture list ------------------------------------------------------------------------

struct PrefectureListRecord {
    std::string name;   // CP932, no blanks
    double first = 0;   // the node's first and second numbers (the sample writes the longitude
    double second = 0;  // and latitude of the prefectural office)
    int line = 0;       // the prefecture's line number in dname.txt
};

// The plain bytes: a 15-byte head ("Todofuken.nlist" is not interpreted; the writer puts the
// record count and blanks, ending with LF), then each record as "%s %.6f %.6f %d" padded with
// blanks to 62 bytes and ended by LF. Throws std::invalid_argument when a record's text does not
// fit or a name is empty or holds a blank.
Bytes prefectureListBytes(const std::vector<PrefectureListRecord>& records);

// ---- hex-ID flag, patch tables, configuration -----------------------------------------------

// The flag file: the decimal `number`, CR LF, then NUL bytes up to 160 bytes.
Bytes hexIdFlagBytes(int number = 1);

// The `AreaCellKey` of a position in degrees: row = (north latitude + 90) x 192 and column =
// east longitude x 128 (each truncated), key = row x 65,536 + column.
std::uint32_t areaCellKeyOf(double longitude, double latitude);

struct MapPatch {
    std::uint32_t cellKey = 0;  // `AreaCellKey`: row * 65,536 + column
    std::string oldId;          // 11-character `PlaceID`s
    std::string newId;
};

// "mappatch.csv": per patch the key in upper-case hexadecimal digits, a comma, the old ID, a
// comma, the new ID and `lineEnd` (CR LF by default). Throws std::invalid_argument for an ID
// that is empty or holds a comma, CR or LF, or is longer than 11 characters.
std::string mapPatchCsv(const std::vector<MapPatch>& patches, std::string_view lineEnd = "\r\n");

struct AddrPatch {
    std::string placeId;     // 11 characters
    int banchi = 0;
    int go = 0;
    std::string lonText;     // "E%3d.%02d%02d%02d" degrees, minutes, seconds, hundredths
    std::string latText;     // "N%2d.%02d%02d%02d"
};

// The position texts of a point in degrees (rounded to the hundredth of a second).
std::string addrPatchLonText(double longitude);
std::string addrPatchLatText(double latitude);

// "adrspatch.csv": per patch "id,banchi,go,lonText,latText" and `lineEnd`. Throws
// std::invalid_argument for a field holding a comma, CR or LF, an ID that is not 11 characters,
// a longitude text longer than 11 or a latitude text longer than 10 characters.
std::string addrPatchCsv(const std::vector<AddrPatch>& patches, std::string_view lineEnd = "\r\n");

// "config.vkt": "CD-ROM DRIVE=" + root + LF. Throws std::invalid_argument for an empty root or
// one holding CR or LF.
std::string cdromConfigText(std::string_view driveRoot);

}  // namespace datakit
