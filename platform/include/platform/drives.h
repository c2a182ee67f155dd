// The drive table: which folder of this machine each drive letter stands for, and what kind
// of drive it is.
//
// The table lives in the registry store under
// HKEY_LOCAL_MACHINE\SYSTEM\Orvandel\Drives, one REG_SZ value per letter ("D") holding
// "<folder>:<type>" with type fixed, cdrom or remote. When the environment variable
// ORVANDEL_DRIVES is set it replaces the stored table: "D=/path:cdrom;E=/other:fixed".
// In both forms the type may be left out (fixed), and the folder is a native path.
// Malformed entries are skipped with a warning on stderr.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/types.h"

namespace PLAT_VISIBLE plat {

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;

// Bit 0 for A: through bit 25 for Z:, set for each letter in the table.
DWORD GetLogicalDrives();

// The type of the drive a path starts with ("D:", "d:\", "D:\QMDATA"): DRIVE_FIXED,
// DRIVE_CDROM or DRIVE_REMOTE; DRIVE_NO_ROOT_DIR for a letter not in the table or a path
// without a drive letter.
UINT GetDriveType(const char* path);

struct DriveMapping {
    char letter;         // 'A'-'Z'
    std::string folder;  // native path
    UINT type;           // DRIVE_FIXED, DRIVE_CDROM or DRIVE_REMOTE
};

std::optional<DriveMapping> GetDriveMapping(char letter);

// Change the stored table (ORVANDEL_DRIVES, when set, still takes precedence). The folder
// must cross to CP932 as itself (Utf8PathToCp932), else ERROR_NO_UNICODE_TRANSLATION. Return
// ERROR_SUCCESS or the registry's error code.
LONG SetDriveMapping(char letter, std::string_view folder, UINT type);
LONG RemoveDriveMapping(char letter);

}  // namespace plat
