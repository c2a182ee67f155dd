// Scale steps: the scale table, the map-type table and the drawing margins.
#pragma once

#include <cstdint>

// One record of the scale table: the scale denominator and eight bytes. Byte 5 is the data
// level drawn, byte 6 (shifted left by 8) the element mask of the style lookups, bytes 7 to 11
// the drawing switches 4, 7, 8, 9 and 10 of the view; byte 4 is kept but read by nothing.
struct MapScaleRecord {
    std::uint32_t denominator;
    std::uint8_t bytes[8];  // bytes 4..11 of the record

    std::uint8_t Byte(int n) const { return bytes[n - 4]; }
    int DataLevel() const { return bytes[1]; }
    int ElementMaskByte() const { return bytes[2]; }
};
static_assert(sizeof(MapScaleRecord) == 12);

inline constexpr int kMapScaleRecords = 36;
inline constexpr int kMapScaleSteps = 17;
inline constexpr int kMapTypeRows = 4;
inline constexpr int kMapDrawingSwitches = 11;

extern const MapScaleRecord MapScaleTable[kMapScaleRecords];
// Record numbers per map-type row and scale step.
extern const std::uint8_t MapTypeTable[kMapTypeRows][kMapScaleSteps];

// The drawing switch that each of the scale record's bytes 7..11 sets.
inline constexpr int kMapScaleSwitchOfByte[5] = {4, 7, 8, 9, 10};
// The drawing switch that carries the scale record's element mask byte, so that a change of it
// forces a full redraw like a change of any other switch.
inline constexpr int kMapElementMaskSwitch = 5;

// Drawing margins in surface pixels (left, top, right, bottom): 0 areas and fills, 1 roads,
// 2 symbols, 3 names, 4 the drawing surface around the window, 5 the collection reserve.
struct MapMargin {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
inline constexpr int kMapMargins = 6;
inline constexpr int kMapMarginSurface = 4;
// Rows 0..3: the margins of the drawing layers.
inline constexpr int kMapLayerMargins = 4;
extern const MapMargin MapMarginTable[kMapMargins];
// The largest margin on each side of the first `rows` rows of the table (0..kMapMargins); of the
// whole table it is how far the collection rectangle reaches out.
MapMargin MapMarginWidest(int rows = kMapMargins);

// The step's own denominator (record = step in row 0); steps outside 0..16 give 0.
std::uint32_t MapScaleStepDenominator(int step);

// The step i in 0..15 whose denominators enclose the value (denominator(i + 1) < value <=
// denominator(i)), else 16.
int MapScaleStepOf(std::uint32_t denominator);

// The map-type row of a redraw attempt (0, 1, 2) for a road map type: type 0 uses row t,
// type 1 row 3 on the first attempt, type 2 row 1 on the first attempt, and then row t; any
// other road map type keeps the previous row.
int MapTypeRowFor(int roadMapType, int attempt, int previousRow);
