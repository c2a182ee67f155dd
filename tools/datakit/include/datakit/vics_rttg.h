// Writer of the route-to-VICS files: one file per route mesh under the RTTG folder of the VICS
// library, and the folder tree around them.
//
// Folder tree under <VICS library>/RTTG/ (names in lower-case hexadecimal of eight digits):
//   00032104/NNNN.r3l                        the 3-layer files
//   0003300a/00000001.r02                    the index of 2-layer folders: 24 zero bytes, u16
//                                            count at byte 24, the u16 folder numbers from 26
//   00033401/FFFF0000/00032204/NNNN.r2l      the 2-layer files of folder number FFFF (four
//                                            decimal digits)
// NNNN is the route mesh number in four decimal digits (below 3,000).
//
// Route-mesh record (the file's content; little-endian u16; positions in 16-byte units from
// the record start):
//   bytes 0..15 zero; u16 at 16 the number of route links covered; u16 at 18 the position of
//   the directory (2, byte 32);
//   directory: u16 number of entries, entries of three u16 {id, flags, position}: the extra
//   entries as given, then {66, 0x8000, position of the link index};
//   link index (at the next 16-byte boundary): one u16 per route link, the u16 offset from the
//   link index's start of the link's VICS data, 65535 none;
//   VICS data right after the link index, link by link: u16 row part and u16 column part of the
//   reference mesh's layer-2 position, u16 number of groups, per group u16 digit word of the
//   group's mesh (vics_mesh.h), u16 k, k entries {VICS link number, cut at start, cut at end}
//   (cuts in units of 10 m).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::uint16_t kRttgLinkIndexId = 66;
inline constexpr std::uint16_t kRttgLinkIndexFlags = 0x8000;
inline constexpr std::uint16_t kRttgNoData = 0xFFFF;
inline constexpr std::uint16_t kRttgRouteMeshLimit = 3000;

struct RttgVicsEntry {
    std::uint16_t number = 0;    // VICS link number
    std::uint16_t cutStart = 0;  // units of 10 m
    std::uint16_t cutEnd = 0;
};

struct RttgGroup {
    std::uint16_t vicsMesh = 0;  // must share the reference mesh's primary mesh
    unsigned thirdColumn = 0;    // third-level digits of the digit word (0..9)
    unsigned thirdRow = 0;
    std::optional<std::uint16_t> digitWord{};  // written as given instead
    std::vector<RttgVicsEntry> entries{};
};

struct RttgLinkData {
    std::uint16_t referenceMesh = 0;  // VICS mesh number of the reference secondary mesh
    std::vector<RttgGroup> groups{};
};

struct RttgRecord {
    std::vector<std::optional<RttgLinkData>> links{};  // by route link index; nullopt: 65535
    std::vector<std::array<std::uint16_t, 3>> extraEntries{};  // directory entries before id 66
    bool linkIndexEntry = true;  // false: no id-66 entry
};

struct RttgRecordLayout {
    std::size_t directory = 0;           // byte offsets from the record start
    std::size_t linkIndex = 0;
    std::vector<std::size_t> linkData{}; // per link, 0 for none
    std::size_t size = 0;
};
// Throws std::invalid_argument for more than 65,535 links or groups or entries, a group mesh in
// another primary mesh than the reference, offsets beyond 16 bits.
Bytes buildRttgRecord(const RttgRecord& record, RttgRecordLayout* layout = nullptr);

struct RttgFile {
    std::uint16_t routeMesh = 0;              // 0..2,999
    int layer = 3;                            // 3: the 3-layer folder; 2: a 2-layer folder
    std::uint16_t folder = 0;                 // layer 2: the folder number (0..9,999)
    std::optional<std::string> name{};        // file name instead of "NNNN.r3l"/"NNNN.r2l"
    std::optional<Bytes> content{};           // bytes instead of the record
    RttgRecord record{};
};

struct RttgTree {
    std::vector<RttgFile> files{};
    // The index's folder numbers in index order; empty: those of the 2-layer files, ascending.
    // Every listed folder is created, with or without files.
    std::vector<std::uint16_t> folders{};
};

struct RttgTreeLayout {
    std::string base{};                  // <VICS library>/RTTG
    std::vector<std::string> files{};    // full paths, in the description's order
    std::string index{};                 // the .r02 file
};

// "00032104", "0003300a/00000001.r02", "00033401/%04d0000/00032204" relative to RTTG.
std::string rttgLayer3Folder();
std::string rttgIndexFile();
std::string rttgLayer2Folder(std::uint16_t folder);
Bytes buildRttgIndex(const std::vector<std::uint16_t>& folders);

// Writes the tree under `vicsLibrary`/RTTG. Throws std::invalid_argument for a layer other than
// 2 or 3, a route mesh of 3,000 or more (without a name), a folder number above 9,999 or not
// listed, two files of one name in one folder, more than 65,535 folders.
RttgTreeLayout writeRttgTree(const RttgTree& tree, const std::string& vicsLibrary);

}  // namespace datakit
