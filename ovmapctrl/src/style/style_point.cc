// Point styles: what a point kind (class << 8 | subtype) shows, its symbol per symbol column, its
// name colour per name column and the view entry of its symbol; and the symbol and name lookups.
#include <array>

#include "style_lookup.h"
#include "style_templates.h"

namespace {

// N and X are shorthand for the table rows below. An N in the selected name column makes
// ViewStyleForName return 0, so a kind can be named at some scales and not at others. It is one
// byte wide because the name colours are, and stays clear of the colours in use, 0 to 10.
constexpr std::uint8_t N = kNoNameColour;
// X fills two kinds of field: a symbol column with nothing to draw, and the view entry of a kind
// that has no symbol. Every row here has X in the second symbol column, so with symbolColumn 1
// neither lookup finds a symbol for any kind.
constexpr std::uint16_t X = kNoSymbol;

// One slot of the table that is indexed directly by class number. The pointer alone tells whether
// the class exists, since a count of 0 is a valid value with its own meaning. As count is a byte,
// a list holds at most 255 styles, so subtype 255 can't be a regular index and is free to mean the
// default.
struct PointClassSlot {
    const PointStyle* styles;  // null: the class has none
    std::uint8_t count;        // 0: one style for the whole class; n: subtypes 0..n-1
};

// The written form of a slot, with the class number beside it so that only classes in use need a
// row. BuildPointClasses spreads these rows over the 256 slots, and the lookups don't search this
// list.
struct PointClassRow {
    std::uint8_t cls;
    const PointStyle* styles;
    std::uint8_t count;
};

// {flags, name colour per name column, symbol per symbol column, view entry}
// Classes with one point style for every subtype.
constexpr PointStyle kSingle[] = {
    {0x04, {7, 7, 7, 7}, {X, X}, X},  // class 1
    {0x04, {7, 7, 7, 7}, {X, X}, X},  // class 2
    {0x04, {7, 7, 7, 7}, {X, X}, X},  // class 3
    {0x04, {7, 7, 7, 7}, {X, X}, X},  // class 4
    {0x04, {8, 8, 8, 8}, {X, X}, X},  // class 10
    {0x04, {10, 10, 10, 10}, {X, X}, X},  // class 11
    {0x04, {1, 1, 1, 1}, {X, X}, X},  // class 12
    {0x04, {0, 0, 0, 0}, {X, X}, X},  // class 13
    {0x04, {1, 1, 1, 1}, {X, X}, X},  // class 14
    {0x04, {2, 2, 2, 2}, {X, X}, X},  // class 15
    {0x04, {3, 3, 3, 3}, {X, X}, X},  // class 16
    {0x04, {4, 4, 4, 4}, {X, X}, X},  // class 17
    {0x04, {5, 5, 5, 5}, {X, X}, X},  // class 18
    {0x04, {6, 6, 6, 6}, {X, X}, X},  // class 19
    {0x04, {9, 9, 9, 9}, {X, X}, X},  // class 20
    {0x0F, {10, N, N, N}, {178, X}, 47},  // class 29
    {0x0F, {7, 7, 7, 7}, {0, X}, 0},  // class 50
    {0x0F, {7, 7, 7, 7}, {1, X}, 1},  // class 51
    {0x0F, {7, 7, 7, 7}, {2, X}, 2},  // class 52
    {0x0F, {10, N, N, N}, {3, X}, 3},  // class 53
    {0x0F, {10, N, N, N}, {4, X}, 4},  // class 54
    {0x0F, {10, N, N, N}, {5, X}, 5},  // class 55
    {0x0F, {10, N, N, N}, {6, X}, 6},  // class 56
    {0x0F, {10, N, N, N}, {7, X}, 7},  // class 57
    {0x0F, {10, N, N, N}, {8, X}, 8},  // class 58
    {0x0F, {10, N, N, N}, {9, X}, 9},  // class 59
    {0x0F, {10, N, N, N}, {10, X}, 10},  // class 60
    {0x0F, {10, N, N, N}, {11, X}, 11},  // class 61
    {0x0F, {10, N, N, N}, {12, X}, 12},  // class 62
    {0x0F, {10, N, N, N}, {237, X}, 14},  // class 63
    {0x0F, {10, N, N, N}, {83, X}, 83},  // class 64
    {0x0F, {10, N, N, N}, {17, X}, 17},  // class 65
    {0x0F, {10, N, N, N}, {18, X}, 18},  // class 66
    {0x0F, {10, N, N, N}, {189, X}, 19},  // class 67
    {0x0F, {10, N, N, N}, {210, X}, 20},  // class 68
    {0x0F, {10, N, N, N}, {211, X}, 21},  // class 69
    {0x0F, {10, N, N, N}, {87, X}, 87},  // class 70
    {0x0F, {10, N, N, N}, {85, X}, 85},  // class 71
    {0x0F, {6, N, N, N}, {236, X}, 236},  // class 72
    {0x0F, {10, N, N, N}, {212, X}, 22},  // class 73
    {0x0F, {10, N, N, N}, {13, X}, 13},  // class 74
    {0x0F, {6, N, N, N}, {190, X}, 190},  // class 76
    {0x0F, {6, N, N, N}, {191, X}, 191},  // class 77
    {0x0F, {6, N, N, N}, {192, X}, 192},  // class 78
    {0x0F, {6, N, N, N}, {193, X}, 193},  // class 79
    {0x0F, {6, N, N, N}, {194, X}, 194},  // class 80
    {0x0F, {6, N, N, N}, {195, X}, 195},  // class 81
    {0x0F, {6, N, N, N}, {196, X}, 196},  // class 82
    {0x0F, {6, N, N, N}, {197, X}, 197},  // class 83
    {0x0F, {6, N, N, N}, {206, X}, 206},  // class 85
    {0x0F, {6, N, N, N}, {207, X}, 207},  // class 86
    {0x0F, {6, N, N, N}, {208, X}, 208},  // class 87
    {0x0F, {6, N, N, N}, {209, X}, 209},  // class 88
    {0x0F, {6, N, N, N}, {198, X}, 198},  // class 89
    {0x0F, {10, N, N, N}, {15, X}, 15},  // class 90
    {0x0F, {10, N, N, N}, {16, X}, 16},  // class 91
    {0x0F, {10, N, N, N}, {27, X}, 27},  // class 92
    {0x0F, {10, N, N, N}, {28, X}, 28},  // class 93
    {0x0F, {10, N, N, N}, {29, X}, 29},  // class 94
    {0x0F, {10, N, N, N}, {31, X}, 31},  // class 95
    {0x0F, {10, N, N, N}, {36, X}, 36},  // class 96
    {0x0F, {10, N, N, N}, {37, X}, 37},  // class 97
    {0x0F, {10, N, N, N}, {25, X}, 25},  // class 98
    {0x0F, {10, N, N, N}, {213, X}, 23},  // class 100
    {0x0F, {10, N, N, N}, {214, X}, 24},  // class 101
    {0x0F, {10, N, N, N}, {26, X}, 26},  // class 102
    {0x0F, {10, N, N, N}, {32, X}, 32},  // class 103
    {0x0F, {10, N, N, N}, {33, X}, 33},  // class 104
    {0x0F, {10, N, N, N}, {90, X}, 90},  // class 105
    {0x0F, {10, N, N, N}, {34, X}, 34},  // class 107
    {0x0F, {10, N, N, N}, {57, X}, 57},  // class 108
    {0x0F, {10, N, N, N}, {48, X}, 48},  // class 109
    {0x0F, {10, N, N, N}, {35, X}, 35},  // class 112
    {0x0F, {10, N, N, N}, {49, X}, 49},  // class 113
    {0x0F, {10, N, N, N}, {62, X}, 62},  // class 116
    {0x0F, {6, N, N, N}, {124, X}, 124},  // class 118
    {0x0F, {6, N, N, N}, {126, X}, 126},  // class 120
    {0x0F, {6, N, N, N}, {127, X}, 127},  // class 121
    {0x0F, {6, N, N, N}, {128, X}, 128},  // class 122
    {0x0F, {6, N, N, N}, {129, X}, 129},  // class 123
    {0x0F, {6, N, N, N}, {130, X}, 130},  // class 124
    {0x0F, {6, N, N, N}, {131, X}, 131},  // class 125
    {0x0F, {10, N, N, N}, {88, X}, 88},  // class 128
    {0x0F, {6, N, N, N}, {142, X}, 142},  // class 130
    {0x0F, {10, N, N, N}, {86, X}, 86},  // class 132
    {0x0F, {10, N, N, N}, {59, X}, 59},  // class 133
    {0x0F, {10, N, N, N}, {41, X}, 41},  // class 134
    {0x0F, {10, N, N, N}, {42, X}, 42},  // class 135
    {0x0F, {10, N, N, N}, {44, X}, 44},  // class 136
    {0x0F, {10, N, N, N}, {58, X}, 58},  // class 137
    {0x0F, {10, N, N, N}, {63, X}, 63},  // class 138
    {0x0F, {10, N, N, N}, {64, X}, 64},  // class 139
    {0x0F, {10, N, N, N}, {65, X}, 65},  // class 140
    {0x0F, {10, N, N, N}, {68, X}, 68},  // class 141
    {0x0F, {10, N, N, N}, {61, X}, 61},  // class 142
    {0x0F, {10, N, N, N}, {67, X}, 67},  // class 143
    {0x0F, {10, N, N, N}, {66, X}, 66},  // class 144
    {0x0F, {10, N, N, N}, {84, X}, 84},  // class 145
    {0x0F, {10, N, N, N}, {82, X}, 82},  // class 146
    {0x0F, {10, N, N, N}, {81, X}, 81},  // class 148
    {0x0F, {6, N, N, N}, {168, X}, 168},  // class 149
    {0x0F, {6, N, N, N}, {169, X}, 169},  // class 150
    {0x0F, {6, N, N, N}, {170, X}, 170},  // class 151
    {0x0F, {6, N, N, N}, {167, X}, 167},  // class 154
    {0x0F, {0, N, N, N}, {45, X}, 45},  // class 155
    {0x0F, {9, N, N, N}, {46, X}, 46},  // class 159
    {0x0F, {0, N, N, N}, {91, X}, 91},  // class 161
    {0x0F, {0, N, N, N}, {55, X}, 55},  // class 165
    {0x0F, {0, N, N, N}, {56, X}, 56},  // class 166
    {0x0F, {10, N, N, N}, {52, X}, 52},  // class 168
    {0x0F, {6, N, N, N}, {235, X}, 235},  // class 170
    {0x0F, {5, N, N, N}, {53, X}, 53},  // class 171
    {0x0F, {5, N, N, N}, {54, X}, 54},  // class 172
    {0x0F, {10, N, N, N}, {43, X}, 43},  // class 174
    {0x0F, {10, N, N, N}, {30, X}, 30},  // class 175
    {0x0F, {10, N, N, N}, {38, X}, 38},  // class 176
    {0x0F, {10, N, N, N}, {39, X}, 39},  // class 177
    {0x0F, {10, N, N, N}, {40, X}, 40},  // class 178
    {0x0F, {10, N, N, N}, {50, X}, 50},  // class 179
    {0x0F, {10, N, N, N}, {51, X}, 51},  // class 180
    {0x0F, {10, N, N, N}, {60, X}, 60},  // class 181
    {0x0F, {6, N, N, N}, {217, X}, 217},  // class 182
    {0x0F, {6, N, N, N}, {219, X}, 219},  // class 183
    {0x0F, {6, N, N, N}, {224, X}, 224},  // class 184
    {0x0F, {6, N, N, N}, {216, X}, 216},  // class 185
    {0x0F, {6, N, N, N}, {218, X}, 218},  // class 186
    {0x0F, {6, N, N, N}, {220, X}, 220},  // class 187
    {0x0F, {6, N, N, N}, {222, X}, 222},  // class 188
    {0x0F, {6, N, N, N}, {223, X}, 223},  // class 189
    {0x0F, {6, N, N, N}, {221, X}, 221},  // class 190
    {0x0F, {6, N, N, N}, {225, X}, 225},  // class 191
    {0x0F, {6, N, N, N}, {226, X}, 226},  // class 192
    {0x0F, {6, N, N, N}, {227, X}, 227},  // class 193
    {0x0F, {6, N, N, N}, {228, X}, 228},  // class 194
    {0x0F, {6, N, N, N}, {229, X}, 229},  // class 195
    {0x0F, {6, N, N, N}, {230, X}, 230},  // class 196
    {0x0F, {10, N, N, N}, {89, X}, 89},  // class 197
};

// These are the only rows with flag 0x17, which has bit 4 (0x10) set as well as bit 2 (0x04), so
// their symbols pass ViewSymbolForPoint without matching the element mask. Rows with 0x0F have bit
// 2 but not bit 4. Symbol number and view entry differ here: subtype 0 draws symbol 19 under entry
// 189, while class 67 draws symbol 189 under entry 19. Don't derive one from the other. Subtypes 6
// and 8 share symbol 24 but have separate entries, 214 and 215, so each can be hidden or enlarged
// on its own.
constexpr PointStyle kClass75[] = {
    {0x17, {10, N, N, N}, {19, X}, 189},  // 0
    {0x17, {10, N, N, N}, {20, X}, 210},  // 1
    {0x17, {10, N, N, N}, {21, X}, 211},  // 2
    {0x17, {10, N, N, N}, {19, X}, 189},  // 3 (as 0)
    {0x17, {10, N, N, N}, {22, X}, 212},  // 4
    {0x17, {10, N, N, N}, {23, X}, 213},  // 5
    {0x17, {10, N, N, N}, {24, X}, 214},  // 6
    {0x17, {10, N, N, N}, {19, X}, 189},  // 7 (as 0)
    {0x17, {10, N, N, N}, {24, X}, 215},  // 8
    {0x17, {10, N, N, N}, {19, X}, 189},  // 9 (as 0)
    {0x17, {10, N, N, N}, {19, X}, 189},  // 10 (as 0)
};
// Position in the array is the subtype, so the order of the rows matters. Row 0 also serves
// subtype 255: here both give symbol 205, while subtypes 1 to 6 give 199 to 204.
constexpr PointStyle kClass84[] = {
    {0x0F, {6, N, N, N}, {205, X}, 205},  // 0
    {0x0F, {6, N, N, N}, {199, X}, 199},  // 1
    {0x0F, {6, N, N, N}, {200, X}, 200},  // 2
    {0x0F, {6, N, N, N}, {201, X}, 201},  // 3
    {0x0F, {6, N, N, N}, {202, X}, 202},  // 4
    {0x0F, {6, N, N, N}, {203, X}, 203},  // 5
    {0x0F, {6, N, N, N}, {204, X}, 204},  // 6
};
// Subtype 13 repeats row 0 to keep the later rows at their index: without it subtype 14 would read
// the row of symbol 122 instead of 121. A gap in the subtypes has to be filled, not left out.
constexpr PointStyle kClass114[] = {
    {0x0F, {6, N, N, N}, {113, X}, 113},  // 0
    {0x0F, {6, N, N, N}, {108, X}, 108},  // 1
    {0x0F, {6, N, N, N}, {109, X}, 109},  // 2
    {0x0F, {6, N, N, N}, {110, X}, 110},  // 3
    {0x0F, {6, N, N, N}, {111, X}, 111},  // 4
    {0x0F, {6, N, N, N}, {112, X}, 112},  // 5
    {0x0F, {6, N, N, N}, {114, X}, 114},  // 6
    {0x0F, {6, N, N, N}, {115, X}, 115},  // 7
    {0x0F, {6, N, N, N}, {116, X}, 116},  // 8
    {0x0F, {6, N, N, N}, {117, X}, 117},  // 9
    {0x0F, {6, N, N, N}, {118, X}, 118},  // 10
    {0x0F, {6, N, N, N}, {119, X}, 119},  // 11
    {0x0F, {6, N, N, N}, {120, X}, 120},  // 12
    {0x0F, {6, N, N, N}, {113, X}, 113},  // 13 (as 0)
    {0x0F, {6, N, N, N}, {121, X}, 121},  // 14
    {0x0F, {6, N, N, N}, {122, X}, 122},  // 15
    {0x0F, {6, N, N, N}, {123, X}, 123},  // 16
};
// Subtype 0 uses 104, which lies inside the run of numbers: subtypes 1 to 11 take 92 to 102, 13
// takes 103, and 14 to 16 take 105 to 107. Subtype 12 holds its place with a copy of row 0.
constexpr PointStyle kClass115[] = {
    {0x0F, {6, N, N, N}, {104, X}, 104},  // 0
    {0x0F, {6, N, N, N}, {92, X}, 92},  // 1
    {0x0F, {6, N, N, N}, {93, X}, 93},  // 2
    {0x0F, {6, N, N, N}, {94, X}, 94},  // 3
    {0x0F, {6, N, N, N}, {95, X}, 95},  // 4
    {0x0F, {6, N, N, N}, {96, X}, 96},  // 5
    {0x0F, {6, N, N, N}, {97, X}, 97},  // 6
    {0x0F, {6, N, N, N}, {98, X}, 98},  // 7
    {0x0F, {6, N, N, N}, {99, X}, 99},  // 8
    {0x0F, {6, N, N, N}, {100, X}, 100},  // 9
    {0x0F, {6, N, N, N}, {101, X}, 101},  // 10
    {0x0F, {6, N, N, N}, {102, X}, 102},  // 11
    {0x0F, {6, N, N, N}, {104, X}, 104},  // 12 (as 0)
    {0x0F, {6, N, N, N}, {103, X}, 103},  // 13
    {0x0F, {6, N, N, N}, {105, X}, 105},  // 14
    {0x0F, {6, N, N, N}, {106, X}, 106},  // 15
    {0x0F, {6, N, N, N}, {107, X}, 107},  // 16
};
// Subtypes 1 to 3 take 231 to 233, and the default row 0 comes after them with 234.
constexpr PointStyle kClass117[] = {
    {0x0F, {6, N, N, N}, {234, X}, 234},  // 0
    {0x0F, {6, N, N, N}, {231, X}, 231},  // 1
    {0x0F, {6, N, N, N}, {232, X}, 232},  // 2
    {0x0F, {6, N, N, N}, {233, X}, 233},  // 3
};
// The two numbers aren't adjacent: 150 lies in the middle of the range used by class 152, which
// skips it.
constexpr PointStyle kClass119[] = {
    {0x0F, {6, N, N, N}, {125, X}, 125},  // 0
    {0x0F, {6, N, N, N}, {150, X}, 150},  // 1
};
// The default row 0 takes 135, the number after those of subtypes 1 to 3.
constexpr PointStyle kClass126[] = {
    {0x0F, {6, N, N, N}, {135, X}, 135},  // 0
    {0x0F, {6, N, N, N}, {132, X}, 132},  // 1
    {0x0F, {6, N, N, N}, {133, X}, 133},  // 2
    {0x0F, {6, N, N, N}, {134, X}, 134},  // 3
};
// The default row 0 takes 140, the number after those of subtypes 1 to 4.
constexpr PointStyle kClass127[] = {
    {0x0F, {6, N, N, N}, {140, X}, 140},  // 0
    {0x0F, {6, N, N, N}, {136, X}, 136},  // 1
    {0x0F, {6, N, N, N}, {137, X}, 137},  // 2
    {0x0F, {6, N, N, N}, {138, X}, 138},  // 3
    {0x0F, {6, N, N, N}, {139, X}, 139},  // 4
};
// With two rows, subtypes 0, 1 and 255 have a style; 2 to 254 have none.
constexpr PointStyle kClass131[] = {
    {0x0F, {6, N, N, N}, {143, X}, 143},  // 0
    {0x0F, {6, N, N, N}, {144, X}, 144},  // 1
};
// The numbers don't follow from the subtype by a fixed offset: 1 to 5 take 145 to 149, 6 to 20
// take 151 to 165, 21 to 23 take 174 to 176, and 24 to 26 take 171 to 173. Row 0 takes 166.
constexpr PointStyle kClass152[] = {
    {0x0F, {6, N, N, N}, {166, X}, 166},  // 0
    {0x0F, {6, N, N, N}, {145, X}, 145},  // 1
    {0x0F, {6, N, N, N}, {146, X}, 146},  // 2
    {0x0F, {6, N, N, N}, {147, X}, 147},  // 3
    {0x0F, {6, N, N, N}, {148, X}, 148},  // 4
    {0x0F, {6, N, N, N}, {149, X}, 149},  // 5
    {0x0F, {6, N, N, N}, {151, X}, 151},  // 6
    {0x0F, {6, N, N, N}, {152, X}, 152},  // 7
    {0x0F, {6, N, N, N}, {153, X}, 153},  // 8
    {0x0F, {6, N, N, N}, {154, X}, 154},  // 9
    {0x0F, {6, N, N, N}, {155, X}, 155},  // 10
    {0x0F, {6, N, N, N}, {156, X}, 156},  // 11
    {0x0F, {6, N, N, N}, {157, X}, 157},  // 12
    {0x0F, {6, N, N, N}, {158, X}, 158},  // 13
    {0x0F, {6, N, N, N}, {159, X}, 159},  // 14
    {0x0F, {6, N, N, N}, {160, X}, 160},  // 15
    {0x0F, {6, N, N, N}, {161, X}, 161},  // 16
    {0x0F, {6, N, N, N}, {162, X}, 162},  // 17
    {0x0F, {6, N, N, N}, {163, X}, 163},  // 18
    {0x0F, {6, N, N, N}, {164, X}, 164},  // 19
    {0x0F, {6, N, N, N}, {165, X}, 165},  // 20
    {0x0F, {6, N, N, N}, {174, X}, 174},  // 21
    {0x0F, {6, N, N, N}, {175, X}, 175},  // 22
    {0x0F, {6, N, N, N}, {176, X}, 176},  // 23
    {0x0F, {6, N, N, N}, {171, X}, 171},  // 24
    {0x0F, {6, N, N, N}, {172, X}, 172},  // 25
    {0x0F, {6, N, N, N}, {173, X}, 173},  // 26
};
// Subtype 2 is the one row here whose symbol and entry differ: it draws symbol 47 under entry 178.
// Class 29 has the reverse pair, symbol 178 under entry 47.
constexpr PointStyle kClass153[] = {
    {0x0F, {6, N, N, N}, {186, X}, 186},  // 0
    {0x0F, {6, N, N, N}, {177, X}, 177},  // 1
    {0x0F, {6, N, N, N}, {47, X}, 178},  // 2
    {0x0F, {6, N, N, N}, {179, X}, 179},  // 3
    {0x0F, {6, N, N, N}, {180, X}, 180},  // 4
    {0x0F, {6, N, N, N}, {181, X}, 181},  // 5
    {0x0F, {6, N, N, N}, {182, X}, 182},  // 6
    {0x0F, {6, N, N, N}, {183, X}, 183},  // 7
    {0x0F, {6, N, N, N}, {184, X}, 184},  // 8
    {0x0F, {6, N, N, N}, {185, X}, 185},  // 9
    {0x0F, {6, N, N, N}, {187, X}, 187},  // 10
    {0x0F, {6, N, N, N}, {188, X}, 188},  // 11
};
// Subtypes 7 and 12 repeat row 0 (symbol 80) so that 8 to 11 and 13 stay at their index.
constexpr PointStyle kClass169[] = {
    {0x0F, {10, N, N, N}, {80, X}, 80},  // 0
    {0x0F, {10, N, N, N}, {69, X}, 69},  // 1
    {0x0F, {10, N, N, N}, {70, X}, 70},  // 2
    {0x0F, {10, N, N, N}, {71, X}, 71},  // 3
    {0x0F, {10, N, N, N}, {72, X}, 72},  // 4
    {0x0F, {10, N, N, N}, {73, X}, 73},  // 5
    {0x0F, {10, N, N, N}, {74, X}, 74},  // 6
    {0x0F, {10, N, N, N}, {80, X}, 80},  // 7 (as 0)
    {0x0F, {10, N, N, N}, {75, X}, 75},  // 8
    {0x0F, {10, N, N, N}, {76, X}, 76},  // 9
    {0x0F, {10, N, N, N}, {77, X}, 77},  // 10
    {0x0F, {10, N, N, N}, {78, X}, 78},  // 11
    {0x0F, {10, N, N, N}, {80, X}, 80},  // 12 (as 0)
    {0x0F, {10, N, N, N}, {79, X}, 79},  // 13
};

// Each class with a single style points at its row in kSingle by position, so the two lists must
// stay in step: a row inserted in the middle of kSingle shifts every later index here. Appending
// to kSingle avoids that. For the classes with a list, the count must equal the length of the
// array: too large would let ViewPointStyle read past its end, too small would leave the last
// subtypes without a style. The order of these rows doesn't matter as long as no class appears
// twice.
constexpr PointClassRow kPointClassRows[] = {
    {1, &kSingle[0], 0},
    {2, &kSingle[1], 0},
    {3, &kSingle[2], 0},
    {4, &kSingle[3], 0},
    {10, &kSingle[4], 0},
    {11, &kSingle[5], 0},
    {12, &kSingle[6], 0},
    {13, &kSingle[7], 0},
    {14, &kSingle[8], 0},
    {15, &kSingle[9], 0},
    {16, &kSingle[10], 0},
    {17, &kSingle[11], 0},
    {18, &kSingle[12], 0},
    {19, &kSingle[13], 0},
    {20, &kSingle[14], 0},
    {29, &kSingle[15], 0},
    {50, &kSingle[16], 0},
    {51, &kSingle[17], 0},
    {52, &kSingle[18], 0},
    {53, &kSingle[19], 0},
    {54, &kSingle[20], 0},
    {55, &kSingle[21], 0},
    {56, &kSingle[22], 0},
    {57, &kSingle[23], 0},
    {58, &kSingle[24], 0},
    {59, &kSingle[25], 0},
    {60, &kSingle[26], 0},
    {61, &kSingle[27], 0},
    {62, &kSingle[28], 0},
    {63, &kSingle[29], 0},
    {64, &kSingle[30], 0},
    {65, &kSingle[31], 0},
    {66, &kSingle[32], 0},
    {67, &kSingle[33], 0},
    {68, &kSingle[34], 0},
    {69, &kSingle[35], 0},
    {70, &kSingle[36], 0},
    {71, &kSingle[37], 0},
    {72, &kSingle[38], 0},
    {73, &kSingle[39], 0},
    {74, &kSingle[40], 0},
    {76, &kSingle[41], 0},
    {77, &kSingle[42], 0},
    {78, &kSingle[43], 0},
    {79, &kSingle[44], 0},
    {80, &kSingle[45], 0},
    {81, &kSingle[46], 0},
    {82, &kSingle[47], 0},
    {83, &kSingle[48], 0},
    {85, &kSingle[49], 0},
    {86, &kSingle[50], 0},
    {87, &kSingle[51], 0},
    {88, &kSingle[52], 0},
    {89, &kSingle[53], 0},
    {90, &kSingle[54], 0},
    {91, &kSingle[55], 0},
    {92, &kSingle[56], 0},
    {93, &kSingle[57], 0},
    {94, &kSingle[58], 0},
    {95, &kSingle[59], 0},
    {96, &kSingle[60], 0},
    {97, &kSingle[61], 0},
    {98, &kSingle[62], 0},
    {100, &kSingle[63], 0},
    {101, &kSingle[64], 0},
    {102, &kSingle[65], 0},
    {103, &kSingle[66], 0},
    {104, &kSingle[67], 0},
    {105, &kSingle[68], 0},
    {107, &kSingle[69], 0},
    {108, &kSingle[70], 0},
    {109, &kSingle[71], 0},
    {112, &kSingle[72], 0},
    {113, &kSingle[73], 0},
    {116, &kSingle[74], 0},
    {118, &kSingle[75], 0},
    {120, &kSingle[76], 0},
    {121, &kSingle[77], 0},
    {122, &kSingle[78], 0},
    {123, &kSingle[79], 0},
    {124, &kSingle[80], 0},
    {125, &kSingle[81], 0},
    {128, &kSingle[82], 0},
    {130, &kSingle[83], 0},
    {132, &kSingle[84], 0},
    {133, &kSingle[85], 0},
    {134, &kSingle[86], 0},
    {135, &kSingle[87], 0},
    {136, &kSingle[88], 0},
    {137, &kSingle[89], 0},
    {138, &kSingle[90], 0},
    {139, &kSingle[91], 0},
    {140, &kSingle[92], 0},
    {141, &kSingle[93], 0},
    {142, &kSingle[94], 0},
    {143, &kSingle[95], 0},
    {144, &kSingle[96], 0},
    {145, &kSingle[97], 0},
    {146, &kSingle[98], 0},
    {148, &kSingle[99], 0},
    {149, &kSingle[100], 0},
    {150, &kSingle[101], 0},
    {151, &kSingle[102], 0},
    {154, &kSingle[103], 0},
    {155, &kSingle[104], 0},
    {159, &kSingle[105], 0},
    {161, &kSingle[106], 0},
    {165, &kSingle[107], 0},
    {166, &kSingle[108], 0},
    {168, &kSingle[109], 0},
    {170, &kSingle[110], 0},
    {171, &kSingle[111], 0},
    {172, &kSingle[112], 0},
    {174, &kSingle[113], 0},
    {175, &kSingle[114], 0},
    {176, &kSingle[115], 0},
    {177, &kSingle[116], 0},
    {178, &kSingle[117], 0},
    {179, &kSingle[118], 0},
    {180, &kSingle[119], 0},
    {181, &kSingle[120], 0},
    {182, &kSingle[121], 0},
    {183, &kSingle[122], 0},
    {184, &kSingle[123], 0},
    {185, &kSingle[124], 0},
    {186, &kSingle[125], 0},
    {187, &kSingle[126], 0},
    {188, &kSingle[127], 0},
    {189, &kSingle[128], 0},
    {190, &kSingle[129], 0},
    {191, &kSingle[130], 0},
    {192, &kSingle[131], 0},
    {193, &kSingle[132], 0},
    {194, &kSingle[133], 0},
    {195, &kSingle[134], 0},
    {196, &kSingle[135], 0},
    {197, &kSingle[136], 0},
    {75, kClass75, 11},
    {84, kClass84, 7},
    {114, kClass114, 17},
    {115, kClass115, 17},
    {117, kClass117, 4},
    {119, kClass119, 2},
    {126, kClass126, 4},
    {127, kClass127, 5},
    {131, kClass131, 2},
    {152, kClass152, 27},
    {153, kClass153, 12},
    {169, kClass169, 14},
};

// Turns the sparse rows into a table with a slot for each possible class byte, so that a lookup is
// one index instead of a search.
constexpr std::array<PointClassSlot, 256> BuildPointClasses() {
    // The empty braces set every slot to a null pointer and count 0, which is what marks a class
    // without a row as having no style.
    std::array<PointClassSlot, 256> t{};
    // The class number is a byte, so the index can't leave the 256 slots. If a class were listed
    // twice, the later row would replace the earlier one without an error.
    for (const PointClassRow& r : kPointClassRows) t[r.cls] = PointClassSlot{r.styles, r.count};
    return t;
}

// Built at compile time, so the table is constant and needs no set-up call before the first
// lookup.
constexpr std::array<PointClassSlot, 256> kPointClasses = BuildPointClasses();

// Any nonzero extra value selects the large zoom. The entry is dereferenced unchecked, so call
// this only after ViewTableLookup has succeeded.
int ZoomOf(const ViewEntry* e) { return e->extra != 0 ? 16 : 8; }

}  // namespace

