// Writer of LZW-type blocks: the compressed form of map blocks from the map data server and of
// route data blocks.
//
// A block is the decoded size N (u32, little-endian) followed by a code stream read most
// significant bit first. Each code is a flag bit and then either 8 bits (flag 0: a literal byte)
// or w bits (flag 1: dictionary code 256 + value). The dictionary holds 4,096 entries: 0..255
// are the single bytes, 256..4,095 are strings of at most 100 bytes kept in a least-recently-used
// list; once all of them are in use, a new string takes the least recently used entry.
//
// The encoder keeps the very dictionary the decoder rebuilds from the codes, so every code it
// emits names an entry the decoder has at that moment and whose value fits the decoder's current
// width. At each step it emits the longest such entry that matches the input. The stream is
// padded with zero bits to a whole byte; fewer than 9 padding bits can never form a code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "datakit/bytes.h"

namespace datakit {

// Encodes `size` bytes as a block. With `literalOnly` every byte becomes a literal code (no
// dictionary code at all). When `codes` is given it receives the emitted codes in order: 0..255
// for literals, 256..4,095 for dictionary codes. Throws std::length_error when `size` does not
// fit the 32-bit size field.
Bytes lzwEncode(const std::uint8_t* data, std::size_t size, bool literalOnly = false,
                std::vector<std::uint16_t>* codes = nullptr);

inline Bytes lzwEncode(const Bytes& data, bool literalOnly = false,
                       std::vector<std::uint16_t>* codes = nullptr) {
    return lzwEncode(data.data(), data.size(), literalOnly, codes);
}

}  // namespace datakit
