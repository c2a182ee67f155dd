// The congestion conversion of the converter's file mode: a VICS congestion ("JAM") file onto
// route links, through the ICNV table. Also the group descriptors of a mesh's ICNV sub-tables,
// which the regulation conversion (acc_convert.h) maps its links through as well.
//
// Input (read whole): u16 number of secondary meshes N at byte 0; from byte 4, N entries of 8
// bytes {u16 VICS mesh number (column << 8 | row), u16 not read, u32 offset of the mesh data}.
// Mesh data: i16 number of blocks at byte 0; from byte 16 one 16-byte entry per block, its first
// u32 the block's offset from the mesh data start. Block (big-endian): be16 number of runs at
// byte 2, runs from byte 4: u8 number of links, be16 packed first link (bits 12..13 road class,
// 0..11 link number within the class; the run's links are consecutive); per link u8 flags
// (bit 0 the stretch continues, bit 1 carried along, bit 2 a travel-time byte follows, bits 3..4
// the degree, bits 5..7 the number of position words), the travel-time byte when bit 2 is set
// and bit 0 clear, then the be16 position words (kind << 14 | unit << 12 | head << 6 | tail).
//
// Output, two files named after the input with its last three characters replaced by "rte2"
// (layer 1, by secondary mesh) and "rte3" (layer 2, by route mesh), little-endian:
//   rte2: u32 number of meshes; 5,000 u32 block positions (16-byte units, 0xFFFFFFFF none) by
//     mesh_list.log index; blocks from position 1,251;
//   rte3: u32 number of route meshes; 110 entries of 1,028 bytes {u16 route mesh (0xFFFF ends
//     the list), u16 number of blocks (at most 256), 256 u32 block positions}; blocks from
//     position 7,068;
//   block: u32 record count n, then n congestion records of 44 bytes sorted by (mesh word, link
//     index & 0x3FFF); the next block starts at position + (44 n + 4) / 16 + 1.
// Both files carry the conversion's stamp (convert/converted_stamp.h) in the free bytes before
// their first block. Both are written to temporary files and replace the old ones only when the
// conversion ran to its end; a file error leaves the old files as they were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/converted_stamp.h"
#include "platform/file.h"

