// Tests of data kinds, mesh positions and codes against the JIS X 0410 vectors.
#include "geodata/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oracle_files.h"

namespace {

AbsolutePoint Degrees(int latDeg, int latMin, int lonDeg, int lonMin) {
    return AbsFromMilliseconds(latDeg * 3600000L + latMin * 60000L,
                            lonDeg * 3600000L + lonMin * 60000L);
}

// Tokyo station, 35.6812 N 139.7671 E: regional mesh 5339-46-11.
constexpr long kTokyoLatMs = 128452320;
constexpr long kTokyoLonMs = 503161560;


std::uint8_t DigitPair(int highDigit, int lowDigit) {
    return static_cast<std::uint8_t>(highDigit * 16 + lowDigit);
}

// Units digit in the high nibble, tens digit in the low one.
std::uint8_t PrimaryByte(int number) { return DigitPair(number % 10, number / 10); }

void ExpectCode(const RegionalMeshCode& c, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                std::uint8_t b3) {
    EXPECT_EQ(c.primaryLat, b0);
    EXPECT_EQ(c.primaryLon, b1);
    EXPECT_EQ(c.secondary, b2);
    EXPECT_EQ(c.third, b3);
}

MeshPosition PositionAt(const AbsolutePoint& p, int level) {
    MeshPosition pos{-1, -1};
    MeshPositionFromAbs(&pos, &p, level);
    return pos;
}

// ---- tables ----

TEST(MapDataLevelTable, RowsDescribeTheStatedMeshSizes) {
    // Width and height of a mesh per level in absolute units: 8 degrees by 5 degrees 20 minutes,
    // 2 degrees by 1 degree 20 minutes, 30 by 20 minutes, 7 minutes 30 seconds by 5 minutes,
    // 1 minute 30 seconds by 1 minute, 28.125 by 18.75 seconds.
    const std::int64_t side[6] = {8LL * 1310720, 2LL * 1310720, 1310720 / 2,
                                  1310720 / 8,   1310720 / 40,  1310720 * 28125LL / 3600000};
    const MapDataKind kinds[6] = {0x10005, 0x10004, 0x10003, 0x10011, 0x10013, 0x10021};
    for (int level = 0; level < 6; ++level) {
        const MapDataLevel& full = MapDataLevelTable[level];
        const MapDataLevel& quarter = MapDataLevelTable[level + 6];
        EXPECT_EQ(static_cast<MapDataKind>(full.kind), kinds[level]);
        EXPECT_EQ(static_cast<MapDataKind>(quarter.kind), kinds[level] | kMapKindQuarterBit);
        EXPECT_EQ(std::int64_t{full.pointsX} * full.unitNumX / full.unitDenX, side[level]);
        EXPECT_EQ(std::int64_t{full.pointsY} * full.unitNumY / full.unitDenY, side[level]);
        // Quarter meshes: a quarter of the full mesh each way, at the same units per point.
        EXPECT_EQ(std::int64_t{quarter.pointsX} * quarter.unitNumX / quarter.unitDenX * 4,
                  side[level]);
        EXPECT_EQ(quarter.pointsY * 4, full.pointsY);
        EXPECT_EQ(quarter.unitNumX, full.unitNumX);
        EXPECT_EQ(quarter.unitDenY, full.unitDenY);
        EXPECT_EQ(quarter.metresX, (full.metresX + 2) / 4);  // 710 / 4 = 177.5 -> 178
        EXPECT_EQ(quarter.metresY, (full.metresY + 2) / 4);
        EXPECT_EQ(full.originX, 0);
        EXPECT_EQ(full.originY, 0);
    }
}

TEST(MapDataLevelTable, KindSetSelectsTheHalf) {
    EXPECT_EQ(MapGetDataKindSet(), 0);
    EXPECT_EQ(MapDataLevelRow(3)->kind, 0x10011);
    EXPECT_EQ(MapDataLevelRow(5)->kind, 0x10021);
    EXPECT_EQ(MapDataLevelRow(6), nullptr);
    EXPECT_EQ(MapDataLevelRow(-1), nullptr);
    EXPECT_EQ(MapSetDataKindSet(1), 1);
    EXPECT_EQ(MapDataLevelRow(3)->kind, 0x10111);
    EXPECT_EQ(MapDataLevelRow(0)->kind, 0x10105);
    EXPECT_EQ(MapSetDataKindSet(2), 0);
    EXPECT_EQ(MapGetDataKindSet(), 1);
    EXPECT_EQ(MapSetDataKindSet(0), 1);
    EXPECT_EQ(MapDataLevelRow(0)->kind, 0x10005);
}

TEST(MapDataKind, DirectoryNamesAndQuarterBit) {
    char name[9];
    MapDataKindDirName(0x10005, name);
    EXPECT_STREQ(name, "00010005");
    MapDataKindDirName(0x10121, name);
    EXPECT_STREQ(name, "00010121");
    MapDataKindDirName(0xABCDEF01u, name);
    EXPECT_STREQ(name, "ABCDEF01");
    EXPECT_TRUE(MapDataKindIsQuarter(0x10113));
    EXPECT_FALSE(MapDataKindIsQuarter(0x10013));
}

TEST(MeshGridTable, SizesPointsAndOrigins) {
    for (int row = 0; row < kMeshGridRows; ++row) {
        const MeshGrid& g = MeshGridTable[row];
        EXPECT_EQ(std::int64_t{g.points} * g.multiplier / g.divisor, g.size) << row;
    }
    // Rows 0..5 are data levels 5 down to 0.
    for (int row = 0; row < 6; ++row) {
        const MapDataLevel& level = MapDataLevelTable[5 - row];
        EXPECT_EQ(MeshGridTable[row].size,
                  std::int64_t{level.pointsX} * level.unitNumX / level.unitDenX);
    }
    const AbsolutePoint from122 = Degrees(24, 40, 122, 0);
    EXPECT_EQ(MeshGridTable[7].originX, from122.x);
    EXPECT_EQ(MeshGridTable[7].originY, from122.y);
    const AbsolutePoint regional = Degrees(0, 0, 100, 0);
    for (int row : {8, 9, 10, 12}) {
        EXPECT_EQ(MeshGridTable[row].originX, regional.x) << row;
        EXPECT_EQ(MeshGridTable[row].originY, regional.y) << row;
    }
    EXPECT_EQ(MeshGridTable[11].originX, Degrees(0, 0, 99, 0).x);
    EXPECT_EQ(MeshGridTable[8].size, 16384);   // a third mesh
    EXPECT_EQ(MeshGridTable[9].size, 163840);  // a secondary mesh
    EXPECT_EQ(MeshGridTable[10].size, 4 * 163840);
    EXPECT_EQ(MeshGridTable[11].size, 2 * 1310720);

    const MeshGrid* g = nullptr;
    MeshGridRow(&g, 2);
    EXPECT_EQ(g, &MeshGridTable[2]);
    MeshGridRow(&g, 13);
    EXPECT_EQ(g, nullptr);
    MeshGridRow(&g, -1);
    EXPECT_EQ(g, nullptr);
}

// ---- mesh codes ----

TEST(MeshCodeFromPosition, PacksEveryKind) {
    struct Case {
        MapDataKind kind;
        std::int32_t c, r;
        std::uint32_t code;
        std::int32_t sub;
    };
    const Case cases[] = {
        {0x10002, 13, 37, (13u << 7) | (37u << 23), 0},
        {0x10014, 201, 333, (201u << 4) | (333u << 20), 0},
        {0x10005, 17, 23, (23u << 26) | (17u << 10), 0},
        {0x10004, 69, 94, (94u << 24) | (69u << 8), 0},
        {0x10003, 279, 377, (377u << 22) | (279u << 6), 0},
        {0x10011, 1117, 1511, (1511u << 20) | (1117u << 4), 0},
        // Level 4 packs its secondary mesh and the 5 x 5 cell within it.
        {0x10013, 12, 7, (1u << 20) | (2u << 16) | (2u << 4) | 2u, 0},
        {0x10013, 5587, 7556, (1511u << 20) | (1u << 16) | (1117u << 4) | 2u, 0},
        {0x10021, 49105, 35800, (35800u << 16) | 49105u, 0},
        // Quarter kinds pack the enclosing full mesh; the sub-mesh number is
        // (column mod 4) + 10 x (row mod 4).
        {0x10121, 6, 5, (1u << 16) | 1u, 12},
        {0x10105, 70, 93, (23u << 26) | (17u << 10), 12},
        {0x10104, 279, 377, (94u << 24) | (69u << 8), 13},
        {0x10103, 1117, 1511, (377u << 22) | (279u << 6), 31},
        {0x10111, 4470, 6045, (1511u << 20) | (1117u << 4), 12},
        {0x10113, 22349, 30227, (1511u << 20) | (1u << 16) | (1117u << 4) | 2u, 31},
        {0x10113, 3, 3, 0u, 33},
        // Fields are masked to their bits.
        {0x10021, 65536 + 3, 2, (2u << 16) | 3u, 0},
        {0x10003, 1024 + 5, 1, (1u << 22) | (5u << 6), 0},
        {0x10002, 512 + 1, 0, 1u << 7, 0},
    };
    for (const Case& c : cases) {
        const MeshPosition pos{c.c, c.r};
        std::uint32_t code = 0xDEADBEEF;
        std::int32_t sub = -1;
        EXPECT_EQ(MeshCodeFromPosition(&pos, c.kind, &code, &sub), 1);
        EXPECT_EQ(code, c.code) << std::hex << c.kind << std::dec << " " << c.c << "," << c.r;
        EXPECT_EQ(sub, c.sub) << std::hex << c.kind;
    }
}

TEST(MeshCodeFromPosition, KindsWithoutPackingFail) {
    const MeshPosition pos{10, 10};
    for (MapDataKind kind : {0x10012u, 0x10000u, 0x10102u, 0x20005u, 0x00005u, 0x10114u}) {
        std::uint32_t code = 77;
        std::int32_t sub = 88;
        EXPECT_EQ(MeshCodeFromPosition(&pos, kind, &code, &sub), 0) << std::hex << kind;
        EXPECT_EQ(code, 77u);
        EXPECT_EQ(sub, 88);
    }
}

// Every mesh of the service area gets its own code (with the sub-mesh number for quarter kinds),
// so codes can key the volume index, the cache and the server requests.
TEST(MeshCodeFromPosition, DistinctCodesOverTheServiceArea) {
    const AbsolutePoint sw{kServiceAreaLeft, kServiceAreaBottom};
    const AbsolutePoint ne{kServiceAreaRight, kServiceAreaTop};
    for (int kindSet = 0; kindSet < 2; ++kindSet) {
        MapSetDataKindSet(kindSet);
        for (int level = 0; level < (kindSet == 0 ? 5 : 4); ++level) {
            const MeshPosition lo = PositionAt(sw, level);
            const MeshPosition hi = PositionAt(ne, level);
            const MapDataKind kind = static_cast<MapDataKind>(MapDataLevelRow(level)->kind);
            std::vector<std::uint64_t> keys;
            keys.reserve(static_cast<std::size_t>(hi.column - lo.column + 1) *
                         (hi.row - lo.row + 1));
            for (std::int32_t r = lo.row; r <= hi.row; ++r) {
                for (std::int32_t c = lo.column; c <= hi.column; ++c) {
                    const MeshPosition pos{c, r};
                    std::uint32_t code = 0;
                    std::int32_t sub = 0;
                    ASSERT_EQ(MeshCodeFromPosition(&pos, kind, &code, &sub), 1);
                    keys.push_back((std::uint64_t{code} << 8) | static_cast<std::uint8_t>(sub));
                }
            }
            std::sort(keys.begin(), keys.end());
            EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end())
                << std::hex << "kind " << kind;
        }
    }
    MapSetDataKindSet(0);
}

