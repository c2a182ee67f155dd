// The house-shape files as this library reads them: "<folder>%04x%02x%01d.hkK" per quarter of a
// secondary mesh, the block of one third-level mesh, its code table and its house records (every
// record set of kind 0xB000 in descriptor order), and the house under a point.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search_coords.h"

namespace qmash {

// "<folder>" + the primary code (4 hex digits), the secondary byte (2) and the quarter (1..4)
// of the third-level mesh + ".hkK".
std::string HouseFilePath(std::string_view folder, const AddrMeshPoint& mesh);

struct HouseVertex {
    std::uint16_t x;  // low 14 bits: offsets inside the third-level mesh
    std::uint16_t y;
};

struct HouseRecord {
    std::uint16_t codeIndex;  // into the code table; 0xFFFF none
    std::uint16_t banchi;
    std::uint16_t go;
    std::vector<HouseVertex> vertices;
};

struct HouseBlock {
    std::vector<qmsrch::AddressCode> codes;  // the first code table of the block
    std::vector<HouseRecord> houses;         // every house record set, in descriptor order
};

// Decodes a block (its bytes from the allocation size on). False when it is damaged: its size
// exceeds its allocation size or the bytes given, or a descriptor, record set, vertex list or
// code index reaches beyond what holds it.
bool DecodeHouseBlock(std::span<const std::uint8_t> block, HouseBlock& out);

// The first house that holds the offsets (x, y) inside its mesh under the even-odd rule of a
// polygon region (the pixel (x, y) is inside when its centre is); records without an address or
// with more than 500 vertices are passed over. Null when none does.
const HouseRecord* HouseAt(const HouseBlock& block, std::uint16_t x, std::uint16_t y);

// Reads the block of the third-level mesh `mesh` from the house-shape file at `path`. 0; -14 the
// file is missing or not a house-shape file, the mesh has no block, or the block cannot be read
// whole; -43 the header names another mesh; -44 the mesh lies outside the index.
std::int16_t ReadHouseBlock(std::string_view path, const AddrMeshPoint& mesh, std::vector<std::uint8_t>& block);

}  // namespace qmash
