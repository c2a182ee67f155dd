// The scrambling of the dictionary files and the chunked reading of their record files.
//
// A scrambled file stores the byte at offset o as (plain + key[o mod 12]) mod 256. The running
// key position is process-wide: a reader finishes one file, or seeks the key, before it
// descrambles another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace qmsrch {

// The key of every scrambled file of a data set.
inline constexpr char kDescrambleKey[] = "vandelsearch";
inline constexpr std::size_t kDescrambleKeyLength = 12;
static_assert(sizeof(kDescrambleKey) == kDescrambleKeyLength + 1);

// Descrambles `length` bytes in place. With continueKey 0 the key position starts again at 0,
// else it continues from the last call. Always 0.
int DescrambleData(unsigned char* buffer, int length, int continueKey);
// Sets the key position for a read that starts at `offset` of a file.
void SeekDescrambleKey(long offset);

// Searches a scrambled file of fixed-size records chunk by chunk (chunkRecords records at a
// time, descrambled in file order) for the first record that `match` accepts, and copies it to
// `record`. 0 found; -1 none; -14 the file cannot be opened; -21 no memory. A partial record
// at the end of the file is not compared.
std::int16_t SearchScrambledRecords(std::string_view path, std::size_t recordSize,
                                    std::size_t chunkRecords,
                                    const std::function<bool(std::span<const std::uint8_t>)>& match,
                                    std::vector<std::uint8_t>& record);

}  // namespace qmsrch
