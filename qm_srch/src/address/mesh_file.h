// The mesh address files ("%07lx.hkg" per quarter of a secondary mesh: a header, an index of
// the quarter's third-level meshes, and per mesh a block of record sets with the city-block and
// house polygons of the addresses), their table of open files and the cache of decoded blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qm_srch/address.h"
#include "search_coords.h"

namespace qmsrch {

inline constexpr int kMeshKindBlocks = 1000;  // city blocks, ".hkg"
inline constexpr int kMeshKindHouses = 2000;  // house shapes, ".hkK"
inline constexpr std::size_t kMeshHeaderBytes = 128;
inline constexpr std::size_t kMeshIndexMax = 25;
inline constexpr std::size_t kMeshFileSlotsMax = 100;

// Statuses of the loader besides those of the address file.
inline constexpr std::int16_t kMeshNoMeshes = -41;      // an empty request
inline constexpr std::int16_t kMeshTableFull = -42;     // 100 files are in use already
inline constexpr std::int16_t kMeshWrongFile = -43;     // the file covers another mesh
inline constexpr std::int16_t kMeshOutsideIndex = -44;  // the mesh lies outside the index

// The header text of a file kind (CP932).
const std::string& MeshHeaderText(int kind);

// The file key of the quarter that holds a third-level mesh: primary x 4096 + secondary x 16 +
// quarter (1..4).
std::uint32_t MeshFileKey(const AddrMeshPoint& m);
// The map data folder + "qmstd3\QM400\40\" (or "50\") + "%07lx.hkg" (".hkK"); other kinds leave
// `path` as it was.
void MeshFilePath(const AddrMeshPoint& m, std::string& path, int kind);

// The header and index of a file.
struct MeshFileHeader {
    bool textMatches = false;  // the header text is that of the kind
    std::uint32_t mesh = 0;    // primary << 16 | secondary << 8 | first third-level byte
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    std::vector<std::uint32_t> index;  // rows x columns block offsets (when the text matches)
};
// Reads the 128 header bytes and, when the text is that of the kind, the index that follows.
// False when the bytes end early or rows x columns exceeds the index's 25 entries.
bool ParseMeshHeader(std::span<const std::uint8_t> bytes, int kind, MeshFileHeader& out);

// The index position of a mesh in a file, or none when the file covers another mesh or the mesh
// lies outside its index. `status` receives kMeshWrongFile or kMeshOutsideIndex then.
std::optional<std::size_t> MeshIndexPosition(const MeshFileHeader& header, const AddrMeshPoint& m,
                                             std::int16_t& status);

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