// ---- positions and regional codes against JIS X 0410 ----

TEST(MeshPositionFromAbs, DataLevelsAgainstJisMeshes) {
    const std::vector<MeshVector> vectors = LoadMeshVectors();
    ASSERT_GE(vectors.size(), 1000u) << OracleFilePath("mesh_vectors.txt");
    int level5Checked = 0;
    for (const MeshVector& m : vectors) {
        const AbsolutePoint p = AbsFromMilliseconds(m.latMs, m.lonMs);
        const int col = m.SecondaryColumn();
        const int row = m.SecondaryRow();
        SCOPED_TRACE(std::to_string(m.latMs) + " " + std::to_string(m.lonMs));
        MeshPosition pos = PositionAt(p, 3);  // a secondary mesh
        ASSERT_EQ(pos.column, col);
        ASSERT_EQ(pos.row, row);
        pos = PositionAt(p, 4);  // 5 x 5 per secondary mesh: two third meshes each way
        ASSERT_EQ(pos.column, col * 5 + m.w / 2);
        ASSERT_EQ(pos.row, row * 5 + m.r / 2);
        pos = PositionAt(p, 2);  // 4 x 4 secondary meshes
        ASSERT_EQ(pos.column, col / 4);
        ASSERT_EQ(pos.row, row / 4);
        pos = PositionAt(p, 1);
        ASSERT_EQ(pos.column, col / 16);
        ASSERT_EQ(pos.row, row / 16);
        pos = PositionAt(p, 0);
        ASSERT_EQ(pos.column, col / 64);
        ASSERT_EQ(pos.row, row / 64);
        // Level 5: 28.125 by 18.75 seconds, away from its edges by more than the millisecond cut.
        const long xMs = m.lonMs % 28125;
        const long yMs = (m.latMs + 90 * 3600000L) % 18750;
        if (xMs > 10 && xMs < 28115 && yMs > 10 && yMs < 18740) {
            pos = PositionAt(p, 5);
            ASSERT_EQ(pos.column, m.lonMs / 28125);
            ASSERT_EQ(pos.row, (m.latMs + 90 * 3600000L) / 18750);
            ++level5Checked;
        }
    }
    EXPECT_GT(level5Checked, 1000);
}

