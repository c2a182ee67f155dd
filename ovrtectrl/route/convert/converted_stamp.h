// The generation stamp that marks the two converted files of one conversion (the congestion and
// the regulation conversions' layer-1 and layer-2 files) as a pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rte {

// The generation stamp of a pair of converted files. Both files of one conversion carry the same
// u32 stamp in bytes that the format leaves free between a file's head and its first block: the
// layer-1 file at byte 20,004 (its blocks begin at position 1,251, byte 20,016), the layer-2
// file right after its directory of route meshes (its first block or record begins 4 bytes
// later or further). Every conversion takes a stamp that differs from the one of the files it
// replaces, so that a layer-1 file of one conversion beside a layer-2 file of another (the
// converter stopped between putting the first and the second in place) shows as a pair whose
// stamps differ, which readers refuse. Files of a writer without stamps read 0 in both.
inline constexpr std::size_t kConvertedStamp1At = 20004;  // after the count and 5,000 positions
constexpr std::size_t converted_stamp2_at(std::size_t entryBytes, std::size_t routeMeshes) {
    return 4 + entryBytes * routeMeshes;
}
// The stamp of a converted file at byte `at`; 0 when the file ends before it.
std::uint32_t converted_stamp(std::span<const std::uint8_t> file, std::size_t at);
// True when a layer-1 file and a layer-2 file (directory entries of `entryBytes`, `routeMeshes`
// of them) are of one conversion: their stamps are the same.
bool converted_pair_matches(std::span<const std::uint8_t> layer1, std::span<const std::uint8_t> layer2,
                            std::size_t entryBytes, std::size_t routeMeshes);

}  // namespace rte
