// The ICNV table: the VICS-to-route conversion blocks of every secondary mesh that carries VICS
// links, gathered into the shared segment with key IVCS_V2R_SHMKEY.
//
// Built in table mode of the converter from the route data set at the VICS library folder,
// through the engine's block cache:
//   block kind 0x33211: the 2-layer conversion block of one secondary mesh (key = mesh key);
//   block kind 0x33117: the 3-layer conversion block of one route mesh 0..109 (key = route mesh
//     number << 16).
// A mesh key is the layer-2 position of a secondary mesh: row part << 16 | column part, each a
// u16 whose bits 4..15 count secondary meshes (from 0 degrees east, 7.5 minutes each, and from
// 90 degrees south, 5 minutes each) and whose low 4 bits are 0.
//
// Files written into the VICS library folder (little-endian):
//   mesh_list.log: 5,000 u32 mesh keys of the meshes with a 2-layer block, ascending, the unused
//     entries 0xFFFFFFFF (20,000 bytes);
//   rte_list.log: the u16 numbers of the route meshes with a 3-layer block, ascending.
//
// The segment (positions in 16-byte units from the segment start):
//   u16 state (0xFFFF while being built, 0 when ready), u16 0;
//   5,000 mesh entries of 8 bytes by mesh_list.log index: u32 position of the mesh's 3-layer data
//     (0xFFFFFFFF none), u16 the route mesh whose 3-layer block holds it, u16 0;
//   5,000 u32 positions of the meshes' 2-layer blocks (0xFFFFFFFF none);
//   from position 3,751: the 3-layer blocks in rte_list.log order, then the 2-layer blocks in
//   mesh_list.log order, each copied whole and starting on a 16-byte boundary.
//
// 3-layer block as read here: u32 at byte 20 the number of primary-mesh records; records of 134
// bytes from byte 32: u32 base (its two halves swapped give the mesh key of the primary mesh's
// south-west secondary mesh), u16 not read, 64 u16 offsets (16-byte units within the block,
// 0xFFFF none) of its 8 x 8 secondary meshes, entry j at column j % 8, row j / 8.
// Every count and offset of a block is checked against the block's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rte {

inline constexpr std::uint32_t kIcnvKind2Layer = 0x33211;
inline constexpr std::uint32_t kIcnvKind3Layer = 0x33117;
inline constexpr std::size_t kMeshListEntries = 5000;
inline constexpr std::size_t kMeshListBytes = 4 * kMeshListEntries;
inline constexpr std::uint32_t kMeshNotListed = 5001;  // mesh_index_search: not in the list
inline constexpr std::uint16_t kRteListMeshes = 110;  // route meshes 0..109
inline constexpr std::uint32_t kNoPosition = 0xFFFFFFFF;

// Segment layout.
inline constexpr std::uint16_t kIcnvBuilding = 0xFFFF;
inline constexpr std::uint16_t kIcnvReady = 0;
inline constexpr std::size_t kIcnvMeshEntries = 4;               // byte offset of the mesh entries
inline constexpr std::size_t kIcnvMeshEntryBytes = 8;
inline constexpr std::size_t kIcnv2LayerPositions = 4 + 8 * kMeshListEntries;  // 40,004
inline constexpr std::size_t kIcnvHeaderBytes = kIcnv2LayerPositions + 4 * kMeshListEntries;  // 60,004
inline constexpr std::uint32_t kIcnvFirstBlock = 3751;           // 16-byte position (byte 60,016)

// 0 or -1: writes both list files, sizes, creates and fills the segment.
std::int32_t make_icnv_tbl();
// 0 or -1: write mesh_list.log and rte_list.log.
std::int32_t make_mesh_list();
std::int32_t make_rte_list();
// The total size of the 3-layer blocks of the route meshes in rte_list.log, and of the 2-layer
// blocks of the meshes in mesh_list.log, each rounded up to 16 bytes: 0 when at least one block
// was found, else -1.
std::int32_t checksize_3l(std::size_t* size);
std::int32_t checksize_2l(std::size_t* size);
// Copy the blocks into the segment `table` of `tableSize` bytes from the 16-byte position
// `*cursor` on, advancing it: 0 when at least one block was copied, else -1 (also when a block
// would not fit).
std::int32_t set_tbl_3l(std::uint8_t* table, std::size_t tableSize, std::uint32_t* cursor);
std::int32_t set_tbl_2l(std::uint8_t* table, std::size_t tableSize, std::uint32_t* cursor);

// Map a list file whole (map_file): 0 with the descriptor, the buffer and its size, or -1.
// Release with unmap_file.
std::int32_t read_2nd_mesh_list(int* descriptor, std::uint8_t** buffer, std::size_t* size);
std::int32_t read_rte_mesh_list(int* descriptor, std::uint8_t** buffer, std::size_t* size);

// The index 0..4,999 of `key` in a mesh list (the bytes of mesh_list.log; a shorter list is
// searched as far as it holds whole entries), or kMeshNotListed.
std::uint32_t mesh_index_search(std::span<const std::uint8_t> list, std::uint32_t key);

}  // namespace rte