TEST(MeshPositionFromAbs, QuarterKindSetIsFourTimesFiner) {
    const std::vector<MeshVector> vectors = LoadMeshVectors();
    ASSERT_FALSE(vectors.empty());
    for (const MeshVector& m : vectors) {
        const AbsolutePoint p = AbsFromMilliseconds(m.latMs, m.lonMs);
        for (int level = 0; level < 6; ++level) {
            MapSetDataKindSet(0);
            const MeshPosition full = PositionAt(p, level);
            MapSetDataKindSet(1);
            const MeshPosition quarter = PositionAt(p, level);
            ASSERT_EQ(quarter.column / 4, full.column) << level;
            ASSERT_EQ(quarter.row / 4, full.row) << level;
            // The quarter kind's code is the full kind's code of the same mesh.
            std::uint32_t fullCode = 0, quarterCode = 1;
            std::int32_t fullSub = -1, quarterSub = -1;
            MeshCodeFromPosition(&full, static_cast<MapDataKind>(MapDataLevelTable[level].kind),
                                 &fullCode, &fullSub);
            MeshCodeFromPosition(&quarter,
                                 static_cast<MapDataKind>(MapDataLevelTable[level + 6].kind),
                                 &quarterCode, &quarterSub);
            ASSERT_EQ(quarterCode, fullCode);
            ASSERT_EQ(quarterSub, quarter.column % 4 + 10 * (quarter.row % 4));
        }
    }
    MapSetDataKindSet(0);
    MeshPosition pos{9, 9};
    const AbsolutePoint p{0, 0};
    MeshPositionFromAbs(&pos, &p, 6);
    EXPECT_EQ(pos.column, 0);
    EXPECT_EQ(pos.row, 0);
}

