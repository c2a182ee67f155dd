// The search-area grid: cells placed from the four area indexes by the start quadrant, the own
// parcel, the neighbour, diagonal, candidate-mesh and ring marks, the part steppers and the
// errors.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>

#include "area_index_fixture.h"
#include "request/rte_error.h"
#include "search/area_grid.h"

namespace {

using namespace areafix;
using Flags = std::array<std::uint16_t, 4>;
using Expected = std::map<std::pair<int, int>, Flags>;  // (row, col) -> part flags

// Every cell's part flags against the expected ones (0 where none is listed).
void ExpectFlags(std::uint16_t side, const Expected& expected) {
    const rte::RteAreaGrid& g = rte::RteAreaGridOf(side);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col) {
            const auto it = expected.find({row, col});
            const Flags want = it == expected.end() ? Flags{} : it->second;
            EXPECT_EQ(g.cells[row][col].flags, want) << "cell row " << row << " col " << col;
        }
}

std::array<std::uint32_t, 16> Meshes(std::initializer_list<std::uint32_t> keys) {
    std::array<std::uint32_t, 16> m;
    m.fill(kNone);
    std::size_t i = 0;
    for (std::uint32_t k : keys) m[i++] = k;
    return m;
}

class AreaGrid : public AreaIndexData {};

// A point in P's secondary mesh (1, 2), west of its centre and north of it, with the secondary
// mesh north-west of it divided 2 x 2: the own cell, the direct neighbours west and north, the
// diagonal part entered at the divided cell's south-east part, a candidate mesh inside the inner
// ring keeping its mark, and the outer ring on the north and west sides.
TEST_F(AreaGrid, MarksAroundAPointInAPlainCell) {
    auto p = PlainIndex(kP);
    Divide(p, 0, 3, 2, 2, 170, 3, 21);
    p.records[1 + 8 * 2].pattern = 0x1234;  // the own parcel's record
    Open({p, PlainIndex(kWest), PlainIndex(kSouth), PlainIndex(kSouthWest)});
    const auto cand = PointCandidates(Detail(kP, 1, 2, 2, 3), 100, 100);
    const auto meshes = Meshes({Detail(kP, 1, 2, 2, 3), Detail(kP, 2, 1, 4, 4)});
    std::uint16_t pattern = 0;
    ASSERT_EQ(rte::RteBuildAreaGrid(0, 1, kKeysQ1, meshes.data(), cand.data(), &pattern), 0);
    EXPECT_EQ(pattern, 0x1234);
    EXPECT_EQ(rte::RteGetError(), 0);

    const rte::RteAreaGrid& g = rte::RteAreaGridOf(0);
    EXPECT_EQ(g.ownRow, 5);
    EXPECT_EQ(g.ownCol, 9);
    // The quadrants: P north-east, West north-west, South south-east, SouthWest south-west.
    EXPECT_EQ(g.cells[7][8].firstParcel, ParcelOf(kP, 0, 0));
    EXPECT_EQ(g.cells[0][0].firstParcel, ParcelOf(kWest, 0, 7));
    EXPECT_EQ(g.cells[15][15].firstParcel, ParcelOf(kSouth, 7, 0));
    EXPECT_EQ(g.cells[8][7].firstParcel, ParcelOf(kSouthWest, 7, 7));
    EXPECT_EQ(g.cells[4][8].type, 3);
    EXPECT_EQ(g.cells[4][8].division, 0x22);
    EXPECT_EQ(g.cells[4][8].valueA, (Flags{3, 3, 3, 3}));
    EXPECT_EQ(g.cells[4][8].size, (Flags{21, 21, 21, 21}));
    EXPECT_EQ(g.cells[4][8].row, 4);
    EXPECT_EQ(g.cells[4][8].col, 8);

    const Flags two{2, 0, 0, 0}, four{4, 0, 0, 0};
    ExpectFlags(0, {
        {{5, 9}, {0x40, 0, 0, 0}},
        {{5, 8}, {0x20, 0, 0, 0}}, {{4, 9}, {0x20, 0, 0, 0}},
        {{4, 8}, {4, 0x10, 4, 4}},
        {{6, 10}, {8, 0, 0, 0}},
        {{4, 10}, four}, {{5, 10}, four}, {{6, 8}, four}, {{6, 9}, four},
        {{3, 7}, two}, {{3, 8}, two}, {{3, 9}, two}, {{3, 10}, two},
        {{4, 7}, two}, {{5, 7}, two}, {{6, 7}, two},
    });
}

