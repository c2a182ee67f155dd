// The element class table: per class an area list and a line list, each entry a subtype range
// with a template and a view entry per detail column.
#include <array>

#include "style_lookup.h"
#include "style_templates.h"

namespace {

// Decides how a map element is drawn, from its class, its subtype and the view's detail column.
// The lists below are joined to class numbers in kClassRanges and expanded at compile time into a
// table of 256 classes. ViewStyleForElement finds the list entry there, checks the view entry it
// names and puts that entry's colour into the template it returns. ViewOutlineWanted is a separate
// test on the same class and subtype word.
constexpr std::uint8_t N = 0xFF;  // not drawn in that column

// `first` and `last` are both inclusive. `templ` and `entry` are indexed by detail column, 0 or 1.
// Where the template is N the view entry is a filler 0, which is never looked up because the
// template is tested first.
struct ElementListEntry {
    std::uint8_t first;
    std::uint8_t last;
    std::uint8_t templ[2];
    std::uint16_t entry[2];
};

// Points at one of the constant arrays below and owns nothing. A count of 0 means that the class
// has nothing of this sort to draw.
struct ElementList {
    const ElementListEntry* entries;
    std::uint8_t count;
};

// A class that no row of kClassRanges names, such as 0, 44 to 49 or 199 to 255, keeps two empty
// lists and is not drawn.
struct ElementClass {
    ElementList area;
    ElementList line;
};

// One entry for every subtype.
constexpr ElementListEntry All(std::uint8_t t0, std::uint16_t e0, std::uint8_t t1, std::uint16_t e1) {
    // The range spans the whole low byte. Lists of a single entry need this form, because
    // ViewStyleForElement takes a sole entry without testing its range.
    return ElementListEntry{0, 255, {t0, t1}, {e0, e1}};
}
constexpr ElementListEntry Range(std::uint8_t first, std::uint8_t last, std::uint8_t t0,
                                 std::uint16_t e0, std::uint8_t t1, std::uint16_t e1) {
    return ElementListEntry{first, last, {t0, t1}, {e0, e1}};
}

// Lists, named by the first class that uses them.
constexpr ElementListEntry kArea1[] = {All(N, 0, 0, 320)};
constexpr ElementListEntry kLine1[] = {All(5, 265, 5, 320)};
constexpr ElementListEntry kArea2[] = {All(0, 247, 0, 310)};
// Subtypes 103 to 108 repeat the styles of 3 to 8, so 5 and 105 both use view entry 287. Subtypes
// outside the ranges, such as 50 or 100, match nothing and are not drawn.
constexpr ElementListEntry kArea10[] = {
    Range(0, 3, N, 0, 2, 285),     Range(4, 4, N, 0, 2, 286),     Range(5, 5, N, 0, 2, 287),
    Range(6, 6, N, 0, 2, 288),     Range(7, 7, N, 0, 2, 289),     Range(8, 8, N, 0, 2, 290),
    Range(103, 103, N, 0, 2, 285), Range(104, 104, N, 0, 2, 286), Range(105, 105, N, 0, 2, 287),
    Range(106, 106, N, 0, 2, 288), Range(107, 107, N, 0, 2, 289), Range(108, 108, N, 0, 2, 290),
};
constexpr ElementListEntry kArea11[] = {All(N, 0, 4, 306)};
constexpr ElementListEntry kArea12[] = {All(N, 0, 4, 307)};
constexpr ElementListEntry kArea13[] = {All(N, 0, 4, 308)};
constexpr ElementListEntry kArea14[] = {All(N, 0, 0, 309)};
// Subtype 61 stands apart with its own template and view entry, and ViewOutlineWanted singles out
// the same subtype. Above 84 nothing is drawn.
constexpr ElementListEntry kArea16[] = {
    Range(0, 60, N, 0, 0, 310), Range(61, 61, N, 0, 2, 313), Range(62, 84, N, 0, 0, 310)};
constexpr ElementListEntry kLine18[] = {All(N, 0, 8, 313)};
constexpr ElementListEntry kArea19[] = {All(N, 0, 3, 311)};
constexpr ElementListEntry kArea20[] = {All(N, 0, 3, 314)};
constexpr ElementListEntry kLine20[] = {All(0, 242, 0, 314)};
constexpr ElementListEntry kArea21[] = {All(N, 0, 0, 315)};
constexpr ElementListEntry kLine21[] = {All(0, 243, 0, 315)};
constexpr ElementListEntry kWater[] = {All(0, 252, 0, 319)};
constexpr ElementListEntry kArea29[] = {All(N, 0, 3, 322)};
constexpr ElementListEntry kArea38[] = {All(0, 248, 0, 310)};
constexpr ElementListEntry kArea39[] = {All(N, 0, 0, 318)};
constexpr ElementListEntry kArea40[] = {All(0, 266, 3, 303)};
constexpr ElementListEntry kArea41[] = {All(1, 249, 1, 291)};
// Each group of ten subtypes has its own view entry in column 0, but only 0 to 9 appear in column
// 1. Subtype 25 gives entry 268 in column 0 and nothing in column 1.
constexpr ElementListEntry kArea43[] = {
    Range(0, 9, 0, 247, 0, 310),  Range(10, 19, 0, 267, N, 0), Range(20, 29, 0, 268, N, 0),
    Range(30, 39, 0, 269, N, 0),  Range(40, 49, 0, 270, N, 0), Range(50, 59, 0, 271, N, 0),
    Range(60, 69, 0, 272, N, 0),  Range(70, 79, 0, 273, N, 0),
};
// Same styles as kArea51, but limited to the listed subtypes, whereas kArea51 takes them all.
constexpr ElementListEntry kArea50[] = {Range(0, 5, 0, 253, 3, 301), Range(100, 105, 0, 253, 3, 301)};
constexpr ElementListEntry kArea51[] = {All(0, 253, 3, 301)};
// The two ranges look alike in column 0 and differ in column 1, in both template and view entry.
constexpr ElementListEntry kArea65[] = {Range(0, 2, 0, 255, 2, 295), Range(100, 102, 0, 255, 3, 294)};
constexpr ElementListEntry kArea73[] = {Range(0, 99, 0, 256, 3, 296), Range(100, 199, 0, 256, 3, 296)};
constexpr ElementListEntry kArea74[] = {Range(0, 0, 0, 266, 3, 303), Range(1, 255, 0, 256, 2, 295)};
constexpr ElementListEntry kArea75[] = {Range(0, 99, 0, 266, 3, 299), Range(100, 199, 0, 266, 3, 299)};
constexpr ElementListEntry kArea76[] = {Range(0, 99, 0, 266, 3, 303), Range(100, 199, 0, 266, 3, 303)};
constexpr ElementListEntry kArea90[] = {Range(0, 2, 0, 266, 2, 293), Range(100, 102, 0, 266, 3, 292)};
constexpr ElementListEntry kArea109[] = {Range(0, 99, 0, 257, 3, 304), Range(100, 199, 0, 257, 3, 304)};
constexpr ElementListEntry kArea112[] = {Range(0, 99, 0, 259, 2, 298), Range(100, 199, 0, 259, 3, 297)};
constexpr ElementListEntry kArea113[] = {Range(0, 99, 0, 258, 3, 300), Range(100, 199, 0, 258, 3, 300)};
constexpr ElementListEntry kArea114[] = {Range(0, 99, 0, 258, 3, 303), Range(100, 199, 0, 258, 3, 303)};
constexpr ElementListEntry kArea115[] = {Range(0, 99, 0, 260, 3, 303), Range(100, 199, 0, 260, 3, 303)};
constexpr ElementListEntry kArea135[] = {All(0, 250, N, 0)};
constexpr ElementListEntry kArea142[] = {All(0, 251, N, 0)};
constexpr ElementListEntry kArea171[] = {Range(0, 99, 0, 261, 0, 316), Range(100, 199, 0, 261, 0, 316)};
constexpr ElementListEntry kArea172[] = {Range(0, 99, 0, 261, 0, 317), Range(100, 199, 0, 261, 0, 317)};
constexpr ElementListEntry kArea174[] = {All(0, 262, N, 0)};
constexpr ElementListEntry kArea175[] = {All(0, 263, N, 0)};
constexpr ElementListEntry kArea182[] = {All(0, 264, N, 0)};
constexpr ElementListEntry kArea197[] = {Range(0, 99, 0, 266, 3, 302), Range(100, 199, 0, 266, 3, 302)};
constexpr ElementListEntry kArea198[] = {All(N, 0, 2, 321)};
constexpr ElementListEntry kLine198[] = {All(N, 0, 0, 321)};

template <std::size_t n>
constexpr ElementList L(const ElementListEntry (&entries)[n]) {
    // The count comes from the array itself, so it follows when entries are added. It must fit in
    // a byte, which also bounds the length of a list.
    return ElementList{entries, static_cast<std::uint8_t>(n)};
}
constexpr ElementList kNone{nullptr, 0};

struct ClassRange {
    int first;
    int last;
    ElementList area;
    ElementList line;
};

// No class number appears in two rows, so the order of rows is free. If two rows did overlap, the
// later one would win in BuildClassTable.
constexpr ClassRange kClassRanges[] = {
    {1, 1, L(kArea1), L(kLine1)},        {9, 9, L(kArea1), L(kLine1)},
    {2, 8, L(kArea2), kNone},            {30, 32, L(kArea2), kNone},
    {36, 37, L(kArea2), kNone},          {42, 42, L(kArea2), kNone},
    {134, 134, L(kArea2), kNone},        {10, 10, L(kArea10), kNone},
    {11, 11, L(kArea11), kNone},         {17, 17, L(kArea11), kNone},
    {12, 12, L(kArea12), kNone},         {13, 13, L(kArea13), kNone},
    {14, 15, L(kArea14), kNone},         {16, 16, L(kArea16), kNone},
    {18, 18, L(kArea16), L(kLine18)},    {19, 19, L(kArea19), kNone},
    {20, 20, L(kArea20), L(kLine20)},    {21, 22, L(kArea21), L(kLine21)},
    {23, 28, L(kWater), L(kWater)},      {29, 29, L(kArea29), kNone},
    {33, 35, L(kWater), kNone},          {38, 38, L(kArea38), kNone},
    {39, 39, L(kArea39), kNone},         {40, 40, L(kArea40), kNone},
    {72, 72, L(kArea40), kNone},         {105, 106, L(kArea40), kNone},
    {132, 132, L(kArea40), kNone},       {155, 155, L(kArea40), kNone},
    {161, 161, L(kArea40), kNone},       {165, 170, L(kArea40), kNone},
    {41, 41, L(kArea41), kNone},         {103, 104, L(kArea41), kNone},
    {107, 108, L(kArea41), kNone},       {136, 136, L(kArea41), kNone},
    {43, 43, L(kArea43), kNone},         {50, 50, L(kArea50), kNone},
    {53, 55, L(kArea50), kNone},         {59, 60, L(kArea50), kNone},
    {62, 63, L(kArea50), kNone},         {71, 71, L(kArea50), kNone},
    {145, 145, L(kArea50), kNone},       {51, 52, L(kArea51), kNone},
    {56, 58, L(kArea51), kNone},         {61, 61, L(kArea51), kNone},
    {64, 64, L(kArea51), kNone},         {65, 70, L(kArea65), kNone},
    {73, 73, L(kArea73), kNone},         {74, 74, L(kArea74), kNone},
    {75, 75, L(kArea75), kNone},         {76, 89, L(kArea76), kNone},
    {92, 102, L(kArea76), kNone},        {90, 91, L(kArea90), kNone},
    {109, 111, L(kArea109), kNone},      {112, 112, L(kArea112), kNone},
    {133, 133, L(kArea112), kNone},      {137, 141, L(kArea112), kNone},
    {143, 144, L(kArea112), kNone},      {146, 148, L(kArea112), kNone},
    {113, 113, L(kArea113), kNone},      {114, 114, L(kArea114), kNone},
    {116, 118, L(kArea114), kNone},      {120, 131, L(kArea114), kNone},
    {115, 115, L(kArea115), kNone},      {119, 119, L(kArea115), kNone},
    {149, 154, L(kArea115), kNone},      {135, 135, L(kArea135), kNone},
    {142, 142, L(kArea142), kNone},      {171, 171, L(kArea171), kNone},
    {172, 173, L(kArea172), kNone},      {174, 174, L(kArea174), kNone},
    {175, 181, L(kArea175), kNone},      {182, 196, L(kArea182), kNone},
    {197, 197, L(kArea197), kNone},      {198, 198, L(kArea198), L(kLine198)},
};

constexpr std::array<ElementClass, 256> BuildClassTable() {
    std::array<ElementClass, 256> t{};
    for (const ClassRange& r : kClassRanges) {
        // `last` is included. This runs at compile time, so a class number above 255 would stop
        // the build rather than write past the table.
        for (int c = r.first; c <= r.last; ++c) t[static_cast<std::size_t>(c)] = ElementClass{r.area, r.line};
    }
    return t;
}

constexpr std::array<ElementClass, 256> kElementClasses = BuildClassTable();

// Line templates of the rail entries by scale step when roads are layered.
constexpr std::uint8_t kRailTemplateJr[17] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 11, 12, 12, 13, 13, 13};
// One entry for each scale step from 0 to 16. Up to step 9 this table and the one above agree on
// template 0; from step 10 they part.
constexpr std::uint8_t kRailTemplateOther[17] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 18, 18, 17, 17, 17};

