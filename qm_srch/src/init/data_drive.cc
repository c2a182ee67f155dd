// Discovery of the data disc: the configuration file and the scan of the CD-ROM drives.
#include "data_drive.h"

#include <cstring>

#include "platform/drives.h"
#include "platform/file.h"

namespace qmsrch {
namespace {

// Lines are read through a buffer of 1,024 bytes, as the configuration file has always been.
constexpr std::size_t kConfigLineBytes = 1023;

}  // namespace

std::int16_t ReadConfigDrive(std::string& out) {
    out.clear();
    plat::TextReader reader = plat::TextReader::Open(kConfigFileName, kConfigLineBytes);
    if (!reader.IsOpen()) return -1;
    const std::size_t keyLength = std::strlen(kConfigDriveKey);
    std::string line;
    while (reader.ReadLine(line)) {
        if (line.compare(0, keyLength, kConfigDriveKey) != 0) continue;
        out = line.substr(keyLength);
        if (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out.empty() ? -1 : 0;
    }
    return -1;
}

std::int16_t FindDataDrive(std::string& out) {
    out.clear();
    if (ReadConfigDrive(out) == 0) return 0;
    out.clear();
    const plat::DWORD mask = plat::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (plat::DWORD{1} << i))) continue;
        const std::string root = std::string(1, static_cast<char>('a' + i)) + ":\\";
        if (plat::GetDriveType(root.c_str()) != plat::DRIVE_CDROM) continue;
        plat::File marker = plat::File::Open(root + kDataMarkerPath, plat::FileAccess::Read);
        if (!marker) continue;
        out = root;
        return 0;
    }
    return -1;
}

}  // namespace qmsrch
