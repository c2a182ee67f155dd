// The four data files of the telephone, prefix and postal-code lookup library, and a sample of
// real places to fill them.
//
// Files of a lookup folder (all numbers big-endian):
//
//   "Dbovtel"  telephone index. Header: u32 w0, w1, w2. Level 1 at w0: u32 keys, ascending, one
//              per level-2 block, ended by a key 0 (0 reads as 1,000,000,000, above every number).
//              Level 2 at w1: blocks of 2,048 bytes, 512 u32 keys each (unused keys 0), key k of
//              level-2 block j being the first number of data block j x 512 + k. Data at w2:
//              blocks of 2,048 bytes, a stream of 4,096 nibbles, high nibble first. A data
//              symbol is 4 bits (0..11), the escape is the 2 bits 11. An entry is part A
//              (digits), escape, part B (digits), escape. The first entry of a block holds its
//              9-digit number and its 8-digit address code literally; each later entry holds in
//              part A the difference to the previous number (no digits for 1) and in part B the
//              trailing digits of its code that differ from the previous code (none when the
//              codes are equal). The bits after the last entry are zero, and at least one zero
//              data symbol follows the last entry of a block.
//   "Dbovprfx" telephone prefixes. Header: u32 w0, w1. Key table at w0: 3 bytes per data block
//              (the block's first key as 6 binary-coded-decimal digits), ended by FF FF FF. Data
//              at w1: blocks of 4,096 bytes, records ascending: key (3 bytes), u16 n, n address
//              codes of 4 bytes (8 binary-coded-decimal digits). Records end at or before byte
//              4,088 of their block; FF FF FF follows the last record.
//   "Dbovpos"  postal codes: the same with 4-byte keys (8 binary-coded-decimal digits), the
//              tables and blocks ended by 1F FF FF FF, records ending at or before byte 4,087.
//   "Dbovmst"  master file, every unit scrambled on its own (see scrambleLookupUnit). Header:
//              four u32 w0..w3 (one unit each). Name key table at w0: 5-byte units of five ASCII
//              digits, the first city code of each name block, ended by "00000". Name blocks at
//              w1, 2,048 bytes each: records of five ASCII digits and the name (double-byte
//              characters only, at most 40 bytes), then a NUL. Code key table at w2: 4-byte
//              units, the first address code of each record block, ended by 00 00 00 00. Record
//              blocks at w3, 2,048 bytes each: records of a 13-byte head (address code, 8-digit
//              field, two 4-digit fields, all binary-coded-decimal, and one character) and the
//              town text ending with "," (or "-" for a chome: the reader appends "丁目"), then
//              a NUL. Key tables lie right after the header, blocks start at multiples of 2,048.
//
// Keys are numbers: a prefix or postal code is stored as the value of its digit text, right
// aligned ("033211" and "33211" are both 03 32 11; "1000005" is 01 00 00 05). Telephone numbers
// are stored as their 9 significant digits (telSignificantNumber).
//
// Texts are given in UTF-8 and written in CP932 through the platform's text helper; a town text
// keeps its ASCII digits (the reader shows them as full-width digits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::string_view kLookupTelFile = "Dbovtel";
inline constexpr std::string_view kLookupPrefixFile = "Dbovprfx";
inline constexpr std::string_view kLookupPostalFile = "Dbovpos";
inline constexpr std::string_view kLookupMasterFile = "Dbovmst";

inline constexpr std::size_t kTelBlockBytes = 2048;  // level-2 and data blocks
inline constexpr std::size_t kTelLevel2Keys = 512;
inline constexpr std::size_t kTelEntryMaxSymbols = 20;
inline constexpr std::size_t kCodeBlockBytes = 4096;     // prefix and postal data blocks
inline constexpr std::size_t kPrefixRecordLimit = 4088;  // records end at or before this byte
inline constexpr std::size_t kPostalRecordLimit = 4087;
inline constexpr std::size_t kMasterBlockBytes = 2048;
inline constexpr std::size_t kMasterNameMaxBytes = 40;
inline constexpr std::size_t kLookupRecordBytes = 124;
inline constexpr std::size_t kLookupTownMaxBytes = 53;  // the record's town text without its NUL

// Master file scrambling. Every unit (a header word, a key entry, a block) is scrambled on its
// own: the state starts at kLookupScrambleSeed; for each group of 4 bytes (the last group may be
// shorter) the state is advanced,
//     if (state == 0) state = kLookupScrambleZeroState;
//     state = state * kLookupScrambleMultiplier + kLookupScrambleIncrement;   (mod 2^32)
//     state ^= state >> kLookupScrambleShift;                                  (normalisation)
// and byte i of the group (i = 0..3) is XORed with byte i of the state in little-endian order
// (state >> 8 i). The lookup library descrambles with the same constants; XOR makes scrambling
// and descrambling the same operation.
inline constexpr std::uint32_t kLookupScrambleSeed = 0x4F564E44u;  // "OVND"
inline constexpr std::uint32_t kLookupScrambleZeroState = 0x2545F491u;
inline constexpr std::uint32_t kLookupScrambleMultiplier = 1103515245u;
inline constexpr std::uint32_t kLookupScrambleIncrement = 12345u;
inline constexpr int kLookupScrambleShift = 16;

