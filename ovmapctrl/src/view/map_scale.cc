// The scale table, the map-type table, the drawing margin table, and the conversions between
// scale steps, denominators and map-type rows.
#include "map_scale.h"

#include <algorithm>

// Bytes 4 to 11 of each record: byte 4, data level, element mask byte, then the five switches.
const MapScaleRecord MapScaleTable[kMapScaleRecords] = {
    {12800000, {0, 0, 16, 1, 0, 1, 0, 0}},   // 0
    {6400000, {0, 0, 8, 1, 0, 1, 0, 0}},     // 1
    {3200000, {1, 0, 4, 1, 0, 1, 0, 0}},     // 2
    {1600000, {2, 1, 8, 1, 0, 2, 0, 0}},     // 3
    {800000, {3, 1, 4, 1, 0, 3, 0, 0}},      // 4
    {400000, {4, 2, 8, 1, 0, 4, 0, 0}},      // 5
    {200000, {5, 2, 4, 1, 0, 5, 0, 0}},      // 6
    {100000, {6, 3, 8, 1, 0, 6, 0, 0}},      // 7
    {50000, {7, 3, 4, 1, 0, 7, 0, 0}},       // 8
    {25000, {8, 4, 8, 1, 0, 8, 0, 0}},       // 9
    {12500, {9, 4, 4, 1, 0, 9, 0, 0}},       // 10
    {6200, {10, 5, 8, 1, 1, 10, 0, 0}},      // 11
    {3000, {11, 5, 4, 1, 1, 10, 0, 0}},      // 12
    {2500, {12, 5, 4, 1, 1, 10, 0, 0}},      // 13
    {2000, {13, 5, 4, 1, 1, 10, 0, 0}},      // 14
    {1500, {14, 5, 2, 1, 1, 10, 0, 0}},      // 15
    {1000, {15, 5, 2, 1, 1, 10, 0, 0}},      // 16
    {6200, {10, 4, 255, 1, 0, 10, 0, 0}},    // 17
    {3000, {11, 4, 255, 1, 0, 10, 0, 0}},    // 18
    {2500, {12, 4, 255, 1, 0, 10, 0, 0}},    // 19
    {2000, {13, 4, 255, 1, 0, 10, 0, 0}},    // 20
    {1500, {14, 4, 255, 1, 0, 10, 0, 0}},    // 21
    {1000, {15, 4, 255, 1, 0, 10, 0, 0}},    // 22
    {25000, {8, 3, 255, 1, 0, 8, 0, 0}},     // 23
    {12500, {9, 3, 255, 1, 0, 9, 0, 0}},     // 24
    {6200, {10, 3, 255, 1, 0, 10, 0, 0}},    // 25
    {3000, {11, 3, 255, 1, 0, 10, 0, 0}},    // 26
    {2500, {12, 3, 255, 1, 0, 10, 0, 0}},    // 27
    {2000, {13, 3, 255, 1, 0, 10, 0, 0}},    // 28
    {1500, {14, 3, 255, 1, 0, 10, 0, 0}},    // 29
    {1000, {15, 3, 255, 1, 0, 10, 0, 0}},    // 30
    {400000, {4, 3, 4, 1, 0, 4, 1, 1}},      // 31
    {200000, {5, 3, 4, 1, 0, 5, 1, 2}},      // 32
    {100000, {6, 4, 8, 1, 0, 6, 1, 3}},      // 33
    {50000, {7, 4, 8, 1, 0, 7, 0, 0}},       // 34
    {25000, {8, 4, 4, 1, 0, 8, 0, 0}},       // 35
};

// Row 0 gives each step its own record; row 1 departs from it at steps 11 to 16, row 2 at 9 to 16
// and row 3 at 5 to 9. A replacement record keeps the denominator of its step in row 0 (record 17
// and step 11 are both 6200), so that a change of row never changes the scale.
const std::uint8_t MapTypeTable[kMapTypeRows][kMapScaleSteps] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 18, 19, 20, 21, 22},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 23, 24, 25, 26, 27, 28, 29, 30},
    {0, 1, 2, 3, 4, 31, 32, 33, 34, 35, 10, 11, 12, 13, 14, 15, 16},
};

const MapMargin MapMarginTable[kMapMargins] = {
    {1, 1, 1, 1}, {8, 8, 8, 8}, {32, 32, 32, 32}, {116, 10, 216, 10}, {64, 64, 64, 64},
    {32, 32, 32, 32},
};

MapMargin MapMarginWidest(int rows) {
    MapMargin w{0, 0, 0, 0};
    // The second bound keeps a larger `rows` inside the table, and zero or fewer rows leave the
    // margins at 0. The sides may come from different rows: the whole table gives 116 and 216 from
    // row 3 for left and right, 64 from row 4 for top and bottom.
    for (int i = 0; i < rows && i < kMapMargins; ++i) {
        const MapMargin& m = MapMarginTable[i];
        w.left = std::max(w.left, m.left);
        w.top = std::max(w.top, m.top);
        w.right = std::max(w.right, m.right);
        w.bottom = std::max(w.bottom, m.bottom);
    }
    return w;
}

std::uint32_t MapScaleStepDenominator(int step) {
    // The table goes on past the steps: without the upper bound, step 17 would give the 6200 of
    // record 17 instead of 0.
    if (step < 0 || step >= kMapScaleSteps) return 0;
    return MapScaleTable[step].denominator;
}

int MapScaleStepOf(std::uint32_t denominator) {
    for (int i = 0; i < kMapScaleSteps - 1; ++i) {
        // Relies on the first 17 records falling in denominator. 12000 lies above 6200 and not
        // above 12500, so it gives step 10, as 12500 itself does. A value above 12800000 fits no
        // pair and ends at 16 like 1000.
        if (MapScaleTable[i + 1].denominator < denominator &&
            denominator <= MapScaleTable[i].denominator) {
            return i;
        }
    }
    return kMapScaleSteps - 1;
}

int MapTypeRowFor(int roadMapType, int attempt, int previousRow) {
    // Over attempts 0, 1 and 2, type 0 goes through rows 0, 1, 2, type 1 through 3, 1, 2 and type
    // 2 through 1, 1, 2.
    switch (roadMapType) {
        case 0:
            return attempt;
        case 1:
            return attempt == 0 ? 3 : attempt;
        case 2:
            return attempt == 0 ? 1 : attempt;
        default:
            return previousRow;
    }
}
