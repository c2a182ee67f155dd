// Scale records per step, map-type row and load attempt; steps from denominators.
#include <gtest/gtest.h>

#include "../../src/view/map_scale.h"
#include "../../src/view/map_view.h"

namespace {

// The denominator and data level of every step in each map-type row, as the scale and
// map-type tables give them.
struct StepCase {
    int row;
    int step;
    int record;
    std::uint32_t denominator;
    int level;
};

TEST(ScaleTable, RecordsPerStepAndRow) {
    const StepCase cases[] = {
        // Row 0: record = step, level 5 from step 11.
        {0, 0, 0, 12800000, 0}, {0, 2, 2, 3200000, 0}, {0, 3, 3, 1600000, 1},
        {0, 5, 5, 400000, 2},   {0, 7, 7, 100000, 3},  {0, 9, 9, 25000, 4},
        {0, 11, 11, 6200, 5},   {0, 15, 15, 1500, 5},  {0, 16, 16, 1000, 5},
        // Row 1: level 4 in place of level 5.
        {1, 10, 10, 12500, 4},  {1, 11, 17, 6200, 4},  {1, 16, 22, 1000, 4},
        // Row 2: level 3 for steps 9..16.
        {2, 8, 8, 50000, 3},    {2, 9, 23, 25000, 3},  {2, 11, 25, 6200, 3},
        {2, 16, 30, 1000, 3},
        // Row 3: level 3 and 4 data for steps 5..9.
        {3, 4, 4, 800000, 1},   {3, 5, 31, 400000, 3}, {3, 6, 32, 200000, 3},
        {3, 7, 33, 100000, 4},  {3, 9, 35, 25000, 4},  {3, 10, 10, 12500, 4},
        {3, 11, 11, 6200, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " step " << c.step);
        int record = MapTypeTable[c.row][c.step];
        EXPECT_EQ(record, c.record);
        EXPECT_EQ(MapScaleTable[record].denominator, c.denominator);
        EXPECT_EQ(MapScaleTable[record].DataLevel(), c.level);
    }
    // Every row keeps the step's denominator: only the data level changes.
    for (int row = 0; row < kMapTypeRows; ++row) {
        for (int step = 0; step < kMapScaleSteps; ++step) {
            EXPECT_EQ(MapScaleTable[MapTypeTable[row][step]].denominator,
                      MapScaleStepDenominator(step))
                << row << "/" << step;
        }
    }
}

TEST(ScaleTable, MapTypeRowFollowsRoadMapTypeAndAttempt) {
    struct Case {
        int roadMapType;
        int attempt;
        int previous;
        int row;
    };
    const Case cases[] = {
        {0, 0, 3, 0}, {0, 1, 0, 1}, {0, 2, 1, 2},  // type 0: row t
        {1, 0, 0, 3}, {1, 1, 3, 1}, {1, 2, 1, 2},  // type 1: row 3 first
        {2, 0, 0, 1}, {2, 1, 1, 1}, {2, 2, 1, 2},  // type 2: row 1 first
        {3, 0, 2, 2}, {-1, 1, 3, 3},                // others keep the row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapTypeRowFor(c.roadMapType, c.attempt, c.previous), c.row)
            << c.roadMapType << "/" << c.attempt;
    }
    // The cases the view's users rely on.
    MapViewTransform v{};
    MapViewTakeScaleRecord(&v, MapTypeRowFor(0, 0, 0), 11, 6200);
    EXPECT_EQ(v.scaleRecord, 11);
    EXPECT_EQ(v.dataLevel, 5);
    MapViewTakeScaleRecord(&v, MapTypeRowFor(2, 0, 0), 11, 6200);
    EXPECT_EQ(v.scaleRecord, 17);
    EXPECT_EQ(v.dataLevel, 4);
    MapViewTakeScaleRecord(&v, MapTypeRowFor(1, 0, 0), 6, 200000);
    EXPECT_EQ(v.scaleRecord, 32);
    EXPECT_EQ(v.dataLevel, 3);
}

TEST(ScaleTable, RecordBytesBecomeDrawingSwitches) {
    MapViewTransform v{};
    // Record 33: bytes 4..11 = 6, 4, 8, 1, 0, 6, 1, 3.
    EXPECT_TRUE(MapViewTakeScaleRecord(&v, 3, 7, 100000));
    EXPECT_EQ(v.switches[4], 1);
    EXPECT_EQ(v.switches[7], 0);
    EXPECT_EQ(v.switches[8], 6);
    EXPECT_EQ(v.switches[9], 1);
    EXPECT_EQ(v.switches[10], 3);
    EXPECT_EQ(v.switches[kMapElementMaskSwitch], 8);
    // Record 16: detail column 1, road row 10, element mask byte 2.
    EXPECT_TRUE(MapViewTakeScaleRecord(&v, 0, 16, 1000));
    EXPECT_EQ(v.switches[7], 1);
    EXPECT_EQ(v.switches[8], 10);
    EXPECT_EQ(v.switches[10], 0);
    EXPECT_EQ(v.switches[kMapElementMaskSwitch], 2);
    // The same record and denominator again: nothing changed.
    EXPECT_FALSE(MapViewTakeScaleRecord(&v, 0, 16, 1000));
    EXPECT_TRUE(MapViewTakeScaleRecord(&v, 0, 16, 1200));
}

TEST(ScaleTable, StepOfDenominator) {
    struct Case {
        std::uint32_t denominator;
        int step;
    };
    const Case cases[] = {
        {12800000, 0}, {6400001, 0}, {6400000, 1}, {12000, 10}, {12500, 10}, {6201, 10},
        {6200, 11},    {1501, 14},   {1500, 15},   {1200, 15},  {1001, 15},  {1000, 16},
    };
    for (const auto& c : cases) EXPECT_EQ(MapScaleStepOf(c.denominator), c.step) << c.denominator;
    EXPECT_EQ(MapScaleStepDenominator(17), 0u);
    EXPECT_EQ(MapScaleStepDenominator(-1), 0u);
}

TEST(ScaleTable, WidestMarginsBoundTheCollection) {
    MapMargin w = MapMarginWidest();
    EXPECT_EQ(w.left, 116);
    EXPECT_EQ(w.top, 64);
    EXPECT_EQ(w.right, 216);
    EXPECT_EQ(w.bottom, 64);
}

}  // namespace