// The own parcel in a 2 x 2 divided cell: the point in the upper-left part, east of that part's
// centre and south of it. The neighbours and the diagonal follow the point (east, south, then
// south-east inside the cell); the rings follow the part (upper left: north and west sides).
TEST_F(AreaGrid, RingsFollowTheOwnPartOfADividedCell) {
    auto p = PlainIndex(kP);
    Divide(p, 1, 2, 2, 2, 180);
    Open({p, PlainIndex(kWest), PlainIndex(kSouth), PlainIndex(kSouthWest)});
    // x 1124 (part column 0, centre 640), y 1636 (part row 1, centre 1920): part 2.
    const auto cand = PointCandidates(Detail(kP, 1, 2, 2, 3), 100, 100);
    const auto meshes = Meshes({});
    const auto other = PointCandidates(Detail(kP, 3, 1, 2, 3), 100, 100);
    ASSERT_EQ(rte::RteBuildAreaGrid(0, 1, kKeysQ1, meshes.data(), other.data(), nullptr), 0);
    ASSERT_EQ(rte::RteBuildAreaGrid(1, 1, kKeysQ1, meshes.data(), cand.data(), nullptr), 0);
    const rte::RteAreaGrid& g = rte::RteAreaGridOf(1);
    EXPECT_EQ(g.ownPart, 2);
    const Flags two{2, 0, 0, 0}, four{4, 0, 0, 0};
    ExpectFlags(1, {
        {{5, 9}, {0x20, 0x10, 0x40, 0x20}},
        {{4, 8}, four}, {{4, 9}, four}, {{4, 10}, four}, {{5, 8}, four}, {{5, 10}, four},
        {{6, 8}, four}, {{6, 9}, four}, {{6, 10}, four},
        {{3, 7}, two}, {{3, 8}, two}, {{3, 9}, two}, {{3, 10}, two},
        {{4, 7}, two}, {{5, 7}, two}, {{6, 7}, two},
    });
    // The other side's grid keeps its own point.
    EXPECT_EQ(rte::RteAreaGridOf(0).ownCol, 11);
    EXPECT_EQ(rte::RteAreaGridOf(0).ownRow, 6);
}

// A parcel over two cells (type 2), given by the candidate: the point's own cell stands for it,
// so the rings centre on the point's cell and not on the last cell the parcel was found in.
TEST_F(AreaGrid, SharedParcelCentresOnThePointsCell) {
    auto p = PlainIndex(kP);
    const std::uint16_t shared = ParcelOf(kP, 1, 2);
    p.cells[datakit::AreaIndex::cell(1, 2)] = {2, 0, static_cast<std::int16_t>(shared)};
    p.cells[datakit::AreaIndex::cell(2, 2)] = {2, 0, static_cast<std::int16_t>(shared)};
    Open({p, PlainIndex(kWest), PlainIndex(kSouth), PlainIndex(kSouthWest)});
    const auto cand = PointCandidates(Detail(kP, 1, 2, 2, 3), 100, 100, shared);
    const auto meshes = Meshes({});
    ASSERT_EQ(rte::RteBuildAreaGrid(0, 1, kKeysQ1, meshes.data(), cand.data(), nullptr), 0);
    const rte::RteAreaGrid& g = rte::RteAreaGridOf(0);
    EXPECT_EQ(g.ownRow, 5);
    EXPECT_EQ(g.ownCol, 9);
    EXPECT_EQ(g.cells[3][7].flags[0], 2);   // outer ring of (5, 9)
    EXPECT_EQ(g.cells[3][11].flags[0], 0);  // would be ring of (5, 10)
    // Both cells of the parcel carry the own mark, except where a neighbour mark replaced it.
    EXPECT_EQ(g.cells[5][9].flags[0], 0x40);
    EXPECT_EQ(g.cells[5][10].flags[0], 0x40);
}

