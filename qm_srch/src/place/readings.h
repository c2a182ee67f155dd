// Place readings: the reading of one place id, and the readings of a list of places, from the
// per-prefecture reading index and reading data files of the search data folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmsrch {

inline constexpr std::size_t kReadingMax = 999;

// True for a district id: block group "000", district and city groups not.
bool IsDistrictId(std::string_view id);

// The reading of `id` (a district id: its district's first record, without a trailing block
// number). 0; 1 not in the index; -1 a file cannot be opened, no memory, or not a place id.
int PlaceIdToReading(std::string_view id, std::string& out);

// Removes the trailing run of digits and hyphens of a reading (never its first byte).
void DropBlockNumber(std::string& reading);

}  // namespace qmsrch
