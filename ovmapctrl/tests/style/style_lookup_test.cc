// The element style lookup: areas and lines by class, subtype and column, roads by class, row
// and pass, point styles, symbols and names, the symbol records, the templates and the
// scale-step columns of a view.
#include <gtest/gtest.h>

#include "../../src/view/map_view.h"
#include "../../src/style/palette.h"
#include "../../src/style/style_convert.h"
#include "../../src/style/style_lookup.h"
#include "../../src/style/style_templates.h"

namespace {

// A view of the drawing pass at a given scale record's columns, on a fresh default table.
class StyleLookup : public ::testing::Test {
protected:
    void SetUp() override { ViewTableInit(&table_); }

    StyleView View(int detailColumn, int step = 11, int level = 5, int roadRow = 10) {
        StyleView v{};
        v.table = &table_;
        v.elementMask = 0x0800;  // scale record byte 6 = 8
        v.detailColumn = detailColumn;
        v.roadRow = roadRow;
        v.scaleStep = step;
        v.dataLevel = level;
        v.roadType = 0;
        return v;
    }

    ViewEntry& Entry(int n) { return table_.entries[n]; }

    ViewTable table_;
};

constexpr std::uint16_t Code(int code, std::uint16_t scaleBits = 0x0800) {
    return static_cast<std::uint16_t>(scaleBits | code);
}
constexpr std::uint16_t Attr(int cls, int subtype) { return static_cast<std::uint16_t>(cls << 8 | subtype); }

}  // namespace

TEST_F(StyleLookup, AreaByClassSubtypeAndColumn) {
    struct Case {
        int cls, subtype, column;
        int templ;  // -1: not drawn
        int entry;
    };
    const Case cases[] = {
        {10, 4, 0, -1, 0},     {10, 4, 1, 2, 286},   {10, 104, 1, 2, 286}, {10, 9, 1, -1, 0},
        {43, 15, 1, -1, 0},    {43, 15, 0, 0, 267},  {43, 5, 1, 0, 310},   {43, 80, 0, -1, 0},
        {2, 77, 0, 0, 247},    {23, 0, 1, 0, 319},   {16, 61, 1, 2, 313},  {16, 85, 1, -1, 0},
        {74, 0, 1, 3, 303},    {74, 200, 1, 2, 295}, {90, 2, 1, 2, 293},   {90, 101, 1, 3, 292},
        {112, 150, 1, 3, 297}, {135, 0, 1, -1, 0},   {198, 3, 1, 2, 321},  {44, 0, 0, -1, 0},
        {0, 0, 0, -1, 0},      {255, 0, 1, -1, 0},
    };
    for (const Case& c : cases) {
        ElementStyle s;
        const int r = ViewStyleForElement(View(c.column), &s, Code(33), Attr(c.cls, c.subtype));
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " subtype " << c.subtype
                                        << " column " << c.column);
        if (c.templ < 0) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(s.area, nullptr);
            continue;
        }
        ASSERT_EQ(r, 1);
        ASSERT_EQ(s.area, StyleAreaTemplate(c.templ));
        EXPECT_EQ(s.line, nullptr);
        EXPECT_EQ(s.area->fillColour, Entry(c.entry).colour);
        EXPECT_EQ(s.area->fillCode, Entry(c.entry).extra);
        EXPECT_EQ(Entry(c.entry).used, 1);
    }
}

TEST_F(StyleLookup, BlockAreaTakesColourAndFillCodeOfItsEntry) {
    ElementStyle s;
    ASSERT_EQ(ViewStyleForElement(View(1), &s, Code(36), Attr(10, 4)), 1);
    EXPECT_EQ(s.area->fillColour, 218);
    EXPECT_EQ(s.area->fillCode, 0x09);
    EXPECT_EQ(s.area->outline, StyleLineTemplate(0));
    // The resolved style carries the fill word and both colours in the Windows order.
    DrawStyle d;
    StyleFromAreaTemplate(*s.area, &d);
    EXPECT_EQ(d.Flags, 0x09);
    EXPECT_EQ(d.Colour[1], static_cast<std::int32_t>(SwapRedBlue(0xFAFAFF)));
}

