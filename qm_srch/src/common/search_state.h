// The process-wide settings of the search library that every part of it reads: the search data
// folder, the folders of the address files, and the hex-id flag. The initialisation of the
// search sets them.
#pragma once

#include <string>
#include <string_view>

namespace qmsrch {

// The search data folder, ending with a separator; "./Data/" until it is set.
const std::string& SearchDataFolder();
void SetSearchDataFolder(std::string_view folder);

// The folder of the address search file "VANDELKIT.ASH", ending with a separator: the folder of
// the last VandelBearInit or SetSearchInit, "./Data/" until either ran.
const std::string& AddressDataFolder();
void SetAddressDataFolder(std::string_view folder);

// The map data folder the mesh address files are read from, as the initialisation was given
// it (ending with a separator, or empty for the current directory).
const std::string& MapDataFolder();
void SetMapDataFolder(std::string_view folder);

// On when the data folder's place ids write their district group in hexadecimal.
bool HexIdMode();
void SetHexIdMode(bool on);

}  // namespace qmsrch
