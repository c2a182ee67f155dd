// The Win32 integer types that the system's interfaces are written in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/api.h"

namespace PLAT_VISIBLE plat {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using BOOL = int;
using SIZE_T = std::size_t;

// Longest path, counting its terminating NUL.
inline constexpr std::size_t MAX_PATH = 260;

}  // namespace plat