TEST(AbsToRegionalMeshCode, TokyoStation) {
    const AbsolutePoint tokyo = AbsFromMilliseconds(kTokyoLatMs, kTokyoLonMs);
    RegionalMeshCode c{};
    ASSERT_EQ(AbsToRegionalMeshCode(&c, &tokyo, 8), 0);
    ExpectCode(c, 0x35, 0x93, 0x64, 0x11);  // 5339-46-11
    ASSERT_EQ(AbsToRegionalMeshCode(&c, &tokyo, 9), 0);
    ExpectCode(c, 0x35, 0x93, 0x64, 0xAA);
    ASSERT_EQ(AbsToRegionalMeshCode(&c, &tokyo, 12), 0);
    ExpectCode(c, 0x35, 0x93, 0x64, 0xAA);
    // Blocks of 4 x 4 secondary meshes: the block's first secondary mesh, 5339-44.
    ASSERT_EQ(AbsToRegionalMeshCode(&c, &tokyo, 10), 0);
    ExpectCode(c, 0x35, 0x93, 0x44, 0xAA);
    // Blocks of 2 x 2 primary meshes counted from 99 degrees east: the block holding Tokyo
    // starts at 139 degrees east (number 40 from 99) and 34 degrees 40 minutes north (52).
    ASSERT_EQ(AbsToRegionalMeshCode(&c, &tokyo, 11), 0);
    ExpectCode(c, 0x25, 0x04, 0xAA, 0xAA);
    // Other rows are refused and leave the record alone.
    for (int row : {-1, 0, 7, 13}) {
        c = RegionalMeshCode{1, 2, 3, 4};
        EXPECT_EQ(AbsToRegionalMeshCode(&c, &tokyo, row), -1);
        ExpectCode(c, 1, 2, 3, 4);
    }
}