TEST_F(StyleLookup, ElementCodesMaskAndVisibility) {
    ElementStyle s;
    const StyleView v = View(1);
    for (int code : {33, 36, 37, 38, 39, 40}) {
        EXPECT_EQ(ViewStyleForElement(v, &s, Code(code), Attr(23, 0)), 1) << code;
    }
    for (int code : {0, 31, 34, 35, 41, 127}) {
        EXPECT_EQ(ViewStyleForElement(v, &s, Code(code), Attr(23, 0)), 0) << code;
    }
    // Bit 7 (extension follows) is not part of the code.
    EXPECT_EQ(ViewStyleForElement(v, &s, Code(33 | 0x80), Attr(23, 0)), 1);
    // Scale bits that miss the element mask.
    EXPECT_EQ(ViewStyleForElement(v, &s, Code(33, 0x0400), Attr(23, 0)), 0);
    // A hidden entry is neither drawn nor marked used.
    ViewTableClearUsed(&table_);
    Entry(319).visible = 0;
    EXPECT_EQ(ViewStyleForElement(v, &s, Code(33), Attr(23, 0)), 0);
    EXPECT_EQ(Entry(319).used, 0);
}

TEST_F(StyleLookup, LinesAndRailTemplatesByStep) {
    ElementStyle s;
    StyleView v = View(0, 3, 1);
    ASSERT_EQ(ViewStyleForElement(v, &s, Code(32), Attr(1, 0)), 1);
    EXPECT_EQ(s.line, StyleLineTemplate(5));
    EXPECT_EQ(s.line->colour, Entry(265).colour);
    EXPECT_EQ(s.area, nullptr);

    struct Case {
        int cls, column, step, roadType, templ;
    };
    const Case cases[] = {
        {20, 0, 9, 1, 0},   {20, 0, 10, 1, 11}, {20, 0, 13, 1, 12}, {20, 1, 16, 1, 13},
        {20, 1, 16, 0, 0},  {21, 0, 11, 1, 1},  {21, 0, 12, 1, 18}, {21, 0, 14, 1, 17},
        {21, 1, 14, 1, 0},  // entry 315 keeps its own template
        {18, 1, 14, 1, 8},  {198, 1, 14, 1, 0},
    };
    for (const Case& c : cases) {
        v = View(c.column, c.step, 5);
        v.roadType = c.roadType;
        ASSERT_EQ(ViewStyleForElement(v, &s, Code(32), Attr(c.cls, 0)), 1);
        EXPECT_EQ(s.line, StyleLineTemplate(c.templ))
            << "class " << c.cls << " step " << c.step << " road type " << c.roadType;
    }
    // Line list without entries.
    EXPECT_EQ(ViewStyleForElement(View(1), &s, Code(32), Attr(23 + 10, 0)), 0);
}

TEST(StyleOutline, ByClass) {
    EXPECT_EQ(ViewOutlineWanted(Attr(10, 4)), 1);
    for (int c : {11, 12, 13, 14, 15, 17}) EXPECT_EQ(ViewOutlineWanted(Attr(c, 0)), 0) << c;
    EXPECT_EQ(ViewOutlineWanted(Attr(16, 61)), 1);
    EXPECT_EQ(ViewOutlineWanted(Attr(16, 60)), 0);
    EXPECT_EQ(ViewOutlineWanted(Attr(18, 0)), 1);
}

TEST_F(StyleLookup, RoadClassMaskByRow) {
    struct Case {
        int row, cls;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {0, 1, 0},           {1, 1, 0xFC000000u}, {2, 3, 0xFC0003FFu}, {2, 4, 0},
        {3, 5, 0xFC000000u}, {3, 6, 0},           {4, 7, 0xFC000000u}, {4, 8, 0},
        {10, 8, 0},          {10, 9, 0xFF800000u}, {10, 10, 0xFC000000u}, {10, 11, 0},
        {10, 0, 0},          {10, 12, 0},
    };
    for (const Case& c : cases) {
        StyleView v = View(1, 11, 5, c.row);
        EXPECT_EQ(ViewRoadClassMask(v, c.cls), c.mask) << "row " << c.row << " class " << c.cls;
    }
}