// A missing neighbour index leaves its quadrant empty and is no error.
TEST_F(AreaGrid, MissingNeighbourIndexLeavesItsQuadrantEmpty) {
    Open({PlainIndex(kP), PlainIndex(kSouth), PlainIndex(kSouthWest)});
    const auto cand = PointCandidates(Detail(kP, 1, 2, 2, 3), 100, 100);
    const auto meshes = Meshes({});
    ASSERT_EQ(rte::RteBuildAreaGrid(0, 1, kKeysQ1, meshes.data(), cand.data(), nullptr), 0);
    const rte::RteAreaGrid& g = rte::RteAreaGridOf(0);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            EXPECT_EQ(g.cells[row][col].type, 0);
            EXPECT_EQ(g.cells[row][col].flags, Flags{});
        }
    EXPECT_EQ(g.cells[5][9].flags[0], 0x40);
}

// The start quadrant places the keys: start 4 puts the first key south-west, the second
// south-east, the third north-west, the fourth north-east.
TEST_F(AreaGrid, StartQuadrantPlacesTheKeys) {
    // A point in the north-east half of SouthWest: its neighbours east (South), north (West) and
    // north-east (P).
    Open({PlainIndex(kP), PlainIndex(kWest), PlainIndex(kSouth), PlainIndex(kSouthWest)});
    const std::uint32_t keys[4] = {kSouthWest, kSouth, kWest, kP};
    const auto cand = PointCandidates(Detail(kSouthWest, 6, 5, 1, 1), 10, 10);
    const auto meshes = Meshes({});
    ASSERT_EQ(rte::RteBuildAreaGrid(0, 4, keys, meshes.data(), cand.data(), nullptr), 0);
    const rte::RteAreaGrid& g = rte::RteAreaGridOf(0);
    EXPECT_EQ(g.cells[15][0].firstParcel, ParcelOf(kSouthWest, 0, 0));
    EXPECT_EQ(g.cells[15][8].firstParcel, ParcelOf(kSouth, 0, 0));
    EXPECT_EQ(g.cells[7][0].firstParcel, ParcelOf(kWest, 0, 0));
    EXPECT_EQ(g.cells[7][8].firstParcel, ParcelOf(kP, 0, 0));
    EXPECT_EQ(g.ownRow, 15 - 5);
    EXPECT_EQ(g.ownCol, 6);
    EXPECT_EQ(g.cells[10][6].firstParcel, ParcelOf(kSouthWest, 6, 5));
}

