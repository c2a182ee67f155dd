// The per-map view table: colour, visibility and symbol or fill setting of everything the base
// map draws, each entry with its default beside it; the host addresses entries by family, kind
// and item.
#pragma once

#include <cstddef>
#include <cstdint>

struct ViewEntry {
    std::uint8_t pointSubtype;  // symbol entries: the point kind of their sample; else 0xFF
    std::uint8_t pointClass;
    std::uint16_t zero;
    std::uint8_t colour;        // palette index in use
    std::uint8_t defaultColour;
    std::uint8_t visible;       // 1 shown, 0 hidden
    std::uint8_t defaultVisible;
    std::uint8_t extra;         // symbols: large when not 0; areas: fill code
    std::uint8_t defaultExtra;
    std::uint16_t used;         // 1 when the current draw used the entry
};
static_assert(sizeof(ViewEntry) == 12);
static_assert(offsetof(ViewEntry, colour) == 4 && offsetof(ViewEntry, extra) == 8 &&
              offsetof(ViewEntry, used) == 10);

inline constexpr int kViewEntryCount = 349;

struct ViewTable {
    ViewEntry entries[kViewEntryCount];
};
static_assert(sizeof(ViewTable) == 4188);

// Entries the engine names.
enum ViewEntryNumber : int {
    kViewRoadLineFirst = 237,
    kViewRailJr = 242,
    kViewRailOther = 243,
    kViewRoute = 244,
    kViewLand = 247,
    kViewWater = 252,
    kViewNameFirst = 274,
    kViewBlockMapLand = 310,
    kViewBlockRail = 314,
    kViewBlockHighlight = 323,
    kViewBlockShadow = 324,
    kViewMeshGrid = 326,
    kViewNoData = 327,
    kViewBlockNoData = 328,
    kViewTrafficFirst = 329,
};

// Result codes of the view-table operations.
enum ViewResultCode : std::int32_t {
    kViewBadItem = 4001,      // item outside its kind (symbol and block-map families)
    kViewBadKind = 4002,
    kViewBadColour = 4003,    // item of the colour family, or a colour value
    kViewBadSelector = 4004,  // mask or reset selector
};

// The table every new map starts with.
const ViewTable& ViewTableDefaults();
// Copies the defaults into a map's table.
void ViewTableInit(ViewTable* table);
// Copies a map's table into another (a copy of the map).
void ViewTableCopy(ViewTable* dst, const ViewTable* src);
// 1 and the entry for 0..348; 0 (and *out null) for any other number.
int ViewTableLookup(ViewTable* table, int number, ViewEntry** out);
// Clears the used mark of every entry (at the start of a base-map draw).
void ViewTableClearUsed(ViewTable* table);

// The host's addressing: a family, a kind from 1 and an item from 1 within the kind's list.
enum class ViewFamily { Symbol, Colour, BlockMap };

// The number of kinds of a family and of items of a kind (0 for a kind outside the family).
int ViewFamilyKindCount(ViewFamily family);
int ViewFamilyItemCount(ViewFamily family, int kind);
// Resolves kind and item to an entry number: 0 and the number, or the result code of the
// failed check (4002 kind; 4001 item of the symbol and block-map families, 4003 of the colour
// family).
int ViewFamilyEntry(ViewFamily family, int kind, int item, int* entry);

// The view-table operations behind the exports, on one map's table. Each returns 1, or 0 with
// the result code stored (nothing changed); out pointers must not be null.
int ViewGetSymbol(const ViewTable* t, int kind, int item, int* visible, int* large);
int ViewGetDefaultSymbol(const ViewTable* t, int kind, int item, int* visible, int* large);
// The symbol setters set *usedEntryChanged when the changed entry was used by the last draw.
int ViewSetSymbol(ViewTable* t, int kind, int item, int visible, int large, bool* usedEntryChanged);
int ViewDefaultSymbol(ViewTable* t, int kind, int item, int what, bool* usedEntryChanged);
int ViewGetColor(const ViewTable* t, int kind, int item, int* value);
int ViewGetDefaultColor(const ViewTable* t, int kind, int item, int* value);
int ViewSetColor(ViewTable* t, int kind, int item, int colour);
int ViewDefaultColor(ViewTable* t, int kind, int item);
int ViewGetVisible(const ViewTable* t, int kind, int item, int* value);
int ViewGetDefaultVisible(const ViewTable* t, int kind, int item, int* flag);
int ViewSetVisible(ViewTable* t, int kind, int item, int flag);
int ViewDefaultVisible(ViewTable* t, int kind, int item);
int ViewGetGaiku(const ViewTable* t, int kind, int item, int* colour, int* visible, int* pattern);
int ViewGetDefaultGaiku(const ViewTable* t, int kind, int item, int* colour, int* visible,
                        int* pattern);
int ViewSetGaiku(ViewTable* t, int kind, int item, int colour, int visible, int pattern, int mask);
int ViewDefaultGaiku(ViewTable* t, int kind, int item, int mask);
