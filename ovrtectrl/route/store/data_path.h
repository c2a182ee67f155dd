// The route data path: where the route data set is installed or which CD-ROM holds it.
#pragma once

#include <string>
#include <string_view>

namespace rte {

// The registry key and values of the installed data set (under the local machine).
inline constexpr const char* kInstallKey = "SOFTWARE\\KTW\\Orvandel\\2.00";
inline constexpr const char* kInstallImageValue = "InstallImage";
inline constexpr const char* kInstallDataValue = "InstallData";

enum InstallKind : int {
    kInstallNone = 0,
    kInstallDirectory = 2,  // "InstallData": an installed data directory
    kInstallImage = 3,      // "InstallImage": an installed CD image
};

// The installed data set's kind and path from the registry ("InstallImage" first).
int RegGetInstallPath(std::string& path);
// A drive-letter path on a drive that is not a network drive, or an absolute folder of this
// machine outside every network drive's folder.
bool PathIsLocalDrive(std::string_view path);
// The path lies on a CD-ROM drive and "%s\MAPDATA.INF" opens for reading.
bool DataIsCdromRoot(std::string_view path);

}  // namespace rte
