// The initialisation of the search: the search data folder with its hex-id flag and patch
// tables, the checks of the data and map folders, and the release of the search's state.
#pragma once

#include <cstdint>
#include <string_view>

namespace qmsrch {

inline constexpr std::size_t kFolderTextMax = 1023;

// 1 when the folder holds the hex-id flag file and its first 160 bytes can be read.
int ReadHexIdFlag(std::string_view folder);

// VandelBearInit with a length-aware folder text.
int BearInit(std::string_view folder);

}  // namespace qmsrch
