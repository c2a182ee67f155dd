// The format of the mesh address files ("%07lx.hkg" city blocks, ".hkK" house shapes, one per
// quarter of a secondary mesh): the header texts, the file key of a quarter, the 128-byte header
// with the index of the quarter's third-level meshes, and the index position of a mesh.
// Shared by the search and the address code library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/file.h"
#include "qm_srch/address.h"
#include "search_coords.h"

namespace qmsrch {

// Statuses of the loader besides those of the address file.
inline constexpr std::int16_t kMeshNoMeshes = -41;      // an empty request
inline constexpr std::int16_t kMeshTableFull = -42;     // 100 files are in use already
inline constexpr std::int16_t kMeshWrongFile = -43;     // the file covers another mesh
inline constexpr std::int16_t kMeshOutsideIndex = -44;  // the mesh lies outside the index

inline constexpr int kMeshKindBlocks = 1000;  // city blocks, ".hkg"
inline constexpr int kMeshKindHouses = 2000;  // house shapes, ".hkK"
inline constexpr std::size_t kMeshHeaderBytes = 128;
inline constexpr std::size_t kMeshIndexMax = 25;

// The header text of a file kind (CP932).
const std::string& MeshHeaderText(int kind);

// The quarter 1..4 of a third-level byte (row << 4 | column).
int MeshQuarterOf(std::uint8_t third);
// The file key of the quarter that holds a third-level mesh: primary x 4096 + secondary x 16 +
// quarter (1..4).
std::uint32_t MeshFileKey(const AddrMeshPoint& m);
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

// Reads the block at `offset` of an open file: its u32 allocation size S, its u32 size B and the
// B - 8 bytes after them. 0; -1 B is below the 12 bytes of the block's head, exceeds S or reaches
// beyond the file, or the read falls short; -13 the seek failed. Nothing is allocated for more
// than the file holds.
std::int16_t ReadMeshBlockBytes(plat::File& file, std::uint32_t offset, std::vector<std::uint8_t>& block);

// One record set of a block: its kind and its offset inside the block.
struct MeshSetDescriptor {
    std::uint32_t kind;
    std::uint32_t offset;
};
// The bytes of a block up to its size B and its record set descriptors, in order. False when B
// exceeds the allocation size or the bytes given, or the descriptors reach beyond B.
bool MeshBlockSets(std::span<const std::uint8_t> block, std::span<const std::uint8_t>& bytes,
                   std::vector<MeshSetDescriptor>& sets);

// A code table (record set 0xA000: u16 n, n address codes of 6 bytes) from the reader's position.
// False when it reaches beyond the reader's bytes.
bool ReadMeshCodeTable(plat::ByteReader& r, std::vector<AddressCode>& out);

}  // namespace qmsrch
