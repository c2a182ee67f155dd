// The mesh address files ("%07lx.hkg" per quarter of a secondary mesh: a header, an index of
// the quarter's third-level meshes, and per mesh a block of record sets with the city-block and
// house polygons of the addresses), their table of open files and the cache of decoded blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mesh_format.h"
#include "qm_srch/address.h"
#include "search_coords.h"

namespace qmsrch {

inline constexpr std::size_t kMeshFileSlotsMax = 100;

// The map data folder + "qmstd3\QM400\40\" (or "50\") + "%07lx.hkg" (".hkK"); other kinds leave
// `path` as it was.
void MeshFilePath(const AddrMeshPoint& m, std::string& path, int kind);

struct MeshVertex {
    std::uint16_t x;  // low 15 bits, offsets inside the third-level mesh
    std::uint16_t y;
};
struct MeshPolygon {
    std::uint16_t codeIndex;  // into the code table; 0xFFFF none
    std::uint16_t banchi;
    std::uint16_t go;  // 0xFFFF for a city block
    std::vector<MeshVertex> vertices;
};
// The decoded block of one third-level mesh.
struct MeshBlockData {
    std::vector<AddressCode> codes;
    std::vector<MeshPolygon> blocks;  // record set 0x5000
    std::vector<MeshPolygon> houses;  // record set 0xB000
};
// Decodes a block (its bytes from the allocation size on). False when the block is damaged:
// its size exceeds its allocation size or the bytes given, or a descriptor, record set, vertex
// list or code index reaches beyond what holds it.
bool DecodeMeshBlock(std::span<const std::uint8_t> block, MeshBlockData& out);

// One entry of the block cache.
struct MeshBlockEntry {
    AddrMeshPoint point{};  // the key is its first four bytes
    bool hasData = false;
    MeshBlockData data;
};

// Makes the cache hold exactly the blocks of the given meshes (duplicates once). 0; -41 for an
// empty array; -13 a seek failed; -21 no memory; -42 .. -44 as above. Missing files and short
// reads leave their meshes without data.
std::int16_t LoadMeshBlocks(std::span<const AddrMeshPoint> meshes);
// The cache entry of a mesh, or null.
const MeshBlockEntry* FindMeshBlock(const AddrMeshPoint& m);
// Empties the cache and the file table.
void ReleaseMeshBlocks();

}  // namespace qmsrch
