// The grid of the route search: cells of one fifth of a secondary mesh in each axis.
//
// A mesh word is primary index << 7 | secondary index (0..7) << 4 | fifth index (0..4), the
// primary index being the regional grid's primary number of the axis (longitude - 100 degrees
// for x, latitude x 1.5 for y) and the secondary index the secondary mesh's column or row. A
// cell key holds the x mesh word in its high half and the y mesh word in its low half; masking
// it with 0xFFF0FFF0 gives its secondary mesh's key, with 0xFF80FF80 its primary mesh's key.
// A position inside a cell runs 0..511 each way from the cell's south-west corner.
#pragma once

#include <cstdint>

namespace rte {

// A route position.
struct RteCellPosition {
    std::uint16_t yMesh;
    std::uint16_t xMesh;
    std::uint16_t x;  // inside the cell, 0..511
    std::uint16_t y;
};
static_assert(sizeof(RteCellPosition) == 8);

// A route point of a calculation: its position, its role (128 start, 64 goal, else the request
// slot 1..10) and its level (0).
struct RteRoutePoint {
    RteCellPosition position;
    std::uint16_t role;
    std::uint16_t level;
};
static_assert(sizeof(RteRoutePoint) == 12);

// One entry of a mesh list: a mesh key (0xFFFFFFFF ends the list) and the point's position in
// that mesh's frame (512 units a side, south-west corner at 0, 0).
struct RteMeshListEntry {
    std::uint32_t key;
    std::int16_t x;
    std::int16_t y;
};
static_assert(sizeof(RteMeshListEntry) == 8);

// Directions, numbered as octants.
enum RteDirection : std::uint16_t {
    kDirEast = 1,
    kDirNorthEast = 2,
    kDirNorth = 3,
    kDirNorthWest = 4,
    kDirWest = 5,
    kDirSouthWest = 6,
    kDirSouth = 7,
    kDirSouthEast = 8,
};

// Quadrant codes.
enum RteQuadrant : std::uint16_t {
    kQuadSouthWest = 1,
    kQuadSouthEast = 2,
    kQuadNorthWest = 3,
    kQuadNorthEast = 4,
};

// The longest mesh list RteAreaMeshes writes: 16 meshes and the end mark.
inline constexpr int kAreaMeshListMax = 17;

// The cell key of a position.
std::uint32_t RteCellKey(const RteCellPosition& p);

// The octant (1..8) of b seen from a; the distances along x and y are written where pointers
// are given. Scale 0 counts half cells (2 a cell, in-cell positions in steps of 256); any other
// scale 125 a cell with in-cell positions in steps of 4. Two equal positions give 5.
std::uint16_t RtePosDirection(std::uint16_t scale, const RteCellPosition* a,
                              const RteCellPosition* b, std::uint32_t* dx, std::uint32_t* dy);
// The distance from a to b in half cells.
std::uint32_t RtePosDistance(const RteCellPosition* a, const RteCellPosition* b);

// The primary-mesh keys of p's primary mesh and of the three primary meshes toward the half of
// it that p lies in (east or west, north or south, the diagonal); the quadrant code of that
// half.
std::uint16_t RteMeshKeyBlock(const RteCellPosition* p, std::uint32_t keys[4]);
// p's cell key, its eight neighbouring cell keys in direction order 1..8, and 0xFFFFFFFF;
// returns 5.
std::uint16_t RteCellNeighbours(const RteCellPosition* p, std::uint32_t keys[10]);
// Mode 1: the quadrant code of p within its secondary mesh and, when `out` is given, p's
// secondary-mesh key followed by the keys of the three secondary meshes toward that quadrant
// (east or west, north or south, the diagonal). Other modes answer 0 and write nothing.
std::uint16_t RteQuadrantMeshes(std::uint16_t mode, const RteCellPosition* p,
                                std::uint32_t out[4]);
// The key of the neighbouring cell, or secondary mesh, in a direction (another direction
// leaves the key as it is).
std::uint32_t RteCellStep(std::uint32_t key, std::uint16_t direction);
std::uint32_t RteMeshStep(std::uint32_t key, std::uint16_t direction);

// The mesh list of a key pattern: each key of `keys` that is not 0xFFFFFFFF, with p's position
// in its frame, then the end mark. Kind 0x11 (secondary meshes, positions scaled down by 5) and
// patterns 11..14 of other kinds read four keys (p's mesh and its neighbours toward quadrant
// 1..4); other patterns read p's cell, its eight neighbours and the extension of the pattern
// (keypad layout: 2 south row, 8 north row, 4 west column, 6 east column, 1, 3, 7, 9 the
// corners with both). `out` holds kAreaMeshListMax entries.
void RteAreaMeshes(const std::uint32_t* keys, std::uint16_t pattern, RteMeshListEntry* out,
                   const RteCellPosition* p, std::uint16_t kind);

// 0 when a and b lie in the same or in touching secondary meshes (not across a primary
// corner), else 1.
std::uint16_t RteMeshNeighbourTest(const RteCellPosition* a, const RteCellPosition* b);
// 0 same cell, 1 neighbouring cell, 2 farther.
std::uint32_t RteCellRelation(RteRoutePoint a, RteRoutePoint b);

}  // namespace rte