// Takes the high byte of the kind as class and the low byte as subtype. For example 0x4B04 is
// class 75, subtype 4, and gives kClass75[4]: symbol 22, entry 212. The result points into the
// constant tables, so the caller neither frees nor changes it. On failure *out is null. Both the
// symbol lookup and the name lookup start from here, so a change in this fallback order affects
// both.
int ViewPointStyle(const PointStyle** out, std::uint16_t kind) {
    *out = nullptr;
    // The kind has 16 bits, so the shift leaves 0 to 255 and every value has a slot.
    const PointClassSlot& slot = kPointClasses[kind >> 8];
    // The pointer has to be tested before the count, because an unused slot also has count 0 and
    // would otherwise be taken for a class with one style.
    if (!slot.styles) return 0;
    const int subtype = kind & 0xFF;
    // This case must come before the range test: with count 0 no subtype is below the count, and
    // all but 255 would be turned away.
    if (slot.count == 0) {
        *out = &slot.styles[0];
    } else if (subtype < slot.count) {
        *out = &slot.styles[subtype];
    } else if (subtype == 255) {
        *out = &slot.styles[0];
    } else {
        // A subtype beyond the list is refused, not mapped to row 0. In class 75, with 11 rows,
        // subtypes 11 to 254 end here.
        return 0;
    }
    return 1;
}

