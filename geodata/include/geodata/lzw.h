// Decoder of LZW-type blocks: the compressed form of map data blocks from the map data server
// and of route data blocks.
//
// Block layout:
//   offset 0, 4 bytes: decoded size N, unsigned little-endian
//   offset 4, rest:    code stream, read most significant bit first within each byte
//
// Each code is one flag bit followed by 8 bits of a literal byte (flag 0) or by w bits of a
// dictionary code 256 + value (flag 1). The width w starts at 1 and grows by one, at most once
// per code, each time the number of dictionary entries in use reaches 2, 4, 8, ...; it stops at
// 12. The dictionary holds 4,096 entries (0..255 the single bytes); after each code it learns
// the previous string extended by every prefix of the current one, no string longer than 100
// bytes, and once all 3,840 entries are in use it reuses the least recently used one.
//
// Blocks come from files and the network and are untrusted. A block is refused (no buffer) when
//   - it is shorter than the 4 size bytes,
//   - N is larger than the caller's bound (see LzwDecode) or than kLzwDecodedSizeLimit,
//   - a code names an entry not yet defined (at or above the next free code),
//   - the stream ends early: a code is cut off by the end of the block, or the whole stream
//     yields fewer than N bytes.
// A buffer that is returned therefore holds exactly N decoded bytes; bytes that the stream
// yields beyond N are dropped (the rest of the stream is still checked).
//
// End of the stream and padding: the encoder fills the last byte of the block with zero bits
// after the last code. At each code boundary the decoder looks at the bits still unread:
//   - none: the stream ends;
//   - enough for the code announced by the next flag bit: the code is read;
//   - fewer than that, and fewer than 8 in all: they are padding, and the stream ends;
//   - fewer than that, but 8 or more: the code was cut off, and the block is refused.
// A literal takes 9 bits, so zero padding (at most 7 bits) is never taken for a code.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest decoded size of any block: 16 MiB.
inline constexpr std::uint32_t kLzwDecodedSizeLimit = 16u * 1024u * 1024u;

// Decodes the block of `length` bytes at `block` into a new heap buffer of N bytes, which the
// caller frees with std::free. `*decoded_size` (when not null) receives N, or 0 on failure.
// `max_decoded` is the caller's bound on N, typically what its memory budget can still hold; the
// bound used is the smaller of it and kLzwDecodedSizeLimit. A block of N = 0 gives a buffer that
// holds no bytes (still to be freed). Returns null when the block is refused or memory is short.
//
// The dictionary is one process-wide table: the decoder is not re-entrant and runs on one
// thread at a time.
std::uint8_t* LzwDecode(const std::uint8_t* block, std::size_t length, std::uint32_t* decoded_size,
                        std::uint32_t max_decoded = kLzwDecodedSizeLimit);
