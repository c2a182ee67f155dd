// The search-area grid of a section end: 16 x 16 secondary meshes around the start (side 0) or
// end (side 1) point, each cell knowing the base-level parcels that cover it with their weight,
// size and a mark of how close the parcel lies to the point, read from the area index blocks
// (kind 0x3103) of the four primary meshes around the point; and the steppers that move from a
// parcel part to its neighbour.
//
// Rows run from north (0) to south (15), columns from west (0) to east (15). A cell of type 3 is
// divided into c x r parts (row-major, part row 0 the southern one); any other nonzero type is
// one part; type 0 has none. At most four parts are kept per cell. Positions inside a cell run
// 0..2559 each way from its south-west corner.
#pragma once

#include <array>
#include <cstdint>

#include "search/candidate.h"

namespace rte {

inline constexpr int kAreaGridSize = 16;
inline constexpr int kAreaCellParts = 4;
inline constexpr std::uint16_t kAreaCellSpan = 2560;  // a cell's positions each way

// Part marks.
inline constexpr std::uint16_t kAreaSelected = 0x01;
inline constexpr std::uint16_t kAreaOuterRing = 0x02;
inline constexpr std::uint16_t kAreaInnerRing = 0x04;
inline constexpr std::uint16_t kAreaCandidateMesh = 0x08;
inline constexpr std::uint16_t kAreaDiagonal = 0x10;
inline constexpr std::uint16_t kAreaNeighbour = 0x20;
inline constexpr std::uint16_t kAreaOwnParcel = 0x40;

inline constexpr std::uint8_t kAreaCellDivided = 3;
inline constexpr std::uint8_t kAreaCellShared = 2;  // a parcel that covers other cells too
inline constexpr std::uint16_t kAreaNoPattern = 0xFFFF;

inline constexpr std::uint16_t kErrAreaNoOwnParcel = 32128;
inline constexpr std::uint16_t kErrAreaStepOut = 32130;
inline constexpr std::uint16_t kErrAreaIndexUnusable = 32133;

struct RteAreaCell {
    std::uint8_t type = 0;
    std::uint8_t division = 0;  // type 3: columns << 4 | rows
    std::uint16_t firstParcel = 0;
    std::uint8_t col = 0, row = 0;
    std::array<std::uint16_t, kAreaCellParts> valueA{};
    std::array<std::uint16_t, kAreaCellParts> size{};
    std::array<std::uint16_t, kAreaCellParts> flags{};
};

struct RteAreaGrid {
    std::array<std::array<RteAreaCell, kAreaGridSize>, kAreaGridSize> cells{};  // [row][col]
    std::uint16_t ownCol = 0, ownRow = 0;  // the own parcel's cell
    std::uint16_t ownPart = 0;
    std::uint16_t pointX = 0, pointY = 0;  // the point inside its secondary mesh, 0..2559
    std::uint32_t pointMesh = 0;           // the first candidate's detailed mesh
};

// The grid of a side (0 start, 1 end; another value is taken as 1).
RteAreaGrid& RteAreaGridOf(std::uint16_t side);

// Part columns and rows of a cell: c x r for a divided cell (a 0 counted as 1), 1 x 1 otherwise.
std::uint16_t RteAreaCellColumns(const RteAreaCell& cell);
std::uint16_t RteAreaCellRows(const RteAreaCell& cell);
// The parts the cell stores: c x r (at most 4) for a divided cell, 1 for another parcel, 0 for
// none.
std::uint16_t RteAreaCellPartCount(const RteAreaCell& cell);

// Builds a side's grid. `startQuadrant` (1..4) and `keys` (the point's own primary mesh first,
// then the horizontal, vertical and diagonal neighbours toward its nearest corner; 0xFFFFFFFF
// for none) as the section's area keys; `candidateMeshes` the 16 detailed meshes the candidate
// search read around the point; `candidates` the side's candidate array, whose first entry
// gives the point. `pattern` gets the own parcel's area pattern (0xFFFF when none is given).
// 0, or -1 with 32133 or 32128 recorded.
int RteBuildAreaGrid(std::uint16_t side, std::uint16_t startQuadrant, const std::uint32_t keys[4],
                     const std::uint32_t candidateMeshes[16], const RteCandidate* candidates,
                     std::uint16_t* pattern);

// Move from a part to its neighbour part. `other` is the position on the other axis, by which
// the part of a neighbouring cell is entered; `position` (on the moving axis) becomes the new
// part's start. 0, or -1 with 32130 recorded when the step would leave the grid.
int RteAreaStepEast(std::uint16_t side, std::uint16_t other, std::uint16_t* row, std::uint16_t* col,
                    std::uint16_t* part, std::uint16_t* position);
int RteAreaStepWest(std::uint16_t side, std::uint16_t other, std::uint16_t* row, std::uint16_t* col,
                    std::uint16_t* part, std::uint16_t* position);
int RteAreaStepNorth(std::uint16_t side, std::uint16_t other, std::uint16_t* row, std::uint16_t* col,
                     std::uint16_t* part, std::uint16_t* position);
int RteAreaStepSouth(std::uint16_t side, std::uint16_t other, std::uint16_t* row, std::uint16_t* col,
                     std::uint16_t* part, std::uint16_t* position);

}  // namespace rte
