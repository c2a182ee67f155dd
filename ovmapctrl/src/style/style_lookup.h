// Element style lookup: from the class and subtype numbers, scale bits and attribute bits that
// map data elements carry to the style templates and view-table entries they are drawn with.
#pragma once

#include <cstdint>

#include "draw_style.h"
#include "style_symbols.h"
#include "view_table.h"

// What the lookups read of the view of the drawing pass.
struct StyleView {
    ViewTable* table;            // the map's view table
    std::uint32_t elementMask;   // the scale record's element mask byte, shifted left by 8
    int detailColumn;            // 0 or 1
    int roadRow;                 // 1..10 (0 draws no roads)
    int symbolColumn;            // 0 or 1
    int nameColumn;              // 0..3
    int scaleStep;               // 0..16
    int dataLevel;
    int roadType;                // 0 one-pass, 1 layered
    int roadPass;                // layered drawing: 0 casing, 1 fill
    const std::uint8_t* roadTemplates;  // the selected road template row (ViewRoadRowSelect)
};

struct MapViewTransform;

// The lookups' view of a drawing pass over a view record with the map's table: element mask,
// the scale step's columns, step, data level and road type; road pass 0, no road row selected.
StyleView StyleViewOf(const MapViewTransform& view, ViewTable* table);

// An element's style: a line template (line elements) or an area template (polygons).
struct ElementStyle {
    LineTemplate* line;
    AreaTemplate* area;
};

// The style of an area-section element (code word w, attribute a: class << 8 | subtype): 1 and
// the template with its colour (and fill code) set from the view entry, or 0 when the element
// is not drawn.
int ViewStyleForElement(const StyleView& view, ElementStyle* out, std::uint16_t codeWord,
                        std::uint16_t attribute);
// 1 when a level-5 polygon of this attribute gets a border outline.
int ViewOutlineWanted(std::uint16_t attribute);

// Road classes and kinds.
inline constexpr int kRoadKinds = 9;
// Selects the road template row of the current pass and road row into view->roadTemplates.
void ViewRoadRowSelect(StyleView* view);
// The key mask of a road class, 0 when the class is not drawn at the view's road row.
std::uint32_t ViewRoadClassMask(const StyleView& view, int roadClass);
// The line style of a road (key = (attribute << 16) and the class mask): the line template with
// its colour set, or null when the road is not drawn. The road row must have been selected.
LineTemplate* ViewStyleForRoad(const StyleView& view, int roadClass, std::uint32_t key);

// Point styles, reached by point or name kind (class << 8 | subtype).
struct PointStyle {
    std::uint8_t flags;           // bit 2: the name may be drawn; bit 4: symbol at every scale
    std::uint8_t nameColour[4];   // per name column: view entry 274 + value, 0xFF no name
    std::uint16_t symbol[2];      // per symbol column: symbol record number, 0xFFFF none
    std::uint16_t entry;          // view entry of the symbol (0xFFFF none)
};
inline constexpr std::uint8_t kPointNameAllowed = 0x04;
inline constexpr std::uint8_t kPointEveryScale = 0x10;
inline constexpr std::uint8_t kNoNameColour = 0xFF;
inline constexpr std::uint16_t kNoSymbol = 0xFFFF;

// 1 and the point style of a kind, or 0 when the kind has none.
int ViewPointStyle(const PointStyle** out, std::uint16_t kind);

// The symbol of a symbol-section point: 1 with the record and the zoom (16 large, 8 normal),
// or 0 when it is not drawn.
int ViewSymbolForPoint(const StyleView& view, const SymbolRecord** symbol, int* zoom,
                       std::uint16_t codeWord, std::uint16_t pointKind);

// The symbol that comes with a name whose code word's low byte is 24.
struct NameSymbol {
    const SymbolRecord* record;  // null when the name has none
    int zoom;                    // 16 or 8
    int hidden;                  // 1 when its entry is hidden: the name is drawn without it
};
// The style of a name: 1 with the name style (colour set) and its symbol, or 0 when the name is
// not drawn.
int ViewStyleForName(const StyleView& view, NameStyle** style, NameSymbol* symbol,
                     std::uint16_t codeWord, std::uint16_t nameKind);

// Symbol records 0..243 (null outside).
const SymbolRecord* StyleSymbolRecord(int number);
// The record of the home mark.
const SymbolRecord* StyleHomeMarkSymbol();