// Goes from the kind to its point style, then to the view entry that controls visibility and zoom,
// and last to the symbol record. On a 0 return *symbol is null, but *zoom keeps what the caller
// had in it, so read it only after a 1.
int ViewSymbolForPoint(const StyleView& view, const SymbolRecord** symbol, int* zoom,
                       std::uint16_t w, std::uint16_t pointKind) {
    *symbol = nullptr;
    // This test comes before the kind is looked at, so at step 5 with data level 3 even the class
    // 75 symbols, whose flag lifts the element mask test, are not drawn.
    if (view.scaleStep == 5 && view.dataLevel == 3) return 0;
    const PointStyle* ps = nullptr;
    if (!ViewPointStyle(&ps, pointKind)) return 0;
    ViewEntry* e = nullptr;
    // Kinds that only carry a name have entry 0xFFFF. Whether or not this lookup finds something
    // for it, they return 0, since their symbol number is kNoSymbol as well.
    if (!ViewTableLookup(view.table, ps->entry, &e)) return 0;
    // Any nonzero column counts as 1, which keeps the index inside the two-element array.
    const std::uint16_t number = ps->symbol[view.symbolColumn != 0 ? 1 : 0];
    if (number == kNoSymbol) return 0;

    // The mask byte sits in bits 8 to 15, so only the high byte of the code word is tested. With
    // elementMask 0x0800, w = 0x0818 passes and w = 0x0418 doesn't, unless the style has the
    // kPointEveryScale flag.
    const bool eligible = (ps->flags & kPointEveryScale) != 0 || (w & view.elementMask) != 0;
    // Marked before the visibility test on purpose of order: an entry that is hidden still counts
    // as used when an eligible element refers to it. Moving this below the next line would leave
    // hidden entries unmarked.
    if (eligible) e->used = 1;
    if (e->visible == 0 || !eligible) return 0;
    // The number comes from the tables above, whose highest is 237, within the 0 to 243 that have
    // records. The null test guards against a table row with a number outside that range.
    const SymbolRecord* record = StyleSymbolRecord(number);
    if (!record) return 0;
    *symbol = record;
    *zoom = ZoomOf(e);
    return 1;
}