namespace rte {

// ---- ICNV group descriptors of a mesh ----

inline constexpr std::size_t kIcnvGroupRanges = 8;  // ranges of 2,000 VICS link numbers
inline constexpr std::size_t kIcnvRecordBytes = 10;

// One group of a VICS-to-route sub-table.
struct IcnvGroupPart {
    bool present = false;
    std::uint16_t first = 0;  // first VICS link number of the group
    std::uint16_t count = 0;  // number of links
    std::span<const std::uint8_t> sub;  // from the sub-table start to the table's end
    std::size_t index = 0;              // byte offset of the link index in `sub`
    std::size_t records = 0;            // byte offset of the route link records in `sub`
    std::uint16_t recordCount = 0;
};

struct IcnvMeshGroups {
    std::array<IcnvGroupPart, kIcnvGroupRanges> layer3{};  // from the mesh's 3-layer data
    std::array<IcnvGroupPart, kIcnvGroupRanges> layer2{};  // from the mesh's 2-layer block
};

// 0 when the mesh (its mesh_list.log index) has a 2-layer or a 3-layer sub-table with groups in
// the ICNV table `table`, else -1.
std::int32_t icnv_mesh_links(std::uint32_t meshIndex, std::span<const std::uint8_t> table, IcnvMeshGroups* groups,
                             bool* found2, bool* found3);

// The route link records of a VICS link in a group part.
struct IcnvLinkRecords {
    std::uint16_t length = 0;             // VICS link length, 10 m units
    const std::uint8_t* first = nullptr;  // its first record (five u16)
    std::uint16_t count = 0;              // records up to the one with bit 15 of its second word
};
// 0 or -1: the link number must lie in the group, have a first record, and its records must lie
// inside the record table and the table's bytes.
std::int32_t icnv_group_link(const IcnvGroupPart& part, std::uint32_t vicsNumber, IcnvLinkRecords* out);

// The mesh key (row part << 16 | column part of the layer-2 position) of a VICS mesh number.
std::uint32_t jam_mesh_key(std::uint16_t vicsMesh);

// The input name with its last three characters replaced by `suffix`; empty for a name shorter
// than three characters.
std::string jam_output_name(std::string_view input, std::string_view suffix);

// ---- travel-time split ----

// The lengths of one segment by degree 0..3.
using JamSegment = std::array<std::uint32_t, 4>;
// Splits `total` over the segments in proportion to their times at the speeds of `kind` (0..3):
// {70, 70, 50, 20}, {50, 50, 30, 10}, {40, 40, 15, 5}, {40, 40, 15, 5} km/h by degree. Every
// share is 0 when a segment has no length at all.
void jam_time_split(std::uint32_t total, std::uint32_t kind, std::span<const JamSegment> segments,
                    std::span<std::uint16_t> shares);

// ---- decoding and conversion ----

inline constexpr std::size_t kJamStretchMax = 256;     // links of one congested stretch
inline constexpr std::size_t kJamDecodedMax = 4095;    // decoded entries of one mesh
inline constexpr std::size_t kJamRecordsMax = 4095;    // records of one mesh and layer
inline constexpr std::uint16_t kJamNoLength = 0xFFFF;  // decoded: no stretch within the link
inline constexpr std::uint16_t kJamToEnd = 0xFFFE;     // decoded: up to the link's end

struct JamDecoded {
    std::uint8_t roadClass = 0;
    std::uint8_t degree = 0;
    std::uint8_t kind = 1;   // position kind (1 when the link had none)
    std::uint8_t flags = 0;  // bit 0 a travel-time share is present, bit 1 the link's flag bit 1
    std::uint16_t link = 0;  // link number within the class (12 bits)
    std::uint16_t start = 0;   // 10 m units
    std::uint16_t length = 0;  // 10 m units
    std::uint16_t share = 0;   // seconds
};
inline constexpr std::uint8_t kJamHasShare = 0x1;
inline constexpr std::uint8_t kJamCarried = 0x2;

// A congestion record (44 bytes in the files; the last 28 reserved and zero).
struct JamRecord {
    std::uint16_t mesh = 0;
    std::uint16_t link = 0;
    std::uint16_t length = 0xFFFF;  // of the congested stretch on the route link, 10 m units
    std::uint16_t marks = 0;        // share bits 0..12, degree 13..14, carried bit 15
    std::uint16_t part = 0;         // part length bits 0..12, bit 13 the stretch covers it partly
    std::uint16_t offset = 0;       // the ICNV record's offset, bit 15 when it has a second length
    std::uint16_t start = 0xFFFF;   // bits 0..13 start within the route link, 14..15 position kind
    std::int16_t stretch = -1;      // length of the stretch within the route link
};
inline constexpr std::size_t kJamRecordBytes = 44;

// Decodes the blocks of one mesh's data (from the mesh data start to the end of the file): 0, or
// -1 for damaged data or more than kJamDecodedMax entries.
std::int32_t jamana(std::span<const std::uint8_t> meshData, const IcnvMeshGroups& groups,
                    std::vector<JamDecoded>* decoded);
// The congestion records of the decoded list for layer 1 (2-layer parts) or layer 2 (3-layer
// parts), sorted as written: 0, or -1 for an empty list, no record at all or too many records.
// An entry whose link has no records in the layer is left out.
std::int32_t jamcnv(const std::vector<JamDecoded>& decoded, const IcnvMeshGroups& groups, int layer,
                    std::vector<JamRecord>* records);

// Converts the congestion file `inputName` (a system path) with the ICNV table (the attached
// segment, `icnvTable` its bytes) and the mesh list (the bytes of mesh_list.log): 0 when at least
// one layer-1 block was written, else -1. Both outputs are replaced whenever the input could be
// read through (also when nothing was converted); on a file error neither is.
std::int32_t cnv_jam(const char* inputName, std::span<const std::uint8_t> icnvTable,
                     std::span<const std::uint8_t> meshList);

// ---- output layout ----

inline constexpr std::uint32_t kJamLayer1FirstBlock = 1251;  // byte 20,016
inline constexpr std::uint32_t kJamLayer2FirstBlock = 7068;  // byte 113,088
inline constexpr std::size_t kJamRouteMeshes = 110;
inline constexpr std::size_t kJamRouteBlocks = 256;
inline constexpr std::size_t kJamRouteEntryBytes = 4 + 4 * kJamRouteBlocks;  // 1,028

// ---- the converted files, shared by the congestion and regulation conversions ----

// A route mesh of a layer-2 file and the positions (in 16-byte units) written under it.
struct ConvertedRouteMesh {
    std::uint16_t mesh = 0xFFFF;
    std::vector<std::uint32_t> positions;
};

// Moves a converted file to a position in 16-byte units.
bool converted_seek(plat::File& f, std::uint64_t position);


// Writes the heads of both converted files and commits them: the layer-1 head (`written`, then
// the position of every mesh of the mesh list) and the layer-2 head (the count of route meshes,
// then `routeMeshes` entries of `entryBytes`: the route mesh, its count of positions and the
// positions; 0xFFFF marks an unused entry), and `stamp` in both. False on a file error.
bool converted_finish(plat::AtomicFile& out2, plat::AtomicFile& out3, std::uint32_t written,
                      const std::vector<std::uint32_t>& positions, const std::vector<ConvertedRouteMesh>& routes,
                      std::size_t entryBytes, std::size_t routeMeshes, std::uint32_t stamp);

// What one kind of traffic file brings to the conversion driver: the mapping of a mesh's data
// onto route links and the writing of what it mapped to each layer.
class ConvertedMapping {
public:
    virtual ~ConvertedMapping() = default;
    // Maps the data of a listed mesh (`data`: the input from the mesh data's start to its end)
    // through the mesh's groups; has2 and has3 say which layers the mesh has sub-tables for.
    // False when nothing of the mesh is converted.
    virtual bool Map(std::uint16_t vicsMesh, std::span<const std::uint8_t> data, const IcnvMeshGroups& groups,
                     bool has2, bool has3) = 0;
    // Writes the mapped mesh's layer-1 block at `*position` and advances it: kNone when the mesh
    // has none.
    enum class Block { kNone, kWritten, kFailed };
    virtual Block WriteLayer1(plat::File& f, std::uint32_t* position) = 0;
    // Writes the mapped mesh's layer-2 part under its route meshes: false on a file error or
    // too many route meshes.
    virtual bool WriteLayer2(plat::File& f, std::vector<ConvertedRouteMesh>* routes, std::uint32_t* position) = 0;
};

// The layout of one kind's two output files.
struct ConvertedLayout {
    const char* name = "";  // in the log
    std::uint32_t layer1First = 0;
    std::uint32_t layer2First = 0;
    std::size_t routeEntryBytes = 0;
    std::size_t routeMeshes = 0;
    bool layer2Counts = false;  // layer-2 data alone makes the conversion a success
};

// The conversion driver of both file kinds (input directory as described above for the
// congestion file): maps every listed mesh once (a mesh listed twice is converted once) and
// writes both outputs through temporary files, replaced as a pair. 0 when a layer-1 block (or,
// with layer2Counts, a route mesh) was written, else -1; on a file error neither output changes.
std::int32_t converted_convert(const char* inputName, std::span<const std::uint8_t> icnvTable,
                               std::span<const std::uint8_t> meshList, const ConvertedLayout& layout,
                               ConvertedMapping& mapping);


}  // namespace rte