TEST(AbsToRegionalMeshCode, AgreesWithJisCodes) {
    const std::vector<MeshVector> vectors = LoadMeshVectors();
    ASSERT_GE(vectors.size(), 1000u) << OracleFilePath("mesh_vectors.txt");
    for (const MeshVector& m : vectors) {
        const AbsolutePoint p = AbsFromMilliseconds(m.latMs, m.lonMs);
        SCOPED_TRACE(std::to_string(m.latMs) + " " + std::to_string(m.lonMs));
        RegionalMeshCode c{};
        ASSERT_EQ(AbsToRegionalMeshCode(&c, &p, 8), 0);
        ExpectCode(c, PrimaryByte(m.p), PrimaryByte(m.u), DigitPair(m.v, m.q), DigitPair(m.w, m.r));
        ASSERT_EQ(AbsToRegionalMeshCode(&c, &p, 9), 0);
        ExpectCode(c, PrimaryByte(m.p), PrimaryByte(m.u), DigitPair(m.v, m.q), 0xAA);
        ASSERT_EQ(AbsToRegionalMeshCode(&c, &p, 10), 0);
        ExpectCode(c, PrimaryByte(m.p), PrimaryByte(m.u), DigitPair(m.v / 4 * 4, m.q / 4 * 4),
                   0xAA);
        if (HasFailure()) return;
    }
}

// ---- mesh points ----

TEST(MeshPoints, OffsetsInsideTheMeshOfARow) {
    // The south-west corners of Tokyo's third mesh 5339-46-11 (35 40'30" N, 139 45'45" E) and of
    // its secondary mesh 5339-46 (35 40' N, 139 45' E).
    const AbsolutePoint thirdSw = AbsFromMilliseconds(35 * 3600000L + 40 * 60000L + 30000L,
                                                   139 * 3600000L + 45 * 60000L + 45000L);
    const AbsolutePoint secondSw = Degrees(35, 40, 139, 45);
    MeshPoint mp{};
    AbsolutePoint a{thirdSw.x + 100, thirdSw.y + 200};
    AbsToMeshPoint(&mp, &a, 8);  // one unit a point
    EXPECT_EQ(mp.x, 100);
    EXPECT_EQ(mp.y, 200);
    a = AbsolutePoint{secondSw.x + 1004, secondSw.y + 1005};
    AbsToMeshPoint(&mp, &a, 9);  // ten units a point, rounded
    EXPECT_EQ(mp.x, 100);
    EXPECT_EQ(mp.y, 101);
    // Level 5 meshes: 10,240 units on 4,096 points.
    a = AbsolutePoint{10240 * 7 + 5, 10240 * 3 + 10239};
    AbsToMeshPoint(&mp, &a, 0);
    EXPECT_EQ(mp.x, 2);     // (5 x 2 + 2) / 5
    EXPECT_EQ(mp.y, 4096);  // (10,239 x 2 + 2) / 5: the far edge
    // Rows outside the table give zero.
    AbsToMeshPoint(&mp, &a, 13);
    EXPECT_EQ(mp.x, 0);
    EXPECT_EQ(mp.y, 0);

    AbsolutePoint off{};
    MeshPoint in{4096, 1};
    MeshPointToAbs(&off, &in, 0);
    EXPECT_EQ(off.x, 10240);  // (4,096 x 5 + 1) / 2
    EXPECT_EQ(off.y, 3);      // (5 + 1) / 2
    in = MeshPoint{0x3FF, 17};
    MeshPointToAbs(&off, &in, 1);  // traffic points: 64 units a step
    EXPECT_EQ(off.x, 0x3FF * 64);
    EXPECT_EQ(off.y, 17 * 64);
    in = MeshPoint{10000, 1};
    MeshPointToAbs(&off, &in, 7);  // 10,000 points on a secondary mesh
    EXPECT_EQ(off.x, 163840);
    EXPECT_EQ(off.y, 16);  // (10,240 + 312) / 625
    in = MeshPoint{-3, -1};
    MeshPointToAbs(&off, &in, 0);
    EXPECT_EQ(off.x, -7);  // (-15 + 1) / 2, toward zero
    EXPECT_EQ(off.y, -2);
    MeshPointToAbs(&off, &in, -1);
    EXPECT_EQ(off.x, 0);
    EXPECT_EQ(off.y, 0);
}