// The state after one advance from `state`.
std::uint32_t lookupScrambleNext(std::uint32_t state);
// Scrambles (or descrambles) one unit in place.
void scrambleLookupUnit(std::uint8_t* data, std::size_t n);
Bytes scrambleLookupUnit(Bytes unit);

// The 9 significant digits of a telephone number text as the lookup library keys it: the ASCII
// digits among the first 16 characters; 9 or 10 of them beginning with 0; ten digits 0, 6, 6, ...
// lose the third; a 10-digit number drops its leading 0. nullopt for anything else.
std::optional<std::uint32_t> telSignificantNumber(std::string_view text);

// One directory entry of the telephone index.
struct TelEntry {
    std::uint32_t number = 0;  // the 9 significant digits as a number (< 1,000,000,000)
    std::string code;          // 8-digit address code
};

struct TelIndexOptions {
    // At most this many entries per data block (0: as many as fit), to make small files with
    // many blocks.
    std::size_t maxEntriesPerBlock = 0;
};

// The symbols of one entry: 0..11 data symbols and kTelEscape. The first entry of a block has
// `previous` nullptr.
inline constexpr int kTelEscape = -1;
std::vector<int> telEntrySymbols(const TelEntry& entry, const TelEntry* previous);

// One data block (2,048 bytes) of entries in ascending number order. Throws
// std::invalid_argument when they do not fit, an entry needs more than 20 symbols, numbers do
// not ascend strictly, or a code is not 8 digits.
Bytes telDataBlock(const std::vector<TelEntry>& entries);

// The whole "Dbovtel" file of entries (sorted here; a number listed twice throws).
Bytes telIndexFile(std::vector<TelEntry> entries, const TelIndexOptions& options = {});

// One key of the prefix or postal index with its address codes (in the order given).
struct CodeListEntry {
    std::string key;                 // prefix: 5 or 6 digits; postal code: 7 digits
    std::vector<std::string> codes;  // 8-digit address codes
};

struct CodeIndexOptions {
    std::size_t maxRecordsPerBlock = 0;  // 0: as many as fit
};

// "Dbovprfx" and "Dbovpos" (entries sorted here by key value). Throws std::invalid_argument for
// a malformed key or code, a key value 0, two keys of one value, an entry without codes, or a
// record too large for one block.
Bytes prefixIndexFile(std::vector<CodeListEntry> entries, const CodeIndexOptions& options = {});
Bytes postalIndexFile(std::vector<CodeListEntry> entries, const CodeIndexOptions& options = {});

// The place name of a city (the first five digits of its address codes).
struct LookupPlaceName {
    std::string city;  // 5 digits
    std::string nameUtf8;  // e.g. "東京都千代田区"; double-byte characters only, <= 40 bytes CP932
};

// One record of the master file.
struct LookupMasterRecord {
    std::string code;      // 8-digit address code
    std::string digits8;   // 8 digits (the sample: the JIS X 0410 third-level mesh code)
    std::string digits4a;  // 4 digits (the sample: the first-level mesh code)
    std::string digits4b;  // 4 digits (the sample: the area code without its 0, zero-padded)
    char mark = '0';       // one character, not NUL, "," or "-"
    std::string townUtf8;  // e.g. "丸の内1" (ASCII digits stay ASCII), may be empty
    bool chome = false;    // ends with "-": the reader shows "丸の内１丁目"
};

struct LookupMaster {
    std::vector<LookupPlaceName> names;       // any order; sorted by city when written
    std::vector<LookupMasterRecord> records;  // any order; sorted by code when written
};

struct MasterFileOptions {
    std::size_t maxNamesPerBlock = 0;    // 0: as many as fit
    std::size_t maxRecordsPerBlock = 0;  // 0: as many as fit
    bool scramble = true;                // false: the plain file, for tests
};

// "Dbovmst". Throws std::invalid_argument for malformed digits, a name or town that breaks the
// limits above or has no CP932 form, or two names (records) of one city (code).
Bytes lookupMasterFile(const LookupMaster& master, const MasterFileOptions& options = {});

// The 124-byte record the lookup library gives for `code` (digits high nibble first, fields
// NUL-padded, the town's ASCII digits full-width, "丁目" after a chome; the name of the city's
// first five digits). All zero when no record has that code.
Bytes lookupRecordOf(const LookupMaster& master, std::string_view code);

// A sample of real places: cities with their JIS X 0401/0402 codes, towns with their real
// postal codes, telephone area codes and the prefixes and numbers of real public offices.
struct LookupSample {
    LookupMaster master;
    std::vector<TelEntry> tel;
    std::vector<CodeListEntry> prefixes;
    std::vector<CodeListEntry> postal;
    // Telephone number texts of the directory as written ("03-5321-1111"), one per tel entry.
    std::vector<std::string> telTexts;
};

const LookupSample& sampleLookupData();

struct LookupFolderOptions {
    TelIndexOptions tel;
    CodeIndexOptions codes;
    MasterFileOptions master;
};

// Writes the four files into `folder` (created when missing) and returns the paths written.
std::vector<std::string> buildLookupFolder(const std::string& folder,
                                           const LookupSample& sample = sampleLookupData(),
                                           const LookupFolderOptions& options = {});

}  // namespace datakit
