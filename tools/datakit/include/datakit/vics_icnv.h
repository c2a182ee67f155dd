// Writer of the VICS-to-route conversion blocks of a route data set: the 2-layer block of a
// secondary mesh (kind 0x33211) and the 3-layer block of a route mesh (kind 0x33117).
//
// The converter loads them through the route engine's block cache with the data set opened at
// the VICS library folder, as (0x33211, mesh key) and (0x33117, route mesh << 16); they go into
// RouteDataSet::blocks (route_data_set.h) under exactly those keys. With volumes the chain finds
// 0x33211 through the index block (0x33108, key & 0xFF80FF80) and 0x33117 through the class's
// root index; as block files they lie at 00030000/00033211/<key>.STD and 00030000/00033117/....
// Only meshes whose row part lies in 0x52C0..0x65A0 and column part in 0x3000..0x4AF0, and
// route meshes 0..109, are looked for by the converter; the writer refuses others.
//
// Both blocks open with a 32-byte header of sixteen little-endian u16: word 0 the class 3,
// word 1 the kind (0x3211 or 0x3117), words 2 and 3 the low and high half of the block's key,
// then as below; every other header word is 0.
//
// VICS-to-route sub-table (little-endian u16 words; positions in u16 units from its start):
//   word 0 not read (0), word 1 the number of groups g;
//   g entries of three words {position of the group's link index, first VICS link number of
//   the group, number of links in the group};
//   then the position of the route link records and their number;
//   the link indexes: per link of a group two words {first record (65535 none), VICS link
//   length in units of 10 m}, link number f + i at the group's index position + 2 i;
//   the route link records: five words {mesh word, link index (bit 15 on the last record of its
//   VICS link), length, offset, second length (0xFFFF none)}.
// A group holds the links of one range of 2,000 link numbers (road class n / 2000), from the
// lowest described number f to the highest; numbers between them that are not described get
// {65535, 0}. Groups ascend by range.
//
// 2-layer block (0x33211, key = mesh key): the header with word 8 (byte 16) the position in
// 16-byte units of the mesh's 3-layer sub-table and word 9 (byte 18) that of its 2-layer
// sub-table; the 3-layer sub-table at 32, then the 2-layer sub-table at the next 16-byte
// boundary. Both sub-tables are always written and list every described link (first record
// 65535 where the link has no record in that layer); a mesh without links has g = 0 in both.
//
// 3-layer block (0x33117, key = route mesh << 16): the header with the u32 at byte 20 the number
// of primary-mesh records; from byte 32 records of 134 bytes: u32 base position (row part in its
// low half, column part in its high half, of the primary mesh's south-west secondary mesh),
// u16 0 (not read), 64 u16 offsets in 16-byte units from the block start (0xFFFF none), entry
// j for the secondary mesh j % 8 columns east and j / 8 rows north of the base; records ascend
// by base key. Then, each at a 16-byte boundary, the 3-layer sub-tables of the block's meshes in
// the order of the records and their entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "datakit/bytes.h"
#include "datakit/route_data_set.h"

namespace datakit {

inline constexpr std::uint32_t kKindIcnvMesh = 0x33211;   // 2-layer block of a secondary mesh
inline constexpr std::uint32_t kKindIcnvRoute = 0x33117;  // 3-layer block of a route mesh
inline constexpr std::uint16_t kIcnvNoRecord = 0xFFFF;
inline constexpr std::size_t kIcnvPrimaryRecordBytes = 134;
inline constexpr std::uint16_t kIcnvMaxRouteMesh = 109;

// One route link record of a VICS link.
struct IcnvRouteRecord {
    std::uint16_t meshWord = 0;
    std::uint16_t link = 0;          // 0..0x7FFF; bit 15 is set by the writer on the last record
    std::uint16_t length = 0;
    std::uint16_t offset = 0;
    std::uint16_t secondLength = 0xFFFF;
};

struct IcnvVicsLink {
    std::uint16_t number = 0;        // VICS link number 0..15,999 (road class number / 2000)
    std::uint16_t length = 0;        // units of 10 m
    std::vector<IcnvRouteRecord> layer2{};  // records of the 2-layer sub-table (none: 65535)
    std::vector<IcnvRouteRecord> layer3{};  // records of the 3-layer sub-table
};

struct IcnvMesh {
    std::uint16_t vicsMesh = 0;      // column << 8 | row (vics_mesh.h)
    std::vector<IcnvVicsLink> links{};
    // The route mesh (0..109) whose 3-layer block holds the mesh's 3-layer sub-table.
    std::optional<std::uint16_t> routeMesh{};
    bool block2 = true;              // false: no 0x33211 block (only the 3-layer block names it)
};

struct IcnvTable {
    std::vector<IcnvMesh> meshes{};  // any order; at most 5,000, each mesh once
};

// One sub-table of a layer (2 or 3), and where its parts lie.
struct IcnvSubTableLayout {
    std::size_t groups = 0;                    // number of groups
    std::size_t recordTable = 0;               // byte offset of the records from the sub-table start
    std::size_t records = 0;                   // number of records
    std::map<std::uint16_t, std::size_t> linkEntry{};    // link number -> byte offset of its index entry
    std::map<std::uint16_t, std::uint16_t> firstRecord{}; // link number -> its first record index
    std::size_t size = 0;
};
// Throws std::invalid_argument for what the layout cannot hold: a link number above 15,999 or
// given twice, a link index above 0x7FFF, more than 65,534 records, positions beyond 16 bits.
Bytes buildIcnvSubTable(const std::vector<IcnvVicsLink>& links, int layer, IcnvSubTableLayout* layout = nullptr);

struct IcnvMeshBlockLayout {
    std::size_t sub3 = 0;  // byte offsets in the block
    std::size_t sub2 = 0;
    IcnvSubTableLayout layer3{}, layer2{};
};
Bytes buildIcnvMeshBlock(const IcnvMesh& mesh, IcnvMeshBlockLayout* layout = nullptr);

struct IcnvRouteBlockLayout {
    std::size_t records = 0;                          // number of primary-mesh records
    std::map<std::uint32_t, std::size_t> subTable{};  // mesh key -> byte offset in the block
};
// The 3-layer block of `routeMesh` from the meshes of `table` that name it.
Bytes buildIcnvRouteBlock(const IcnvTable& table, std::uint16_t routeMesh, IcnvRouteBlockLayout* layout = nullptr);

// Every block of the table, to append to RouteDataSet::blocks: the 0x33211 blocks ascending by
// mesh key, then the 0x33117 blocks ascending by route mesh. Throws std::invalid_argument for a
// table the converter cannot read: more than 5,000 meshes, a mesh twice, a mesh key outside the
// converter's scan, a route mesh above 109, and whatever the builders above refuse.
std::vector<RouteBlock> icnvRouteBlocks(const IcnvTable& table);

// The list files the converter writes from such a data set, as the table describes them:
// mesh_list.log (5,000 u32: the keys of the meshes with a 0x33211 block, ascending, then
// 0xFFFFFFFF) and rte_list.log (the u16 route meshes with a 0x33117 block, ascending). Same
// refusals as icnvRouteBlocks.
Bytes icnvMeshListFile(const IcnvTable& table);
Bytes icnvRouteListFile(const IcnvTable& table);

// A route data set in `folder` holding just the table's blocks: block files by default; as
// volumes, one map volume and the route file of `routeDataNo` (0: the blocks go into the map
// volume).
RouteDataSetLayout writeIcnvDataSet(const IcnvTable& table, const std::string& folder,
                                    RouteDataForm form = RouteDataForm::Directory, int routeDataNo = 0);

}  // namespace datakit