TEST_F(StyleLookup, RoadStyleKindsAndHalves) {
    StyleView v = View(1, 11, 5, 10);
    ViewRoadRowSelect(&v);
    auto key = [](int attribute) { return static_cast<std::uint32_t>(attribute) << 16; };

    // Class 8 is never drawn.
    EXPECT_EQ(ViewStyleForRoad(v, 8, key(0)), nullptr);
    // Class 3 with attribute bit 15: kind 3 (entry 237), template 1 in one-pass row 10.
    LineTemplate* t = ViewStyleForRoad(v, 3, key(0x8000) & 0xFC0003FFu);
    ASSERT_EQ(t, StyleLineTemplate(1));
    EXPECT_EQ(t->colour, Entry(237).colour);
    // Class 3 without it: kind 1 (entry 238).
    t = ViewStyleForRoad(v, 3, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colour, Entry(238).colour);
    // Class 1 stays kind 0 with bit 15.
    t = ViewStyleForRoad(v, 1, key(0x8000));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->colour, Entry(237).colour);
    EXPECT_EQ(t, StyleLineTemplate(1));
    // Class 9: kind 6 when attribute bits 7..9 are 1, else kind 7; both entry 241.
    EXPECT_EQ(ViewStyleForRoad(v, 9, key(0x0080)), StyleLineTemplate(1));
    EXPECT_EQ(ViewStyleForRoad(v, 9, key(0x0100)), StyleLineTemplate(1));
    // Bit 14: the second half of the row (kind 8 -> template 3, kind 0 -> 3).
    EXPECT_EQ(ViewStyleForRoad(v, 10, key(0x4000)), StyleLineTemplate(3));
    EXPECT_EQ(ViewStyleForRoad(v, 10, key(0)), StyleLineTemplate(0));

    // Row 3 has no template for kind 4 (class 5), and none for kinds 4..7 with bit 14.
    v = View(1, 11, 5, 3);
    ViewRoadRowSelect(&v);
    EXPECT_EQ(ViewStyleForRoad(v, 5, 0), nullptr);
    EXPECT_EQ(ViewStyleForRoad(v, 10, key(0x4000)), StyleLineTemplate(1));

    // A hidden kind entry draws nothing.
    Entry(240).visible = 0;
    v = View(1, 11, 5, 10);
    ViewRoadRowSelect(&v);
    EXPECT_EQ(ViewStyleForRoad(v, 4, 0), nullptr);
    EXPECT_NE(ViewStyleForRoad(v, 6, 0), nullptr);
}

TEST_F(StyleLookup, LayeredCasingAndFillPasses) {
    StyleView v = View(1, 16, 5, 10);
    v.roadType = 1;
    v.roadPass = 0;
    ViewRoadRowSelect(&v);
    LineTemplate* t = ViewStyleForRoad(v, 1, 0);
    ASSERT_EQ(t, StyleLineTemplate(14));
    EXPECT_EQ(t->width, 7);
    EXPECT_EQ(PaletteRgb(t->colour), 0x333333u);
    EXPECT_EQ(PaletteRgb(ViewStyleForRoad(v, 3, 0)->colour), 0x666666u);
    EXPECT_EQ(PaletteRgb(ViewStyleForRoad(v, 10, 0)->colour), 0x999999u);
    // The casing pass has no second half.
    EXPECT_EQ(ViewStyleForRoad(v, 1, 0x40000000u), nullptr);

    v.roadPass = 1;
    ViewRoadRowSelect(&v);
    t = ViewStyleForRoad(v, 1, 0);
    ASSERT_EQ(t, StyleLineTemplate(16));
    EXPECT_EQ(t->width, 5);
    EXPECT_EQ(t->colour, Entry(237).colour);
    EXPECT_EQ(ViewStyleForRoad(v, 1, 0x40000000u), StyleLineTemplate(21));

    // Road row 1 draws no casing at all.
    v = View(1, 0, 0, 1);
    v.roadType = 1;
    ViewRoadRowSelect(&v);
    EXPECT_EQ(ViewStyleForRoad(v, 1, 0), nullptr);
}

