// Little-endian integers of 1 to 4 bytes for the search's binary files (coordinates and deltas
// of 24 bits or of a width the data gives), read through the platform's bounds-checked reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace qmsrch {

// An unsigned value of n bytes (1..4); false (reader failed) when the bytes end.
inline bool ReadUnsignedLe(plat::ByteReader& r, std::size_t n, std::uint32_t& v) {
    std::uint8_t b[4] = {};
    v = 0;
    if (n < 1 || n > 4 || !r.bytes(b, n)) return false;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    return true;
}

// A two's-complement value of n bytes (1..4).
inline bool ReadSignedLe(plat::ByteReader& r, std::size_t n, std::int32_t& v) {
    std::uint32_t u = 0;
    v = 0;
    if (!ReadUnsignedLe(r, n, u)) return false;
    if (n < 4) {
        const std::uint32_t sign = 1u << (8 * n - 1);
        v = static_cast<std::int32_t>(u ^ sign) - static_cast<std::int32_t>(sign);
    } else {
        v = static_cast<std::int32_t>(u);
    }
    return true;
}

// a + b with the wrap-around of 32-bit data, without a signed overflow.
inline std::int32_t AddWrapping(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace qmsrch
