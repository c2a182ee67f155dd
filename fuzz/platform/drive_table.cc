// The drive table setting as a user or script gives it (ORVANDEL_DRIVES): every drive letter's
// mapping and type read through it, and system paths mapped through it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/drives.h"
#include "platform/path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An environment value ends at its first zero byte.
    std::string value(reinterpret_cast<const char*>(data), size);
    value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
    ::setenv("ORVANDEL_DRIVES", value.c_str(), 1);
    const plat::DWORD drives = plat::GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const auto m = plat::GetDriveMapping(letter);
        const bool listed = (drives >> (letter - 'A')) & 1u;
        if (m.has_value() != listed) std::abort();
        const std::string root{letter, ':', '\\'};
        plat::GetDriveType(root.c_str());
        plat::NativePath(root + "QMDATA\\MAPDATA.INF");
    }
    return 0;
}
