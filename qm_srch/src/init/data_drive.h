// Where the data disc is: the drive named by "config.vkt" in the current directory, or the
// first CD-ROM drive of the drive table whose root holds the map data's marker file.
#pragma once

#include <cstdint>
#include <string>

namespace qmsrch {

inline constexpr const char* kConfigFileName = "config.vkt";
inline constexpr const char* kConfigDriveKey = "CD-ROM DRIVE=";
inline constexpr const char* kDataMarkerPath = "QMSTD3\\QM400\\0.0";

// The text after "CD-ROM DRIVE=" on the first line of "config.vkt" that begins with it (one
// trailing line-end character removed). 0; -1 when the file is missing, no line begins with the
// key, or the value is empty (`out` then empty).
std::int16_t ReadConfigDrive(std::string& out);

// The root of the data drive: the configured drive as it stands, else the root ("e:\") of the
// first CD-ROM drive, a to z, that holds the marker. 0; -1 with `out` empty when none.
std::int16_t FindDataDrive(std::string& out);

}  // namespace qmsrch
