// The initialisation of the search: the search data folder with its hex-id flag and patch
// tables, the checks of the data and map folders, and the release of the search's state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmsrch {

inline constexpr std::size_t kFolderTextMax = 1023;

// 1 when the folder holds the hex-id flag file and its first 160 bytes can be read.
int ReadHexIdFlag(std::string_view folder);

// VandelBearInit with a length-aware folder text.
int BearInit(std::string_view folder);

// Keeps the folders of the address files (the map data folder for the mesh address files) and
// sets the hex-id flag anew from the data folder's flag file. 1 when the map-data area lookup
// found a data source of the map folder, else 0.
int InitSearchFolders(std::string_view dataFolder, std::string_view mapFolder);

// The root of the data drive as QmsrchInit found it; empty before and after QmsrchEnd.
const std::string& DataRoot();

}  // namespace qmsrch