TEST(StylePoint, SubtypeSlots) {
    const PointStyle* ps = nullptr;
    // Class 126 has point styles for subtypes 0..3.
    ASSERT_EQ(ViewPointStyle(&ps, Attr(126, 2)), 1);
    EXPECT_EQ(ps->entry, 133);
    EXPECT_EQ(ViewPointStyle(&ps, Attr(126, 7)), 0);
    EXPECT_EQ(ps, nullptr);
    ASSERT_EQ(ViewPointStyle(&ps, Attr(126, 255)), 1);
    EXPECT_EQ(ps->entry, 135);
    // One style for a whole class.
    ASSERT_EQ(ViewPointStyle(&ps, Attr(29, 200)), 1);
    EXPECT_EQ(ps->entry, 47);
    EXPECT_EQ(ps->symbol[0], 178);
    EXPECT_EQ(ps->symbol[1], kNoSymbol);
    EXPECT_EQ(ps->nameColour[0], 10);
    EXPECT_EQ(ps->nameColour[1], kNoNameColour);
    ASSERT_EQ(ViewPointStyle(&ps, Attr(50, 0)), 1);
    EXPECT_EQ(ps->flags, 0x0F);
    EXPECT_EQ(ps->entry, 0);
    EXPECT_EQ(ps->symbol[0], 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(ps->nameColour[c], 7);
    // Class 75: eleven subtype styles.
    ASSERT_EQ(ViewPointStyle(&ps, Attr(75, 10)), 1);
    EXPECT_EQ(ps->flags, 0x17);
    EXPECT_EQ(ViewPointStyle(&ps, Attr(75, 11)), 0);
    // A class without point styles.
    EXPECT_EQ(ViewPointStyle(&ps, Attr(0, 0)), 0);
    EXPECT_EQ(ViewPointStyle(&ps, Attr(250, 0)), 0);
}

TEST(StylePoint, EverySymbolEntryReachesAStyleOfItsOwn) {
    // The sample of every symbol entry resolves through its point kind; all but one entry
    // (a class listed twice) find a style that names the entry itself, with a symbol.
    const ViewTable& d = ViewTableDefaults();
    int foreign = 0;
    for (int n = 0; n < 237; ++n) {
        const PointStyle* ps = nullptr;
        const std::uint16_t kind =
            static_cast<std::uint16_t>(d.entries[n].pointClass << 8 | d.entries[n].pointSubtype);
        ASSERT_EQ(ViewPointStyle(&ps, kind), 1) << n;
        ASSERT_NE(ps->symbol[0], kNoSymbol) << n;
        EXPECT_NE(ps->symbol[0], 14) << n;
        ASSERT_NE(StyleSymbolRecord(ps->symbol[0]), nullptr) << n;
        if (ps->entry != n) ++foreign;
    }
    EXPECT_EQ(foreign, 1);
}

TEST_F(StyleLookup, SymbolForPoint) {
    StyleView v = View(1, 11, 5);
    const SymbolRecord* sym = nullptr;
    int zoom = 0;
    ASSERT_EQ(ViewSymbolForPoint(v, &sym, &zoom, Code(0), Attr(50, 0)), 1);
    EXPECT_EQ(sym, StyleSymbolRecord(0));
    EXPECT_EQ(zoom, 8);
    EXPECT_EQ(Entry(0).used, 1);

    Entry(0).extra = 1;
    ASSERT_EQ(ViewSymbolForPoint(v, &sym, &zoom, Code(0), Attr(50, 0)), 1);
    EXPECT_EQ(zoom, 16);

    // Scale bits that miss the mask: not drawn, not used.
    EXPECT_EQ(ViewSymbolForPoint(v, &sym, &zoom, Code(0, 0x0400), Attr(51, 0)), 0);
    EXPECT_EQ(Entry(1).used, 0);
    // Step 5 at data level 3 shows no symbols.
    EXPECT_EQ(ViewSymbolForPoint(View(0, 5, 3), &sym, &zoom, Code(0), Attr(50, 0)), 0);
    EXPECT_EQ(ViewSymbolForPoint(View(0, 5, 2), &sym, &zoom, Code(0), Attr(50, 0)), 1);
    // Symbol column 1 has no symbol for this kind.
    v.symbolColumn = 1;
    EXPECT_EQ(ViewSymbolForPoint(v, &sym, &zoom, Code(0), Attr(50, 0)), 0);
}

TEST_F(StyleLookup, SymbolShownAtEveryScaleAndHiddenEntriesStillMarked) {
    StyleView v = View(1, 11, 5);
    const SymbolRecord* sym = nullptr;
    int zoom = 0;
    // Class 75 styles carry the every-scale flag; their entries are hidden by default.
    EXPECT_EQ(ViewSymbolForPoint(v, &sym, &zoom, Code(0, 0x0400), Attr(75, 1)), 0);
    EXPECT_EQ(Entry(210).used, 1);
    Entry(210).visible = 1;
    ASSERT_EQ(ViewSymbolForPoint(v, &sym, &zoom, Code(0, 0x0400), Attr(75, 1)), 1);
    EXPECT_EQ(sym, StyleSymbolRecord(20));
}

TEST_F(StyleLookup, NameStyles) {
    StyleView v = View(1, 11, 5);
    NameStyle* ns = nullptr;
    NameSymbol sym;
    // A name of class 50 in colour entry 281.
    ASSERT_EQ(ViewStyleForName(v, &ns, &sym, Code(0), Attr(50, 0)), 1);
    EXPECT_EQ(ns, StyleNameRecord());
    EXPECT_EQ(ns->frameWord, 0x8000);
    EXPECT_EQ(ns->colour, Entry(281).colour);
    EXPECT_EQ(Entry(281).used, 1);
    EXPECT_EQ(sym.record, nullptr);

    // Class 29 has a name only in name column 0.
    ASSERT_EQ(ViewStyleForName(v, &ns, &sym, Code(0), Attr(29, 0)), 1);
    EXPECT_EQ(ns->colour, Entry(284).colour);
    v.nameColumn = 1;
    EXPECT_EQ(ViewStyleForName(v, &ns, &sym, Code(0), Attr(29, 0)), 0);
    EXPECT_EQ(ns, nullptr);
    v.nameColumn = 0;

    // Mask mismatch, unknown kind, hidden colour entry.
    EXPECT_EQ(ViewStyleForName(v, &ns, &sym, Code(0, 0x0400), Attr(29, 0)), 0);
    EXPECT_EQ(ViewStyleForName(v, &ns, &sym, Code(0), Attr(250, 0)), 0);
    Entry(284).visible = 0;
    EXPECT_EQ(ViewStyleForName(v, &ns, &sym, Code(0), Attr(29, 0)), 0);
}

TEST_F(StyleLookup, NameWithItsSymbol) {
    StyleView v = View(1, 11, 5);
    NameStyle* ns = nullptr;
    NameSymbol sym;
    ASSERT_EQ(ViewStyleForName(v, &ns, &sym, Code(24), Attr(29, 0)), 1);
    EXPECT_EQ(sym.record, StyleSymbolRecord(178));
    EXPECT_EQ(sym.zoom, 8);
    EXPECT_EQ(sym.hidden, 0);
    EXPECT_EQ(Entry(47).used, 1);

    // A hidden symbol entry: the name stays, the symbol is reported hidden.
    Entry(47).visible = 0;
    Entry(47).extra = 1;
    ASSERT_EQ(ViewStyleForName(v, &ns, &sym, Code(24), Attr(29, 0)), 1);
    EXPECT_EQ(sym.record, StyleSymbolRecord(178));
    EXPECT_EQ(sym.zoom, 16);
    EXPECT_EQ(sym.hidden, 1);

    // A name-only class has no symbol to bring.
    ASSERT_EQ(ViewStyleForName(v, &ns, &sym, Code(24), Attr(1, 0)), 1);
    EXPECT_EQ(sym.record, nullptr);
}

TEST(StyleSymbols, EveryRecordHasAPictureAndAColourPerPlane) {
    for (int n = 0; n < kSymbolRecordCount; ++n) {
        const SymbolRecord* r = StyleSymbolRecord(n);
        ASSERT_NE(r->bitmap, nullptr) << n;
        const int planes = r->bitmap[0];
        ASSERT_GE(planes, 1) << n;
        ASSERT_LE(planes, 8) << n;
        for (int p = 0; p < planes; ++p) EXPECT_NE(r->planes[p], 0) << n << " plane " << p;
    }
    // The home mark's picture is 16 x 16 with its tip at the hot spot.
    const SymbolRecord* home = StyleHomeMarkSymbol();
    EXPECT_EQ(home->bitmap[1], 16);
    EXPECT_EQ(home->bitmap[2], 16);
    const int stride = 2;
    const std::uint8_t tipRow = home->bitmap[3 + 15 * stride + home->hotX / 8];
    EXPECT_NE(tipRow & (0x80 >> (home->hotX % 8)), 0);
}

TEST(StyleSymbols, RecordsAndHomeMark) {
    EXPECT_NE(StyleSymbolRecord(0), nullptr);
    EXPECT_NE(StyleSymbolRecord(243), nullptr);
    EXPECT_EQ(StyleSymbolRecord(244), nullptr);
    EXPECT_EQ(StyleSymbolRecord(-1), nullptr);
    const SymbolRecord* home = StyleHomeMarkSymbol();
    EXPECT_EQ(home->anchor, 0xFF);
    EXPECT_EQ(home->hotX, 7);
    EXPECT_EQ(home->hotY, 15);
    EXPECT_EQ(StyleSymbolRecord(50)->anchor, 0x55);
}

TEST(StyleTemplates, LineTemplateGeometry) {
    struct Case {
        int n, kind, width, dash, overlayWidth;
    };
    const Case cases[] = {
        {0, 0, 0, 0, -1},  {1, 1, 0, 0, -1},  {2, 2, 4, 0, -1},  {3, 2, 1, 2, -1},
        {4, 2, 2, 2, -1},  {5, 2, 1, 6, -1},  {6, 3, 3, 0, -1},  {7, 3, 3, 0, -1},
        {8, 2, 1, 7, -1},  {9, 3, 3, 0, 1},   {10, 6, 1, 0, -1}, {11, 3, 4, 0, 2},
        {12, 3, 5, 0, 3},  {13, 3, 6, 0, 4},  {14, 2, 7, 0, -1}, {18, 2, 3, 0, -1},
        {19, 2, 7, 2, -1}, {23, 2, 3, 2, -1},
    };
    for (const Case& c : cases) {
        const LineTemplate* t = StyleLineTemplate(c.n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->flags, 0x10) << c.n;
        EXPECT_EQ(t->kind, c.kind) << c.n;
        if (c.kind == 2 || c.kind == 3) {
            EXPECT_EQ(t->width, c.width) << c.n;
        }
        if (c.kind == 2) {
            EXPECT_EQ(t->dashKind, c.dash) << c.n;
        }
        DrawStyle o;
        EXPECT_EQ(StyleFromOverlay(*t, &o), c.overlayWidth < 0 ? 0 : 1) << c.n;
        if (c.overlayWidth >= 0) {
            EXPECT_EQ(o.Width, c.overlayWidth) << c.n;
            EXPECT_EQ(o.Colour[0], 0xFFFFFF) << c.n;
        }
    }
    EXPECT_EQ(StyleLineTemplate(24), nullptr);
    DrawStyle d;
    EXPECT_EQ(StyleFromLineTemplate(*StyleLineTemplate(10), &d), 0);
}

TEST(StyleTemplates, AreaTemplates) {
    const int pens[] = {216, 27, 216, 216, 130};
    const int fills[] = {0, 1, 1, 0, 0};
    for (int n = 0; n < 5; ++n) {
        const AreaTemplate* a = StyleAreaTemplate(n);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->kind, 1);
        EXPECT_EQ(a->penColour, pens[n]);
        EXPECT_EQ(a->fillCode, fills[n]);
    }
    EXPECT_EQ(StyleAreaTemplate(0)->outline, nullptr);
    EXPECT_EQ(StyleAreaTemplate(2)->outline, StyleLineTemplate(0));
    EXPECT_EQ(StyleAreaTemplate(2)->shadow, nullptr);
    EXPECT_EQ(StyleAreaTemplate(3)->outline, StyleLineTemplate(0));
    EXPECT_EQ(StyleAreaTemplate(3)->shadow, StyleAreaTemplate(0));
    EXPECT_EQ(StyleAreaTemplate(5), nullptr);
}

