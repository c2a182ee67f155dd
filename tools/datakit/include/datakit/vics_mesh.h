// VICS mesh numbers and link numbers, shared by the traffic conversion's fixture writers.
//
// A VICS mesh number (u16) is column << 8 | row of a secondary mesh in the grid of 256 by 256
// secondary meshes whose south-west corner is 122 degrees east, 24 degrees 40 minutes north.
// Counted from 0 degrees east (7.5 minutes a column) and from 90 degrees south (5 minutes a row)
// that mesh is secondary column 976 + column and row 1376 + row. Its layer-2 position has the
// column part (secondary column << 4) and the row part (secondary row << 4), and its mesh key is
// row part << 16 | column part.
//
// Its regional mesh code (4 bytes) counts from 100 degrees east and 0 degrees north: with
// cx = secondary column - 800 and cy = secondary row - 1080, byte 0 holds the primary latitude
// number cy / 8 and byte 1 the primary longitude number cx / 8 (units digit in the high nibble,
// tens digit in the low nibble), byte 2 the secondary digits (cx % 8) << 4 | cy % 8, byte 3 the
// third-level digits (column << 4 | row, 0..9 each). The digit word of a mesh is bytes 2 and 3
// as one little-endian u16: secondary digits in the low byte, third-level digits in the high byte.
//
// A VICS link number n (0..15,999) belongs to road class n / 2000; its packed number is
// (n / 2000) * 4096 + n % 2000, and its link id (mesh << 16 | 0x8000 | packed) exists for
// n below 8,000 only (0xFFFFFFFF otherwise).
#pragma once

#include <array>
#include <cstdint>

namespace datakit {

inline constexpr std::uint32_t kVicsGridColumn0 = 976;   // secondary column of grid column 0
inline constexpr std::uint32_t kVicsGridRow0 = 1376;     // secondary row of grid row 0
inline constexpr std::uint32_t kNoVicsLinkId = 0xFFFFFFFF;

inline constexpr std::uint16_t vicsMeshNumber(unsigned column, unsigned row) {
    return static_cast<std::uint16_t>((column & 0xFF) << 8 | (row & 0xFF));
}
inline constexpr std::uint16_t vicsColumnPart(std::uint16_t mesh) {
    return static_cast<std::uint16_t>((kVicsGridColumn0 + (mesh >> 8)) << 4);
}
inline constexpr std::uint16_t vicsRowPart(std::uint16_t mesh) {
    return static_cast<std::uint16_t>((kVicsGridRow0 + (mesh & 0xFF)) << 4);
}
// row part << 16 | column part of the mesh's layer-2 position.
inline constexpr std::uint32_t vicsMeshKey(std::uint16_t mesh) {
    return static_cast<std::uint32_t>(vicsRowPart(mesh)) << 16 | vicsColumnPart(mesh);
}

// The mesh's regional mesh code with the given third-level digits (column, row 0..9).
// Throws std::invalid_argument for a digit above 9.
std::array<std::uint8_t, 4> vicsRegionalCode(std::uint16_t mesh, unsigned thirdColumn = 0, unsigned thirdRow = 0);
// Bytes 2 and 3 of that code as a little-endian u16.
std::uint16_t vicsDigitWord(std::uint16_t mesh, unsigned thirdColumn = 0, unsigned thirdRow = 0);
// True when both meshes lie in one primary mesh (their codes differ in bytes 2 and 3 only).
bool vicsSamePrimary(std::uint16_t a, std::uint16_t b);

// (n / 2000) * 4096 + n % 2000. Throws std::invalid_argument for n above 15,999.
std::uint16_t vicsPackedLink(std::uint32_t n);
// mesh << 16 | 0x8000 | packed for n below 8,000, else kNoVicsLinkId.
std::uint32_t vicsLinkId(std::uint16_t mesh, std::uint32_t n);

}  // namespace datakit