// Two results are worked out, the name's own style and the symbol that goes with it, and they are
// handed over together at the end. A problem with the symbol doesn't stop the name, but without a
// name there is no symbol either: each 0 return leaves *style null and *symbol at no record, zoom
// 8, not hidden.
int ViewStyleForName(const StyleView& view, NameStyle** style, NameSymbol* symbol,
                     std::uint16_t w, std::uint16_t nameKind) {
    *style = nullptr;
    *symbol = NameSymbol{nullptr, 8, 0};
    // Names have no exception for kPointEveryScale: a class 75 point can show its symbol at a
    // scale where its name fails this test.
    if ((w & view.elementMask) == 0) return 0;
    const PointStyle* ps = nullptr;
    if (!ViewPointStyle(&ps, nameKind)) return 0;
    // A column outside 0 to 3 falls back to column 0, the one in which every style here has a
    // colour.
    const int column = view.nameColumn >= 0 && view.nameColumn < 4 ? view.nameColumn : 0;
    const std::uint8_t colour = ps->nameColour[column];
    // Colours 0 to 10 are valid, giving eleven name entries in a row from kViewNameFirst. The
    // upper bound keeps a larger table value from reaching view entries beyond them.
    if (colour == kNoNameColour || colour > 10 || (ps->flags & kPointNameAllowed) == 0) return 0;

    // Kept in a local until the name is certain, so that a name refused further down doesn't leave
    // its symbol in the caller's struct.
    NameSymbol withName{nullptr, 8, 0};
    // Only the low byte is compared, as the high byte holds the scale bits: w = 0x0818 has low
    // byte 0x18, which is 24.
    if ((w & 0xFF) == 24) {
        const std::uint16_t number = ps->symbol[view.symbolColumn != 0 ? 1 : 0];
        ViewEntry* se = nullptr;
        // When the column has no symbol the record stays null, the entry is not looked up or
        // marked, and the name goes on alone.
        const SymbolRecord* record = number != kNoSymbol ? StyleSymbolRecord(number) : nullptr;
        if (record && ViewTableLookup(view.table, ps->entry, &se)) {
            // This mark stays even if the name itself is refused below, and it is set for a hidden
            // entry too.
            se->used = 1;
            // A hidden entry still hands over its record and zoom, with hidden set to 1, so the
            // caller has to test hidden and not just whether the record is null.
            withName = NameSymbol{record, ZoomOf(se), se->visible == 0 ? 1 : 0};
        }
    }

    ViewEntry* ne = nullptr;
    // The name colour becomes an entry number by adding the first one: class 29 has colour 10 in
    // column 0, so it reads entry 284 when the first is 274. Unlike the symbol entry, a hidden
    // name entry returns here before it is marked as used.
    if (!ViewTableLookup(view.table, kViewNameFirst + colour, &ne) || ne->visible == 0) return 0;
    NameStyle* name = StyleNameRecord();
    // The colour is written into the record that StyleNameRecord returned, and the caller receives
    // that same pointer, not a copy of the style.
    name->colour = ne->colour;
    ne->used = 1;
    *style = name;
    *symbol = withName;
    return 1;
}
