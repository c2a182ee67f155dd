// Map data kinds, the data level table, mesh positions and their 32-bit mesh codes, the regional
// mesh codes of the standard Japanese grid squares, and the mesh point grids.
#pragma once

#include <cstdint>

#include "geodata/coords.h"
#include "geodata/mesh_types.h"

// The name of a kind's directory in data directories and in the server's disk cache: eight
// upper-case hexadecimal digits ("00010005") and a terminating zero byte.
void MapDataKindDirName(MapDataKind kind, char out[9]);

// One row of the data level table.
struct MapDataLevel {
    std::int32_t kind;
    std::int32_t originX;
    std::int32_t originY;
    std::int32_t pointsX;  // points per mesh side
    std::int32_t pointsY;
    std::int32_t metresX;  // mesh size in metres: the scale basis of the view transform
    std::int32_t metresY;
    std::int32_t unitNumX;  // absolute units per point, numerator / denominator
    std::int32_t unitNumY;
    std::int32_t unitDenX;
    std::int32_t unitDenY;
};
static_assert(sizeof(MapDataLevel) == 44);

inline constexpr int kMapDataLevels = 6;
inline constexpr int kMapDataKindSets = 2;
// Rows 0..5: data levels 0..5 of kind set 0; rows 6..11: the same levels of kind set 1. A mesh is
// points x numerator / denominator absolute units wide.
extern const MapDataLevel MapDataLevelTable[kMapDataLevels * kMapDataKindSets];

// The kind set (0 or 1) that selects the half of the data level table in use. It is engine-wide:
// the data source sets it (1 only while the map data server is the source and quarter meshes
// were chosen); it starts as 0. Other values are refused (result 0; 1 when stored).
int MapSetDataKindSet(std::int32_t kindSet);
std::int32_t MapGetDataKindSet();

// The row of the data level table for a data level 0..5 in the current kind set; null for
// another level.
const MapDataLevel* MapDataLevelRow(std::int32_t level);

// The mesh of the current kind set's data level `level` (0..5) that holds p. Another level gives
// the position (0, 0).
void MeshPositionFromAbs(MeshPosition* out, const AbsolutePoint* p, std::int32_t level);

// Packs a mesh position into the mesh code of `kind`. Quarter kinds pack the position of
// the enclosing full mesh (column / 4, row / 4) and give the sub-mesh number
// (column mod 4) + 10 x (row mod 4); other kinds give sub-mesh number 0. Returns 1, or 0 for a
// kind without packing (outputs untouched).
int MeshCodeFromPosition(const MeshPosition* pos, MapDataKind kind, MeshCode* code,
                         std::int32_t* subMesh);

// A standard regional grid square code (4 bytes). Digits are packed two to a byte.
struct RegionalMeshCode {
    // Primary latitude number p = floor(latitude x 1.5): units digit in the high nibble, tens
    // digit in the low nibble.
    std::uint8_t primaryLat;
    // Primary longitude number u = longitude degrees - 100, packed the same way.
    std::uint8_t primaryLon;
    // Secondary column digit 0..7 in the high nibble, row digit 0..7 in the low nibble.
    std::uint8_t secondary;
    // Third column digit 0..9 in the high nibble, row digit 0..9 in the low nibble.
    std::uint8_t third;
};
static_assert(sizeof(RegionalMeshCode) == 4);
inline constexpr std::uint8_t kRegionalMeshAbsent = 0xAA;  // the digit pair is absent

// One row of the mesh point grid table. A mesh-relative point p becomes
// p x multiplier / divisor absolute units.
struct MeshGrid {
    std::int32_t size;    // mesh size in absolute units
    std::int32_t points;  // points per mesh side
    std::int32_t multiplier;
    std::int32_t divisor;
    std::int32_t originX;
    std::int32_t originY;
};
static_assert(sizeof(MeshGrid) == 24);

inline constexpr int kMeshGridRows = 13;
// Rows: 0..5 data levels 5 down to 0; 6 secondary meshes at 5 units per point; 7 secondary meshes
// from 122 degrees east, 24 degrees 40 minutes north; 8 regional third meshes; 9 regional
// secondary meshes (the mesh-code labels); 10 blocks of 4 by 4 secondary meshes; 11 blocks of
// 2 by 2 primary meshes from 99 degrees east; 12 the same as 9.
extern const MeshGrid MeshGridTable[kMeshGridRows];

// A mesh-relative point.
struct MeshPoint {
    std::int16_t x;
    std::int16_t y;
};
static_assert(sizeof(MeshPoint) == 4);

// The label of a regional mesh: its code, then the point of AbsToMeshPoint.
struct MeshLabel {
    RegionalMeshCode code;
    MeshPoint point;
};
static_assert(sizeof(MeshLabel) == 8);

// The pointer to a row of MeshGridTable; null for a row outside 0..12.
void MeshGridRow(const MeshGrid** out, std::int32_t row);

// Offset in absolute units of a mesh-relative point: per axis (p x multiplier + divisor / 2) /
// divisor. A row outside the table gives (0, 0).
void MeshPointToAbs(AbsolutePoint* out, const MeshPoint* p, std::int32_t row);

// The point inside the row's mesh that holds a: per axis
// (((a - origin) mod size) x divisor + multiplier / 2) / multiplier. A row outside the table
// gives (0, 0).
void AbsToMeshPoint(MeshPoint* out, const AbsolutePoint* a, std::int32_t row);

// The regional mesh code of the row's mesh (rows 8 to 12) that holds p: row 8 fills all four
// bytes, rows 9, 10 and 12 mark the third pair absent, row 11 the secondary and third pairs.
// Returns 0, or -1 for another row (out untouched).
int AbsToRegionalMeshCode(RegionalMeshCode* out, const AbsolutePoint* p, std::int32_t row);

// Both parts of a mesh label; a row outside 8..12 leaves the code zero.
void AbsToMeshLabel(MeshLabel* out, const AbsolutePoint* p, std::int32_t row);
