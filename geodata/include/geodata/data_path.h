// The data path of the installed data set or of a CD-ROM that holds it, shared by the map engine
// (OVMapInitPath and the checks of its data source) and the route engine (OVRteInitPath and
// OVRteCheckPath): one operation answers both.
//
// The installed data set is named in the registry under the local machine's key
// "SOFTWARE\KTW\Orvandel\2.00": "InstallImage" (an installed CD image) wins over "InstallData"
// (an installed data directory). A data set on CD-ROM is a CD-ROM drive whose root holds
// "MAPDATA.INF".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace geodata {

inline constexpr const char* kInstallKey = "SOFTWARE\\KTW\\Orvandel\\2.00";
inline constexpr const char* kInstallImageValue = "InstallImage";
inline constexpr const char* kInstallDataValue = "InstallData";

// The longest data folder (CP932 bytes; a relative path as joined to the current folder, without
// a trailing separator) that the map engine, the route engine, their controls and the tools take.
// Below it the engines open files whose whole paths hold at most kDataPathMax (259) characters,
// the longest being a quarter mesh of a data directory, "\%08X\%08X\%08X%02d.STD" (33 more);
// the route engine's block files (31 more) and reverse network files (read under data paths of
// at most 230 characters) fit too. A longer folder is refused where it is given, never taken
// and then failed when the data is read.
inline constexpr std::size_t kDataFolderMax = 259 - 33;

// The kinds of installed data set (the values of the map engine's data source modes).
enum InstallKind : int {
    kInstallNone = 0,
    kInstallDirectory = 2,  // "InstallData"
    kInstallImage = 3,      // "InstallImage"
};

// The installed data set's kind and its path from the registry (a string value of at most 259
// characters); kInstallNone with the path untouched when there is none.
int RegGetInstallPath(std::string* path);
// A drive-letter path on a drive that is not a network drive, or a folder of this machine
// (absolute, or relative to the current folder) outside every network drive's folder.
bool PathIsLocalDrive(std::string_view path);
// The two paths name one folder: each made absolute and normalised, the drive table applied
// (plat::FullNativePath), so that a relative path, one with a trailing separator and the
// registered absolute path of the same data set compare equal. False when either names nothing.
bool SameDataPath(std::string_view a, std::string_view b);
// The length of `path` (CP932) as a data folder: joined to the current folder when it is relative
// (plat::AnchoredPath), without one trailing separator; nullopt when it cannot be joined.
std::optional<std::size_t> DataFolderLength(std::string_view path);
// The path is a data folder the engines can use whole: DataFolderLength is at most kDataFolderMax.
bool DataFolderFits(std::string_view path);
// Why `path` (CP932) is too long for a data folder, as an English UTF-8 text that names the path,
// its length and the limit; empty when it fits (or cannot be joined: other checks name that).
std::string DataFolderLengthRefusal(std::string_view path);
// Why `path` (CP932) is not the registered data set, as an English UTF-8 text that names the path and what it
// names ("... names /x/y, but the registered data set (InstallImage) is /x/z"); empty when it is.
std::string DataPathRefusal(std::string_view path);
// The path (at most 260 characters, one trailing separator dropped) is on a CD-ROM drive and
// "%s\MAPDATA.INF" opens for reading.
bool DataIsCdromRoot(std::string_view path);
// The first drive, A to Z, that is a CD-ROM root with the volume list: its letter and a colon.
bool DataFindCdrom(std::string* drive);
// Finds the data path: the installed path when it is on a local drive and fits a data folder
// (DataFolderFits), else the first CD-ROM with the data set ("X:"). 1 with the path in `out` (at
// least 260 bytes; at most 259 characters and a NUL), else 0 with `out` untouched; 0 for a null
// `out`.
int DataInitPath(char* out);

}  // namespace geodata
