// The upper-level corridor of a section whose ends lie far apart: the top-level parcels that the
// corridor block (kind 0x3107) names for the pair of primary meshes, the middle-level exit
// parcels around both ends from the fixed exit table and the upper-parcel table (kind 0x3010),
// and the via parcels of the fixed region-pair tables; the middle-level and top-level key lists
// that the section loads.
//
// Position keys hold the horizontal mesh parts in the high half and the vertical ones in the
// low half (bits 7-15 primary, 4-6 second-level digit, 0-3 third-level digit of each half).
// A level list entry: bits 0-13 the parcel, 14 middle level, 15 top level, 16-21 a priority,
// 22 an exit near O, 23 an exit near D, 24-31 the size filled in later; 0xFFFFFFFF ends a list.
#pragma once

#include <array>
#include <cstdint>

namespace rte {

inline constexpr std::size_t kCorridorMax = 112;       // parcels of a level list
inline constexpr std::size_t kCorridorViaMax2 = 80;    // the top-level list with table 2
inline constexpr std::size_t kRegionVias = 20;
inline constexpr std::uint32_t kLevelListEnd = 0xFFFFFFFF;
inline constexpr std::uint32_t kMiddleExitO = 0x7A4000;
inline constexpr std::uint32_t kMiddleExitD = 0xBA4000;
inline constexpr std::uint32_t kTopCorridor = 0x3B8000;

inline constexpr std::uint16_t kErrCorridorQuadrant = 32138;
inline constexpr std::uint16_t kErrCorridorMissing = 32140;
inline constexpr std::uint16_t kErrCorridorPart = 32141;

// List selectors of RteParcelListed.
inline constexpr std::uint16_t kListMiddle = 58;
inline constexpr std::uint16_t kListTop = 59;
inline constexpr std::uint16_t kListGiven = 68;

struct RteUpperLists {
    std::array<std::uint32_t, kCorridorMax + 1> middle{};
    std::array<std::uint32_t, kCorridorMax + 1> top{};
    std::uint16_t middleCount = 0;
    std::uint16_t topCount = 0;
};
// The middle-level and top-level lists of the section.
RteUpperLists& RteUpperLevelLists();

// A region-pair row: the rectangles (low half from, to, high half from, to) of the first and the
// second key, and the via keys (halves exchanged), 0xFFFFFFFF after the last.
struct RteRegionPair {
    std::array<std::uint16_t, 4> first;
    std::array<std::uint16_t, 4> second;
    std::array<std::uint32_t, kRegionVias> vias;
};
// Region-pair table 1 (8 rows) or 2 (16 rows).
const RteRegionPair* RteRegionPairTable(std::uint16_t table, std::size_t* rows);
// The exit positions (0..15) of a square index (0..15) in a primary mesh of 1, 2 or 4
// middle-level parcels; `count` gets their number (0 for another parcel count).
const std::uint8_t* RteExitPositions(std::uint16_t parcels, std::uint16_t square, std::size_t* count);

std::uint16_t RteMeshPartIndex(std::uint16_t n, std::uint32_t key);
std::uint16_t RteMeshSquareIndex(std::uint16_t n, std::uint32_t key);
bool RteKeyInRect(std::uint16_t low, std::uint16_t high, const std::array<std::uint16_t, 4>& rect);
std::uint16_t RteFindRegionPair(std::uint32_t first, std::uint32_t second, std::uint16_t table);
std::uint16_t RteUpperParcelOf(std::uint32_t key);
bool RteParcelListed(std::uint16_t parcel, std::uint16_t selector, const std::uint32_t* list, std::uint16_t count);
std::uint16_t RteMergeViaParcels(std::uint16_t n, const std::uint32_t* vias, std::uint16_t count, std::uint32_t* list,
                                 std::uint16_t table);
std::uint16_t RteAddRegionVias(std::uint32_t first, std::uint32_t second, std::uint32_t* list, std::uint16_t count,
                               std::uint16_t table);

// Fills the upper-level lists. `areaKeys`: the four keys around O, then the four around D, with
// the quadrants of O's and D's own primary mesh; the first primary mesh is the one the section
// driver ordered first, O's or D's. 0, -1 when the size index or the upper-parcel table cannot
// be read, or the recorded error code.
int RteSelectCorridor(const std::uint32_t areaKeys[8], std::uint32_t firstPrimary, std::uint32_t firstDigits,
                      std::uint32_t secondPrimary, std::uint32_t secondDigits, std::uint16_t oQuadrant,
                      std::uint16_t dQuadrant);

}  // namespace rte
