// The names of the map's view styles that a host and the display settings dialog list to the
// user (genres, their kinds and items), and the palette-cell addressing that every colour
// member of the control uses.
//
// Genre k lists style family k of the map engine (1 colours, 2 visibility, 3 map symbols,
// 4 block maps); kind j and item i of a genre are the engine's kind j and item i of that
// family. Genres, kinds and items count from 1.
#pragma once

#include <cstdint>
#include <string>

namespace qmv20 {

// ---- Palette cells ------------------------------------------------------------------------

// The engine's palette as a grid of 18 columns by 14 rows; cell number (row - 1) x 18 + column.
inline constexpr int kPalColumns = 18;
inline constexpr int kPalRows = 14;
inline constexpr int kPalCells = kPalColumns * kPalRows;  // 252

// The cell number of a column and row; no check.
constexpr int PalCellOf(int col, int row) { return (row - 1) * kPalColumns + col; }
// Column and row of a cell number (truncating signed division); no check: cell 0 gives
// column 0, row 1.
// Computed wide: any cell number, however far out, gives a column and a row without overflow.
constexpr int PalColumnOf(int cell) {
    return static_cast<int>((std::int64_t{cell} - 1) % kPalColumns + 1);
}
constexpr int PalRowOf(int cell) {
    return static_cast<int>((std::int64_t{cell} - 1) / kPalColumns + 1);
}
// 0 when column 1..18 and row 1..14, else the error number (column checked first).
int PalCellCheck(int col, int row);

// ---- Error numbers of the style members -----------------------------------------------------

inline constexpr int kErrStyleGenre = 40017;  // "ジャンルの値が不正です。"
inline constexpr int kErrStyleKind = 40018;   // "種別番号の値が不正です。"
inline constexpr int kErrStyleItem = 40019;   // "項目インデックスの値が不正です。"
inline constexpr int kErrPalColumn = 40020;  // "表示色パレット列インデックスの値が不正です。"
inline constexpr int kErrPalRow = 40021;  // "表示色パレット行インデックスの値が不正です。"
inline constexpr int kErrStyleSetType = 40023;  // "設定方式の値が不正です。"

// ---- ViewGenreTable -------------------------------------------------------------------------

// Texts in these records are UTF-8 as written in the sources; the functions below give CP932.
struct ViewKindNames {
    const char* name;  // at most 19 bytes in CP932
    int count;         // item names (all of them, the server-only ones included)
    const char* const* items;
};
struct ViewGenreNames {
    const char* caption;  // the tab caption of the display settings dialog
    int kindCount;        // kinds (all of them, the server-only one included)
    const ViewKindNames* kinds;
};
inline constexpr int kViewGenreCount = 4;
extern const ViewGenreNames ViewGenreTable[kViewGenreCount];

// The counts that are listed to the user. While the map server is not in use (serverUsed
// false) genre 1 hides kind 5 and genre 4 hides item 5 of kind 5; genre 2 never lists kind 5.
// Genre 3 kind 7 lists 25 items (the engine has 27). 0 for a genre or kind out of range.
int ViewKindCount(int genre, bool serverUsed);
int ViewItemCount(int genre, int kind, bool serverUsed);

// The checks of the name members in their order: 0 when the genre, the kind and (when item is
// not 0) the item are listed, else kErrStyleGenre, kErrStyleKind or kErrStyleItem.
int ViewNameCheck(int genre, int kind, int item, bool serverUsed);

// CP932 names; empty when out of range (as ViewNameCheck).
std::string ViewGenreCaption(int genre);
std::string ViewKindName(int genre, int kind, bool serverUsed);
std::string ViewItemName(int genre, int kind, int item, bool serverUsed);
// The name of a symbol size value of the engine: 0 "小", 1 "大"; empty for another value.
std::string SymbolSizeName(int size);

}  // namespace qmv20