TEST(StyleView, FromTheScaleRecordOfAView) {
    // Road map type 1 at step 6 uses scale record 32: level 3, mask byte 4, detail column 0,
    // road row 5, symbol column 1, name column 2.
    MapViewTransform view{};
    view.roadType = 1;
    MapViewTakeScaleRecord(&view, 3, 6, 200000);
    ViewTable table;
    ViewTableInit(&table);
    const StyleView v = StyleViewOf(view, &table);
    EXPECT_EQ(v.table, &table);
    EXPECT_EQ(v.elementMask, 0x0400u);
    EXPECT_EQ(v.detailColumn, 0);
    EXPECT_EQ(v.roadRow, 5);
    EXPECT_EQ(v.symbolColumn, 1);
    EXPECT_EQ(v.nameColumn, 2);
    EXPECT_EQ(v.scaleStep, 6);
    EXPECT_EQ(v.dataLevel, 3);
    EXPECT_EQ(v.roadType, 1);
    EXPECT_EQ(v.roadPass, 0);
}

TEST(StyleView, DetailColumnAtTheFinestLevel) {
    MapViewTransform view{};
    MapViewTakeScaleRecord(&view, 0, 16, 1000);
    ViewTable table;
    ViewTableInit(&table);
    const StyleView v = StyleViewOf(view, &table);
    EXPECT_EQ(v.elementMask, 0x0200u);
    EXPECT_EQ(v.detailColumn, 1);
    EXPECT_EQ(v.roadRow, 10);
    EXPECT_EQ(v.dataLevel, 5);
}
