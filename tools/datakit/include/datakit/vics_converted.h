// Writers of the converted traffic files: congestion and regulation records on route links, as
// the traffic converter leaves them for the search's traffic cache. Each kind has a layer-1 file
// (by secondary mesh) and a layer-2 file (by route mesh). Positions are in 16-byte units from
// the file start; everything is little-endian.
//
// Congestion record (44 bytes): u16 mesh word of the route link, u16 link index, u16 length of
// the congested stretch on the link (10 m units, 0xFFFF none), u16 time share (bits 0-12) |
// degree << 13 (bits 13-14) | carried flag << 15, u16 length of the link's part (bits 0-12, 10 m
// units) | 0x2000 when the stretch covers the part only partly, u16 marks word (bit 15 the
// continuation bit), u16 start of the stretch in the link (0xFFFF when it misses), i16 length of
// the stretch in the link (-1 when it misses), 28 zero bytes.
//
// Congestion layer 1: u32 number of meshes; 5,000 u32 block positions by mesh-list index
// (0xFFFFFFFF none); blocks from position 1,251 (byte 20,016). Layer 2: u32 number of route
// meshes; 110 entries of 1,028 bytes {u16 route mesh (0xFFFF: unused), u16 number of blocks,
// 256 u32 block positions}; blocks from position 7,068 (byte 113,088). A block: u32 record count
// n, then n records; the next block starts at its position + (n x 44 + 4) / 16 + 1.
//
// Regulation record (20 bytes + 8 per link entry): u8 flags (0x04 time condition, 0x08 code
// pair, 0x10 distances), u8 type byte (type << 4), u16 number of link entries, u16 third
// distance, u8 u8 code pair, 12 bytes of time condition {u8 type, u8 from month, day, hour,
// minute, u8 to month, day, hour, minute, 3 zero bytes}, link entries {u16 mesh word, u16 link,
// u16 covered length, u16 start offset}.
//
// Regulation layer 1: u32 number of meshes; 5,000 u32 block positions; blocks from position
// 1,251. A block: u32 record count n (at most 200), 200 u32 record offsets from the block start
// (the first record at 804), the records; the next block starts at its position + (end offset
// / 16) + 1. Layer 2: u32 number of route meshes; 110 entries of 6,404 bytes {u16 route mesh
// (0xFFFF unused), u16 number of records (at most 1,600), 1,600 u32 record positions}; records
// from position 44,028 (byte 704,448), each at its own position, the next at + (8 x entries +
// 20) / 16 + 1.
#pragma once

#include <cstdint>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

struct ConvertedJamRecord {
    std::uint16_t mesh = 0;
    std::uint16_t link = 0;
    std::uint16_t stretch = 0xFFFF;  // congested length on the link, 10 m units
    std::uint16_t time = 0;          // time share, 0..0x1FFF
    std::uint8_t degree = 0;         // 0..3
    bool carried = false;
    std::uint16_t partLength = 0;    // 0..0x1FFF, 10 m units
    bool partial = false;
    std::uint16_t marks = 0;
    std::uint16_t start = 0xFFFF;
    std::int16_t covered = -1;
};

// A block of the layer-1 file: the mesh's index in the mesh list and its records.
struct ConvertedJamMesh {
    std::uint32_t listIndex = 0;  // 0..4,999
    std::vector<ConvertedJamRecord> records{};
};

// A route mesh of the layer-2 file with its blocks.
struct ConvertedJamRouteMesh {
    std::uint16_t routeMesh = 0;
    std::vector<std::vector<ConvertedJamRecord>> blocks{};  // at most 256
};

struct TimeCondition {
    std::uint8_t type = 1;
    std::uint8_t fromMonth = 1, fromDay = 1, fromHour = 0, fromMinute = 0;
    std::uint8_t toMonth = 12, toDay = 31, toHour = 23, toMinute = 59;
};

struct RegulationEntry {
    std::uint16_t mesh = 0;
    std::uint16_t link = 0;
    std::uint16_t covered = 0;
    std::uint16_t start = 0;
};

struct ConvertedRegulation {
    std::uint8_t flags = 0;     // 0x04 is set by the writer when `time` is given
    std::uint8_t type = 1;      // 0..15, written in the high nibble
    std::uint16_t thirdDistance = 0xFFFF;
    std::uint8_t code1 = 0, code2 = 0;
    bool hasTime = false;
    TimeCondition time{};
    std::vector<RegulationEntry> links{};  // at most 256
};

struct ConvertedAccMesh {
    std::uint32_t listIndex = 0;
    std::vector<ConvertedRegulation> records{};  // at most 200
};

struct ConvertedAccRouteMesh {
    std::uint16_t routeMesh = 0;
    std::vector<ConvertedRegulation> records{};  // at most 1,600
};

// The 44 bytes of a congestion record and the 20 + 8 x n bytes of a regulation record.
Bytes buildConvertedJamRecord(const ConvertedJamRecord& r);
Bytes buildConvertedRegulation(const ConvertedRegulation& r);

// The four files. Throw std::invalid_argument for a list index of 5,000 or more, an index given
// twice, more than 110 route meshes, more than 256 blocks of a route mesh, more than 200 (layer
// 1) or 1,600 (layer 2) regulations of a mesh or more than 256 link entries of a regulation.
Bytes buildConvertedJamLayer1(const std::vector<ConvertedJamMesh>& meshes);
Bytes buildConvertedJamLayer2(const std::vector<ConvertedJamRouteMesh>& meshes);
Bytes buildConvertedAccLayer1(const std::vector<ConvertedAccMesh>& meshes);
Bytes buildConvertedAccLayer2(const std::vector<ConvertedAccRouteMesh>& meshes);

// The mesh-list file: 5,000 u32 keys, the given ones first (ascending as given), then
// 0xFFFFFFFF. Throws std::invalid_argument for more than 5,000 keys.
Bytes buildMeshListFile(const std::vector<std::uint32_t>& keys);

}  // namespace datakit
