// The regulation conversion of the converter's file mode: a VICS regulation ("ACC") file onto
// route links, through the ICNV table (the group descriptors of jam_convert.h).
//
// Input: the mesh directory of the congestion files; mesh data: u16 number of items n, per item
// i the u16 kind at byte 6 + 16 i and the u32 offset of the item at byte 16 + 16 i. Kind 0 items
// hold their record count at byte 2 and records from byte 3, kind 1 items the count at byte 0
// and records from byte 2; other kinds are skipped. The records are parsed by accana.
//
// Output regulation record (little-endian): u8 flags (bits 0..1 carried along, bit 2 a time
// condition, bit 3 a code pair, bit 4 distances), u8 type byte (type in the high nibble), u16
// number of link entries (at most 256), u16 the third distance, two code bytes, 12 bytes of time
// condition {type, from month, day, hour, minute, to month, day, hour, minute, 3 unused}, then
// from byte 20 link entries of 8 bytes {u16 mesh word, u16 link index, u16 covered length (0
// when the regulated stretch misses the route link), u16 start offset on the route link}.
//
// Output files, named after the input with its last three characters replaced by "rte2" and
// "rte3":
//   rte2 (layer 1): u32 number of meshes; 5,000 u32 block positions (16-byte units, 0xFFFFFFFF
//     none) by mesh_list.log index; blocks from position 1,251: u32 record count n (at most 200),
//     200 u32 offsets of the records from the block start, the records; the next block starts at
//     position + end offset / 16 + 1;
//   rte3 (layer 2): u32 number of route meshes; 110 entries of 6,404 bytes {u16 route mesh
//     (0xFFFF ends the list), u16 number of records (at most 1,600), 1,600 u32 record
//     positions}; records from position 44,028, each at its own position, the next at position +
//     (8 entries + 20) / 16 + 1. The route mesh of a record is the mesh word of its first entry.
// Both files carry the conversion's stamp (convert/converted_stamp.h) in the free bytes before
// their first block or record. Both are written to temporary files and replace the old ones only
// when the conversion ran to its end; a file error leaves the old files as they were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "convert/jam_convert.h"

namespace rte {

inline constexpr std::size_t kAccLinksMax = 15360;       // links of one record in one mesh
inline constexpr std::size_t kAccEntriesMax = 256;       // link entries of an output record
inline constexpr std::size_t kAccBlockRecords = 200;     // records of a layer-1 block
inline constexpr std::size_t kAccRouteRecords = 1600;    // records of a route mesh
inline constexpr std::size_t kAccRouteMeshes = 110;
inline constexpr std::size_t kAccRouteEntryBytes = 4 + 4 * kAccRouteRecords;  // 6,404
inline constexpr std::uint32_t kAccLayer1FirstBlock = 1251;   // byte 20,016
inline constexpr std::uint32_t kAccLayer2FirstRecord = 44028;  // byte 704,448
inline constexpr std::size_t kAccRecordHead = 20;
inline constexpr std::uint16_t kAccTypesAccepted = 0x7FE;  // types 1..10
inline constexpr std::uint16_t kAccToEnd = 0xFFFE;
inline constexpr std::uint16_t kAccNone = 0xFFFF;

// Link flags of a parsed record.
inline constexpr std::uint8_t kAccFirstLink = 0x1;   // the first link lies in this mesh
inline constexpr std::uint8_t kAccDistances = 0x2;   // distances were given
inline constexpr std::uint8_t kAccSameEnds = 0x4;    // the first link is also the last
inline constexpr std::uint8_t kAccSingleLink = 0x8;  // one link group
inline constexpr std::uint8_t kAccLastLink = 0x10;   // the last link lies in this mesh

struct AccLink {
    std::uint8_t roadClass = 0;
    std::uint16_t link = 0;  // within the class, 12 bits
    friend bool operator==(const AccLink&, const AccLink&) = default;
};

// A parsed input record.
struct AccWork {
    std::uint8_t flags = 0;  // output flag bits (0..1 carried, 2 time, 3 code pair, 4 distances)
    std::uint8_t typeByte = 0;
    std::uint8_t linkFlags = 0;
    AccLink first{}, last{};
    std::vector<AccLink> middle;
    std::uint16_t distance1 = kAccNone, distance2 = kAccNone, distance3 = kAccNone;
    std::array<std::uint8_t, 2> code{};
    std::array<std::uint8_t, 12> time{};
};

// Parses the record of an item of `kind` (0 or 1) at the start of `*record` for the VICS mesh
// `vicsMesh`, and moves `*record` past it: 0, or -1 for a damaged or invalid record (the rest of
// its item cannot be read).
std::int32_t accana(std::uint16_t kind, std::span<const std::uint8_t>* record, std::uint16_t vicsMesh, AccWork* out);

// The output record of `work` for layer 1 (2-layer parts) or layer 2 (3-layer parts): 0, or -1
// for a type that is not converted, a record without links, a link outside its part or without
// route links, or more than 256 link entries.
std::int32_t acctype(const AccWork& work, const IcnvMeshGroups& groups, int layer, std::vector<std::uint8_t>* out);

// Converts the regulation file `inputName` (a system path) with the ICNV table (the attached
// segment, `icnvTable` its bytes) and the mesh list (the bytes of mesh_list.log): 0 when anything
// was written to either output file, else -1. Both outputs are replaced whenever the input could
// be read through (also when nothing was converted); on a file error neither is.
std::int32_t cnv_acc(const char* inputName, std::span<const std::uint8_t> icnvTable,
                     std::span<const std::uint8_t> meshList);

}  // namespace rte
