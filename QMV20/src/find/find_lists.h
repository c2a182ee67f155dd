// The find window's reading of the find library's blocks and what it builds from them: the
// query paths, the name and kana row filters of a list, and the text of the detail dialog.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmv20 {

// Kinds of a list block: names to open further, or places.
inline constexpr int kFndKindList = 1;
inline constexpr int kFndKindPlace = 3;
inline constexpr std::size_t kFndListRecordSize = 128;
inline constexpr std::size_t kFndPlaceRecordSize = 136;
inline constexpr std::size_t kFndNameBytes = 64;    // name field of a record
inline constexpr std::size_t kFndReadingOffset = 64;
inline constexpr std::size_t kFndPlacePosOffset = 128;
inline constexpr std::size_t kFndDetailAddressOffset = 10;

// Kana row buttons 5202-5212: ten rows, then "ＡＬＬ".
inline constexpr int kKanaRows = 11;
inline constexpr int kKanaRowAll = 10;

// One record of a list block. The name is a bounded copy (CP932) that never ends inside a
// double-byte character; `initial` is the first byte of the reading (0 when it is empty).
struct FndEntry {
    std::string name;
    unsigned char initial = 0;
    std::array<std::uint16_t, 4> position{};  // places only
};

struct FndList {
    int kind = 0;
    bool detail = false;  // places only: the detail query may be asked
    std::vector<FndEntry> entries;
};

// Reads a block of `size` bytes. Kinds other than 1 and 3 list nothing. Nullopt when the
// block is shorter than its header or than its count says.
std::optional<FndList> ReadFndInfoBlock(const std::uint8_t* block, std::size_t size, int kind);

struct FndDetail {
    std::int16_t postalHigh = 0, postalLow = 0;
    std::int16_t areaCode = 0, exchange = 0, subscriber = 0;
    std::string address;
};

// Reads a detail record of `size` bytes; nullopt when it is shorter than its fixed part.
std::optional<FndDetail> ReadFndDetailRecord(const std::uint8_t* record, std::size_t size);

// The detail dialog's text (CP932, lines ending in CR LF) for a record, or "詳細情報はありません"
// when there is no record or it holds nothing.
std::string FindDetailText(const std::optional<FndDetail>& detail);

// `FindPrefList` split at every comma; an empty text gives no names.
std::vector<std::string> SplitFindPrefList(std::string_view text);

// "\" + genre, then "\" + each opened level; "\" alone for no genre and no level.
std::string FindQueryPath(std::string_view genre, const std::vector<std::string>& levels);

// The half-width katakana (CP932) of a kana row; empty for "ＡＬＬ" and rows out of range.
const std::string& KanaRowFilter(int row);

// Whether an entry is listed: at the first level (no level opened) with names in `prefNames`
// its name must equal one of them; with a filter text its initial must be one of its bytes.
bool FndEntryListed(const FndEntry& e, bool firstLevel, const std::vector<std::string>& prefNames,
                    std::string_view kanaFilter);

}  // namespace qmv20