TEST(MeshPoints, PointAndOffsetAgreeWithinHalfAStep) {
    const std::vector<MeshVector> vectors = LoadMeshVectors();
    ASSERT_FALSE(vectors.empty());
    for (int row = 0; row < kMeshGridRows; ++row) {
        const MeshGrid& g = MeshGridTable[row];
        for (const MeshVector& m : vectors) {
            const AbsolutePoint p = AbsFromMilliseconds(m.latMs, m.lonMs);
            MeshPoint mp{};
            AbsToMeshPoint(&mp, &p, row);
            AbsolutePoint back{};
            MeshPointToAbs(&back, &mp, row);
            const std::int64_t rx = (std::int64_t{p.x} - g.originX) % g.size;
            const std::int64_t ry = (std::int64_t{p.y} - g.originY) % g.size;
            // Only east and north of the row's origin (row 7 starts at 122 degrees east, 24 degrees
            // 40 minutes north) and where the point fits its 16-bit field.
            if (rx < 0 || ry < 0) continue;
            if ((rx * g.divisor + g.multiplier / 2) / g.multiplier > 32767) continue;
            if ((ry * g.divisor + g.multiplier / 2) / g.multiplier > 32767) continue;
            const double step = static_cast<double>(g.multiplier) / g.divisor;
            ASSERT_LE(std::abs(back.x - rx), step / 2 + 1) << "row " << row;
            ASSERT_LE(std::abs(back.y - ry), step / 2 + 1) << "row " << row;
        }
    }
}

TEST(AbsToMeshLabel, CodeAndPointOfTheRow) {
    const AbsolutePoint tokyo = AbsFromMilliseconds(kTokyoLatMs, kTokyoLonMs);
    MeshLabel label{};
    AbsToMeshLabel(&label, &tokyo, 9);
    ExpectCode(label.code, 0x35, 0x93, 0x64, 0xAA);
    MeshPoint mp{};
    AbsToMeshPoint(&mp, &tokyo, 9);
    EXPECT_EQ(label.point.x, mp.x);
    EXPECT_EQ(label.point.y, mp.y);
    // The point lies inside the secondary mesh: 1'01.56" east of its west edge and 52.32" north
    // of its south edge, at ten units a point.
    EXPECT_NEAR(label.point.x, 61.56 * 1310720 / 3600 / 10, 1);
    EXPECT_NEAR(label.point.y, 52.32 * 1966080 / 3600 / 10, 1);
    // A row without a regional code leaves the code zero.
    label = MeshLabel{{9, 9, 9, 9}, {9, 9}};
    AbsToMeshLabel(&label, &tokyo, 2);
    ExpectCode(label.code, 0, 0, 0, 0);
    AbsToMeshPoint(&mp, &tokyo, 2);
    EXPECT_EQ(label.point.x, mp.x);
}

}  // namespace
