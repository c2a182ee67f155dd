// The RTTG table: for each route mesh, the VICS links along its route links, gathered from one
// file per route mesh into the shared segment with key IVCS_R2V_SHMKEY.
//
// Folders under "<VICSLIB>/RTTG/" (folder names are eight lower-case hexadecimal digits):
//   "00032104/": the 3-layer files, names containing "r3l";
//   "0003300a/00000001.r02": the index of the 2-layer folders, u16 count at byte 24, then that
//     many u16 folder numbers from byte 26;
//   "00033401/<NNNN>0000/00032204/" for each folder number N of the index (four decimal digits):
//     the 2-layer files, names containing "r2l".
// The first four characters of a file's name are its route mesh number in decimal, below 3,000.
//
// The segment (little-endian): u16 lowest and u16 highest 3-layer route mesh number, u16 lowest
// and u16 highest 2-layer route mesh number (both 0xFFFF when no file of the layer was found);
// 3,000 u32 byte offsets of each route mesh's record from the segment start (0 none); from byte
// 12,008 the files' contents, appended whole in listing order, the 3-layer files first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rte {

inline constexpr std::uint16_t RTEMESH_MAX = 3000;
inline constexpr std::size_t kRttgHeaderBytes = 8 + 4 * RTEMESH_MAX;  // 12,008
inline constexpr std::size_t kRttgDirEntriesMax = 3000;  // entries looked at per build
inline constexpr std::uint32_t kRttgKind3Layer = 0x32104;
inline constexpr std::uint32_t kRttgKindIndex = 0x3300A;
inline constexpr std::uint32_t kRttgKindGroup = 0x33401;
inline constexpr std::uint32_t kRttgKind2Layer = 0x32204;
// The largest route-mesh file read.
inline constexpr std::size_t kRttgFileMax = std::size_t{16} << 20;

// 0 or -1: builds the segment (replacing one of an earlier build).
std::int32_t make_rttg_tbl();

// Appends the matching files of one folder (layer 2: "r2l", layer 3: "r3l") to `content`,
// setting offsets[number] (3,000 entries) to `runningOffset` plus what was appended before it.
// The new running offset with the highest and lowest number of the folder (both 0xFFFF for a
// folder without files), or -1 (a folder that cannot be listed, a number of 3,000 or more, a
// file that cannot be read).
std::int64_t rttg_add_dir(std::string_view folder, std::vector<std::uint8_t>* content, int layer,
                          std::uint32_t* offsets, std::uint32_t runningOffset, std::uint16_t* highest,
                          std::uint16_t* lowest);

// Discards the segment of `key`: 0, or -1 when the removal fails.
std::int32_t rttg_shm_remove(std::uint32_t key);

}  // namespace rte