// The errors: each gives -1 with its code recorded.
TEST_F(AreaGrid, Errors) {
    struct Case {
        const char* name;
        bool ownIndex;          // P's index is written
        std::uint32_t firstKey; // the first area key
        std::uint8_t division;  // of the point's secondary mesh when divided (0 plain)
        bool ownRecord;         // the own parcel has a record
        std::uint16_t code;
    };
    const Case cases[] = {
        {"first key not the point's primary", true, kWest, 0, true, 32133},
        {"point's index missing", false, kP, 0, true, 32133},
        {"divided into 0 rows", true, kP, 0x20, true, 32133},
        {"divided into 0 columns", true, kP, 0x02, true, 32133},
        {"own parcel without record", true, kP, 0, false, 32128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        auto p = PlainIndex(kP);
        if (c.division) p.cells[datakit::AreaIndex::cell(1, 2)] = {3, c.division, 500};
        if (!c.ownRecord) p.records.erase(p.records.begin() + (1 + 8 * 2));
        std::vector<datakit::AreaIndex> indexes{PlainIndex(kWest), PlainIndex(kSouth)};
        if (c.ownIndex) indexes.push_back(p);
        Open(indexes);
        const std::uint32_t keys[4] = {c.firstKey, kWest, kSouth, kSouthWest};
        const auto cand = PointCandidates(Detail(kP, 1, 2, 2, 3), 100, 100);
        const auto meshes = Meshes({});
        std::uint16_t pattern = 0;
        EXPECT_EQ(rte::RteBuildAreaGrid(0, 1, keys, meshes.data(), cand.data(), &pattern), -1);
        EXPECT_EQ(rte::RteGetError(), c.code);
        EXPECT_EQ(pattern, 0xFFFF);
    }
}

// The steppers inside a 3 x 2 divided cell and across its borders into plain and divided cells.
TEST_F(AreaGrid, Steppers) {
    auto p = PlainIndex(kP);
    Divide(p, 3, 3, 3, 2, 190);   // cell row 4, col 11: parts 0..3 kept of 6
    Divide(p, 4, 3, 2, 2, 200);   // cell row 4, col 12
    Open({p, PlainIndex(kWest), PlainIndex(kSouth), PlainIndex(kSouthWest)});
    const auto cand = PointCandidates(Detail(kP, 1, 2, 2, 3), 100, 100);
    const auto meshes = Meshes({});
    ASSERT_EQ(rte::RteBuildAreaGrid(0, 1, kKeysQ1, meshes.data(), cand.data(), nullptr), 0);
    using Step = int (*)(std::uint16_t, std::uint16_t, std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*);
    struct Case {
        const char* name;
        Step step;
        std::uint16_t other, row, col, part, position;
        int result;
        std::uint16_t row2, col2, part2, position2;
    };
    const Case cases[] = {
        {"east inside", rte::RteAreaStepEast, 100, 4, 11, 0, 0, 0, 4, 11, 1, 853},
        {"east across into the upper part row of a 2 x 2", rte::RteAreaStepEast, 1500, 4, 11, 2, 1706, 0, 4, 12, 2, 0},
        {"west across from 2 x 2 into 3 x 2", rte::RteAreaStepWest, 1300, 4, 12, 2, 0, 0, 4, 11, 5, 1706},
        {"west into a plain cell", rte::RteAreaStepWest, 100, 4, 11, 3, 0, 0, 4, 10, 0, 0},
        {"north inside", rte::RteAreaStepNorth, 900, 4, 11, 1, 0, 0, 4, 11, 4, 1280},
        {"north across from the upper row", rte::RteAreaStepNorth, 2000, 4, 12, 3, 1280, 0, 3, 12, 0, 0},
        {"south across into 2 x 2", rte::RteAreaStepSouth, 2000, 3, 12, 0, 0, 0, 4, 12, 3, 1280},
        {"south inside", rte::RteAreaStepSouth, 0, 4, 12, 3, 1280, 0, 4, 12, 1, 0},
        {"west at column 0", rte::RteAreaStepWest, 0, 2, 0, 0, 0, -1, 2, 0, 0, 0},
        {"north at row 0", rte::RteAreaStepNorth, 0, 0, 3, 0, 0, -1, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rte::RteResetError();
        std::uint16_t row = c.row, col = c.col, part = c.part, position = c.position;
        EXPECT_EQ(c.step(0, c.other, &row, &col, &part, &position), c.result);
        EXPECT_EQ(row, c.row2);
        EXPECT_EQ(col, c.col2);
        EXPECT_EQ(part, c.part2);
        EXPECT_EQ(position, c.position2);
        EXPECT_EQ(rte::RteGetError(), c.result == 0 ? 0 : 32130);
    }
}

}  // namespace
