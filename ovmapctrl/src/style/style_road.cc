// Road styles: which classes each road row draws, the view entry of each road kind and the line
// templates per drawing block, road row and kind.
#include "style_lookup.h"
#include "style_templates.h"

namespace {

// Real template numbers run 0..23, so 0xFF cannot be mistaken for one. ViewStyleForRoad tests for
// it before asking for a template.
constexpr std::uint8_t N = 0xFF;  // not drawn
constexpr int kRoadRows = 11;      // 0..10; row 0 draws nothing
constexpr int kRowWidth = 2 * kRoadKinds;

// Bit c set: road class c is drawn at the row.
constexpr std::uint16_t kRoadRowClasses[kRoadRows] = {
    0,
    0x000E, 0x000E,                              // classes 1..3
    0x003E,                                      // 1..5
    0x06FE, 0x06FE, 0x06FE, 0x06FE, 0x06FE, 0x06FE, 0x06FE,  // 1..7, 9, 10
};

// Kinds 1 and 2 share entry 238 and kinds 6 to 8 share 241, so recolouring or hiding one of these
// entries affects every kind that points to it.
constexpr std::uint16_t kRoadKindEntry[kRoadKinds] = {237, 238, 238, 237, 240, 239, 241, 241, 241};

// Casing colours of layered drawing by road kind (palette 44, 87, 130).
constexpr std::uint8_t kCasingColour[kRoadKinds] = {44, 87, 87, 44, 87, 87, 130, 130, 130};

// Block 0: one-pass drawing; 1: layered casing pass; 2: layered fill pass. Per row the templates
// of the nine road kinds, then of the nine kinds with attribute bit 14.
constexpr std::uint8_t kRoadTemplateRows[3][kRoadRows][kRowWidth] = {
    {
        {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
        {0, 0, N, N, N, N, N, N, N, 3, 3, N, N, N, N, N, N, N},
        {1, 0, 0, N, N, N, N, N, N, 3, 3, 3, N, N, N, N, N, N},
        {1, 1, 1, 0, N, N, N, N, 3, 3, 3, 1, N, N, N, N, N, 1},
        {1, 1, 1, 1, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3, N, N, N, N},
        {1, 1, 1, 1, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3, N, N, N, N},
        {1, 1, 1, 1, 1, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, N, N, N},
        {1, 1, 1, 1, 1, 1, 1, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, N},
        {1, 1, 1, 1, 1, 1, 1, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, N},
        {1, 1, 1, 1, 1, 1, 1, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3},
        {1, 1, 1, 1, 1, 1, 1, 1, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    },
    {
        {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
        {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
        {17, 18, 18, 18, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
        {17, 18, 18, 17, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
        {17, 17, 17, 17, 18, 18, N, N, N, N, N, N, N, N, N, N, N, N},
        {17, 17, 17, 17, 18, 18, N, N, N, N, N, N, N, N, N, N, N, N},
        {17, 17, 17, 17, 17, 18, 18, N, N, N, N, N, N, N, N, N, N, N},
        {16, 17, 17, 16, 17, 17, 18, 18, N, N, N, N, N, N, N, N, N, N},
        {16, 17, 17, 16, 17, 17, 18, 18, N, N, N, N, N, N, N, N, N, N},
        {15, 16, 16, 15, 17, 17, 17, 18, 18, N, N, N, N, N, N, N, N, N},
        {14, 15, 15, 14, 15, 16, 16, 17, 17, N, N, N, N, N, N, N, N, N},
    },
    {
        {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N},
        {0, 0, N, N, N, N, N, N, N, 3, 3, N, N, N, N, N, N, N},
        {1, 0, 0, 0, N, N, N, N, N, 4, 3, 3, 3, N, N, N, N, N},
        {1, 0, 0, 1, N, N, N, N, N, 23, 4, 4, 23, N, N, N, N, N},
        {1, 1, 1, 1, 0, 0, N, N, N, 23, 4, 4, 23, 3, N, N, N, N},
        {1, 1, 1, 1, 0, 0, N, N, N, 23, 23, 23, 23, 3, 3, N, N, N},
        {1, 1, 1, 1, 1, 0, 0, N, N, 23, 23, 23, 23, 4, 3, 3, N, N},
        {18, 1, 1, 18, 1, 1, 0, 0, N, 23, 23, 23, 23, 23, 4, 4, 3, N},
        {18, 1, 1, 18, 1, 1, 0, 0, N, 23, 23, 23, 23, 23, 4, 4, 3, N},
        {17, 18, 18, 17, 1, 1, 1, 0, 0, 22, 23, 23, 23, 23, 4, 4, 4, 4},
        {16, 17, 17, 16, 17, 18, 18, 1, 1, 21, 22, 22, 21, 22, 23, 23, 23, 4},
    },
};

// Kind 3 does not come from here: ViewStyleForRoad substitutes it when bit 31 of the key is set. A
// class without a case, such as 8, gives -1 and so no style.
int RoadKindOf(int roadClass, std::uint32_t key) {
    switch (roadClass) {
        case 1:
        case 2:
            return 0;
        case 3:
            return 1;
        case 4:
        case 5:
            return 4;
        case 6:
        case 7:
            return 5;
        case 9:
            // Class 9 is split by bits 23..25 of the key: key 0x00800000 gives 1 and so kind 6,
            // while any other value of the three bits gives kind 7.
            return ((key >> 23) & 7) == 1 ? 6 : 7;
        case 10:
        case 11:
            return 8;
        default:
            return -1;
    }
}

}  // namespace

// Must run again after a change of roadType, roadPass or roadRow and before ViewStyleForRoad,
// which reads only the row pointer stored here and returns null while it is unset.
void ViewRoadRowSelect(StyleView* view) {
    // Type 0 ignores the pass. A layered view takes block 1 for pass 0 and block 2 for any other
    // pass.
    const int block = view->roadType == 0 ? 0 : 1 + (view->roadPass != 0 ? 1 : 0);
    // A row outside 0..10 falls back to row 0, whose templates are all N, so a bad row draws no
    // roads instead of reading past the table.
    const int row = view->roadRow >= 0 && view->roadRow < kRoadRows ? view->roadRow : 0;
    view->roadTemplates = kRoadTemplateRows[block][row];
}

std::uint32_t ViewRoadClassMask(const StyleView& view, int c) {
    // Keeps the shift below within range; a negative shift count would be undefined.
    if (c < 1 || c > 11) return 0;
    const int row = view.roadRow >= 0 && view.roadRow < kRoadRows ? view.roadRow : 0;
    // At row 1 the set is 0x000E, so class 4 (bit 0x10) gives 0 and class 3 (bit 0x08) passes.
    if ((kRoadRowClasses[row] & (1u << c)) == 0) return 0;
    switch (c) {
        case 3:
            return 0xFC0003FFu;
        case 9:
            // The default mask plus bits 23..25, the same bits RoadKindOf needs to tell kind 6
            // from kind 7.
            return 0xFF800000u;
        case 8:
            return 0;
        default:
            return 0xFC000000u;
    }
}

// Returns a shared template with its colour filled in, or null when the road is not drawn. The
// caller must use it before the next lookup. Example: class 3 with bit 30 set at one-pass row 2 is
// kind 1, column 10, template 3.
LineTemplate* ViewStyleForRoad(const StyleView& view, int roadClass, std::uint32_t key) {
    int kind = RoadKindOf(roadClass, key);
    if (kind < 0 || !view.roadTemplates) return nullptr;
    // Kind 0 keeps its own column; every other kind moves to column 3, and with it to view entry
    // 237.
    if ((key & 0x80000000u) && kind != 0) kind = 3;

    ViewEntry* e = nullptr;
    // Only a visible value of exactly 1 draws. ViewSetVisible can store any byte, so 2 hides the
    // road just as 0 does.
    if (!ViewTableLookup(view.table, kRoadKindEntry[kind], &e) || e->visible != 1) return nullptr;
    // The casing pass takes fixed colours, so changing the colour of a view entry alters the fill
    // and one-pass drawing but not the casing.
    const bool casing = view.roadType == 1 && view.roadPass == 0;
    const std::uint8_t colour = casing ? kCasingColour[kind] : e->colour;

    const int column = (key & 0x40000000u) ? kind + kRoadKinds : kind;
    const int t = view.roadTemplates[column];
    if (t == N) return nullptr;
    LineTemplate* line = StyleLineTemplate(t);
    if (!line) return nullptr;
    // Set after all the refusals, so the flag means that the entry really supplied a style.
    e->used = 1;
    line->colour = colour;
    return line;
}