// Swaps the template for the rail view entries only; other entries, and steps outside the tables,
// keep `t`. At step 12 kViewRailJr gives template 12 and kViewRailOther gives 18.
int RailTemplate(int entry, int step, int t) {
    if (step < 0 || step > 16) return t;
    if (entry == kViewRailJr || entry == kViewBlockRail) return kRailTemplateJr[step];
    if (entry == kViewRailOther) return kRailTemplateOther[step];
    return t;
}

}  // namespace

// The low 7 bits of `w` are the element code, the high byte of `a` is the class and its low byte
// the subtype. For example, code 33 with a = 0x2B19 is class 43, subtype 25, which in column 0
// leads to template 0 and view entry 268. Both outputs are cleared first, so a return of 0 leaves
// no pointer behind.
int ViewStyleForElement(const StyleView& view, ElementStyle* out, std::uint16_t w, std::uint16_t a) {
    out->line = nullptr;
    out->area = nullptr;
    if ((w & view.elementMask) == 0) return 0;
    const int code = w & 127;
    // Code 32 is a line, while 33 and 36 to 40 are areas; other codes are not styled here.
    if (code != 32 && code != 33 && (code < 36 || code > 40)) return 0;

    // `a` has 16 bits, so the shift gives 0 to 255 and can't leave the table.
    const ElementClass& cls = kElementClasses[a >> 8];
    const ElementList& list = code == 32 ? cls.line : cls.area;
    if (list.count == 0) return 0;
    const ElementListEntry* le = nullptr;
    if (list.count == 1) {
        le = &list.entries[0];
    } else {
        const int subtype = a & 0xFF;
        for (int i = 0; i < list.count; ++i) {
            // The first matching range wins, so ranges that overlapped would depend on their
            // order.
            if (subtype >= list.entries[i].first && subtype <= list.entries[i].last) {
                le = &list.entries[i];
                break;
            }
        }
        if (!le) return 0;
    }

    const int column = view.detailColumn != 0 ? 1 : 0;
    const int t = le->templ[column];
    // This has to come before the look-up, because the view entry of an undrawn column is only a
    // filler.
    if (t == N) return 0;
    ViewEntry* e = nullptr;
    if (!ViewTableLookup(view.table, le->entry[column], &e) || e->visible == 0) return 0;
    // Marked once the entry is found and visible, even if the template look-up below then fails.
    e->used = 1;

    if (code == 32) {
        const int lt = view.roadType == 0 ? t : RailTemplate(le->entry[column], view.scaleStep, t);
        LineTemplate* line = StyleLineTemplate(lt);
        if (!line) return 0;
        // The colour is written into the template itself and the caller gets that pointer, not a
        // copy. Use the result before asking for another element, which may be given the same
        // template with a different colour.
        line->colour = e->colour;
        out->line = line;
        return 1;
    }
    AreaTemplate* area = StyleAreaTemplate(t);
    if (!area) return 0;
    area->fillColour = e->colour;
    // The view entry supplies the fill code as well as the colour, and StyleFromAreaTemplate
    // passes it on as the style's flags.
    area->fillCode = e->extra;
    out->area = area;
    return 1;
}

// Answers 0 for classes 11 to 15 and 17, and for class 16 except subtype 61: 0x103D gives 1 and
// 0x103E gives 0. Class 18 shares its area list with class 16 but always gives 1.
int ViewOutlineWanted(std::uint16_t a) {
    const int c = a >> 8;
    if ((c >= 11 && c <= 15) || c == 17) return 0;
    if (c == 16) return (a & 0xFF) == 61 ? 1 : 0;
    return 1;
}
