// Scrambling of the search data folder's dictionary files, and the fixed-size record files that
// the search reads in chunks.
//
// A scrambled file stores the byte at file offset o as (plain byte + key[o mod 12]) mod 256, with
// a key of 12 lower-case ASCII letters that serves every scrambled file of a data set. The
// readers descramble with a running key position that equals the file offset mod 12, so a file
// can be read whole, in blocks, or from any offset.
//
// Record files (centre, outline index and kana index files) hold records of one fixed size and
// are read in chunks of 10,240 records; a record never straddles two chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

inline constexpr std::size_t kScrambleKeyBytes = 12;

// The key the fixture data sets are scrambled with (the search library's key must be the same).
inline constexpr std::string_view kSearchScrambleKey = "vandelsearch";

// Records per chunk of a chunked record file.
inline constexpr std::size_t kRecordsPerChunk = 10240;

// Throws std::invalid_argument unless `key` is 12 lower-case ASCII letters.
void checkScrambleKey(std::string_view key);

// The stored form of `plain` when its first byte lies at `fileOffset` of the file:
// byte i becomes (plain[i] + key[(fileOffset + i) mod 12]) mod 256.
Bytes scrambleBytes(const Bytes& plain, std::uint64_t fileOffset = 0,
                    std::string_view key = kSearchScrambleKey);
Bytes scrambleBytes(std::string_view plain, std::uint64_t fileOffset = 0,
                    std::string_view key = kSearchScrambleKey);

// The inverse: byte i becomes (stored[i] - key[(fileOffset + i) mod 12]) mod 256.
Bytes descrambleBytes(const Bytes& stored, std::uint64_t fileOffset = 0,
                      std::string_view key = kSearchScrambleKey);

// Writes the scrambled form of a whole file (offset 0), creating parent folders.
void writeScrambledFile(const std::string& path, const Bytes& plain,
                        std::string_view key = kSearchScrambleKey);
void writeScrambledFile(const std::string& path, std::string_view plain,
                        std::string_view key = kSearchScrambleKey);

// Bytes of one chunk of a record file with records of `recordBytes` bytes (10,240 records).
std::size_t recordChunkBytes(std::size_t recordBytes);

// The plain bytes of a record file: each record padded with `fill` to `recordBytes`, one after
// another. Throws std::invalid_argument when a record is longer than `recordBytes` or
// `recordBytes` is 0.
Bytes fixedRecords(const std::vector<std::string>& records, std::size_t recordBytes,
                   std::uint8_t fill = ' ');

}  // namespace datakit
