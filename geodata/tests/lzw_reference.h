// The plain reference decoder of LZW-type blocks (tests only); same contract as LzwDecode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geodata/lzw.h"

namespace lzw_reference {

std::uint8_t* Decode(const std::uint8_t* block, std::size_t length, std::uint32_t* decoded_size,
                     std::uint32_t max_decoded = kLzwDecodedSizeLimit);

}  // namespace lzw_reference
