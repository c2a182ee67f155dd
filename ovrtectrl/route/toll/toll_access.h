// The toll state of the results that the client calculation hands out: per result, the number
// of merged toll records and the bodies that could not price the route's tolls. The toll
// accessors read it; freeing the result forgets it.
#pragma once

#include <array>
#include <cstddef>

namespace rte {

// Keeps the toll state of a result handed out; a later call for the same result replaces it.
// Out of memory the result is kept without state (its count reads as none).
void RteTollKeepResult(const void* result, std::size_t records, const std::array<bool, 7>& unpriced) noexcept;
// Forgets the state of a result being freed; nothing for a result without one.
void RteTollForgetResult(const void* result) noexcept;

}  // namespace rte
